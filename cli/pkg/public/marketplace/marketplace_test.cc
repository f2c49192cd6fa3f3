// The marketplace group, which is not on the command line yet, runs
// in-process from a test root that mounts it as released, against the test
// cloud; one run of the real program proves it is unknown there.
#include <gtest/gtest.h>

#include "cli/pkg/public/marketplace/marketplace.h"
#include "tests/support/cli_cases.h"
#include "tests/support/cloud_sdk.h"
#include "tests/support/fake_deps.h"
#include "tests/support/run_oru.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/marketplace/licensemanager/v1/instance.pb.h"
#include "zarvok/cloud/marketplace/licensemanager/v1/lock.pb.h"

namespace cli::public_::marketplace {
namespace {

namespace lm = ::zarvok::cloud::marketplace::licensemanager::v1;
using ::oru::testing::ExpectedCall;

// Full service names, under which the fixture stores its objects in the test cloud.
constexpr char kInstances[] = "zarvok.cloud.marketplace.licensemanager.v1.InstanceService";
constexpr char kLocks[] = "zarvok.cloud.marketplace.licensemanager.v1.LockService";

// The deps of a profile whose folder is `folder`.
class FolderDeps : public ::oru::testing::FakeDeps {
 public:
  // Public so that a case can replace it before the command runs; an empty string stands for a
  // profile without a folder.
  std::string folder = "folder-1";
  fendral::errors::Result<config::Config> Config(const pkg::context::Context& ctx) override {
    // Starts from the base configuration and changes the folder alone, so all other settings stay
    // those of FakeDeps. A failure of the base is passed on.
    ORU_ASSIGN_OR_RETURN(config::Config c, FakeDeps::Config(ctx));
    c.FolderID = folder;
    return c;
  }
};

// One command line and what it must do. Members left out keep defaults that suit a successful text
// run in folder-1. An empty `out` or `out_has` means no check of standard output, whereas an empty
// `calls` means that no request may reach the cloud.
struct Case {
  std::string name;
  std::vector<std::string> args;  // after "marketplace license-manager"
  std::string format = "text";
  std::string folder = "folder-1";
  // The error's text contains this; empty: success.
  std::string error;
  std::string out;       // standard output is exactly this, when not empty
  std::string out_has;   // or contains this
  std::string err = "";  // standard error is exactly this
  std::vector<ExpectedCall> calls;
};

// Every test gets its own cloud, but the cases inside one Run share it. What one case creates or
// deletes is seen by those after it, so their order is part of the test.
class MarketplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = tests::testcloud::TestCloud::Start();
    // Two instances belong to folder-1 and one to folder-2, which leaves folder-9 empty for the
    // case that lists nothing.
    for (const auto& [id, folder, description] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {"instance-1", "folder-1", "first licence"},
             {"instance-2", "folder-1", "second licence"},
             {"instance-3", "folder-2", "elsewhere"}}) {
      auto i = std::make_unique<lm::Instance>();
      i->set_id(id);
      i->set_folder_id(folder);
      i->set_description(description);
      // These seconds are 2023-11-14 22:13:20 and 2027-01-15 08:00:00 in UTC, the very texts the
      // instance table is expected to show. Changing them means changing that table.
      i->mutable_start_time()->set_seconds(1700000000);
      i->mutable_end_time()->set_seconds(1800000000);
      i->set_state(lm::Instance::ACTIVE);
      cloud_->Put(kInstances, std::move(i));
    }
    // Both locks hang on instance-1, each with its own resource. The pair of instance-1 and
    // resource-1 is what the ensure case later asks for.
    for (const auto& [id, resource] : std::vector<std::pair<std::string, std::string>>{
             {"lock-1", "resource-1"}, {"lock-2", "resource-2"}}) {
      auto l = std::make_unique<lm::Lock>();
      l->set_id(id);
      l->set_instance_id("instance-1");
      l->set_resource_id(resource);
      l->set_state(lm::Lock::LOCKED);
      l->mutable_start_time()->set_seconds(1700000000);
      // A non-zero nanos makes the one-line form show both parts, "seconds:1700000000 nanos:5".
      // The end time is left unset on purpose of the table case, where that column must read
      // <nil>.
      l->mutable_start_time()->set_nanos(5);
      cloud_->Put(kLocks, std::move(l));
    }
    sdk_ = ::oru::testing::ConnectSDK(*cloud_);
  }

  // Runs the cases in order, each with a fresh command tree and fresh deps, then compares the
  // error, both output streams and the recorded calls. The checks are EXPECTs, so a failing case
  // does not stop the later ones.
  void Run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      // Adds the case's name to each failure message, since all cases report from the same lines.
      SCOPED_TRACE(c.name);
      // Forgets the calls of the case before, so the comparison below sees this case's requests
      // alone. The stored objects stay.
      cloud_->ClearCalls();
      // Built anew each time so that flag values parsed in one case can't leak into the next.
      framework::Command group = CMD();
      // Lifts the mark on this copy only; CMD itself still returns an unreleased group. Without it
      // the test root would not offer the group to run.
      group.unreleased = false;
      framework::Command root{.use = "oru", .sub_commands = {group}};
      // New output streams come with it, so text printed by an earlier case is not compared again.
      FolderDeps deps;
      deps.sdk = sdk_;
      deps.format = c.format;
      deps.folder = c.folder;
      // The common prefix of every command line here; a case lists only the words after it.
      std::vector<std::string> args = {"marketplace", "license-manager"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      auto err = ::oru::testing::Execute(root, deps, args);
      // Without an expected error the command must succeed, and the error's text is printed if it
      // doesn't. Otherwise a matching part of the text is enough, which keeps the cases free of
      // its full wording.
      if (c.error.empty()) {
        EXPECT_EQ(err, nullptr) << fendral::errors::TextOf(err);
      } else {
        EXPECT_NE(fendral::errors::TextOf(err).find(c.error), std::string::npos) << fendral::errors::TextOf(err);
      }
      if (!c.out.empty()) EXPECT_EQ(deps.out.str(), c.out);
      if (!c.out_has.empty()) EXPECT_NE(deps.out.str().find(c.out_has), std::string::npos) << deps.out.str();
      // Checked in every case, failing ones included, so a case that prints progress lines has to
      // spell them out.
      EXPECT_EQ(deps.err.str(), c.err);
      std::vector<std::string> got, want;
      // Each call becomes one string, the method path, a space and the request as JSON. Cases
      // write the method in short form, so "LockService/Get" gets the package prefix added before
      // comparing.
      for (const auto& call : ::oru::testing::RecordedCalls(*cloud_)) got.push_back(call.method + " " + call.request);
      for (const auto& call : c.calls) {
        want.push_back("/zarvok.cloud.marketplace.licensemanager.v1." + call.method + " " + call.request);
      }
      // Whole lists are compared, so a missing, extra or reordered call fails just as a wrong
      // request does.
      EXPECT_EQ(got, want);
    }
  }

  // Declared before sdk_, so it is destroyed after it: members go in reverse order, and the
  // connection is released while the cloud still exists.
  std::unique_ptr<tests::testcloud::TestCloud> cloud_;
  std::shared_ptr<sdk::SDK> sdk_;
};

