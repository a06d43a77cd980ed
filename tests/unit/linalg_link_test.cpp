// The link recursion on one process: the block-diagonal kernels and steps,
// the block inverse's determinant floor, and the full forms' closed-form
// cases. The full forms start MPI as a singleton through the kernels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "linalg/dense.hpp"
#include "linalg/distributed.hpp"
#include "linalg/lapack.hpp"
#include "linalg/link.hpp"
#include "unit/linalg_link_support.hpp"
#include "unit/linalg_test_support.hpp"

using namespace rcwa::linalg;
using rcwa_test::identity;
using rcwa_test::lapack_inverse;
using rcwa_test::lin;
using rcwa_test::max_diff;
using rcwa_test::mul;
using namespace link_test;

namespace {

// Entry (i, j) of a 2m-by-2m matrix lies on one of the four diagonals of its m-by-m blocks exactly
// when its row and column agree modulo m. For m = 3, (2, 5) gives 1 and 1 and counts, while (2, 4)
// gives 1 and 0 and does not.
bool on_block_diagonal(int m, int i, int j) {
    const int ii = (i - 1) % m;
    const int jj = (j - 1) % m;
    return ii == jj;
}

}  // namespace

// ---- the block inverse ---------------------------------------------------------

TEST(BdInv, DeterminantFloor) {
    // The single-precision 1e-10 widened to double. The expectations below divide by this exact
    // value, so it must equal the float literal bit for bit, which the next line checks.
    const double floor = 1.000000013351432e-10;
    ASSERT_EQ(static_cast<double>(1e-10f), floor);
    // Powers of two keep 1 + 2^-34 exact, so the determinant of [[1, 1], [1, 1 + e]] comes out as
    // exactly e, with no rounding.
    const double e34 = std::ldexp(1.0, -34), e33 = std::ldexp(1.0, -33);  // exact near 1

    // Seven independent 2-by-2 blocks. As in to_full, columns 1 to 4 hold the top-left, top-right,
    // bottom-left and bottom-right entries. Entries never set are taken as zero, which blocks 4
    // and 6 rely on.
    bd_mat a(7);
    // [[1, 1], [1, 1 + 2^-34]]: det 5.8e-11 against products of size 2: floored
    a(1, 1) = 1.0; a(1, 2) = 1.0; a(1, 3) = 1.0; a(1, 4) = 1.0 + e34;
    // det 1.2e-10: kept
    a(2, 1) = 1.0; a(2, 2) = 1.0; a(2, 3) = 1.0; a(2, 4) = 1.0 + e33;
    // det i 2^-34: floored to a real determinant
    a(3, 1) = 1.0; a(3, 2) = 1.0; a(3, 3) = 1.0; a(3, 4) = cplx(1.0, e34);
    // diag(1e-10, 1): small but regular, inverted as it is
    a(4, 1) = 1e-10; a(4, 4) = 1.0;
    // exactly singular [[1,1],[1,1]]
    a(5, 1) = 1.0; a(5, 2) = 1.0; a(5, 3) = 1.0; a(5, 4) = 1.0;
    // identity
    a(6, 1) = 1.0; a(6, 4) = 1.0;
    // 1e-6 [[1,1],[1,1]]: singular at its own size 2e-12, floored there
    a(7, 1) = 1e-6; a(7, 2) = 1e-6; a(7, 3) = 1e-6; a(7, 4) = 1e-6;

    bd_inv(7, a);

    // The top-right entry of the inverse of [[a, b], [c, d]] is -b / det. With b = 1 it is -1 /
    // det, so a product of -1 with floor shows that the determinant was replaced by the floor.
    EXPECT_NEAR(a(1, 2).real() * floor, -1.0, 1e-14);
    // Here det = 2^-33, about 1.16e-10, which stays above the floor, so -1 / det is kept as
    // computed.
    EXPECT_NEAR(a(2, 2).real() * e33, -1.0, 1e-14);
    EXPECT_NEAR(a(3, 2).real() * floor, -1.0, 1e-14);
    EXPECT_EQ(a(3, 2).imag(), 0.0);

    // The inverse of diag(1e-10, 1) is diag(1e10, 1), so the tiny pivot must have been left alone.
    EXPECT_NEAR(a(4, 1).real() * 1e-10, 1.0, 1e-14);
    EXPECT_NEAR(a(4, 4).real(), 1.0, 1e-15);

    // Blocks 5 and 7 are both [[s, s], [s, s]]. Their inverse with determinant D is s / D times
    // [[1, -1], [-1, 1]], hence the sign pattern.
    for (int c = 1; c <= 4; ++c) {
        EXPECT_TRUE(std::isfinite(a(5, c).real()));
        const double sign = (c == 1 || c == 4) ? 1.0 : -1.0;
        // With s = 1 the entries must be plus or minus 1 / floor: finite, not the infinity a zero
        // determinant would give.
        EXPECT_NEAR(a(5, c).real() * floor, sign, 1e-14);
        EXPECT_EQ(a(5, c).imag(), 0.0);
        // With s = 1e-6 the expected determinant is floor times 2e-12, so each entry times that
        // determinant is plus or minus 1e-6. The tolerance is scaled down to match.
        EXPECT_NEAR(a(7, c).real() * floor * 2e-12, sign * 1e-6, 1e-20);
    }

    EXPECT_EQ(a(6, 1), cplx(1.0, 0.0));
    EXPECT_EQ(a(6, 2), cplx(0.0, 0.0));
    EXPECT_EQ(a(6, 3), cplx(0.0, 0.0));
    EXPECT_EQ(a(6, 4), cplx(1.0, 0.0));
}

