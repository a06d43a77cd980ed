// The run's eigen-decomposition on one process and propagation-constant rule
// A. The collective solver starts MPI as a singleton through BLACS.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "linalg/distributed.hpp"
#include "linalg/eigen_dist.hpp"
#include "linalg/eigen_serial.hpp"
#include "linalg/lapack.hpp"
#include "unit/linalg_test_support.hpp"

using namespace rcwa::linalg;
using rcwa_test::left_residual;
using rcwa_test::max_abs;
using rcwa_test::reference_eigenvalues;
using rcwa_test::right_residual;
using rcwa_test::seeded_full;
using rcwa_test::same;
using rcwa_test::spectrum_distance;
using rcwa_test::stdout_capture;

namespace {

}  // namespace

// ---- gam rules ---------------------------------------------------------------------

TEST(GamRules, Examples) {
    // Each expected value is i times the principal root of z + q_shift^2, negated when its
    // imaginary part is below the 1e-10 threshold. For example, z = -4 gives i * 2i = -2 with
    // imaginary part 0, so it is negated to 2, while z = 3 + 4i gives i (2 + i) = -1 + 2i, which
    // is kept.
    EXPECT_EQ(gam_rule_a(cplx(4.0, 0.0), 0.0), cplx(0.0, 2.0));
    EXPECT_EQ(gam_rule_a(cplx(-4.0, 0.0), 0.0), cplx(2.0, 0.0));
    EXPECT_EQ(gam_rule_a(cplx(3.0, 4.0), 0.0), cplx(-1.0, 2.0));
    EXPECT_EQ(gam_rule_a(cplx(0.0, 0.0), 0.0), cplx(0.0, 0.0));
    EXPECT_EQ(gam_rule_a(cplx(-5.0, 0.0), 1.0), cplx(2.0, 0.0));  // q_shift^2 added to Re
}

TEST(GamRules, RuleANegatesOnlyStrictlyBelowThreshold) {
    // Find an eigenvalue whose principal root has real part exactly 1e-10:
    // then Im g = 1e-10 and Re g < 0, which must stay.
    cplx z;
    // y is stepped until squaring s and taking the principal root gives back a real part of
    // exactly 1e-10; i times that root then has an imaginary part of exactly 1e-10, at the
    // threshold but not below it.
    bool found = false;
    for (double y = 1.0; y < 2.0 && !found; y += 0.0137) {
        const cplx s(1e-10, y);
        z = s * s;
        found = std::sqrt(z).real() == 1e-10 && std::sqrt(z).imag() > 0.0;
    }
    ASSERT_TRUE(found);
    const cplx g = gam_rule_a(z, 0.0);
    EXPECT_EQ(g.imag(), 1e-10);
    EXPECT_LT(g.real(), 0.0);

    // Just below: negated.
    const cplx s2(0.5e-10, 1.5);
    const cplx g2 = gam_rule_a(s2 * s2, 0.0);
    EXPECT_GT(g2.real(), 0.0);
    EXPECT_LT(g2.imag(), 0.0);
}

// ---- collective solvers on one process ------------------------------------------------

