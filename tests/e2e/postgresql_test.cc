// The managed-postgresql group end to end: server settings of clusters and
// hosts, the host commands and the cluster's logs, against the test cloud's
// PostgreSQL service.
#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "tests/support/hang_guard.h"
#include "tests/testcloud/cluster_parts.h"
#include "tests/testcloud/log_streams.h"
#include "tests/testcloud/postgresql_engine.h"
#include "zarvok/cloud/mdb/postgresql/v1/cluster.pb.h"
#include "zarvok/cloud/mdb/postgresql/v1/cluster_service.pb.h"
#include "zarvok/cloud/vpc/v1/subnet.pb.h"

namespace oru::testing {
namespace {

namespace pg = ::zarvok::cloud::mdb::postgresql::v1;
using tests::testcloud::kPostgreSQLStreamLogs;
using tests::testcloud::LogEntry;
using tests::testcloud::TestCloud;

// The full service name has two uses that must agree: it is the key under which SetUp stores
// clusters in the test cloud, and, between slashes, the prefix of the method paths by which
// recorded calls are found.
constexpr char kClusters[] = "zarvok.cloud.mdb.postgresql.v1.ClusterService";

// Puts the group name in front and the folder flag at the end, so {"cluster", "update-config",
// "orders"} becomes managed-postgresql cluster update-config orders --folder-id folder-1. That
// folder is the one the fixture's clusters and subnet belong to, which lets commands find them by
// name. As the flag is appended, the caller's arguments must not end with a flag that still waits
// for its value.
std::vector<std::string> PG(std::vector<std::string> args) {
  std::vector<std::string> out = {"managed-postgresql"};
  out.insert(out.end(), args.begin(), args.end());
  out.insert(out.end(), {"--folder-id", "folder-1"});
  return out;
}

// The requests of one method the cloud saw, as typed messages.
template <class M>
std::vector<M> Requests(const TestCloud& cloud, const std::string& method) {
  std::vector<M> out;
  // Calls are recorded under the path "/service/Method", so for "Update" this asks for
  // "/zarvok.cloud.mdb.postgresql.v1.ClusterService/Update". The results keep the order in which
  // Calls returns them.
  for (const auto& call : cloud.Calls("/" + std::string(kClusters) + "/" + method)) {
    // Going through the wire bytes turns the recorded request into M whatever message class the
    // record holds. The bytes carry no type name, so the caller has to pair the method with its
    // own request type, as in Update with UpdateClusterRequest.
    M m;
    m.ParseFromString(call.request().SerializeAsString());
    out.push_back(m);
  }
  return out;
}

// Each test gets a new fixture object and with it a newly started cloud, so a test may delete
// hosts or change settings without disturbing the next one. Within one test the cloud is shared by
// all its cases, and there the order of cases matters.
class PostgresqlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    // This cluster has work_mem in both its user and its default settings, with different values.
    // The updates expected in ClusterUpdateConfig name neither, which shows that a request is
    // built from the --set pairs and not from settings the cluster already has.
    auto orders = NewCluster("cluster-1", "orders", "15");
    orders->mutable_config()->mutable_postgresql_config_15()->mutable_user_config()->mutable_work_mem()->set_value(1);
    orders->mutable_config()->mutable_postgresql_config_15()->mutable_default_config()->mutable_work_mem()->set_value(4);
    cloud_->Put(kClusters, std::move(orders));
    auto ledger = NewCluster("cluster-2", "ledger", "14-1c");
    // The settings message stays empty; calling the mutable accessor is enough to mark it as
    // present. Presence is what tells this cluster, whose updates go to postgresql_config_14_1c,
    // from the one without settings.
    ledger->mutable_config()->mutable_postgresql_config_14_1c();
    cloud_->Put(kClusters, std::move(ledger));
    // With an empty version the cluster gets no config at all, which is the state behind the
    // "Unsupported PostgreSQL version" cases.
    cloud_->Put(kClusters, NewCluster("cluster-3", "bare", ""));
    // The order of the rows counts: the listing with --limit 2 in HostCommands expects the first
    // two hosts of cluster-1 and not the third. The second replica is there so that updates and
    // deletions can name two hosts while the master stays.
    for (auto [name, role, zone] : {std::tuple{"host-1.cluster-1", pg::Host::MASTER, "zone-a"},
                                    std::tuple{"host-2.cluster-1", pg::Host::REPLICA, "zone-b"},
                                    std::tuple{"host-3.cluster-1", pg::Host::REPLICA, "zone-b"},
                                    std::tuple{"host-1.cluster-2", pg::Host::MASTER, "zone-a"}}) {
      pg::Host host;
      // The cluster id is the part after the first dot: in "host-2.cluster-1" the dot is at 6, so
      // the copy starts at 7 and gives "cluster-1". A new host therefore has to follow this name
      // pattern to land in the right cluster.
      const std::string cluster = std::string(name).substr(std::string(name).find('.') + 1);
      host.set_name(name);
      host.set_cluster_id(cluster);
      host.set_zone_id(zone);
      host.set_role(role);
      host.set_health(pg::Host::ALIVE);
      cloud_->Parts().Put(cluster, host);
    }
    // The subnet's name and id differ on purpose of the add case: a host given subnet-name=db-net
    // must be sent with subnet_id "subnet-1", which can only come from a lookup.
    auto subnet = std::make_unique<zarvok::cloud::vpc::v1::Subnet>();
    subnet->set_id("subnet-1");
    subnet->set_folder_id("folder-1");
    subnet->set_name("db-net");
    cloud_->Put("zarvok.cloud.vpc.v1.SubnetService", std::move(subnet));
  }

