// Random operands of the MPI tests: process 0 draws them, every other process
// draws other numbers, which the kernels must neither use nor change; and the
// check of a result that belongs to process 0 alone.
#pragma once

#include <gtest/gtest.h>

#include <random>

#include "linalg/dense.hpp"
#include "support/dense_check.hpp"
#include "support/mpi_gtest.hpp"

namespace rcwa_test {

inline full_mat proc_random_full(int n, unsigned seed, double diag_boost = 0.0) {
    std::mt19937_64 gen(seed + 7919u * static_cast<unsigned>(my_proc()));
    return rcwa_test::random_full(gen, n, diag_boost);
}

inline array1<cplx> proc_random_list(int n, unsigned seed) {
    std::mt19937_64 gen(seed + 104729u * static_cast<unsigned>(my_proc()));
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    array1<cplx> v(n);
    for (int k = 1; k <= n; ++k) v(k) = cplx(u(gen), u(gen));
    return v;
}

// A link step's result: the reference on process 0, the state untouched on
// every other process.
inline void expect_on_root_only(const full_mat& r, const full_mat& t, const full_mat& r_ref,
                         const full_mat& t_ref, const full_mat& r0, const full_mat& t0, double tol) {
    if (my_proc() == 0) {
        EXPECT_LT(max_diff(r, r_ref), tol);
        EXPECT_LT(max_diff(t, t_ref), tol);
    } else {
        EXPECT_TRUE(same(r, r0));
        EXPECT_TRUE(same(t, t0));
    }
}

}  // namespace rcwa_test
