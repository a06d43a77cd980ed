// Serial eigen solvers (LAPACK's ZGEEVX), propagation-constant rule B and the
// routines that reorder eigenpair lists, none of which a run calls: kept,
// built and tested apart from the run's linalg/eigen_serial. Every reordering
// moves an eigenvalue together with its eigenvector column (and its gam entry).
#include "unused/eigen_serial.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "linalg/constants.hpp"
#include "linalg/eigen_serial.hpp"
#include "linalg/lapack.hpp"
#include "platform/platform.hpp"
#include "textio/free_writer.hpp"
#include "unused/dense.hpp"

namespace rcwa::linalg {

namespace {

// Only prints the fixed message; each caller carries on afterwards with whatever eig_val and
// eig_vr hold.
void report_eigen_error() {
    textio::free_line line;
    line << "error during eigenroutine";
    platform::console_line(line.str());
}

// Address of entry (1, j). swap_columns and the vec_copy calls treat the n entries from here at
// unit stride as column j, so they rely on a column being stored contiguously.
cplx* column(full_mat& a, int j) { return &a(1, j); }

void swap_columns(int n, full_mat& a, int j, int k) {
    const int one = 1;
    zswap_(&n, column(a, j), &one, column(a, k), &one);
}

// ZGEEVX with the four options balanc, jobvl, jobvr, sense taken from one
// literal; right eigenvectors only; a work array of work_entries.
int run_geevx(const char* options, int n, full_mat& a, array1<cplx>& eig_val, full_mat& eig_vr,
              std::size_t work_entries) {
    // The outputs grow when shorter than n but never shrink. a keeps its own order, which sets
    // lda, so a may be larger than n.
    if (eig_val.size() < n) eig_val.resize(n);
    if (eig_vr.order() < n) eig_vr.resize(n);
    const int lda = std::max(1, a.order());
    const int ldvr = std::max(1, eig_vr.order());
    const int ldvl = std::max(1, n);
    // Every buffer gets at least one entry, so n = 0 still passes real pointers and leading
    // dimensions of at least 1.
    const std::size_t nn = static_cast<std::size_t>(std::max(1, n));
    std::vector<cplx> vl(nn * nn);
    std::vector<double> scale(nn);
    std::vector<double> rconde(nn);
    std::vector<double> rcondv(nn);
    std::vector<cplx> work(std::max<std::size_t>(1, work_entries));
    std::vector<double> rwork(2 * nn);
    int ilo = 0;
    int ihi = 0;
    double abnrm = 0.0;
    int info = 0;
    const int lwork = library_count(work.size());
    // The four trailing 1s are the hidden lengths of the four one-character options, as the usual
    // Fortran calling convention requires.
    zgeevx_(&options[0], &options[1], &options[2], &options[3], &n, a.data(), &lda, eig_val.data(),
            vl.data(), &ldvl, eig_vr.data(), &ldvr, &ilo, &ihi, scale.data(), &abnrm, rconde.data(),
            rcondv.data(), work.data(), &lwork, rwork.data(), &info, 1, 1, 1, 1);
    // LAPACK's info: 0 on success, negative for a bad argument, positive when the QR iteration did
    // not converge.
    return info;
}

// Applies rule to eig_val(1..n) entry by entry; gam grows to n when shorter. A lambda passed here
// must not capture, so that it converts to the function pointer.
void fill_gam(int n, const array1<cplx>& eig_val, double q_shift, array1<cplx>& gam,
              cplx (*rule)(cplx, double)) {
    if (gam.size() < n) gam.resize(n);
    for (int k = 1; k <= n; ++k) gam(k) = rule(eig_val(k), q_shift);
}

// Centre-out position of the k-th entry of a sorted list of n.
int centre_out(int n, int k) {
    // Example n = 5 (h = 2): k = 1..5 go to 3, 2, 4, 1, 5; n = 4 gives 3, 2, 4, 1. The first entry
    // lands at h + 1, and later ones alternate left and right of it.
    const int h = n / 2;
    return (k % 2 == 1) ? h + k / 2 + 1 : h - k / 2 + 1;
}

}  // namespace

// ---- gam rules ------------------------------------------------------------------

cplx gam_rule_b(cplx eig_val, double q_shift) {
    cplx w;
    csqrt_sign(w, cplx(eig_val.real() + q_shift * q_shift, eig_val.imag()), -1.0);
    // Multiplying w = a + bi by i gives -b + ai.
    cplx g(-w.imag(), w.real());
    // A g near zero is replaced, so g is never returned as (0, 0).
    if (std::abs(g.real()) <= tiny && std::abs(g.imag()) <= tiny) g = cplx(tiny_single, 0.0);
    return g;
}

// ---- solvers ------------------------------------------------------------------------

void eigen_geevx_bal(int n, full_mat& a, double q_shift, array1<cplx>& gam, array1<cplx>& eig_val,
                     full_mat& eig_vr) {
    // Options B, N, V, N: balancing, right eigenvectors only, no condition numbers; workspace
    // matrix_entries(n) + 4n. After a failure, gam is still filled by rule A from whatever eig_val
    // holds.
    if (run_geevx("BNVN", n, a, eig_val, eig_vr, matrix_entries(n) + 4 * static_cast<std::size_t>(n)) != 0)
        report_eigen_error();
    fill_gam(n, eig_val, q_shift, gam, [](cplx v, double q) { return gam_rule_a(v, q); });
}

void eigen_geevx(int n, full_mat& a, double q_shift, array1<cplx>& gam, array1<cplx>& eig_val,
                 full_mat& eig_vr) {
    // No balancing and a 3n workspace; gam follows rule B rather than rule A.
    if (run_geevx("NNVN", n, a, eig_val, eig_vr, 3 * static_cast<std::size_t>(n)) != 0) report_eigen_error();
    fill_gam(n, eig_val, q_shift, gam, gam_rule_b);
}

void eigen_geevx_sort(int n, full_mat& a, array1<cplx>& eig_val, full_mat& eig_vr) {
    run_geevx("NNVN", n, a, eig_val, eig_vr, 3 * static_cast<std::size_t>(n));  // the status is not looked at
    eigen_sort(n, eig_val, eig_vr);
}

// Column j is a v_j - lambda_j v_j, which is zero for an exact pair. res must already be at least
// n by n, since it is not resized; the cost is n^3 complex multiply-adds.
void eigen_residual(int n, const full_mat& a, const full_mat& eig_vr, const array1<cplx>& eig_val,
                    full_mat& res) {
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= n; ++i) {
            cplx r = -eig_vr(i, j) * eig_val(j);
            for (int k = 1; k <= n; ++k) r += a(i, k) * eig_vr(k, j);
            res(i, j) = r;
        }
    }
}

