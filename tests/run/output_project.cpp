// The project file of whole runs: one block per run, the propagating orders
// found by the grating equation written here, their exit angles and factors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/grating_support.hpp"
#include "support/run_support.hpp"
#include "support/text_check.hpp"

namespace rcwa::test {
namespace {

// Converts the degree angles of the inputs and of the project file to radians and back in the
// expectations below.
const double pi = 3.141592653589793;

// One order as read back from a project file: a head line with the two order indices followed by
// its factors, an angle line with theta and phi in degrees, then four lines of real and imaginary
// parts that fill amp in file order.
struct order_block {
    int i1 = 0, i2 = 0;
    std::vector<double> factors;  // c_r, or c_te and c_tm
    double theta = 0, phi = 0;
    cplx amp[4];
};

// One run's block; has_par is set only when a line holding a single number comes before the es and
// eb line, and refl and trans keep the orders in file order so that expect_block can compare them
// position by position.
struct project_block {
    bool has_par = false;
    double par = 0;
    double es = 0, eb = 0;
    std::vector<order_block> refl, trans;
};

// Reads the blocks of a project file; fails the test on a malformed block.
std::vector<project_block> read_project(const std::string& text) {
    // From here on the lines are indexed with at(), so a file that ends inside a block throws
    // std::out_of_range and fails the test instead of reading past the end.
    std::vector<std::string> l;
    {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) l.push_back(line);
    }
    std::vector<project_block> blocks;
    std::size_t k = 0;
    // Reads a count line and then that many orders of six lines each; nfac is 1 for reflection and
    // 2 for transmission. It moves the shared cursor k, so the caller carries on at the line after
    // the last order. A head or angle line of the wrong length ends the list early with the cursor
    // inside that order, after the EXPECT has already failed.
    auto orders = [&](std::vector<order_block>& out, std::size_t nfac) {
        const int count = std::atoi(l.at(k++).c_str());
        for (int q = 0; q < count; ++q) {
            order_block o;
            const std::vector<double> head = pair_numbers(l.at(k++));
            EXPECT_EQ(head.size(), 2 + nfac);
            if (head.size() != 2 + nfac) return;
            o.i1 = static_cast<int>(head[0]);
            o.i2 = static_cast<int>(head[1]);
            o.factors.assign(head.begin() + 2, head.end());
            const std::vector<double> ang = pair_numbers(l.at(k++));
            EXPECT_EQ(ang.size(), 2u);
            if (ang.size() != 2u) return;
            o.theta = ang[0];
            o.phi = ang[1];
            for (cplx& a : o.amp) {
                const std::vector<double> c = pair_numbers(l.at(k++));
                EXPECT_EQ(c.size(), 2u);
                // A malformed amplitude line leaves that amplitude at zero but still moves the
                // cursor, so the lines after it stay aligned.
                if (c.size() == 2) a = cplx(c[0], c[1]);
            }
            out.push_back(o);
        }
    };
    while (k < l.size()) {
        project_block b;
        std::vector<double> first = pair_numbers(l[k]);
        // A line with one number is the parameter record of a sweep run, written F12.6 and so
        // exactly 12 characters, as 0.6 becomes "    0.600000"; the es and eb line follows it.
        if (first.size() == 1) {
            b.has_par = true;
            b.par = first[0];
            EXPECT_EQ(l[k].size(), 12u) << "(F12.6): [" << l[k] << "]";
            first = pair_numbers(l.at(++k));
        }
        EXPECT_EQ(first.size(), 2u) << l[k];
        // After a bad es and eb line the cursor cannot be brought back into step, so reading stops
        // rather than misreading every later line.
        if (first.size() != 2) break;
        b.es = first[0];
        b.eb = first[1];
        ++k;
        EXPECT_EQ(l.at(k++), "reflection");
        // The order count, which orders parses next, must take exactly five characters.
        EXPECT_EQ(l.at(k).size(), 5u);
        orders(b.refl, 1);
        // A blank line separates the reflected orders from the transmission heading.
        EXPECT_EQ(l.at(k++), "");
        EXPECT_EQ(l.at(k++), "transmission");
        EXPECT_EQ(l.at(k).size(), 5u);
        orders(b.trans, 2);
        blocks.push_back(b);
    }
    return blocks;
}

struct setup {
    // These defaults give oblique incidence with enough orders propagating to pass expect_block's
    // check for more than the zeroth order.
    double theta = 25.0, phi = 30.0, lambda = 0.6;
    double n_sup = 1.33, n_sub = 1.6;
    double dy = 1.1, dz = 0.9;
    int iomax = 2;
};

// One homogeneous film of index 2.1 and thickness 0.15 between n_sup and n_sub, with the table
// written under res and the project blocks under proj.qpr.
void write_case(const work_dir& d, const setup& c) {
    const param_input p = incidence(c.lambda, c.theta, c.phi, c.iomax);
    stack_input s;
    s.dy = c.dy;
    s.dz = c.dz;
    s.n_sup = c.n_sup;
    s.n_sub = c.n_sub;
    s.nlayer = 1;
    s.entries = film_entry(cplx(2.1, 0.0), 0.15);
    outctl_input o;
    set_table_output(o);
    o.fname_out = "res";
    o.lproject = true;
    o.fname_out_mat = "proj.qpr";
    write_inputs(d, p, s, o);
}

// The orders propagating in a medium of index n, in order-list order (second
// index outer), with their exit angles, from the grating equation.
struct expected_order {
    int i1, i2;
    double theta, phi, cos_ratio;
};
// k0 = 2 pi / lambda; the incident tangential wavevector is k0 n_sup sin(theta) times (cos phi,
// sin phi), and order (i1, i2) adds 2 pi i1 / dy and 2 pi i2 / dz. An order is kept when kt <= k0
// n, so a grazing order counts. With the defaults (lambda 0.6, n_sup 1.33, 25 and 30 degrees) the
// incident components are about 5.098 and 2.943; order (-1, 0) has ky = 5.098 - 5.712 = -0.614 and
// kt about 3.01, well under k0 n_sup of about 13.93, so it propagates.
std::vector<expected_order> propagating(const setup& c, double lambda, double n) {
    const double k0 = 2 * pi / lambda;
    const double th = c.theta * pi / 180, ph = c.phi * pi / 180;
    const double kiy = k0 * c.n_sup * std::sin(th) * std::cos(ph);
    const double kiz = k0 * c.n_sup * std::sin(th) * std::sin(ph);
    const double cos_in = std::sqrt(1.0 - std::pow(std::sin(th), 2));
    std::vector<expected_order> v;
    // The second index is the outer loop so that the list follows the file's order, since the
    // comparison goes position by position.
    for (int i2 = -c.iomax; i2 <= c.iomax; ++i2)
        for (int i1 = -c.iomax; i1 <= c.iomax; ++i1) {
            const double ky = kiy + 2 * pi * i1 / c.dy, kz = kiz + 2 * pi * i2 / c.dz;
            const double kt = std::sqrt(ky * ky + kz * kz);
            if (kt > k0 * n) continue;
            const double theta = std::asin(kt / (k0 * n)) * 180 / pi;
            // acos keeps phi between 0 and 180 degrees; an order with kt of zero has no direction
            // in the plane and is given phi 0.
            const double phi = kt == 0.0 ? 0.0 : std::acos(ky / kt) * 180 / pi;
            // Re kn / Re kn of the incident order in the superstrate
            const double ratio = std::sqrt(n * n * k0 * k0 - kt * kt) / (k0 * c.n_sup * cos_in);
            v.push_back({i1, i2, theta, phi, ratio});
        }
    return v;
}

// Checks es and eb against k0 squared times the squared indices to a relative 1e-9, the order
// lists against propagating() index by index, the factors to 1e-12 and the angles to 5e-5 degrees.
// The zeroth reflected order must leave at the incident theta and the zeroth transmitted one at
// the angle that the law of refraction gives.
void expect_block(const project_block& b, const setup& c, double lambda) {
    const double k0 = 2 * pi / lambda;
    EXPECT_NEAR(b.es, k0 * k0 * c.n_sup * c.n_sup, 1e-9 * b.es);
    EXPECT_NEAR(b.eb, k0 * k0 * c.n_sub * c.n_sub, 1e-9 * b.eb);
    const auto r = propagating(c, lambda, c.n_sup);
    const auto t = propagating(c, lambda, c.n_sub);
    ASSERT_EQ(b.refl.size(), r.size());
    ASSERT_EQ(b.trans.size(), t.size());
    ASSERT_GT(r.size(), 1u);  // the case must show more than the zeroth order
    for (std::size_t k = 0; k < r.size(); ++k) {
        SCOPED_TRACE("reflected " + std::to_string(r[k].i1) + "," + std::to_string(r[k].i2));
        EXPECT_EQ(b.refl[k].i1, r[k].i1);
        EXPECT_EQ(b.refl[k].i2, r[k].i2);
        ASSERT_EQ(b.refl[k].factors.size(), 1u);
        EXPECT_NEAR(b.refl[k].factors[0], r[k].cos_ratio, 1e-12);
        EXPECT_NEAR(b.refl[k].theta, r[k].theta, 5e-5);
        EXPECT_NEAR(b.refl[k].phi, r[k].phi, 5e-5);
        if (r[k].i1 == 0 && r[k].i2 == 0) {
            EXPECT_NEAR(b.refl[k].theta, c.theta, 5e-5);
        }
    }
    for (std::size_t k = 0; k < t.size(); ++k) {
        SCOPED_TRACE("transmitted " + std::to_string(t[k].i1) + "," + std::to_string(t[k].i2));
        EXPECT_EQ(b.trans[k].i1, t[k].i1);
        EXPECT_EQ(b.trans[k].i2, t[k].i2);
        ASSERT_EQ(b.trans[k].factors.size(), 2u);
        EXPECT_NEAR(b.trans[k].factors[0], t[k].cos_ratio, 1e-12);
        // lossless media: c_tm = Re(es) Re(kn_sub) / (Re kn_sup(w0) Re(eb))
        EXPECT_NEAR(b.trans[k].factors[1], t[k].cos_ratio * c.n_sup * c.n_sup / (c.n_sub * c.n_sub), 1e-12);
        EXPECT_NEAR(b.trans[k].theta, t[k].theta, 5e-5);
        EXPECT_NEAR(b.trans[k].phi, t[k].phi, 5e-5);
        if (t[k].i1 == 0 && t[k].i2 == 0) {
            // the law of refraction
            const double s = c.n_sup * std::sin(c.theta * pi / 180) / c.n_sub;
            EXPECT_NEAR(b.trans[k].theta, std::asin(s) * 180 / pi, 5e-5);
        }
    }
}

}  // namespace

