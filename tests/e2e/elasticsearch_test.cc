// The managed-elasticsearch group end to end against the test cloud's
// Elasticsearch service: one case table per subgroup.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/cli_cases.h"
#include "tests/support/secret_scan.h"
#include "tests/testcloud/cluster_parts.h"
#include "tests/testcloud/search_engine.h"
#include "zarvok/cloud/mdb/elasticsearch/v1/backup.pb.h"
#include "zarvok/cloud/mdb/elasticsearch/v1/cluster.pb.h"
#include "zarvok/cloud/mdb/elasticsearch/v1/cluster_service.pb.h"
#include "zarvok/cloud/mdb/elasticsearch/v1/extension.pb.h"
#include "zarvok/cloud/mdb/elasticsearch/v1/resource_preset.pb.h"
#include "zarvok/cloud/vpc/v1/network.pb.h"
#include "zarvok/cloud/vpc/v1/subnet.pb.h"

namespace oru::testing {
namespace {

namespace es = ::zarvok::cloud::mdb::elasticsearch::v1;
using tests::testcloud::TestCloud;

// ES is a string literal, so the compiler joins it to the literal that follows. ES
// "ClusterService" is the full service name the cloud is filled under, and "/" ES
// "ClusterService/Create" is the method path its recorded calls are asked for by. It can only
// stand next to another literal, not next to a std::string variable.
#define ES "zarvok.cloud.mdb.elasticsearch.v1."

// Cmd({"cluster", "list"}) gives managed-elasticsearch cluster list --folder-id folder-1. The
// folder flag goes last, after the positional arguments and flags of the case. A case that must
// run without the flag, such as the restore into the profile's folder, spells out its whole
// command line instead.
std::vector<std::string> Cmd(std::vector<std::string> args) {
  std::vector<std::string> out = {"managed-elasticsearch"};
  out.insert(out.end(), args.begin(), args.end());
  out.insert(out.end(), {"--folder-id", "folder-1"});
  return out;
}

// A file that can't be opened gives an empty string and no error, so a caller that only checks
// that some text is absent would pass on it. The caller below therefore also looks for text that
// has to be there.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A home whose profile names the folder.
std::string HomeWithFolder(const std::string& folder) {
  // The folder is part of the directory name, so homes for different folders don't overwrite each
  // other's profile. A second call with the same folder writes the same file again.
  const std::string home = ::testing::TempDir() + "/es-home-" + folder;
  std::filesystem::create_directories(home + "/.config/zarvok-cloud");
  // The stream is a temporary: it is flushed and closed at the end of this statement, so the
  // profile is complete on disk before the path is returned. A call inside a case list is
  // evaluated while the list is built, before the first case runs.
  std::ofstream(home + "/.config/zarvok-cloud/config.yaml") << "profiles:\n  default:\n    folder-id: " << folder
                                                             << "\n";
  return home;
}

// gtest builds a new fixture for each test, so each test starts from its own cloud with the same
// content, and nothing one test creates or deletes reaches another. The cases within one test do
// share that cloud, which makes their order matter wherever one of them changes it.
class ElasticsearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    // Names and ids differ on purpose: "search" is cluster-1 and "logs" is cluster-2. The cases
    // use both forms, and the expected calls show when a name had to be resolved first.
    auto search = Cluster("cluster-1", "search");
    // The pointer reaches into the message that search owns, so the three layers are filled in
    // before the cluster is handed to the cloud. Having this set is what separates cluster-1 from
    // cluster-2 when a cluster is printed.
    auto* set = search->mutable_config()->mutable_elasticsearch()->mutable_data_node()->mutable_elasticsearch_config_set_7();
    // The user's 2048 differs from the default 1024, and the effective value follows the user's,
    // so the layers can be told apart in printed output.
    set->mutable_user_config()->mutable_max_clause_count()->set_value(2048);
    set->mutable_default_config()->mutable_max_clause_count()->set_value(1024);
    set->mutable_effective_config()->mutable_max_clause_count()->set_value(2048);
    (*search->mutable_labels())["team"] = "core";
    // The team label set above matters to the add-labels case, which expects it to be sent again
    // beside the new label. Ownership of the cluster passes to the cloud here.
    cloud_->Put(ES "ClusterService", std::move(search));
    // A data node that reports no settings.
    auto logs = Cluster("cluster-2", "logs");
    // Setting the disk size makes the data node present while its settings set stays absent. The
    // value 1 is also what UnknownSettingsVariantIsPrintedWhole searches for in the JSON output.
    logs->mutable_config()->mutable_elasticsearch()->mutable_data_node()->mutable_resources()->set_disk_size(1);
    cloud_->Put(ES "ClusterService", std::move(logs));
    auto network = std::make_unique<zarvok::cloud::vpc::v1::Network>();
    network->set_id("network-1");
    network->set_folder_id("folder-1");
    // A command given --network-name db-net has to turn this name into network-1, which is the id
    // the create request is expected to carry.
    network->set_name("db-net");
    cloud_->Put("zarvok.cloud.vpc.v1.NetworkService", std::move(network));
    // "db-subnet" is a prefix of "db-subnet-2", so a lookup by prefix would find two subnets for
    // the first name. The cases expect db-subnet to become subnet-1 and db-subnet-2 to become
    // subnet-2.
    for (const auto& [id, name] : {std::pair{"subnet-1", "db-subnet"}, std::pair{"subnet-2", "db-subnet-2"}}) {
      auto subnet = std::make_unique<zarvok::cloud::vpc::v1::Subnet>();
      subnet->set_id(id);
      subnet->set_folder_id("folder-1");
      subnet->set_name(name);
      cloud_->Put("zarvok.cloud.vpc.v1.SubnetService", std::move(subnet));
    }
  }

