// The dataproc group end to end against the test cloud's data processing
// service: clusters, subclusters, resource presets and jobs, the output of a
// job followed while it runs among them.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/byte_spellings.h"
#include "tests/support/cli_cases.h"
#include "tests/support/hang_guard.h"
#include "tests/support/pty_run.h"
#include "tests/testcloud/dataproc_jobs.h"
#include "zarvok/cloud/dataproc/v1/cluster.pb.h"
#include "zarvok/cloud/dataproc/v1/job.pb.h"
#include "zarvok/cloud/dataproc/v1/resource_preset.pb.h"
#include "zarvok/cloud/dataproc/v1/subcluster.pb.h"
#include "zarvok/cloud/vpc/v1/subnet.pb.h"

namespace oru::testing {
namespace {

namespace dp = ::zarvok::cloud::dataproc::v1;
using tests::testcloud::JobScript;
using tests::testcloud::TestCloud;

#define DP "zarvok.cloud.dataproc.v1."

std::vector<std::string> Cmd(std::vector<std::string> args) {
  std::vector<std::string> out = {"dataproc"};
  out.insert(out.end(), args.begin(), args.end());
  out.insert(out.end(), {"--folder-id", "folder-1"});
  return out;
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

class DataprocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    jobs_ = tests::testcloud::DataprocJobs::Install(*cloud_);
    for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{{"cluster-1", "analytics"},
                                                                                    {"cluster-2", "reports"}}) {
      auto cluster = std::make_unique<dp::Cluster>();
      cluster->set_id(id);
      cluster->set_folder_id("folder-1");
      cluster->set_name(name);
      cluster->set_status(dp::Cluster::RUNNING);
      (*cluster->mutable_labels())["a"] = "0";
      cloud_->Put(DP "ClusterService", std::move(cluster));
    }
    auto subcluster = std::make_unique<dp::Subcluster>();
    subcluster->set_id("subcluster-1");
    subcluster->set_cluster_id("cluster-1");
    subcluster->set_name("data");
    cloud_->Put(DP "SubclusterService", std::move(subcluster));
    auto subnet = std::make_unique<zarvok::cloud::vpc::v1::Subnet>();
    subnet->set_id("subnet-1");
    subnet->set_folder_id("folder-1");
    subnet->set_name("net-a");
    cloud_->Put("zarvok.cloud.vpc.v1.SubnetService", std::move(subnet));
    auto preset = std::make_unique<dp::ResourcePreset>();
    preset->set_id("s2.micro");
    preset->add_zone_ids("zone-a");
    preset->add_zone_ids("zone-b");
    preset->set_cores(2);
    preset->set_memory(8ll << 30);
    cloud_->Put(DP "ResourcePresetService", std::move(preset));
    for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{{"job-a", "first"},
                                                                                    {"job-b", "second"}}) {
      auto job = std::make_unique<dp::Job>();
      job->set_id(id);
      job->set_cluster_id("cluster-1");
      job->set_name(name);
      job->set_status(dp::Job::DONE);
      job->mutable_spark_job()->set_main_class("Main");
      cloud_->Put(DP "JobService", std::move(job));
    }
  }

  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<tests::testcloud::DataprocJobs> jobs_;
};

