// The homogeneous-layer routines no run calls.
#include <gtest/gtest.h>

#include <complex>

#include "unused/modal.hpp"

using namespace rcwa::structure;
using rcwa::linalg::array1;
using rcwa::linalg::bd_mat;
using rcwa::linalg::cplx;

TEST(UnusedModalRoutines, AltLayerAndEigenBranch) {
    array1<cplx> kn(2);
    kn(1) = cplx(2.0, 1.0);
    kn(2) = cplx(0.5, 0.0);
    const cplx eps(4.0, 0.0);
    bd_mat m1, m2, m3, m4;
    // Each order i gets its own entries. For example, m3(1, 4) = -(2 + 1i) / 4 = -0.5 - 0.25i.
    uniform_layer_alt(2, kn, eps, m1, m2, m3, m4);
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(m1(i, 1), cplx(1.0, 0.0));
        EXPECT_EQ(m2(i, 4), cplx(1.0, 0.0));
        EXPECT_EQ(m1(i, 2), cplx(0.0, 0.0));
        EXPECT_EQ(m3(i, 1), kn(i));
        EXPECT_EQ(m3(i, 4), -kn(i) / eps);
        EXPECT_EQ(m4(i, 1), -kn(i));
    }
    array1<cplx> z(4);
    z(1) = cplx(1.0, -2.0);    // Im clearly negative: negated
    z(2) = cplx(-1.0, 1e-13);  // Im tiny, Re negative: negated
    z(3) = cplx(-1.0, 0.5);    // kept
    z(4) = cplx(1.0, -1e-13);  // Im tiny, Re positive: kept
    array1<int> idx(4);
    array1<double> im(4);
    // The sign flips go by the imaginary part, and by the real part when the imaginary part is
    // tiny. For these inputs idx comes back as the identity and im as each final imaginary part,
    // so nothing is reordered.
    eigen_branch(4, idx, im, z);
    EXPECT_EQ(z(1), cplx(-1.0, 2.0));
    EXPECT_EQ(z(2), cplx(1.0, -1e-13));
    EXPECT_EQ(z(3), cplx(-1.0, 0.5));
    EXPECT_EQ(z(4), cplx(1.0, -1e-13));
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(idx(i), i);
        EXPECT_EQ(im(i), z(i).imag());
    }
}
