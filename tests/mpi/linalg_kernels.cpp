// The collective product and inverse, and the full-form link steps built on
// them, under every process count: process 0's results against serial LAPACK,
// what the other processes keep, the console lines of each kernel, and the
// grids each kernel builds and frees.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "linalg/dense.hpp"
#include "linalg/distributed.hpp"
#include "linalg/eigen_dist.hpp"
#include "linalg/lapack.hpp"
#include "linalg/link.hpp"
#include "support/dense_check.hpp"
#include "support/mpi_gtest.hpp"
#include "support/mpi_random.hpp"
#include "support/stdout_capture.hpp"

using namespace rcwa::linalg;
using rcwa_test::my_proc;
using rcwa_test::identity;
using rcwa_test::in_calc_grid;
using rcwa_test::kernels_meant_on_root;
using rcwa_test::lapack_inverse;
using rcwa_test::lin;
using rcwa_test::max_abs;
using rcwa_test::max_diff;
using rcwa_test::nprocs;
using rcwa_test::proc_random_full;
using rcwa_test::expect_on_root_only;
using rcwa_test::same;
using rcwa_test::stdout_capture;
using rcwa_test::zgemm_product;

namespace {

// Orders swept by the product and inverse tests. By the block_size checks below, 224 and 225 lie
// on either side of the step from block size 15 to 16.
const int orders[] = {1, 2, 17, 224, 225, 300};

// Tally of captured console lines by kind. other counts any line that matches none of the three
// patterns, and the console test expects it to be zero.
struct line_counts {
    int grid = 0;
    int matmult = 0;
    int matinv = 0;
    int other = 0;
};

// Sorts each line into a TIME line of matmult or matinv in its fixed-width layout, a grid line of
// exactly two integers equal to this process count's grid rows and columns, or other.
line_counts count_lines(const std::vector<std::string>& lines) {
    // Three digit-or-blank characters for minutes, then four, a point and three for seconds, so
    // 'TIME matmult:   0 minutes   0.123 seconds' matches.
    static const std::regex mm("TIME matmult: [ 0-9]{3} minutes[ 0-9]{4}\\.[ 0-9]{3} seconds");
    static const std::regex mi("TIME matinv: [ 0-9]{3} minutes[ 0-9]{4}\\.[ 0-9]{3} seconds");
    int nprow = 0;
    int npcol = 0;
    // The grid line is recognized only when it names the shape grid_shape gives for nprocs(); with
    // 4 processes that is "2 2".
    grid_shape(nprocs(), nprow, npcol);
    line_counts c;
    for (const auto& line : lines) {
        std::istringstream in(line);
        int r = 0;
        int k = 0;
        std::string rest;
        if (std::regex_match(line, mm)) {
            ++c.matmult;
        } else if (std::regex_match(line, mi)) {
            ++c.matinv;
        } else if ((in >> r >> k) && !(in >> rest) && r == nprow && k == npcol) {
            ++c.grid;
        } else {
            ++c.other;
        }
    }
    return c;
}

// Every BLACS grid creation and free of this process while a log is open:
// the library's entry points are wrapped below.
struct grid_event {
    bool init = false;  // gridinit, else gridexit
    // The order string as passed to gridinit, such as Row-major or R.
    std::string order;
    int nprow = 0;
    int npcol = 0;
    // The context returned by gridinit or passed to gridexit; expect_grids takes a negative one to
    // mean that this process is not in the grid.
    int ctxt = -1;
};

// The vector the wrappers append to, or null when no grid_log is recording. It is returned by
// reference so that grid_log can set it and clear it.
std::vector<grid_event>*& open_grid_log() {
    static std::vector<grid_event>* log = nullptr;
    return log;
}

// Scoped recording: construction points the open log at events_, and finish or destruction stops
// recording, so grid events outside a scope are dropped.
class grid_log {
public:
    grid_log() { open_grid_log() = &events_; }
    ~grid_log() { open_grid_log() = nullptr; }
    std::vector<grid_event> finish() {
        open_grid_log() = nullptr;
        return events_;
    }

private:
    std::vector<grid_event> events_;
};

// Looks up the next definition of name after this program's own, so the wrappers below can call
// the library's routine. It aborts when there is none, since a wrapper could not go on without it.
template <class F>
F real_entry(const char* name) {
    void* p = dlsym(RTLD_NEXT, name);
    if (p == nullptr) std::abort();
    return reinterpret_cast<F>(p);
}

struct grid_spec {
    const char* order;
    int nprow;
    int npcol;
    bool member;  // whether this process belongs to the grid
};

// A kernel must create exactly these grids in this order, each with a valid
// context on its members only, and free the valid ones once each in the order
// given by free_order (indices into want). The redistribution routine builds and frees contexts of its own
// (through another entry point) while the kernel's are alive; their frees are
// left out by context number.
void expect_grids(const std::vector<grid_event>& got, const std::vector<grid_spec>& want,
                  const std::vector<std::size_t>& free_order, const char* what) {
    // made collects each created context in creation order, negative ones included, so made[k]
    // lines up with want[k].
    std::vector<int> made;
    std::vector<int> freed;
    for (const grid_event& e : got) {
        if (e.init) {
            made.push_back(e.ctxt);
            const std::size_t k = made.size() - 1;
            // An extra grid ends this function at once, so no later event is checked.
            ASSERT_LT(k, want.size()) << what << ": more grids than expected";
            EXPECT_EQ(e.order, want[k].order) << what << ", grid " << k;
            EXPECT_EQ(e.nprow, want[k].nprow) << what << ", grid " << k;
            EXPECT_EQ(e.npcol, want[k].npcol) << what << ", grid " << k;
            // A member must get a context of 0 or more, and a non-member a negative one.
            EXPECT_EQ(e.ctxt >= 0, want[k].member) << what << ", grid " << k << ", context " << e.ctxt;
        } else if (std::find(made.begin(), made.end(), e.ctxt) != made.end() &&
                   std::find(freed.begin(), freed.end(), e.ctxt) == freed.end()) {
            // Only the first free of a context this kernel created is recorded. Frees of other
            // contexts, such as the redistribution routine's, and repeated frees are skipped.
            freed.push_back(e.ctxt);
        }
    }
    // Too few creations fail here, before made is indexed through free_order.
    ASSERT_EQ(made.size(), want.size()) << what;
    std::vector<int> valid;
    // Negative contexts of non-members never need a free, so they are left out of the expected
    // order. With free_order {1, 2, 0}, a process that belongs only to the line grid expects the
    // line grid's free alone.
    for (std::size_t k : free_order)
        if (made[k] >= 0) valid.push_back(made[k]);
    EXPECT_EQ(freed, valid) << what << ": the valid grids are not freed once each, in the expected order";
}

}  // namespace

