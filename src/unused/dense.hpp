// Dense routines that no step of a run calls (naive products, element-wise
// sums, a single-precision size measure, a capped work-array length): kept,
// built and tested apart from the run's code in linalg/dense.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

#include "linalg/dense.hpp"

namespace rcwa::linalg {

// A work-array length for a library that takes it as a 32-bit integer: the
// entries held, capped at the largest such integer. The libraries ask for
// less than the cap (their own answers are 32-bit), so a longer array is
// never described as more than it holds.
inline int library_count(std::size_t entries) {
    return static_cast<int>(std::min<std::size_t>(entries, std::numeric_limits<int>::max()));
}

void matmul_naive(int n, const full_mat& a, const full_mat& b, full_mat& c);
void matmul_naive2(int n, const full_mat& a, const full_mat& b, full_mat& c);
void diag_mul(int n, const std::vector<cplx>& v, const full_mat& a, full_mat& c);
void mat_addsub(bool flag, int n, const full_mat& a, const full_mat& b, full_mat& c);
void mat_add_diag(bool flag, int n, cplx v, const full_mat& a, full_mat& c);
void mat_negate(int n, full_mat& a);
void vec_copy(int n, cplx* dst, const cplx* src);
float mat_norm(int n, const full_mat& a);

}  // namespace rcwa::linalg
