// The eigen routines no run calls, on one process: inverse iteration, the
// serial solvers, rule B and the eigenpair orderings. Inverse iteration starts
// MPI as a singleton through BLACS.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "linalg/eigen_dist.hpp"
#include "linalg/eigen_serial.hpp"
#include "unit/linalg_test_support.hpp"
#include "unused/eigen_dist.hpp"
#include "unused/eigen_serial.hpp"

using namespace rcwa::linalg;
using rcwa_test::max_abs;
using rcwa_test::reference_eigenvalues;
using rcwa_test::right_residual;
using rcwa_test::seeded_full;
using rcwa_test::spectrum_distance;
using rcwa_test::stdout_capture;

namespace {

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// Eigenpairs tagged so that moves can be followed: column k holds v(k) in its
// first row and k in its second.
void tagged(const std::vector<cplx>& v, array1<cplx>& w, full_mat& vr) {
    const int n = static_cast<int>(v.size());
    w.resize(n);
    vr.resize(n);
    for (int k = 1; k <= n; ++k) {
        w(k) = v[static_cast<std::size_t>(k - 1)];
        vr(1, k) = w(k);
        if (n > 1) vr(2, k) = static_cast<double>(k);
    }
}

void expect_values(const array1<cplx>& w, const full_mat& vr, const std::vector<cplx>& want) {
    ASSERT_EQ(w.size(), static_cast<int>(want.size()));
    for (int k = 1; k <= w.size(); ++k) {
        EXPECT_EQ(w(k), want[static_cast<std::size_t>(k - 1)]) << "position " << k;
        EXPECT_EQ(vr(1, k), w(k)) << "column " << k << " did not move with its eigenvalue";
    }
}

}  // namespace

TEST(GamRules, RuleBExamples) {
    EXPECT_EQ(gam_rule_b(cplx(-4.0, 0.0), 0.0), cplx(2.0, 0.0));
    EXPECT_EQ(gam_rule_b(cplx(0.0, 0.0), 0.0), cplx(1.000000013351432e-10, 0.0));
    EXPECT_EQ(gam_rule_b(cplx(4.0, 0.0), 0.0), cplx(0.0, 2.0));
    EXPECT_EQ(gam_rule_b(cplx(3.0, 4.0), 0.0), cplx(1.0, 2.0));  // branch from the sign -1
    EXPECT_EQ(gam_rule_b(cplx(-1.0, 0.0), 1.0), cplx(1.000000013351432e-10, 0.0));
}

TEST(EigenHsein, VectorsForGivenEigenvalues) {
    for (int n : {1, 2, 30}) {
        const full_mat a0 = seeded_full(n, 900u + static_cast<unsigned>(n));
        array1<cplx> w(n);
        array1<cplx> gam(n);
        full_mat vl(n);
        full_mat vr(n);
        int info = 0;
        eigen_dist(n, 90, 0.0, a0, w, gam, vl, vr, info);

        full_mat a = a0;
        array1<cplx> w2 = w;
        array1<cplx> gam2(n);
        full_mat vr2(n);
        stdout_capture cap;
        eigen_hsein(n, a, 0.0, gam2, w2, vr2);
        const auto lines = cap.finish();

        EXPECT_LT(right_residual(a0, w2, vr2), 1e-13) << "n=" << n;
        EXPECT_LT(spectrum_distance(std::vector<cplx>(w.data(), w.data() + n), w2), 1e-12);
        for (int k = 1; k <= n; ++k) EXPECT_EQ(gam2(k), gam_rule_b(w2(k), 0.0));
        ASSERT_EQ(lines.size(), 2u) << "n=" << n;
        EXPECT_TRUE(starts_with(lines[0], "TIME for Hessenberg effi: ")) << lines[0];
        EXPECT_TRUE(starts_with(lines[1], "TIME for Schur: ")) << lines[1];
        EXPECT_NE(lines[1].find(" minutes"), std::string::npos);

        // a now holds the Hessenberg form: its Hessenberg part has the same
        // spectrum.
        full_mat h = a;
        for (int j = 1; j <= n; ++j)
            for (int i = j + 2; i <= n; ++i) h(i, j) = 0.0;
        EXPECT_LT(spectrum_distance(reference_eigenvalues(h), w), 1e-11);
    }
}

