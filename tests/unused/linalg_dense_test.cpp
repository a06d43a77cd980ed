// The dense routines no run calls.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "support/dense_check.hpp"
#include "unit/linalg_test_support.hpp"
#include "unused/dense.hpp"

using rcwa::linalg::cplx;
using rcwa::linalg::full_mat;
namespace la = rcwa::linalg;
using rcwa_test::expect_same;
using rcwa_test::random_mat;

using rcwa_test::mul;

// vec_copy takes the count first, then the destination, then the source, so w receives all three
// entries of v.
TEST(DenseElementwise, VecCopy) {
    std::vector<cplx> v = {cplx(1, 1), cplx(-2, 0), cplx(0, 3)};
    std::vector<cplx> w(3);
    la::vec_copy(3, w.data(), v.data());
    EXPECT_EQ(w, v);
}

// Each result entry here comes from one complex add, negation or multiply, so exact equality with
// the same operation written out is expected.
TEST(DenseElementwise, AddSubAddDiagNegateDiagMul) {
    const int n = 3;
    const full_mat a0 = random_mat(n, 5);
    const full_mat b0 = random_mat(n, 6);
    full_mat c(n);
    // With the flag true, mat_addsub gives the sum; with it false, the difference.
    la::mat_addsub(true, n, a0, b0, c);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) EXPECT_EQ(c(i, j), a0(i, j) + b0(i, j));
    full_mat a = a0;
    // The output is the first input itself, so the difference must be correct when it is written
    // in place.
    la::mat_addsub(false, n, a, b0, a);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) EXPECT_EQ(a(i, j), a0(i, j) - b0(i, j));

    const cplx v(0.5, -2.0);
    la::mat_add_diag(false, n, v, a0, c);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) EXPECT_EQ(c(i, j), a0(i, j) + (i == j ? v : cplx(0, 0)));
    full_mat m = a0;
    // With the flag true, the shifted matrix comes out negated, again in place.
    la::mat_add_diag(true, n, v, m, m);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) EXPECT_EQ(m(i, j), -(a0(i, j) + (i == j ? v : cplx(0, 0))));

    // The fresh 2x2 matrix holds +0 here; negating +0 gives -0 with the sign bit set, while 0 - 0
    // would give +0, so these checks show the entries are sign-flipped.
    full_mat z(2);
    la::mat_negate(2, z);
    EXPECT_TRUE(std::signbit(z(1, 2).real()));
    EXPECT_TRUE(std::signbit(z(2, 1).imag()));
    full_mat g = a0;
    la::mat_negate(n, g);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) EXPECT_EQ(g(i, j), -a0(i, j));

    std::vector<cplx> d = {cplx(2, 0), cplx(0, 1), cplx(-1, -1)};
    full_mat e = a0;
    // diag_mul scales row i by d[i-1], so e(i, j) = d[i-1] * a0(i, j), in place.
    la::diag_mul(n, d, e, e);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) EXPECT_EQ(e(i, j), d[static_cast<std::size_t>(i - 1)] * a0(i, j));
}

TEST(DenseProducts, NaiveProductsAgreeWithTheDefinition) {
    const int n = 5;
    const full_mat a = random_mat(n, 7);
    const full_mat b = random_mat(n, 8);
    const full_mat want = mul(a, b);
    full_mat c(n);
    full_mat c2(n);
    // Both naive products are checked against the reference product, and the second against the
    // first.
    la::matmul_naive(n, a, b, c);
    la::matmul_naive2(n, a, b, c2);
    expect_same(c, want);
    expect_same(c2, c);
}

TEST(DenseNorm, SinglePrecisionFrobenius) {
    for (int n : {1, 2, 3, 7, 10}) {
        full_mat id(n);
        for (int i = 1; i <= n; ++i) id(i, i) = cplx(1, 0);
        // The norm is a float; the identity's squared entries sum to n, so the result is sqrt(n)
        // in single precision.
        EXPECT_EQ(la::mat_norm(n, id), std::sqrt(static_cast<float>(n)));
    }
    full_mat a(2);
    // |3+4i|^2 = 25 and |-12i|^2 = 144 give 169, whose root is exactly 13.
    a(1, 2) = cplx(3, 4);
    a(2, 1) = cplx(0, -12);
    EXPECT_EQ(la::mat_norm(2, a), 13.0f);
    // The running sum is single: after the leading 1 (row 1 comes first) every
    // term 1e-8 is lost, where a double sum would give sqrt(1.00001023).
    const int m = 32;
    full_mat s(m);
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= m; ++j) s(i, j) = cplx(0, 1e-4);
    s(1, 1) = cplx(1, 0);
    // Float epsilon near 1 is about 1.19e-7, so adding 1e-8 to 1 rounds back to 1 each time.
    EXPECT_EQ(la::mat_norm(m, s), 1.0f);
    // A work length past 2^31 entries (not allocated) is capped.
    EXPECT_EQ(la::library_count(4 * la::matrix_entries(50000)), 2147483647);
}
