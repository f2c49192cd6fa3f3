// The SDK's accessors of the service groups under sdk/gen.
#include <string>

#include "sdk/gen/ai/ai.h"
#include "sdk/gen/billing/billing.h"
#include "sdk/gen/loadtesting/agent-api/agent_api.h"
#include "sdk/gen/loadtesting/loadtesting.h"
#include "sdk/gen/velora/velora.h"
#include "sdk/sdk.h"

namespace sdk {

gen::ai::AI SDK::AI() { return gen::ai::AI(this); }

gen::velora::Velora SDK::Velora() {
  return gen::velora::Velora(GetConn(std::string(zarvok::cloud::velora::v2::ProjectServiceClient::kServiceId)));
}

gen::billing::Billing SDK::Billing() {
  return gen::billing::Billing(GetConn(std::string(zarvok::cloud::billing::v1::BudgetServiceClient::kServiceId)));
}

gen::loadtesting::Loadtesting SDK::Loadtesting() {
  return gen::loadtesting::Loadtesting(
      GetConn(std::string(zarvok::cloud::loadtesting::api::v1::TestServiceClient::kServiceId)));
}

gen::loadtesting::agentapi::LoadtestingAgentAPI SDK::LoadtestingAgent() {
  return gen::loadtesting::agentapi::LoadtestingAgentAPI(
      GetConn(std::string(zarvok::cloud::loadtesting::agent::v1::JobServiceClient::kServiceId)));
}

}  // namespace sdk
