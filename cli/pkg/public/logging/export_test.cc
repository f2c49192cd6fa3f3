// The export commands, which are not on the command line yet, run in-process
// from a test root that mounts the logging group with them released.
#include <gtest/gtest.h>
#include <google/protobuf/util/time_util.h>

#include <chrono>

#include "cli/pkg/public/logging/logging.h"
#include "tests/support/cli_cases.h"
#include "tests/support/cloud_sdk.h"
#include "tests/support/fake_deps.h"
#include "tests/support/in_process_cases.h"
#include "tests/testcloud/fields.h"
#include "zarvok/cloud/logging/v1/export.pb.h"
#include "zarvok/cloud/logging/v1/export_service.pb.h"
#include "zarvok/cloud/logging/v1/log_group.pb.h"
#include "zarvok/cloud/operation/operation.pb.h"

namespace cli::public_::logging {
namespace {

using google::protobuf::util::TimeUtil;
using Case = ::oru::testing::InProcessCase;
namespace lg = ::zarvok::cloud::logging::v1;

// A root whose logging group shows export.
framework::Command Root() {
  // Every call builds a new tree, so flag values set by one command do not carry over into the
  // next.
  framework::Command logging = CMD();
  // The mark is cleared on each direct child of the logging group, by reference, and before the
  // group is copied into the root below; clearing it afterwards would leave the copy unchanged.
  for (auto& child : logging.SubCommands()) child.unreleased = false;
  return framework::Command{.use = "oru", .sub_commands = {logging}};
}

// Each test gets its own test cloud with one log group and one export in folder-1, and an SDK
// connected to it. The commands go through the real request path, and the tests compare the calls
// the cloud recorded.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = tests::testcloud::TestCloud::Start();
    auto g = std::make_unique<lg::LogGroup>();
    g->set_id("group-default");
    g->set_folder_id("folder-1");
    // This is the name ExportRun looks up when no group flag is given, so RunDefaults depends on
    // it.
    g->set_name("default");
    cloud_->Put("zarvok.cloud.logging.v1.LogGroupService", std::move(g));
    auto e = std::make_unique<lg::Export>();
    e->set_id("export-1");
    e->set_folder_id("folder-1");
    // Differs from the ID on purpose: deleting by "nightly" has to find export-1 through a lookup
    // by name.
    e->set_name("nightly");
    e->set_group_id("group-default");
    e->set_sink_id("sink-1");
    cloud_->Put("zarvok.cloud.logging.v1.ExportService", std::move(e));
    // A run is done at once; its details repeat the request.
    cloud_->SetHandler("/zarvok.cloud.logging.v1.ExportService/Run",
                       [](const tests::testcloud::RecordedCall& call, tests::testcloud::Reply& reply) {
                         const auto req = tests::testcloud::RequestAs<lg::RunExportRequest>(call.request());
                         // Only the group, sink, parameters and file name are repeated; the time
                         // bounds have to be checked on the recorded request.
                         lg::RunExportDetails details;
                         details.set_group_id(req.group_id());
                         details.set_sink_id(req.sink_id());
                         *details.mutable_params() = req.params();
                         details.set_result_filename(req.result_filename());
                         ::zarvok::cloud::operation::Operation op;
                         op.set_id("op-run");
                         // An operation that is already done carries its result with it, so the
                         // command has nothing left to wait for.
                         op.set_done(true);
                         // The packed type must be the one ExportRun's syncer was made for,
                         // RunExportDetails.
                         op.mutable_response()->PackFrom(details);
                         reply.Add()->CopyFrom(op);
                         return grpc::Status::OK;
                       });
    sdk_ = ::oru::testing::ConnectSDK(*cloud_);
  }

  // Root is handed over as a function and not as a finished command, so the runner can build trees
  // itself.
  void Run(const std::vector<Case>& cases) { ::oru::testing::RunInProcessCases(*cloud_, sdk_, Root, cases); }

  // The one Run request of the last command.
  lg::RunExportRequest RunRequest() const {
    // The count is checked with EXPECT because ASSERT macros cannot be used in a function that
    // returns a value. The check for an empty list then keeps front() from being called on
    // nothing, and the test goes on with an empty request.
    auto calls = cloud_->Calls("/zarvok.cloud.logging.v1.ExportService/Run");
    EXPECT_EQ(calls.size(), 1u);
    if (calls.empty()) return {};
    return tests::testcloud::RequestAs<lg::RunExportRequest>(calls.front().request());
  }