  static std::unique_ptr<pg::Cluster> NewCluster(const std::string& id, const std::string& name,
                                                 const std::string& version) {
    auto c = std::make_unique<pg::Cluster>();
    c->set_id(id);
    c->set_folder_id("folder-1");
    c->set_name(name);
    c->set_status(pg::Cluster::RUNNING);
    // The condition is needed because mutable_config() creates the config as a side effect.
    // Setting an empty version would still leave a config present, and the bare cluster would no
    // longer be bare.
    if (!version.empty()) c->mutable_config()->set_version(version);
    return c;
  }

  // Owned by the fixture and lent to the helpers by reference. A thread or process that uses it
  // has to end before the test body returns.
  std::unique_ptr<TestCloud> cloud_;
};

// cluster update-config: one Update with exactly the named settings, in a
// new settings message of the version the cluster runs.
TEST_F(PostgresqlTest, ClusterUpdateConfig) {
  struct Row {
    std::string name;
    std::vector<std::string> args;
    std::string update;  // the Update request sent, "" when none is
    // The first line of the error output without its "ERROR: " prefix. An empty text means the
    // command must succeed, so this field also decides the expected exit code.
    std::string err;
  };
  // The mask paths are expected in alphabetical order whatever the order of the flags, which is
  // why the first two rows share one expected text. The settings themselves are printed in the
  // order of their field numbers, so max_connections comes before log_min_duration_statement there
  // although the mask has them the other way round. A repeated key is merged within one --set but
  // refused across two.
  const std::vector<Row> rows = {
      {"a version-15 cluster by name, two pairs in one --set",
       {"orders", "--set", "max_connections=200,log_min_duration_statement=1000"},
       R"(cluster_id: "cluster-1" update_mask { paths: "config_spec.postgresql_config_15.log_min_duration_statement" )"
       R"(paths: "config_spec.postgresql_config_15.max_connections" } config_spec { postgresql_config_15 { )"
       R"(max_connections { value: 200 } log_min_duration_statement { value: 1000 } } })"},
      {"the same pairs in two --set",
       {"--id", "cluster-1", "--set", "log_min_duration_statement=1000", "--set", "max_connections=200"},
       R"(cluster_id: "cluster-1" update_mask { paths: "config_spec.postgresql_config_15.log_min_duration_statement" )"
       R"(paths: "config_spec.postgresql_config_15.max_connections" } config_spec { postgresql_config_15 { )"
       R"(max_connections { value: 200 } log_min_duration_statement { value: 1000 } } })"},
      {"a key twice in one --set keeps the later value",
       {"orders", "--set", "max_connections=200,max_connections=300"},
       R"(cluster_id: "cluster-1" update_mask { paths: "config_spec.postgresql_config_15.max_connections" } )"
       R"(config_spec { postgresql_config_15 { max_connections { value: 300 } } })"},
      {"a list value in quotes, an enumeration by its short name",
       {"orders", "--set", "\"shared_preload_libraries=auto_explain,pg_hint_plan\",wal_level=logical"},
       R"(cluster_id: "cluster-1" update_mask { paths: "config_spec.postgresql_config_15.shared_preload_libraries" )"
       R"(paths: "config_spec.postgresql_config_15.wal_level" } config_spec { postgresql_config_15 { wal_level: )"
       R"(WAL_LEVEL_LOGICAL shared_preload_libraries: SHARED_PRELOAD_LIBRARIES_AUTO_EXPLAIN shared_preload_libraries: )"
       R"(SHARED_PRELOAD_LIBRARIES_PG_HINT_PLAN } })"},
      {"a 1C cluster of version 14 takes its edition's settings",
       {"ledger", "--set", "online_analyze_enable=true"},
       R"(cluster_id: "cluster-2" update_mask { paths: "config_spec.postgresql_config_14_1c.online_analyze_enable" } )"
       R"(config_spec { postgresql_config_14_1c { online_analyze_enable { value: true } } })"},
      {"a setting only the plain edition has",
       {"ledger", "--set", "max_stack_depth=1"},
       "",
       "unknown config field \"max_stack_depth\""},
      {"a key in two --set", {"orders", "--set", "max_connections=200", "--set", "max_connections=300"}, "",
       "Duplicate config key: \"max_connections\""},
      {"a cluster without settings", {"bare", "--set", "max_connections=200"}, "", "Unsupported PostgreSQL version"},
      {"no pair at all", {"orders"}, "", "no fields to update"},
      {"an empty --set is no pair", {"orders", "--set", ""}, "", "no fields to update"},
      {"a bad value", {"orders", "--set", "max_connections=many"}, "",
       "unable to parse int64 value for field \"max_connections\" from \"many\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows share one cloud. Without this the updates of earlier rows would still be counted
    // and the size check below would fail from the second successful row on.
    cloud_->ClearCalls();
    std::vector<std::string> args = {"cluster", "update-config"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    auto r = RunCase(*cloud_, {.args = PG(args)});
    EXPECT_EQ(r.exit_code, row.err.empty() ? 0 : 1) << r.err;
    if (!row.err.empty()) {
      // Only the first line is compared, so text after the error does not matter. When the output
      // has no line break, find returns npos and substr takes the whole of it.
      EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "ERROR: " + row.err);
    }
    auto updates = Requests<pg::UpdateClusterRequest>(*cloud_, "Update");
    // This has to be an ASSERT, since the next line reads updates[0] and an empty vector has no
    // such element. A failure here leaves the whole test, so the remaining rows are not run.
    ASSERT_EQ(updates.size(), row.update.empty() ? 0u : 1u);
    if (!row.update.empty()) EXPECT_EQ(updates[0].ShortDebugString(), row.update);
  }
  // With nothing to set the cluster is still looked up and read first;
  // nothing is sent.
  cloud_->ClearCalls();
  EXPECT_EQ(RunCase(*cloud_, {.args = PG({"cluster", "update-config", "orders"})}).exit_code, 1);
  // A lower bound is enough: what counts is that the cluster was read before the command gave up,
  // not how often.
  EXPECT_GE(CountCalls(*cloud_, "ClusterService/Get"), 1u);
  EXPECT_EQ(CountCalls(*cloud_, "ClusterService/Update"), 0u);
}

TEST_F(PostgresqlTest, ClusterUpdateConfigPrintsTheClusterOrTheOperation) {
  // The setting changed here is one the cluster already has, so the command has an ordinary update
  // to wait for. Without --async the output must open with the cluster's own id, which tells it
  // from the operation printed by the second run.
  auto r = RunCase(*cloud_, {.args = PG({"cluster", "update-config", "orders", "--set", "work_mem=8"})});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("id: cluster-1\n")) << r.out;
  auto async = RunCase(*cloud_, {.args = PG({"cluster", "update-config", "orders", "--set", "work_mem=8", "--async",
                                             "--format", "json"})});
  EXPECT_EQ(async.exit_code, 0) << async.err;
  // The id prefix and, below, the metadata type name together identify the output as the operation
  // of an update.
  EXPECT_TRUE(async.out.starts_with("{\n  \"id\": \"op-")) << "the operation, not the cluster: " << async.out;
  EXPECT_NE(async.out.find("UpdateClusterMetadata"), std::string::npos) << async.out;
}

