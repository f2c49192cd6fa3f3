// The logs of IoT registries, devices and brokers end to end against the
// test cloud, and through them the shared cloud-log reader: directions,
// pages printed as they arrive, the limit, levels, the text form and
// follow mode.
#include <gtest/gtest.h>
#include <google/protobuf/util/time_util.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include "api/pkg/yamlutil/parse.h"
#include "tests/support/cli_cases.h"
#include "tests/support/hang_guard.h"
#include "tests/support/mosquitto_fixture.h"
#include "tests/support/run_oru.h"
#include "tests/testcloud/iot_handlers.h"
#include "tests/testcloud/logging_handlers.h"
#include "zarvok/cloud/iot/broker/v1/broker.pb.h"
#include "zarvok/cloud/iot/devices/v1/device.pb.h"
#include "zarvok/cloud/iot/devices/v1/registry.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"

namespace oru::testing {
namespace {

using google::protobuf::util::TimeUtil;
using tests::testcloud::IotHandlers;
using tests::testcloud::LoggingHandlers;
using tests::testcloud::TestCloud;
namespace devices = ::zarvok::cloud::iot::devices::v1;
namespace broker = ::zarvok::cloud::iot::broker::v1;
namespace lg = ::zarvok::cloud::logging::v1;

// 2023-11-14 22:13:20 UTC.
constexpr int64_t kBase = 1700000000;

// Builds one log entry of the resource given by type and id, placed the given number of seconds
// after kBase. For example, second 5 is 22:13:25. The level is INFO unless the caller names
// another.
lg::LogEntry Entry(const std::string& type, const std::string& id, int64_t second, std::string message,
                   lg::LogLevel::Level level = lg::LogLevel::INFO) {
  lg::LogEntry e;
  // The uid is made of the resource id and the second, so two entries of one resource need
  // different seconds to stay distinct. For r1 at second 3 it is entry-r1-3.
  e.set_uid("entry-" + id + "-" + std::to_string(second));
  e.mutable_resource()->set_type(type);
  e.mutable_resource()->set_id(id);
  *e.mutable_timestamp() = TimeUtil::SecondsToTimestamp(kBase + second);
  e.set_level(level);
  e.set_message(std::move(message));
  return e;
}

// "2023-11-14 22:13:2x" and the rest of an entry's line.
std::string Line(int64_t second, const std::string& rest) {
  // The first 19 characters of 2023-11-14T22:13:20Z leave out the Z, and index 10 is the T, which
  // becomes a space. The caller's rest starts with the level, right-aligned in six columns, as in
  // "  INFO" and " ERROR".
  return TimeUtil::ToString(TimeUtil::SecondsToTimestamp(kBase + second)).substr(0, 19).replace(10, 1, " ") + rest +
         "\n";
}

// Runs the logs commands against a test cloud that has both IoT and logging handlers. A command
// first finds its resource, then the folder's default log group, then reads that group by resource
// type and id; the tests check this chain through the recorded calls and the result through the
// printed lines. Tests that need more entries add them through logging_, even while a command is
// running.
class IotLogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    iot_ = IotHandlers::Install(*cloud_);
    logging_ = LoggingHandlers::Install(*cloud_);
    // Only folders the cloud knows have a default log group, so f1 and f2 are stored here and f9
    // below is not.
    for (const char* folder : {"f1", "f2"}) {
      auto f = std::make_unique<zarvok::cloud::resourcemanager::v1::Folder>();
      f->set_id(folder);
      f->set_cloud_id("c1");
      cloud_->Put("zarvok.cloud.resourcemanager.v1.FolderService", std::move(f));
    }
    AddRegistry("r1", "reg-a", "f1");
    AddRegistry("r2", "reg-b", "f1");
    // A folder the cloud does not know has no default log group.
    AddRegistry("r3", "reg-c", "f9");
    auto d = std::make_unique<devices::Device>();
    d->set_id("d1");
    // A device has no folder of its own: its logs are found through this registry, which is in f1.
    d->set_registry_id("r1");
    d->set_name("dev-a");
    cloud_->Put(IotHandlers::kDevices, std::move(d));
    auto b = std::make_unique<broker::Broker>();
    b->set_id("b1");
    // The broker is in f2 and not with the registries, so its logs come from a different group.
    b->set_folder_id("f2");
    b->set_name("broker-a");
    cloud_->Put(IotHandlers::kBrokers, std::move(b));