  // The function is static so that the setup lambdas, which capture nothing, can call it without a
  // fixture object. Inside the fixture the plain name Cluster means this function, so the message
  // type has to be written es::Cluster.
  static std::unique_ptr<es::Cluster> Cluster(const std::string& id, const std::string& name) {
    auto c = std::make_unique<es::Cluster>();
    c->set_id(id);
    c->set_folder_id("folder-1");
    c->set_name(name);
    c->set_status(es::Cluster::RUNNING);
    c->set_health(es::Cluster::ALIVE);
    // 1700000000 seconds is 2023-11-14 22:13:20 UTC, the text in the CREATED AT column of the
    // expected tables. Changing the number, the status or the health means changing those tables
    // too.
    c->mutable_created_at()->set_seconds(1700000000);
    c->mutable_config()->set_version("7.17");
    return c;
  }

  std::unique_ptr<TestCloud> cloud_;
};

// The request create and restore send with nothing but a name, a network
// and a host: both nodes' resources always travel with their defaults.
constexpr char kDefaultSpec[] =
    R"("config_spec":{"elasticsearch_spec":{"data_node":{"resources":{"resource_preset_id":"s2.micro",)"
    R"("disk_size":"10737418240","disk_type_id":"network-ssd"}},"master_node":{"resources":{)"
    R"("resource_preset_id":"s2.micro","disk_size":"10737418240","disk_type_id":"network-ssd"}}},)";

// kDefaultSpec leaves the config_spec object open and ends in a comma. Each expected request
// therefore goes on with the edition or the password and closes the object itself, with the brace
// right after admin_password. The disk size is 10 * 1024^3 = 10737418240 bytes, in quotes because
// protobuf's JSON form writes 64-bit integers as strings.
TEST_F(ElasticsearchTest, ClusterCreateAndRestore) {
  // The type is in mixed case and is expected as DATA_NODE, just as masternode becomes
  // MASTER_NODE. The error for type=Client quotes 'client', which shows the lower-casing. Editions
  // get no such treatment: "Gold" is refused where "gold" is accepted.
  const std::string host = "zone-id=zone-a,subnet-name=db-subnet,type=DataNode";
  // The refusals pin the order of the checks. With neither a password nor a valid edition the
  // password error comes first, and once a password is given the same edition is reported. These
  // cases pass --network-id, so there is no network name to look up and the expected call list is
  // empty. In the accepted cases, zone-b's bare assign-public-ip means true, while zone-a, which
  // doesn't give it, has no such field in the request.
  RunCases(*cloud_, {
      {.name = "create: a password given, hosts of both kinds, subnets by name and id",
       .args = Cmd({"cluster", "create", "c1", "--network-name", "db-net", "--host", host, "--host",
                    "zone-id=zone-b,subnet-id=subnet-2,type=masternode,assign-public-ip", "--edition", "gold",
                    "--admin-password", "admin-secret-1", "--async"}),
       .out_contains = "id: ",
       .calls = {{"NetworkService/List", ""},
                 {"SubnetService/List", ""},
                 {"ClusterService/Create",
                  std::string(R"({"folder_id":"folder-1","name":"c1","environment":"PRODUCTION",)") + kDefaultSpec +
                      R"("edition":"gold","admin_password":"admin-secret-1"},"host_specs":[{"zone_id":"zone-a",)"
                      R"("subnet_id":"subnet-1","type":"DATA_NODE"},{"zone_id":"zone-b","subnet_id":"subnet-2",)"
                      R"("assign_public_ip":true,"type":"MASTER_NODE"}],"network_id":"network-1"})"}},
       .env = {{"ORU_CLI_DEBUG", "1"}},
       .secrets = {{"admin password", "admin-secret-1"}}},
      {.name = "create: the password read from a pipe, its carriage return dropped",
       .args = Cmd({"cluster", "create", "--name", "c2", "--network-id", "network-1", "--host",
                    "zone-id=zone-a,type=datanode", "--read-admin-password", "--async"}),
       .stdin_text = "piped-secret-2\r\n",
       .out_contains = "Please, enter a password:\n",
       .calls = {{"ClusterService/Create",
                  std::string(R"({"folder_id":"folder-1","name":"c2","environment":"PRODUCTION",)") + kDefaultSpec +
                      R"("admin_password":"piped-secret-2"},"host_specs":[{"zone_id":"zone-a","type":"DATA_NODE"}],)"
                      R"("network_id":"network-1"})"}},
       .env = {{"ORU_CLI_DEBUG", "1"}},
       .secrets = {{"piped admin password", "piped-secret-2"}}},
      {.name = "create: no password is refused before the edition is looked at",
       .args = Cmd({"cluster", "create", "c3", "--network-id", "network-1", "--edition", "Gold"}),
       .exit_code = 1,
       .err_contains = "ERROR: \"admin\" user password must be set",
       .calls = {}},
      {.name = "create: an edition in another case",
       .args = Cmd({"cluster", "create", "c3", "--network-id", "network-1", "--edition", "Gold", "--admin-password",
                    "admin-secret-1"}),
       .exit_code = 1,
       .err_contains = "ERROR: Invalid edition: \"Gold\". Possible values: [basic gold platinum]",
       .calls = {}},
      {.name = "create: a host without a type, after the subnets",
       .args = Cmd({"cluster", "create", "c3", "--network-id", "network-1", "--host", "zone-id=zone-a",
                    "--admin-password", "admin-secret-1"}),
       .exit_code = 1,
       .err_contains = "ERROR: unknown host type: ''",
       .calls = {}},
      {.name = "create: an unknown host type, lower-cased",
       .args = Cmd({"cluster", "create", "c3", "--network-id", "network-1", "--host", "type=Client",
                    "--admin-password", "admin-secret-1"}),
       .exit_code = 1,
       .err_contains = "ERROR: unknown host type: 'client'",
       .calls = {}},
      {.name = "create: two password flags",
       .args = Cmd({"cluster", "create", "c3", "--network-id", "network-1", "--admin-password", "admin-secret-1",
                    "--generate-admin-password"}),
       .exit_code = 1,
       .err_contains = "maximum one of",
       .calls = {}},
      {.name = "restore: from a backup, the folder the profile's, PRESTABLE in capitals",
       .args = Cmd({"cluster", "restore", "--backup-id", "backup-1", "--name", "c4", "--environment", "PRESTABLE",
                    "--network-id", "network-1", "--host", "type=datanode", "--admin-password", "admin-secret-1",
                    "--async"}),
       .out_contains = "id: ",
       .calls = {{"ClusterService/Restore",
                  std::string(R"({"backup_id":"backup-1","name":"c4","environment":"PRESTABLE",)") + kDefaultSpec +
                      R"("admin_password":"admin-secret-1"},"host_specs":[{"type":"DATA_NODE"}],)"
                      R"("network_id":"network-1","folder_id":"folder-1"})"}},
       .setup =
           [](TestCloud& cloud) {
             // This puts backup-1 into the cloud for this case. The next case restores from
             // backup-1 too and has no setup of its own, so the two have to stay in this order.
             // That case expects folder-2 from its profile where this one expects folder-1, so the
             // two sources of the folder can't be confused.
             es::Backup backup;
             backup.set_id("backup-1");
             backup.set_folder_id("folder-1");
             backup.set_source_cluster_id("cluster-1");
             cloud.Put(ES "BackupService", std::make_unique<es::Backup>(backup));
           }},
      {.name = "restore: without any --folder-id the profile's folder, never an empty one",
       .args = {"managed-elasticsearch", "cluster", "restore", "--backup-id", "backup-1", "--name", "c5",
                "--network-id", "network-1", "--host", "type=datanode", "--admin-password", "admin-secret-1",
                "--async"},
       .out_contains = "id: ",
       .calls = {{"ClusterService/Restore",
                  std::string(R"({"backup_id":"backup-1","name":"c5","environment":"PRODUCTION",)") + kDefaultSpec +
                      R"("admin_password":"admin-secret-1"},"host_specs":[{"type":"DATA_NODE"}],)"
                      R"("network_id":"network-1","folder_id":"folder-2"})"}},
       .home = HomeWithFolder("folder-2")},
      {.name = "restore takes no positional name",
       .args = Cmd({"cluster", "restore", "c5"}),
       .exit_code = 1,
       .err_contains = "unknown command \"c5\"",
       .calls = {}},
  });
}

