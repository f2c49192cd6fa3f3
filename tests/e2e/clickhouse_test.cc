// The managed-clickhouse group end to end against the test cloud's ClickHouse
// service: one case table per subgroup, the requests as JSON.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/cli_cases.h"
#include "tests/testcloud/cluster_parts.h"
#include "tests/testcloud/log_streams.h"
#include "zarvok/cloud/mdb/clickhouse/v1/backup.pb.h"
#include "zarvok/cloud/mdb/clickhouse/v1/cluster.pb.h"
#include "zarvok/cloud/mdb/clickhouse/v1/database.pb.h"
#include "zarvok/cloud/mdb/clickhouse/v1/ml_model.pb.h"
#include "zarvok/cloud/mdb/clickhouse/v1/user.pb.h"
#include "zarvok/cloud/mdb/clickhouse/v1/version.pb.h"
#include "zarvok/cloud/vpc/v1/network.pb.h"
#include "zarvok/cloud/vpc/v1/subnet.pb.h"

namespace oru::testing {
namespace {

namespace ch = ::zarvok::cloud::mdb::clickhouse::v1;
using tests::testcloud::TestCloud;

// Ends in a dot and stays a plain literal, so the compiler joins it to the service name that
// follows: CH "ClusterService" becomes "zarvok.cloud.mdb.clickhouse.v1.ClusterService". A constant
// of type std::string could not be placed next to a literal like that.
#define CH "zarvok.cloud.mdb.clickhouse.v1."

// Wraps a case's own words into a full command line: the group's name goes in front and the folder
// flag at the end. Cmd({"cluster", "list"}) gives managed-clickhouse cluster list --folder-id
// folder-1. Cases that need another folder, or the group's alias, write out their arguments by
// hand instead.
std::vector<std::string> Cmd(std::vector<std::string> args) {
  std::vector<std::string> out = {"managed-clickhouse"};
  out.insert(out.end(), args.begin(), args.end());
  // The folder has to be the one SetUp gives its clusters, network and subnet. The list requests
  // expected below carry this id as their folder_id.
  out.insert(out.end(), {"--folder-id", "folder-1"});
  return out;
}

// Googletest builds a new fixture object for every TEST_F and runs SetUp on it, so what one test
// creates or deletes does not carry over to the next. Inside a test the cases share one cloud and
// run in the order of their table, and several tables rely on what an earlier case left behind.
class ClickhouseTest : public ::testing::Test {
 protected:
  // Seeds what the cases refer to by literal id or name: two clusters, a network, a subnet, and
  // one database and one user inside cluster-1. Changing an id or name here means changing the
  // arguments, expected requests and expected tables in the tests as well.
  void SetUp() override {
    cloud_ = TestCloud::Start();
    auto events = Cluster("cluster-1", "events");
    // The settings set has three parts, and all are filled so that the short and the full form of
    // cluster get differ: the short form keeps the user's part and drops the default and effective
    // ones. The pointer reaches into the message owned by events, so these writes come before it
    // is handed over.
    auto* set = events->mutable_config()->mutable_clickhouse()->mutable_config();
    set->mutable_user_config()->set_timezone("UTC");
    set->mutable_default_config()->set_timezone("Etc/UTC");
    set->mutable_effective_config()->set_timezone("UTC");
    // The password is put in the effective settings and in neither of the other parts. Output that
    // contains it must therefore have printed the effective settings, which is how ClusterQueries
    // tells the full form from the short one.
    set->mutable_effective_config()->mutable_kafka()->set_sasl_password("kafka-secret-7");
    cloud_->Put(CH "ClusterService", std::move(events));
    // A cluster with neither a config nor a creation time. Its table row has to show empty VERSION
    // and CREATED AT cells instead of a zero date or an error, so both fields are cleared after
    // the helper has set them.
    auto bare = Cluster("cluster-2", "bare");
    bare->clear_config();
    bare->clear_created_at();
    cloud_->Put(CH "ClusterService", std::move(bare));
    // Lets --network-name db-net resolve: the create case expects one network list call and then
    // network-1 in the request. The folder matters, as the lookup runs in the folder that Cmd
    // passes.
    auto network = std::make_unique<zarvok::cloud::vpc::v1::Network>();
    network->set_id("network-1");
    network->set_folder_id("folder-1");
    network->set_name("db-net");
    cloud_->Put("zarvok.cloud.vpc.v1.NetworkService", std::move(network));
    // The same for subnet-name=db-subnet, which host specs in the cluster, ZooKeeper and host
    // cases turn into subnet_id subnet-1.
    auto subnet = std::make_unique<zarvok::cloud::vpc::v1::Subnet>();
    subnet->set_id("subnet-1");
    subnet->set_folder_id("folder-1");
    subnet->set_name("db-subnet");
    cloud_->Put("zarvok.cloud.vpc.v1.SubnetService", std::move(subnet));
    // Databases and users live inside a cluster, so they go to the cloud's parts, filed under the
    // cluster's id, while clusters and networks are filed under a service name. The message
    // carries the cluster id too, since the tables print it.
    ch::Database db;
    db.set_name("clicks");
    db.set_cluster_id("cluster-1");
    cloud_->Parts().Put("cluster-1", db);
    // The user list case expects this user's row, and the grant case names her too.
    ch::User user;
    user.set_name("alice");
    user.set_cluster_id("cluster-1");
    // The order of the two permissions shows in the user table, which prints them joined as
    // "clicks, views".
    user.add_permissions()->set_database_name("clicks");
    user.add_permissions()->set_database_name("views");
    cloud_->Parts().Put("cluster-1", user);
  }

  // Builds a healthy, running cluster that a test can still change. The caller owns it until it is
  // moved into the cloud, so every adjustment has to be made before that Put.
  static std::unique_ptr<ch::Cluster> Cluster(const std::string& id, const std::string& name) {
    auto c = std::make_unique<ch::Cluster>();
    c->set_id(id);
    c->set_folder_id("folder-1");
    c->set_name(name);
    c->set_environment(ch::Cluster::PRODUCTION);
    c->set_status(ch::Cluster::RUNNING);
    c->set_health(ch::Cluster::ALIVE);
    // 1700000000 seconds after the epoch is 2023-11-14 22:13:20 in UTC, the exact text the cluster
    // table is compared with. The version 23.8 set next shows up in the same row.
    c->mutable_created_at()->set_seconds(1700000000);
    c->mutable_config()->set_version("23.8");
    return c;
  }

  // The one request of a method the cloud saw, in text form.
  std::string Sent(const std::string& method) {
    // The two literals are joined by the compiler before the + runs, so
    // Sent("ClusterService/Restore") looks up
    // "/zarvok.cloud.mdb.clickhouse.v1.ClusterService/Restore".
    auto calls = cloud_->Calls("/" CH + method);
    // A count other than one comes back as text, such as "calls: 0", and not as a failed
    // assertion. The caller's comparison then fails with that count in its message, and the index
    // below is reached with exactly one element present.
    if (calls.size() != 1) return "calls: " + std::to_string(calls.size());
    // The text form is a single line and leaves out unset fields. Comparing the whole string
    // therefore also shows that the command sent nothing beyond the expected fields.
    return calls[0].request().ShortDebugString();
  }

  // Owned by the fixture and released with it when the test ends. The cases receive it by
  // reference, so it has to outlive every run in the test, which its place as a member ensures.
  std::unique_ptr<TestCloud> cloud_;
};

// Each row is one command run. A row lists the calls it expects with their requests as JSON, and
// an empty list means the command must fail or finish before it reaches the cloud. Rows that set
// check_calls to false look at the output or the exit code alone, often because resolving a name
// adds lookups that are beside their point.
TEST_F(ClickhouseTest, ClusterQueries) {
  RunCases(*cloud_,
           {
               {.name = "get of one prints the message, the settings set shortened to the user's",
                .args = Cmd({"cluster", "get", "--id", "cluster-1", "--format", "json"}),
                .out_contains = "\"user_config\": {",
                .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-1"})"}}},
               {.name = "get of two is the table: an empty VERSION and CREATED AT without them",
                .args = Cmd({"cluster", "get", "events", "cluster-2"}),
                .out = "+-----------+--------+-------------+---------+---------------------+--------+---------+\n"
                       "|    ID     |  NAME  | ENVIRONMENT | VERSION |     CREATED AT      | HEALTH | STATUS  |\n"
                       "+-----------+--------+-------------+---------+---------------------+--------+---------+\n"
                       "| cluster-1 | events | PRODUCTION  |    23.8 | 2023-11-14 22:13:20 | ALIVE  | RUNNING |\n"
                       "| cluster-2 | bare   | PRODUCTION  |         |                     | ALIVE  | RUNNING |\n"
                       "+-----------+--------+-------------+---------+---------------------+--------+---------+\n\n",
                .check_calls = false},
               {.name = "list asks for one page of --limit in the profile's folder",
                .args = Cmd({"cluster", "list", "--limit", "5"}),
                .out_contains = "| cluster-1 | events |",
                .calls = {{"ClusterService/List", R"({"folder_id":"folder-1","page_size":"5"})"}}},
               {.name = "the aliases reach the same leaves",
                .args = Cmd({"clusters", "list"}),
                .out_contains = "| cluster-2 | bare   |",
                .check_calls = false},
               {.name = "create takes at most one name",
                .args = Cmd({"cluster", "create", "a", "b"}),
                .exit_code = 1,
                .calls = {}},
               {.name = "restore takes no argument",
                .args = Cmd({"cluster", "restore", "x"}),
                .exit_code = 1,
                .calls = {}},
               {.name = "list-backups: one page",
                .args = Cmd({"cluster", "list-backups", "events", "--limit", "3"}),
                .out_contains = "| ID | CREATED AT | SOURCE CLUSTER ID | STARTED AT | SHARD NAMES | SIZE | TYPE |",
                .check_calls = false},
           });
  // Shortened: no default or effective settings, so the Kafka password of
  // the effective settings is not printed; --full prints it on standard
  // output, and the trace log's copy of the result has it masked.
  auto shortened = RunCase(*cloud_, {.args = Cmd({"cluster", "get", "events", "--format", "json"})});
  // The whole output is streamed into the failure message, as a bare position from find would say
  // nothing about what was printed. The table's first case already shows that user_config is
  // there, so an empty output would not go unnoticed as a correct short form.
  EXPECT_EQ(shortened.out.find("default_config"), std::string::npos) << shortened.out;
  EXPECT_EQ(shortened.out.find("effective_config"), std::string::npos) << shortened.out;
  // The debug variable turns the trace log on for this run, and the listed secret is the text that
  // must stay out of it. The run needs both, as without the log there would be no copy of the
  // result to look at.
  auto full = RunCase(*cloud_, {.args = Cmd({"cluster", "get", "events", "--full", "--format", "json"}),
                                .env = {{"ORU_CLI_DEBUG", "1"}},
                                .secrets = {{"the Kafka password", "kafka-secret-7"}}});
  EXPECT_EQ(full.exit_code, 0) << full.err;
  // Standard output must hold the password here, the reverse of the short form: the user asked for
  // the full settings and gets them unmasked. Only the log's copy is masked, so masking must not
  // be moved to where both share the value.
  EXPECT_NE(full.out.find("kafka-secret-7"), std::string::npos) << full.out;
}

