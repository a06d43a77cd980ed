// What the record-writer tests share: one writer call's bytes in a new file,
// and the gfortran oracle that writes the same values with the same layouts,
// for the tests of the run's writers and of the writer kept apart.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "platform/platform.hpp"

namespace writers_test {

namespace pf = rcwa::platform;

// Reads the whole file in binary mode, so line endings come back exactly as written; a missing
// file gives an empty string.
inline std::string read_all(const std::string& p) {
    std::ifstream i(p, std::ios::binary);
    std::stringstream s;
    s << i.rdbuf();
    return s.str();
}

// A temporary directory that lives as long as the object; a failed creation aborts the process and
// a failed removal is only printed.
class scratch {
public:
    scratch() {
        char tmpl[] = "/tmp/rcwa_writers_XXXXXX";
        if (::mkdtemp(tmpl) == nullptr) std::abort();
        dir_ = tmpl;
    }
    ~scratch() {
        const std::string cmd = "rm -rf '" + dir_ + "'";
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", dir_.c_str());
    }
    std::string file(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

// What one call of a writer puts in a new file.
inline std::string written(const std::function<void(pf::out_file&, bool&)>& call, bool* flag = nullptr) {
    // One directory for the whole test process, made on first use and removed when static objects
    // are destroyed at exit.
    static scratch dir;
    const std::string p = dir.file("rec.txt");
    // Deleted first because the file is opened for appending; otherwise each call's bytes would
    // follow the previous call's.
    pf::delete_file(p);
    pf::out_file f;
    // A failed open returns this marker instead of file content and leaves *flag untouched.
    if (!f.open_append(p)) return "<open failed>";
    bool err = false;
    // The writer gets an error flag that starts false; it is copied out only when the caller
    // passed a pointer.
    call(f, err);
    f.close();
    if (flag != nullptr) *flag = err;
    return read_all(p);
}

// Reads records until input ends: a format line, then threshold flag, index count and value count,
// then parameter, indices and values. With the flag set, values below 1e-16 in magnitude are
// zeroed before the write. Formats fit in 200 characters, and at most two indices and eight values
// fit.
inline const char* const oracle_source = R"(program oracle
  implicit none
  character(len=200) :: fmt
  integer :: thr, nidx, nval, idx(2), ios
  double precision :: par, v(8)
  do
    read(*,'(A)',iostat=ios) fmt
    if (ios /= 0) exit
    read(*,*) thr, nidx, nval
    read(*,*) par, idx(1:nidx), v(1:nval)
    if (thr == 1) then
      where (abs(v(1:nval)) < 1.0e-16) v(1:nval) = 0d0
    end if
    write(*,fmt) par, idx(1:nidx), v(1:nval)
  end do
end program
)";

// The layouts as the documentation lists them, by i_format -6..-1, 1..6.
struct layout_row {
    // Positive i_format layouts carry two order indices, negative ones a single index; amp takes
    // eight values, eff four, te_tm two and one a single value, all after a G12.4 parameter.
    int i_format;
    const char* amp;
    const char* eff;
    const char* te_tm;
    const char* one;
};
inline const layout_row order_rows[] = {
    {1, "(G12.4,2X,2(I3,2X),2X,8(G16.8,1X))", "(G12.4,2X,2(I3,2X),3X,4(G16.8,1X))",
     "(G12.4,2X,2(I3,2X),3X,2(G16.8,1X))", "(G12.4,2X,2(I3,2X),3X,G16.8)"},
    {2, "(G12.4,2X,2(I3,2X),8(G12.4,1X))", "(G12.4,2X,2(I3,2X),3X,4(G12.4,1X))",
     "(G12.4,2X,2(I3,2X),3X,2(G12.4,1X))", "(G12.4,2X,2(I3,2X),3X,G12.4)"},
    {3, "(G12.4,2X,2(I3,2X),8(F16.8,1X))", "(G12.4,2X,2(I3,2X),4(F16.8,1X))",
     "(G12.4,2X,2(I3,2X),2(F16.8,1X))", "(G12.4,2X,2(I3,2X),F16.8)"},
    {4, "(G12.4,2X,I3,2X,I3,8(F12.4,1X))", "(G12.4,2X,2(I3,2X),4(F12.4,1X))",
     "(G12.4,2X,2(I3,2X),2(F12.4,1X))", "(G12.4,2X,2(I3,2X),F12.4)"},
    {5, "(G12.4,2X,2(I3,2X),8(ES16.8,1X))", "(G12.4,2X,2(I3,2X),4(ES16.8,1X))",
     "(G12.4,2X,2(I3,2X),2(ES16.8,1X))", "(G12.4,2X,2(I3,2X),ES16.8)"},
    {6, "(G12.4,2X,2(I3,2X),8(ES12.4,1X))", "(G12.4,2X,2(I3,2X),4(ES12.4,1X))",
     "(G12.4,2X,2(I3,2X),2(ES12.4,1X))", "(G12.4,2X,2(I3,2X),ES12.4)"},
    {-1, "(G12.4,2X,I3,4X,8(G16.8,1X))", "(G12.4,2X,I3,2X,4(G16.8,1X))",
     "(G12.4,2X,I3,2X,2(G16.8,1X))", "(G12.4,2X,I3,2X,G16.8)"},
    {-2, "(G12.4,2X,I3,4X,8(G12.4,1X))", "(G12.4,2X,I3,4X,4(G12.4,1X))",
     "(G12.4,2X,I3,4X,2(G12.4,1X))", "(G12.4,2X,I3,4X,G12.4)"},
    {-3, "(G12.4,2X,I3,2X,8(F16.8,1X))", "(G12.4,2X,I3,2X,4(F16.8,1X))",
     "(G12.4,2X,I3,2X,2(F16.8,1X))", "(G12.4,2X,I3,2X,F16.8)"},
    {-4, "(G12.4,2X,I3,8(F12.4,1X))", "(G12.4,2X,I3,2X,4(F12.4,1X))",
     "(G12.4,2X,I3,2X,2(F12.4,1X))", "(G12.4,2X,I3,2X,F12.4)"},
    {-5, "(G12.4,2X,I3,2X,8(ES16.8,1X))", "(G12.4,2X,I3,2X,4(ES16.8,1X))",
     "(G12.4,2X,I3,2X,2(ES16.8,1X))", "(G12.4,2X,I3,2X,ES16.8)"},
    {-6, "(G12.4,2X,I3,2X,8(ES12.4,1X))", "(G12.4,2X,I3,2X,4(ES12.4,1X))",
     "(G12.4,2X,I3,2X,2(ES12.4,1X))", "(G12.4,2X,I3,2X,ES12.4)"},
};
// The six rows follow the value descriptors of i_format 1 to 6 above, from G16.8 to ES12.4;
// ellipso puts four values after a G12.4 parameter, while two and one start with F11.4.
struct plain_row {
    const char* ellipso;
    const char* two;
    const char* one;
};
inline const plain_row plain_rows[] = {
    {"(G12.4,4X,4(G16.8,1X))", "(F11.4,2X,2(G23.16,2X))", "(F11.4,2X,G15.8)"},
    {"(G12.4,6X,4(G12.4,1X))", "(F11.4,2X,2(G11.4,2X))", "(F11.4,2X,G11.4)"},
    {"(G12.4,2X,4(F16.8,1X))", "(F11.4,2X,2(F15.8,2X))", "(F11.4,2X,F15.8)"},
    {"(G12.4,2X,4(F12.4,1X))", "(F11.4,2X,2(F11.4,2X))", "(F11.4,2X,F11.4)"},
    {"(G12.4,2X,4(ES16.8,1X))", "(F11.4,2X,2(ES15.8,2X))", "(F11.4,2X,ES15.8)"},
    {"(G12.4,2X,4(ES12.4,1X))", "(F11.4,2X,2(ES11.4,2X))", "(F11.4,2X,ES11.4)"},
};

inline const double inf = std::numeric_limits<double>::infinity();
inline const double nan_v = std::numeric_limits<double>::quiet_NaN();

// Covers signed zeros, values on both sides of the oracle's 1e-16 threshold, NaN, both infinities,
// magnitudes from 1e-300 to 1e300, and values such as 0.99995 that round up to a new digit at four
// decimals.
inline const std::vector<double> sample_values = {
    0.0, -0.0, 5e-17, -5e-17, 1e-16, 1.0000000168623835e-16, 0.1234, -0.5, 0.099999999, 0.1,
    0.09999, 0.99995, 0.999949, 9999.4999, 9999.5, 99999.5, 123.456789, -98765.4321, 1e-5,
    -3.3e-3, 1e5, 1.23456789e8, 1e10, -1e20, 1e-300, 1e300, nan_v, inf, -inf, 6.02214076e23,
    180.0, -179.99999, 1.0, -1.0, 12345678.9, 0.5, 2.5, 0.00049999, 7.77777777777e-8, 45.0};
inline const std::vector<double> sample_pars = {0.55,  -0.001, 1234.5678, 1e6,    0.0, 1e-20,
                                         99999.99, 1e7, 0.6328, -45.0, 1e-4, 9999.9};
// Index pairs reach the edges of I3: −99 and 999 fill three characters, while −100 and 1000 do not
// fit, so Fortran writes asterisks for them.
inline const std::vector<std::pair<int, int>> sample_idx = {{0, -1}, {5, 10}, {-99, 999}, {-100, 1000},
                                                     {0, 0},  {-3, 2}, {12, -12}};

// Seventeen significant digits let list-directed input read back the same double; NaN and the
// infinities use spellings Fortran input accepts.
inline std::string fortran_real(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// One record to compare: fmt and threshold go to the oracle, nidx says how many of idx are used,
// ours holds our writer's bytes with their final newline, and what labels a failure.
struct oracle_case {
    std::string fmt;
    bool threshold;
    int nidx;
    double par;
    int idx[2];
    std::vector<double> v;
    std::string ours;
    std::string what;
};

// Compiles the oracle, feeds it every case from one input file and returns its output lines in
// case order; a failed compile or run returns an empty vector.
inline std::vector<std::string> run_oracle(const std::vector<oracle_case>& cases) {
    static scratch dir;
    const std::string src = dir.file("oracle.f90"), exe = dir.file("oracle"),
                      in = dir.file("oracle.in"), out = dir.file("oracle.out");
    {
        std::ofstream o(src);
        o << oracle_source;
    }
    // RCWA_GFORTRAN names the compiler to call; paths are single-quoted for the shell.
    const std::string cc = std::string(RCWA_GFORTRAN) + " -o '" + exe + "' '" + src + "'";
    if (std::system(cc.c_str()) != 0) return {};
    {
        std::ofstream o(in);
        for (const auto& c : cases) {
            // The counts line comes before the data because the oracle's list-directed read needs
            // nidx and the value count to size its second read.
            o << c.fmt << "\n" << (c.threshold ? 1 : 0) << " " << c.nidx << " " << c.v.size() << "\n";
            o << fortran_real(c.par);
            for (int k = 0; k < c.nidx; ++k) o << " " << c.idx[k];
            for (double x : c.v) o << " " << fortran_real(x);
            o << "\n";
        }
    }
    const std::string run = "'" + exe + "' < '" + in + "' > '" + out + "'";
    if (std::system(run.c_str()) != 0) return {};
    std::ifstream i(out);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(i, line)) lines.push_back(line);
    return lines;
}

// Copies the first n values; v must hold at least n of them.
template <std::size_t n>
inline void fill(double (&a)[n], const std::vector<double>& v) {
    for (std::size_t k = 0; k < n; ++k) a[k] = v[k];
}

// Every case against what gfortran writes with its format and values.
inline void expect_oracle(const std::vector<oracle_case>& cases) {
    const std::vector<std::string> expect = run_oracle(cases);
    // An empty result from a failed oracle stops here instead of being compared line by line.
    ASSERT_EQ(expect.size(), cases.size()) << "gfortran oracle failed (" << RCWA_GFORTRAN << ")";
    int mismatches = 0;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const oracle_case& c = cases[k];
        std::string values;
        for (double x : c.v) values += " " + fortran_real(x);
        // Our record keeps its newline and the oracle's line does not; only the first 30
        // mismatches are reported in detail, but all are counted.
        if (c.ours != expect[k] + "\n" && ++mismatches <= 30) {
            ADD_FAILURE() << c.what << " par " << fortran_real(c.par) << " values" << values
                          << "\n ours:     [" << c.ours.substr(0, c.ours.size() ? c.ours.size() - 1 : 0)
                          << "]\n gfortran: [" << expect[k] << "]";
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << cases.size() << " records";
}

}  // namespace writers_test
