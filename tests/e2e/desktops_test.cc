// The desktops group end to end: desktops, desktop groups, a user's new
// password and a desktop's connection file, with the requests each sends.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/support/cli_cases.h"
#include "tests/support/run_oru.h"
#include "tests/testcloud/fields.h"
#include "zarvok/cloud/clouddesktop/v1/desktop.pb.h"
#include "zarvok/cloud/clouddesktop/v1/desktop_group.pb.h"
#include "zarvok/cloud/clouddesktop/v1/desktop_service.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::RecordedCall;
using tests::testcloud::Reply;
using tests::testcloud::TestCloud;
namespace api = ::zarvok::cloud::clouddesktop::v1::api;

// Serves both as the key desktops are stored under and as the middle of a gRPC method path, so it
// has to be the full proto service name with no slashes: "/" + kDesktops + "/GetRdpFile" names the
// call handled in SetUp.
constexpr const char* kDesktops = "zarvok.cloud.clouddesktop.v1.api.DesktopService";
constexpr const char* kGroups = "zarvok.cloud.clouddesktop.v1.api.DesktopGroupService";
// A connection file with the line ends it is served with.
constexpr const char* kRdpFile = "full address:s:desk-one.internal:3389\r\nusername:s:user-1\x1b[0m\r\n";

// Wraps a subcommand for the seeded folder: {"desktop", "get", "d1"} becomes desktops desktop get
// d1 --folder-id f1. The folder goes on the end, so positional arguments keep the places the case
// gave them. A case that needs another folder, or none, has to build its command line without this
// helper.
std::vector<std::string> Desktops(std::vector<std::string> args) {
  std::vector<std::string> out = {"desktops"};
  out.insert(out.end(), args.begin(), args.end());
  out.push_back("--folder-id");
  out.push_back("f1");
  return out;
}

// gtest builds a new fixture for each TEST_F, so what one test deletes is back for the next. The
// cases of one RunCases table are handed the same cloud, which is why the deleting cases stand at
// the end of their tables, after those that read the same desktops or group.
class DesktopsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come first: the Put calls, AddDesktop and SetHandler below all go through this
    // pointer.
    cloud_ = TestCloud::Start();
    // The folder that Desktops() passes. The f2 of one group create case is not among these seeds;
    // that case only checks that the id typed is the id sent.
    auto f = std::make_unique<zarvok::cloud::resourcemanager::v1::Folder>();
    f->set_id("f1");
    f->set_cloud_id("c1");
    cloud_->Put("zarvok.cloud.resourcemanager.v1.FolderService", std::move(f));
    // Id and name differ on purpose, so that cases can address the group as dg1 or as group-one
    // and show which of the two reaches the request.
    auto g = std::make_unique<api::DesktopGroup>();
    g->set_id("dg1");
    g->set_folder_id("f1");
    g->set_name("group-one");
    g->set_status(api::DesktopGroup::ACTIVE);
    g->mutable_created_at()->set_seconds(1700000000);
    // Ownership passes to the cloud here and g is null afterwards, so every field has to be set
    // above this line.
    cloud_->Put(kGroups, std::move(g));
    // Expected tables depend on these names. Columns fit their longest value: desk-two has 8
    // characters and gives a NAME column 10 wide with its padding, while listing the whole group
    // brings in desk-three, 10 characters, and widens it to 12. Renaming a desktop or adding a
    // longer name changes those headers. The third desktop is also what is left for the single
    // delete once d2 and desk-one are gone.
    AddDesktop("d1", "desk-one");
    AddDesktop("d2", "desk-two");
    AddDesktop("d3", "desk-three");
    // Answers with the same file whatever desktop is asked for, so the output alone would not
    // reveal a wrong id; the case's expected call checks desktop_id instead.
    cloud_->SetHandler(std::string("/") + kDesktops + "/GetRdpFile", [](const RecordedCall&, Reply& reply) {
      api::RdpFileResponse out;
      (*out.mutable_headers())["Content-Type"] = "application/x-rdp";
      // The content holds carriage returns and an escape sequence, which makes the exact
      // comparison of the output fail if the command converts line ends or filters control
      // characters. The header set above is expected only in the JSON form.
      out.set_content(kRdpFile);
      reply.Add()->CopyFrom(out);
      return grpc::Status::OK;
    });
  }

  // Desktops differ in id and name only; folder, group, status and creation time are shared and
  // appear as such in the expected tables. Needs cloud_ to be started already.
  void AddDesktop(const std::string& id, const std::string& name) {
    auto d = std::make_unique<api::Desktop>();
    d->set_id(id);
    d->set_folder_id("f1");
    d->set_desktop_group_id("dg1");
    d->set_name(name);
    d->set_status(api::Desktop::ACTIVE);
    // 1700000000 seconds after the epoch is 2023-11-14 22:13:20 UTC, the text expected in the
    // CREATED column.
    d->mutable_created_at()->set_seconds(1700000000);
    cloud_->Put(kDesktops, std::move(d));
  }

  // Owned by the fixture and lent to RunCases and RunCase by reference, so it outlives every run
  // of a test.
  std::unique_ptr<TestCloud> cloud_;
};

