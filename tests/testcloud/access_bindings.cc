#include "tests/testcloud/access_bindings.h"

#include <algorithm>

#include <google/protobuf/empty.pb.h>

#include "pkg/protoregistry/registry.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/operation/operation.pb.h"

namespace tests::testcloud {

namespace access = ::zarvok::cloud::access;

namespace {

bool SameBinding(const access::AccessBinding& a, const access::AccessBinding& b) {
  return a.role_id() == b.role_id() && a.subject().type() == b.subject().type() && a.subject().id() == b.subject().id();
}

// A done operation with an empty response, as the change methods answer.
void AnswerDone(Reply& reply, const std::string& resource_id) {
  zarvok::cloud::operation::Operation op;
  op.set_id("op-bindings-" + resource_id);
  op.set_done(true);
  op.mutable_response()->PackFrom(google::protobuf::Empty());
  reply.Add()->CopyFrom(op);
}

}  // namespace

void AccessBindings::Set(const std::string& service, const std::string& resource_id,
                         std::vector<access::AccessBinding> bindings) {
  std::lock_guard lock(mu_);
  bindings_[{service, resource_id}] = std::move(bindings);
}

std::vector<access::AccessBinding> AccessBindings::Get(const std::string& service,
                                                       const std::string& resource_id) const {
  std::lock_guard lock(mu_);
  auto it = bindings_.find({service, resource_id});
  return it == bindings_.end() ? std::vector<access::AccessBinding>{} : it->second;
}

std::shared_ptr<AccessBindings> AccessBindings::Install(TestCloud& cloud) {
  auto table = std::make_shared<AccessBindings>();
  for (std::string_view name : pkg::protoregistry::AllNames(pkg::protoregistry::Kind::kService)) {
    const auto* service = pkg::protoregistry::FindServiceByName(name);
    if (!service || !service->FindMethodByName("SetAccessBindings") || !service->FindMethodByName("UpdateAccessBindings") ||
        !service->FindMethodByName("ListAccessBindings")) {
      continue;
    }
    const std::string full = service->full_name();
    const std::string prefix = "/" + full + "/";
    cloud.SetHandler(prefix + "ListAccessBindings", [table, full](const RecordedCall& call, Reply& reply) {
      access::ListAccessBindingsRequest request;
      request.CopyFrom(call.request());
      access::ListAccessBindingsResponse response;
      for (const auto& b : table->Get(full, request.resource_id())) *response.add_access_bindings() = b;
      reply.Add()->CopyFrom(response);
      return grpc::Status::OK;
    });
    cloud.SetHandler(prefix + "SetAccessBindings", [table, full](const RecordedCall& call, Reply& reply) {
      access::SetAccessBindingsRequest request;
      request.CopyFrom(call.request());
      table->Set(full, request.resource_id(), {request.access_bindings().begin(), request.access_bindings().end()});
      AnswerDone(reply, request.resource_id());
      return grpc::Status::OK;
    });
    cloud.SetHandler(prefix + "UpdateAccessBindings", [table, full](const RecordedCall& call, Reply& reply) {
      access::UpdateAccessBindingsRequest request;
      request.CopyFrom(call.request());
      auto bindings = table->Get(full, request.resource_id());
      for (const auto& delta : request.access_binding_deltas()) {
        auto same = [&](const access::AccessBinding& b) { return SameBinding(b, delta.access_binding()); };
        if (delta.action() == access::ADD) {
          if (std::none_of(bindings.begin(), bindings.end(), same)) bindings.push_back(delta.access_binding());
        } else if (delta.action() == access::REMOVE) {
          bindings.erase(std::remove_if(bindings.begin(), bindings.end(), same), bindings.end());
        } else {
          return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "unknown access binding action");
        }
      }
      table->Set(full, request.resource_id(), std::move(bindings));
      AnswerDone(reply, request.resource_id());
      return grpc::Status::OK;
    });
  }
  return table;
}

}  // namespace tests::testcloud