    std::vector<lg::LogEntry> entries;
    for (int i = 0; i < 6; ++i) {
      entries.push_back(Entry("iot.registry", "r1", i, "line " + std::to_string(i),
                              i % 2 ? lg::LogLevel::ERROR : lg::LogLevel::INFO));
    }
    // Another registry's entry and the device's, in the same group.
    entries.push_back(Entry("iot.registry", "r2", 3, "other registry"));
    // The message has a line break to show how a second line is indented under the first.
    entries.push_back(Entry("iot.device", "d1", 7, "first\nsecond", lg::LogLevel::WARN));
    // Has no level, which the text form shows as blanks in the level's columns.
    entries.push_back(Entry("iot.device", "d1", 8, "no level", lg::LogLevel::LEVEL_UNSPECIFIED));
    // Registry and device entries share this group, so a command gets the right ones only if its
    // criteria name the resource type and id.
    logging_->AddEntries(LoggingHandlers::DefaultGroupID("f1"), entries);
    logging_->AddEntries(LoggingHandlers::DefaultGroupID("f2"), {Entry("iot.broker", "b1", 1, "broker up"),
                                                                 Entry("iot.broker", "b1", 9, "broker busy")});
  }

  // Stores a registry directly. The folder is a parameter because it decides which log group, if
  // any, the registry's logs come from.
  void AddRegistry(const std::string& id, const std::string& name, const std::string& folder) {
    auto r = std::make_unique<devices::Registry>();
    r->set_id(id);
    r->set_name(name);
    r->set_folder_id(folder);
    cloud_->Put(IotHandlers::kRegistries, std::move(r));
  }

  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<IotHandlers> iot_;
  // Lets a test add entries after SetUp, which the follow tests use while the command runs.
  std::shared_ptr<LoggingHandlers> logging_;
};

// Puts the iot group in front of the arguments, so the cases start at the subcommand.
std::vector<std::string> Iot(std::vector<std::string> args) {
  std::vector<std::string> out = {"iot"};
  out.insert(out.end(), args.begin(), args.end());
  return out;
}

// A piece of JSON without its outer braces, so that a case can append further fields, each
// starting with a comma. It names the default group of f1 and the registry r1.
const char kCriteria[] = R"("log_group_id":"default-group-f1","resource_types":["iot.registry"],"resource_ids":["r1"])";

// Wraps the fields in a complete read request, as the cloud records it.
std::string ReadOf(const std::string& criteria) { return std::string(R"({"criteria":{)") + criteria + "}}"; }