TEST(EigenDist, EigenpairsOfRandomMatrices) {
    // With block size 90, orders 90 and 91 sit on either side of one block and 200 spans several;
    // info starts at 77 so that a 0 shows the call wrote it. gam must equal gam_rule_a of each
    // eigenvalue bit for bit, so eigen_dist applies the same rule.
    for (int n : {1, 2, 5, 90, 91, 200}) {
        const full_mat a0 = seeded_full(n, 100u + static_cast<unsigned>(n));
        const full_mat a = a0;
        array1<cplx> w(n);
        array1<cplx> gam(n);
        full_mat vl(n);
        full_mat vr(n);
        int info = 77;
        eigen_dist(n, 90, 0.0, a, w, gam, vl, vr, info);
        EXPECT_EQ(info, 0) << "n=" << n;
        EXPECT_LT(right_residual(a0, w, vr), 1e-14) << "n=" << n;
        EXPECT_LT(left_residual(a0, w, vl), 1e-14) << "n=" << n;
        EXPECT_LT(spectrum_distance(reference_eigenvalues(a0), w), 1e-11) << "n=" << n;
        for (int k = 1; k <= n; ++k) {
            EXPECT_EQ(gam(k), gam_rule_a(w(k), 0.0));
            // Each vector is scaled so that its largest |Re|+|Im| is 1.
            double mr = 0.0;
            double ml = 0.0;
            for (int i = 1; i <= n; ++i) {
                mr = std::max(mr, std::abs(vr(i, k).real()) + std::abs(vr(i, k).imag()));
                ml = std::max(ml, std::abs(vl(i, k).real()) + std::abs(vl(i, k).imag()));
            }
            EXPECT_NEAR(mr, 1.0, 1e-14);
            EXPECT_NEAR(ml, 1.0, 1e-14);
        }
        EXPECT_TRUE(same(a, a0)) << "a changed, n=" << n;
        // Left vectors not wanted (empty vl): the same eigenpairs bit for bit.
        full_mat no_vl;
        array1<cplx> w2(n);
        full_mat vr2(n);
        eigen_dist(n, 90, 0.0, a, w2, gam, no_vl, vr2, info);
        EXPECT_TRUE(same(w2, w) && same(vr2, vr) && no_vl.order() == 0) << "n=" << n;
    }
}

// A diagonal input must come back with its eigenvalues in diagonal order and unit-vector columns,
// which the largest-component scaling turns into ones and zeros within 1e-15.
TEST(EigenDist, DiagonalMatrixKeepsItsOrder) {
    const int n = 7;
    full_mat a(n);
    const cplx d[] = {{3, 1}, {-2, 0}, {0.5, -4}, {10, 0}, {-1, -1}, {2, 2}, {0.25, 0}};
    for (int i = 1; i <= n; ++i) a(i, i) = d[i - 1];
    array1<cplx> w(n);
    array1<cplx> gam(n);
    full_mat vl(n);
    full_mat vr(n);
    int info = 0;
    eigen_dist(n, 90, 0.0, a, w, gam, vl, vr, info);
    for (int k = 1; k <= n; ++k) {
        EXPECT_NEAR(std::abs(w(k) - d[k - 1]), 0.0, 1e-15) << k;
        for (int i = 1; i <= n; ++i) {
            const double want = i == k ? 1.0 : 0.0;
            EXPECT_NEAR(std::abs(vr(i, k) - want), 0.0, 1e-15) << i << "," << k;
            EXPECT_NEAR(std::abs(vl(i, k) - want), 0.0, 1e-15) << i << "," << k;
        }
    }
}

TEST(EigenDist, SmallBlockSizeStillGivesEigenpairs) {
    // The QR step refuses blocks of fewer than 5 rows; the block size is
    // raised instead of returning the Hessenberg matrix as a Schur form.
    const int n = 40;
    const full_mat a = seeded_full(n, 4242u);
    // Block sizes 1, 2 and 4 are all under the five-row limit and must still reach info 0 with
    // residuals as small as the default block size gives.
    for (int nb : {1, 2, 4}) {
        array1<cplx> w(n);
        array1<cplx> gam(n);
        full_mat vl(n);
        full_mat vr(n);
        int info = 5;
        eigen_dist(n, nb, 0.0, a, w, gam, vl, vr, info);
        EXPECT_EQ(info, 0) << "nb=" << nb;
        EXPECT_LT(right_residual(a, w, vr), 1e-14) << "nb=" << nb;
        EXPECT_LT(left_residual(a, w, vl), 1e-14) << "nb=" << nb;
    }
}

