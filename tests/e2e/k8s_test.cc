// The managed-kubernetes group end to end: the cluster and node-group verbs
// with the requests they send, creation and update, list-versions and the
// help of each subgroup.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/cli_cases.h"
#include "tests/testcloud/kubernetes_handlers.h"
#include "zarvok/cloud/iam/v1/service_account.pb.h"
#include "zarvok/cloud/kms/v1/symmetric_key.pb.h"
#include "zarvok/cloud/vpc/v1/network.pb.h"
#include "zarvok/cloud/vpc/v1/subnet.pb.h"

namespace oru::testing {
namespace {

namespace k8s = zarvok::cloud::k8s::v1;
using tests::testcloud::KubernetesHandlers;
using tests::testcloud::TestCloud;

template <class M>
std::unique_ptr<M> Named(const std::string& id, const std::string& name) {
  auto m = std::make_unique<M>();
  m->set_id(id);
  m->set_folder_id("folder-1");
  m->set_name(name);
  return m;
}

std::vector<std::string> K8s(std::vector<std::string> args) {
  args.insert(args.begin(), "k8s");
  args.insert(args.end(), {"--folder-id", "folder-1"});
  return args;
}

class K8sTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    k8s_ = KubernetesHandlers::Install(*cloud_);
    k8s_->SeedCluster("cluster-1", "alpha", "folder-1");
    k8s_->SeedCluster("cluster-2", "beta", "folder-1");
    k8s_->SeedNodeGroup("node-group-1", "workers", "cluster-1");
    cloud_->Put("zarvok.cloud.vpc.v1.NetworkService", Named<zarvok::cloud::vpc::v1::Network>("network-1", "net"));
    auto subnet = Named<zarvok::cloud::vpc::v1::Subnet>("subnet-1", "front");
    subnet->set_zone_id("zone-a");
    cloud_->Put("zarvok.cloud.vpc.v1.SubnetService", std::move(subnet));
    cloud_->Put("zarvok.cloud.vpc.v1.SubnetService", Named<zarvok::cloud::vpc::v1::Subnet>("subnet-2", "back"));
    cloud_->Put("zarvok.cloud.kms.v1.SymmetricKeyService",
                Named<zarvok::cloud::kms::v1::SymmetricKey>("key-1", "secrets"));
    auto account = std::make_unique<zarvok::cloud::iam::v1::ServiceAccount>();
    account->set_id("service-account-1");
    account->set_folder_id("folder-1");
    account->set_name("robot");
    cloud_->Put("zarvok.cloud.iam.v1.ServiceAccountService", std::move(account));
  }

  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<KubernetesHandlers> k8s_;
};

