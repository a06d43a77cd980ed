// The run's six record writers: the documented records byte for byte, and every
// layout of every i_format against gfortran writing the same values with the
// same edit descriptors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/platform.hpp"
#include "run/writers.hpp"
#include "unit/run_writers_support.hpp"

namespace pf = rcwa::platform;
using namespace rcwa::run;
using namespace writers_test;

namespace {

std::vector<std::string> tokens(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> t;
    std::string w;
    while (in >> w) t.push_back(w);
    return t;
}

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

}  // namespace

// ---- the documented records ------------------------------------------------------

TEST(RunWriters, OrderEffNarrowFixedRecordOf75Characters) {
    // The second and fourth values expect a bare "0.0000". The tiny one rounds to zero at four
    // decimals, and negative zero is printed with no minus sign.
    const double v[4] = {0.1234, 5e-17, -0.5, -0.0};
    const std::string rec = written([&](pf::out_file& f, bool& e) {
        write_order_four(f, 4, 0.55, 0, -1, v, e);
    });
    // Layout at i_format 4: the parameter fills 12 columns, and each index is two blanks then
    // three columns. The four values take 12 columns each, separated by single blanks. The size
    // check pins the record's total width.
    const std::string expect = "  0.5500    " + blanks(2) + "  0" + blanks(2) + " -1" + blanks(2) +
                               "      0.1234" + " " + "      0.0000" + " " + "     -0.5000" + " " +
                               "      0.0000";
    EXPECT_EQ(rec, expect + "\n");
    EXPECT_EQ(expect.size(), 75u);
}

TEST(RunWriters, OrderEffOneIndexTwin) {
    const double v[4] = {0.1234, 5e-17, -0.5, -0.0};
    const std::string rec = written([&](pf::out_file& f, bool& e) {
        // A negative i_format writes only the first index, so the second index field disappears
        // and the values move five columns left.
        write_order_four(f, -4, 0.55, 0, -1, v, e);
    });
    EXPECT_EQ(rec, "  0.5500    " + blanks(2) + "  0" + blanks(2) + "      0.1234" + " " +
                       "      0.0000" + " " + "     -0.5000" + " " + "      0.0000\n");
}

TEST(RunWriters, ParamOneKeepsTinyValues) {
    const std::string rec = written([](pf::out_file& f, bool& e) {
        // i_format 5 prints the value in exponent form with eight decimals. So 5e-17 survives
        // here, where order records zero values below the print threshold.
        write_param_one(f, 5, 0.55, 5e-17, e);
    });
    EXPECT_EQ(rec, "     0.5500" + blanks(2) + " 5.00000000E-17\n");
    // narrow fixed: parameter in columns 1-11, value in 14-24, nothing behind
    const std::string rec4 = written([](pf::out_file& f, bool& e) {
        write_param_one(f, 4, 0.55, -2.5, e);
    });
    EXPECT_EQ(rec4, "     0.5500" + blanks(2) + "    -2.5000\n");
}

