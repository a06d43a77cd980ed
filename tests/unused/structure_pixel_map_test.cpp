// The separable pixel-map matrices, which no run calls, against their
// definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "unit/structure_fourier_support.hpp"
#include "unused/pixel_map.hpp"

namespace {

using namespace fourier_test;
using rcwa::structure::eps_matrix_separable;
using rcwa::structure::mat_mix_inv;

TEST(PixelMap, SeparableAndMixedInverses) {
    const orders o = square_orders(1);
    const cplx n1(1.0, 0.0), n2(2.0, 0.1);
    array1<cplx> n(2);
    n(1) = n1;
    n(2) = n2;
    // cy: only index 0; cz: a lamellar series. Then c(0, k) = cz(k) (e2 - e1)
    // plus e1 at (0, 0), and nothing for d1 != 0.
    const int p = 2, q = 2;
    array1<cplx> cy(2 * p + 1, cplx(0.0, 0.0)), cz(2 * q + 1);
    cy(p + 1) = 1.0;
    for (int k = -q; k <= q; ++k) cz(k + q + 1) = cplx(0.1 * k, 0.3 - 0.05 * k * k);
    full_mat out(o.n);
    eps_matrix_separable(n, cy, cz, o.set(), out, p, q);
    full_mat want(o.n);
    for (int r = 1; r <= o.n; ++r)
        for (int c = 1; c <= o.n; ++c) {
            const int d1 = o.i1(r) - o.i1(c), d2 = o.i2(r) - o.i2(c);
            if (d1 == 0) want(r, c) = cz(d2 + q + 1) * (n2 * n2 - n1 * n1) + (d2 == 0 ? n1 * n1 : 0.0);
        }
    EXPECT_LT(max_abs_diff(out, inverse(want)), 1e-12);

    std::mt19937 gen(2);
    const full_mat a = random_grid(4, gen), b = random_grid(4, gen);
    full_mat r(4), sum(4);
    mat_mix_inv(4, 0.5, -2.0, a, b, r);
    for (int j = 1; j <= 4; ++j)
        for (int i = 1; i <= 4; ++i) sum(i, j) = 0.25 * a(i, j) + 4.0 * b(i, j);
    EXPECT_LT(max_abs_diff(r, inverse(sum)), 1e-12);
}

}  // namespace
