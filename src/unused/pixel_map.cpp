/*
 * Builds two inverted matrices. eps_matrix_separable fills a coefficient table from the two
 * indices and the cy, cz factors, sets each (a, b) entry to the coefficient of the two orders'
 * index difference, then inverts the result in place. mat_mix_inv inverts a weighted sum of two
 * matrices.
 */
#include "unused/pixel_map.hpp"

#include <vector>

namespace rcwa::structure {

void eps_matrix_separable(const array1<cplx>& n, const array1<cplx>& cy, const array1<cplx>& cz,
                          const order_set& orders, full_mat& out, int p, int q) {
    const int norder = orders.norder;
    const array1<int>& ord_i1 = orders.ord_i1;
    const array1<int>& ord_i2 = orders.ord_i2;
    const cplx e1 = n(1) * n(1);
    const cplx e2 = n(2) * n(2);
    // Coefficient table c(mm, k), mm = -p..p, k = -q..q.
    const int ny = 2 * p + 1;
    // Stored by k column: at(mm, k) = (k+q)·ny + (mm+p). With p = q = 1, ny is 3, at(-1,-1) is 0
    // and at(1,1) is 8, in a table of 9.
    std::vector<cplx> c(static_cast<std::size_t>(ny) * (2 * q + 1));
    auto at = [&](int mm, int k) {
        return static_cast<std::size_t>(k + q) * ny + static_cast<std::size_t>(mm + p);
    };
    for (int k = -q; k <= q; ++k)
        for (int mm = -p; mm <= p; ++mm) c[at(mm, k)] = (cz(k + q + 1) * (e2 - e1)) * cy(mm + p + 1);
    // The e1 background enters only the zero-difference coefficient, so each diagonal entry gets
    // it.
    c[at(0, 0)] += e1;
    for (int a = 1; a <= norder; ++a) {
        for (int b = 1; b <= norder; ++b) {
            const int d1 = ord_i1(a) - ord_i1(b);
            const int d2 = ord_i2(a) - ord_i2(b);
            out(a, b) = (d1 < -p || d1 > p || d2 < -q || d2 > q) ? cplx(0.0, 0.0) : c[at(d1, d2)];
        }
    }
    linalg::matinv_lapack(norder, out);
}

void mat_mix_inv(int n, double a, double b, const full_mat& am, const full_mat& bm, full_mat& r) {
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) r(i, j) = a * a * am(i, j) + b * b * bm(i, j);
    linalg::matinv_lapack(n, r);
}

}  // namespace rcwa::structure