TEST(SerialSolvers, EigenpairsAndGam) {
    const int n = 40;
    const full_mat a0 = seeded_full(n, 31u);
    const auto ref = reference_eigenvalues(a0);
    {
        full_mat a = a0;
        array1<cplx> w(n);
        array1<cplx> gam(n);
        full_mat vr(n);
        eigen_geevx_bal(n, a, 0.5, gam, w, vr);
        full_mat res(n);
        eigen_residual(n, a0, vr, w, res);
        EXPECT_LT(max_abs(res), 1e-13);
        EXPECT_LT(spectrum_distance(ref, w), 1e-11);
        for (int k = 1; k <= n; ++k) EXPECT_EQ(gam(k), gam_rule_a(w(k), 0.5));
    }
    {
        full_mat a = a0;
        array1<cplx> w(n);
        array1<cplx> gam(n);
        full_mat vr(n);
        eigen_geevx(n, a, 0.5, gam, w, vr);
        full_mat res(n);
        eigen_residual(n, a0, vr, w, res);
        EXPECT_LT(max_abs(res), 1e-13);
        EXPECT_LT(spectrum_distance(ref, w), 1e-11);
        for (int k = 1; k <= n; ++k) {
            EXPECT_EQ(gam(k), gam_rule_b(w(k), 0.5));
            double norm2 = 0.0;  // the driver normalises to Euclidean length 1
            for (int i = 1; i <= n; ++i) norm2 += std::norm(vr(i, k));
            EXPECT_NEAR(norm2, 1.0, 1e-13);
        }
    }
    {
        full_mat a = a0;
        array1<cplx> w(n);
        full_mat vr(n);
        eigen_geevx_sort(n, a, w, vr);
        full_mat res(n);
        eigen_residual(n, a0, vr, w, res);
        EXPECT_LT(max_abs(res), 1e-13);
        EXPECT_LT(spectrum_distance(ref, w), 1e-11);
        // No real eigenvalues: partners j and h+j are the j-th smallest and
        // largest imaginary parts.
        const int h = n / 2;
        for (int j = 1; j <= h; ++j) EXPECT_LT(w(j).imag(), w(h + j).imag());
        for (int j = 1; j < h; ++j) EXPECT_LE(w(j).imag(), w(j + 1).imag());
        for (int j = 1; j < h; ++j) EXPECT_GE(w(h + j).imag(), w(h + j + 1).imag());
    }
}

TEST(SerialSolvers, ResidualFormula) {
    // a = [[1, 1], [0, 2]] has the exact eigenpairs 1: (1, 0) and 2: (1, 1).
    full_mat a(2);
    a(1, 1) = 1.0;
    a(1, 2) = 1.0;
    a(2, 2) = 2.0;
    full_mat vr(2);
    vr(1, 1) = 1.0;
    vr(1, 2) = 1.0;
    vr(2, 2) = 1.0;
    array1<cplx> w(2);
    w(1) = 1.0;
    w(2) = 2.0;
    full_mat res(2);
    eigen_residual(2, a, vr, w, res);
    EXPECT_EQ(max_abs(res), 0.0);
    w(2) = cplx(2.0, 1.0);  // wrong eigenvalue: res(:,2) = -i*(1, 1)
    eigen_residual(2, a, vr, w, res);
    EXPECT_EQ(res(1, 2), cplx(0.0, -1.0));
    EXPECT_EQ(res(2, 2), cplx(0.0, -1.0));
    EXPECT_EQ(res(1, 1), cplx(0.0, 0.0));
}

TEST(Ordering, SortIndex) {
    array1<double> x(4);
    x(1) = 3;
    x(2) = 1;
    x(3) = 2;
    x(4) = 1;
    array1<double> sorted(4);
    array1<int> perm(4);
    sort_index(4, x, sorted, perm);
    const double ws[] = {1, 1, 2, 3};
    const int wp[] = {2, 4, 3, 1};
    for (int j = 1; j <= 4; ++j) {
        EXPECT_EQ(sorted(j), ws[j - 1]);
        EXPECT_EQ(perm(j), wp[j - 1]);
    }

    // A NaN key is appended and then passed over.
    array1<double> y(3);
    y(1) = 2;
    y(2) = std::numeric_limits<double>::quiet_NaN();
    y(3) = 1;
    sort_index(3, y, sorted, perm);
    EXPECT_EQ(perm(1), 3);
    EXPECT_EQ(perm(2), 1);
    EXPECT_EQ(perm(3), 2);
    EXPECT_TRUE(std::isnan(sorted(3)));
}

TEST(Ordering, SwapHalves) {
    array1<cplx> w;
    full_mat vr;
    tagged({1, 2, 3, 4}, w, vr);
    eigen_swap_halves(4, w, vr);
    expect_values(w, vr, {3, 4, 1, 2});
    tagged({1, 2, 3, 4, 5}, w, vr);  // odd: the last entry stays
    eigen_swap_halves(5, w, vr);
    expect_values(w, vr, {3, 4, 1, 2, 5});
}

TEST(Ordering, PairOrder) {
    const cplx c1(0, -1), c2(0, 1), r1(1, 0), r2(2, 0);
    array1<cplx> w;
    full_mat vr;
    tagged({c1, c2, r1, r2}, w, vr);
    eigen_pair_order(4, 2, 2, w, vr);
    expect_values(w, vr, {c1, r1, c2, r2});

    // Odd group counts: the unpaired middles fill the open positions, so no
    // eigenpair is lost or doubled.
    tagged({10, 20, 30}, w, vr);
    eigen_pair_order(3, 3, 0, w, vr);
    expect_values(w, vr, {10, 30, 20});
    tagged({1, 2, 3, 4, 5, 6}, w, vr);
    eigen_pair_order(6, 3, 3, w, vr);
    expect_values(w, vr, {1, 4, 2, 3, 6, 5});
}