// ---- ordering -------------------------------------------------------------------------

void sort_index(int m, const array1<double>& x, array1<double>& sorted, array1<int>& perm) {
    // Insertion sort, O(m^2). Example x = (3, 1, 2): after i = 2, sorted = (1, 3) and perm = (2,
    // 1); after i = 3, sorted = (1, 2, 3) and perm = (2, 3, 1). sorted and perm grow to m when
    // shorter.
    if (m < 1) return;
    if (sorted.size() < m) sorted.resize(m);
    if (perm.size() < m) perm.resize(m);
    sorted(1) = x(1);
    perm(1) = 1;
    for (int i = 2; i <= m; ++i) {
        // First entry strictly greater: equal keys keep their order, and a NaN
        // on either side never compares greater.
        int pos = i;
        for (int j = 1; j < i; ++j) {
            if (sorted(j) > x(i)) {
                pos = j;
                break;
            }
        }
        for (int j = i; j > pos; --j) {
            sorted(j) = sorted(j - 1);
            perm(j) = perm(j - 1);
        }
        sorted(pos) = x(i);
        perm(pos) = i;
    }
}

void eigen_permute(int n, array1<cplx>& eig_val, full_mat& eig_vr, const array1<int>& perm) {
    if (n < 1) return;
    // Both lists are copied first, because the gather reads entries that earlier steps of the loop
    // have already overwritten. perm must hold each of 1..n once, or one eigenpair is doubled and
    // another lost.
    const array1<cplx> val_copy = eig_val;
    const full_mat vec_copy_ = eig_vr;
    for (int j = 1; j <= n; ++j) {
        const int p = perm(j);
        eig_val(j) = val_copy(p);
        for (int i = 1; i <= n; ++i) eig_vr(i, j) = vec_copy_(i, p);
    }
}

