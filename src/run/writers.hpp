// The fixed-format records of the result files. Each call writes one record
// (and its line end) on a stream the caller has opened. i_format picks the
// number format (1..6 or -1..-6; its sign chooses two or one index columns in
// the order records only); any other i_format writes nothing. A failed write
// sets err_flag, which a writer never clears.
#pragma once

#include <span>
#include <vector>

#include "platform/platform.hpp"
#include "textio/fixed_writer.hpp"

namespace rcwa::run {

// Order records: the parameter value, the indices (second index first) and
// eight, four or two values, as the name says; values below 1e-16 in
// modulus (single precision) are written as 0.
void write_order_eight(platform::out_file& out, int i_format, double par_value, int i2, int i1,
                     const double (&values)[8], bool& err_flag);
void write_order_four(platform::out_file& out, int i_format, double par_value, int i2, int i1,
                     const double (&values)[4], bool& err_flag);
void write_order_two(platform::out_file& out, int i_format, double par_value, int i2, int i1,
                       const double (&values)[2], bool& err_flag);

// Records without indices and without the print threshold.
void write_ellipso(platform::out_file& out, int i_format, double par_value,
                   const double (&values)[4], bool& err_flag);
void write_param_two(platform::out_file& out, int i_format, double par_value, double value1,
                     double value2, bool& err_flag);
void write_param_one(platform::out_file& out, int i_format, double par_value, double value,
                     bool& err_flag);

// The order records' parts, shared by their writers: parse_all parses each
// notation (in its order), order_layout picks the layout of i_format from a
// table of 12 rows (i_format -6..-1, then 1..6) or gives nullptr for any other
// i_format, and write_order writes one record of that layout (nothing for
// nullptr): par_value, i2, i1 when i_format > 0, then the values with the
// print threshold.
std::vector<textio::format> parse_all(std::span<const char* const> notations);
const textio::format* order_layout(const std::vector<textio::format>& table, int i_format);
void write_order(platform::out_file& out, const textio::format* f, int i_format, double par_value,
                 int i2, int i1, std::span<const double> values, bool& err_flag);

}  // namespace rcwa::run
