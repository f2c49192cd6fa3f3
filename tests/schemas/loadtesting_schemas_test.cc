// The load-testing schemas, user side and agent side: every name registered
// on first use with the files' declaration orders and imports, the names two
// packages share kept apart, gaps and oneofs, the operation types that the
// methods name, the rules where these schemas differ from the common ones
// (the agent name, the compute rules reached through an agent's instance,
// the metric batches), and every masked field.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include <string>
#include <vector>

#include "google/api/annotations.pb.h"
#include "pkg/logutil/hide.h"
#include "pkg/logutil/hide_message.h"
#include "pkg/protoregistry/registry.h"
#include "tests/support/method_options.h"
#include "tests/support/rule_cases.h"
#include "tests/support/schema_files.h"
#include "tests/testcloud/operations.h"
#include "zarvok/cloud/api/operation.pb.h"
#include "zarvok/cloud/loadtesting/agent/v1/agent_service.pb.h"
#include "zarvok/cloud/loadtesting/agent/v1/bolwen_service.pb.h"
#include "zarvok/cloud/loadtesting/agent/v1/job_service.pb.h"
#include "zarvok/cloud/loadtesting/agent/v1/monitoring_service.pb.h"
#include "zarvok/cloud/loadtesting/agent/v1/test_service.pb.h"
#include "zarvok/cloud/loadtesting/agent/v1/trail_service.pb.h"
#include "zarvok/cloud/loadtesting/api/v1/agent_service.pb.h"
#include "zarvok/cloud/loadtesting/api/v1/config_service.pb.h"
#include "zarvok/cloud/loadtesting/api/v1/report_service.pb.h"
#include "zarvok/cloud/loadtesting/api/v1/test_service.pb.h"
#include "zarvok/cloud/validation.pb.h"

