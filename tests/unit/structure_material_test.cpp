// Material records, dispersion formulas and n,k tables.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "structure/material.hpp"
#include "textio/free_reader.hpp"

using namespace rcwa::structure;
using rcwa::linalg::cplx;
using rcwa::textio::string_source;

namespace {

// value starts at (-7, -7) so a test can tell whether read_nk wrote it at all.
struct result {
    cplx value{-7.0, -7.0};
    bool err = false;
    bool neg = false;
};

// Reads one material from text (as the 2D-stack file) and returns what
// follows it, read as one real.
result read_from(string_source& src, double lambda) {
    result r;
    material_streams st;
    st.stack = &src;
    // err and neg are preset true, so a later expect-false shows that read_nk cleared them itself.
    r.err = true;
    r.neg = true;
    read_nk(r.value, lambda, record_source::stack_file, st, r.err, r.neg);
    return r;
}

// Reading the next record after a material shows whether read_nk consumed exactly its own records;
// -1 is left if the read fails.
double next_real(string_source& src) {
    double x = -1.0;
    EXPECT_TRUE(rcwa::textio::read_record(src, {&x}));
    return x;
}

// A tolerance of 0 demands an exact match.
void expect_value(cplx got, double n, double k, double tol = 1e-14) {
    EXPECT_NEAR(got.real(), n, tol);
    EXPECT_NEAR(got.imag(), k, tol);
}

}  // namespace

TEST(MaterialRecord, ConstantIndexAndOtherCodes) {
    // The second item on the code record and the trailing (8,8) are skipped, so the next record
    // read is 0.25.
    string_source src("0, 99\n(1.5,0.1) (8,8)\n0.25\n");
    result r = read_from(src, 0.6);
    EXPECT_FALSE(r.err);
    EXPECT_FALSE(r.neg);
    EXPECT_EQ(r.value, cplx(1.5, 0.1));
    EXPECT_EQ(next_real(src), 0.25);  // one record per item

    // Codes 7, -1 and 123 read the same way as code 0 here: one complex value, then the source
    // moves on to the next record.
    for (const char* text : {"7\n(2.0,0.5)\n0.5\n", "-1\n(2.0,0.5)\n0.5\n", "123\n(2.0,0.5)\n0.5\n"}) {
        string_source s(text);
        result q = read_from(s, 0.6);
        EXPECT_FALSE(q.err) << text;
        EXPECT_EQ(q.value, cplx(2.0, 0.5)) << text;
        EXPECT_EQ(next_real(s), 0.5) << text;
    }
}

TEST(MaterialRecord, NegativeKIsFlaggedAndStored) {
    string_source neg("0\n(1.5,-0.01)\n");
    result r = read_from(neg, 0.6);
    EXPECT_FALSE(r.err);
    EXPECT_TRUE(r.neg);
    EXPECT_EQ(r.value, cplx(1.5, -0.01));

    // -0.0 < 0 is false, so a negative zero k is not flagged, and its stored imaginary part
    // compares equal to 0.0.
    string_source zero("0\n(1.5,-0.0)\n");
    r = read_from(zero, 0.6);
    EXPECT_FALSE(r.err);
    EXPECT_FALSE(r.neg);
    EXPECT_EQ(r.value.real(), 1.5);
    EXPECT_EQ(r.value.imag(), 0.0);
}

