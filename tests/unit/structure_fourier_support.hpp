// Small helpers shared by the Fourier-matrix tests: order lists written out by
// hand, and a dense inverse and product of our own so that expected values do
// not come from the code under test.
#pragma once

#include <cmath>
#include <algorithm>
#include <complex>
#include <random>
#include <utility>
#include <vector>

#include "linalg/dense.hpp"
#include "structure/orders.hpp"
#include "support/dense_check.hpp"

namespace fourier_test {

using rcwa::linalg::array1;
using rcwa::linalg::cplx;
using rcwa::linalg::full_mat;

// Used by naive_dft to build the twiddle angle 2 pi j k / n.
constexpr double pi = 3.14159265358979323846;

// An order list in its own form: each order e holds its 1-based grid indices i1(e), i2(e) in a (2
// iomax + 1)-wide grid, and n is the number of orders kept.
struct orders {
    int iomax = 0;
    int n = 0;
    array1<int> i1, i2;

    // As the order set of a run (the wave-vector tables left empty).
    rcwa::structure::order_set set() const {
        rcwa::structure::order_set s;
        // The grid width per index, for example iomax 2 gives 5.
        s.nmax1d = 2 * iomax + 1;
        s.norder = n;
        s.ord_i1 = i1;
        s.ord_i2 = i2;
        return s;
    }
};

// Every order of a (2 iomax + 1)^2 square, row by row (second index outer).
inline orders square_orders(int iomax) {
    orders o;
    o.iomax = iomax;
    const int l = 2 * iomax + 1;
    o.n = l * l;
    o.i1.resize(o.n);
    o.i2.resize(o.n);
    // e counts from 1, so with iomax 1 (l = 3, n = 9) order 4 is (n1, n2) = (1, 2).
    int e = 0;
    for (int n2 = 1; n2 <= l; ++n2)
        for (int n1 = 1; n1 <= l; ++n1) {
            ++e;
            o.i1(e) = n1;
            o.i2(e) = n2;
        }
    return o;
}

// The diamond |m - c| + |n - c| <= iomax, row by row.
inline orders diamond_orders(int iomax) {
    orders o;
    o.iomax = iomax;
    const int l = 2 * iomax + 1;
    // c is the centre index; with iomax 1 (c = 2) the kept pairs are (2,1), (1,2), (2,2), (3,2),
    // (2,3), five orders with the centre third.
    const int c = iomax + 1;
    std::vector<std::pair<int, int>> v;
    for (int n2 = 1; n2 <= l; ++n2)
        for (int n1 = 1; n1 <= l; ++n1)
            if (std::abs(n1 - c) + std::abs(n2 - c) <= iomax) v.emplace_back(n1, n2);
    // The count is only known after the scan, so the index arrays are sized here and filled from
    // the collected pairs.
    o.n = static_cast<int>(v.size());
    o.i1.resize(o.n);
    o.i2.resize(o.n);
    for (int e = 1; e <= o.n; ++e) {
        o.i1(e) = v[static_cast<std::size_t>(e - 1)].first;
        o.i2(e) = v[static_cast<std::size_t>(e - 1)].second;
    }
    return o;
}

// Gauss-Jordan inverse with partial pivoting.
inline full_mat inverse(const full_mat& a) {
    const int n = a.order();
    // r starts as the identity; each row operation done on m is repeated on r, so once m is
    // reduced to the identity r holds the inverse.
    full_mat m = a, r(n);
    for (int i = 1; i <= n; ++i) r(i, i) = 1.0;
    for (int k = 1; k <= n; ++k) {
        int piv = k;
        // The pivot is the row from k down with the largest modulus in column k, which keeps the
        // multipliers at most 1 in size.
        for (int i = k + 1; i <= n; ++i)
            if (std::abs(m(i, k)) > std::abs(m(piv, k))) piv = i;
        for (int j = 1; j <= n; ++j) {
            std::swap(m(k, j), m(piv, j));
            std::swap(r(k, j), r(piv, j));
        }
        const cplx d = m(k, k);
        for (int j = 1; j <= n; ++j) {
            m(k, j) /= d;
            r(k, j) /= d;
        }
        // Rows above and below k are both cleared, so no back substitution is needed after the
        // sweep.
        for (int i = 1; i <= n; ++i) {
            if (i == k) continue;
            const cplx f = m(i, k);
            for (int j = 1; j <= n; ++j) {
                m(i, j) -= f * m(k, j);
                r(i, j) -= f * r(k, j);
            }
        }
    }
    return r;
}

inline full_mat product(const full_mat& a, const full_mat& b) { return rcwa_test::mul(a, b); }

inline double max_abs_diff(const full_mat& a, const full_mat& b) { return rcwa_test::max_diff(a, b); }

// Integral of exp(i k x) over [lo, hi], written as w sinc(k w / 2) exp(i k (lo + hi) / 2); at k =
// 0 the sinc branch avoids 0/0 and the result is just the width w.
inline cplx interval_integral(double k, double lo, double hi) {
    const double w = hi - lo;
    const double t = 0.5 * k * w;
    const double sinc = t == 0.0 ? 1.0 : std::sin(t) / t;
    return w * sinc * std::exp(cplx(0.0, 0.5 * k * (lo + hi)));
}

// (-1)^k; a negative odd k gives k % 2 == -1, which is not 0, so it still yields -1.
inline double pm1(int k) { return k % 2 == 0 ? 1.0 : -1.0; }

// Direct O(n^2) sum y_k = sum_j x_j exp(sign 2 pi i j k / n); an empty input gives an empty
// output.
inline std::vector<cplx> naive_dft(const std::vector<cplx>& x, int sign) {
    const int n = static_cast<int>(x.size());
    std::vector<cplx> y(x.size());
    for (int k = 0; k < n; ++k) {
        cplx s(0.0, 0.0);
        for (int j = 0; j < n; ++j) {
            // j k is formed in long long and reduced mod n, so the product cannot overflow int and
            // the angle stays in [0, 2 pi), which keeps rounding in the exponential small.
            const long long jk = static_cast<long long>(j) * k % n;
            s += x[static_cast<std::size_t>(j)] * std::exp(cplx(0.0, sign * 2.0 * pi * jk / n));
        }
        y[static_cast<std::size_t>(k)] = s;
    }
    return y;
}

inline std::vector<cplx> random_vec(int n, std::mt19937& g) {
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<cplx> x(static_cast<std::size_t>(n));
    for (auto& v : x) v = cplx(d(g), d(g));
    return x;
}

// Runs over the length of a, so b must be at least as long; two empty vectors give 0.
inline double max_diff(const std::vector<cplx>& a, const std::vector<cplx>& b) {
    double m = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) m = std::max(m, std::abs(a[i] - b[i]));
    return m;
}

// Entries have real part in [1.7, 2.3] and imaginary part in [-0.06, 0.06], filled column by
// column, so no entry comes near zero.
inline full_mat random_grid(int m, std::mt19937& g) {
    std::uniform_real_distribution<double> d(-0.3, 0.3);
    full_mat a(m);
    for (int j = 1; j <= m; ++j)
        for (int i = 1; i <= m; ++i) a(i, j) = cplx(2.0 + d(g), 0.2 * d(g));
    return a;
}

}  // namespace fourier_test