// The diagonal boost of 1.5 keeps each random block well away from singular. Its product with the
// original, in full form, must then be the identity within tol.
TEST(BdInv, InvertsGeneralBlocks) {
    const int m = 7;
    const bd_mat a = random_bd(m, 1.5);
    bd_mat b = a;
    bd_inv(m, b);
    EXPECT_LT(max_diff(mul(to_full(a), to_full(b)), identity(2 * m)), tol);
}

// ---- thickness propagation ----------------------------------------------------------

TEST(ThicknessPropagation, FullForm) {
    // Two orders give four propagation constants. gam(2) = 2i makes exp(i gam d) = exp(-2d), a
    // pure decay, while the real gam(4) gives a pure phase.
    const int n = 2;
    array1<cplx> gam(2 * n);
    gam(1) = cplx(1.5, 0.1);
    gam(2) = cplx(0.0, 2.0);
    gam(3) = cplx(-0.5, 0.3);
    gam(4) = cplx(2.5, 0.0);
    full_mat r = random_full(2 * n), t = random_full(2 * n);
    const full_mat r0 = r, t0 = t;
    // A zero thickness multiplies by exp(0), so both matrices must come back bitwise unchanged.
    t_link(0.0, gam, r, t, n);
    EXPECT_TRUE(rcwa_test::same(r, r0));
    EXPECT_TRUE(rcwa_test::same(t, t0));
    const double d = 0.42;
    t_link(d, gam, r, t, n);
    for (int j = 1; j <= 2 * n; ++j)
        for (int i = 1; i <= 2 * n; ++i) {
            // Reflection crosses the layer twice (outgoing i, incident j),
            // transmission once (incident j).
            const cplx ei = std::exp(cplx(0, 1) * gam(i) * d), ej = std::exp(cplx(0, 1) * gam(j) * d);
            // For gam(2) and d = 0.42 the factor is exp(i * 2i * 0.42) = exp(-0.84), about 0.432.
            EXPECT_NEAR(std::abs(r(i, j) - ei * ej * r0(i, j)), 0.0, 1e-14);
            EXPECT_NEAR(std::abs(t(i, j) - ej * t0(i, j)), 0.0, 1e-14);
        }
    // Stepping back by the same thickness must restore r within rounding. The looser 1e-13 allows
    // for two rounded multiplications.
    t_link(-d, gam, r, t, n);
    for (int j = 1; j <= 2 * n; ++j)
        for (int i = 1; i <= 2 * n; ++i) EXPECT_NEAR(std::abs(r(i, j) - r0(i, j)), 0.0, 1e-13);
}

