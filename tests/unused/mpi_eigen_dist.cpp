// Inverse iteration, which no run calls, under every process count: process
// 0's eigenvectors for the eigenvalues of eigen_dist, and what every other
// process keeps.
#include <gtest/gtest.h>

#include "linalg/eigen_dist.hpp"
#include "support/dense_check.hpp"
#include "support/mpi_gtest.hpp"
#include "support/mpi_random.hpp"
#include "support/stdout_capture.hpp"
#include "unused/eigen_dist.hpp"
#include "unused/eigen_serial.hpp"

using namespace rcwa::linalg;
using rcwa_test::in_calc_grid;
using rcwa_test::my_proc;
using rcwa_test::proc_random_full;
using rcwa_test::proc_random_list;
using rcwa_test::right_residual;
using rcwa_test::same;
using rcwa_test::stdout_capture;

TEST(EigenHsein, VectorsForEigenvaluesOfEigenDist) {
    const int n = 70;
    const full_mat a0 = proc_random_full(n, 77u);
    array1<cplx> w(n);
    array1<cplx> gam(n);
    full_mat vl(n);
    full_mat vr(n);
    int info = 0;
    // eigen_dist supplies the eigenvalues w; eigen_hsein then has to find eigenvectors for exactly
    // those values.
    eigen_dist(n, 90, 0.0, a0, w, gam, vl, vr, info);

    full_mat a = a0;
    // gam2 and vr2 start from seeded random values, so that whatever a process leaves unchanged or
    // resets can be told apart from a written result.
    const array1<cplx> gam0 = proc_random_list(n, 23u);
    array1<cplx> gam2 = gam0;
    full_mat vr2 = proc_random_full(n, 29u);
    stdout_capture cap;
    eigen_hsein(n, a, 0.0, gam2, w, vr2);
    const auto lines = cap.finish();

    // Only process 0 prints the two timing lines, and only its vectors are checked against a0.
    if (my_proc() == 0) {
        EXPECT_LT(right_residual(a0, w, vr2), 1e-13);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].rfind("TIME for Hessenberg effi: ", 0), 0u) << lines[0];
        EXPECT_EQ(lines[1].rfind("TIME for Schur: ", 0), 0u) << lines[1];
    } else {
        EXPECT_TRUE(lines.empty());
        // On the other processes a is not reduced, and vr2 ends as the identity rather than its
        // random start.
        EXPECT_TRUE(same(a, a0));
        // Every process starts from the identity; only process 0's is replaced.
        full_mat ident(n);
        for (int i = 1; i <= n; ++i) ident(i, i) = 1.0;
        EXPECT_TRUE(same(vr2, ident));
    }
    // Processes in the calc grid set gam2 by rule B from w; those outside it keep gam0 as it was.
    if (in_calc_grid()) {
        for (int k = 1; k <= n; ++k) EXPECT_EQ(gam2(k), gam_rule_b(w(k), 0.0));
    } else {
        EXPECT_TRUE(same(gam2, gam0));
    }
}

int main(int argc, char** argv) { return rcwa_test::run_mpi_gtest(argc, argv); }
