// The managed-opensearch group end to end against the test cloud's
// OpenSearch service: one case table per subgroup.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "zarvok/cloud/mdb/opensearch/v1/backup.pb.h"
#include "zarvok/cloud/mdb/opensearch/v1/cluster.pb.h"
#include "zarvok/cloud/mdb/opensearch/v1/cluster_service.pb.h"
#include "zarvok/cloud/vpc/v1/network.pb.h"
#include "zarvok/cloud/vpc/v1/security_group.pb.h"
#include "zarvok/cloud/vpc/v1/subnet.pb.h"

namespace oru::testing {
namespace {

namespace os = ::zarvok::cloud::mdb::opensearch::v1;
using tests::testcloud::TestCloud;

// A macro rather than a constant, because the compiler joins neighbouring string literals: OS
// "ClusterService" becomes one literal, "zarvok.cloud.mdb.opensearch.v1.ClusterService". The
// trailing dot is part of it, so a service name has to follow directly.
#define OS "zarvok.cloud.mdb.opensearch.v1."

// Builds a full command line from the part a case is about: {"backup", "get"} becomes
// managed-opensearch backup get --folder-id folder-1. The folder matches the folder_id of every
// resource seeded in SetUp. The Help cases write their arguments out themselves instead.
std::vector<std::string> Cmd(std::vector<std::string> args) {
  std::vector<std::string> out = {"managed-opensearch"};
  out.insert(out.end(), args.begin(), args.end());
  out.insert(out.end(), {"--folder-id", "folder-1"});
  return out;
}

// GoogleTest builds a new fixture for each TEST_F, so SetUp seeds the cloud again each time. The
// cases of one RunCases table, in contrast, are all handed the same cloud. Ids and names are
// deliberately different strings (cluster-1 is "search", subnet-2 is "net-b"), so an id in a sent
// request shows that a name was really looked up.
class OpenSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    // Data transfer on, serverless off; an OpenSearch group and a Dashboards one.
    auto search = Cluster("cluster-1", "search");
    // Points into the message that search owns, so all the settings must be made through it before
    // search is moved into the cloud below.
    auto* config = search->mutable_config();
    // UpdateKeepsTheOtherAccessSwitch depends on this value: it is the one that must reappear in
    // an update that names only the serverless switch. Serverless stays at the protobuf default,
    // false.
    config->mutable_access()->set_data_transfer(true);
    // The node-group commands take a bare group name, and the kind is found from the cluster.
    // "hot" exists only here and "dash" only under Dashboards, so each name leads to one kind,
    // while "cold" in the delete case matches neither.
    config->mutable_opensearch()->add_node_groups()->set_name("hot");
    config->mutable_dashboards()->add_node_groups()->set_name("dash");
    // Filling this field is what gives the cluster a known settings variant. The "get shortens the
    // settings" case needs it, and cluster-2 below goes without it on purpose.
    auto* set = config->mutable_opensearch()->mutable_opensearch_config_set_2();
    set->mutable_user_config()->mutable_max_clause_count()->set_value(2048);
    set->mutable_default_config()->mutable_max_clause_count()->set_value(1024);
    set->mutable_effective_config()->mutable_max_clause_count()->set_value(2048);
    cloud_->Put(OS "ClusterService", std::move(search));
    // An OpenSearch block without settings.
    auto bare = Cluster("cluster-2", "bare");
    // mutable_opensearch() creates the block, but no config set is chosen in it. The "get bare"
    // case relies on that: the settings cannot be shortened, yet the group name "warm" must still
    // be printed.
    bare->mutable_config()->mutable_opensearch()->add_node_groups()->set_name("warm");
    cloud_->Put(OS "ClusterService", std::move(bare));
    auto network = std::make_unique<zarvok::cloud::vpc::v1::Network>();
    network->set_id("network-1");
    network->set_folder_id("folder-1");
    network->set_name("db-net");
    cloud_->Put("zarvok.cloud.vpc.v1.NetworkService", std::move(network));
    // Three subnets are needed to tell the groups apart: the kManager groups use net-a and net-b,
    // while the Dashboards groups in the create and add tests use net-c or its id. That way an id
    // in the wrong group's list is noticed.
    for (const auto& [id, name] : {std::pair{"subnet-1", "net-a"}, std::pair{"subnet-2", "net-b"},
                                   std::pair{"subnet-3", "net-c"}}) {
      auto subnet = std::make_unique<zarvok::cloud::vpc::v1::Subnet>();
      subnet->set_id(id);
      subnet->set_folder_id("folder-1");
      subnet->set_name(name);
      cloud_->Put("zarvok.cloud.vpc.v1.SubnetService", std::move(subnet));
    }
    auto sg = std::make_unique<zarvok::cloud::vpc::v1::SecurityGroup>();
    sg->set_id("sg-1");
    sg->set_folder_id("folder-1");
    sg->set_name("web");
    cloud_->Put("zarvok.cloud.vpc.v1.SecurityGroupService", std::move(sg));
    for (const char* id : {"backup-a", "backup-b"}) {
      // Built on the stack and then copied into a heap object, whose ownership passes to the
      // cloud. Both backups name cluster-1 as their source, so listing the backups of "search" can
      // return the two of them.
      os::Backup backup;
      backup.set_id(id);
      backup.set_folder_id("folder-1");
      backup.set_source_cluster_id("cluster-1");
      // In UTC this is 2023-11-14 22:13:20, the text the "backup list" case expects in its table.
      // Changing one means changing the other.
      backup.mutable_created_at()->set_seconds(1700000000);
      cloud_->Put(OS "BackupService", std::make_unique<os::Backup>(backup));
    }
  }