namespace {

namespace gp = google::protobuf;
namespace lt = zarvok::cloud::loadtesting::api::v1;
namespace ltagent = zarvok::cloud::loadtesting::agent::v1;
using oru::testing::FieldNumbers;
using oru::testing::MakeRow;

constexpr char kUser[] = "zarvok.cloud.loadtesting.api.v1";
constexpr char kAgentSide[] = "zarvok.cloud.loadtesting.agent.v1";

std::string UserFile(const std::string& name) { return "zarvok/cloud/loadtesting/api/v1/" + name; }
std::string AgentFile(const std::string& name) { return "zarvok/cloud/loadtesting/agent/v1/" + name; }
std::string In(const std::string& sub) { return std::string(kUser) + "." + sub; }

// Neither side's schemas name code-generator packages.
oru::testing::SchemaFamily UserSide() {
  const std::string annotations = "google/api/annotations.proto", validation = "zarvok/cloud/validation.proto";
  const std::string operation = "zarvok/cloud/operation/operation.proto", option = "zarvok/cloud/api/operation.proto";
  auto test_file = [&](const std::string& file, std::vector<std::string> imports, std::vector<std::string> messages,
                       std::vector<std::string> enums = {}) {
    return oru::testing::SchemaFileRow{UserFile("test/" + file), In("test"), std::move(imports), std::move(messages),
                                       std::move(enums), {}};
  };
  return {
      .files =
          {
              {UserFile("agent/status.proto"), In("agent"), {}, {}, {"Status"}, {}},
              {UserFile("agent/agent.proto"), In("agent"), {UserFile("agent/status.proto")},
               {"Agent", "Agent.LabelsEntry"}, {}, {}},
              // The masked metadata brings the project's option file in.
              {UserFile("agent/create_compute_instance.proto"),
               In("agent"),
               {"zarvok/cloud/compute/v1/instance_service.proto", validation, "oru/options.proto"},
               {"CreateComputeInstance", "CreateComputeInstance.LabelsEntry", "CreateComputeInstance.MetadataEntry"},
               {},
               {}},
              {UserFile("agent_service.proto"),
               kUser,
               {annotations, "google/protobuf/field_mask.proto", operation, option, UserFile("agent/agent.proto"),
                UserFile("agent/create_compute_instance.proto"), validation},
               {"CreateAgentRequest", "CreateAgentMetadata", "GetAgentRequest", "DeleteAgentRequest",
                "DeleteAgentMetadata", "ListAgentsRequest", "ListAgentsResponse", "UpdateAgentRequest",
                "UpdateAgentMetadata", "CreateAgentRequest.LabelsEntry", "UpdateAgentRequest.LabelsEntry"},
               {},
               {"AgentService"}},
              {UserFile("common/quantiles.proto"), In("common"), {}, {"Quantiles"}, {}, {}},
              {UserFile("common/tag.proto"), In("common"), {}, {"Tag"}, {}, {}},
              {UserFile("config/config.proto"), In("config"), {"google/protobuf/timestamp.proto"}, {"Config"}, {}, {}},
              {UserFile("config_service.proto"),
               kUser,
               {annotations, operation, option, validation, UserFile("config/config.proto")},
               {"CreateConfigRequest", "CreateConfigMetadata", "GetConfigRequest", "ListConfigsRequest",
                "ListConfigsResponse", "DeleteConfigRequest", "DeleteConfigMetadata"},
               {},
               {"ConfigService"}},
              {UserFile("report/status.proto"), In("report"), {}, {}, {"Status"}, {}},
              {UserFile("report/table/report.proto"), In("report.table"), {UserFile("common/quantiles.proto")},
               {"Report", "Report.HttpCodesEntry", "Report.NetCodesEntry"}, {}, {}},
              {UserFile("report_service.proto"),
               kUser,
               {annotations, UserFile("report/table/report.proto"), UserFile("report/status.proto"), validation},
               {"GetTableReportRequest", "GetTableReportResponse", "GetTableReportResponse.CasesEntry"},
               {},
               {"ReportService"}},
              test_file("agent_selector.proto", {}, {"AgentSelector"}),
              test_file("artifact_settings.proto", {}, {"ArtifactSettings"}),
              test_file("details.proto",
                        {UserFile("common/tag.proto"), UserFile("test/artifact_settings.proto"), validation},
                        {"Details"}),
              test_file("file_pointer.proto", {UserFile("test/object_storage.proto")}, {"FilePointer"}),
              test_file("imbalance_point.proto", {"google/protobuf/timestamp.proto"}, {"ImbalancePoint"}),
              test_file("object_storage.proto", {}, {"ObjectStorage"}),
              test_file("single_agent_configuration.proto",
                        {UserFile("test/agent_selector.proto"), UserFile("test/file_pointer.proto")},
                        {"SingleAgentConfiguration", "SingleAgentConfiguration.FilesEntry"}),
              test_file("status.proto", {}, {}, {"Status"}),
              test_file("summary.proto",
                        {"google/protobuf/timestamp.proto", UserFile("test/file_pointer.proto"),
                         UserFile("test/imbalance_point.proto"), UserFile("test/status.proto")},
                        {"Summary"}),
              test_file("test.proto",
                        {UserFile("test/single_agent_configuration.proto"), UserFile("test/details.proto"),
                         UserFile("test/summary.proto")},
                        {"Test"}),
              {UserFile("test_service.proto"),
               kUser,
               {annotations, operation, option, UserFile("test/single_agent_configuration.proto"),
                UserFile("test/details.proto"), UserFile("test/test.proto"), validation},
               {"CreateTestRequest", "CreateTestMetadata", "GetTestRequest", "StopTestRequest", "StopTestMetadata",
                "DeleteTestRequest", "DeleteTestMetadata", "ListTestsRequest", "ListTestsResponse"},
               {},
               {"TestService"}},
          },
      .go_package = "",
      .java_package = "",
      .messages = 51,
      .enums = 3,
      .services = 4,
      .unary_methods = 15,
      .streaming_methods = 0,
  };
}

oru::testing::SchemaFamily AgentSide() {
  const std::string annotations = "google/api/annotations.proto";
  const std::string operation = "zarvok/cloud/operation/operation.proto", option = "zarvok/cloud/api/operation.proto";
  return {
      .files =
          {
              {AgentFile("agent.proto"), kAgentSide, {}, {"AgentInstance"}, {}, {}},
              // Names AgentInstance in its operation option without importing it.
              {AgentFile("agent_registration_service.proto"),
               kAgentSide,
               {option, operation, annotations},
               {"RegisterRequest", "RegisterResponse", "ExternalAgentRegisterRequest", "ExternalAgentRegisterMetadata"},
               {},
               {"AgentRegistrationService"}},
              {AgentFile("agent_service.proto"), kAgentSide, {annotations},
               {"ClaimAgentStatusRequest", "ClaimAgentStatusResponse"}, {"ClaimAgentStatusRequest.Status"},
               {"AgentService"}},
              {AgentFile("greeter_service.proto"), kAgentSide, {annotations, "zarvok/cloud/api/tools/options.proto"},
               {"SayHelloRequest", "SayHelloResponse"}, {}, {"GreeterService"}},
              {AgentFile("job_service.proto"),
               kAgentSide,
               {annotations, "oru/options.proto"},
               {"Job", "File", "StorageObject", "TestDataEntry", "TestArtifactUploadSettings", "GetJobTransientFile",
                "GetJobRequest", "ClaimJobStatusRequest", "ClaimJobStatusResponse", "JobSignalRequest",
                "JobSignalResponse"},
               {"ClaimJobStatusRequest.JobStatus", "JobSignalResponse.Signal"},
               {"JobService"}},
              {AgentFile("monitoring_service.proto"), kAgentSide,
               {annotations, "zarvok/cloud/validation.proto", "oru/options.proto"},
               {"AddMetricRequest", "MetricChunk", "Metric", "AddMetricResponse"}, {}, {"MonitoringService"}},
              {AgentFile("bolwen_service.proto"), kAgentSide, {annotations},
               {"ClaimBolwenStatusRequest", "ClaimBolwenStatusResponse"}, {"ClaimBolwenStatusRequest.Status"},
               {"BolwenService"}},
              {AgentFile("test.proto"), kAgentSide, {"google/protobuf/timestamp.proto"}, {"Test", "Test.LabelsEntry"},
               {"Test.Status", "Test.Generator"}, {}},
              {AgentFile("test_service.proto"),
               kAgentSide,
               {annotations, "google/protobuf/field_mask.proto", "zarvok/cloud/validation.proto", option, operation,
                AgentFile("test.proto")},
               {"GetTestRequest", "UpdateTestMetadata", "UpdateTestRequest", "UpdateTestRequest.LabelsEntry"},
               {},
               {"TestService"}},
              {AgentFile("trail_service.proto"), kAgentSide, {annotations, "oru/options.proto"},
               {"CreateTrailRequest", "Trail", "CreateTrailResponse", "Trail.Codes", "Trail.Intervals"}, {},
               {"TrailService"}},
          },
      .go_package = "",
      .java_package = "",
      .messages = 37,
      .enums = 6,
      .services = 8,
      .unary_methods = 13,
      .streaming_methods = 0,
  };
}

TEST(LoadtestingSchemasDeathTest, EveryUserSideNameRegistersOnFirstLookup) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(UserSide()), ::testing::ExitedWithCode(0),
              "files: 22, names: 58, wrong: 0");
}

