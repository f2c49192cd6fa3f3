// The managed-sqlserver group end to end against the test cloud's SQL Server
// service: the payment confirmation of the paid verbs, then one case table
// per subgroup, the requests as the cloud saw them.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "tests/support/mdb_fixture.h"
#include "tests/testcloud/cluster_parts.h"
#include "zarvok/cloud/mdb/sqlserver/v1/backup.pb.h"
#include "zarvok/cloud/mdb/sqlserver/v1/cluster.pb.h"
#include "zarvok/cloud/mdb/sqlserver/v1/database.pb.h"
#include "zarvok/cloud/mdb/sqlserver/v1/user.pb.h"
#include "zarvok/cloud/vpc/v1/network.pb.h"
#include "zarvok/cloud/vpc/v1/subnet.pb.h"

namespace oru::testing {
namespace {

namespace sq = ::zarvok::cloud::mdb::sqlserver::v1;
using tests::testcloud::TestCloud;

// A macro rather than a constant because it is joined to neighbouring string literals at compile
// time: SQ "BackupService" becomes "zarvok.cloud.mdb.sqlserver.v1.BackupService". In Sent the
// slash and the prefix are joined the same way first, and only then is the method appended at run
// time. Keep the trailing dot, since the uses add none of their own.
#define SQ "zarvok.cloud.mdb.sqlserver.v1."

// The payment cases give this text as their whole expected standard output, in json and yaml
// alike, so a change of a single character, the last newline included, has to match what the
// command prints.
constexpr char kNotice[] =
    "When creating, modifying, starting or restoring Microsoft SQL Server cluster, funds for the current month are "
    "debited when the cluster is created.\n"
    "Additional information: https://docs.zarvok.example/managed-sqlserver/pricing\n"
    "To confirm the action, specify the --confirm-payment flag\n";

// Wraps the words of one command: Cmd({"cluster", "stop"}) gives managed-sqlserver cluster stop
// --folder-id folder-1. The folder goes last, so args should be complete, with no flag at the end
// still waiting for its value. A command that needs another folder has to be built without this
// helper.
std::vector<std::string> Cmd(std::vector<std::string> args) {
  std::vector<std::string> out = {"managed-sqlserver"};
  out.insert(out.end(), args.begin(), args.end());
  out.insert(out.end(), {"--folder-id", "folder-1"});
  return out;
}

// Googletest makes a new fixture object for each test and runs SetUp before it, so the tests do
// not share a cloud. Cases inside one test do share it, with its recorded calls, which is why the
// hand-written loops clear the calls before each run.
class SqlserverTest : public ::testing::Test {
 protected:
  // The names, ids and orders seeded here are repeated literally in the expected requests and
  // tables below, so a change to one has to be carried over to the other.
  void SetUp() override {
    cloud_ = TestCloud::Start();
    // Only orders (cluster-1) is given a settings variant, 2017std; cluster-2 gets none. The
    // update-config rows need both: the first expects mask paths under sqlserver_config_2017std,
    // the second expects the "Unsupported SQLServer version" error.
    auto orders = Cluster("cluster-1", "orders");
    auto* set = orders->mutable_config()->mutable_sqlserver_config_2017std();
    set->mutable_user_config()->mutable_audit_level()->set_value(1);
    // The level is a wrapper message, so setting it to 0 still makes default_config present in the
    // cluster. ClusterVerbs depends on that when it looks for default_config in the --full output.
    set->mutable_default_config()->mutable_audit_level()->set_value(0);
    set->mutable_effective_config()->mutable_audit_level()->set_value(1);
    // The pointer set above points into this message, so all settings are written before ownership
    // passes to the cloud.
    cloud_->Put(SQ "ClusterService", std::move(orders));
    cloud_->Put(SQ "ClusterService", Cluster("cluster-2", "bare"));
    PutNetworkAndSubnet(*cloud_);
    // These are the same two names that alice's permissions and backup b1 use.
    for (const char* name : {"shop", "stock"}) {
      sq::Database db;
      db.set_name(name);
      db.set_cluster_id("cluster-1");
      cloud_->Parts().Put("cluster-1", db);
    }
    sq::User user;
    user.set_name("alice");
    user.set_cluster_id("cluster-1");
    // The permissions name a database and carry no roles. Their order is the order the user list
    // case expects, "shop, stock".
    user.add_permissions()->set_database_name("shop");
    user.add_permissions()->set_database_name("stock");
    cloud_->Parts().Put("cluster-1", user);
    // Both hosts get the same role, health and zone and no public address setting, so the expected
    // rows of the host table differ only in the name, and the PUBLIC IP column reads false, the
    // default of an unset bool.
    for (const char* name : {"h1", "h2"}) {
      sq::Host host;
      host.set_name(name);
      host.set_cluster_id("cluster-1");
      host.set_zone_id("zone-a");
      host.set_role(sq::Host::MASTER);
      host.set_health(sq::Host::ALIVE);
      cloud_->Parts().Put("cluster-1", host);
    }
    sq::Backup backup;
    backup.set_id("b1");
    backup.set_folder_id("folder-1");
    backup.set_source_cluster_id("cluster-1");
    // 1700000000 seconds after the epoch is 2023-11-14 22:13:20 in UTC, the time the backup list
    // case expects. No start time is set, so the STARTED AT column there is empty.
    backup.mutable_created_at()->set_seconds(1700000000);
    backup.add_databases("shop");
    backup.add_databases("stock");
    // The cloud receives a heap copy, so the local message can be altered and stored again. The
    // second backup therefore keeps the folder, source cluster and time of b1 and differs only in
    // its id and its empty database list, which the table prints as [] beside [shop stock].
    cloud_->Put(SQ "BackupService", std::make_unique<sq::Backup>(backup));
    backup.set_id("b2");
    backup.clear_databases();
    cloud_->Put(SQ "BackupService", std::make_unique<sq::Backup>(backup));
  }

