// Help of the grouping subgroups of compute: each lists its commands in its
// fixed order; and the use lines that leave the common pattern. To refresh a
// golden, run `oru compute <group> --help` and check it line by line.
#include <gtest/gtest.h>

#include "tests/support/run_oru.h"
#include "tests/support/golden.h"

namespace oru::testing {
namespace {

TEST(ComputeGroupingHelpTest, Subgroups) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> goldens = {
      {{"snapshot-schedule"},
       "Manage snapshot schedules\n"
       "\n"
       "Usage:\n"
       "  oru compute snapshot-schedule <command>\n"
       "\n"
       "Aliases:\n"
       "  snapshot-schedules\n"
       "\n"
       "Commands:\n"
       "  get                   Show information about the specified snapshot schedule\n"
       "  list                  List snapshot schedules\n"
       "  create                Create a snapshot schedule\n"
       "  disable               Disable the specified snapshot schedule\n"
       "  enable                Enable the specified snapshot schedule\n"
       "  update                Update the specified snapshot schedule\n"
       "  add-disks             Add disks to the specified snapshot schedule\n"
       "  remove-disks          Remove disks from the specified snapshot schedule\n"
       "  add-labels            Add labels to specified snapshot schedule\n"
       "  remove-labels         Remove labels from specified snapshot schedule\n"
       "  delete                Delete the specified snapshot schedule\n"
       "  list-operations       List operations for the specified snapshot schedule\n"
       "  list-disks            List disks attached to the specified snapshot schedule\n"
       "  list-snapshots        List snapshots created by specified snapshot schedule\n"
       "  list-access-bindings  List access bindings for the specified snapshot schedule\n"
       "  set-access-bindings   Set access bindings for the specified snapshot schedule and delete all existing access "
       "bindings if there were any\n"
       "  add-access-binding    Add access binding for the specified snapshot schedule\n"
       "  remove-access-binding Remove access binding for the specified snapshot schedule\n"
       "\n"
       "Use \"oru help [command]\" for more information about a command and global flags.\n"},
      {{"placement-group"},
       "Manage placement groups\n"
       "\n"
       "Usage:\n"
       "  oru compute placement-group <command>\n"
       "\n"
       "Aliases:\n"
       "  placement-groups, pg\n"
       "\n"
       "Commands:\n"
       "  get                   Show information about the specified placement group\n"
       "  list                  List placement groups\n"
       "  create                Create a placement group\n"
       "  update                Update the specified placement group\n"
       "  add-labels            Add labels to the specified placement group\n"
       "  remove-labels         Remove labels from the specified placement group\n"
       "  delete                Delete the specified placement group\n"
       "  list-instances        List instances of the specified placement group\n"
       "  list-operations       List operations for the specified placement group\n"
       "  list-access-bindings  List access bindings for the specified placement group\n"
       "  set-access-bindings   Set access bindings for the specified placement group and delete all existing access "
       "bindings if there were any\n"
       "  add-access-binding    Add access binding for the specified placement group\n"
       "  remove-access-binding Remove access binding for the specified placement group\n"
       "\n"
       "Use \"oru help [command]\" for more information about a command and global flags.\n"},
      {{"host-type"},
       "Show available host types\n"
       "\n"
       "Usage:\n"
       "  oru compute host-type <command>\n"
       "\n"
       "Aliases:\n"
       "  host-types\n"
       "\n"
       "Commands:\n"
       "  get         Show information about the specified host type\n"
       "  list        List host types\n"
       "\n"
       "Use \"oru help [command]\" for more information about a command and global flags.\n"},
      {{"host-group"},
       "Manage host groups\n"
       "\n"
       "Usage:\n"
       "  oru compute host-group <command>\n"
       "\n"
       "Aliases:\n"
       "  host-groups, hg\n"
       "\n"
       "Commands:\n"
       "  get                   Show information about the specified host group\n"
       "  list                  List host groups\n"
       "  create                Create a host group\n"
       "  update                Update the specified host group\n"
       "  add-labels            Add labels to the specified host group\n"
       "  remove-labels         Remove labels from the specified host group\n"
       "  delete                Delete the specified host group\n"
       "  list-hosts            List hosts of the specified host group\n"
       "  update-host           Update host of the specified host group\n"
       "  list-instances        List instances of the specified host group\n"
       "  list-operations       List operations for the specified host group\n"
       "  list-access-bindings  List access bindings for the specified host group\n"
       "  set-access-bindings   Set access bindings for the specified host group and delete all existing access "
       "bindings if there were any\n"
       "  add-access-binding    Add access binding for the specified host group\n"
       "  remove-access-binding Remove access binding for the specified host group\n"
       "\n"
       "Use \"oru help [command]\" for more information about a command and global flags.\n"},
      {{"disk-placement-group"},
       "Manage disk placement groups\n"
       "\n"
       "Usage:\n"
       "  oru compute disk-placement-group <command>\n"
       "\n"
       "Aliases:\n"
       "  disk-placement-groups\n"
       "\n"
       "Commands:\n"
       "  get                   Show information about the specified disk placement group\n"
       "  list                  List disk placement groups\n"
       "  create                Create a disk placement group\n"
       "  update                Update the specified disk placement group\n"
       "  add-labels            Add labels to the specified disk placement group\n"
       "  remove-labels         Remove labels from the specified disk placement group\n"
       "  delete                Delete the specified disk placement group\n"
       "  list-disks            List disks of the specified disk placement group\n"
       "  list-operations       List operations for the specified disk placement group\n"
       "  list-access-bindings  List access bindings for the specified disk placement group\n"
       "  set-access-bindings   Set access bindings for the specified disk placement group and delete all existing "
       "access bindings if there were any\n"
       "  add-access-binding    Add access binding for the specified disk placement group\n"
       "  remove-access-binding Remove access binding for the specified disk placement group\n"
       "\n"
       "Use \"oru help [command]\" for more information about a command and global flags.\n"},
      {{"filesystem"},
       "Manage filesystems\n"
       "\n"
       "Usage:\n"
       "  oru compute filesystem <command>\n"
       "\n"
       "Aliases:\n"
       "  filesystems\n"
       "\n"
       "Commands:\n"
       "  get                   Show information about the specified filesystem\n"
       "  list                  List filesystems\n"
       "  list-operations       List operations for the specified filesystem\n"
       "  create                Create a filesystem\n"
       "  delete                Delete the specified filesystem\n"
       "  update                Update the specified filesystem\n"
       "  resize                Resize the specified filesystem\n"
       "  add-labels            Add labels to specified filesystem\n"
       "  remove-labels         Remove labels from specified filesystem\n"
       "  list-access-bindings  List access bindings for the specified filesystem\n"
       "  set-access-bindings   Set access bindings for the specified filesystem and delete all existing access "
       "bindings if there were any\n"
       "  add-access-binding    Add access binding for the specified filesystem\n"
       "  remove-access-binding Remove access binding for the specified filesystem\n"
       "\n"
       "Use \"oru help [command]\" for more information about a command and global flags.\n"},
      {{"gpu-cluster"},
       "Manage GPU clusters\n"
       "\n"
       "Usage:\n"
       "  oru compute gpu-cluster <command>\n"
       "\n"
       "Aliases:\n"
       "  gpu-clusters\n"
       "\n"
       "Commands:\n"
       "  get                   Show information about the specified GPU cluster\n"
       "  list                  List GPU clusters\n"
       "  create                Create a GPU cluster\n"
       "  update                Update the specified GPU cluster\n"
       "  add-labels            Add labels to specified GPU cluster\n"
       "  remove-labels         Remove labels from specified GPU cluster\n"
       "  delete                Delete the specified GPU cluster\n"
       "  list-operations       List operations for the specified GPU cluster\n"
       "  list-instances        List instances created in the specified GPU cluster\n"
       "  list-access-bindings  List access bindings for the specified GPU cluster\n"
       "  set-access-bindings   Set access bindings for the specified GPU cluster and delete all existing access "
       "bindings if there were any\n"
       "  add-access-binding    Add access binding for the specified GPU cluster\n"
       "  remove-access-binding Remove access binding for the specified GPU cluster\n"
       "\n"
       "Use \"oru help [command]\" for more information about a command and global flags.\n"},
  };
  for (const auto& [group, want] : goldens) {
    SCOPED_TRACE(group[0]);
    std::vector<std::string> args = {"compute"};
    args.insert(args.end(), group.begin(), group.end());
    args.push_back("--help");
    auto r = RunOru(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, want);
    ExpectGolden(HelpGoldenFromUsage(r.out), r.out);
  }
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
