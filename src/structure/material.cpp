// Material records and n,k tables.
#include "structure/material.hpp"

#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "linalg/constants.hpp"
#include "platform/platform.hpp"
#include "textio/fixed_writer.hpp"
#include "textio/free_writer.hpp"

namespace rcwa::structure {

using textio::name_width;

namespace {

textio::line_source* choose_stream(record_source from, const material_streams& streams) {
    switch (from) {
        case record_source::sequence_file: return streams.sequence;
        case record_source::eps_fill_file: return streams.eps_fill;
        case record_source::stack_file: break;
    }
    return streams.stack;
}

}  // namespace

int param_count(int code) {
    switch (code) {
    case 1: return 0;
    case 2: return 4;
    case 3: return 3;
    case 4: return 3;
    case 5: return 4;
    case 6: return 5;
    default: return -1;
    }
}

bool read_items(textio::line_source& src, int code, cplx& value, std::string& name,
                double params[5]) {
    const int np = param_count(code);
    if (np < 0) return textio::read_finite(src, {&value});
    if (np == 0) return textio::read_record(src, {textio::text(name, name_width)});
    for (int i = 0; i < np; ++i)
        if (!textio::read_finite(src, {&params[i]})) return false;
    return true;
}

namespace {

std::string trimmed(const std::string& s) {
    std::size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// The table at name (already fallen back to NKData when missing), looked up
// at lam. Returns false on an open or read error and when the table has no
// entry that brackets lam; value is written only on success.
bool table_lookup(const std::string& name, double lam, cplx& value) {
    textio::file_source table;
    // Tables are input only and read by every process of a run at once; a
    // shared lock would buy nothing.
    if (!table.open(platform::map_path(name), false)) return false;
    std::string nk_header;
    int count = 0;
    if (!textio::read_record(table, {textio::text(nk_header, name_width)})) return false;
    if (!textio::read_record(table, {&count})) return false;
    // Grown entry by entry: a count beyond the file ends at its read error,
    // not at an allocation for entries that never come.
    std::vector<double> wl;
    std::vector<cplx> v;
    for (int i = 0; i < count; ++i) {
        double wl_nm = 0.0, n = 0.0, k = 0.0;
        if (!textio::read_finite(table, {&wl_nm, &n, &k})) return false;
        wl.push_back(wl_nm / linalg::nm_per_um);
        v.emplace_back(n, std::fabs(k));  // a table's k is taken by its modulus
        if (wl[i] > lam) {
            // Below the first entry there is nothing to interpolate with.
            if (i == 0) break;
            value = (v[i] * (lam - wl[i - 1]) + v[i - 1] * (wl[i] - lam)) / (wl[i] - wl[i - 1]);
            return true;
        }
        if (wl[i] == lam) {
            value = v[i];
            return true;
        }
    }
    platform::console_line((textio::free_line() << "no entry for wavelength" << lam
                                                << "in n,k table " + trimmed(name))
                               .str());
    return false;
}

// A table name that names no file falls back to the file of its last part
// (behind the last backslash) in NKData, cut to the name field.
std::string table_or_fallback(std::string name) {
    if (!platform::path_exists(name)) {
        const std::size_t bs = name.rfind('\\');
        if (bs != std::string::npos) {
            name = "NKData\\" + name.substr(bs + 1);
            if (name.size() > name_width) name.resize(name_width);
        }
    }
    return name;
}

void read_nk_value(cplx& value, double lambda, record_source from, const material_streams& streams,
                   bool& err_flag, bool& neg_k_flag) {
    err_flag = false;
    neg_k_flag = false;
    textio::line_source* src = choose_stream(from, streams);
    if (src == nullptr) {
        err_flag = true;
        return;
    }
    int code = 0;
    if (!textio::read_record(*src, {&code})) {
        err_flag = true;
        return;
    }
    cplx nk = value;
    std::string nk_file_name;
    double par[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    if (!read_items(*src, code, nk, nk_file_name, par)) {
        err_flag = true;
        return;
    }
    const double lam = lambda;
    const double lam2 = lam * lam;
    const double lam3 = lam * lam2;
    const double lam4 = lam2 * lam2;
    const double a = par[0], b = par[1], c = par[2], d = par[3], e = par[4];
    // The permittivity n^2; a formula that gives it before its root sets it
    // there, since the root (k >= 0) hides the sign of its imaginary part.
    std::optional<cplx> eps;
    switch (code) {
    case 1:
        if (!table_lookup(table_or_fallback(nk_file_name), lam, value)) err_flag = true;
        break;
    case 2: {
        // The factor 0.001 is single precision on purpose: the formula's
        // constants were fitted with it.
        const double s = (lam - d) * static_cast<double>(0.001f);
        const double u = s / (2.5 * s + 1.0);
        value = cplx(a + u * (b + u * c), 0.0);
        break;
    }
    case 3:
        value = cplx(a + b / lam2 + c / lam4, 0.0);
        break;
    case 4: {
        const double f = b * b * (lam2 + c * c);
        double er = a - lam2 * c * c / f;
        double ei = c * lam3 / f;
        if (!(std::isfinite(f) && std::isfinite(er) && std::isfinite(ei))) {
            // A damping wavelength far beyond lambda (|c| above 1e154) overflows
            // c^2: the same formula with lambda and c over the larger of the two.
            const double s = std::fmax(std::fabs(c), lam);
            const double ys = lam / s, cs = c / s, r = lam / b;
            const double den = ys * ys + cs * cs;
            er = a - r * r * (cs * cs / den);
            ei = r * r * (ys * cs / den);
        }
        eps = cplx(er, ei);
        const double t = std::sqrt(er * er + ei * ei);
        value = cplx(std::sqrt((t + er) * 0.5), std::sqrt((t - er) * 0.5));
        break;
    }
    case 5:
        // Four parameters but no formula: never hand back a stale value.
        platform::console_line((textio::free_line() << "material code 5 has no formula").str());
        err_flag = true;
        break;
    case 6: {
        const double n = std::sqrt(a / (b / lam2 + 1.0) + 1.0);
        value = cplx(n, c / (n * d * lam + e / lam + 1.0 / lam3));
        break;
    }
    default:
        value = nk;
        break;
    }
    // Gain is refused whatever gave the index: a constant, a formula or a
    // table. The optics sees the permittivity n^2 only, so a negative n with a
    // positive k, whose n^2 is that of -n with k < 0, is gain too.
    if (!err_flag && (value.imag() < 0.0 || eps.value_or(value * value).imag() < 0.0))
        neg_k_flag = true;
}

}  // namespace

void read_nk(cplx& value, double lambda, record_source from, const material_streams& streams,
             bool& err_flag, bool& neg_k_flag) {
    read_nk_value(value, lambda, from, streams, err_flag, neg_k_flag);
    // A formula or table that gives no finite index (a zero denominator, the
    // root of a negative number, two entries at one wavelength) describes no
    // material: the record is as unusable as an unreadable one.
    if (!err_flag && !(std::isfinite(value.real()) && std::isfinite(value.imag())))
        err_flag = true;
}

}  // namespace rcwa::structure