TEST_F(DataprocTest, Clusters) {
  RunCases(
      *cloud_,
      {
          {.name = "get of two: two calls, a list",
           .args = Cmd({"cluster", "get", "analytics", "cluster-2", "--format", "json"}),
           .out_contains = "\"name\": \"reports\"",
           .check_calls = false},
          {.name = "list: one page of --limit",
           .args = Cmd({"cluster", "list", "--limit", "5"}),
           .out_contains = "| cluster-1 | analytics |",
           .calls = {{"ClusterService/List", R"({"folder_id":"folder-1","page_size":"5"})"}}},
          {.name = "update with only --decommission-timeout has nothing to update",
           .args = Cmd({"cluster", "update", "--id", "cluster-1", "--decommission-timeout", "30"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "update --ui-proxy=false carries the decommission timeout",
           .args = Cmd({"cluster", "update", "--id", "cluster-1", "--decommission-timeout", "30", "--ui-proxy=false",
                        "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Update",
                      R"({"cluster_id":"cluster-1","update_mask":"uiProxy","decommission_timeout":"30"})"}}},
          {.name = "update --property: keys as typed, an empty value kept",
           .args = Cmd({"cluster", "update", "--id", "cluster-1", "--property", "hdfs:dfs.replication=3", "--property",
                        "x=", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Update",
                      R"({"cluster_id":"cluster-1","update_mask":"configSpec.hadoop.properties",)"
                      R"("config_spec":{"hadoop":{"properties":{"hdfs:dfs.replication":"3","x":""}}}})"}}},
          {.name = "update --property without = fails before the call",
           .args = Cmd({"cluster", "update", "--id", "cluster-1", "--property", "novalue"}),
           .exit_code = 1,
           .err_contains = "Invalid value for flag --property: \"novalue\"",
           .calls = {}},
          {.name = "update looks the service account up beside the cluster: both misses are reported",
           .args = Cmd({"cluster", "update", "nowhere", "--service-account-name", "nobody", "--bucket", "b1"}),
           .exit_code = 1,
           .err_contains = "nobody",
           .calls = {{"ClusterService/List", ""},
                     {"ClusterService/Get", R"({"cluster_id":"nowhere"})"},
                     {"ServiceAccountService/List", ""}}},
          {.name = "update --bucket alone sends no config spec",
           .args = Cmd({"cluster", "update", "analytics", "--bucket", "b1", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/List", ""},
                     {"ClusterService/Get", R"({"cluster_id":"analytics"})"},
                     {"ClusterService/Update", R"({"cluster_id":"cluster-1","update_mask":"bucket","bucket":"b1"})"}}},
          {.name = "stop sends the decommission timeout and waits",
           .args = Cmd({"cluster", "stop", "--id", "cluster-2", "--decommission-timeout", "7"}),
           .out_contains = "status: STOPPED",
           .check_calls = false},
          {.name = "start waits for the cluster",
           .args = Cmd({"cluster", "start", "--id", "cluster-2"}),
           .out_contains = "status: RUNNING",
           .check_calls = false},
          {.name = "add-labels merges into the labels read",
           .args = Cmd({"cluster", "add-labels", "--id", "cluster-1", "--labels", "b=1", "--async"}),
           .out_contains = "id: ",
           .check_calls = false},
          {.name = "list-ui-links",
           .args = Cmd({"cluster", "list-ui-links", "--id", "cluster-1"}),
           .out_contains = "| NAME | URL |",
           .calls = {{"ClusterService/ListUILinks", R"({"cluster_id":"cluster-1"})"}}},
          {.name = "resource-preset list",
           .args = Cmd({"resource-preset", "list"}),
           .out_contains = "| s2.micro | zone-a, zone-b |     2 | 8.0 GB |",
           .check_calls = false},
          {.name = "resource-preset get needs an id",
           .args = Cmd({"resource-preset", "get"}),
           .exit_code = 1,
           .err_contains = "requires at least 1 arg(s), only received 0",
           .calls = {}},
          {.name = "delete of two announces each as typed",
           .args = Cmd({"cluster", "delete", "cluster-1", "cluster-2", "--decommission-timeout", "5", "--async"}),
           .out_contains = "| op-",
           .err_contains = "'cluster-1' is deleting\n'cluster-2' is deleting\n",
           .calls = {{"ClusterService/Get", R"({"cluster_id":"cluster-1"})"},
                     {"ClusterService/Get", R"({"cluster_id":"cluster-2"})"},
                     {"ClusterService/List", R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"cluster-1\""})"},
                     {"ClusterService/List", R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"cluster-2\""})"},
                     {"ClusterService/Delete", R"({"cluster_id":"cluster-1","decommission_timeout":"5"})"},
                     {"ClusterService/Delete", R"({"cluster_id":"cluster-2","decommission_timeout":"5"})"}}},
      });
}

TEST_F(DataprocTest, ClusterCreate) {
  const std::string dir = MakeTempDir();
  const std::string keys = dir + "/keys";
  std::ofstream(keys) << "ssh-key one\n\nssh-key two\n";
  const std::string private_key = dir + "/id_ed25519";
  std::ofstream(private_key) << "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEsecret\n"
                                "-----END OPENSSH PRIVATE KEY-----\n";
  const std::vector<std::string> common = {"cluster", "create", "big", "--zone", "zone-a", "--service-account-id",
                                           "sa-1"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = common;
    args.insert(args.end(), more.begin(), more.end());
    return Cmd(args);
  };
  RunCases(
      *cloud_,
      {
          {.name = "two subclusters, one autoscaled, a named subnet and an initialization action",
           .args = with({"--version", "2.0", "--services", "hdfs,yarn,livy", "--property", "hdfs:dfs.replication=2",
                         "--ssh-public-keys-file", keys, "--subcluster",
                         "name=master,role=masternode,subnet-name=net-a,disk-size=100", "--subcluster",
                         "name=compute,role=computenode,subnet-id=subnet-2,max-hosts-count=3",
                         "--initialization-action", "uri=s3a://b/init.sh,args=[a,b],timeout=60", "--async"}),
           .out_contains = "id: ",
           .calls = {{"SubnetService/List", ""},
                     {"ClusterService/Create",
                      R"({"folder_id":"folder-1","name":"big","config_spec":{"version_id":"2.0","hadoop":)"
                      R"({"services":["HDFS","YARN","LIVY"],"properties":{"hdfs:dfs.replication":"2"},)"
                      R"("ssh_public_keys":["ssh-key one","ssh-key two"],"initialization_actions":)"
                      R"([{"uri":"s3a://b/init.sh","args":["a","b"],"timeout":"60"}]},"subclusters_spec":)"
                      R"([{"name":"master","role":"MASTERNODE","resources":{"resource_preset_id":"s2.micro",)"
                      R"("disk_type_id":"network-hdd","disk_size":"107374182400"},"subnet_id":"subnet-1",)"
                      R"("hosts_count":"1"},{"name":"compute","role":"COMPUTENODE","resources":)"
                      R"({"resource_preset_id":"s2.micro","disk_type_id":"network-hdd","disk_size":"34359738368"},)"
                      R"("subnet_id":"subnet-2","hosts_count":"1","autoscaling_config":{"max_hosts_count":"3",)"
                      R"("measurement_duration":"60s","warmup_duration":"60s","stabilization_duration":"120s",)"
                      R"("decommission_timeout":"120"}}]},"zone_id":"zone-a","service_account_id":"sa-1"})"}}},
          {.name = "no zone",
           .args = Cmd({"cluster", "create", "big"}),
           .exit_code = 1,
           .err_contains = "cluster should have zone specified",
           .calls = {}},
          {.name = "a subcluster's empty subnet name names none, as an empty id does",
           .args = with({"--subcluster", "name=m,role=masternode,subnet-name=", "--async"}),
           .out_contains = "id: ",
           .calls = {{"ClusterService/Create",
                      R"({"folder_id":"folder-1","name":"big","config_spec":{"hadoop":{},"subclusters_spec":)"
                      R"([{"name":"m","role":"MASTERNODE","resources":{"resource_preset_id":"s2.micro",)"
                      R"("disk_type_id":"network-hdd","disk_size":"34359738368"},"hosts_count":"1"}]},)"
                      R"("zone_id":"zone-a","service_account_id":"sa-1"})"}}},
          {.name = "a subcluster with both subnet properties",
           .args = with({"--subcluster", "name=a,subnet-id=s,subnet-name=n"}),
           .exit_code = 1,
           .err_contains = "flag --subcluster: exactly one of \"subnet-id\" or \"subnet-name\" should be set",
           .calls = {}},
          {.name = "an initialization action without uri",
           .args = with({"--initialization-action", "timeout=5"}),
           .exit_code = 1,
           .err_contains = "flag --initialization-action: Initialization action URI must be provided. Please specify "
                           "'uri' property.",
           .calls = {}},
          {.name = "a keys file that cannot be read",
           .args = with({"--ssh-public-keys-file", dir + "/missing"}),
           .exit_code = 1,
           .err_contains = "Unable to read ssh keys file",
           .calls = {}},
          {.name = "a keys file holding a private key",
           .args = with({"--ssh-public-keys-file", private_key}),
           .exit_code = 1,
           .err_contains = "--ssh-public-keys-file file '" + private_key +
                           "' holds a private key, which would be readable on every host of the cluster; give its "
                           "public key instead, such as '" + private_key + ".pub'",
           .calls = {},
           .secrets = {{"private key", "b3BlbnNzaC1rZXktdjEsecret"}}},
      });
}

TEST_F(DataprocTest, Subclusters) {
  // The fixture's subcluster as an item of a JSON list.
  const std::string data =
      "  {\n"
      "    \"id\": \"subcluster-1\",\n"
      "    \"cluster_id\": \"cluster-1\",\n"
      "    \"name\": \"data\",\n"
      "    \"autoscaling_config\": {\n"
      "      \"warmup_duration\": \"0s\"\n"
      "    }\n"
      "  }";
  RunCases(
      *cloud_,
      {
          {.name = "get by name inside the cluster",
           .args = Cmd({"subcluster", "get", "data", "--cluster-name", "analytics"}),
           .out_contains = "id: subcluster-1",
           .check_calls = false},
          {.name = "list needs the cluster",
           .args = Cmd({"subcluster", "list"}),
           .exit_code = 1,
           .err_contains = "either --cluster-id or --cluster-name are required",
           .calls = {}},
          {.name = "update with only --decommission-timeout",
           .args = Cmd({"subcluster", "update", "--cluster-id", "cluster-1", "--id", "subcluster-1",
                        "--decommission-timeout", "9", "--async"}),
           .out_contains = "id: ",
           .calls = {{"SubclusterService/Update",
                      R"({"cluster_id":"cluster-1","subcluster_id":"subcluster-1","update_mask":)"
                      R"("decommissionTimeout","resources":{},"decommission_timeout":"9","autoscaling_config":{}})"}}},
          {.name = "update: both preemptible switches send false, a zero warmup is sent",
           .args = Cmd({"subcluster", "update", "--cluster-id", "cluster-1", "--id", "subcluster-1",
                        "--enable-preemptible", "--disable-preemptible", "--warmup-duration", "0s", "--async"}),
           .out_contains = "id: ",
           .calls = {{"SubclusterService/Update",
                      R"({"cluster_id":"cluster-1","subcluster_id":"subcluster-1","update_mask":)"
                      R"("autoscalingConfig.preemptible,autoscalingConfig.warmupDuration","resources":{},)"
                      R"("autoscaling_config":{"warmup_duration":"0s"}})"}}},
          {.name = "update: a preemption switch given as false asks for nothing",
           .args = Cmd({"subcluster", "update", "--cluster-id", "cluster-1", "--id", "subcluster-1",
                        "--disable-preemptible=false"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .check_calls = false},
          {.name = "update: --enable-preemptible=false beside a timeout leaves preemption alone",
           .args = Cmd({"subcluster", "update", "--cluster-id", "cluster-1", "--id", "subcluster-1",
                        "--enable-preemptible=false", "--decommission-timeout", "9", "--async"}),
           .out_contains = "id: ",
           .calls = {{"SubclusterService/Update",
                      R"({"cluster_id":"cluster-1","subcluster_id":"subcluster-1","update_mask":)"
                      R"("decommissionTimeout","resources":{},"decommission_timeout":"9","autoscaling_config":{}})"}}},
          {.name = "update with nothing",
           .args = Cmd({"subcluster", "update", "--cluster-id", "cluster-1", "--id", "subcluster-1"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .check_calls = false},
          {.name = "create: autoscaling defaults with --max-hosts-count 5",
           .args = Cmd({"subcluster", "create", "extra", "--cluster-id", "cluster-1", "--subnet-name", "net-a",
                        "--role", "computenode", "--max-hosts-count", "5", "--async"}),
           .out_contains = "id: ",
           .calls = {{"SubnetService/List", ""},
                     {"SubclusterService/Create",
                      R"({"cluster_id":"cluster-1","name":"extra","role":"COMPUTENODE","resources":)"
                      R"({"resource_preset_id":"s2.micro","disk_type_id":"network-hdd","disk_size":"34359738368"},)"
                      R"("subnet_id":"subnet-1","hosts_count":"1","autoscaling_config":{"max_hosts_count":"5",)"
                      R"("measurement_duration":"60s","warmup_duration":"60s","stabilization_duration":"120s",)"
                      R"("decommission_timeout":"120"}})"}}},
          {.name = "create: a hexadecimal target without its binary exponent is no number",
           .args = Cmd({"subcluster", "create", "extra", "--cluster-id", "cluster-1", "--subnet-name", "net-a",
                        "--cpu-utilization-target", "0x10"}),
           .exit_code = 1,
           .err_contains = "invalid argument \"0x10\" for \"--cpu-utilization-target\" flag: cannot parse \"0x10\" "
                           "as a number: invalid syntax",
           .calls = {}},
          {.name = "create without a subnet",
           .args = Cmd({"subcluster", "create", "extra", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "either --subnet-id or --subnet-name are required",
           .check_calls = false},
          {.name = "get of two, one by name, gives the list in argument order",
           .args =
               Cmd({"subcluster", "get", "data", "subcluster-1", "--cluster-name", "analytics", "--format", "json"}),
           .out = "[\n" + data + ",\n" + data + "\n]\n\n",
           .calls = {{"ClusterService/List",
                      R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"analytics\""})"},
                     {"SubclusterService/Get", R"({"cluster_id":"cluster-1","subcluster_id":"data"})"},
                     {"SubclusterService/List",
                      R"({"cluster_id":"cluster-1","page_size":"100","filter":"name = \"data\""})"},
                     {"SubclusterService/Get", R"({"cluster_id":"cluster-1","subcluster_id":"subcluster-1"})"},
                     {"SubclusterService/List",
                      R"({"cluster_id":"cluster-1","page_size":"100","filter":"name = \"subcluster-1\""})"},
                     {"SubclusterService/Get", R"({"cluster_id":"cluster-1","subcluster_id":"subcluster-1"})"},
                     {"SubclusterService/Get", R"({"cluster_id":"cluster-1","subcluster_id":"subcluster-1"})"}}},
          {.name = "delete of one by name",
           .args = Cmd({"subcluster", "delete", "data", "--cluster-id", "cluster-1"}),
           .check_calls = false},
      });
}

TEST_F(DataprocTest, JobCommands) {
  jobs_->SetOutput("job-a", {"a1\n", "a2\n"});
  jobs_->SetOutput("job-b", {"b1\n"});
  RunCases(
      *cloud_,
      {
          {.name = "log of two jobs",
           .args = Cmd({"job", "log", "first", "job-b", "--cluster-id", "cluster-1"}),
           .out = "# Job job-a:\na1\na2\n\n# Job job-b:\nb1\n",
           .check_calls = false},
          {.name = "list shows the type",
           .args = Cmd({"job", "list", "--cluster-id", "cluster-1"}),
           .out_contains = "| spark |",
           .check_calls = false},
          {.name = "list needs the cluster",
           .args = Cmd({"job", "list"}),
           .exit_code = 1,
           .err_contains = "either --cluster-id or --cluster-name are required",
           .calls = {}},
          {.name = "get of two, one by name, gives the list in argument order",
           .args = Cmd({"job", "get", "second", "job-a", "--cluster-id", "cluster-1", "--format", "json"}),
           .out = "[\n"
                  "  {\n"
                  "    \"id\": \"job-b\",\n"
                  "    \"cluster_id\": \"cluster-1\",\n"
                  "    \"name\": \"second\",\n"
                  "    \"status\": \"DONE\",\n"
                  "    \"spark_job\": {\n"
                  "      \"main_class\": \"Main\"\n"
                  "    }\n"
                  "  },\n"
                  "  {\n"
                  "    \"id\": \"job-a\",\n"
                  "    \"cluster_id\": \"cluster-1\",\n"
                  "    \"name\": \"first\",\n"
                  "    \"status\": \"DONE\",\n"
                  "    \"spark_job\": {\n"
                  "      \"main_class\": \"Main\"\n"
                  "    }\n"
                  "  }\n"
                  "]\n\n",
           .calls = {{"JobService/Get", R"({"cluster_id":"cluster-1","job_id":"second"})"},
                     {"JobService/List",
                      R"({"cluster_id":"cluster-1","page_size":"100","filter":"name = \"second\""})"},
                     {"JobService/Get", R"({"cluster_id":"cluster-1","job_id":"job-a"})"},
                     {"JobService/List", R"({"cluster_id":"cluster-1","page_size":"100","filter":"name = \"job-a\""})"},
                     {"JobService/Get", R"({"cluster_id":"cluster-1","job_id":"job-b"})"},
                     {"JobService/Get", R"({"cluster_id":"cluster-1","job_id":"job-a"})"}}},
          {.name = "cancel gives the operation without waiting",
           .args = Cmd({"job", "cancel", "first", "--cluster-id", "cluster-1", "--format", "json"}),
           .out_contains = "{\n  \"id\": \"op-1\",\n  \"done\": true,\n",  // one operation, not a list
           .calls = {{"JobService/Get", R"({"cluster_id":"cluster-1","job_id":"first"})"},
                     {"JobService/List", R"({"cluster_id":"cluster-1","page_size":"100","filter":"name = \"first\""})"},
                     {"JobService/Cancel", R"({"cluster_id":"cluster-1","job_id":"job-a"})"}}},
          {.name = "get without a cluster asks with an empty cluster id",
           .args = Cmd({"job", "get", "--id", "job-a"}),
           .out_contains = "id: job-a",
           .calls = {{"JobService/Get", R"({"job_id":"job-a"})"}}},
          {.name = "mapreduce: the JAR wins over the class",
           .args = Cmd({"job", "create-mapreduce", "--cluster-id", "cluster-1", "--main-jar-file-uri", "j.jar",
                        "--main-class", "C", "--args", "a,b", "--async"}),
           .out_contains = "id: ",
           .calls = {{"JobService/Create",
                      R"({"cluster_id":"cluster-1","mapreduce_job":{"args":["a,b"],"main_jar_file_uri":"j.jar"}})"},
                     {"JobService/ListLog", ""}}},
          {.name = "mapreduce without a driver",
           .args = Cmd({"job", "create-mapreduce", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "Main class name or main JAR file URI must be provided",
           .calls = {}},
          {.name = "hive without a query",
           .args = Cmd({"job", "create-hive", "--cluster-id", "cluster-1"}),
           .exit_code = 1,
           .err_contains = "Query file URI or query list must be provided",
           .calls = {}},
          {.name = "hive: the file wins over the list",
           .args = Cmd({"job", "create-hive", "--cluster-id", "cluster-1", "--query-file-uri", "q.sql", "--query-list",
                        "SELECT 1", "--no-user-output", "--async"}),
           .out_contains = "id: ",
           .calls = {{"JobService/Create", R"({"cluster_id":"cluster-1","hive_job":{"query_file_uri":"q.sql"}})"}}},
      });
}

// A job's log is written as the job wrote it: to a file or a pipe byte for
// byte, to a terminal with its control characters made visible.
// What a value's own rule tells (its text, a spec's rules) is told before
// the first call, with the cluster and the service account named by name:
// a subcluster or a job of the cluster as well, which the cluster's lookup
// comes before.
TEST_F(DataprocTest, InputIsToldBeforeAnyCall) {
  const std::string bad = std::string("d\xff") + "b";
  auto refused = [](std::string name, std::vector<std::string> args, std::string err) {
    return RefusedBeforeAnyCall(std::move(name), Cmd(std::move(args)), std::move(err));
  };
  const std::vector<std::string> create = {"cluster", "create",       "big",
                                           "--zone",  "zone-a",       "--service-account-name",
                                           "robot",   "--subcluster", "name=a,subnet-name=net-a"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = create;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  RunCases(*cloud_,
           {
               refused("cluster create: a text, before the subnet and the account are looked up",
                       with({"--bucket", bad}), NotUTF8Value("bucket")),
               refused("cluster create: a property without a value", with({"--property", "hdfs:x"}),
                       "Invalid value for flag --property"),
               refused("cluster create: an initialization action without its URI",
                       with({"--initialization-action", "timeout=5"}),
                       "flag --initialization-action: Initialization action URI must be provided"),
               refused("cluster update: a property without a value",
                       {"cluster", "update", "analytics", "--property", "x"}, "Invalid value for flag --property"),
               refused("subcluster get: the subcluster's name, before the cluster is looked up",
                       {"subcluster", "get", "data", bad, "--cluster-name", "analytics"},
                       "ERROR: argument 2 is not valid UTF-8\n"),
               refused("subcluster delete: by --name",
                       {"subcluster", "delete", "--name", bad, "--cluster-name", "analytics"}, NotUTF8Value("name")),
               refused("subcluster create: a text sent as typed",
                       {"subcluster", "create", "extra", "--cluster-name", "analytics", "--subnet-name", "net-a",
                        "--resource-preset", bad},
                       NotUTF8Value("resource-preset")),
               refused("job log: the job's name", {"job", "log", bad, "--cluster-name", "analytics"},
                       "ERROR: argument 1 is not valid UTF-8\n"),
               refused("job create-spark: a text sent as typed",
                       {"job", "create-spark", "--cluster-name", "analytics", "--main-class", bad},
                       NotUTF8Value("main-class")),
               refused("job create-hive: neither a query file nor a list",
                       {"job", "create-hive", "--cluster-name", "analytics"},
                       "Query file URI or query list must be provided"),
           });
}

// Pages that cut a CR LF pair between them, which a terminal shows as the
// whole text would show it.
std::vector<std::string> CutPages() { return {"\x1b[31mred\x1b[0m\r", "\n\u00e9bell\x07\n"}; }
// The terminal ends each line with CR LF, a CR before it kept.
constexpr char kCutPagesShown[] = "\\x1b[31mred\\x1b[0m\r\r\n\u00e9bell\\x07\r\n";

TEST_F(DataprocTest, JobLogAsReceived) {
  jobs_->SetOutput("job-a", CutPages());
  const std::vector<std::string> args = Cmd({"job", "log", "job-a", "--cluster-id", "cluster-1"});
  RunResult piped = RunCase(*cloud_, {.args = args});
  EXPECT_EQ(piped.exit_code, 0) << piped.err;
  EXPECT_EQ(piped.out, "# Job job-a:\n\x1b[31mred\x1b[0m\r\n\u00e9bell\x07\n");

  std::vector<std::string> on_terminal = {"--endpoint", cloud_->address()};
  on_terminal.insert(on_terminal.end(), args.begin(), args.end());
  PtyRun run(on_terminal, {.env = cloud_->ClientEnvironment()});
  RunResult shown = run.Wait();
  EXPECT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_EQ(shown.out, std::string("# Job job-a:\r\n") + kCutPagesShown);
}

// The output of a submitted job on a terminal's standard error while it
// runs: its controls shown as escapes, and a run of a private key's
// characters that the run was given, cut between two pages, hidden whole as
// on a pipe.
TEST_F(DataprocTest, JobOutputTailMadeVisibleOnATerminal) {
  auto run_on_terminal = [&](std::vector<std::string> more) {
    std::vector<std::string> args = {"--endpoint", cloud_->address()};
    for (const std::string& word :
         Cmd({"job", "create-spark", "--cluster-id", "cluster-1", "--main-class", "Main", "--format", "json"})) {
      args.push_back(word);
    }
    args.insert(args.end(), more.begin(), more.end());
    PtyRun run(args, {.env = cloud_->ClientEnvironment()}, true);
    return run.Wait();
  };
  jobs_->ScriptNextJob({.output = CutPages()});
  RunResult shown = run_on_terminal({});
  EXPECT_EQ(shown.exit_code, 0) << shown.out;
  EXPECT_NE(shown.out.find(kCutPagesShown), std::string::npos) << shown.out;
  for (std::string_view raw : {"\x1b[31m", "\x07"}) EXPECT_EQ(shown.out.find(raw), std::string::npos) << shown.out;

  const StreamedKey key = NewStreamedKey();
  const std::string run = key.runs[0].second;
  jobs_->ScriptNextJob({.output = {"key [" + run.substr(0, 8), run.substr(8) + "] seen\n"}});
  shown = run_on_terminal({"--args=" + key.pem});
  EXPECT_EQ(shown.exit_code, 0) << shown.out;
  EXPECT_NE(shown.out.find("key [*** hidden ***] seen\r\n"), std::string::npos) << shown.out;
}

// The output of a submitted job on standard error while it runs.
TEST_F(DataprocTest, JobOutputTail) {
  const std::string header = "======== Data Proc job output ========\n";
  const std::string end = "======== End of Data Proc job output ========\n\n";
  auto submit = [&](std::vector<std::string> more) {
    std::vector<std::string> args = {"job", "create-spark", "--cluster-id", "cluster-1", "--main-class", "Main"};
    args.insert(args.end(), more.begin(), more.end());
    cloud_->ClearCalls();
    return RunCase(*cloud_, {.args = Cmd(args)});
  };
  auto log_reads = [&] { return cloud_->Calls("/" DP "JobService/ListLog"); };
  {
    SCOPED_TRACE("no output, done at once: one read, no markers");
    auto r = submit({});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(log_reads().size(), 1u);
    EXPECT_EQ(Count(r.err, "========"), 0) << r.err;
  }
  {
    SCOPED_TRACE("three pages: one header, the pages in order, one end marker");
    jobs_->ScriptNextJob({.output = {"one\n", "two\n", "three\n"}});
    auto r = submit({});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(Count(r.err, header), 1) << r.err;
    const size_t at = r.err.find(header + "one\ntwo\nthree\n" + end);
    ASSERT_NE(at, std::string::npos) << r.err;
    // The progress line was finished before the output began.
    EXPECT_TRUE(at == 0 || r.err[at - 1] == '\n') << r.err;
    EXPECT_NE(r.out.find("status: DONE"), std::string::npos) << r.out;
  }
  {
    SCOPED_TRACE("two pages of a job done before the first tick: both, then the end marker");
    jobs_->ScriptNextJob({.output = {"one\n", "two\n"}, .polls = 0});
    auto r = submit({});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find(header + "one\ntwo\n" + end), std::string::npos) << r.err;
    EXPECT_EQ(log_reads().size(), 2u);
  }
  {
    SCOPED_TRACE("the output as the job wrote it, control characters included");
    jobs_->ScriptNextJob({.output = {"\x1b[31mred\x1b[0m\r\n", "bell\x07\n"}});
    auto r = submit({});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find(header + "\x1b[31mred\x1b[0m\r\nbell\x07\n" + end), std::string::npos) << r.err;
  }
  // Standard error is a pipe here: the output reaches it through the one
  // hider as on a terminal, also where a page ends inside a secret, or a
  // few characters into a run of the bytes of a private key that the run
  // was given (in a job's argument).
  const std::string token = cloud_->ClientEnvironment().at("ORU_IAM_TOKEN");
  struct Row {
    std::string what;
    std::vector<std::string> pages;
    std::string shown;
    std::vector<std::string> args = {};
  };
  std::vector<Row> rows = {
      {"the run's token in a page", {"token " + token + " seen\n"}, "token *** hidden *** seen\n"},
      {"the run's token cut between two pages",
       {"token " + token.substr(0, 12), token.substr(12) + " seen\n"},
       "token *** hidden *** seen\n"},
      {"a private key cut between two pages",
       {"key -----BEGIN PRIVATE KEY-----\nQUJDREVGR0hJ", "SktMTU5PUFFSU1RVVldY\n-----END PRIVATE KEY-----\nafter\n"},
       "key *** hidden ***\nafter\n"},
  };
  const StreamedKey key = NewStreamedKey();
  for (const auto& [spelling, run] : key.runs) {
    for (size_t cut : {1, 8, 15, 17}) {
      rows.push_back({spelling + " cut " + std::to_string(cut) + " characters in",
                      {"key [" + run.substr(0, cut), run.substr(cut) + "] seen\n"},
                      "key [*** hidden ***] seen\n",
                      {"--args=" + key.pem}});
    }
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    jobs_->ScriptNextJob({.output = row.pages, .polls = 0});
    auto r = submit(row.args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find(header + row.shown + end), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("QUJD"), std::string::npos) << r.err;
  }
  {
    SCOPED_TRACE("a failed read: one warning, the same page again");
    jobs_->ScriptNextJob({.output = {"x\n"}});
    jobs_->FailLogReads(1);
    auto r = submit({});
    EXPECT_EQ(Count(r.err, "WARN: Failed to load job output: "), 1) << r.err;
    auto reads = log_reads();
    ASSERT_GE(reads.size(), 2u);
    EXPECT_EQ(Count(r.err, "x\n"), 1) << r.err;
  }
  {
    SCOPED_TRACE("--async: one read, the operation printed");
    jobs_->ScriptNextJob({.output = {"late\n"}, .polls = 5});
    auto r = submit({"--async"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(log_reads().size(), 1u);
    EXPECT_NE(r.out.find("job_id: job-"), std::string::npos) << r.out;
  }
  {
    SCOPED_TRACE("--no-user-output: no reads");
    auto r = submit({"--no-user-output"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(log_reads().size(), 0u);
  }
  {
    SCOPED_TRACE("a failed job");
    jobs_->ScriptNextJob({.end = dp::Job::ERROR, .polls = 0});
    auto r = submit({});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("Job job-"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" failed"), std::string::npos) << r.err;
  }
  {
    SCOPED_TRACE("a log that never completes: the reading gives up");
    jobs_->ScriptNextJob({.output = {"x\n"}, .polls = 3, .log_never_ends = true});
    const auto started = std::chrono::steady_clock::now();
    auto r = submit({});
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("WARN: job output may be incomplete"), std::string::npos) << r.err;
    EXPECT_EQ(Count(r.err, end), 0) << r.err;
    EXPECT_LT(took, kHangGuard);
  }
}

}  // namespace
}  // namespace oru::testing
