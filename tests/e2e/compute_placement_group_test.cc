// Placement groups and disk placement groups end to end. The shape every
// grouping kind of compute shares (get and delete of several objects, both
// list forms, list-operations, update's mask, labels, access bindings) is
// tested once here, on placement groups; the other kinds' tests cover only
// where they leave it.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "tests/support/request_rows.h"
#include "tests/testcloud/access_bindings.h"
#include "tests/testcloud/compute_placement_handlers.h"
#include "zarvok/cloud/compute/v1/disk.pb.h"
#include "zarvok/cloud/compute/v1/disk_placement_group.pb.h"
#include "zarvok/cloud/compute/v1/instance.pb.h"
#include "zarvok/cloud/compute/v1/placement_group.pb.h"

namespace oru::testing {
namespace {

namespace cv = zarvok::cloud::compute::v1;
using tests::testcloud::TestCloud;

// Full service name, the key under which the test cloud stores placement groups. Expected calls
// are written with the short form instead, as in "PlacementGroupService/Get". The instance and
// disk services are spelled out where they are used.
constexpr const char* kGroups = "zarvok.cloud.compute.v1.PlacementGroupService";

// GoogleTest builds a new fixture object for each TEST_F, so every test starts from the same three
// groups and three instances. Tests here may delete or change them freely without affecting one
// another; the cases inside one test, however, share one cloud.
class ComputePlacementGroupTest : public ::testing::Test {
 protected:
  // The handlers go in before the objects are stored. The three groups cover the three outcomes of
  // the STRATEGY column: spread, partition and none. Changing an id, a name, a label or a strategy
  // here alters exact tables and request bodies expected further down.
  void SetUp() override {
    cloud_ = TestCloud::Start();
    tests::testcloud::AccessBindings::Install(*cloud_);
    tests::testcloud::ComputePlacementHandlers::Install(*cloud_);
    // Builds a group without a strategy, which the caller adds before moving it into the cloud.
    // The label team=a is what the add-labels case later expects to find next to the label it
    // adds.
    auto group = [&](const char* id, const char* name) {
      auto g = std::make_unique<cv::PlacementGroup>();
      g->set_id(id);
      g->set_folder_id("folder-1");
      g->set_name(name);
      (*g->mutable_labels())["team"] = "a";
      return g;
    };
    auto spread = group("pg-1", "spread");
    // The call is made for its side effect: the strategy message has nothing set in it, but taking
    // it mutable marks it as present. Without this line pg-1 would look like pg-3, with no
    // strategy at all.
    spread->mutable_spread_placement_strategy();
    cloud_->Put(kGroups, std::move(spread));
    auto parts = group("pg-2", "parts");
    // This count is what the table shows in brackets, as PARTITION [3].
    parts->mutable_partition_placement_strategy()->set_partitions(3);
    cloud_->Put(kGroups, std::move(parts));
    cloud_->Put(kGroups, group("pg-3", "bare"));
    // Both instances point at pg-2, the group whose instances are listed in UpdateLabelsAndItems.
    // pg-1 is left without instances, so ListInstancesPagesThroughAll can fill it with an exact
    // number.
    for (const char* id : {"vm-1", "vm-2"}) {
      auto vm = std::make_unique<cv::Instance>();
      vm->set_id(id);
      vm->set_folder_id("folder-1");
      vm->mutable_placement_policy()->set_placement_group_id("pg-2");
      cloud_->Put("zarvok.cloud.compute.v1.InstanceService", std::move(vm));
    }
    // An instance with no placement policy, so it belongs to none of the groups.
    auto elsewhere = std::make_unique<cv::Instance>();
    elsewhere->set_id("vm-3");
    cloud_->Put("zarvok.cloud.compute.v1.InstanceService", std::move(elsewhere));
  }