// t_link_bd must agree with t_link on the block-diagonal entries and leave every other entry
// bitwise untouched. A zero thickness must then change nothing.
TEST(ThicknessPropagation, BlockDiagonalTouchesOnlyBlockDiagonals) {
    const int n = 3;
    array1<cplx> gam(2 * n);
    for (int k = 1; k <= 2 * n; ++k) gam(k) = cplx(0.3 * k, 0.05 * k);
    full_mat r = random_full(2 * n), t = random_full(2 * n);
    full_mat rf = r, tf = t;
    const full_mat r0 = r, t0 = t;
    t_link_bd(0.8, gam, r, t, n);
    t_link(0.8, gam, rf, tf, n);
    for (int j = 1; j <= 2 * n; ++j)
        for (int i = 1; i <= 2 * n; ++i) {
            if (on_block_diagonal(n, i, j)) {
                EXPECT_NEAR(std::abs(r(i, j) - rf(i, j)), 0.0, 1e-14);
                EXPECT_NEAR(std::abs(t(i, j) - tf(i, j)), 0.0, 1e-14);
            } else {
                EXPECT_EQ(r(i, j), r0(i, j));
                EXPECT_EQ(t(i, j), t0(i, j));
            }
        }
    const full_mat r1 = r, t1 = t;
    t_link_bd(0.0, gam, r, t, n);
    EXPECT_TRUE(rcwa_test::same(r, r1));
    EXPECT_TRUE(rcwa_test::same(t, t1));
}

// ---- bd_mat kernels against full products ----------------------------------------

TEST(BdKernels, AgreeWithFullProducts) {
    const int m = 5;
    const bd_mat a = random_bd(m);
    const bd_mat b = random_bd(m);
    const full_mat f = random_full(2 * m);  // entries off its block diagonals are ignored
    // f_bd keeps only the block-diagonal entries of f, the part the block kernels read, so full
    // products with it serve as the reference.
    full_mat f_bd(2 * m);
    for (int j = 1; j <= 2 * m; ++j)
        for (int i = 1; i <= 2 * m; ++i)
            if (on_block_diagonal(m, i, j)) f_bd(i, j) = f(i, j);

    bd_mat z(m);
    bd_mul_full(m, a, f, z);
    EXPECT_LT(max_diff(to_full(z), mul(to_full(a), f_bd)), tol);
    full_mul_bd(m, f, b, z);
    EXPECT_LT(max_diff(to_full(z), mul(f_bd, to_full(b))), tol);
    bd_add(m, a, b, z);
    EXPECT_LT(max_diff(to_full(z), lin(1, to_full(a), 1, to_full(b))), 0.0 + 1e-15);
    bd_mat za = a;
    bd_add(m, za, b, za);  // output is an input
    EXPECT_LT(max_diff(to_full(za), to_full(z)), 1e-15);

    // full_mul_bd_full into F itself: block diagonals become F_i B_i, the rest stays.
    full_mat g = f;
    // g is both input and output here, and only its block-diagonal entries may be overwritten.
    full_mul_bd_full(m, g, b, g);
    const full_mat want = mul(f_bd, to_full(b));
    for (int j = 1; j <= 2 * m; ++j)
        for (int i = 1; i <= 2 * m; ++i) {
            if (on_block_diagonal(m, i, j))
                EXPECT_LT(std::abs(g(i, j) - want(i, j)), tol);
            else
                EXPECT_EQ(g(i, j), f(i, j));
        }

    // bd_mul_bd_full clears the whole result first.
    g = random_full(2 * m);
    bd_mul_bd_full(m, a, b, g);
    EXPECT_LT(max_diff(g, mul(to_full(a), to_full(b))), tol);
    // g started random, so any entry off the block diagonals that is not exactly zero would show
    // that the clearing was skipped.
    for (int j = 1; j <= 2 * m; ++j)
        for (int i = 1; i <= 2 * m; ++i)
            if (!on_block_diagonal(m, i, j)) {
                EXPECT_EQ(g(i, j), cplx(0.0, 0.0));
            }
}

