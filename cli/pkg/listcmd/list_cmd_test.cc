/*
 * Checks that the shared list flags keep their defaults on an empty command line and take the
 * given values otherwise, with a fresh flag set and fresh structs for each of the two parses.
 */
#include "cli/pkg/listcmd/list_cmd.h"

#include <gtest/gtest.h>

namespace cli::listcmd {
namespace {

TEST(ListCmdTest, LimitAndPageToken) {
  pkg::cmdline::FlagSet fs("list");
  LimitFlag cmd;
  Pagination pagination;
  cmd.BindFlags(fs);
  pagination.BindFlags(fs);
  ASSERT_EQ(fs.Parse({}), nullptr);
  EXPECT_EQ(cmd.Limit, 1000);
  EXPECT_EQ(pagination.PageToken, "");

  pkg::cmdline::FlagSet given("list");
  LimitFlag cmd2;
  Pagination pagination2;
  cmd2.BindFlags(given);
  pagination2.BindFlags(given);
  ASSERT_EQ(given.Parse({"--limit", "5", "--page-token", "tok"}), nullptr);
  EXPECT_EQ(cmd2.Limit, 5);
  EXPECT_EQ(pagination2.PageToken, "tok");
}

}  // namespace
}  // namespace cli::listcmd
