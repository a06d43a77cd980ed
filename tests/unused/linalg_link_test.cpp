// The link-step variants no run calls, on one process: the general four-block
// forms against the block-diagonal steps and the two-matrix forms, the
// diagonal forms against the full steps, the Cayley forms against their
// formulas. They start MPI as a singleton through the kernels.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "linalg/link.hpp"
#include "unit/linalg_link_support.hpp"
#include "unit/linalg_test_support.hpp"
#include "unused/link.hpp"

using namespace rcwa::linalg;
using namespace link_test;
using rcwa_test::identity;
using rcwa_test::lapack_inverse;
using rcwa_test::lin;
using rcwa_test::max_diff;
using rcwa_test::mul;

TEST(BdLink, StepsAgreeWithGeneralFullForms) {
    const bd_case k(6);
    // The block-diagonal steps take the block size k.m, while the general forms take the size n =
    // 2 k.m of the matrices to_full expands.
    const int n = 2 * k.m;

    full_mat r_bd = k.r, t_bd = k.t;
    rti_link_bd(k.p, k.q, k.x, k.y, r_bd, t_bd, k.m);
    full_mat r_full = k.r, t_full = k.t;
    rti_link_gen(to_full(k.p), to_full(k.q), to_full(k.x), to_full(k.y), r_full, t_full, n);
    EXPECT_LT(max_diff(r_bd, r_full), tol);
    EXPECT_LT(max_diff(t_bd, t_full), tol);

    // r and t are not reset, so this second pair starts from the first pair's results and agrees
    // only if those agreed too.
    rt_link_bd(k.p, k.q, k.x, k.y, r_bd, t_bd, k.m);
    rt_link_gen(to_full(k.p), to_full(k.q), to_full(k.x), to_full(k.y), r_full, t_full, n);
    EXPECT_LT(max_diff(r_bd, r_full), tol);
    EXPECT_LT(max_diff(t_bd, t_full), tol);

    // Against closed formulas written here.
    const full_mat a = to_full(k.p), b = to_full(k.q), c = to_full(k.x), d = to_full(k.y);
    full_mat r = k.r, t = k.t;
    // r1 = (d - r b)^-1 (r a - c) and t1 = t (a + b r1) are built from k.r and k.t before
    // rti_link_bd overwrites r and t in place.
    const full_mat r1 = mul(lapack_inverse(lin(1, d, -1, mul(r, b))), lin(1, mul(r, a), -1, c));
    const full_mat t1 = mul(t, lin(1, a, 1, mul(b, r1)));
    rti_link_bd(k.p, k.q, k.x, k.y, r, t, k.m);
    EXPECT_LT(max_diff(r, r1), tol);
    EXPECT_LT(max_diff(t, t1), tol);
}

TEST(FullLink, GeneralFormsMatchTwoMatrixForms) {
    const int n = 12;
    const full_mat a = random_full(n, 2.0), b = random_full(n, 2.0);
    // lin(-1, b, 0, b) is -b; passing (a, a, b, -b) to a general form must reproduce the
    // two-matrix step on (a, b).
    const full_mat minus_b = lin(-1, b, 0, b);
    // r0 is 0.3 times a random matrix; a enters with weight 0.
    const full_mat r0 = lin(0.3, random_full(n), 0, a), t0 = random_full(n);

    full_mat r1 = r0, t1 = t0, r2 = r0, t2 = t0;
    rti_link(a, b, r1, t1, n);
    rti_link_gen(a, a, b, minus_b, r2, t2, n);
    EXPECT_LT(max_diff(r1, r2), tol);
    EXPECT_LT(max_diff(t1, t2), tol);
    // and both against the formula
    EXPECT_LT(max_diff(r1, mul(lapack_inverse(lin(1, b, 1, mul(r0, a))), lin(1, b, -1, mul(r0, a)))), tol);
    EXPECT_LT(max_diff(t1, mul(mul(t0, a), lin(1, identity(n), 1, r1))), tol);

    // Every step updates r and t in place, so all four are reset to the same start before the
    // second pair.
    r1 = r0; t1 = t0; r2 = r0; t2 = t0;
    rt_link(a, b, r1, t1, n);
    rt_link_gen(a, a, b, minus_b, r2, t2, n);
    EXPECT_LT(max_diff(r1, r2), tol);
    EXPECT_LT(max_diff(t1, t2), tol);
    // For the rt step, m = (a (1 + r0))^-1, r = b (1 - r0) m and t = t0 m.
    const full_mat m = lapack_inverse(mul(a, lin(1, identity(n), 1, r0)));
    EXPECT_LT(max_diff(r1, mul(mul(b, lin(1, identity(n), -1, r0)), m)), tol);
    EXPECT_LT(max_diff(t1, mul(t0, m)), tol);
}

