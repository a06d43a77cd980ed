// Dense complex routines and the serial inverse.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "linalg/dense.hpp"
#include "support/dense_check.hpp"
#include "unit/linalg_test_support.hpp"

using rcwa::linalg::cplx;
using rcwa::linalg::full_mat;
using rcwa::linalg::mat2;
namespace la = rcwa::linalg;
using rcwa_test::expect_same;
using rcwa_test::random_mat;

namespace {

// Product written out in the test helpers, independent of the routines under test.
using rcwa_test::mul;

// The largest modulus of a(i, j) minus the identity entry over the 1-based indices, which is 0 for
// an exact identity; both product orders are measured with it below.
double max_dev_from_identity(const full_mat& a) {
    double dev = 0.0;
    for (int i = 1; i <= a.order(); ++i)
        for (int j = 1; j <= a.order(); ++j)
            dev = std::max(dev, std::abs(a(i, j) - (i == j ? cplx(1.0, 0.0) : cplx(0.0, 0.0))));
    return dev;
}

}  // namespace

// The expected entries are formed from copies before any call, so an in-place call passes only if
// mul_2x2 reads all operand entries before it writes any. Exact equality also needs each entry
// formed as the same two-term sum in the same order.
TEST(DenseMul2x2, ResultMayBeEitherOperand) {
    // column-major: (1,1), (2,1), (1,2), (2,2)
    const mat2 a0 = {cplx(1, 2), cplx(3, -1), cplx(0, 1), cplx(-2, 0.5)};
    const mat2 b0 = {cplx(2, 0), cplx(-1, 1), cplx(4, -3), cplx(0, 2)};
    // [[a11 a12],[a21 a22]] * [[b11 b12],[b21 b22]] written out
    const cplx e11 = a0[0] * b0[0] + a0[2] * b0[1];
    const cplx e21 = a0[1] * b0[0] + a0[3] * b0[1];
    const cplx e12 = a0[0] * b0[2] + a0[2] * b0[3];
    const cplx e22 = a0[1] * b0[2] + a0[3] * b0[3];

    mat2 c;
    la::mul_2x2(a0, b0, c);
    EXPECT_EQ(c[0], e11);
    EXPECT_EQ(c[1], e21);
    EXPECT_EQ(c[2], e12);
    EXPECT_EQ(c[3], e22);

    mat2 b = {b0[0], b0[1], b0[2], b0[3]};
    la::mul_2x2(a0, b, b);  // as the half-space routines call it
    EXPECT_EQ(b[0], e11);
    EXPECT_EQ(b[1], e21);
    EXPECT_EQ(b[2], e12);
    EXPECT_EQ(b[3], e22);

    mat2 a = {a0[0], a0[1], a0[2], a0[3]};
    la::mul_2x2(a, b0, a);
    EXPECT_EQ(a[0], e11);
    EXPECT_EQ(a[1], e21);
    EXPECT_EQ(a[2], e12);
    EXPECT_EQ(a[3], e22);

    mat2 s = {a0[0], a0[1], a0[2], a0[3]};
    la::mul_2x2(s, s, s);  // the square, all three the same
    EXPECT_EQ(s[0], a0[0] * a0[0] + a0[2] * a0[1]);
    EXPECT_EQ(s[3], a0[1] * a0[2] + a0[3] * a0[3]);
}

// The expected values fit w = sqrt((|z| + Re z)/2) + i s sqrt((|z| - Re z)/2), with the sign of Im
// z ignored: for z = 3 + 4i, |z| = 5 gives sqrt(4) = 2 and sqrt(1) = 1, so w is 2 + i for s = 1
// and 2 - i for s = -1.
TEST(DenseScalar, CsqrtSignBranches) {
    cplx w;
    la::csqrt_sign(w, cplx(-4, 0), -1.0);
    EXPECT_EQ(w, cplx(0, -2));
    la::csqrt_sign(w, cplx(3, 4), 1.0);
    EXPECT_EQ(w, cplx(2, 1));
    la::csqrt_sign(w, cplx(3, -4), 1.0);  // the sign comes from s alone
    EXPECT_EQ(w, cplx(2, 1));
    la::csqrt_sign(w, cplx(3, 4), -1.0);  // w*w is the conjugate of z
    EXPECT_EQ(w, cplx(2, -1));
    EXPECT_EQ(w * w, cplx(3, -4));
    la::csqrt_sign(w, cplx(-4, 0), 1.0);
    EXPECT_EQ(w, cplx(0, 2));
    la::csqrt_sign(w, cplx(9, 0), -1.0);
    EXPECT_EQ(w.real(), 3.0);
    EXPECT_EQ(w.imag(), 0.0);
    la::csqrt_sign(w, cplx(0, 0), 1.0);
    EXPECT_EQ(w, cplx(0, 0));

    // With s = 1 and Im(z) >= 0 it is the principal root.
    for (cplx z : {cplx(0.3, 2.5), cplx(-7.25, 0.125), cplx(1e-3, 1e3)}) {
        la::csqrt_sign(w, z, 1.0);
        const cplx p = std::sqrt(z);
        EXPECT_NEAR(w.real(), p.real(), 1e-14 * std::abs(p));
        EXPECT_NEAR(w.imag(), p.imag(), 1e-14 * std::abs(p));
    }

    // A tiny argument whose square underflows gives a finite root.
    la::csqrt_sign(w, cplx(-1e-170, 0), 1.0);
    EXPECT_TRUE(std::isfinite(w.real()));
    EXPECT_TRUE(std::isfinite(w.imag()));
}

