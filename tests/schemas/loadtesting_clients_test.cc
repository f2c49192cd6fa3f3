// The load-testing clients against the test cloud: agents, configurations
// and tests with their resolvers and iterators, the report table, and one
// call through each agent-side client, whose endpoint is a service id of its
// own.
#include <gtest/gtest.h>

#include <google/protobuf/empty.pb.h>

#include <string>
#include <vector>

#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/gen/loadtesting/agent-api/agent_api.h"
#include "sdk/gen/loadtesting/loadtesting.h"
#include "tests/support/cloud_sdk.h"
#include "tests/testcloud/fields.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/loadtesting/agent/v1/agent.pb.h"
#include "zarvok/cloud/loadtesting/agent/v1/agent_registration_service.oru.pb.h"
#include "zarvok/cloud/loadtesting/agent/v1/agent_service.oru.pb.h"
#include "zarvok/cloud/loadtesting/agent/v1/job_service.oru.pb.h"
#include "zarvok/cloud/loadtesting/agent/v1/monitoring_service.oru.pb.h"
#include "zarvok/cloud/loadtesting/agent/v1/test_service.oru.pb.h"
#include "zarvok/cloud/loadtesting/agent/v1/trail_service.oru.pb.h"
#include "zarvok/cloud/loadtesting/api/v1/agent_service.oru.pb.h"
#include "zarvok/cloud/loadtesting/api/v1/config_service.oru.pb.h"
#include "zarvok/cloud/loadtesting/api/v1/report_service.oru.pb.h"
#include "zarvok/cloud/loadtesting/api/v1/test_service.oru.pb.h"

namespace {

namespace lt = zarvok::cloud::loadtesting::api::v1;
namespace ltagent = zarvok::cloud::loadtesting::agent::v1;
using fendral::errors::TextOf;
using oru::testing::ResolvedId;
using oru::testing::Unpacked;
using tests::testcloud::RecordedCall;
using tests::testcloud::Reply;

constexpr char kUser[] = "/zarvok.cloud.loadtesting.api.v1.";
constexpr char kAgentSide[] = "/zarvok.cloud.loadtesting.agent.v1.";

static_assert(lt::AgentServiceClient::kServiceId == std::string_view("loadtesting"));
static_assert(lt::ConfigServiceClient::kServiceId == std::string_view("loadtesting"));
static_assert(lt::TestServiceClient::kServiceId == std::string_view("loadtesting"));
static_assert(lt::ReportServiceClient::kServiceId == std::string_view("loadtesting"));
static_assert(ltagent::AgentServiceClient::kServiceId == std::string_view("loadtesting/agent-api"));
static_assert(ltagent::TestServiceClient::kServiceId == std::string_view("loadtesting/agent-api"));

using LoadtestingClientsTest = oru::testing::CloudClientsTest;

TEST_F(LoadtestingClientsTest, AgentsThroughTheirClientAndResolver) {
  auto agents = sdk_->Loadtesting().Agent();
  std::vector<std::string> ids;
  for (const char* name : {"agent-one", "agent-two"}) {
    lt::CreateAgentRequest create;
    create.set_folder_id("folder-1");
    create.set_name(name);
    auto* instance = create.mutable_compute_instance_params();
    instance->set_zone_id("zone-1");
    (*instance->mutable_metadata())["user-data"] = "#cloud-config";
    auto created = agents.Create(ctx_, create);
    ASSERT_TRUE(created.ok()) << TextOf(created.error());
    const auto agent = Unpacked<lt::agent::Agent>(created->response());
    EXPECT_EQ(agent.name(), name);
    EXPECT_EQ(Unpacked<lt::CreateAgentMetadata>(created->metadata()).agent_id(), agent.id());
    ids.push_back(agent.id());
  }
  EXPECT_EQ(ResolvedId(*sdk_, cli::resolver::LoadtestingAgentArgResolver(ids[1])), ids[1]);
  EXPECT_EQ(cloud_->Calls(std::string(kUser) + "AgentService/Get").size(), 1u);
  EXPECT_NE(ResolvedId(*sdk_, cli::resolver::LoadtestingAgentArgResolver("agent-x")).find("NotFound"),
            std::string::npos);

  lt::ListAgentsRequest list;
  list.set_folder_id("folder-1");
  list.set_page_size(1);
  auto listed = agents.AgentIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[1].id(), ids[1]);