// The bolwen status schema is used by no code at all: it is found by name.
TEST(LoadtestingSchemasDeathTest, EveryAgentSideNameRegistersOnFirstLookup) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(AgentSide()), ::testing::ExitedWithCode(0),
              "files: 10, names: 51, wrong: 0");
}

TEST(LoadtestingSchemas, SharedNamesStayApartByPackage) {
  namespace reg = pkg::protoregistry;
  for (const char* name : {"Test", "TestService", "AgentService", "GetTestRequest"}) {
    const std::string user = name == std::string("Test") ? In("test.Test") : In(name);
    const std::string agent = std::string(kAgentSide) + "." + name;
    const gp::FileDescriptor* user_file = nullptr;
    if (const auto* m = reg::FindMessageTypeByName(user)) user_file = m->file();
    if (const auto* s = reg::FindServiceByName(user)) user_file = s->file();
    const gp::FileDescriptor* agent_file = nullptr;
    if (const auto* m = reg::FindMessageTypeByName(agent)) agent_file = m->file();
    if (const auto* s = reg::FindServiceByName(agent)) agent_file = s->file();
    ASSERT_NE(user_file, nullptr) << user;
    ASSERT_NE(agent_file, nullptr) << agent;
    EXPECT_NE(user_file, agent_file) << name;
  }
  // Three enumerations called Status, one per package, each numbered its own way.
  const gp::EnumDescriptor* agent_status = reg::FindEnumTypeByName(In("agent.Status"));
  const gp::EnumDescriptor* test_status = reg::FindEnumTypeByName(In("test.Status"));
  const gp::EnumDescriptor* report_status = reg::FindEnumTypeByName(In("report.Status"));
  ASSERT_TRUE(agent_status && test_status && report_status);
  EXPECT_EQ(agent_status->value_count(), 17);
  EXPECT_EQ(agent_status->FindValueByNumber(14), nullptr);
  EXPECT_EQ(agent_status->FindValueByName("UPLOADING_ARTIFACTS")->number(), 17);
  EXPECT_EQ(test_status->value_count(), 15);
  EXPECT_EQ(report_status->value_count(), 4);
  // The agent's own claim has READY_FOR_TEST 1 where the user side has 2; the
  // load generator's has UPLOADING_ARTIFACTS 5; jobs run as 5, tests as 4.
  EXPECT_EQ(ltagent::ClaimAgentStatusRequest::READY_FOR_TEST, 1);
  EXPECT_EQ(lt::agent::READY_FOR_TEST, 2);
  EXPECT_EQ(ltagent::ClaimJobStatusRequest::RUNNING, 5);
  EXPECT_EQ(ltagent::Test::RUNNING, 4);
  EXPECT_TRUE(ltagent::ClaimJobStatusRequest::JobStatus_descriptor()->FindValueByName("NOT_FOUND")->options().deprecated());
  const gp::EnumDescriptor* bolwen = reg::FindEnumTypeByName(std::string(kAgentSide) + ".ClaimBolwenStatusRequest.Status");
  ASSERT_NE(bolwen, nullptr);
  EXPECT_EQ(bolwen->FindValueByName("UPLOADING_ARTIFACTS")->number(), 5);
  EXPECT_EQ(bolwen->FindValueByName("STOPPED"), nullptr);
}

