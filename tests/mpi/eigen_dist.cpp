// The collective eigen-decompositions under every process count: process 0's
// eigenpairs against their defining equations and LAPACK's serial spectrum,
// and what every other process keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "linalg/distributed.hpp"
#include "linalg/eigen_dist.hpp"
#include "linalg/eigen_serial.hpp"
#include "linalg/lapack.hpp"
#include "support/dense_check.hpp"
#include "support/mpi_gtest.hpp"
#include "support/mpi_random.hpp"
#include "support/stdout_capture.hpp"

using namespace rcwa::linalg;
using rcwa_test::my_proc;
using rcwa_test::in_calc_grid;
using rcwa_test::kernels_meant_on_root;
using rcwa_test::nprocs;
using rcwa_test::proc_random_full;
using rcwa_test::proc_random_list;
using rcwa_test::left_residual;
using rcwa_test::right_residual;
using rcwa_test::same;
using rcwa_test::stdout_capture;

namespace {

std::vector<cplx> serial_eigenvalues(const full_mat& a) {
    int info = 0;
    std::vector<cplx> w = rcwa_test::zgeevx_eigenvalues(a, info);
    EXPECT_EQ(info, 0);
    return w;
}

// Both sets sorted by (Re, Im) and compared entry by entry; eigenvalues of a
// random complex matrix are well apart, so equal sets sort alike.
double sorted_set_distance(std::vector<cplx> want, const array1<cplx>& got_list) {
    std::vector<cplx> got(got_list.data(), got_list.data() + got_list.size());
    if (want.size() != got.size()) return 1e300;
    auto by_re_im = [](cplx x, cplx y) { return x.real() != y.real() ? x.real() < y.real() : x.imag() < y.imag(); };
    std::sort(want.begin(), want.end(), by_re_im);
    std::sort(got.begin(), got.end(), by_re_im);
    double worst = 0.0;
    for (std::size_t k = 0; k < got.size(); ++k) worst = std::max(worst, std::abs(want[k] - got[k]));
    return worst;
}

}  // namespace

TEST(EigenDist, EigenpairsOnProcessZeroOthersKeepTheirs) {
    for (int n : {50, 120, 250}) {
        const full_mat a0 = proc_random_full(n, 11u + static_cast<unsigned>(n));
        const full_mat a = a0;
        const array1<cplx> w0 = proc_random_list(n, 3u);
        const array1<cplx> gam0 = proc_random_list(n, 5u);
        const full_mat vl0 = proc_random_full(n, 17u);
        const full_mat vr0 = proc_random_full(n, 19u);
        array1<cplx> w = w0;
        array1<cplx> gam = gam0;
        full_mat vl = vl0;
        full_mat vr = vr0;
        int info = 4711;

        stdout_capture cap;
        eigen_dist(n, 90, 0.0, a, w, gam, vl, vr, info);
        EXPECT_TRUE(cap.finish().empty()) << "eigen_dist printed something";

        EXPECT_TRUE(same(a, a0)) << "a changed, n=" << n;
        for (int k = 1; k <= n; ++k) EXPECT_EQ(gam(k), gam_rule_a(w(k), 0.0));
        // Left vectors not wanted (empty vl): the same eigenpairs bit for bit.
        // Not at n = 250: with blocks in all three columns of a 1 by 3 grid
        // the distributed QR changes its last bits from one call to the next.
        if (n < 250) {
            full_mat no_vl;
            array1<cplx> w2 = w0;
            full_mat vr2 = vr0;
            int info2 = 0;
            eigen_dist(n, 90, 0.0, a, w2, gam, no_vl, vr2, info2);
            EXPECT_TRUE(same(w2, w) && same(vr2, vr) && no_vl.order() == 0) << "n=" << n;
        }
        if (my_proc() == 0) {
            EXPECT_EQ(info, 0);
            EXPECT_LT(right_residual(a0, w, vr), 1e-14) << "n=" << n;
            EXPECT_LT(left_residual(a0, w, vl), 1e-14) << "n=" << n;
            EXPECT_LT(sorted_set_distance(serial_eigenvalues(a0), w), 1e-11) << "n=" << n;
        } else {
            EXPECT_TRUE(same(w, w0));
            EXPECT_TRUE(same(vl, vl0));
            EXPECT_TRUE(same(vr, vr0));
            if (in_calc_grid() || kernels_meant_on_root())
                EXPECT_EQ(info, 0);  // the distributed QR step's status, or process 0's
            else
                EXPECT_EQ(info, 4711);
        }
    }
}

TEST(EigenDist, SmallOrdersAndSmallBlocks) {
    // Orders below the block size lie on process 0 alone; block sizes below
    // what the QR step accepts are raised.
    struct c {
        int n;
        int nb;
    };
    for (const c t : {c{1, 90}, c{2, 90}, c{4, 90}, c{7, 2}, c{60, 4}, c{33, 6}}) {
        const full_mat a = proc_random_full(t.n, 101u + static_cast<unsigned>(t.n));
        array1<cplx> w(t.n);
        array1<cplx> gam(t.n);
        full_mat vl(t.n);
        full_mat vr(t.n);
        int info = 0;
        eigen_dist(t.n, t.nb, 0.0, a, w, gam, vl, vr, info);
        if (my_proc() == 0) {
            EXPECT_EQ(info, 0) << "n=" << t.n << " nb=" << t.nb;
            EXPECT_LT(right_residual(a, w, vr), 1e-14) << "n=" << t.n << " nb=" << t.nb;
            EXPECT_LT(left_residual(a, w, vl), 1e-14) << "n=" << t.n << " nb=" << t.nb;
        }
    }
}

TEST(EigenDist, DiagonalMatrix) {
    const int n = 130;  // more than one block of 90
    full_mat a(n);
    for (int i = 1; i <= n; ++i) a(i, i) = cplx(i, (i % 3) - 1.0);
    array1<cplx> w(n);
    array1<cplx> gam(n);
    full_mat vl(n);
    full_mat vr(n);
    int info = 0;
    eigen_dist(n, 90, 0.0, a, w, gam, vl, vr, info);
    if (my_proc() == 0) {
        double dw = 0.0;
        double dv = 0.0;
        for (int k = 1; k <= n; ++k) {
            dw = std::max(dw, std::abs(w(k) - a(k, k)));
            for (int i = 1; i <= n; ++i) {
                const double want = i == k ? 1.0 : 0.0;
                dv = std::max({dv, std::abs(vr(i, k) - want), std::abs(vl(i, k) - want)});
            }
        }
        EXPECT_LT(dw, 1e-13);
        EXPECT_LT(dv, 1e-13);
    }
}

int main(int argc, char** argv) { return rcwa_test::run_mpi_gtest(argc, argv); }
