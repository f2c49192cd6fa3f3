// The managed-postgresql group end to end beyond settings, hosts and logs:
// clusters, databases, users, backups and resource presets against the test
// cloud's PostgreSQL service, one case table per subgroup.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "tests/support/mdb_fixture.h"
#include "tests/testcloud/cluster_parts.h"
#include "zarvok/cloud/mdb/postgresql/v1/backup.pb.h"
#include "zarvok/cloud/mdb/postgresql/v1/cluster.pb.h"
#include "zarvok/cloud/mdb/postgresql/v1/cluster_service.pb.h"
#include "zarvok/cloud/mdb/postgresql/v1/database.pb.h"
#include "zarvok/cloud/mdb/postgresql/v1/user.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"
#include "zarvok/cloud/vpc/v1/network.pb.h"
#include "zarvok/cloud/vpc/v1/subnet.pb.h"

namespace oru::testing {
namespace {

namespace pg = ::zarvok::cloud::mdb::postgresql::v1;
using tests::testcloud::TestCloud;

// A macro rather than a constant, so the compiler joins it to the literal beside it: PG
// "ClusterService" becomes one string, the full service name under which the test cloud files
// resources. The form "/" PG "ClusterService/Delete" gives a full method path for Calls the same
// way. It must stay a plain string literal, since a std::string or a pointer could not be joined
// like this.
#define PG "zarvok.cloud.mdb.postgresql.v1."

// Puts the group name in front and the folder flag behind, so Cmd({"cluster", "list"}) runs as
// managed-postgresql cluster list --folder-id folder-1. The folder comes last, after whatever a
// case passes. A test about a missing folder, or one other than folder-1, must therefore spell out
// its whole argument list instead of calling this.
std::vector<std::string> Cmd(std::vector<std::string> args) {
  std::vector<std::string> out = {"managed-postgresql"};
  out.insert(out.end(), args.begin(), args.end());
  out.insert(out.end(), {"--folder-id", "folder-1"});
  return out;
}

// GoogleTest builds a new fixture for each TEST_F, so what one test deletes or relabels is not
// seen by the next. Within a single test the cloud is shared by its rows and by the runs after
// them, and several tests rely on that order. The ids, names and values seeded here reappear
// literally in the expected tables and requests, so a change here has to be carried through to
// them.
class PostgresqlGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    auto orders = Cluster("cluster-1", "orders");
    // The three settings layers are filled so that the shortening of cluster get can be observed.
    // ClusterQueries expects user_config in the normal output, and default_config and
    // effective_config only with --full. If the last two were left unset, the check that they are
    // absent would pass without showing anything.
    auto* set = orders->mutable_config()->mutable_postgresql_config_15();
    set->mutable_user_config()->mutable_work_mem()->set_value(1);
    set->mutable_default_config()->mutable_work_mem()->set_value(4);
    set->mutable_effective_config()->mutable_work_mem()->set_value(1);
    (*orders->mutable_labels())["a"] = "0";
    (*orders->mutable_labels())["z"] = "9";
    // The message is handed over here, so its settings and labels have to be complete before this
    // line. The labels a=0 and z=9 are the starting point of the label cases: a is there to be
    // overwritten and then removed, z to come through both untouched.
    cloud_->Put(PG "ClusterService", std::move(orders));
    cloud_->Put(PG "ClusterService", Cluster("cluster-2", "ledger"));
    // Provides the db-net network and the db-subnet subnet that the create cases name. Those cases
    // expect the names to resolve to network-1 and subnet-1.
    PutNetworkAndSubnet(*cloud_);
    pg::Database db;
    db.set_name("shop");
    db.set_cluster_id("cluster-1");
    db.set_owner("alice");
    // Each add_extensions appends an element and the mutable_extensions index on the next line
    // reaches back to it, so the index has to follow the number of elements added so far. The
    // order given here, cube then hstore, is the order expected in the EXTENSIONS cell.
    db.add_extensions()->set_name("cube");
    db.mutable_extensions(0)->set_version("1.5");
    db.add_extensions()->set_name("hstore");
    db.mutable_extensions(1)->set_version("1.8");
    cloud_->Parts().Put("cluster-1", db);
    // The message is reused for the second database. Without Clear, stock would inherit alice as
    // owner and both extensions, and the empty cells expected in its table row would be filled.
    db.Clear();
    db.set_name("stock");
    db.set_cluster_id("cluster-1");
    cloud_->Parts().Put("cluster-1", db);
    pg::User user;
    user.set_name("alice");
    user.set_cluster_id("cluster-1");
    user.add_permissions()->set_database_name("shop");
    user.add_permissions()->set_database_name("stock");
    // The limit appears as 20 in alice's row of the users table. The Clear below drops it along
    // with the permissions, so bob has no limit set and his row shows 0.
    user.set_conn_limit(20);
    cloud_->Parts().Put("cluster-1", user);
    user.Clear();
    user.set_name("bob");
    user.set_cluster_id("cluster-1");
    cloud_->Parts().Put("cluster-1", user);
  }

  // Returns the cluster still owned by the caller, so a test can add to it before passing it to
  // Put, as SetUp does for orders. ClusterDelete also calls it to put back clusters it has
  // deleted; those copies lack the labels and settings SetUp adds.
  static std::unique_ptr<pg::Cluster> Cluster(const std::string& id, const std::string& name) {
    auto c = RunningCluster<pg::Cluster>(id, name);
    c->mutable_config()->set_version("15");
    return c;
  }

  // The one request of a method the cloud saw, in text form.
  std::string Sent(const std::string& method) { return SentOnce(*cloud_, "/" PG + method); }

  // Both the server side and the record of what the commands sent: tests put resources into it,
  // run a command against it, then read back the calls or look a resource up. The record grows
  // until ClearCalls, so a check that takes the first call of a method needs the calls cleared
  // beforehand.
  std::unique_ptr<TestCloud> cloud_;
};

