// Homogeneous, sequence and cone entries of the layer loop, and the codes the
// loop does not accept.
#include "run/layers.hpp"

#include <string>

#include "linalg/dense.hpp"
#include "linalg/link.hpp"
#include "platform/platform.hpp"
#include "run/stop.hpp"
#include "structure/material.hpp"
#include "structure/modal.hpp"
#include "structure/orders.hpp"
#include "textio/free_writer.hpp"

namespace rcwa::run {

using textio::read_finite;
using textio::read_record;

// While the cursor takes its records from a sequence file, every entry reads from that file;
// otherwise it reads from the 2D-stack file.
textio::line_source& entry_stream(const layer_cursor& cur, run_streams& st) {
    if (cur.mat_src == record_source::sequence_file) return st.seq;
    return st.stack;
}

// Only thicknesses from a sequence file are scaled: 0.2 with fak_thick 1.5 becomes 0.3.
void layer_thickness(layer_cursor& cur, textio::line_source& src, const status_entry& read_error) {
    if (!read_thickness(src, cur.thickness)) stop(read_error);
    if (cur.mat_src == record_source::sequence_file) cur.thickness = cur.thickness * cur.fak_thick;
}

// The flag is only ever cleared, by any permittivity n² with an imaginary part. n = 0+2i gives n²
// = -4 and leaves the layer counted as lossless.
void note_material(layer_cursor& cur, cplx n) {
    if ((n * n).imag() != 0.0) cur.lossless = false;
}

// Reads the layer's index and thickness and fills gam with each order's propagation value. The
// modes, the link steps and the grazing link then act on r_mat and t_mat in that order.
void homogeneous_layer(const run_setup& s, layer_cursor& cur, stack_state& stack, scratch& work,
                       run_streams& st) {
    const structure::order_set& o = s.orders;
    const int n = o.norder;
    const cplx n_lay = read_material(s.par.lambda, cur.mat_src, st.materials(),
                                     read_error_layer_index, neg_k_layer);
    note_material(cur, n_lay);
    const cplx eps = n_lay * n_lay;
    const cplx k0sq_eps = s.media.k0sq * eps;

    layer_thickness(cur, entry_stream(cur, st), read_error_thickness);

    structure::kn_orders_2n(o, k0sq_eps, work.gam);

    const double grid_angle = s.hdr.grid_angle;
    // Orders grazing in the film cross it by its transfer after the link
    // steps, which take them at stand-in modes and leave them as they were.
    structure::grazing_film graze;
    structure::film_grazing(o, grid_angle, eps, s.media.k0sq, cur.thickness, graze);
    // The block-diagonal path keeps 2 by 2 blocks per order and passes k_unit to the link steps,
    // which use it as the scale for the determinant floor of their inverses.
    if (cur.lay_diag) {
        structure::uniform_layer_bd(o, grid_angle, eps, s.media.k0sq, work.p_bd, work.q_bd, work.x_bd,
                                    work.y_bd);
        if (!graze.order.empty())
            structure::stand_in_modes_bd(o, grid_angle, eps, s.media.k0sq, graze.order, work.p_bd,
                                         work.q_bd, work.x_bd, work.y_bd, work.gam);
        linalg::rti_link_bd(work.p_bd, work.q_bd, work.x_bd, work.y_bd, stack.r_mat, stack.t_mat, n,
                            o.k_unit);
        linalg::t_link_bd(cur.thickness, work.gam, stack.r_mat, stack.t_mat, n);
        linalg::rt_link_bd(work.p_bd, work.q_bd, work.x_bd, work.y_bd, stack.r_mat, stack.t_mat, n,
                           o.k_unit);
    } else {
        structure::uniform_layer(o, grid_angle, eps, s.media.k0sq, work.p_mat, work.q_mat, work.x_mat,
                                 work.y_mat);
        if (!graze.order.empty())
            structure::stand_in_modes(o, grid_angle, eps, s.media.k0sq, graze.order, work.p_mat,
                                      work.q_mat, work.x_mat, work.y_mat, work.gam);
        if (s.talk()) platform::console_line("rti_link: g1");
        linalg::rti_link(work.p_mat, work.x_mat, stack.r_mat, stack.t_mat, 2 * n);
        linalg::t_link(cur.thickness, work.gam, stack.r_mat, stack.t_mat, n);
        if (s.talk()) platform::console_line(" rt_link: g1");
        linalg::rt_link(work.p_mat, work.x_mat, stack.r_mat, stack.t_mat, 2 * n);
    }
    // This call is made even when graze.order is empty.
    linalg::grazing_link(graze.order, graze.c, graze.f12, graze.f21, stack.r_mat, stack.t_mat, n);
}

// The sequence header must match exactly, with its three trailing spaces, in a 20-character field.
// nseq then gives the count of entries the file supplies.
void sequence_entry(layer_cursor& cur, run_streams& st) {
    std::string seq_name;
    if (!read_record(st.stack, {textio::text(seq_name, textio::name_width)}))
        stop(read_error_seq_name);
    // A negative factor would turn every thickness of the file negative.
    if (!read_finite(st.stack, {&cur.fak_thick}) || cur.fak_thick < 0.0) stop(read_error_fak_thick);
    if (!st.seq.open(seq_name, false)) stop(open_error_seq);

    std::string header;
    if (!read_record(st.seq, {textio::text(header, 20)})) stop(read_error_seq);
    if (header != "2D_Stack_Sequence   ") stop(read_error_seq);
    if (!read_record(st.seq, {&cur.nseq})) stop(read_error_seq);
    // A negative count would silently drop entries of the 2D-stack file.
    if (cur.nseq < 0) stop(read_error_seq);
}

// Two records are skipped, then two materials are read only so that they are checked and consumed,
// then seven more records are skipped before a sequence entry starts.
void cone_entry(double lambda, layer_cursor& cur, run_streams& st) {
    cur.lay_diag = false;
    for (int k = 0; k < 2; ++k)
        if (!read_record(st.stack, {})) stop(read_error_cone);
    for (int k = 0; k < 2; ++k)
        read_material(lambda, cur.mat_src, st.materials(), read_error_patch_eps, neg_k_layer);
    for (int k = 0; k < 7; ++k)
        if (!read_record(st.stack, {})) stop(read_error_cone);
    sequence_entry(cur, st);
}

// Always throws: the stop carries the code of read_error_ntype and two console lines, the
// not-implemented message followed by the layer-type message.
void rejected_code() {
    throw run_stop(read_error_ntype.code, {(textio::free_line() << not_implemented.message).str(),
                        (textio::free_line() << read_error_ntype.message).str()});
}


}  // namespace rcwa::run