  // Returns a running, healthy cluster without any config, which the caller adds before handing it
  // over. Inside the fixture the plain name Cluster means this function, so the message type has
  // to be written os::Cluster.
  static std::unique_ptr<os::Cluster> Cluster(const std::string& id, const std::string& name) {
    auto c = std::make_unique<os::Cluster>();
    c->set_id(id);
    c->set_folder_id("folder-1");
    c->set_name(name);
    c->set_status(os::Cluster::RUNNING);
    c->set_health(os::Cluster::ALIVE);
    c->mutable_created_at()->set_seconds(1700000000);
    return c;
  }

  // The one request of a method the cloud saw.
  template <class M>
  M Sent(const std::string& method) {
    // The two literals are joined first and the std::string is appended after that:
    // "ClusterService/Create" gives "/zarvok.cloud.mdb.opensearch.v1.ClusterService/Create".
    auto calls = cloud_->Calls("/" OS + method);
    // EXPECT is used because ASSERT returns without a value and so does not compile in a function
    // that returns M. A wrong count is therefore recorded and the function goes on. A test that
    // runs a second command of the same method has to call ClearCalls first, or two calls are
    // counted here.
    EXPECT_EQ(calls.size(), 1u) << method;
    M m;
    // Without the check for an empty list, calls[0] would read past its end when the command sent
    // nothing; the caller then gets a default message instead. M must be the request type that
    // belongs to the method, as the compiler does not connect the two.
    if (!calls.empty()) EXPECT_TRUE(m.ParseFromString(calls[0].request().SerializeAsString()));
    return m;
  }

  // The recorded calls build up here over the commands of one test, which is why tests that run
  // the same method twice clear them in between.
  std::unique_ptr<TestCloud> cloud_;
};

// Names no roles, yet it counts as a manager group: a group without roles is sent with both DATA
// and MANAGER. The subnet names are in reverse order so that a sorted result would show, and the
// brackets keep their comma from splitting the properties. There is no comma at either end, so a
// test can put "name=hot," in front or add ",roles=data" behind.
const std::string kManager = "resource-preset-id=s2.micro,disk-size=10737418240,zone-ids=zone-a,subnet-names=[net-b,net-a]";

