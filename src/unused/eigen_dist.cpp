/*
 * Computes eigenvalues and right eigenvectors of a general complex matrix on a process grid. The
 * matrix is scattered from the root and reduced to Hessenberg form in parallel. It is then
 * gathered back so that the root alone runs inverse iteration (ZHSEIN), and the eigenvectors are
 * scattered again to be multiplied by the Hessenberg reflectors before a final gather. The
 * reflectors left in a_loc and tau by the reduction must stay untouched until that
 * back-transformation; each eigenvalue then gives one gam entry through gam_rule_b with the shift.
 */
#include "unused/eigen_dist.hpp"

#include <algorithm>
#include <vector>

#include "linalg/distributed.hpp"
#include "linalg/grid.hpp"
#include "linalg/lapack.hpp"
#include "linalg/timing.hpp"
#include "platform/platform.hpp"
#include "textio/free_writer.hpp"
#include "unused/dense.hpp"
#include "unused/eigen_serial.hpp"

namespace rcwa::linalg {

using namespace grid;

namespace {

// Failures are only printed, as one free-format line with its leading blank; the caller gets no
// status back.
void report_eigen_error() {
    textio::free_line line;
    line << "error during eigenroutine";
    platform::console_line(line.str());
}

}  // namespace

void eigen_hsein(int n, full_mat& a, double q_shift, array1<cplx>& gam, array1<cplx>& eig_val,
                 full_mat& eig_vr) {
    // An empty or negative order returns with every argument unchanged.
    if (n < 1) return;
    if (eig_vr.order() != n) eig_vr.resize(n);
    // eig_vr gets ones on its diagonal before its first scatter, which the workspace query of the
    // back-transformation then reads.
    mat_set_diag(n, eig_vr, cplx(1.0, 0.0));

    int my_proc = 0;
    int nprocs = 0;
    process_info_setup(my_proc, nprocs);
    const int sys_ctxt = system_context();
    const kernel_grids grids(sys_ctxt, nprocs);
    const int calc_grid = grids.calc;
    const int root_grid = grids.root;
    const int nb = block_size(n);

    // Processes outside the calculation grid skip all work and only free the grids.
    if (calc_grid >= 0) {
        int status = 0;
        const local_shape p(n, nb, calc_grid);
        desc_t desc_a0{};
        desc_t desc_v0{};
        full_descriptor(desc_a0, n, my_proc, root_grid, status);
        full_descriptor(desc_v0, n, my_proc, root_grid, status);
        desc_t desc_a{};
        desc_t desc_v{};
        dist_descriptor(desc_a, n, p, calc_grid, status);
        dist_descriptor(desc_v, n, p, calc_grid, status);
        std::vector<cplx> a_loc(p.entries());
        std::vector<cplx> v_loc(p.entries());
        std::vector<cplx> tau(static_cast<std::size_t>(n));

        // Only the root holds the full matrix, so only it is sized to n.
        if (my_proc == 0 && a.order() != n) a.resize(n);
        redistribute(n, a.data(), desc_a0, a_loc.data(), desc_a, calc_grid);
        redistribute(n, eig_vr.data(), desc_v0, v_loc.data(), desc_v, calc_grid);

        const int one = 1;
        // One work array of 4n^2 entries serves every step (ZHSEIN takes n^2
        // of it); for very small n that is below what the library needs, so
        // it is grown to the library's own answer there. The length passed
        // to ScaLAPACK is capped at what a 32-bit integer holds.
        const int query = -1;
        cplx cell(0.0, 0.0);
        // For n = 10 this is 400 entries; each query returns its own need in cell, and the larger
        // of the two lengths wins.
        std::size_t work_entries = 4 * matrix_entries(n);
        pzgehrd_(&n, &one, &n, a_loc.data(), &one, &one, desc_a.data(), tau.data(), &cell, &query, &status);
        work_entries = std::max<std::size_t>(work_entries, queried_size(cell));
        cell = cplx(0.0, 0.0);
        pzunmhr_("L", "N", &n, &n, &one, &n, a_loc.data(), &one, &one, desc_a.data(), tau.data(), v_loc.data(),
                 &one, &one, desc_v.data(), &cell, &query, &status, 1, 1);
        work_entries = std::max<std::size_t>(work_entries, queried_size(cell));
        std::vector<cplx> work(work_entries);
        const int lwork = library_count(work_entries);

        time_stamp start{};
        if (my_proc == 0) start = take_stamp();
        pzgehrd_(&n, &one, &n, a_loc.data(), &one, &one, desc_a.data(), tau.data(), work.data(), &lwork, &status);
        if (my_proc == 0) {
            platform::console_line(timing_line_since("TIME for Hessenberg effi: ", start));
            start = take_stamp();
        }

        // a becomes the Hessenberg matrix, the reflector vectors below its
        // first subdiagonal (inverse iteration reads the Hessenberg part only).
        redistribute(n, a_loc.data(), desc_a, a.data(), desc_a0, calc_grid);

        // ZHSEIN's status is kept apart because status is overwritten by every later library call.
        int hsein_status = 0;
        if (my_proc == 0) {
            // Every entry of select is set, so a vector is sought for each eigenvalue; vl is a
            // one-entry dummy because only right vectors are asked for.
            std::vector<int> select(static_cast<std::size_t>(n), 1);
            if (eig_val.size() < n) eig_val.resize(n);
            std::vector<cplx> vl(1);
            std::vector<double> rwork(2 * static_cast<std::size_t>(n));
            std::vector<int> ifaill(static_cast<std::size_t>(n));
            std::vector<int> ifailr(static_cast<std::size_t>(n));
            int m = 0;
            zhsein_("R", "N", "N", select.data(), &n, a.data(), &n, eig_val.data(), vl.data(), &n,
                    eig_vr.data(), &n, &n, &m, work.data(), rwork.data(), ifaill.data(), ifailr.data(),
                    &hsein_status, 1, 1, 1);
        }

        redistribute(n, eig_vr.data(), desc_v0, v_loc.data(), desc_v, calc_grid);
        // Applies Q from the reflectors in a_loc and tau, turning eigenvectors of the Hessenberg
        // matrix into eigenvectors of the original.
        pzunmhr_("L", "N", &n, &n, &one, &n, a_loc.data(), &one, &one, desc_a.data(), tau.data(), v_loc.data(),
                 &one, &one, desc_v.data(), work.data(), &lwork, &status, 1, 1);
        redistribute(n, v_loc.data(), desc_v, eig_vr.data(), desc_v0, calc_grid);

        if (my_proc == 0) platform::console_line(timing_line_since("TIME for Schur: ", start));
        work = {};

        // Eigenvectors that inverse iteration could not converge are a
        // failure too, not only a failed back-transformation.
        if (status != 0 || hsein_status != 0) report_eigen_error();

        if (gam.size() < n) gam.resize(n);
        const int have = std::min(n, eig_val.size());
        // gam is filled only up to the length eig_val has.
        for (int k = 1; k <= have; ++k) gam(k) = gam_rule_b(eig_val(k), q_shift);
    }

    // Runs on every process, including those that skipped the calculation.
    grids.free();
}

}  // namespace rcwa::linalg
