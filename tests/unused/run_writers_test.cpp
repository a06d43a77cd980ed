// The order record of one value, which no run calls: nothing for an
// unsupported i_format, and every layout against gfortran.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit/run_writers_support.hpp"
#include "unused/writers.hpp"

namespace pf = rcwa::platform;
using namespace rcwa::run;
using namespace writers_test;

// Each i_format in this list must leave both the output and the error flag untouched. The list
// covers zero and values of both signs, small and large.
TEST(RunWriters, OrderOneUnsupportedFormatsWriteNothing) {
    for (int fmt : {0, 7, -7, 100, -100}) {
        bool flag = false;
        std::string all;
        // The flag's address is passed to written so that the error value set by write_order_one
        // can still be checked after the output is gathered.
        all += written([&](pf::out_file& f, bool& e) { write_order_one(f, fmt, 1, 0, 0, 1.0, e); }, &flag);
        EXPECT_EQ(all, "") << fmt;
        EXPECT_FALSE(flag);
    }
}

TEST(RunWritersOracle, OrderOneMatchesGfortran) {
    std::vector<oracle_case> cases;
    std::size_t next = 0;
    const std::size_t rounds = 12;
    for (const layout_row& row : order_rows) {
        // Each layout row runs 12 rounds. The modulo cycles through the sample parameters and
        // index pairs, so those lists can be shorter than the round count.
        for (std::size_t r = 0; r < rounds; ++r) {
            const double par = sample_pars[r % sample_pars.size()];
            const auto [i2, i1] = sample_idx[r % sample_idx.size()];
            const int fmt = row.i_format;
            // next is shared across all rows, so each case draws the next sample value rather than
            // starting again for each row.
            const std::vector<double> v = {sample_values[(next++) % sample_values.size()]};
            // The third field is derived only from the sign of i_format. For example, i_format 3
            // gives 2, and 0 or -3 gives 1.
            cases.push_back({row.one, true, fmt > 0 ? 2 : 1, par, {i2, i1}, v,
                             written([&](pf::out_file& f, bool& e) { write_order_one(f, fmt, par, i2, i1, v[0], e); }),
                             "write_order_one i_format " + std::to_string(fmt)});
        }
    }
    // All cases are collected first and then handed to expect_oracle in a single call.
    expect_oracle(cases);
}
