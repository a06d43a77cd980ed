// The material-record and name routines no run calls: a record written and
// read back for every code, a read error, name lengths and extensions.
#include <gtest/gtest.h>

#include <complex>
#include <string>

#include "textio/free_reader.hpp"
#include "unused/material.hpp"

using namespace rcwa::structure;
using rcwa::linalg::cplx;
using rcwa::textio::string_source;

namespace {

// x starts at -1, so a failed read returns -1 rather than any value the caller might expect.
double next_real(string_source& src) {
    double x = -1.0;
    EXPECT_TRUE(rcwa::textio::read_record(src, {&x}));
    return x;
}

}  // namespace

TEST(MaterialRecordIO, WriteThenReadBackEveryCode) {
    const std::string name = "tables\\gold o'k.txt";
    // Every code from 0 to 6 is covered, plus 9 and -4 from outside that range.
    for (int code : {0, 1, 2, 3, 4, 5, 6, 9, -4}) {
        std::string out;
        // err starts true, so the check that follows proves write_nk_record clears it.
        bool err = true;
        const cplx v(1.4142135623730951, -0.1);
        write_nk_record(out, code, v, name + std::string(260 - name.size(), ' '), 0.1, 2.5e-3,
                        -3.0, 4.0e7, 1.0 / 3.0, err);
        EXPECT_FALSE(err);
        // The trailing 0.5 line lets next_real confirm that read_nk_record consumed exactly the
        // record's own lines.
        string_source s(out + "0.5\n");
        int code_back = -99;
        cplx v_back;
        std::string name_back;
        double par[5] = {0, 0, 0, 0, 0};
        read_nk_record(s, code_back, v_back, name_back, par, err);
        EXPECT_FALSE(err) << code;
        EXPECT_EQ(code_back, code);
        // This table gives the number of parameters per code. For example, code 3 expects par to
        // come back as {0.1, 2.5e-3, -3.0, 0, 0}, and codes outside 0 to 6 expect -1.
        const int np[7] = {-1, 0, 4, 3, 3, 4, 5};
        const int want_np = (code >= 0 && code <= 6) ? np[code] : -1;
        // Only codes with a count of -1 (0, 9 and -4) carry the complex value itself.
        if (want_np < 0) {
            EXPECT_EQ(v_back, v) << code;
        }
        // Code 1 carries the name, which reads back at the full 260 characters with its backslash,
        // blank and apostrophe intact.
        if (want_np == 0) {
            EXPECT_EQ(name_back.size(), 260u);
            EXPECT_EQ(name_back.substr(0, name.size()), name);
        }
        const double want[5] = {0.1, 2.5e-3, -3.0, 4.0e7, 1.0 / 3.0};
        // Slots past want_np must stay 0. For codes 0, 1, 9 and -4, all five slots stay 0.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(par[i], i < want_np ? want[i] : 0.0) << code << i;
        EXPECT_EQ(next_real(s), 0.5) << code;  // nothing more, nothing less
    }
    std::string out;
    bool err = true;
    write_nk_record(out, 1, cplx(), "gold.txt" + std::string(252, ' '), 0, 0, 0, 0, 0, err);
    // The name comes out without its trailing blanks and in quotes, on the line after the code
    // line.
    EXPECT_EQ(out.substr(out.find('\n') + 1), "'gold.txt'\n");
}

TEST(MaterialRecordIO, ReadErrorStopsTheRecord) {
    // Code 2 expects four values. The bad value on the third line ends the read.
    string_source s("2\n1.0\nabc\n3.0\n");
    int code = 0;
    cplx v;
    std::string name;
    double par[5] = {0, 0, 0, 0, 0};
    bool err = false;
    read_nk_record(s, code, v, name, par, err);
    EXPECT_TRUE(err);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(par[0], 1.0);
    // par[2] stays 0 because reading stops at the bad value, so 3.0 is never stored.
    EXPECT_EQ(par[2], 0.0);
}

TEST(NameRoutines, LengthAddAndParse) {
    auto pad = [](std::string s) { return s + std::string(260 - s.size(), ' '); };
    // The name ends at the first pair of blanks: a single blank is kept ("ab c" gives 4), but "ab
    // c" gives 2.
    EXPECT_EQ(name_len(pad("ab c")), 4);
    EXPECT_EQ(name_len(pad("ab  c")), 2);
    EXPECT_EQ(name_len(pad("")), 0);
    EXPECT_EQ(name_len(std::string(260, 'x')), 260);
    EXPECT_EQ(name_len(std::string(259, 'x') + " "), 259);
    EXPECT_EQ(name_len("gold.txt"), 8);

    std::string n = pad("out");
    // Starting at the name's end, the routine writes a dot plus as many characters of the
    // extension as the second argument gives, padded with blanks. So 1 gives ".r", and 5 writes
    // ".rte" plus two blanks, overwriting "ab" and "cd" and leaving "efg".
    name_add_ext(n, 3, ".rte");
    EXPECT_EQ(n, pad("out.rte"));
    n = pad("out");
    name_add_ext(n, 1, ".rte");
    EXPECT_EQ(n, pad("out.r"));
    n = pad("out  abcdefg");
    name_add_ext(n, 5, ".rte");
    EXPECT_EQ(n, pad("out.rte  efg"));
    n = std::string(258, 'x') + "  ";
    name_add_ext(n, 3, ".rte");
    EXPECT_EQ(n, std::string(258, 'x') + ".r");  // nothing beyond 260 characters

    std::string ext = "????";
    bool r = false, e = false, s = false, err = true;
    // In these cases, the first letter sets r (r), the middle letter sets s (s), and the last
    // letter sets e (e). A middle letter other than s comes back as t.
    name_parse_ext(pad("out.rse"), ext, r, e, s, err);
    EXPECT_FALSE(err);
    EXPECT_EQ(ext, ".rse");
    EXPECT_TRUE(r && e && s);
    name_parse_ext(pad("out.tme"), ext, r, e, s, err);
    EXPECT_FALSE(err);
    EXPECT_EQ(ext, ".tte");
    EXPECT_FALSE(r);
    EXPECT_FALSE(s);
    EXPECT_TRUE(e);
    name_parse_ext(pad("out.rxm"), ext, r, e, s, err);
    EXPECT_FALSE(err);
    EXPECT_EQ(ext, ".rtm");
    EXPECT_TRUE(r);
    EXPECT_FALSE(e);
    // An extension this short is an error.
    name_parse_ext(pad("out.s"), ext, r, e, s, err);
    EXPECT_TRUE(err);
    ext = "keep";
    // With no dot in the name there is an error, and ext is left unchanged.
    name_parse_ext(pad("nothing_here"), ext, r, e, s, err);
    EXPECT_TRUE(err);
    EXPECT_EQ(ext, "keep");
}
