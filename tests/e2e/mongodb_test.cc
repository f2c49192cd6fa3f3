// The managed-mongodb group end to end against the test cloud's MongoDB
// service: one case table per subgroup, the mends, and a help golden per
// subgroup.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "tests/testcloud/cluster_parts.h"
#include "tests/testcloud/mongodb_engine.h"
#include "zarvok/cloud/mdb/mongodb/v1/backup.pb.h"
#include "zarvok/cloud/mdb/mongodb/v1/cluster.pb.h"
#include "zarvok/cloud/mdb/mongodb/v1/database.pb.h"
#include "zarvok/cloud/mdb/mongodb/v1/user.pb.h"
#include "zarvok/cloud/vpc/v1/network.pb.h"
#include "zarvok/cloud/vpc/v1/subnet.pb.h"

namespace oru::testing {
namespace {

namespace mg = ::zarvok::cloud::mdb::mongodb::v1;
using tests::testcloud::TestCloud;

// The name ends in a dot and stays a macro because adjacent string literals are pasted together at
// compile time: MG "ClusterService" becomes "zarvok.cloud.mdb.mongodb.v1.ClusterService". A
// constexpr pointer could not be joined that way.
#define MG "zarvok.cloud.mdb.mongodb.v1."

// Puts the group in front of the subcommand and the folder flag at the very end, so {"cluster",
// "get", "orders"} runs as managed-mongodb cluster get orders --folder-id folder-1. A case that
// has to run without a folder, or through an alias of the group, spells its arguments out instead
// of calling this.
std::vector<std::string> Cmd(std::vector<std::string> args) {
  std::vector<std::string> out = {"managed-mongodb"};
  out.insert(out.end(), args.begin(), args.end());
  out.insert(out.end(), {"--folder-id", "folder-1"});
  return out;
}

// Shared by the seeding of the vault cluster and by the searches through the output, so the text
// looked for is exactly the text stored.
constexpr char kCertificate[] = "kmip-client-certificate-7f3a";

// Gives each test a fresh cloud with three clusters, a network and two subnets. googletest builds
// a new fixture for every TEST_F, so nothing carries over from one test to the next, but inside
// one test the command lines run in order against the same cloud and see what earlier ones
// changed. Tests compare requests in one of two ways: as JSON in the case tables, or through
// ExpectSent and Sent as protobuf text where the update mask names a versioned path.
class MongodbTest : public ::testing::Test {
 protected:
  // The ids, names and numbers seeded here reappear literally in expected requests and tables
  // throughout the tests, so a change to one of them has to be followed there.
  void SetUp() override {
    cloud_ = TestCloud::Start();
    // orders: 6.0 with settings sets of mongod, mongos and mongoinfra.
    auto orders = Cluster("cluster-1", "orders", "6.0");
    auto* v6 = orders->mutable_config()->mutable_mongodb_6_0();
    // The limits differ so that a plain text search can tell which set was printed: 1024 is
    // mongod's default, 2048 the default of mongos and 4096 that of mongoinfra. The value 100 is
    // both the user and the effective setting of mongod, so finding it in the output would not say
    // which of the two was printed.
    auto* mongod = v6->mutable_mongod()->mutable_config();
    mongod->mutable_user_config()->mutable_net()->mutable_max_incoming_connections()->set_value(100);
    mongod->mutable_default_config()->mutable_net()->mutable_max_incoming_connections()->set_value(1024);
    mongod->mutable_effective_config()->mutable_net()->mutable_max_incoming_connections()->set_value(100);
    v6->mutable_mongod()->mutable_resources()->set_resource_preset_id("s2.micro");
    auto* mongos = v6->mutable_mongos()->mutable_config();
    mongos->mutable_default_config()->mutable_net()->mutable_max_incoming_connections()->set_value(2048);
    auto* infra = v6->mutable_mongoinfra()->mutable_config_mongos();
    infra->mutable_default_config()->mutable_net()->mutable_max_incoming_connections()->set_value(4096);
    (*orders->mutable_labels())["a"] = "0";
    // The cloud takes over the message here, so everything written through the raw pointers into
    // it, and the label a=0 that the add-labels case merges with, has to be set before this line.
    cloud_->Put(MG "ClusterService", std::move(orders));
    auto ledger = Cluster("cluster-2", "ledger", "5.0");
    // The call is made for its side effect: a mutable accessor marks the submessage as present
    // even when nothing is put in it. The version string set by Cluster does not do that.
    ledger->mutable_config()->mutable_mongodb_5_0();
    cloud_->Put(MG "ClusterService", std::move(ledger));
    // vault: an enterprise edition with a KMIP certificate.
    auto vault = Cluster("cluster-3", "vault", "5.0-enterprise");
    // The certificate sits in the effective settings, the part that a get without --full leaves
    // out, so the same cluster serves both the printed and the shortened check. Its enterprise
    // version is also what the update and update-config refusals rely on.
    vault->mutable_config()
        ->mutable_mongodb_5_0_enterprise()
        ->mutable_mongod()
        ->mutable_config()
        ->mutable_effective_config()
        ->mutable_security()
        ->mutable_kmip()
        ->set_client_certificate(kCertificate);
    cloud_->Put(MG "ClusterService", std::move(vault));
    // The create case passes --network-name db-net and expects network-1 in the request, so the
    // name, the id and the folder here have to match that case.
    auto network = std::make_unique<zarvok::cloud::vpc::v1::Network>();
    network->set_id("network-1");
    network->set_folder_id("folder-1");
    network->set_name("db-net");
    cloud_->Put("zarvok.cloud.vpc.v1.NetworkService", std::move(network));
    // A new message is built on each turn because Put takes ownership of the last one. The names
    // map as s1 to subnet-1 and s2 to subnet-2, which the host specs expect after a lookup by
    // name.
    for (const auto& [id, name] : {std::pair{"subnet-1", "s1"}, std::pair{"subnet-2", "s2"}}) {
      auto subnet = std::make_unique<zarvok::cloud::vpc::v1::Subnet>();
      subnet->set_id(id);
      subnet->set_folder_id("folder-1");
      subnet->set_name(name);
      cloud_->Put("zarvok.cloud.vpc.v1.SubnetService", std::move(subnet));
    }
  }

  // Builds a cluster without storing it, so that the caller can add settings before handing it to
  // the cloud. It sets the version as a string alone; the matching member, such as mongodb_5_0 for
  // "5.0", is left to the caller.
  static std::unique_ptr<mg::Cluster> Cluster(const std::string& id, const std::string& name,
                                              const std::string& version) {
    auto c = std::make_unique<mg::Cluster>();
    c->set_id(id);
    c->set_folder_id("folder-1");
    c->set_name(name);
    c->set_status(mg::Cluster::RUNNING);
    c->set_health(mg::Cluster::ALIVE);
    // 1700000000 is 2023-11-14 22:13:20 UTC, the CREATED AT text in the expected cluster table.
    c->mutable_created_at()->set_seconds(1700000000);
    c->mutable_config()->set_version(version);
    return c;
  }