// Without time flags, or with both of them, the reader goes backward from the newest entry, yet
// the text is printed oldest first. With --since alone it goes forward.
TEST_F(IotLogsTest, RegistryLogsThroughTheReader) {
  RunCases(*cloud_, {
      {.name = "no flags: the newest entries backward, printed oldest first",
       .args = Iot({"registry", "logs", "--id", "r1"}),
       .out = Line(0, "  INFO line 0") + Line(1, " ERROR line 1") + Line(2, "  INFO line 2") +
              Line(3, " ERROR line 3") + Line(4, "  INFO line 4") + Line(5, " ERROR line 5") + "\n",
       .calls = {{"RegistryService/Get", R"({"registry_id":"r1"})"},
                 {"LogGroupService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"default\""})"},
                 {"LogReadingService/Read", ReadOf(std::string(kCriteria) +
                                                   R"(,"page_size":"1000","max_response_size":"3670016")")}}},
      {.name = "a positional name; --limit narrows the page to the newest",
       .args = Iot({"registry", "logs", "reg-a", "--folder-id", "f1", "--limit", "2", "--max-response-size", "1M",
                    "--filter", "x = 1"}),
       .out = Line(4, "  INFO line 4") + Line(5, " ERROR line 5") + "\n",
       .calls = {{"RegistryService/List", ""},
                 {"RegistryService/Get", R"({"registry_id":"reg-a"})"},
                 {"RegistryService/Get", R"({"registry_id":"r1"})"},
                 {"LogGroupService/List", ""},
                 {"LogReadingService/Read",
                  ReadOf(std::string(kCriteria) +
                         R"(,"filter":"x = 1","page_size":"2","max_response_size":"1048576")")}}},
      {.name = "--since alone reads forward; json gathers the pages",
       .args = Iot({"registry", "logs", "r1", "--since", "2023-11-14T22:13:24Z", "--format", "json", "--levels",
                    "info,Warn"}),
       .out_contains = "\"message\": \"line 4\"",
       .calls = {{"RegistryService/Get", ""},
                 {"RegistryService/Get", ""},
                 {"LogGroupService/List", ""},
                 {"LogReadingService/Read",
                  ReadOf(std::string(kCriteria) + R"(,"since":"2023-11-14T22:13:24Z","levels":["INFO","WARN"])" +
                         R"(,"page_size":"1000","max_response_size":"3670016")")}}},
      {.name = "--since and --until read backward, bounded on both sides",
       .args = Iot({"registry", "logs", "--id", "r1", "--since", "2023-11-14T22:13:21Z", "--until",
                    "2023-11-14T22:13:22Z"}),
       .out = Line(1, " ERROR line 1") + Line(2, "  INFO line 2") + "\n",
       .check_calls = false},
      {.name = "an unknown level, quoted as typed, before any call",
       .args = Iot({"registry", "logs", "--id", "r1", "--levels", "info,verbose"}),
       .exit_code = 1,
       .err_contains = "Unknown level: \"verbose\"",
       .calls = {}},
      {.name = "a limit of 0",
       .args = Iot({"registry", "logs", "--id", "r1", "--limit", "0"}),
       .exit_code = 1,
       .err_contains = "limit must be positive",
       .check_calls = false},
      {.name = "follow with --since",
       .args = Iot({"registry", "logs", "--id", "r1", "--follow", "--since", "1h"}),
       .exit_code = 1,
       .err_contains = "ERROR: since and until flags are incompatible with follow flag\n",
       .check_calls = false},
      // Only the presence of the flags is tested.
      {.name = "--follow=false beside --since is refused as --follow is",
       .args = Iot({"registry", "logs", "--id", "r1", "--follow=false", "--since", "2023-11-14T22:13:24Z"}),
       .exit_code = 1,
       .err_contains = "ERROR: since and until flags are incompatible with follow flag\n",
       .check_calls = false},
      {.name = "a registry that is not there: the command's line first",
       .args = Iot({"registry", "logs", "--id", "r9"}),
       .exit_code = 1,
       .err_contains = "unable to get logs for the specified registry\n",
       .calls = {{"RegistryService/Get", R"({"registry_id":"r9"})"}}},
      {.name = "a folder without a default log group: the lookup's error alone",
       .args = Iot({"registry", "logs", "--id", "r3"}),
       .exit_code = 1,
       .err_contains = "ERROR: log-group with name \"default\" not found",
       .check_calls = false},
  });
}

