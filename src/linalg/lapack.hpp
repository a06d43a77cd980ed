// The entry points of LAPACK, BLAS, ScaLAPACK/PBLAS and BLACS that the code
// calls, declared here rather than taken from any vendor header. All are the
// Fortran symbols (trailing underscore, arguments by reference) except the
// BLACS C interface (Cblacs_*), which the Debian ScaLAPACK library exports.
#pragma once

#include <complex>
#include <cstddef>

extern "C" {

using rcwa_zcplx = std::complex<double>;

// ---- BLAS / LAPACK (OpenBLAS) ---------------------------------------------------
void zgetrf_(const int* m, const int* n, rcwa_zcplx* a, const int* lda, int* ipiv, int* info);
// Solves with the LU factors and pivots from zgetrf_; trans_len is the hidden Fortran length of
// trans, and grazing_link passes 1.
void zgetrs_(const char* trans, const int* n, const int* nrhs, const rcwa_zcplx* a, const int* lda,
             const int* ipiv, rcwa_zcplx* b, const int* ldb, int* info, std::size_t trans_len);
// Swaps the n entries of x and y, each read with its own stride.
void zswap_(const int* n, rcwa_zcplx* x, const int* incx, rcwa_zcplx* y, const int* incy);
// C = alpha op(A) op(B) + beta C; the two trailing lengths belong to transa and transb in that
// order.
void zgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k,
            const rcwa_zcplx* alpha, const rcwa_zcplx* a, const int* lda, const rcwa_zcplx* b,
            const int* ldb, const rcwa_zcplx* beta, rcwa_zcplx* c, const int* ldc,
            std::size_t transa_len, std::size_t transb_len);
// Eigenvectors of an upper triangular (Schur) matrix, right, left or both as side selects.
void ztrevc3_(const char* side, const char* howmny, const int* select, const int* n, rcwa_zcplx* t,
              const int* ldt, rcwa_zcplx* vl, const int* ldvl, rcwa_zcplx* vr, const int* ldvr,
              const int* mm, int* m, rcwa_zcplx* work, const int* lwork, double* rwork,
              const int* lrwork, int* info, std::size_t side_len, std::size_t howmny_len);
// LAPACK's expert general eigensolver with balancing and condition estimates; the four trailing
// lengths match balanc, jobvl, jobvr and sense.
void zgeevx_(const char* balanc, const char* jobvl, const char* jobvr, const char* sense,
             const int* n, rcwa_zcplx* a, const int* lda, rcwa_zcplx* w, rcwa_zcplx* vl,
             const int* ldvl, rcwa_zcplx* vr, const int* ldvr, int* ilo, int* ihi, double* scale,
             double* abnrm, double* rconde, double* rcondv, rcwa_zcplx* work, const int* lwork,
             double* rwork, int* info, std::size_t, std::size_t, std::size_t, std::size_t);
// Reduces rows and columns ilo to ihi to upper Hessenberg form; the reflectors stay below the
// subdiagonal and their scalars in tau.
void zgehrd_(const int* n, const int* ilo, const int* ihi, rcwa_zcplx* a, const int* lda, rcwa_zcplx* tau,
             rcwa_zcplx* work, const int* lwork, int* info);
// Overwrites zgehrd_'s output with the unitary matrix Q itself.
void zunghr_(const int* n, const int* ilo, const int* ihi, rcwa_zcplx* a, const int* lda,
             const rcwa_zcplx* tau, rcwa_zcplx* work, const int* lwork, int* info);
// QR iteration on a Hessenberg matrix: eigenvalues in w, with the Schur form and vectors when job
// and compz ask for them.
void zhseqr_(const char* job, const char* compz, const int* n, const int* ilo, const int* ihi,
             rcwa_zcplx* h, const int* ldh, rcwa_zcplx* w, rcwa_zcplx* z, const int* ldz,
             rcwa_zcplx* work, const int* lwork, int* info, std::size_t job_len, std::size_t compz_len);
// Eigenvectors of a Hessenberg matrix by inverse iteration; the three trailing lengths belong to
// side, eigsrc and initv.
void zhsein_(const char* side, const char* eigsrc, const char* initv, int* select, const int* n,
             const rcwa_zcplx* h, const int* ldh, rcwa_zcplx* w, rcwa_zcplx* vl, const int* ldvl,
             rcwa_zcplx* vr, const int* ldvr, const int* mm, int* m, rcwa_zcplx* work,
             double* rwork, int* ifaill, int* ifailr, int* info, std::size_t, std::size_t,
             std::size_t);

// ---- OpenBLAS threads ------------------------------------------------------------
void openblas_set_num_threads(int num_threads);
// The thread count that OpenBLAS currently uses.
int openblas_get_num_threads(void);

