/*
 * Serves the service-control methods from one map of states keyed by resource and service id.
 * Tests seed the map through Set; Get and List read it, and the four state changes share one
 * templated handler that differs only in request type and target state. Requests without a
 * resource id are refused before the map is read. Map and operation counter are guarded by a mutex
 * that is not recursive: the Get handler leaves locking to ServiceControls::Get, while List and
 * the changes lock it themselves.
 */
#include "tests/testcloud/service_control_handlers.h"

#include <cstdlib>

#include "tests/testcloud/handler_sets.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/iam/v1/service_control_service.pb.h"
#include "zarvok/cloud/operation/operation.pb.h"

namespace tests::testcloud {

namespace iam = ::zarvok::cloud::iam::v1;

// Holds the handler helpers outside the header; as a friend of ServiceControls it can reach the
// mutex, the map and the counter.
class ServiceControlHandlers {
 public:
  // The reply of a state change: the service in its new state, as a done
  // operation; unknown services and resources without an id are refused.
  template <class Request>
  static Handler Change(std::shared_ptr<ServiceControls> self, iam::Service::Status to) {
    return [self, to](const RecordedCall& call, Reply& reply) {
      // The cast throws std::bad_cast on another message type, so Request must be the type of the
      // method the handler is registered for.
      const auto& req = dynamic_cast<const Request&>(call.request());
      if (req.resource().id().empty()) return NoResource();
      std::lock_guard<std::mutex> lock(self->mu_);
      // Uses find rather than operator[], so a change cannot create a service; that is left to
      // Set. The previous state is not looked at.
      auto it = self->states_.find({req.resource().id(), req.service_id()});
      if (it == self->states_.end()) return grpc::Status(grpc::StatusCode::NOT_FOUND, "service not found");
      it->second = to;
      iam::Service service = Of(req.resource(), req.service_id(), to);
      ::zarvok::cloud::operation::Operation op;
      op.set_id("sc-op-" + std::to_string(self->next_operation_++));
      op.set_done(true);
      op.mutable_response()->PackFrom(service);
      reply.Add()->CopyFrom(op);
      return grpc::Status::OK;
    };
  }

  static grpc::Status NoResource() {
    return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "resource id is required");
  }

  static iam::Service Of(const iam::Resource& resource, const std::string& id, iam::Service::Status status) {
    iam::Service service;
    service.set_service_id(id);
    *service.mutable_resource() = resource;
    service.set_status(status);
    return service;
  }
};

std::shared_ptr<ServiceControls> ServiceControls::Install(TestCloud& cloud) {
  // A cloud carries one of each set from its start.
  if (auto kept = cloud.Handlers().service_controls) return kept;
  auto self = std::make_shared<ServiceControls>();
  const std::string prefix = "/zarvok.cloud.iam.v1.ServiceControlService/";
  cloud.SetHandler(prefix + "Get", [self](const RecordedCall& call, Reply& reply) {
    const auto& req = dynamic_cast<const iam::GetServiceRequest&>(call.request());
    if (req.resource().id().empty()) return ServiceControlHandlers::NoResource();
    iam::Service::Status status = self->Get(req.resource().id(), req.service_id());
    // The unspecified status doubles as "not known", so a service set to that value also answers
    // NOT_FOUND here.
    if (status == iam::Service::STATUS_UNSPECIFIED) {
      return grpc::Status(grpc::StatusCode::NOT_FOUND, "service not found");
    }
    reply.Add()->CopyFrom(ServiceControlHandlers::Of(req.resource(), req.service_id(), status));
    return grpc::Status::OK;
  });
  cloud.SetHandler(prefix + "List", [self](const RecordedCall& call, Reply& reply) {
    const auto& req = dynamic_cast<const iam::ListServicesRequest&>(call.request());
    if (req.resource().id().empty()) return ServiceControlHandlers::NoResource();
    iam::ListServicesResponse out;
    // The token is the count of this resource's services to skip; an empty one parses as 0 and
    // starts at the first.
    size_t start = std::strtoul(req.page_token().c_str(), nullptr, 10);
    size_t index = 0;
    std::lock_guard<std::mutex> lock(self->mu_);
    for (const auto& [key, status] : self->states_) {
      if (key.first != req.resource().id()) continue;
      if (index++ < start) continue;
      // The page is closed only when a further service turns up, so a last page that is exactly
      // full gets no token. A page size of 0 returns all the rest.
      if (req.page_size() > 0 && out.services_size() == req.page_size()) {
        // `index` has already counted the service that did not fit. With five services and a page
        // size of 2, the third makes it 3, so the token is "2" and the next page starts at that
        // service.
        out.set_next_page_token(std::to_string(index - 1));
        break;
      }
      *out.add_services() = ServiceControlHandlers::Of(req.resource(), key.second, status);
    }
    reply.Add()->CopyFrom(out);
    return grpc::Status::OK;
  });
  using H = ServiceControlHandlers;
  // Enable and Resume both lead to ENABLED; they differ only in the request type that is cast to.
  cloud.SetHandler(prefix + "Enable", H::Change<iam::EnableServiceRequest>(self, iam::Service::ENABLED));
  cloud.SetHandler(prefix + "Pause", H::Change<iam::PauseServiceRequest>(self, iam::Service::PAUSED));
  cloud.SetHandler(prefix + "Resume", H::Change<iam::ResumeServiceRequest>(self, iam::Service::ENABLED));
  cloud.SetHandler(prefix + "Disable", H::Change<iam::DisableServiceRequest>(self, iam::Service::DISABLED));
  return self;
}

void ServiceControls::Set(const std::string& resource_id, const std::string& service_id, iam::Service::Status status) {
  std::lock_guard<std::mutex> lock(mu_);
  // Adds the pair or overwrites its state, and is the one place where entries enter the map.
  states_[{resource_id, service_id}] = status;
}

iam::Service::Status ServiceControls::Get(const std::string& resource_id, const std::string& service_id) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = states_.find({resource_id, service_id});
  return it == states_.end() ? iam::Service::STATUS_UNSPECIFIED : it->second;
}

}  // namespace tests::testcloud