// Every case here is a refusal. All but the last expect an empty list of calls, so the command
// must find the mistake before it sends anything. The last one skips that check, since finding out
// that backup-9 does not exist takes a request.
TEST_F(OpenSearchTest, CreateAndRestore) {
  // Several cases pin the order of the checks. With roles=xmanager the expected error is the
  // unknown role and not the missing manager, so the manager test must accept any text that
  // contains "manager" and must run before roles are parsed. The case with both subnet lists only
  // adds subnet-ids, because kManager already brings subnet-names.
  RunCases(*cloud_, {
      {.name = "create: only Dashboards groups has no manager",
       .args = Cmd({"cluster", "create", "c1", "--network-id", "network-1", "--admin-password", "admin-secret-1",
                    "--dashboards-node-group", kManager}),
       .exit_code = 1,
       .err_contains = "ERROR: at least one node group with 'manager' role is required.",
       .calls = {}},
      {.name = "create: data groups only have no manager either",
       .args = Cmd({"cluster", "create", "c1", "--network-id", "network-1", "--admin-password", "admin-secret-1",
                    "--opensearch-node-group", kManager + ",roles=data"}),
       .exit_code = 1,
       .err_contains = "at least one node group with 'manager' role is required.",
       .calls = {}},
      {.name = "create: xmanager passes the manager test, then fails as roles",
       .args = Cmd({"cluster", "create", "c1", "--network-id", "network-1", "--admin-password", "admin-secret-1",
                    "--opensearch-node-group", kManager + ",roles=xmanager"}),
       .exit_code = 1,
       .err_contains = "ERROR: unknown roles: xmanager",
       .calls = {}},
      {.name = "create: no password",
       .args = Cmd({"cluster", "create", "c1", "--network-id", "network-1", "--opensearch-node-group", kManager}),
       .exit_code = 1,
       .err_contains = "ERROR: admin user password must be set",
       .calls = {}},
      {.name = "create: two password flags give the same message",
       .args = Cmd({"cluster", "create", "c1", "--network-id", "network-1", "--admin-password", "admin-secret-1",
                    "--generate-admin-password", "--opensearch-node-group", kManager}),
       .exit_code = 1,
       .err_contains = "ERROR: admin user password must be set",
       .calls = {}},
      {.name = "create: both security-group lists",
       .args = Cmd({"cluster", "create", "c1", "--network-id", "network-1", "--admin-password", "admin-secret-1",
                    "--opensearch-node-group", kManager, "--security-group-names", "web", "--security-group-ids",
                    "sg-1"}),
       .exit_code = 1,
       .err_contains = "ERROR: only one between --security-group-names and --security-group-ids should be specified",
       .calls = {}},
      {.name = "create: a group with both subnet lists",
       .args = Cmd({"cluster", "create", "c1", "--network-id", "network-1", "--admin-password", "admin-secret-1",
                    "--opensearch-node-group", kManager + ",subnet-ids=subnet-1"}),
       .exit_code = 1,
       .err_contains = "only one between 'subnet-names' and 'subnet-ids' should be specified",
       .calls = {}},
      {.name = "create: an unknown disk type",
       .args = Cmd({"cluster", "create", "c1", "--network-id", "network-1", "--admin-password", "admin-secret-1",
                    "--opensearch-node-group", kManager + ",disk-type-id=local-ssd"}),
       .exit_code = 1,
       .err_contains = "unknown disk type: local-ssd",
       .calls = {}},
      {.name = "create: a weekly window needs its weekday",
       .args = Cmd({"cluster", "create", "c1", "--network-id", "network-1", "--admin-password", "admin-secret-1",
                    "--opensearch-node-group", kManager, "--maintenance", "schedule=weekly,weekday=fry"}),
       .exit_code = 1,
       .err_contains = "unknown weekday: fry",
       .calls = {}},
      {.name = "create: the advanced parameters once only",
       .args = Cmd({"cluster", "create", "c1", "--network-id", "network-1", "--admin-password", "admin-secret-1",
                    "--opensearch-node-group", kManager, "--advanced-params", "max-clause-count=1",
                    "--advanced-params", "max-clause-count=2"}),
       .exit_code = 1,
       .err_contains = "advanced parameters can be set only once.",
       .calls = {}},
      {.name = "create: a group without zone-ids is refused by the parser",
       .args = Cmd({"cluster", "create", "c1", "--opensearch-node-group", "resource-preset-id=s2.micro,disk-size=1"}),
       .exit_code = 1,
       .err_contains = "required property 'zone-ids' is not set",
       .calls = {}},
      {.name = "create: a backup id is no create flag; restore without it",
       .args = Cmd({"cluster", "restore", "--name", "c1"}),
       .exit_code = 1,
       .err_contains = "ERROR: required argument '--backup-id' is not set",
       .calls = {}},
      {.name = "restore: an unknown backup fails at resolution",
       .args = Cmd({"cluster", "restore", "--backup-id", "backup-9", "--name", "c1", "--network-id", "network-1",
                    "--admin-password", "admin-secret-1", "--opensearch-node-group", kManager}),
       .exit_code = 1,
       .err_contains = "backup-9",
       .check_calls = false},
  });
}

