// The centred FFT, which no run calls, against a naive DFT of the half-swapped
// input.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "unit/structure_fourier_support.hpp"
#include "unused/fft.hpp"

namespace {

using namespace fourier_test;
using rcwa::structure::fft_1d_centred;

TEST(Fft, CentredTransformSwapsHalves) {
    std::mt19937 g(13);
    const int n = 16;
    std::vector<cplx> x = random_vec(n, g);
    auto swap_halves = [&](const std::vector<cplx>& v) {
        std::vector<cplx> s(v.size());
        for (int i = 0; i < n; ++i) s[static_cast<std::size_t>(i)] = v[static_cast<std::size_t>((i + n / 2) % n)];
        return s;
    };
    std::vector<cplx> want = swap_halves(naive_dft(swap_halves(x), 1));
    fft_1d_centred(n, x.data(), 1);
    EXPECT_LT(max_diff(x, want), 1e-5);
}

}  // namespace
