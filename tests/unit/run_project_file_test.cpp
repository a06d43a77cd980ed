// The project file block of a run, from a hand-made state of three orders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "run/project_file.hpp"
#include "run/stop.hpp"
#include "support/text_check.hpp"
#include "unit/run_project_file_support.hpp"

using namespace rcwa::run;
using rcwa::test::pair_numbers;
using namespace project_test;

namespace {

// The run's two steps: the block from the final stack, then its append.
void write_project(const run_setup& s, const stack_state& stack) {
    // finite starts true and its value after project_block is not looked at here.
    bool finite = true;
    write_project_block(s, project_block(s, stack, finite));
}

// Checks the count of numbers pair_numbers finds, then each within tol·(1+|expected|), so values
// near zero get an absolute bound of tol.
void expect_numbers(const std::string& line, const std::vector<double>& expect, double tol = 1e-13) {
    const std::vector<double> got = pair_numbers(line);
    ASSERT_EQ(got.size(), expect.size()) << "[" << line << "]";
    for (std::size_t k = 0; k < got.size(); ++k)
        EXPECT_NEAR(got[k], expect[k], tol * (1.0 + std::abs(expect[k]))) << "item " << k << " of [" << line << "]";
}

// An angle in degrees as the file holds it: its product with pi was a float.
void expect_single_angle(double deg) {
    const double x = deg * pi;
    EXPECT_NEAR(static_cast<double>(static_cast<float>(x)), x, 1e-14 * std::abs(x)) << deg;
}

double deg(double rad) { return rad * 180.0 / pi; }

}  // namespace

TEST_F(ProjectFile, BlockOfASweepRun) {
    run_state rs = three_orders();
    rs.setup.cmd.run_index = 3;
    // The 200 trailing blanks must not reach the file system: the block is read back under the
    // bare name.
    rs.setup.out.fname_out_mat = dir_ + "/proj.qpr" + std::string(200, ' ');
    write_project(rs.setup, rs.stack);
    const std::vector<std::string> l = lines(dir_ + "/proj.qpr");
    // 31 lines: parameter, eps line, header and count, two reflected orders of six lines each, a
    // blank, header and count, and two transmitted orders of six lines each.
    ASSERT_EQ(l.size(), 31u);
    // Present because run_index is 3; the parameter appears with six decimals.
    EXPECT_EQ(l[0], "    0.632800");
    expect_numbers(l[1], {rs.setup.media.k0 * rs.setup.media.k0, rs.setup.media.k0 * rs.setup.media.k0 * 2.25});
    EXPECT_EQ(l[2], "reflection");
    EXPECT_EQ(l[3], "    2");
    const double k0 = rs.setup.media.k0;
    const double es = k0 * k0;
    const cplx eb = rs.setup.media.k0sq_eps_sub;
    // reflected orders 1 and 2 (first index -1 and 0), w0 = 2, wm = 5
    for (int i = 1; i <= 2; ++i) {
        const std::size_t at = 4 + 6 * static_cast<std::size_t>(i - 1);
        // Indices are position minus 2 and ord_i2 − 2, and the factor divides Re kn_sup by 4, the
        // real part at position 2; for i = 1 this gives −1, 0, 0.75.
        expect_numbers(l[at], {double(i - 2), 0.0, rs.stack.kn_sup(i).real() / 4.0});
        const double kt = std::sqrt(rs.setup.orders.kt2(i));
        const std::vector<double> ang = pair_numbers(l[at + 1]);
        ASSERT_EQ(ang.size(), 2u);
        // For i = 1, kt = √4.25 ≈ 2.062 and k0 = 4π, so the polar angle is about 9.4° and the
        // azimuth acos(−2/2.062) about 166°; the 2e-5 degree tolerance leaves room for the
        // single-precision step.
        EXPECT_NEAR(ang[0], deg(std::asin(kt / k0)), 2e-5);
        EXPECT_NEAR(ang[1], deg(std::acos(rs.setup.orders.ky_1d(i) / kt)), 2e-5);
        expect_single_angle(ang[0]);
        expect_single_angle(ang[1]);
        // The four amplitudes are r_mat rows i and i+3 in columns 2 and 5, each as real and
        // imaginary part; for i = 1 the first is 21, −2.
        expect_numbers(l[at + 2], {double(i + 20), double(-2 * i)});
        expect_numbers(l[at + 3], {double(i + 3 + 20), double(-2 * (i + 3))});
        expect_numbers(l[at + 4], {double(i + 50), double(-5 * i)});
        expect_numbers(l[at + 5], {double(i + 3 + 50), double(-5 * (i + 3))});
    }
    EXPECT_EQ(l[16], "");
    EXPECT_EQ(l[17], "transmission");
    EXPECT_EQ(l[18], "    2");
    for (int i = 2; i <= 3; ++i) {
        const std::size_t at = 19 + 6 * static_cast<std::size_t>(i - 2);
        const cplx kn = rs.stack.kn_sub(i);
        const double c_te = kn.real() / 4.0;
        // The TM factor is k0²·Re(kn·conj(eb)) / (4|eb|²) with eb the substrate's k0²·eps; the TE
        // factor is Re kn / 4 as in reflection.
        const double c_tm = es * (kn.real() * eb.real() + kn.imag() * eb.imag()) / (4.0 * std::norm(eb));
        expect_numbers(l[at], {double(i - 2), 0.0, c_te, c_tm});
        const double kt = std::sqrt(rs.setup.orders.kt2(i));
        const std::vector<double> ang = pair_numbers(l[at + 1]);
        ASSERT_EQ(ang.size(), 2u);
        // Transmitted polar angles divide by k0 times the substrate's real index 1.5.
        EXPECT_NEAR(ang[0], deg(std::asin(kt / (k0 * 1.5))), 2e-5);
        EXPECT_NEAR(ang[1], deg(std::acos(rs.setup.orders.ky_1d(i) / kt)), 2e-5);
        expect_single_angle(ang[0]);
        expect_numbers(l[at + 2], {double(100 + i + 20), double(i - 2)});
        expect_numbers(l[at + 3], {double(100 + i + 3 + 20), double(i + 3 - 2)});
        expect_numbers(l[at + 4], {double(100 + i + 50), double(i - 5)});
        expect_numbers(l[at + 5], {double(100 + i + 3 + 50), double(i + 3 - 5)});
    }

    // a second run appends its block; run index 0 has no parameter record
    rs.setup.cmd.run_index = 0;
    write_project(rs.setup, rs.stack);
    const std::vector<std::string> l2 = lines(dir_ + "/proj.qpr");
    // With run index 0 the appended block lacks the parameter line, so it adds 30 lines and starts
    // with the eps line.
    ASSERT_EQ(l2.size(), 31u + 30u);
    EXPECT_EQ(l2[31], l[1]);
    EXPECT_EQ(l2[32], "reflection");
}

TEST_F(ProjectFile, FileThatCannotBeOpenedEndsTheJob) {
    run_state rs = three_orders();
    // The directory does not exist, so the open fails and the writer throws a run_stop with status
    // 750 that ends the job and carries one message line.
    rs.setup.out.fname_out_mat = dir_ + "/missing/proj.qpr";
    try {
        write_project(rs.setup, rs.stack);
        ADD_FAILURE() << "no stop";
    } catch (const run_stop& s) {
        EXPECT_EQ(s.status, 750);
        EXPECT_TRUE(s.ends_job);
        ASSERT_EQ(s.lines.size(), 1u);
        EXPECT_NE(s.lines[0].find(" Open error QalderPRoject (.QPR) File "), std::string::npos);
    }
}
