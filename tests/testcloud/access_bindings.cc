/*
 * Serves the list, set and update calls for access bindings out of one mutex-guarded table.
 * Install walks the registered services and gives each suitable one three handlers, which share
 * the table through a shared_ptr. A handler copies the generic request into its typed message,
 * then reads or replaces a resource's whole list through Get and Set. The two changing calls pass
 * the lists from before and after the change to AnswerDone, which wraps the difference in a
 * finished operation.
 */
#include "tests/testcloud/access_bindings.h"

#include <algorithm>

#include <google/protobuf/empty.pb.h>

#include "pkg/protoregistry/registry.h"
#include "tests/testcloud/fields.h"
#include "tests/testcloud/handler_sets.h"
#include "tests/testcloud/operations.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/api/operation.pb.h"
#include "zarvok/cloud/operation/operation.pb.h"

namespace tests::testcloud {

namespace access = ::zarvok::cloud::access;

namespace {

// The identity used by every comparison here: the duplicate check of ADD, the match of REMOVE and
// the reported difference. The same subject id under another subject type is a different binding.
bool SameBinding(const access::AccessBinding& a, const access::AccessBinding& b) {
  return a.role_id() == b.role_id() && a.subject().type() == b.subject().type() && a.subject().id() == b.subject().id();
}

// The changes that turn `before` into `after`: removals, then additions.
std::vector<access::AccessBindingDelta> Effective(const std::vector<access::AccessBinding>& before,
                                                  const std::vector<access::AccessBinding>& after) {
  // With viewer/u1 before and editor/u2 after, this gives REMOVE viewer/u1 and then ADD editor/u2.
  // A binding found in both lists gives no delta.
  std::vector<access::AccessBindingDelta> deltas;
  auto add = [&](access::AccessBindingAction action, const access::AccessBinding& b) {
    access::AccessBindingDelta d;
    d.set_action(action);
    *d.mutable_access_binding() = b;
    deltas.push_back(std::move(d));
  };
  auto in = [](const std::vector<access::AccessBinding>& list, const access::AccessBinding& b) {
    return std::any_of(list.begin(), list.end(), [&](const auto& x) { return SameBinding(x, b); });
  };
  for (const auto& b : before) {
    if (!in(after, b)) add(access::REMOVE, b);
  }
  for (const auto& b : after) {
    if (!in(before, b)) add(access::ADD, b);
  }
  return deltas;
}

// A done operation answering with the response type the method declares:
// the effective deltas, or an empty message.
void AnswerDone(const google::protobuf::MethodDescriptor& method, Reply& reply, const std::string& resource_id,
                const std::vector<access::AccessBinding>& before, const std::vector<access::AccessBinding>& after) {
  zarvok::cloud::operation::Operation op;
  op.set_id("op-bindings-" + resource_id);
  op.set_done(true);
  const std::string& response = method.options().GetExtension(zarvok::cloud::api::operation).response();
  // An option without a response name, a name that does not resolve and a type other than the
  // bindings result all end in the Empty branch below.
  const auto* type = response.empty() ? nullptr : OptionType(method, response);
  // Full names are compared because descriptor pointers would differ if the two came from
  // different pools.
  if (type != nullptr && type->full_name() == access::AccessBindingsOperationResult::descriptor()->full_name()) {
    access::AccessBindingsOperationResult result;
    for (auto& d : Effective(before, after)) *result.add_effective_deltas() = std::move(d);
    op.mutable_response()->PackFrom(result);
  } else {
    op.mutable_response()->PackFrom(google::protobuf::Empty());
  }
  reply.Add()->CopyFrom(op);
}

}  // namespace

void AccessBindings::Set(const std::string& service, const std::string& resource_id,
                         std::vector<access::AccessBinding> bindings) {
  std::lock_guard lock(mu_);
  // Replaces the whole list. Setting an empty one leaves a key behind, which Get answers just as
  // it does an unknown resource.
  bindings_[{service, resource_id}] = std::move(bindings);
}

std::vector<access::AccessBinding> AccessBindings::Get(const std::string& service,
                                                       const std::string& resource_id) const {
  std::lock_guard lock(mu_);
  auto it = bindings_.find({service, resource_id});
  // The list is copied while the lock is held, so callers can walk it without the lock. An unknown
  // resource is an empty list, not an error.
  return it == bindings_.end() ? std::vector<access::AccessBinding>{} : it->second;
}

std::shared_ptr<AccessBindings> AccessBindings::Install(TestCloud& cloud) {
  // A cloud carries one of each set from its start.
  if (auto kept = cloud.Handlers().access_bindings) return kept;
  // Each handler captures this pointer by value, so the table lives as long as the handlers, even
  // if the caller drops the result.
  auto table = std::make_shared<AccessBindings>();
  for (std::string_view name : pkg::protoregistry::AllNames(pkg::protoregistry::Kind::kService)) {
    const auto* service = pkg::protoregistry::FindServiceByName(name);
    // All three methods are required; a service with only some of them gets no handler from here.
    if (!service || !service->FindMethodByName("SetAccessBindings") || !service->FindMethodByName("UpdateAccessBindings") ||
        !service->FindMethodByName("ListAccessBindings")) {
      continue;
    }
    // First half of the table's key: equal resource ids under two services stay apart.
    const std::string full = service->full_name();
    const std::string prefix = "/" + full + "/";
    cloud.SetHandler(prefix + "ListAccessBindings", [table, full](const RecordedCall& call, Reply& reply) {
      access::ListAccessBindingsRequest request;
      // CopyFrom on a generic message needs the same message type on both sides, so the service's
      // method must take this shared request type.
      request.CopyFrom(call.request());
      access::ListAccessBindingsResponse response;
      const auto bindings = table->Get(full, request.resource_id());
      FillPage(request, Pointers(bindings), response.GetDescriptor()->FindFieldByName("access_bindings"), &response);
      reply.Add()->CopyFrom(response);
      return grpc::Status::OK;
    });
    // The descriptors go along with the handlers because the response type is an option of the
    // method and can differ between services.
    const auto* set_method = service->FindMethodByName("SetAccessBindings");
    const auto* update_method = service->FindMethodByName("UpdateAccessBindings");
    cloud.SetHandler(prefix + "SetAccessBindings", [table, full, set_method](const RecordedCall& call, Reply& reply) {
      access::SetAccessBindingsRequest request;
      request.CopyFrom(call.request());
      // Read ahead of Set, since the old list is needed for the effective deltas and Set
      // overwrites it.
      auto before = table->Get(full, request.resource_id());
      std::vector<access::AccessBinding> after(request.access_bindings().begin(), request.access_bindings().end());
      table->Set(full, request.resource_id(), after);
      AnswerDone(*set_method, reply, request.resource_id(), before, after);
      return grpc::Status::OK;
    });
    cloud.SetHandler(prefix + "UpdateAccessBindings", [table, full, update_method](const RecordedCall& call,
                                                                                   Reply& reply) {
      access::UpdateAccessBindingsRequest request;
      request.CopyFrom(call.request());
      const auto before = table->Get(full, request.resource_id());
      // Deltas run in request order on a working copy that is stored only after the last one, so
      // an unknown action halfway leaves the table as it was.
      auto bindings = before;
      for (const auto& delta : request.access_binding_deltas()) {
        auto same = [&](const access::AccessBinding& b) { return SameBinding(b, delta.access_binding()); };
        if (delta.action() == access::ADD) {
          // Adding a binding that is already there changes nothing, and neither does removing one
          // that is missing; both succeed.
          if (std::none_of(bindings.begin(), bindings.end(), same)) bindings.push_back(delta.access_binding());
        } else if (delta.action() == access::REMOVE) {
          bindings.erase(std::remove_if(bindings.begin(), bindings.end(), same), bindings.end());
        } else {
          return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "unknown access binding action");
        }
      }
      table->Set(full, request.resource_id(), bindings);
      // The answer reports the net change: a request that adds a new binding and then removes it
      // again reports no delta.
      AnswerDone(*update_method, reply, request.resource_id(), before, bindings);
      return grpc::Status::OK;
    });
  }
  return table;
}

}  // namespace tests::testcloud
