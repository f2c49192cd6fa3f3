// The compute group end to end: the group itself and the disk-type and zone
// catalogues against the test cloud, with the requests each command sends.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/cli_cases.h"
#include "zarvok/cloud/compute/v1/disk_type.pb.h"
#include "zarvok/cloud/compute/v1/disk_type_service.pb.h"
#include "zarvok/cloud/compute/v1/zone.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::TestCloud;
using zarvok::cloud::compute::v1::DiskType;
using zarvok::cloud::compute::v1::Zone;

// Each TEST_F gets a fresh fixture, so a handler set or calls recorded in one test don't reach the
// next. The tests on this fixture rely on the seeded ids, their order and the statuses, so
// changing a seed changes the expected tables and JSON.
class ComputeCatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    // std::pair deduces its string literals as const char*, so descriptions of different lengths
    // still give one element type and the braced list can be looped over. Three types are seeded
    // so that a list with a limit of 2 leaves one over.
    for (auto [id, description] :
         {std::pair{"type-1", "Fast disk"}, std::pair{"type-2", "Slow disk"}, std::pair{"type-3", "Local disk"}}) {
      auto t = std::make_unique<DiskType>();
      t->set_id(id);
      t->set_description(description);
      // The zone is set on the type, yet the table expected from get has only ID and DESCRIPTION
      // columns.
      t->add_zone_ids("zone-a");
      // The message is moved into the cloud, so t is empty after this and every field has to be
      // set before it.
      cloud_->Put("zarvok.cloud.compute.v1.DiskTypeService", std::move(t));
    }
    // One zone is UP and one DOWN, so the STATUS column has to follow each zone's own value.
    for (auto [id, status] : {std::pair{"zone-a", Zone::UP}, std::pair{"zone-b", Zone::DOWN}}) {
      auto z = std::make_unique<Zone>();
      z->set_id(id);
      z->set_region_id("region-1");
      z->set_status(status);
      cloud_->Put("zarvok.cloud.compute.v1.ZoneService", std::move(z));
    }
  }

  std::unique_ptr<TestCloud> cloud_;
};

// Takes its own copy of the words and puts the group name in front: {"zone", "list"} becomes
// {"compute", "zone", "list"}.
std::vector<std::string> Compute(std::vector<std::string> args) {
  args.insert(args.begin(), "compute");
  return args;
}

// No case gives a folder: the catalogues read none.
TEST_F(ComputeCatalogueTest, GetAndList) {
  // The cases share one cloud and only read from it, so none changes the data another expects. An
  // empty calls list marks a command line that must be refused before a request goes out.
  // page_size appears in quotes because protobuf JSON writes 64-bit integers as strings; with no
  // --limit it is expected to be 1000. The failed-get case also goes through the zones and show
  // aliases.
  RunCases(
      *cloud_,
      {
          {.name = "disk-type get with two ids fetches both in order and prints a table",
           .args = Compute({"disk-type", "get", "type-2", "type-1"}),
           .out = "+--------+-------------+\n"
                  "|   ID   | DESCRIPTION |\n"
                  "+--------+-------------+\n"
                  "| type-2 | Slow disk   |\n"
                  "| type-1 | Fast disk   |\n"
                  "+--------+-------------+\n\n",
           .calls = {{"DiskTypeService/Get", R"({"disk_type_id":"type-2"})"},
                     {"DiskTypeService/Get", R"({"disk_type_id":"type-1"})"}}},
          {.name = "zone get with one id prints the zone as YAML",
           .args = Compute({"zone", "get", "zone-a"}),
           .out = "id: zone-a\nregion_id: region-1\nstatus: UP\n\n",
           .calls = {{"ZoneService/Get", R"({"zone_id":"zone-a"})"}}},
          {.name = "a failed second get drops the first",
           .args = Compute({"zones", "show", "zone-a", "zone-x"}),
           .exit_code = 1,
           .out = "",
           .err_contains = "Zone zone-x not found",
           .calls = {{"ZoneService/Get", R"({"zone_id":"zone-a"})"}, {"ZoneService/Get", R"({"zone_id":"zone-x"})"}}},
          {.name = "get needs an id",
           .args = Compute({"disk-type", "get"}),
           .exit_code = 1,
           .err_contains = "requires at least 1 arg(s), only received 0",
           .calls = {}},
          {.name = "list takes no argument",
           .args = Compute({"zone", "list", "zone-a"}),
           .exit_code = 1,
           .err_contains = "unknown command \"zone-a\" for \"oru compute zone list\"",
           .calls = {}},
          {.name = "zone list prints the status by name",
           .args = Compute({"zone", "list"}),
           .out = "+--------+--------+\n"
                  "|   ID   | STATUS |\n"
                  "+--------+--------+\n"
                  "| zone-a | UP     |\n"
                  "| zone-b | DOWN   |\n"
                  "+--------+--------+\n\n",
           .calls = {{"ZoneService/List", R"({"page_size":"1000"})"}}},
          {.name = "list is one page of --limit; the next page is not asked for",
           .args = Compute({"disk-types", "list", "--limit", "2", "--format", "json"}),
           .out_contains = "\"id\": \"type-2\"",
           .calls = {{"DiskTypeService/List", R"({"page_size":"2"})"}}},
      });
}