  lt::UpdateAgentRequest update;
  update.set_agent_id(ids[0]);
  update.set_description("runs the smoke tests");
  update.mutable_update_mask()->add_paths("description");
  auto updated = agents.Update(ctx_, update);
  ASSERT_TRUE(updated.ok()) << TextOf(updated.error());
  EXPECT_EQ(Unpacked<lt::agent::Agent>(updated->response()).description(), "runs the smoke tests");
  lt::DeleteAgentRequest del;
  del.set_agent_id(ids[0]);
  auto deleted = agents.Delete(ctx_, del);
  ASSERT_TRUE(deleted.ok()) << TextOf(deleted.error());
  EXPECT_TRUE(deleted->response().Is<google::protobuf::Empty>());
  EXPECT_EQ(Unpacked<lt::DeleteAgentMetadata>(deleted->metadata()).agent_id(), ids[0]);
  lt::GetAgentRequest get;
  get.set_agent_id(ids[0]);
  EXPECT_FALSE(agents.Get(ctx_, get).ok());
}

TEST_F(LoadtestingClientsTest, ConfigurationsTestsAndTheirReport) {
  auto configs = sdk_->Loadtesting().Config();
  lt::CreateConfigRequest create_config;
  create_config.set_folder_id("folder-1");
  create_config.set_name("smoke");
  create_config.set_yaml_string("generator:\n  load: {rps: 100}\n");
  auto made = configs.Create(ctx_, create_config);
  ASSERT_TRUE(made.ok()) << TextOf(made.error());
  const auto config = Unpacked<lt::config::Config>(made->response());
  EXPECT_EQ(config.yaml_string(), create_config.yaml_string());
  EXPECT_EQ(Unpacked<lt::CreateConfigMetadata>(made->metadata()).config_id(), config.id());
  EXPECT_EQ(ResolvedId(*sdk_, cli::resolver::LoadtestingConfigArgResolver(config.id())), config.id());
  lt::ListConfigsRequest list_configs;
  list_configs.set_folder_id("folder-1");
  auto config_list = configs.ConfigIterator(ctx_, list_configs).TakeAll();
  ASSERT_TRUE(config_list.ok()) << TextOf(config_list.error());
  EXPECT_EQ(config_list->size(), 1u);
  EXPECT_EQ(Sent<lt::ListConfigsRequest>(std::string(kUser) + "ConfigService/List").page_size(), 1000);

  auto tests = sdk_->Loadtesting().Test();
  lt::CreateTestRequest create_test;
  create_test.set_folder_id("folder-1");
  auto* configuration = create_test.add_configurations();
  configuration->set_config_id(config.id());
  configuration->mutable_agent_selector()->set_match_by_filter("labels.pool = \"smoke\"");
  (*configuration->mutable_files())["ammo.txt"].mutable_object_storage()->set_bucket("bucket-1");
  create_test.mutable_test_details()->set_name("smoke-test");
  auto started = tests.Create(ctx_, create_test);
  ASSERT_TRUE(started.ok()) << TextOf(started.error());
  const auto test = Unpacked<lt::test::Test>(started->response());
  EXPECT_EQ(test.configurations(0).files().at("ammo.txt").object_storage().bucket(), "bucket-1");
  EXPECT_EQ(test.summary().status(), lt::test::CREATED);
  EXPECT_FALSE(test.summary().is_finished());
  EXPECT_EQ(ResolvedId(*sdk_, cli::resolver::LoadtestingTestArgResolver(test.id())), test.id());

  lt::StopTestRequest stop;
  stop.set_test_id(test.id());
  auto stopped = tests.Stop(ctx_, stop);
  ASSERT_TRUE(stopped.ok()) << TextOf(stopped.error());
  EXPECT_EQ(Unpacked<lt::StopTestMetadata>(stopped->metadata()).test_id(), test.id());
  const auto after = Unpacked<lt::test::Test>(stopped->response());
  EXPECT_EQ(after.summary().status(), lt::test::STOPPED);
  EXPECT_TRUE(after.summary().is_finished());

  lt::ListTestsRequest list_tests;
  list_tests.set_folder_id("folder-1");
  auto listed = tests.TestIterator(ctx_, list_tests).Take(5);
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  EXPECT_EQ(listed->size(), 1u);
  EXPECT_EQ(Sent<lt::ListTestsRequest>(std::string(kUser) + "TestService/List").page_size(), 5);

  // The report's tables are the service's own computation: the cloud answers
  // what this test hands it.
  const std::string table = std::string(kUser) + "ReportService/GetTable";
  cloud_->SetHandler(table, [](const RecordedCall&, Reply& reply) {
    lt::GetTableReportResponse report;
    report.set_status(lt::report::READY);
    (*report.mutable_overall()->mutable_http_codes())[200] = 990;
    (*report.mutable_overall()->mutable_net_codes())[-1] = 10;
    report.mutable_overall()->mutable_quantiles()->set_q99(12.5);
    (*report.mutable_cases())["login"].mutable_quantiles()->set_q50(3);
    reply.Add()->CopyFrom(report);
    return grpc::Status::OK;
  });
  lt::GetTableReportRequest get_table;
  get_table.set_test_id(test.id());
  auto report = sdk_->Loadtesting().Report().GetTable(ctx_, get_table);
  ASSERT_TRUE(report.ok()) << TextOf(report.error());
  EXPECT_EQ(report->status(), lt::report::READY);
  EXPECT_EQ(report->overall().net_codes().at(-1), 10);
  EXPECT_EQ(report->cases().at("login").quantiles().q50(), 3);
  EXPECT_EQ(Sent<lt::GetTableReportRequest>(table).test_id(), test.id());

  lt::DeleteTestRequest del;
  del.set_test_id(test.id());
  auto deleted = tests.Delete(ctx_, del);
  ASSERT_TRUE(deleted.ok()) << TextOf(deleted.error());
  EXPECT_TRUE(deleted->response().Is<google::protobuf::Empty>());
  lt::DeleteConfigRequest del_config;
  del_config.set_config_id(config.id());
  ASSERT_TRUE(configs.Delete(ctx_, del_config).ok());
}