// Devices and brokers use the same reader as registries and differ in how they reach the log
// group: a device goes through its registry to the folder, a broker has its folder itself.
TEST_F(IotLogsTest, DeviceAndBrokerLogs) {
  // The continuation line is indented by 26 columns: 19 for the time, 6 for the level and 1 space,
  // so it starts under the message. A broker takes more positional values after its id. The second
  // stands for --since, unless that flag is given, as 2h is passed over for the explicit time; the
  // third is the filter. The value yesterday is refused before any call.
  RunCases(*cloud_, {
      {.name = "a device reads its registry's folder; a two-line message and an unspecified level",
       .args = Iot({"device", "logs", "--id", "d1"}),
       .out = Line(7, "  WARN first") + std::string(26, ' ') + "second\n" + Line(8, "       no level") + "\n",
       .calls = {{"DeviceService/Get", R"({"device_id":"d1"})"},
                 {"RegistryService/Get", R"({"registry_id":"r1"})"},
                 {"LogGroupService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"default\""})"},
                 {"LogReadingService/Read",
                  ReadOf(R"("log_group_id":"default-group-f1","resource_types":["iot.device"],)"
                         R"("resource_ids":["d1"],"page_size":"1000","max_response_size":"3670016")")}}},
      {.name = "a device whose registry's folder has no default group: wrapped",
       .args = Iot({"device", "logs", "--id", "d3"}),
       .exit_code = 1,
       .err_contains = "ERROR: unable to get logs for the specified device\nlog-group with name \"default\" not found",
       .check_calls = false,
       .setup =
           [](TestCloud& cloud) {
             // Added just for this case. Its registry r3 is in f9, a folder without a default log
             // group, so the lookup fails only after the device and its registry were found.
             auto d = std::make_unique<devices::Device>();
             d->set_id("d3");
             d->set_registry_id("r3");
             cloud.Put(IotHandlers::kDevices, std::move(d));
           }},
      {.name = "a broker's second positional value is --since",
       .args = Iot({"broker", "logs", "b1", "2023-11-14T22:13:25Z"}),
       .out = Line(9, "  INFO broker busy") + "\n",
       .check_calls = false},
      {.name = "an explicit --since stays; the third value is the filter",
       .args = Iot({"broker", "logs", "b1", "2h", "level = ERROR", "--since", "2023-11-14T22:13:20Z",
                    "--format", "json"}),
       .out_contains = "\"message\": \"broker up\"",
       .calls = {{"BrokerService/Get", R"({"broker_id":"b1"})"},
                 {"BrokerService/Get", R"({"broker_id":"b1"})"},
                 {"LogGroupService/List", R"({"folder_id":"f2","page_size":"100","filter":"name = \"default\""})"},
                 {"LogReadingService/Read",
                  ReadOf(R"("log_group_id":"default-group-f2","resource_types":["iot.broker"],)"
                         R"("resource_ids":["b1"],"since":"2023-11-14T22:13:20Z","filter":"level = ERROR",)"
                         R"("page_size":"1000","max_response_size":"3670016")")}}},
      {.name = "a positional SINCE the flag refuses",
       .args = Iot({"broker", "logs", "b1", "yesterday"}),
       .exit_code = 1,
       .calls = {}},
  });
}

