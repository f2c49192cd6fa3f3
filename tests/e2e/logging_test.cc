// The logging group end to end: log groups, writing an entry and reading a
// group, with the requests each command sends.
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/util/message_differencer.h>
#include <google/protobuf/util/time_util.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "tests/support/cli_cases.h"
#include "tests/support/hang_guard.h"
#include "tests/support/mosquitto_fixture.h"
#include "tests/support/run_oru.h"
#include "tests/testcloud/fields.h"
#include "tests/testcloud/logging_handlers.h"
#include "zarvok/cloud/logging/v1/log_group.pb.h"
#include "zarvok/cloud/logging/v1/log_group_service.pb.h"
#include "zarvok/cloud/logging/v1/log_ingestion_service.pb.h"
#include "zarvok/cloud/logging/v1/sink.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"

namespace oru::testing {
namespace {

using google::protobuf::util::TimeUtil;
using tests::testcloud::LoggingHandlers;
using tests::testcloud::RecordedCall;
using tests::testcloud::Reply;
using tests::testcloud::TestCloud;
namespace lg = ::zarvok::cloud::logging::v1;

constexpr const char* kGroups = "zarvok.cloud.logging.v1.LogGroupService";
constexpr const char* kSinks = "zarvok.cloud.logging.v1.SinkService";
// 2023-11-14 22:13:20 UTC.
constexpr int64_t kBase = 1700000000;

std::vector<std::string> Log(std::vector<std::string> args) {
  std::vector<std::string> out = {"logging"};
  out.insert(out.end(), args.begin(), args.end());
  out.push_back("--folder-id");
  out.push_back("f1");
  return out;
}

class LoggingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    logging_ = LoggingHandlers::Install(*cloud_);
    auto f = std::make_unique<zarvok::cloud::resourcemanager::v1::Folder>();
    f->set_id("f1");
    f->set_cloud_id("c1");
    cloud_->Put("zarvok.cloud.resourcemanager.v1.FolderService", std::move(f));
    AddGroup("g1", "app");
    AddGroup("g2", "web");
    lg::LogEntry e;
    e.set_uid("u1");
    *e.mutable_timestamp() = TimeUtil::SecondsToTimestamp(kBase);
    e.set_level(lg::LogLevel::WARN);
    e.set_message("disk low");
    logging_->AddEntries("g1", {e, e});
  }

  void AddGroup(const std::string& id, const std::string& name) {
    auto g = std::make_unique<lg::LogGroup>();
    g->set_id(id);
    g->set_folder_id("f1");
    g->set_name(name);
    g->set_status(lg::LogGroup::ACTIVE);
    cloud_->Put(kGroups, std::move(g));
  }

  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<LoggingHandlers> logging_;
};

