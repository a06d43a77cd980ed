// The project-file tests' scratch folder and hand-made run state, shared by
// the tests of the run's project file and of the routine kept apart.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "run/state.hpp"

namespace project_test {

using namespace rcwa::run;

// The same constant feeds k0 below and the tests' expected angles, so both sides use an identical
// value.
inline const double pi = 3.141592653589793;

// Gives each test a new directory under /tmp, made before the test and deleted with everything in
// it afterwards; a failed removal is only printed and does not fail the test.
class ProjectFile : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/rcwa_project_XXXXXX";
        // mkdtemp fills the X's in place, so on success tmpl holds the created path; on failure
        // the fatal assertion leaves SetUp before dir_ is set.
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        const std::string cmd = "rm -rf '" + dir_ + "'";
        if (std::system(cmd.c_str()) != 0) std::perror("rm");
    }
    // Returns the lines without their newlines, so an empty line comes back as an empty string; a
    // file that cannot be opened gives an empty vector.
    std::vector<std::string> lines(const std::string& p) const {
        std::ifstream i(p);
        std::vector<std::string> v;
        std::string line;
        while (std::getline(i, line)) v.push_back(line);
        return v;
    }
    std::string dir_;
};

// Three orders of one row: first index -1, 0, 1, second index 0.
inline run_state three_orders() {
    run_state rs;
    rs.setup.out.lproject = true;
    rs.setup.cmd.par_value = 0.6328;
    rs.setup.par.iomax = 1;
    rs.setup.orders.norder = 3;
    // k0 = 2π/0.5 = 4π ≈ 12.566, so the superstrate term below is k0² and the substrate term is
    // 2.25·k0² plus an imaginary 0.5.
    rs.setup.media.k0 = 2 * pi / 0.5;
    rs.setup.media.n_sup = cplx(1.0, 0.0);
    rs.setup.media.n_sub = cplx(1.5, 0.01);
    rs.setup.media.k0sq_eps_sup = cplx(rs.setup.media.k0 * rs.setup.media.k0, 0.0);
    rs.setup.media.k0sq_eps_sub = cplx(rs.setup.media.k0 * rs.setup.media.k0 * 2.25, 0.5);
    rs.setup.orders.ord_i1.resize(3);
    rs.setup.orders.ord_i2.resize(3);
    rs.setup.orders.ord_of.resize(3);
    rs.setup.orders.kt2.resize(3);
    rs.setup.orders.ky_1d.resize(3);
    rs.stack.prop_r.resize(3);
    rs.stack.prop_t.resize(3);
    // Six entries for three orders: the loop writes each order's value at i and at i+3, so both
    // halves match.
    rs.stack.kn_sup.resize(6);
    rs.stack.kn_sub.resize(6);
    const double ky[3] = {-2.0, 0.0, 2.0};
    const cplx ksup[3] = {{3, 0}, {4, 0}, {0, 2}};
    const cplx ksub[3] = {{5, 0.1}, {6, 0.2}, {7, 0.3}};
    for (int i = 1; i <= 3; ++i) {
        rs.setup.orders.ord_i1(i) = i;
        rs.setup.orders.ord_i2(i) = 2;
        rs.setup.orders.ord_of(i) = i;
        rs.setup.orders.ky_1d(i) = ky[i - 1];
        // kt2 = ky² + 0.25, e.g. 4.25 for the orders with ky = ±2 and 0.25 for the centre one.
        rs.setup.orders.kt2(i) = ky[i - 1] * ky[i - 1] + 0.25;
        rs.stack.kn_sup(i) = rs.stack.kn_sup(i + 3) = ksup[i - 1];
        rs.stack.kn_sub(i) = rs.stack.kn_sub(i + 3) = ksub[i - 1];
    }
    // Orders 1 and 2 are flagged for reflection, orders 2 and 3 for transmission, and each count
    // equals the flags set.
    rs.stack.prop_r(1) = 1;
    rs.stack.prop_r(2) = 1;
    rs.stack.n_prop_r = 2;
    rs.stack.prop_t(2) = 1;
    rs.stack.prop_t(3) = 1;
    rs.stack.n_prop_t = 2;
    rs.stack.r_mat.resize(6);
    rs.stack.t_mat.resize(6);
    for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 6; ++j) {
            // Each entry encodes its position, e.g. r_mat(1,2) = 21 − 2i and t_mat(1,2) = 121 −
            // 1i, so a written amplitude shows which row and column it came from.
            rs.stack.r_mat(i, j) = cplx(i + 10 * j, -(i * j));
            rs.stack.t_mat(i, j) = cplx(100 + i + 10 * j, i - j);
        }
    return rs;
}

}  // namespace project_test