TEST(DiagLink, VariantsAreTheFullStepsWithAIdentityAndBDiagonal) {
    const int n = 6;
    std::vector<cplx> s(n);
    for (auto& v : s) v = random_c() + 1.5;
    const cplx z(0.7, -0.4);
    for (bool flag : {true, false}) {
        full_mat bv(n);
        for (int i = 1; i <= n; ++i) {
            const cplx si = s[static_cast<std::size_t>(i - 1)];
            // bv is the diagonal b the full step needs for each flag value: s_i when true, -s_i /
            // z when false.
            bv(i, i) = flag ? si : -si / z;
        }
        // r0 and t0 are diagonal, and with a = identity and b diagonal the full steps keep every
        // intermediate diagonal, so the results can be compared entry by entry.
        full_mat r0(n), t0(n);
        for (int i = 1; i <= n; ++i) {
            r0(i, i) = 0.3 * random_c();
            t0(i, i) = random_c();
        }
        full_mat r = r0, t = t0, rf = r0, tf = t0;
        rt_link_diag(flag, s, z, r, t, n);
        rt_link(identity(n), bv, rf, tf, n);
        EXPECT_LT(max_diff(r, rf), tol);
        EXPECT_LT(max_diff(t, tf), tol);

        r = r0; t = t0; rf = r0; tf = t0;
        rti_link_diag(flag, s, z, r, t, n);
        rti_link(identity(n), bv, rf, tf, n);
        EXPECT_LT(max_diff(r, rf), tol);
        EXPECT_LT(max_diff(t, tf), tol);
    }
    // flag false and s = z: v = -1, so r <- -(1 - r) / (1 + r)
    std::vector<cplx> zs(n, z);
    full_mat r(n), t = identity(n);
    for (int i = 1; i <= n; ++i) r(i, i) = 0.25;
    // With m = (1 + 0.25)^-1 = 0.8, t = 1 * 0.8 = 0.8 and r = -1 * 0.75 * 0.8 = -0.6 on each
    // diagonal entry.
    rt_link_diag(false, zs, z, r, t, n);
    for (int i = 1; i <= n; ++i) {
        EXPECT_NEAR(r(i, i).real(), -0.75 / 1.25, 1e-15);
        EXPECT_NEAR(r(i, i).imag(), 0.0, 1e-15);
        EXPECT_NEAR(t(i, i).real(), 1.0 / 1.25, 1e-15);
    }
}

TEST(CayleyLink, MatchesItsFormulas) {
    const int n = 7;
    std::vector<cplx> s(n);
    for (auto& v : s) v = random_c() + 1.5;
    const cplx z(1.3, 0.2);
    const full_mat m0 = lin(0.3, random_full(n), 0, identity(n)), y0 = random_full(n);
    for (bool flag : {true, false}) {
        full_mat dv(n);
        for (int i = 1; i <= n; ++i) {
            const cplx si = s[static_cast<std::size_t>(i - 1)];
            dv(i, i) = flag ? si : -si / z;
        }
        full_mat m = m0, y = y0, w1(n), w2(n);
        std::vector<cplx> v(n);
        // cayley_link must give m = dv (1 - m0) (1 + m0)^-1 and y = y0 (1 + m0)^-1, and it leaves
        // the diagonal of dv in v.
        cayley_link(0, flag, s, z, v, m, y, w1, w2, n);
        const full_mat ip = lapack_inverse(lin(1, m0, 1, identity(n)));
        EXPECT_LT(max_diff(m, mul(mul(dv, lin(1, identity(n), -1, m0)), ip)), tol);
        EXPECT_LT(max_diff(y, mul(y0, ip)), tol);
        for (int i = 1; i <= n; ++i) EXPECT_LT(std::abs(v[static_cast<std::size_t>(i - 1)] - dv(i, i)), 1e-14);

        full_mat hv(n);
        for (int i = 1; i <= n; ++i) {
            const cplx si = s[static_cast<std::size_t>(i - 1)];
            // For cayley_link2 the diagonal factor is 0.5 / s_i when the flag is true and -z * 0.5
            // / s_i when false.
            hv(i, i) = flag ? 0.5 / si : -z * 0.5 / si;
        }
        // Only m and y are reset; v still holds what cayley_link wrote.
        m = m0; y = y0;
        cayley_link2(0, flag, s, z, v, m, y, w1, w2, n);
        const full_mat mp = mul(hv, m0);
        const full_mat ip2 = lapack_inverse(lin(1, mp, 0.5, identity(n)));
        // Here mp = hv m0, and the expected values are m = (0.5 - mp) (mp + 0.5)^-1 and y = y0 (mp
        // + 0.5)^-1.
        EXPECT_LT(max_diff(m, mul(lin(0.5, identity(n), -1, mp), ip2)), tol);
        EXPECT_LT(max_diff(y, mul(y0, ip2)), tol);
    }
}
