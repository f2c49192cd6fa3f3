// Help of the grouping subgroups of compute: each lists its commands in its
// fixed order; and the use lines that leave the common pattern. The goldens
// are in tests/testdata/help: after a deliberate change ORU_UPDATE_GOLDENS=1
// rewrites them, and the diff is checked line by line.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "tests/support/run_oru.h"

namespace oru::testing {
namespace {

TEST(ComputeGroupingHelpTest, Subgroups) {
  ExpectHelp({
      {{"compute", "snapshot-schedule"}},
      {{"compute", "placement-group"}},
      {{"compute", "host-type"}},
      {{"compute", "host-group"}},
      {{"compute", "disk-placement-group"}},
      {{"compute", "filesystem"}},
      {{"compute", "gpu-cluster"}},
  });
}

// Use lines as the commands print them: without "[Flags...]" where a command
// has no flags of its own to speak of, and filesystem get with a second
// argument but no "...".
TEST(ComputeGroupingHelpTest, UseLines) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
      {{"filesystem", "get"},
       "get <FILESYSTEM-NAME>|<FILESYSTEM-ID> [<FILESYSTEM-NAME>|<FILESYSTEM-ID>] [Global Flags...]"},
      {{"filesystem", "resize"}, "resize <FILESYSTEM-NAME>|<FILESYSTEM-ID> --size <SIZE> [Global Flags...]"},
      {{"host-type", "get"}, "get <HOST-TYPE-ID> [<HOST-TYPE-ID>...] [Global Flags...]"},
      {{"host-group", "update-host"},
       "update-host <HOST-GROUP-NAME>|<HOST-GROUP-ID> --host-id <HOST-ID> [Flags...] [Global Flags...]"},
      {{"host-group", "delete"},
       "delete <HOST-GROUP-NAME>|<HOST-GROUP-ID> [<HOST-GROUP-NAME>|<HOST-GROUP-ID>...] [Global Flags...]"},
      {{"gpu-cluster", "add-labels"},
       "add-labels <GPU-CLUSTER-NAME>|<GPU-CLUSTER-ID> --labels KEY=VALUE[,KEY=VALUE...] [Flags...] [Global Flags...]"},
      {{"snapshot-schedule", "remove-labels"},
       "remove-labels <SNAPSHOT-SCHEDULE-NAME>|<SNAPSHOT-SCHEDULE-ID> --labels KEY,[KEY...] [Flags...] [Global "
       "Flags...]"},
      {{"disk-placement-group", "create"}, "create <DISK-PLACEMENT-GROUP-NAME> [Flags...] [Global Flags...]"},
      {{"placement-group", "list-instances"},
       "list-instances <PLACEMENT-GROUP-NAME>|<PLACEMENT-GROUP-ID> [Flags...] [Global Flags...]"},
  };
  for (const auto& [command, use] : rows) {
    SCOPED_TRACE(command[0] + " " + command[1]);
    auto r = RunOru({"compute", command[0], command[1], "--help"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("Usage:\n  oru compute " + command[0] + " " + use + "\n"), std::string::npos) << r.out;
  }
}

// The aliases of commands inside the subgroups.
TEST(ComputeGroupingHelpTest, CommandAliases) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
      {{"pg", "instances"}, "List instances of the specified placement group"},
      {{"hg", "hosts"}, "List hosts of the specified host group"},
      {{"hg", "instances"}, "List instances of the specified host group"},
      {{"disk-placement-group", "disks"}, "List disks of the specified disk placement group"},
      {{"filesystems", "describe"}, "Show information about the specified filesystem"},
      {{"host-types", "show"}, "Show information about the specified host type"},
  };
  for (const auto& [command, short_help] : rows) {
    SCOPED_TRACE(command[0] + " " + command[1]);
    auto r = RunOru({"compute", command[0], command[1], "--help"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), short_help);
  }
}

// A subgroup holds commands only: without a word it offers "command"; an
// unknown word lists the commands in order, each with its aliases.
TEST(ComputeGroupingHelpTest, SubgroupReports) {
  auto none = RunOru({"compute", "filesystem"});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_NE(none.err.find("ERROR: command name argument expected\nUsage:\n  oru compute filesystem <command> "),
            std::string::npos)
      << none.err;
  auto unknown = RunOru({"compute", "hg", "nosuch"});
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_NE(unknown.err.find("Available commands for 'oru compute hg':\n"
                             "    get|describe|show\n"
                             "    list\n"
                             "    create\n"
                             "    update\n"
                             "    add-labels\n"
                             "    remove-labels\n"
                             "    delete\n"
                             "    list-hosts|hosts\n"
                             "    update-host\n"
                             "    list-instances|instances\n"
                             "    list-operations\n"
                             "    list-access-bindings\n"
                             "    set-access-bindings\n"
                             "    add-access-binding\n"
                             "    remove-access-binding\n\n"),
            std::string::npos)
      << unknown.err;
}

}  // namespace
}  // namespace oru::testing