TEST(output_project, blocks_of_a_sweep) {
    work_dir d;
    const setup c;
    write_case(d, c);
    const double lambdas[2] = {0.6, 0.65};
    const char* index[2] = {"-1", "2"};
    const char* par[2] = {"0.6", "0.65"};
    for (int k = 0; k < 2; ++k) {
        const run_result r = run_rcwa(d, {par[k], "0", index[k]});
        ASSERT_EQ(r.status, 1) << r.out << r.err;
    }
    const std::vector<project_block> b = read_project(d.read("proj.qpr"));
    ASSERT_EQ(b.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(lambdas[k]);
        EXPECT_TRUE(b[k].has_par);
        EXPECT_DOUBLE_EQ(b[k].par, lambdas[k]);
        expect_block(b[k], c, lambdas[k]);
        // the zeroth reflected EE amplitude gives the table's R_TEE (c_r = 1)
        const auto table = read_eff_table(d.read("res" + std::string(k == 0 ? "1" : "2") + ".txt"));
        const order_eff z = find_order(table, 0, 0);
        for (const order_block& o : b[k].refl)
            if (o.i1 == 0 && o.i2 == 0) {
                // With c_r equal to 1, the squared moduli of amplitudes 0 and 3 must equal entries
                // 0 and 3 of the table's reflected efficiencies.
                EXPECT_NEAR(std::norm(o.amp[0]), z.r[0], 1e-8);
                EXPECT_NEAR(std::norm(o.amp[3]), z.r[3], 1e-8);
            }
    }
}

