/*
 * Forwards every argument of patch_li_xy, error flag included, to patch_li with nothing changed.
 */
#include "unused/patch_fourier.hpp"

namespace rcwa::structure {

void patch_li_xy(bool dir_flag, const order_set& orders, int ieps, const array1<cplx>& eps,
                 const rect_table& rect, full_mat& out, bool& err_flag) {
    patch_li(dir_flag, orders, ieps, eps, rect, out, err_flag);
}

}  // namespace rcwa::structure