void eigen_sort(int n, array1<cplx>& eig_val, full_mat& eig_vr) {
    if (n < 1) return;
    array1<double> key(n);
    array1<int> perm(n);
    int n_cplx = 0;
    int n_real = 0;
    // Entries with a clear imaginary part (or a NaN one) fill positions 1.. in input order, keyed
    // by im. The rest fill from n downwards in reverse input order, keyed by re. Example (1, 2i,
    // 3, -i): perm = (2, 4, 3, 1), keys (2, -1, 3, 1).
    for (int k = 1; k <= n; ++k) {
        const double im = eig_val(k).imag();
        if (std::abs(im) > tiny || std::isnan(im)) {
            ++n_cplx;
            key(n_cplx) = im;
            perm(n_cplx) = k;
        } else {
            ++n_real;
            key(n - n_real + 1) = eig_val(k).real();
            perm(n - n_real + 1) = k;
        }
    }
    // After this gather, key(j) belongs to the new position j, which the two sorts below rely on.
    eigen_permute(n, eig_val, eig_vr, perm);

    // Both groups sorted by their keys; one permutation applies both orders.
    array1<double> sorted(n);
    array1<int> order(n);
    for (int j = 1; j <= n; ++j) perm(j) = j;
    // Continuing the example: complex keys (2, -1) and real keys (3, 1) each sort ascending,
    // giving (-i, 2i, 1, 3). sorted is only scratch here.
    if (n_cplx > 0) {
        array1<double> k1(n_cplx);
        for (int j = 1; j <= n_cplx; ++j) k1(j) = key(j);
        sort_index(n_cplx, k1, sorted, order);
        for (int j = 1; j <= n_cplx; ++j) perm(j) = order(j);
    }
    if (n_real > 0) {
        array1<double> k2(n_real);
        for (int j = 1; j <= n_real; ++j) k2(j) = key(n_cplx + j);
        sort_index(n_real, k2, sorted, order);
        for (int j = 1; j <= n_real; ++j) perm(n_cplx + j) = order(j) + n_cplx;
    }
    eigen_permute(n, eig_val, eig_vr, perm);

    // Each entry was counted in exactly one group, so n_cplx + n_real = n. In the example this
    // gives (-i, 1, 2i, 3).
    eigen_pair_order(n, n_cplx, n_real, eig_val, eig_vr);

    // For k = 1, 3, ... up to n_cplx/2, entries k and k + 1 swap, with their columns, when entry k
    // + 1 is closer in real part to entry h + k than entry k is. In the example m = 1, and |0 - 0|
    // is not above |1 - 0|, so nothing moves.
    if (n_real > 0) {
        const int h = n / 2;
        const int m = n_cplx / 2;
        for (int k = 1; k <= m; k += 2) {
            if (std::abs(eig_val(k).real() - eig_val(h + k).real()) >
                std::abs(eig_val(k + 1).real() - eig_val(h + k).real())) {
                std::swap(eig_val(k), eig_val(k + 1));
                swap_columns(n, eig_vr, k, k + 1);
            }
        }
    }
}