// Pins how the number of arguments changes the output: one desktop gives YAML, two give a table in
// typed order (d2 before d1), and deleting one with --async gives a bare JSON object. Restart and
// delete messages repeat each argument as typed, so 'desk-one' stays a name and 'd2' an id.
TEST_F(DesktopsTest, DesktopCommands) {
  // An empty calls list states that the command stops before sending a request, whereas
  // check_calls = false leaves the requests unexamined. The page_size values are quoted because
  // protobuf's JSON form writes 64-bit integers as strings. In the reset-password case the
  // positional d1 is dropped: the request still goes out, without a desktop_id, and the command
  // fails.
  RunCases(*cloud_, {
      {.name = "one desktop prints as YAML",
       .args = Desktops({"desktop", "get", "d1"}),
       .out_contains = "name: desk-one\n",
       .check_calls = false},
      {.name = "two desktops print the table in argument order",
       .args = Desktops({"desktop", "get", "desk-two", "d1"}),
       .out = "+----+----------+--------+------------------+---------------------+\n"
              "| ID |   NAME   | STATUS | DESKTOP GROUP ID |   CREATED (UTC-0)   |\n"
              "+----+----------+--------+------------------+---------------------+\n"
              "| d2 | desk-two | ACTIVE | dg1              | 2023-11-14 22:13:20 |\n"
              "| d1 | desk-one | ACTIVE | dg1              | 2023-11-14 22:13:20 |\n"
              "+----+----------+--------+------------------+---------------------+\n\n",
       .check_calls = false},
      {.name = "list sends the limit as the page size",
       .args = Desktops({"desktop", "list", "--limit", "5", "--format", "json"}),
       .out_contains = "\"id\": \"d2\"",
       .calls = {{"DesktopService/List", R"({"folder_id":"f1","page_size":"5"})"}}},
      {.name = "the connection file byte for byte and one line end",
       .args = Desktops({"desktop", "get-rdp-file", "--id", "d1"}),
       .out = std::string(kRdpFile) + "\n",
       .calls = {{"DesktopService/GetRdpFile", R"({"desktop_id":"d1"})"}}},
      {.name = "the whole reply in JSON, headers included",
       .args = Desktops({"desktop", "get-rdp-file", "--id", "d1", "--format", "json"}),
       .out_contains = "\"Content-Type\": \"application/x-rdp\"",
       .check_calls = false},
      {.name = "create without a group",
       .args = Desktops({"desktop", "create", "--subject-id", "a"}),
       .exit_code = 1,
       .err_contains = "flag --desktop-group-id is required.",
       .calls = {}},
      {.name = "create without a subject",
       .args = Desktops({"desktop", "create", "--desktop-group-id", "dg1"}),
       .exit_code = 1,
       .err_contains = "flag --subject-id should be at least one.",
       .calls = {}},
      {.name = "subjects of every use in order, the group as typed",
       .args = Desktops({"desktop", "create", "--desktop-group-id", "group-one", "--subject-id", "a,b",
                         "--subject-id", "c", "--async", "--format", "json"}),
       .out_contains = "\"done\"",
       .calls = {{"DesktopService/Create",
                  R"({"desktop_group_id":"group-one","users":[{"subject_id":"a"},{"subject_id":"b"},{"subject_id":"c"}]})"}}},
      {.name = "list-operations asks for the limit",
       .args = Desktops({"desktop", "list-operations", "--id", "d1", "--limit", "5"}),
       .out_contains = "| ID | CREATED AT |",
       .calls = {{"DesktopService/ListOperations", R"({"desktop_id":"d1","page_size":"5"})"}}},
      {.name = "reset-password takes no positional desktop",
       .args = Desktops({"desktop", "reset-password", "d1", "--subject-id", "user-1"}),
       .exit_code = 1,
       .calls = {{"DesktopService/ResetPassword", R"({"user":{"subject_id":"user-1"}})"}}},
      {.name = "restart of two names each on standard error",
       .args = Desktops({"desktop", "restart", "desk-one", "d2", "--async"}),
       .out_contains = "| op-",
       .err_contains = "'desk-one' is restarting\n'd2' is restarting\n",
       .check_calls = false},
      {.name = "restart of one prints the desktop",
       .args = Desktops({"desktop", "restart", "d1"}),
       .out_contains = "name: desk-one\n",
       .check_calls = false},
      {.name = "delete of two names each before its deletion",
       .args = Desktops({"desktop", "delete", "d2", "desk-one"}),
       .out = "",
       .err_contains = "'d2' is deleting\n'desk-one' is deleting\n",
       .check_calls = false},
      {.name = "delete of one with --async prints the one operation",
       .args = Desktops({"desktop", "delete", "d3", "--async", "--format", "json"}),
       .out_contains = "{\n  \"id\": \"op-",
       .check_calls = false},
  });
}

