/*
 * Writes an order record holding one value. The twelve layouts are parsed into a table on the
 * first call only, and the value is wrapped in a one-entry array. write_order then gets the layout
 * that order_layout returns for i_format, with the parameter value and both indices.
 */
#include "unused/writers.hpp"

#include <array>

namespace rcwa::run {

namespace {

using textio::format;

constexpr std::array<const char*, 12> order_one_layouts = {
    "(G12.4,2X,I3,2X,ES12.4)", "(G12.4,2X,I3,2X,ES16.8)",
    "(G12.4,2X,I3,2X,F12.4)",  "(G12.4,2X,I3,2X,F16.8)",
    "(G12.4,2X,I3,4X,G12.4)",  "(G12.4,2X,I3,2X,G16.8)",
    "(G12.4,2X,2(I3,2X),3X,G16.8)", "(G12.4,2X,2(I3,2X),3X,G12.4)",
    "(G12.4,2X,2(I3,2X),F16.8)",    "(G12.4,2X,2(I3,2X),F12.4)",
    "(G12.4,2X,2(I3,2X),ES16.8)",   "(G12.4,2X,2(I3,2X),ES12.4)"};

}  // namespace

void write_order_one(platform::out_file& out, int i_format, double par_value, int i2, int i1,
                     double value, bool& err_flag) {
    static const std::vector<format> table = parse_all(order_one_layouts);
    const double values[1] = {value};
    write_order(out, order_layout(table, i_format), i_format, par_value, i2, i1, values, err_flag);
}

}  // namespace rcwa::run