// ---- block-diagonal link steps ---------------------------------------------------

namespace {

// Fills every entry off the block diagonals with junk.
void add_junk(full_mat& f, int m) {
    for (int j = 1; j <= 2 * m; ++j)
        for (int i = 1; i <= 2 * m; ++i)
            if (!on_block_diagonal(m, i, j)) f(i, j) = random_c();
}

}  // namespace

// With q = p and y = -x, the four-matrix block step must reduce to the two-matrix full step with P
// and X, in both rti_link and rt_link.
TEST(BdLink, TwoMatrixCaseAgreesWithFullLink) {
    const bd_case k(5);
    const int n = 2 * k.m;
    bd_mat minus_x = k.x;
    for (int c = 1; c <= 4; ++c)
        for (int i = 1; i <= k.m; ++i) minus_x(i, c) = -minus_x(i, c);

    full_mat r_bd = k.r, t_bd = k.t, r_full = k.r, t_full = k.t;
    rti_link_bd(k.p, k.p, k.x, minus_x, r_bd, t_bd, k.m);
    rti_link(to_full(k.p), to_full(k.x), r_full, t_full, n);
    EXPECT_LT(max_diff(r_bd, r_full), tol);
    EXPECT_LT(max_diff(t_bd, t_full), tol);
    // The second step continues from each form's own result of the first, so any drift between the
    // forms would accumulate and show here.
    rt_link_bd(k.p, k.p, k.x, minus_x, r_bd, t_bd, k.m);
    rt_link(to_full(k.p), to_full(k.x), r_full, t_full, n);
    EXPECT_LT(max_diff(r_bd, r_full), tol);
    EXPECT_LT(max_diff(t_bd, t_full), tol);
}

TEST(BdLink, ZeroReflectionGivesIdentityBlocks) {
    const bd_case k(4);
    bd_mat minus_x = k.x;
    for (int c = 1; c <= 4; ++c)
        for (int i = 1; i <= k.m; ++i) minus_x(i, c) = -minus_x(i, c);
    full_mat r(2 * k.m);
    full_mat t = k.t;
    rti_link_bd(k.p, k.p, k.x, minus_x, r, t, k.m);
    EXPECT_LT(max_diff(r, identity(2 * k.m)), tol);
    EXPECT_LT(max_diff(t, lin(2, mul(k.t, to_full(k.p)), 0, k.t)), tol);
}

// Junk off the block diagonals must not reach the block-diagonal entries, which must equal those
// of the run on clean inputs bit for bit. Off those diagonals r is cleared and t keeps its junk.
TEST(BdLink, ClearsROffBlockDiagonalsAndKeepsTThere) {
    const bd_case k(5);
    for (int step = 0; step < 2; ++step) {
        full_mat r = k.r, t = k.t;
        add_junk(r, k.m);
        add_junk(t, k.m);
        const full_mat t0 = t;
        full_mat r_clean = k.r, t_clean = k.t;
        if (step == 0) {
            rti_link_bd(k.p, k.q, k.x, k.y, r, t, k.m);
            rti_link_bd(k.p, k.q, k.x, k.y, r_clean, t_clean, k.m);
        } else {
            rt_link_bd(k.p, k.q, k.x, k.y, r, t, k.m);
            rt_link_bd(k.p, k.q, k.x, k.y, r_clean, t_clean, k.m);
        }
        for (int j = 1; j <= 2 * k.m; ++j)
            for (int i = 1; i <= 2 * k.m; ++i) {
                if (on_block_diagonal(k.m, i, j)) {
                    EXPECT_EQ(r(i, j), r_clean(i, j));
                    EXPECT_EQ(t(i, j), t_clean(i, j));
                } else {
                    EXPECT_EQ(r(i, j), cplx(0.0, 0.0));
                    EXPECT_EQ(t(i, j), t0(i, j));
                }
            }
    }
}