// The new password is printed; the trace log keeps the reply with the
// password cleared (every run's standard error and trace log are also
// scanned for it, as for every secret the cloud hands out).
TEST_F(DesktopsTest, ResetPasswordPrintsThePasswordOnly) {
  // A home of its own keeps other runs' logs out of the directory, which the single-file check
  // below relies on.
  const std::string home = MakeTempDir();
  const CliCase c{.args = Desktops({"desktop", "reset-password", "--id", "d1", "--subject-id", "user-1"}),
                  .env = {{"ORU_CLI_DEBUG", "1"}},
                  .home = home};
  // Run singly and not through a table because the expected text is not known beforehand: the
  // password is read from this output and then searched for in the log.
  const RunResult r = RunCase(*cloud_, c);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Also guards the next line, since substr(10) throws on output shorter than the 10 characters of
  // "password: ".
  ASSERT_TRUE(r.out.starts_with("password: ")) << r.out;
  // Takes what lies between the prefix and the line end: for "password: abc\n" the newline is at
  // 13, so 3 characters are kept.
  const std::string password = r.out.substr(10, r.out.find('\n') - 10);
  // An empty string is found at the start of any text, so the last check would fail for the wrong
  // reason.
  ASSERT_FALSE(password.empty());
  const std::string dir = home + "/.config/zarvok-cloud/logs";
  const auto names = DirEntries(dir);
  // Stops the test before names[0] is read from an empty list, and makes sure the log examined is
  // the one this run wrote.
  ASSERT_EQ(names.size(), 1u);
  std::ifstream in(dir + "/" + names[0]);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration. Stream buffer iterators keep whitespace, so the log is compared as written.
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The logged reply is the masked one: the password field is gone.
  const size_t reply = log.find("Response DesktopService/ResetPassword");
  ASSERT_NE(reply, std::string::npos) << log;
  // Searching from the reply's offset keeps an empty payload logged earlier from satisfying the
  // check. The first closing brace ends the payload, the second the object around it.
  EXPECT_NE(log.find(R"("payload":{}})", reply), std::string::npos) << log;
  // Covers the whole log and not just the reply.
  EXPECT_EQ(log.find(password), std::string::npos) << log;
}