TEST(RunWriters, OrderAmpColumnPositions) {
    // values that fill their F12.4 field show where each field starts
    const double v[8] = {-100000.0, -200000.0, -300000.0, -400000.0,
                         -500000.0, -600000.0, -700000.0, -800000.0};
    // Pairs an i_format with the 1-based column of its first value: 23 when both index fields are
    // written, 18 when only the first is.
    struct layout {
        int i_format;
        int first;  // column of the first value
    };
    for (const layout l : {layout{4, 23}, layout{-4, 18}}) {
        std::string rec = written([&](pf::out_file& f, bool& e) {
            write_order_eight(f, l.i_format, 0.5, 3, -7, v, e);
        });
        ASSERT_FALSE(rec.empty());
        // Drops the trailing newline so substr offsets and the final size count only the record's
        // characters.
        rec.pop_back();
        SCOPED_TRACE(l.i_format);
        EXPECT_EQ(rec.substr(0, 12), "  0.5000    ");
        EXPECT_EQ(rec.substr(14, 3), "  3");
        if (l.i_format == 4) {
            EXPECT_EQ(rec.substr(17, 5), "   -7");
        }
        for (int k = 1; k <= 8; ++k) {
            // Each value takes 12 columns plus one separating blank, so value k starts 13(k-1)
            // columns after the first. At i_format 4, value 2 starts in column 36, zero-based
            // index 35.
            const std::size_t col = static_cast<std::size_t>(l.first + 13 * (k - 1));
            EXPECT_EQ(rec.substr(col - 1, 12), "-" + std::to_string(k) + "00000.0000");
            if (k < 8) {
                EXPECT_EQ(rec[col - 1 + 12], ' ');
            }
        }
        // The eighth value ends the record with no trailing blank. At i_format 4 that is 23 + 91 +
        // 11 = 125 characters.
        EXPECT_EQ(rec.size(), static_cast<std::size_t>(l.first + 13 * 7 + 11));
    }
    // G12.4 values: i2 in 15-17, i1 in 20-22, value k in 25+13(k-1) .. 36+13(k-1)
    const double g[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::string rec = written([&](pf::out_file& f, bool& e) {
        // i_format 2 writes G12.4: whole numbers print as three blanks, "k.000", then four blanks.
        // The first value starts in column 25, two columns later than at i_format 4.
        write_order_eight(f, 2, 0.5, -2, 11, g, e);
    });
    rec.pop_back();
    EXPECT_EQ(rec.substr(12, 2), "  ");
    EXPECT_EQ(rec.substr(14, 3), " -2");
    EXPECT_EQ(rec.substr(17, 2), "  ");
    EXPECT_EQ(rec.substr(19, 3), " 11");
    EXPECT_EQ(rec.substr(22, 2), "  ");
    for (int k = 1; k <= 8; ++k) {
        const std::size_t col = static_cast<std::size_t>(25 + 13 * (k - 1));
        EXPECT_EQ(rec.substr(col - 1, 12), "   " + std::to_string(k) + ".000    ");
    }
}

TEST(RunWriters, IndexFieldTouchesFirstValueAtMinusFour) {
    const double v[8] = {-123456.5, 0, 0, 0, 0, 0, 0, 0};
    std::string rec = written([&](pf::out_file& f, bool& e) {
        write_order_eight(f, -4, 1.0, 12, 0, v, e);
    });
    // At i_format -4 no blank separates the index from the first value. A value that fills its
    // whole F12.4 field therefore runs straight on from " 12".
    EXPECT_EQ(rec.substr(14, 3 + 12), " 12-123456.5000");
}

TEST(RunWriters, PrintThresholdOnlyInOrderRecords) {
    // tiny lies just below the single-precision threshold, and edge is exactly that threshold read
    // back as a double. Order records print both tiny values and negative zero as unsigned zero
    // but keep edge. Ellipso records keep tiny with its sign and print -0.0 with a minus, and
    // param_two keeps both as well.
    const double tiny = 1.0e-16;                 // below 1e-16 taken in single precision
    const double edge = 1.0000000168623835e-16;  // that value itself: kept
    const double v[4] = {tiny, -tiny, edge, -0.0};
    const std::string rec = written([&](pf::out_file& f, bool& e) {
        write_order_four(f, 5, 1.0, 0, 0, v, e);
    });
    EXPECT_EQ(tokens(rec), (std::vector<std::string>{"1.000", "0", "0", "0.00000000E+00",
                                                     "0.00000000E+00", "1.00000002E-16",
                                                     "0.00000000E+00"}));
    const std::string ell = written([&](pf::out_file& f, bool& e) { write_ellipso(f, 5, 1.0, v, e); });
    EXPECT_EQ(tokens(ell), (std::vector<std::string>{"1.000", "1.00000000E-16", "-1.00000000E-16",
                                                     "1.00000002E-16", "-0.00000000E+00"}));
    const std::string par = written([&](pf::out_file& f, bool& e) { write_param_two(f, 6, 1.0, tiny, -0.0, e); });
    EXPECT_EQ(tokens(par), (std::vector<std::string>{"1.0000", "1.0000E-16", "-0.0000E+00"}));
    // NaN is not zeroed by the threshold. Token 3 is the first value after the parameter and the
    // two indices.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double n4[4] = {nan, 0, 0, 0};
    const std::string rn = written([&](pf::out_file& f, bool& e) { write_order_four(f, 4, 1.0, 0, 0, n4, e); });
    EXPECT_EQ(tokens(rn)[3], "NaN") << rn;
}

TEST(RunWriters, UnsupportedFormatsWriteNothing) {
    const double v8[8] = {}, v4[4] = {}, v2[2] = {};
    // Zero and magnitudes above six select no layout, so each writer must emit no characters and
    // leave the flag false.
    for (int fmt : {0, 7, -7, 100, -100}) {
        bool flag = false;
        std::string all;
        all += written([&](pf::out_file& f, bool& e) { write_order_eight(f, fmt, 1, 0, 0, v8, e); }, &flag);
        EXPECT_FALSE(flag);
        all += written([&](pf::out_file& f, bool& e) { write_order_four(f, fmt, 1, 0, 0, v4, e); }, &flag);
        all += written([&](pf::out_file& f, bool& e) { write_order_two(f, fmt, 1, 0, 0, v2, e); }, &flag);
        all += written([&](pf::out_file& f, bool& e) { write_ellipso(f, fmt, 1, v4, e); }, &flag);
        all += written([&](pf::out_file& f, bool& e) { write_param_two(f, fmt, 1, 1, 2, e); }, &flag);
        all += written([&](pf::out_file& f, bool& e) { write_param_one(f, fmt, 1, 1, e); }, &flag);
        EXPECT_EQ(all, "") << fmt;
        EXPECT_FALSE(flag);
    }
}

TEST(RunWriters, PlainRecordsIgnoreTheSign) {
    const double v4[4] = {0.25, -1.5e-3, 42.0, -7.0};
    // Only order records use the sign of i_format, to drop the second index. The three plain
    // writers give the same text for fmt and -fmt.
    for (int fmt = 1; fmt <= 6; ++fmt) {
        auto w = [&](int s) {
            return written([&](pf::out_file& f, bool& e) {
                write_ellipso(f, s, 3.5, v4, e);
                write_param_two(f, s, 3.5, v4[0], v4[1], e);
                write_param_one(f, s, 3.5, v4[2], e);
            });
        };
        EXPECT_EQ(w(fmt), w(-fmt)) << fmt;
    }
}

TEST(RunWriters, ErrFlagIsSetOnFailureAndNeverCleared) {
    // a full device: records go to the buffer until it must be written out
    pf::out_file full;
    // Writes to /dev/full fail with no space left, but records are buffered. Up to 2000 records
    // are written until a flush fails, and the loop stops as soon as err is set.
    ASSERT_TRUE(full.open_append("/dev/full", false));
    bool err = false;
    const double v8[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int k = 0; k < 2000 && !err; ++k) write_order_eight(full, 1, 1.0, 0, 0, v8, err);
    EXPECT_TRUE(err);
    full.close();

    bool flag = true;
    const std::string rec = written(
        [&](pf::out_file& f, bool& e) {
            // With the flag already set, the record is still written in full and the flag stays
            // true: writers only ever set it.
            e = true;  // an earlier failure
            write_param_one(f, 4, 1.0, 2.0, e);
            flag = e;
        });
    EXPECT_EQ(rec, "     1.0000       2.0000\n");
    EXPECT_TRUE(flag);
}

TEST(RunWritersOracle, EveryLayoutMatchesGfortran) {
    std::vector<oracle_case> cases;
    std::size_t next = 0;
    // One running index, shared by every case, walks the sample pool and wraps modulo its size, so
    // successive records get different values.
    auto take = [&](std::size_t count) {
        std::vector<double> v;
        for (std::size_t k = 0; k < count; ++k) v.push_back(sample_values[(next++) % sample_values.size()]);
        return v;
    };
    const std::size_t rounds = 12;
    for (const layout_row& row : order_rows) {
        for (std::size_t r = 0; r < rounds; ++r) {
            // Parameters and index pairs cycle by round through their sample tables.
            const double par = sample_pars[r % sample_pars.size()];
            const auto [i2, i1] = sample_idx[r % sample_idx.size()];
            // Positive i_format writes both indices, negative only the first, matching the -4
            // layouts above.
            const int nidx = row.i_format > 0 ? 2 : 1;
            const int fmt = row.i_format;
            // Each case carries the row's format string, the index count, parameter, indices and
            // values that feed it, and our record. It also carries a label naming the writer and
            // i_format for failure messages.
            auto add = [&](const char* f, std::vector<double> v, std::string ours, const char* w) {
                cases.push_back({f, true, nidx, par, {i2, i1}, std::move(v), std::move(ours),
                                 std::string(w) + " i_format " + std::to_string(fmt)});
            };
            {
                auto v = take(8);
                double a[8];
                fill(a, v);
                add(row.amp, v, written([&](pf::out_file& f, bool& e) { write_order_eight(f, fmt, par, i2, i1, a, e); }),
                    "write_order_eight");
            }
            {
                auto v = take(4);
                double a[4];
                fill(a, v);
                add(row.eff, v, written([&](pf::out_file& f, bool& e) { write_order_four(f, fmt, par, i2, i1, a, e); }),
                    "write_order_four");
            }
            {
                auto v = take(2);
                double a[2];
                fill(a, v);
                add(row.te_tm, v,
                    written([&](pf::out_file& f, bool& e) { write_order_two(f, fmt, par, i2, i1, a, e); }),
                    "write_order_two");
            }
        }
    }
    for (int a = 1; a <= 6; ++a) {
        const plain_row& row = plain_rows[a - 1];
        for (std::size_t r = 0; r < 2 * rounds; ++r) {
            const double par = sample_pars[r % sample_pars.size()];
            // Even rounds use +a and odd rounds -a, 12 of each. Since plain records ignore the
            // sign, both are checked against the same row.
            const int fmt = (r % 2 == 0) ? a : -a;
            auto add = [&](const char* f, std::vector<double> v, std::string ours, const char* w) {
                cases.push_back({f, false, 0, par, {0, 0}, std::move(v), std::move(ours),
                                 std::string(w) + " i_format " + std::to_string(fmt)});
            };
            {
                auto v = take(4);
                double x[4];
                fill(x, v);
                add(row.ellipso, v, written([&](pf::out_file& f, bool& e) { write_ellipso(f, fmt, par, x, e); }),
                    "write_ellipso");
            }
            {
                auto v = take(2);
                // param_two takes its two values as separate arguments, so no array is filled.
                add(row.two, v,
                    written([&](pf::out_file& f, bool& e) { write_param_two(f, fmt, par, v[0], v[1], e); }),
                    "write_param_two");
            }
            {
                auto v = take(1);
                add(row.one, v, written([&](pf::out_file& f, bool& e) { write_param_one(f, fmt, par, v[0], e); }),
                    "write_param_one");
            }
        }
    }

    // All collected cases are checked together; the labels tell which writer and i_format a
    // mismatch came from.
    expect_oracle(cases);
}