// A generated password is printed on standard output once, reaches the
// cloud, and stays out of the trace log and the logged command line.
TEST_F(ElasticsearchTest, GeneratedAdminPassword) {
  // The host gives only a type and the network is given by id, so no name has to be resolved
  // before the create. --debug, together with ORU_CLI_DEBUG below, turns on the output in which a
  // leaked password would show.
  const auto args = Cmd({"cluster", "create", "c6", "--network-id", "network-1", "--host", "type=datanode",
                         "--generate-admin-password", "--async", "--debug"});
  // This test has a home directory of its own, so its trace logs don't mix with those of runs that
  // use another home. The same path goes into the environment and into the case's home, so the
  // watch and the command agree on where the logs are.
  const std::string home = ::testing::TempDir() + "/es-generated-home";
  std::filesystem::create_directories(home);
  const std::map<std::string, std::string> env = {{"ORU_CLI_DEBUG", "1"}, {"HOME", home}};
  // The watch is created before the command runs and gets the same arguments and environment.
  // Written() is asked only after the run, for the logs that the run left.
  TraceLogWatch watch(args, env);
  auto r = RunCase(*cloud_, {.args = args, .env = env, .home = home});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // rfind with position 0 can only match at the very start, so this tests that the output begins
  // with "Password: ". It has to be an ASSERT, because the next line skips those 10 characters
  // without looking at them.
  ASSERT_EQ(r.out.rfind("Password: ", 0), 0u) << r.out;
  // The count is the position of the newline less the 10 characters of the prefix. For "Password:
  // abc\n" the newline is at 13, so 3 characters are taken.
  const std::string password = r.out.substr(10, r.out.find('\n') - 10);
  // This has to stop the test on a password that is too short. An empty one would be found at
  // position 0 of any text, and the searches below would tell nothing.
  ASSERT_GE(password.size(), 14u);
  auto calls = cloud_->Calls("/" ES "ClusterService/Create");
  // The size is asserted before calls[0] is read. It also shows that a single create was sent.
  ASSERT_EQ(calls.size(), 1u);
  // The cloud must receive the very password that was printed. The debug text escapes quotes and
  // backslashes, so a plain search works for passwords that contain neither.
  EXPECT_NE(calls[0].request().ShortDebugString().find(password), std::string::npos);
  EXPECT_EQ(r.err.find(password), std::string::npos);
  const auto logs = watch.Written();
  // Without this check an empty list would skip the loop and the test would pass with no log
  // examined.
  ASSERT_FALSE(logs.empty());
  for (const auto& path : logs) {
    const std::string log = ReadFile(path);
    EXPECT_EQ(log.find(password), std::string::npos) << path;
    // The absence of the password alone would also hold for an empty or unreadable file. Finding
    // the masked line shows that the log was read and that the password line was recorded in its
    // hidden form.
    EXPECT_NE(log.find("Password: *** hidden ***"), std::string::npos) << path;
  }
}