  // The one request of a method the cloud saw, in text form (masks of
  // versioned paths have no JSON form).
  std::string Sent(const std::string& method) {
    // The literals "/" and MG are joined first and the method is appended at run time, so
    // "ClusterService/Update" is looked up as
    // "/zarvok.cloud.mdb.mongodb.v1.ClusterService/Update". Calls of other methods, such as a Get
    // made before an Update, are not counted.
    auto calls = cloud_->Calls("/" MG + method);
    // A wrong count is returned as text instead of being asserted, so the caller's comparison
    // fails with, say, "calls: 0" next to the request it wanted, and the index below is not
    // reached with an empty list.
    if (calls.size() != 1) return "calls: " + std::to_string(calls.size());
    return calls[0].request().ShortDebugString();
  }

  // Runs each command line and compares the one request of `method` it sent.
  void ExpectSent(const std::string& method,
                  const std::vector<std::pair<std::vector<std::string>, std::string>>& cases) {
    // The same method is checked for all the command lines, while each brings its own expected
    // text. Changes made by one line stay in the cloud for the next, since the recorded calls are
    // cleared but the stored resources are not seeded again.
    for (const auto& [args, want] : cases) {
      SCOPED_TRACE(::testing::PrintToString(args));
      // Sent accepts exactly one call of the method, so without this the second command line would
      // be reported as "calls: 2".
      cloud_->ClearCalls();
      auto r = RunCase(*cloud_, {.args = args});
      // Checked apart from the request so that a refused command shows its own error text beside
      // the missing call.
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(Sent(method), want);
    }
  }

  // Created in SetUp and owned by the fixture, so it goes away with the test that used it.
  std::unique_ptr<TestCloud> cloud_;
};

// The cases share one cloud and their order counts. The table and the list come before the case
// that deletes cluster-2 and cluster-3, because they expect ledger and vault. The fixture seeds no
// backup or operation, so list-backups and list-operations look for what the backup case before
// them left behind. For add-labels the expected map is the seeded a=0 joined with b=1, and the
// update mask names labels as a whole, which is why a Get has to come first.
TEST_F(MongodbTest, ClusterQueriesAndLifecycle) {
  RunCases(*cloud_,
           {
               {.name = "every alias reaches the group",
                .args = {"mongo", "shard", "list", "--help"},
                .out_contains = "oru managed-mongodb shards list",
                .calls = {}},
               {.name = "get of one prints the message, mongod, mongos and mongocfg sets shortened",
                .args = Cmd({"cluster", "get", "orders", "--format", "json"}),
                .out_contains = "\"user_config\": {",
                .check_calls = false},
               {.name = "get of two is the table, in argument order",
                .args = Cmd({"cluster", "get", "cluster-2", "orders"}),
                .out = "+-----------+--------+---------------------+--------+---------+\n"
                       "|    ID     |  NAME  |     CREATED AT      | HEALTH | STATUS  |\n"
                       "+-----------+--------+---------------------+--------+---------+\n"
                       "| cluster-2 | ledger | 2023-11-14 22:13:20 | ALIVE  | RUNNING |\n"
                       "| cluster-1 | orders | 2023-11-14 22:13:20 | ALIVE  | RUNNING |\n"
                       "+-----------+--------+---------------------+--------+---------+\n\n",
                .check_calls = false},
               {.name = "list: one page of the folder",
                .args = Cmd({"cluster", "list", "--limit", "5", "--format", "json"}),
                .out_contains = "\"name\": \"vault\"",
                .calls = {{"ClusterService/List", R"({"folder_id":"folder-1","page_size":"5"})"}}},
               {.name = "list takes no argument",
                .args = Cmd({"cluster", "list", "x"}),
                .exit_code = 1,
                .err_contains = "unknown command \"x\"",
                .calls = {}},
               {.name = "delete of two: a line before each, nothing printed",
                .args = Cmd({"cluster", "delete", "cluster-2", "cluster-3"}),
                .out = "",
                .err_contains = "'cluster-2' is deleting\n",
                .check_calls = false},
               {.name = "backup by id accepts any response",
                .args = Cmd({"cluster", "backup", "--id", "cluster-1", "--async"}),
                .out_contains = "id: ",
                .calls = {{"ClusterService/Backup", R"({"cluster_id":"cluster-1"})"}}},
               {.name = "list-backups and list-operations: one page",
                .args = Cmd({"cluster", "list-backups", "--id", "cluster-1", "--limit", "3"}),
                .out_contains = "| backup-1 |",
                .calls = {{"ClusterService/ListBackups", R"({"cluster_id":"cluster-1","page_size":"3"})"}}},
               {.name = "list-operations",
                .args = Cmd({"cluster", "list-operations", "--id", "cluster-1", "--limit", "7", "--format", "json"}),
                .out_contains = "BackupClusterMetadata",
                .calls = {{"ClusterService/ListOperations", R"({"cluster_id":"cluster-1","page_size":"7"})"}}},
               {.name = "move needs a destination before any call",
                .args = Cmd({"cluster", "move", "--id", "cluster-1"}),
                .exit_code = 1,
                .err_contains = "destination-folder",
                .calls = {}},
               {.name = "stop waits for the cluster",
                .args = Cmd({"cluster", "stop", "--id", "cluster-1"}),
                .out_contains = "status: STOPPED",
                .check_calls = false},
               {.name = "add-labels merges into the labels read",
                .args = Cmd({"cluster", "add-labels", "--id", "cluster-1", "--labels", "b=1", "--async"}),
                .out_contains = "id: ",
                .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-1"})"},
                          {"ClusterService/Update",
                           R"({"cluster_id":"cluster-1","update_mask":"labels","labels":{"a":"0","b":"1"}})"}}},
               {.name = "reschedule-maintenance: the type by any case",
                .args = Cmd({"cluster", "reschedule-maintenance", "--id", "cluster-1", "--reschedule-type", "immediate",
                             "--async"}),
                .out_contains = "id: ",
                .calls = {{"ClusterService/RescheduleMaintenance",
                           R"({"cluster_id":"cluster-1","reschedule_type":"IMMEDIATE"})"}}},
           });
  // Shortened: mongod's user settings stay, its default and effective go,
  // mongos' default goes; mongoinfra is printed whole.
  auto shortened = RunCase(*cloud_, {.args = Cmd({"cluster", "get", "orders", "--format", "json"})});
  // The key is searched for instead of its value: the limit 100 also stands in the effective
  // settings, so the number would prove nothing about the user's part.
  EXPECT_NE(shortened.out.find("\"user_config\""), std::string::npos) << shortened.out;
  // 1024 is set nowhere but in mongod's defaults, so its absence means that set was dropped.
  EXPECT_EQ(shortened.out.find("1024"), std::string::npos) << shortened.out;
  EXPECT_EQ(shortened.out.find("2048"), std::string::npos) << shortened.out;
  // mongoinfra holds its mongos settings one level apart, in config_mongos, and its default of
  // 4096 is still expected in the shortened form.
  EXPECT_NE(shortened.out.find("4096"), std::string::npos) << shortened.out;
  // The counterpart of the checks above: with --full both defaults are back, so their absence
  // earlier came from the shortening and not from a cluster that lacked them.
  auto full = RunCase(*cloud_, {.args = Cmd({"cluster", "get", "orders", "--full", "--format", "json"})});
  EXPECT_NE(full.out.find("1024"), std::string::npos) << full.out;
  EXPECT_NE(full.out.find("2048"), std::string::npos) << full.out;
}