// Counts how often the text occurs, not how many lines hold it. For the bulk entries the two are
// the same, since each prints the word once.
size_t CountLines(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// 2,500 entries: the default limit, streaming by format, and --limit never
// exceeded although later pages come in the first page's size.
TEST_F(IotLogsTest, LimitsAndPages) {
  std::vector<lg::LogEntry> many;
  // The seconds run from 100 to 2599, after those of SetUp, so the newest entries of r2 are all
  // bulk ones.
  for (int i = 0; i < 2500; ++i) many.push_back(Entry("iot.registry", "r2", 100 + i, "bulk"));
  logging_->AddEntries(LoggingHandlers::DefaultGroupID("f1"), many);
  // This is second 40: later than the one r2 entry of SetUp at second 3 and earlier than the first
  // bulk entry at 100, so a forward read finds exactly the 2500.
  const std::string since = "2023-11-14T22:14:00Z";
  // Holds the number of entries to be printed and the number of read requests that may be spent on
  // them.
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    size_t entries;
    size_t reads;
  };
  // A page has 1000 entries, so 2500 take three reads. A limit of 1500 takes two, and half of the
  // second page is dropped. Without --limit, forward text has no limit, while json stops at 1000
  // after one read. The value 4294967296 is 2 to the power of 32, one more than 32 bits can hold,
  // and counts as if no limit were given.
  const std::vector<Case> cases = {
      {"backward, the default limit: 1000", {}, 1000, 1},
      {"backward, a limit of 1500: 1000 and the newest 500 of the next page", {"--limit", "1500"}, 1500, 2},
      {"forward in text, the default limit: no limit, every page", {"--since", since}, 2500, 3},
      {"forward in json, the default limit: 1000", {"--since", since, "--format", "json"}, 1000, 1},
      {"forward in yaml, a limit of 1500: pages printed, cut at the limit",
       {"--since", since, "--limit", "1500", "--format", "yaml"}, 1500, 2},
      {"a limit typed as 4294967296 is the default", {"--limit", "4294967296"}, 1000, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cloud keeps recording across runs, so the calls are cleared to count only the reads of
    // this case.
    cloud_->ClearCalls();
    std::vector<std::string> args = Iot({"registry", "logs", "--id", "r2"});
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = RunCase(*cloud_, {.args = args});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(CountLines(r.out, "bulk"), c.entries);
    size_t reads = 0;
    // The comparison adds 1 for a read and 0 for any other call, such as the lookups of the
    // registry and the log group.
    for (const auto& call : RecordedCalls(*cloud_)) reads += call.method.find("/Read") != std::string::npos;
    EXPECT_EQ(reads, c.reads);
  }
  // Backward pages keep the entries next to those already gathered: the
  // newest 1500 in order.
  auto r = RunCase(*cloud_, {.args = Iot({"registry", "logs", "--id", "r2", "--limit", "1500", "--format", "json"})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The newest 1500 of 2500 are those with index 1000 to 2499. The first of them has to be printed
  // before the last, which fails if the pages are joined in the order they were read.
  EXPECT_LT(r.out.find(TimeUtil::ToString(TimeUtil::SecondsToTimestamp(kBase + 100 + 1000))),
            r.out.find(TimeUtil::ToString(TimeUtil::SecondsToTimestamp(kBase + 100 + 2499))));
  // Index 999 is the newest entry beyond the limit. It was part of the second page, so its absence
  // shows that the cut is made at the old end of that page.
  EXPECT_EQ(r.out.find(TimeUtil::ToString(TimeUtil::SecondsToTimestamp(kBase + 100 + 999))), std::string::npos);
}

// Following: the first read only sets the start; entries written later are
// printed page by page; Ctrl-C ends the run quietly.
TEST_F(IotLogsTest, FollowPrintsWhatArrives) {
  const std::string dir = MakeTempDir();
  // The process is started directly and not through RunCase, because it runs until it is
  // interrupted and has to be watched meanwhile.
  std::vector<std::string> argv = {ORU_BINARY, "--endpoint", cloud_->address(), "iot", "registry", "logs",
                                   "--id",     "r1",         "--follow"};
  auto env = cloud_->ClientEnvironment();
  // A fresh home, so that no profile of the user who runs the tests is picked up.
  env["HOME"] = dir;
  BackgroundProcess follow(argv, env, dir + "/out", dir + "/err");
  // The first read sets the start at the newest entry present. An entry added before it would
  // become the start and never be printed, so the test waits until a second read shows that the
  // start is fixed.
  ASSERT_TRUE(WaitUntil([&] { return CountCalls(*cloud_, "/Read") >= 2; })) << follow.Err();
  // Second 30 is later than the newest r1 entry at second 5; an earlier time would fall before the
  // start and not be found.
  logging_->AddEntries(LoggingHandlers::DefaultGroupID("f1"), {Entry("iot.registry", "r1", 30, "arrived 1")});
  // Waiting for the first entry before adding the second makes them arrive in separate pages.
  ASSERT_TRUE(WaitUntil([&] { return follow.Out().find("arrived 1") != std::string::npos; })) << follow.Err();
  logging_->AddEntries(LoggingHandlers::DefaultGroupID("f1"), {Entry("iot.registry", "r1", 31, "arrived 2")});
  ASSERT_TRUE(WaitUntil([&] { return follow.Out().find("arrived 2") != std::string::npos; })) << follow.Err();
  // The signal that Ctrl-C sends; the run has to end with exit code 0 and nothing on the error
  // output.
  follow.Signal(SIGINT);
  EXPECT_EQ(follow.Wait(kHangGuard), 0) << follow.Err();
  // The whole output is compared: none of the six older entries is printed, and there is no empty
  // line at the end as there is without --follow.
  EXPECT_EQ(follow.Out(), Line(30, "  INFO arrived 1") + Line(31, "  INFO arrived 2"));
  EXPECT_EQ(follow.Err(), "");
  // Every read after the first starts one microsecond after the last entry seen.
  std::vector<std::string> sinces;
  // Collects the start time of each read that has one; the first read has no since and is skipped.
  for (const auto& call : RecordedCalls(*cloud_)) {
    auto at = call.request.find("\"since\":\"");
    if (call.method.find("/Read") != std::string::npos && at != std::string::npos) {
      // The text "since":" is 9 characters long, so the value starts at at + 9 and runs to the
      // next quote.
      sinces.push_back(call.request.substr(at + 9, call.request.find('"', at + 9) - at - 9));
    }
  }
  // Guards the two lines below, since front and back of an empty vector are undefined.
  ASSERT_FALSE(sinces.empty());
  EXPECT_EQ(sinces.front(), "2023-11-14T22:13:25.000001Z");
  // Second 30 is 22:13:50, the time of arrived 1, so the last recorded read is the one that
  // fetched arrived 2.
  EXPECT_EQ(sinces.back(), "2023-11-14T22:13:50.000001Z");
}

// Following in yaml: the pages printed one after another make one list, to
// which the empty pages of reads that find nothing add nothing.
TEST_F(IotLogsTest, FollowInYAMLPrintsOneList) {
  const std::string dir = MakeTempDir();
  std::vector<std::string> argv = {ORU_BINARY, "--endpoint", cloud_->address(), "iot", "registry", "logs",
                                   "--id",     "r1",         "--follow",        "--format", "yaml"};
  auto env = cloud_->ClientEnvironment();
  env["HOME"] = dir;
  BackgroundProcess follow(argv, env, dir + "/out", dir + "/err");
  // The reads after the first find nothing at first.
  ASSERT_TRUE(WaitUntil([&] { return CountCalls(*cloud_, "/Read") >= 3; })) << follow.Err();
  logging_->AddEntries(LoggingHandlers::DefaultGroupID("f1"), {Entry("iot.registry", "r1", 30, "arrived 1")});
  ASSERT_TRUE(WaitUntil([&] { return follow.Out().find("arrived 1") != std::string::npos; })) << follow.Err();
  // Counts the reads again after the first entry was printed and waits for two more, so that empty
  // pages fall between the two entries as well as before them.
  const size_t reads = CountCalls(*cloud_, "/Read");
  ASSERT_TRUE(WaitUntil([&] { return CountCalls(*cloud_, "/Read") >= reads + 2; })) << follow.Err();
  logging_->AddEntries(LoggingHandlers::DefaultGroupID("f1"), {Entry("iot.registry", "r1", 31, "arrived 2")});
  ASSERT_TRUE(WaitUntil([&] { return follow.Out().find("arrived 2") != std::string::npos; })) << follow.Err();
  // Ends the process before its output is parsed, so the list is complete.
  follow.Signal(SIGINT);
  EXPECT_EQ(follow.Wait(kHangGuard), 0) << follow.Err();
  const std::string out = follow.Out();
  // Parses the output as a whole. An empty list printed for an empty page would break the single
  // list or make the text invalid.
  auto list = api::yamlutil::ParseYAML(out);
  ASSERT_TRUE(list.ok()) << list.error()->Text() << "\n" << out;
  ASSERT_EQ(list->kind(), api::yamlutil::Node::Kind::kSequence) << out;
  // Exactly two items: no older entry, no repeated one and nothing left by the empty pages.
  ASSERT_EQ(list->content().size(), 2u) << out;
  for (int i = 0; i < 2; ++i) {
    const api::yamlutil::Node* message = list->content()[i].Find("message");
    // Find gives a null pointer for a missing key, so the test stops here rather than read through
    // it.
    ASSERT_NE(message, nullptr) << out;
    // The messages are numbered from 1 and the list from 0, so this checks the order of arrival
    // too.
    EXPECT_EQ(message->value(), "arrived " + std::to_string(i + 1));
  }
}

}  // namespace
}  // namespace oru::testing