  // Declared before sdk_ because members are destroyed in reverse order: the fixture lets go of
  // its SDK first and of the cloud it is connected to afterwards.
  std::unique_ptr<tests::testcloud::TestCloud> cloud_;
  std::shared_ptr<sdk::SDK> sdk_;
};

// With only a sink the folder's "default" group is exported for the last
// hour, into a file named after the moment the flags were bound.
TEST_F(ExportTest, RunDefaults) {
  // Taken before the tree is built, since the default end time is fixed when the flags are bound.
  // It is therefore a lower bound for the end time checked below.
  const auto before = TimeUtil::NanosecondsToTimestamp(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
  // Run directly and not as a case in the table, because the times and the file name change with
  // the clock and cannot be written as fixed JSON.
  framework::Command root = Root();
  ::oru::testing::FolderDeps deps;
  deps.sdk = sdk_;
  // The check of the printed file name at the end relies on JSON output.
  deps.format = "json";
  ASSERT_EQ(::oru::testing::Execute(root, deps, {"logging", "export", "run", "--sink-id", "sink-1"}), nullptr);
  const auto req = RunRequest();
  EXPECT_EQ(req.group_id(), "group-default");
  EXPECT_EQ(req.sink_id(), "sink-1");
  // The end is the current time to the nanosecond; the start an hour before it.
  EXPECT_EQ(req.until() - req.since(), TimeUtil::SecondsToDuration(3600));
  // An end time cut to whole seconds would have 0 here.
  EXPECT_NE(req.until().nanos(), 0);
  EXPECT_GE(req.until(), before);
  const std::string& file = req.result_filename();
  EXPECT_TRUE(file.starts_with("exported-20") && file.ends_with(".json.gz")) << file;
  // RFC 3339 to the second: a 'T' after the date, then a zone.
  EXPECT_EQ(file.substr(19, 1), "T") << file;
  // The name travels from the request through the handler's details to the output, so finding it
  // there shows that the operation's result is what gets printed.
  EXPECT_NE(deps.out.str().find("\"result_filename\": \"" + file + "\""), std::string::npos)
      << deps.out.str();
}

// Each case gives the words of one command, the error text if it should fail, and the requests the
// cloud should have seen, in order. An empty list of calls beside an error says that the command
// stopped before it sent anything. The create and update cases pass --async, so their expected
// calls hold just the one request.
TEST_F(ExportTest, Commands) {
  // A name costs extra calls, as the delete case shows: "nightly" is first tried as an ID with
  // Get, then searched for with a List filtered by name in the folder, and only the ID found
  // there, export-1, goes into Delete.
  Run({
      {.name = "run without a sink, whatever else is given",
       .args = {"logging", "export", "run", "--group-id", "group-default", "--levels", "info"},
       .error = "sink-id required",
       .calls = {}},
      {.name = "run: levels that are no level are sent unspecified, in order",
       .args = {"logging", "export", "run", "--group-id", "group-default", "--sink-id", "sink-1", "--levels",
                "info,bogus", "--since", "2023-11-14T22:00:00Z", "--until", "2023-11-14T23:00:00Z",
                "--result-filename", "out.json.gz"},
       .calls = {{"logging.v1.ExportService/Run",
                  R"({"group_id":"group-default","sink_id":"sink-1","params":{"levels":["INFO","LEVEL_UNSPECIFIED"]},)"
                  R"("result_filename":"out.json.gz","since":"2023-11-14T22:00:00Z","until":"2023-11-14T23:00:00Z"})"}}},
      {.name = "create with only a name fails on the group first",
       .args = {"logging", "export", "create", "--name", "e"},
       .error = "flag 'group-id' should be set",
       .calls = {}},
      {.name = "create without --params sends none",
       .args = {"logging", "export", "create", "--name", "e", "--group-id", "g", "--sink-id", "s", "--async"},
       .calls = {{"logging.v1.ExportService/Create", R"({"folder_id":"folder-1","name":"e","group_id":"g","sink_id":"s"})"}}},
      {.name = "the last --params counts",
       .args = {"logging", "export", "create", "--name", "e", "--group-id", "g", "--sink-id", "s", "--params",
                "filter=a", "--params", "levels=warn,resource-types=[x,y]", "--async"},
       .calls = {{"logging.v1.ExportService/Create",
                  R"({"folder_id":"folder-1","name":"e","group_id":"g","sink_id":"s",)"
                  R"("params":{"resource_types":["x","y"],"levels":["WARN"]}})"}}},
      {.name = "update with only --params sends the mask params and the whole parameters",
       .args = {"logging", "export", "update", "--id", "export-1", "--params", "stream-names=a,filter=f", "--async"},
       .calls = {{"logging.v1.ExportService/Update",
                  R"({"export_id":"export-1","update_mask":"params","params":{"stream_names":["a"],"filter":"f"}})"}}},
      {.name = "update with nothing to change",
       .args = {"logging", "export", "update", "--id", "export-1"},
       .error = "no fields to update",
       .calls = {}},
      {.name = "list reads through the folder's exports",
       .args = {"logging", "export", "list"},
       .calls = {{"logging.v1.ExportService/List", R"({"folder_id":"folder-1","page_size":"1000"})"}}},
      {.name = "list with a limit of 0",
       .args = {"logging", "export", "list", "--limit", "0"},
       .error = "limit must be positive",
       .calls = {}},
      // run, list and create count their words, at most 0.
      {.name = "run with a word",
       .args = {"logging", "export", "run", "x", "--sink-id", "sink-1"},
       .error = "accepts at most 0 arg(s), received 1",
       .calls = {}},
      {.name = "list with a word",
       .args = {"logging", "export", "list", "x"},
       .error = "accepts at most 0 arg(s), received 1",
       .calls = {}},
      {.name = "create with a word",
       .args = {"logging", "export", "create", "x", "--name", "e", "--group-id", "g", "--sink-id", "s"},
       .error = "accepts at most 0 arg(s), received 1",
       .calls = {}},
      {.name = "delete by name",
       .args = {"logging", "export", "delete", "nightly"},
       .calls = {{"logging.v1.ExportService/Get", R"({"export_id":"nightly"})"},
                 {"logging.v1.ExportService/List", R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"nightly\""})"},
                 {"logging.v1.ExportService/Delete", R"({"export_id":"export-1"})"}}},
  });
}

