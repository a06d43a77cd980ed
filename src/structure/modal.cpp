// Half-spaces and homogeneous layers.
#include "structure/modal.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "linalg/constants.hpp"
#include "linalg/link.hpp"
#include "structure/orders.hpp"

namespace rcwa::structure {

using linalg::mat2;
using linalg::mul_2x2;

namespace {

using linalg::deg_to_rad;

cplx times_i(cplx z) { return cplx(-z.imag(), z.real()); }

struct order_k {
    double ky, kz;
};

order_k order_wave(int o, const order_set& orders) { return {orders.ky(o), orders.kz(o)}; }

// The four blocks of one order in a homogeneous medium of k0^2 eps = kk
// (grid angle of sine s), the bd_mat columns of uniform_q_blocks.
void q_blocks(const order_k& k, double s, cplx kk, cplx b[4]) {
    b[0] = times_i(s * kk - k.ky * k.kz);
    b[1] = times_i(k.kz * k.kz - kk);
    b[2] = times_i(kk - k.ky * k.ky);
    b[3] = -b[0];
}

double order_kt(const order_k& k, double c, double s) {
    return std::sqrt(k.kz * k.kz + k.ky * k.ky - (k.kz + k.kz) * k.ky * s) / c;
}

// The order's polarisation basis B (TE, TM from the in-plane direction on
// the oblique lattice); an order at normal incidence takes the lattice axes.
void basis(const order_k& k, double c, double s, mat2& b) {
    const double kt = order_kt(k, c, s);
    if (kt == 0.0) {
        b[0] = c, b[1] = 0.0, b[2] = s, b[3] = 1.0;
    } else {
        b[0] = (k.ky - k.kz * s) / (kt * c);
        b[1] = (k.ky * s - k.kz) / (kt * c);
        b[2] = k.kz / kt;
        b[3] = k.ky / kt;
    }
}

void basis_inv(const order_k& k, double c, double s, mat2& b) {
    const double kt = order_kt(k, c, s);
    if (kt == 0.0) {
        b[0] = 1.0 / c, b[1] = 0.0, b[2] = -s / c, b[3] = 1.0;
    } else {
        const double c2 = c * c;
        b[0] = k.ky / (c * kt);
        b[1] = (k.kz - k.ky * s) / (c2 * kt);
        b[2] = -k.kz / (c * kt);
        b[3] = (k.ky - k.kz * s) / (c2 * kt);
    }
}

// kt^2 - c^2 k0^2 eps of an order in the oblique coordinates; the real terms
// act on the real part only.
cplx order_w(const order_k& k, double c, double s, cplx kk) {
    return (k.kz * k.kz + k.ky * k.ky) - c * (c * kk) - (k.kz + k.kz) * k.ky * s;
}

void get_block(const full_mat& m, int n, int o, int p, mat2& b) {
    b[0] = m(o, p), b[1] = m(n + o, p), b[2] = m(o, n + p), b[3] = m(n + o, n + p);
}

void put_block(full_mat& m, int n, int o, int p, const mat2& b) {
    m(o, p) = b[0], m(n + o, p) = b[1], m(o, n + p) = b[2], m(n + o, n + p) = b[3];
}

}  // namespace

void halfspace_te_tm(const order_set& orders, double grid_angle, full_mat& r_mat, full_mat& t_mat,
                     const array1<cplx>& kn_sub, cplx k_sub, double d_sub) {
    const int norder = orders.norder;
    const int n2 = 2 * norder;
    linalg::mat_set_diag(n2, r_mat, cplx(0.0, 0.0));
    linalg::mat_set_diag(n2, t_mat, cplx(0.0, 0.0));
    const double a = grid_angle * deg_to_rad;
    const double c = std::cos(a);
    const double s = std::sin(a);
    mat2 b, bi, sm, dm, w;
    for (int o = 1; o <= norder; ++o) {
        const order_k k = order_wave(o, orders);
        basis(k, c, s, b);
        basis_inv(k, c, s, bi);
        const cplx kap = kn_sub(o);
        const cplx e = linalg::phase_factor(d_sub, kap);
        sm[0] = 0.0, sm[1] = kap, sm[2] = -k_sub / kap, sm[3] = 0.0;
        dm[0] = e, dm[1] = 0.0, dm[2] = 0.0, dm[3] = -(e * k_sub) / kap;
        mul_2x2(sm, bi, w);
        mul_2x2(b, w, w);
        put_block(r_mat, norder, o, o, w);
        mul_2x2(dm, bi, w);
        put_block(t_mat, norder, o, o, w);
    }
}

void oblique_basis(const order_set& orders, double grid_angle, full_mat& r_mat, full_mat& t_mat) {
    const int norder = orders.norder;
    const double a = grid_angle * deg_to_rad;
    const double c = std::cos(a);
    const double s = std::sin(a);
    // The bases of every order once, not once per block.
    struct bases_of {
        mat2 b, bi;
    };
    std::vector<bases_of> bases(static_cast<std::size_t>(norder));
    for (int o = 1; o <= norder; ++o) {
        const order_k k = order_wave(o, orders);
        basis(k, c, s, bases[static_cast<std::size_t>(o - 1)].b);
        basis_inv(k, c, s, bases[static_cast<std::size_t>(o - 1)].bi);
    }
    mat2 w;
    // Column blocks outermost: the blocks of one column lie in the same
    // columns of the matrices.
    for (int p = 1; p <= norder; ++p) {
        const mat2& bp = bases[static_cast<std::size_t>(p - 1)].b;
        for (int o = 1; o <= norder; ++o) {
            const mat2& bi = bases[static_cast<std::size_t>(o - 1)].bi;
            get_block(r_mat, norder, o, p, w);
            mul_2x2(w, bp, w);
            mul_2x2(bi, w, w);
            put_block(r_mat, norder, o, p, w);
            get_block(t_mat, norder, o, p, w);
            mul_2x2(w, bp, w);
            put_block(t_mat, norder, o, p, w);
        }
    }
}

void uniform_blocks(const array1<cplx>& kn, cplx k, full_mat& p, full_mat& q, full_mat& x,
                    full_mat& y, int norder) {
    const int n2 = 2 * norder;
    const cplx zero(0.0, 0.0);
    linalg::mat_set_diag(n2, p, zero);
    linalg::mat_set_diag(n2, q, zero);
    linalg::mat_set_diag(n2, x, zero);
    linalg::mat_set_diag(n2, y, zero);
    for (int i = 1; i <= norder; ++i) {
        const cplx kap = kn(i);
        const int j = norder + i;
        p(i, i) = 1.0;
        p(j, j) = -kap / k;
        q(i, i) = 1.0;
        q(j, j) = kap / k;
        x(i, j) = 1.0;
        x(j, i) = kap;
        y(i, j) = 1.0;
        y(j, i) = -kap;
    }
}

void kn_uniform(const order_set& orders, double grid_angle, double k0sq, cplx eps, bd_mat& out) {
    const int norder = orders.norder;
    out.resize(norder);
    const double a = grid_angle * deg_to_rad;
    const double c = std::cos(a);
    const double s = std::sin(a);
    const cplx kk = k0sq * eps;
    for (int i = 1; i <= norder; ++i) {
        const order_k k = order_wave(i, orders);
        // Real terms act on the real part only.
        const cplx w = order_w(k, c, s, kk);
        // At grazing exit the link steps would meet a zero block.
        cplx g;
        linalg::csqrt_sign(g, -grazing_floor(-w, orders.k_unit), -1.0);
        out(i, 1) = g;
        out(i, 4) = g;
    }
}

void uniform_q_blocks(const order_set& orders, double grid_angle, double k0sq, cplx eps,
                      bd_mat& out) {
    const int norder = orders.norder;
    out.resize(norder);
    const double a = grid_angle * deg_to_rad;
    const double c = std::cos(a);
    const double s = std::sin(a);
    for (int i = 1; i <= norder; ++i) {
        const order_k k = order_wave(i, orders);
        // An order at grazing exit is taken at the floor of kn_uniform, or
        // two such layers in a row would leave a zero row to invert.
        const cplx kk0 = k0sq * eps;
        const cplx kk = kk0 + grazing_shift(order_w(k, c, s, kk0), c, orders.k_unit);
        cplx b[4];
        q_blocks(k, s, kk, b);
        for (int col = 1; col <= 4; ++col) out(i, col) = b[col - 1];
    }
}

void uniform_layer(const order_set& orders, double grid_angle, cplx eps, double k0sq, full_mat& p,
                   full_mat& q, full_mat& x, full_mat& y) {
    const int norder = orders.norder;
    const int n2 = 2 * norder;
    linalg::mat_set_diag(n2, p, cplx(0.0, 0.0));
    linalg::mat_set_diag(n2, y, cplx(0.0, 0.0));
    bd_mat work1(norder), work2(norder);
    kn_uniform(orders, grid_angle, k0sq, eps, work1);
    for (int i = 1; i <= norder; ++i) {
        p(i, i) = work1(i, 1);
        p(norder + i, norder + i) = work1(i, 4);
    }
    // (2N)^2 entries: more than ZCOPY's 32-bit count can say from 2N = 46,341.
    std::copy_n(p.data(), linalg::matrix_entries(n2), q.data());
    uniform_q_blocks(orders, grid_angle, k0sq, eps, work2);
    for (int i = 1; i <= norder; ++i) {
        const int j = norder + i;
        y(i, i) = work2(i, 1);
        y(i, j) = work2(i, 2);
        y(j, i) = work2(i, 3);
        y(j, j) = work2(i, 4);
    }
    for (int jj = 1; jj <= n2; ++jj)
        for (int ii = 1; ii <= n2; ++ii) x(ii, jj) = -y(ii, jj);
}

void uniform_layer_bd(const order_set& orders, double grid_angle, cplx eps, double k0sq,
                      bd_mat& p_bd, bd_mat& q_bd, bd_mat& x_bd, bd_mat& y_bd) {
    const int norder = orders.norder;
    p_bd.resize(norder);
    q_bd.resize(norder);
    x_bd.resize(norder);
    y_bd.resize(norder);
    bd_mat work1(norder), work2(norder);
    kn_uniform(orders, grid_angle, k0sq, eps, work1);
    uniform_q_blocks(orders, grid_angle, k0sq, eps, work2);
    for (int i = 1; i <= norder; ++i) {
        p_bd(i, 1) = work1(i, 1);
        p_bd(i, 4) = work1(i, 4);
        for (int col = 1; col <= 4; ++col) {
            q_bd(i, col) = p_bd(i, col);
            y_bd(i, col) = work2(i, col);
            x_bd(i, col) = -work2(i, col);
        }
    }
}

namespace {

// Within this fraction of |K| of grazing an order crosses a film by its
// transfer (film_grazing). The mode form's energy errors fall as an order
// leaves grazing: on the oblique lamellar grating of the tests 3e-5 at 1e-7
// of lambda from it, 7e-8 at 1e-5, 1e-10 at 1e-3 (outside the band, about
// 5e-4 of lambda wide there). A run with no order in the band keeps the
// mode form as it was.
constexpr double grazing_band = 1e-3;
// An evanescent order whose field falls more than e^4 across the film keeps
// the mode form: its faces hardly meet, while the transfer's growing terms
// would cancel.
constexpr double grazing_depth = 4.0;

}  // namespace

void film_grazing(const order_set& orders, double grid_angle, cplx eps, double k0sq, double d,
                  grazing_film& g) {
    g.order.clear();
    g.c.clear();
    const double a = grid_angle * deg_to_rad;
    const double c = std::cos(a);
    const double s = std::sin(a);
    const cplx kk = k0sq * eps;
    // S X / K has no value at K = 0: a film of index 0 keeps the mode form.
    if (kk == cplx(0.0, 0.0)) return;
    std::vector<cplx> s12;  // S of each listed order
    for (int i = 1; i <= orders.norder; ++i) {
        const order_k k = order_wave(i, orders);
        const cplx q = -order_w(k, c, s, kk) / (c * c);  // kn^2
        if (!(std::abs(q) <= grazing_band * std::abs(kk))) continue;
        const cplx kn = std::sqrt(q);
        if (!(std::fabs(kn.imag()) * d <= grazing_depth)) continue;
        g.order.push_back(i);
        g.c.push_back(std::cos(d * kn));
        s12.push_back(kn == cplx(0.0, 0.0) ? cplx(d, 0.0) : std::sin(d * kn) / kn);
    }
    const int m = static_cast<int>(g.order.size());
    g.f12.resize(m);
    g.f21.resize(m);
    for (int r = 1; r <= m; ++r) {
        const order_k k = order_wave(g.order[static_cast<std::size_t>(r - 1)], orders);
        const cplx sr = s12[static_cast<std::size_t>(r - 1)];
        // x = -(the blocks of uniform_q_blocks), at the film's own K.
        cplx b[4];
        q_blocks(k, s, kk, b);
        for (int col = 1; col <= 4; ++col) {
            const cplx x = -b[col - 1];
            g.f12(r, col) = sr * x / (kk * c);
            g.f21(r, col) = -sr * x / c;
        }
    }
}

void stand_in_modes_bd(const order_set& orders, double grid_angle, cplx eps, double k0sq,
                       const std::vector<int>& order, bd_mat& p_bd, bd_mat& q_bd, bd_mat& x_bd,
                       bd_mat& y_bd, array1<cplx>& gam) {
    bd_mat p, q, x, y;
    uniform_layer_bd(orders, grid_angle, eps + std::abs(eps), k0sq, p, q, x, y);
    for (int i : order) {
        for (int col = 1; col <= 4; ++col) {
            p_bd(i, col) = p(i, col);
            q_bd(i, col) = q(i, col);
            x_bd(i, col) = x(i, col);
            y_bd(i, col) = y(i, col);
        }
        gam(i) = gam(orders.norder + i) = cplx(0.0, 0.0);
    }
}

void stand_in_modes(const order_set& orders, double grid_angle, cplx eps, double k0sq,
                    const std::vector<int>& order, full_mat& p, full_mat& q, full_mat& x,
                    full_mat& y, array1<cplx>& gam) {
    const int n = orders.norder;
    bd_mat pb, qb, xb, yb;
    uniform_layer_bd(orders, grid_angle, eps + std::abs(eps), k0sq, pb, qb, xb, yb);
    for (int i : order) {
        const int j = n + i;
        p(i, i) = pb(i, 1), p(j, j) = pb(i, 4);
        q(i, i) = qb(i, 1), q(j, j) = qb(i, 4);
        x(i, i) = xb(i, 1), x(i, j) = xb(i, 2), x(j, i) = xb(i, 3), x(j, j) = xb(i, 4);
        y(i, i) = yb(i, 1), y(i, j) = yb(i, 2), y(j, i) = yb(i, 3), y(j, j) = yb(i, 4);
        gam(i) = gam(j) = cplx(0.0, 0.0);
    }
}

}  // namespace rcwa::structure