TEST(LoadtestingSchemas, NumbersGapsAndOneofs) {
  EXPECT_EQ(FieldNumbers(lt::agent::Agent::descriptor()), (std::vector<int>{1, 2, 3, 4, 5, 7, 8, 9, 10, 12}));
  EXPECT_EQ(FieldNumbers(lt::agent::CreateComputeInstance::descriptor()), (std::vector<int>{4, 5, 7, 8, 9, 11, 14}));
  EXPECT_EQ(FieldNumbers(lt::GetAgentRequest::descriptor()), (std::vector<int>{2}));
  EXPECT_EQ(FieldNumbers(lt::config::Config::descriptor()), (std::vector<int>{1, 2, 3, 10, 11, 12}));
  EXPECT_EQ(FieldNumbers(lt::test::ArtifactSettings::descriptor()), (std::vector<int>{1, 6, 7, 8}));
  ASSERT_EQ(lt::test::ArtifactSettings::descriptor()->reserved_range_count(), 1);
  EXPECT_EQ(lt::test::ArtifactSettings::descriptor()->reserved_range(0)->start, 2);
  EXPECT_EQ(lt::test::ArtifactSettings::descriptor()->reserved_range(0)->end, 6);  // exclusive
  EXPECT_EQ(lt::agent::Agent::descriptor()->reserved_range_count(), 0);
  EXPECT_EQ(FieldNumbers(ltagent::AddMetricRequest::descriptor()), (std::vector<int>{1, 3, 4, 5}));
  EXPECT_TRUE(ltagent::AddMetricRequest::descriptor()->IsReservedNumber(2));
  EXPECT_EQ(ltagent::Trail::descriptor()->field_count(), 25);
  EXPECT_TRUE(ltagent::UpdateTestRequest::descriptor()->FindFieldByName("labels")->options().deprecated());
  EXPECT_FALSE(ltagent::UpdateTestRequest::descriptor()->FindFieldByName("imbalance_point")->options().deprecated());

  using Members = std::vector<std::string>;
  using oru::testing::OneofMembers;
  EXPECT_EQ(OneofMembers(lt::test::AgentSelector::descriptor(), "agent"),
            (Members{"agent_id", "match_by_filter", "anonymous_agent"}));
  EXPECT_EQ(OneofMembers(lt::test::ArtifactSettings::descriptor(), "upload_to"), Members{"object_storage_bucket"});
  EXPECT_EQ(OneofMembers(lt::test::FilePointer::descriptor(), "file_pointer"), Members{"object_storage"});
  EXPECT_EQ(OneofMembers(lt::CreateConfigRequest::descriptor(), "config"), Members{"yaml_string"});
  EXPECT_EQ(OneofMembers(ltagent::Test::descriptor(), "ammo"), (Members{"ammo_urls", "ammo_id"}));
  // None of them needs a member set.
  EXPECT_FALSE(lt::test::AgentSelector::descriptor()->FindOneofByName("agent")->options().GetExtension(
      zarvok::cloud::exactly_one));

  // Setting one member clears the others.
  lt::test::AgentSelector selector;
  selector.set_agent_id("agent-1");
  selector.set_anonymous_agent(true);
  EXPECT_EQ(selector.agent_case(), lt::test::AgentSelector::kAnonymousAgent);
  EXPECT_EQ(selector.agent_id(), "");
  ltagent::Test test;
  test.set_ammo_urls("https://ammo.example/1");
  test.set_ammo_id("ammo-1");
  EXPECT_EQ(test.ammo_urls(), "");
  EXPECT_EQ(test.ammo_id(), "ammo-1");
}