TEST_F(ComputeCatalogueTest, ListLimitIsSentUnchanged) {
  // The values are zero, a negative number and one above the default of 1000: none may be clamped,
  // replaced or refused by the command.
  for (const std::string limit : {"0", "-1", "1001"}) {
    SCOPED_TRACE(limit);
    // All three passes use the same cloud. Without this the second pass would find two recorded
    // calls and fail the size check below.
    cloud_->ClearCalls();
    auto r = RunCase(*cloud_, {.args = Compute({"disk-type", "list", "--limit", limit, "--format", "json"})});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Zero is the proto3 default and is left out of the JSON, so limit 0 gives {}, while -1 gives
    // {"page_size":"-1"}. The + binds tighter than ?:, so the whole concatenation is the second
    // branch.
    const std::string size = limit == "0" ? "{}" : R"({"page_size":")" + limit + "\"}";
    auto calls = RecordedCalls(*cloud_);
    // This has to stop the test on a mismatch, since the next line indexes the first call.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].request, size);
  }
}

// A service that answers a short page with a token: the list shows that page
// and asks for no more.
TEST_F(ComputeCatalogueTest, AShortPageIsTheResult) {
  // The handler is keyed by the full method path with its leading slash, whereas Put takes the
  // bare service name.
  cloud_->SetHandler("/zarvok.cloud.compute.v1.DiskTypeService/List",
                     [](const tests::testcloud::RecordedCall&, tests::testcloud::Reply& reply) {
                       zarvok::cloud::compute::v1::ListDiskTypesResponse page;
                       page.add_disk_types()->set_id("type-1");
                       // One item against a limit of 2, plus a token, is what would tempt a paging
                       // client to ask again. The handler gives this same answer to each request,
                       // so a second request would show up in the call count below.
                       page.set_next_page_token("more");
                       reply.Add()->CopyFrom(page);
                       return grpc::Status::OK;
                     });
  auto r = RunCase(*cloud_, {.args = Compute({"disk-type", "list", "--limit", "2", "--format", "json"})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Only the id was set on the item, so only the id is printed; the page token must not show up in
  // the output.
  EXPECT_EQ(r.out, "[\n  {\n    \"id\": \"type-1\"\n  }\n]\n\n");
  EXPECT_EQ(RecordedCalls(*cloud_).size(), 1u);
}

// The children of compute in their fixed order, each with its aliases and
// short help; `command`: a plain command, not a group.
struct Child {
  std::string use;
  std::vector<std::string> aliases;
  std::string short_help;
  // Decides the help section the child is listed under. The ssh entry leaves it false and so is
  // expected under Groups.
  bool command = false;
};
const std::vector<Child>& ComputeChildren() {
  // Built on first use and never deleted, so no destructor runs at exit. The order of the entries
  // matters: the error listing and the help text are both built from it.
  static const auto* const kChildren = new std::vector<Child>{
      {"instance", {"instances"}, "Manage virtual machine instances"},
      {"disk", {"disks"}, "Manage disks"},
      {"disk-type", {"disk-types"}, "Show available disk types"},
      {"image", {"images"}, "Manage images"},
      {"snapshot", {"snapshots"}, "Manage snapshots"},
      {"snapshot-schedule", {"snapshot-schedules"}, "Manage snapshot schedules"},
      {"zone", {"zones"}, "Show availability zones"},
      {"instance-group", {"instance-groups", "ig"}, "Manage instance groups"},
      {"placement-group", {"placement-groups", "pg"}, "Manage placement groups"},
      {"host-type", {"host-types"}, "Show available host types"},
      {"host-group", {"host-groups", "hg"}, "Manage host groups"},
      {"disk-placement-group", {"disk-placement-groups"}, "Manage disk placement groups"},
      {"filesystem", {"filesystems"}, "Manage filesystems"},
      {"gpu-cluster", {"gpu-clusters"}, "Manage GPU clusters"},
      {"connect-to-serial-port", {}, "Connect to serial port", true},
      {"ssh", {}, "Connect to instance"},
  };
  return *kChildren;
}

TEST(ComputeGroupTest, MissingAndUnknownCommands) {
  auto none = RunOru({"compute"});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_NE(none.err.find("ERROR: command name argument expected"), std::string::npos) << none.err;
  // Every child, in order, each with its aliases; none is left out.
  std::string listing = "Available commands for 'oru compute':\n";
  // An entry with aliases becomes "    instance-group|instance-groups|ig"; one without, such as
  // ssh, is just its name.
  for (const Child& c : ComputeChildren()) {
    listing += "    " + c.use;
    for (const auto& a : c.aliases) listing += "|" + a;
    listing += "\n";
  }
  auto unknown = RunOru({"compute", "nosuch"});
  EXPECT_EQ(unknown.exit_code, 1);
  // The heading in front and the "See" line behind pin both ends of the listing, so an extra child
  // at the start or the end fails as well as a missing one.
  EXPECT_NE(unknown.err.find(listing + "\nSee 'oru compute --help'"), std::string::npos) << unknown.err;
}

// Every alias reaches its child.
TEST(ComputeGroupTest, AliasesReachTheirChildren) {
  for (const Child& c : ComputeChildren()) {
    // Children with no aliases run nothing here.
    for (const auto& alias : c.aliases) {
      SCOPED_TRACE(alias);
      auto r = RunOru({"compute", alias, "--help"});
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.short_help);
      // The usage line must show the main name even when an alias was typed. The trailing " <"
      // keeps disk from being satisfied by a line for disk-type.
      EXPECT_NE(r.out.find("  oru compute " + c.use + " <"), std::string::npos) << r.out;
    }
  }
}

// The help lists the children in their order, not sorted: the groups, then
// the commands.
TEST(ComputeHelpTest, Group) {
  // The column is at least 11 wide and grows to the longest name over both sections; here that is
  // connect-to-serial-port with 22, which widens the Groups section too.
  size_t width = 11;
  for (const Child& c : ComputeChildren()) width = std::max(width, c.use.size());
  std::string want =
      "Manage Zarvok Compute Rudud resources\n"
      "\n"
      "Usage:\n"
      "  oru compute <group|command>\n";
  // Two passes over the same table, groups first, keep the table's order within each section.
  for (bool commands : {false, true}) {
    want += commands ? "\nCommands:\n" : "\nGroups:\n";
    for (const Child& c : ComputeChildren()) {
      if (c.command != commands) continue;
      // Width is never less than the name's size, so the unsigned subtraction can't wrap. With
      // width 22, disk gets 19 spaces and the longest name gets one.
      want += "  " + c.use + std::string(width + 1 - c.use.size(), ' ') + c.short_help + "\n";
    }
  }
  want += "\nUse \"oru help [command]\" for more information about a command and global flags.\n";
  auto r = RunOru({"compute", "--help"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, want);
}

TEST(ComputeHelpTest, GroupAndCatalogues) {
  ExpectHelp({
      {{"compute", "disk-type"}},
      {{"compute", "zone"}},
      {{"compute", "disk"}},
      {{"compute", "zone", "list"}},
  });
}

}  // namespace
}  // namespace oru::testing
