// The reflection/transmission recursion that joins a layer, given by its mode
// blocks, onto the state (r, t), and carries the state through the layer's
// thickness: full form (link.cpp, collective) and block-diagonal form
// (link_bd.cpp, serial, order by order).
#pragma once

#include "linalg/dense.hpp"

namespace rcwa::linalg {

// ---- full form (n = 2N) ----

// Takes the state (r, t) into the mode basis of a layer at its lower side, the
// layer given by its mode blocks a and b: r <- (b + r a)^-1 (b - r a), then
// t <- t a (I + r) with the new r. n = 2N. Collective: every process calls it;
// r and t change on process 0 only. Cost: 5 products and 1 inverse of order n.
void rti_link(const full_mat& a, const full_mat& b, full_mat& r, full_mat& t, int n);

// Takes the state (r, t) out of a layer's mode basis at its upper side into
// the next medium, given by its mode blocks a and b: with M = (a (I + r))^-1,
// r <- b (I - r) M and t <- t M. n = 2N. Collective: every process calls it;
// r and t change on process 0 only. Cost: 4 products and 1 inverse of order n.
void rt_link(const full_mat& a, const full_mat& b, full_mat& r, full_mat& t, int n);

// exp(i d g), the exponent formed as the product (0, d) * g: the phase a mode
// of normal wave vector g gathers over the thickness d.
cplx phase_factor(double d, cplx g);

// Through the thickness d of a layer whose 2N modes have the normal wave
// vectors gam: r(i, j) gains the phases of modes i and j, t(i, j) that of
// mode j (r and t 2N by 2N, norder = N). Serial, on every process.
void t_link(double d, const array1<cplx>& gam, full_mat& r_mat, full_mat& t_mat, int norder);

// Carries the state through a film for the listed orders alone, by the
// film's transfer of their tangential fields: r <- (F22 - r F12)^-1
// (r F11 - F21), t <- t (F11 + F12 r), where F11 = F22 = c(k) I, F12 and F21
// are the blocks f12, f21 (bd_mat rows k) on the rows and columns of order
// order[k - 1], and F is the identity elsewhere. Only a 2m by 2m system is
// solved (m listed orders); r and t are 2N by 2N, in full or block-diagonal
// form alike. Serial, on process 0 alone (r and t change there only); throws
// singular_matrix when the 2m by 2m system has an exact zero pivot.
void grazing_link(const std::vector<int>& order, const std::vector<cplx>& c, const bd_mat& f12,
                  const bd_mat& f21, full_mat& r, full_mat& t, int norder);

// ---- block-diagonal form (N orders; r and t are 2N by 2N) ----
// The products below read only the 2 by 2 block of each order i (entries
// (i, i), (i, N + i), (N + i, i), (N + i, N + i) of a full matrix) and write
// it block by block, so an output may be one of the inputs. Serial, on every
// process that calls them; cost of order N.

// z = a f, block by block; f read on its block diagonals only.
void bd_mul_full(int norder, const bd_mat& a, const full_mat& f, bd_mat& z);
// z = f b, block by block; f read on its block diagonals only.
void full_mul_bd(int norder, const full_mat& f, const bd_mat& b, bd_mat& z);
// The block diagonals of g become those of f b; g's other entries keep their
// values.
void full_mul_bd_full(int norder, const full_mat& f, const bd_mat& b, full_mat& g);
// g (2N by 2N) = a b: its block diagonals the products, every other entry 0.
void bd_mul_bd_full(int norder, const bd_mat& a, const bd_mat& b, full_mat& g);
// z = a + b, entry by entry.
void bd_add(int norder, const bd_mat& a, const bd_mat& b, bd_mat& z);
// Inverts each order's 2 by 2 block; a determinant within tiny of the size
// of its products (the size taken at most det_unit, the determinants' scale)
// is floored.
void bd_inv(int norder, bd_mat& a, double det_unit = 1.0);
// The link steps of a homogeneous layer: a, b of the unit k and c, d of k^2,
// so the blocks inverted have determinants of the unit k^4 (rti) and k^2
// (rt); k_unit is the run's scale of k (linalg/constants).
void rti_link_bd(const bd_mat& a, const bd_mat& b, const bd_mat& c, const bd_mat& d, full_mat& r,
                 full_mat& t, int norder, double k_unit = 1.0);
void rt_link_bd(const bd_mat& a, const bd_mat& b, const bd_mat& c, const bd_mat& d, full_mat& r,
                full_mat& t, int norder, double k_unit = 1.0);
// t_link for a state that is still block-diagonal: the four blocks of each
// order alone.
void t_link_bd(double d, const array1<cplx>& gam, full_mat& r_mat, full_mat& t_mat, int norder);

}  // namespace rcwa::linalg
