// The full-form link steps. Every product and inverse goes through the
// collective kernels, so every process makes the same calls in the same
// order; the element-wise steps between them matter on process 0 alone and
// are skipped elsewhere, and only process 0 holds the work matrices. t_link,
// element-wise only, runs on every process.
#include "linalg/link.hpp"

#include "linalg/distributed.hpp"
#include "linalg/lapack.hpp"
#include "parallel/processes.hpp"

namespace rcwa::linalg {

namespace {

const cplx one(1.0, 0.0);

void product(int n, cplx alpha, const full_mat& x, const full_mat& y, full_mat& z) {
    int info = 0;  // no one acts on it
    matmult(n, alpha, x, y, z, info);
}

void inverse(int n, full_mat& x) { matinv(1, n, x); }

}  // namespace

void rti_link(const full_mat& a, const full_mat& b, full_mat& r, full_mat& t, int n) {
    const bool root = parallel::process_zero();
    full_mat work1(root ? n : 0);
    full_mat work2(root ? n : 0);

    product(n, one, r, a, work1);
    if (root) {
        mat_lincomb(n, -1.0, -1.0, b, work1, work1);  // -(b + r a)
        mat_copy(n, work2, work1);
    }
    inverse(n, work2);  // -(b + r a)^-1
    product(n, one, r, a, work1);
    if (root) mat_lincomb(n, 1.0, -1.0, work1, b, work1);  // r a - b
    product(n, one, work2, work1, r);  // (b + r a)^-1 (b - r a)
    if (root) mat_copy(n, work1, t);
    product(n, one, a, r, work2);
    if (root) mat_lincomb(n, 1.0, 1.0, a, work2, work2);  // a (I + r)
    product(n, one, work1, work2, t);
}

void rt_link(const full_mat& a, const full_mat& b, full_mat& r, full_mat& t, int n) {
    const bool root = parallel::process_zero();
    full_mat work1(root ? n : 0);
    full_mat work2(root ? n : 0);

    product(n, one, a, r, work1);
    if (root) {
        mat_lincomb(n, 1.0, 1.0, a, work1, work1);  // a (I + r)
        mat_copy(n, work2, work1);
    }
    inverse(n, work2);  // M
    product(n, cplx(-1.0, 0.0), b, r, work1);
    if (root) mat_lincomb(n, 1.0, 1.0, b, work1, work1);  // b (I - r)
    product(n, one, work1, work2, r);
    if (root) mat_copy(n, work1, t);
    product(n, one, work1, work2, t);
}

cplx phase_factor(double d, cplx g) { return std::exp(cplx(0.0, d) * g); }

void t_link(double d, const array1<cplx>& gam, full_mat& r_mat, full_mat& t_mat, int norder) {
    const int n2 = 2 * norder;
    std::vector<cplx> e(static_cast<std::size_t>(n2));
    for (int k = 1; k <= n2; ++k) e[k - 1] = phase_factor(d, gam(k));
    for (int j = 1; j <= n2; ++j) {
        const cplx ej = e[j - 1];
        for (int i = 1; i <= n2; ++i) {
            r_mat(i, j) = (e[i - 1] * r_mat(i, j)) * ej;
            t_mat(i, j) = ej * t_mat(i, j);
        }
    }
}

void grazing_link(const std::vector<int>& order, const std::vector<cplx>& c, const bd_mat& f12,
                  const bd_mat& f21, full_mat& r, full_mat& t, int norder) {
    using sz = std::size_t;
    const int m2 = 2 * static_cast<int>(order.size());
    // Only process 0's state means anything after the link steps.
    if (m2 == 0 || !parallel::process_zero()) return;
    const int n = 2 * norder;
    const sz m = static_cast<sz>(m2), nn = static_cast<sz>(n);
    // The listed rows and columns, two per order (g), and the diagonal of F11.
    std::vector<int> g(m);
    std::vector<cplx> cc(nn + 1, cplx(1.0, 0.0));
    for (sz k = 0; k < m / 2; ++k) {
        g[2 * k] = order[k];
        g[2 * k + 1] = norder + order[k];
        cc[static_cast<sz>(g[2 * k])] = cc[static_cast<sz>(g[2 * k + 1])] = c[k];
    }
    // Work arrays column-major from 0: yf (n by 2m) = r F12 on the listed
    // columns; z and w (2m by n).
    const auto yf_at = [nn](int i, sz b) { return b * nn + static_cast<sz>(i - 1); };
    const auto z_at = [m](sz a, int col) { return static_cast<sz>(col - 1) * m + a; };
    std::vector<cplx> yf(nn * m), z(m * nn), w(m * nn), tg(nn * m), bgg(m * m);
    for (sz k = 0; k < m / 2; ++k) {
        const int o = g[2 * k], oo = g[2 * k + 1];
        const int row = static_cast<int>(k) + 1;
        for (int i = 1; i <= n; ++i) {
            yf[yf_at(i, 2 * k)] = r(i, o) * f12(row, 1) + r(i, oo) * f12(row, 3);
            yf[yf_at(i, 2 * k + 1)] = r(i, o) * f12(row, 2) + r(i, oo) * f12(row, 4);
        }
    }
    // F22 - r F12 is the identity but in the listed columns, so only its
    // listed rows and columns (bgg) are factorised.
    for (sz b = 0; b < m; ++b)
        for (sz a = 0; a < m; ++a)
            bgg[b * m + a] = (a == b ? cc[static_cast<sz>(g[a])] : cplx(0.0, 0.0)) - yf[yf_at(g[a], b)];
    // z = the listed rows of r F11 - F21; bgg^-1 z are those rows of the new r.
    for (int col = 1; col <= n; ++col)
        for (sz a = 0; a < m; ++a) z[z_at(a, col)] = cc[static_cast<sz>(col)] * r(g[a], col);
    for (sz k = 0; k < m / 2; ++k) {
        const int o = g[2 * k], oo = g[2 * k + 1];
        const int row = static_cast<int>(k) + 1;
        z[z_at(2 * k, o)] -= f21(row, 1);
        z[z_at(2 * k, oo)] -= f21(row, 2);
        z[z_at(2 * k + 1, o)] -= f21(row, 3);
        z[z_at(2 * k + 1, oo)] -= f21(row, 4);
    }
    std::vector<int> piv(m);
    int info = 0;
    zgetrf_(&m2, &m2, bgg.data(), &m2, piv.data(), &info);
    if (info != 0) throw singular_matrix();
    const char trans = 'N';
    zgetrs_(&trans, &m2, &n, bgg.data(), &m2, piv.data(), z.data(), &m2, &info, 1);
    // t <- t F11 + t(:, listed) w with w = F12 z.
    for (sz k = 0; k < m / 2; ++k) {
        const int row = static_cast<int>(k) + 1;
        for (int col = 1; col <= n; ++col) {
            const cplx z1 = z[z_at(2 * k, col)], z2 = z[z_at(2 * k + 1, col)];
            w[z_at(2 * k, col)] = f12(row, 1) * z1 + f12(row, 2) * z2;
            w[z_at(2 * k + 1, col)] = f12(row, 3) * z1 + f12(row, 4) * z2;
        }
    }
    for (sz b = 0; b < m; ++b)
        for (int i = 1; i <= n; ++i) tg[yf_at(i, b)] = t(i, g[b]);
    for (int col = 1; col <= n; ++col) {
        const cplx cj = cc[static_cast<sz>(col)];
        for (int i = 1; i <= n; ++i) {
            cplx v = cj * t(i, col);
            for (sz b = 0; b < m; ++b) v += tg[yf_at(i, b)] * w[z_at(b, col)];
            t(i, col) = v;
        }
    }
    // r <- r F11 + yf z in the other rows, z in the listed ones.
    for (int col = 1; col <= n; ++col) {
        const cplx cj = cc[static_cast<sz>(col)];
        for (int i = 1; i <= n; ++i) {
            cplx v = cj * r(i, col);
            for (sz b = 0; b < m; ++b) v += yf[yf_at(i, b)] * z[z_at(b, col)];
            r(i, col) = v;
        }
        for (sz a = 0; a < m; ++a) r(g[a], col) = z[z_at(a, col)];
    }
}

}  // namespace rcwa::linalg
