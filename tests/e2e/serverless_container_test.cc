// The serverless container and revision commands end to end against the
// test cloud, with the requests each sends.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "tests/support/run_oru.h"
#include "tests/testcloud/access_bindings.h"
#include "tests/testcloud/serverless_handlers.h"
#include "zarvok/cloud/logging/v1/log_group.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"
#include "zarvok/cloud/safebin/v1/secret.pb.h"
#include "zarvok/cloud/serverless/containers/v1/container.pb.h"
#include "zarvok/cloud/vpc/v1/network.pb.h"
#include "zarvok/cloud/vpc/v1/subnet.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::ServerlessHandlers;
using tests::testcloud::TestCloud;
namespace ct = ::zarvok::cloud::serverless::containers::v1;

constexpr char kContainers[] = "zarvok.cloud.serverless.containers.v1.ContainerService";

class ServerlessContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    serverless_ = ServerlessHandlers::Install(*cloud_);
    bindings_ = tests::testcloud::AccessBindings::Install(*cloud_);
    for (auto [id, name] : {std::pair{"f1", "main"}, std::pair{"f2", "logs-folder"}}) {
      auto folder = std::make_unique<zarvok::cloud::resourcemanager::v1::Folder>();
      folder->set_id(id);
      folder->set_name(name);
      folder->set_cloud_id("c1");
      cloud_->Put("zarvok.cloud.resourcemanager.v1.FolderService", std::move(folder));
    }
    AddContainer("ct1", "container-a", {{"a", "1"}});
    AddContainer("ct2", "container-b", {});
    AddSecret("s1", "db-password", "sv1");
    AddSecret("s2", "api-key", "sv2");
    AddSecret("s3", "unpublished", "");
    auto network = std::make_unique<zarvok::cloud::vpc::v1::Network>();
    network->set_id("net1");
    network->set_folder_id("f1");
    network->set_name("network-a");
    cloud_->Put("zarvok.cloud.vpc.v1.NetworkService", std::move(network));
    for (auto [id, name] : {std::pair{"sub1", "subnet-a"}, std::pair{"sub2", "subnet-b"}}) {
      auto subnet = std::make_unique<zarvok::cloud::vpc::v1::Subnet>();
      subnet->set_id(id);
      subnet->set_folder_id("f1");
      subnet->set_network_id("net1");
      subnet->set_name(name);
      cloud_->Put("zarvok.cloud.vpc.v1.SubnetService", std::move(subnet));
    }
    auto group = std::make_unique<zarvok::cloud::logging::v1::LogGroup>();
    group->set_id("lg1");
    group->set_folder_id("f1");
    group->set_name("group-a");
    cloud_->Put("zarvok.cloud.logging.v1.LogGroupService", std::move(group));
  }

  void AddContainer(const std::string& id, const std::string& name, std::map<std::string, std::string> labels) {
    auto c = std::make_unique<ct::Container>();
    c->set_id(id);
    c->set_name(name);
    c->set_folder_id("f1");
    c->set_status(ct::Container::ACTIVE);
    for (const auto& [k, v] : labels) (*c->mutable_labels())[k] = v;
    cloud_->Put(kContainers, std::move(c));
  }

  // A secret of the folder; an empty version leaves it without a current one.
  void AddSecret(const std::string& id, const std::string& name, const std::string& version) {
    auto s = std::make_unique<zarvok::cloud::safebin::v1::Secret>();
    s->set_id(id);
    s->set_folder_id("f1");
    s->set_name(name);
    if (!version.empty()) s->mutable_current_version()->set_id(version);
    cloud_->Put("zarvok.cloud.safebin.v1.SecretService", std::move(s));
  }

  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<ServerlessHandlers> serverless_;
  std::shared_ptr<tests::testcloud::AccessBindings> bindings_;
};

