// write_project_file, which no run calls: the block and its append in one
// call, and nothing written when the project file is off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit/run_project_file_support.hpp"
#include "unused/project_file.hpp"

using namespace rcwa::run;
using namespace project_test;

TEST_F(ProjectFile, ZeroCountsAndNoSwitch) {
    run_state rs = three_orders();
    for (int i = 1; i <= 3; ++i) rs.stack.prop_r(i) = rs.stack.prop_t(i) = 0;
    rs.stack.n_prop_r = rs.stack.n_prop_t = 0;
    rs.setup.out.fname_out_mat = dir_ + "/zero.qpr";
    write_project_file(rs.setup, rs.stack);
    const std::vector<std::string> l = lines(dir_ + "/zero.qpr");
    ASSERT_EQ(l.size(), 6u);
    EXPECT_EQ(l[1], "reflection");
    EXPECT_EQ(l[2], "    0");
    EXPECT_EQ(l[3], "");
    EXPECT_EQ(l[4], "transmission");
    EXPECT_EQ(l[5], "    0");

    rs.setup.out.lproject = false;
    rs.setup.out.fname_out_mat = dir_ + "/none.qpr";
    write_project_file(rs.setup, rs.stack);
    EXPECT_TRUE(lines(dir_ + "/none.qpr").empty());
}
