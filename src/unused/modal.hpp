// Homogeneous-layer routines that no step of a run calls: kept, built and
// tested apart from the run's structure/modal.
#pragma once

#include "structure/modal.hpp"

namespace rcwa::structure {

void uniform_layer_alt(int norder, const array1<cplx>& kn, cplx eps, bd_mat& m1, bd_mat& m2,
                       bd_mat& m3, bd_mat& m4);
void eigen_branch(int norder, array1<int>& idx, array1<double>& im, array1<cplx>& z);

}  // namespace rcwa::structure
