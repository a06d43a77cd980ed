// The patch routine that no step of a run calls: kept, built and tested apart
// from the run's structure/patch_fourier.
#pragma once

#include "structure/patch_fourier.hpp"

namespace rcwa::structure {

// The same as patch_li (both take the sign factor from the order indices).
void patch_li_xy(bool dir_flag, const order_set& orders, int ieps, const array1<cplx>& eps,
                 const rect_table& rect, full_mat& out, bool& err_flag);

}  // namespace rcwa::structure