// Covers the read-only cluster commands, so the order of the rows does not matter here. Two rules
// of the expected requests are easy to miss. Without --limit the page size is 1000, while --limit
// 0 leaves page_size out altogether, because a proto3 number equal to zero is not written. The
// sizes are quoted because the protobuf JSON form writes 64-bit integers as strings.
TEST_F(PostgresqlGroupTest, ClusterQueries) {
  // Shared by the get and the list case, so both must print the same columns and end with the same
  // blank line. The get case names one cluster by name and the other by id, which shows that a
  // positional argument may be either. The creation time, health and status come from
  // RunningCluster, not from this test.
  const std::string table =
      "+-----------+--------+---------------------+--------+---------+\n"
      "|    ID     |  NAME  |     CREATED AT      | HEALTH | STATUS  |\n"
      "+-----------+--------+---------------------+--------+---------+\n"
      "| cluster-1 | orders | 2023-11-14 22:13:20 | ALIVE  | RUNNING |\n"
      "| cluster-2 | ledger | 2023-11-14 22:13:20 | ALIVE  | RUNNING |\n"
      "+-----------+--------+---------------------+--------+---------+\n\n";
  RunCases(*cloud_, {
                        {.name = "get of one prints the message, its settings shortened",
                         .args = Cmd({"cluster", "get", "--id", "cluster-1", "--format", "json"}),
                         .out_contains = "\"user_config\": {",
                         .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-1"})"}}},
                        {.name = "get of two is the table, in argument order",
                         .args = Cmd({"cluster", "get", "orders", "cluster-2"}),
                         .out = table,
                         .check_calls = false},
                        {.name = "get stops at the first failure with nothing printed",
                         .args = Cmd({"cluster", "get", "--id", "cluster-1", "--id", "cluster-9"}),
                         .exit_code = 1,
                         .out = "",
                         .err_contains = "cluster-9",
                         .check_calls = false},
                        {.name = "list asks for one page of --limit",
                         .args = Cmd({"cluster", "list"}),
                         .out = table,
                         .calls = {{"ClusterService/List", R"({"folder_id":"folder-1","page_size":"1000"})"}}},
                        {.name = "list takes no argument",
                         .args = Cmd({"cluster", "list", "extra"}),
                         .exit_code = 1,
                         .err_contains = "unknown command \"extra\" for \"oru managed-postgresql cluster list\"",
                         .calls = {}},
                        {.name = "list-backups and list-operations: one page",
                         .args = Cmd({"cluster", "list-backups", "--id", "cluster-1", "--limit", "5"}),
                         .out_contains = "| ID |",
                         .calls = {{"ClusterService/ListBackups", R"({"cluster_id":"cluster-1","page_size":"5"})"}}},
                        {.name = "list-operations",
                         .args = Cmd({"cluster", "list-operations", "--id", "cluster-1", "--limit", "0"}),
                         .out_contains = "| ID |",
                         .calls = {{"ClusterService/ListOperations", R"({"cluster_id":"cluster-1"})"}}},
                    });
  // Shortened: no default or effective settings; --full shows them.
  auto shortened = RunCase(*cloud_, {.args = Cmd({"cluster", "get", "orders", "--format", "json"})});
  // Checked outside the case table because the point is that text is missing, while out_contains
  // looks for text that is present. On failure the whole output is shown.
  EXPECT_EQ(shortened.out.find("default_config"), std::string::npos) << shortened.out;
  EXPECT_EQ(shortened.out.find("effective_config"), std::string::npos) << shortened.out;
  auto full = RunCase(*cloud_, {.args = Cmd({"cluster", "get", "orders", "--full", "--format", "json"})});
  // The counterpart of the two checks above: the same cluster and format with --full must show
  // both layers. Together the runs prove that the data was there and that the shorter output left
  // it out.
  EXPECT_NE(full.out.find("default_config"), std::string::npos) << full.out;
  EXPECT_NE(full.out.find("effective_config"), std::string::npos) << full.out;
}