// Covers get by one and by several ids, and list. One id prints the whole message, while two or
// more print a table in argument order. When instance-9 is not found, the calls show that
// instance-2 is never asked for, and the first result is not printed.
TEST_F(MarketplaceTest, Instances) {
  // page_size appears in quotes because protobuf's JSON form writes 64-bit integers as strings.
  // Without --limit the request carries 1000. The plural and `describe` in the second case also
  // prove the aliases.
  Run({
      {.name = "one instance prints whole",
       .args = {"instance", "get", "instance-1"},
       .out_has = "id: instance-1\nfolder_id: folder-1\ndescription: first licence\n",
       .calls = {{"InstanceService/Get", R"({"instance_id":"instance-1"})"}}},
      {.name = "several print the table in argument order, ids as typed",
       .args = {"instances", "describe", "instance-2", "instance-1"},
       .out = "+------------+----------------+---------------------+---------------------+--------+\n"
              "|     ID     |  DESCRIPTION   |     START TIME      |      END TIME       | STATE  |\n"
              "+------------+----------------+---------------------+---------------------+--------+\n"
              "| instance-2 | second licence | 2023-11-14 22:13:20 | 2027-01-15 08:00:00 | ACTIVE |\n"
              "| instance-1 | first licence  | 2023-11-14 22:13:20 | 2027-01-15 08:00:00 | ACTIVE |\n"
              "+------------+----------------+---------------------+---------------------+--------+\n\n",
       .calls = {{"InstanceService/Get", R"({"instance_id":"instance-2"})"},
                 {"InstanceService/Get", R"({"instance_id":"instance-1"})"}}},
      {.name = "the first failure ends the command with nothing printed",
       .args = {"instance", "get", "instance-1", "instance-9", "instance-2"},
       .error = "NotFound",
       .calls = {{"InstanceService/Get", R"({"instance_id":"instance-1"})"},
                 {"InstanceService/Get", R"({"instance_id":"instance-9"})"}}},
      {.name = "--id beside positional ids, once per word, no call",
       .args = {"instance", "get", "--id", "instance-1", "instance-2", "instance-3"},
       .error = "positional argument 'instance' cannot be used together with --id\n"
                "positional argument 'instance' cannot be used together with --id"},
      {.name = "no id at all", .args = {"instance", "get"}, .error = "either --id or positional arg are required"},
      {.name = "one page of the profile's folder, page_size the limit",
       .args = {"instance", "list", "--limit", "5"},
       .format = "json",
       .out_has = R"("id": "instance-2")",
       .calls = {{"InstanceService/List", R"({"folder_id":"folder-1","page_size":"5"})"}}},
      {.name = "an empty folder prints the header alone",
       .args = {"instance", "list"},
       .folder = "folder-9",
       .out = "+----+-------------+------------+----------+-------+\n"
              "| ID | DESCRIPTION | START TIME | END TIME | STATE |\n"
              "+----+-------------+------------+----------+-------+\n"
              "+----+-------------+------------+----------+-------+\n\n",
       .calls = {{"InstanceService/List", R"({"folder_id":"folder-9","page_size":"1000"})"}}},
      {.name = "list takes no word", .args = {"instance", "list", "x"}, .error = "unknown command \"x\""},
  });
}