// The argument list is taken by value, so the word can be put in front without changing the
// caller's list. PG then adds the group and the folder around it.
std::vector<std::string> Hosts(std::vector<std::string> args) {
  args.insert(args.begin(), "hosts");
  return PG(args);
}

TEST_F(PostgresqlTest, HostCommands) {
  // The whole output is compared, including the empty line that ends it. The third host is absent
  // because the case asks for two, and the limit also becomes the page size of ListHosts, while
  // the lookup of the cluster by name keeps its page size of 100.
  const std::string table =
      "+------------------+------------+---------+--------+---------+-----------+--------------------+\n"
      "|       NAME       | CLUSTER ID |  ROLE   | HEALTH | ZONE ID | PUBLIC IP | REPLICATION SOURCE |\n"
      "+------------------+------------+---------+--------+---------+-----------+--------------------+\n"
      "| host-1.cluster-1 | cluster-1  | MASTER  | ALIVE  | zone-a  | false     |                    |\n"
      "| host-2.cluster-1 | cluster-1  | REPLICA | ALIVE  | zone-b  | false     |                    |\n"
      "+------------------+------------+---------+--------+---------+-----------+--------------------+\n\n";
  // The cases depend on their order: the delete removes replicas that the update cases name, so it
  // must follow them. Numbers in the expected JSON are quoted because protobuf's JSON form writes
  // 64-bit integers as strings. A priority of 0x10 is sent as 16, while 08 is refused before any
  // call. Fields with default values do not appear in that JSON, so for the empty source and the
  // false address flag the mask is the only trace that they were sent.
  RunCases(*cloud_, {
      {.name = "list shows the first page of --limit",
       .args = Hosts({"list", "--cluster-name", "orders", "--limit", "2"}),
       .out = table,
       .calls = {{"ClusterService/List", R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"orders\""})"},
                 {"ClusterService/ListHosts", R"({"cluster_id":"cluster-1","page_size":"2"})"}}},
      {.name = "list without the cluster",
       .args = Hosts({"list"}),
       .exit_code = 1,
       .err_contains = "ERROR: either --cluster-id or --cluster-name are required",
       .calls = {}},
      {.name = "add: hosts in command-line order, subnets by name after the cluster",
       .args = Hosts({"add", "--cluster-id", "cluster-1", "--host", "zone-id=zone-a,subnet-name=db-net,priority=0x10",
                      "--host", "zone-id=zone-b,assign-public-ip,replication-source=host-1.cluster-1", "--async",
                      "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"SubnetService/List", R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"db-net\""})"},
                 {"ClusterService/AddHosts",
                  R"({"cluster_id":"cluster-1","host_specs":[{"zone_id":"zone-a","subnet_id":"subnet-1",)"
                  R"("priority":"16"},{"zone_id":"zone-b","assign_public_ip":true,)"
                  R"("replication_source":"host-1.cluster-1"}]})"}}},
      {.name = "add: both subnet keys",
       .args = Hosts({"add", "--cluster-id", "cluster-1", "--host", "zone-id=z1,subnet-id=s,subnet-name=t"}),
       .exit_code = 1,
       .err_contains = "ERROR: only one of --subnet-id or --subnet-name should be passed",
       .calls = {}},
      {.name = "add: a key the host does not have",
       .args = Hosts({"add", "--cluster-id", "cluster-1", "--host", "zone-id=z1,shard=a"}),
       .exit_code = 1,
       .err_contains = "unknown property 'shard'",
       .calls = {}},
      {.name = "add: a subnet that is not there",
       .args = Hosts({"add", "--cluster-id", "cluster-1", "--host", "subnet-name=nowhere"}),
       .exit_code = 1,
       .err_contains = "subnet with name \"nowhere\" not found",
       .check_calls = false},
      {.name = "update: one request, the same priority and mask for every host",
       .args = Hosts({"update", "host-2.cluster-1", "host-3.cluster-1", "--cluster-id", "cluster-1", "--priority", "5"}),
       .calls = {{"ClusterService/UpdateHosts",
                  R"({"cluster_id":"cluster-1","update_host_specs":[{"host_name":"host-2.cluster-1","priority":"5",)"
                  R"("update_mask":"priority"},{"host_name":"host-3.cluster-1","priority":"5",)"
                  R"("update_mask":"priority"}]})"}}},
      {.name = "update: an explicitly empty source and false are sent, the mask sorted",
       .args = Hosts({"update", "host-2.cluster-1", "--cluster-id", "cluster-1", "--replication-source", "",
                      "--assign-public-ip=false"}),
       .calls = {{"ClusterService/UpdateHosts",
                  R"({"cluster_id":"cluster-1","update_host_specs":[{"host_name":"host-2.cluster-1",)"
                  R"("update_mask":"assignPublicIp,replicationSource"}]})"}}},
      {.name = "update without a flag to change",
       .args = Hosts({"update", "host-2.cluster-1", "--cluster-id", "cluster-1"}),
       .exit_code = 1,
       .err_contains = "ERROR: no fields to update",
       .calls = {}},
      {.name = "update: a bad priority",
       .args = Hosts({"update", "host-2.cluster-1", "--cluster-id", "cluster-1", "--priority", "08"}),
       .exit_code = 1,
       .err_contains = "invalid argument \"08\" for \"--priority\" flag",
       .calls = {}},
      {.name = "delete: every host in one request",
       .args = Hosts({"delete", "host-3.cluster-1", "host-2.cluster-1", "--cluster-name", "orders"}),
       .calls = {{"ClusterService/List", ""},
                 {"ClusterService/DeleteHosts",
                  R"({"cluster_id":"cluster-1","host_names":["host-3.cluster-1","host-2.cluster-1"]})"}}},
      {.name = "delete needs a host",
       .args = Hosts({"delete", "--cluster-id", "cluster-1"}),
       .exit_code = 1,
       .err_contains = "requires at least 1 arg(s), only received 0",
       .calls = {}},
  });
  // Lists the cluster again to see the deletion in the cloud's state and not just in the request
  // that was sent.
  auto left = Hosts({"list", "--cluster-id", "cluster-1"});
  auto r = RunCase(*cloud_, {.args = left});
  EXPECT_EQ(r.out.find("host-2.cluster-1"), std::string::npos) << r.out;
  // Keeps the check above from passing on an empty or failed listing, which would not contain
  // host-2 either.
  EXPECT_NE(r.out.find("host-1.cluster-1"), std::string::npos) << r.out;
}