// ---- ScaLAPACK tools -------------------------------------------------------------
void descinit_(int* desc, const int* m, const int* n, const int* mb, const int* nb,
               const int* irsrc, const int* icsrc, const int* ictxt, const int* lld, int* info);
// How many of n rows (or columns) process iproc holds in a block-cyclic layout: with n = 10, nb =
// 3, two processes and source 0, process 0 holds blocks 1-3 and 7-9, 6 rows, and process 1 holds
// 4.
int numroc_(const int* n, const int* nb, const int* iproc, const int* isrcproc, const int* nprocs);
// Global index of a local one, both 1-based: in the layout above, local row 4 of process 0 is
// global row 7.
int indxl2g_(const int* indxloc, const int* nb, const int* iproc, const int* isrcproc,
             const int* nprocs);

// ---- PBLAS / ScaLAPACK --------------------------------------------------------------
void pzgemr2d_(const int* m, const int* n, const rcwa_zcplx* a, const int* ia, const int* ja,
               const int* desca, rcwa_zcplx* b, const int* ib, const int* jb, const int* descb,
               const int* ictxt);
// Distributed zgemm_; ia, ja and the like give where each submatrix starts inside its distributed
// matrix.
void pzgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k,
             const rcwa_zcplx* alpha, const rcwa_zcplx* a, const int* ia, const int* ja,
             const int* desca, const rcwa_zcplx* b, const int* ib, const int* jb, const int* descb,
             const rcwa_zcplx* beta, rcwa_zcplx* c, const int* ic, const int* jc, const int* descc,
             std::size_t, std::size_t);
// Distributed LU; ipiv holds only this process's share of the pivots.
void pzgetrf_(const int* m, const int* n, rcwa_zcplx* a, const int* ia, const int* ja,
              const int* desca, int* ipiv, int* info);
// Solves with pzgetrf_'s factors; the trailing length belongs to trans.
void pzgetrs_(const char* trans, const int* n, const int* nrhs, const rcwa_zcplx* a, const int* ia,
              const int* ja, const int* desca, const int* ipiv, rcwa_zcplx* b, const int* ib,
              const int* jb, const int* descb, int* info, std::size_t);
// Distributed counterpart of zgehrd_, with its reflectors spread in the same way.
void pzgehrd_(const int* n, const int* ilo, const int* ihi, rcwa_zcplx* a, const int* ia,
              const int* ja, const int* desca, rcwa_zcplx* tau, rcwa_zcplx* work, const int* lwork,
              int* info);
// Applies pzgehrd_'s Q, or its adjoint, to C without ever forming Q.
void pzunmhr_(const char* side, const char* trans, const int* m, const int* n, const int* ilo,
              const int* ihi, const rcwa_zcplx* a, const int* ia, const int* ja, const int* desca,
              const rcwa_zcplx* tau, rcwa_zcplx* c, const int* ic, const int* jc, const int* descc,
              rcwa_zcplx* work, const int* lwork, int* info, std::size_t, std::size_t);
// Distributed Hessenberg QR; wantt and wantz are integer flags, and it has no hidden lengths
// because it takes no character arguments.
void pzlahqr_(const int* wantt, const int* wantz, const int* n, const int* ilo, const int* ihi,
              rcwa_zcplx* a, const int* desca, rcwa_zcplx* w, const int* iloz, const int* ihiz,
              rcwa_zcplx* z, const int* descz, rcwa_zcplx* work, const int* lwork, int* iwork,
              const int* ilwork, int* info);

// ---- BLACS (C interface) ------------------------------------------------------------
void Cblacs_pinfo(int* mypnum, int* nprocs);
// Used by process_info_setup only when BLACS_PINFO reports no processes.
void Cblacs_setup(int* mypnum, int* nprocs);
// With what = 0 it gives the system context, which system_context reads.
void Cblacs_get(int icontxt, int what, int* val);
// make_grid passes code 15 here to make a grid's sums repeatable.
void Cblacs_set(int icontxt, int what, const int* val);
// Overwrites icontxt with the new grid's handle, which is negative on processes left out of it.
void Cblacs_gridinit(int* icontxt, const char* order, int nprow, int npcol);
// This process's row and column, and the grid's shape.
void Cblacs_gridinfo(int icontxt, int* nprow, int* npcol, int* myrow, int* mycol);
// Waits for every process in scope of the grid.
void Cblacs_barrier(int icontxt, const char* scope);
// Releases a grid that this process belongs to.
void Cblacs_gridexit(int icontxt);
// A nonzero notdone releases BLACS but keeps MPI running, which release_blacs needs.
void Cblacs_exit(int notdone);

}  // extern "C"
