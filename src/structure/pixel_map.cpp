// Fourier matrices of a layer given as an M by M grid of permittivities
// (pixel maps and rasters): [[eps]] from a 2D FFT, Li's inverse rule along one
// direction and the ordinary rule along the other from line-wise 1D FFTs.
//
// Order differences are wrapped periodically onto the grid (the grid is one
// period sampled at M points). With M >= nmax1d this is the usual aliasing;
// a smaller grid then still reads inside its arrays.
#include "structure/pixel_map.hpp"

#include <cmath>
#include <vector>

#include "structure/fft.hpp"

namespace rcwa::structure {

namespace {

int wrap(int d, int m) {
    const int r = d % m;
    return r < 0 ? r + m : r;
}

double parity_sign(int k) { return k % 2 == 0 ? 1.0 : -1.0; }

// The shared core of the two grid Li rules. w: the grid laid out so that its
// first index runs along the inverse-rule direction. idx_inv / idx_lau: the
// order indices along the inverse-rule and the ordinary-rule direction.
void grid_li_core(full_mat& w, int m, const array1<int>& idx_inv, const array1<int>& idx_lau,
                  full_mat& out, int l, int norder, bool inverse_is_first) {
    std::vector<full_mat> stack(static_cast<std::size_t>(m));
    for (int c = 1; c <= m; ++c) {
        fft_1d(m, &w(1, c), -1);
        toeplitz_inv(m, l, &w(1, c), stack[static_cast<std::size_t>(c - 1)]);
    }
    std::vector<cplx> v(static_cast<std::size_t>(m));
    for (int r = 1; r <= l; ++r) {
        for (int s = 1; s <= l; ++s) {
            stack_line_fb('F', m, l, r, s, stack, v.data());
            fft_1d(m, v.data(), -1);
            stack_line_fb('B', m, l, r, s, stack, v.data());
        }
    }
    for (int a = 1; a <= norder; ++a) {
        for (int b = 1; b <= norder; ++b) {
            const int d_inv = idx_inv(a) - idx_inv(b) + 1;           // not wrapped
            const int d_lau = wrap(idx_lau(a) - idx_lau(b), m) + 1;  // stack index
            const int parity = inverse_is_first ? d_inv - d_lau : d_lau - d_inv;
            out(a, b) = parity_sign(parity) *
                        stack[static_cast<std::size_t>(d_lau - 1)](idx_inv(a), idx_inv(b));
        }
    }
}

}  // namespace

void eps_fourier_fft(full_mat& grid, int m, const order_set& orders, full_mat& out) {
    const array1<int>& ord_i1 = orders.ord_i1;
    const array1<int>& ord_i2 = orders.ord_i2;
    full_mat saved(m);
    linalg::mat_copy(m, saved, grid);
    fft_2d(m, grid, -1);
    const double scale = static_cast<double>(m * m);
    for (int a = 1; a <= orders.norder; ++a) {
        for (int b = 1; b <= orders.norder; ++b) {
            const int f = wrap(ord_i1(a) - ord_i1(b), m) + 1;
            const int g = wrap(ord_i2(a) - ord_i2(b), m) + 1;
            out(a, b) = parity_sign(f - g) * grid(f, g) / scale;
        }
    }
    linalg::mat_copy(m, grid, saved);
}

void grid_li_rows(const full_mat& grid, int m, const order_set& orders, full_mat& out) {
    full_mat w(m);
    linalg::mat_copy(m, w, grid);
    grid_li_core(w, m, orders.ord_i1, orders.ord_i2, out, orders.nmax1d, orders.norder, true);
}

void grid_li_cols(const full_mat& grid, int m, const order_set& orders, full_mat& out) {
    full_mat w(m);
    linalg::mat_copy(m, w, grid);
    mat_transpose(m, w);
    grid_li_core(w, m, orders.ord_i2, orders.ord_i1, out, orders.nmax1d, orders.norder, false);
}

void toeplitz_inv(int m, int n, const cplx* c, full_mat& t) {
    t.resize(n);
    for (int r = 1; r <= n; ++r) {
        t(r, r) = c[0];
        for (int s = r + 1; s <= n; ++s) {
            t(r, s) = c[wrap(r - s, m)];
            t(s, r) = c[wrap(s - r, m)];
        }
    }
    linalg::matinv_lapack(n, t);
}

void stack_line_fb(char direction, int n, int /*m*/, int r, int s, std::vector<full_mat>& stack,
                   cplx* v) {
    if (direction == 'F') {
        for (int k = 1; k <= n; ++k) v[k - 1] = stack[static_cast<std::size_t>(k - 1)](r, s);
    } else if (direction == 'B') {
        for (int k = 1; k <= n; ++k) stack[static_cast<std::size_t>(k - 1)](r, s) = v[k - 1];
    }
}

void mat_transpose(int n, full_mat& a) {
    for (int j = 2; j <= n; ++j)
        for (int i = 1; i < j; ++i) std::swap(a(i, j), a(j, i));
}

}  // namespace rcwa::structure
