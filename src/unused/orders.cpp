/*
 * Routines on order lists: an evenly spaced row of wavenumbers, oblique kn built from kn_orders, a
 * count of orders whose kt2 lies at or below x, an ends-inward arrangement of sorted values and
 * the inverse of a permutation. Arrays are 1-based, and the caller sizes them.
 */
#include "unused/orders.hpp"

#include <cmath>
#include <vector>

#include "linalg/constants.hpp"

namespace rcwa::structure {

using linalg::deg_to_rad;

void order_k_row(int m0, int n, double dk, double k0, double kfix, array1<double>& k,
                 array1<int>& idx, array1<double>& ksq) {
    for (int i = 1; i <= n; ++i) {
        // Entry i is order m0 + i - 1, so m0 = -2, dk = 0.5 and k0 = 0 give k = -1, -0.5, 0, ...;
        // ksq adds kfix squared.
        k(i) = k0 + static_cast<double>(m0 + i - 1) * dk;
        ksq(i) = k(i) * k(i) + kfix * kfix;
        idx(i) = i;
    }
}

void kn_orders_oblique(const order_set& orders, bool flip, cplx k0sq_eps, const array1<double>& v,
                       array1<cplx>& kn, double angle) {
    // angle is in degrees. The real part of kn mixes sin a times v at the order's slot with cos a
    // times Re w; the imaginary part is only cos a times Im w.
    const double a = angle * deg_to_rad;
    const double sa = std::sin(a);
    const double ca = std::cos(a);
    array1<cplx> w(orders.norder);
    kn_orders(orders, flip, k0sq_eps, w);
    for (int i = 1; i <= orders.norder; ++i)
        kn(i) = cplx(sa * v(orders.ord_slot(i)) + ca * w(i).real(), ca * w(i).imag());
}

void count_propagating(const order_set& orders, double x, int& count, int& first) {
    count = 0;
    for (int i = 1; i <= orders.norder; ++i) {
        if (x - orders.kt2(orders.ord_slot(i)) >= 0.0) {
            // first is set only by the first order found, so it keeps the caller's value when
            // count ends at 0.
            if (count == 0) first = i;
            ++count;
        }
    }
}

void sort_ends_inward(int n, const array1<double>& values, array1<double>& out, array1<int>& pos) {
    if (n <= 0) return;
    // Stable insertion sort: a value goes before the first sorted value that is
    // strictly greater; a NaN is greater than nothing, so it goes last.
    std::vector<double> sorted;
    std::vector<int> spos;
    sorted.reserve(static_cast<std::size_t>(n));
    spos.reserve(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
        const double v = values(i);
        std::size_t at = sorted.size();
        for (std::size_t k = 0; k < sorted.size(); ++k) {
            if (sorted[k] > v) {
                at = k;
                break;
            }
        }
        sorted.insert(sorted.begin() + static_cast<std::ptrdiff_t>(at), v);
        spos.insert(spos.begin() + static_cast<std::ptrdiff_t>(at), i);
    }
    // The middle position, in single precision on purpose (the 0.01 nudge is
    // sized for it), rounded half away from zero.
    const float half = (static_cast<float>(n) + 0.01f) * 0.5f;
    const int k = static_cast<int>(std::lround(half));
    auto put = [&](int o, int s) {
        out(o) = sorted[static_cast<std::size_t>(s - 1)];
        pos(o) = spos[static_cast<std::size_t>(s - 1)];
    };
    // Example n = 5: half = 2.505, k = 3, out = (s1, s3, s5, s4, s2); n = 4: k = 2, out = (s1, s3,
    // s4, s2). The ascending values alternate between front and back and end in the middle.
    for (int o = 1; o <= k - 1; ++o) {
        put(o, 2 * o - 1);
        put(n - o + 1, 2 * o);
    }
    put(k, 2 * k - 1);
    if (2 * k == n) put(k + 1, 2 * k);
}

void perm_invert(int n, array1<int>& inv, const array1<int>& perm) {
    // perm must be a permutation of 1..n; then inv(perm(i)) = i for every i.
    for (int i = 1; i <= n; ++i) inv(perm(i)) = i;
}

}  // namespace rcwa::structure