TEST_F(K8sTest, ClusterVerbs) {
  RunCases(*cloud_, {
                        {.name = "get of one prints the cluster",
                         .args = K8s({"cluster", "get", "alpha"}),
                         .out_contains = "id: cluster-1\n",
                         .check_calls = false},
                        {.name = "get of two prints the table in argument order",
                         .args = K8s({"cluster", "get", "cluster-2", "cluster-1", "--format", "text"}),
                         .out_contains = "| cluster-2 | beta  |",
                         .check_calls = false},
                        {.name = "an unset creation time is an empty cell",
                         .args = K8s({"cluster", "get", "cluster-3", "cluster-1", "--format", "text"}),
                         .out_contains = "| cluster-3 | gamma | " + std::string(19, ' ') + " |",
                         .check_calls = false,
                         .setup =
                             [](TestCloud& c) {
                               c.Put("zarvok.cloud.k8s.v1.ClusterService",
                                     Named<zarvok::cloud::k8s::v1::Cluster>("cluster-3", "gamma"));
                             }},
                        {.name = "list sends --limit as the page size",
                         .args = K8s({"cluster", "list", "--limit", "5"}),
                         .out_contains = "| cluster-1 | alpha |",
                         .calls = {{"ClusterService/List", R"({"folder_id":"folder-1","page_size":"5"})"}}},
                        {.name = "stop waits for the cluster",
                         .args = K8s({"cluster", "stop", "--id", "cluster-1"}),
                         .out_contains = "id: cluster-1\n",
                         .check_calls = false},
                        {.name = "list-node-groups prints the cluster's own table",
                         .args = K8s({"cluster", "list-node-groups", "alpha"}),
                         .out_contains = "| node-group-1 | workers |",
                         .check_calls = false},
                        {.name = "list-nodes prints the nodes table",
                         .args = K8s({"cluster", "list-nodes", "cluster-1"}),
                         .out_contains = "| instance-node-group-1-1        | node-node-group-1-1 |",
                         .check_calls = false},
                        {.name = "add-labels writes under the mask labels",
                         .args = K8s({"cluster", "add-labels", "alpha", "--labels", "env=test"}),
                         .out_contains = "env: test",
                         .check_calls = false},
                        {.name = "delete of two announces each one",
                         .args = K8s({"cluster", "delete", "alpha", "beta"}),
                         .err_contains = "'beta' is deleting",
                         .check_calls = false},
                        {.name = "an unknown name is reported with the kind word",
                         .args = K8s({"cluster", "get", "nosuch"}),
                         .exit_code = 1,
                         .err_contains = "cluster with id or name \"nosuch\" not found",
                         .check_calls = false},
                    });
}

TEST_F(K8sTest, ClusterCreate) {
  const std::string create_prefix = R"({"folder_id":"folder-1","name":"demo","network_id":"network-1",)";
  RunCases(
      *cloud_,
      {
          {.name = "zonal master with names looked up",
           .args = K8s({"cluster", "create", "demo", "--network-name", "net", "--zone", "zone-a", "--subnet-name",
                        "front", "--public-ip", "--service-account-name", "robot", "--node-service-account-id",
                        "service-account-1", "--kms-key-name", "secrets", "--daily-maintenance-window",
                        "start=22:00,duration=10h", "--async"}),
           .out_contains = "metadata:\n",
           .calls = {{"NetworkService/List", ""},
                     {"SubnetService/List", ""},
                     {"ServiceAccountService/List", ""},
                     {"SymmetricKeyService/List", ""},
                     {"ClusterService/Create",
                      create_prefix +
                          R"("master_spec":{"locations":[{"zone_id":"zone-a","subnet_id":"subnet-1"}],)"
                          R"("etcd_cluster_size":"1","external_v4_address_spec":{},)"
                          R"("maintenance_policy":{"auto_upgrade":true,"maintenance_window":{"daily_maintenance_window":)"
                          R"({"start_time":{"hours":22},"duration":"36000s"}}}},)"
                          R"("ip_allocation_policy":{},"service_account_id":"service-account-1",)"
                          R"("node_service_account_id":"service-account-1","release_channel":"REGULAR",)"
                          R"("kms_provider":{"key_id":"key-1"}})"}}},
          {.name = "regional master takes the default region",
           .args = K8s({"cluster", "create", "demo", "--network-id", "network-1", "--regional",
                        "--service-account-id", "sa-1", "--node-service-account-id", "sa-1", "--cilium", "--async"}),
           .out_contains = "metadata:\n",
           .calls = {{"ClusterService/Create", ""}}},
          {.name = "the gateway flag is refused before any call",
           .args = K8s({"cluster", "create", "demo", "--network-id", "network-1", "--default-gateway-v4-address",
                        "10.0.0.1"}),
           .exit_code = 1,
           .err_contains = "--default-gateway-v4-address: Gateway is no longer supported",
           .calls = {}},
          {.name = "a zone together with a regional master is refused",
           .args = K8s({"cluster", "create", "demo", "--network-id", "network-1", "--regional", "--zone", "zone-a"}),
           .exit_code = 1,
           .err_contains = "--zone has no use for the cluster with regional master",
           .calls = {}},
          {.name = "a bad maintenance window stops the command",
           .args = K8s({"cluster", "create", "demo", "--network-id", "network-1", "--zone", "zone-a",
                        "--service-account-id", "sa-1", "--node-service-account-id", "sa-1",
                        "--weekly-maintenance-window", "days=funday,start=01:00,duration=1h"}),
           .exit_code = 1,
           .err_contains = "Invalid day of week value: 'funday'",
           .check_calls = false},
      });
}