// Every operation type that a method names is one the registry carries, as
// protobuf resolves the names (from the method's package outwards).
TEST(LoadtestingSchemas, OperationTypesResolve) {
  for (const std::string& service :
       {In("AgentService"), In("ConfigService"), In("TestService"), std::string(kAgentSide) + ".AgentRegistrationService",
        std::string(kAgentSide) + ".TestService"}) {
    const gp::ServiceDescriptor* s = pkg::protoregistry::FindServiceByName(service);
    ASSERT_NE(s, nullptr) << service;
    for (int i = 0; i < s->method_count(); ++i) {
      const auto& op = s->method(i)->options().GetExtension(zarvok::cloud::api::operation);
      if (op.response().empty()) continue;
      EXPECT_NE(tests::testcloud::OptionType(*s->method(i), op.metadata()), nullptr) << s->method(i)->full_name();
      EXPECT_NE(tests::testcloud::OptionType(*s->method(i), op.response()), nullptr) << s->method(i)->full_name();
    }
  }
  oru::testing::CheckMethodOptions(In("TestService"), {
      {"Create", "POST /loadtesting/api/v1/tests *", "CreateTestMetadata", "test.Test", false},
      {"Get", "GET /loadtesting/api/v1/tests/{test_id}", "", "", false},
      {"Stop", "POST /loadtesting/api/v1/tests/{test_id}:stop *", "StopTestMetadata", "test.Test", false},
      {"Delete", "DELETE /loadtesting/api/v1/tests/{test_id}", "DeleteTestMetadata", "google.protobuf.Empty", false},
      {"List", "GET /loadtesting/api/v1/tests", "", "", false},
  });
  oru::testing::CheckMethodOptions(std::string(kAgentSide) + ".GreeterService", {
      {"SayHello", "GET /loadtesting/agent/v1/bolwens/{bolwen_id}/sayHello", "", "", true},
  });
  const auto* get_job = pkg::protoregistry::FindMethodByName(std::string(kAgentSide) + ".JobService.Get");
  ASSERT_NE(get_job, nullptr);
  const auto& rule = get_job->options().GetExtension(google::api::http);
  EXPECT_EQ(rule.get(), "/loadtesting/agent/v1/agents/{agent_instance_id}/getJob");
  ASSERT_EQ(rule.additional_bindings_size(), 1);
  EXPECT_EQ(rule.additional_bindings(0).get(), "/loadtesting/agent/v1/jobs/{job_id}");
}

// An agent's instance as the compute rules want it.
lt::agent::CreateComputeInstance ValidInstance() {
  lt::agent::CreateComputeInstance i;
  i.set_zone_id("zone-1");
  i.mutable_resources_spec()->set_memory(2147483648);
  i.mutable_resources_spec()->set_cores(2);
  i.mutable_resources_spec()->set_core_fraction(100);
  i.mutable_boot_disk_spec()->set_device_name("boot");
  i.mutable_boot_disk_spec()->mutable_disk_spec()->set_size(21474836480);
  i.mutable_boot_disk_spec()->mutable_disk_spec()->set_image_id("image-1");
  i.add_network_interface_specs()->set_subnet_id("subnet-1");
  return i;
}

// A create request with a valid instance, changed by `change`.
std::function<std::unique_ptr<gp::Message>()> AgentRow(std::function<void(lt::CreateAgentRequest&)> change) {
  return MakeRow<lt::CreateAgentRequest>([change](lt::CreateAgentRequest& r) {
    r.set_folder_id("folder-1");
    *r.mutable_compute_instance_params() = ValidInstance();
    change(r);
  });
}

TEST(LoadtestingSchemas, AgentNames) {
  const std::string pattern = "name: Field does not match the pattern /|[a-z][-a-z0-9]{1,61}[a-z0-9]/";
  const std::string inner(61, 'b');
  struct Case {
    std::string name;
    bool ok;
  };
  for (const Case& c : std::vector<Case>{{"", true},
                                         {"ab", false},  // three characters at least
                                         {"abc", true},
                                         {"a" + inner + "9", true},  // 63
                                         {"a" + inner + "bc", false},
                                         {"agent-", false},
                                         {"1agent", false},
                                         {"Agent", false}}) {
    auto m = AgentRow([&](auto& r) { r.set_name(c.name); })();
    EXPECT_EQ(oru::testing::Violated(*m), c.ok ? std::vector<std::string>{} : std::vector<std::string>{pattern})
        << '"' << c.name << '"';
  }
}

