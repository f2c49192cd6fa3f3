// What every managed-database group does alike, one row per engine: the
// lines of list-logs, whose record text goes out as the cloud sent it (byte
// for byte to a pipe, with its control characters made visible on a
// terminal), a cluster update's maintenance window that names nothing, and
// the values every command tells before it looks anything up.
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

// One case of list-logs: which command to run and where the fake cloud must hold the record for
// it. An engine takes several rows when its service types print the text from different columns or
// need their own flag. PostgreSQL's server row expects the text in "message", while its pooler row
// uses the same method with "--service-type pooler" and expects it in "text".
struct LogLine {
  // Goes only into the failure trace, so it has to tell apart rows that share a group.
  std::string name;
  // The first word of the command line. It must belong to the same engine as the method, or the
  // record is seeded where the command does not read.
  std::string group;
  // A view, not a copy: the table lives until the process ends, so what it points at must last as
  // long. The testcloud constants used here do, a temporary string would not.
  std::string_view method;
  // The service type asked for; empty: the command's default.
  std::string service_type;
  // The column the line prints the record's text from.
  std::string text_column;
};

// The rows of both log tests. The pipe test walks all of them, the terminal test takes only the
// first, so moving another row to the front changes which engine is shown on a terminal.
const std::vector<LogLine>& Lines() {
  // Built on the first call and never deleted. The reference handed out therefore stays valid for
  // the whole run, and no destructor runs at exit in an order that could matter.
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

// GoogleTest makes a new fixture object for each test, so no test sees the records or calls of
// another. Inside one test the rows share a single cloud, and what an earlier row seeded or called
// is still there unless the test clears it.
class MdbEnginesTest : public ::testing::Test {
 protected:
  // Gives each engine of the log and update tests one cluster. The commands then reach it as
  // cluster-1 by id, so an engine added to those tests needs its cluster here as well.
  void SetUp() override {
    // Has to come first: every line below dereferences the pointer.
    cloud_ = TestCloud::Start();
    namespace mdb = ::zarvok::cloud::mdb;
    // The message type and the engine word describe the same cluster and have to agree. The
    // compiler checks the type but cannot check the word.
    PutCluster<mdb::clickhouse::v1::Cluster>(*cloud_, "clickhouse");
    PutCluster<mdb::elasticsearch::v1::Cluster>(*cloud_, "elasticsearch");
    PutCluster<mdb::greenplum::v1::Cluster>(*cloud_, "greenplum");
    PutCluster<mdb::kafka::v1::Cluster>(*cloud_, "kafka");
    // An update reads the version its settings paths are under.
    auto mongodb = RunningCluster<mdb::mongodb::v1::Cluster>("cluster-1", "c");
    // Has to be set before the cluster is handed over below. Of the engines here only MongoDB gets
    // a field of its own, which is why it is built in steps and not by the short form.
    mongodb->mutable_config()->set_version("6.0");
    // The cluster is moved into the cloud, so the local variable must not be used after this line.
    PutCluster(*cloud_, "mongodb", std::move(mongodb));
    PutCluster<mdb::mysql::v1::Cluster>(*cloud_, "mysql");
    PutCluster<mdb::postgresql::v1::Cluster>(*cloud_, "postgresql");
    PutCluster<mdb::redis::v1::Cluster>(*cloud_, "redis");
  }

  // The one record of the row's log, of every service type, its text in the
  // row's column; the command line that lists it.
  std::vector<std::string> Seed(const LogLine& row) {
    // The record is kept under the service's method and the cluster id, not under the row. Rows
    // with the same method, such as the three of Greenplum, therefore seed the same place one
    // after another, and each must be seeded right before its own command runs. The text goes into
    // the row's column alone, so a command that reads another column prints no trace of it.
    cloud_->Logs().Seed(row.method, "cluster-1",
                        {{.seconds = 1700000000, .columns = {{"hostname", "host-1"}, {row.text_column, kText}}}});
    // Names the cluster by the same id the record was seeded under. The two strings have to change
    // together.
    std::vector<std::string> args = {row.group, "cluster", "list-logs", "cluster-1", "--folder-id", "folder-1"};
    // An empty service type leaves the flag out altogether, which is not the same as passing an
    // empty value: the row then tests the command's own default. For Kibana the words end in
    // "--service-type kibana".
    if (!row.service_type.empty()) args.insert(args.end(), {"--service-type", row.service_type});
    return args;
  }

  // Null until SetUp has run. The fixture owns the cloud and the tests lend it out by reference,
  // so it outlives every command they run.
  std::unique_ptr<TestCloud> cloud_;
};

// Seeds and runs one row after another. The checks do not stop the test, so one engine that fails
// does not hide the result of the next.
TEST_F(MdbEnginesTest, LogTextAsReceivedThroughAPipe) {
  for (const LogLine& row : Lines()) {
    SCOPED_TRACE(row.name);
    // Seed is called while the argument is being built, so the record is in the cloud before the
    // command starts.
    RunResult r = RunCase(*cloud_, {.args = Seed(row)});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Looks for the whole text as one run of bytes, so a changed escape, tab or bell anywhere in
    // it fails the row. The text is searched as a C string, which works because it holds no zero
    // byte; one added to it would cut the search short there.
    EXPECT_NE(r.out.find(kText), std::string::npos) << r.out;
    // This is a backslash followed by an x, the way the visible form of a control character
    // begins. Nothing seeded contains that pair, so finding it means the output was escaped
    // although it went to a pipe.
    EXPECT_EQ(r.out.find("\\x"), std::string::npos) << r.out;
  }
}

// The framework's terminal rule, the same for every engine: shown on one.
TEST_F(MdbEnginesTest, LogTextMadeVisibleOnATerminal) {
  // The pseudo-terminal runner is given only words and an environment, not the cloud, so the
  // address has to be passed by hand. It stands before the group, ahead of the command's own
  // words.
  std::vector<std::string> args = {"--endpoint", cloud_->address()};
  // Only the first row is run, since the rule does not depend on the engine. The list Seed returns
  // is a temporary, but a range-based loop keeps it alive until the last word is copied.
  for (const std::string& word : Seed(Lines().front())) args.push_back(word);
  PtyRun run(args, {.env = cloud_->ClientEnvironment()});
  RunResult shown = run.Wait();
  EXPECT_EQ(shown.exit_code, 0) << shown.err;
  // The escape byte becomes the four characters \x1b and the bell becomes \x07, while the tab
  // stays a real tab. The rest of a colour sequence, such as [31m, is ordinary text and is printed
  // unchanged.
  EXPECT_NE(shown.out.find("\\x1b[31mred\\x1b[0m\tcol\\x07"), std::string::npos) << shown.out;
  // Covers all that was shown, not just the record: a colour the command added by itself would
  // bring in an escape byte and fail here too.
  for (char raw : {'\x1b', '\x07'}) EXPECT_EQ(shown.out.find(raw), std::string::npos) << shown.out;
}

// `--maintenance-window type=` on an update sets no window: the mask names
// it, the request carries none. A day or an hour without a type is refused.
TEST_F(MdbEnginesTest, UpdateWindowThatNamesNothing) {
  // The same eight engines that SetUp puts a cluster for. A group added here needs one there,
  // because the update names cluster-1.
  const std::vector<std::string> groups = {"managed-clickhouse", "managed-elasticsearch", "managed-greenplum",
                                           "managed-kafka",      "managed-mongodb",       "managed-mysql",
                                           "managed-postgresql", "managed-redis"};
  for (const std::string& group : groups) {
    SCOPED_TRACE(group);
    // Runs one update of the current group with the given window. It holds the loop's variable by
    // reference, so it must not be kept beyond the iteration.
    auto update = [&](const std::string& window) {
      // Without this the calls of earlier groups would be counted again. The filter below matches
      // every engine's update, so the second group would find two updates where one is expected.
      cloud_->ClearCalls();
      return RunCase(*cloud_, {.args = {group, "cluster", "update", "--id", "cluster-1", "--maintenance-window", window,
                                        "--async", "--folder-id", "folder-1"}});
    };
    RunResult r = update("type=");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // A command may make other calls besides the update, as MongoDB's does to read the version, so
    // the updates are picked out before they are counted.
    std::vector<ExpectedCall> updates;
    for (const ExpectedCall& call : RecordedCalls(*cloud_)) {
      // The end of the name is the same for every engine, whatever package its service is in.
      // Because it is matched to the last letter, a method whose name merely begins with Update is
      // not taken.
      if (call.method.ends_with("ClusterService/Update")) updates.push_back(call);
    }
    // Stops the test instead of going on, because the lines below read the first element, and an
    // empty list has none.
    ASSERT_EQ(updates.size(), 1u);
    // The closing quote belongs to the check: the mask must be this one path and nothing more. A
    // second path would follow after a comma and the text would not match.
    EXPECT_NE(updates[0].request.find(R"("update_mask":"maintenanceWindow")"), std::string::npos) << updates[0].request;
    // The two spellings keep the checks apart. Inside the mask the path is written
    // maintenanceWindow, while the request's own fields keep their underscores, as update_mask
    // shows, so this search can only hit the window itself and not its mention in the mask.
    EXPECT_EQ(updates[0].request.find("maintenance_window"), std::string::npos) << updates[0].request;

    // The same command with a day but no type, which must end in an error and not be taken for a
    // weekly window.
    r = update("day=mon");
    EXPECT_EQ(r.exit_code, 1);
    // The line break at the end pins the end of the message, so extra words after "type=weekly"
    // would fail the check.
    EXPECT_NE(r.err.find("ERROR: a maintenance window given a day or an hour needs type=weekly\n"), std::string::npos)
        << r.err;
  }
}

// What a value's own rule tells (its text, its parse, a spec key's choices,
// the rules over the flags given) is told before the command's first call,
// whatever the command is built on: every object is named by its name, so
// that each row would have looked something up first. One row per shape of
// command.
TEST_F(MdbEnginesTest, ValuesAreToldBeforeAnyCall) {
  // The byte 0xff cannot occur in UTF-8, so the value is not text whatever stands around it. The
  // literal is in two parts because b is also a hexadecimal digit: written together, \xffb would
  // be read as one escape too large for a char.
  const std::string bad = std::string("v\xff") + "b";
  // A data source's own --endpoint is the object store's: the API's address
  // comes from the profile.
  const std::string home = ProfileHome(*cloud_, MakeTempDir());
  // Adds the folder to a row's words, so that no row depends on a folder set elsewhere. The list
  // is taken by value, and the caller's words are not touched.
  auto local = [](std::vector<std::string> args) {
    // Appended at the very end, so that no flag is parted from its value: "--persistence-mode off"
    // becomes "--persistence-mode off --folder-id folder-1".
    args.insert(args.end(), {"--folder-id", "folder-1"});
    return args;
  };
  // The empty list of calls is the point of each row: the error alone would also pass if the
  // command had looked something up first. SetUp puts no network db-net and no OpenSearch cluster
  // o1, and none is needed while the value is refused in time. Messages are matched in part, and
  // where one ends in a line break its end counts too: Greenplum's create closes the window
  // message with a full stop, PostgreSQL's and Kafka's do not. In MongoDB's settings a key without
  // a role means mongod, so net.max_incoming_connections and mongod.net.max_incoming_connections
  // are the same key given twice.
  RunCases(
      *cloud_,
      {
          {.name = "a cluster update of the engine template: its maintenance window",
           .args = local({"managed-postgresql", "cluster", "update", "c", "--maintenance-window", "type=bogus"}),
           .exit_code = 1,
           .err_contains = "ERROR: Unknown maintenance window type 'bogus', need to be 'anytime' or 'weekly'\n",
           .calls = {}},
          {.name = "a cluster update's own flag beside the rows: an admin password that is not text",
           .args = local({"managed-clickhouse", "cluster", "update", "c", "--admin-password", bad}),
           .exit_code = 1,
           .err_contains = "ERROR: value of --admin-password is not valid UTF-8\n",
           .calls = {}},
          {.name = "a cluster create of the engine template: its environment",
           .args = local(
               {"managed-postgresql", "cluster", "create", "p1", "--network-name", "db-net", "--environment", "bogus"}),
           .exit_code = 1,
           .err_contains = "ERROR: unknown cluster environment: 'bogus'\n",
           .calls = {}},
          {.name = "a host type, as the spec is read",
           .args = local({"managed-clickhouse", "cluster", "create", "c2", "--network-name", "db-net", "--host",
                          "zone-id=z,type=bogus"}),
           .exit_code = 1,
           .err_contains = "ERROR: unknown host type: 'bogus'\n",
           .calls = {}},
          {.name = "a restore without the admin password",
           .args = local({"managed-elasticsearch", "cluster", "restore", "--backup-id", "b1", "--name", "e2",
                          "--network-name", "db-net", "--host", "zone-id=z,type=datanode"}),
           .exit_code = 1,
           .err_contains = "ERROR: \"admin\" user password must be set\n",
           .calls = {}},
          {.name = "Kafka's create: its maintenance window",
           .args = local({"managed-kafka", "cluster", "create", "k2", "--network-name", "db-net",
                          "--maintenance-window", "type=bogus"}),
           .exit_code = 1,
           .err_contains = "ERROR: Unknown maintenance window type 'bogus', need to be 'anytime' or 'weekly'\n",
           .calls = {}},
          {.name = "Kafka's update: its SASL mechanisms",
           .args = local({"managed-kafka", "cluster", "update", "c", "--sasl-enabled-mechanisms", "bogus"}),
           .exit_code = 1,
           .err_contains = "not supported sasl mechanism",
           .calls = {}},
          {.name = "Greenplum's create: its maintenance window",
           .args = local({"managed-greenplum", "cluster", "create", "g2", "--network-name", "db-net", "--user-name",
                          "u", "--user-password", "p1234567", "--maintenance-window", "type=bogus"}),
           .exit_code = 1,
           .err_contains = "ERROR: Unknown maintenance window type 'bogus', need to be 'anytime' or 'weekly'.\n",
           .calls = {}},
          {.name = "Greenplum's expand: a count below 0",
           .args = local({"managed-greenplum", "cluster", "expand", "c", "--segment-host-count", "-1"}),
           .exit_code = 1,
           .err_contains = "ERROR: Segment host count cannot be less then 0, actual value is -1\n",
           .calls = {}},
          {.name = "a Greenplum data source: a text flag that is not text",
           .args = local({"managed-greenplum", "pxf-datasource", "create", "s3", "d1", "--cluster-name", "c",
                          "--access-key", bad}),
           .exit_code = 1,
           .err_contains = "ERROR: value of --access-key is not valid UTF-8\n",
           .calls = {},
           .home = home},
          {.name = "MongoDB's create: its environment",
           .args = local(
               {"managed-mongodb", "cluster", "create", "m2", "--network-name", "db-net", "--environment", "bogus"}),
           .exit_code = 1,
           .err_contains = "ERROR: unknown cluster environment: 'bogus'\n",
           .calls = {}},
          {.name = "MongoDB's update by id, before the cluster is read for its version",
           .args =
               local({"managed-mongodb", "cluster", "update", "--id", "cluster-1", "--mongod-resource-preset", bad}),
           .exit_code = 1,
           .err_contains = "ERROR: value of --mongod-resource-preset is not valid UTF-8\n",
           .calls = {}},
          {.name = "Redis' create: its persistence mode",
           .args = local(
               {"managed-redis", "cluster", "create", "r2", "--network-name", "db-net", "--persistence-mode", "bogus"}),
           .exit_code = 1,
           .err_contains = "ERROR: unknown cluster persistence mode: 'bogus'\n",
           .calls = {}},
          {.name = "Redis' update: persistence turned off without --force",
           .args = local({"managed-redis", "cluster", "update", "c", "--persistence-mode", "off"}),
           .exit_code = 1,
           .err_contains = "ERROR: Turning off persistence is a dangerous action",
           .calls = {}},
          {.name = "settings of a version read from the cluster: a key twice",
           .args = local({"managed-postgresql", "cluster", "update-config", "c", "--set", "max_connections=1", "--set",
                          "max_connections=2"}),
           .exit_code = 1,
           .err_contains = "ERROR: Duplicate config key: \"max_connections\"\n",
           .calls = {}},
          {.name = "settings of a version read from the cluster: a value that is not text",
           .args = local({"managed-mysql", "cluster", "update-config", "c", "--set", "sql_mode=" + bad}),
           .exit_code = 1,
           .err_contains = "ERROR: value of --set is not valid UTF-8\n",
           .calls = {}},
          {.name = "a host's settings: a key twice",
           .args = local({"managed-postgresql", "hosts", "update-config", "h1", "--cluster-name", "c", "--set",
                          "work_mem=1", "--set", "work_mem=2"}),
           .exit_code = 1,
           .err_contains = "ERROR: Duplicate config key: \"work_mem\"\n",
           .calls = {}},
          {.name = "MongoDB's settings by role: a key twice",
           .args = local({"managed-mongodb", "cluster", "update-config", "c", "--set", "net.max_incoming_connections=1",
                          "--set", "mongod.net.max_incoming_connections=2"}),
           .exit_code = 1,
           .err_contains = "ERROR: Duplicate config key: \"*** hidden ***\"\n",
           .calls = {}},
          {.name = "settings of one message for every version: an unknown key",
           .args = local({"managed-elasticsearch", "cluster", "update-config", "c", "--set", "bogus=1"}),
           .exit_code = 1,
           .err_contains = "ERROR: unknown config field \"bogus\"\n",
           .calls = {}},
          {.name = "Redis' settings: an unknown key",
           .args = local({"managed-redis", "cluster", "update-config", "c", "--set", "bogus=1"}),
           .exit_code = 1,
           .err_contains = "ERROR: unknown config field \"*** hidden ***\"\n",
           .calls = {}},
          {.name = "a shard's settings: a key twice",
           .args = local({"managed-clickhouse", "shards", "update-config", "s1", "--cluster-name", "c", "--set",
                          "merge_tree.a=1", "--set", "merge_tree.a=2"}),
           .exit_code = 1,
           .err_contains = "ERROR: Duplicate config key: \"*** hidden ***\"\n",
           .calls = {}},
          {.name = "a dictionary to remove",
           .args = local({"managed-clickhouse", "cluster", "remove-external-dictionary", "c", "--dict-name", bad}),
           .exit_code = 1,
           .err_contains = "ERROR: value of --dict-name is not valid UTF-8\n",
           .calls = {}},
          {.name = "a graphite rollup to remove",
           .args = local({"managed-clickhouse", "cluster", "remove-graphite-rollup", "c", "--rollup-name", bad}),
           .exit_code = 1,
           .err_contains = "ERROR: value of --rollup-name is not valid UTF-8\n",
           .calls = {}},
          {.name = "a user's quota to change, named by no interval",
           .args = local({"managed-clickhouse", "user", "update-quota", "u1", "--cluster-name", "c", "--queries", "3"}),
           .exit_code = 1,
           .err_contains = "ERROR: missing interval duration\n",
           .calls = {}},
          {.name = "a user's settings",
           .args = local({"managed-clickhouse", "user", "create", "u1", "--cluster-name", "c", "--password", "p1234567",
                          "--settings", "bogus=1"}),
           .exit_code = 1,
           .err_contains = "ERROR: unknown config field",
           .calls = {}},
          {.name = "a format schema's type",
           .args = local({"managed-clickhouse", "format-schema", "create", "f1", "--cluster-name", "c", "--type",
                          "bogus", "--uri", "u"}),
           .exit_code = 1,
           .err_contains = "ERROR: unknown format schema type: 'bogus'\n",
           .calls = {}},
          {.name = "list-logs: --follow with --until",
           .args = local({"managed-mysql", "cluster", "list-logs", "c", "--follow", "--until", "1h"}),
           .exit_code = 1,
           .err_contains = "flags 'until' and 'follow' are exclusive and cannot be set together",
           .calls = {}},
          {.name = "list-logs: a filter that is not text",
           .args = local({"managed-clickhouse", "cluster", "list-logs", "c", "--filter", bad}),
           .exit_code = 1,
           .err_contains = "ERROR: value of --filter is not valid UTF-8\n",
           .calls = {}},
          {.name = "hosts update of the engine template: a text flag that is not text",
           .args =
               local({"managed-mysql", "hosts", "update", "h1", "--cluster-name", "c", "--replication-source", bad}),
           .exit_code = 1,
           .err_contains = "ERROR: value of --replication-source is not valid UTF-8\n",
           .calls = {}},
          {.name = "a connector's direction",
           .args = local({"managed-kafka", "connector-mirrormaker", "create", "m1", "--cluster-name", "c",
                          "--direction", "bogus"}),
           .exit_code = 1,
           .err_contains =
               "ERROR: Not valid direction of mirrormaker connector: \"bogus\". Valid values: [ingress egress].\n",
           .calls = {}},
          {.name = "a connector's properties",
           .args = local({"managed-kafka", "connector-s3-sink", "update", "s1", "--cluster-name", "c", "--properties",
                          "a=" + bad}),
           .exit_code = 1,
           .err_contains = "ERROR: value of --properties is not valid UTF-8\n",
           .calls = {}},
          {.name = "a Kafka user's permission",
           .args = local({"managed-kafka", "user", "create", "u1", "--cluster-name", "c", "--password", "p1234567",
                          "--permission", "topic=t,role=bogus"}),
           .exit_code = 1,
           .err_contains = "ERROR: flag --permission: invalid value for topic access role: \"bogus\". Valid values "
                           "are: producer, consumer, admin.\n",
           .calls = {}},
          {.name = "a MongoDB user's permission to grant",
           .args =
               local({"managed-mongodb", "user", "grant-permission", "u1", "--cluster-name", "c", "--database", bad}),
           .exit_code = 1,
           .err_contains = "ERROR: value of --database is not valid UTF-8\n",
           .calls = {}},
          {.name = "an OpenSearch node group update: its roles",
           .args = local({"managed-opensearch", "node-group", "update", "--cluster-name", "o1", "--node-group-name",
                          "g1", "--roles", "bogus"}),
           .exit_code = 1,
           .err_contains = "ERROR: unknown roles: bogus\n",
           .calls = {}},
          {.name = "an OpenSearch node group to delete",
           .args =
               local({"managed-opensearch", "node-group", "delete", "--cluster-name", "o1", "--node-group-name", bad}),
           .exit_code = 1,
           .err_contains = "ERROR: value of --node-group-name is not valid UTF-8\n",
           .calls = {}},
          {.name = "OpenSearch's update: a switch's word",
           .args = local({"managed-opensearch", "cluster", "update", "o1", "--delete-protection", "bogus"}),
           .exit_code = 1,
           .err_contains = "ERROR: unknown '--delete-protection' value: bogus\n",
           .calls = {}},
          {.name = "a zvdb database update",
           .args = local({"zvdb", "database", "update", "d1", "--description", bad}),
           .exit_code = 1,
           .err_contains = "ERROR: value of --description is not valid UTF-8\n",
           .calls = {}},
      });
}

}  // namespace
}  // namespace oru::testing