TEST_F(K8sTest, ClusterUpdate) {
  RunCases(
      *cloud_,
      {
          {.name = "the mask is sorted and holds each path once",
           .args = K8s({"cluster", "update", "alpha", "--new-name", "gamma", "--labels", "a=b",
                        "--weekly-maintenance-window", "days=weekend,start=03:00,duration=4h", "--auto-upgrade=false",
                        "--master-logging", "enabled=true,audit-enabled=true", "--async"}),
           .out_contains = "metadata:\n",
           .calls = {{"ClusterService/List", ""},
                     {"ClusterService/Get", ""},
                     {"ClusterService/Update",
                      R"({"cluster_id":"cluster-1","update_mask":"labels,masterSpec.maintenancePolicy.autoUpgrade,)"
                      R"(masterSpec.maintenancePolicy.maintenanceWindow,name,masterSpec.masterLogging.auditEnabled,)"
                      R"(masterSpec.masterLogging.enabled","name":"gamma","labels":{"a":"b"},)"
                      R"("master_spec":{"maintenance_policy":{"maintenance_window":{"weekly_maintenance_window":)"
                      R"({"days_of_week":[{"days":["SATURDAY","SUNDAY"],"start_time":{"hours":3},"duration":"14400s"}]}}},)"
                      R"("master_logging":{"enabled":true,"audit_enabled":true}}})"}}},
          {.name = "nothing to update",
           .args = K8s({"cluster", "update", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "version and latest revision exclude each other",
           .args = K8s({"cluster", "update", "cluster-1", "--version", "1.31", "--latest-revision"}),
           .exit_code = 1,
           .err_contains = "maximum one of",
           .calls = {}},
          {.name = "--latest-revision=false asks for no revision",
           .args = K8s({"cluster", "update", "cluster-1", "--latest-revision=false"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "--latest-revision=false beside a version counts in the rule",
           .args = K8s({"cluster", "update", "cluster-1", "--version", "1.31", "--latest-revision=false"}),
           .exit_code = 1,
           .err_contains = "maximum one of '--version' or '--latest-revision' should be set",
           .calls = {}},
      });
}

TEST_F(K8sTest, NodeGroupVerbs) {
  const std::string private_key = MakeTempDir() + "/ssh-keys";
  std::ofstream(private_key) << "u:-----BEGIN EC PRIVATE KEY-----\nMIIEsecretbody\n-----END EC PRIVATE KEY-----\n";
  const std::string one_line = "u:-----BEGIN EC PRIVATE KEY----- MIIEsecretbody -----END EC PRIVATE KEY-----";
  const std::string user_data = MakeTempDir() + "/user-data";
  std::ofstream(user_data) << "x${ORU_TEST_BYTE}y";
  RunCases(
      *cloud_,
      {
          {.name = "list prints the node-group table",
           .args = K8s({"node-group", "list"}),
           .out_contains = "| node-group-1 | cluster-1  | workers |",
           .calls = {{"NodeGroupService/List", R"({"folder_id":"folder-1","page_size":"1000"})"}}},
          {.name = "a bad taint is refused before any call",
           .args = K8s({"node-group", "create", "pool", "--cluster-id", "cluster-1", "--node-taints", "k=v:Never"}),
           .exit_code = 1,
           .err_contains = "flag --node-taints: invalid taint effect: Never",
           .calls = {}},
          {.name = "a subnet entry that names nothing fails before the create",
           .args = K8s(
               {"node-group", "create", "pool", "--cluster-id", "cluster-1", "--network-interface", "subnets=nosuch"}),
           .exit_code = 1,
           .err_contains = "failed to resolve subnet: \"nosuch\"",
           .check_calls = false},
          {.name = "--public-ip=false beside a network interface is refused as --public-ip is",
           .args = K8s({"node-group", "create", "pool", "--cluster-id", "cluster-1", "--public-ip=false",
                        "--network-interface", "subnets=nosuch"}),
           .exit_code = 1,
           .err_contains = "flag --public-ip cannot be used together with --network-interface",
           .check_calls = false},
          {.name = "update: --latest-revision=false asks for no revision",
           .args = K8s({"node-group", "update", "workers", "--latest-revision=false"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "update: the deploy policy's rule, before the node group is looked up",
           .args = K8s({"node-group", "update", "workers", "--max-expansion", "2"}),
           .exit_code = 1,
           .err_contains = "flags --max-unavailable and --max-expansion must be used together.",
           .calls = {}},
          {.name = "add-node-labels edits the node labels",
           .args = K8s({"node-group", "add-node-labels", "workers", "--labels", "role=db"}),
           .out_contains = "role: db",
           .check_calls = false},
          {.name = "add-metadata writes into the node template",
           .args = K8s({"node-group", "add-metadata", "workers", "--metadata", "k=v", "--async"}),
           .out_contains = "metadata:\n",
           .check_calls = false},
          // The nodes' "ssh-keys" holds authorized-keys lines: never a private key.
          {.name = "create: a private key under ssh-keys",
           .args = K8s({"node-group", "create", "pool", "--cluster-id", "cluster-1", "--metadata-from-file",
                        "ssh-keys=" + private_key}),
           .exit_code = 1,
           .err_contains = "--metadata-from-file entry 'ssh-keys' file '" + private_key +
                           "' holds a private key, which would be readable on the group's instances",
           .calls = {},
           .secrets = {{"private key", "MIIEsecretbody"}}},
          // The text sent is the file's with the variables' values in.
          {.name = "create: a variable's value put in that is not UTF-8",
           .args = K8s({"node-group", "create", "pool", "--cluster-id", "cluster-1", "--metadata-from-file",
                        "user-data=" + user_data}),
           .exit_code = 1,
           .err_contains = "ERROR: --metadata-from-file entry 'user-data' file '" + user_data +
                           "': the value of the environment variable 'ORU_TEST_BYTE' is not valid UTF-8\n",
           .calls = {},
           .env = {{"ORU_TEST_BYTE", "\xff"}}},
          {.name = "update: a private key under ssh-keys, before the node group is looked up",
           .args = K8s({"node-group", "update", "workers", "--metadata", "ssh-keys=" + one_line}),
           .exit_code = 1,
           .err_contains = "--metadata entry 'ssh-keys' holds a private key",
           .calls = {},
           .secrets = {{"private key", "MIIEsecretbody"}}},
          {.name = "update: a private key in a file under ssh-keys, before the node group is looked up",
           .args = K8s({"node-group", "update", "workers", "--metadata-from-file", "ssh-keys=" + private_key}),
           .exit_code = 1,
           .err_contains = "--metadata-from-file entry 'ssh-keys' file '" + private_key + "' holds a private key",
           .calls = {},
           .secrets = {{"private key", "MIIEsecretbody"}}},
          {.name = "add-metadata: a private key under ssh-keys, before any call",
           .args = K8s({"node-group", "add-metadata", "workers", "--metadata", "ssh-keys=" + one_line}),
           .exit_code = 1,
           .err_contains = "--metadata entry 'ssh-keys' holds a private key",
           .calls = {},
           .secrets = {{"private key", "MIIEsecretbody"}}},
      });
  // The request of one run, as JSON.
  auto request_of = [this](const CliCase& c, const std::string& method) {
    cloud_->ClearCalls();
    auto r = RunCase(*cloud_, c);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    for (const auto& call : RecordedCalls(*cloud_)) {
      if (call.method.ends_with(method)) return call.request;
    }
    return std::string();
  };
  // Creation: the template defaults, taints, and subnets by id.
  const std::string create = request_of(
      {.args = K8s({"node-group", "create", "pool", "--cluster-name", "alpha", "--fixed-size", "2", "--location",
                    "zone=zone-a", "--node-taints", "dedicated=gpu:NoSchedule", "--network-interface",
                    "subnets=[front,subnet-2],ipv4-address=nat", "--async"})},
      "NodeGroupService/Create");
  for (const char* part :
       {R"("cluster_id":"cluster-1")", R"("resources_spec":{"memory":"4294967296","cores":"2","core_fraction":"100"})",
        R"("node_taints":[{"key":"dedicated","value":"gpu","effect":"NO_SCHEDULE"}])",
        R"("locations":[{"zone_id":"zone-a"}])", R"("fixed_scale":{"size":"2"})",
        R"("network_interface_specs":[{"subnet_ids":["subnet-1","subnet-2"],)"
        R"("primary_v4_address_spec":{"one_to_one_nat_spec":{"ip_version":"IPV4"}}})"}) {
    EXPECT_NE(create.find(part), std::string::npos) << part << "\n" << create;
  }
  // Update: only the named paths, the template only with what they touch.
  const std::string update = request_of(
      {.args = K8s({"node-group", "update", "workers", "--memory", "8", "--auto-scale", "min=1,max=3,initial=2",
                    "--async"})},
      "NodeGroupService/Update");
  EXPECT_EQ(update,
            R"({"node_group_id":"node-group-1","update_mask":"nodeTemplate.resourcesSpec.memory,scalePolicy",)"
            R"("node_template":{"resources_spec":{"memory":"8589934592"}},)"
            R"("scale_policy":{"auto_scale":{"min_size":"1","max_size":"3","initial_size":"2"}}})");
}

// What a value's own rule tells (its text, a spec's choices, a pair rule, a
// file's content) is told before the first call, with the cluster, the node
// group and the other objects named by name; the container group's mount of
// the trees alike.
TEST_F(K8sTest, InputIsToldBeforeAnyCall) {
  const std::string bad = std::string("d\xff") + "b";
  auto refused = [](std::string name, std::vector<std::string> args, std::string err) {
    return RefusedBeforeAnyCall(std::move(name), K8s(std::move(args)), std::move(err));
  };
  // A cluster to create whose network and service accounts are named.
  auto create_cluster = [](std::vector<std::string> more) {
    std::vector<std::string> args = {"cluster", "create", "demo", "--network-name", "net", "--zone", "zone-a"};
    args.insert(args.end(), {"--service-account-name", "robot", "--node-service-account-name", "robot"});
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  RunCases(
      *cloud_,
      {
          refused("a network interface's address choice, before the cluster is looked up",
                  {"node-group", "create", "--cluster-name", "kc", "--name", "ng", "--fixed-size", "1",
                   "--network-interface", "subnets=s1,ipv4-address=bogus"},
                  "ERROR: flag --network-interface: value for \"ipv4-address\" must be \"auto\" or \"nat\", not "
                  "\"bogus\"\n"),
          refused("the same on update, before the node group is looked up",
                  {"node-group", "update", "--name", "nosuch", "--network-interface", "subnets=s1,ipv6-address=NAT"},
                  "value for \"ipv6-address\" must be \"auto\" or \"nat\", not \"NAT\""),
          refused("cluster update: a row's text", {"cluster", "update", "alpha", "--description", bad},
                  NotUTF8Value("description")),
          RefusedBeforeAnyCall("cluster update under the container group: a text sent as typed",
                               {"container", "cluster", "update", "alpha", "--version", bad, "--folder-id", "folder-1"},
                               NotUTF8Value("version")),
          refused("cluster update: a maintenance window's day",
                  {"cluster", "update", "alpha", "--weekly-maintenance-window", "days=funday,start=01:00,duration=1h"},
                  "Invalid day of week value: 'funday'"),
          refused("cluster update: the master logging's pair rule",
                  {"cluster", "update", "alpha", "--master-logging", "log-group-id=g1,folder-id=f1"},
                  "only one of log-group-id or folder-id (or none) is allowed"),
          refused("cluster create: a row's text, before the names are looked up",
                  create_cluster({"--description", bad}), NotUTF8Value("description")),
          refused("cluster create: a text sent as typed", create_cluster({"--cluster-ipv4-range", bad}),
                  NotUTF8Value("cluster-ipv4-range")),
          refused("cluster create: a name of the second round, before the subnet is looked up",
                  {"cluster", "create", "demo", "--network-name", bad, "--zone", "zone-a", "--subnet-name", "front",
                   "--service-account-id", "sa-1", "--node-service-account-id", "sa-1"},
                  NotUTF8Value("network-name")),
          refused("cluster create: cilium with the network policy turned off",
                  create_cluster({"--cilium", "--enable-network-policy=false"}),
                  "network policy is automatically enabled for cilium clusters"),
          refused("node-group create: the name as an argument",
                  {"node-group", "create", bad, "--cluster-name", "alpha"}, "ERROR: argument 1 is not valid UTF-8\n"),
          refused("node-group create: a row's text",
                  {"node-group", "create", "pool", "--cluster-name", "alpha", "--description", bad},
                  NotUTF8Value("description")),
          refused("node-group create: a text sent as typed",
                  {"node-group", "create", "pool", "--cluster-name", "alpha", "--node-name", bad},
                  NotUTF8Value("node-name")),
          refused("node-group create: a metadata file that cannot be read",
                  {"node-group", "create", "pool", "--cluster-name", "alpha", "--metadata-from-file",
                   "k=/nonexistent/file"},
                  "unable to read file '/nonexistent/file'"),
          refused("node-group create: a location's pair, before the cluster is looked up",
                  {"node-group", "create", "pool", "--cluster-name", "alpha", "--location",
                   "zone=zone-a,subnet-id=subnet-1,subnet-name=front"},
                  "only one of --subnet-id or --subnet-name should be passed"),
          RefusedBeforeAnyCall(
              "node-group update under the container group: a text sent as typed",
              {"container", "node-group", "update", "workers", "--platform", bad, "--folder-id", "folder-1"},
              NotUTF8Value("platform")),
          refused("node-group add-metadata: a value",
                  {"node-group", "add-metadata", "workers", "--metadata", "k=" + bad}, NotUTF8Value("metadata")),
      });
}

TEST_F(K8sTest, GroupHelpAndVersions) {
  RunCases(*cloud_,
           {
               {.name = "list-versions prints the channels",
                .args = {"managed-kubernetes", "list-versions"},
                .out = "+-----------------+------------+\n"
                       "| RELEASE CHANNEL |  VERSIONS  |\n"
                       "+-----------------+------------+\n"
                       "| RAPID           |       1.31 |\n"
                       "| REGULAR         | 1.30, 1.31 |\n"
                       "| STABLE          | 1.29, 1.30 |\n"
                       "+-----------------+------------+\n\n",
                .calls = {{"VersionService/List", "{}"}}},
               {.name = "list-versions takes no argument",
                .args = {"k8s", "list-versions", "x"},
                .exit_code = 1,
                .calls = {}},
               {.name = "group help lists the subgroups in order",
                .args = {"k8s", "--help"},
                .out_contains = "create-token",
                .calls = {}},
               {.name = "cluster help",
                .args = {"k8s", "cluster", "--help"},
                .out_contains = "get-credentials",
                .calls = {}},
               {.name = "node-group help",
                .args = {"k8s", "node-group", "--help"},
                .out_contains = "add-node-labels",
                .calls = {}},
           });
}

}  // namespace
}  // namespace oru::testing