// A run without sweep arguments writes no parameter record, so its block opens with the es and eb
// line.
TEST(output_project, single_run_has_no_parameter_record) {
    work_dir d;
    setup c;
    c.theta = 0.0;  // normal incidence: the zeroth orders leave at 0, 0
    write_case(d, c);
    const run_result r = run_rcwa(d);
    ASSERT_EQ(r.status, 1) << r.out << r.err;
    const std::vector<project_block> b = read_project(d.read("proj.qpr"));
    ASSERT_EQ(b.size(), 1u);
    EXPECT_FALSE(b[0].has_par);
    expect_block(b[0], c, c.lambda);
    int zeroth = 0;
    // Each list must hold the zeroth order exactly once, hence the count of 2; at normal incidence
    // kt is exactly zero, so the expected angles are exactly 0 and equality is used.
    for (const auto* list : {&b[0].refl, &b[0].trans})
        for (const order_block& o : *list)
            if (o.i1 == 0 && o.i2 == 0) {
                ++zeroth;
                EXPECT_EQ(o.theta, 0.0);
                EXPECT_EQ(o.phi, 0.0);
            }
    EXPECT_EQ(zeroth, 2);
}

// A lamellar grating at the wavelength that puts the reflected order (-1, 0)
// at grazing in the air above (its kn^2 rounds a little above or below 0, by
// size): the project file lists exactly the orders the table counts, it too.
TEST(output_project, lists_the_orders_the_table_counts_at_every_size) {
    // For order (-1, 0) to graze, the incident tangential vector k0 s40 (cos 25, sin 25) minus 2
    // pi / 0.6 along y must have length k0. That gives lambda / 0.6 = s40 cos25 + sqrt(1 - (s40
    // s25)^2), about 0.583 + 0.962, so lambda is about 0.927.
    const double s40 = std::sin(40 * pi / 180), s25 = std::sin(25 * pi / 180);
    const double lambda = 0.6 * (s40 * std::cos(25 * pi / 180) + std::sqrt(1 - s40 * s25 * s40 * s25));
    // Scaling every length and the wavelength by f leaves the physics unchanged but moves the
    // rounding of kn^2 for the grazing order to either side of zero; the project list and the
    // table must agree whichever way it falls.
    for (double f : {1.0, 7.0, 1e-3}) {
        work_dir d;
        stack_input s;
        s.dy = 0.6 * f;
        s.dz = 0.55 * f;
        s.nlayer = 1;
        s.entries = patch_entry({{2.1, 0.55 * f, 0.0, 0.0, 0.3 * f}, {1.0, 0.55 * f, 0.3 * f, 0.0, 0.6 * f}},
                                0.15 * f);
        outctl_input o;
        set_table_output(o);
        o.lproject = true;
        write_inputs(d, incidence(lambda * f, 40.0, 25.0, 1), s, o);
        ASSERT_EQ(run_rcwa(d).status, 1);
        const std::vector<project_block> blocks = read_project(d.read("proj.qpr"));
        std::vector<std::pair<int, int>> listed, counted;
        for (const order_block& b : blocks.at(0).refl) listed.push_back({b.i1, b.i2});
        for (const order_eff& e : read_eff_table(d.read("res.txt")))
            if (e.r[0] + e.r[1] + e.r[2] + e.r[3] > 0) counted.push_back({e.i1, e.i2});
        std::sort(listed.begin(), listed.end());
        std::sort(counted.begin(), counted.end());
        // With iomax 1, only the grazing (-1, 0) and (0, 0) are expected above, so exactly these
        // two must appear in both lists.
        EXPECT_EQ(listed, (std::vector<std::pair<int, int>>{{-1, 0}, {0, 0}})) << f;
        EXPECT_EQ(counted, listed) << f;
    }
}

