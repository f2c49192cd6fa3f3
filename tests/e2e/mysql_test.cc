// The managed-mysql group end to end against the test cloud's MySQL
// service: one case table per subgroup, the requests as the cloud saw them.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "tests/support/mdb_fixture.h"
#include "tests/testcloud/cluster_parts.h"
#include "tests/testcloud/log_streams.h"
#include "tests/testcloud/mysql_engine.h"
#include "zarvok/cloud/mdb/mysql/v1/backup.pb.h"
#include "zarvok/cloud/mdb/mysql/v1/cluster.pb.h"
#include "zarvok/cloud/mdb/mysql/v1/database.pb.h"
#include "zarvok/cloud/mdb/mysql/v1/user.pb.h"
#include "zarvok/cloud/vpc/v1/network.pb.h"
#include "zarvok/cloud/vpc/v1/subnet.pb.h"

namespace oru::testing {
namespace {

namespace my = ::zarvok::cloud::mdb::mysql::v1;
using tests::testcloud::TestCloud;

// A macro and not a constant, because the preprocessor leaves a string literal that joins its
// neighbours: MY "ClusterService" becomes "zarvok.cloud.mdb.mysql.v1.ClusterService" with no
// run-time work. In Sent the "/" joins in the same way, and only then is the method name added
// with +.
#define MY "zarvok.cloud.mdb.mysql.v1."

// Wraps the words of a command with the group's name in front and the folder flag at the end:
// {"cluster", "list"} becomes managed-mysql cluster list --folder-id folder-1. Tests of aliases,
// of commands that read no folder, or of a folder left out must spell their words out, since this
// helper adds the folder each time.
std::vector<std::string> Cmd(std::vector<std::string> args) {
  std::vector<std::string> out = {"managed-mysql"};
  out.insert(out.end(), args.begin(), args.end());
  out.insert(out.end(), {"--folder-id", "folder-1"});
  return out;
}

// gtest builds a new fixture object for each TEST_F, so each test starts with its own cloud and
// the same seeded objects. A test may delete or change them without disturbing another, but within
// one test the changes stay, and the order of its steps matters.
class MysqlTest : public ::testing::Test {
 protected:
  // Seeds three clusters that differ in their settings: cluster-1 carries 8.0 settings, cluster-2
  // carries 5.7 ones, and cluster-3 carries none. The databases, the user and the hosts all belong
  // to cluster-1. Names, IDs and values here appear again in the expected tables and requests, so
  // a change must be made in both places.
  void SetUp() override {
    cloud_ = TestCloud::Start();
    auto orders = Cluster("cluster-1", "orders");
    // This points into the cluster, so the three settings messages are filled through it before
    // the cluster is moved into the cloud below.
    auto* set = orders->mutable_config()->mutable_mysql_config_8_0();
    // User, default and effective settings are all filled, so that the get test can tell a part
    // left out of the output from a part that was never set. The limits are wrapper messages,
    // hence mutable_max_connections()->set_value() and not a plain setter.
    set->mutable_user_config()->mutable_max_connections()->set_value(100);
    set->mutable_default_config()->mutable_max_connections()->set_value(300);
    set->mutable_effective_config()->mutable_max_connections()->set_value(100);
    cloud_->Put(MY "ClusterService", std::move(orders));
    auto ledger = Cluster("cluster-2", "ledger");
    // Replaces the "8.0" that Cluster() gives to each cluster it makes.
    ledger->mutable_config()->set_version("5.7");
    // The call has an effect though its result is dropped: asking for the mutable submessage makes
    // it present, if empty. Without it cluster-2 would carry no settings, and update-config would
    // refuse it as it does cluster-3.
    ledger->mutable_config()->mutable_mysql_config_5_7();
    cloud_->Put(MY "ClusterService", std::move(ledger));
    // The version stays "8.0" but no settings message is set. ClusterUpdateConfig relies on that
    // difference to show that the settings present, and not the version text, pick the variant.
    cloud_->Put(MY "ClusterService", Cluster("cluster-3", "bare"));
    // The commands that give a network or a subnet by name depend on this: db-net is expected to
    // turn into network-1 and db-subnet into subnet-1 in the requests.
    PutNetworkAndSubnet(*cloud_);
    // These two rows, in this order, are what the database list prints, and the same two names are
    // used in the permissions of alice below.
    for (const char* name : {"shop", "stock"}) {
      my::Database db;
      db.set_name(name);
      db.set_cluster_id("cluster-1");
      cloud_->Parts().Put("cluster-1", db);
    }
    // The permissions are added in the order in which the user list shows them, "shop, stock".
    // They carry no roles, as that table prints only the database names.
    my::User user;
    user.set_name("alice");
    user.set_cluster_id("cluster-1");
    user.add_permissions()->set_database_name("shop");
    user.add_permissions()->set_database_name("stock");
    cloud_->Parts().Put("cluster-1", user);
    // Both hosts are alike but for the name. The priority of 7 shows up in the host table, while
    // the backup priority, public IP and replication source stay unset and are printed there as 0,
    // false and an empty cell.
    for (const char* name : {"h1", "h2"}) {
      my::Host host;
      host.set_name(name);
      host.set_cluster_id("cluster-1");
      host.set_zone_id("zone-a");
      host.set_role(my::Host::REPLICA);
      host.set_health(my::Host::ALIVE);
      host.set_priority(7);
      cloud_->Parts().Put("cluster-1", host);
    }
  }

