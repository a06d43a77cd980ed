// Random operands of the link tests, shared by the tests of the run's link
// steps and of the variants kept apart.
#pragma once

#include <random>

#include "linalg/dense.hpp"

namespace link_test {

using rcwa::linalg::bd_mat;
using rcwa::linalg::cplx;
using rcwa::linalg::full_mat;

inline std::mt19937_64& rng() {
    static std::mt19937_64 gen(20240611);
    return gen;
}

inline cplx random_c() {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    return {u(rng()), u(rng())};
}

inline full_mat random_full(int n, double diag_boost = 0.0) {
    full_mat a(n);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) a(i, j) = random_c();
    for (int i = 1; i <= n; ++i) a(i, i) += diag_boost;
    return a;
}

inline bd_mat random_bd(int norder, double diag_boost = 0.0) {
    bd_mat a(norder);
    for (int c = 1; c <= 4; ++c)
        for (int i = 1; i <= norder; ++i) a(i, c) = random_c();
    for (int i = 1; i <= norder; ++i) {
        a(i, 1) += diag_boost;
        a(i, 4) += diag_boost;
    }
    return a;
}

// The 2N by 2N matrix whose block diagonals a holds.
inline full_mat to_full(const bd_mat& a) {
    const int m = a.rows();
    full_mat f(2 * m);
    for (int i = 1; i <= m; ++i) {
        f(i, i) = a(i, 1);
        f(i, m + i) = a(i, 2);
        f(m + i, i) = a(i, 3);
        f(m + i, m + i) = a(i, 4);
    }
    return f;
}

inline constexpr double tol = 1e-11;

struct bd_case {
    int m = 6;
    bd_mat p, q, x, y;
    full_mat r, t;
    explicit bd_case(int m_) : m(m_) {
        p = random_bd(m, 2.0);
        q = random_bd(m, 2.0);
        x = random_bd(m, 2.0);
        y = random_bd(m);
        bd_mat rb = random_bd(m);
        for (int c = 1; c <= 4; ++c)
            for (int i = 1; i <= m; ++i) rb(i, c) *= 0.3;
        r = to_full(rb);
        t = to_full(random_bd(m));
    }
};

}  // namespace link_test