TEST(EigenDist, PairedEigenvaluesGiveIndependentVectors) {
    // Every eigenvalue twice, as the two polarisations of a homogeneous layer
    // give: a = S*diag(d)*S^-1, large enough for LAPACK's multishift QR. The
    // eigenvectors must still form an invertible basis: vr^-1*a*vr = diag(w).
    const int n = 180;
    // Adding 4 to the diagonal keeps s well away from singular, so its inverse is accurate enough
    // to build a with known eigenvalues.
    full_mat s = seeded_full(n, 777u);
    for (int i = 1; i <= n; ++i) s(i, i) += 4.0;
    full_mat s_inv = s;
    matinv_lapack(n, s_inv);
    std::vector<cplx> d(static_cast<std::size_t>(n));
    // Each value computed in the loop is placed twice in a row in d.
    for (int k = 0; k < n / 2; ++k) {
        const cplx v(std::cos(0.37 * k) * (1.0 + 0.05 * k), 0.2 * std::sin(0.11 * k));
        d[2 * static_cast<std::size_t>(k)] = v;
        d[2 * static_cast<std::size_t>(k) + 1] = v;
    }
    full_mat a(n);
    const cplx one(1.0, 0.0);
    const cplx zero(0.0, 0.0);
    // Scaling column j of s by d_j forms s * diag(d), so one product with s_inv gives a.
    full_mat sd = s;
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) sd(i, j) *= d[static_cast<std::size_t>(j - 1)];
    // zgemm_ takes its sizes by pointer; the trailing 1, 1 are the lengths of the two transpose
    // strings under the usual Fortran calling convention.
    int nn = n;
    zgemm_("N", "N", &nn, &nn, &nn, &one, sd.data(), &nn, s_inv.data(), &nn, &zero, a.data(), &nn, 1, 1);

    array1<cplx> w(n);
    array1<cplx> gam(n);
    full_mat vl(n);
    full_mat vr(n);
    int info = 3;
    eigen_dist(n, 90, 0.0, a, w, gam, vl, vr, info);
    EXPECT_EQ(info, 0);
    // a is formed in floating point, so its eigenvalues match d only to 1e-9 here.
    EXPECT_LT(spectrum_distance(d, w), 1e-9);
    EXPECT_LT(right_residual(a, w, vr), 1e-14);
    EXPECT_LT(left_residual(a, w, vl), 1e-14);

    full_mat vr_inv = vr;
    matinv_lapack(n, vr_inv);
    full_mat av(n);
    full_mat diag(n);
    zgemm_("N", "N", &nn, &nn, &nn, &one, a.data(), &nn, vr.data(), &nn, &zero, av.data(), &nn, 1, 1);
    zgemm_("N", "N", &nn, &nn, &nn, &one, vr_inv.data(), &nn, av.data(), &nn, &zero, diag.data(), &nn, 1, 1);
    // If a repeated eigenvalue gave two parallel vectors, vr would be near singular and vr^-1 a vr
    // would miss diag(w) by far more than 1e-8.
    double off = 0.0;
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) off = std::max(off, std::abs(diag(i, j) - (i == j ? w(j) : zero)));
    EXPECT_LT(off, 1e-8);
}

// With q_shift 2 the expected values follow from w + 4: -4 + 4 = 0, and 5 + 4 = 9 gives i * 3. The
// first is checked only to 1e-7, since an eigenvalue error near 1e-16 becomes a root near 1e-8.
TEST(EigenDist, QShiftEntersGam) {
    const int n = 3;
    full_mat a(n);
    a(1, 1) = -4.0;
    a(2, 2) = 5.0;
    a(3, 3) = cplx(1.0, 2.0);
    array1<cplx> w(n);
    array1<cplx> gam(n);
    full_mat vl(n);
    full_mat vr(n);
    int info = 0;
    eigen_dist(n, 90, 2.0, a, w, gam, vl, vr, info);
    for (int k = 1; k <= n; ++k) EXPECT_EQ(gam(k), gam_rule_a(w(k), 2.0));
    EXPECT_NEAR(std::abs(gam(1) - cplx(0.0, 0.0)), 0.0, 1e-7);  // -4 + 2^2 = 0
    EXPECT_NEAR(std::abs(gam(2) - cplx(0.0, 3.0)), 0.0, 1e-14);
}

// Block size 3 is under the five-row limit of the test above, so this case is covered too;
// stdout_capture collects what the call writes to standard output, which must be nothing.
TEST(EigenDist, PrintsNothing) {
    const full_mat a = seeded_full(20, 5u);
    array1<cplx> w(20);
    array1<cplx> gam(20);
    full_mat vl(20);
    full_mat vr(20);
    int info = 0;
    stdout_capture cap;
    eigen_dist(20, 3, 0.0, a, w, gam, vl, vr, info);
    EXPECT_TRUE(cap.finish().empty());
}



