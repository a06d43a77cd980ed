// The centred FFT, which no step of a run calls: kept, built and tested apart
// from the run's structure/fft.
#pragma once

#include "structure/fft.hpp"

namespace rcwa::structure {

// Half-swap, fft_1d, half-swap again.
void fft_1d_centred(int n, cplx* x, int sign);

}  // namespace rcwa::structure
