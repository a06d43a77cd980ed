// Order-set routines that no step of a run calls: kept, built and tested
// apart from the run's structure/orders.
#pragma once

#include "structure/orders.hpp"

namespace rcwa::structure {

void order_k_row(int m0, int n, double dk, double k0, double kfix, array1<double>& k,
                 array1<int>& idx, array1<double>& ksq);
void kn_orders_oblique(const order_set& orders, bool flip, cplx k0sq_eps, const array1<double>& v,
                       array1<cplx>& kn, double angle);
void count_propagating(const order_set& orders, double x, int& count, int& first);
void sort_ends_inward(int n, const array1<double>& values, array1<double>& out, array1<int>& pos);
void perm_invert(int n, array1<int>& inv, const array1<int>& perm);

}  // namespace rcwa::structure
