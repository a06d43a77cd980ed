#include "unused/dense.hpp"

#include <cmath>

namespace rcwa::linalg {

void matmul_naive(int n, const full_mat& a, const full_mat& b, full_mat& c) {
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            cplx sum(0.0, 0.0);
            for (int k = 1; k <= n; ++k) sum += a(i, k) * b(k, j);
            c(i, j) = sum;
        }
    }
}

void matmul_naive2(int n, const full_mat& a, const full_mat& b, full_mat& c) {
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            cplx sum(0.0, 0.0);
            for (int k = 1; k <= n; ++k) sum = sum + a(i, k) * b(k, j);
            c(i, j) = sum;
        }
    }
}

void diag_mul(int n, const std::vector<cplx>& v, const full_mat& a, full_mat& c) {
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= n; ++i) c(i, j) = v[static_cast<std::size_t>(i - 1)] * a(i, j);
    }
}

void mat_addsub(bool flag, int n, const full_mat& a, const full_mat& b, full_mat& c) {
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= n; ++i) c(i, j) = flag ? a(i, j) + b(i, j) : a(i, j) - b(i, j);
    }
}

void mat_add_diag(bool flag, int n, cplx v, const full_mat& a, full_mat& c) {
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= n; ++i) {
            cplx t = a(i, j);
            if (i == j) t += v;
            c(i, j) = flag ? -t : t;
        }
    }
}

void mat_negate(int n, full_mat& a) {
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= n; ++i) a(i, j) = -a(i, j);  // a zero becomes -0
    }
}

void vec_copy(int n, cplx* dst, const cplx* src) {
    for (int i = 0; i < n; ++i) dst[i] = src[i];
}

float mat_norm(int n, const full_mat& a) {
    // A size measure, not an accurate norm: each term is added in double and
    // the running sum rounded back to float, and the root is single too, so
    // small terms after a large one are lost.
    // Row by row: the rounding of the sum depends on the order of its terms.
    float sum = 0.0f;
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            const double re = a(i, j).real();
            const double im = a(i, j).imag();
            sum = static_cast<float>(static_cast<double>(sum) + (re * re + im * im));
        }
    }
    return std::sqrt(sum);
}

}  // namespace rcwa::linalg