// The disk size is 10 GB in bytes, 10 * 1073741824 = 10737418240. It is quoted because the JSON
// form of protobuf writes 64-bit integers as strings.
constexpr char kDefaults[] =
    R"({"resource_preset_id":"s2.micro","disk_size":"10737418240","disk_type_id":"network-ssd"})";

// Wraps a resources object for one role and closes its own brace, so the result is a complete JSON
// value. A case that changes one setting passes the whole object, defaults included: a 20 GB disk
// is given as 21474836480 together with the s2.micro preset and the network-ssd type.
std::string Resources(const std::string& r = kDefaults) { return R"({"resources":)" + r + "}"; }

// What a create request holds depends on the hosts as well as on the resource flags. The first
// case has a type=mongos host, so a mongos block is sent with the disk size given and defaults for
// the rest; the second gives --mongos-resource-preset without such a host and the block is absent.
// A host without a type goes out as MONGOD on create, while restore sends none. Names cost a List
// call each before the Create, ids cost none, and the refusals of a version or a host type expect
// no call at all.
TEST_F(MongodbTest, ClusterCreateAndRestore) {
  // This fragment leaves two braces open on purpose, those of config_spec and mongodb_spec_5_0.
  // The create case first adds a mongos block inside the versioned spec, the restore case closes
  // it straight away, and both then add the diagnostics and access objects before closing
  // config_spec.
  const std::string spec5 = R"("config_spec":{"version":"5.0","mongodb_spec_5_0":{"mongod":)" + Resources();
  RunCases(
      *cloud_,
      {
          {.name = "a mongos host sends mongos resources, defaults included; hosts in order, types by name",
           .args = Cmd({"cluster", "create", "c1", "--network-name", "db-net", "--host",
                        "zone-id=zone-a,subnet-name=s1,type=mongos", "--host", "zone-id=zone-b", "--mongos-disk-size",
                        "20", "--user", "name=u1,password=pass-word-1", "--user", "name=u2", "--database", "name=db1",
                        "--async"}),
           .out_contains = "id: ",
           .calls =
               {{"NetworkService/List", ""},
                {"SubnetService/List", ""},
                {"ClusterService/Create",
                 R"({"folder_id":"folder-1","name":"c1","environment":"PRODUCTION",)" + spec5 + R"(,"mongos":)" +
                     Resources(
                         R"({"resource_preset_id":"s2.micro","disk_size":"21474836480","disk_type_id":"network-ssd"})") +
                     R"(},"performance_diagnostics":{},"access":{}},)"
                     R"("database_specs":[{"name":"db1"}],"user_specs":[{"name":"u1","password":"pass-word-1"},{"name":"u2"}],)"
                     R"("host_specs":[{"zone_id":"zone-a","subnet_id":"subnet-1","type":"MONGOS"},{"zone_id":"zone-b","type":"MONGOD"}],)"
                     R"("network_id":"network-1"})"}},
           .secrets = {{"the user's password", "pass-word-1"}}},
          {.name = "without a mongos host no mongos resources, though a mongos flag was given",
           .args = Cmd({"cluster", "create", "--name", "c2", "--network-id", "network-1", "--environment", "PreStable",
                        "--mongos-resource-preset", "s2.large", "--mongodb-version", "6.0", "--viewloom-access",
                        "--backup-retain-period-days", "9", "--labels", "k=v", "--async"}),
           .out_contains = "id: ",
           .calls =
               {{"ClusterService/Create",
                 R"({"folder_id":"folder-1","name":"c2","labels":{"k":"v"},"environment":"PRESTABLE",)"
                 R"("config_spec":{"version":"6.0","mongodb_spec_6_0":{"mongod":)" +
                     Resources() +
                     R"(},"backup_retain_period_days":"9","performance_diagnostics":{},"access":{"view_loom":true}},)"
                     R"("network_id":"network-1"})"}}},
          {.name = "an enterprise version is no version of create",
           .args = Cmd({"cluster", "create", "c3", "--network-id", "network-1", "--mongodb-version", "5.0-enterprise"}),
           .exit_code = 1,
           .err_contains = "unknown or undefined Mongo DB version: 5.0-enterprise",
           .calls = {}},
          {.name = "a host type outside the table, shown lower-cased",
           .args = Cmd({"cluster", "create", "c3", "--network-id", "network-1", "--host", "type=Router"}),
           .exit_code = 1,
           .err_contains =
               "unknown host type: 'router', supported values: 'mongod', 'mongos', 'mongocfg', 'mongoinfra'",
           .calls = {}},
          {.name = "restore: mongod only, the recovery target, no folder of the profile",
           .args = {"mongodb", "cluster", "restore", "--backup-id", "backup-9", "--name", "r1", "--network-id",
                    "network-1", "--recovery-target-timestamp", "1600884000", "--host",
                    "zone-id=zone-a,subnet-id=subnet-2", "--async"},
           .exit_code = 1,
           .calls = {{"ClusterService/Restore",
                      R"({"backup_id":"backup-9","name":"r1","environment":"PRODUCTION",)" + spec5 +
                          R"(},"performance_diagnostics":{},"access":{}},)"
                          R"("host_specs":[{"zone_id":"zone-a","subnet_id":"subnet-2"}],"network_id":"network-1",)"
                          R"("recovery_target_spec":{"timestamp":"1600884000"}})"}}},
          {.name = "restore takes no host type",
           .args = Cmd({"cluster", "restore", "--network-id", "network-1", "--host", "type=mongos"}),
           .exit_code = 1,
           .err_contains = "type",
           .calls = {}},
      });
}

