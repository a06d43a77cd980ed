// The general and Cayley link forms, which no run calls, under every process
// count: process 0's results against serial formulas, and the state every
// other process keeps.
#include <gtest/gtest.h>

#include <vector>

#include "support/dense_check.hpp"
#include "support/mpi_gtest.hpp"
#include "support/mpi_random.hpp"
#include "unused/link.hpp"

using namespace rcwa::linalg;
using rcwa_test::expect_on_root_only;
using rcwa_test::identity;
using rcwa_test::lapack_inverse;
using rcwa_test::lin;
using rcwa_test::max_diff;
using rcwa_test::my_proc;
using rcwa_test::proc_random_full;
using rcwa_test::same;
using rcwa_test::zgemm_product;

TEST(FullLink, GeneralFormsAgreeWithSerialFormulas) {
    const int n = 40;
    const full_mat a = proc_random_full(n, 301u, 2.0);
    const full_mat b = proc_random_full(n, 302u, 2.0);
    const full_mat c = proc_random_full(n, 303u, 2.0);
    const full_mat d = proc_random_full(n, 304u, 2.0);
    const full_mat r0 = lin(0.2, proc_random_full(n, 305u), 0, a);
    const full_mat t0 = proc_random_full(n, 306u);
    auto prod = [](const full_mat& x, const full_mat& y) { return zgemm_product(1.0, x, y); };
    const double tol = 1e-10;
    full_mat r(n), t(n), r_ref(n), t_ref(n), m(n);

    // Each step overwrites r and t, so both restart from r0 and t0 before every call.
    r = r0;
    t = t0;
    rti_link_gen(a, b, c, d, r, t, n);
    // Reference for rti_link_gen: r = (d - r0 b)^-1 (r0 a - c) and t = t0 (a + b r).
    r_ref = prod(lapack_inverse(lin(1, d, -1, prod(r0, b))), lin(1, prod(r0, a), -1, c));
    t_ref = prod(t0, lin(1, a, 1, prod(b, r_ref)));
    // The starting r0 and t0 are passed as well, for the state the processes other than 0 keep.
    expect_on_root_only(r, t, r_ref, t_ref, r0, t0, tol);

    r = r0;
    t = t0;
    rt_link_gen(a, b, c, d, r, t, n);
    // Reference for rt_link_gen: m = (a + b r0)^-1, r = (c + d r0) m and t = t0 m.
    m = lapack_inverse(lin(1, a, 1, prod(b, r0)));
    r_ref = prod(lin(1, c, 1, prod(d, r0)), m);
    t_ref = prod(t0, m);
    expect_on_root_only(r, t, r_ref, t_ref, r0, t0, tol);
}

TEST(CayleyLink, ResultOnProcessZeroOnly) {
    const int n = 16;
    std::vector<cplx> s(static_cast<std::size_t>(n));
    // Each s_i = (1 + 0.1 i) + 0.3i has a nonzero imaginary part, so no diagonal entry is zero.
    for (int i = 0; i < n; ++i) s[static_cast<std::size_t>(i)] = cplx(1.0 + 0.1 * i, 0.3);
    const full_mat m0 = lin(0.3, proc_random_full(n, 401u), 0, identity(n));
    const full_mat y0 = proc_random_full(n, 402u);
    full_mat m = m0;
    full_mat y = y0;
    full_mat w1(n);
    full_mat w2(n);
    std::vector<cplx> v(static_cast<std::size_t>(n));
    // With the flag true and z = 1, the diagonal factor dv is s itself.
    cayley_link(0, true, s, cplx(1.0, 0.0), v, m, y, w1, w2, n);
    full_mat dv(n);
    for (int i = 1; i <= n; ++i) dv(i, i) = s[static_cast<std::size_t>(i - 1)];
    const full_mat ip = lapack_inverse(lin(1, m0, 1, identity(n)));
    if (my_proc() == 0) {
        // Process 0 must hold m = dv (1 - m0) (1 + m0)^-1 and y = y0 (1 + m0)^-1.
        const full_mat want = zgemm_product(1.0, zgemm_product(1.0, dv, lin(1, identity(n), -1, m0)), ip);
        EXPECT_LT(max_diff(m, want), 1e-11);
        EXPECT_LT(max_diff(y, zgemm_product(1.0, y0, ip)), 1e-11);
    } else {
        // Every other process leaves m and y exactly as they started.
        EXPECT_TRUE(same(m, m0));
        EXPECT_TRUE(same(y, y0));
    }
}

int main(int argc, char** argv) { return rcwa_test::run_mpi_gtest(argc, argv); }
