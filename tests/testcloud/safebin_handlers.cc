/*
 * Keeps the versions of each secret, with their payload entries, in memory beside the secrets the
 * test cloud stores, and answers the version and payload calls from them. Creating a secret is
 * left to the cloud: an observer on its reply adds the first version, while later ones come
 * through the AddVersion handler. Both paths build the payload with Changed and append it through
 * SafebinHandlers::AddVersion, which also writes the new version into the stored secret as its
 * current one. The lists in versions_ are shared by the observer and the handlers, so they are
 * read and changed with mu_ held.
 */
#include "tests/testcloud/safebin_handlers.h"

#include <chrono>

#include "tests/testcloud/fields.h"
#include "tests/testcloud/handler_answers.h"
#include "tests/testcloud/handler_sets.h"
#include "tests/testcloud/operations.h"
#include "tests/testcloud/secrets.h"
#include "zarvok/cloud/safebin/v1/payload_service.pb.h"
#include "zarvok/cloud/safebin/v1/secret_service.pb.h"

namespace tests::testcloud {

namespace {

namespace gp = google::protobuf;
namespace sb = ::zarvok::cloud::safebin::v1;

// Gives the full gRPC method path with its leading slash: SecretService and Create make
// "/zarvok.cloud.safebin.v1.SecretService/Create".
std::string Path(const std::string& service, const std::string& method) {
  return "/zarvok.cloud.safebin.v1." + service + "/" + method;
}

// Sets whole seconds only and leaves the nanos as they were; later_seconds shifts the time
// forward, so 604800 gives a moment seven days from now.
void SetNow(gp::Timestamp* t, int64_t later_seconds = 0) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  t->set_seconds(std::chrono::duration_cast<std::chrono::seconds>(now).count() + later_seconds);
}

// The payload after the changes: a change with a value sets its entry (in
// place, or appended), a key alone removes it.
sb::Payload Changed(sb::Payload payload, const gp::RepeatedPtrField<sb::PayloadEntryChange>& changes) {
  // Changes apply in order, so the last one for a key wins. Entries a=1, b=2 with the changes a=3,
  // b alone and c=4 become a=3, c=4. A key alone that matches no entry is skipped.
  for (const auto& change : changes) {
    auto* entries = payload.mutable_entries();
    auto it = std::find_if(entries->begin(), entries->end(), [&](const auto& e) { return e.key() == change.key(); });
    if (change.value_case() == sb::PayloadEntryChange::VALUE_NOT_SET) {
      if (it != entries->end()) entries->erase(it);
      continue;
    }
    sb::Payload::Entry* entry = it != entries->end() ? &*it : payload.add_entries();
    entry->set_key(change.key());
    if (change.has_text_value()) {
      entry->set_text_value(change.text_value());
      AddSecret("secret payload value", change.text_value());
    } else {
      // The unset case was dealt with above, so a value that is not text is taken as binary.
      entry->set_binary_value(change.binary_value());
    }
  }
  return payload;
}

grpc::Status SecretNotFound(const std::string& id) {
  return {grpc::StatusCode::NOT_FOUND, "secret " + id + " not found"};
}

}  // namespace

