// The link-step variants that no step of a run calls (general four-block,
// diagonal and Cayley forms): kept, built and tested apart from the run's
// linalg/link. Collective as the full-form steps are: every process makes the
// same kernel calls; results on process 0.
#pragma once

#include <vector>

#include "linalg/dense.hpp"

namespace rcwa::linalg {

void rti_link_gen(const full_mat& a, const full_mat& b, const full_mat& c, const full_mat& d,
                  full_mat& r, full_mat& t, int n);
void rt_link_gen(const full_mat& a, const full_mat& b, const full_mat& c, const full_mat& d,
                 full_mat& r, full_mat& t, int n);
void rt_link_diag(bool flag, const std::vector<cplx>& s, cplx z, full_mat& r, full_mat& t, int n);
void rti_link_diag(bool flag, const std::vector<cplx>& s, cplx z, full_mat& r, full_mat& t, int n);
void cayley_link(int ignored, bool flag, const std::vector<cplx>& s, cplx z, std::vector<cplx>& v,
                 full_mat& m, full_mat& y, full_mat& w1, full_mat& w2, int n);
void cayley_link2(int ignored, bool flag, const std::vector<cplx>& s, cplx z, std::vector<cplx>& v,
                  full_mat& m, full_mat& y, full_mat& w1, full_mat& w2, int n);

}  // namespace rcwa::linalg
