// Dense complex matrices and the small routines the rest of the system builds
// on. Matrices are column-major and indexed from 1, as the order lists are, so
// a(i, j) in the code is entry (i, j) of the formula it computes; data() hands
// the storage to BLAS, LAPACK and ScaLAPACK.
#pragma once

#include <algorithm>
#include <complex>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <vector>

namespace rcwa::linalg {

using cplx = std::complex<double>;

// Counts and offsets of matrix entries are 64-bit: n^2 passes 2^31 from
// n = 46,341. Entries of an n by n matrix:
inline std::size_t matrix_entries(int n) {
    return static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
}
// Offset of entry (i, j), 1-based, in column-major storage of leading
// dimension ld.
inline std::size_t entry_offset(int ld, int i, int j) {
    return static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(ld) + static_cast<std::size_t>(i - 1);
}
// The answer of a library's workspace query: the real part of the first
// work entry, truncated; at least 1. The libraries compute it as a 32-bit
// integer, so it fits one (the cap only keeps the conversion defined).
inline int queried_size(cplx cell) {
    const double v = cell.real();
    if (!(v >= 1.0)) return 1;
    return v < std::numeric_limits<int>::max() ? static_cast<int>(v) : std::numeric_limits<int>::max();
}

// n by n double-complex matrix, column-major, leading dimension n.
class full_mat {
public:
    full_mat() = default;
    explicit full_mat(int n) { resize(n); }
    // Resizes to n by n; every entry becomes zero.
    void resize(int n);
    int order() const { return n_; }
    cplx& operator()(int i, int j) { return a_[idx(i, j)]; }
    const cplx& operator()(int i, int j) const { return a_[idx(i, j)]; }
    cplx* data() { return a_.data(); }
    const cplx* data() const { return a_.data(); }

private:
    std::size_t idx(int i, int j) const { return entry_offset(n_, i, j); }
    int n_ = 0;
    std::vector<cplx> a_;
};

// A 2N by 2N matrix whose four N by N blocks are diagonal, held as N by 4:
// column c holds the diagonal of block (1,1), (1,2), (2,1), (2,2) for c = 1..4.
class bd_mat {
public:
    bd_mat() = default;
    explicit bd_mat(int n) { resize(n); }
    void resize(int n) {
        n_ = n < 0 ? 0 : n;
        a_.assign(static_cast<std::size_t>(n_) * 4, cplx(0.0, 0.0));
    }
    int rows() const { return n_; }
    cplx& operator()(int i, int c) { return a_[idx(i, c)]; }
    const cplx& operator()(int i, int c) const { return a_[idx(i, c)]; }
    cplx* data() { return a_.data(); }
    const cplx* data() const { return a_.data(); }

private:
    std::size_t idx(int i, int c) const { return entry_offset(n_, i, c); }
    int n_ = 0;
    std::vector<cplx> a_;
};

// A vector indexed from 1, like every array of the run.
template <class T>
class array1 {
public:
    array1() = default;
    explicit array1(int n, T v = T()) { resize(n, v); }
    void resize(int n, T v = T()) { a_.assign(n < 0 ? 0 : static_cast<std::size_t>(n), v); }
    int size() const { return static_cast<int>(a_.size()); }
    T& operator()(int i) { return a_[static_cast<std::size_t>(i - 1)]; }
    const T& operator()(int i) const { return a_[static_cast<std::size_t>(i - 1)]; }
    T* data() { return a_.data(); }
    const T* data() const { return a_.data(); }

private:
    std::vector<T> a_;
};

// A 2 by 2 complex matrix in column-major order: (1,1), (2,1), (1,2), (2,2).
using mat2 = cplx[4];

// An inverse whose LU factorisation meets an exact zero pivot: the solve would
// only spread infinities and NaNs through the run.
struct singular_matrix : std::runtime_error {
    singular_matrix() : std::runtime_error("singular matrix") {}
};

// ---- entry-wise routines on the leading n by n part --------------------------
// Serial; an output may be one of the inputs (each entry is read before it
// is written).

// z = s1 x + s2 y.
void mat_lincomb(int n, double s1, double s2, const full_mat& x, const full_mat& y, full_mat& z);
// a = v I: v on the diagonal, 0 elsewhere.
void mat_set_diag(int n, full_mat& a, cplx v);
// a = s a.
void mat_scale(int n, full_mat& a, double s);
// dst = src (destination first).
void mat_copy(int n, full_mat& dst, const full_mat& src);

// ---- small and scalar routines ---------------------------------------------------

// c = a b for 2 by 2 matrices; c may be a or b. Not reentrant: the product is
// formed in one static work matrix.
void mul_2x2(const mat2& a, const mat2& b, mat2& c);
// w = the square root of z whose real part is >= 0 and whose imaginary part
// has the sign of s (s = 1 or -1), from the half-angle formulas
// sqrt((|z| + Re z) / 2) and s sqrt((|z| - Re z) / 2), so a real negative z
// gives s i sqrt(-z) rather than the principal branch's choice.
void csqrt_sign(cplx& w, cplx z, double s);
// a (order n, or its leading n by n part) <- a^-1 by LAPACK's LU (ZGETRF,
// ZGETRS) on this process alone. Throws singular_matrix when the
// factorisation meets an exact zero pivot. Cost: about 8/3 n^3 flops.
void matinv_lapack(int n, full_mat& a);
// The phase of z in degrees, in (-180, 180]: 180 atan2(Im z, Re z) / pi.
double phase_deg(cplx z);
// |z| as sqrt(Re^2 + Im^2), written so, without std::abs's scaling: every
// modulus a run writes comes from this one formula.
double c_modulus(cplx z);

}  // namespace rcwa::linalg
