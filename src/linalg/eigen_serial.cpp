/*
 * Turns one eigenvalue of a layer's eigenproblem matrix into its mode's propagation constant.
 */
#include "linalg/eigen_serial.hpp"

#include <cmath>

#include "linalg/constants.hpp"

namespace rcwa::linalg {

cplx gam_rule_a(cplx eig_val, double q_shift, double g_unit) {
    const cplx z(eig_val.real() + q_shift * q_shift, eig_val.imag());
    const cplx s = std::sqrt(z);
    // Multiplying the root by i maps (x, y) to (-y, x).
    cplx g(-s.imag(), s.real());
    if (g.real() < 0.0 && std::abs(g.imag()) < tiny * g_unit) g = -g;
    return g;
}

}  // namespace rcwa::linalg
