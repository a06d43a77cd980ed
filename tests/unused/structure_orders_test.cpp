// The order routines no run calls.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "unit/structure_orders_support.hpp"
#include "unused/orders.hpp"

using namespace rcwa::structure;
using orders_test::slotted;
using rcwa::linalg::array1;
using rcwa::linalg::cplx;

TEST(Propagating, CountAndFirstPropagating) {
    const order_set o = slotted({2.0, 2.0 + 1e-15, 0.5, std::numeric_limits<double>::quiet_NaN()});
    int count = -1;
    int first = -5;
    // At 2.0, the count of 2 comes from 2.0 and 0.5. The entry 2.0 + 1e-15 lies just above, and
    // NaN fails every comparison. At 0.1 nothing counts.
    count_propagating(o, 2.0, count, first);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(first, 1);
    first = -5;
    count_propagating(o, 0.1, count, first);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(first, -5);  // not written when none propagates
}

TEST(UnusedOrderRoutines, RowObliqueSortAndInverse) {
    array1<double> k(3), ksq(3);
    array1<int> idx(3);
    // Each entry is 0.5 + (first order + i - 1) * 2.0. For example, k(1) = 0.5 - 2.0 = -1.5 and
    // k(3) = 2.5, so ksq(3) = 2.5² + 3² = 15.25.
    order_k_row(-1, 3, 2.0, 0.5, 3.0, k, idx, ksq);
    EXPECT_DOUBLE_EQ(k(1), -1.5);
    EXPECT_DOUBLE_EQ(k(3), 2.5);
    EXPECT_DOUBLE_EQ(ksq(3), 6.25 + 9.0);
    EXPECT_EQ(idx(2), 2);

    const order_set o = slotted({1.0, 9.0});
    array1<double> v(2);
    v(1) = 0.7, v(2) = -0.2;
    array1<cplx> kn(2), kn0(2);
    // A zero angle must reproduce kn_orders exactly.
    kn_orders_oblique(o, true, cplx(4.0, 0.0), v, kn, 0.0);
    kn_orders(o, true, cplx(4.0, 0.0), kn0);
    EXPECT_EQ(kn(1), kn0(1));
    EXPECT_EQ(kn(2), kn0(2));
    // At 30°, sin 30° = 0.5 scales v and cos 30° scales the root of 4 - k. For example, 4 - 1
    // gives sqrt 3 as a real part, and 4 - 9 = -5 gives sqrt 5 as the imaginary part.
    kn_orders_oblique(o, true, cplx(4.0, 0.0), v, kn, 30.0);
    EXPECT_NEAR(kn(1).real(), 0.5 * 0.7 + std::cos(M_PI / 6) * std::sqrt(3.0), 1e-14);
    EXPECT_NEAR(kn(2).real(), 0.5 * -0.2, 1e-14);
    EXPECT_NEAR(kn(2).imag(), std::cos(M_PI / 6) * std::sqrt(5.0), 1e-14);

    const double vals[5] = {3, 1, 4, 1, 5};
    array1<double> in(5), out(5);
    array1<int> pos(5);
    for (int i = 1; i <= 5; ++i) in(i) = vals[i - 1];
    // The sorted values 1, 1, 3, 4, 5 are placed alternately from both ends inward: positions 1,
    // 5, 2, 4, 3. pos records each value's original index.
    sort_ends_inward(5, in, out, pos);
    const double want[5] = {1, 3, 5, 4, 1};
    const int wpos[5] = {2, 1, 5, 3, 4};  // stable: the first 1 comes first
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(out(i), want[i - 1]) << i;
        EXPECT_EQ(pos(i), wpos[i - 1]) << i;
    }
    array1<double> in4(4), out4(4);
    array1<int> pos4(4);
    in4(1) = 4, in4(2) = std::numeric_limits<double>::quiet_NaN(), in4(3) = 2, in4(4) = 1;
    sort_ends_inward(4, in4, out4, pos4);
    // sorted 1, 2, 4, NaN -> ends 1 and 2, middle 4 and NaN
    EXPECT_EQ(out4(1), 1.0);
    EXPECT_EQ(out4(2), 4.0);
    EXPECT_TRUE(std::isnan(out4(3)));
    EXPECT_EQ(out4(4), 2.0);
    // The NaN keeps its original index, 2.
    EXPECT_EQ(pos4(3), 2);

    array1<int> perm(4), inv(4);
    perm(1) = 3, perm(2) = 1, perm(3) = 4, perm(4) = 2;
    // inv is the first output argument. Since perm(1) = 3, inv(3) must be 1.
    perm_invert(4, inv, perm);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(inv(perm(i)), i);
}