// ---- full forms (collective kernels on one process) -----------------------------

TEST(FullLink, RtiLinkFromZeroReflection) {
    const int n = 9;
    const full_mat a = random_full(n, 2.0), b = random_full(n, 2.0), t0 = random_full(n);
    full_mat r(n), t = t0;
    rti_link(a, b, r, t, n);
    EXPECT_LT(max_diff(r, identity(n)), tol);
    EXPECT_LT(max_diff(t, lin(2, mul(t0, a), 0, t0)), tol);
    // b + r a = 0 has no inverse: the step stops.
    full_mat zero(n), r0(n);
    // With b and r both zero, b + r a is the zero matrix, so singular_matrix must be thrown.
    EXPECT_THROW(rti_link(a, zero, r0, t, n), singular_matrix);
}

TEST(FullLink, RtLinkFromZeroAndIdentityReflection) {
    const int n = 9;
    const full_mat a = random_full(n, 2.0), b = random_full(n, 2.0), t0 = random_full(n);
    const full_mat a_inv = lapack_inverse(a);
    full_mat r(n), t = t0;
    rt_link(a, b, r, t, n);
    // From r = 0, rt_link is expected to give r = b a^-1 and t = t0 a^-1.
    EXPECT_LT(max_diff(r, mul(b, a_inv)), tol);
    EXPECT_LT(max_diff(t, mul(t0, a_inv)), tol);

    r = identity(n);
    t = t0;
    rt_link(a, b, r, t, n);
    EXPECT_LT(max_diff(r, full_mat(n)), tol);
    EXPECT_LT(max_diff(t, lin(0.5, mul(t0, a_inv), 0, t0)), tol);
}

TEST(FullLink, GrazingStepIsItsFormula) {
    // F11 = F22 = c and F12, F21 on the listed orders' blocks, the identity
    // elsewhere: r <- (F22 - r F12)^-1 (r F11 - F21), t <- t (F11 + F12 r).
    const int n = 12;
    const full_mat r0 = lin(0.3, random_full(n), 0, identity(n)), t0 = random_full(n);
    const std::vector<int> order = {2, 5};
    const std::vector<cplx> c = {random_c(), random_c()};
    const bd_mat f12 = random_bd(2), f21 = random_bd(2);
    full_mat f11 = identity(n), g12(n), g21(n);
    for (int k = 1; k <= 2; ++k) {
        // With n = 12 there are six orders, and order i pairs with index n / 2 + i. So orders 2
        // and 5 place their blocks at rows and columns (2, 8) and (5, 11).
        const int i = order[k - 1], j = n / 2 + i;
        f11(i, i) = f11(j, j) = c[k - 1];
        g12(i, i) = f12(k, 1), g12(i, j) = f12(k, 2), g12(j, i) = f12(k, 3), g12(j, j) = f12(k, 4);
        g21(i, i) = f21(k, 1), g21(i, j) = f21(k, 2), g21(j, i) = f21(k, 3), g21(j, j) = f21(k, 4);
    }
    full_mat r = r0, t = t0;
    grazing_link(order, c, f12, f21, r, t, n / 2);
    // The reference r follows the formula above with F22 = F11, built densely and inverted by
    // LAPACK. The t check then uses this new r, as the step does.
    const full_mat r1 = mul(lapack_inverse(lin(1, f11, -1, mul(r0, g12))), lin(1, mul(r0, f11), -1, g21));
    EXPECT_LT(max_diff(r, r1), tol);
    EXPECT_LT(max_diff(t, mul(t0, lin(1, f11, 1, mul(g12, r1)))), tol);
}