// The rows change the cluster and later steps build on that. The first row merges a=1,b=2 into the
// seeded a=0,z=9, so a is overwritten, b is added, z is kept, and the request carries a=1,b=2,z=9.
// The whole map is sent because the mask names labels as one field. Its call list also shows the
// lookup: the argument orders is tried as a name through List and as an id through Get, and only
// then is cluster-1 read for its labels.
TEST_F(PostgresqlGroupTest, ClusterLabelsAndActions) {
  RunCases(*cloud_,
           {
               {.name = "add-labels merges into the labels read",
                .args = Cmd({"cluster", "add-labels", "orders", "--labels", "a=1,b=2", "--async", "--format", "json"}),
                .out_contains = "\"id\"",
                .calls = {{"ClusterService/List", ""},
                          {"ClusterService/Get", R"({"cluster_id":"orders"})"},
                          {"ClusterService/Get", R"({"cluster_id":"cluster-1"})"},
                          {"ClusterService/Update",
                           R"({"cluster_id":"cluster-1","update_mask":"labels","labels":{"a":"1","b":"2","z":"9"}})"}}},
               {.name = "add-labels needs --labels",
                .args = Cmd({"cluster", "add-labels", "orders"}),
                .exit_code = 1,
                .err_contains = "--labels flag is required",
                .calls = {}},
               {.name = "start by id waits and prints the cluster",
                .args = Cmd({"cluster", "start", "--id", "cluster-2"}),
                .out_contains = "id: cluster-2\n",
                .calls = {{"ClusterService/Start", R"({"cluster_id":"cluster-2"})"}, {"OperationService/Get", ""}},
                .check_calls = false},
               {.name = "start takes at most one cluster",
                .args = Cmd({"cluster", "start", "a", "b"}),
                .exit_code = 1,
                .err_contains = "accepts at most 1 arg(s), received 2",
                .calls = {}},
               {.name = "start-failover sends the host as typed",
                .args = Cmd({"cluster", "start-failover", "--id", "cluster-1", "--host", "h1", "--async"}),
                .out_contains = "id: ",
                .calls = {{"ClusterService/StartFailover", R"({"cluster_id":"cluster-1","host_name":"h1"})"}}},
               {.name = "reschedule-maintenance: any case and separator",
                .args = Cmd({"cluster", "reschedule-maintenance", "--id", "cluster-1", "--reschedule-type",
                             "NEXT_available-window", "--async"}),
                .out_contains = "id: ",
                .calls = {{"ClusterService/RescheduleMaintenance",
                           R"({"cluster_id":"cluster-1","reschedule_type":"NEXT_AVAILABLE_WINDOW"})"}}},
               {.name = "reschedule-maintenance: an unknown type",
                .args = Cmd({"cluster", "reschedule-maintenance", "--id", "cluster-1", "--reschedule-type", "next"}),
                .exit_code = 1,
                .err_contains = "'immediate', 'next-available-window', 'specific-time'",
                .calls = {}},
               {.name = "reschedule-maintenance: an RFC 3339 time as written",
                .args = Cmd({"cluster", "reschedule-maintenance", "--id", "cluster-1", "--reschedule-type",
                             "specific-time", "--delayed-until", "2030-01-02T03:04:05Z", "--async"}),
                .out_contains = "id: ",
                .calls = {{"ClusterService/RescheduleMaintenance",
                           R"({"cluster_id":"cluster-1","reschedule_type":"SPECIFIC_TIME",)"
                           R"("delayed_until":"2030-01-02T03:04:05Z"})"}}},
               {.name = "backup with --async prints the operation",
                .args = Cmd({"cluster", "backup", "--id", "cluster-1", "--async", "--format", "json"}),
                .out_contains = "\"id\"",
                .calls = {{"ClusterService/Backup", R"({"cluster_id":"cluster-1"})"}}},
               {.name = "move needs a destination",
                .args = Cmd({"cluster", "move", "orders"}),
                .exit_code = 1,
                .err_contains = "either --destination-folder-id or --destination-folder-name are required",
                .check_calls = false},
               {.name = "move by folder id",
                .args = Cmd({"cluster", "move", "--id", "cluster-2", "--destination-folder-id", "folder-2", "--async"}),
                .out_contains = "id: ",
                .calls = {{"ClusterService/Move", R"({"cluster_id":"cluster-2","destination_folder_id":"folder-2"})"}}},
           });
  // --delayed-until counts a bare duration on from now.
  cloud_->ClearCalls();
  // Run apart from the table because the time sent depends on the clock, so no fixed request text
  // could match it. The calls are cleared first, since the rows above have already sent
  // RescheduleMaintenance requests and the check below reads the first one recorded.
  auto later =
      RunCase(*cloud_, {.args = Cmd({"cluster", "reschedule-maintenance", "--id", "cluster-1", "--reschedule-type",
                                     "specific-time", "--delayed-until", "2h", "--async"})});
  EXPECT_EQ(later.exit_code, 0) << later.err;
  pg::RescheduleMaintenanceRequest reschedule;
  // The recorded request is serialized and parsed again to get it as the generated type, whose
  // fields can then be read directly. If the command sent nothing, at(0) throws and the test fails
  // here instead of reading past the end.
  reschedule.ParseFromString(
      cloud_->Calls("/" PG "ClusterService/RescheduleMaintenance").at(0).request().SerializeAsString());
  // 2h is 7200 seconds ahead. The clock is read again after the command has run, so the two values
  // can differ slightly; the tolerance of 60 seconds absorbs that and is still far too small to
  // let a wrong unit or sign through.
  EXPECT_NEAR(reschedule.delayed_until().seconds(), std::time(nullptr) + 7200, 60);
  cloud_->ClearCalls();
  // remove-labels sends the labels left; a key the cluster lacks is passed over.
  auto r = RunCase(*cloud_, {.args = Cmd({"cluster", "remove-labels", "--id", "cluster-1", "--labels", "a,q"})});
  // Works on the labels the add-labels row left, a=1,b=2,z=9. Removing a and q takes out a, finds
  // no q and leaves b=2 and z=9, which is the request expected below. If that first row is changed
  // or dropped, this expectation has to change with it, because b exists only through it.
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(
      Sent("ClusterService/Update"),
      R"(cluster_id: "cluster-1" update_mask { paths: "labels" } labels { key: "b" value: "2" } labels { key: "z" value: "9" })");
}

// Deletes the same clusters in two rounds, with the cloud refilled in between. The first round
// waits for the deletions and prints its progress to the error stream only, so the standard output
// must stay empty.
TEST_F(PostgresqlGroupTest, ClusterDelete) {
  RunCases(*cloud_, {
                        {.name = "two clusters: a line before each, nothing printed",
                         .args = Cmd({"cluster", "delete", "orders", "cluster-2"}),
                         .out = "",
                         .err_contains = "'orders' is deleting\n",
                         .check_calls = false},
                    });
  // Counts the requests still recorded from the single row above: one Delete for each of the two
  // clusters named. This holds only as long as nothing clears the calls between that row and this
  // line.
  EXPECT_EQ(cloud_->Calls("/" PG "ClusterService/Delete").size(), 2u);
  // The first round removed both clusters, and the rows below need them again: cluster-1 for the
  // --async deletion, cluster-2 as the one that must survive.
  cloud_->Put(PG "ClusterService", Cluster("cluster-1", "orders"));
  cloud_->Put(PG "ClusterService", Cluster("cluster-2", "ledger"));
  RunCases(*cloud_, {
                        {.name = "with --async, the operations as a list",
                         .args = Cmd({"cluster", "delete", "--id", "cluster-1", "--async", "--format", "json"}),
                         .out_contains = "{\n  \"id\"",
                         .calls = {{"ClusterService/Delete", R"({"cluster_id":"cluster-1")"}},
                         .check_calls = false},
                        {.name = "the first failure ends the loop",
                         .args = Cmd({"cluster", "delete", "cluster-9", "cluster-2"}),
                         .exit_code = 1,
                         .err_contains = "not found",
                         .check_calls = false},
                    });
  // The last row names cluster-9 before cluster-2. cluster-9 does not exist, so the command ends
  // there and never reaches cluster-2, which must still be stored. Naming them the other way round
  // would delete cluster-2 before the failure.
  EXPECT_NE(cloud_->Find(PG "ClusterService", "cluster-2"), nullptr);
}