// Covers how create turns flags into one nested request, and how restore differs from it. Requests
// are compared whole, so defaults appear in them too: with no disk flag each of the two disk sizes
// is 10737418240, which is 10 times 1024 to the third, and without --environment the value is
// PRODUCTION.
TEST_F(ClickhouseTest, ClusterCreateAndRestore) {
  // The first three cases fail while the flags are checked, before a call is made; the type in the
  // message is lower-cased, so Type_Unspecified comes back as 'type_unspecified'. A move factor is
  // dropped unless --cloud-storage itself was given, even as false. A switch that is plain false
  // adds no key to the expected JSON, which is why the c2 request shows the move factor and
  // nothing for the switch.
  RunCases(
      *cloud_,
      {
          {.name = "create: a host without a type",
           .args = Cmd({"cluster", "create", "c1", "--network-id", "network-1", "--host", "zone-id=zone-a"}),
           .exit_code = 1,
           .err_contains = "unknown host type: ''",
           .calls = {}},
          {.name = "create: the unspecified host type in any case",
           .args = Cmd({"cluster", "create", "c1", "--network-id", "network-1", "--host",
                        "zone-id=zone-a,type=Type_Unspecified"}),
           .exit_code = 1,
           .err_contains = "unknown host type: 'type_unspecified'",
           .calls = {}},
          {.name = "create: at most one password flag",
           .args = Cmd({"cluster", "create", "c1", "--network-id", "network-1", "--admin-password", "pw-1",
                        "--generate-admin-password"}),
           .exit_code = 1,
           .err_contains = "maximum one of",
           .calls = {}},
          {.name = "create: hosts, users, databases, the defaults; the move factor without --cloud-storage is dropped",
           .args = Cmd({"cluster", "create", "c1", "--network-name", "db-net", "--environment", "Prestable", "--host",
                        "zone-id=zone-a,type=clickhouse", "--host",
                        "zone-id=zone-b,type=Zookeeper,subnet-name=db-subnet", "--user", "name=u1,password=user-pw-1",
                        "--user", "name=u2,password=user-pw-2", "--database", "name=d1", "--shard-name", "s1",
                        "--admin-password", "admin-pw-9", "--cloud-storage-move-factor", "0.5", "--async"}),
           .out_contains = "id: ",
           .calls = {{"NetworkService/List", ""},
                     {"SubnetService/List", ""},
                     {"ClusterService/Create",
                      R"({"folder_id":"folder-1","name":"c1","environment":"PRESTABLE","config_spec":{)"
                      R"("clickhouse":{"resources":{"disk_size":"10737418240"}},)"
                      R"("zookeeper":{"resources":{"disk_size":"10737418240"}},"access":{},)"
                      R"("admin_password":"admin-pw-9"},"database_specs":[{"name":"d1"}],)"
                      R"("user_specs":[{"name":"u1","password":"user-pw-1"},{"name":"u2","password":"user-pw-2"}],)"
                      R"("host_specs":[{"zone_id":"zone-a","type":"CLICKHOUSE"},)"
                      R"({"zone_id":"zone-b","type":"ZOOKEEPER","subnet_id":"subnet-1"}],)"
                      R"("network_id":"network-1","shard_name":"s1"})"}},
           .env = {{"ORU_CLI_DEBUG", "1"}},
           .secrets = {{"a user password", "user-pw-1"}, {"the admin password", "admin-pw-9"}}},
          {.name = "create: --cloud-storage=false sends the switch and the move factor",
           .args = Cmd({"cluster", "create", "c2", "--network-id", "network-1", "--cloud-storage=false",
                        "--cloud-storage-move-factor", "0.5", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Create",
                      R"({"folder_id":"folder-1","name":"c2","environment":"PRODUCTION","config_spec":{)"
                      R"("clickhouse":{"resources":{"disk_size":"10737418240"}},)"
                      R"("zookeeper":{"resources":{"disk_size":"10737418240"}},"access":{},)"
                      R"("cloud_storage":{"move_factor":0.5}},"network_id":"network-1"})"}}},
          {.name = "create: --cloud-storage= is the switch given false; an empty keeper switch sends none",
           .args = Cmd({"cluster", "create", "c3", "--network-id", "network-1", "--cloud-storage=",
                        "--cloud-storage-data-cache", "--embedded-keeper=", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Create",
                      R"({"folder_id":"folder-1","name":"c3","environment":"PRODUCTION","config_spec":{)"
                      R"("clickhouse":{"resources":{"disk_size":"10737418240"}},)"
                      R"("zookeeper":{"resources":{"disk_size":"10737418240"}},"access":{},)"
                      R"("cloud_storage":{"data_cache_enabled":true}},"network_id":"network-1"})"}}},
      });
  // Restore: the first backup restored, the others additional; no network;
  // the folder only from --folder-id; disks of 0.
  RunCase(*cloud_, {.args = {"managed-clickhouse", "cluster", "restore", "--backup-id", "b1,b2", "--backup-id", "b3",
                             "--name", "r1", "--folder-id", "folder-2", "--async"}});
  // Repeated and comma-separated ids make one list: "b1,b2" and "b3" give b1, b2, b3. The first
  // becomes backup_id and the rest follow in order as additional ids. The arguments were written
  // out without Cmd because the folder must be folder-2 here. The empty resources blocks are what
  // a disk size of 0 looks like in text form, where create would show its default of 10 GiB.
  EXPECT_EQ(Sent("ClusterService/Restore"),
            "backup_id: \"b1\" name: \"r1\" environment: PRODUCTION config_spec { clickhouse { resources { } } "
            "zookeeper { resources { } } access { } } folder_id: \"folder-2\" additional_backup_ids: \"b2\" "
            "additional_backup_ids: \"b3\"");
}

// Follows two passwords that no flag spells out, one made by the command and one read from
// standard input. Both runs turn the debug log on, because that is where a copy could slip out
// unnoticed.
TEST_F(ClickhouseTest, PasswordsGeneratedAndRead) {
  // Generated: the line on standard output; the trace log and standard
  // error never see the password.
  auto generated = RunCase(*cloud_, {.args = Cmd({"cluster", "create", "c3", "--network-id", "network-1",
                                                  "--generate-admin-password", "--async"}),
                                     .env = {{"ORU_CLI_DEBUG", "1"}}});
  // Fatal on failure, as the lines below cut the password out of this output and would report
  // nonsense after a failed command.
  ASSERT_EQ(generated.exit_code, 0) << generated.err;
  // Searching backwards from position 0 can match at the very start and nowhere else, so this is a
  // starts-with test. It has to hold before the fixed offset below is used.
  ASSERT_EQ(generated.out.rfind("Password: ", 0), 0u) << generated.out;
  // "Password: " is 10 characters long, so the password starts at index 10 and runs up to the line
  // break. With the break at index 30, for example, the length is 30 - 10 = 20. The operation
  // printed after that line stays out of the value.
  const std::string password = generated.out.substr(10, generated.out.find('\n') - 10);
  EXPECT_GE(password.size(), 14u);
  // The closing quote is part of the search, so a longer password that merely starts with the
  // printed one would not match. The text form escapes quotes and backslashes, so the comparison
  // relies on a generated password that has neither.
  EXPECT_NE(Sent("ClusterService/Create").find("admin_password: \"" + password + "\""), std::string::npos);
  // The value is not known until the command has run, so it cannot be named among the run's
  // secrets as the piped password below is. Its absence from standard error is checked by hand
  // instead.
  EXPECT_EQ(generated.err.find(password), std::string::npos);
  // Read: the prompt on standard output, one line from the pipe.
  cloud_->ClearCalls();
  // Sent accepts exactly one recorded Create, so the record was emptied after the first half of
  // the test. This run gets its password from the piped text, with the line break that ends the
  // line.
  auto read = RunCase(*cloud_, {.args = Cmd({"cluster", "create", "c4", "--network-id", "network-1",
                                             "--read-admin-password", "--async"}),
                                .stdin_text = "piped-pw-5\n",
                                .env = {{"ORU_CLI_DEBUG", "1"}},
                                .secrets = {{"the piped password", "piped-pw-5"}}});
  ASSERT_EQ(read.exit_code, 0) << read.err;
  // The prompt must come first, ahead of the operation the command prints. Since it goes to
  // standard output, a script that reads the operation has to skip this line.
  EXPECT_EQ(read.out.rfind("Please, enter a password:\n", 0), 0u) << read.out;
  // The quote right after the last character shows that the line break was stripped and did not
  // become part of the password.
  EXPECT_NE(Sent("ClusterService/Create").find("admin_password: \"piped-pw-5\""), std::string::npos);
}