TEST(Ordering, Sort2) {
    array1<cplx> w;
    full_mat vr;
    tagged({{0, 4}, {0, 1}, {0, 3}, {0, 2}}, w, vr);
    eigen_sort2(4, w, vr);
    expect_values(w, vr, {{0, 1}, {0, 2}, {0, 4}, {0, 3}});
    tagged({{0, 6}, {0, 5}, {0, 4}, {0, 3}, {0, 2}, {0, 1}}, w, vr);
    eigen_sort2(6, w, vr);
    expect_values(w, vr, {{0, 1}, {0, 2}, {0, 3}, {0, 6}, {0, 5}, {0, 4}});
}

TEST(Ordering, SortOnlyReal) {
    array1<cplx> w;
    full_mat vr;
    tagged({3, 1, 2, 4}, w, vr);
    eigen_sort(4, w, vr);
    expect_values(w, vr, {1, 2, 4, 3});
}

TEST(Ordering, SortNoReal) {
    array1<cplx> w;
    full_mat vr;
    tagged({{1, 3}, {2, -1}, {3, 2}, {4, -2}}, w, vr);
    eigen_sort(4, w, vr);
    expect_values(w, vr, {{4, -2}, {2, -1}, {1, 3}, {3, 2}});
}

TEST(Ordering, SortMixedExchangesNeighbours) {
    // Complex group by Im: 0-2i, 9-1i, 1+1i, 10+2i; real group 5, 6, 7, 8.
    // Pairing puts 0-2i, 9-1i first and 10+2i at h+1; 9-1i lies closer to
    // 10+2i in its real part, so the first two are exchanged.
    array1<cplx> w;
    full_mat vr;
    tagged({7, {1, 1}, {10, 2}, 5, {0, -2}, 8, {9, -1}, 6}, w, vr);
    eigen_sort(8, w, vr);
    expect_values(w, vr, {{9, -1}, {0, -2}, 5, 6, {10, 2}, {1, 1}, 8, 7});
}

TEST(Ordering, SplitPairs) {
    array1<double> x(6);
    for (int i = 1; i <= 6; ++i) x(i) = 10.0 * i;
    array1<double> y(6);
    array1<int> perm(6);
    split_pairs(6, x, y, perm);
    const int want[] = {1, 3, 5, 2, 4, 6};
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(perm(i), want[i - 1]);
        EXPECT_EQ(y(i), 10.0 * want[i - 1]);
    }
}

TEST(Ordering, SortAbsCentreOut) {
    // Moduli 1..4 sorted s1..s4 end as (s4, s2, s1, s3); with 5, (s4, s2, s1, s3, s5).
    array1<cplx> w;
    full_mat vr;
    tagged({{0, 3}, -1, {4, 0}, {0, -2}}, w, vr);
    array1<cplx> val_tmp(4);
    array1<double> mag(4);
    full_mat vec_tmp(4);
    eigen_sort_abs(4, w, val_tmp, vr, mag, vec_tmp);
    expect_values(w, vr, {{4, 0}, {0, -2}, -1, {0, 3}});

    tagged({5, {0, 3}, -1, {4, 0}, {0, -2}}, w, vr);
    val_tmp.resize(5);
    mag.resize(5);
    vec_tmp.resize(5);
    eigen_sort_abs(5, w, val_tmp, vr, mag, vec_tmp);
    expect_values(w, vr, {{4, 0}, {0, -2}, -1, {0, 3}, 5});
}

TEST(Ordering, SortReImCentreOut) {
    // gam with a real part (5, 2) first by descending Re, then the rest by
    // ascending Im (1, 3); centre-out gives (s4, s2, s1, s3).
    array1<cplx> w;
    full_mat vr;
    tagged({100, 200, 300, 400}, w, vr);
    array1<cplx> gam(4);
    gam(1) = cplx(0, 3);
    gam(2) = cplx(2, 0);
    gam(3) = cplx(0, 1);
    gam(4) = cplx(5, 0);
    array1<cplx> val_tmp(4);
    array1<cplx> gam_tmp(4);
    full_mat vec_tmp(4);
    array1<double> key(4);
    eigen_sort_re_im(4, w, val_tmp, vr, gam, gam_tmp, vec_tmp, key);
    expect_values(w, vr, {100, 200, 400, 300});
    EXPECT_EQ(gam(1), cplx(0, 3));
    EXPECT_EQ(gam(2), cplx(2, 0));
    EXPECT_EQ(gam(3), cplx(5, 0));
    EXPECT_EQ(gam(4), cplx(0, 1));
}