// Two groups' subnet names land in their own slots, in the given order;
// every name is looked up in the one resolution with the security groups
// and the network.
TEST_F(OpenSearchTest, CreateResolvesEveryNameTogether) {
  // Mixes the two ways to name a subnet: the OpenSearch group gives names that need a lookup, the
  // Dashboards group gives an id that must pass through unchanged. Environment, maintenance
  // window, disk type, hosts count and roles are left out, so the checks below also cover their
  // defaults.
  auto r = RunCase(*cloud_, {.args = Cmd({"cluster", "create", "c1", "--network-name", "db-net", "--admin-password",
                                          "admin-secret-1", "--security-group-names", "web",
                                          "--opensearch-node-group", "name=hot," + kManager,
                                          "--dashboards-node-group",
                                          "name=dash,resource-preset-id=s2.small,disk-size=5,zone-ids=zone-b,"
                                          "subnet-ids=subnet-3",
                                          "--advanced-params", "fielddata-cache-size=20%,reindex-remote-whitelist=[a:1,b:2]",
                                          "--async"}),
                             .secrets = {{"admin password", "admin-secret-1"}}});
  // An ASSERT, so that a failed command ends the test here with its error text instead of a row of
  // misleading failures about an empty request.
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto sent = Sent<os::CreateClusterRequest>("ClusterService/Create");
  EXPECT_EQ(sent.folder_id(), "folder-1");
  EXPECT_EQ(sent.network_id(), "network-1");
  ASSERT_EQ(sent.security_group_ids_size(), 1);
  EXPECT_EQ(sent.security_group_ids(0), "sg-1");
  // Neither --environment nor --maintenance was given: production and a window at any time are
  // what the command fills in.
  EXPECT_EQ(sent.environment(), os::Cluster::PRODUCTION);
  EXPECT_TRUE(sent.maintenance_window().has_anytime());
  const auto& spec = sent.config_spec();
  EXPECT_EQ(spec.admin_password(), "admin-secret-1");
  // The size has to be asserted before node_groups(0) is read, because indexing a repeated field
  // does not tolerate a missing element.
  ASSERT_EQ(spec.opensearch_spec().node_groups_size(), 1);
  const auto& hot = spec.opensearch_spec().node_groups(0);
  // Comparing the whole text also catches a field that should not have been set. net-b,net-a
  // became subnet-2, subnet-1 in the order given, and the disk type, a hosts count of 1 and the
  // two roles were added as defaults.
  EXPECT_EQ(hot.ShortDebugString(),
            "name: \"hot\" resources { resource_preset_id: \"s2.micro\" disk_size: 10737418240 disk_type_id: "
            "\"network-ssd\" } hosts_count: 1 zone_ids: \"zone-a\" subnet_ids: \"subnet-2\" subnet_ids: \"subnet-1\" "
            "roles: DATA roles: MANAGER");
  ASSERT_EQ(spec.dashboards_spec().node_groups_size(), 1);
  EXPECT_EQ(spec.dashboards_spec().node_groups(0).subnet_ids(0), "subnet-3");
  const auto& advanced = spec.opensearch_spec().opensearch_config_2();
  // Tests presence and not value: a parameter the user left out must be absent from the request,
  // because a zero sent in its place would be a setting of its own.
  EXPECT_FALSE(advanced.has_max_clause_count());
  EXPECT_EQ(advanced.fielddata_cache_size(), "20%");
  // The brackets only group the list on the command line. [a:1,b:2] is sent as one string with the
  // comma kept.
  EXPECT_EQ(advanced.reindex_remote_whitelist(), "a:1,b:2");
}