std::shared_ptr<SafebinHandlers> SafebinHandlers::Install(TestCloud& cloud) {
  // A cloud carries one of each set from its start.
  if (auto kept = cloud.Handlers().safebin) return kept;
  std::shared_ptr<SafebinHandlers> self(new SafebinHandlers(cloud));

  cloud.AddObserver(Path("SecretService", "Create"), [self](const RecordedCall& call, Reply& reply,
                                                             grpc::Status& status) {
    // A failed call made no secret, so it gets no version.
    if (!status.ok() || reply.messages.empty()) return;
    // The created secret sits packed in the operation's response; its id is read from there.
    const gp::Message* response = MessageAt(*reply.messages[0], "response");
    auto made = response == nullptr ? nullptr : UnpackAny(*response);
    if (made == nullptr) return;
    const auto request = ParsedAs<sb::CreateSecretRequest>(call.request());
    const std::string id = StringField(*made, "id");
    sb::Version version;
    {
      std::lock_guard lock(self->mu_);
      version = self->AddVersion(id, request.version_description(), Changed({}, request.version_payload_entries()));
    }
    // The operation already holds its own packed copy of the secret, which the change AddVersion
    // makes to the stored one does not reach, so the version is set here too.
    ChangeResponse(reply.messages[0].get(), [&](gp::Message* secret) {
      auto s = ParsedAs<sb::Secret>(*secret);
      *s.mutable_current_version() = version;
      secret->ParseFromString(s.SerializeAsString());
    });
  });

  cloud.SetHandler(Path("SecretService", "AddVersion"), [self](const RecordedCall& call, Reply& reply) {
    const auto request = ParsedAs<sb::AddVersionRequest>(call.request());
    if (self->cloud_.Find(kSecrets, request.secret_id()) == nullptr) return SecretNotFound(request.secret_id());
    sb::Version version;
    {
      // The lock spans the choice of the base and the append, so two concurrent calls cannot take
      // the same version number or miss each other's entries.
      std::lock_guard lock(self->mu_);
      auto& kept = self->versions_[request.secret_id()];
      // The base is the version the request names, else the newest, else none, which starts from
      // an empty payload. With three versions kept and the first named, the fourth holds the first
      // one's entries plus the changes.
      const Kept* base = nullptr;
      if (!request.base_version_id().empty()) {
        base = self->FindVersion(request.secret_id(), request.base_version_id());
        if (base == nullptr) return grpc::Status(grpc::StatusCode::NOT_FOUND, "version " + request.base_version_id() + " not found");
      } else if (!kept.empty()) {
        base = &kept.back();
      }
      // `base` points into the list that AddVersion appends to; Changed takes the payload by
      // value, so it is copied before the list can move.
      version = self->AddVersion(request.secret_id(), request.description(),
                                 Changed(base ? base->payload : sb::Payload(), request.payload_entries()));
    }
    sb::AddVersionMetadata metadata;
    metadata.set_secret_id(request.secret_id());
    metadata.set_version_id(version.id());
    return AnswerKeptOperation(self->cloud_, kSecrets, request.secret_id(), reply, metadata, version);
  });

  cloud.SetHandler(Path("SecretService", "ListVersions"), [self](const RecordedCall& call, Reply& reply) {
    const auto request = ParsedAs<sb::ListVersionsRequest>(call.request());
    // Checked before versions_ is indexed, since indexing would make an empty list for an unknown
    // id and answer an empty page instead of NOT_FOUND.
    if (self->cloud_.Find(kSecrets, request.secret_id()) == nullptr) return SecretNotFound(request.secret_id());
    std::vector<sb::Version> versions;
    {
      // The versions are copied under the lock so that the page is made without it.
      std::lock_guard lock(self->mu_);
      for (const auto& kept : self->versions_[request.secret_id()]) versions.push_back(kept.version);
    }
    return AnswerPage(call.request(), versions, "versions", reply);
  });

  // Makes both destruction handlers, which differ in the status, the destroy_at time and the
  // metadata type. An unknown secret has no versions, so it is answered as a version not found.
  auto destruction = [self](bool schedule) {
    // The return type is spelled out because a lambda cannot deduce one from the braced status
    // below.
    return [self, schedule](const RecordedCall& call, Reply& reply) -> grpc::Status {
      const std::string secret_id = StringField(call.request(), "secret_id");
      const std::string version_id = StringField(call.request(), "version_id");
      sb::Version version;
      {
        std::lock_guard lock(self->mu_);
        Kept* kept = self->FindVersion(secret_id, version_id);
        if (kept == nullptr) return {grpc::StatusCode::NOT_FOUND, "version " + version_id + " not found"};
        if (schedule) {
          const auto request = ParsedAs<sb::ScheduleVersionDestructionRequest>(call.request());
          kept->version.set_status(sb::Version::SCHEDULED_FOR_DESTRUCTION);
          // Without a pending period the wait is 7 * 24 * 3600 = 604800 seconds, seven days; of a
          // given period only the whole seconds count.
          SetNow(kept->version.mutable_destroy_at(),
                 request.has_pending_period() ? request.pending_period().seconds() : 7 * 24 * 3600);
        } else {
          kept->version.set_status(sb::Version::ACTIVE);
          kept->version.clear_destroy_at();
        }
        // Copied while the lock is held, because `kept` points into the shared list and the answer
        // is made after the lock is released.
        version = kept->version;
      }
      if (schedule) {
        sb::ScheduleVersionDestructionMetadata metadata;
        metadata.set_secret_id(secret_id);
        metadata.set_version_id(version_id);
        *metadata.mutable_destroy_at() = version.destroy_at();
        return AnswerKeptOperation(self->cloud_, kSecrets, secret_id, reply, metadata, version);
      }
      sb::CancelVersionDestructionMetadata metadata;
      metadata.set_secret_id(secret_id);
      metadata.set_version_id(version_id);
      return AnswerKeptOperation(self->cloud_, kSecrets, secret_id, reply, metadata, version);
    };
  };
  cloud.SetHandler(Path("SecretService", "ScheduleVersionDestruction"), destruction(true));
  cloud.SetHandler(Path("SecretService", "CancelVersionDestruction"), destruction(false));

  cloud.SetHandler(Path("PayloadService", "Get"), [self](const RecordedCall& call, Reply& reply) {
    const auto request = ParsedAs<sb::GetPayloadRequest>(call.request());
    if (self->cloud_.Find(kSecrets, request.secret_id()) == nullptr) return SecretNotFound(request.secret_id());
    // Held until the reply is filled, since `version` points into the kept list.
    std::lock_guard lock(self->mu_);
    const auto& kept = self->versions_[request.secret_id()];
    const Kept* version = nullptr;
    if (request.version_id().empty()) {
      // Versions are appended in order, so the last is the newest; a secret without any ends in
      // NOT_FOUND below.
      if (!kept.empty()) version = &kept.back();
    } else {
      version = self->FindVersion(request.secret_id(), request.version_id());
    }
    if (version == nullptr) return grpc::Status(grpc::StatusCode::NOT_FOUND, "version not found");
    reply.Add()->ParseFromString(version->payload.SerializeAsString());
    return grpc::Status::OK;
  });
  return self;
}

