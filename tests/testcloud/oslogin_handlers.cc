/*
 * Serves the GetSettings and UpdateSettings calls of the OS Login service from one in-memory map
 * keyed by organization id. Install registers both calls as lambdas that share ownership of the
 * state object, so the map lives as long as either handler or the returned pointer does. The
 * handlers and the direct accessors Settings and SetSettings work on the same map under one mutex,
 * so a test can seed settings before a call and read them after it.
 */
#include "tests/testcloud/oslogin_handlers.h"

#include "tests/testcloud/handler_sets.h"
#include "zarvok/cloud/operation/operation.pb.h"

namespace tests::testcloud {

namespace om = zarvok::cloud::organizationmanager::v1;

std::shared_ptr<OsLoginHandlers> OsLoginHandlers::Install(TestCloud& cloud) {
  // A cloud carries one of each set from its start.
  if (auto kept = cloud.Handlers().oslogin) return kept;
  // The constructor is private, so std::make_shared could not reach it; a static member may call
  // new itself.
  std::shared_ptr<OsLoginHandlers> self(new OsLoginHandlers());
  const std::string service = "/zarvok.cloud.organizationmanager.v1.OsLoginService/";
  cloud.SetHandler(service + "GetSettings", [self](const RecordedCall& call, Reply& reply) {
    om::GetOsLoginSettingsRequest req;
    req.CopyFrom(call.request());
    if (req.organization_id().empty()) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "organization_id is required");
    // Settings takes the mutex itself. Since std::mutex is not recursive, this handler must not
    // hold the lock here.
    reply.Add()->CopyFrom(self->Settings(req.organization_id()));
    return grpc::Status::OK;
  });
  cloud.SetHandler(service + "UpdateSettings", [self](const RecordedCall& call, Reply& reply) {
    om::UpdateOsLoginSettingsRequest req;
    req.CopyFrom(call.request());
    if (req.organization_id().empty()) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "organization_id is required");
    std::lock_guard lock(self->mu_);
    // The first update of an organization inserts default settings here. The reference is used
    // down to the packing of the response, all under the lock.
    om::OsLoginSettings& s = self->settings_[req.organization_id()];
    for (const std::string& path : req.update_mask().paths()) {
      if (path == "user_ssh_key_settings.enabled") {
        s.mutable_user_ssh_key_settings()->set_enabled(req.user_ssh_key_settings().enabled());
      } else if (path == "user_ssh_key_settings.allow_manage_own_keys") {
        s.mutable_user_ssh_key_settings()->set_allow_manage_own_keys(
            req.user_ssh_key_settings().allow_manage_own_keys());
      } else if (path == "ssh_certificate_settings.enabled") {
        s.mutable_ssh_certificate_settings()->set_enabled(req.ssh_certificate_settings().enabled());
      } else {
        return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "unknown update mask path " + path);
      }
    }
    zarvok::cloud::operation::Operation op;
    // The counter is guarded by the same lock, so ids do not repeat within one state object:
    // oslogin-op-1, then oslogin-op-2.
    op.set_id("oslogin-op-" + std::to_string(self->next_operation_++));
    op.set_done(true);
    om::UpdateOsLoginSettingsMetadata metadata;
    metadata.set_organization_id(req.organization_id());
    op.mutable_metadata()->PackFrom(metadata);
    op.mutable_response()->PackFrom(s);
    reply.Add()->CopyFrom(op);
    return grpc::Status::OK;
  });
  return self;
}

om::OsLoginSettings OsLoginHandlers::Settings(const std::string& organization_id) const {
  std::lock_guard lock(mu_);
  auto it = settings_.find(organization_id);
  return it == settings_.end() ? om::OsLoginSettings() : it->second;
}

void OsLoginHandlers::SetSettings(const std::string& organization_id, const om::OsLoginSettings& settings) {
  std::lock_guard lock(mu_);
  // Replaces the whole message, with no mask: a field unset in the argument ends up unset in the
  // store.
  settings_[organization_id] = settings;
}

}  // namespace tests::testcloud