// Covers the lock commands other than delete. The create cases use instance-2 with new resources,
// so they do not disturb the pair that ensure must find already there and answer with lock-1.
TEST_F(MarketplaceTest, Locks) {
  // `acquire` is an alias, so its expected call is LockService/Create like that of create. With
  // --async the operation is printed in place of the lock.
  Run({
      {.name = "two locks: the table, times in the message's one-line form",
       .args = {"lock", "get", "lock-2", "lock-1"},
       .out = "+--------+-------------+------------+--------+----------------------------+----------+\n"
              "|   ID   | INSTANCE ID |  RESOURCE  | STATE  |         START TIME         | END TIME |\n"
              "+--------+-------------+------------+--------+----------------------------+----------+\n"
              "| lock-2 | instance-1  | resource-2 | LOCKED | seconds:1700000000 nanos:5 | <nil>    |\n"
              "| lock-1 | instance-1  | resource-1 | LOCKED | seconds:1700000000 nanos:5 | <nil>    |\n"
              "+--------+-------------+------------+--------+----------------------------+----------+\n\n",
       .calls = {{"LockService/Get", R"({"lock_id":"lock-2"})"}, {"LockService/Get", R"({"lock_id":"lock-1"})"}}},
      {.name = "create waits and prints the lock",
       .args = {"lock", "create", "--instance-id", "instance-2", "--resource-id", "resource-7"},
       .out_has = "instance_id: instance-2\nresource_id: resource-7\n",
       .calls = {{"LockService/Create", R"({"instance_id":"instance-2","resource_id":"resource-7"})"}}},
      {.name = "acquire with --async prints the operation",
       .args = {"lock", "acquire", "--instance-id", "instance-2", "--resource-id", "resource-8", "--async"},
       .format = "json",
       .out_has = R"("done": true)",
       .calls = {{"LockService/Create", R"({"instance_id":"instance-2","resource_id":"resource-8"})"}}},
      {.name = "create takes no word",
       .args = {"lock", "create", "x"},
       .error = "accepts at most 0 arg(s), received 1"},
      {.name = "ensure answers the lock already there",
       .args = {"lock", "ensure", "--instance-id", "instance-1", "--resource-id", "resource-1"},
       .out_has = "id: lock-1\n",
       .calls = {{"LockService/Ensure", R"({"instance_id":"instance-1","resource_id":"resource-1"})"}}},
  });
}