// hosts update-config: the same settings message for every named host, no mask.
TEST_F(PostgresqlTest, HostsUpdateConfig) {
  // The Get comes first in each case because the cluster decides which settings message the pairs
  // go into: postgresql_config_15 for cluster-1, postgresql_config_14_1c for cluster-2. Errors
  // about the pairs or the version therefore appear after one Get and before any UpdateHosts. That
  // is also why the failing cases can name a plain "host-1" that SetUp never stored.
  RunCases(*cloud_, {
      {.name = "two hosts, one settings message",
       .args = Hosts({"update-config", "host-1.cluster-1", "host-2.cluster-1", "--cluster-id", "cluster-1", "--set",
                      "work_mem=-1,log_min_messages=log-level-warning"}),
       .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-1"})"},
                 {"ClusterService/UpdateHosts",
                  R"({"cluster_id":"cluster-1","update_host_specs":[{"host_name":"host-1.cluster-1","config_spec":)"
                  R"({"postgresql_config_15":{"work_mem":"-1","log_min_messages":"LOG_LEVEL_WARNING"}}},)"
                  R"({"host_name":"host-2.cluster-1","config_spec":{"postgresql_config_15":{"work_mem":"-1",)"
                  R"("log_min_messages":"LOG_LEVEL_WARNING"}}}]})"}}},
      {.name = "a 1C cluster of version 14",
       .args = Hosts({"update-config", "host-1.cluster-2", "--cluster-id", "cluster-2", "--set", "work_mem=2"}),
       .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-2"})"},
                 {"ClusterService/UpdateHosts",
                  R"({"cluster_id":"cluster-2","update_host_specs":[{"host_name":"host-1.cluster-2","config_spec":)"
                  R"({"postgresql_config_14_1c":{"work_mem":"2"}}}]})"}}},
      {.name = "no pair at all: refused once the cluster is read",
       .args = Hosts({"update-config", "host-1.cluster-1", "--cluster-id", "cluster-1"}),
       .exit_code = 1,
       .err_contains = "ERROR: no fields to update",
       .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-1"})"}}},
      {.name = "a cluster without settings",
       .args = Hosts({"update-config", "host-1", "--cluster-id", "cluster-3", "--set", "work_mem=2"}),
       .exit_code = 1,
       .err_contains = "ERROR: Unsupported PostgreSQL version",
       .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-3"})"}}},
      {.name = "a cluster setting is no host setting",
       .args = Hosts({"update-config", "host-1", "--cluster-id", "cluster-1", "--set", "max_connections=2"}),
       .exit_code = 1,
       .err_contains = "ERROR: unknown config field \"max_connections\"",
       .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-1"})"}}},
  });
}

