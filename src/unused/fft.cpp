/*
 * Exchanges the two halves of x, runs fft_1d with the given sign, then exchanges them back; for n
 * = 2h, entry h + 1 is first during the transform.
 */
#include "unused/fft.hpp"

#include <vector>

namespace rcwa::structure {

void fft_1d_centred(int n, cplx* x, int sign) {
    auto half_swap = [&]() {
        const int h = n / 2;
        std::vector<cplx> tmp(x, x + n);
        for (int i = 1; i <= n; ++i) x[i - 1] = i <= h ? tmp[i + h - 1] : tmp[i - h - 1];
    };
    half_swap();
    fft_1d(n, x, sign);
    half_swap();
}

}  // namespace rcwa::structure