TEST(MaterialRecord, DispersionFormulasWorkedByHand) {
    {  // four-parameter formula at its own reference wavelength: n = a
        string_source s("2\n1.7\n0.3\n0.2\n0.8\n1.0\n");
        result r = read_from(s, 0.8);
        EXPECT_FALSE(r.err);
        expect_value(r.value, 1.7, 0.0, 0.0);
        EXPECT_EQ(next_real(s), 1.0);
    }
    {  // ... and away from it; the factor 0.001 is the single-precision one
       // (a double 0.001 would give 1.5998003743757812)
        string_source s("2\n1.5\n100\n50\n0.5\n");
        result r = read_from(s, 1.5);
        expect_value(r.value, 1.5998003791065807, 0.0, 2e-15);
    }
    {  // Cauchy: 1.5 + 0.01/0.25 = 1.54; with c = 0.001: + 0.001/0.0625
        string_source s("3\n1.5\n0.01\n0\n3\n1.5\n0.01\n0.001\n2.0\n");
        result r = read_from(s, 0.5);
        expect_value(r.value, 1.54, 0.0);
        // A second call on the same source reads the second Cauchy material, whose c is 0.001.
        r = read_from(s, 0.5);
        expect_value(r.value, 1.556, 0.0);
        EXPECT_EQ(next_real(s), 2.0);
    }
    // Drude: eps = eps_inf - wp^2 / (w^2 + i g w) in wavelength form (no
    // square of the damping wavelength lc, which overflows beyond 1.34e154);
    // a negative lc is gain.
    for (const char* lc_text : {"20", "1.4e154", "1e300", "-1e300"}) {
        SCOPED_TRACE(lc_text);
        const double a = 1.0, lp = 0.15, lc = std::atof(lc_text), lam = 0.6;
        // For lc = 20: 1/lp^2 = 44.44 and the denominator is 2.778 + 0.0833i, giving eps of about
        // -14.99 + 0.48i; then n = 0.0619 and k = 3.87 satisfy n^2 - k^2 = -14.99 and 2nk = 0.48.
        const cplx eps = a - (1.0 / (lp * lp)) / (1.0 / (lam * lam) + cplx(0, 1) / (lam * lc));
        string_source s(std::string("4\n1.0\n0.15\n") + lc_text + "\n0.75\n");
        result r = read_from(s, lam);
        EXPECT_FALSE(r.err);
        EXPECT_EQ(r.neg, lc < 0.0);
        if (lc == 20.0) expect_value(r.value, 0.06193379920581498, 3.871620945267054, 1e-13);
        const cplx sq = r.value * r.value;
        // Comparing the square with eps holds whichever sign of root read_nk returns.
        EXPECT_NEAR(std::abs(sq - eps), 0.0, 1e-12);
        EXPECT_EQ(next_real(s), 0.75);
    }
    {  // five-parameter formula
        // Code 6 reads five parameter records before the trailing 4.5.
        string_source s("6\n1.2\n0.01\n0.002\n1.5\n0.3\n4.5\n");
        result r = read_from(s, 0.8);
        EXPECT_FALSE(r.err);
        expect_value(r.value, 1.4770032029547064, 0.00048774196605105185, 1e-15);
        EXPECT_EQ(next_real(s), 4.5);
    }
}

TEST(MaterialRecord, CodeFiveConsumesFourRecordsAndFails) {
    string_source s("5\n1.0\n2.0\n3.0\n4.0\n0.125\n");
    // The failure message goes to stdout, so it is captured to check that it starts with a blank
    // and names the code.
    testing::internal::CaptureStdout();
    result r = read_from(s, 0.6);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(r.err);
    EXPECT_FALSE(r.neg);
    EXPECT_EQ(r.value, cplx(-7.0, -7.0));  // never a stale or made-up value
    EXPECT_NE(said.find('5'), std::string::npos);
    EXPECT_EQ(said[0], ' ');
    EXPECT_EQ(next_real(s), 0.125);
}

TEST(MaterialRecord, ReadErrorsAndStreamChoice) {
    // In order: a non-numeric code, a bad complex value, a bad Cauchy coefficient, and a missing
    // value record; each sets err and leaves the value alone.
    for (const char* text : {"x\n", "0\n(1.5,abc)\n", "3\n1.5\nbad\n0\n", "0\n"}) {
        string_source s(text);
        result r = read_from(s, 0.6);
        EXPECT_TRUE(r.err) << text;
        EXPECT_EQ(r.value, cplx(-7.0, -7.0)) << text;
    }
    string_source stack("0\n(1.1,0)\n"), seq("0\n(2.2,0)\n"), fill("0\n(3.3,0)\n");
    // Aggregate order is stack, sequence, fill; each stream holds a different value, so the result
    // shows which one record_source chose.
    material_streams st{&stack, &seq, &fill};
    cplx v;
    bool err = true, neg = true;
    read_nk(v, 0.5, record_source::sequence_file, st, err, neg);
    EXPECT_EQ(v, cplx(2.2, 0));
    read_nk(v, 0.5, record_source::eps_fill_file, st, err, neg);
    EXPECT_EQ(v, cplx(3.3, 0));
    read_nk(v, 0.5, record_source::stack_file, st, err, neg);
    EXPECT_EQ(v, cplx(1.1, 0));
    EXPECT_FALSE(err);
    material_streams none;
    // With no stream given for the chosen source, the read reports an error.
    read_nk(v, 0.5, record_source::stack_file, none, err, neg);
    EXPECT_TRUE(err);
}

// Each test runs in a fresh directory from mkdtemp and switches into it, so relative table paths
// resolve there; TearDown moves back out before removing the directory.
class NkTable : public testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/nktableXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    // Parent folders are created first, so names such as NKData/gold.txt can be written.
    static void write(const std::string& name, const std::string& text) {
        std::filesystem::path p(name);
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
        std::ofstream(name) << text;
    }
    // Code 1 names a table file in quotes, followed by 0.375 as a marker; stdout is always
    // captured so messages can be checked.
    result lookup(const std::string& path, double lambda, std::string* said = nullptr) {
        string_source s("1\n'" + path + "'\n0.375\n");
        testing::internal::CaptureStdout();
        result r = read_from(s, lambda);
        const std::string out = testing::internal::GetCapturedStdout();
        if (said) *said = out;
        // The marker is only checked on success, since a failed read may stop the source anywhere.
        if (!r.err) {
            EXPECT_EQ(next_real(s), 0.375);
        }
        return r;
    }
    std::filesystem::path dir_, old_;
};