// A small log: two server records (a three-label host name and a bare one,
// a three-letter and a seven-letter severity) and two pooler records (one of
// a session, one without "session_id").
class PostgresqlLogsTest : public PostgresqlTest {
 protected:
  void SetUp() override {
    // Must run first, as it creates the cloud that the records are put into.
    PostgresqlTest::SetUp();
    // The values are chosen to show formatting rules. 123987000 nanoseconds must print as .123 in
    // a line, so the fraction is cut and not rounded to .124, while YAML shows .123987. Records
    // without nanos print .000 in lines and no fraction in JSON or YAML. The time 1700000000 is
    // 2023-11-14 22:13:20 UTC, and each later record is one second on. A test that counts lines of
    // this log relies on there being exactly two server records.
    cloud_->Logs().Seed(kPostgreSQLStreamLogs, "cluster-1",
                        {{.seconds = 1700000000,
                          .nanos = 123987000,
                          .service_type = "POSTGRESQL",
                          .columns = {{"hostname", "host-1.cluster-1.internal"}, {"application_name", "app-1"},
                                      {"user_name", "alice"}, {"database_name", "orders"}, {"process_id", "4242"},
                                      {"sql_state_code", "00000"}, {"error_severity", "LOG"},
                                      {"message", "session started"}}},
                         {.seconds = 1700000001,
                          .service_type = "POSTGRESQL",
                          .columns = {{"hostname", "host-2"}, {"application_name", "app-1"}, {"user_name", "bob"},
                                      {"database_name", "orders"}, {"process_id", "4243"}, {"sql_state_code", "01000"},
                                      {"error_severity", "WARNING"}, {"message", "disk space is low"}}},
                         {.seconds = 1700000002,
                          .service_type = "POOLER",
                          .columns = {{"hostname", "host-1.cluster-1.internal"}, {"user", "alice"}, {"db", "orders"},
                                      {"pid", "77"}, {"session_id", "s-9"}, {"source", "client"}, {"level", "info"},
                                      {"text", "login attempt"}}},
                         {.seconds = 1700000003,
                          .service_type = "POOLER",
                          .columns = {{"hostname", "host-1.cluster-1.internal"}, {"user", "bob"}, {"db", "orders"},
                                      {"pid", "78"}, {"client_id", "c-3"}, {"server_id", "srv-1"}, {"level", "warning"},
                                      {"text", "closing"}}}});
  }
};