void eigen_pair_order(int n, int n_cplx, int n_real, array1<cplx>& eig_val, full_mat& eig_vr) {
    if (n < 1) return;
    const int h = n / 2;
    const int h1 = n_cplx / 2;
    const int h2 = n_real / 2;
    // Pair l (positions l and h + l) takes the l-th smallest and the l-th largest of the sorted
    // complex group; the real group follows in the same way. A zero marks a position that no pair
    // filled. Example n = 5, n_cplx = 3, n_real = 2: perm = (1, 4, 3, 5, 2), with the complex
    // middle, entry 2, placed at position 5.
    array1<int> perm(n, 0);
    for (int l = 1; l <= h1; ++l) {
        perm(l) = l;
        perm(h + l) = n_cplx + 1 - l;
    }
    for (int t = 1; t <= h2; ++t) {
        perm(h1 + t) = n_cplx + t;
        perm(h + h1 + t) = n + 1 - t;
    }
    // A group of odd count leaves its middle entry unpaired and one position
    // unfilled; the middles go to the unfilled positions in order, so that no
    // eigenpair is lost or doubled.
    std::vector<int> middles;
    if (n_cplx % 2 == 1) middles.push_back(h1 + 1);
    if (n_real % 2 == 1) middles.push_back(n_cplx + h2 + 1);
    std::size_t next = 0;
    for (int j = 1; j <= n; ++j) {
        // Once the middles run out, an unfilled position keeps its own entry.
        if (perm(j) == 0) perm(j) = next < middles.size() ? middles[next++] : j;
    }
    eigen_permute(n, eig_val, eig_vr, perm);
}

void eigen_sort2(int n, array1<cplx>& eig_val, full_mat& eig_vr) {
    if (n < 1) return;
    array1<double> key(n);
    // All entries sort ascending by imaginary part, whether complex or real.
    for (int k = 1; k <= n; ++k) key(k) = eig_val(k).imag();
    array1<double> sorted(n);
    array1<int> perm(n);
    sort_index(n, key, sorted, perm);
    // Reverse positions h+1..n (for odd n the whole tail, so the pairing
    // stays symmetric).
    const int h = n / 2;
    // Example n = 4: positions 3 and 4 swap, giving (s1, s2, s4, s3); for n = 5, positions 3 and 5
    // swap, giving (s1, s2, s5, s4, s3).
    for (int j = h + 1; j < n + h + 1 - j; ++j) std::swap(perm(j), perm(n + h + 1 - j));
    eigen_permute(n, eig_val, eig_vr, perm);
}

void eigen_swap_halves(int n, array1<cplx>& eig_val, full_mat& eig_vr) {
    if (n < 1) return;
    const int h = n / 2;
    array1<int> perm(n);
    // Example n = 4: perm = (3, 4, 1, 2); n = 5: perm = (3, 4, 1, 2, 5).
    for (int t = 1; t <= h; ++t) {
        perm(t) = h + t;
        perm(h + t) = t;
    }
    if (n % 2 == 1) perm(n) = n;  // odd n: the last entry stays
    eigen_permute(n, eig_val, eig_vr, perm);
}

void split_pairs(int n, const array1<double>& x, array1<double>& y, array1<int>& perm) {
    const int h = n / 2;
    // Odd positions go to the first half and even ones to the second; example n = 5 gives y = (x1,
    // x3, x2, x4, x5). y and perm must already hold n entries.
    for (int i = 1; i <= h; ++i) {
        y(i) = x(2 * i - 1);
        y(h + i) = x(2 * i);
        perm(i) = 2 * i - 1;
        perm(h + i) = 2 * i;
    }
    if (n % 2 == 1 && n > 0) {  // odd n: the unpaired last entry stays last
        y(n) = x(n);
        perm(n) = n;
    }
}

