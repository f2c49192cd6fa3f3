// The user-side load-testing service group: the clients of the agent,
// configuration, report and test services on the connection getter of the
// "loadtesting" endpoint. Building the group dials nothing; each accessor
// hands out a new client on the same getter.
//
//   auto tests = sdk->Loadtesting().Test().TestIterator(ctx, request).TakeAll();
#pragma once

#include <utility>

#include "sdk/pkg/grpcclient/call.h"
#include "zarvok/cloud/loadtesting/api/v1/agent_service.oru.pb.h"
#include "zarvok/cloud/loadtesting/api/v1/config_service.oru.pb.h"
#include "zarvok/cloud/loadtesting/api/v1/report_service.oru.pb.h"
#include "zarvok/cloud/loadtesting/api/v1/test_service.oru.pb.h"

namespace sdk::gen::loadtesting {

class Loadtesting {
 public:
  explicit Loadtesting(grpcclient::ConnGetter get_conn) : get_conn_(std::move(get_conn)) {}
  zarvok::cloud::loadtesting::api::v1::AgentServiceClient Agent() const {
    return zarvok::cloud::loadtesting::api::v1::AgentServiceClient(get_conn_);
  }
  zarvok::cloud::loadtesting::api::v1::ConfigServiceClient Config() const {
    return zarvok::cloud::loadtesting::api::v1::ConfigServiceClient(get_conn_);
  }
  zarvok::cloud::loadtesting::api::v1::ReportServiceClient Report() const {
    return zarvok::cloud::loadtesting::api::v1::ReportServiceClient(get_conn_);
  }
  zarvok::cloud::loadtesting::api::v1::TestServiceClient Test() const {
    return zarvok::cloud::loadtesting::api::v1::TestServiceClient(get_conn_);
  }

 private:
  grpcclient::ConnGetter get_conn_;
};

}  // namespace sdk::gen::loadtesting