// Create and restore are tested together because they share the same default configuration. The
// exact requests are compared in the table; the runs after it cover what a table row cannot hold,
// such as a time relative to now or a second network with the same name.
TEST_F(PostgresqlGroupTest, ClusterCreateAndRestore) {
  pg::Backup backup;
  // The restore row and both later restore runs refer to this backup by its id.
  backup.set_id("b1");
  backup.set_folder_id("folder-1");
  backup.set_source_cluster_id("cluster-1");
  cloud_->Put(PG "BackupService", std::make_unique<pg::Backup>(backup));
  // The configuration sent when no flag touches it, written without outer braces so it can be
  // spliced into a larger JSON text. The disk size is 10 GB in bytes, 10 * 1073741824 =
  // 10737418240. The empty access object belongs to it: it is sent even when no access flag is
  // given. A changed default in the command shows up in both the create and the restore row.
  const std::string defaults =
      R"("config_spec":{"version":"15","resources":{"resource_preset_id":"s2.micro","disk_size":"10737418240",)"
      R"("disk_type_id":"network-ssd"},"access":{}})";
  // The first row gives names, so the network and the subnet are each looked up before Create; the
  // second gives --network-id and needs no lookup. A bare disk size counts as GB: 20 * 1073741824
  // = 21474836480. The conn-limit=0 of u2 is sent as "0", while u1, given none, has no such field,
  // so zero and not given stay distinct. The passwords must be in the request but are also listed
  // as secrets, with debug logging turned on to make a leak show.
  RunCases(
      *cloud_,
      {
          {.name = "create: the defaults, the network and subnet looked up",
           .args = Cmd({"cluster", "create", "c1", "--network-name", "db-net", "--host",
                        "zone-id=zone-a,subnet-name=db-subnet", "--async"}),
           .out_contains = "id: ",
           .calls = {{"NetworkService/List", ""},
                     {"SubnetService/List", ""},
                     {"ClusterService/Create",
                      R"({"folder_id":"folder-1","name":"c1","environment":"PRODUCTION",)" + defaults +
                          R"(,"host_specs":[{"zone_id":"zone-a","subnet_id":"subnet-1"}],"network_id":"network-1"})"}}},
          {.name = "create: users, databases, the environment in any case, a bare disk size in GB",
           .args = Cmd({"cluster",
                        "create",
                        "--name",
                        "c2",
                        "--network-id",
                        "network-1",
                        "--environment",
                        "Prestable",
                        "--user",
                        "name=u1,password=secret-one,permission=[db1,db2]",
                        "--user",
                        "name=u2,password=secret-two,conn-limit=0,default-transaction-isolation=read-committed",
                        "--database",
                        "name=db1,owner=u1",
                        "--disk-size",
                        "20",
                        "--postgresql-version",
                        "14-1c",
                        "--zarvokquery-access",
                        "--backup-window-start",
                        "01:02:03",
                        "--async"}),
           .out_contains = "id: ",
           .calls =
               {{"ClusterService/Create",
                 R"({"folder_id":"folder-1","name":"c2","environment":"PRESTABLE","config_spec":{"version":"14-1c",)"
                 R"("resources":{"resource_preset_id":"s2.micro","disk_size":"21474836480",)"
                 R"("disk_type_id":"network-ssd"},"backup_window_start":{"hours":1,"minutes":2,"seconds":3},)"
                 R"("access":{"zarvok_query":true}},"database_specs":[{"name":"db1","owner":"u1"}],)"
                 R"("user_specs":[{"name":"u1","password":"secret-one","permissions":[{"database_name":"db1"},)"
                 R"({"database_name":"db2"}]},{"name":"u2","password":"secret-two","conn_limit":"0",)"
                 R"("settings":{"default_transaction_isolation":"TRANSACTION_ISOLATION_READ_COMMITTED"}}],)"
                 R"("network_id":"network-1"})"}},
           .env = {{"ORU_CLI_DEBUG", "1"}},
           .secrets = {{"the first password", "secret-one"}, {"the second password", "secret-two"}}},
          {.name = "restore: its own --folder-id, no time",
           .args = Cmd({"cluster", "restore", "--backup-id", "b1", "--name", "r1", "--network-id", "network-1",
                        "--folder-id", "folder-1", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Restore", R"({"backup_id":"b1","name":"r1","environment":"PRODUCTION",)" +
                                                    defaults +
                                                    R"(,"network_id":"network-1","folder_id":"folder-1"})"}}},
      });
  // Without --folder-id restore sends none; --time in past mode.
  cloud_->ClearCalls();
  // The arguments are written out because Cmd would add --folder-id, and this run is about leaving
  // it out.
  auto r = RunCase(*cloud_, {.args = {"managed-postgresql", "cluster", "restore", "--backup-id", "b1", "--network-id",
                                      "network-1", "--time", "2h", "--async"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  pg::RestoreClusterRequest restore;
  restore.ParseFromString(cloud_->Calls("/" PG "ClusterService/Restore").at(0).request().SerializeAsString());
  // The same 2h that --delayed-until counts forward is counted backward here, to 7200 seconds
  // before now, because a restore goes to a moment in the past. The tolerance again allows for the
  // time the run itself takes.
  EXPECT_NEAR(restore.time().seconds(), std::time(nullptr) - 7200, 60);
  EXPECT_EQ(restore.folder_id(), "");
  // Its --folder-id is also the folder the network name is looked up in.
  auto network = std::make_unique<zarvok::cloud::vpc::v1::Network>();
  // Has the same name, db-net, as the network the create row resolves to network-1, but lies in
  // folder-2. Only the folder tells the two apart, so getting network-2 below proves that the
  // lookup used the folder given to restore.
  network->set_id("network-2");
  network->set_folder_id("folder-2");
  network->set_name("db-net");
  // The service name is written in full because PG covers only the PostgreSQL services.
  cloud_->Put("zarvok.cloud.vpc.v1.NetworkService", std::move(network));
  cloud_->ClearCalls();
  // Cmd is avoided again: it would add a second --folder-id, folder-1, after the folder-2 this run
  // depends on.
  r = RunCase(*cloud_, {.args = {"managed-postgresql", "cluster", "restore", "--backup-id", "b1", "--network-name",
                                 "db-net", "--folder-id", "folder-2", "--async"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // ParseFromString clears the message before it reads, so nothing from the earlier restore is
  // left in it. Taking the first call is right only because the calls were cleared before this
  // run; otherwise it would be the earlier restore, the one without a folder.
  restore.ParseFromString(cloud_->Calls("/" PG "ClusterService/Restore").at(0).request().SerializeAsString());
  EXPECT_EQ(restore.folder_id(), "folder-2");
  EXPECT_EQ(restore.network_id(), "network-2");
  // The command waits for the cluster it made.
  auto made = RunCase(*cloud_, {.args = Cmd({"cluster", "create", "c9", "--network-id", "network-1"})});
  EXPECT_EQ(made.exit_code, 0) << made.err;
  // Run without --async, so the output must be the finished cluster, recognised by its name, where
  // the --async rows above only look for an id.
  EXPECT_NE(made.out.find("name: c9\n"), std::string::npos) << made.out;
}

// Each row gives the flags and either the exact request or the exact error. For the maintenance
// window the rows fix these rules: weekly needs a real day and an hour from 1 to 24, and an hour
// not given counts as 0; anytime refuses a day, yet hour=0 passes because it equals not given; the
// type is case-sensitive, unlike the pooling mode; of several windows the last one counts.
TEST_F(PostgresqlGroupTest, ClusterUpdate) {
  // A row has either update or err filled, never both: the loop takes an empty err to mean that
  // the command succeeds, and an empty update to mean that no request may be sent.
  struct Row {
    std::string name;
    // Only the flags that differ from row to row; the loop puts the command, the cluster id and
    // --async in front of them.
    std::vector<std::string> args;
    std::string update;  // the request sent; "" when none is
    std::string err;
  };
  // The start shared by the expected requests. It leaves the update_mask brace open, so each row
  // has to list its paths and close the brace itself. The access { } seen in each expected request
  // is sent along even where the mask names nothing under it.
  const std::string head = R"(cluster_id: "cluster-1" update_mask { )";
  // The mask, not the value, says what was given. In the second row false is the proto3 default
  // and is not printed, so deletion_protection appears only as a path, and autofailover and access
  // only as empty messages. An empty retention works alike: path named, field absent. Plain flag
  // paths are sorted. Keys of a compound flag follow in a fixed order of their own, whichever way
  // they are typed: planned_usage_threshold comes before emergency_usage_threshold although the
  // row types them the other way round.
  const std::vector<Row> rows = {
      {"flag paths sorted, then the --performance-diagnostics keys",
       {"--description", "d", "--performance-diagnostics", "statements-sampling-interval=300,enabled=true"},
       head +
           R"(paths: "description" paths: "config_spec.performance_diagnostics.enabled" )"
           R"(paths: "config_spec.performance_diagnostics.statements_sampling_interval" } description: "d" )"
           R"(config_spec { access { } performance_diagnostics { enabled: true statements_sampling_interval: 300 } })"},
      {"false counts as given; a bare disk size is GB",
       {"--deletion-protection=false", "--autofailover=false", "--disk-size", "20", "--serverless-access=false"},
       head + R"(paths: "config_spec.access.serverless" paths: "config_spec.autofailover" )"
              R"(paths: "config_spec.resources.disk_size" paths: "deletion_protection" } config_spec { )"
              R"(resources { disk_size: 21474836480 } autofailover { } access { } })"},
      {"pooling mode in any case, an empty retention leaves the field absent",
       {"--connection-pooling-mode", "transaction", "--backup-retain-period-days", ""},
       head + R"(paths: "config_spec.backup_retain_period_days" paths: "config_spec.pooler_config.pooling_mode" } )"
              R"(config_spec { pooler_config { pooling_mode: TRANSACTION } access { } })"},
      {"autoscaling keys in their own order",
       {"--disk-size-autoscaling", "emergency-usage-threshold=90,planned-usage-threshold=80"},
       head + R"(paths: "config_spec.disk_size_autoscaling.planned_usage_threshold" )"
              R"(paths: "config_spec.disk_size_autoscaling.emergency_usage_threshold" } config_spec { access { } )"
              R"(disk_size_autoscaling { planned_usage_threshold: 80 emergency_usage_threshold: 90 } })"},
      {"a weekly window",
       {"--maintenance-window", "type=weekly,hour=24,day=sun"},
       head + R"(paths: "maintenance_window" } config_spec { access { } } maintenance_window { )"
              R"(weekly_maintenance_window { day: SUN hour: 24 } })"},
      {"an anytime window with hour 0",
       {"--maintenance-window", "type=anytime,hour=0"},
       head + R"(paths: "maintenance_window" } config_spec { access { } } maintenance_window { anytime { } })"},
      {"only the last window counts",
       {"--maintenance-window", "type=weekly", "--maintenance-window", "type=anytime"},
       head + R"(paths: "maintenance_window" } config_spec { access { } } maintenance_window { anytime { } })"},
      {"no flag", {}, "", "no fields to update"},
      {"a specification given empty and nothing else", {"--performance-diagnostics", ""}, "", "no fields to update"},
      {"a bad pooling mode, shown as typed",
       {"--connection-pooling-mode", "Sometimes"},
       "",
       "Invalid --connection-pooling-mode value \"Sometimes\""},
      {"weekly without an hour",
       {"--maintenance-window", "type=weekly,day=mon"},
       "",
       "Weekly hour need to be between 1 and 24 but used 0"},
      {"weekly without a day",
       {"--maintenance-window", "type=weekly,hour=3,day=week-day-unspecified"},
       "",
       "Weekly day need to be specified"},
      {"anytime with a day",
       {"--maintenance-window", "type=anytime,day=fri"},
       "",
       "Do not specify day or hour of window with anytime window type."},
      {"a type in capitals",
       {"--maintenance-window", "type=Weekly,hour=3,day=mon"},
       "",
       "Unknown maintenance window type 'Weekly', need to be 'anytime' or 'weekly'"},
      {"a day and an hour without a type",
       {"--maintenance-window", "day=mon,hour=3"},
       "",
       "a maintenance window given a day or an hour needs type=weekly"},
      {"a type given empty and no day or hour: the mask names the window, none is sent",
       {"--maintenance-window", "type="},
       head + R"(paths: "maintenance_window" } config_spec { access { } })"},
  };
  // The rows run against one cloud and update the same cluster, but the outcome of a row does not
  // depend on earlier ones: the request is built from the flags alone.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Sent expects a single Update call, so the one made by the previous row has to be gone.
    cloud_->ClearCalls();
    // Given by --id, the cluster needs no lookup by name, and --async ends the command once the
    // operation has been created.
    std::vector<std::string> args = {"cluster", "update", "--id", "cluster-1", "--async"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    auto r = RunCase(*cloud_, {.args = Cmd(args)});
    // The expected exit code is derived from the row: 1 if it names an error, 0 otherwise.
    EXPECT_EQ(r.exit_code, row.err.empty() ? 0 : 1) << r.err;
    // Compares the whole first line, so the message must match exactly and not merely be
    // contained. If there is no line break, find returns npos and substr takes the complete text,
    // which still compares correctly.
    if (!row.err.empty()) EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "ERROR: " + row.err);
    // Sent answers "calls: 0" when the method was not called. Failing rows are therefore held to
    // it too: a command that reported the error but had already sent an update would fail here.
    EXPECT_EQ(Sent("ClusterService/Update"), row.update.empty() ? "calls: 0" : row.update);
  }
  // "no fields to update" comes before any lookup.
  cloud_->ClearCalls();
  // Uses the name orders on purpose. Resolving a name takes List and Get calls, so an empty record
  // shows that the missing flags were noticed before the cluster was looked for.
  EXPECT_EQ(RunCase(*cloud_, {.args = Cmd({"cluster", "update", "orders"})}).exit_code, 1);
  EXPECT_TRUE(RecordedCalls(*cloud_).empty());
}

// The rows share one cloud and the deletion of stock and shop stands last, because the rows before
// it read or update them. A new row that needs either database belongs above it.
TEST_F(PostgresqlGroupTest, Databases) {
  // stock comes first although SetUp adds shop first, so the table can only match if the rows
  // follow the order of the arguments. The blank cells of stock are the fields SetUp left unset.
  const std::string table =
      "+-------+------------+-------+------------+---------+----------------------+-------------------+\n"
      "| NAME  | CLUSTER ID | OWNER | LC COLLATE | LC TYPE |      EXTENSIONS      | TEMPLATE DATABASE |\n"
      "+-------+------------+-------+------------+---------+----------------------+-------------------+\n"
      "| stock | cluster-1  |       |            |         |                      |                   |\n"
      "| shop  | cluster-1  | alice |            |         | cube:1.5, hstore:1.8 |                   |\n"
      "+-------+------------+-------+------------+---------+----------------------+-------------------+\n\n";
  // Extensions are sent sorted by name whatever order they are typed in: b=2,a=1 goes out as a,
  // then b. An empty --extensions is still a change, namely to an empty list, which the request
  // shows as the path extensions in the mask with no values beside it. The update without any flag
  // also lacks a cluster, yet the error is about the missing fields, so that check comes first.
  RunCases(*cloud_,
           {
               {.name = "get of two: the table in argument order",
                .args = Cmd({"database", "get", "stock", "shop", "--cluster-id", "cluster-1"}),
                .out = table,
                .calls = {{"DatabaseService/Get", R"({"cluster_id":"cluster-1","database_name":"stock"})"},
                          {"DatabaseService/Get", R"({"cluster_id":"cluster-1","database_name":"shop"})"}}},
               {.name = "list: one page",
                .args = Cmd({"database", "list", "--cluster-name", "orders", "--limit", "7", "--format", "json"}),
                .out_contains = "\"name\": \"shop\"",
                .calls = {{"ClusterService/List", ""},
                          {"DatabaseService/List", R"({"cluster_id":"cluster-1","page_size":"7"})"}}},
               {.name = "list needs the cluster",
                .args = Cmd({"database", "list"}),
                .exit_code = 1,
                .err_contains = "either --cluster-id or --cluster-name are required",
                .calls = {}},
               {.name = "create: extensions sorted by name",
                .args = Cmd({"database", "create", "new", "--cluster-id", "cluster-1", "--owner", "alice",
                             "--extensions", "b=2,a=1", "--async"}),
                .out_contains = "id: ",
                .calls = {{"DatabaseService/Create",
                           R"({"cluster_id":"cluster-1","database_spec":{"name":"new","owner":"alice",)"
                           R"("extensions":[{"name":"a","version":"1"},{"name":"b","version":"2"}]}})"}}},
               {.name = "create needs exactly one name",
                .args = Cmd({"database", "create", "--cluster-id", "cluster-1"}),
                .exit_code = 1,
                .err_contains = "accepts 1 arg(s), received 0",
                .calls = {}},
               {.name = "update: an empty list is sent under its path",
                .args = Cmd({"database", "update", "shop", "--cluster-id", "cluster-1", "--extensions", "", "--async"}),
                .out_contains = "id: ",
                .calls = {{"DatabaseService/Update",
                           R"({"cluster_id":"cluster-1","database_name":"shop","update_mask":"extensions"})"}}},
               {.name = "update with nothing to change, not even a cluster",
                .args = Cmd({"database", "update", "shop"}),
                .exit_code = 1,
                .err_contains = "ERROR: no fields to update",
                .calls = {}},
               {.name = "delete of two: a line before each",
                .args = Cmd({"database", "delete", "stock", "shop", "--cluster-id", "cluster-1"}),
                .out = "",
                .err_contains = "'stock' is deleting\n'shop' is deleting\n",
                .check_calls = false},
           });
}

// Most rows compare the exact request, since the difference between a field that is absent and one
// sent as zero, false or empty decides what changes on the server.
TEST_F(PostgresqlGroupTest, Users) {
  // A limit is sent only if given: carol has none, dave's 0 goes out as "0", and frank's 0x10 is
  // read as hexadecimal 16. Repeated --permissions add up, so db1,db2 followed by db3 gives three
  // entries in that order. Update always sends login false but does not name it in the mask, so
  // the mask does not ask for login to change. Mask paths appear as connLimit because the protobuf
  // JSON form writes them in camel case, while the field beside it stays conn_limit.
  RunCases(
      *cloud_,
      {
          {.name = "get of two: PERMISSIONS and CONN LIMIT",
           .args = Cmd({"user", "get", "alice", "bob", "--cluster-id", "cluster-1"}),
           .out = "+-------+-------------+------------+\n"
                  "| NAME  | PERMISSIONS | CONN LIMIT |\n"
                  "+-------+-------------+------------+\n"
                  "| alice | shop, stock |         20 |\n"
                  "| bob   |             |          0 |\n"
                  "+-------+-------------+------------+\n\n",
           .check_calls = false},
          {.name = "create: no conn_limit unless given, login true, no settings",
           .args = Cmd({"user", "create", "carol", "--cluster-id", "cluster-1", "--password", "pass-word-1",
                        "--permissions", "db1,db2", "--permissions", "db3", "--async"}),
           .out_contains = "id: ",
           .calls = {{"UserService/Create",
                      R"({"cluster_id":"cluster-1","user_spec":{"name":"carol","password":"pass-word-1",)"
                      R"("permissions":[{"database_name":"db1"},{"database_name":"db2"},{"database_name":"db3"}],)"
                      R"("login":true}})"}},
           .env = {{"ORU_CLI_DEBUG", "1"}},
           .secrets = {{"the password", "pass-word-1"}}},
          {.name = "create: conn-limit 0 is sent, a setting by its short name",
           .args = Cmd({"user", "create", "dave", "--cluster-id", "cluster-1", "--conn-limit", "0",
                        "--synchronous-commit", "remote-write", "--async"}),
           .out_contains = "id: ",
           .calls = {{"UserService/Create",
                      R"({"cluster_id":"cluster-1","user_spec":{"name":"dave","conn_limit":"0",)"
                      R"("settings":{"synchronous_commit":"SYNCHRONOUS_COMMIT_REMOTE_WRITE"},"login":true}})"}}},
          {.name = "create: conn-limit takes a base prefix, as update's does",
           .args = Cmd({"user", "create", "frank", "--cluster-id", "cluster-1", "--conn-limit", "0x10", "--async"}),
           .out_contains = "id: ",
           .calls = {{"UserService/Create",
                      R"({"cluster_id":"cluster-1","user_spec":{"name":"frank","conn_limit":"16","login":true}})"}}},
          {.name = "update: sorted paths, login sent outside the mask",
           .args = Cmd({"user", "update", "alice", "--cluster-id", "cluster-1", "--grants", "r1", "--conn-limit", "20",
                        "--async"}),
           .out_contains = "id: ",
           .calls = {{"UserService/Update",
                      R"({"cluster_id":"cluster-1","user_name":"alice","update_mask":"connLimit,grants",)"
                      R"("conn_limit":"20","login":false,"grants":["r1"]})"}}},
          {.name = "update: a setting alone",
           .args = Cmd({"user", "update", "alice", "--cluster-id", "cluster-1", "--lock-timeout", "1000", "--async"}),
           .out_contains = "id: ",
           .calls = {{"UserService/Update",
                      R"({"cluster_id":"cluster-1","user_name":"alice","update_mask":"settings.lockTimeout",)"
                      R"("settings":{"lock_timeout":"1000"},"login":false})"}}},
          {.name = "update: the password under its path",
           .args =
               Cmd({"user", "update", "alice", "--cluster-id", "cluster-1", "--password", "pass-word-2", "--async"}),
           .out_contains = "id: ",
           .check_calls = false,
           .env = {{"ORU_CLI_DEBUG", "1"}},
           .secrets = {{"the new password", "pass-word-2"}}},
          {.name = "update with only the cluster",
           .args = Cmd({"user", "update", "alice", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "ERROR: no fields to update",
           .calls = {}},
          {.name = "grant without --database: an empty database name",
           .args = Cmd({"user", "grant-permission", "bob", "--cluster-id", "cluster-1", "--async"}),
           .out_contains = "id: ",
           .calls = {{"UserService/GrantPermission",
                      R"({"cluster_id":"cluster-1","user_name":"bob","permission":{}})"}}},
          {.name = "revoke with --database",
           .args = Cmd(
               {"user", "revoke-permission", "alice", "--cluster-id", "cluster-1", "--database", "shop", "--async"}),
           .out_contains = "id: ",
           .calls = {{"UserService/RevokePermission",
                      R"({"cluster_id":"cluster-1","user_name":"alice","database_name":"shop"})"}}},
          {.name = "update: an empty integer setting is refused, not sent as a cleared setting",
           .args = Cmd({"user", "update", "u1", "--cluster-id", "cluster-1", "--temp-file-limit="}),
           .exit_code = 1,
           .err_contains = "invalid argument \"\" for \"--temp-file-limit\" flag: cannot parse \"\" as an integer",
           .calls = {}},
          {.name = "a bad setting value",
           .args = Cmd({"user", "create", "erin", "--cluster-id", "cluster-1", "--log-statement", "some"}),
           .exit_code = 1,
           .err_contains = "Unexpected enum value",
           .calls = {}},
      });
  // An empty value for create's optional integers is no number either.
  std::vector<CliCase> empty;
  // These flags are optional, so an empty value could be mistaken for not given, and the user
  // would be created without the setting that was asked for. Each flag must be refused instead,
  // before any request is sent.
  for (const char* flag : {"conn-limit", "lock-timeout", "statement-timeout", "log-min-duration-statement",
                           "idle-in-transaction-session-timeout", "wal-sender-timeout", "temp-file-limit"}) {
    // The flag is written as --name= in one argument, which passes an empty value. As a separate
    // word without the equals sign it would take the next argument, the --folder-id that Cmd adds,
    // as its value. The flag name is built into the case name and the expected message, so a
    // failure tells which flag it was.
    empty.push_back({.name = std::string("create: an empty --") + flag,
                     .args = Cmd({"user", "create", "u1", "--cluster-id", "cluster-1", "--password", "pass-word-1",
                                  std::string("--") + flag + "="}),
                     .exit_code = 1,
                     .err_contains = std::string("invalid argument \"\" for \"--") + flag + "\" flag",
                     .calls = {}});
  }
  RunCases(*cloud_, empty);
  // The password of a bad --user value never reaches the message or the log.
  auto r = RunCase(*cloud_, {.args = Cmd({"cluster", "create", "c1", "--network-id", "network-1", "--user",
                                          "name=u,password=very-secret-9,conn-limit=many"}),
                             .env = {{"ORU_CLI_DEBUG", "1"}},
                             .secrets = {{"the password", "very-secret-9"}}});
  // The value fails because many is not a number. The password stands in the same --user text, so
  // the failure happens while the command is handling the secret.
  EXPECT_EQ(r.exit_code, 1);
  // A message that quoted the rejected --user value in full would reveal the password, so the
  // error output is searched for it directly, in addition to the secrets entry of the run.
  EXPECT_EQ(r.err.find("very-secret-9"), std::string::npos) << r.err;
}

// Backups belong to a folder and are fetched by their own ids, so none of these rows looks a
// cluster up. The row that deletes both backups comes after those that read them and has to stay
// there.
TEST_F(PostgresqlGroupTest, BackupsAndPresets) {
  pg::Backup backup;
  backup.set_id("backup-a");
  backup.set_folder_id("folder-1");
  backup.set_source_cluster_id("cluster-1");
  // 1700000000 seconds is 2023-11-14 22:13:20 in UTC, the text expected in the CREATED AT column.
  backup.mutable_created_at()->set_seconds(1700000000);
  // make_unique copies the message into a new object, so backup can be altered afterwards without
  // touching what was stored.
  cloud_->Put(PG "BackupService", std::make_unique<pg::Backup>(backup));
  // Only the id changes, and a start time is added on the next line. The folder, source cluster
  // and creation time carry over from backup-a, which is why both table rows agree in those
  // columns.
  backup.set_id("backup-b");
  // Sixty seconds after the creation time, so STARTED AT reads 22:14:20. backup-a was stored
  // before this was set, and its cell must stay blank instead of showing a zero time.
  backup.mutable_started_at()->set_seconds(1700000060);
  cloud_->Put(PG "BackupService", std::make_unique<pg::Backup>(backup));
  // The delete row passes --id cluster-1 as well, and the expected calls show that only the
  // positional ids are deleted. With --async the operations go to the standard output as a JSON
  // list while the progress lines go to the error stream, so the list stays parseable. The
  // resource-preset rows leave Cmd out, as they must work without a folder. Their two presets are
  // not put by this test but come with the test cloud.
  RunCases(*cloud_, {
                        {.name = "backup get of two, an unset start an empty cell",
                         .args = Cmd({"backup", "get", "backup-a", "backup-b"}),
                         .out = "+----------+---------------------+-------------------+---------------------+\n"
                                "|    ID    |     CREATED AT      | SOURCE CLUSTER ID |     STARTED AT      |\n"
                                "+----------+---------------------+-------------------+---------------------+\n"
                                "| backup-a | 2023-11-14 22:13:20 | cluster-1         |                     |\n"
                                "| backup-b | 2023-11-14 22:13:20 | cluster-1         | 2023-11-14 22:14:20 |\n"
                                "+----------+---------------------+-------------------+---------------------+\n\n",
                         .calls = {{"BackupService/Get", R"({"backup_id":"backup-a"})"},
                                   {"BackupService/Get", R"({"backup_id":"backup-b"})"}}},
                        {.name = "backup list: the folder, one page",
                         .args = Cmd({"backup", "list", "--format", "json"}),
                         .out_contains = "backup-a",
                         .calls = {{"BackupService/List", R"({"folder_id":"folder-1","page_size":"1000"})"}}},
                        {.name = "backup delete ignores --id, a line before each",
                         .args = Cmd({"backup", "delete", "backup-a", "backup-b", "--id", "cluster-1", "--async",
                                      "--format", "json"}),
                         .out_contains = "[\n",
                         .err_contains = "'backup-a' is deleting\n'backup-b' is deleting\n",
                         .calls = {{"BackupService/Delete", R"({"backup_id":"backup-a"})"},
                                   {"BackupService/Delete", R"({"backup_id":"backup-b"})"}}},
                        {.name = "resource presets: MEMORY in human sizes, zones joined",
                         .args = {"managed-postgresql", "resource-preset", "list"},
                         .out = "+---------------+----------------+-------+---------+\n"
                                "|      ID       |    ZONE IDS    | CORES | MEMORY  |\n"
                                "+---------------+----------------+-------+---------+\n"
                                "| preset-small  | zone-a, zone-b |     2 | 8.0 GB  |\n"
                                "| preset-medium | zone-a, zone-b |     4 | 16.0 GB |\n"
                                "+---------------+----------------+-------+---------+\n\n",
                         .calls = {{"ResourcePresetService/List", R"({"page_size":"1000"})"}}},
                        {.name = "resource-preset get needs no folder",
                         .args = {"managed-postgresql", "resource-preset", "get", "preset-small"},
                         .out_contains = "id: preset-small\n",
                         .calls = {{"ResourcePresetService/Get", R"({"resource_preset_id":"preset-small"})"}}},
                    });
}

// Each subgroup's help, and a command's flags in their binding order. The
// goldens are in tests/testdata/help: after a deliberate change
// ORU_UPDATE_GOLDENS=1 rewrites them, and the diff is checked line by line.
TEST(PostgresqlGroupHelpTest, Subgroups) {
  // Pairs of a command path and the golden that holds its help. The paths say postgres where the
  // goldens are named managed-postgresql, so the help is also reached through the shorter name of
  // the group. A new subgroup needs an entry here, otherwise its help is not compared.
  const HelpGoldens goldens = {
      {{"postgres", "cluster"}, "managed-postgresql_cluster"},
      {{"postgres", "database"}, "managed-postgresql_database"},
      {{"postgres", "user"}, "managed-postgresql_user"},
      {{"postgres", "backup"}, "managed-postgresql_backup"},
      {{"postgres", "resource-preset"}, "managed-postgresql_resource-preset"},
      {{"postgres", "user", "update"}, "managed-postgresql_user_update"},
  };
  // Needs neither the fixture nor a test cloud, which is why this is a plain TEST.
  ExpectHelp(goldens);
}

#undef PG

}  // namespace
}  // namespace oru::testing