  // Makes a cluster with version 8.0 and no MySQL settings; a caller that needs settings adds them
  // before handing the cluster over. The caller owns the result until it moves it into the cloud.
  // Inside this class the bare name Cluster means this function, so the message type is written
  // my::Cluster.
  static std::unique_ptr<my::Cluster> Cluster(const std::string& id, const std::string& name) {
    auto c = RunningCluster<my::Cluster>(id, name);
    c->mutable_config()->set_version("8.0");
    return c;
  }

  // The one request of a method the cloud saw, in text form.
  std::string Sent(const std::string& method) { return SentOnce(*cloud_, "/" MY + method); }

  // Null until SetUp has run, so a derived fixture must call this class's SetUp before it touches
  // the cloud. It is destroyed with the fixture at the end of each test.
  std::unique_ptr<TestCloud> cloud_;
};

// The queries come first because the later steps delete clusters: orders and cluster-2 go
// together, then bare, which is the only seeded one left for the --async case.
TEST_F(MysqlTest, ClusterQueriesAndDelete) {
  // The rows follow the order of the arguments, of which the first is a name and the second an ID.
  // The output ends with an empty line after the table, hence the two newlines.
  const std::string table =
      "+-----------+--------+---------------------+--------+---------+\n"
      "|    ID     |  NAME  |     CREATED AT      | HEALTH | STATUS  |\n"
      "+-----------+--------+---------------------+--------+---------+\n"
      "| cluster-1 | orders | 2023-11-14 22:13:20 | ALIVE  | RUNNING |\n"
      "| cluster-2 | ledger | 2023-11-14 22:13:20 | ALIVE  | RUNNING |\n"
      "+-----------+--------+---------------------+--------+---------+\n\n";
  // Cases that give a name, such as orders, or that only care about the output switch the check of
  // the calls off. The usage errors keep it on with an empty list, because their point is that the
  // command stops before it reaches the cloud. The get of cluster-3 uses --id, so its one expected
  // call is the Get itself, with no lookup by name.
  RunCases(*cloud_, {
                        {.name = "the group's aliases: mysql clusters get of two is the table",
                         .args = {"mysql", "clusters", "get", "orders", "cluster-2", "--folder-id", "folder-1"},
                         .out = table,
                         .check_calls = false},
                        {.name = "a cluster without settings is shown as it is",
                         .args = Cmd({"cluster", "get", "--id", "cluster-3"}),
                         .out_contains = "name: bare\n",
                         .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-3"})"}}},
                        {.name = "list asks for one page of --limit",
                         .args = Cmd({"cluster", "list", "--limit", "5", "--format", "json"}),
                         .out_contains = "\"id\": \"cluster-1\"",
                         .calls = {{"ClusterService/List", R"({"folder_id":"folder-1","page_size":"5"})"}}},
                        {.name = "list takes no argument",
                         .args = Cmd({"cluster", "list", "extra"}),
                         .exit_code = 1,
                         .err_contains = "unknown command \"extra\" for \"oru managed-mysql cluster list\"",
                         .calls = {}},
                        {.name = "list-operations: one page",
                         .args = Cmd({"cluster", "list-operations", "orders", "--limit", "3"}),
                         .out_contains = "| ID |",
                         .check_calls = false},
                        {.name = "move needs a destination before any call",
                         .args = Cmd({"cluster", "move", "--id", "cluster-1"}),
                         .exit_code = 1,
                         .err_contains = "either --destination-folder-id or --destination-folder-name are required",
                         .calls = {}},
                    });
  // Shortened unless --full.
  auto shortened = RunCase(*cloud_, {.args = Cmd({"cluster", "get", "orders", "--format", "json"})});
  // The user's own settings must stay in the short form. The key is searched for with its quotes,
  // so that only the whole JSON key matches.
  EXPECT_NE(shortened.out.find("\"user_config\""), std::string::npos) << shortened.out;
  // The seeded cluster does have default and effective settings, so their absence here means that
  // the command left them out. The search is without quotes, and the text in a longer key or a
  // value would fail it too.
  EXPECT_EQ(shortened.out.find("default_config"), std::string::npos) << shortened.out;
  EXPECT_EQ(shortened.out.find("effective_config"), std::string::npos) << shortened.out;
  auto full = RunCase(*cloud_, {.args = Cmd({"cluster", "get", "orders", "--full", "--format", "json"})});
  EXPECT_NE(full.out.find("default_config"), std::string::npos) << full.out;
  // Two clusters: a line before each; one with --async: the operation alone.
  auto two = RunCase(*cloud_, {.args = Cmd({"cluster", "delete", "orders", "cluster-2"})});
  EXPECT_EQ(two.exit_code, 0) << two.err;
  // The progress lines go to the error stream, and standard output stays empty, so a script that
  // reads it gets nothing to skip.
  EXPECT_EQ(two.out, "");
  // The line repeats the argument as it was typed: 'orders' for the cluster given by name, and
  // 'cluster-2', not ledger, for the one given by ID.
  EXPECT_NE(two.err.find("'orders' is deleting\n"), std::string::npos) << two.err;
  EXPECT_NE(two.err.find("'cluster-2' is deleting\n"), std::string::npos) << two.err;
  // With --async the command does not wait, and the operation it prints is the only output. It
  // targets bare since the other two clusters were deleted just above.
  auto one = RunCase(*cloud_, {.args = Cmd({"cluster", "delete", "bare", "--async", "--format", "json"})});
  EXPECT_EQ(one.exit_code, 0) << one.err;
  EXPECT_EQ(one.err.find("is deleting"), std::string::npos) << one.err;
  // A starts-with test: rfind with position 0 can match only at the start, so a single character
  // before the JSON object fails it. The 0u keeps both sides of the comparison unsigned.
  EXPECT_EQ(one.out.rfind("{\n  \"id\"", 0), 0u) << one.out;
}