TEST_F(LoggingTest, GroupCommands) {
  RunCases(*cloud_, {
      {.name = "get by name prints one group as YAML",
       .args = Log({"group", "get", "app"}),
       .out = "id: g1\nfolder_id: f1\nname: app\nstatus: ACTIVE\n\n",
       .check_calls = false},
      {.name = "two groups print the table in argument order",
       .args = Log({"group", "get", "g2", "g1"}),
       .out = "+----+------+-----------+--------+\n"
              "| ID | NAME | FOLDER ID | STATUS |\n"
              "+----+------+-----------+--------+\n"
              "| g2 | web  | f1        | ACTIVE |\n"
              "| g1 | app  | f1        | ACTIVE |\n"
              "+----+------+-----------+--------+\n\n",
       .check_calls = false},
      {.name = "a missing second group prints nothing",
       .args = Log({"group", "get", "g1", "nope"}),
       .exit_code = 1,
       .out = "",
       .err_contains = "not found",
       .check_calls = false},
      {.name = "nothing named",
       .args = Log({"group", "get"}),
       .exit_code = 1,
       .err_contains = "either --id, --name or positional arg are required",
       .calls = {}},
      {.name = "list takes at most 0 arguments, counted",
       .args = Log({"group", "list", "x"}),
       .exit_code = 1,
       .err_contains = "ERROR: accepts at most 0 arg(s), received 1\n\nUsage: oru logging group list [Flags...]",
       .calls = {}},
      {.name = "create takes at most 0 arguments, counted",
       .args = Log({"group", "create", "x"}),
       .exit_code = 1,
       .err_contains = "ERROR: accepts at most 0 arg(s), received 1\n\nUsage: oru logging group create [Flags...]",
       .calls = {}},
      {.name = "list sends the limit as the page size, 0 too",
       .args = Log({"group", "list", "--limit", "0", "--format", "json"}),
       .out_contains = "\"id\": \"g1\"",
       .calls = {{"LogGroupService/List", R"({"folder_id":"f1"})"}}},
      {.name = "create with no flag keeps three days of entries",
       .args = Log({"group", "create", "--async", "--format", "json"}),
       .out_contains = "\"done\"",
       .calls = {{"LogGroupService/Create", R"({"folder_id":"f1","retention_period":"259200s"})"}}},
      {.name = "create: an empty retention period is no duration, not a missing one",
       .args = Log({"group", "create", "--retention-period=", "--async"}),
       .exit_code = 1,
       .err_contains = R"(invalid argument "" for "--retention-period" flag: invalid duration "")",
       .calls = {}},
      {.name = "update: an empty retention period clears nothing",
       .args = Log({"group", "update", "--id", "g1", "--retention-period=", "--async"}),
       .exit_code = 1,
       .err_contains = R"(invalid argument "" for "--retention-period" flag: invalid duration "")",
       .calls = {}},
      {.name = "update with nothing to change, after the name is resolved",
       .args = Log({"group", "update", "--name", "app"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {{"LogGroupService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"app\""})"}}},
      {.name = "update with empty labels clears them",
       .args = Log({"group", "update", "--id", "g1", "--labels", "", "--retention-period", "1h", "--async",
                    "--format", "json"}),
       .out_contains = "\"done\"",
       .calls = {{"LogGroupService/Update",
                  R"({"log_group_id":"g1","update_mask":"labels,retentionPeriod","retention_period":"3600s"})"}}},
      {.name = "stats of two groups through the size printer",
       .args = Log({"group", "stats", "g1", "g2"}),
       .out_contains = "| ID | RECORDS | BYTES |",
       .check_calls = false},
      {.name = "delete waits and prints nothing",
       .args = Log({"group", "delete", "g2"}),
       .out = "",
       .check_calls = false},
      {.name = "list-operations sends one page",
       .args = Log({"group", "list-operations", "g1", "--format", "json"}),
       .out_contains = "\"id\": \"op-",
       .calls = {{"LogGroupService/Get", R"({"log_group_id":"g1"})"},
                 {"LogGroupService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"g1\""})"},
                 {"LogGroupService/ListOperations", R"({"log_group_id":"g1","page_size":"1000"})"}}},
      {.name = "the log alias and list-resources of a group",
       .args = {"log", "group", "list-resources", "--id", "g1", "--folder-id", "f1"},
       .out = "{}\n\n",
       .check_calls = false},
  });
}

TEST_F(LoggingTest, StatsTable) {
  cloud_->SetHandler("/zarvok.cloud.logging.v1.LogGroupService/Stats", [](const RecordedCall& call, Reply& reply) {
    lg::GetLogGroupStatsResponse out;
    out.set_log_group_id(tests::testcloud::RequestAs<lg::GetLogGroupStatsRequest>(call.request()).log_group_id());
    out.set_records(12);
    out.set_bytes(1536);
    reply.Add()->CopyFrom(out);
    return grpc::Status::OK;
  });
  RunCases(*cloud_, {{.name = "records and bytes both as sizes",
                      .args = Log({"group", "stats", "--id", "g1"}),
                      .out = "log_group_id: g1\nbytes: \"1536\"\nrecords: \"12\"\n\n",
                      .check_calls = false}});
}

TEST_F(LoggingTest, WriteAndRead) {
  const std::string dir = MakeTempDir();
  std::ofstream(dir + "/payload.json") << R"({"k": 1})";
  RunCases(*cloud_, {
      {.name = "read of a group prints the entry lines",
       .args = Log({"read", "app"}),
       .out = "2023-11-14 22:13:20  WARN disk low\n2023-11-14 22:13:20  WARN disk low\n\n",
       .check_calls = false},
      {.name = "no group writes to the profile's folder without a lookup",
       .args = Log({"write", "--message", "hi", "--level", "warn", "--timestamp", "2023-11-14T22:13:21Z"}),
       .out = "",
       .calls = {{"LogIngestionService/Write",
                  R"({"destination":{"folder_id":"f1"},"entries":[{"timestamp":"2023-11-14T22:13:21Z","level":"WARN","message":"hi"}]})"}}},
      {.name = "group, message and payload as positional values; the message flag wins",
       .args = Log({"write", "g1", "positional", R"({"a":"b"})", "--message", "typed"}),
       .out = "",
       .check_calls = false},
      {.name = "a positional payload with --json-file",
       .args = Log({"write", "g1", "m", "{}", "--json-file", dir + "/payload.json"}),
       .exit_code = 1,
       .err_contains = "Only one of json-payload amd json-file may be set",
       .calls = {}},
      {.name = "--group-id with a positional value",
       .args = Log({"write", "--group-id", "g1", "m"}),
       .exit_code = 1,
       .check_calls = false},
      {.name = "an unknown level",
       .args = Log({"write", "g1", "m", "--level", "warning"}),
       .exit_code = 1,
       .err_contains = "Unknown level: \"warning\"",
       .check_calls = false},
      {.name = "an escape JSON does not define is refused, not read without its backslash",
       .args = Log({"write", "--group-id", "g1", "--message", "m", "--json-payload", R"({"path": "C:\data"})"}),
       .exit_code = 1,
       .err_contains = "the JSON payload: not valid JSON at line 1, column 14",
       .calls = {}},
      {.name = "a payload that is a list",
       .args = Log({"write", "g1", "m", "[1]"}),
       .exit_code = 1,
       .check_calls = false},
      {.name = "read with no group reads the folder's default group",
       .args = Log({"read", "--format", "json"}),
       .out_contains = "\"message\": \"hi\"",
       .check_calls = false},
      {.name = "a positional since with --follow",
       .args = Log({"read", "g1", "2h", "--follow"}),
       .exit_code = 1,
       .err_contains = "since and until flags are incompatible with follow flag",
       .calls = {}},
      {.name = "--follow=false with --since: only the flags' presence is tested",
       .args = Log({"read", "default", "--follow=false", "--since", "2h"}),
       .exit_code = 1,
       .err_contains = "since and until flags are incompatible with follow flag",
       .calls = {}},
      {.name = "--group-name with a positional value",
       .args = Log({"read", "--group-name", "app", "2h"}),
       .exit_code = 1,
       .check_calls = false},
      {.name = "limit 0",
       .args = Log({"read", "g1", "--limit", "0"}),
       .exit_code = 1,
       .err_contains = "limit must be positive",
       .check_calls = false},
  });
  // The written entry is kept with the typed message and the payload.
  const auto written = logging_->Entries("g1");
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written.back().message(), "typed");
  EXPECT_EQ(written.back().json_payload().fields().at("a").string_value(), "b");
}

// A payload larger than what the call copies (its held members go out as
// they are held) reaches the cloud whole, and the trace log shows it as
// printed in a line larger than what the loggers copy, the run's token in it
// hidden.
TEST_F(LoggingTest, WriteALargePayload) {
  const std::string dir = MakeTempDir();
  std::string text = R"({"items":[)";
  for (int i = 0; i < 40000; ++i) {
    text +=
        (i ? "," : "") + std::string(R"({"k":)") + std::to_string(i) + R"(,"v":"value-)" + std::to_string(i) + R"("})";
  }
  text += R"(],"note":"token test-iam-token here"})";
  std::ofstream(dir + "/large.json") << text;
  const std::string trace = dir + "/trace.log";
  auto r =
      RunCase(*cloud_, {.args = Log({"write", "g1", "m", "--json-file", dir + "/large.json", "--trace-log", trace})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  google::protobuf::Struct expected;
  ASSERT_TRUE(google::protobuf::util::JsonStringToMessage(text, &expected).ok());
  const auto written = logging_->Entries("g1");
  ASSERT_EQ(written.size(), 3u);
  EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(written.back().json_payload(), expected));
  std::ifstream in(trace);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string shown = text;
  shown.replace(text.find("test-iam-token"), 14, "*** hidden ***");
  EXPECT_NE(log.find(R"("json_payload":)" + shown + "}]}}}\n"), std::string::npos);
}

// A payload's byte that is not UTF-8, where it is the text's first fault, is
// named by the flag that gave the text, and by the file with its place; a
// fault before it is the one named.
TEST_F(LoggingTest, WritePayloadNotUTF8) {
  const std::string dir = MakeTempDir();
  const std::string bad = dir + "/bad.json";
  std::ofstream(bad) << "{\n  \"k\": \"a\xFF\"}";
  const std::string earlier = dir + "/earlier.json";
  std::ofstream(earlier) << "{\"k\": 1,, \"v\": \"\xFF\"}";
  const std::vector<CliCase> cases = {
      {.name = "a file",
       .args = Log({"write", "--message", "m", "--json-file", bad}),
       .exit_code = 1,
       .err_contains = "ERROR: --json-file file '" + bad + "' is not valid UTF-8: byte 0xFF at line 2, column 10\n",
       .calls = {}},
      {.name = "the flag",
       .args = Log({"write", "--message", "m", "--json-payload", "{\"k\": \"\xFF\"}"}),
       .exit_code = 1,
       .err_contains = "ERROR: value of --json-payload is not valid UTF-8\n",
       .calls = {}},
      {.name = "the value standing for the flag",
       .args = Log({"write", "g1", "m", "{\"k\": \"\xFF\"}"}),
       .exit_code = 1,
       .err_contains = "ERROR: value of --json-payload is not valid UTF-8\n",
       .check_calls = false},
  };
  RunCases(*cloud_, cases);
  auto r = RunCase(*cloud_, {.args = Log({"write", "--message", "m", "--json-file", earlier})});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.find("is not valid UTF-8"), std::string::npos) << r.err;
}

// What the JSON mapping refuses in a payload is told at its place and
// names the file it came from; nothing of the text around the fault
// reaches standard error or the trace log, a private key's body among it.
TEST_F(LoggingTest, WritePayloadFaultsAreToldByTheirPlace) {
  const std::string dir = MakeTempDir();
  const std::string before = "MIIEvQIBADANBgkqhkiG9w0B";
  const std::string after = "AQEFAASCBKcwggSjAgEAAoIB";
  const std::string key = dir + "/key.json";
  std::ofstream(key) << R"({"k": "-----BEGIN PRIVATE KEY-----\n)" << before << R"(\udc00)" << after
                     << R"(\n-----END PRIVATE KEY-----\n"})";
  const std::string letter = dir + "/letter.json";
  std::ofstream(letter) << "a\xff";
  const std::string nul = dir + "/nul.json";
  std::ofstream(nul) << std::string("{\"a\": }\0", 9);
  // Objects nested in one another around the innermost value.
  auto nested = [](int objects, const std::string& inner) {
    std::string text;
    for (int i = 0; i < objects; ++i) text += "{\"a\": ";
    return text + inner + std::string(objects, '}');
  };
  RunCases(*cloud_,
           {
               {.name = "a lone surrogate inside a private key",
                .args = Log({"write", "--group-id", "g1", "--message", "m", "--json-file", key}),
                .exit_code = 1,
                .err_contains = "ERROR: --json-file file '" + key + "': not valid JSON at line 1, column 66\n",
                .check_calls = false,
                .secrets = {{"key body", before.substr(4)}, {"key body", after.substr(0, 14)}}},
               {.name = "a letter before a byte that is not UTF-8 names the flag and the file",
                .args = Log({"write", "--message", "m", "--json-file", letter}),
                .exit_code = 1,
                .err_contains = "ERROR: --json-file file '" + letter + "': not valid JSON at line 1, column 1\n",
                .calls = {}},
               {.name = "a fault before a NUL is the one named",
                .args = Log({"write", "--message", "m", "--json-file", nul}),
                .exit_code = 1,
                .err_contains = "ERROR: --json-file file '" + nul + "': not valid JSON at line 1, column 7\n",
                .calls = {}},
               {.name = "a member given twice",
                .args = Log({"write", "--message", "m", "--json-payload", R"({"k": 1, "k": 2})"}),
                .exit_code = 1,
                .err_contains =
                    "ERROR: the key \"k\" at line 1, column 10 of the JSON payload is given a second time\n",
                .calls = {}},
               {.name = "no value after a key, in the flag",
                .args = Log({"write", "--message", "m", "--json-payload", R"({"a": })"}),
                .exit_code = 1,
                .err_contains = "ERROR: the JSON payload: not valid JSON at line 1, column 7\n",
                .calls = {}},
               // The request holds the entry, the entry the payload, and each
               // object inside it three levels of messages: the peer reads
               // 100 of them.
               {.name = "a payload as deep as the peer reads",
                .args = Log({"write", "--group-id", "g1", "--message", "m", "--json-payload", nested(33, "1")}),
                .check_calls = false},
               {.name = "a payload a level deeper",
                .args = Log({"write", "--group-id", "g1", "--message", "m", "--json-payload", nested(33, "{}")}),
                .exit_code = 1,
                .err_contains = "ERROR: the value at line 1, column 199 of the JSON payload is nested deeper than the "
                                "100 levels of messages that a peer reads\n",
                .calls = {}},
           });
}