TEST(LoadtestingSchemas, AgentRulesAndTheComputeRulesOfItsInstance) {
  const std::string p = "compute_instance_params.";
  const std::string cores = "Value must be one of {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, "
                            "36, 40, 44, 48, 52, 56, 60, 64, 68, 72, 76, 80}";
  oru::testing::RunRuleCases({
      {"a valid agent", AgentRow([](auto&) {}), {}},
      {"no instance is no violation", MakeRow<lt::CreateAgentRequest>([](auto& r) { r.set_folder_id("folder-1"); }),
       {}},
      {"dots and at signs pass in the instance's labels only", AgentRow([](auto& r) {
         (*r.mutable_labels())["a.b"] = "v";
         (*r.mutable_compute_instance_params()->mutable_labels())["a.b"] = "v";
         (*r.mutable_compute_instance_params()->mutable_labels())["a@b"] = "v.w@x";
       }),
       {"labels[a.b]: Field does not match the pattern /[a-z][-_0-9a-z]*/"}},
      {"the instance's label patterns hold one backslash", AgentRow([](auto& r) {
         (*r.mutable_compute_instance_params()->mutable_labels())["Key"] = "Value";
       }),
       {p + "labels[Key]: Field does not match the pattern /[a-z][-_./\\@0-9a-z]*/",
        p + "labels: Field does not match the pattern /[-_./\\@0-9a-z]*/"}},
      // The path shows a key only when it is not empty.
      {"an empty key breaks its length and its pattern", AgentRow([](auto& r) { (*r.mutable_labels())[""] = "v"; }),
       {"labels: Length must be in the range of 1 to 63", "labels: Field does not match the pattern /[a-z][-_0-9a-z]*/"}},
      {"a long value is reported at the map", AgentRow([](auto& r) { (*r.mutable_labels())["k"] = std::string(64, 'v'); }),
       {"labels: Length must be less than or equal to 63"}},
      {"65 labels", AgentRow([](auto& r) {
         for (int i = 0; i < 65; ++i) (*r.mutable_labels())["k" + std::to_string(i)] = "v";
       }),
       {"labels: Number of elements must be less than or equal to 64"}},
      {"without resources no resource rule runs", AgentRow([](auto& r) {
         r.mutable_compute_instance_params()->clear_resources_spec();
       }),
       {p + "resources_spec: Field is required"}},
      {"the compute value lists", AgentRow([](auto& r) {
         auto* res = r.mutable_compute_instance_params()->mutable_resources_spec();
         res->set_memory(0);
         res->set_cores(38);
         res->set_core_fraction(10);
         res->set_gpus(3);
       }),
       {p + "resources_spec.memory: Field is required", p + "resources_spec.cores: " + cores,
        p + "resources_spec.core_fraction: Value must be one of {0, 5, 20, 50, 100}",
        p + "resources_spec.gpus: Value must be one of {0, 1, 2, 4}"}},
      {"no cores breaks both rules", AgentRow([](auto& r) {
         r.mutable_compute_instance_params()->mutable_resources_spec()->set_cores(0);
       }),
       {p + "resources_spec.cores: Field is required", p + "resources_spec.cores: " + cores}},
      {"a boot disk needs one of its options", AgentRow([](auto& r) {
         r.mutable_compute_instance_params()->mutable_boot_disk_spec()->clear_disk_spec();
       }),
       {p + "boot_disk_spec.disk: One of the options must be selected"}},
      {"a new boot disk's size", AgentRow([](auto& r) {
         r.mutable_compute_instance_params()->mutable_boot_disk_spec()->mutable_disk_spec()->set_size(0);
       }),
       {p + "boot_disk_spec.disk_spec.size: Field is required",
        p + "boot_disk_spec.disk_spec.size: Value must be in the range of 4194304 to 4398046511104"}},
      {"two interfaces: the count, then each element", AgentRow([](auto& r) {
         auto* i = r.mutable_compute_instance_params();
         i->mutable_network_interface_specs(0)->clear_subnet_id();
         i->add_network_interface_specs()->set_subnet_id(std::string(51, 's'));
       }),
       {p + "network_interface_specs: Number of elements must be equal to 1",
        p + "network_interface_specs[0].subnet_id: Field is required",
        p + "network_interface_specs[1].subnet_id: Length must be less than or equal to 50"}},
      {"no interface", AgentRow([](auto& r) { r.mutable_compute_instance_params()->clear_network_interface_specs(); }),
       {p + "network_interface_specs: Number of elements must be equal to 1"}},
      {"an update names the agent and its mask", MakeRow<lt::UpdateAgentRequest>([](auto& r) {
         *r.mutable_compute_instance_params() = ValidInstance();
         r.mutable_compute_instance_params()->clear_zone_id();
       }),
       {"agent_id: Field is required", "update_mask: Field is required",
        "compute_instance_params.zone_id: Field is required"}},
      {"a page of agents is a signed bound", MakeRow<lt::ListAgentsRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         r.set_page_size(-5);
       }),
       {}},
      {"1001 agents", MakeRow<lt::ListAgentsRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         r.set_page_size(1001);
       }),
       {"page_size: Value must be less than or equal to 1000"}},
  });
}