std::vector<std::string> Ct(std::vector<std::string> args) {
  std::vector<std::string> out = {"serverless", "container"};
  out.insert(out.end(), args.begin(), args.end());
  out.insert(out.end(), {"--folder-id", "f1", "--cloud-id", "c1"});
  return out;
}

std::vector<std::string> Rev(std::vector<std::string> args) {
  args.insert(args.begin(), "revision");
  return Ct(std::move(args));
}

const char kTable[] =
    "+-----+-------------+-----------+--------+\n"
    "| ID  |    NAME     | FOLDER ID | STATUS |\n"
    "+-----+-------------+-----------+--------+\n"
    "| ct1 | container-a | f1        | ACTIVE |\n"
    "| ct2 | container-b | f1        | ACTIVE |\n"
    "+-----+-------------+-----------+--------+\n\n";

TEST_F(ServerlessContainerTest, EverydayVerbs) {
  RunCases(*cloud_, {
      {.name = "two containers print a table, the alias containers",
       .args = {"sls", "containers", "get", "ct1", "container-b", "--folder-id", "f1"},
       .out = kTable,
       .check_calls = false},
      {.name = "one container prints as yaml",
       .args = Ct({"show", "--name", "container-b"}),
       .out = "id: ct2\nfolder_id: f1\nname: container-b\nstatus: ACTIVE\n\n",
       .check_calls = false},
      {.name = "a positional argument beside --id",
       .args = Ct({"get", "ct1", "--id", "ct9"}),
       .exit_code = 1,
       .err_contains = "positional argument 'container' cannot be used together with --id or --name flags",
       .calls = {}},
      {.name = "list pages through the folder, --limit 0 takes all",
       .args = Ct({"list", "--limit", "0"}),
       .out = kTable,
       .calls = {{"ContainerService/List", R"({"folder_id":"f1","page_size":"1000"})"}}},
      {.name = "list with a negative limit calls nothing",
       .args = Ct({"list", "--limit", "-1", "--format", "json"}),
       .out = "[]\n\n",
       .calls = {}},
      {.name = "list takes no argument", .args = Ct({"list", "x"}), .exit_code = 1, .calls = {}},
      {.name = "create without a name sends an empty one",
       .args = Ct({"create", "--description", "d", "--labels", "k=v", "--async", "--format", "json"}),
       .out_contains = "\"done\": true",
       .calls = {{"ContainerService/Create", R"({"folder_id":"f1","description":"d","labels":{"k":"v"}})"}}},
      {.name = "update with only the selector",
       .args = Ct({"update", "--name", "container-a"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "update --labels '' sends an empty map under labels",
       .args = Ct({"update", "ct1", "--labels", "", "--new-name", "container-z", "--format", "json"}),
       .out_contains = "\"name\": \"container-z\"",
       .calls = {{"ContainerService/Get", R"({"container_id":"ct1"})"},
                 {"ContainerService/List", ""},
                 {"ContainerService/Update",
                  R"({"container_id":"ct1","update_mask":"labels,name","name":"container-z"})"}}},
      {.name = "add-labels keeps the labels there",
       .args = Ct({"add-labels", "--id", "ct2", "--labels", "x=1", "--format", "json"}),
       .out_contains = "\"x\": \"1\"",
       .calls = {{"ContainerService/Get", R"({"container_id":"ct2"})"},
                 {"ContainerService/Update",
                  R"({"container_id":"ct2","update_mask":"labels","labels":{"x":"1"}})"}}},
      {.name = "rollback without --revision-id fails once the container is known",
       .args = Ct({"rollback", "--id", "ct1"}),
       .exit_code = 1,
       .err_contains = "flag 'revision-id' should be set",
       .calls = {}},
      {.name = "rollback to a revision the container does not have",
       .args = Ct({"rollback", "--id", "ct1", "--revision-id", "r9"}),
       .exit_code = 1,
       .err_contains = "Revision r9 of container ct1 not found",
       .calls = {{"ContainerService/Rollback", R"({"container_id":"ct1","revision_id":"r9"})"}}},
      {.name = "allow-unauthenticated-invoke: one ADD delta for every caller",
       .args = Ct({"allow-unauthenticated-invoke", "--id", "ct1", "--async", "--format", "json"}),
       .out_contains = "\"id\"",
       .calls = {{"ContainerService/UpdateAccessBindings",
                  R"({"resource_id":"ct1","access_binding_deltas":[{"action":"ADD","access_binding":)"
                  R"({"role_id":"serverless.containers.invoker","subject":{"id":"allUsers","type":"system"}}}]})"}}},
      {.name = "the binding shows in the list",
       .args = Ct({"list-access-bindings", "--id", "ct1"}),
       .out_contains = "| serverless.containers.invoker | system       | allUsers   |",
       .calls = {{"ContainerService/ListAccessBindings", R"({"resource_id":"ct1","page_size":"1000"})"}}},
      {.name = "delete two with --async: a line before each, both operations",
       .args = Ct({"delete", "ct1", "container-b", "--async", "--format", "json"}),
       .out_contains = "\"done\"",
       .err_contains = "'ct1' is deleting\n'container-b' is deleting\n",
       .check_calls = false},
  });
}

TEST_F(ServerlessContainerTest, DeployWithEveryOptionGroup) {
  RunCases(*cloud_, {
      {.name = "names resolved, secrets pinned, mounts, connectivity, scaling and log options",
       .args = Rev({"deploy", "--container-name", "container-a", "--image", "cr.example:5000/team/app:1.2",
                    "--memory", "1", "--cores", "2", "--core-fraction", "50", "--concurrency", "4",
                    "--service-account-id", "sa1", "--description", "d", "--environment", "MODE=prod",
                    "--command", "", "--args", "a,b",
                    "--secret", "name=db-password,key=password,environment-variable=DB_PASSWORD",
                    "--secret", "id=s2,version-id=old,key=token,environment-variable=TOKEN",
                    "--storage-mounts", "mount-point-path=/data,bucket=bucket-a",
                    "--storage-mounts", "mount-point-path=/logs,bucket=bucket-b,prefix=p,read-only=false",
                    "--storage-mounts", "mount-point-path=/conf,bucket=bucket-c,read-only",
                    "--network-name", "network-a", "--subnets", "subnet-a,sub2", "--zone-requests-limit", "5",
                    "--log-folder-name", "logs-folder", "--min-log-level", "warn", "--format", "json"}),
       .out_contains = "\"container_id\": \"ct1\"",
       .calls = {{"ContainerService/List", ""},
                 {"SecretService/List", ""},
                 {"SecretService/Get", R"({"secret_id":"s1"})"},
                 {"NetworkService/List", ""},
                 {"SubnetService/List", ""},
                 {"SubnetService/List", ""},
                 {"SubnetService/Get", R"({"subnet_id":"subnet-a"})"},
                 {"SubnetService/Get", R"({"subnet_id":"sub2"})"},
                 {"FolderService/List", ""},
                 {"ContainerService/DeployRevision",
                  R"({"container_id":"ct1","description":"d",)"
                  R"("resources":{"memory":"1073741824","cores":"2","core_fraction":"50"},)"
                  R"("execution_timeout":"3s","service_account_id":"sa1",)"
                  R"("image_spec":{"image_url":"cr.example:5000/team/app:1.2","command":{},)"
                  R"("args":{"args":["a","b"]},"environment":{"MODE":"prod"}},"concurrency":"4",)"
                  R"("secrets":[{"id":"s1","version_id":"sv1","key":"password","environment_variable":"DB_PASSWORD"},)"
                  R"({"id":"s2","version_id":"old","key":"token","environment_variable":"TOKEN"}],)"
                  R"("connectivity":{"network_id":"net1","subnet_ids":["sub1","sub2"]},)"
                  R"("scaling_policy":{"zone_requests_limit":"5"},)"
                  R"("log_options":{"folder_id":"f2","min_level":"WARN"},)"
                  R"("storage_mounts":[{"bucket_id":"bucket-a","read_only":true,"mount_point_path":"/data"},)"
                  R"({"bucket_id":"bucket-b","prefix":"p","mount_point_path":"/logs"},)"
                  R"({"bucket_id":"bucket-c","read_only":true,"mount_point_path":"/conf"}]})"}}},
      {.name = "the revision is listed for its container",
       .args = Rev({"list", "--container-id", "ct1", "--limit", "0"}),
       .out_contains = "| revision-1 | ct1          | cr.example:5000/team/app:1.2 |",
       .calls = {{"ContainerService/ListRevisions", R"({"container_id":"ct1"})"}}},
      {.name = "and shown by id",
       .args = Rev({"get", "revision-1", "--format", "json"}),
       .out_contains = "\"image_url\": \"cr.example:5000/team/app:1.2\"",
       .calls = {{"ContainerService/GetRevision", R"({"container_revision_id":"revision-1"})"}}},
      {.name = "the container rolls back to it",
       .args = Ct({"rollback", "container-a", "--revision-id", "revision-1", "--format", "json"}),
       .out_contains = "\"id\": \"ct1\"",
       .check_calls = false},
  });
}

TEST_F(ServerlessContainerTest, DeployDefaultsAndRefusals) {
  const std::string bare = R"("resources":{"memory":"134217728","cores":"1"},)";
  RunCases(*cloud_, {
      {.name = "only an image: the defaults, no policies, no log options",
       .args = Rev({"deploy", "--container-id", "ct2", "--image", "app", "--min-instances", "0", "--async",
                    "--format", "json"}),
       .out_contains = "\"done\"",
       .calls = {{"ContainerService/DeployRevision",
                  R"({"container_id":"ct2",)" + bare +
                      R"("execution_timeout":"3s","image_spec":{"image_url":"app"}})"}}},
      {.name = "a secret's empty name names none, as an empty id does",
       .args = Rev({"deploy", "--container-id", "ct2", "--image", "app", "--secret",
                    "name=,version-id=v,key=k,environment-variable=E", "--secret",
                    "id=,version-id=v,key=k,environment-variable=F", "--async", "--format", "json"}),
       .out_contains = "\"done\"",
       .calls = {{"ContainerService/DeployRevision",
                  R"({"container_id":"ct2",)" + bare +
                      R"("execution_timeout":"3s","image_spec":{"image_url":"app"},)"
                      R"("secrets":[{"version_id":"v","key":"k","environment_variable":"E"},)"
                      R"({"version_id":"v","key":"k","environment_variable":"F"}]})"}}},
      {.name = "an empty time-out leaves it unset; --no-logging alone is sent",
       .args = Rev({"deploy", "--container-id", "ct2", "--image", "app@sha256:" + std::string(64, 'a'),
                    "--execution-timeout", "", "--no-logging", "--async", "--format", "json"}),
       .out_contains = "\"done\"",
       .calls = {{"ContainerService/DeployRevision",
                  R"({"container_id":"ct2",)" + bare + R"("image_spec":{"image_url":"app@sha256:)" +
                      std::string(64, 'a') + R"("},"log_options":{"disabled":true}})"}}},
      {.name = "no container flag: the request goes out with an empty id",
       .args = Rev({"deploy", "--image", "app"}),
       .exit_code = 1,
       .err_contains = "Container  not found",
       .calls = {{"ContainerService/DeployRevision",
                  "{" + bare + R"("execution_timeout":"3s","image_spec":{"image_url":"app"}})"}}},
      {.name = "without --image, before the container named by name is looked up",
       .args = Rev({"deploy", "--container-name", "container-b"}),
       .exit_code = 1,
       .err_contains = "flag 'image' should be set",
       .calls = {}},
      {.name = "an image that is no reference",
       .args = Rev({"deploy", "--container-id", "ct2", "--image", "Team/App:"}),
       .exit_code = 1,
       .err_contains = "Invalid image reference\n",
       .calls = {}},
      {.name = "a secret with both id and name, before any name is looked up",
       .args = Rev({"deploy", "--container-name", "container-b", "--image", "app", "--secret",
                    "id=s1,name=api-key,key=k,environment-variable=E"}),
       .exit_code = 1,
       .err_contains = "flag --secret exactly one of '--id' or '--name' should be set, but '--id' and '--name' are set",
       .calls = {}},
      {.name = "a secret without a current version is named",
       .args = Rev({"deploy", "--container-id", "ct2", "--image", "app", "--secret",
                    "name=unpublished,key=k,environment-variable=E"}),
       .exit_code = 1,
       .err_contains = "flag --secret secret 'unpublished' has no current version",
       .calls = {{"SecretService/List", ""}, {"SecretService/Get", R"({"secret_id":"s3"})"}}},
      {.name = "a secret without environment-variable",
       .args = Rev({"deploy", "--container-id", "ct2", "--image", "app", "--secret", "id=s1,version-id=v,key=k"}),
       .exit_code = 1,
       .err_contains = "flag --secret flag 'environment-variable' should be set",
       .calls = {}},
      {.name = "a subnet neither a name nor an id",
       .args = Rev({"deploy", "--container-id", "ct2", "--image", "app", "--subnets", "nowhere"}),
       .exit_code = 1,
       .err_contains = "failed to resolve subnet: \"nowhere\"",
       .check_calls = false},
      {.name = "two log destinations, before any lookup",
       .args = Rev({"deploy", "--container-id", "ct2", "--image", "app", "--log-group-id", "lg1",
                    "--log-folder-name", "logs-folder"}),
       .exit_code = 1,
       .err_contains = "maximum one of '--log-group-id', '--log-group-name', '--log-folder-id' or "
                       "'--log-folder-name' should be set",
       .calls = {}},
      {.name = "a log group by name",
       .args = Rev({"deploy", "--container-id", "ct2", "--image", "app", "--log-group-name", "group-a", "--async",
                    "--format", "json"}),
       .out_contains = "\"done\"",
       .calls = {{"LogGroupService/List", ""},
                 {"ContainerService/DeployRevision",
                  R"({"container_id":"ct2",)" + bare +
                      R"("execution_timeout":"3s","image_spec":{"image_url":"app"},)"
                      R"("log_options":{"log_group_id":"lg1"}})"}}},
  });
}

TEST_F(ServerlessContainerTest, RevisionQueries) {
  RunCases(*cloud_, {
      {.name = "list without a container names the profile's folder",
       .args = Rev({"list", "--limit", "5"}),
       .out_contains = "| ID | CONTAINER ID | IMAGE | CREATED AT |",
       .calls = {{"ContainerService/ListRevisions", R"({"folder_id":"f1","page_size":"5"})"}}},
      {.name = "list takes no argument", .args = Rev({"list", "x"}), .exit_code = 1, .calls = {}},
      {.name = "get with a positional id and --id",
       .args = Rev({"get", "r1", "--id", "r2"}),
       .exit_code = 1,
       .err_contains = "positional argument 'revision' cannot be used together with --id",
       .calls = {}},
      {.name = "an empty positional id is an id: the call is made with it",
       .args = Rev({"get", ""}),
       .exit_code = 1,
       .err_contains = "not found",
       .calls = {{"ContainerService/GetRevision", "{}"}}},
      {.name = "get of an unknown revision",
       .args = Rev({"get", "--id", "r2"}),
       .exit_code = 1,
       .err_contains = "Revision r2 not found",
       .calls = {{"ContainerService/GetRevision", R"({"container_revision_id":"r2"})"}}},
  });
}

}  // namespace
}  // namespace oru::testing
