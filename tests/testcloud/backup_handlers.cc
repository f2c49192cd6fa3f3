/*
 * Keeps a list of policy applications beside the cloud's own store. Hooks on Apply and Revoke add
 * and drop entries, ListApplications filters them, and Applications hands out a copy. The lambdas
 * share the state through a shared_ptr, and a mutex guards the list.
 */
#include "tests/testcloud/backup_handlers.h"

#include <ctime>

#include "tests/testcloud/fields.h"
#include "tests/testcloud/handler_sets.h"
#include "tests/testcloud/provider_activations.h"
#include "zarvok/cloud/backup/v1/policy_service.pb.h"

namespace tests::testcloud {

namespace backup = zarvok::cloud::backup::v1;

namespace {

constexpr char kPolicies[] = "zarvok.cloud.backup.v1.PolicyService";

}  // namespace

std::shared_ptr<BackupHandlers> BackupHandlers::Install(TestCloud& cloud) {
  // A cloud carries one of each set from its start.
  if (auto kept = cloud.Handlers().backups) return kept;
  // The constructor is private, so std::make_shared could not call it; a member function can use
  // new.
  std::shared_ptr<BackupHandlers> self(new BackupHandlers());
  const std::string prefix = std::string("/") + kPolicies + "/";
  // The hook holds the cloud by plain pointer, so it must not run once the cloud is gone.
  TestCloud* owner = &cloud;
  // The cloud answers Apply and Revoke by their options; the hooks keep what
  // they change.
  cloud.SetHook(prefix + "Apply", [self, owner](const RecordedCall& call) {
    auto req = RequestAs<backup::ApplyPolicyRequest>(call.request());
    std::string folder;
    // The folder is looked up before mu_ is taken, so the hook never calls into the cloud with the
    // lock held. A policy that is not found leaves the folder empty, and the application is still
    // recorded.
    for (const auto& stored : owner->Stored(kPolicies)) {
      if (StringField(*stored, "id") == req.policy_id()) folder = StringField(*stored, "folder_id");
    }
    std::lock_guard lock(self->mu_);
    // Applying a policy again to the same instance keeps the first entry and its creation time.
    for (const Applied& a : self->applied_) {
      if (a.application.policy_id() == req.policy_id() &&
          a.application.compute_instance_id() == req.compute_instance_id()) {
        return;
      }
    }
    Applied a{.folder_id = folder};
    a.application.set_policy_id(req.policy_id());
    a.application.set_compute_instance_id(req.compute_instance_id());
    a.application.set_enabled(true);
    a.application.set_status(backup::PolicyApplication::OK);
    a.application.mutable_created_at()->set_seconds(std::time(nullptr));
    self->applied_.push_back(std::move(a));
  });
  cloud.SetHook(prefix + "Revoke", [self](const RecordedCall& call) {
    auto req = RequestAs<backup::RevokeRequest>(call.request());
    std::lock_guard lock(self->mu_);
    // Both ids must match, so other instances of the policy keep their entries; a pair that was
    // never applied changes nothing.
    std::erase_if(self->applied_, [&](const Applied& a) {
      return a.application.policy_id() == req.policy_id() &&
             a.application.compute_instance_id() == req.compute_instance_id();
    });
  });
  cloud.SetHandler(prefix + "ListApplications", [self](const RecordedCall& call, Reply& reply) {
    auto req = RequestAs<backup::ListApplicationsRequest>(call.request());
    backup::ListApplicationsResponse out;
    std::lock_guard lock(self->mu_);
    for (const Applied& a : self->applied_) {
      bool match = false;
      switch (req.id_case()) {
        // Compares the folder noted at Apply, not the policy's present one.
        case backup::ListApplicationsRequest::kFolderId: match = a.folder_id == req.folder_id(); break;
        case backup::ListApplicationsRequest::kPolicyId: match = a.application.policy_id() == req.policy_id(); break;
        case backup::ListApplicationsRequest::kComputeInstanceId:
          match = a.application.compute_instance_id() == req.compute_instance_id();
          break;
        case backup::ListApplicationsRequest::ID_NOT_SET:
          return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "one of folder_id, policy_id or compute_instance_id");
      }
      if (match) *out.add_applications() = a.application;
    }
    reply.Add()->CopyFrom(out);
    return grpc::Status::OK;
  });
  KeepProviderActivations(cloud, "zarvok.cloud.backup.v1.ProviderService", "name", "names");
  return self;
}

std::vector<backup::PolicyApplication> BackupHandlers::Applications() const {
  std::lock_guard lock(mu_);
  std::vector<backup::PolicyApplication> out;
  // Copied under the lock, so later calls do not change what the caller holds.
  for (const Applied& a : applied_) out.push_back(a.application);
  return out;
}

}  // namespace tests::testcloud
