// Separable pixel-map matrices, which no step of a run calls: kept, built and
// tested apart from the run's structure/pixel_map.
#pragma once

#include "structure/orders.hpp"
#include "structure/pixel_map.hpp"

namespace rcwa::structure {

// n(1..2) refractive indices; cy(1..2P+1) holds the coefficients of index
// -P..P (cy(P+1+m) is index m), cz likewise for -Q..Q. out is inverted in
// place. Index differences beyond the tables count as zero coefficients.
void eps_matrix_separable(const array1<cplx>& n, const array1<cplx>& cy, const array1<cplx>& cz,
                          const order_set& orders, full_mat& out, int p, int q);
// r = a^2 A + b^2 B, then inverted in place.
void mat_mix_inv(int n, double a, double b, const full_mat& am, const full_mat& bm, full_mat& r);

}  // namespace rcwa::structure