// A handler answering `answer` to every call of `method`.
template <typename M>
void Answer(tests::testcloud::TestCloud& cloud, const std::string& method, M answer) {
  cloud.SetHandler(method, [answer](const RecordedCall&, Reply& reply) {
    reply.Add()->CopyFrom(answer);
    return grpc::Status::OK;
  });
}

// The agent's own calls: registration, status claims, jobs, metrics, its
// test and trails. The calls that change no stored object are answered by
// this test's handlers; jobs and tests are seeded.
TEST_F(LoadtestingClientsTest, AgentSideClients) {
  ltagent::RegisterResponse registered;
  registered.set_agent_instance_id("agent-instance-1");
  Answer(*cloud_, std::string(kAgentSide) + "AgentRegistrationService/Register", registered);
  ltagent::RegisterRequest reg;
  reg.set_compute_instance_id("instance-1");
  auto got_registered = sdk_->LoadtestingAgent().AgentRegistration().Register(ctx_, reg);
  ASSERT_TRUE(got_registered.ok()) << TextOf(got_registered.error());
  EXPECT_EQ(got_registered->agent_instance_id(), "agent-instance-1");

  // The operation comes back as received, its types decoding by name.
  zarvok::cloud::operation::Operation op;
  op.set_id("op-1");
  op.set_done(true);
  ltagent::ExternalAgentRegisterMetadata metadata;
  metadata.set_agent_instance_id("agent-instance-2");
  op.mutable_metadata()->PackFrom(metadata);
  ltagent::AgentInstance instance;
  instance.set_id("agent-instance-2");
  op.mutable_response()->PackFrom(instance);
  Answer(*cloud_, std::string(kAgentSide) + "AgentRegistrationService/ExternalAgentRegister", op);
  ltagent::ExternalAgentRegisterRequest external;
  external.set_folder_id("folder-1");
  external.set_name("external-agent");
  auto got_op = sdk_->LoadtestingAgent().AgentRegistration().ExternalAgentRegister(ctx_, external);
  ASSERT_TRUE(got_op.ok()) << TextOf(got_op.error());
  EXPECT_EQ(Unpacked<ltagent::AgentInstance>(got_op->response()).id(), "agent-instance-2");
  EXPECT_EQ(Unpacked<ltagent::ExternalAgentRegisterMetadata>(got_op->metadata()).agent_instance_id(), "agent-instance-2");

  // A status travels as its own number, also one the enumeration lacks.
  ltagent::ClaimAgentStatusResponse claimed;
  claimed.set_code(7);
  const std::string claim = std::string(kAgentSide) + "AgentService/ClaimStatus";
  Answer(*cloud_, claim, claimed);
  ltagent::ClaimAgentStatusRequest status;
  status.set_agent_instance_id("agent-instance-1");
  status.set_status(ltagent::ClaimAgentStatusRequest::READY_FOR_TEST);
  auto got_claimed = sdk_->LoadtestingAgent().Agent().ClaimStatus(ctx_, status);
  ASSERT_TRUE(got_claimed.ok()) << TextOf(got_claimed.error());
  EXPECT_EQ(got_claimed->code(), 7);
  EXPECT_EQ(Sent<ltagent::ClaimAgentStatusRequest>(claim).status(), 1);

  auto jobs = sdk_->LoadtestingAgent().Job();
  auto job = std::make_unique<ltagent::Job>();
  job->set_id("job-1");
  job->set_config("generator: {}");
  job->mutable_ammo()->set_name("ammo.txt");
  cloud_->Put("zarvok.cloud.loadtesting.agent.v1.JobService", std::move(job));
  ltagent::GetJobRequest get_job;
  get_job.set_agent_instance_id("agent-instance-1");
  get_job.set_job_id("job-1");
  auto got_job = jobs.Get(ctx_, get_job);
  ASSERT_TRUE(got_job.ok()) << TextOf(got_job.error());
  EXPECT_EQ(got_job->ammo().name(), "ammo.txt");
  ltagent::JobSignalRequest signal;
  signal.set_job_id("job-1");
  EXPECT_TRUE(jobs.GetSignal(ctx_, signal).ok());
  ltagent::GetJobTransientFile file;
  file.set_job_id("job-1");
  file.set_name("users.csv");
  EXPECT_TRUE(jobs.GetTransientFile(ctx_, file).ok());
  ltagent::ClaimJobStatusResponse job_claimed;
  Answer(*cloud_, std::string(kAgentSide) + "JobService/ClaimStatus", job_claimed);
  ltagent::ClaimJobStatusRequest job_status;
  job_status.set_job_id("job-1");
  job_status.set_status(ltagent::ClaimJobStatusRequest::RUNNING);
  EXPECT_TRUE(jobs.ClaimStatus(ctx_, job_status).ok());
  EXPECT_EQ(Sent<ltagent::ClaimJobStatusRequest>(std::string(kAgentSide) + "JobService/ClaimStatus").status(), 5);

  ltagent::AddMetricResponse added;
  added.set_metric_trail_id("trail-1");
  Answer(*cloud_, std::string(kAgentSide) + "MonitoringService/AddMetric", added);
  ltagent::AddMetricRequest metrics;
  metrics.set_job_id("job-1");
  metrics.add_chunks()->add_data()->set_metric_value(0.5);
  auto got_added = sdk_->LoadtestingAgent().Monitoring().AddMetric(ctx_, metrics);
  ASSERT_TRUE(got_added.ok()) << TextOf(got_added.error());
  EXPECT_EQ(got_added->metric_trail_id(), "trail-1");

  // The agent's view of its test, and an update that answers an operation.
  auto test = std::make_unique<ltagent::Test>();
  test->set_id("test-1");
  test->set_generator(ltagent::Test::JMETER);
  cloud_->Put("zarvok.cloud.loadtesting.agent.v1.TestService", std::move(test));
  auto tests = sdk_->LoadtestingAgent().Test();
  ltagent::GetTestRequest get_test;
  get_test.set_test_id("test-1");
  auto got_test = tests.Get(ctx_, get_test);
  ASSERT_TRUE(got_test.ok()) << TextOf(got_test.error());
  EXPECT_EQ(got_test->generator(), ltagent::Test::JMETER);
  ltagent::UpdateTestRequest update;
  update.set_test_id("test-1");
  update.set_imbalance_point(1500);
  update.set_imbalance_comment("latency grew");
  update.mutable_update_mask()->add_paths("imbalance_point");
  auto updated = tests.Update(ctx_, update);
  ASSERT_TRUE(updated.ok()) << TextOf(updated.error());
  EXPECT_EQ(Unpacked<ltagent::UpdateTestMetadata>(updated->metadata()).test_id(), "test-1");
  EXPECT_EQ(Unpacked<ltagent::Test>(updated->response()).id(), "test-1");

  ltagent::CreateTrailRequest trail;
  trail.set_job_id("job-1");
  trail.add_data()->set_case_id("login");
  EXPECT_TRUE(sdk_->LoadtestingAgent().Trail().Create(ctx_, trail).ok());
  EXPECT_EQ(Sent<ltagent::CreateTrailRequest>(std::string(kAgentSide) + "TrailService/Create").data_size(), 1);

  // Both sides' Get of a test went out on their own paths.
  EXPECT_EQ(cloud_->Calls(std::string(kAgentSide) + "TestService/Get").size(), 1u);
  EXPECT_TRUE(cloud_->Calls(std::string(kUser) + "TestService/Get").empty());
}

// Without the agent side in the endpoint list, its calls fail before
// anything is sent, and the user side still answers.
TEST_F(LoadtestingClientsTest, AgentSideMissingFromTheEndpointList) {
  cloud_->SetServiceIds({"loadtesting", "operation"});
  ltagent::GetTestRequest get;
  get.set_test_id("test-1");
  auto got = sdk_->LoadtestingAgent().Test().Get(ctx_, get);
  auto* err = fendral::errors::As<sdk::ServiceIsNotAvailableError>(got.error());
  ASSERT_NE(err, nullptr) << TextOf(got.error());
  EXPECT_EQ(err->ServiceID, "loadtesting/agent-api");
  EXPECT_TRUE(cloud_->Calls(std::string(kAgentSide) + "TestService/Get").empty());
  lt::ListTestsRequest list;
  list.set_folder_id("folder-1");
  EXPECT_TRUE(sdk_->Loadtesting().Test().List(ctx_, list).ok());
}

}  // namespace
