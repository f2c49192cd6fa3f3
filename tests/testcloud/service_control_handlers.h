// The IAM service-control methods of the test cloud: the state of each
// service per resource (a cloud), read by Get and List and changed by
// Enable, Pause, Resume and Disable, which answer with done operations.
//
//   auto services = tests::testcloud::ServiceControls::Install(*cloud);
//   services->Set("c1", "compute", zarvok::cloud::iam::v1::Service::ENABLED);
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "zarvok/cloud/iam/v1/service_control.pb.h"

namespace tests::testcloud {

class TestCloud;

class ServiceControls {
 public:
  static std::shared_ptr<ServiceControls> Install(TestCloud& cloud);

  // Makes the service known for the resource, in the given state.
  void Set(const std::string& resource_id, const std::string& service_id,
           ::zarvok::cloud::iam::v1::Service::Status status);
  // STATUS_UNSPECIFIED for an unknown service.
  ::zarvok::cloud::iam::v1::Service::Status Get(const std::string& resource_id, const std::string& service_id) const;

 private:
  friend class ServiceControlHandlers;
  mutable std::mutex mu_;
  // (resource id, service id) -> state; ordered so List pages are stable.
  std::map<std::pair<std::string, std::string>, ::zarvok::cloud::iam::v1::Service::Status> states_;
  int next_operation_ = 1;
};

}  // namespace tests::testcloud