TEST_F(DesktopsTest, GroupCommands) {
  // A valid pair of specifications for cases that are about something else. A bare memory number
  // counts in GB, so 4 is sent as 4 * 1024^3 = 4294967296 bytes; 512MB in a later case is 512 *
  // 1024^2 = 536870912. The bracketed subnets become a list in the same order, and a plain
  // subnet-id=s becomes a list of one.
  const std::vector<std::string> specs = {"--resource-spec", "memory=4,cores=2,core-fraction=100",
                                          "--network-interface-spec", "network-id=netA,subnet-id=[subA,subB]"};
  // Leaves the folder to the caller, unlike Desktops(), because the cases vary it or omit it.
  auto create = [&](std::vector<std::string> args) {
    std::vector<std::string> out = {"desktops", "group", "create"};
    out.insert(out.end(), args.begin(), args.end());
    return out;
  };
  // The specifications go after the case's own arguments. In the case of a second resource spec,
  // the command line therefore holds memory=8 first and memory=4 after it, and the pair is
  // refused.
  auto with_specs = [&](std::vector<std::string> args) {
    args.insert(args.end(), specs.begin(), specs.end());
    return create(args);
  };
  // The refusals also fix the order of the checks: with both specifications absent, the error
  // names --resource-spec, and --network-interface-spec is named only once resources are given.
  // Each of them expects no request. Listing desktops without a group differs, as the request is
  // sent and the command then fails. Without --limit, that listing asks for a page of 1000.
  RunCases(*cloud_, {
      {.name = "create: memory in GB, the subnets in order, the group's own folder",
       .args = with_specs({"--folder-id", "f2", "--name", "new-group", "--async", "--format", "json"}),
       .out_contains = "\"done\"",
       .calls = {{"DesktopGroupService/Create",
                  R"({"folder_id":"f2","name":"new-group","resources_spec":{"memory":"4294967296","cores":"2",)"
                  R"("core_fraction":"100"},"network_interface_spec":{"network_id":"netA","subnet_ids":["subA","subB"]}})"}}},
      {.name = "a memory size with a unit",
       .args = create({"--folder-id", "f1", "--name", "g", "--resource-spec", "memory=512MB,cores=1,core-fraction=5",
                       "--network-interface-spec", "network-id=n,subnet-id=s", "--async", "--format", "json"}),
       .out_contains = "\"done\"",
       .calls = {{"DesktopGroupService/Create",
                  R"({"folder_id":"f1","name":"g","resources_spec":{"memory":"536870912","cores":"1",)"
                  R"("core_fraction":"5"},"network_interface_spec":{"network_id":"n","subnet_ids":["s"]}})"}}},
      {.name = "the profile's folder does not stand in for --folder-id",
       .args = {"desktops", "group", "create", "--name", "g", "--resource-spec", "memory=4,cores=2,core-fraction=100",
                "--network-interface-spec", "network-id=n,subnet-id=s"},
       .exit_code = 1,
       .err_contains = "flag --folder-id is required.",
       .calls = {}},
      {.name = "no name",
       .args = with_specs({"--folder-id", "f1"}),
       .exit_code = 1,
       .err_contains = "flag --name is required.",
       .calls = {}},
      {.name = "no resources",
       .args = create({"--folder-id", "f1", "--name", "g"}),
       .exit_code = 1,
       .err_contains = "flag --resource-spec is required.",
       .calls = {}},
      {.name = "no network",
       .args = create({"--folder-id", "f1", "--name", "g", "--resource-spec", "memory=4,cores=2,core-fraction=100"}),
       .exit_code = 1,
       .err_contains = "flag --network-interface-spec is required.",
       .calls = {}},
      {.name = "resources without cores",
       .args = create({"--folder-id", "f1", "--name", "g", "--resource-spec", "memory=4,core-fraction=100"}),
       .exit_code = 1,
       .err_contains = "required property 'cores' is not set",
       .calls = {}},
      {.name = "a second resource spec",
       .args = with_specs({"--folder-id", "f1", "--name", "g", "--resource-spec", "memory=8,cores=2,core-fraction=100"}),
       .exit_code = 1,
       .err_contains = "unknown property 'memory'",
       .calls = {}},
      {.name = "list-desktops sends the group as typed, none too",
       .args = Desktops({"group", "list-desktops", "--limit", "7"}),
       .exit_code = 1,
       .calls = {{"DesktopGroupService/ListDesktops", R"({"page_size":"7"})"}}},
      {.name = "a group's desktops print as the desktop table",
       .args = Desktops({"group", "list-desktops", "--desktop-group-id", "dg1"}),
       .out_contains = "| ID |    NAME    | STATUS | DESKTOP GROUP ID |",
       .calls = {{"DesktopGroupService/ListDesktops", R"({"desktop_group_id":"dg1","page_size":"1000"})"}}},
      {.name = "one group as YAML",
       .args = Desktops({"group", "get", "group-one"}),
       .out_contains = "name: group-one\n",
       .check_calls = false},
      {.name = "list-operations asks for the limit",
       .args = Desktops({"group", "list-operations", "--id", "dg1", "--limit", "5"}),
       .out_contains = "| ID | CREATED AT |",
       .calls = {{"DesktopGroupService/ListOperations", R"({"desktop_group_id":"dg1","page_size":"5"})"}}},
      {.name = "set-access-bindings without bindings sends none",
       .args = Desktops({"group", "set-access-bindings", "--id", "dg1", "--yes", "--async", "--format", "json"}),
       .out_contains = "\"done\"",
       .calls = {{"DesktopGroupService/SetAccessBindings", R"({"resource_id":"dg1"})"}}},
      {.name = "delete waits and prints nothing",
       .args = Desktops({"group", "delete", "group-one"}),
       .out = "",
       .check_calls = false},
  });
}

TEST_F(DesktopsTest, Help) {
  // Asks for help with none of the required flags, so this fails if the checks for missing flags
  // run before help is printed.
  RunCases(*cloud_, {{.name = "the specification flags list their properties",
                      .args = {"desktops", "group", "create", "--help"},
                      .out_contains = "Specifies how much memory desktop should have. (required)",
                      .check_calls = false}});
}

}  // namespace
}  // namespace oru::testing