// Replaces the library's gridinit. The real routine runs first so that the context it returns can
// be logged, and the event is recorded only while a log is open.
extern "C" void Cblacs_gridinit(int* icontxt, const char* order, int nprow, int npcol) {
    using fn = void (*)(int*, const char*, int, int);
    // Resolved once, on the first call.
    static const fn real = real_entry<fn>("Cblacs_gridinit");
    real(icontxt, order, nprow, npcol);
    if (auto* log = open_grid_log()) log->push_back({true, order, nprow, npcol, *icontxt});
}

extern "C" void Cblacs_gridexit(int icontxt) {
    using fn = void (*)(int);
    static const fn real = real_entry<fn>("Cblacs_gridexit");
    // Logged before the real free, with the context number as passed in.
    if (auto* log = open_grid_log()) log->push_back({false, "", 0, 0, icontxt});
    real(icontxt);
}

TEST(Grid, EveryKernelBuildsAndFreesItsGridsInOrder) {
    // Created line (not in matinv), calc, root; freed calc, root, line: the
    // same whether the kernels compute on the grid or, with one process,
    // directly on process 0's matrices. In the one-host mode: no grid.
    int nprow = 0;
    int npcol = 0;
    grid_shape(nprocs(), nprow, npcol);
    // In the one-host mode the kernels build no grids, so each kernel expects an empty log and an
    // empty free order.
    const bool none = kernels_meant_on_root();
    // The line grid is nprocs by 1, and each process belongs to it.
    const grid_spec line{"Row-major", nprocs(), 1, true};
    const grid_spec calc{"Row-major", nprow, npcol, in_calc_grid()};
    // The root grid is 1 by 1 with order R, and only process 0 gets a valid context in it.
    const grid_spec root{"R", 1, 1, my_proc() == 0};
    using specs = std::vector<grid_spec>;
    using order = std::vector<std::size_t>;
    // 120 exceeds eigen_dist's block size of 90 and 30 does not; both orders must give the same
    // grid pattern.
    for (int n : {30, 120}) {
        const full_mat a = proc_random_full(n, 61u, 2.0);
        full_mat c(n);
        int info = 0;
        {
            // The log is opened before the capture and finished inside the block, so only this
            // kernel's grids are recorded.
            grid_log log;
            stdout_capture quiet;
            matmult(n, 1.0, a, a, c, info);
            quiet.finish();
            // free_order {1, 2, 0} means calc first, then root, then line.
            expect_grids(log.finish(), none ? specs{} : specs{line, calc, root}, none ? order{} : order{1, 2, 0},
                         "matmult");
        }
        {
            grid_log log;
            stdout_capture quiet;
            matinv(1, n, c);
            quiet.finish();
            // matinv creates no line grid, so it expects only calc then root, freed in that order.
            expect_grids(log.finish(), none ? specs{} : specs{calc, root}, none ? order{} : order{0, 1}, "matinv");
        }
        {
            array1<cplx> w(n);
            array1<cplx> gam(n);
            full_mat vl(n);
            full_mat vr(n);
            // No stdout capture here: the eigen-decomposition tests check that eigen_dist prints
            // nothing.
            grid_log log;
            eigen_dist(n, 90, 0.0, a, w, gam, vl, vr, info);
            expect_grids(log.finish(), none ? specs{} : specs{line, calc, root}, none ? order{} : order{1, 2, 0},
                         "eigen_dist");
        }
    }
}

