/*
 * Writes one fixed-format result record per call. Each writer parses its table of layout notations
 * into a function-local static on first use, picks the row for i_format, builds the item list and
 * hands it to textio::write_fixed through put_record. Order records pick their row with
 * order_layout, where the sign of i_format also decides whether i1 is written, and their values
 * pass through print_value. The other records use plain_layout, which ignores the sign.
 */
#include "run/writers.hpp"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "textio/fixed_writer.hpp"

namespace rcwa::run {

namespace {

using textio::format;
using textio::value;

// The layouts as users' scripts parse them by column; the blanks around the
// index part differ between writers and formats, and each is part of the file
// format, so none may be evened out.
// Rows: i_format -6..-1, then 1..6.
constexpr std::array<const char*, 12> order_eight_layouts = {
    "(G12.4,2X,I3,2X,8(ES12.4,1X))", "(G12.4,2X,I3,2X,8(ES16.8,1X))",
    "(G12.4,2X,I3,8(F12.4,1X))",     "(G12.4,2X,I3,2X,8(F16.8,1X))",
    "(G12.4,2X,I3,4X,8(G12.4,1X))",  "(G12.4,2X,I3,4X,8(G16.8,1X))",
    "(G12.4,2X,2(I3,2X),2X,8(G16.8,1X))", "(G12.4,2X,2(I3,2X),8(G12.4,1X))",
    "(G12.4,2X,2(I3,2X),8(F16.8,1X))",    "(G12.4,2X,I3,2X,I3,8(F12.4,1X))",
    "(G12.4,2X,2(I3,2X),8(ES16.8,1X))",   "(G12.4,2X,2(I3,2X),8(ES12.4,1X))"};

// Same row order as order_eight_layouts with four values per record; the index spacing here
// differs from the eight-value rows, so each row must stay as listed.
constexpr std::array<const char*, 12> order_four_layouts = {
    "(G12.4,2X,I3,2X,4(ES12.4,1X))", "(G12.4,2X,I3,2X,4(ES16.8,1X))",
    "(G12.4,2X,I3,2X,4(F12.4,1X))",  "(G12.4,2X,I3,2X,4(F16.8,1X))",
    "(G12.4,2X,I3,4X,4(G12.4,1X))",  "(G12.4,2X,I3,2X,4(G16.8,1X))",
    "(G12.4,2X,2(I3,2X),3X,4(G16.8,1X))", "(G12.4,2X,2(I3,2X),3X,4(G12.4,1X))",
    "(G12.4,2X,2(I3,2X),4(F16.8,1X))",    "(G12.4,2X,2(I3,2X),4(F12.4,1X))",
    "(G12.4,2X,2(I3,2X),4(ES16.8,1X))",   "(G12.4,2X,2(I3,2X),4(ES12.4,1X))"};

// Two values per record, in the same row order as the four-value table.
constexpr std::array<const char*, 12> order_two_layouts = {
    "(G12.4,2X,I3,2X,2(ES12.4,1X))", "(G12.4,2X,I3,2X,2(ES16.8,1X))",
    "(G12.4,2X,I3,2X,2(F12.4,1X))",  "(G12.4,2X,I3,2X,2(F16.8,1X))",
    "(G12.4,2X,I3,4X,2(G12.4,1X))",  "(G12.4,2X,I3,2X,2(G16.8,1X))",
    "(G12.4,2X,2(I3,2X),3X,2(G16.8,1X))", "(G12.4,2X,2(I3,2X),3X,2(G12.4,1X))",
    "(G12.4,2X,2(I3,2X),2(F16.8,1X))",    "(G12.4,2X,2(I3,2X),2(F12.4,1X))",
    "(G12.4,2X,2(I3,2X),2(ES16.8,1X))",   "(G12.4,2X,2(I3,2X),2(ES12.4,1X))"};

// Rows: abs(i_format) 1..6.
constexpr std::array<const char*, 6> ellipso_layouts = {
    "(G12.4,4X,4(G16.8,1X))", "(G12.4,6X,4(G12.4,1X))", "(G12.4,2X,4(F16.8,1X))",
    "(G12.4,2X,4(F12.4,1X))", "(G12.4,2X,4(ES16.8,1X))", "(G12.4,2X,4(ES12.4,1X))"};

// Indexed by the modulus of i_format through plain_layout; here the parameter column is F11.4, not
// G12.4.
constexpr std::array<const char*, 6> param_two_layouts = {
    "(F11.4,2X,2(G23.16,2X))", "(F11.4,2X,2(G11.4,2X))", "(F11.4,2X,2(F15.8,2X))",
    "(F11.4,2X,2(F11.4,2X))",  "(F11.4,2X,2(ES15.8,2X))", "(F11.4,2X,2(ES11.4,2X))"};

constexpr std::array<const char*, 6> param_one_layouts = {
    "(F11.4,2X,G15.8)", "(F11.4,2X,G11.4)", "(F11.4,2X,F15.8)",
    "(F11.4,2X,F11.4)", "(F11.4,2X,ES15.8)", "(F11.4,2X,ES11.4)"};

// i_format and -i_format give the same row a - 1; for example, -3 gives row 2. Zero or a modulus
// above 6 gives nullptr, on which every caller writes nothing.
const format* plain_layout(const std::vector<format>& table, int i_format) {
    const int a = i_format < 0 ? -i_format : i_format;
    if (a < 1 || a > 6) return nullptr;
    return &table[static_cast<std::size_t>(a - 1)];
}

// Values below 1e-16 print as zero in the order records. The threshold is
// 1e-16 rounded to single precision and widened (1.0000000168623835e-16), so a
// value between the two prints as 0 as well; a NaN passes unchanged.
double print_value(double v) {
    static const double threshold = static_cast<double>(1.0e-16f);
    return std::fabs(v) < threshold ? 0.0 : v;
}

// Because err_flag is only ever set, one failed line stays visible across many records.
void put_record(platform::out_file& out, const format& f, const std::vector<value>& items,
                bool& err_flag) {
    if (!out.write_line(textio::write_fixed(f, items))) err_flag = true;
}

}  // namespace

// Each notation is parsed by format's constructor in table order, so row k of the result matches
// row k of the notation array.
std::vector<format> parse_all(std::span<const char* const> notations) {
    std::vector<format> out;
    out.reserve(notations.size());
    for (const char* s : notations) out.emplace_back(s);
    return out;
}

// For example, -6 gives row 0, -1 gives row 5, 1 gives row 6 and 6 gives row 11. The table must
// have 12 rows, or these indices overrun it.
const format* order_layout(const std::vector<format>& table, int i_format) {
    if (i_format >= -6 && i_format <= -1) return &table[static_cast<std::size_t>(i_format + 6)];
    if (i_format >= 1 && i_format <= 6) return &table[static_cast<std::size_t>(i_format + 5)];
    return nullptr;
}

void write_order(platform::out_file& out, const format* f, int i_format, double par_value, int i2,
                 int i1, std::span<const double> values, bool& err_flag) {
    if (f == nullptr) return;
    std::vector<value> items;
    // Room for the parameter, both indices and every value.
    items.reserve(values.size() + 3);
    items.emplace_back(par_value);
    items.emplace_back(i2);
    // A negative i_format leaves i1 out, which matches rows 0 to 5, each with a single I3 field.
    if (i_format > 0) items.emplace_back(i1);
    // Only the values go through the threshold; par_value and the indices are written as given.
    for (double v : values) items.emplace_back(print_value(v));
    put_record(out, *f, items, err_flag);
}

void write_order_eight(platform::out_file& out, int i_format, double par_value, int i2, int i1,
                     const double (&values)[8], bool& err_flag) {
    // Parsed once, at the first call, by the static's initialisation; every later call reuses the
    // table.
    static const std::vector<format> table = parse_all(order_eight_layouts);
    write_order(out, order_layout(table, i_format), i_format, par_value, i2, i1, values, err_flag);
}

void write_order_four(platform::out_file& out, int i_format, double par_value, int i2, int i1,
                     const double (&values)[4], bool& err_flag) {
    static const std::vector<format> table = parse_all(order_four_layouts);
    write_order(out, order_layout(table, i_format), i_format, par_value, i2, i1, values, err_flag);
}

void write_order_two(platform::out_file& out, int i_format, double par_value, int i2, int i1,
                       const double (&values)[2], bool& err_flag) {
    static const std::vector<format> table = parse_all(order_two_layouts);
    write_order(out, order_layout(table, i_format), i_format, par_value, i2, i1, values, err_flag);
}

void write_ellipso(platform::out_file& out, int i_format, double par_value,
                   const double (&values)[4], bool& err_flag) {
    static const std::vector<format> table = parse_all(ellipso_layouts);
    const format* f = plain_layout(table, i_format);
    if (f == nullptr) return;
    // Five items in order: par_value, then values[0] to values[3], matching the layout's one
    // parameter field and four value fields.
    put_record(out, *f, {par_value, values[0], values[1], values[2], values[3]}, err_flag);
}

void write_param_two(platform::out_file& out, int i_format, double par_value, double value1,
                     double value2, bool& err_flag) {
    static const std::vector<format> table = parse_all(param_two_layouts);
    const format* f = plain_layout(table, i_format);
    if (f == nullptr) return;
    // Three items, par_value then value1 and value2, for the layout's parameter field and two
    // value fields.
    put_record(out, *f, {par_value, value1, value2}, err_flag);
}

void write_param_one(platform::out_file& out, int i_format, double par_value, double value,
                     bool& err_flag) {
    static const std::vector<format> table = parse_all(param_one_layouts);
    const format* f = plain_layout(table, i_format);
    if (f == nullptr) return;
    // Two items for the layout's two fields; the value is written without the threshold.
    put_record(out, *f, {par_value, value}, err_flag);
}

}  // namespace rcwa::run