// The two lists of one export check --limit once the SDK is taken and before
// the configuration is: a run without an SDK fails on that first, one whose
// profile cannot be read on the limit.
TEST_F(ExportTest, ListsCheckTheLimitBetweenTheSDKAndTheConfiguration) {
  // Has a working SDK once its field is set, but fails on the configuration, so the two failures
  // can be told apart by their text.
  struct BrokenProfile : ::oru::testing::FakeDeps {
    fendral::errors::Result<config::Config> Config(const pkg::context::Context&) override {
      return fendral::errors::Plain("the profile cannot be read");
    }
  };
  for (const std::string verb : {"list-operations", "list-access-bindings"}) {
    // Names the command in a failure message, since both pass through the same lines.
    SCOPED_TRACE(verb);
    // A limit of 0 is refused, so every run below has at least two possible errors and the one
    // reported shows which check came first.
    const std::vector<std::string> args = {"logging", "export", verb, "export-1", "--limit", "0"};
    ::oru::testing::FakeDeps no_sdk;
    framework::Command root = Root();
    // Both the SDK and the limit are at fault here; the SDK's error wins.
    EXPECT_EQ(fendral::errors::TextOf(::oru::testing::Execute(root, no_sdk, args)), "no SDK in this test");
    BrokenProfile broken;
    broken.sdk = sdk_;
    // A new tree, because the flags of the first one have already been set by the run above.
    root = Root();
    // Now the SDK is present, and the limit and the profile are at fault; the limit's error shows
    // that it is checked before the configuration is read.
    EXPECT_EQ(fendral::errors::TextOf(::oru::testing::Execute(root, broken, args)), "limit must be positive");
  }
}

}  // namespace
}  // namespace cli::public_::logging