// The mask and the body answer different questions. The body carries the resources of both nodes,
// with defaults where no flag was given, while the mask names only what the flags changed. With
// --datanode-disk-size 20GB the body holds 20 * 1024^3 = 21474836480 for the data node and the
// default 10737418240 for the master node, yet the only resource path in the mask is the data
// node's diskSize. The paths are in camel case, joined by commas and sorted.
TEST_F(ElasticsearchTest, ClusterUpdate) {
  // Giving the cluster by name costs a List and a Get before the Update, so the refusals use --id.
  // The two service account flags share one field and one mask path: sa-2 then sa-1 sends sa-1,
  // and the reverse order sends sa-2. For windows, the type is compared by exact case, a day or
  // hour needs a type, and an hour left out counts as 0, which is outside 1 to 24. A window
  // refused this way fails the command with exit code 1.
  RunCases(*cloud_, {
      {.name = "the mask of the given flags; both nodes' resources always travel; of the two service account "
               "flags the last given",
       .args = Cmd({"cluster", "update", "search", "--new-name", "search-2", "--datanode-disk-size", "20GB",
                    "--service-account", "sa-2", "--service-account-id", "sa-1", "--async"}),
       .out_contains = "id: ",
       .calls = {{"ClusterService/List", ""},
                 {"ClusterService/Get", ""},
                 {"ClusterService/Update",
                  R"({"cluster_id":"cluster-1","update_mask":"configSpec.elasticsearchSpec.dataNode.resources.diskSize,)"
                  R"(name,serviceAccountId","config_spec":{"elasticsearch_spec":{)"
                  R"("data_node":{"resources":{"resource_preset_id":"s2.micro","disk_size":"21474836480",)"
                  R"("disk_type_id":"network-ssd"}},"master_node":{"resources":{"resource_preset_id":"s2.micro",)"
                  R"("disk_size":"10737418240","disk_type_id":"network-ssd"}}}},"name":"search-2",)"
                  R"("service_account_id":"sa-1"})"}}},
      {.name = "the hidden service account flag given last",
       .args = Cmd({"cluster", "update", "--id", "cluster-1", "--service-account-id", "sa-1", "--service-account",
                    "sa-2", "--async"}),
       .out_contains = "id: ",
       .calls = {{"ClusterService/Update",
                  R"({"cluster_id":"cluster-1","update_mask":"serviceAccountId","config_spec":{)"
                  R"("elasticsearch_spec":{"data_node":{"resources":{"resource_preset_id":"s2.micro",)"
                  R"("disk_size":"10737418240","disk_type_id":"network-ssd"}},"master_node":{"resources":{)"
                  R"("resource_preset_id":"s2.micro","disk_size":"10737418240","disk_type_id":"network-ssd"}}}},)"
                  R"("service_account_id":"sa-2"})"}}},
      {.name = "a weekly window and a new password",
       .args = Cmd({"cluster", "update", "--id", "cluster-1", "--maintenance-window", "type=weekly,day=mon,hour=3",
                    "--admin-password", "admin-secret-3", "--async"}),
       .out_contains = "id: ",
       .calls = {{"ClusterService/Update",
                  R"({"cluster_id":"cluster-1","update_mask":"configSpec.adminPassword,maintenanceWindow",)"
                  R"("config_spec":{"elasticsearch_spec":{"data_node":{"resources":{)"
                  R"("resource_preset_id":"s2.micro","disk_size":"10737418240","disk_type_id":"network-ssd"}},)"
                  R"("master_node":{"resources":{"resource_preset_id":"s2.micro","disk_size":"10737418240",)"
                  R"("disk_type_id":"network-ssd"}}},"admin_password":"admin-secret-3"},)"
                  R"("maintenance_window":{"weekly_maintenance_window":{"day":"MON","hour":"3"}}})"}},
       .secrets = {{"admin password", "admin-secret-3"}}},
      {.name = "nothing of the mask table",
       .args = Cmd({"cluster", "update", "--id", "cluster-1", "--async"}),
       .exit_code = 1,
       .err_contains = "ERROR: no fields to update",
       .calls = {}},
      // Given as false a password switch reads and generates nothing: no
      // password path is sent.
      {.name = "the generate switch given as false alone",
       .args = Cmd({"cluster", "update", "--id", "cluster-1", "--generate-admin-password=false"}),
       .exit_code = 1,
       .err_contains = "ERROR: no fields to update",
       .calls = {}},
      {.name = "the read switch given as false alone",
       .args = Cmd({"cluster", "update", "--id", "cluster-1", "--read-admin-password=false"}),
       .exit_code = 1,
       .err_contains = "ERROR: no fields to update",
       .calls = {}},
      {.name = "two password flags send nothing",
       .args = Cmd({"cluster", "update", "--id", "cluster-1", "--admin-password", "admin-secret-3",
                    "--generate-admin-password"}),
       .exit_code = 1,
       .err_contains = "maximum one of",
       .check_calls = false},
      {.name = "a window without a type is refused, not sent empty",
       .args = Cmd({"cluster", "update", "--id", "cluster-1", "--maintenance-window", "hour=3"}),
       .exit_code = 1,
       .err_contains = "ERROR: a maintenance window given a day or an hour needs type=weekly\n",
       .check_calls = false},
      {.name = "a weekly window at hour 0",
       .args = Cmd({"cluster", "update", "--id", "cluster-1", "--maintenance-window", "type=weekly,day=mon"}),
       .exit_code = 1,
       .err_contains = "For a weekly maintenance window, hour needs to be between 1 and 24 but 0 is used",
       .check_calls = false},
      {.name = "an anytime window with an hour",
       .args = Cmd({"cluster", "update", "--id", "cluster-1", "--maintenance-window", "type=anytime,hour=2"}),
       .exit_code = 1,
       .err_contains = "Do not specify a day or an hour of a maintenance window with an anytime window type.",
       .check_calls = false},
      {.name = "the type compared exactly",
       .args = Cmd({"cluster", "update", "--id", "cluster-1", "--maintenance-window", "type=Weekly,day=mon,hour=1"}),
       .exit_code = 1,
       .err_contains = "Unknown maintenance window type 'Weekly'",
       .check_calls = false},
      {.name = "an edition checked in update too",
       .args = Cmd({"cluster", "update", "--id", "cluster-1", "--edition", "silver"}),
       .exit_code = 1,
       .err_contains = "Invalid edition: \"silver\"",
       .check_calls = false},
      {.name = "update-config without --set sends nothing",
       .args = Cmd({"cluster", "update-config", "--id", "cluster-1"}),
       .exit_code = 1,
       .err_contains = "ERROR: no fields to update",
       .calls = {}},
      {.name = "update-config with an unknown key",
       .args = Cmd({"cluster", "update-config", "--id", "cluster-1", "--set", "heap=1"}),
       .exit_code = 1,
       .err_contains = "unknown config field \"heap\"",
       .check_calls = false},
  });
}