// Adds the two command words in front before PG wraps the list, so callers give only the cluster
// and the flags.
std::vector<std::string> Logs(std::vector<std::string> args) {
  args.insert(args.begin(), {"cluster", "list-logs"});
  return PG(args);
}

TEST_F(PostgresqlLogsTest, Lines) {
  // Host names are cut at the first dot, so host-1.cluster-1.internal prints as host-1 and host-2
  // stays whole. The severity with its colon is padded to the width of "WARNING:", which is why
  // LOG is followed by five spaces and the messages line up.
  const std::string server =
      "[ 2023-11-14 22:13:20.123+00 host-1,app-1,alice,orders,4242,00000 ]: LOG:     session started\n"
      "[ 2023-11-14 22:13:21.000+00 host-2,app-1,bob,orders,4243,01000 ]: WARNING: disk space is low\n";
  // The last columns depend on the record: with a session_id the line ends in session and source
  // (s-9,client), without one in client and server ids (c-3,srv-1). The level info is printed as
  // it was stored, whereas warning comes out in capitals.
  const std::string pooler =
      "[ 2023-11-14 22:13:22.000+00 host-1,alice,orders,77,s-9,client ]: info:    login attempt\n"
      "[ 2023-11-14 22:13:23.000+00 host-1,bob,orders,78,c-3,srv-1 ]: WARNING: closing\n";
  // The listings that succeed leave their calls unchecked, because the request holds the moment of
  // the run and no fixed text could match it; the Request test looks at it instead. The two
  // refused cases do check, with an empty list, that the flags are judged before anything is sent.
  // The one-line expectation is cut from the server text with find plus 1 so that it keeps its
  // line break. JSON keys come out in alphabetical order, not in the order they were seeded.
  RunCases(*cloud_, {
      {.name = "the server log by default", .args = Logs({"orders"}), .out = server, .check_calls = false},
      {.name = "the pooler's, in any case", .args = Logs({"orders", "--service-type", "POOLER"}), .out = pooler,
       .check_calls = false},
      {.name = "the unspecified type prints server lines",
       .args = Logs({"orders", "--service-type", "service-type-unspecified", "--limit", "2"}),
       .out = server,
       .check_calls = false},
      {.name = "a limit", .args = Logs({"orders", "--limit", "1"}), .out = server.substr(0, server.find('\n') + 1),
       .check_calls = false},
      {.name = "json prints the records",
       .args = Logs({"orders", "--service-type", "pooler", "--format", "json", "--limit", "1"}),
       .out = "{\n  \"timestamp\": \"2023-11-14T22:13:22Z\",\n  \"message\": {\n    \"db\": \"orders\",\n"
              "    \"hostname\": \"host-1.cluster-1.internal\",\n    \"level\": \"info\",\n    \"pid\": \"77\",\n"
              "    \"session_id\": \"s-9\",\n    \"source\": \"client\",\n    \"text\": \"login attempt\",\n"
              "    \"user\": \"alice\"\n  }\n}\n\n",
       .check_calls = false},
      {.name = "yaml too, one document per record",
       .args = Logs({"orders", "--format", "yaml", "--limit", "2", "--columns", "message,error_severity"}),
       .out = "---\ntimestamp: \"2023-11-14T22:13:20.123987Z\"\nmessage:\n  error_severity: LOG\n"
              "  message: session started\n\n"
              "---\ntimestamp: \"2023-11-14T22:13:21Z\"\nmessage:\n  error_severity: WARNING\n"
              "  message: disk space is low\n\n",
       .check_calls = false},
      {.name = "--follow and --until, before the cluster is looked up",
       .args = Logs({"orders", "--follow", "--until", "1h"}),
       .exit_code = 1,
       .err_contains = "ERROR: flags 'until' and 'follow' are exclusive and cannot be set together",
       .calls = {}},
      {.name = "a bad service type",
       .args = Logs({"orders", "--service-type", "bouncer"}),
       .exit_code = 1,
       .err_contains = "Unexpected enum value, possible values: ['postgresql', 'pooler'].",
       .calls = {}},
  });
}

