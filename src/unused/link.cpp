/*
 * Updates the reflection and transmission matrices r and t across one link, in a general
 * four-block form (a, b, c, d), in diagonal forms and in two Cayley forms weighted by s and z. The
 * general and Cayley forms call matmult and matinv on every process, and their element-wise steps
 * run on process 0 alone; in the general forms, the other processes hold work matrices of order 0.
 * The diagonal forms change only the diagonals of r and t and call no collective kernel.
 */
#include "unused/link.hpp"

#include "linalg/distributed.hpp"
#include "parallel/processes.hpp"
#include "unused/dense.hpp"

namespace rcwa::linalg {

namespace {

const cplx one(1.0, 0.0);

// x / y as x * conj(y) * (1 / |y|^2), without a guard against y = 0.
cplx divide(cplx x, cplx y) {
    const double g = 1.0 / (y.real() * y.real() + y.imag() * y.imag());
    return x * std::conj(y) * g;
}

// v = s when flag is set, otherwise -s / z.
cplx diag_factor(bool flag, cplx s, cplx z) { return flag ? s : divide(-s, z); }

}  // namespace

void rti_link_gen(const full_mat& a, const full_mat& b, const full_mat& c, const full_mat& d,
                  full_mat& r, full_mat& t, int n) {
    const bool root = parallel::process_zero();
    int info = 0;  // no one acts on it
    full_mat work1(root ? n : 0);
    full_mat work2(root ? n : 0);

    // Result: r becomes (d - r b)^-1 (r a - c), then t becomes t (a + b r) with the new r, because
    // r is overwritten before b r is formed.
    matmult(n, one, r, b, work1, info);
    if (root) {
        mat_lincomb(n, 1.0, -1.0, d, work1, work1);  // d - r b
        mat_copy(n, work2, work1);
    }
    matinv(1, n, work2);
    matmult(n, one, r, a, work1, info);
    if (root) mat_lincomb(n, 1.0, -1.0, work1, c, work1);  // r a - c
    matmult(n, one, work2, work1, r, info);
    if (root) mat_copy(n, work1, t);
    matmult(n, one, b, r, work2, info);
    if (root) mat_lincomb(n, 1.0, 1.0, a, work2, work2);  // a + b r
    matmult(n, one, work1, work2, t, info);
}

void rt_link_gen(const full_mat& a, const full_mat& b, const full_mat& c, const full_mat& d,
                 full_mat& r, full_mat& t, int n) {
    const bool root = parallel::process_zero();
    int info = 0;  // no one acts on it
    full_mat work1(root ? n : 0);
    full_mat work2(root ? n : 0);

    // With M = (a + b r)^-1, r becomes (c + d r) M and t becomes t M. r is overwritten only after
    // both products that read the old r.
    matmult(n, one, b, r, work1, info);
    if (root) {
        mat_lincomb(n, 1.0, 1.0, a, work1, work1);  // a + b r
        mat_copy(n, work2, work1);
    }
    matinv(1, n, work2);  // M
    matmult(n, one, d, r, work1, info);
    if (root) mat_lincomb(n, 1.0, 1.0, c, work1, work1);  // c + d r
    matmult(n, one, work1, work2, r, info);
    if (root) mat_copy(n, work1, t);
    matmult(n, one, work1, work2, t, info);
}

void rt_link_diag(bool flag, const std::vector<cplx>& s, cplx z, full_mat& r, full_mat& t, int n) {
    const cplx one(1.0, 0.0);
    for (int i = 1; i <= n; ++i) {
        const cplx v = diag_factor(flag, s[static_cast<std::size_t>(i - 1)], z);
        // The old diagonal entry is kept because t needs it after r(i, i) is replaced. Example v =
        // 2, r = 0.5: r becomes 2 * 0.5 / 1.5 = 2/3, and t is divided by 1.5.
        const cplx rii = r(i, i);
        r(i, i) = divide(v * (one - rii), one + rii);
        t(i, i) = divide(t(i, i), one + rii);
    }
}

void rti_link_diag(bool flag, const std::vector<cplx>& s, cplx z, full_mat& r, full_mat& t, int n) {
    const cplx one(1.0, 0.0);
    for (int i = 1; i <= n; ++i) {
        const cplx v = diag_factor(flag, s[static_cast<std::size_t>(i - 1)], z);
        // Here t uses the new r(i, i). Example v = 1, r = 0.5: r becomes 0.5 / 1.5 = 1/3, and t is
        // multiplied by 4/3.
        r(i, i) = divide(v - r(i, i), v + r(i, i));
        t(i, i) = t(i, i) * (one + r(i, i));
    }
}

void cayley_link(int /*ignored*/, bool flag, const std::vector<cplx>& s, cplx z, std::vector<cplx>& v,
                 full_mat& m, full_mat& y, full_mat& w1, full_mat& w2, int n) {
    // Collective through matmult and matinv; the element-wise steps matter on
    // process 0 alone, so m and y stay as they were elsewhere.
    const bool root = parallel::process_zero();
    const cplx one(1.0, 0.0);
    int info = 0;
    v.resize(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) v[static_cast<std::size_t>(i - 1)] = diag_factor(flag, s[static_cast<std::size_t>(i - 1)], z);

    // On process 0, m becomes (I - m)(I + m)^-1 scaled by v through diag_mul, and y becomes y (I +
    // m)^-1 with the old m. w1 and w2 are overwritten.
    if (root) {
        mat_add_diag(false, n, one, m, w1);  // m + I
        mat_copy(n, w2, w1);
    }
    matinv(1, n, w2);
    if (root) mat_add_diag(true, n, -one, m, m);  // I - m
    matmult(n, one, m, w2, w1, info);
    if (root) {
        diag_mul(n, v, w1, m);
        mat_copy(n, w1, y);
    }
    matmult(n, one, w1, w2, y, info);
}

void cayley_link2(int /*ignored*/, bool flag, const std::vector<cplx>& s, cplx z, std::vector<cplx>& v,
                  full_mat& m, full_mat& y, full_mat& w1, full_mat& w2, int n) {
    const bool root = parallel::process_zero();
    const cplx one(1.0, 0.0);
    const cplx half(0.5, 0.0);
    int info = 0;
    v.resize(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
        const cplx si = s[static_cast<std::size_t>(i - 1)];
        // v = 1 / (2 s) with flag, otherwise -z / (2 s). m is scaled by v before the Cayley step,
        // which then uses I/2 where cayley_link uses I.
        v[static_cast<std::size_t>(i - 1)] = flag ? divide(half, si) : divide(-z * 0.5, si);
    }

    if (root) {
        diag_mul(n, v, m, m);
        mat_add_diag(false, n, half, m, w1);  // m' + I/2
        mat_copy(n, w2, w1);
    }
    matinv(1, n, w2);
    if (root) mat_add_diag(true, n, -half, m, w1);  // I/2 - m'
    matmult(n, one, w1, w2, m, info);
    if (root) mat_copy(n, w1, y);
    matmult(n, one, w1, w2, y, info);
}

}  // namespace rcwa::linalg
