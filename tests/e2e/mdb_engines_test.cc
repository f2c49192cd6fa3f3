// What every managed-database group does alike, one row per engine: the
// lines of list-logs, whose record text goes out as the cloud sent it (byte
// for byte to a pipe, with its control characters made visible on a
// terminal), and a cluster update's maintenance window that names nothing.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/cli_cases.h"
#include "tests/support/mdb_fixture.h"
#include "tests/support/pty_run.h"
#include "tests/testcloud/clickhouse_engine.h"
#include "tests/testcloud/kafka_engine.h"
#include "tests/testcloud/mongodb_engine.h"
#include "tests/testcloud/mysql_engine.h"
#include "tests/testcloud/postgresql_engine.h"
#include "tests/testcloud/redis_engine.h"
#include "tests/testcloud/search_engine.h"
#include "zarvok/cloud/mdb/clickhouse/v1/cluster.pb.h"
#include "zarvok/cloud/mdb/elasticsearch/v1/cluster.pb.h"
#include "zarvok/cloud/mdb/greenplum/v1/cluster.pb.h"
#include "zarvok/cloud/mdb/kafka/v1/cluster.pb.h"
#include "zarvok/cloud/mdb/mongodb/v1/cluster.pb.h"
#include "zarvok/cloud/mdb/mysql/v1/cluster.pb.h"
#include "zarvok/cloud/mdb/postgresql/v1/cluster.pb.h"
#include "zarvok/cloud/mdb/redis/v1/cluster.pb.h"

namespace oru::testing {
namespace {

namespace tc = tests::testcloud;
using tc::TestCloud;

// An escape sequence, a tab and a bell inside a record's text.
constexpr char kText[] = "\x1b[31mred\x1b[0m\tcol\x07";

struct LogLine {
  std::string name;
  std::string group;
  std::string_view method;
  // The service type asked for; empty: the command's default.
  std::string service_type;
  // The column the line prints the record's text from.
  std::string text_column;
};

const std::vector<LogLine>& Lines() {
  static const auto* const kLines = new std::vector<LogLine>{
      {"postgresql server", "managed-postgresql", tc::kPostgreSQLStreamLogs, "", "message"},
      {"postgresql pooler", "managed-postgresql", tc::kPostgreSQLStreamLogs, "pooler", "text"},
      {"mysql, the raw line", "managed-mysql", tc::kMySQLStreamLogs, "", "raw"},
      {"clickhouse", "managed-clickhouse", tc::kClickhouseStreamLogs, "", "message"},
      {"mongodb", "managed-mongodb", tc::kMongodbStreamLogs, "", "message"},
      {"redis", "managed-redis", tc::kRedisStreamLogs, "", "message"},
      {"greenplum server", "managed-greenplum", tc::kGreenplumStreamLogs, "", "event_message"},
      {"greenplum pooler", "managed-greenplum", tc::kGreenplumStreamLogs, "greenplum-pooler", "text"},
      {"greenplum pxf", "managed-greenplum", tc::kGreenplumStreamLogs, "greenplum-pxf", "message"},
      {"kafka", "managed-kafka", tc::kKafkaStreamLogs, "", "message"},
      {"elasticsearch", "managed-elasticsearch", tc::kElasticsearchStreamLogs, "", "message"},
      {"kibana", "managed-elasticsearch", tc::kElasticsearchStreamLogs, "kibana", "message"},
  };
  return *kLines;
}

class MdbEnginesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    namespace mdb = ::zarvok::cloud::mdb;
    PutCluster<mdb::clickhouse::v1::Cluster>(*cloud_, "clickhouse");
    PutCluster<mdb::elasticsearch::v1::Cluster>(*cloud_, "elasticsearch");
    PutCluster<mdb::greenplum::v1::Cluster>(*cloud_, "greenplum");
    PutCluster<mdb::kafka::v1::Cluster>(*cloud_, "kafka");
    // An update reads the version its settings paths are under.
    auto mongodb = RunningCluster<mdb::mongodb::v1::Cluster>("cluster-1", "c");
    mongodb->mutable_config()->set_version("6.0");
    PutCluster(*cloud_, "mongodb", std::move(mongodb));
    PutCluster<mdb::mysql::v1::Cluster>(*cloud_, "mysql");
    PutCluster<mdb::postgresql::v1::Cluster>(*cloud_, "postgresql");
    PutCluster<mdb::redis::v1::Cluster>(*cloud_, "redis");
  }

  // The one record of the row's log, of every service type, its text in the
  // row's column; the command line that lists it.
  std::vector<std::string> Seed(const LogLine& row) {
    cloud_->Logs().Seed(row.method, "cluster-1",
                        {{.seconds = 1700000000, .columns = {{"hostname", "host-1"}, {row.text_column, kText}}}});
    std::vector<std::string> args = {row.group, "cluster", "list-logs", "cluster-1", "--folder-id", "folder-1"};
    if (!row.service_type.empty()) args.insert(args.end(), {"--service-type", row.service_type});
    return args;
  }

  std::unique_ptr<TestCloud> cloud_;
};

TEST_F(MdbEnginesTest, LogTextAsReceivedThroughAPipe) {
  for (const LogLine& row : Lines()) {
    SCOPED_TRACE(row.name);
    RunResult r = RunCase(*cloud_, {.args = Seed(row)});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find(kText), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\\x"), std::string::npos) << r.out;
  }
}

// The framework's terminal rule, the same for every engine: shown on one.
TEST_F(MdbEnginesTest, LogTextMadeVisibleOnATerminal) {
  std::vector<std::string> args = {"--endpoint", cloud_->address()};
  for (const std::string& word : Seed(Lines().front())) args.push_back(word);
  PtyRun run(args, {.env = cloud_->ClientEnvironment()});
  RunResult shown = run.Wait();
  EXPECT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_NE(shown.out.find("\\x1b[31mred\\x1b[0m\tcol\\x07"), std::string::npos) << shown.out;
  for (char raw : {'\x1b', '\x07'}) EXPECT_EQ(shown.out.find(raw), std::string::npos) << shown.out;
}

// `--maintenance-window type=` on an update sets no window: the mask names
// it, the request carries none. A day or an hour without a type is refused.
TEST_F(MdbEnginesTest, UpdateWindowThatNamesNothing) {
  const std::vector<std::string> groups = {"managed-clickhouse", "managed-elasticsearch", "managed-greenplum",
                                           "managed-kafka",      "managed-mongodb",       "managed-mysql",
                                           "managed-postgresql", "managed-redis"};
  for (const std::string& group : groups) {
    SCOPED_TRACE(group);
    auto update = [&](const std::string& window) {
      cloud_->ClearCalls();
      return RunCase(*cloud_, {.args = {group, "cluster", "update", "--id", "cluster-1", "--maintenance-window", window,
                                        "--async", "--folder-id", "folder-1"}});
    };
    RunResult r = update("type=");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<ExpectedCall> updates;
    for (const ExpectedCall& call : RecordedCalls(*cloud_)) {
      if (call.method.ends_with("ClusterService/Update")) updates.push_back(call);
    }
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_NE(updates[0].request.find(R"("update_mask":"maintenanceWindow")"), std::string::npos) << updates[0].request;
    EXPECT_EQ(updates[0].request.find("maintenance_window"), std::string::npos) << updates[0].request;

    r = update("day=mon");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("ERROR: a maintenance window given a day or an hour needs type=weekly\n"), std::string::npos)
        << r.err;
  }
}

}  // namespace
}  // namespace oru::testing