void eigen_sort_abs(int n, array1<cplx>& eig_val, array1<cplx>& val_tmp, full_mat& eig_vr,
                    array1<double>& mag, full_mat& vec_tmp) {
    if (n < 1) return;
    for (int k = 1; k <= n; ++k) {
        const cplx v = eig_val(k);
        mag(k) = std::sqrt(v.real() * v.real() + v.imag() * v.imag());
    }
    // Selection sort: each pass moves the largest magnitude among 1..last to last, so the list
    // ends ascending, with the eigenvector columns and mag moved alike.
    for (int i = 1; i <= n - 1; ++i) {
        const int last = n - i + 1;
        int cand = 1;
        for (int j = 2; j <= last; ++j) {
            if (mag(j) >= mag(cand)) cand = j;  // the last of equal maxima; NaN never wins
        }
        if (cand != last) {
            std::swap(eig_val(cand), eig_val(last));
            std::swap(mag(cand), mag(last));
            swap_columns(n, eig_vr, cand, last);
        }
    }
    // Scatter to centre-out positions: for n = 4 with ascending a1..a4 the result is (a4, a2, a1,
    // a3). mag is not scattered, so it stays ascending and no longer lines up with eig_val.
    for (int k = 1; k <= n; ++k) {
        const int p = centre_out(n, k);
        val_tmp(p) = eig_val(k);
        vec_copy(n, column(vec_tmp, p), column(eig_vr, k));
    }
    for (int k = 1; k <= n; ++k) {
        vec_copy(n, column(eig_vr, k), column(vec_tmp, k));
        eig_val(k) = val_tmp(k);
    }
}

void eigen_sort_re_im(int n, array1<cplx>& eig_val, array1<cplx>& val_tmp, full_mat& eig_vr,
                      array1<cplx>& gam, array1<cplx>& gam_tmp, full_mat& vec_tmp,
                      array1<double>& key) {
    if (n < 1) return;
    // exchange moves the key together with its entry, so later passes of the same sort still
    // compare the right values.
    auto exchange = [&](int j, int k) {
        std::swap(eig_val(j), eig_val(k));
        std::swap(gam(j), gam(k));
        std::swap(key(j), key(k));
        swap_columns(n, eig_vr, j, k);
    };

    // Descending real part: the smallest goes to the end of the unsorted part.
    for (int k = 1; k <= n; ++k) key(k) = gam(k).real();
    // Each pass finds the smallest key among 1..last and moves it to last, so the real parts end
    // descending.
    for (int i = 1; i <= n - 1; ++i) {
        const int last = n - i + 1;
        int cand = 1;
        for (int j = 2; j <= last; ++j) {
            if (key(j) < key(cand)) cand = j;  // the first of equal minima; NaN never wins
        }
        if (cand != last) exchange(cand, last);
    }

    // The tail without a real part, ascending by imaginary part.
    int s = 0;
    // The keys now descend, so the first key below tiny_single starts the tail of small or
    // negative real parts; s stays 0 when there is no such key.
    for (int k = 1; k <= n; ++k) {
        if (key(k) < tiny_single) {
            s = k;
            break;
        }
    }
    if (s > 0) {
        for (int k = 1; k <= n; ++k) key(k) = gam(k).imag();
        // Forward selection from s: position i takes the smallest imaginary part of i..n. When s >
        // 0, key ends holding imaginary parts; otherwise it holds real parts.
        for (int i = s; i <= n - 1; ++i) {
            int cand = i;
            for (int j = i + 1; j <= n; ++j) {
                if (key(j) < key(cand)) cand = j;
            }
            if (cand != i) exchange(cand, i);
        }
    }

    for (int k = 1; k <= n; ++k) {
        vec_copy(n, column(vec_tmp, k), column(eig_vr, k));
        gam_tmp(k) = gam(k);
        val_tmp(k) = eig_val(k);
    }
    for (int k = 1; k <= n; ++k) {
        // Centre-out as in eigen_sort_abs: the largest real part lands at n/2 + 1. gam, eig_val
        // and the eigenvector columns move together.
        const int p = centre_out(n, k);
        eig_val(p) = val_tmp(k);
        gam(p) = gam_tmp(k);
        vec_copy(n, column(eig_vr, p), column(vec_tmp, k));
    }
}

}  // namespace rcwa::linalg