TEST(LoadtestingSchemas, TestAndMetricRules) {
  const std::string name_pattern = "Field does not match the pattern /|[a-z]([-a-z0-9]{0,61}[a-z0-9])?/";
  std::string letters;
  for (int i = 0; i < 256; ++i) letters += "\xD0\xB6";  // 256 two-byte letters
  auto chunk = [](ltagent::AddMetricRequest& r) {
    auto* c = r.add_chunks();
    c->set_instance_host("host-1");
    c->add_data()->set_metric_type("cpu");
    c->mutable_data(0)->set_metric_name("usage");
    return c;
  };
  oru::testing::RunRuleCases({
      {"details are checked inside a list of tests", MakeRow<lt::ListTestsResponse>([&](auto& r) {
         r.add_tests()->mutable_details()->set_name("Load");
         r.add_tests()->mutable_details()->set_description(letters + "x");
         r.add_tests()->mutable_details()->set_description(letters);
         r.add_tests();
       }),
       {"tests[0].details.name: " + name_pattern, "tests[1].details.description: Length must be less than or equal to 256"}},
      {"a test's details under their own name", MakeRow<lt::CreateTestRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         r.add_configurations()->set_config_id("config-1");
         r.mutable_test_details()->set_name("load-");
       }),
       {"test_details.name: " + name_pattern}},
      {"a report names its test", MakeRow<lt::GetTableReportRequest>([](auto&) {}), {"test_id: Field is required"}},
      {"a stop need not", MakeRow<lt::StopTestRequest>([](auto&) {}), {}},
      {"a filter of 1000 two-byte letters", MakeRow<lt::ListConfigsRequest>([&](auto& r) {
         r.set_filter(letters + letters + letters + std::string(232, 'f'));
       }),
       {}},
      {"no chunks", MakeRow<ltagent::AddMetricRequest>([](auto& r) { r.set_job_id("job-1"); }),
       {"chunks: Number of elements must be greater than 0"}},
      {"a metric's rules before its chunk's", MakeRow<ltagent::AddMetricRequest>([&](auto& r) {
         r.set_job_id("job-1");
         auto* c = chunk(r);
         c->clear_instance_host();
         c->mutable_data(0)->clear_metric_type();
         chunk(r)->clear_data();
       }),
       {"chunks[0].data[0].metric_type: Field is required", "chunks[0].instance_host: Field is required",
        "chunks[1].data: Number of elements must be greater than 0"}},
      {"ids of fifty letters pass, of 51 do not", MakeRow<ltagent::AddMetricRequest>([&](auto& r) {
         r.set_job_id(letters.substr(0, 100));
         r.set_agent_instance_id(std::string(51, 'a'));
         chunk(r);
       }),
       {"agent_instance_id: Length must be less than or equal to 50"}},
      {"an agent's test id", MakeRow<ltagent::GetTestRequest>([](auto& r) { r.set_test_id(std::string(51, 't')); }),
       {"test_id: Length must be less than or equal to 50"}},
      {"an update without a mask and with deprecated fields", MakeRow<ltagent::UpdateTestRequest>([](auto& r) {
         r.set_test_id("test-1");
         r.GetReflection()->SetString(&r, r.GetDescriptor()->FindFieldByName("name"), "Old Name");
         r.set_imbalance_point(-1);
       }),
       {}},
  });
}