// Without --timestamp an entry carries the time of its write as the clock
// gives it, to the nanosecond: entries of one second stay apart.
TEST_F(LoggingTest, WriteStampsTheCurrentTime) {
  auto nanos_now = [] {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  const int64_t before = nanos_now();
  for (const char* message : {"one", "two"}) {
    RunResult r = RunCase(*cloud_, {.args = Log({"write", "g1", message})});
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  const int64_t after = nanos_now();
  const auto written = logging_->Entries("g1");
  ASSERT_EQ(written.size(), 4u);
  int64_t last = before;
  for (size_t i = 2; i < written.size(); ++i) {
    const auto& ts = written[i].timestamp();
    EXPECT_NE(ts.nanos(), 0) << written[i].message();
    const int64_t at = TimeUtil::TimestampToNanoseconds(ts);
    EXPECT_GT(at, last) << written[i].message();
    EXPECT_LE(at, after) << written[i].message();
    last = at;
  }
}

// An entry the service keeps back fails the run after its status is shown.
TEST_F(LoggingTest, WriteRefusedEntry) {
  cloud_->SetHandler("/zarvok.cloud.logging.v1.LogIngestionService/Write", [](const RecordedCall&, Reply& reply) {
    lg::WriteResponse out;
    auto& failed = (*out.mutable_errors())[0];
    failed.set_code(3);
    failed.set_message("message too long");
    reply.Add()->CopyFrom(out);
    return grpc::Status::OK;
  });
  RunCases(*cloud_, {{.name = "status printed, exit code 1",
                      .args = Log({"write", "g1", "m"}),
                      .exit_code = 1,
                      .out = "code: 3\nmessage: message too long\n\n",
                      .err_contains = "log entry was not written: message too long",
                      .check_calls = false}});
}

TEST_F(LoggingTest, ReadFollowEndsOnInterrupt) {
  const std::string dir = MakeTempDir();
  std::vector<std::string> argv = {ORU_BINARY, "--endpoint", cloud_->address(), "logging", "read", "app",
                                   "--follow", "--folder-id", "f1"};
  auto env = cloud_->ClientEnvironment();
  env["HOME"] = dir;
  BackgroundProcess follow(argv, env, dir + "/out", dir + "/err");
  ASSERT_TRUE(WaitUntil([&] { return CountCalls(*cloud_, "/Read") >= 2; })) << follow.Err();
  lg::LogEntry e;
  *e.mutable_timestamp() = TimeUtil::SecondsToTimestamp(kBase + 5);
  e.set_level(lg::LogLevel::INFO);
  e.set_message("arrived");
  logging_->AddEntries("g1", {e});
  ASSERT_TRUE(WaitUntil([&] { return follow.Out().find("arrived") != std::string::npos; })) << follow.Err();
  follow.Signal(SIGINT);
  EXPECT_EQ(follow.Wait(kHangGuard), 0) << follow.Err();
  EXPECT_EQ(follow.Out(), "2023-11-14 22:13:25  INFO arrived\n");
}

// A sink of the folder: into a bucket when `bucket` is set, else into the
// stream when that is set, else without destination.
void AddSink(TestCloud& cloud, const std::string& id, const std::string& bucket, const std::string& stream = "") {
  auto s = std::make_unique<lg::Sink>();
  s->set_id(id);
  s->set_folder_id("f1");
  s->set_name("sink-" + id);
  s->set_service_account_id("sa1");
  if (!bucket.empty()) {
    s->mutable_s3()->set_bucket(bucket);
    s->mutable_s3()->set_prefix("app");
  } else if (!stream.empty()) {
    s->mutable_zvds()->set_stream_name(stream);
  }
  cloud.Put(kSinks, std::move(s));
}

TEST_F(LoggingTest, SinkCommands) {
  AddSink(*cloud_, "s1", "logs");
  AddSink(*cloud_, "s2", "", "stream-1");
  AddSink(*cloud_, "s3", "");
  RunCases(*cloud_, {
      // The writer prints the headers' underscores as blanks.
      {.name = "the destination column of each kind of sink",
       .args = Log({"sink", "get", "s1", "s2", "s3"}),
       .out = "+----+---------+-----------+--------------------+----------------+\n"
              "| ID |  NAME   | FOLDER ID | SERVICE ACCOUNT ID |      SINK      |\n"
              "+----+---------+-----------+--------------------+----------------+\n"
              "| s1 | sink-s1 | f1        | sa1                | S3: logs/app   |\n"
              "| s2 | sink-s2 | f1        | sa1                | ZVDS: stream-1 |\n"
              "| s3 | sink-s3 | f1        | sa1                |                |\n"
              "+----+---------+-----------+--------------------+----------------+\n\n",
       .check_calls = false},
      {.name = "list takes at most 0 arguments, counted",
       .args = Log({"sink", "list", "x"}),
       .exit_code = 1,
       .err_contains = "ERROR: accepts at most 0 arg(s), received 1\n\nUsage: oru logging sink list [Flags...]",
       .calls = {}},
      {.name = "create takes at most 0 arguments, counted",
       .args = Log({"sink", "create", "x"}),
       .exit_code = 1,
       .err_contains = "ERROR: accepts at most 0 arg(s), received 1\n\nUsage: oru logging sink create [Flags...]",
       .calls = {}},
      {.name = "create without a service account",
       .args = Log({"sink", "create", "--s3", "bucket=b"}),
       .exit_code = 1,
       .err_contains = "flag 'service-account-id' should be set",
       .calls = {}},
      {.name = "create with both destinations",
       .args = Log({"sink", "create", "--service-account-id", "sa1", "--s3", "bucket=b", "--zvds", "stream-name=s"}),
       .exit_code = 1,
       .err_contains = "exactly one of '--s3' or '--zvds' should be set, but '--s3' and '--zvds' are set",
       .calls = {}},
      {.name = "create with no destination",
       .args = Log({"sink", "create", "--service-account-id", "sa1"}),
       .exit_code = 1,
       .err_contains = "exactly one of '--s3' or '--zvds' should be set, but nothing is set",
       .calls = {}},
      {.name = "an S3 spec without a bucket",
       .args = Log({"sink", "create", "--service-account-id", "sa1", "--s3", "prefix=p"}),
       .exit_code = 1,
       .err_contains = "flag 'bucket' should be set",
       .calls = {}},
      {.name = "the last S3 spec counts",
       .args = Log({"sink", "create", "--name", "new-sink", "--service-account-id", "sa1", "--s3", "bucket=b1",
                    "--s3", "bucket=b2,prefix=p", "--async", "--format", "json"}),
       .out_contains = "\"done\"",
       .calls = {{"SinkService/Create",
                  R"({"folder_id":"f1","name":"new-sink","service_account_id":"sa1","s3":{"bucket":"b2","prefix":"p"}})"}}},
      {.name = "a stream sink is printed after the wait",
       .args = Log({"sink", "create", "--service-account-id", "sa1", "--zvds", "stream-name=st"}),
       .out_contains = "stream_name: st",
       .calls = {{"SinkService/Create", R"({"folder_id":"f1","service_account_id":"sa1","zvds":{"stream_name":"st"}})"}}},
      {.name = "update to a stream names only that part in the mask",
       .args = Log({"sink", "update", "s1", "--zvds", "stream-name=s", "--async", "--format", "json"}),
       .out_contains = "\"done\"",
       .calls = {{"SinkService/Get", R"({"sink_id":"s1"})"},
                 {"SinkService/List", ""},
                 {"SinkService/Update", R"({"sink_id":"s1","update_mask":"zvds","zvds":{"stream_name":"s"}})"}}},
      {.name = "update paths come sorted",
       .args = Log({"sink", "update", "--id", "s2", "--new-name", "renamed", "--labels", "a=b", "--async",
                    "--format", "json"}),
       .out_contains = "\"done\"",
       .calls = {{"SinkService/Update",
                  R"({"sink_id":"s2","update_mask":"labels,name","name":"renamed","labels":{"a":"b"}})"}}},
      {.name = "update with both destinations",
       .args = Log({"sink", "update", "--id", "s2", "--s3", "bucket=b", "--zvds", "stream-name=s"}),
       .exit_code = 1,
       .err_contains = "maximum one of '--s3' or '--zvds' should be set",
       .calls = {}},
      {.name = "update with both destinations and a broken profile: the profile first",
       .args = Log({"sink", "update", "--id", "s2", "--s3", "bucket=b", "--zvds", "stream-name=s", "--profile",
                    "missing"}),
       .exit_code = 1,
       .err_contains = "Failed to get config",
       .calls = {}},
      {.name = "update with nothing to change",
       .args = Log({"sink", "update", "--id", "s2"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .check_calls = false},
      {.name = "list with a limit of 0",
       .args = Log({"sink", "list", "--limit", "0"}),
       .exit_code = 1,
       .err_contains = "limit must be positive",
       .calls = {}},
      {.name = "list-operations with a negative limit, before the sink is looked up",
       .args = Log({"sink", "list-operations", "nope", "--limit", "-1"}),
       .exit_code = 1,
       .err_contains = "limit must be positive",
       .calls = {}},
      {.name = "list-operations with a broken profile: the profile before the limit",
       .args = Log({"sink", "list-operations", "s1", "--limit", "0", "--profile", "missing"}),
       .exit_code = 1,
       .err_contains = "Failed to get config",
       .calls = {}},
      {.name = "list-access-bindings with a broken profile: the profile before the limit",
       .args = Log({"sink", "list-access-bindings", "s1", "--limit", "0", "--profile", "missing"}),
       .exit_code = 1,
       .err_contains = "Failed to get config",
       .calls = {}},
      {.name = "delete waits and prints nothing",
       .args = Log({"sink", "delete", "sink-s3"}),
       .out = "",
       .check_calls = false},
  });
}

// The sink list reads page after page up to the limit, at most 1000 a page.
TEST_F(LoggingTest, SinkListPages) {
  for (int i = 0; i < 1200; ++i) AddSink(*cloud_, "s" + std::to_string(i), "b");
  RunCases(*cloud_, {{.name = "1500 wanted: a page of 1000, then one of 500",
                      .args = Log({"sink", "list", "--limit", "1500", "--format", "json"}),
                      .out_contains = "\"id\": \"s1199\"",
                      .check_calls = false}});
  const auto calls = RecordedCalls(*cloud_);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].request, R"({"folder_id":"f1","page_size":"1000"})");
  EXPECT_NE(calls[1].request.find(R"("page_size":"500")"), std::string::npos) << calls[1].request;
  RunCases(*cloud_, {{.name = "the default limit reads every page",
                      .args = Log({"sink", "list", "--format", "json"}),
                      .out_contains = "\"id\": \"s1199\"",
                      .check_calls = false}});
}

TEST_F(LoggingTest, Help) {
  RunCases(*cloud_, {{.name = "the group lists its commands",
                      .args = {"logging", "--help"},
                      .out_contains = "group",
                      .check_calls = false},
                     {.name = "export is kept off the command line",
                      .args = Log({"export", "run", "--sink-id", "s1"}),
                      .exit_code = 1,
                      .err_contains = "Unknown command 'export run' for 'oru logging'",
                      .calls = {}}});
}

}  // namespace
}  // namespace oru::testing