TEST_F(ElasticsearchTest, ClusterQueriesAndLifecycle) {
  // Two cases share this table: a get of two clusters, one by name and one by id, and a list. It
  // holds just the two clusters of the fixture, so a cluster added to SetUp or put by an earlier
  // case would need a row here. The second newline at the end is the blank line after the table.
  const std::string table =
      "+-----------+--------+---------------------+--------+---------+\n"
      "|    ID     |  NAME  |     CREATED AT      | HEALTH | STATUS  |\n"
      "+-----------+--------+---------------------+--------+---------+\n"
      "| cluster-1 | search | 2023-11-14 22:13:20 | ALIVE  | RUNNING |\n"
      "| cluster-2 | logs   | 2023-11-14 22:13:20 | ALIVE  | RUNNING |\n"
      "+-----------+--------+---------------------+--------+---------+\n\n";
  // A --limit is sent as the page size, and a single List call is expected, so no second page is
  // fetched. For add-labels the request carries the merged map, env=prod together with the seeded
  // team=core, which is why the cluster is read once more after its name was resolved. Sending env
  // alone under the mask path "labels" would not say that team is to be kept.
  RunCases(*cloud_, {
      {.name = "get shortens the data node's settings",
       .args = Cmd({"cluster", "get", "--id", "cluster-1", "--format", "json"}),
       .out_contains = "\"user_config\": {",
       .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-1"})"}}},
      {.name = "get of two is the table, in argument order",
       .args = Cmd({"cluster", "get", "search", "cluster-2"}),
       .out = table,
       .check_calls = false},
      {.name = "list: one page of --limit",
       .args = Cmd({"cluster", "list", "--limit", "5"}),
       .out = table,
       .calls = {{"ClusterService/List", R"({"folder_id":"folder-1","page_size":"5"})"}}},
      {.name = "delete of two writes a line before each",
       .args = Cmd({"cluster", "delete", "cluster-8", "old-2"}),
       .out = "",
       .err_contains = "'cluster-8' is deleting\n",
       .check_calls = false,
       .setup =
           [](TestCloud& cloud) {
             // These two clusters exist only for the delete case, so cluster-1 and cluster-2 stay
             // available to the cases after it. They are put in this setup, after the list case
             // has compared its two-row table. The command names the first by its id and the
             // second by its name, old-2.
             cloud.Put(ES "ClusterService", Cluster("cluster-8", "old-1"));
             cloud.Put(ES "ClusterService", Cluster("cluster-9", "old-2"));
           }},
      {.name = "start and stop expect the cluster",
       .args = Cmd({"cluster", "stop", "search"}),
       .out_contains = "id: cluster-1",
       .check_calls = false},
      {.name = "backup",
       .args = Cmd({"cluster", "backup", "--id", "cluster-1", "--async"}),
       .out_contains = "id: ",
       .calls = {{"ClusterService/Backup", R"({"cluster_id":"cluster-1"})"}}},
      {.name = "list-operations: one page",
       .args = Cmd({"cluster", "list-operations", "--id", "cluster-1", "--limit", "7"}),
       .out_contains = "| STATUS |",
       .calls = {{"ClusterService/ListOperations", R"({"cluster_id":"cluster-1","page_size":"7"})"}}},
      {.name = "reschedule-maintenance without a type sends the unspecified one",
       .args = Cmd({"cluster", "reschedule-maintenance", "--id", "cluster-1", "--async"}),
       .out_contains = "id: ",
       .calls = {{"ClusterService/RescheduleMaintenance", R"({"cluster_id":"cluster-1"})"}}},
      {.name = "add-labels",
       .args = Cmd({"cluster", "add-labels", "search", "--labels", "env=prod", "--async"}),
       .out_contains = "id: ",
       .calls = {{"ClusterService/List", ""},
                 {"ClusterService/Get", ""},
                 {"ClusterService/Get", R"({"cluster_id":"cluster-1"})"},
                 {"ClusterService/Update",
                  R"({"cluster_id":"cluster-1","update_mask":"labels",)"
                  R"("labels":{"env":"prod","team":"core"}})"}}},
      {.name = "remove-labels without --labels",
       .args = Cmd({"cluster", "remove-labels", "search"}),
       .exit_code = 1,
       .err_contains = "--labels",
       .calls = {}},
  });
}

