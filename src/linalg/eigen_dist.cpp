// The collective eigen-decompositions. Both follow the grid rules of the
// collective kernels: grids built from the system context at every call, the
// full matrices on process 0 described as one block on a 1 by 1 grid,
// PZGEMR2D between that and the block-cyclic calculation grid, and every grid
// freed before returning. Processes outside the calculation grid take part in
// the grid creations and frees only. With one process eigen_dist still builds
// and frees its grids but computes with LAPACK on process 0's own matrices;
// in the one-host mode (parallel/processes.hpp) it builds no grid and process 0 alone
// computes so, while the others sleep.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "linalg/distributed.hpp"
#include "linalg/eigen_dist.hpp"
#include "linalg/eigen_serial.hpp"
#include "linalg/grid.hpp"
#include "linalg/lapack.hpp"
#include "linalg/timing.hpp"
#include "parallel/processes.hpp"
#include "platform/platform.hpp"
#include "textio/free_writer.hpp"

namespace rcwa::linalg {

using namespace grid;

namespace {

constexpr int min_qr_block = 6;

double cabs1(cplx z) { return std::fabs(z.real()) + std::fabs(z.imag()); }

// The eigenvector step below takes two diagonal entries of T as one
// eigenvalue when they differ by less than smin = ulp |T(k,k)|, and then
// divides by smin: a coupling T(j,k) far above smin makes column k a copy of
// column j. Such couplings are rounding, not physics: the factors of M hold
// entries of order kt^2 while M is of order k0^2 kt^2, so M's rounding
// outgrows ulp |lambda| by up to (kt/k0)^2, 1e8 and more far below the
// wavelength, and eigenvalues that symmetry makes equal (TE and TM of one
// order in a film, mirror orders) would leave equal columns in the mode
// matrices, which the link steps cannot invert. For such a column k the
// equal rows take no part of the vector (an equal eigenvalue may add any
// multiple of their vectors): T(j,k) is moved by the rounding-sized amount
// that makes row j hold with x(j) = 0. Columns in order, since column k's
// vector reads the columns before it. Columns without such a coupling keep
// T as it is.
constexpr double degenerate_growth = 1e3;

void free_equal_eigenvalues(int n, cplx* t) {
    const std::size_t nn = static_cast<std::size_t>(n);
    auto at = [t, nn](int i, int j) -> cplx& {
        return t[static_cast<std::size_t>(j - 1) * nn + static_cast<std::size_t>(i - 1)];
    };
    const double ulp = std::numeric_limits<double>::epsilon();
    const double smlnum = std::numeric_limits<double>::min() * (n / ulp);
    std::vector<cplx> x;
    for (int k = 2; k <= n; ++k) {
        const cplx lam = at(k, k);
        const double smin = std::max(ulp * cabs1(lam), smlnum);
        bool copy = false;
        for (int j = 1; j < k && !copy; ++j)
            copy = cabs1(at(j, j) - lam) < smin && cabs1(at(j, k)) > degenerate_growth * smin;
        if (!copy) continue;
        // Back substitution for the vector x of T with x(k) = 1.
        x.assign(static_cast<std::size_t>(k), cplx(0.0, 0.0));
        x[static_cast<std::size_t>(k - 1)] = cplx(1.0, 0.0);
        for (int i = k - 1; i >= 1; --i) {
            cplx sum(0.0, 0.0);
            for (int l = i + 1; l <= k; ++l) sum += at(i, l) * x[static_cast<std::size_t>(l - 1)];
            const cplx d = at(i, i) - lam;
            if (cabs1(d) < smin) at(i, k) -= sum;
            else x[static_cast<std::size_t>(i - 1)] = -sum / d;
        }
    }
}

// Eigenvectors of the upper triangular Schur form t, multiplied by the Schur
// vectors already in vr, and in vl if it has order n (else vl is not touched
// and no left vectors are computed): eigenvectors of the original matrix, each
// scaled so that its largest |Re|+|Im| is 1. ZTREVC3 computes each side on its
// own, so the right vectors do not depend on the left being wanted. The blocked
// ZTREVC3 gives the same vectors as ZTREVC in about half the time; this serial
// step on process 0 is a large share of a grating layer.
void schur_eigenvectors(int n, cplx* t, full_mat& vl, full_mat& vr, int& status) {
    free_equal_eigenvalues(n, t);
    const bool left = vl.order() == n;
    const char* side = left ? "B" : "R";
    cplx vl_unused(0.0, 0.0);
    cplx* vl_data = left ? vl.data() : &vl_unused;
    const int ldvl = left ? n : 1;
    const int select = 0;  // not referenced with howmny "B"
    int m = 0;
    int lwork = -1, lrwork = -1;
    cplx wquery(0.0, 0.0);
    double rquery = 0.0;
    ztrevc3_(side, "B", &select, &n, t, &n, vl_data, &ldvl, vr.data(), &n, &n, &m, &wquery, &lwork, &rquery,
             &lrwork, &status, 1, 1);
    lwork = std::max(2 * n, queried_size(wquery));
    lrwork = std::max(n, queried_size(cplx(rquery, 0.0)));
    std::vector<cplx> work(static_cast<std::size_t>(std::max(1, lwork)));
    std::vector<double> rwork(static_cast<std::size_t>(std::max(1, lrwork)));
    ztrevc3_(side, "B", &select, &n, t, &n, vl_data, &ldvl, vr.data(), &n, &n, &m, work.data(), &lwork,
             rwork.data(), &lrwork, &status, 1, 1);
}

// One process: the same steps on process 0's own copy of a with LAPACK, whose
// multishift QR (ZHSEQR) is much faster than the grid's unblocked one, and
// with no copies between the full matrices and a 1 by 1 grid. The Schur form
// is not unique, so the eigenvalues may come in another order than from the
// grid; column k of eig_vl and eig_vr still belongs to eig_val(k).
void single_process_eigen(int n, const full_mat& a, array1<cplx>& eig_val, full_mat& eig_vl, full_mat& eig_vr,
                          int& info) {
    int status = 0;
    auto keep = [&info, &status]() {
        if (info == 0) info = status;
    };
    info = 0;
    if (eig_val.size() != n) eig_val.resize(n);
    if (eig_vl.order() != 0 && eig_vl.order() != n) eig_vl.resize(n);
    if (eig_vr.order() != n) eig_vr.resize(n);

    const std::size_t entries = matrix_entries(n);
    std::vector<cplx> t(a.data(), a.data() + entries);  // a itself stays as it is
    std::vector<cplx> tau(static_cast<std::size_t>(n));
    const int one = 1;
    const int query = -1;
    cplx cell(0.0, 0.0);
    std::vector<cplx> work;

    // a = Q*H*Q^H
    zgehrd_(&n, &one, &n, t.data(), &n, tau.data(), &cell, &query, &status);
    keep();
    int lwork = queried_size(cell);
    work.assign(static_cast<std::size_t>(lwork), cplx(0.0, 0.0));
    zgehrd_(&n, &one, &n, t.data(), &n, tau.data(), work.data(), &lwork, &status);
    keep();
    work = {};

    // Q, built in eig_vr, where the Schur vectors are wanted next.
    std::copy(t.begin(), t.end(), eig_vr.data());
    cell = cplx(0.0, 0.0);
    zunghr_(&n, &one, &n, eig_vr.data(), &n, tau.data(), &cell, &query, &status);
    keep();
    lwork = queried_size(cell);
    work.assign(static_cast<std::size_t>(lwork), cplx(0.0, 0.0));
    zunghr_(&n, &one, &n, eig_vr.data(), &n, tau.data(), work.data(), &lwork, &status);
    keep();
    work = {};

    // The reflector vectors below the first subdiagonal go; H remains.
    for (int j = 1; j <= n; ++j)
        for (int i = j + 2; i <= n; ++i)
            t[entry_offset(n, i, j)] = cplx(0.0, 0.0);

    // Schur form T in t, Schur vectors Q*Z in eig_vr, eigenvalues in the
    // order of T's diagonal.
    cell = cplx(0.0, 0.0);
    zhseqr_("S", "V", &n, &one, &n, t.data(), &n, eig_val.data(), eig_vr.data(), &n, &cell, &query, &status, 1,
            1);
    keep();
    lwork = queried_size(cell);
    work.assign(static_cast<std::size_t>(lwork), cplx(0.0, 0.0));
    zhseqr_("S", "V", &n, &one, &n, t.data(), &n, eig_val.data(), eig_vr.data(), &n, work.data(), &lwork,
            &status, 1, 1);
    keep();
    work = {};

    // Eigenvectors of T, multiplied by the Schur vectors: eigenvectors of a,
    // each scaled so its largest |Re|+|Im| is 1.
    if (eig_vl.order() == n) std::copy(eig_vr.data(), eig_vr.data() + entries, eig_vl.data());
    schur_eigenvectors(n, t.data(), eig_vl, eig_vr, status);
    keep();
}

void grid_eigen(int n, int nb, const full_mat& a, array1<cplx>& eig_val, full_mat& eig_vl, full_mat& eig_vr,
                int& info, int my_proc, int nprocs);

}  // namespace

void eigen_dist(int n, int nb, double q_shift, const full_mat& a, array1<cplx>& eig_val,
                array1<cplx>& gam, full_mat& eig_vl, full_mat& eig_vr, int& info, double g_unit) {
    if (n < 1) return;  // every process sees the same n: nothing to do anywhere
    int my_proc = 0;
    int nprocs = 0;
    parallel::process_info(my_proc, nprocs);
    if (parallel::kernels_on_root()) {
        // Every process ends with process 0's status, so that all can act
        // on it alike.
        if (my_proc == 0) single_process_eigen(n, a, eig_val, eig_vl, eig_vr, info);
        parallel::kernel_done(my_proc, &info);
    } else {
        grid_eigen(n, nb, a, eig_val, eig_vl, eig_vr, info, my_proc, nprocs);
    }

    // Every process forms gam from its own eig_val; only process 0's means
    // anything.
    if (gam.size() < n) gam.resize(n);
    const int have = std::min(n, eig_val.size());
    for (int k = 1; k <= have; ++k) gam(k) = gam_rule_a(eig_val(k), q_shift, g_unit);
}

namespace {

// a = Q*H*Q^H on the calculation grid: H in a_loc, Q in z_loc.
void hessenberg_form(int n, const local_shape& p, const desc_t& desc_a, std::vector<cplx>& a_loc,
                     std::vector<cplx>& z_loc, std::vector<cplx>& tau, int& status, const auto& keep) {
    const int one = 1;
    const int query = -1;
    cplx cell(0.0, 0.0);
    std::vector<cplx> work;

    // a = Q*H*Q^H
    pzgehrd_(&n, &one, &n, a_loc.data(), &one, &one, desc_a.data(), tau.data(), &cell, &query, &status);
    keep();
    int lwork = queried_size(cell);
    work.assign(static_cast<std::size_t>(lwork), cplx(0.0, 0.0));
    pzgehrd_(&n, &one, &n, a_loc.data(), &one, &one, desc_a.data(), tau.data(), work.data(), &lwork, &status);
    keep();
    work = {};

    // z_loc = I*Q
    for (int j = 1; j <= p.nq; ++j) {
        const int gj = p.global_col(j);
        for (int i = 1; i <= p.mp; ++i)
            p.at(z_loc, i, j) = (p.global_row(i) == gj) ? cplx(1.0, 0.0) : cplx(0.0, 0.0);
    }
    cell = cplx(0.0, 0.0);
    pzunmhr_("R", "N", &n, &n, &one, &n, a_loc.data(), &one, &one, desc_a.data(), tau.data(), z_loc.data(),
             &one, &one, desc_a.data(), &cell, &query, &status, 1, 1);
    keep();
    lwork = queried_size(cell);
    work.assign(static_cast<std::size_t>(lwork), cplx(0.0, 0.0));
    pzunmhr_("R", "N", &n, &n, &one, &n, a_loc.data(), &one, &one, desc_a.data(), tau.data(), z_loc.data(),
             &one, &one, desc_a.data(), work.data(), &lwork, &status, 1, 1);
    keep();
    work = {};

    // The reflector vectors below the first subdiagonal go; H remains.
    for (int j = 1; j <= p.nq; ++j) {
        const int gj = p.global_col(j);
        for (int i = 1; i <= p.mp; ++i) {
            if (p.global_row(i) >= gj + 2) p.at(a_loc, i, j) = cplx(0.0, 0.0);
        }
    }
}

// Schur form T in a_loc, Schur vectors Q*Z in z_loc, eigenvalues in
// w_schur in the order of T's diagonal.
void schur_form(int n, const desc_t& desc_a, std::vector<cplx>& a_loc, std::vector<cplx>& z_loc,
                std::vector<cplx>& w_schur, int& status, const auto& keep) {
    const int one = 1;
    const int query = -1;
    const int wantt = 1;  // Fortran LOGICAL true
    const int wantz = 1;
    int iwork_cell = 0;
    cplx cell(0.0, 0.0);
    pzlahqr_(&wantt, &wantz, &n, &one, &n, a_loc.data(), desc_a.data(), w_schur.data(), &one, &n,
             z_loc.data(), desc_a.data(), &cell, &query, &iwork_cell, &one, &status);
    keep();
    int lwork = queried_size(cell);
    std::vector<cplx> work(static_cast<std::size_t>(lwork), cplx(0.0, 0.0));
    pzlahqr_(&wantt, &wantz, &n, &one, &n, a_loc.data(), desc_a.data(), w_schur.data(), &one, &n,
             z_loc.data(), desc_a.data(), work.data(), &lwork, &iwork_cell, &one, &status);
    keep();
}

// Process 0 gathers T and Q*Z and forms eig_val, eig_vl and eig_vr from
// them; elsewhere one-entry placeholders that the gathers do not write.
void eigenvectors_on_root(int n, int my_proc, int calc_grid, const desc_t& desc_a, const desc_t& desc_a0,
                          std::vector<cplx>& a_loc, std::vector<cplx>& z_loc, const std::vector<cplx>& w_schur,
                          array1<cplx>& eig_val, full_mat& eig_vl, full_mat& eig_vr, int& status,
                          const auto& keep) {
    const std::size_t full_entries = my_proc == 0 ? matrix_entries(n) : 1;
    std::vector<cplx> z_full(full_entries);
    std::vector<cplx> t_full(full_entries);
    redistribute(n, z_loc.data(), desc_a, z_full.data(), desc_a0, calc_grid);
    redistribute(n, a_loc.data(), desc_a, t_full.data(), desc_a0, calc_grid);

    if (my_proc == 0) {
        if (eig_val.size() != n) eig_val.resize(n);
        if (eig_vl.order() != 0 && eig_vl.order() != n) eig_vl.resize(n);
        if (eig_vr.order() != n) eig_vr.resize(n);
        if (eig_vl.order() == n) std::copy(z_full.begin(), z_full.end(), eig_vl.data());
        std::copy(z_full.begin(), z_full.end(), eig_vr.data());
        // Eigenvectors of T, multiplied by the Schur vectors: eigenvectors
        // of a, each scaled so its largest |Re|+|Im| is 1.
        schur_eigenvectors(n, t_full.data(), eig_vl, eig_vr, status);
        keep();
        for (int k = 1; k <= n; ++k) eig_val(k) = w_schur[static_cast<std::size_t>(k - 1)];
    }
}

// eigen_dist on the ScaLAPACK grids.
void grid_eigen(int n, int nb, const full_mat& a, array1<cplx>& eig_val, full_mat& eig_vl, full_mat& eig_vr,
                int& info, int my_proc, int nprocs) {
    const int sys_ctxt = system_context();

    // Created and never used, so that every collective kernel builds the same
    // sequence of grids.
    const int line_grid = make_grid(sys_ctxt, "Row-major", nprocs, 1);
    const kernel_grids grids(sys_ctxt, nprocs);
    const int calc_grid = grids.calc;
    const int root_grid = grids.root;

    if (calc_grid >= 0 && grids.nprow * grids.npcol == 1) {
        single_process_eigen(n, a, eig_val, eig_vl, eig_vr, info);
    } else if (calc_grid >= 0) {
        // PZLAHQR refuses blocks of fewer than 5 rows and then leaves the
        // Hessenberg matrix as it is, which the eigenvector step would take
        // for a Schur form: smaller block sizes are raised to 6.
        const local_shape p(n, std::max(nb, min_qr_block), calc_grid);
        // The first failing step's status is kept, so that a later success
        // cannot hide it; with no failure this is the last step's status.
        int status = 0;
        auto keep = [&info, &status]() {
            if (info == 0) info = status;
        };
        info = 0;
        desc_t desc_a0{};
        full_descriptor(desc_a0, n, my_proc, root_grid, status);
        keep();
        desc_t desc_a{};
        dist_descriptor(desc_a, n, p, calc_grid, status);
        keep();

        std::vector<cplx> a_loc(p.entries());
        std::vector<cplx> z_loc(p.entries());
        std::vector<cplx> tau(static_cast<std::size_t>(n));
        std::vector<cplx> w_schur(static_cast<std::size_t>(n));
        redistribute(n, a.data(), desc_a0, a_loc.data(), desc_a, calc_grid);

        hessenberg_form(n, p, desc_a, a_loc, z_loc, tau, status, keep);
        schur_form(n, desc_a, a_loc, z_loc, w_schur, status, keep);
        eigenvectors_on_root(n, my_proc, calc_grid, desc_a, desc_a0, a_loc, z_loc, w_schur, eig_val, eig_vl,
                             eig_vr, status, keep);
    }

    grids.free();
    free_grid(line_grid);
}

}  // namespace

}  // namespace rcwa::linalg
