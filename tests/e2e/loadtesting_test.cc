// The loadtesting group end to end: agents built from the instance flags,
// test configurations, tests created, waited for (with the status moving on
// over the polls), stopped and reported, with the requests each command sends.
#include <gtest/gtest.h>
#include <google/protobuf/util/time_util.h>

#include <csignal>
#include <fstream>

#include "tests/support/cli_cases.h"
#include "tests/support/hang_guard.h"
#include "tests/support/mosquitto_fixture.h"
#include "tests/support/run_oru.h"
#include "tests/testcloud/loadtesting_handlers.h"
#include "zarvok/cloud/compute/v1/disk_placement_group.pb.h"
#include "zarvok/cloud/iam/v1/service_account.pb.h"
#include "zarvok/cloud/loadtesting/api/v1/agent/agent.pb.h"
#include "zarvok/cloud/loadtesting/api/v1/config/config.pb.h"
#include "zarvok/cloud/loadtesting/api/v1/test/test.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"
#include "zarvok/cloud/vpc/v1/subnet.pb.h"

namespace oru::testing {
namespace {

using google::protobuf::util::TimeUtil;
using tests::testcloud::LoadtestingHandlers;
using tests::testcloud::TestCloud;
namespace lt = ::zarvok::cloud::loadtesting::api::v1;

constexpr const char* kAgents = "zarvok.cloud.loadtesting.api.v1.AgentService";
constexpr const char* kConfigs = "zarvok.cloud.loadtesting.api.v1.ConfigService";
constexpr const char* kTests = "zarvok.cloud.loadtesting.api.v1.TestService";
// 2023-11-14 22:13:20 UTC.
constexpr int64_t kBase = 1700000000;

std::vector<std::string> Lt(std::vector<std::string> args) {
  std::vector<std::string> out = {"loadtesting"};
  out.insert(out.end(), args.begin(), args.end());
  out.push_back("--folder-id");
  out.push_back("f1");
  return out;
}

ExpectedCall ListNamed(const std::string& service, const std::string& name) {
  return {service + "/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \")" + name + R"(\""})"};
}

class LoadtestingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    lt_ = LoadtestingHandlers::Install(*cloud_);
    auto f = std::make_unique<zarvok::cloud::resourcemanager::v1::Folder>();
    f->set_id("f1");
    cloud_->Put("zarvok.cloud.resourcemanager.v1.FolderService", std::move(f));
    Named<zarvok::cloud::iam::v1::ServiceAccount>("zarvok.cloud.iam.v1.ServiceAccountService", "sa-1", "runner");
    Named<zarvok::cloud::vpc::v1::Subnet>("zarvok.cloud.vpc.v1.SubnetService", "subnet-1", "net-1");
    Named<zarvok::cloud::compute::v1::DiskPlacementGroup>("zarvok.cloud.compute.v1.DiskPlacementGroupService",
                                                          "dpg-1", "pg-1");
    for (const char* id : {"a1", "a2"}) {
      auto a = std::make_unique<lt::agent::Agent>();
      a->set_id(id);
      a->set_folder_id("f1");
      a->set_name(std::string("agent-") + id);
      a->set_status(lt::agent::READY_FOR_TEST);
      (*a->mutable_labels())["pool"] = "smoke";
      cloud_->Put(kAgents, std::move(a));
    }
    for (const char* id : {"c1", "c2"}) {
      auto c = std::make_unique<lt::config::Config>();
      c->set_id(id);
      c->set_folder_id("f1");
      c->set_yaml_string("load: 1\n");
      cloud_->Put(kConfigs, std::move(c));
    }
    AddTest("t1", lt::test::RUNNING);
    AddTest("t2", lt::test::DONE);
  }

  template <class M>
  void Named(const std::string& service, const std::string& id, const std::string& name) {
    auto m = std::make_unique<M>();
    m->set_id(id);
    m->set_folder_id("f1");
    m->set_name(name);
    cloud_->Put(service, std::move(m));
  }

  void AddTest(const std::string& id, lt::test::Status status) {
    auto t = std::make_unique<lt::test::Test>();
    t->set_id(id);
    t->set_folder_id("f1");
    t->mutable_details()->set_name("smoke-" + id);
    for (const auto& [k, v] : std::vector<std::pair<std::string, std::string>>{{"a", "1"}, {"b", "x"}, {"a", "2"}}) {
      auto* tag = t->mutable_details()->add_tags();
      tag->set_key(k);
      tag->set_value(v);
    }
    t->mutable_summary()->set_status(status);
    *t->mutable_summary()->mutable_created_at() = TimeUtil::SecondsToTimestamp(kBase);
    cloud_->Put(kTests, std::move(t));
  }

  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<LoadtestingHandlers> lt_;
};

