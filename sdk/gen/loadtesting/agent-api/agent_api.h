// The agent-side load-testing service group: the clients a load-testing
// agent calls, on the connection getter of the "loadtesting/agent-api"
// endpoint. The load-generator status and greeter services are carried as
// schema only and have no accessor. Nothing in the program calls the group.
//
//   auto job = sdk->LoadtestingAgent().Job().Get(ctx, request);
#pragma once

#include <utility>

#include "sdk/pkg/grpcclient/call.h"
#include "zarvok/cloud/loadtesting/agent/v1/agent_registration_service.oru.pb.h"
#include "zarvok/cloud/loadtesting/agent/v1/agent_service.oru.pb.h"
#include "zarvok/cloud/loadtesting/agent/v1/job_service.oru.pb.h"
#include "zarvok/cloud/loadtesting/agent/v1/monitoring_service.oru.pb.h"
#include "zarvok/cloud/loadtesting/agent/v1/test_service.oru.pb.h"
#include "zarvok/cloud/loadtesting/agent/v1/trail_service.oru.pb.h"

namespace sdk::gen::loadtesting::agentapi {

class LoadtestingAgentAPI {
 public:
  explicit LoadtestingAgentAPI(grpcclient::ConnGetter get_conn) : get_conn_(std::move(get_conn)) {}
  zarvok::cloud::loadtesting::agent::v1::AgentRegistrationServiceClient AgentRegistration() const {
    return zarvok::cloud::loadtesting::agent::v1::AgentRegistrationServiceClient(get_conn_);
  }
  zarvok::cloud::loadtesting::agent::v1::AgentServiceClient Agent() const {
    return zarvok::cloud::loadtesting::agent::v1::AgentServiceClient(get_conn_);
  }
  zarvok::cloud::loadtesting::agent::v1::JobServiceClient Job() const {
    return zarvok::cloud::loadtesting::agent::v1::JobServiceClient(get_conn_);
  }
  zarvok::cloud::loadtesting::agent::v1::MonitoringServiceClient Monitoring() const {
    return zarvok::cloud::loadtesting::agent::v1::MonitoringServiceClient(get_conn_);
  }
  zarvok::cloud::loadtesting::agent::v1::TestServiceClient Test() const {
    return zarvok::cloud::loadtesting::agent::v1::TestServiceClient(get_conn_);
  }
  zarvok::cloud::loadtesting::agent::v1::TrailServiceClient Trail() const {
    return zarvok::cloud::loadtesting::agent::v1::TrailServiceClient(get_conn_);
  }

 private:
  grpcclient::ConnGetter get_conn_;
};

}  // namespace sdk::gen::loadtesting::agentapi