// The mask decides what an update changes, not the message. With a new disk size the request also
// carries the default preset and disk type, but the mask names disk_size alone, so the other two
// are not asked to change. The size given as 20 is sent as 20 * 1073741824 = 21474836480 bytes.
TEST_F(MongodbTest, ClusterUpdate) {
  // A disk size on a 5.0 cluster: in GB, the role's other resources at
  // their defaults, and the one path.
  ExpectSent(
      "ClusterService/Update",
      {{Cmd({"cluster", "update", "--id", "cluster-2", "--mongod-disk-size", "20", "--async"}),
        "cluster_id: \"cluster-2\" update_mask { paths: \"config_spec.mongodb_spec_5_0.mongod.resources.disk_size\" } "
        "config_spec { version: \"5.0\" access { } mongodb_spec_5_0 { mongod { resources { resource_preset_id: "
        "\"s2.micro\" disk_size: 21474836480 disk_type_id: \"network-ssd\" } } } performance_diagnostics { } }"}});
  // Apart from the version change, an accepted update reads the cluster first, because its version
  // picks the member of config_spec: cluster-1 is 6.0, so mongodb_spec_6_0 is sent although no
  // version flag was given. A version change knows its member from the flag and expects no Get.
  // For the weekly window 24 is accepted as the last hour and 25 is refused; the day may be
  // written in any case, but the window type may not, so Anytime is an unknown type.
  RunCases(
      *cloud_,
      {
          {.name = "a version with a resource flag, before any call",
           .args = Cmd({"cluster", "update", "--id", "cluster-2", "--mongodb-version", "6.0", "--mongos-disk-type",
                        "network-hdd"}),
           .exit_code = 1,
           .err_contains = "can't update Mongo DB version and resources at the same time",
           .calls = {}},
          {.name = "the version alone: its path and the new version's empty spec; no Get",
           .args = Cmd({"cluster", "update", "--id", "cluster-2", "--mongodb-version", "6.0", "--async"}),
           .out_contains = "id: ",
           .calls =
               {{"ClusterService/Update",
                 R"({"cluster_id":"cluster-2","update_mask":"configSpec.version",)"
                 R"("config_spec":{"version":"6.0","mongodb_spec_6_0":{},"performance_diagnostics":{},"access":{}}})"}}},
          {.name = "labels replace the map; an access switch; a weekly window in lower case",
           .args = Cmd({"cluster", "update", "--id", "cluster-1", "--labels", "x=1", "--viewloom-access",
                        "--maintenance-window", "type=weekly,day=mon,hour=24", "--async"}),
           .out_contains = "id: ",
           .calls =
               {{"ClusterService/Get", ""},
                {"ClusterService/Update",
                 R"({"cluster_id":"cluster-1","update_mask":"configSpec.access.viewLoom,labels,maintenanceWindow",)"
                 R"("labels":{"x":"1"},"config_spec":{"version":"6.0","mongodb_spec_6_0":{},)"
                 R"("performance_diagnostics":{},"access":{"view_loom":true}},)"
                 R"("maintenance_window":{"weekly_maintenance_window":{"day":"MON","hour":"24"}}})"}}},
          {.name = "only the cluster: nothing to update, after the cluster was read",
           .args = Cmd({"cluster", "update", "--id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-1"})"}}},
          {.name = "an enterprise cluster has no update prefix",
           .args = Cmd({"cluster", "update", "--id", "cluster-3", "--description", "d"}),
           .exit_code = 1,
           .err_contains = "unknown or undefined Mongo DB version",
           .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-3"})"}}},
          {.name = "a window hour out of range",
           .args =
               Cmd({"cluster", "update", "--id", "cluster-1", "--maintenance-window", "type=weekly,day=MON,hour=25"}),
           .exit_code = 1,
           .err_contains = "Weekly hour need to be between 1 and 24 but used 25",
           .check_calls = false},
          {.name = "a weekly window without a day",
           .args = Cmd({"cluster", "update", "--id", "cluster-1", "--maintenance-window", "type=weekly,hour=3"}),
           .exit_code = 1,
           .err_contains = "Weekly day need to be specified",
           .check_calls = false},
          {.name = "an anytime window with an hour",
           .args = Cmd({"cluster", "update", "--id", "cluster-1", "--maintenance-window", "type=anytime,hour=3"}),
           .exit_code = 1,
           .err_contains = "Do not specify day or hour of window with anytime window type.",
           .check_calls = false},
          {.name = "a window with a day and an hour but no type is refused before the cluster is read",
           .args = Cmd({"cluster", "update", "--id", "cluster-1", "--maintenance-window", "day=MON,hour=3"}),
           .exit_code = 1,
           .err_contains = "ERROR: a maintenance window given a day or an hour needs type=weekly\n",
           .calls = {}},
          {.name = "the type is compared exactly",
           .args = Cmd({"cluster", "update", "--id", "cluster-1", "--maintenance-window", "type=Anytime"}),
           .exit_code = 1,
           .err_contains = "Unknown maintenance window type 'Anytime', need to be 'anytime' or 'weekly'",
           .check_calls = false},
      });
}