// Angles are in degrees with the cut along the negative real axis: -1 itself gives 180, while a
// point just below it gives close to -180; the argument 0 gives 0.
TEST(DenseScalar, PhaseAndModulus) {
    EXPECT_EQ(la::phase_deg(cplx(-1, 0)), 180.0);
    EXPECT_EQ(la::phase_deg(cplx(0, -1)), -90.0);
    EXPECT_EQ(la::phase_deg(cplx(0, 1)), 90.0);
    EXPECT_EQ(la::phase_deg(cplx(0, 0)), 0.0);
    EXPECT_EQ(la::phase_deg(cplx(2, 2)), 45.0);
    EXPECT_NEAR(la::phase_deg(cplx(-1, -1e-9)), -180.0, 1e-6);
    EXPECT_EQ(la::c_modulus(cplx(3, 4)), 5.0);
    EXPECT_EQ(la::c_modulus(cplx(-3, -4)), 5.0);
    EXPECT_EQ(la::c_modulus(cplx(0, 0)), 0.0);
}

// mat_lincomb(n, a, b, x, y, out) sets out to a x + b y entry by entry; the output aliases x, then
// y, then both, so each entry must be read before it is overwritten.
TEST(DenseElementwise, LincombWithAliasedOutput) {
    const int n = 4;
    const full_mat x0 = random_mat(n, 1);
    const full_mat y0 = random_mat(n, 2);
    full_mat x = x0;
    la::mat_lincomb(n, 1.0, -1.0, x, y0, x);
    full_mat y = y0;
    la::mat_lincomb(n, 2.0, 0.5, x0, y, y);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            EXPECT_EQ(x(i, j), x0(i, j) - y0(i, j));
            EXPECT_EQ(y(i, j), 2.0 * x0(i, j) + 0.5 * y0(i, j));
        }
    full_mat z = x0;
    la::mat_lincomb(n, 1.0, 1.0, z, z, z);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) EXPECT_EQ(z(i, j), 2.0 * x0(i, j));
}

// mat_set_diag overwrites the off-diagonal entries too, which is why setting a zero diagonal
// leaves the whole random matrix zero.
TEST(DenseElementwise, SetDiagScaleCopy) {
    const int n = 3;
    full_mat a = random_mat(n, 3);
    la::mat_set_diag(n, a, cplx(0, 0));
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) EXPECT_EQ(a(i, j), cplx(0, 0));
    la::mat_set_diag(n, a, cplx(2, -1));
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) EXPECT_EQ(a(i, j), i == j ? cplx(2, -1) : cplx(0, 0));

    const full_mat r = random_mat(n, 4);
    full_mat s = r;
    // Scaling by a real factor must multiply the real and imaginary parts separately and exactly.
    la::mat_scale(n, s, -2.5);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) EXPECT_EQ(s(i, j), cplx(-2.5 * r(i, j).real(), -2.5 * r(i, j).imag()));

    full_mat d(n);
    la::mat_copy(n, d, r);  // destination first
    expect_same(d, r);
}

// Sizes run from 1 to 40 with one seed per size; both products are checked because rounding makes
// the left and right residuals differ.
TEST(DenseInverse, RandomMatrixTimesInverseIsIdentity) {
    for (int n : {1, 2, 6, 40}) {
        const full_mat a0 = random_mat(n, 100 + static_cast<unsigned>(n));
        full_mat a = a0;
        la::matinv_lapack(n, a);
        EXPECT_LT(max_dev_from_identity(mul(a0, a)), 1e-10) << n;
        EXPECT_LT(max_dev_from_identity(mul(a, a0)), 1e-10) << n;
    }
    // A permutation needs pivoting; its inverse is its transpose.
    full_mat p(3);
    p(1, 2) = cplx(1, 0);
    p(2, 3) = cplx(0, 1);
    p(3, 1) = cplx(-1, 0);
    full_mat q = p;
    la::matinv_lapack(3, q);
    EXPECT_EQ(q(2, 1), cplx(1, 0));
    EXPECT_EQ(q(3, 2), cplx(0, -1));
    EXPECT_EQ(q(1, 3), cplx(-1, 0));
    EXPECT_EQ(q(1, 1), cplx(0, 0));
}

// Inverting the identity must reproduce it exactly, and order 0 on an empty matrix must return
// without throwing.
TEST(DenseInverse, IdentityStaysIdentity) {
    const int n = 5;
    full_mat a(n);
    for (int i = 1; i <= n; ++i) a(i, i) = cplx(1, 0);
    la::matinv_lapack(n, a);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) EXPECT_EQ(a(i, j), i == j ? cplx(1, 0) : cplx(0, 0));
    full_mat empty;
    la::matinv_lapack(0, empty);  // nothing to do, and no complaint
}

// The second row is twice the first, so the second pivot is exactly zero whichever row is taken
// first, and the routine must throw singular_matrix.
TEST(DenseInverse, SingularStops) {
    // An exact zero pivot would only spread infinities and NaNs.
    full_mat a(2);
    a(1, 1) = cplx(1, 0);
    a(1, 2) = cplx(2, 0);
    a(2, 1) = cplx(2, 0);
    a(2, 2) = cplx(4, 0);
    EXPECT_THROW(la::matinv_lapack(2, a), la::singular_matrix);
}