// The expected rows and columns fit rows = floor(sqrt(p)) and columns = p / rows rounded down. So
// 5 and 17 processes each leave one process outside the calc grid.
TEST(Grid, ShapeAndBlockSize) {
    const int expect[][3] = {{1, 1, 1}, {2, 1, 2}, {3, 1, 3}, {4, 2, 2}, {5, 2, 2},  {6, 2, 3},
                             {8, 2, 4}, {9, 3, 3}, {15, 3, 5}, {16, 4, 4}, {17, 4, 4}};
    for (const auto& e : expect) {
        int nprow = 0;
        int npcol = 0;
        grid_shape(e[0], nprow, npcol);
        EXPECT_EQ(nprow, e[1]) << e[0];
        EXPECT_EQ(npcol, e[2]) << e[0];
    }
    // block_size grows with the order and stops at 16. It is 2 up to order 3, 15 at 224, and 16
    // from 225 on.
    EXPECT_EQ(block_size(1), 2);
    EXPECT_EQ(block_size(3), 2);
    EXPECT_EQ(block_size(4), 3);
    EXPECT_EQ(block_size(224), 15);
    EXPECT_EQ(block_size(225), 16);
    EXPECT_EQ(block_size(300), 16);
    EXPECT_EQ(block_size(100000), 16);
    // Sizes past 2^31 entries, not allocated: 2N = 50,000; and the largest
    // order the grids take, whose n^2 still fits the libraries' integers.
    EXPECT_EQ(matrix_entries(50000), 2'500'000'000u);
    // The offset of the last entry is one less than the entry count, so offsets count from zero.
    EXPECT_EQ(entry_offset(50000, 50000, 50000), 2'499'999'999u);
    // These two checks pin max_grid_order to 46340: 46340^2 = 2,147,395,600 fits, and 46341^2 =
    // 2,147,488,281 does not.
    EXPECT_LE(matrix_entries(max_grid_order), 2147483647u);
    EXPECT_GT(matrix_entries(max_grid_order + 1), 2147483647u);
}

TEST(MatMult, AgreesWithSerialProduct) {
    const cplx alpha(0.75, -1.25);
    for (int n : orders) {
        const full_mat a = proc_random_full(n, 11u + static_cast<unsigned>(n));
        const full_mat b = proc_random_full(n, 23u + static_cast<unsigned>(n));
        const full_mat c0 = proc_random_full(n, 37u + static_cast<unsigned>(n));
        full_mat c = c0;
        // info starts at 99 so that matmult must write it on every process: 0 inside the calc
        // grid, -1 outside it.
        int info = 99;
        matmult(n, alpha, a, b, c, info);
        EXPECT_EQ(info, in_calc_grid() ? 0 : -1) << "n=" << n;
        if (my_proc() == 0) {
            const full_mat ref = zgemm_product(alpha, a, b);
            // The tolerance scales with n and the reference's largest entry; 1e-300 keeps the
            // bound above zero if the reference is all zeros.
            EXPECT_LT(max_diff(c, ref), 1e-14 * n * max_abs(ref) + 1e-300) << "n=" << n;
        } else {
            // Off process 0, c stays as it was, whether or not the process is in the grid.
            EXPECT_TRUE(same(c, c0)) << "n=" << n << ": c changed off process 0";
        }
    }
}

// The result may share storage with either operand or both. For these results to match, writes to
// c must not disturb the operands it aliases.
TEST(MatMult, ResultMayBeAnOperand) {
    const cplx alpha(1.0, 0.0);
    for (int n : {17, 225}) {
        const full_mat a0 = proc_random_full(n, 101u);
        const full_mat b0 = proc_random_full(n, 202u);
        const full_mat ref = zgemm_product(alpha, a0, b0);
        const full_mat sq = zgemm_product(alpha, a0, a0);
        full_mat a = a0;
        full_mat b = b0;
        int info = 0;
        matmult(n, alpha, a, b, a, info);  // c is a
        // Uses a0 rather than the updated a, so this product is a0 times b0 again and must equal
        // ref.
        matmult(n, alpha, a0, b, b, info);  // c is b
        full_mat s = a0;
        matmult(n, alpha, s, s, s, info);  // all three
        if (my_proc() == 0) {
            EXPECT_LT(max_diff(a, ref), 1e-13 * n);
            EXPECT_LT(max_diff(b, ref), 1e-13 * n);
            EXPECT_LT(max_diff(s, sq), 1e-13 * n);
        } else {
            // Off process 0, all three calls leave their outputs exactly as they were.
            EXPECT_TRUE(same(a, a0));
            EXPECT_TRUE(same(b, b0));
            EXPECT_TRUE(same(s, a0));
        }
    }
}

TEST(MatInv, AgreesWithSerialInverse) {
    for (int n : orders) {
        const full_mat a0 = proc_random_full(n, 55u + static_cast<unsigned>(n), 2.0);
        full_mat a = a0;
        matinv(1, n, a);
        if (my_proc() == 0) {
            const full_mat ref = lapack_inverse(a0);
            // Two checks: closeness to LAPACK's inverse relative to its largest entry, and a0
            // times the result close to the identity.
            EXPECT_LT(max_diff(a, ref), 1e-11 * max_abs(ref)) << "n=" << n;
            EXPECT_LT(max_diff(zgemm_product(1.0, a0, a), identity(n)), 1e-10) << "n=" << n;
        } else if (in_calc_grid()) {
            // A grid process other than 0 ends with the identity in a; a process outside the grid
            // keeps its input.
            EXPECT_TRUE(same(a, identity(n))) << "n=" << n << ": not the identity on a grid process";
        } else {
            EXPECT_TRUE(same(a, a0)) << "n=" << n << ": a changed outside the grid";
        }
    }
}

// Any mode other than 1 (here 2) leaves zeros on every calc-grid process, process 0 included when
// it is in the grid, and changes nothing outside the grid.
TEST(MatInv, OtherModeGivesZero) {
    const int n = 20;
    const full_mat a0 = proc_random_full(n, 77u, 2.0);
    full_mat a = a0;
    matinv(2, n, a);
    if (in_calc_grid()) {
        EXPECT_TRUE(same(a, full_mat(n)));
    } else {
        EXPECT_TRUE(same(a, a0));
    }
}

// On process 0, each kernel and link step prints one grid line per product and one TIME line per
// product or inverse. Every other process prints nothing.
TEST(Kernels, ConsoleLinesOnProcessZeroOnly) {
    const int n = 30;
    const full_mat a = proc_random_full(n, 1u, 2.0);
    const full_mat b = proc_random_full(n, 2u, 2.0);
    full_mat c(n);
    // 0.2 times a random matrix; lin(α, X, β, Y) reads as αX + βY in the reference formulas below.
    full_mat r = lin(0.2, proc_random_full(n, 3u), 0, a);
    full_mat t = proc_random_full(n, 4u);
    int info = 0;

    struct expected {
        int grid, matmult, matinv;
    };
    std::vector<std::pair<line_counts, expected>> seen;

    {
        stdout_capture cap;
        matmult(n, 1.0, a, b, c, info);
        seen.push_back({count_lines(cap.finish()), {1, 1, 0}});
    }
    {
        stdout_capture cap;
        matinv(1, n, c);
        seen.push_back({count_lines(cap.finish()), {0, 0, 1}});
    }
    {
        stdout_capture cap;
        rti_link(a, b, r, t, n);
        // Five products and one inverse; matmult prints a grid line and matinv does not, which
        // gives {5, 5, 1}. rt_link has four products.
        seen.push_back({count_lines(cap.finish()), {5, 5, 1}});
    }
    {
        stdout_capture cap;
        rt_link(a, b, r, t, n);
        seen.push_back({count_lines(cap.finish()), {4, 4, 1}});
    }
    for (std::size_t k = 0; k < seen.size(); ++k) {
        const line_counts& got = seen[k].first;
        // Off process 0, every count must be zero.
        const expected want = my_proc() == 0 ? seen[k].second : expected{0, 0, 0};
        EXPECT_EQ(got.grid, want.grid) << "call " << k;
        EXPECT_EQ(got.matmult, want.matmult) << "call " << k;
        EXPECT_EQ(got.matinv, want.matinv) << "call " << k;
        // Any other line fails the call, on every process.
        EXPECT_EQ(got.other, 0) << "call " << k;
    }
}

TEST(FullLink, AgreesWithSerialFormulas) {
    const int n = 40;
    const full_mat a = proc_random_full(n, 301u, 2.0);
    const full_mat b = proc_random_full(n, 302u, 2.0);
    const full_mat r0 = lin(0.2, proc_random_full(n, 305u), 0, a);
    const full_mat t0 = proc_random_full(n, 306u);
    const full_mat e = identity(n);
    auto prod = [](const full_mat& x, const full_mat& y) { return zgemm_product(1.0, x, y); };

    full_mat r = r0;
    full_mat t = t0;
    rti_link(a, b, r, t, n);
    // rti_link's reference: r becomes (b + r0·a)^-1 (b − r0·a).
    full_mat r_ref = prod(lapack_inverse(lin(1, b, 1, prod(r0, a))), lin(1, b, -1, prod(r0, a)));
    // t becomes t0·a·(I + r), using the new r.
    full_mat t_ref = prod(prod(t0, a), lin(1, e, 1, r_ref));
    const double tol = 1e-10;
    expect_on_root_only(r, t, r_ref, t_ref, r0, t0, tol);

    // Reset, because rti_link changed r and t in place.
    r = r0;
    t = t0;
    rt_link(a, b, r, t, n);
    // rt_link's reference: m = (a(I + r0))^-1, r = b(I − r0)m and t = t0·m.
    full_mat m = lapack_inverse(prod(a, lin(1, e, 1, r0)));
    r_ref = prod(prod(b, lin(1, e, -1, r0)), m);
    t_ref = prod(t0, m);
    expect_on_root_only(r, t, r_ref, t_ref, r0, t0, tol);
}

int main(int argc, char** argv) { return rcwa_test::run_mpi_gtest(argc, argv); }
