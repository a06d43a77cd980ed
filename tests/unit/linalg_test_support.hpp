// For linalg unit tests whose collective kernels start MPI as a singleton:
// ends MPI once all tests are through. Also brings in the shared dense checks
// and the stdout capture.
#pragma once

#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <random>
#include <vector>

#include "linalg/distributed.hpp"
#include "parallel/processes.hpp"
#include "support/dense_check.hpp"
#include "support/stdout_capture.hpp"

namespace rcwa_test {

class mpi_end : public ::testing::Environment {
public:
    void TearDown() override {
        int started = 0;
        int ended = 0;
        MPI_Initialized(&started);
        MPI_Finalized(&ended);
        if (started && !ended) rcwa::parallel::process_exit();
    }
};

// Registered once in each test program that includes this header.
inline const auto* const mpi_end_env = ::testing::AddGlobalTestEnvironment(new mpi_end);

// A random matrix of order n from its own generator of this seed.
inline full_mat seeded_full(int n, unsigned seed) {
    std::mt19937_64 gen(seed);
    return random_full(gen, n);
}

inline full_mat random_mat(int n, unsigned seed) {
    std::mt19937 gen(seed);
    return random_full(gen, n);
}

inline void expect_same(const full_mat& a, const full_mat& b) {
    for (int i = 1; i <= a.order(); ++i)
        for (int j = 1; j <= a.order(); ++j) EXPECT_EQ(a(i, j), b(i, j)) << i << "," << j;
}

// Eigenvalues by LAPACK's simple driver, as the reference spectrum.
inline std::vector<cplx> reference_eigenvalues(const full_mat& a) {
    int info = 0;
    std::vector<cplx> w = zgeevx_eigenvalues(a, info);
    EXPECT_EQ(info, 0);
    return w;
}

// Largest distance from an eigenvalue of one set to its partner in the other
// (greedy nearest matching).
inline double spectrum_distance(std::vector<cplx> want, const array1<cplx>& got) {
    double worst = 0.0;
    std::vector<bool> used(want.size(), false);
    for (int k = 1; k <= got.size(); ++k) {
        std::size_t best = want.size();
        for (std::size_t i = 0; i < want.size(); ++i)
            if (!used[i] && (best == want.size() || std::abs(want[i] - got(k)) < std::abs(want[best] - got(k))))
                best = i;
        if (best == want.size()) return 1e300;
        used[best] = true;
        worst = std::max(worst, std::abs(want[best] - got(k)));
    }
    return worst;
}

}  // namespace rcwa_test