// The caller holds mu_. Returns a copy of the new version, which stays valid after the lock is
// released.
sb::Version SafebinHandlers::AddVersion(const std::string& secret_id, const std::string& description,
                                        sb::Payload payload) {
  auto& kept = versions_[secret_id];
  Kept next;
  // Numbers start at 1 and follow the list's size: the third version of secret "s1" is
  // "s1-version-3". Removing an element from the list would make a later id repeat, so destruction
  // only changes a version's status.
  next.version.set_id(secret_id + "-version-" + std::to_string(kept.size() + 1));
  next.version.set_secret_id(secret_id);
  next.version.set_description(description);
  next.version.set_status(sb::Version::ACTIVE);
  SetNow(next.version.mutable_created_at());
  // The version shows the keys alone; the values stay in the payload kept beside it.
  for (const auto& entry : payload.entries()) next.version.add_payload_entry_keys(entry.key());
  // A payload copied from a base version still carries the base's id, so it is replaced here.
  payload.set_version_id(next.version.id());
  next.payload = std::move(payload);
  kept.push_back(next);
  // The stored secret is a plain Message, so it is changed through a typed copy and written back
  // whole.
  cloud_.Change(kSecrets, secret_id, [&](gp::Message* stored) {
    auto s = ParsedAs<sb::Secret>(*stored);
    *s.mutable_current_version() = next.version;
    stored->ParseFromString(s.SerializeAsString());
  });
  return next.version;
}

// The caller holds mu_. The pointer is good only until the secret's list next grows; null means no
// such version, and an unknown secret id leaves an empty list behind.
SafebinHandlers::Kept* SafebinHandlers::FindVersion(const std::string& secret_id, const std::string& version_id) {
  for (auto& kept : versions_[secret_id]) {
    if (kept.version.id() == version_id) return &kept;
  }
  return nullptr;
}

}  // namespace tests::testcloud