// An update request has two halves that must agree: the mask names the fields to change and the
// spec holds their values. Paths are written in camel case and sorted, whatever the order of the
// flags: the cache's maximum size comes before the merge preference in the mask although its flag
// is given after it. A field that is named in the mask but absent from the spec is how an optional
// setting is handed over as unset.
TEST_F(ClickhouseTest, ClusterUpdate) {
  // Most cases pass --id, which needs no lookup, so their lists can hold the update call alone.
  // The spec carries an empty access block in every cluster update request here, but not in those
  // of update-config. The cache size 2KB is sent as 2048, so the units count in steps of 1024.
  // Errors about --set hide the key as well, since the text after that flag may hold a password;
  // the user settings in a later test print theirs openly.
  RunCases(
      *cloud_,
      {
          {.name = "no flag: nothing to update, nothing looked up",
           .args = Cmd({"cluster", "update", "events"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "the version alone: the spec holds it and an empty access",
           .args = Cmd({"cluster", "update", "--id", "cluster-1", "--version", "24.3", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Update", R"({"cluster_id":"cluster-1","update_mask":"configSpec.version",)"
                                               R"("config_spec":{"version":"24.3","access":{}}})"}}},
          {.name = "a move factor alone: its own path, the switch left false",
           .args = Cmd({"cluster", "update", "--id", "cluster-1", "--cloud-storage-move-factor", "0.25", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Update",
                      R"({"cluster_id":"cluster-1","update_mask":"configSpec.cloudStorage.moveFactor",)"
                      R"("config_spec":{"access":{},"cloud_storage":{"move_factor":0.25}}})"}}},
          // An optional switch or size given empty names its path and leaves
          // its field unset; given false it sends false; bare it is true.
          {.name = "optional switches and the cache size given empty",
           .args = Cmd({"cluster", "update", "--id", "cluster-1", "--cloud-storage-data-cache=",
                        "--cloud-storage-prefer-not-to-merge=", "--cloud-storage-data-cache-max-size=",
                        "--enable-sql-user-management=", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Update",
                      R"({"cluster_id":"cluster-1","update_mask":"configSpec.cloudStorage.dataCacheEnabled,)"
                      R"(configSpec.cloudStorage.dataCacheMaxSize,configSpec.cloudStorage.preferNotToMerge,)"
                      R"(configSpec.sqlUserManagement","config_spec":{"access":{},"cloud_storage":{}}})"}}},
          {.name = "optional switches given false or bare, the cache size with a unit",
           .args = Cmd({"cluster", "update", "--id", "cluster-1", "--cloud-storage-data-cache=false",
                        "--cloud-storage-prefer-not-to-merge", "--cloud-storage-data-cache-max-size=2KB",
                        "--enable-sql-database-management=false", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Update",
                      R"({"cluster_id":"cluster-1","update_mask":"configSpec.cloudStorage.dataCacheEnabled,)"
                      R"(configSpec.cloudStorage.dataCacheMaxSize,configSpec.cloudStorage.preferNotToMerge,)"
                      R"(configSpec.sqlDatabaseManagement","config_spec":{"access":{},"cloud_storage":{)"
                      R"("data_cache_enabled":false,"data_cache_max_size":"2048","prefer_not_to_merge":true},)"
                      R"("sql_database_management":false}})"}}},
          {.name = "a cache size that is no byte size",
           .args = Cmd({"cluster", "update", "--id", "cluster-1", "--cloud-storage-data-cache-max-size=abc"}),
           .exit_code = 1,
           .err_contains = "invalid argument \"abc\" for \"--cloud-storage-data-cache-max-size\" flag: invalid byte "
                           "size: \"abc\"\nExpect byte size as number with a unit suffix, example: 640KB\nError: "
                           "cannot parse \"abc\" as a byte size: invalid syntax\n",
           .calls = {}},
          {.name = "a hexadecimal move factor needs its binary exponent",
           .args = Cmd({"cluster", "update", "--id", "cluster-1", "--cloud-storage-move-factor", "0x10"}),
           .exit_code = 1,
           .err_contains = "invalid argument \"0x10\" for \"--cloud-storage-move-factor\" flag: cannot parse "
                           "\"0x10\" as a number: invalid syntax",
           .calls = {}},
          {.name = "the three password flags are one path; the read password is sent",
           .args = Cmd({"cluster", "update", "--id", "cluster-1", "--read-admin-password", "--async"}),
           .stdin_text = "new-admin-pw\n",
           .out_contains = "id: ",
           .calls = {{"ClusterService/Update", R"({"cluster_id":"cluster-1","update_mask":"configSpec.adminPassword",)"
                                               R"("config_spec":{"access":{},"admin_password":"new-admin-pw"}})"}},
           .secrets = {{"the new admin password", "new-admin-pw"}}},
          // Given as false a password switch reads and generates nothing, so it
          // names no path; the rule still counts it.
          {.name = "the generate switch given as false beside a version",
           .args = Cmd({"cluster", "update", "--id", "cluster-1", "--generate-admin-password=false", "--version",
                        "24.3", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Update",
                      R"({"cluster_id":"cluster-1","update_mask":"configSpec.version",)"
                      R"("config_spec":{"version":"24.3","access":{}}})"}}},
          {.name = "the read switch given as false alone",
           .args = Cmd({"cluster", "update", "--id", "cluster-1", "--read-admin-password=false"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "two password flags fail after the cluster is resolved, nothing sent",
           .args = Cmd({"cluster", "update", "events", "--admin-password", "p", "--generate-admin-password"}),
           .exit_code = 1,
           .err_contains = "maximum one of",
           .check_calls = false},
          {.name = "a window day without a type is refused, not a cleared window",
           .args = Cmd({"cluster", "update", "--id", "cluster-1", "--maintenance-window", "day=mon,hour=3"}),
           .exit_code = 1,
           .err_contains = "ERROR: a maintenance window given a day or an hour needs type=weekly\n",
           .calls = {}},
          {.name = "a weekly window with hour 0",
           .args =
               Cmd({"cluster", "update", "--id", "cluster-1", "--maintenance-window", "type=weekly,day=mon,hour=0"}),
           .exit_code = 1,
           .err_contains = "Weekly hour need to be between 1 and 24 but used 0",
           .calls = {}},
          {.name = "update-config: the keys under the settings path, sorted",
           .args = Cmd({"cluster", "update-config", "--id", "cluster-1", "--set",
                        "timezone=Europe/Paris,merge_tree.parts_to_throw_insert=300", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Update",
                      R"({"cluster_id":"cluster-1","update_mask":)"
                      R"("configSpec.clickhouse.config.mergeTree.partsToThrowInsert,)"
                      R"(configSpec.clickhouse.config.timezone","config_spec":{"clickhouse":{"config":{)"
                      R"("merge_tree":{"parts_to_throw_insert":"300"},"timezone":"Europe/Paris"}}}})"}}},
          {.name = "update-config: a key in two occurrences, hidden as --set may carry a password",
           .args = Cmd({"cluster", "update-config", "--id", "cluster-1", "--set", "log_level=TRACE", "--set",
                        "log_level=DEBUG"}),
           .exit_code = 1,
           .err_contains = "Duplicate config key: \"*** hidden ***\"",
           .calls = {}},
          {.name = "update-config without --set",
           .args = Cmd({"cluster", "update-config", "--id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "update-config: a password setting stays out of the debug log",
           .args = Cmd({"cluster", "update-config", "--id", "cluster-1", "--set", "kafka.sasl_password=kafka-new-3",
                        "--async"}),
           .out_contains = "id: ",
           .check_calls = false,
           .env = {{"ORU_CLI_DEBUG", "1"}},
           .secrets = {{"the new Kafka password", "kafka-new-3"}}},
          {.name = "reschedule-maintenance: the type and a time two hours on",
           .args = Cmd({"cluster", "reschedule-maintenance", "--id", "cluster-1", "--reschedule-type",
                        "next-available-window", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/RescheduleMaintenance",
                      R"({"cluster_id":"cluster-1","reschedule_type":"NEXT_AVAILABLE_WINDOW"})"}}},
      });
}

// Takes one cluster through the commands that act on it as a whole. All runs but the last are
// asynchronous and print the operation, hence the "id: " they look for. The delete case comes last
// because it removes both clusters that SetUp stored, and the cases before it still need
// cluster-1.
TEST_F(ClickhouseTest, ClusterLifecycle) {
  // A cluster given by name costs a List and a Get before the real call, and one given by --id
  // goes straight to it. A single resource flag for ZooKeeper makes the command send the whole
  // block, filling in s2.micro and 10737418240 bytes for the two that were not given. Labels are
  // replaced as a map, so the cluster is read first; it has none here, and the result is just
  // team=ads.
  RunCases(
      *cloud_,
      {
          {.name = "add-zookeeper without a resource flag sends no resources; the hosts are ZooKeeper hosts",
           .args = Cmd({"cluster", "add-zookeeper", "events", "--host", "zone-id=zone-a,subnet-name=db-subnet",
                        "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/List", ""},
                     {"ClusterService/Get", ""},
                     {"SubnetService/List", ""},
                     {"ClusterService/AddZookeeper",
                      R"({"cluster_id":"cluster-1","host_specs":[{"zone_id":"zone-a","type":"ZOOKEEPER",)"
                      R"("subnet_id":"subnet-1"}]})"}}},
          {.name = "add-zookeeper with one resource flag sends all three",
           .args = Cmd({"cluster", "add-zookeeper", "--id", "cluster-1", "--disk-type", "network-hdd", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/AddZookeeper",
                      R"({"cluster_id":"cluster-1","resources":{"resource_preset_id":"s2.micro",)"
                      R"("disk_size":"10737418240","disk_type_id":"network-hdd"}})"}}},
          {.name = "add-zookeeper: no type key",
           .args = Cmd({"cluster", "add-zookeeper", "--id", "cluster-1", "--host", "type=clickhouse"}),
           .exit_code = 1,
           .calls = {}},
          {.name = "move to a folder by id",
           .args = Cmd({"cluster", "move", "--id", "cluster-1", "--destination-folder-id", "folder-2", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Move", R"({"cluster_id":"cluster-1","destination_folder_id":"folder-2"})"}}},
          {.name = "start and stop",
           .args = Cmd({"cluster", "stop", "--id", "cluster-1", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Stop", R"({"cluster_id":"cluster-1"})"}}},
          {.name = "backup",
           .args = Cmd({"cluster", "backup", "--id", "cluster-1", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Backup", R"({"cluster_id":"cluster-1"})"}}},
          {.name = "add-labels reads the cluster and writes the whole map",
           .args = Cmd({"cluster", "add-labels", "--id", "cluster-1", "--labels", "team=ads", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-1"})"},
                     {"ClusterService/Update",
                      R"({"cluster_id":"cluster-1","update_mask":"labels","labels":{"team":"ads"}})"}}},
          {.name = "delete of two announces each as typed",
           .args = Cmd({"cluster", "delete", "cluster-2", "cluster-1"}),
           .err_contains = "'cluster-2' is deleting\n",
           .check_calls = false},
      });
}

// Seeds a log stream of two records and compares the printed lines character by character, then
// checks the flags that shape the stream.
TEST_F(ClickhouseTest, Logs) {
  // The first record fills every column and the second leaves most out, so the two show both ends
  // of the line format. 1684310950 seconds is 2023-05-17 08:09:10 in UTC, and 123000000
  // nanoseconds print as .123. The second record has no nanoseconds and prints .000, and its
  // missing thread, query and severity leave empty brackets rather than shifting the line.
  cloud_->Logs().Seed(CH "ClusterService.StreamLogs", "cluster-1",
                      {{.seconds = 1684310950,
                        .nanos = 123000000,
                        .columns = {{"hostname", "rc1a-abc.cluster-1.db.internal"},
                                    {"thread", "42"},
                                    {"query_id", "q1"},
                                    {"severity", "Information"},
                                    {"component", "executeQuery"},
                                    {"message", "Read 1 rows"}}},
                       {.seconds = 1684310951, .columns = {{"hostname", "host-2"}, {"message", "ready"}}}});
  // Run on its own, outside a table, because the request is examined as text afterwards. The
  // output is of no interest here; the table below covers it.
  RunCase(*cloud_, {.args = Cmd({"cluster", "list-logs", "--id", "cluster-1", "--limit", "1"})});
  auto calls = cloud_->Calls("/" CH "ClusterService/StreamLogs");
  // Must stop the test on failure, as the next line reads the first element. It also shows that a
  // limit of 1 is served by a single stream.
  ASSERT_EQ(calls.size(), 1u);
  // No flag chose a service, so this is the default the command fills in. The check looks for that
  // one field and leaves the rest of the request open.
  EXPECT_NE(calls[0].request().ShortDebugString().find("service_type: CLICKHOUSE"), std::string::npos);
  // The host is cut at its first dot, so rc1a-abc.cluster-1.db.internal prints as rc1a-abc, and a
  // name without a dot stays whole. In another format the record is printed with its columns under
  // their own keys, so the thread appears as a quoted string. The pair --follow and --until is
  // refused by the command itself and does not depend on the seeded records.
  RunCases(*cloud_,
           {
               {.name = "one line per record, the host's first label",
                .args = Cmd({"cluster", "list-logs", "--id", "cluster-1"}),
                .out = "rc1a-abc: 2023-05-17 08:09:10.123+00 [ 42 ] {q1} <Information> executeQuery: Read 1 rows\n"
                       "host-2: 2023-05-17 08:09:11.000+00 [  ] {} <> : ready\n",
                .check_calls = false},
               {.name = "other formats print the record",
                .args = Cmd({"cluster", "list-logs", "--id", "cluster-1", "--limit", "1", "--format", "json"}),
                .out_contains = "\"thread\": \"42\"",
                .check_calls = false},
               {.name = "--follow with --until fails before a stream opens",
                .args = Cmd({"cluster", "list-logs", "--id", "cluster-1", "--follow", "--until", "1h"}),
                .exit_code = 1,
                .err_contains = "flags 'until' and 'follow' are exclusive and cannot be set together",
                .check_calls = false},
           });
}

// The commands take several hosts at once and are expected to send them in one request, in the
// order they were typed, and not in one call per host.
TEST_F(ClickhouseTest, Hosts) {
  // A new message in every turn keeps fields from one host from leaking into the next. The hosts
  // are filed under the cluster and differ by name, which is also how the commands address them.
  for (const char* name : {"h1", "h2", "h3"}) {
    ch::Host host;
    host.set_name(name);
    host.set_cluster_id("cluster-1");
    host.set_type(ch::Host::CLICKHOUSE);
    cloud_->Parts().Put("cluster-1", host);
  }
  // An update repeats the mask and the value for each host, so h1 and h2 both get assignPublicIp
  // with false. That false has to be visible in the request, as does copy_schema, unlike plain
  // switches elsewhere that vanish when false. Leaving --assign-public-ip out is a different thing
  // from giving it as false: it ends in an error before any call. With --cluster-name there is a
  // single List and no Get.
  RunCases(
      *cloud_,
      {
          {.name = "add: two hosts, their types in order, the subnet looked up, copy_schema always sent",
           .args = Cmd({"hosts", "add", "--cluster-name", "events", "--host", "zone-id=z1,type=clickhouse", "--host",
                        "zone-id=z2,type=zookeeper,subnet-name=db-subnet,shard-name=shard1", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/List", ""},
                     {"SubnetService/List", ""},
                     {"ClusterService/AddHosts",
                      R"({"cluster_id":"cluster-1","host_specs":[{"zone_id":"z1","type":"CLICKHOUSE"},)"
                      R"({"zone_id":"z2","type":"ZOOKEEPER","subnet_id":"subnet-1","shard_name":"shard1"}],)"
                      R"("copy_schema":false})"}}},
          {.name = "add: both subnet keys",
           .args = Cmd({"hosts", "add", "--cluster-id", "cluster-1", "--host",
                        "type=clickhouse,subnet-id=subnet-1,subnet-name=db-subnet"}),
           .exit_code = 1,
           .err_contains = "only one of --subnet-id or --subnet-name should be passed",
           .calls = {}},
          {.name = "update without --assign-public-ip: nothing to update",
           .args = Cmd({"hosts", "update", "h1", "h2", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "update: one value and mask for every named host",
           .args = Cmd({"hosts", "update", "h1", "h2", "--cluster-id", "cluster-1", "--assign-public-ip=false",
                        "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/UpdateHosts",
                      R"({"cluster_id":"cluster-1","update_host_specs":[{"host_name":"h1",)"
                      R"("update_mask":"assignPublicIp","assign_public_ip":false},{"host_name":"h2",)"
                      R"("update_mask":"assignPublicIp","assign_public_ip":false}]})"}}},
          {.name = "delete: every name in one request",
           .args = Cmd({"hosts", "delete", "h1", "h2", "h3", "--cluster-id", "cluster-1", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/DeleteHosts", R"({"cluster_id":"cluster-1","host_names":["h1","h2","h3"]})"}}},
          {.name = "restart: every name in one request",
           .args = Cmd({"host", "restart", "h1", "--cluster-id", "cluster-1", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/RestartHosts", R"({"cluster_id":"cluster-1","host_names":["h1"]})"}}},
          {.name = "delete needs a name",
           .args = Cmd({"hosts", "delete", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .calls = {}},
      });
}

// The table builds up its own data, so the order of the cases counts. The add case creates shard2
// with weight 3 and the list case then prints that 3, so the list must run before the update that
// sets the weight to 5. In the same way the shard group is created before the groups are listed.
TEST_F(ClickhouseTest, ShardsAndGroups) {
  // The disk size flag counts in GiB: 20 is sent as 20 * 1073741824 = 21474836480 bytes, and the
  // table turns it back into 20.0 GB. Hosts of a new shard get the type CLICKHOUSE without being
  // asked for it, and a type key is refused. The settings of a shard sit under the same
  // clickhouse.config path as those of a cluster, so max_connections becomes
  // configSpec.clickhouse.config.maxConnections.
  RunCases(
      *cloud_,
      {
          {.name = "shards add: ClickHouse hosts, a weight, the ClickHouse part always sent",
           .args = Cmd({"shards", "add", "shard2", "--cluster-id", "cluster-1", "--host", "zone-id=z1", "--weight",
                        "3", "--clickhouse-disk-size", "20", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/AddShard",
                      R"({"cluster_id":"cluster-1","shard_name":"shard2","config_spec":{"clickhouse":{)"
                      R"("resources":{"disk_size":"21474836480"},"weight":"3"}},)"
                      R"("host_specs":[{"zone_id":"z1","type":"CLICKHOUSE"}],"copy_schema":false})"}}},
          {.name = "shards add: no type key",
           .args = Cmd({"shards", "add", "shard3", "--cluster-id", "cluster-1", "--host", "type=zookeeper"}),
           .exit_code = 1,
           .calls = {}},
          {.name = "shards list: the shard's table",
           .args = Cmd({"shards", "list", "--cluster-id", "cluster-1"}),
           .out_contains = "| shard2 | cluster-1  |      3 |                    |              | 20.0 GB   |",
           .check_calls = false},
          {.name = "shards update: the weight's path",
           .args = Cmd({"shards", "update", "shard2", "--cluster-id", "cluster-1", "--weight", "5", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/UpdateShard",
                      R"({"cluster_id":"cluster-1","shard_name":"shard2",)"
                      R"("update_mask":"configSpec.clickhouse.weight","config_spec":{"clickhouse":{"weight":"5"}}})"}}},
          {.name = "shards update-config: the keys under the shard's settings",
           .args = Cmd({"shards", "update-config", "shard2", "--cluster-id", "cluster-1", "--set",
                        "max_connections=100", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/UpdateShard",
                      R"({"cluster_id":"cluster-1","shard_name":"shard2",)"
                      R"("update_mask":"configSpec.clickhouse.config.maxConnections",)"
                      R"("config_spec":{"clickhouse":{"config":{"max_connections":"100"}}}})"}}},
          {.name = "shards update-config without --set",
           .args = Cmd({"shards", "update-config", "shard2", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "shard-groups create and the table",
           .args = Cmd({"shard-groups", "create", "g1", "--cluster-id", "cluster-1", "--shards", "shard1,shard2",
                        "--description", "hot"}),
           .out_contains = "shard_names:",
           .check_calls = false},
          {.name = "shard-groups list prints SHARD_NAMES as written",
           .args = Cmd({"shard-group", "list", "--cluster-id", "cluster-1"}),
           .out_contains = "| NAME | CLUSTER ID |  SHARD NAMES   |",
           .check_calls = false},
      });
}

// Shards, shard groups, models and format schemas are named by positional
// names or by --name: a shard's naming errors are plain and come first, a
// model's or schema's conflict is a user error and an empty name is sent.
TEST_F(ClickhouseTest, PartsNamedByFlag) {
  // The list holds C string literals, so each turn makes a temporary std::string that the
  // reference keeps alive for the whole body. Both shards are needed: one case reads the two
  // together, and a later one deletes shard2.
  for (const std::string& name : {"shard1", "shard2"}) {
    ch::Shard shard;
    shard.set_name(name);
    shard.set_cluster_id("cluster-1");
    cloud_->Parts().Put("cluster-1", shard);
  }
  // One model is stored, but no shard group and no format schema. That is why the delete of g1 and
  // the delete of f1 below expect exit code 1 while their requests are still expected to have been
  // sent.
  ch::MlModel model;
  model.set_name("m1");
  model.set_cluster_id("cluster-1");
  cloud_->Parts().Put("cluster-1", model);
  // Shared by the shard cases, which must fail with the same words whatever the command. The shard
  // group has its own wording and spells it out in its case.
  const std::string conflict = "shard name argument conflict, specified as positional argument and --name flag";
  // What counts for a shard is whether a positional argument was given, not whether it holds text:
  // an empty one beside --name wins, and the request goes out with no name in it. For a model an
  // empty --name beside a positional name is no conflict. The naming error has to come before
  // other complaints, so the update-config and group update cases leave out --set and the update
  // flags on purpose and still expect the conflict.
  RunCases(
      *cloud_,
      {
          {.name = "shards get by --name",
           .args = Cmd({"shards", "get", "--cluster-id", "cluster-1", "--name", "shard1"}),
           .out_contains = "name: shard1",
           .calls = {{"ClusterService/GetShard", R"({"cluster_id":"cluster-1","shard_name":"shard1"})"}}},
          {.name = "shards get of two names: a list",
           .args = Cmd({"shards", "get", "shard1", "shard2", "--cluster-id", "cluster-1"}),
           .out_contains = "| shard2 | cluster-1  |",
           .check_calls = false},
          {.name = "shards get: a name both ways",
           .args = Cmd({"shards", "get", "shard1", "--cluster-id", "cluster-1", "--name", "shard1"}),
           .exit_code = 1,
           .err_contains = conflict,
           .calls = {}},
          {.name = "shards get: an empty argument beside --name is the name asked for",
           .args = Cmd({"shards", "get", "", "--cluster-id", "cluster-1", "--name", "shard1"}),
           .exit_code = 1,
           .calls = {{"ClusterService/GetShard", R"({"cluster_id":"cluster-1"})"}}},
          {.name = "shard-groups delete: an empty argument beside --name is the name deleted",
           .args = Cmd({"shard-groups", "delete", "", "--cluster-id", "cluster-1", "--name", "g1", "--async"}),
           .exit_code = 1,
           .calls = {{"ClusterService/DeleteShardGroup", R"({"cluster_id":"cluster-1"})"}}},
          {.name = "shards get: no name",
           .args = Cmd({"shards", "get", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "missing parameter shard name",
           .calls = {}},
          {.name = "shards update-config: the name is checked before the settings",
           .args = Cmd({"shards", "update-config", "shard1", "--cluster-id", "cluster-1", "--name", "shard1"}),
           .exit_code = 1,
           .err_contains = conflict,
           .calls = {}},
          {.name = "shards update-config by --name",
           .args = Cmd({"shards", "update-config", "--name", "shard1", "--cluster-id", "cluster-1", "--set",
                        "max_connections=10", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/UpdateShard",
                      R"({"cluster_id":"cluster-1","shard_name":"shard1",)"
                      R"("update_mask":"configSpec.clickhouse.config.maxConnections",)"
                      R"("config_spec":{"clickhouse":{"config":{"max_connections":"10"}}}})"}}},
          {.name = "shards delete by --name",
           .args = Cmd({"shards", "delete", "--name", "shard2", "--cluster-id", "cluster-1", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/DeleteShard", R"({"cluster_id":"cluster-1","shard_name":"shard2"})"}}},
          {.name = "shards add takes at most one name",
           .args = Cmd({"shards", "add", "s3", "s4", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .calls = {}},
          {.name = "shard-groups create: no name",
           .args = Cmd({"shard-groups", "create", "--cluster-id", "cluster-1", "--shards", "shard1"}),
           .exit_code = 1,
           .err_contains = "missing parameter shard group name",
           .calls = {}},
          {.name = "shard-groups update: a name both ways, before the mask",
           .args = Cmd({"shard-groups", "update", "g1", "--name", "g1", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "shard group name argument conflict, specified as positional argument and --name flag",
           .calls = {}},
          {.name = "shard-groups create by --name",
           .args = Cmd({"shard-groups", "create", "--name", "g2", "--cluster-id", "cluster-1", "--shards",
                        "shard1", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/CreateShardGroup",
                      R"({"cluster_id":"cluster-1","shard_group_name":"g2","shard_names":["shard1"]})"}}},
          {.name = "ml-model get: an empty --name beside the name",
           .args = Cmd({"ml-model", "get", "m1", "--name", "", "--cluster-id", "cluster-1"}),
           .out_contains = "name: m1",
           .calls = {{"MlModelService/Get", R"({"cluster_id":"cluster-1","ml_model_name":"m1"})"}}},
          {.name = "ml-model update by --name",
           .args = Cmd({"ml-model", "update", "--name", "m1", "--uri", "https://models/m2", "--cluster-id",
                        "cluster-1", "--async"}),
           .out_contains = "id: ",
           .calls = {{"MlModelService/Update", R"({"cluster_id":"cluster-1","ml_model_name":"m1",)"
                                               R"("update_mask":"uri","uri":"https://models/m2"})"}}},
          {.name = "format-schema get without a name sends an empty one",
           .args = Cmd({"format-schema", "get", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .calls = {{"FormatSchemaService/Get", R"({"cluster_id":"cluster-1"})"}}},
          {.name = "format-schema delete by --name",
           .args = Cmd({"format-schema", "delete", "--name", "f1", "--cluster-id", "cluster-1", "--async"}),
           .exit_code = 1,
           .calls = {{"FormatSchemaService/Delete", R"({"cluster_id":"cluster-1","format_schema_name":"f1"})"}}},
      });
}

// Seeds a version and a backup of its own on top of what SetUp stored, then goes through the
// smaller subgroups. The user list case runs before the grant case, so it sees the two permissions
// from SetUp and not the third one that is granted afterwards.
TEST_F(ClickhouseTest, DatabasesUsersAndCatalogues) {
  ch::Version version;
  version.set_id("23.8");
  version.set_name("23.8 LTS");
  // Two entries, so that the table shows how a list is printed: in brackets with a space between,
  // as [24.3 24.8]. One entry could not show the separator.
  version.add_updatable_to("24.3");
  version.add_updatable_to("24.8");
  // Resources filed under a service are handed over as a unique_ptr, so the local message is
  // copied into a new one that the cloud then owns.
  cloud_->Put(CH "VersionsService", std::make_unique<ch::Version>(version));
  // The folder has to be folder-1, as the backup list asks for the backups of that folder. The
  // version above has no folder, and its list request has none either, although Cmd passes the
  // flag to both commands.
  ch::Backup backup;
  backup.set_id("backup-1");
  backup.set_folder_id("folder-1");
  backup.set_source_cluster_id("cluster-1");
  backup.add_source_shard_names("shard1");
  backup.add_source_shard_names("shard2");
  // 1536 / 1024 = 1.5, which the table prints as 1.5 KB. A size between two whole units shows that
  // one decimal is kept.
  backup.set_size(1536);
  backup.set_type(ch::Backup::MANUAL);
  cloud_->Put(CH "BackupService", std::make_unique<ch::Backup>(backup));
  // Without --limit a list asks for pages of 1000, as the database case shows, and with it the
  // page size is the limit. The user's settings block is sent even when empty. Enum flags accept
  // any case: Protobuf becomes FORMAT_SCHEMA_TYPE_PROTOBUF, and an unknown value is quoted back in
  // lower case, so XML reads 'xml' in the error.
  RunCases(
      *cloud_,
      {
          {.name = "database create",
           .args = Cmd({"database", "create", "d2", "--cluster-id", "cluster-1", "--async"}),
           .out_contains = "id: ",
           .calls = {{"DatabaseService/Create", R"({"cluster_id":"cluster-1","database_spec":{"name":"d2"}})"}}},
          {.name = "database delete needs a name",
           .args = Cmd({"database", "delete", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .calls = {}},
          {.name = "database list",
           .args = Cmd({"databases", "list", "--cluster-id", "cluster-1"}),
           .out_contains = "| clicks | cluster-1  |",
           .calls = {{"DatabaseService/List", R"({"cluster_id":"cluster-1","page_size":"1000"})"}}},
          {.name = "user create: the password is kept out of the debug log",
           .args = Cmd({"user", "create", "bob", "--cluster-id", "cluster-1", "--password", "bob-pw-1",
                        "--permissions", "clicks,views", "--async"}),
           .out_contains = "id: ",
           .calls = {{"UserService/Create",
                      R"({"cluster_id":"cluster-1","user_spec":{"name":"bob","password":"bob-pw-1",)"
                      R"("permissions":[{"database_name":"clicks"},{"database_name":"views"}],"settings":{}}})"}},
           .env = {{"ORU_CLI_DEBUG", "1"}}},
          {.name = "user list: the permissions joined",
           .args = Cmd({"users", "list", "--cluster-id", "cluster-1"}),
           .out_contains = "| alice | clicks, views |",
           .check_calls = false},
          {.name = "user grant-permission",
           .args = Cmd({"user", "grant-permission", "alice", "--cluster-id", "cluster-1", "--database", "logs",
                        "--async"}),
           .out_contains = "id: ",
           .calls = {{"UserService/GrantPermission",
                      R"({"cluster_id":"cluster-1","user_name":"alice","permission":{"database_name":"logs"}})"}}},
          {.name = "version list: the updatable versions in brackets",
           .args = Cmd({"version", "list", "--limit", "3"}),
           .out_contains = "| 23.8 | 23.8 LTS | false      | [24.3 24.8]  |",
           .calls = {{"VersionsService/List", R"({"page_size":"3"})"}}},
          {.name = "backup list: sizes read as people do, shard names joined",
           .args = Cmd({"backup", "list", "--limit", "5"}),
           .out_contains = "| shard1, shard2 | 1.5 KB | MANUAL |",
           .calls = {{"BackupService/List", R"({"folder_id":"folder-1","page_size":"5"})"}}},
          {.name = "ml-model create: the one declared type by default",
           .args = Cmd({"ml-model", "create", "m1", "--cluster-id", "cluster-1", "--uri", "https://models/m1",
                        "--async"}),
           .out_contains = "id: ",
           .calls = {{"MlModelService/Create",
                      R"({"cluster_id":"cluster-1","ml_model_name":"m1","type":"ML_MODEL_TYPE_FELBRIN",)"
                      R"("uri":"https://models/m1"})"}}},
          {.name = "format-schema create: an unknown type, lower-cased",
           .args = Cmd({"format-schema", "create", "f2", "--cluster-id", "cluster-1", "--type", "XML"}),
           .exit_code = 1,
           .err_contains = "unknown format schema type: 'xml'",
           .calls = {}},
          {.name = "format-schema create: the type in any case",
           .args = Cmd({"format-schema", "create", "f1", "--cluster-id", "cluster-1", "--type", "Protobuf", "--uri",
                        "https://schemas/f1", "--async"}),
           .out_contains = "id: ",
           .calls = {{"FormatSchemaService/Create",
                      R"({"cluster_id":"cluster-1","format_schema_name":"f1","type":"FORMAT_SCHEMA_TYPE_PROTOBUF",)"
                      R"("uri":"https://schemas/f1"})"}}},
          {.name = "format-schema update without --uri",
           .args = Cmd({"format-schema", "update", "f1", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
      });
}

// Uses a cluster of its own because the rollup cases are a chain: the list starts with keep, gains
// r1, then loses keep, and finally loses r1. Each step expects the state the last successful one
// left, so these cases cannot be reordered or run one at a time. The failing ones in between send
// no update and leave the list alone.
TEST_F(ClickhouseTest, CompressionAndRollups) {
  // The cluster's settings hold one rollup (the user's, so the effective
  // ones the cloud works out after each update keep it).
  auto events = Cluster("cluster-3", "metrics");
  // Both this pointer and the rollup one lead into the message that events owns. They are used up
  // to the moment the cluster is stored and not after it.
  auto* set = events->mutable_config()->mutable_clickhouse()->mutable_config();
  auto* rollup = set->mutable_user_config()->add_graphite_rollup();
  rollup->set_name("keep");
  rollup->add_patterns()->set_function("avg");
  // A copy, since each part of the settings owns its own messages. The rollup must stand in the
  // effective part as well, because the commands work on the list in force, and here the cloud has
  // not yet worked that part out by itself.
  set->mutable_effective_config()->add_graphite_rollup()->CopyFrom(*rollup);
  // From here on the cloud owns the cluster and events is null, so later changes go through the
  // commands alone.
  cloud_->Put(CH "ClusterService", std::move(events));
  const std::string dir = MakeTempDir();
  // Takes the directory by reference, so the directory string is declared first and stays alive as
  // long as the helper is used. Names must differ within the test, as a second call with the same
  // name would overwrite the first file.
  auto fixture = [&](const std::string& name, const std::string& text) {
    // The stream is a temporary that is destroyed at the end of the statement, which flushes and
    // closes the file. The text is therefore on disk before the path is returned and the command
    // opens it.
    std::ofstream(dir + "/" + name) << text;
    return dir + "/" + name;
  };
  // The pattern passes through two layers of escaping: four backslashes in the C++ literal are two
  // in the YAML text, and one in the value, which is ^a\. in the end. The raw JSON in the cases
  // writes it with two again. The precision is quoted, as JSON for protobuf may give a 64-bit
  // number as a string, and the age of 0 does not appear in the expected request.
  const std::string ok = fixture("ok.yaml",
                                 "name: r1\npatterns:\n  - regexp: \"^a\\\\.\"\n    function: sum\n    retention:\n"
                                 "      - age: 0\n        precision: \"60\"\n");
  // An existing file with no bytes gets its own message, separate from the one for a file that
  // does not exist, which a later case asks for.
  const std::string empty = fixture("empty.yaml", "");
  // The bracket opens a list that never ends, so the text fails as YAML, before any field name is
  // looked at.
  const std::string bad = fixture("bad.yaml", "name: [unclosed\n");
  // Correct YAML, but with a key the message does not have. The error must therefore come from the
  // second stage, where the JSON is read as a GraphiteRollup, and not from the first.
  const std::string unknown = fixture("unknown.yaml", "name: r1\nbogus: 1\n");
  // The braces close after 10 characters, so the stray comma is at column 11, the place the error
  // has to name. The rollup before it is complete and would be accepted on its own, so stopping at
  // the first document without looking further would miss the comma.
  const std::string comma = fixture("comma.yaml", "{name: r1},\n");
  const std::string fraction =
      fixture("fraction.yaml", "name: r1\npatterns:\n  - retention:\n      - age: 4503599627370497.5\n");
  // A file is read and checked before the cluster is looked up, so the broken ones expect no calls
  // even though the cluster is given by name. For a good one the cluster is read first, and the
  // whole list is sent back with the new rollup at the end, as the mask replaces the list as one
  // field. Names are compared exactly: Keep is not keep, and the miss is found after the Get, so
  // that one call is expected. Removing the only rollup leaves the field out of the spec while the
  // mask still names it.
  RunCases(
      *cloud_,
      {
          {.name = "set-compression: a level of 0 is left out, above 0 sent",
           .args = Cmd({"cluster", "set-compression", "--id", "cluster-3", "--with", "method=lz4,level=0", "--with",
                        "method=ZSTD,level=3,min-part-size=1024,min-part-size-ratio=0.5", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Update",
                      R"({"cluster_id":"cluster-3","update_mask":"configSpec.clickhouse.config.compression",)"
                      R"("config_spec":{"clickhouse":{"config":{"compression":[{"method":"LZ4"},)"
                      R"({"method":"ZSTD","min_part_size":"1024","min_part_size_ratio":0.5,"level":"3"}]}}}})"}}},
          {.name = "set-compression: every failing rule, the later first, nothing sent",
           .args = Cmd({"cluster", "set-compression", "metrics", "--with", "level=1", "--with", "method=lz4",
                        "--with", "method=Method_Unspecified"}),
           .exit_code = 1,
           .err_contains = "wrong compression method: \"Method_Unspecified\"\nwrong compression method: "
                           "\"unspecified\"",
           .calls = {}},
          {.name = "set-compression needs a rule",
           .args = Cmd({"cluster", "set-compression", "--id", "cluster-3"}),
           .exit_code = 1,
           .err_contains = "argument --with must be specified at least once",
           .calls = {}},
          {.name = "clear-compression: an empty list under the compression path",
           .args = Cmd({"cluster", "clear-compression", "--id", "cluster-3", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Update",
                      R"({"cluster_id":"cluster-3","update_mask":"configSpec.clickhouse.config.compression",)"
                      R"("config_spec":{"clickhouse":{"config":{}}}})"}}},
          {.name = "add-graphite-rollup: the list in force and the new one last",
           .args = Cmd({"cluster", "add-graphite-rollup", "--id", "cluster-3", "--rollup-file-name", ok, "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-3"})"},
                     {"ClusterService/Update",
                      R"({"cluster_id":"cluster-3","update_mask":"configSpec.clickhouse.config.graphiteRollup",)"
                      R"("config_spec":{"clickhouse":{"config":{"graphite_rollup":[{"name":"keep",)"
                      R"("patterns":[{"function":"avg"}]},{"name":"r1","patterns":[{"regexp":"^a\\.",)"
                      R"("function":"sum","retention":[{"precision":"60"}]}]}]}}}})"}}},
          {.name = "add-graphite-rollup: an empty file, before any call",
           .args = Cmd({"cluster", "add-graphite-rollup", "metrics", "--rollup-file-name", empty}),
           .exit_code = 1,
           .err_contains = "\"" + empty + "\" failed to load rollup configuration: the file is empty.",
           .calls = {}},
          {.name = "add-graphite-rollup: not YAML",
           .args = Cmd({"cluster", "add-graphite-rollup", "metrics", "--rollup-file-name", bad}),
           .exit_code = 1,
           .err_contains = "\"" + bad + "\" failed to map YAML to JSON: ",
           .calls = {}},
          {.name = "add-graphite-rollup: a comma after the rollup",
           .args = Cmd({"cluster", "add-graphite-rollup", "metrics", "--rollup-file-name", comma}),
           .exit_code = 1,
           .err_contains = "\"" + comma +
                           "\" failed to map YAML to JSON: invalid YAML at line 1, column 11: text after the end of "
                           "the document, where only '---' may start another",
           .calls = {},
           .cpu_seconds = 10},
          {.name = "add-graphite-rollup: an unknown key",
           .args = Cmd({"cluster", "add-graphite-rollup", "metrics", "--rollup-file-name", unknown}),
           .exit_code = 1,
           .err_contains = "\"" + unknown +
                           "\" failed to parse JSON as zarvok.cloud.mdb.clickhouse.v1.config.ClickhouseConfig."
                           "GraphiteRollup: ",
           .calls = {}},
          {.name = "add-graphite-rollup: a fraction a double would drop, at its place",
           .args = Cmd({"cluster", "add-graphite-rollup", "metrics", "--rollup-file-name", fraction}),
           .exit_code = 1,
           .err_contains = "\"" + fraction +
                           "\" failed to parse JSON as zarvok.cloud.mdb.clickhouse.v1.config.ClickhouseConfig."
                           "GraphiteRollup: the value 4503599627370497.5 at line 4, column 14 of the document is not a "
                           "whole number, where a 64-bit integer goes\n",
           .calls = {}},
          {.name = "add-graphite-rollup: no such file",
           .args = Cmd({"cluster", "add-graphite-rollup", "metrics", "--rollup-file-name", dir + "/none.yaml"}),
           .exit_code = 1,
           .err_contains = "\"" + dir + "/none.yaml\" failed to load configuration: ",
           .calls = {}},
          {.name = "add-graphite-rollup needs the file flag",
           .args = Cmd({"cluster", "add-graphite-rollup", "metrics"}),
           .exit_code = 1,
           .err_contains = "flag 'rollup-file-name' should be set",
           .calls = {}},
          {.name = "remove-graphite-rollup: the name byte for byte",
           .args = Cmd({"cluster", "remove-graphite-rollup", "--id", "cluster-3", "--rollup-name", "Keep"}),
           .exit_code = 1,
           .err_contains = "can't find graphite rollup with name \"Keep\" to remove",
           .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-3"})"}}},
          {.name = "remove-graphite-rollup keeps the others in their order",
           .args = Cmd({"cluster", "remove-graphite-rollup", "--id", "cluster-3", "--rollup-name", "keep",
                        "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-3"})"},
                     {"ClusterService/Update",
                      R"({"cluster_id":"cluster-3","update_mask":"configSpec.clickhouse.config.graphiteRollup",)"
                      R"("config_spec":{"clickhouse":{"config":{"graphite_rollup":[{"name":"r1","patterns":[)"
                      R"({"regexp":"^a\\.","function":"sum","retention":[{"precision":"60"}]}]}]}}}})"}}},
          {.name = "remove-graphite-rollup of the only one sends an empty list",
           .args = Cmd({"cluster", "remove-graphite-rollup", "--id", "cluster-3", "--rollup-name", "r1",
                        "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-3"})"},
                     {"ClusterService/Update",
                      R"({"cluster_id":"cluster-3","update_mask":"configSpec.clickhouse.config.graphiteRollup",)"
                      R"("config_spec":{"clickhouse":{"config":{}}}})"}}},
      });
}

// The quota cases change carol one after the other. Her minute quota starts with queries 10 and
// errors 2, goes to queries 20, then both to 0; next a quota of an hour and a half is added and
// the one of an hour removed. The closing check reads the last update and expects exactly that
// result, with the read_rows of 500 untouched from beginning to end. Adding a case that changes
// her quotas means adjusting the ones after it.
TEST_F(ClickhouseTest, UserSettingsAndQuotas) {
  // carol has two quotas: one minute (with three limits) and one hour.
  ch::User carol;
  carol.set_name("carol");
  carol.set_cluster_id("cluster-1");
  // Points at the quota inside carol's message, so the limits set through it need no copying back.
  // The second quota is added after the last write through it.
  auto* minute = carol.add_quotas();
  // Intervals are held in milliseconds, and 60000 is one minute. The commands find a quota by this
  // value, so --interval 1m and --interval 60000 both reach it.
  minute->mutable_interval_duration()->set_value(60000);
  // The limits are wrapper messages and not bare numbers, so a limit of 0 can be told from one
  // that was not set. The cases rely on this: a limit given as 0 must be written, and one that was
  // not given must be kept.
  minute->mutable_queries()->set_value(10);
  minute->mutable_errors()->set_value(2);
  minute->mutable_read_rows()->set_value(500);
  // The hour's quota, 60 * 60 * 1000 = 3600000, has an interval and no limits. It shows that
  // updating the minute's quota sends the other one back unchanged and in its place.
  carol.add_quotas()->mutable_interval_duration()->set_value(3600000);
  cloud_->Parts().Put("cluster-1", carol);
  // Adds what the user cases have in common around the words of one case, and leaves the group and
  // the folder to Cmd. user({"update", "carol"}) becomes managed-clickhouse user update carol
  // --cluster-id cluster-1 --async --folder-id folder-1. The vector is taken by value, so the
  // changes stay inside.
  auto user = [](std::vector<std::string> args) {
    // The subgroup must come before the command's own name, hence the insertion at the front
    // rather than with the flags at the end.
    args.insert(args.begin(), "user");
    args.insert(args.end(), {"--cluster-id", "cluster-1", "--async"});
    return Cmd(args);
  };
  // A duration is either a bare number of milliseconds or text with units: 1s10ms and 1010 are the
  // same. The limit comes from counting nanoseconds in 64 bits: 9223372036854775807 / 1000000 is
  // 9223372036854.77, so 9223372036854 is the largest bare number that fits and 9223372036855 is
  // out of range, with a minus sign too. The check has to come before the multiplication, which
  // would overflow. The four ways to pass a duration are tried separately, and an interval that is
  // not found is printed back in units, 2m as "2m0s".
  RunCases(
      *cloud_,
      {
          {.name = "create: the quota durations, a bare number in milliseconds; the settings always sent",
           .args = user({"create", "dave", "--quota", "interval=1010,queries=5", "--quota",
                         "interval=1s10ms,execution-time=1m"}),
           .out_contains = "id: ",
           .calls = {{"UserService/Create",
                      R"({"cluster_id":"cluster-1","user_spec":{"name":"dave","settings":{},"quotas":[)"
                      R"({"interval_duration":"1010","queries":"5"},)"
                      R"({"interval_duration":"1010","execution_time":"60000"}]}})"}}},
          {.name = "a duration finer than a millisecond",
           .args = user({"create", "dave", "--quota", "interval=1500us"}),
           .exit_code = 1,
           .err_contains = "can't use units smaller than milliseconds",
           .calls = {}},
          {.name = "a bare number of milliseconds past the duration's range, as --interval",
           .args = user({"add-quota", "carol", "--interval", "9223372036854775807"}),
           .exit_code = 1,
           .err_contains = "failed to parse user quota interval, invalid duration \"9223372036854775807\": value "
                           "out of range use example: 1s10ms or 1010",
           .calls = {}},
          {.name = "... as --execution-time",
           .args = user({"update-quota", "carol", "--interval", "1m", "--execution-time", "-9223372036855"}),
           .exit_code = 1,
           .err_contains = "invalid duration \"-9223372036855\": value out of range",
           .calls = {}},
          {.name = "... as a --quota interval",
           .args = user({"create", "dave", "--quota", "interval=9223372036854776"}),
           .exit_code = 1,
           .err_contains = "invalid duration \"9223372036854776\": value out of range",
           .calls = {}},
          {.name = "... as a --quota execution_time",
           .args = user({"create", "dave", "--quota", "interval=1s,execution-time=9223372036854776"}),
           .exit_code = 1,
           .err_contains = "invalid duration \"9223372036854776\": value out of range",
           .calls = {}},
          {.name = "the largest bare number that fits",
           .args = user({"create", "frank", "--quota", "interval=9223372036854"}),
           .out_contains = "id: ",
           .calls = {{"UserService/Create",
                      R"({"cluster_id":"cluster-1","user_spec":{"name":"frank","settings":{},"quotas":[)"
                      R"({"interval_duration":"9223372036854"}]}})"}}},
          {.name = "a duration that is none",
           .args = user({"add-quota", "carol", "--interval", "soon"}),
           .exit_code = 1,
           .err_contains = "failed to parse user quota interval, ",
           .calls = {}},
          {.name = "create: settings by their field names",
           .args = user({"create", "erin", "--settings", "readonly=1,quota_mode=QUOTA_MODE_KEYED"}),
           .out_contains = "id: ",
           .calls = {{"UserService/Create",
                      R"({"cluster_id":"cluster-1","user_spec":{"name":"erin","settings":{"readonly":"1",)"
                      R"("quota_mode":"QUOTA_MODE_KEYED"}}})"}}},
          {.name = "update: the settings' paths and the flags', sorted",
           .args = user({"update", "carol", "--settings", "readonly=2,allow_ddl=true", "--password", "carol-pw-2"}),
           .out_contains = "id: ",
           .calls = {{"UserService/Update",
                      R"({"cluster_id":"cluster-1","user_name":"carol",)"
                      R"("update_mask":"password,settings.allowDdl,settings.readonly","password":"carol-pw-2",)"
                      R"("settings":{"readonly":"2","allow_ddl":true}})"}},
           .env = {{"ORU_CLI_DEBUG", "1"}},
           .secrets = {{"carol's password", "carol-pw-2"}}},
          {.name = "update: a setting in two occurrences, before any call",
           .args = user({"update", "carol", "--settings", "readonly=1", "--settings", "readonly=2"}),
           .exit_code = 1,
           .err_contains = "Duplicate config key: \"readonly\"",
           .calls = {}},
          {.name = "update: nothing given",
           .args = user({"update", "carol"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "update-quota keeps the limits it was not given",
           .args = user({"update-quota", "carol", "--interval", "1m", "--queries", "20"}),
           .out_contains = "id: ",
           .calls = {{"UserService/Get", R"({"cluster_id":"cluster-1","user_name":"carol"})"},
                     {"UserService/Update",
                      R"({"cluster_id":"cluster-1","user_name":"carol","update_mask":"quotas","quotas":[)"
                      R"({"interval_duration":"60000","queries":"20","errors":"2","read_rows":"500"},)"
                      R"({"interval_duration":"3600000"}]})"}}},
          {.name = "update-quota writes the limits given as 0",
           .args = user({"update-quota", "carol", "--interval", "60000", "--queries", "0", "--errors", "0"}),
           .out_contains = "id: ",
           .calls = {{"UserService/Get", R"({"cluster_id":"cluster-1","user_name":"carol"})"},
                     {"UserService/Update",
                      R"({"cluster_id":"cluster-1","user_name":"carol","update_mask":"quotas","quotas":[)"
                      R"({"interval_duration":"60000","queries":"0","errors":"0","read_rows":"500"},)"
                      R"({"interval_duration":"3600000"}]})"}}},
          {.name = "update-quota without --interval",
           .args = user({"update-quota", "carol", "--queries", "20"}),
           .exit_code = 1,
           .err_contains = "missing interval duration",
           .check_calls = false},
          {.name = "update-quota of an interval the user lacks sends nothing",
           .args = user({"update-quota", "carol", "--interval", "2m", "--queries", "1"}),
           .exit_code = 1,
           .err_contains = "can't find quota for user \"carol\" with interval \"2m0s\"",
           .calls = {{"UserService/Get", R"({"cluster_id":"cluster-1","user_name":"carol"})"}}},
          {.name = "add-quota appends",
           .args = user({"add-quota", "carol", "--interval", "1h30m", "--errors", "1"}),
           .out_contains = "id: ",
           .check_calls = false},
          {.name = "remove-quota keeps the others in order",
           .args = user({"remove-quota", "carol", "--interval", "3600000"}),
           .out_contains = "id: ",
           .check_calls = false},
      });
  // After the add and the removal: the minute's quota, then the new one.
  EXPECT_EQ(Sent("UserService/Update"),
            "cluster_id: \"cluster-1\" user_name: \"carol\" update_mask { paths: \"quotas\" } quotas { "
            "interval_duration { value: 60000 } queries { } errors { } read_rows { value: 500 } } "
            "quotas { interval_duration { value: 5400000 } errors { value: 1 } }");
}

// The four quota counts are 64-bit in the command tree, as command flags
// (add-quota, update-quota) and as keys of --quota (create, update).
TEST(ClickhouseCommandTreeTest, QuotaCountsAreInt64) {
  // Needs no cloud, so it is a plain TEST without the fixture: the command prints its tree and
  // exits.
  auto r = RunOru({"command-tree"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The line break in front ties the match to the start of a line, and the bar after the name
  // keeps a longer group name from matching.
  const size_t from = r.out.find("\nmanaged-clickhouse|");
  ASSERT_NE(from, std::string::npos);
  // Cuts out this group, up to the line where the next managed group starts, so equal flags of
  // other groups are not counted. The search starts one character further on, as it would find
  // this group's own line otherwise. If no such group follows, find returns npos, the length
  // becomes huge, and substr stops at the end of the text.
  const std::string group = r.out.substr(from, r.out.find("\nmanaged-", from + 1) - from);
  // The same four lines occur at two depths: a flag of a command is indented less than a key
  // nested inside another flag. Each depth is counted by itself, so that a missing nested entry
  // cannot be made up for by an extra outer one.
  for (size_t indent : {12, 16}) {
    std::string counts;
    for (const char* key : {"queries", "errors", "result-rows", "read-rows"}) {
      // Builds the four lines as one block, so they must stand next to each other and in this
      // order. The line break before the spaces makes the depth exact: with 12 expected, a line
      // indented by 16 has a space where the dashes should be and does not match.
      counts += "\n" + std::string(indent, ' ') + "--" + key + ": int64";
    }
    int found = 0;
    // Each search resumes one character after the last hit, so it moves forward and ends when find
    // reports npos. The block starts with a line break, so a hit cannot be found again from within
    // its own first line.
    for (size_t at = group.find(counts); at != std::string::npos; at = group.find(counts, at + 1)) ++found;
    // Two at each depth, one for each of the two commands named above. The indent goes into the
    // message because both rounds of the loop share this line.
    EXPECT_EQ(found, 2) << "indent " << indent;
  }
}

// Adding a dictionary checks many flags against each other before anything is sent, so the first
// cases leave out or double a flag to reach one rule at a time. The later ones succeed, one for
// each kind of source, and the MySQL dictionary they leave behind is what the listing and the
// removal at the end work on.
TEST_F(ClickhouseTest, ExternalDictionaries) {
  // Puts the fixed head of the command and the dictionary's name before the flags of a case. The
  // name is a parameter because the dictionaries that are really created need names of their own
  // within the cluster.
  auto named = [](const std::string& name, std::vector<std::string> args) {
    // Inserting the whole list at the front keeps its order, so the command comes before its
    // flags.
    args.insert(args.begin(), {"cluster", "add-external-dictionary", "--id", "cluster-1", "--dict-name", name});
    args.push_back("--async");
    return Cmd(args);
  };
  // For commands that are meant to be refused. They can all use the name d0, since none of them
  // creates it, and they pass their structure flags themselves, as an incomplete structure is what
  // some of them test.
  auto add = [&](std::vector<std::string> args) { return named("d0", args); };
  // The smallest structure that passes the rules: an id and one attribute with a type. It matches
  // the structure text in the expected requests, so the two have to be changed together.
  const std::vector<std::string> structure = {"--structure-id", "id", "--structure-attribute", "name=v,type=String"};
  // Numbers the dictionaries built below. The entries of a braced list are evaluated from left to
  // right, so the numbers follow the order of the case table.
  int n = 0;
  // Adds the valid structure and gives the next free name. Refused cases use up a number as well:
  // the MySQL source without replicas is d1, the unspecified layout d2, and the HTTP case, the
  // first to succeed, is therefore d3. A new case in the middle moves all later numbers, including
  // the d5 that the removal at the end names.
  auto with = [&](std::vector<std::string> args) {
    args.insert(args.end(), structure.begin(), structure.end());
    return named("d" + std::to_string(++n), args);
  };
  // The part all expected requests share, from the cluster to the structure. It stops after a
  // comma with two objects still open, so each case adds its layout, lifetime and source and the
  // two closing braces.
  auto head = [](const std::string& name) {
    return R"({"cluster_id":"cluster-1","external_dictionary":{"name":")" + name +
           R"(","structure":{"id":{"name":"id"},"attributes":[{"name":"v","type":"String"}]},)";
  };
  // The rules have a fixed order: the lifetime, then the source, then the structure. The first
  // case breaks the lifetime and the attribute rule together and must hear about the lifetime.
  // When --clickhouse-source is repeated the last one replaces the earlier one completely, so the
  // table and host of the first are gone, while --http-source-format overrides just the format in
  // --http-source. An invalidate query for another kind of source is accepted and dropped.
  RunCases(
      *cloud_,
      {
          {.name = "exactly one lifetime, first",
           .args = add({"--http-source-url", "u", "--structure-id", "id"}),
           .exit_code = 1,
           .err_contains = "fixed-lifetime",
           .calls = {}},
          {.name = "exactly one source, then",
           .args = add({"--fixed-lifetime", "0", "--structure-id", "id"}),
           .exit_code = 1,
           .err_contains = "http-source-url",
           .calls = {}},
          {.name = "the id and the key together, before the other structure rules",
           .args = add({"--fixed-lifetime", "0", "--http-source-url", "u", "--structure-id", "id", "--structure-key",
                        "name=k"}),
           .exit_code = 1,
           .err_contains = "structure-id",
           .calls = {}},
          {.name = "attributes without an id or a key",
           .args = add({"--fixed-lifetime", "0", "--http-source-url", "u", "--structure-attribute", "name=v"}),
           .exit_code = 1,
           .err_contains = "If you specify the structure-attribute key, you must also specify structure-id or "
                           "structure-key.",
           .calls = {}},
          {.name = "an id without attributes",
           .args = add({"--fixed-lifetime", "0", "--http-source-url", "u", "--structure-id", "id"}),
           .exit_code = 1,
           .err_contains = "If you specify the structure-id key, you must also specify structure-attribute too.",
           .calls = {}},
          {.name = "a MySQL source without replicas",
           .args = with({"--fixed-lifetime", "0", "--mysql-source", "db=shop"}),
           .exit_code = 1,
           .err_contains = "Both mysql-source and mysql-replica keys must be specified.",
           .calls = {}},
          {.name = "an unspecified layout",
           .args = with({"--fixed-lifetime", "0", "--http-source-url", "u", "--layout-type", "Type_Unspecified"}),
           .exit_code = 1,
           .err_contains = "not supported value for dictionary layout type: \"Type_Unspecified\"",
           .calls = {}},
          {.name = "HTTP: a fixed lifetime of 0, the layout by name; the later format wins",
           .args = with({"--fixed-lifetime", "0", "--http-source", "url=a,format=b", "--http-source-format", "c",
                         "--layout-type", "hashed", "--layout-size-in-cells", "8"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/CreateExternalDictionary",
                      head("d3") + R"("layout":{"type":"HASHED","size_in_cells":"8"},"fixed_lifetime":"0",)"
                             R"("http_source":{"url":"a","format":"c"}}})"}}},
          {.name = "ClickHouse: the last occurrence whole",
           .args = with({"--lifetime-range", "min=1,max=2", "--clickhouse-source", "db=a,table=t,host=h1",
                         "--clickhouse-source", "db=b,password=ch-pw-1", "--mysql-invalidate-query", "ignored"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/CreateExternalDictionary",
                      head("d4") + R"("lifetime_range":{"min":"1","max":"2"},)"
                             R"("clickhouse_source":{"db":"b","password":"ch-pw-1"}}})"}},
           .env = {{"ORU_CLI_DEBUG", "1"}},
           .secrets = {{"the source password", "ch-pw-1"}}},
          {.name = "MySQL: replicas in order, the invalidate query",
           .args = with({"--fixed-lifetime", "60", "--mysql-source", "db=shop,table=t,port=3306,password=my-pw-1",
                         "--mysql-replica", "host=r1,priority=1,password=rep-pw-1", "--mysql-replica",
                         "host=r2,priority=2", "--mysql-invalidate-query", "select 1"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/CreateExternalDictionary",
                      head("d5") + R"("fixed_lifetime":"60","mysql_source":{"db":"shop","table":"t","port":"3306",)"
                             R"("password":"my-pw-1","replicas":[{"host":"r1","priority":"1","password":"rep-pw-1"},)"
                             R"({"host":"r2","priority":"2"}],"invalidate_query":"select 1"}}})"}},
           .env = {{"ORU_CLI_DEBUG", "1"}},
           .secrets = {{"the MySQL password", "my-pw-1"}, {"the replica password", "rep-pw-1"}}},
          {.name = "MongoDB: the connection key is the collection",
           .args = with({"--fixed-lifetime", "1", "--mongodb-source", "db=a,connection=b,port=27017"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/CreateExternalDictionary",
                      head("d6") + R"("fixed_lifetime":"1","mongodb_source":{"db":"a","collection":"b","port":"27017"}}})"}}},
          {.name = "PostgreSQL: the SSL mode, the hosts and the query",
           .args = with({"--fixed-lifetime", "1", "--postgresql-source", "db=a,ssl-mode=verify_full",
                         "--postgresql-source-hosts", "h1,h2", "--postgresql-invalidate-query", "q"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/CreateExternalDictionary",
                      head("d7") + R"("fixed_lifetime":"1","postgresql_source":{"db":"a","hosts":["h1","h2"],)"
                             R"("invalidate_query":"q","ssl_mode":"VERIFY_FULL"}}})"}}},
          {.name = "remove needs --dict-name",
           .args = Cmd({"cluster", "remove-external-dictionary", "--id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "flag 'dict-name' should be set",
           .calls = {}},
      });
  // The MySQL dictionary added above, as the list's table prints it; no
  // password reaches standard output, standard error or the trace log.
  auto listed = RunCase(*cloud_, {.args = Cmd({"cluster", "list-external-dictionaries", "--id", "cluster-1"}),
                                  .env = {{"ORU_CLI_DEBUG", "1"}},
                                  .secrets = {{"the MySQL password", "my-pw-1"}, {"the replica password", "rep-pw-1"}}});
  // Ends the test at once on a failed listing. The two checks that passwords are absent would
  // otherwise pass on an empty output and hide the failure.
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  // The kind is printed ahead of the source's own fields, which tells the MySQL dictionary from
  // those with other sources in the same table.
  EXPECT_NE(listed.out.find("KIND: MySQL, {"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("\"r2\""), std::string::npos) << listed.out;
  // In the table the passwords are masked on standard output too, for the source and for each
  // replica. The check for the second replica above shows that the replicas are printed, so the
  // password is missing because it was masked and not because the list was cut short.
  EXPECT_EQ(listed.out.find("my-pw-1"), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find("rep-pw-1"), std::string::npos) << listed.out;
  // The YAML form prints the results, their copy in the trace log masked.
  auto yaml = RunCase(*cloud_, {.args = Cmd({"cluster", "list-external-dictionaries", "--id", "cluster-1", "--format",
                                             "yaml"}),
                                .env = {{"ORU_CLI_DEBUG", "1"}},
                                .secrets = {{"the MySQL password", "my-pw-1"}}});
  // The other formats hand over the data as it is, so here the same password must be present. The
  // secret listed for the run concerns the log's copy, which stays masked.
  EXPECT_NE(yaml.out.find("my-pw-1"), std::string::npos) << yaml.out;
  // Starts the record afresh, so that Sent below finds the one delete request.
  cloud_->ClearCalls();
  // The name d5 is the number the MySQL case received from the counter above.
  RunCase(*cloud_, {.args = Cmd({"cluster", "remove-external-dictionary", "--id", "cluster-1", "--dict-name", "d5",
                                 "--async"})});
  EXPECT_EQ(Sent("ClusterService/DeleteExternalDictionary"),
            "cluster_id: \"cluster-1\" external_dictionary_name: \"d5\"");
}

// Each subgroup's help, and the commands whose parts --name also names.
TEST_F(ClickhouseTest, SubgroupHelp) {
  // The path on the left uses the group's alias, and the name on the right spells the group out,
  // with its words joined by underscores. Each entry thus also shows that the alias leads to the
  // same help as the full name. Below the subgroups come single commands whose help has something
  // of its own.
  ExpectHelp({
      {{"clickhouse", "cluster"}, "managed-clickhouse_cluster"},
      {{"clickhouse", "hosts"}, "managed-clickhouse_hosts"},
      {{"clickhouse", "shards"}, "managed-clickhouse_shards"},
      {{"clickhouse", "shard-groups"}, "managed-clickhouse_shard-groups"},
      {{"clickhouse", "database"}, "managed-clickhouse_database"},
      {{"clickhouse", "user"}, "managed-clickhouse_user"},
      {{"clickhouse", "backup"}, "managed-clickhouse_backup"},
      {{"clickhouse", "resource-preset"}, "managed-clickhouse_resource-preset"},
      {{"clickhouse", "ml-model"}, "managed-clickhouse_ml-model"},
      {{"clickhouse", "format-schema"}, "managed-clickhouse_format-schema"},
      {{"clickhouse", "version"}, "managed-clickhouse_version"},
      {{"clickhouse", "shards", "get"}, "managed-clickhouse_shards_get"},
      {{"clickhouse", "shard-groups", "update"}, "managed-clickhouse_shard-groups_update"},
      {{"clickhouse", "ml-model", "create"}, "managed-clickhouse_ml-model_create"},
      {{"clickhouse", "format-schema", "create"}, "managed-clickhouse_format-schema_create"},
      // The keys of --host with the type last.
      {{"clickhouse", "hosts", "add"}, "managed-clickhouse_hosts_add"},
      // Restore's own words for the environment and the hosts.
      {{"clickhouse", "cluster", "restore"}, "managed-clickhouse_cluster_restore"},
      // The SQL management switches after the cloud-storage flags.
      {{"clickhouse", "cluster", "update"}, "managed-clickhouse_cluster_update"},
  });
}

// The arguments are written without Cmd, so no folder flag is mixed in and the group can be called
// by its alias.
TEST_F(ClickhouseTest, Help) {
  // The group: eleven subgroups in order.
  ExpectHelp({{{"clickhouse"}, "managed-clickhouse"}});
  // Help must be printed without contacting the cloud, so every case expects an empty list of
  // calls. The texts are matched with their exact spaces: a description is indented four columns
  // deeper than its key, and the entry ends with a line of spaces alone, which is there even when
  // the key has no description. The usage line prints the group's full name, and the example below
  // it keeps the alias.
  RunCases(
      *cloud_,
      {
          {.name = "update-quota: its long help and the example with the public program name",
           .args = {"clickhouse", "user", "update-quota", "--help"},
           .out_contains = "Update ClickHouse user quota by the interval. Interval is used as key and can not be "
                           "updated.User quota should be removed and recreated to update interval duration.\n\n"
                           "Usage:\n  oru managed-clickhouse user update-quota <USER-NAME> --interval "
                           "<QUOTA-INTERVAL> [Flags...] [Global Flags...]\n\nExamples:\n"
                           "  oru clickhouse user update-quota <USER-NAME> --cluster-id <CLUSTER-ID> --interval 1m "
                           "[PARAMS to be changed]\n",
           .calls = {}},
          {.name = "the cluster settings: a key, its description, a blank entry line; a key without one",
           .args = {"clickhouse", "cluster", "update-config", "--help"},
           .out_contains = "Acceptable keys:\n"
                           "                    log_level\n"
                           "                        Logging level for the ClickHouse cluster. Possible values: "
                           "TRACE, DEBUG, INFORMATION, WARNING, ERROR.\n"
                           "                        \n"
                           "                    merge_tree.replicated_deduplication_window\n",
           .calls = {}},
          {.name = "a cluster key without a description",
           .args = {"clickhouse", "cluster", "update-config", "--help"},
           .out_contains = "                    kafka.sasl_password\n                        \n"
                           "                    kafka.enable_ssl_certificate_verification\n",
           .calls = {}},
          {.name = "the user settings, with their minimal versions",
           .args = {"clickhouse", "user", "create", "--help"},
           .out_contains = "                    insert_keeper_max_retries\n"
                           "                        Min_version: 22.11\n"
                           "                        \n",
           .calls = {}},
          {.name = "the subgroup aliases",
           .args = {"clickhouse", "shard-group", "--help"},
           .out_contains = "Manage shard groups in a ClickHouse cluster.",
           .calls = {}},
      });
}

}  // namespace
}  // namespace oru::testing
