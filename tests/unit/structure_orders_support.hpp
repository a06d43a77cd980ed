// A hand-made order set, shared by the tests of the run's order routines and
// of those kept apart.
#pragma once

#include <initializer_list>

#include "structure/orders.hpp"

namespace orders_test {

using rcwa::structure::order_set;

// A hand-made list: order i in slot i with the given squared wave vector.
inline order_set slotted(std::initializer_list<double> kt2) {
    order_set o;
    o.norder = static_cast<int>(kt2.size());
    o.kt2.resize(o.norder);
    o.ord_slot.resize(o.norder);
    int i = 0;
    for (double v : kt2) {
        ++i;
        o.kt2(i) = v;
        o.ord_slot(i) = i;
    }
    return o;
}

}  // namespace orders_test