// The cases use up the locks as they go: lock-1 in the first, lock-2 and lock-3 in the second.
// Lock-4 has to survive the third, whose loop ends at the unknown lock-9, because the last case
// deletes it.
TEST_F(MarketplaceTest, LockDelete) {
  // Two more locks than the fixture stores, enough for all the cases. The id is all that a delete
  // looks for, so the other fields stay unset.
  for (const char* id : {"lock-3", "lock-4"}) {
    auto l = std::make_unique<lm::Lock>();
    l->set_id(id);
    cloud_->Put(kLocks, std::move(l));
  }
  // The list in the second case starts at op-2 because the first case's delete already took an
  // operation number. Adding or moving a deleting case above it shifts that number. Progress lines
  // go to standard error, so they don't spoil the JSON on standard output.
  Run({
      {.name = "one lock: no progress line, nothing printed",
       .args = {"lock", "delete", "lock-1"},
       .out = "",
       .calls = {{"LockService/Delete", R"({"lock_id":"lock-1"})"}}},
      {.name = "several with --async: a line before each, the operations as a list",
       .args = {"lock", "release", "--async", "lock-2", "lock-3"},
       .format = "json",
       .out_has = "[\n  {\n    \"id\": \"op-2\",\n    \"done\": true,",
       .err = "'lock-2' is deleting\n'lock-3' is deleting\n",
       .calls = {{"LockService/Delete", R"({"lock_id":"lock-2"})"}, {"LockService/Delete", R"({"lock_id":"lock-3"})"}}},
      {.name = "the first failure ends the loop, later locks stay",
       .args = {"lock", "delete", "lock-9", "lock-4"},
       .error = "NotFound",
       .err = "'lock-9' is deleting\n",
       .calls = {{"LockService/Delete", R"({"lock_id":"lock-9"})"}}},
      {.name = "--id: no progress line",
       .args = {"lock", "delete", "--id", "lock-4"},
       .calls = {{"LockService/Delete", R"({"lock_id":"lock-4"})"}}},
  });
}