  std::unique_ptr<TestCloud> cloud_;
};

// Wraps a subcommand in the command path and the folder flag: {"get", "--id", "pg-1"} becomes
// compute placement-group get --id pg-1 --folder-id folder-1. The vector is taken by value, so the
// inserts change only this copy. The folder goes in every command, since groups are also addressed
// by name.
std::vector<std::string> Groups(std::vector<std::string> args) {
  args.insert(args.begin(), {"compute", "placement-group"});
  args.insert(args.end(), {"--folder-id", "folder-1"});
  return args;
}

TEST_F(ComputePlacementGroupTest, GetListDelete) {
  // Compared as a whole, so the padding and the blank line at the end count. pg-2 stands first
  // because the command names it first; the second argument is the name spread, which resolves to
  // pg-1. The width of the last column comes from PARTITION [3], its longest cell.
  const std::string table_of_two =
      "+------+--------+---------------+\n"
      "|  ID  |  NAME  |   STRATEGY    |\n"
      "+------+--------+---------------+\n"
      "| pg-2 | parts  | PARTITION [3] |\n"
      "| pg-1 | spread | SPREAD        |\n"
      "+------+--------+---------------+\n\n";
  // Nothing in these cases changes the cloud, so their order is free. They also fix how --limit
  // becomes page_size: 3 is sent as 3, 0 means no limit and is sent as 1000, and -1 gives an empty
  // list without a request. Counts appear as strings in the expected bodies because protobuf's
  // JSON form writes 64-bit integers that way.
  RunCases(*cloud_, {
                        {.name = "get of one prints the message alone",
                         .args = Groups({"get", "--id", "pg-1"}),
                         .out_contains = "id: pg-1\n",
                         .calls = {{"PlacementGroupService/Get", R"({"placement_group_id":"pg-1"})"}}},
                        {.name = "get of two prints a table in argument order",
                         .args = Groups({"get", "pg-2", "spread"}),
                         .out = table_of_two,
                         .check_calls = false},
                        {.name = "get of an unknown name among others prints nothing",
                         .args = Groups({"get", "pg-1", "nosuch", "pg-2"}),
                         .exit_code = 1,
                         .out = "",
                         .err_contains = "nosuch",
                         .check_calls = false},
                        {.name = "get with a positional argument and --id fails in resolution",
                         .args = Groups({"get", "pg-1", "--id", "pg-2"}),
                         .exit_code = 1,
                         .check_calls = false},
                        {.name = "a group without a strategy has an empty STRATEGY cell",
                         .args = Groups({"list", "--limit", "3"}),
                         .out_contains = "| pg-3 | bare   |               |\n",
                         .calls = {{"PlacementGroupService/List", R"({"folder_id":"folder-1","page_size":"3"})"}}},
                        {.name = "list --limit 0 reads every page",
                         .args = Groups({"list", "--limit", "0", "--format", "json"}),
                         .out_contains = "\"id\": \"pg-3\"",
                         .calls = {{"PlacementGroupService/List", R"({"folder_id":"folder-1","page_size":"1000"})"}}},
                        {.name = "a negative --limit lists nothing and asks nothing",
                         .args = Groups({"list", "--limit", "-1", "--format", "json"}),
                         .out = "[]\n\n",
                         .calls = {}},
                        {.name = "list refuses a positional argument",
                         .args = Groups({"list", "spread"}),
                         .exit_code = 1,
                         .err_contains = "unknown command \"spread\" for \"oru compute placement-group list\"",
                         .calls = {}},
                    });
}

// The order matters here: the first case removes pg-1 through its name, the second removes pg-2
// and pg-3, and the checks after them rely on all three being gone. Announcements go to stderr, so
// standard output stays empty in both cases.
TEST_F(ComputePlacementGroupTest, DeleteAnnouncesOnlySeveral) {
  RunCases(*cloud_, {
                        {.name = "one deletion prints nothing at all",
                         .args = Groups({"delete", "spread"}),
                         .out = "",
                         .check_calls = false},
                        {.name = "several are announced as typed, each before its deletion",
                         .args = Groups({"delete", "pg-2", "bare"}),
                         .out = "",
                         .err_contains = "'pg-2' is deleting\n",
                         .check_calls = false},
                    });
  // The empty array shows that the deletions really took place, which the silent output above
  // cannot.
  auto left = RunCase(*cloud_, {.args = Groups({"list", "--format", "json"})});
  EXPECT_EQ(left.out, "[]\n\n");
  // pg-1 was already removed by the first case. With --async the command does not wait for an
  // operation, yet a group that no longer exists must still make it fail.
  auto again = RunCase(*cloud_, {.args = Groups({"delete", "--id", "pg-1", "--async"})});
  EXPECT_EQ(again.exit_code, 1) << again.out;
}

// The first character of the output tells the two JSON shapes apart: a single deletion prints its
// operation as an object, several print an array. The two commands delete different groups, so the
// second does not depend on what the first removed.
TEST_F(ComputePlacementGroupTest, AsyncDeletesPrintTheirOperations) {
  auto one = RunCase(*cloud_, {.args = Groups({"delete", "--id", "pg-1", "--async", "--format", "json"})});
  EXPECT_EQ(one.exit_code, 0) << one.err;
  EXPECT_EQ(one.out.front(), '{') << one.out;
  // A single deletion stays unannounced with --async too.
  EXPECT_EQ(one.err.find("is deleting"), std::string::npos) << one.err;
  auto two = RunCase(*cloud_, {.args = Groups({"delete", "pg-2", "pg-3", "--async", "--format", "json"})});
  EXPECT_EQ(two.exit_code, 0) << two.err;
  EXPECT_EQ(two.out.front(), '[') << two.out;
  // Matching both lines as one string checks the argument order and that nothing else is written
  // to stderr between them.
  EXPECT_NE(two.err.find("'pg-2' is deleting\n'pg-3' is deleting\n"), std::string::npos) << two.err;
}

// The cases share one cloud and build on each other: list-operations on pg-1 finds operations only
// because the two updates before it ran on that group. Keep it after them when adding or moving
// cases.
TEST_F(ComputePlacementGroupTest, UpdateLabelsAndItems) {
  // The mask decides what an update touches. With an empty --labels the body carries no labels,
  // and only the mask entry tells the service to clear them. The mask reads description,labels
  // although --labels was typed first. A labels update replaces the whole map, so add-labels must
  // read the group first: team=a from the Get plus env=prod gives the two labels sent, and without
  // the read team would be lost. The subject system:all is split at the colon into type system and
  // id all.
  RunCases(
      *cloud_,
      {
          {.name = "update without a change flag fails before any call, even for no such group",
           .args = Groups({"update", "nosuch"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "--new-name alone: the mask names it, the other fields go out empty",
           .args = Groups({"update", "--id", "pg-1", "--new-name", "x", "--async"}),
           .out_contains = "done: true",
           .calls = {{"PlacementGroupService/Update",
                      R"({"placement_group_id":"pg-1","update_mask":"name","name":"x"})"}}},
          {.name = "an empty --labels removes every label",
           .args = Groups({"update", "--id", "pg-1", "--labels", "", "--description", "d", "--format", "json"}),
           .out_contains = "\"description\": \"d\"",
           .calls = {{"PlacementGroupService/Update",
                      R"({"placement_group_id":"pg-1","update_mask":"description,labels","description":"d"})"}}},
          {.name = "add-labels merges into the labels read",
           .args = Groups({"add-labels", "--id", "pg-2", "--labels", "env=prod", "--format", "json"}),
           .out_contains = "\"env\": \"prod\"",
           .calls = {{"PlacementGroupService/Get", R"({"placement_group_id":"pg-2"})"},
                     {"PlacementGroupService/Update",
                      R"({"placement_group_id":"pg-2","update_mask":"labels","labels":{"env":"prod","team":"a"}})"}}},
          {.name = "remove-labels needs --labels",
           .args = Groups({"remove-labels", "--id", "pg-2"}),
           .exit_code = 1,
           .err_contains = "--labels flag is required",
           .calls = {}},
          {.name = "list-instances: the group's instances only",
           .args = Groups({"instances", "--id", "pg-2", "--format", "json"}),
           .out_contains = "\"id\": \"vm-2\"",
           .calls = {{"PlacementGroupService/ListInstances", R"({"placement_group_id":"pg-2","page_size":"1000"})"}}},
          {.name = "list-operations after the updates",
           .args = Groups({"list-operations", "--id", "pg-1", "--format", "json"}),
           .out_contains = "\"done\": true",
           .calls = {{"PlacementGroupService/ListOperations", R"({"placement_group_id":"pg-1","page_size":"1000"})"}}},
          {.name = "list-access-bindings is one page of --limit",
           .args = Groups({"list-access-bindings", "--id", "pg-1", "--limit", "5"}),
           .out_contains = "| ROLE ID | SUBJECT TYPE | SUBJECT ID |",
           .calls = {{"PlacementGroupService/ListAccessBindings", R"({"resource_id":"pg-1","page_size":"5"})"}}},
          {.name = "add-access-binding sends one delta and prints the effective deltas",
           .args = Groups({"add-access-binding", "--id", "pg-1", "--role", "viewer", "--subject", "system:all"}),
           .out_contains = "effective_deltas:\n  - action: ADD\n",
           .calls = {{"PlacementGroupService/UpdateAccessBindings",
                      R"({"resource_id":"pg-1","access_binding_deltas":[{"action":"ADD","access_binding":)"
                      R"({"role_id":"viewer","subject":{"id":"all","type":"system"}}}]})"}}},
      });
}

// More instances than one page holds: --limit 0 follows the page tokens.
TEST_F(ComputePlacementGroupTest, ListInstancesPagesThroughAll) {
  // One more than the page size of 1000, so the ids run from big-0 to big-1000 and a second page
  // is needed for the last one. With 1000 or fewer the second request would not be expected.
  for (int i = 0; i < 1001; ++i) {
    auto vm = std::make_unique<cv::Instance>();
    vm->set_id("big-" + std::to_string(i));
    vm->mutable_placement_policy()->set_placement_group_id("pg-1");
    cloud_->Put("zarvok.cloud.compute.v1.InstanceService", std::move(vm));
  }
  // The second request repeats the group and page size and adds the token 1000 handed out with the
  // first page. With --limit 2 the page size shrinks to 2, and although 999 instances remain, no
  // further page is requested.
  RunCases(*cloud_,
           {{.name = "two pages, the second from the first's token",
             .args = Groups({"list-instances", "--id", "pg-1", "--limit", "0", "--format", "json"}),
             .out_contains = "\"id\": \"big-1000\"",
             .calls = {{"PlacementGroupService/ListInstances", R"({"placement_group_id":"pg-1","page_size":"1000"})"},
                       {"PlacementGroupService/ListInstances",
                        R"({"placement_group_id":"pg-1","page_size":"1000","page_token":"1000"})"}}},
            {.name = "a limit within the first page asks for no more",
             .args = Groups({"list-instances", "--id", "pg-1", "--limit", "2", "--format", "json"}),
             .out_contains = "\"id\": \"big-1\"",
             .calls = {{"PlacementGroupService/ListInstances", R"({"placement_group_id":"pg-1","page_size":"2"})"}}}});
}

TEST_F(ComputePlacementGroupTest, CreateStrategy) {
  // An unfinished JSON object: it ends in a comma, and each row adds its strategy and the closing
  // brace.
  const std::string base = R"({"folder_id":"folder-1","name":"g",)";
  // A row holds the arguments, the expected request body and, where that body is empty, the
  // expected error. The large counts sit at integer edges: 2147483648 is one past the signed
  // 32-bit maximum, 4294967297 would become 1 if cut to 32 bits, and 9223372036854775808 is one
  // past the signed 64-bit maximum and is refused. 4294967296 has 32 zero low bits, so a cut count
  // would look unset and the clash with --spread-strategy would go unnoticed.
  RunRequestRows(
      *cloud_, {"compute", "placement-group", "create"}, {"--folder-id", "folder-1"}, "PlacementGroupService/Create",
      {
          {{"g", "--partitions", "3"}, base + R"("partition_placement_strategy":{"partitions":"3"}})"},
          {{"g", "--spread-strategy"}, base + R"("spread_placement_strategy":{}})"},
          // any non-zero count is sent as given
          {{"g", "--partitions", "-2"}, base + R"("partition_placement_strategy":{"partitions":"-2"}})"},
          // a count past 32 bits is sent whole, not cut to its low bits
          {{"g", "--partitions", "4294967297"},
           base + R"("partition_placement_strategy":{"partitions":"4294967297"}})"},
          {{"g", "--partitions", "2147483648"},
           base + R"("partition_placement_strategy":{"partitions":"2147483648"}})"},
          {{"g", "--partitions", "9223372036854775808"},
           "",
           "invalid argument \"9223372036854775808\" for \"--partitions\" flag: cannot parse "
           "\"9223372036854775808\" as an integer: value out of range"},
          {{"g"}, "", "placement strategy (--spread-strategy or --partitions) must be specified"},
          {{"g", "--spread-strategy", "--partitions", "2"},
           "",
           "maximum one of '--spread-strategy' or '--partitions' should be set"},
          {{"g", "--spread-strategy", "--partitions", "4294967296"},
           "",
           "maximum one of '--spread-strategy' or '--partitions' should be set"},
      });
  // The strategy is checked before the profile is read: no folder needed.
  auto r = RunOru({"compute", "placement-group", "create", "g"});
  // The exit code does not say which check failed, so the message is compared as well.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("placement strategy (--spread-strategy or --partitions) must be specified"), std::string::npos)
      << r.err;
}

// Disk placement groups have a zone and a status besides the strategy, and hold disks instead of
// instances. One group is enough here, since the shared behaviour is tested on placement groups.
class ComputeDiskPlacementGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    tests::testcloud::ComputePlacementHandlers::Install(*cloud_);
    auto g = std::make_unique<cv::DiskPlacementGroup>();
    g->set_id("dpg-1");
    g->set_folder_id("folder-1");
    g->set_name("racks");
    g->set_zone_id("zone-a");
    g->set_status(cv::DiskPlacementGroup::READY);
    g->mutable_partition_placement_strategy()->set_partitions(2);
    cloud_->Put("zarvok.cloud.compute.v1.DiskPlacementGroupService", std::move(g));
    // Disks 1 to 6 belong to dpg-1 and disk 7 to dpg-2. Six is one more than the --limit 5 used in
    // ListAndDisks, so a page of five leaves a disk behind and the test can see whether the
    // command goes on to fetch it.
    for (int i = 1; i <= 7; ++i) {
      auto d = std::make_unique<cv::Disk>();
      d->set_id("disk-" + std::to_string(i));
      d->mutable_disk_placement_policy()->set_placement_group_id(i == 7 ? "dpg-2" : "dpg-1");
      cloud_->Put("zarvok.cloud.compute.v1.DiskService", std::move(d));
    }
  }

  std::unique_ptr<TestCloud> cloud_;
};

// Unlike placement groups, the strategy is given by name and may be left out, in which case spread
// is sent and the partition count is ignored.
TEST_F(ComputeDiskPlacementGroupTest, CreateStrategy) {
  const std::string base = R"({"folder_id":"folder-1","name":"g",)";
  // The count matters only for PARTITION: 1 and 5, the ends of the allowed range, are accepted and
  // 6 is refused. Leaving the count out gives the same error as 6, so PARTITION has no default
  // count.
  RunRequestRows(*cloud_, {"compute", "disk-placement-group", "create"}, {"--folder-id", "folder-1"},
                 "DiskPlacementGroupService/Create",
                 {
                     // no strategy is the spread one, whatever the count; no zone goes out empty
                     {{"g", "--partition-count", "3"}, base + R"("spread_placement_strategy":{}})"},
                     {{"g", "--strategy", "SPREAD", "--zone", "zone-b"},
                      base + R"("zone_id":"zone-b","spread_placement_strategy":{}})"},
                     {{"g", "--strategy", "PARTITION", "--partition-count", "1"},
                      base + R"("partition_placement_strategy":{"partitions":"1"}})"},
                     {{"g", "--strategy", "PARTITION", "--partition-count", "5"},
                      base + R"("partition_placement_strategy":{"partitions":"5"}})"},
                     {{"g", "--strategy", "PARTITION"},
                      "",
                      "Partition count for PARTITION placement strategy must be betwen 1 and 5"},
                     {{"g", "--strategy", "PARTITION", "--partition-count", "6"},
                      "",
                      "Partition count for PARTITION placement strategy must be betwen 1 and 5"},
                     // the name is matched exactly
                     {{"g", "--strategy", "spread"}, "", "Placement strategy must be empty or SPREAD or PARTITION"},
                 });
}

TEST_F(ComputeDiskPlacementGroupTest, ListAndDisks) {
  // The disks case addresses the group by its name, racks, so a List and a Get come before the
  // real request, and ListDisks then carries the resolved id dpg-1. A change in how names are
  // resolved shows up in this sequence of calls.
  RunCases(*cloud_,
           {
               {.name = "the table's zone, status and strategy",
                .args = {"compute", "disk-placement-group", "list", "--folder-id", "folder-1"},
                .out = "+-------+-------+--------+--------+---------------+\n"
                       "|  ID   | NAME  |  ZONE  | STATUS |   STRATEGY    |\n"
                       "+-------+-------+--------+--------+---------------+\n"
                       "| dpg-1 | racks | zone-a | READY  | PARTITION [2] |\n"
                       "+-------+-------+--------+--------+---------------+\n\n",
                .calls = {{"DiskPlacementGroupService/List", R"({"folder_id":"folder-1","page_size":"1000"})"}}},
               {.name = "list-disks is one page of --limit, its token not followed",
                .args = {"compute", "disk-placement-group", "disks", "racks", "--limit", "5", "--folder-id", "folder-1",
                         "--format", "json"},
                .out_contains = "\"id\": \"disk-5\"",
                .calls = {{"DiskPlacementGroupService/List", ""},
                          {"DiskPlacementGroupService/Get", R"({"disk_placement_group_id":"racks"})"},
                          {"DiskPlacementGroupService/ListDisks",
                           R"({"disk_placement_group_id":"dpg-1","page_size":"5"})"}}},
           });
  // Same page as in the case above, but with --id and the command's other spelling, list-disks.
  // The case could only check that disk-5 is present; this run keeps the output so that an absence
  // can be checked.
  auto five = RunCase(*cloud_, {.args = {"compute", "disk-placement-group", "list-disks", "--id", "dpg-1", "--limit",
                                         "5", "--format", "json"}});
  // disk-6 is in the group too, so it would appear if the command followed the page token past the
  // limit.
  EXPECT_EQ(five.out.find("disk-6"), std::string::npos) << five.out;
}

}  // namespace
}  // namespace oru::testing