// Covers how --set values are split, which role each key belongs to and when a bad one is refused.
// The table holds the refusals and the text comparisons after it hold the accepted forms.
TEST_F(MongodbTest, ClusterUpdateConfig) {
  // Ends in a dot so that the role and the path of the setting can be appended directly when a
  // mask is put together.
  const std::string v6 = "config_spec.mongodb_spec_6_0.";
  // The refusals fall into two stages. What can be judged from the flags alone expects no call: a
  // list cut at its comma into "net.compression.compressors=snappy" and a bare "zlib", a stray
  // double quote, or one key given twice. The duplicate arises because a key without a prefix
  // means mongod, so net.max_incoming_connections and its mongod. form are the same. An unknown
  // field, an unsupported version and an empty change are reported after the Get, since the first
  // two depend on the cluster's version.
  RunCases(
      *cloud_,
      {
          // --set may name a setting the logs mask (an edition's KMIP client
          // certificate): what its refusals quote of it is hidden.
          {.name = "unquoted, the second value is a field of its own",
           .args = Cmd(
               {"cluster", "update-config", "--id", "cluster-1", "--set", "net.compression.compressors=snappy,zlib"}),
           .exit_code = 1,
           .err_contains = "invalid key-value pair '*** hidden ***'",
           .calls = {}},
          {.name = "a value the parse refuses, a certificate in it",
           .args = Cmd({"cluster", "update-config", "--id", "cluster-1", "--set",
                        "mongod.net.x=a\"b,mongod.security.kmip.client_certificate=KmipCert0123456789XYZ"}),
           .exit_code = 1,
           .err_contains = "ERROR: invalid argument \"*** hidden ***\" for \"--set\" flag: a double quote",
           .calls = {},
           .env = {{"ORU_CLI_DEBUG", "1"}},
           .secrets = {{"a KMIP client certificate", "KmipCert0123456789XYZ"}}},
          {.name = "a prefixed and an unprefixed form of one key, before the cluster is read",
           .args = Cmd({"cluster", "update-config", "--id", "cluster-1", "--set",
                        "net.max_incoming_connections=1,mongod.net.max_incoming_connections=2"}),
           .exit_code = 1,
           .err_contains = "Duplicate config key: \"*** hidden ***\"",
           .calls = {}},
          {.name = "mongoinfra is no prefix: a mongod path no field has",
           .args = Cmd(
               {"cluster", "update-config", "--id", "cluster-1", "--set", "mongoinfra.net.max_incoming_connections=5"}),
           .exit_code = 1,
           .err_contains = "unknown config field",
           .calls = {{"ClusterService/Get", ""}}},
          {.name = "an enterprise cluster",
           .args = Cmd({"cluster", "update-config", "--id", "cluster-3", "--set", "net.max_incoming_connections=5"}),
           .exit_code = 1,
           .err_contains = "Unsupported MongoDB version",
           .calls = {{"ClusterService/Get", ""}}},
          {.name = "no --set: nothing to update once the cluster is read",
           .args = Cmd({"cluster", "update-config", "--id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-1"})"}}},
      });
  // Ends inside the value message, so whoever appends a number must also close four levels: the
  // value, net, config and the role. The last role in the text closes two more, mongodb_spec_6_0
  // and config_spec.
  const std::string net = "net { max_incoming_connections { value: ";
  // The mask and the message follow different orders. The mask paths are sorted by name, giving
  // mongocfg, mongod, mongos, while protobuf text prints the message by field number, which gives
  // mongod, mongocfg, mongos. The first command names the cluster as orders and still expects the
  // id cluster-1 in the Update. No version appears in config_spec here, unlike in the requests of
  // cluster update.
  ExpectSent(
      "ClusterService/Update",
      {// mongod by default; mongos and mongocfg by prefix in any case; the
       // paths sorted, mongocfg before mongos though mongos was applied first.
       {Cmd({"cluster", "update-config", "orders", "--set", "net.max_incoming_connections=2000", "--set",
             "MONGOS.Net.Max_Incoming_Connections=100", "--set", "mongocfg.net.max_incoming_connections=100",
             "--async"}),
        "cluster_id: \"cluster-1\" update_mask { paths: \"" + v6 +
            "mongocfg.config.net.max_incoming_connections\" paths: \"" + v6 +
            "mongod.config.net.max_incoming_connections\" paths: \"" + v6 +
            "mongos.config.net.max_incoming_connections\" } config_spec { mongodb_spec_6_0 { mongod { config { " + net +
            "2000 } } } } mongocfg { config { " + net + "100 } } } } mongos { config { " + net + "100 } } } } } }"},
       // A quoted field keeps its commas for a list setting.
       {Cmd({"cluster", "update-config", "--id", "cluster-1", "--set", "\"net.compression.compressors=snappy,zlib\"",
             "--async"}),
        "cluster_id: \"cluster-1\" update_mask { paths: \"" + v6 +
            "mongod.config.net.compression.compressors\" } config_spec { mongodb_spec_6_0 { mongod { config { net "
            "{ compression { compressors: SNAPPY compressors: ZLIB } } } } } }"}});
}

// Each plain version's settings member takes its mongod settings.
TEST_F(MongodbTest, UpdateConfigOfEveryVersion) {
  // The version is copied into a string on each turn because it is used in two spellings: with a
  // dot as the cluster's version and with an underscore in field names, ids and mask paths.
  for (const std::string v : {"3.6", "4.0", "4.2", "4.4", "5.0", "6.0"}) {
    std::string u = v;
    // Replaces the second character, which is right as long as the major version has one digit:
    // "3.6" becomes "3_6".
    u[1] = '_';
    auto c = Cluster("cluster-" + u, "v" + u, v);
    auto* config = c->mutable_config();
    // The member is found by name at run time, so one loop body serves all the versions instead of
    // one generated accessor for each. A version added to the list needs a field of that name,
    // mongodb_4_2 for 4.2, because the lookup yields null for an unknown one.
    const auto* member = config->GetDescriptor()->FindFieldByName("mongodb_" + u);
    // The returned message is dropped on purpose: asking for it is what makes the empty member
    // present, as mutable_mongodb_5_0 does for the ledger cluster.
    config->GetReflection()->MutableMessage(config, member);
    // Stored before the command runs, because update-config has to find the cluster by its id. Ids
    // such as cluster-3_6 do not collide with the fixture's cluster-1 to cluster-3.
    cloud_->Put(MG "ClusterService", std::move(c));
    // The stored cluster names its settings mongodb_3_6, but the request and its mask say
    // mongodb_spec_3_6, so the expected text is built with the second form. The unprefixed key has
    // to land under mongod in each version.
    ExpectSent("ClusterService/Update",
               {{Cmd({"cluster", "update-config", "--id", "cluster-" + u, "--set", "net.max_incoming_connections=300",
                      "--async"}),
                 "cluster_id: \"cluster-" + u + "\" update_mask { paths: \"config_spec.mongodb_spec_" + u +
                     ".mongod.config.net.max_incoming_connections\" } config_spec { mongodb_spec_" + u +
                     " { mongod { config { net { max_incoming_connections { value: 300 } } } } } }"}});
  }
}

TEST_F(MongodbTest, ListLogs) {
  // The first record has all the columns and the second lacks severity, component and context, to
  // show how a line looks when they are missing. 1704164645 is 2024-01-02 03:04:05 UTC and the
  // nanoseconds give .678; the second record sets none and is expected with .000.
  cloud_->Logs().Seed(tests::testcloud::kMongodbStreamLogs, "cluster-1",
                      {{.seconds = 1704164645,
                        .nanos = 678000000,
                        .columns = {{"hostname", "node1.cluster-1.db.internal"},
                                    {"severity", "I"},
                                    {"component", "NETWORK"},
                                    {"context", "conn12"},
                                    {"message", "end connection"}}},
                       {.seconds = 1704164646, .columns = {{"hostname", "node2"}, {"message", "bare"}}}});
  // In the text form the host is cut at its first dot, so node1.cluster-1.db.internal is shown as
  // node1. A missing column leaves its place empty instead of being skipped, hence the three
  // spaces and the bare brackets in the line of node2.
  RunCases(*cloud_, {
                        {.name = "the mongod log by default, one line a record",
                         .args = Cmd({"cluster", "list-logs", "--id", "cluster-1"}),
                         .out = "node1: 2024-01-02 03:04:05.678+00 I NETWORK [conn12] end connection\n"
                                "node2: 2024-01-02 03:04:06.000+00   [] bare\n",
                         .check_calls = false},
                        {.name = "the record itself in json",
                         .args = Cmd({"cluster", "list-logs", "--id", "cluster-1", "--limit", "1", "--format", "json"}),
                         .out_contains = "\"severity\": \"I\"",
                         .check_calls = false},
                        {.name = "follow and until together",
                         .args = Cmd({"cluster", "list-logs", "--id", "cluster-1", "--follow", "--until", "1h"}),
                         .exit_code = 1,
                         .err_contains = "flags 'until' and 'follow' are exclusive and cannot be set together",
                         .calls = {}},
                    });
  // The request: the service type asked for, the end at the present.
  cloud_->ClearCalls();
  // The result is ignored because the output was compared above; this run is there for the request
  // it sends, with neither a service type nor an end time on the command line.
  RunCase(*cloud_, {.args = Cmd({"cluster", "list-logs", "--id", "cluster-1"})});
  auto calls = cloud_->Calls("/" MG "ClusterService/StreamLogs");
  // Stops the test when no request was recorded, since front() on an empty vector is undefined.
  // More than one request is accepted, and the first is the one examined.
  ASSERT_FALSE(calls.empty());
  const std::string first = calls.front().request().ShortDebugString();
  // The service type is expected even though no flag asked for it, which shows that the default is
  // sent and not left for the service to choose.
  EXPECT_NE(first.find("service_type: MONGOD"), std::string::npos) << first;
  // Without --until or --follow the request still has to carry an end time. Its value depends on
  // when the test runs, so the field name alone is looked for.
  EXPECT_NE(first.find("to_time"), std::string::npos) << first;
}

// Follows hosts, shards and the switch to a sharded cluster through one cloud. The fixture holds
// no shard, so the cases that get and delete rs1 depend on the one that adds it and must stay
// after it. The delete of rs1 and rs9 expects exit code 1 because rs9 was not added, yet both
// calls and both progress lines appear, as each line is printed before its call.
TEST_F(MongodbTest, HostsShardsAndSharding) {
  // Opens the request object and ends in a comma, so each case adds at least one more field and
  // the closing brace.
  const std::string cluster = R"({"cluster_id":"cluster-1",)";
  // A host without a type key becomes MONGOD, but type=type_unspecified gives an empty spec,
  // because JSON leaves out an enum at its zero value. In the case with type=Router the first host
  // would need a subnet lookup and the second is wrong; the empty call list shows that all types
  // are checked before any lookup. For enable-sharding a role without a flag is absent from the
  // request, and of the two --mongocfg disk sizes, 30 and 20, the later one counts: 20 GB is
  // 21474836480 bytes.
  RunCases(
      *cloud_,
      {
          {.name = "hosts add: each subnet looked up, the types in order, mongod by default",
           .args = Cmd({"hosts", "add", "--cluster-id", "cluster-1", "--host",
                        "zone-id=zone-a,subnet-name=s1,type=mongos,shard-name=rs0", "--host",
                        "zone-id=zone-b,subnet-name=s2", "--host", "type=MongoCfg", "--host", "type=type_unspecified",
                        "--async"}),
           .out_contains = "id: ",
           .calls =
               {{"SubnetService/List", R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"s1\""})"},
                {"SubnetService/List", R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"s2\""})"},
                {"ClusterService/AddHosts",
                 cluster +
                     R"("host_specs":[{"zone_id":"zone-a","subnet_id":"subnet-1","type":"MONGOS","shard_name":"rs0"},)"
                     R"({"zone_id":"zone-b","subnet_id":"subnet-2","type":"MONGOD"},{"type":"MONGOCFG"},{}]})"}}},
          {.name = "hosts add: an unknown type, before the subnets are looked up",
           .args =
               Cmd({"hosts", "add", "--cluster-id", "cluster-1", "--host", "subnet-name=s1", "--host", "type=Router"}),
           .exit_code = 1,
           .err_contains = "unknown host type: 'router'",
           .calls = {}},
          {.name = "hosts list: the table with TYPE and ROLE",
           .args = Cmd({"hosts", "list", "--cluster-id", "cluster-1", "--limit", "5"}),
           .out_contains =
               "| host-1.cluster-1 | cluster-1  | MONGOS           | rs0        | PRIMARY   | ALIVE  | zone-a  | "
               "false     |\n",
           .calls = {{"ClusterService/ListHosts", cluster + R"("page_size":"5"})"}}},
          {.name = "hosts delete needs a name",
           .args = Cmd({"hosts", "delete", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "requires at least 1 arg(s), only received 0",
           .calls = {}},
          {.name = "shards add: the positional name, hosts without a type key, waits for the shard",
           .args = Cmd({"shards", "add", "rs1", "--cluster-id", "cluster-1", "--host", "zone-id=zone-a"}),
           .out_contains = "name: rs1\n",
           .check_calls = false},
          {.name = "shards add takes no type key",
           .args = Cmd({"shards", "add", "rs2", "--cluster-id", "cluster-1", "--host", "type=mongod"}),
           .exit_code = 1,
           .err_contains = "type",
           .calls = {}},
          {.name = "shards add: a name both ways",
           .args = Cmd({"shards", "add", "rs2", "--name", "rs3", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "shard name argument conflict, specified as positional argument and --name flag",
           .calls = {}},
          {.name = "shards add: no name",
           .args = Cmd({"shards", "add", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "missing parameter shard name",
           .calls = {}},
          {.name = "shards get of two is the table",
           .args = Cmd({"shards", "get", "rs1", "rs1", "--cluster-id", "cluster-1"}),
           .out = "+------+\n| NAME |\n+------+\n| rs1  |\n| rs1  |\n+------+\n\n",
           .calls = {{"ClusterService/GetShard", cluster + R"("shard_name":"rs1"})"},
                     {"ClusterService/GetShard", cluster + R"("shard_name":"rs1"})"}}},
          {.name = "shards get by --name",
           .args = Cmd({"shards", "get", "--name", "rs1", "--cluster-id", "cluster-1"}),
           .out_contains = "name: rs1\n",
           .calls = {{"ClusterService/GetShard", cluster + R"("shard_name":"rs1"})"}}},
          {.name = "shards delete of two: a line before each, the first failure ends it",
           .args = Cmd({"shards", "delete", "rs1", "rs9", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "'rs1' is deleting\n'rs9' is deleting\n",
           .calls = {{"ClusterService/DeleteShard", cluster + R"("shard_name":"rs1"})"},
                     {"ClusterService/DeleteShard", cluster + R"("shard_name":"rs9"})"}}},
          {.name = "enable-sharding: no positional cluster",
           .args = Cmd({"cluster", "enable-sharding", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "unknown command \"cluster-1\"",
           .calls = {}},
          {.name = "enable-sharding without --mongos sends no mongos; a disk size alone keeps the other defaults",
           .args = Cmd({"cluster", "enable-sharding", "--cluster-id", "cluster-2", "--host", "type=mongocfg", "--host",
                        "type=mongocfg", "--mongocfg", "disk-size=30", "--mongocfg", "disk-size=20", "--async"}),
           .out_contains = "id: ",
           .calls =
               {{"ClusterService/EnableSharding",
                 R"({"cluster_id":"cluster-2","mongocfg":)" +
                     Resources(
                         R"({"resource_preset_id":"s2.micro","disk_size":"21474836480","disk_type_id":"network-ssd"})") +
                     R"(,"host_specs":[{"type":"MONGOCFG"},{"type":"MONGOCFG"}]})"}}},
          {.name = "enable-sharding with --mongos and --mongoinfra",
           .args = Cmd({"cluster", "enable-sharding", "--cluster-id", "cluster-2", "--host", "type=mongoinfra",
                        "--mongos", "resource-preset=s2.small", "--mongoinfra", "disk-type=network-hdd", "--async"}),
           .out_contains = "id: ",
           .calls =
               {{"ClusterService/EnableSharding",
                 R"({"cluster_id":"cluster-2","mongos":)" +
                     Resources(
                         R"({"resource_preset_id":"s2.small","disk_size":"10737418240","disk_type_id":"network-ssd"})") +
                     R"(,"host_specs":[{"type":"MONGOINFRA"}],"mongoinfra":)" +
                     Resources(
                         R"({"resource_preset_id":"s2.micro","disk_size":"10737418240","disk_type_id":"network-hdd"})") +
                     "}"}}},
      });
  // Both names travel in one request, as repeated host_names in argument order. ExpectSent would
  // report "calls: 2" if the command sent one request for each host.
  ExpectSent("ClusterService/RestartHosts",
             {{Cmd({"hosts", "restart", "h1", "h2", "--cluster-id", "cluster-1", "--async"}),
               "cluster_id: \"cluster-1\" host_names: \"h1\" host_names: \"h2\""}});
  ExpectSent("ClusterService/ResetupHosts", {{Cmd({"hosts", "resetup", "h1", "--cluster-id", "cluster-1", "--async"}),
                                              "cluster_id: \"cluster-1\" host_names: \"h1\""}});
  ExpectSent("ClusterService/StepdownHosts", {{Cmd({"hosts", "stepdown", "h3", "--cluster-id", "cluster-1", "--async"}),
                                               "cluster_id: \"cluster-1\" host_names: \"h3\""}});
}

// The order of the database cases matters: db1 is seeded but db2 comes from the create case, the
// get then expects both, and the delete has to be last. The refusals that name the cluster with
// --cluster-name expect no call, which shows that the flags are checked before the name is looked
// up.
TEST_F(MongodbTest, DatabasesAndUsers) {
  mg::User alice;
  alice.set_name("alice");
  alice.set_cluster_id("cluster-1");
  // One permission with two roles and one with none, to cover both forms of the PERMISSIONS
  // column: "db1=read,readWrite" and a bare "db2" on a line of its own.
  auto* p = alice.add_permissions();
  p->set_database_name("db1");
  p->add_roles("read");
  p->add_roles("readWrite");
  alice.add_permissions()->set_database_name("db2");
  // Users and databases are stored under a cluster id and not as resources of their own, so the
  // key here must be the one the commands pass as --cluster-id.
  cloud_->Parts().Put("cluster-1", alice);
  mg::Database db;
  db.set_name("db1");
  db.set_cluster_id("cluster-1");
  cloud_->Parts().Put("cluster-1", db);
  const std::string cluster = R"({"cluster_id":"cluster-1",)";
  // Roles can be given as role=read,role=readWrite or in brackets as role=[read], and both end up
  // in the same list. A user update names in its mask just the flags that were given, so the
  // permissions alone leave the password out of the request. For revoke-permission without
  // --database the field is set to the empty string, which JSON omits, so the expected request
  // shows the user name and nothing about a permission.
  RunCases(
      *cloud_,
      {
          {.name = "database create waits for the database",
           .args = Cmd({"database", "create", "db2", "--cluster-id", "cluster-1"}),
           .out_contains = "name: db2\n",
           .check_calls = false},
          {.name = "database get of two is the table",
           .args = Cmd({"database", "get", "db1", "db2", "--cluster-id", "cluster-1"}),
           .out = "+------+------------+\n| NAME | CLUSTER ID |\n+------+------------+\n| db1  | cluster-1  |\n"
                  "| db2  | cluster-1  |\n+------+------------+\n\n",
           .check_calls = false},
          {.name = "database delete of two",
           .args = Cmd({"database", "delete", "db1", "db2", "--cluster-id", "cluster-1"}),
           .out = "",
           .err_contains = "'db1' is deleting\n'db2' is deleting\n",
           .check_calls = false},
          {.name = "user create: a password and two permissions, roles repeated or bracketed",
           .args =
               Cmd({"user", "create", "u1", "--cluster-id", "cluster-1", "--password", "pass-word-3", "--permission",
                    "database=db1,role=read,role=readWrite", "--permission", "database=db2", "--async"}),
           .out_contains = "id: ",
           .calls = {{"UserService/Create",
                      cluster + R"("user_spec":{"name":"u1","password":"pass-word-3","permissions":[)"
                                R"({"database_name":"db1","roles":["read","readWrite"]},{"database_name":"db2"}]}})"}},
           .secrets = {{"the password", "pass-word-3"}}},
          {.name = "user create: a permission without a database, before the cluster is looked up",
           .args = Cmd({"user", "create", "u2", "--cluster-name", "orders", "--permission", "role=[read,readWrite]"}),
           .exit_code = 1,
           .err_contains = "ERROR: flag --permission: 'database' is empty",
           .calls = {}},
          {.name = "user list: PERMISSIONS one line each",
           .args = Cmd({"user", "list", "--cluster-id", "cluster-1"}),
           .out_contains = "| alice | db1=read,readWrite |\n|       | db2                |\n",
           .calls = {{"UserService/List", cluster + R"("page_size":"1000"})"}}},
          {.name = "user update: the permissions alone",
           .args = Cmd({"user", "update", "alice", "--cluster-id", "cluster-1", "--permission",
                        "database=db1,role=[read]", "--async"}),
           .out_contains = "id: ",
           .calls =
               {{"UserService/Update",
                 cluster +
                     R"("user_name":"alice","update_mask":"permissions","permissions":[{"database_name":"db1","roles":["read"]}]})"}}},
          {.name = "user update: both flags",
           .args = Cmd({"user", "update", "alice", "--cluster-id", "cluster-1", "--password", "pass-word-4",
                        "--permission", "database=db1", "--async"}),
           .out_contains = "id: ",
           .calls = {{"UserService/Update",
                      cluster + R"("user_name":"alice","update_mask":"password,permissions","password":"pass-word-4",)"
                                R"("permissions":[{"database_name":"db1"}]})"}},
           .secrets = {{"the new password", "pass-word-4"}}},
          {.name = "user update with nothing to change, without a call",
           .args = Cmd({"user", "update", "alice", "--cluster-name", "orders"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "grant-permission without --database",
           .args = Cmd({"user", "grant-permission", "alice", "--cluster-id", "cluster-1", "--role", "read"}),
           .exit_code = 1,
           .err_contains = "ERROR: 'database' is empty",
           .calls = {}},
          {.name = "grant-permission: --role repeated",
           .args = Cmd({"user", "grant-permission", "alice", "--cluster-id", "cluster-1", "--database", "db3", "--role",
                        "read", "--role", "dbAdmin", "--async"}),
           .out_contains = "id: ",
           .calls = {{"UserService/GrantPermission",
                      cluster +
                          R"("user_name":"alice","permission":{"database_name":"db3","roles":["read","dbAdmin"]}})"}}},
          {.name = "revoke-permission sends --database even empty",
           .args = Cmd({"user", "revoke-permission", "alice", "--cluster-id", "cluster-1", "--async"}),
           .out_contains = "id: ",
           .calls = {{"UserService/RevokePermission", cluster + R"("user_name":"alice"})"}}},
      });
  // The password of a --user value never reaches standard error or the
  // trace log, in a debug run too.
  auto r = RunCase(*cloud_, {.args = Cmd({"cluster", "create", "c1", "--network-id", "network-1", "--user",
                                          "name=u,password=very-secret-9", "--async"}),
                             .env = {{"ORU_CLI_DEBUG", "1"}},
                             .secrets = {{"the password", "very-secret-9"}}});
  // The command has to succeed for the next check to mean something: a run that stopped before
  // handling --user would not print the password either.
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err.find("very-secret-9"), std::string::npos) << r.err;
}

// Covers the backup and preset subgroups, then uses the vault cluster to check where the
// certificate may be printed. The table of two backups and the list come before the delete case,
// because both need backup-a.
TEST_F(MongodbTest, BackupsPresetsAndSecrets) {
  mg::Backup backup;
  backup.set_id("backup-a");
  backup.set_folder_id("folder-1");
  backup.set_source_cluster_id("cluster-1");
  backup.mutable_created_at()->set_seconds(1700000000);
  // Three times 2^30 bytes, shown as "3.0 GB" in the table. The cast matters: 3 << 30 is
  // 3221225472, which does not fit a 32-bit int.
  backup.set_size(int64_t{3} << 30);
  backup.set_type(mg::Backup::AUTOMATED);
  // Stores a copy, so the same local message can be altered into the second backup without
  // touching the first. backup-b keeps the folder, source cluster, size and creation time set
  // above.
  cloud_->Put(MG "BackupService", std::make_unique<mg::Backup>(backup));
  backup.set_id("backup-b");
  // Set for the second backup but not the first, so the table shows one empty STARTED AT cell and
  // one filled. It is 60 seconds after the creation time, hence 22:14:20.
  backup.mutable_started_at()->set_seconds(1700000060);
  backup.set_type(mg::Backup::MANUAL);
  cloud_->Put(MG "BackupService", std::make_unique<mg::Backup>(backup));
  // The two ids given to get become two Get calls in argument order, joined in one table. The
  // preset list is spelled out without Cmd because it has to work with no folder on the command
  // line, and its page size of 1000 is what a list sends when no --limit is given.
  RunCases(
      *cloud_,
      {
          {.name = "backup get of two: the table",
           .args = Cmd({"backup", "get", "backup-a", "backup-b"}),
           .out =
               "+----------+---------------------+-------------------+---------------------+--------+-----------+\n"
               "|    ID    |     CREATED AT      | SOURCE CLUSTER ID |     STARTED AT      |  SIZE  |   TYPE    |\n"
               "+----------+---------------------+-------------------+---------------------+--------+-----------+\n"
               "| backup-a | 2023-11-14 22:13:20 | cluster-1         |                     | 3.0 GB | AUTOMATED |\n"
               "| backup-b | 2023-11-14 22:13:20 | cluster-1         | 2023-11-14 22:14:20 | 3.0 GB | MANUAL    |\n"
               "+----------+---------------------+-------------------+---------------------+--------+-----------+\n\n",
           .calls = {{"BackupService/Get", R"({"backup_id":"backup-a"})"},
                     {"BackupService/Get", R"({"backup_id":"backup-b"})"}}},
          {.name = "backup list: the profile's folder, one page",
           .args = Cmd({"backup", "list", "--limit", "2", "--format", "json"}),
           .out_contains = "backup-a",
           .calls = {{"BackupService/List", R"({"folder_id":"folder-1","page_size":"2"})"}}},
          {.name = "backup delete: one id, waited, nothing printed",
           .args = Cmd({"backup", "delete", "backup-a"}),
           .out = "",
           .check_calls = false},
          {.name = "backup delete takes one id",
           .args = Cmd({"backup", "delete", "backup-a", "backup-b"}),
           .exit_code = 1,
           .err_contains = "accepts 1 arg(s), received 2",
           .calls = {}},
          {.name = "resource-preset list needs no folder",
           .args = {"mongo", "resource-preset", "list", "--format", "json"},
           .out_contains = "[",
           .calls = {{"ResourcePresetService/List", R"({"page_size":"1000"})"}}},
      });
  // The KMIP certificate: printed on request, masked in the trace log's copy.
  auto r = RunCase(*cloud_, {.args = Cmd({"cluster", "get", "vault", "--full"}),
                             .env = {{"ORU_CLI_DEBUG", "1"}},
                             .secrets = {{"the KMIP certificate", kCertificate}}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Standard output is the one place where the value is wanted: the user asked for the full
  // settings, so it must not be masked there even in a debug run.
  EXPECT_NE(r.out.find(kCertificate), std::string::npos) << r.out;
  // Without --full the enterprise edition's effective settings are left out.
  auto shortened = RunCase(*cloud_, {.args = Cmd({"cluster", "get", "vault"})});
  // Checked before the search because a failed run prints no settings, and the certificate would
  // then be absent for the wrong reason.
  EXPECT_EQ(shortened.exit_code, 0) << shortened.err;
  EXPECT_EQ(shortened.out.find(kCertificate), std::string::npos) << shortened.out;
}

// Each subgroup's help, and create's flags in their binding order. The
// goldens are in tests/testdata/help: after a deliberate change
// ORU_UPDATE_GOLDENS=1 rewrites them, and the diff is checked line by line.
TEST(MongodbHelpTest, Subgroups) {
  // Each entry pairs the words of a command with the name of its golden. The commands use the
  // short alias mongo while the goldens carry the full group name, so the alias has to lead to the
  // same help. The test has a suite name of its own and no fixture, as googletest does not allow
  // TEST and TEST_F to share one suite, and no cloud is started for it.
  const HelpGoldens goldens = {
      {{"mongo", "cluster"}, "managed-mongodb_cluster"},
      {{"mongo", "hosts"}, "managed-mongodb_hosts"},
      {{"mongo", "database"}, "managed-mongodb_database"},
      {{"mongo", "user"}, "managed-mongodb_user"},
      {{"mongo", "backup"}, "managed-mongodb_backup"},
      {{"mongo", "resource-preset"}, "managed-mongodb_resource-preset"},
      {{"mongo", "shards"}, "managed-mongodb_shards"},
      {{"mongo", "cluster", "create"}, "managed-mongodb_cluster_create"},
  };
  ExpectHelp(goldens);
}

#undef MG

}  // namespace
}  // namespace oru::testing
