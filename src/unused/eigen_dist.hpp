// The collective eigen-decomposition that no step of a run calls (inverse
// iteration for given eigenvalues): kept, built and tested apart from the
// run's eigen_dist. It follows the grid rules of linalg/eigen_dist.
#pragma once

#include "linalg/dense.hpp"

namespace rcwa::linalg {

// Distributed Hessenberg reduction, right eigenvectors by inverse iteration on
// process 0 for the eigenvalues given in eig_val, distributed back-
// transformation. a is overwritten on process 0 by its Hessenberg form;
// gam by rule B on the processes of the calculation grid. Prints two timing
// lines on process 0.
void eigen_hsein(int n, full_mat& a, double q_shift, array1<cplx>& gam, array1<cplx>& eig_val,
                 full_mat& eig_vr);

}  // namespace rcwa::linalg