TEST_F(LoadtestingTest, AgentCommands) {
  RunCases(*cloud_, {
      {.name = "two agents print the table in argument order",
       .args = Lt({"agent", "get", "a2", "a1"}),
       .out = "+----+----------+----------------+------------+\n"
              "| ID |   NAME   |     STATUS     |   LABELS   |\n"
              "+----+----------+----------------+------------+\n"
              "| a2 | agent-a2 | READY_FOR_TEST | pool=smoke |\n"
              "| a1 | agent-a1 | READY_FOR_TEST | pool=smoke |\n"
              "+----+----------+----------------+------------+\n\n",
       .calls = {{"AgentService/Get", R"({"agent_id":"a2"})"}, {"AgentService/Get", R"({"agent_id":"a1"})"}}},
      {.name = "an id both ways",
       .args = Lt({"agent", "get", "a1", "--id", "a2"}),
       .exit_code = 1,
       .err_contains = "positional argument 'agent' cannot be used together with --id",
       .calls = {}},
      {.name = "an empty positional id is an id: the call is made with it",
       .args = Lt({"agent", "get", ""}),
       .exit_code = 1,
       .err_contains = "not found",
       .calls = {{"AgentService/Get", "{}"}}},
      {.name = "list sends one page of the limit and the filter",
       .args = Lt({"agent", "list", "--limit", "5", "--filter", "name = \"agent-a1\"", "--format", "json"}),
       .out_contains = "\"id\": \"a1\"",
       .calls = {{"AgentService/List", R"({"folder_id":"f1","page_size":"5","filter":"name = \"agent-a1\""})"}}},
      {.name = "deleting two announces each",
       .args = Lt({"agent", "delete", "a1", "a2"}),
       .out = "",
       .err_contains = "'a1' is deleting\n'a2' is deleting\n",
       .check_calls = false},
  });
}

TEST_F(LoadtestingTest, AgentCreate) {
  const std::string dir = MakeTempDir();
  std::ofstream(dir + "/user-data") << "#cloud-config\n";
  RunCases(*cloud_, {
      {.name = "no zone anywhere, before the service account is looked at",
       .args = Lt({"agent", "create", "--service-account-name", "runner"}),
       .exit_code = 1,
       .err_contains = "flag 'zone' is required",
       .calls = {}},
      {.name = "no service account",
       .args = Lt({"agent", "create", "--zone", "zone-a"}),
       .exit_code = 1,
       .err_contains = "flag 'service-account-id' should be set",
       .calls = {}},
      {.name = "both service account flags",
       .args = Lt({"agent", "create", "--zone", "zone-a", "--service-account-id", "sa-1", "--service-account-name",
                   "runner"}),
       .exit_code = 1,
       .err_contains = "only one of --service-account-id or --service-account-name should be passed",
       .calls = {}},
      {.name = "an id given empty is passed on empty, for the service to judge",
       .args = Lt({"agent", "create", "--zone", "zone-a", "--service-account-id=", "--async", "--format", "json"}),
       .out_contains = "\"done\": true",
       .calls = {{"AgentService/Create",
                  R"({"folder_id":"f1","compute_instance_params":{"zone_id":"zone-a",)"
                  R"("resources_spec":{"memory":"2147483648","cores":"2"},)"
                  R"("boot_disk_spec":{"mode":"READ_WRITE","auto_delete":true,)"
                  R"("disk_spec":{"type_id":"network-hdd","size":"16106127360"}}}})"}}},
      {.name = "the default instance: boot disk, resources, an id taken as it is",
       .args = Lt({"agent", "create", "--zone", "zone-a", "--service-account-id", "sa-1", "--async", "--format",
                   "json"}),
       .out_contains = "\"done\": true",
       .calls = {{"AgentService/Create",
                  R"({"folder_id":"f1","compute_instance_params":{"zone_id":"zone-a",)"
                  R"("resources_spec":{"memory":"2147483648","cores":"2"},)"
                  R"("boot_disk_spec":{"mode":"READ_WRITE","auto_delete":true,)"
                  R"("disk_spec":{"type_id":"network-hdd","size":"16106127360"}},"service_account_id":"sa-1"}})"}}},
      {.name = "names resolved in one step, the account after them; the last boot disk counts",
       .args = Lt({"agent", "create", "load-1", "--zone", "zone-a", "--service-account-name", "runner",
                   "--description", "d", "--agent-version", "v1", "--labels", "k=v", "--metadata", "m=1",
                   "--metadata-from-file", "user-data=" + dir + "/user-data", "--cores", "4", "--memory", "4",
                   "--core-fraction", "50", "--boot-disk", "size=50", "--boot-disk",
                   "size=20,block-size=4K,auto-delete=false,name=boot,device-name=dev,type=network-ssd,"
                   "disk-placement-group-name=pg-1,disk-placement-group-partition=2",
                   "--network-interface",
                   "subnet-name=net-1,nat-address=203.0.113.4,security-group-ids=[sg-1,sg-2],"
                   "dns-record-spec={ name = agent.,ttl=300,ptr=T}",
                   "--network-interface", "subnet-id=subnet-2,ipv6-address=auto,ipv6-dns-record-spec={name=v6.}",
                   "--async", "--format", "json"}),
       .out_contains = "\"done\": true",
       .calls = {ListNamed("SubnetService", "net-1"), ListNamed("DiskPlacementGroupService", "pg-1"),
                 ListNamed("ServiceAccountService", "runner"),
                 {"AgentService/Create",
                  R"({"folder_id":"f1","name":"load-1","description":"d","compute_instance_params":{)"
                  R"("labels":{"k":"v"},"zone_id":"zone-a",)"
                  R"("resources_spec":{"memory":"4294967296","cores":"4","core_fraction":"50"},)"
                  R"("metadata":{"m":"1","user-data":"#cloud-config\n"},)"
                  R"("boot_disk_spec":{"mode":"READ_WRITE","device_name":"dev","disk_spec":{"name":"boot",)"
                  R"("type_id":"network-ssd","size":"21474836480","block_size":"4096","disk_placement_policy":{)"
                  R"("placement_group_id":"dpg-1","placement_group_partition":"2"}}},)"
                  R"("network_interface_specs":[{"subnet_id":"subnet-1","primary_v4_address_spec":{)"
                  R"("one_to_one_nat_spec":{"address":"203.0.113.4"},"dns_record_specs":[{"fqdn":"agent.",)"
                  R"("ttl":"300","ptr":true}]},"security_group_ids":["sg-1","sg-2"]},)"
                  R"({"subnet_id":"subnet-2","primary_v6_address_spec":{"dns_record_specs":[{"fqdn":"v6."}]}}],)"
                  R"("service_account_id":"sa-1"},"agent_version":"v1"})"}}},
      {.name = "a boot disk's empty placement group name names none, as an empty id does",
       .args = Lt({"agent", "create", "--zone", "zone-a", "--service-account-id", "sa-1", "--boot-disk",
                   "size=20,disk-placement-group-name=,disk-placement-group-partition=2", "--network-interface",
                   "subnet-name=", "--async", "--format", "json"}),
       .out_contains = "\"done\": true",
       .calls = {{"AgentService/Create",
                  R"({"folder_id":"f1","compute_instance_params":{"zone_id":"zone-a",)"
                  R"("resources_spec":{"memory":"2147483648","cores":"2"},)"
                  R"("boot_disk_spec":{"mode":"READ_WRITE","auto_delete":true,"disk_spec":{"type_id":"network-hdd",)"
                  R"("size":"21474836480","disk_placement_policy":{"placement_group_partition":"2"}}},)"
                  R"("network_interface_specs":[{"primary_v4_address_spec":{}}],"service_account_id":"sa-1"}})"}}},
      {.name = "create waits for the agent",
       .args = Lt({"agent", "create", "--name", "load-2", "--zone", "zone-a", "--service-account-id", "sa-1"}),
       .out_contains = "name: load-2\n",
       .check_calls = false},
  });
}

TEST_F(LoadtestingTest, AgentInstanceSpecErrors) {
  auto create = [](std::vector<std::string> more) {
    std::vector<std::string> args = {"agent", "create", "--zone", "zone-a", "--service-account-id", "sa-1"};
    args.insert(args.end(), more.begin(), more.end());
    return Lt(args);
  };
  RunCases(*cloud_, {
      {.name = "NAT without an IPv4 address",
       .args = create({"--network-interface", "ipv6-address=auto,nat-address=203.0.113.4"}),
       .exit_code = 1,
       .err_contains = "flag --network-interface: 'nat-ip-version' can be specified only if ipv4 address is "
                       "requested for the network interface",
       .calls = {}},
      {.name = "a NAT version in capitals",
       .args = create({"--network-interface", "subnet-id=s,nat-ip-version=IPv4"}),
       .exit_code = 1,
       .err_contains = "value for 'nat-ip-version' must be 'ipv4' or 'ipv6', not 'IPv4'",
       .calls = {}},
      {.name = "both subnet keys",
       .args = create({"--network-interface", "subnet-id=s,subnet-name=n"}),
       .exit_code = 1,
       .err_contains = "maximum one of \"subnet-id\" or \"subnet-name\" should be set",
       .calls = {}},
      {.name = "a record without a name",
       .args = create({"--network-interface", "dns-record-spec={ttl=5}"}),
       .exit_code = 1,
       .err_contains = "no name field",
       .calls = {}},
      {.name = "a ttl with a unit",
       .args = create({"--network-interface", "dns-record-spec={name=a.,ttl=5m}"}),
       .exit_code = 1,
       .err_contains = "bad ttl value: 5m",
       .calls = {}},
      {.name = "an unknown record key",
       .args = create({"--network-interface", "dns-record-spec={name=a.,foo=1}"}),
       .exit_code = 1,
       .err_contains = "bad key: foo",
       .calls = {}},
      {.name = "the agents' interfaces have no address key",
       .args = create({"--network-interface", "address=10.0.0.1"}),
       .exit_code = 1,
       .err_contains = "unknown property 'address'",
       .calls = {}},
      {.name = "a metadata file that is not there",
       .args = create({"--metadata-from-file", "user-data=/nonexistent/file"}),
       .exit_code = 1,
       .err_contains = "unable to read file '/nonexistent/file'",
       .calls = {}},
      {.name = "a private key under the agent's ssh-keys",
       .args = create({"--metadata", "ssh-keys=u:-----BEGIN OPENSSH PRIVATE KEY----- b3BlbnNzaC1rZXktdjEsecret "
                                     "-----END OPENSSH PRIVATE KEY-----"}),
       .exit_code = 1,
       .err_contains = "--metadata entry 'ssh-keys' holds a private key, which would be readable on the instance",
       .calls = {},
       .secrets = {{"private key", "b3BlbnNzaC1rZXktdjEsecret"}}},
  });
}

TEST_F(LoadtestingTest, ConfigCommands) {
  const std::string dir = MakeTempDir();
  // Kept byte for byte: no trimming, no substitution of variables.
  const std::string yaml = "generator:\n  address: ${HOME}:443\n\n  \n";
  std::ofstream(dir + "/config.yaml") << yaml;
  RunCases(*cloud_, {
      {.name = "neither source",
       .args = Lt({"test-config", "create"}),
       .exit_code = 1,
       .err_contains = "exactly one of '--from-yaml-file' or '--yaml-string' should be set, but nothing is set",
       .calls = {}},
      {.name = "both sources",
       .args = Lt({"test-config", "create", "--yaml-string", "a", "--from-yaml-file", dir + "/config.yaml"}),
       .exit_code = 1,
       .err_contains = "exactly one of",
       .calls = {}},
      {.name = "a file that is not there",
       .args = Lt({"test-config", "create", "--from-yaml-file", dir + "/none.yaml"}),
       .exit_code = 1,
       .err_contains = "unable to read file '" + dir + "/none.yaml'",
       .calls = {}},
      {.name = "the file's bytes; a positional word is taken and ignored",
       .args = Lt({"test-config", "create", "word", "--from-yaml-file", dir + "/config.yaml", "--async", "--format",
                   "json"}),
       .out_contains = "\"done\": true",
       .calls = {{"ConfigService/Create",
                  R"({"folder_id":"f1","yaml_string":"generator:\n  address: ${HOME}:443\n\n  \n"})"}}},
      {.name = "an empty string is sent as it is",
       .args = Lt({"test-config", "create", "--yaml-string", ""}),
       .out_contains = "id: ",
       .check_calls = false},
      {.name = "list prints the one-column table of one page",
       .args = Lt({"test-config", "list", "--limit", "1"}),
       .out_contains = "| ID |",
       .calls = {{"ConfigService/List", R"({"folder_id":"f1","page_size":"1"})"}}},
      {.name = "an empty positional id is an id: the call is made with it",
       .args = Lt({"test-config", "get", ""}),
       .exit_code = 1,
       .err_contains = "not found",
       .calls = {{"ConfigService/Get", "{}"}}},
      {.name = "two configurations through the alias",
       .args = Lt({"config", "get", "c1", "c2", "--format", "json"}),
       .out_contains = "\"id\": \"c2\"",
       .calls = {{"ConfigService/Get", R"({"config_id":"c1"})"}, {"ConfigService/Get", R"({"config_id":"c2"})"}}},
  });
}

TEST_F(LoadtestingTest, TestCreate) {
  auto create = [](std::vector<std::string> more) {
    std::vector<std::string> args = {"test", "create"};
    args.insert(args.end(), more.begin(), more.end());
    return Lt(args);
  };
  RunCases(*cloud_, {
      {.name = "test data alone",
       .args = create({"--test-data", "name=x,s3file=f,s3bucket=b"}),
       .exit_code = 1,
       .err_contains = "at least one configuration must be specified.",
       .calls = {}},
      {.name = "two agent choices",
       .args = create({"--configuration", "id=c1,agent-id=a1,anonymous-agent"}),
       .exit_code = 1,
       .err_contains = "exactly one of \"agent-id\", \"agent-by-filter\" or \"anonymous-agent\" should be set",
       .calls = {}},
      {.name = "no configuration id",
       .args = create({"--configuration", "agent-id=a1"}),
       .exit_code = 1,
       .err_contains = "configuration field 'id' is mandatory",
       .calls = {}},
      {.name = "test data that no --test-data names",
       .args = create({"--configuration", "id=c1,agent-id=a1,test-data=x"}),
       .exit_code = 1,
       .err_contains = "configuration c1 uses test-data x which is not specified in --test-data flag",
       .calls = {}},
      {.name = "test data without its bucket",
       .args = create({"--configuration", "id=c1,agent-id=a1", "--test-data", "name=x,s3file=f"}),
       .exit_code = 1,
       .err_contains = "invalid test-data format, expected (name=<name>,s3file=<s3file>,s3bucket=<s3bucket>)",
       .calls = {}},
      // The key counts in the rule whatever its value, but given as false
      // it asks for no agent.
      {.name = "anonymous-agent=false selects no agent",
       .args = create({"--configuration", "id=c1,anonymous-agent=false"}),
       .exit_code = 1,
       .err_contains = "configuration field 'anonymous-agent' is false, so no agent is selected",
       .calls = {}},
      {.name = "test data without a name",
       .args = create({"--configuration", "id=c1,agent-id=a1", "--test-data", "s3file=f,s3bucket=b"}),
       .exit_code = 1,
       .err_contains = "name is mandatory field",
       .calls = {}},
      {.name = "waiting on an operation is refused before any call",
       .args = create({"--configuration", "id=c1,agent-id=a1", "--wait", "--async"}),
       .exit_code = 1,
       .err_contains = "--wait cannot be used together with --async",
       .calls = {}},
      {.name = "the request: tags per label map, one configuration per flag, files by name",
       .args = create({"smoke", "--description", "d", "--labels", "a=1", "--labels", "a=2,b=3",
                       "--configuration", "id=c1,agent-id=a1,test-data=ammo,test-data=more",
                       "--configuration", "id=c2,anonymous-agent",
                       "--configuration", "id=c1,agent-by-filter=labels.pool = smoke",
                       "--test-data", "name=ammo,s3file=old,s3bucket=b0",
                       "--test-data", "name=ammo,s3file=ammo.txt,s3bucket=b1",
                       "--test-data", "name=more,s3file=more.txt,s3bucket=b2", "--async", "--format", "json"}),
       .out_contains = "\"done\": true",
       .calls = {{"TestService/Create",
                  R"({"folder_id":"f1","configurations":[{"config_id":"c1","agent_selector":{"agent_id":"a1"},)"
                  R"("files":{"ammo":{"object_storage":{"bucket":"b1","name":"ammo.txt"}},)"
                  R"("more":{"object_storage":{"bucket":"b2","name":"more.txt"}}}},)"
                  R"({"config_id":"c2","agent_selector":{"anonymous_agent":true}},)"
                  R"({"config_id":"c1","agent_selector":{"match_by_filter":"labels.pool = smoke"}}],)"
                  R"("test_details":{"name":"smoke","description":"d","tags":[{"key":"a","value":"1"},)"
                  R"({"key":"a","value":"2"},{"key":"b","value":"3"}]}})"}}},
      {.name = "--wait follows the test to its end",
       .args = create({"--configuration", "id=c1,agent-id=a1", "--wait"}),
       .out_contains = "status: DONE\n  is_finished: true\n",
       .check_calls = false,
       .setup = [this](TestCloud&) {
         lt_->ScriptNewTests({.statuses = {lt::test::CREATED, lt::test::RUNNING, lt::test::DONE}});
       }},
  });
}

TEST_F(LoadtestingTest, TestCommands) {
  lt::GetTableReportResponse report;
  report.set_status(lt::report::READY);
  report.mutable_overall()->mutable_quantiles()->set_q50(12.5);
  (*report.mutable_overall()->mutable_http_codes())[200] = 7;
  lt_->SetReport("t2", report);
  RunCases(*cloud_, {
      {.name = "the table shows repeated tag keys with their values in brackets",
       .args = Lt({"test", "list"}),
       .out = "+----+----------+---------------+---------------------+----------+\n"
              "| ID |   NAME   |    LABELS     |       CREATED       | FINISHED |\n"
              "+----+----------+---------------+---------------------+----------+\n"
              "| t1 | smoke-t1 | a=[1, 2], b=x | 2023-11-14 22:13:20 |          |\n"
              "| t2 | smoke-t2 | a=[1, 2], b=x | 2023-11-14 22:13:20 |          |\n"
              "+----+----------+---------------+---------------------+----------+\n\n",
       .calls = {{"TestService/List", R"({"folder_id":"f1","page_size":"1000"})"}}},
      {.name = "list takes no positional argument",
       .args = Lt({"test", "list", "t1"}),
       .exit_code = 1,
       .calls = {}},
      {.name = "get through the group's alias",
       .args = Lt({"t", "get", "t1", "--format", "json"}),
       .out_contains = "\"id\": \"t1\"",
       .calls = {{"TestService/Get", R"({"test_id":"t1"})"}}},
      {.name = "an empty positional id is an id: the call is made with it",
       .args = Lt({"test", "get", ""}),
       .exit_code = 1,
       .err_contains = "not found",
       .calls = {{"TestService/Get", "{}"}}},
      {.name = "the same for a command of one test",
       .args = Lt({"test", "get-report-table", ""}),
       .exit_code = 1,
       .err_contains = "report of test",
       .calls = {{"ReportService/GetTable", "{}"}}},
      {.name = "stopping one test prints it stopped",
       .args = Lt({"test", "stop", "t1"}),
       .out_contains = "status: STOPPED\n",
       .check_calls = false},
      {.name = "stopping two with --async announces each, in the words of deletion",
       .args = Lt({"test", "stop", "t1", "t2", "--async", "--format", "json"}),
       .out_contains = "\"done\": true",
       .err_contains = "'t1' is deleting\n't2' is deleting\n",
       .calls = {{"TestService/Stop", R"({"test_id":"t1"})"}, {"TestService/Stop", R"({"test_id":"t2"})"}}},
      {.name = "the report table in text",
       .args = Lt({"test", "get-report-table", "t2"}),
       .out = "Status: READY\n\nResponse time quantiles (ms):\n\n"
              "      case   Q50   Q75   Q80   Q85   Q90   Q95   Q98   Q99   Q100\n"
              "-----------------------------------------------------------------\n"
              "   overall    12     0     0     0     0     0     0     0      0\n"
              "\n\nNet Codes (count):\n\n      case   total\n------------------\n   overall       0\n"
              "\n\nHttp Codes (count):\n\n      case   total   200\n------------------------\n"
              "   overall       7     7\n\n",
       .calls = {{"ReportService/GetTable", R"({"test_id":"t2"})"}}},
      {.name = "the report as the message in another format",
       .args = Lt({"test", "get-report-table", "--id", "t2", "--format", "json"}),
       .out_contains = "\"status\": \"READY\"",
       .check_calls = false},
      {.name = "delete",
       .args = Lt({"test", "delete", "t2"}),
       .out = "",
       .calls = {{"TestService/Delete", R"({"test_id":"t2"})"}}},
  });
}

TEST_F(LoadtestingTest, TestWait) {
  lt_->ScriptTest("t1", {.not_found_first = 1, .statuses = {lt::test::RUNNING, lt::test::FAILED}});
  lt_->ScriptTest("t3", {.statuses = {lt::test::CREATED}});
  lt_->ScriptTest("t5", {.statuses = {lt::test::CREATED, lt::test::DONE}});
  AddTest("t3", lt::test::CREATED);
  AddTest("t5", lt::test::CREATED);
  RunCases(*cloud_, {
      {.name = "a test not yet visible, then finished as failed: its last state, no error",
       .args = Lt({"test", "wait", "t1"}),
       .out_contains = "status: FAILED\n",
       .calls = {{"TestService/Get", R"({"test_id":"t1"})"},
                 {"TestService/Get", R"({"test_id":"t1"})"},
                 {"TestService/Get", R"({"test_id":"t1"})"}}},
      {.name = "a test that never starts runs into the idle time-out",
       .args = Lt({"test", "wait", "t3", "--idle-timeout", "1s"}),
       .exit_code = 1,
       .err_contains = "test (id=t3) didn't start: test failed",
       .check_calls = false},
      {.name = "an idle time-out past the end of the clock's range never strikes",
       .args = Lt({"test", "wait", "t5", "--idle-timeout=2562047h"}),
       .out_contains = "status: DONE\n",
       .check_calls = false},
      {.name = "an empty idle time-out is no duration, not one of none",
       .args = Lt({"test", "wait", "t3", "--idle-timeout="}),
       .exit_code = 1,
       .err_contains = R"(invalid argument "" for "--idle-timeout" flag: invalid duration "")",
       .calls = {}},
  });
}

TEST_F(LoadtestingTest, WaitEndsOnInterrupt) {
  AddTest("t4", lt::test::CREATED);
  const std::string dir = MakeTempDir();
  std::vector<std::string> argv = {ORU_BINARY, "--endpoint", cloud_->address(), "loadtesting", "test", "wait",
                                   "t4", "--folder-id", "f1"};
  auto env = cloud_->ClientEnvironment();
  env["HOME"] = dir;
  BackgroundProcess wait(argv, env, dir + "/out", dir + "/err");
  ASSERT_TRUE(WaitUntil([&] { return CountCalls(*cloud_, "TestService/Get") >= 2; })) << wait.Err();
  wait.Signal(SIGINT);
  EXPECT_EQ(wait.Wait(kHangGuard), 0) << wait.Err();
  EXPECT_NE(wait.Out().find("id: t4\n"), std::string::npos) << wait.Out();
  EXPECT_NE(wait.Out().find("status: CREATED\n"), std::string::npos) << wait.Out();
}

TEST_F(LoadtestingTest, Help) {
  RunCases(*cloud_, {{.name = "the group lists its subgroups",
                      .args = {"loadtesting", "--help"},
                      .out_contains = "  agent       Manage load testing agents\n",
                      .check_calls = false}});
}

}  // namespace
}  // namespace oru::testing