// Most cases pass --async, so what they print is the operation and what they check is the request.
// Only the last step waits, and so can look at the finished cluster.
TEST_F(MysqlTest, ClusterCreateAndRestore) {
  my::Backup backup;
  backup.set_id("b1");
  backup.set_folder_id("folder-1");
  backup.set_source_cluster_id("cluster-1");
  // The cloud gets a copy in its own heap object. The restore cases below refer to it as b1.
  cloud_->Put(MY "BackupService", std::make_unique<my::Backup>(backup));
  // The part of a request that create and restore send when no flag changes it. It is a bare
  // "config_spec" member without a comma on either side, so each use adds its own. The disk size
  // is 10 GB counted in powers of two: 10 * 1073741824 = 10737418240. 64-bit numbers stand in
  // quotes, as protobuf's JSON form writes them.
  const std::string defaults =
      R"("config_spec":{"version":"8.0","resources":{"resource_preset_id":"s2.micro","disk_size":"10737418240",)"
      R"("disk_type_id":"network-ssd"},"access":{}})";
  // The disk sizes show the units: 512MB is 512 * 1048576 = 536870912 bytes, and a bare 20 is 20 *
  // 1073741824 = 21474836480. A network or subnet given by name costs one List call before the
  // Create, while one given by ID costs none. The user and database specs must reach the request
  // in the order given. Restore repeats the defaults of create, version 8.0 included, and does not
  // take them from the backup.
  RunCases(
      *cloud_,
      {
          {.name = "create: the defaults always sent, the network and subnet looked up",
           .args = Cmd({"cluster", "create", "c1", "--network-name", "db-net", "--host",
                        "zone-id=zone-a,subnet-name=db-subnet,backup-priority=5", "--async"}),
           .out_contains = "id: ",
           .calls = {{"NetworkService/List", ""},
                     {"SubnetService/List", ""},
                     {"ClusterService/Create",
                      R"({"folder_id":"folder-1","name":"c1","environment":"PRODUCTION",)" + defaults +
                          R"(,"host_specs":[{"zone_id":"zone-a","subnet_id":"subnet-1","backup_priority":"5"}],)"
                          R"("network_id":"network-1"})"}}},
          {.name = "create: two users in order, a database, mixed-case environment, 512MB, the switches",
           .args = Cmd({"cluster", "create", "--name", "c2", "--network-id", "network-1", "--environment",
                        "PreStable", "--user", "name=u1,password=secret-one", "--user", "name=u2,password=secret-two",
                        "--database", "name=db1", "--disk-size", "512MB", "--mysql-version", "5.7",
                        "--websql-access", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Create",
                      R"({"folder_id":"folder-1","name":"c2","environment":"PRESTABLE","config_spec":{"version":"5.7",)"
                      R"("resources":{"resource_preset_id":"s2.micro","disk_size":"536870912",)"
                      R"("disk_type_id":"network-ssd"},"access":{"web_sql":true}},)"
                      R"("database_specs":[{"name":"db1"}],"user_specs":[{"name":"u1","password":"secret-one"},)"
                      R"({"name":"u2","password":"secret-two"}],"network_id":"network-1"})"}},
           .env = {{"ORU_CLI_DEBUG", "1"}},
           .secrets = {{"the first password", "secret-one"}, {"the second password", "secret-two"}}},
          {.name = "create: a bare disk size is GB",
           .args = Cmd({"cluster", "create", "c3", "--network-id", "network-1", "--disk-size", "20", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Create", R"({"folder_id":"folder-1","name":"c3","environment":"PRODUCTION",)"
                                                R"("config_spec":{"version":"8.0","resources":{"resource_preset_id":)"
                                                R"("s2.micro","disk_size":"21474836480","disk_type_id":"network-ssd"},)"
                                                R"("access":{}},"network_id":"network-1"})"}}},
          {.name = "create: a user key outside the table, hidden as --user carries a password",
           .args = Cmd({"cluster", "create", "c1", "--network-id", "network-1", "--user", "name=u,plugin=x"}),
           .exit_code = 1,
           .err_contains = "unknown property '*** hidden ***'",
           .calls = {}},
          {.name = "restore without flags still asks for the network first",
           .args = Cmd({"cluster", "restore"}),
           .exit_code = 1,
           .err_contains = "either --network-id or --network-name are required",
           .calls = {}},
          {.name = "restore: 8.0 sent though not given",
           .args = Cmd({"cluster", "restore", "--backup-id", "b1", "--name", "r1", "--network-id", "network-1",
                        "--time", "2024-01-02T03:04:05Z", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Restore",
                      R"({"backup_id":"b1","time":"2024-01-02T03:04:05Z","name":"r1","environment":"PRODUCTION",)" +
                          defaults + R"(,"network_id":"network-1","folder_id":"folder-1"})"}}},
      });
  // Restore's folder comes only from its own --folder-id.
  cloud_->ClearCalls();
  // The words are spelled out because Cmd would add the --folder-id that this step must leave out.
  // The calls were cleared first, since the table above has already sent one Restore and Sent
  // expects a single request.
  auto r = RunCase(*cloud_,
                   {.args = {"managed-mysql", "cluster", "restore", "--backup-id", "b1", "--network-id", "network-1",
                             "--async"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The backup b1 was stored with folder-1, so this also shows that the command does not fill the
  // folder in from the backup.
  EXPECT_EQ(Sent("ClusterService/Restore").find("folder_id"), std::string::npos) << Sent("ClusterService/Restore");
  // create prints the whole cluster it made.
  auto made = RunCase(*cloud_, {.args = Cmd({"cluster", "create", "c9", "--network-id", "network-1"})});
  EXPECT_EQ(made.exit_code, 0) << made.err;
  // Without --async the command waits for the operation and prints the cluster; the --async cases
  // above print something that starts from the operation's id instead.
  EXPECT_NE(made.out.find("name: c9\n"), std::string::npos) << made.out;
}

// Checks the whole update request in protobuf text form, so a stray field or mask path fails as
// surely as a missing one. The mask and the message are built separately, and most rows are there
// to show how the two fit together.
TEST_F(MysqlTest, ClusterUpdate) {
  // One update and its outcome. A row sets either update or err and leaves the other empty; the
  // loop takes an empty err to mean exit code 0. The err text is the full first line without its
  // "ERROR: " prefix.
  struct Row {
    std::string name;
    std::vector<std::string> args;
    std::string update;  // the request sent; "" when none is
    std::string err;
  };
  // Ends inside an open update_mask brace, so each row lists its paths first and then closes the
  // mask itself.
  const std::string head = R"(cluster_id: "cluster-1" update_mask { )";
  // Mask paths are sorted, but those of --performance-diagnostics come after the rest:
  // "description" stands before "config_spec.performance_diagnostics..." although c sorts before
  // d. A switch set to false shows only in the mask: the text form omits a false value, so "access
  // { }" stays empty and the path config_spec.access.data_transfer carries the change. An empty
  // access is sent even when no access flag is given. A repeated window replaces the earlier one
  // whole, so nothing of type=anytime remains in the last accepted row.
  const std::vector<Row> rows = {
      {"performance diagnostics: the given key alone, the others zero",
       {"--performance-diagnostics", "enabled=true"},
       head + R"(paths: "config_spec.performance_diagnostics.enabled" } config_spec { access { } )"
              R"(performance_diagnostics { enabled: true } })"},
      {"a description and one interval: sorted paths, then the key's",
       {"--performance-diagnostics", "sessions-sampling-interval=5", "--description", "d"},
       head + R"(paths: "description" paths: "config_spec.performance_diagnostics.sessions_sampling_interval" } )"
              R"(description: "d" config_spec { access { } performance_diagnostics { sessions_sampling_interval: 5 } })"},
      {"a bare disk size: resources alone, an empty access",
       {"--disk-size", "20"},
       head + R"(paths: "config_spec.resources.disk_size" } config_spec { resources { disk_size: 21474836480 } )"
              R"(access { } })"},
      {"the version, a switch and the retention",
       {"--mysql-version", "8.0", "--zedoradeduve-access=false", "--backup-retain-period-days", "9"},
       head + R"(paths: "config_spec.access.data_transfer" paths: "config_spec.backup_retain_period_days" )"
              R"(paths: "config_spec.version" } config_spec { version: "8.0" access { } )"
              R"(backup_retain_period_days { value: 9 } })"},
      {"the last window counts",
       {"--maintenance-window", "type=anytime", "--maintenance-window", "type=weekly,day=tue,hour=4"},
       head + R"(paths: "maintenance_window" } config_spec { access { } } maintenance_window { )"
              R"(weekly_maintenance_window { day: TUE hour: 4 } })"},
      {"no flag", {}, "", "no fields to update"},
      {"anytime with an hour",
       {"--maintenance-window", "type=anytime,hour=3"},
       "",
       "Do not specify day or hour of window with anytime window type."},
      {"weekly with hour 0", {"--maintenance-window", "type=weekly,hour=0,day=mon"}, "",
       "Weekly hour need to be between 1 and 24 but used 0"},
      {"weekly without a day", {"--maintenance-window", "type=weekly,hour=24"}, "", "Weekly day need to be specified"},
      {"an hour without a type does not clear the window",
       {"--maintenance-window", "hour=3"},
       "",
       "a maintenance window given a day or an hour needs type=weekly"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows share one cloud, and Sent looks for one request in the record. Without this the
    // updates of earlier rows would be counted with the present one.
    cloud_->ClearCalls();
    // --id spares the lookup by name, and --async ends the command once the update is sent. The
    // row's own flags follow, and Cmd puts the folder last.
    std::vector<std::string> args = {"cluster", "update", "--id", "cluster-1", "--async"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    auto r = RunCase(*cloud_, {.args = Cmd(args)});
    EXPECT_EQ(r.exit_code, row.err.empty() ? 0 : 1) << r.err;
    // Compares only the first line, but compares it whole, which is stricter than the err_contains
    // of the case tables. If there is no newline, find gives npos and substr returns the entire
    // text.
    if (!row.err.empty()) EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "ERROR: " + row.err);
    // "calls: 0" is the text that stands for a method that was not called, so a row that expects
    // an error also checks that no update went out.
    EXPECT_EQ(Sent("ClusterService/Update"), row.update.empty() ? "calls: 0" : row.update);
  }
  // "no fields to update" comes before any lookup.
  cloud_->ClearCalls();
  // The cluster is given by name here on purpose: with --id there would be no lookup to skip, and
  // the empty record below would prove less.
  EXPECT_EQ(RunCase(*cloud_, {.args = Cmd({"cluster", "update", "orders", "--async"})}).exit_code, 1);
  EXPECT_TRUE(RecordedCalls(*cloud_).empty());
}

// Covers settings changes, where the command must first read the cluster to learn which version's
// settings message to fill. The three seeded clusters give the three outcomes: 8.0, 5.7 and none.
TEST_F(MysqlTest, ClusterUpdateConfig) {
  struct Row {
    std::string name;
    std::vector<std::string> args;
    std::string update;  // the request sent; "" when none is
    std::string err;
  };
  // The mask path holds the variant's name, so the same key gives mysql_config_8_0.max_connections
  // for cluster-1 and mysql_config_5_7.max_connections for cluster-2. Only the keys given are
  // sent: the stored limit of 100 on cluster-1 is not repeated. Keys are sorted, not kept in
  // command-line order, so innodb_buffer_pool_size comes first though it was given second.
  // Cluster-3 fails although its version says "8.0", because it has no settings message.
  const std::vector<Row> rows = {
      {"the 8.0 variant, by the settings the cluster carries",
       {"orders", "--set", "max_connections=200"},
       R"(cluster_id: "cluster-1" update_mask { paths: "config_spec.mysql_config_8_0.max_connections" } )"
       R"(config_spec { mysql_config_8_0 { max_connections { value: 200 } } })"},
      {"the 5.7 variant, two keys sorted",
       {"--id", "cluster-2", "--set", "max_connections=50", "--set", "innodb_buffer_pool_size=134217728"},
       R"(cluster_id: "cluster-2" update_mask { paths: "config_spec.mysql_config_5_7.innodb_buffer_pool_size" )"
       R"(paths: "config_spec.mysql_config_5_7.max_connections" } config_spec { mysql_config_5_7 { )"
       R"(innodb_buffer_pool_size { value: 134217728 } max_connections { value: 50 } } })"},
      {"a key twice: after the read, before any change",
       {"--id", "cluster-1", "--set", "max_connections=1", "--set", "max_connections=2"},
       "",
       "Duplicate config key: \"max_connections\""},
      {"a cluster without settings", {"--id", "cluster-3", "--set", "max_connections=1"}, "",
       "Unsupported MySQL version"},
      {"no --set changes nothing", {"--id", "cluster-1"}, "", "no fields to update"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    cloud_->ClearCalls();
    // Each row names its own cluster, by name or by --id, so the shared words hold no target.
    std::vector<std::string> args = {"cluster", "update-config", "--async"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    auto r = RunCase(*cloud_, {.args = Cmd(args)});
    EXPECT_EQ(r.exit_code, row.err.empty() ? 0 : 1) << r.err;
    if (!row.err.empty()) EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "ERROR: " + row.err);
    // Only the Update method is looked at. Rows that fail may still have read the cluster, as the
    // duplicate key and the missing settings are found after that read.
    EXPECT_EQ(Sent("ClusterService/Update"), row.update.empty() ? "calls: 0" : row.update);
  }
}

// Adds log records to the seeded cloud. They sit in a fixture of their own, so the other MySQL
// tests run without them.
class MysqlLogsTest : public MysqlTest {
 protected:
  void SetUp() override {
    // Must come first: gtest calls only this override, and cloud_ is null until the base version
    // has started the cloud and stored cluster-1.
    MysqlTest::SetUp();
    // Three records a second apart, each for one behaviour: an error with a raw text, an error
    // without one, and a slow query that the default service type must leave out. 1700000000 is
    // 2023-11-14T22:13:20 UTC. The same time inside the raw text is plain text, printed as it
    // stands.
    cloud_->Logs().Seed(tests::testcloud::kMySQLStreamLogs, "cluster-1",
                        {{.seconds = 1700000000,
                          .service_type = "MYSQL_ERROR",
                          .columns = {{"hostname", "h1"}, {"raw", "2023-11-14T22:13:20 note: server ready"}}},
                         {.seconds = 1700000001, .service_type = "MYSQL_ERROR", .columns = {{"hostname", "h2"}}},
                         {.seconds = 1700000002,
                          .service_type = "MYSQL_SLOW_QUERY",
                          .columns = {{"raw", "slow query: 3.5 s"}}}});
  }
};

// The commands name the cluster orders while the records are stored under cluster-1, so each
// successful case also goes through the lookup by name.
TEST_F(MysqlLogsTest, Lines) {
  // Takes the flags by value so that it can put the command words in front of them. {"--limit",
  // "1"} becomes managed-mysql cluster list-logs orders --limit 1 --folder-id folder-1.
  auto logs = [](std::vector<std::string> args) {
    args.insert(args.begin(), {"cluster", "list-logs", "orders"});
    return Cmd(args);
  };
  // Text output prints only the raw column, so the second error record gives the placeholder
  // although it has a hostname. JSON prints the time from the record's seconds and all its columns
  // under "message". The --follow case can end only because of its --limit: two error records
  // match, and one is printed. The service type is accepted as MYSQL_SLOW_QUERY, while the error
  // lists the hyphenated lower-case forms.
  RunCases(*cloud_,
           {
               {.name = "the error log by default: raw lines, or the placeholder",
                .args = logs({}),
                .out = "2023-11-14T22:13:20 note: server ready\nNo raw data available\n",
                .check_calls = false},
               {.name = "a service type in any case",
                .args = logs({"--service-type", "MYSQL_SLOW_QUERY"}),
                .out = "slow query: 3.5 s\n",
                .check_calls = false},
               {.name = "json prints the record",
                .args = logs({"--limit", "1", "--format", "json"}),
                .out = "{\n  \"timestamp\": \"2023-11-14T22:13:20Z\",\n  \"message\": {\n    \"hostname\": \"h1\",\n"
                       "    \"raw\": \"2023-11-14T22:13:20 note: server ready\"\n  }\n}\n\n",
                .check_calls = false},
               {.name = "--follow with --limit stops after the limit",
                .args = logs({"--follow", "--limit", "1"}),
                .out = "2023-11-14T22:13:20 note: server ready\n",
                .check_calls = false},
               {.name = "--follow and --until",
                .args = logs({"--follow", "--until", "1h"}),
                .exit_code = 1,
                .err_contains = "flags 'until' and 'follow' are exclusive and cannot be set together",
                .check_calls = false},
               {.name = "an unknown service type",
                .args = logs({"--service-type", "binlog"}),
                .exit_code = 1,
                .err_contains = "'mysql-error', 'mysql-general', 'mysql-slow-query', 'mysql-audit'",
                .calls = {}},
           });
}

// The steps go from list and add to update and then delete, because the list and the updates need
// h1 and h2, which the delete at the end removes.
TEST_F(MysqlTest, Hosts) {
  // Stops right after "host_name: ", so each expected text goes on with the quoted name of its
  // first host.
  const std::string head = R"(cluster_id: "cluster-1" update_host_specs { host_name: )";
  // In the add case only the first host gives its subnet by name, so one SubnetService/List comes
  // before the request, and the second host is sent without a subnet. A bare assign-public-ip key
  // with no value means true. Giving both subnet keys for a host is refused before the name is
  // looked up.
  RunCases(
      *cloud_,
      {
          {.name = "list: the table, one page",
           .args = Cmd({"hosts", "list", "--cluster-id", "cluster-1", "--limit", "5"}),
           .out = "+------+------------+---------+--------+---------+-----------+--------------------+----------+"
                  "-----------------+\n"
                  "| NAME | CLUSTER ID |  ROLE   | HEALTH | ZONE ID | PUBLIC IP | REPLICATION SOURCE | PRIORITY |"
                  " BACKUP PRIORITY |\n"
                  "+------+------------+---------+--------+---------+-----------+--------------------+----------+"
                  "-----------------+\n"
                  "| h1   | cluster-1  | REPLICA | ALIVE  | zone-a  | false     |                    |        7 |"
                  "               0 |\n"
                  "| h2   | cluster-1  | REPLICA | ALIVE  | zone-a  | false     |                    |        7 |"
                  "               0 |\n"
                  "+------+------------+---------+--------+---------+-----------+--------------------+----------+"
                  "-----------------+\n\n",
           .calls = {{"ClusterService/ListHosts", R"({"cluster_id":"cluster-1","page_size":"5"})"}}},
          {.name = "add: two hosts in order, the subnets in one pass",
           .args = Cmd({"hosts", "add", "--cluster-id", "cluster-1", "--host", "zone-id=z1,subnet-name=db-subnet",
                        "--host", "zone-id=z2,assign-public-ip", "--async"}),
           .out_contains = "id: ",
           .calls = {{"SubnetService/List", ""},
                     {"ClusterService/AddHosts",
                      R"({"cluster_id":"cluster-1","host_specs":[{"zone_id":"z1","subnet_id":"subnet-1"},)"
                      R"({"zone_id":"z2","assign_public_ip":true}]})"}}},
          {.name = "add: both subnet keys",
           .args = Cmd({"hosts", "add", "--cluster-id", "cluster-1", "--host", "subnet-id=s,subnet-name=db-subnet"}),
           .exit_code = 1,
           .err_contains = "only one of --subnet-id or --subnet-name should be passed",
           .calls = {}},
      });
  // Each host named gets its own update_host_specs with its own copy of the mask and values, so h1
  // and h2 with --priority 5 give two equal blocks. In the second row --assign-public-ip=false
  // appears only in the mask, as the text form leaves a false value out. The mask is in sorted
  // order, but the message fields follow the order of the message type, which is why
  // replication_source stands before the mask.
  const std::vector<std::pair<std::vector<std::string>, std::string>> updates = {
      {{"h1", "h2", "--priority", "5"},
       head + R"("h1" update_mask { paths: "priority" } priority: 5 } )" + R"(update_host_specs { host_name: "h2" )"
              R"(update_mask { paths: "priority" } priority: 5 })"},
      {{"h1", "--priority", "1", "--backup-priority", "2", "--assign-public-ip=false", "--replication-source", "h2"},
       head + R"("h1" replication_source: "h2" update_mask { paths: "assign_public_ip" paths: "backup_priority" )"
              R"(paths: "priority" paths: "replication_source" } backup_priority: 2 priority: 1 })"},
  };
  for (const auto& [args, want] : updates) {
    // Each pass sends one UpdateHosts, and Sent must find only that one.
    cloud_->ClearCalls();
    std::vector<std::string> cmd = {"hosts", "update", "--cluster-id", "cluster-1", "--async"};
    cmd.insert(cmd.end(), args.begin(), args.end());
    auto r = RunCase(*cloud_, {.args = Cmd(cmd)});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(Sent("ClusterService/UpdateHosts"), want);
  }
  // None of the flags: refused before any call, not an update of every field.
  cloud_->ClearCalls();
  auto none = RunCase(*cloud_, {.args = Cmd({"hosts", "update", "h1", "--cluster-id", "cluster-1"})});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_NE(none.err.find("no fields to update"), std::string::npos) << none.err;
  // No call at all was recorded, reads included, so the check of the flags comes before the
  // command touches the cluster.
  EXPECT_TRUE(RecordedCalls(*cloud_).empty());
  // Runs last, as it removes both hosts. It has no --async, so the command also asks for the state
  // of the operation.
  RunCases(*cloud_, {
          {.name = "delete: every host in one request",
           .args = Cmd({"hosts", "delete", "h1", "h2", "--cluster-id", "cluster-1"}),
           .out = "",
           .calls = {{"ClusterService/DeleteHosts", R"({"cluster_id":"cluster-1","host_names":["h1","h2"]})"},
                     {"OperationService/Get", ""}},
           .check_calls = false},
                    });
}

// The cases share one cloud, so the lists must come before the cases that add to them: the
// database list before db3 is created, and the user list before bob and carol. Deleting shop and
// stock leaves the permissions of alice as they are, and the user list after it still shows both
// names.
TEST_F(MysqlTest, DatabasesAndUsers) {
  // The names in sorted order, as the error message prints them. ALL is listed next to
  // ALL_PRIVILEGES because it is a second word for the same role: the grant case gives "all" and
  // sends ALL_PRIVILEGES.
  const std::string roles =
      "ALL,ALL_PRIVILEGES,ALTER,ALTER_ROUTINE,CREATE,CREATE_ROUTINE,CREATE_TEMPORARY_TABLES,CREATE_VIEW,DELETE,DROP,"
      "EVENT,EXECUTE,INDEX,INSERT,LOCK_TABLES,REFERENCES,SELECT,SHOW_VIEW,TRIGGER,UPDATE";
  // The start of a grant or revoke request, left open after "permission":. Each use adds the
  // permission object and one more brace to close the request.
  const std::string user = R"({"cluster_id":"cluster-1","user_name":"alice","permission":)";
  // A limit of 0 that was given is sent as "0", while no limit at all gives an empty
  // connection_limits, so the two can be told apart. In an update that empty message is sent too,
  // but the mask does not name it. The mask is one string with camelCase paths, such as
  // connectionLimits.maxQuestionsPerHour, as protobuf's JSON form writes field masks, while the
  // other keys keep their underscores. Role words may be in either case but need the underscore:
  // show_view is accepted and "show view" is not.
  RunCases(
      *cloud_,
      {
          {.name = "database list: the table",
           .args = Cmd({"database", "list", "--cluster-id", "cluster-1"}),
           .out = "+-------+------------+\n| NAME  | CLUSTER ID |\n+-------+------------+\n"
                  "| shop  | cluster-1  |\n| stock | cluster-1  |\n+-------+------------+\n\n",
           .calls = {{"DatabaseService/List", R"({"cluster_id":"cluster-1","page_size":"1000"})"}}},
          {.name = "database create waits for the database",
           .args = Cmd({"database", "create", "db3", "--cluster-id", "cluster-1"}),
           .out_contains = "name: db3\n",
           .check_calls = false},
          {.name = "database create needs a name",
           .args = Cmd({"database", "create", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "accepts 1 arg(s), received 0",
           .calls = {}},
          {.name = "database delete: a line before each",
           .args = Cmd({"database", "delete", "shop", "stock", "--cluster-id", "cluster-1"}),
           .out = "",
           .err_contains = "'shop' is deleting\n'stock' is deleting\n",
           .check_calls = false},
          {.name = "user list: the databases of each user",
           .args = Cmd({"user", "list", "--cluster-id", "cluster-1"}),
           .out = "+-------+-------------+\n| NAME  | PERMISSIONS |\n+-------+-------------+\n"
                  "| alice | shop, stock |\n+-------+-------------+\n\n",
           .check_calls = false},
          {.name = "user create: databases without roles, words mapped, limits always sent",
           .args = Cmd({"user", "create", "bob", "--cluster-id", "cluster-1", "--password", "pass-word-1",
                        "--permissions", "db1,db2", "--global-permissions", "process", "--authentication-plugin",
                        "caching_sha2_password", "--max-user-connections", "0", "--async"}),
           .out_contains = "id: ",
           .calls = {{"UserService/Create",
                      R"({"cluster_id":"cluster-1","user_spec":{"name":"bob","password":"pass-word-1",)"
                      R"("permissions":[{"database_name":"db1"},{"database_name":"db2"}],)"
                      R"("global_permissions":["PROCESS"],"connection_limits":{"max_user_connections":"0"},)"
                      R"("authentication_plugin":"CACHING_SHA2_PASSWORD"}})"}},
           .env = {{"ORU_CLI_DEBUG", "1"}},
           .secrets = {{"the password", "pass-word-1"}}},
          {.name = "user create: no limit given sends empty limits",
           .args = Cmd({"user", "create", "carol", "--cluster-id", "cluster-1", "--password", "pass-word-2", "--async"}),
           .out_contains = "id: ",
           .calls = {{"UserService/Create", R"({"cluster_id":"cluster-1","user_spec":{"name":"carol",)"
                                             R"("password":"pass-word-2","connection_limits":{}}})"}},
           .secrets = {{"the password", "pass-word-2"}}},
          {.name = "user create: an unknown plugin, the names beginning with a comma",
           .args = Cmd({"user", "create", "dan", "--cluster-id", "cluster-1", "--authentication-plugin", "bogus"}),
           .exit_code = 1,
           .err_contains = "unsupported authentication plugin: bogus, supported values: ,CACHING_SHA2_PASSWORD,"
                           "MYSQL_NATIVE_PASSWORD,SHA256_PASSWORD",
           .check_calls = false},
          {.name = "user create: an unknown global permission",
           .args = Cmd({"user", "create", "dan", "--cluster-id", "cluster-1", "--global-permissions", "super"}),
           .exit_code = 1,
           .err_contains = "unsupported database permission role flag: super, supported values: "
                           "FLUSH_OPTIMIZER_COSTS,PROCESS,REPLICATION_CLIENT,REPLICATION_SLAVE,SHOW_ROUTINE",
           .check_calls = false},
          // Both words wrong: the plugin is looked up first, in create and
          // update alike, whatever the order on the command line.
          {.name = "user create: with both wrong, the plugin's error",
           .args = Cmd({"user", "create", "dan", "--cluster-id", "cluster-1", "--global-permissions", "bogus",
                        "--authentication-plugin", "bogus"}),
           .exit_code = 1,
           .err_contains = "unsupported authentication plugin: bogus",
           .calls = {}},
          {.name = "user update: with both wrong, the plugin's error",
           .args = Cmd({"user", "update", "alice", "--cluster-id", "cluster-1", "--global-permissions", "bogus",
                        "--authentication-plugin", "bogus"}),
           .exit_code = 1,
           .err_contains = "unsupported authentication plugin: bogus",
           .calls = {}},
          {.name = "user update: the sorted mask of the given flags",
           .args = Cmd({"user", "update", "alice", "--cluster-id", "cluster-1", "--password", "pass-word-3",
                        "--global-permissions", "replication_client", "--async"}),
           .out_contains = "id: ",
           .calls = {{"UserService/Update",
                      R"({"cluster_id":"cluster-1","user_name":"alice","update_mask":"globalPermissions,password",)"
                      R"("password":"pass-word-3","global_permissions":["REPLICATION_CLIENT"],"connection_limits":{}})"}},
           .secrets = {{"the password", "pass-word-3"}}},
          {.name = "user update: a limit",
           .args = Cmd({"user", "update", "alice", "--cluster-id", "cluster-1", "--max-questions-per-hour", "10",
                        "--async"}),
           .out_contains = "id: ",
           .calls = {{"UserService/Update",
                      R"({"cluster_id":"cluster-1","user_name":"alice",)"
                      R"("update_mask":"connectionLimits.maxQuestionsPerHour","connection_limits":)"
                      R"({"max_questions_per_hour":"10"}})"}}},
          {.name = "user update with no flag calls nothing",
           .args = Cmd({"user", "update", "alice", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "grant: the words in order, any case, ALL for all",
           .args = Cmd({"user", "grant-permission", "alice", "--cluster-id", "cluster-1", "--database", "shop",
                        "--permissions", "create,Alter,delete,all", "--async"}),
           .out_contains = "id: ",
           .calls = {{"UserService/GrantPermission",
                      user + R"({"database_name":"shop","roles":["CREATE","ALTER","DELETE","ALL_PRIVILEGES"]}})"}}},
          {.name = "grant: an unknown word, after the lookup, nothing granted",
           .args = Cmd({"user", "grant-permission", "alice", "--cluster-id", "cluster-1", "--database", "shop",
                        "--permissions", "create,show view"}),
           .exit_code = 1,
           .err_contains = "unsupported database permission role flag: show view, supported values: " + roles,
           .calls = {}},
          {.name = "revoke: the permission without roles when none given",
           .args = Cmd({"user", "revoke-permission", "alice", "--cluster-id", "cluster-1", "--database", "stock",
                        "--permissions", "show_view", "--async"}),
           .out_contains = "id: ",
           .calls = {{"UserService/RevokePermission", user + R"({"database_name":"stock","roles":["SHOW_VIEW"]}})"}}},
      });
}

// Neither list needs a cluster. The backup is stored here and not in SetUp, since only this test
// and the restore cases use one.
TEST_F(MysqlTest, BackupsAndPresets) {
  my::Backup backup;
  backup.set_id("b1");
  backup.set_folder_id("folder-1");
  backup.set_source_cluster_id("cluster-1");
  // Only the creation time is set. The start time stays unset, and its column must then be empty
  // and not show the date that zero seconds would give.
  backup.mutable_created_at()->set_seconds(1700000000);
  cloud_->Put(MY "BackupService", std::make_unique<my::Backup>(backup));
  // Without --limit the lists ask for pages of 1000. The folder in the backup request comes from
  // Cmd and matches the one stored in b1. The preset command is spelled out without a folder, and
  // its request must hold the page size alone. No preset was stored, so the JSON output is an
  // empty array and not an empty text.
  RunCases(*cloud_, {
                        {.name = "backup list: the folder's, an unset start empty",
                         .args = Cmd({"backup", "list"}),
                         .out = "+----+---------------------+-------------------+------------+\n"
                                "| ID |     CREATED AT      | SOURCE CLUSTER ID | STARTED AT |\n"
                                "+----+---------------------+-------------------+------------+\n"
                                "| b1 | 2023-11-14 22:13:20 | cluster-1         |            |\n"
                                "+----+---------------------+-------------------+------------+\n\n",
                         .calls = {{"BackupService/List", R"({"folder_id":"folder-1","page_size":"1000"})"}}},
                        {.name = "backup list takes no argument",
                         .args = Cmd({"backup", "list", "b1"}),
                         .exit_code = 1,
                         .calls = {}},
                        {.name = "resource-preset list reads no folder",
                         .args = {"managed-mysql", "resource-preset", "list", "--format", "json"},
                         .out = "[]\n\n",
                         .calls = {{"ResourcePresetService/List", R"({"page_size":"1000"})"}}},
                    });
}

}  // namespace
}  // namespace oru::testing
