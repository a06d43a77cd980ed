#include "unused/material.hpp"

#include "textio/fixed_writer.hpp"
#include "textio/free_writer.hpp"

namespace rcwa::structure {

using textio::name_width;

void read_nk_record(textio::line_source& stream, int& code, cplx& value, std::string& name,
                    double params[5], bool& err_flag) {
    err_flag = false;
    if (!textio::read_record(stream, {&code})) {
        err_flag = true;
        return;
    }
    if (!read_items(stream, code, value, name, params)) err_flag = true;
}

void write_nk_record(std::string& out, int code, cplx value, const std::string& name, double a,
                     double b, double c, double d, double e, bool& err_flag) {
    err_flag = false;
    auto line = [&out](const std::string& s) {
        out += s;
        out += '\n';
    };
    line((textio::free_line() << code).str());
    const int np = param_count(code);
    if (np == 0) {
        static const textio::format quoted("(\"'\",A,\"'\")");
        // An apostrophe inside the name is doubled so that the record reads
        // back as the same name.
        std::string body;
        for (char ch : name.substr(0, static_cast<std::size_t>(name_len(name)))) {
            body += ch;
            if (ch == '\'') body += '\'';
        }
        line(textio::write_fixed(quoted, {std::string_view(body)}));
    } else if (np > 0) {
        const double p[5] = {a, b, c, d, e};
        for (int i = 0; i < np; ++i) line((textio::free_line() << p[i]).str());
    } else {
        line((textio::free_line() << value).str());
    }
}

// Names are blank-padded texts; a name ends at its first pair of blanks.
// Positions past the end of the string count as blanks, so a name that fills
// its text without such a pair ends at its last non-blank character.
int name_len(const std::string& name) {
    const std::size_t len = name.size();
    for (std::size_t p = 0; p + 1 < len; ++p)
        if (name[p] == ' ' && name[p + 1] == ' ') return static_cast<int>(p);
    if (len > 0 && name[len - 1] == ' ') return static_cast<int>(len - 1);
    return static_cast<int>(len);
}

// Writes ext (padded with blanks or cut to n + 1 characters) right behind the
// name. The text grows as needed, but never past 260 characters: what would
// fall beyond is dropped.
void name_add_ext(std::string& name, int n, const std::string& ext) {
    if (n < 0) return;
    const std::size_t p = static_cast<std::size_t>(name_len(name));
    for (std::size_t k = 0; k <= static_cast<std::size_t>(n); ++k) {
        const std::size_t at = p + k;
        if (at >= name_width) break;
        if (name.size() <= at) name.resize(at + 1, ' ');
        name[at] = k < ext.size() ? ext[k] : ' ';
    }
}

void name_parse_ext(const std::string& name, std::string& ext, bool& is_r, bool& is_e, bool& is_s,
                    bool& err_flag) {
    err_flag = false;
    auto at = [&name](std::size_t p) { return p - 1 < name.size() ? name[p - 1] : ' '; };
    std::size_t p = 0;
    for (std::size_t q = 1; q <= 79; ++q) {
        if (at(q) == '.' && (at(q + 1) == 't' || at(q + 1) == 'r' || at(q + 1) == 's')) {
            p = q;
            break;
        }
    }
    if (p == 0) {
        err_flag = true;
        return;
    }
    if (ext.size() < 4) ext.resize(4, ' ');
    ext[0] = '.';
    const char c1 = at(p + 1);
    if (c1 == 'r') {
        is_r = true;
        ext[1] = 'r';
    } else if (c1 == 't') {
        is_r = false;
        ext[1] = 't';
    } else {
        err_flag = true;
    }
    is_s = at(p + 2) == 's';
    const char c3 = at(p + 3);
    if (c3 == 'e') {
        is_e = true;
        ext[2] = is_s ? 's' : 't';
        ext[3] = 'e';
    } else if (c3 == 'm') {
        is_e = false;
        ext[2] = is_s ? 's' : 't';
        ext[3] = 'm';
    } else {
        err_flag = true;
    }
}

}  // namespace rcwa::structure
