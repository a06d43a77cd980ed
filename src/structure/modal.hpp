// Half-spaces and homogeneous layers: the substrate's state and the mode
// blocks of a layer of one permittivity.
#pragma once

#include <vector>

#include "linalg/dense.hpp"
#include "structure/orders.hpp"

namespace rcwa::structure {

using linalg::array1;
using linalg::bd_mat;
using linalg::cplx;
using linalg::full_mat;

// The substrate state, r_mat and t_mat 2N by 2N: zero but for the 2 by 2 block
// of each order o (rows and columns o, N + o), r = B S B^-1 with S = [[0,
// -k_sub/kap], [kap, 0]] and t = D B^-1 with D = diag(e, -e k_sub/kap), where
// kap = kn_sub(o), e = exp(i d_sub kap) and B the order's TE/TM basis on the
// lattice of grid_angle (degrees). k_sub is k0^2 eps of the substrate.
void halfspace_te_tm(const order_set& orders, double grid_angle, full_mat& r_mat, full_mat& t_mat,
                     const array1<cplx>& kn_sub, cplx k_sub, double d_sub);

// Takes the state (r_mat, t_mat), 2N by 2N, into the TE/TM bases of the
// orders: block (o, p) of r becomes B_o^-1 r B_p, that of t becomes t B_p.
void oblique_basis(const order_set& orders, double grid_angle, full_mat& r_mat, full_mat& t_mat);

// The mode blocks of a homogeneous medium in the x-y basis of the orders,
// 2N by 2N (set in full, N = norder): p = diag(1, -kn/k), q = diag(1, kn/k),
// x and y with 1 at (i, N + i) and kn(i), -kn(i) at (N + i, i); k is k0^2
// eps of the medium. Serial.
void uniform_blocks(const array1<cplx>& kn, cplx k, full_mat& p, full_mat& q, full_mat& x,
                    full_mat& y, int norder);

// The mode blocks of a homogeneous layer of permittivity eps, 2N by 2N:
// p = q = diag(g, g) with g from kn_uniform, y the blocks of uniform_q_blocks
// written out, x = -y. All four are overwritten entirely.
void uniform_layer(const order_set& orders, double grid_angle, cplx eps, double k0sq, full_mat& p,
                   full_mat& q, full_mat& x, full_mat& y);

// The same four blocks in block-diagonal form, each resized to N.
void uniform_layer_bd(const order_set& orders, double grid_angle, cplx eps, double k0sq,
                      bd_mat& p_bd, bd_mat& q_bd, bd_mat& x_bd, bd_mat& y_bd);

// The orders of a film that graze in it or nearly so. An order's two modes
// there are nearly parallel, and the link steps, which pass through them,
// lose digits as |K| / |K - kt^2| (K = k0sq eps). The film's transfer of
// an order's tangential fields over the thickness d, [[C I, S X / (K c)],
// [-S X / c, C I]] with C = cos(kn d), S = sin(kn d) / kn, X its block of x
// and c the cosine of the grid angle, depends on kn^2 alone and stays smooth
// through grazing: the listed orders cross the film by it instead.
struct grazing_film {
    std::vector<int> order;  // positions 1..N
    std::vector<cplx> c;     // C of each listed order
    bd_mat f12, f21;         // row k: the blocks S X / (K c) and -S X / c of order(k)
};
void film_grazing(const order_set& orders, double grid_angle, cplx eps, double k0sq, double d,
                  grazing_film& g);

// The listed orders of a film's mode blocks take the modes of eps + |eps|,
// which are well apart, and no phase (gam 0): the link steps then leave
// them as they were and join the rest of the film alone.
void stand_in_modes_bd(const order_set& orders, double grid_angle, cplx eps, double k0sq,
                       const std::vector<int>& order, bd_mat& p_bd, bd_mat& q_bd, bd_mat& x_bd,
                       bd_mat& y_bd, array1<cplx>& gam);
void stand_in_modes(const order_set& orders, double grid_angle, cplx eps, double k0sq,
                    const std::vector<int>& order, full_mat& p, full_mat& q, full_mat& x,
                    full_mat& y, array1<cplx>& gam);

// out (resized to N): columns 1 and 4 the normal wave vector g of every order in
// a medium of k0^2 eps = k0sq eps, g = csqrt_sign(grazing_floor(c^2 k0sq eps -
// kt^2), -1) in the oblique coordinates (c, s: cosine and sine of grid_angle).
void kn_uniform(const order_set& orders, double grid_angle, double k0sq, cplx eps, bd_mat& out);

// out (resized to N): per order i(s K - ky kz), i(kz^2 - K), i(K - ky^2) and
// -i(s K - ky kz), K = k0sq eps moved to the grazing floor of kn_uniform.
void uniform_q_blocks(const order_set& orders, double grid_angle, double k0sq, cplx eps,
                      bd_mat& out);

}  // namespace rcwa::structure