// The help of the groups and of the commands whose flags come in binding
// order.
TEST_F(MarketplaceTest, Help) {
  // The texts are compared in full, so a changed description, alias, flag or even flag order shows
  // up here. In the create help the two field flags come before --async, and the column width
  // follows the longest flag. No calls are listed: asking for help must not reach the service.
  Run({
      {.name = "lock", .args = {"lock", "--help"}, .out =
              "Manage license locks\n"
              "\n"
              "Usage:\n"
              "  oru marketplace license-manager lock <command>\n"
              "\n"
              "Aliases:\n"
              "  locks\n"
              "\n"
              "Commands:\n"
              "  get         Show information about the specified license instance\n"
              "  create      Create license lock\n"
              "  ensure      Ensue license lock\n"
              "  delete      Delete the specified license lock\n"
              "\n"
              "Flags:\n"
              "  -h, --help   help for lock\n"},
      {.name = "create", .args = {"lock", "create", "--help"}, .out =
              "Create license lock\n"
              "\n"
              "Usage:\n"
              "  oru marketplace license-manager lock create [Flags...] [Global Flags...]\n"
              "\n"
              "Aliases:\n"
              "  acquire\n"
              "\n"
              "Flags:\n"
              "      --instance-id string   License Instance id.\n"
              "      --resource-id string   Resource id.\n"
              "      --async                Display information about the operation in progress, without waiting for the operation to complete.\n"
              "  -h, --help                 help for create\n"},
      {.name = "group", .args = {"--help"}, .out =
              "Manage Zarvok Marketplace License Manager resources\n"
              "\n"
              "Usage:\n"
              "  oru marketplace license-manager <group>\n"
              "\n"
              "Aliases:\n"
              "  license\n"
              "\n"
              "Groups:\n"
              "  instance    Manage license instances\n"
              "  lock        Manage license locks\n"
              "\n"
              "Flags:\n"
              "  -h, --help   help for license-manager\n"},
      {.name = "delete", .args = {"lock", "delete", "--help"}, .out =
              "Delete the specified license lock\n"
              "\n"
              "Usage:\n"
              "  oru marketplace license-manager lock delete <LICENSE-INSTANCE-ID> [<LICENSE-INSTANCE-ID>...] [Global Flags...]\n"
              "\n"
              "Aliases:\n"
              "  release\n"
              "\n"
              "Flags:\n"
              "      --id string   License lock id.\n"
              "      --async       Display information about the operation in progress, without waiting for the operation to complete.\n"
              "  -h, --help        help for delete\n"},
  });
}

// What the schema's rules refuse is sent as given, and the service's
// refusal is the command's error.
TEST_F(MarketplaceTest, RequestsSentUnchecked) {
  // The replaced handlers refuse whatever they are sent, for all cases of this test. The error
  // text therefore proves only that a refusal reaches the user; that the value was sent unchanged
  // is proved by the recorded request.
  cloud_->SetHandler("/zarvok.cloud.marketplace.licensemanager.v1.InstanceService/List",
                     tests::testcloud::FailWith(grpc::StatusCode::INVALID_ARGUMENT, "page_size out of range"));
  cloud_->SetHandler("/zarvok.cloud.marketplace.licensemanager.v1.LockService/Create",
                     tests::testcloud::FailWith(grpc::StatusCode::INVALID_ARGUMENT, "instance_id is required"));
  // Limits just outside the range, 1001 and -1, go out as typed. An empty folder or a missing id
  // is a protobuf default and so drops out of the JSON, which is why the last request reads {}.
  Run({
      {.name = "a limit above the range",
       .args = {"instance", "list", "--limit", "1001"},
       .error = "page_size out of range",
       .calls = {{"InstanceService/List", R"({"folder_id":"folder-1","page_size":"1001"})"}}},
      {.name = "a negative limit",
       .args = {"instance", "list", "--limit", "-1"},
       .error = "page_size out of range",
       .calls = {{"InstanceService/List", R"({"folder_id":"folder-1","page_size":"-1"})"}}},
      {.name = "no folder at all", .args = {"instance", "list"}, .folder = "", .error = "page_size out of range",
       .calls = {{"InstanceService/List", R"({"page_size":"1000"})"}}},
      {.name = "create without its ids",
       .args = {"lock", "create"},
       .error = "instance_id is required",
       .calls = {{"LockService/Create", "{}"}}},
  });
}

// On the command line the group does not exist, under either name.
TEST(MarketplaceCommandLineTest, UnknownCommand) {
  // Tries the full name and the alias, since either one could be left reachable. This runs the
  // real program, not the test root, so the unreleased mark is in force.
  for (const char* group : {"marketplace", "mkt"}) {
    auto r = ::oru::testing::RunOru({group, "license-manager", "instance", "list"});
    EXPECT_NE(r.exit_code, 0) << group;
    // Matching the name right after the opening quote shows that the group itself is the unknown
    // word, and not a later one such as license-manager.
    EXPECT_NE(r.err.find(std::string("Unknown command '") + group), std::string::npos) << r.err;
  }
  // The group must also be missing from the root help, so that nothing advertises a command that
  // can't be run.
  auto help = ::oru::testing::RunOru({"--help"});
  EXPECT_EQ(help.out.find("marketplace"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace cli::public_::marketplace
