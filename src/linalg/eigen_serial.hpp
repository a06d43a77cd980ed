// The propagation constant of a grating layer's mode from an eigenvalue of
// its eigenproblem matrix. The serial solvers and orderings that no run calls
// are in unused/eigen_serial.
#pragma once

#include "linalg/dense.hpp"

namespace rcwa::linalg {

// Rule A: g = i*sqrt(lambda + q_shift^2) with the principal root, negated when
// Re g < 0 and |Im g| < 1e-10 g_unit (g_unit: the scale of g, see
// linalg/constants).
cplx gam_rule_a(cplx eig_val, double q_shift, double g_unit = 1.0);

}  // namespace rcwa::linalg