  // Returns what RunningCluster builds without adding any settings. The caller adds them where a
  // test needs them, as SetUp does for orders.
  static std::unique_ptr<sq::Cluster> Cluster(const std::string& id, const std::string& name) {
    auto c = RunningCluster<sq::Cluster>(id, name);
    return c;
  }

  // The one request of a method the cloud saw, in text form.
  std::string Sent(const std::string& method) { return SentOnce(*cloud_, "/" SQ + method); }

  // Owned by the fixture and filled by SetUp. The helpers are handed a reference to it, so it has
  // to outlive every run within the test.
  std::unique_ptr<TestCloud> cloud_;
};

// Nothing paid is sent without --confirm-payment: the notice goes straight
// to standard output in every format (not into the trace log), the lookups
// before it stay made.
TEST_F(SqlserverTest, PaymentConfirmation) {
  // The second string is a piece of the first sentence of kNotice, unbroken once the adjacent
  // literals there are joined. If the notice is reworded, change this too, or the cases would look
  // for text that is no longer printed.
  const tests::testcloud::Secret notice = {"the payment notice", "funds for the current month are debited"};
  const std::string refused = "ERROR: confirm-payment flag was not passed";
  // How far a refused command gets depends on its arguments. Create is given network and subnet
  // names and lists both first; start is given a cluster name, so a List and a Get come first;
  // restore and update are given ids and reach the refusal with no call at all. The empty preset
  // still counts as a given flag: its path is in the mask while resources stays empty, and no
  // confirmation is asked. Masks appear in camel case, as configSpec.resources.resourcePresetId,
  // because that is how protobuf writes a field mask in JSON.
  RunCases(
      *cloud_,
      {
          {.name = "create in json: the notice, then the error, the lookups made",
           .args = Cmd({"cluster", "create", "c1", "--network-name", "db-net", "--host",
                        "zone-id=zone-a,subnet-name=db-subnet", "--format", "json"}),
           .exit_code = 1,
           .out = kNotice,
           .err_contains = refused,
           .calls = {{"NetworkService/List", ""}, {"SubnetService/List", ""}},
           .secrets = {notice}},
          {.name = "restore",
           .args = Cmd({"cluster", "restore", "--backup-id", "b1", "--network-id", "network-1", "--format", "yaml"}),
           .exit_code = 1,
           .out = kNotice,
           .err_contains = refused,
           .calls = {},
           .secrets = {notice}},
          {.name = "start, after the cluster is resolved",
           .args = Cmd({"cluster", "start", "orders"}),
           .exit_code = 1,
           .out = kNotice,
           .err_contains = refused,
           .calls = {{"ClusterService/List", ""}, {"ClusterService/Get", ""}},
           .secrets = {notice}},
          {.name = "update naming a preset",
           .args = Cmd({"cluster", "update", "--id", "cluster-1", "--resource-preset", "s2.large"}),
           .exit_code = 1,
           .out = kNotice,
           .err_contains = refused,
           .calls = {},
           .secrets = {notice}},
          {.name = "an empty preset is no change to pay for",
           .args = Cmd({"cluster", "update", "--id", "cluster-1", "--resource-preset", "", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Update",
                      R"({"cluster_id":"cluster-1","update_mask":"configSpec.resources.resourcePresetId",)"
                      R"("config_spec":{"resources":{}}})"}}},
          {.name = "confirmed: the preset is sent",
           .args = Cmd({"cluster", "update", "--id", "cluster-1", "--resource-preset", "s2.large", "--confirm-payment",
                        "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Update",
                      R"({"cluster_id":"cluster-1","update_mask":"configSpec.resources.resourcePresetId",)"
                      R"("config_spec":{"resources":{"resource_preset_id":"s2.large"}}})"}}},
          {.name = "stop needs no confirmation",
           .args = Cmd({"cluster", "stop", "--id", "cluster-1", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Stop", R"({"cluster_id":"cluster-1"})"}}},
      });
}

// The table covers how create turns flags into a request and which arguments are refused before
// any call. The loop after it covers where restore takes its folder from.
TEST_F(SqlserverTest, ClusterCreateAndRestore) {
  // The s2.small preset, the network-ssd disk type and the size 10737418240 (10 x 1024^3 bytes)
  // are not in the arguments, so they show the defaults; the size is quoted because protobuf JSON
  // writes 64-bit integers as strings. Enum words ignore case and treat hyphens and underscores
  // alike: secondary_connections-READ-only becomes SECONDARY_CONNECTIONS_READ_ONLY, while
  // read-only without its prefix is refused. The network is given by id, so Create is the only
  // call expected.
  RunCases(
      *cloud_,
      {
          {.name = "create: the defaults, users and databases in order, the full enum name, the version as typed",
           .args = Cmd({"cluster", "create", "c1", "--network-id", "network-1", "--environment", "Prestable",
                        "--user", "name=u1,password=secret-one", "--user", "name=u2,password=secret-two",
                        "--database", "name=db1", "--secondary-connections", "secondary_connections-READ-only",
                        "--sqlserver-version", "2019ent", "--service-account-id", "sa-1", "--confirm-payment",
                        "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Create",
                      R"({"folder_id":"folder-1","name":"c1","environment":"PRESTABLE","config_spec":)"
                      R"({"version":"2019ent","resources":{"resource_preset_id":"s2.small","disk_size":"10737418240",)"
                      R"("disk_type_id":"network-ssd"},"secondary_connections":"SECONDARY_CONNECTIONS_READ_ONLY"},)"
                      R"("database_specs":[{"name":"db1"}],"user_specs":[{"name":"u1","password":"secret-one"},)"
                      R"({"name":"u2","password":"secret-two"}],"network_id":"network-1","service_account_id":"sa-1"})"}},
           .env = {{"ORU_CLI_DEBUG", "1"}},
           .secrets = {{"the first password", "secret-one"}, {"the second password", "secret-two"}}},
          {.name = "create: the short word is no value",
           .args = Cmd({"cluster", "create", "c1", "--network-id", "network-1", "--secondary-connections", "read-only"}),
           .exit_code = 1,
           .err_contains = "'secondary-connections-off', 'secondary-connections-read-only'",
           .calls = {}},
          {.name = "restore takes no argument",
           .args = Cmd({"cluster", "restore", "r1"}),
           .exit_code = 1,
           .calls = {}},
      });
  // Restore's folder is the profile's: its own --folder-id and the global
  // one are the same flag value.
  for (const auto& [folder, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"folder-1", {"managed-sqlserver", "cluster", "restore", "--folder-id", "folder-1"}},
           {"folder-2", {"managed-sqlserver", "--folder-id", "folder-2", "cluster", "restore"}},
           {"folder-3", {"managed-sqlserver", "cluster", "restore", "--folder-id", "folder-3"}}}) {
    // Sent expects a single request of the method, so the Restore of the previous round has to be
    // dropped first.
    cloud_->ClearCalls();
    // The row is const, so the common flags are added to a copy. Cmd is not used here because it
    // would append a second --folder-id with folder-1 and hide the value under test.
    std::vector<std::string> cmd = args;
    // Without --confirm-payment the command would stop at the payment notice and there would be no
    // Restore request to look at.
    cmd.insert(cmd.end(), {"--backup-id", "b1", "--network-id", "network-1", "--sqlserver-version", "2017std",
                           "--confirm-payment", "--async"});
    auto r = RunCase(*cloud_, {.args = cmd});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The closing quote is part of the searched text, so the folder id has to match to its end and
    // not merely as a prefix.
    EXPECT_NE(Sent("ClusterService/Restore").find("folder_id: \"" + folder + "\""), std::string::npos)
        << Sent("ClusterService/Restore");
  }
}

// Uses its own loop instead of RunCases because it compares the Update request in protobuf text
// form, where mask paths keep their snake case names, and the first line of the error exactly
// rather than by a fragment.
TEST_F(SqlserverTest, ClusterUpdateAndUpdateConfig) {
  struct Row {
    std::string name;
    std::vector<std::string> args;
    std::string update;  // the request sent; "" when none is
    // The first error line without its "ERROR: " prefix. Rows that leave it out get an empty
    // string, which means that the command must succeed.
    std::string err;
  };
  // Disk sizes are typed in units of 1024^3 bytes: 20 becomes 21474836480. The mask is sorted and
  // not in typing order, so max_degree_of_parallelism given before audit_level still comes after
  // it; the values inside the config follow the message's own field order instead. One --set may
  // hold several pairs split by commas, and the duplicate check spans all of them: audit_level
  // from the first --set clashes with the second pair of the next. The confirmation flag alone is
  // not a change, so it ends in "no fields to update".
  const std::vector<Row> rows = {
      {"update: a disk size alone, no confirmation",
       {"update", "--id", "cluster-1", "--disk-size", "20"},
       R"(cluster_id: "cluster-1" update_mask { paths: "config_spec.resources.disk_size" } )"
       R"(config_spec { resources { disk_size: 21474836480 } })"},
      {"update: sorted paths, the spec always sent",
       {"update", "--id", "cluster-1", "--new-name", "n", "--labels", "a=1"},
       R"(cluster_id: "cluster-1" update_mask { paths: "labels" paths: "name" } labels { key: "a" value: "1" } )"
       R"(config_spec { } name: "n")"},
      {"update: only --confirm-payment", {"update", "--id", "cluster-1", "--confirm-payment"}, "",
       "no fields to update"},
      {"update-config: the variant the cluster carries, the keys sorted",
       {"update-config", "--id", "cluster-1", "--set", "max_degree_of_parallelism=4", "--set", "audit_level=2"},
       R"(cluster_id: "cluster-1" update_mask { paths: "config_spec.sqlserver_config_2017std.audit_level" )"
       R"(paths: "config_spec.sqlserver_config_2017std.max_degree_of_parallelism" } config_spec { )"
       R"(sqlserver_config_2017std { max_degree_of_parallelism { value: 4 } audit_level { value: 2 } } })"},
      {"update-config: a key twice",
       {"update-config", "--id", "cluster-1", "--set", "audit_level=1", "--set", "fill_factor_percent=5,audit_level=2"},
       "",
       "Duplicate config key: \"audit_level\""},
      {"update-config: no settings variant", {"update-config", "--id", "cluster-2", "--set", "audit_level=1"}, "",
       "Unsupported SQLServer version"},
      {"update-config without --set", {"update-config", "--id", "cluster-1"}, "", "no fields to update"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Without this, the Update of an earlier row would still be recorded, and a row that expects
    // no request would fail.
    cloud_->ClearCalls();
    std::vector<std::string> args = {"cluster"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    // Added to every row, the failing ones too. With Cmd around it, the first row runs as
    // managed-sqlserver cluster update --id cluster-1 --disk-size 20 --async --folder-id folder-1.
    args.push_back("--async");
    auto r = RunCase(*cloud_, {.args = Cmd(args)});
    EXPECT_EQ(r.exit_code, row.err.empty() ? 0 : 1) << r.err;
    // Only the text before the first newline is compared, so further lines after the message are
    // allowed. With no newline, find returns npos and substr yields the whole text.
    if (!row.err.empty()) EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "ERROR: " + row.err);
    // "calls: 0" is the text expected from Sent when the method was not called. Only Update is
    // looked at, so a failing row may still have read the cluster first.
    EXPECT_EQ(Sent("ClusterService/Update"), row.update.empty() ? "calls: 0" : row.update);
  }
}

// Cases that turn check_calls off look at the output alone. The others pin the exact request as
// well, for example that start-failover without --host sends nothing but the cluster id.
TEST_F(SqlserverTest, ClusterVerbs) {
  RunCases(*cloud_,
           {
               {.name = "get: the user settings only",
                .args = Cmd({"cluster", "get", "orders", "--format", "json"}),
                .out_contains = "\"user_config\"",
                .check_calls = false},
               {.name = "get: a cluster without a variant, unchanged",
                .args = Cmd({"cluster", "get", "--id", "cluster-2"}),
                .out_contains = "name: bare\n",
                .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-2"})"}}},
               {.name = "start-failover without --host",
                .args = Cmd({"cluster", "start-failover", "--id", "cluster-1", "--async"}),
                .out_contains = "id: ",
                .calls = {{"ClusterService/StartFailover", R"({"cluster_id":"cluster-1"})"}}},
               {.name = "start confirmed",
                .args = Cmd({"cluster", "start", "--id", "cluster-1", "--confirm-payment", "--async"}),
                .out_contains = "id: ",
                .calls = {{"ClusterService/Start", R"({"cluster_id":"cluster-1"})"}}},
               {.name = "list-backups: one page",
                .args = Cmd({"cluster", "list-backups", "--id", "cluster-1", "--limit", "5"}),
                .out_contains = "| ID |",
                .calls = {{"ClusterService/ListBackups", R"({"cluster_id":"cluster-1","page_size":"5"})"}}},
               {.name = "no move, list-logs or reschedule-maintenance here",
                .args = Cmd({"cluster", "list-logs", "orders"}),
                .exit_code = 1,
                .calls = {}},
           });
  // The two runs differ only in --full and belong together. The first shows that the stored
  // cluster does have a default_config, so its absence from the second means that the short form
  // left it out and not that there was nothing to show.
  auto full = RunCase(*cloud_, {.args = Cmd({"cluster", "get", "orders", "--full", "--format", "json"})});
  EXPECT_NE(full.out.find("default_config"), std::string::npos) << full.out;
  auto shortened = RunCase(*cloud_, {.args = Cmd({"cluster", "get", "orders", "--format", "json"})});
  EXPECT_EQ(shortened.out.find("default_config"), std::string::npos) << shortened.out;
  // One command deletes both clusters and reports each by name on standard error, not standard
  // output. It stands last because the runs above read these clusters.
  auto two = RunCase(*cloud_, {.args = Cmd({"cluster", "delete", "orders", "bare"})});
  EXPECT_EQ(two.exit_code, 0) << two.err;
  EXPECT_NE(two.err.find("'orders' is deleting\n"), std::string::npos) << two.err;
  EXPECT_NE(two.err.find("'bare' is deleting\n"), std::string::npos) << two.err;
}

// Hosts, databases, users and backups share one table. The group words are used in both forms,
// hosts list beside host update and users list beside user create, so both spellings have to keep
// working.
TEST_F(SqlserverTest, HostsDatabasesUsers) {
  // The full list the revoke error has to print, in alphabetical order and joined by commas
  // without spaces. A role added to the command has to be added here at its place, or the expected
  // message no longer matches.
  const std::string roles =
      "DB_ACCESSADMIN,DB_BACKUPOPERATOR,DB_DATAREADER,DB_DATAWRITER,DB_DDLADMIN,DB_DENYDATAREADER,DB_DENYDATAWRITER,"
      "DB_OWNER,DB_SECURITYADMIN";
  // A false bool is left out of protobuf JSON, so in the host update only the assignPublicIp mask
  // shows that the flag was given; without the flag the command fails. Database restore falls back
  // to its own argument as the source: db1 alone gives from_database db1, while --from-database
  // shop replaces it. Lists keep the typed order, so --files a.bak,b.bak and then c.bak give three
  // entries, and db_owner,Db_DataReader gives DB_OWNER before DB_DATAREADER. The mask is sorted
  // instead: password precedes permissions although --databases was typed first.
  RunCases(
      *cloud_,
      {
          {.name = "host list: the table",
           .args = Cmd({"hosts", "list", "--cluster-id", "cluster-1", "--limit", "5"}),
           .out = "+------+------------+--------+--------+---------+-----------+\n"
                  "| NAME | CLUSTER ID |  ROLE  | HEALTH | ZONE ID | PUBLIC IP |\n"
                  "+------+------------+--------+--------+---------+-----------+\n"
                  "| h1   | cluster-1  | MASTER | ALIVE  | zone-a  | false     |\n"
                  "| h2   | cluster-1  | MASTER | ALIVE  | zone-a  | false     |\n"
                  "+------+------------+--------+--------+---------+-----------+\n\n",
           .calls = {{"ClusterService/ListHosts", R"({"cluster_id":"cluster-1","page_size":"5"})"}}},
          {.name = "host update: false is given, one mask for both",
           .args = Cmd({"host", "update", "h1", "h2", "--cluster-id", "cluster-1", "--assign-public-ip=false",
                        "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/UpdateHosts",
                      R"({"cluster_id":"cluster-1","update_host_specs":[{"host_name":"h1",)"
                      R"("update_mask":"assignPublicIp"},{"host_name":"h2","update_mask":"assignPublicIp"}]})"}}},
          {.name = "host update without its flag changes nothing",
           .args = Cmd({"host", "update", "h1", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "database restore: from the database of the new name",
           .args = Cmd({"database", "restore", "db1", "--cluster-id", "cluster-1", "--backup-id", "b1", "--time",
                        "2024-01-02T03:04:05Z", "--async"}),
           .out_contains = "id: ",
           .calls = {{"DatabaseService/Restore",
                      R"({"cluster_id":"cluster-1","database_name":"db1","from_database":"db1","backup_id":"b1",)"
                      R"("time":"2024-01-02T03:04:05Z"})"}}},
          {.name = "database restore: from another",
           .args = Cmd({"database", "restore", "db2", "--cluster-id", "cluster-1", "--backup-id", "b1",
                        "--from-database", "shop", "--async"}),
           .out_contains = "id: ",
           .calls = {{"DatabaseService/Restore", R"({"cluster_id":"cluster-1","database_name":"db2",)"
                                                 R"("from_database":"shop","backup_id":"b1"})"}}},
          {.name = "backup-export: only the bucket",
           .args = Cmd({"database", "backup-export", "shop", "--cluster-id", "cluster-1", "--bucket", "bk", "--async"}),
           .out_contains = "id: ",
           .calls = {{"DatabaseService/ExportBackup",
                      R"({"cluster_id":"cluster-1","database_name":"shop","s3_bucket":"bk"})"}}},
          {.name = "backup-import: --files repeated, in order",
           .args = Cmd({"database", "backup-import", "db5", "--cluster-id", "cluster-1", "--bucket", "bk", "--path",
                        "/in", "--files", "a.bak,b.bak", "--files", "c.bak", "--async"}),
           .out_contains = "id: ",
           .calls = {{"DatabaseService/ImportBackup",
                      R"({"cluster_id":"cluster-1","database_name":"db5","s3_bucket":"bk","s3_path":"/in",)"
                      R"("files":["a.bak","b.bak","c.bak"]})"}}},
          {.name = "user list: the databases of each",
           .args = Cmd({"users", "list", "--cluster-id", "cluster-1"}),
           .out_contains = "| alice | shop, stock |",
           .check_calls = false},
          {.name = "user create: databases without roles",
           .args = Cmd({"user", "create", "u", "--cluster-id", "cluster-1", "--password", "pass-word-1", "--databases",
                        "d1,d2", "--async"}),
           .out_contains = "id: ",
           .calls = {{"UserService/Create",
                      R"({"cluster_id":"cluster-1","user_spec":{"name":"u","password":"pass-word-1",)"
                      R"("permissions":[{"database_name":"d1"},{"database_name":"d2"}]}})"}},
           .env = {{"ORU_CLI_DEBUG", "1"}},
           .secrets = {{"the password", "pass-word-1"}}},
          {.name = "user update: both flags, sorted",
           .args = Cmd({"user", "update", "alice", "--cluster-id", "cluster-1", "--databases", "d1", "--password",
                        "pass-word-2", "--async"}),
           .out_contains = "id: ",
           .calls = {{"UserService/Update",
                      R"({"cluster_id":"cluster-1","user_name":"alice","update_mask":"password,permissions",)"
                      R"("password":"pass-word-2","permissions":[{"database_name":"d1"}]})"}},
           .secrets = {{"the password", "pass-word-2"}}},
          {.name = "user update with neither flag",
           .args = Cmd({"user", "update", "alice", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "grant: the words in order, any case",
           .args = Cmd({"user", "grant-permission", "alice", "--cluster-id", "cluster-1", "--database", "shop",
                        "--roles", "db_owner,Db_DataReader", "--async"}),
           .out_contains = "id: ",
           .calls = {{"UserService/GrantPermission",
                      R"({"cluster_id":"cluster-1","user_name":"alice","permission":{"database_name":"shop",)"
                      R"("roles":["DB_OWNER","DB_DATAREADER"]}})"}}},
          {.name = "revoke: an unknown word, nothing sent",
           .args = Cmd({"user", "revoke-permission", "alice", "--cluster-id", "cluster-1", "--roles", "DB_READER"}),
           .exit_code = 1,
           .err_contains = "unsupported database permission role flag: DB_READER, supported values: " + roles,
           .calls = {}},
          {.name = "backup list: the databases in their brackets",
           .args = Cmd({"backup", "list", "--limit", "10"}),
           .out = "+----+---------------------+-------------------+------------+--------------+\n"
                  "| ID |     CREATED AT      | SOURCE CLUSTER ID | STARTED AT |  DATABASES   |\n"
                  "+----+---------------------+-------------------+------------+--------------+\n"
                  "| b1 | 2023-11-14 22:13:20 | cluster-1         |            | [shop stock] |\n"
                  "| b2 | 2023-11-14 22:13:20 | cluster-1         |            | []           |\n"
                  "+----+---------------------+-------------------+------------+--------------+\n\n",
           .calls = {{"BackupService/List", R"({"folder_id":"folder-1","page_size":"10"})"}}},
      });
}

}  // namespace
}  // namespace oru::testing