TEST_F(NkTable, InterpolationExactHitAndUnreadEntries) {
    // The table holds a title, a count and lines of wavelength in nm with n and k; lambda is given
    // in micrometres, so 0.55 is 550 nm, midway between rows, giving (1.6, 0.2).
    write("t.txt", "'a title with blanks'\n3\n500 1.5 0.1\n600 1.7 0.3\n700 1.9 0.5\n");
    result r = lookup("t.txt", 0.55);
    EXPECT_FALSE(r.err);
    EXPECT_FALSE(r.neg);
    expect_value(r.value, 1.6, 0.2, 1e-14);
    expect_value(lookup("t.txt", 0.5).value, 1.5, 0.1, 0.0);
    // 625 nm is a quarter of the way from 600 to 700: n = 1.7 + 0.25 * 0.2 = 1.75, k = 0.3 + 0.25
    // * 0.2 = 0.35.
    expect_value(lookup("t.txt", 0.625).value, 1.75, 0.35, 1e-14);
    // Entries behind the hit are never read, malformed or not.
    write("u.txt", "title\n3\n500 1.5 0.1\n600 1.7 0.3\n700 not-a-number\n");
    r = lookup("u.txt", 0.6);
    EXPECT_FALSE(r.err);
    expect_value(r.value, 1.7, 0.3, 0.0);
    // ... but one before it is.
    write("v.txt", "title\n3\n500 1.5 0.1\n550 oops 0.3\n700 1.9 0.5\n");
    EXPECT_TRUE(lookup("v.txt", 0.6).err);
}

TEST_F(NkTable, NegativeKTakenByModulus) {
    // The negative k is stored as 0.2, and neg stays false.
    write("k.txt", "title\n2\n500 1.5 -0.2\n600 1.5 -0.2\n");
    result r = lookup("k.txt", 0.5);
    EXPECT_FALSE(r.err);
    EXPECT_FALSE(r.neg);
    expect_value(r.value, 1.5, 0.2, 0.0);
}

TEST_F(NkTable, NoEntryForTheWavelengthIsAnError) {
    write("t.txt", "title\n2\n500 1.5 0.1\n600 1.7 0.3\n");
    std::string said;
    // 450 nm lies below the table, 610 nm just past its last row, and 2000 nm far past it.
    for (double lam : {0.45, 0.61, 2.0}) {
        result r = lookup("t.txt", lam, &said);
        EXPECT_TRUE(r.err) << lam;
        EXPECT_EQ(r.value, cplx(-7.0, -7.0)) << lam;
        EXPECT_NE(said.find("t.txt"), std::string::npos) << said;
        EXPECT_EQ(said[0], ' ');
    }
    write("empty.txt", "title\n0\n");
    EXPECT_TRUE(lookup("empty.txt", 0.5).err);
    write("neg.txt", "title\n-3\n500 1.5 0.1\n");
    EXPECT_TRUE(lookup("neg.txt", 0.5).err);
    write("short.txt", "title\n5\n500 1.5 0.1\n");  // runs out of lines
    EXPECT_TRUE(lookup("short.txt", 0.6).err);
    write("nocount.txt", "title\n");
    EXPECT_TRUE(lookup("nocount.txt", 0.6).err);
}

TEST_F(NkTable, FallbackFolderAndMissingFiles) {
    // The table sits only under NKData in the working directory.
    write("NKData/gold.txt", "gold\n2\n500 0.9 1.9\n600 0.3 2.9\n");
    // In C++ this is D:\data\gold.txt; it does not exist, so the last component is looked up under
    // NKData.
    result r = lookup("D:\\data\\gold.txt", 0.5);
    EXPECT_FALSE(r.err);
    expect_value(r.value, 0.9, 1.9, 0.0);
    // Without a backslash the name stays as it is, and the file is missing.
    EXPECT_TRUE(lookup("gold.txt", 0.5).err);
    EXPECT_TRUE(lookup("D:\\data\\silver.txt", 0.5).err);
    // A backslash path that exists is used as it stands.
    write("sub/own.txt", "own\n1\n500 1.25 0\n");
    r = lookup("sub\\own.txt", 0.5);
    EXPECT_FALSE(r.err);
    expect_value(r.value, 1.25, 0.0, 0.0);
}

