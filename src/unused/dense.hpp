// Dense routines that no step of a run calls (naive products, element-wise
// sums, a single-precision size measure): kept, built and tested apart from
// the run's code in linalg/dense.
#pragma once

#include <vector>

#include "linalg/dense.hpp"

namespace rcwa::linalg {

void matmul_naive(int n, const full_mat& a, const full_mat& b, full_mat& c);
void matmul_naive2(int n, const full_mat& a, const full_mat& b, full_mat& c);
void diag_mul(int n, const std::vector<cplx>& v, const full_mat& a, full_mat& c);
void mat_addsub(bool flag, int n, const full_mat& a, const full_mat& b, full_mat& c);
void mat_add_diag(bool flag, int n, cplx v, const full_mat& a, full_mat& c);
void mat_negate(int n, full_mat& a);
void vec_copy(int n, cplx* dst, const cplx* src);
float mat_norm(int n, const full_mat& a);

}  // namespace rcwa::linalg
