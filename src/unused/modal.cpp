/*
 * Fills four bd_mat blocks for a uniform layer from kn and eps, and moves each root z to the
 * branch with a non-negative imaginary part, recording imaginary parts and an identity index.
 */
#include "unused/modal.hpp"

#include <cmath>

namespace rcwa::structure {

void uniform_layer_alt(int norder, const array1<cplx>& kn, cplx eps, bd_mat& m1, bd_mat& m2,
                       bd_mat& m3, bd_mat& m4) {
    m1.resize(norder);
    m2.resize(norder);
    m3.resize(norder);
    m4.resize(norder);
    for (int i = 1; i <= norder; ++i) {
        m1(i, 1) = m2(i, 1) = 1.0;
        m1(i, 4) = m2(i, 4) = 1.0;
        m3(i, 1) = kn(i);
        m3(i, 4) = -kn(i) / eps;
        for (int col = 1; col <= 4; ++col) m4(i, col) = -m3(i, col);
    }
}

void eigen_branch(int norder, array1<int>& idx, array1<double>& im, array1<cplx>& z) {
    for (int i = 1; i <= norder; ++i) {
        const cplx v = z(i);
        const double ai = std::fabs(v.imag());
        // Example: z = 1 - 3i becomes -1 + 3i; z = -2 becomes 2; z = -1 + 5e-13i counts as real
        // and becomes 1 - 5e-13i.
        if ((v.imag() < 0.0 && ai > 1e-12) || (v.real() < 0.0 && ai < 1e-12)) z(i) = -v;
        im(i) = z(i).imag();
        idx(i) = i;
    }
}

}  // namespace rcwa::structure