// update-config writes the settings at their one place without reading the
// cluster.
TEST_F(ElasticsearchTest, UpdateConfig) {
  // The two settings are given in the order max_clause_count, fielddata_cache_size, the reverse of
  // the order expected in the mask. That makes the sorting of the paths visible.
  auto r = RunCase(*cloud_, {.args = Cmd({"cluster", "update-config", "--id", "cluster-1", "--set",
                                          "max_clause_count=4096", "--set", "fielddata_cache_size=20%", "--async"})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // With --id there is no name to resolve, and the settings are written without first reading the
  // current ones, so a Get here would be a needless request.
  EXPECT_TRUE(cloud_->Calls("/" ES "ClusterService/Get").empty());
  auto calls = cloud_->Calls("/" ES "ClusterService/Update");
  ASSERT_EQ(calls.size(), 1u);
  es::UpdateClusterRequest sent;
  // The recorded request is turned into bytes and parsed into the typed message, so the checks
  // below can use its accessors instead of comparing text.
  ASSERT_TRUE(sent.ParseFromString(calls[0].request().SerializeAsString()));
  // These are the paths as the message holds them, in snake case. The masks in ClusterUpdate are
  // in camel case because those requests are compared in their JSON form, where a field mask is
  // written that way.
  EXPECT_EQ(sent.update_mask().ShortDebugString(),
            "paths: \"config_spec.elasticsearch_spec.data_node.elasticsearch_config_7.fielddata_cache_size\" "
            "paths: \"config_spec.elasticsearch_spec.data_node.elasticsearch_config_7.max_clause_count\"");
  const auto& settings = sent.config_spec().elasticsearch_spec().data_node().elasticsearch_config_7();
  // max_clause_count is a wrapper message, so its number is read through value(). The cache size
  // is a plain string and keeps its percent sign.
  EXPECT_EQ(settings.max_clause_count().value(), 4096);
  EXPECT_EQ(settings.fielddata_cache_size(), "20%");
  // This is where update-config differs from cluster update, which sends the resources of both
  // nodes with each request. Here the master node must stay out of the message altogether.
  EXPECT_FALSE(sent.config_spec().elasticsearch_spec().has_master_node());
}

// A data node without a settings set is printed whole; the warning goes to
// the trace log.
TEST_F(ElasticsearchTest, UnknownSettingsVariantIsPrintedWhole) {
  // "logs" is cluster-2, whose data node has a disk size and no settings set. Finding the disk
  // size in the output shows that the node was printed although there was nothing to shorten. The
  // quotes around the 1 come from the JSON form of 64-bit integers.
  auto r = RunCase(*cloud_, {.args = Cmd({"cluster", "get", "logs", "--format", "json"})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\"disk_size\": \"1\""), std::string::npos) << r.out;
  // The same cluster is read again with debugging on, because the warning is expected in the debug
  // output on standard error and not in the printed result.
  r = RunCase(*cloud_, {.args = Cmd({"cluster", "get", "logs", "--debug"}), .env = {{"ORU_CLI_DEBUG", "1"}}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("can not shorten unknown ElasticSearch cluster config variant"), std::string::npos) << r.err;
}

TEST_F(ElasticsearchTest, HostsExtensionsBackupsPresets) {
  es::Host host;
  host.set_name("node-1.cluster-1.db.internal");
  host.set_cluster_id("cluster-1");
  host.set_zone_id("zone-a");
  host.set_type(es::Host::DATA_NODE);
  host.set_health(es::Host::ALIVE);
  // Hosts and extensions belong to a cluster and are stored under its id through Parts(). Backups
  // and presets are stored under the name of their service, like the clusters in SetUp.
  cloud_->Parts().Put("cluster-1", host);
  es::Extension ext;
  ext.set_id("ext-1");
  ext.set_name("dict");
  ext.set_cluster_id("cluster-1");
  ext.set_version(2);
  ext.set_active(true);
  cloud_->Parts().Put("cluster-1", ext);
  // backup-a is stored before backup-b, while the get case asks for backup-b first. Its table can
  // therefore only match if the rows follow the arguments and not the stored order. No start time
  // is set, which is why the STARTED AT cells are blank.
  for (const char* id : {"backup-a", "backup-b"}) {
    es::Backup backup;
    backup.set_id(id);
    backup.set_folder_id("folder-1");
    backup.set_source_cluster_id("cluster-1");
    backup.mutable_created_at()->set_seconds(1700000000);
    cloud_->Put(ES "BackupService", std::make_unique<es::Backup>(backup));
  }
  es::ResourcePreset preset;
  preset.set_id("s2.micro");
  preset.add_zone_ids("zone-a");
  preset.add_zone_ids("zone-b");
  preset.set_cores(2);
  // 8589934592 is 8 * 1024^3, which the MEMORY column shows as 8.0 GB.
  preset.set_memory(8589934592);
  cloud_->Put(ES "ResourcePresetService", std::make_unique<es::ResourcePreset>(preset));
  // The cases that list or get hosts and extensions come before those that add or delete them, and
  // ext-1 is deleted only after the cases that read and update it. Moving a change ahead of a list
  // could alter the exact table expected. A missing host type is reported even for the cluster
  // name "nosuch", with no calls expected, so the hosts are checked before the cluster is looked
  // up. An update without --active shows no active field, because protobuf's JSON form leaves out
  // a false value.
  RunCases(*cloud_, {
      {.name = "hosts list",
       .args = Cmd({"hosts", "list", "--cluster-name", "search"}),
       .out = "+------------------------------+------------+-----------+--------+---------+-----------+\n"
              "|             NAME             | CLUSTER ID |   TYPE    | HEALTH | ZONE ID | PUBLIC IP |\n"
              "+------------------------------+------------+-----------+--------+---------+-----------+\n"
              "| node-1.cluster-1.db.internal | cluster-1  | DATA_NODE | ALIVE  | zone-a  | false     |\n"
              "+------------------------------+------------+-----------+--------+---------+-----------+\n\n",
       .check_calls = false},
      {.name = "hosts add: two hosts in flag order",
       .args = Cmd({"hosts", "add", "--cluster-id", "cluster-1", "--host", "zone-id=zone-a,type=masternode",
                    "--host", "zone-id=zone-b,subnet-name=db-subnet-2,type=datanode", "--async"}),
       .out_contains = "id: ",
       .calls = {{"SubnetService/List", ""},
                 {"ClusterService/AddHosts",
                  R"({"cluster_id":"cluster-1","host_specs":[{"zone_id":"zone-a","type":"MASTER_NODE"},)"
                  R"({"zone_id":"zone-b","subnet_id":"subnet-2","type":"DATA_NODE"}]})"}}},
      {.name = "hosts add: a host without a type, before any change",
       .args = Cmd({"hosts", "add", "--cluster-id", "cluster-1", "--host", "zone-id=zone-a"}),
       .exit_code = 1,
       .err_contains = "unknown host type: ''",
       .calls = {}},
      {.name = "hosts add: a host without a type, before the cluster is looked up by its name",
       .args = Cmd({"hosts", "add", "--cluster-name", "nosuch", "--host", "zone-id=zone-a"}),
       .exit_code = 1,
       .err_contains = "ERROR: unknown host type: ''\n",
       .calls = {}},
      {.name = "hosts delete: the names as typed",
       .args = Cmd({"hosts", "delete", "--cluster-id", "cluster-1", "node-1.cluster-1.db.internal", "--async"}),
       .out_contains = "id: ",
       .calls = {{"ClusterService/DeleteHosts",
                  R"({"cluster_id":"cluster-1","host_names":["node-1.cluster-1.db.internal"]})"}}},
      {.name = "extension list: one page, the CLUSTER_ID column",
       .args = Cmd({"extension", "list", "--cluster-id", "cluster-1", "--limit", "3"}),
       .out = "+-------+------+---------+--------+------------+\n"
              // The table writes the title's underscore as a blank.
              "|  ID   | NAME | VERSION | ACTIVE | CLUSTER ID |\n"
              "+-------+------+---------+--------+------------+\n"
              "| ext-1 | dict |       2 | true   | cluster-1  |\n"
              "+-------+------+---------+--------+------------+\n\n",
       .calls = {{"ExtensionService/List", R"({"cluster_id":"cluster-1","page_size":"3"})"}}},
      {.name = "extension get",
       .args = Cmd({"extension", "get", "--cluster-id", "cluster-1", "ext-1"}),
       .out_contains = "name: dict",
       .calls = {{"ExtensionService/Get", R"({"cluster_id":"cluster-1","extension_id":"ext-1"})"}}},
      {.name = "extension create sends only the archive's address",
       .args = Cmd({"extension", "create", "--cluster-id", "cluster-1", "--name", "synonyms", "--uri",
                    "https://storage.example/dict.zip", "--disabled", "--async"}),
       .out_contains = "id: ",
       .calls = {{"ExtensionService/Create",
                  R"({"cluster_id":"cluster-1","name":"synonyms","uri":"https://storage.example/dict.zip",)"
                  R"("disabled":true})"}}},
      {.name = "extension update with --active",
       .args = Cmd({"extension", "update", "--cluster-id", "cluster-1", "ext-1", "--active"}),
       .out_contains = "id: ext-1",
       .calls = {{"ExtensionService/Update", R"({"cluster_id":"cluster-1","extension_id":"ext-1","active":true})"}}},
      {.name = "extension update without --active sends active false",
       .args = Cmd({"extension", "update", "--cluster-id", "cluster-1", "ext-1"}),
       .out_contains = "id: ext-1",
       .calls = {{"ExtensionService/Update", R"({"cluster_id":"cluster-1","extension_id":"ext-1"})"}}},
      {.name = "extension delete prints nothing, with --async too",
       .args = Cmd({"extension", "delete", "--cluster-id", "cluster-1", "ext-1", "--async"}),
       .out = "",
       .calls = {{"ExtensionService/Delete", R"({"cluster_id":"cluster-1","extension_id":"ext-1"})"}}},
      {.name = "backup get of two: the table in argument order",
       .args = Cmd({"backup", "get", "backup-b", "backup-a"}),
       .out = "+----------+---------------------+-------------------+------------+\n"
              "|    ID    |     CREATED AT      | SOURCE CLUSTER ID | STARTED AT |\n"
              "+----------+---------------------+-------------------+------------+\n"
              "| backup-b | 2023-11-14 22:13:20 | cluster-1         |            |\n"
              "| backup-a | 2023-11-14 22:13:20 | cluster-1         |            |\n"
              "+----------+---------------------+-------------------+------------+\n\n",
       .check_calls = false},
      {.name = "backup list pages through every backup with a limit of 0",
       .args = Cmd({"backup", "list", "--limit", "0", "--format", "json"}),
       .out_contains = "\"backup-b\"",
       .check_calls = false},
      {.name = "cluster list-backups",
       .args = Cmd({"cluster", "list-backups", "search"}),
       .out_contains = "| backup-a |",
       .check_calls = false},
      {.name = "resource-preset list",
       .args = Cmd({"resource-preset", "list"}),
       .out = "+----------+----------------+-------+--------+\n"
              "|    ID    |    ZONE IDS    | CORES | MEMORY |\n"
              "+----------+----------------+-------+--------+\n"
              "| s2.micro | zone-a, zone-b |     2 | 8.0 GB |\n"
              "+----------+----------------+-------+--------+\n\n",
       .calls = {{"ResourcePresetService/List", R"({"page_size":"1000"})"}}},
  });
  // Unlike the cluster deletes, an extension delete writes no progress line
  // for several ids, and prints nothing, with --async too.
  for (const char* id : {"ext-2", "ext-3", "ext-4", "ext-5"}) {
    // Only the id changes; the other fields stay those of ext-1. Four extensions are needed
    // because each round below deletes two and the second round must not ask for ones already
    // gone.
    ext.set_id(id);
    cloud_->Parts().Put("cluster-1", ext);
  }
  // Each round pairs a form of the flag with its own two extensions: ext-2 and ext-3 with --async,
  // ext-4 and ext-5 with --async=false. The flag text also serves as the trace message, so a
  // failure says which round it came from.
  for (const auto& [async, ids] : {std::pair{"--async", std::pair{"ext-2", "ext-3"}},
                                   std::pair{"--async=false", std::pair{"ext-4", "ext-5"}}}) {
    SCOPED_TRACE(async);
    // The cloud keeps recording across commands. Without clearing, the count at the end of the
    // loop would include the deletes of earlier commands and would no longer be 2.
    cloud_->ClearCalls();
    auto r = RunCase(*cloud_, {.args = Cmd({"extension", "delete", "--cluster-id", "cluster-1", ids.first,
                                            ids.second, async})});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // Standard error is compared with the empty string, so this run sets no debug variable, and a
    // progress line like the cluster delete's "is deleting" would fail here.
    EXPECT_EQ(r.err, "");
    // Two ids mean two requests, one for each extension.
    EXPECT_EQ(CountCalls(*cloud_, "ExtensionService/Delete"), 2u);
  }
}

// This adds log records to the cloud of the base fixture, so only the log tests carry them.
class ElasticsearchLogsTest : public ElasticsearchTest {
 protected:
  void SetUp() override {
    // The base has to run first: it creates the cloud that the next line uses, and it puts the
    // cluster "search" that the log commands name.
    ElasticsearchTest::SetUp();
    // The two records differ in service type and columns. The first has 5000000 nanoseconds, which
    // is 5 ms and shows as .005 in the expected line. The second has neither a level nor a
    // component, and its expected line holds only the host and the message.
    cloud_->Logs().Seed(tests::testcloud::kElasticsearchStreamLogs, "cluster-1",
                        {{.seconds = 1700000000,
                          .nanos = 5000000,
                          .service_type = "ELASTICSEARCH",
                          .columns = {{"hostname", "node-1.cluster-1.db.internal"}, {"level", "INFO"},
                                      {"component", "node-main"}, {"message", "started"}}},
                         {.seconds = 1700000001,
                          .service_type = "KIBANA",
                          .columns = {{"hostname", "kibana-1"}, {"message", "server running"}}}});
  }
};

TEST_F(ElasticsearchLogsTest, Lines) {
  // The arguments are taken by value, so inserting in front changes only the lambda's own copy.
  // logs({"--follow"}) becomes managed-elasticsearch cluster list-logs search --follow --folder-id
  // folder-1.
  auto logs = [](std::vector<std::string> args) {
    args.insert(args.begin(), {"cluster", "list-logs", "search"});
    return Cmd(args);
  };
  // Without --service-type only the Elasticsearch record is expected, although the cloud holds
  // both. The host node-1.cluster-1.db.internal is cut at its first dot to node-1. With --format
  // json the record's own column names appear instead of the composed line.
  RunCases(*cloud_, {
      {.name = "the Elasticsearch line: short host, no stack trace ends in a blank",
       .args = logs({}),
       .out = "node-1: 2023-11-14 22:13:20.005+00 [ INFO ] node-main: started \n",
       .check_calls = false},
      {.name = "the Kibana line",
       .args = logs({"--service-type", "kibana"}),
       .out = "kibana-1: server running\n",
       .check_calls = false},
      {.name = "other formats print the record",
       .args = logs({"--format", "json", "--limit", "1"}),
       .out_contains = "\"component\": \"node-main\"",
       .check_calls = false},
      {.name = "follow and until are exclusive",
       .args = logs({"--follow", "--until", "1h"}),
       .exit_code = 1,
       .err_contains = "flags 'until' and 'follow' are exclusive and cannot be set together",
       .check_calls = false},
  });
}

// The command lines are written out without Cmd, since help needs no folder, and the expected call
// lists are empty. The first case uses the group name elasticsearch where the others use
// managed-elasticsearch, so both names are covered. The texts are compared letter by letter,
// spacing included, so a change to a usage string has to be made here as well.
TEST_F(ElasticsearchTest, Help) {
  RunCases(*cloud_, {
      {.name = "the group",
       .args = {"elasticsearch", "--help"},
       .out_contains = "Groups:\n"
                       "  cluster         Manage ElasticSearch clusters.\n"
                       "  hosts           Manage hosts of a ElasticSearch cluster.\n"
                       "  backup          Manage Elasticsearch backups.\n"
                       "  extension       Manage Elasticsearch extensions.\n"
                       "  resource-preset Learn about ElasticSearch resource presets.\n",
       .calls = {}},
      {.name = "list-logs keeps its usages as written",
       .args = {"managed-elasticsearch", "cluster", "list-logs", "--help"},
       .out_contains = "or a moment  of time relative",
       .calls = {}},
      {.name = "create: the host keys and the hidden service account",
       .args = {"managed-elasticsearch", "cluster", "create", "--help"},
       .out_contains = "type\n                   Type of the host to be created. Supported values: 'datanode', "
                       "'masternode'.",
       .calls = {}},
  });
}

}  // namespace
}  // namespace oru::testing