// Without --follow and --until a listing ends at the moment of the command;
// the request carries the flags' values.
TEST_F(PostgresqlLogsTest, Request) {
  // Taken before the run so that, with a second reading after it, the end time chosen by the
  // command can be held between two known moments.
  const auto before = std::chrono::system_clock::now();
  auto r = RunCase(*cloud_, {.args = Logs({"--id", "cluster-1", "--since", "2023-11-14T22:13:21Z", "--columns",
                                           "message", "--filter", "message.hostname='host-2'"})});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  auto requests = Requests<pg::StreamClusterLogsRequest>(*cloud_, "StreamLogs");
  ASSERT_EQ(requests.size(), 1u);
  pg::StreamClusterLogsRequest req = requests[0];
  const int64_t until = req.to_time().seconds();
  // Both readings are cut to whole seconds, and the lower bound leaves one more second of room.
  EXPECT_GE(until, std::chrono::duration_cast<std::chrono::seconds>(before.time_since_epoch()).count() - 1);
  EXPECT_LE(until, std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  // The end time changes from run to run. Once it is checked and cleared, the rest of the request
  // can be compared as one fixed text.
  req.clear_to_time();
  // The --since time 22:13:21 is one second after 1700000000, hence 1700000001. The backslashes
  // before the single quotes come from protobuf's text format; the filter itself is sent as it was
  // typed.
  EXPECT_EQ(req.ShortDebugString(),
            R"(cluster_id: "cluster-1" column_filter: "message" service_type: POSTGRESQL from_time { seconds: 1700000001 } )"
            R"(filter: "message.hostname=\'host-2\'")");
}

// A stream that breaks with UNAVAILABLE after two records goes on from the
// second record's token; nothing is lost or doubled.
TEST_F(PostgresqlLogsTest, ABrokenStreamContinues) {
  // Four records with different messages, so that a lost, repeated or misplaced one shows in the
  // joined text. They go to cluster-2, for which the fixture seeds no log.
  std::vector<LogEntry> entries;
  for (int i = 1; i <= 4; ++i) {
    entries.push_back({.seconds = 1700000000 + i, .service_type = "POSTGRESQL",
                       .columns = {{"error_severity", "LOG"}, {"message", "m" + std::to_string(i)}}});
  }
  cloud_->Logs().Seed(kPostgreSQLStreamLogs, "cluster-2", entries);
  cloud_->Logs().BreakAfter(kPostgreSQLStreamLogs, "cluster-2", 2,
                            grpc::Status(grpc::StatusCode::UNAVAILABLE, "log store restarting"));
  auto r = RunCase(*cloud_, {.args = Logs({"ledger"})});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string messages;
  std::istringstream lines(r.out);
  // Takes what follows the last space of each line, which is the message as long as it has no
  // space itself. For "LOG:     m1" at the end of a line this gives "m1".
  for (std::string line; std::getline(lines, line);) messages += line.substr(line.rfind(' ') + 1) + " ";
  EXPECT_EQ(messages, "m1 m2 m3 m4 ");
  auto requests = Requests<pg::StreamClusterLogsRequest>(*cloud_, "StreamLogs");
  // An ASSERT, as both elements are read below. Two requests mean one for the start and exactly
  // one to continue after the break.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].record_token(), "");
  EXPECT_EQ(requests[1].record_token(), "2");
  // The end time is fixed once for the whole listing. If it were taken again on reconnecting, the
  // range would grow with each break.
  EXPECT_EQ(requests[1].to_time().seconds(), requests[0].to_time().seconds()) << "the same request goes on";
}

// The lines of a file written so far.
int LineCount(const std::string& path) {
  // A file that does not exist yet fails to open and counts as 0 lines, so polling may begin
  // before the shell has created it. A last line without its line break is counted too.
  std::ifstream in(path);
  int n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

// Builds the command as text for bash, with the client's environment as assignments in front, so
// they apply to this one command and not to the rest of the script. Values and arguments stand in
// single quotes, which keeps the shell from splitting or expanding them; they must not contain a
// single quote themselves. Redirections and pipes are left to the caller to append.
std::string ShellCommand(const TestCloud& cloud, const std::vector<std::string>& args) {
  std::string cmd;
  for (const auto& [k, v] : cloud.ClientEnvironment()) cmd += k + "='" + v + "' ";
  cmd += std::string(ORU_BINARY) + " --endpoint " + cloud.address();
  for (const auto& a : args) cmd += " '" + a + "'";
  return cmd;
}

// --follow prints records as they are appended, until Ctrl-C: the call is
// cancelled, every line printed stays, and the run reports the cancelled
// call as its error.
TEST_F(PostgresqlLogsTest, FollowUntilInterrupted) {
  // Has to be set before the command starts, so that the stream stays open after the two seeded
  // records instead of ending there.
  cloud_->Logs().Follow(kPostgreSQLStreamLogs, "cluster-1");
  const std::string dir = MakeTempDir();
  const std::string out = dir + "/out", go = dir + "/go";
  RunResult r;
  // RunBash returns only when the script ends, so it runs on a thread while the test appends
  // records. The script starts the command in the background to learn its process id, waits for
  // the go file, sends the interrupt and prints the exit code it collected. The result r is
  // written by this thread and may be read only after the join.
  std::thread run([&] {
    r = RunBash(ShellCommand(*cloud_, Logs({"orders", "--follow"})) + " >'" + out + "' & pid=$!; " +
                    ShellWaitForFile(go) + "kill -INT $pid; wait $pid; echo \"exit=$?\"",
                {{"HOME", dir}, {"PATH", "/usr/bin:/bin"}});
  });
  // Waits until both seeded lines are in the file, so the record appended next is one that arrives
  // while following. These checks are EXPECT and not ASSERT: returning early would destroy a
  // thread that has not been joined, which ends the whole process, and the script would never get
  // its go file.
  EXPECT_TRUE(WaitUntil([&] { return LineCount(out) == 2; }, std::chrono::milliseconds(50)));
  cloud_->Logs().Append(kPostgreSQLStreamLogs, "cluster-1",
                        {.seconds = 1700000009, .service_type = "POSTGRESQL",
                         .columns = {{"hostname", "host-1.x"}, {"error_severity", "LOG"}, {"message", "appended"}}});
  EXPECT_TRUE(WaitUntil([&] { return LineCount(out) == 3; }, std::chrono::milliseconds(50)));
  // The temporary stream is closed at the end of the statement, so the file is complete at once.
  // It must come after the third line was awaited, or the interrupt could arrive before the
  // appended record is printed.
  std::ofstream(go) << "1";
  run.join();
  // The command's own output went to the file, so the script's output holds only the exit code.
  EXPECT_EQ(r.out, "exit=1\n") << r.err;
  EXPECT_TRUE(r.err.starts_with("ERROR: rpc error: code = Canceled desc = context canceled\n")) << r.err;
  const std::string printed = ReadWholeFile(out);
  EXPECT_NE(printed.find("session started\n"), std::string::npos) << printed;
  // Columns the record lacks print as empty fields but keep their commas, which gives "host-1,,,,,
  // ". The time 1700000009 is nine seconds after 22:13:20.
  EXPECT_TRUE(printed.ends_with("[ 2023-11-14 22:13:29.000+00 host-1,,,,, ]: LOG:     appended\n")) << printed;
  const std::string path = "/" + std::string(kClusters) + "/StreamLogs";
  // The server may notice the cancellation a little after the client has exited, so this polls
  // instead of checking once. A count of exactly one also shows that the command did not open the
  // stream again after the interrupt.
  EXPECT_TRUE(WaitUntil(
      [&] {
        auto calls = cloud_->Calls(path);
        return calls.size() == 1 && calls[0].cancelled;
      },
      std::chrono::milliseconds(50)));
}

// A reader that goes away ends the run quietly.
TEST_F(PostgresqlLogsTest, AReaderThatStopsEndsTheRun) {
  // PIPESTATUS[1] is the exit status of head, the second command of the pipe, not that of the
  // command under test. It has to be read in the very next command, since bash replaces the array
  // after each pipeline.
  auto r = RunBash(ShellCommand(*cloud_, Logs({"orders"})) + " | head -1; echo \"head=${PIPESTATUS[1]}\"",
                   {{"HOME", MakeTempDir()}, {"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(r.out,
            "[ 2023-11-14 22:13:20.123+00 host-1,app-1,alice,orders,4242,00000 ]: LOG:     session started\n"
            "head=0\n");
  // The command loses its reader while it may still have a line to write; an empty error output
  // shows it does not complain about that.
  EXPECT_EQ(r.err, "");
}

// The group's tree and a command's flags in their binding order, with the
// usages the commands are written with. The goldens are in
// tests/testdata/help: after a deliberate change ORU_UPDATE_GOLDENS=1
// rewrites them, and the diff is checked line by line.
TEST(PostgresqlHelpTest, TreeAndFlags) {
  // The paths also cover the group's other names: postgres and postgresql lead to goldens named
  // after managed-postgresql. This is a plain TEST without the fixture, because help needs no
  // cloud.
  const HelpGoldens goldens = {
      {{"postgres", "hosts"}, "managed-postgresql_hosts"},
      {{"postgresql", "cluster", "list-logs"}, "managed-postgresql_cluster_list-logs"},
      {{"managed-postgresql", "hosts", "update"}},
  };
  ExpectHelp(goldens);
  auto two = RunOru({"managed-postgresql", "cluster", "update-config", "a", "b"});
  EXPECT_EQ(two.exit_code, 1);
  // Only the beginning is compared, up to the usage line, so the flags printed after it can change
  // without touching this test.
  EXPECT_TRUE(two.err.starts_with("ERROR: accepts at most 1 arg(s), received 2\n\nUsage: oru managed-postgresql "
                                  "cluster update-config <CLUSTER-NAME>|<CLUSTER-ID> [Flags...] [Global Flags...]\n"))
      << two.err;
}

}  // namespace
}  // namespace oru::testing