// Restore shares the create options for groups, password and maintenance, so this test picks the
// forms the create test leaves out: a password from standard input, explicit roles and a weekly
// window.
TEST_F(OpenSearchTest, RestoreTakesTheBackupInTheSameResolution) {
  // Roles are joined with a plus sign because a comma would end the property. The piped text ends
  // in "\r\n", and the check on the password below requires both characters to be stripped.
  auto r = RunCase(*cloud_, {.args = Cmd({"cluster", "restore", "--backup-id", "backup-a", "--name", "c2",
                                          "--environment", "prestable", "--network-id", "network-1",
                                          "--read-admin-password", "--opensearch-node-group",
                                          kManager + ",roles=manager+data", "--maintenance",
                                          "schedule=weekly,weekday=fri,hour=4", "--async"}),
                             .stdin_text = "piped-secret-2\r\n",
                             .secrets = {{"piped admin password", "piped-secret-2"}}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto sent = Sent<os::RestoreClusterRequest>("ClusterService/Restore");
  EXPECT_EQ(sent.backup_id(), "backup-a");
  EXPECT_EQ(sent.environment(), os::Cluster::PRESTABLE);
  EXPECT_EQ(sent.config_spec().admin_password(), "piped-secret-2");
  EXPECT_EQ(sent.maintenance_window().weekly_maintenance_window().day(), os::WeeklyMaintenanceWindow::FRI);
  EXPECT_EQ(sent.maintenance_window().weekly_maintenance_window().hour(), 4);
  EXPECT_EQ(sent.config_spec().opensearch_spec().node_groups(0).roles_size(), 2);
  // The command names no Dashboards group, but the spec message is still expected to be present in
  // the request.
  EXPECT_TRUE(sent.config_spec().has_dashboards_spec());
}

// All of these must stop before the first request, even where the cluster is given by the name
// "search", which would need a lookup. So the flags are checked before the cluster is resolved.
TEST_F(OpenSearchTest, Update) {
  // Values are matched by exact case: "True" and "Weekly" are refused. A second --maintenance is
  // an error even when it repeats the first. --async does not count as a field to update, so on
  // its own it leaves the mask empty.
  RunCases(*cloud_, {
      {.name = "nothing to update, --async alone",
       .args = Cmd({"cluster", "update", "search", "--async"}),
       .exit_code = 1,
       .err_contains = "ERROR: no fields to update",
       .calls = {}},
      {.name = "both security-group lists pass the mask and fail before any change",
       .args = Cmd({"cluster", "update", "search", "--security-group-names", "web", "--security-group-ids", "sg-1"}),
       .exit_code = 1,
       .err_contains = "only one between --security-group-names and --security-group-ids should be specified",
       .calls = {}},
      {.name = "a switch given as True",
       .args = Cmd({"cluster", "update", "--id", "cluster-1", "--delete-protection", "True"}),
       .exit_code = 1,
       .err_contains = "ERROR: unknown '--delete-protection' value: True",
       .calls = {}},
      {.name = "the maintenance window twice",
       .args = Cmd({"cluster", "update", "--id", "cluster-1", "--maintenance", "schedule=anytime", "--maintenance",
                    "schedule=anytime"}),
       .exit_code = 1,
       .err_contains = "maintenance window can be set only once",
       .calls = {}},
      {.name = "an unknown schedule",
       .args = Cmd({"cluster", "update", "--id", "cluster-1", "--maintenance", "schedule=Weekly"}),
       .exit_code = 1,
       .err_contains = "unknown maintenance schedule: Weekly",
       .calls = {}},
  });
}

// The two access switches share one mask path: a switch the user left out
// keeps the cluster's value instead of being sent as false.
TEST_F(OpenSearchTest, UpdateKeepsTheOtherAccessSwitch) {
  auto r = RunCase(*cloud_, {.args = Cmd({"cluster", "update", "--id", "cluster-1", "--serverless-access", "true",
                                          "--async"})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto sent = Sent<os::UpdateClusterRequest>("ClusterService/Update");
  // The mask names the whole access message, so the server would take both switches from the
  // request. A switch the user did not mention therefore has to be sent with its current value.
  EXPECT_EQ(sent.update_mask().ShortDebugString(), "paths: \"config_spec.access\"");
  EXPECT_TRUE(sent.config_spec().access().serverless());
  // Not on the command line: this true comes from the seeded cluster, fetched by the single Get
  // that is counted next.
  EXPECT_TRUE(sent.config_spec().access().data_transfer());
  EXPECT_EQ(cloud_->Calls("/" OS "ClusterService/Get").size(), 1u);

  // Needed twice over: Sent accepts just one Update call, and the Get made by the first command
  // would break the check below that there is none.
  cloud_->ClearCalls();
  r = RunCase(*cloud_, {.args = Cmd({"cluster", "update", "--id", "cluster-1", "--serverless-access", "true",
                                     "--data-transfer-access", "false", "--async"})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  sent = Sent<os::UpdateClusterRequest>("ClusterService/Update");
  EXPECT_FALSE(sent.config_spec().access().data_transfer());
  // With both switches given there is nothing to keep, so the command must not read the cluster
  // first.
  EXPECT_TRUE(cloud_->Calls("/" OS "ClusterService/Get").empty());
}

// A mask path must appear for each given option and for nothing else, including where the given
// value looks like "not set": a clause count of 0 and an empty password.
TEST_F(OpenSearchTest, UpdateSendsOnlyWhatWasGiven) {
  auto r = RunCase(*cloud_, {.args = Cmd({"cluster", "update", "search", "--max-clause-count", "0", "--plugins",
                                          "analysis-icu", "--generate-admin-password", "--async"})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // rfind with position 0 can only match at the start, so this is a "starts with" test. It must be
  // an ASSERT, because substr(10) below throws when the output is shorter than ten characters.
  ASSERT_EQ(r.out.rfind("Password: ", 0), 0u) << r.out;
  // "Password: " is ten characters long. For "Password: abc\n" the line end is at 13, so three
  // characters are taken from position 10, giving "abc".
  const std::string password = r.out.substr(10, r.out.find('\n') - 10);
  auto sent = Sent<os::UpdateClusterRequest>("ClusterService/Update");
  // The paths are not in the order of the command line, where the password option came after the
  // other two. This compares the exact text, so a change in the order the mask is built breaks it.
  EXPECT_EQ(sent.update_mask().ShortDebugString(),
            "paths: \"config_spec.admin_password\" "
            "paths: \"config_spec.opensearch_spec.opensearch_config_2.max_clause_count\" "
            "paths: \"config_spec.opensearch_spec.plugins\"");
  // The generated password is shown to the user in the output, so the one sent must be the same;
  // otherwise nobody would know the one in force.
  EXPECT_EQ(sent.config_spec().admin_password(), password);
  // A zero is only recognisable as given through presence; comparing the value could not tell it
  // from an unset field.
  EXPECT_TRUE(sent.config_spec().opensearch_spec().opensearch_config_2().has_max_clause_count());
  EXPECT_EQ(sent.config_spec().opensearch_spec().plugins(0), "analysis-icu");
  EXPECT_FALSE(sent.maintenance_window().has_anytime());
  // "search" in the command picks the cluster and must not end up in the request as a new name.
  EXPECT_EQ(sent.name(), "");

  cloud_->ClearCalls();
  // An empty --admin-password still counts as given and leads to a prompt. The answer is read from
  // standard input, and the prompt itself goes to the normal output.
  r = RunCase(*cloud_, {.args = Cmd({"cluster", "update", "search", "--admin-password", "", "--async"}),
                        .stdin_text = "typed-secret-4\n",
                        .secrets = {{"typed admin password", "typed-secret-4"}}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("Please, enter a password:"), std::string::npos) << r.out;
  EXPECT_EQ(Sent<os::UpdateClusterRequest>("ClusterService/Update").config_spec().admin_password(), "typed-secret-4");
}

// Given as false the generate switch asks for no password: nothing is read
// or generated, and no password path is sent.
TEST_F(OpenSearchTest, UpdateGenerateSwitchGivenFalse) {
  // The text on standard input is bait: if the switch led to a prompt, this line would be taken as
  // the password and the update would go ahead instead of failing with nothing to update.
  RunCases(*cloud_, {
      {.name = "alone",
       .args = Cmd({"cluster", "update", "search", "--generate-admin-password=false"}),
       .stdin_text = "not-a-password\n",
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
  });
  // The plugins option gives the command something valid to send, so that the request can be
  // inspected for a stray password path.
  auto r = RunCase(*cloud_, {.args = Cmd({"cluster", "update", "search", "--generate-admin-password=false",
                                          "--plugins", "analysis-icu", "--async"}),
                             .stdin_text = "not-a-password\n"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.find("Please, enter a password:"), std::string::npos) << r.out;
  auto sent = Sent<os::UpdateClusterRequest>("ClusterService/Update");
  EXPECT_EQ(sent.update_mask().ShortDebugString(), "paths: \"config_spec.opensearch_spec.plugins\"");
  EXPECT_EQ(sent.config_spec().admin_password(), "");
}

// Covers the reading commands, plus backup and delete. Cases that skip the call check look only at
// the output or error; the others also fix the requests and their order, such as backup-b before
// backup-a when the ids are given that way round.
TEST_F(OpenSearchTest, ClusterQueries) {
  // Table cells are padded to the widest entry: "bare" gets two extra spaces because "search" has
  // six letters, so renaming a seeded cluster can change the expected text. In the case with an
  // empty id the request is written as {} because protobuf JSON omits an empty string field; the
  // call itself is still made.
  RunCases(*cloud_, {
      {.name = "get shortens the settings",
       .args = Cmd({"cluster", "get", "search", "--format", "json"}),
       .out_contains = "\"user_config\": {",
       .check_calls = false},
      {.name = "a block without settings is printed as received",
       .args = Cmd({"cluster", "get", "bare", "--debug"}),
       .out_contains = "name: warm",
       .err_contains = "cannot shorten unknown OpenSearch cluster config variant",
       .check_calls = false,
       .env = {{"ORU_CLI_DEBUG", "1"}}},
      {.name = "list: one page",
       .args = Cmd({"cluster", "list", "--limit", "0"}),
       .out_contains = "| cluster-2 | bare   |",
       .calls = {{"ClusterService/List", R"({"folder_id":"folder-1"})"}}},
      {.name = "list-backups: every page with a limit of 0",
       .args = Cmd({"cluster", "list-backups", "search", "--limit", "0"}),
       .out_contains = "| backup-b |",
       .check_calls = false},
      {.name = "backup takes the cluster positionally only",
       .args = Cmd({"cluster", "backup", "--id", "cluster-1"}),
       .exit_code = 1,
       .err_contains = "accepts 1 arg(s), received 0",
       .calls = {}},
      {.name = "backup",
       .args = Cmd({"cluster", "backup", "cluster-1", "--async"}),
       .out_contains = "id: ",
       .check_calls = false},
      {.name = "delete of two: the line without a line end",
       .args = Cmd({"cluster", "delete", "cluster-2", "search"}),
       .out = "",
       .err_contains = "'cluster-2' is being deleted",
       .check_calls = false},
      {.name = "backup list",
       .args = Cmd({"backup", "list", "--limit", "0"}),
       .out_contains = "| backup-a | 2023-11-14 22:13:20 | cluster-1         |",
       .check_calls = false},
      {.name = "backup get of two, in order",
       .args = Cmd({"backup", "get", "backup-b", "backup-a", "--format", "json"}),
       .out_contains = "\"id\": \"backup-b\"",
       .calls = {{"BackupService/Get", R"({"backup_id":"backup-b"})"},
                 {"BackupService/Get", R"({"backup_id":"backup-a"})"}}},
      {.name = "backup get: an empty positional id is an id: the call is made with it",
       .args = Cmd({"backup", "get", ""}),
       .exit_code = 1,
       .err_contains = "not found",
       .calls = {{"BackupService/Get", "{}"}}},
      {.name = "backup get with neither an id nor --id",
       .args = Cmd({"backup", "get"}),
       .exit_code = 1,
       .err_contains = "either --id or positional arg are required",
       .calls = {}},
  });
}

// Update and delete take only a group name, so they fetch the cluster once and choose the method
// by the list the name is found in: "dash" leads to the Dashboards call, "hot" to the OpenSearch
// one. That is why even the refused cases expect one Get, unlike cluster update, which refuses an
// empty change without any call.
TEST_F(OpenSearchTest, NodeGroups) {
  // The expected requests follow the protobuf JSON rules: 64-bit numbers are quoted, as in
  // "disk_size":"5", and an update mask is one string with camelCase paths, so hosts_count appears
  // as hostsCount. The spec of an update carries only the masked fields. Adding by --cluster-name
  // costs a List call to find cluster-1, and net-c costs another to become subnet-3.
  RunCases(*cloud_, {
      {.name = "add: a Dashboards group",
       .args = Cmd({"node-group", "add", "--cluster-name", "search", "--dashboards-node-group",
                    "name=dash-2,resource-preset-id=s2.micro,disk-size=5,zone-ids=zone-a,subnet-names=net-c",
                    "--async"}),
       .out_contains = "id: ",
       .calls = {{"ClusterService/List", ""},
                 {"SubnetService/List", ""},
                 {"ClusterService/AddDashboardsNodeGroup",
                  R"({"cluster_id":"cluster-1","node_group_spec":{"name":"dash-2","resources":{)"
                  R"("resource_preset_id":"s2.micro","disk_size":"5","disk_type_id":"network-ssd"},)"
                  R"("hosts_count":"1","zone_ids":["zone-a"],"subnet_ids":["subnet-3"]}})"}}},
      {.name = "add: none",
       .args = Cmd({"node-group", "add", "--cluster-id", "cluster-1"}),
       .exit_code = 1,
       .err_contains = "ERROR: specify either OpenSearch or Dashboards node group",
       .calls = {}},
      {.name = "add: one of each kind",
       .args = Cmd({"node-group", "add", "--cluster-id", "cluster-1", "--opensearch-node-group", kManager,
                    "--dashboards-node-group", kManager}),
       .exit_code = 1,
       .err_contains = "ERROR: only one OpenSearch or Dashboards node group can be added at the same time",
       .calls = {}},
      {.name = "add: the cluster is required",
       .args = Cmd({"node-group", "add", "--opensearch-node-group", kManager}),
       .exit_code = 1,
       .err_contains = "either --cluster-id or --cluster-name are required",
       .check_calls = false},
      {.name = "update of a Dashboards group found by the lookup",
       .args = Cmd({"node-group", "update", "--cluster-id", "cluster-1", "--node-group-name", "dash",
                    "--hosts-count", "2", "--resource-preset-id", "s2.large", "--async"}),
       .out_contains = "id: ",
       .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-1"})"},
                 {"ClusterService/UpdateDashboardsNodeGroup",
                  R"({"cluster_id":"cluster-1","name":"dash","update_mask":"hostsCount,resources.resourcePresetId",)"
                  R"("node_group_spec":{"resources":{"resource_preset_id":"s2.large"},"hosts_count":"2"}})"}}},
      {.name = "update: roles of a Dashboards group, after both lookups",
       .args = Cmd({"node-group", "update", "--cluster-id", "cluster-1", "--node-group-name", "dash", "--roles",
                    "data"}),
       .exit_code = 1,
       .err_contains = "ERROR: cannot update roles for Dashboards node groups",
       .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-1"})"}}},
      {.name = "update of an OpenSearch group: the disk size alone",
       .args = Cmd({"node-group", "update", "--cluster-id", "cluster-1", "--node-group-name", "hot", "--disk-size",
                    "20000000000", "--async"}),
       .out_contains = "id: ",
       .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-1"})"},
                 {"ClusterService/UpdateOpenSearchNodeGroup",
                  R"({"cluster_id":"cluster-1","name":"hot","update_mask":"resources.diskSize",)"
                  R"("node_group_spec":{"resources":{"disk_size":"20000000000"}}})"}}},
      {.name = "update: nothing to change, after both lookups",
       .args = Cmd({"node-group", "update", "--cluster-id", "cluster-1", "--node-group-name", "hot"}),
       .exit_code = 1,
       .err_contains = "ERROR: no fields to update",
       .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-1"})"}}},
      {.name = "delete: an unknown group, nothing deleted",
       .args = Cmd({"node-group", "delete", "--cluster-id", "cluster-1", "--node-group-name", "cold"}),
       .exit_code = 1,
       .err_contains = "can't find OpenSearch node group cold",
       .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-1"})"}}},
      {.name = "delete of an OpenSearch group",
       .args = Cmd({"node-group", "delete", "--cluster-id", "cluster-1", "--node-group-name", "hot", "--async"}),
       .out_contains = "id: ",
       .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-1"})"},
                 {"ClusterService/DeleteOpenSearchNodeGroup", R"({"cluster_id":"cluster-1","name":"hot"})"}}},
  });
}

// Cmd is not used here, because it would put managed-opensearch in front and the first case checks
// that the shorter word opensearch reaches the same group. Asking for help must not send a
// request.
TEST_F(OpenSearchTest, Help) {
  RunCases(*cloud_, {
      {.name = "the group",
       .args = {"opensearch", "--help"},
       .out_contains = "Groups:\n"
                       "  cluster     Managed OpenSearch clusters.\n"
                       "  node-group  Node groups of a managed OpenSearch cluster.\n"
                       "  backup      Backups of a managed OpenSearch cluster.\n",
       .calls = {}},
      {.name = "update keeps its usages as written",
       .args = {"managed-opensearch", "cluster", "update", "--help"},
       .out_contains = "Supported vlaues: 'true' or 'false'",
       .calls = {}},
      {.name = "node-group add lists the group properties",
       .args = {"managed-opensearch", "node-group", "add", "--help"},
       .out_contains = "roles\n",
       .calls = {}},
  });
}

}  // namespace
}  // namespace oru::testing