// The intact directory holds the reference files of two clean runs. For each file in turn, a fresh
// directory gets the first run, then only that file is given a cut-off copy of its first record
// before the second run.
TEST(output_project, killed_run_loses_only_its_own_records) {
    // Two runs (the sweep's first and one more) on files left intact: their
    // blocks are those of blocks_of_a_sweep.
    const setup c;
    const char* const names[] = {"proj.qpr", "res1.txt", "energy_error1.txt"};
    work_dir intact;
    write_case(intact, c);
    ASSERT_EQ(run_rcwa(intact, {"0.6", "0", "-1"}).status, 1);
    ASSERT_EQ(run_rcwa(intact, {"0.65", "0", "1"}).status, 1);
    for (const char* torn_name : names) {
        SCOPED_TRACE(torn_name);
        work_dir d;
        write_case(d, c);
        ASSERT_EQ(run_rcwa(d, {"0.6", "0", "-1"}).status, 1);
        // a run killed while it wrote leaves its records cut inside a line
        const std::string first = d.read(torn_name);
        // The copy ends just after the first '.', so the proj.qpr record "    0.600000" tears as "
        // 0."; the next run must first end that line and then write exactly what the intact second
        // run wrote.
        const std::string torn = first.substr(0, first.find('.') + 1);
        d.write(torn_name, first + torn);
        const run_result r = run_rcwa(d, {"0.65", "0", "1"});
        ASSERT_EQ(r.status, 1) << r.out << r.err;
        // the next records start on a fresh line; the intact files take no line end
        for (const char* name : names) {
            const std::string whole = intact.read(name);
            const std::string expect =
                std::string_view(name) == torn_name ? first + torn + "\n" + whole.substr(first.size()) : whole;
            EXPECT_EQ(d.read(name), expect) << name;
        }
    }
}

}  // namespace rcwa::test