TEST(LoadtestingSchemas, MaskedFields) {
  using pkg::logutil::HideSensitive;
  const std::string b31(31, 'm'), b32(32, 'm');
  auto instance = [&] {
    lt::agent::CreateComputeInstance i = ValidInstance();
    (*i.mutable_metadata())["empty"] = "";
    (*i.mutable_metadata())["short"] = b31;
    (*i.mutable_metadata())["user-data"] = b32;
    return i;
  };
  auto check = [&](const lt::agent::CreateComputeInstance& i) {
    EXPECT_EQ(i.metadata().at("empty"), "");
    EXPECT_EQ(i.metadata().at("short"), "*** hidden ***");
    EXPECT_EQ(i.metadata().at("user-data"), "*** Hidden. (CRC-32c: " + pkg::logutil::CRC32String(b32) + ") ***");
    EXPECT_EQ(i.metadata().size(), 3u);
    EXPECT_EQ(i.zone_id(), "zone-1");
  };
  lt::CreateAgentRequest create;
  *create.mutable_compute_instance_params() = instance();
  ASSERT_TRUE(HideSensitive(&create));
  check(create.compute_instance_params());
  lt::UpdateAgentRequest update;
  *update.mutable_compute_instance_params() = instance();
  HideSensitive(&update);
  check(update.compute_instance_params());
  lt::UpdateAgentRequest bare;
  bare.set_agent_id("agent-1");
  bare.set_name("agent-one");
  const std::string before = bare.SerializeAsString();
  HideSensitive(&bare);
  EXPECT_EQ(bare.SerializeAsString(), before);

  // A job's ammo loses its content and keeps its name; the rest stays readable.
  ltagent::Job job;
  job.set_config("generator: {}");
  job.mutable_ammo()->set_name("ammo.txt");
  job.mutable_ammo()->set_content("GET /secret HTTP/1.1");
  job.add_data_payload()->set_name("users.csv");
  ASSERT_TRUE(HideSensitive(&job));
  EXPECT_EQ(job.ammo().name(), "ammo.txt");
  EXPECT_EQ(job.ammo().content(), "");
  EXPECT_EQ(job.config(), "generator: {}");
  EXPECT_EQ(job.data_payload(0).name(), "users.csv");
  ltagent::Job no_ammo;
  no_ammo.set_id("job-1");
  HideSensitive(&no_ammo);
  EXPECT_FALSE(no_ammo.has_ammo());

  // The measured values and trail rows are emptied, everything beside them stays.
  ltagent::AddMetricRequest metrics;
  metrics.set_compute_instance_id("instance-1");
  metrics.set_job_id("job-1");
  for (int c = 0; c < 2; ++c) {
    auto* chunk = metrics.add_chunks();
    chunk->set_timestamp(1700000000 + c);
    chunk->set_comment("chunk " + std::to_string(c));
    chunk->set_instance_host("host-1");
    for (int m = 0; m < 3; ++m) chunk->add_data()->set_metric_value(m);
  }
  ASSERT_TRUE(HideSensitive(&metrics));
  ASSERT_EQ(metrics.chunks_size(), 2);
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(metrics.chunks(c).data_size(), 0);
    EXPECT_EQ(metrics.chunks(c).timestamp(), 1700000000 + c);
    EXPECT_EQ(metrics.chunks(c).comment(), "chunk " + std::to_string(c));
    EXPECT_EQ(metrics.chunks(c).instance_host(), "host-1");
  }
  EXPECT_EQ(metrics.job_id(), "job-1");
  ltagent::CreateTrailRequest trails;
  trails.set_compute_instance_id("instance-1");
  trails.set_job_id("job-1");
  trails.set_agent_instance_id("agent-instance-1");
  for (int i = 0; i < 100; ++i) trails.add_data()->set_q99(i);
  ASSERT_TRUE(HideSensitive(&trails));
  EXPECT_EQ(trails.data_size(), 0);
  EXPECT_EQ(trails.compute_instance_id(), "instance-1");
  EXPECT_EQ(trails.job_id(), "job-1");
  EXPECT_EQ(trails.agent_instance_id(), "agent-instance-1");

  for (const gp::Descriptor* d :
       {lt::agent::Agent::descriptor(), lt::test::Test::descriptor(), lt::CreateTestRequest::descriptor(),
        lt::config::Config::descriptor(), lt::GetTableReportResponse::descriptor(), ltagent::Test::descriptor(),
        ltagent::UpdateTestRequest::descriptor(), ltagent::Trail::descriptor()}) {
    EXPECT_FALSE(pkg::logutil::HasSensitive(d)) << d->full_name();
  }
}

}  // namespace
