/*
 * Plays the bucket service in memory. Install registers one lambda per RPC, and the lambdas share
 * a BucketHandlers object that a test can also read and seed through its public methods. Each
 * handler and each of those methods holds mu_ for its whole work on the state, so calls on
 * different server threads see complete changes. Statistics and HTTPS settings sit in maps beside
 * the buckets, under the bucket name, and Delete clears them together with the bucket.
 */
#include "tests/testcloud/storage_handlers.h"

#include <algorithm>
#include <ctime>

#include "tests/testcloud/fields.h"
#include "tests/testcloud/handler_sets.h"
#include "tests/testcloud/operations.h"
#include "tests/testcloud/secrets.h"
#include "zarvok/cloud/storage/v1/bucket_service.pb.h"

namespace tests::testcloud {

namespace st = zarvok::cloud::storage::v1;

namespace {

constexpr char kService[] = "/zarvok.cloud.storage.v1.BucketService/";

grpc::Status NoBucket(const std::string& name) {
  return {grpc::StatusCode::NOT_FOUND, "Bucket " + name + " not found"};
}

}  // namespace

std::shared_ptr<BucketHandlers> BucketHandlers::Install(TestCloud& cloud) {
  // A cloud carries one of each set from its start.
  if (auto kept = cloud.Handlers().buckets) return kept;
  // Each lambda copies this pointer, so the state lives as long as a handler or the caller still
  // holds it.
  std::shared_ptr<BucketHandlers> self(new BucketHandlers());
  const std::string service = kService;
  // The bucket of that name, or null; mu_ is held.
  auto find = [](BucketHandlers& s, const std::string& name) -> st::Bucket* {
    // The result points into the vector, so it is good only until mu_ is released or a bucket is
    // added or erased.
    for (auto& b : s.buckets_) {
      if (b.name() == name) return &b;
    }
    return nullptr;
  };
  // mu_ is held here too, because NextOperation bumps a plain int; the first name is storage-op-1.
  // The deletions pass a null resource.
  auto operation = [service](BucketHandlers& s, const char* method, const RecordedCall& call,
                             const google::protobuf::Message* resource, Reply& reply) {
    FillHandlerOperation(service + method, call.request(), resource, s.NextOperation(), reply.Add());
    return grpc::Status::OK;
  };

  cloud.SetHandler(service + "Get", [self, find](const RecordedCall& call, Reply& reply) {
    auto req = RequestAs<st::GetBucketRequest>(call.request());
    std::lock_guard lock(self->mu_);
    const st::Bucket* b = find(*self, req.name());
    if (b == nullptr) return NoBucket(req.name());
    reply.Add()->CopyFrom(*b);
    return grpc::Status::OK;
  });
  cloud.SetHandler(service + "List", [self](const RecordedCall& call, Reply& reply) {
    auto req = RequestAs<st::ListBucketsRequest>(call.request());
    std::lock_guard lock(self->mu_);
    st::ListBucketsResponse out;
    // All matches go into one response, without paging. A folder that no bucket names gives an
    // empty list, not an error.
    for (const auto& b : self->buckets_) {
      if (b.folder_id() == req.folder_id()) *out.add_buckets() = b;
    }
    reply.Add()->CopyFrom(out);
    return grpc::Status::OK;
  });
  cloud.SetHandler(service + "Create", [self, find, operation](const RecordedCall& call, Reply& reply) {
    auto req = RequestAs<st::CreateBucketRequest>(call.request());
    std::lock_guard lock(self->mu_);
    if (find(*self, req.name()) != nullptr) {
      return grpc::Status(grpc::StatusCode::ALREADY_EXISTS, "bucket " + req.name() + " already exists");
    }
    st::Bucket b;
    CopySameNamedFields(req, &b);
    // Set after the copy, so a same-named request field cannot override it. The number only grows:
    // after making two buckets and deleting bucket-2, the next one is bucket-3.
    b.set_id("bucket-" + std::to_string(self->next_bucket_++));
    b.mutable_created_at()->set_seconds(std::time(nullptr));
    self->buckets_.push_back(b);
    return operation(*self, "Create", call, &b, reply);
  });
  cloud.SetHandler(service + "Update", [self, find, operation](const RecordedCall& call, Reply& reply) {
    auto req = RequestAs<st::UpdateBucketRequest>(call.request());
    std::lock_guard lock(self->mu_);
    st::Bucket* b = find(*self, req.name());
    if (b == nullptr) return NoBucket(req.name());
    // Only what the mask names changes; a path into a field replaces all of it.
    for (const std::string& path : req.update_mask().paths()) {
      // "a.b" gives "a"; without a dot find returns npos and substr takes the whole path.
      std::string field = path.substr(0, path.find('.'));
      // The name is the key that ties buckets_, stats_ and https_ together, so it may not change
      // here. Other fields must exist in both message types, since CopyField reads from one and
      // writes to the other.
      if (field == "name" || st::Bucket::descriptor()->FindFieldByName(field) == nullptr ||
          st::UpdateBucketRequest::descriptor()->FindFieldByName(field) == nullptr) {
        return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "unknown update mask path " + path);
      }
      CopyField(req, b, field);
    }
    // An empty mask arrives here with the bucket unchanged and still gets its operation.
    return operation(*self, "Update", call, b, reply);
  });
  cloud.SetHandler(service + "Delete", [self, operation](const RecordedCall& call, Reply& reply) {
    auto req = RequestAs<st::DeleteBucketRequest>(call.request());
    std::lock_guard lock(self->mu_);
    auto it = std::find_if(self->buckets_.begin(), self->buckets_.end(),
                           [&](const st::Bucket& b) { return b.name() == req.name(); });
    if (it == self->buckets_.end()) return NoBucket(req.name());
    self->buckets_.erase(it);
    // Both maps go by name, so entries left here would show up on a later bucket of the same name.
    self->stats_.erase(req.name());
    self->https_.erase(req.name());
    return operation(*self, "Delete", call, nullptr, reply);
  });
  cloud.SetHandler(service + "GetStats", [self, find](const RecordedCall& call, Reply& reply) {
    auto req = RequestAs<st::GetBucketStatsRequest>(call.request());
    std::lock_guard lock(self->mu_);
    const st::Bucket* b = find(*self, req.name());
    if (b == nullptr) return NoBucket(req.name());
    st::BucketStats stats;
    // A seed is the whole answer; nothing from the bucket is merged into it.
    if (auto it = self->stats_.find(req.name()); it != self->stats_.end()) {
      stats = it->second;
    } else {
      // Without a seed the update time repeats the creation time, since Update records no time of
      // its own.
      stats.set_name(b->name());
      if (!b->default_storage_class().empty()) {
        stats.mutable_default_storage_class()->set_value(b->default_storage_class());
      }
      if (b->has_anonymous_access_flags()) *stats.mutable_anonymous_access_flags() = b->anonymous_access_flags();
      *stats.mutable_created_at() = b->created_at();
      *stats.mutable_updated_at() = b->created_at();
    }
    reply.Add()->CopyFrom(stats);
    return grpc::Status::OK;
  });
  cloud.SetHandler(service + "GetHTTPSConfig", [self](const RecordedCall& call, Reply& reply) {
    auto req = RequestAs<st::GetBucketHTTPSConfigRequest>(call.request());
    std::lock_guard lock(self->mu_);
    // The bucket itself needs no check: SetHTTPSConfig stores an entry only for an existing
    // bucket, and Delete removes it.
    auto it = self->https_.find(req.name());
    if (it == self->https_.end()) return grpc::Status(grpc::StatusCode::NOT_FOUND, "no such https config");
    reply.Add()->CopyFrom(it->second);
    return grpc::Status::OK;
  });
  cloud.SetHandler(service + "SetHTTPSConfig", [self, find, operation](const RecordedCall& call, Reply& reply) {
    auto req = RequestAs<st::SetBucketHTTPSConfigRequest>(call.request());
    std::lock_guard lock(self->mu_);
    if (find(*self, req.name()) == nullptr) return NoBucket(req.name());
    st::HTTPSConfig config;
    config.set_name(req.name());
    if (req.has_certificate_manager()) {
      config.set_source_type(st::HTTPSConfig::SOURCE_TYPE_MANAGED_BY_CERTIFICATE_MANAGER);
      config.set_certificate_id(req.certificate_manager().certificate_id());
    } else if (req.has_self_managed()) {
      // The key came from the test: no output may show it.
      AddPrivateKey(req.self_managed().private_key_pem());
      AddSecret("bucket private key", req.self_managed().private_key_pem());
      // Only the source type is recorded for a self-managed certificate; the PEM text does not
      // enter the stored configuration or the operation's resource.
      config.set_source_type(st::HTTPSConfig::SOURCE_TYPE_SELF_MANAGED);
    } else {
      // Returning before the map is written leaves an earlier configuration in force.
      return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "no certificate source");
    }
    self->https_[req.name()] = config;
    return operation(*self, "SetHTTPSConfig", call, &config, reply);
  });
  cloud.SetHandler(service + "DeleteHTTPSConfig", [self, find, operation](const RecordedCall& call, Reply& reply) {
    auto req = RequestAs<st::DeleteBucketHTTPSConfigRequest>(call.request());
    std::lock_guard lock(self->mu_);
    if (find(*self, req.name()) == nullptr) return NoBucket(req.name());
    // Erasing a missing entry does nothing, so a second delete succeeds as well while the bucket
    // exists.
    self->https_.erase(req.name());
    return operation(*self, "DeleteHTTPSConfig", call, nullptr, reply);
  });
  return self;
}

// Replacing in place keeps the bucket's position in List. Unlike Create, this fills nothing in, so
// the id and creation time are the caller's.
void BucketHandlers::Put(const st::Bucket& bucket) {
  std::lock_guard lock(mu_);
  for (auto& b : buckets_) {
    if (b.name() == bucket.name()) {
      b = bucket;
      return;
    }
  }
  buckets_.push_back(bucket);
}

// Handlers already hold mu_, which is not recursive, so they search with the lambda in Install
// instead of this method. The result is a copy, and changing it leaves the stored bucket alone.
std::optional<st::Bucket> BucketHandlers::Find(const std::string& name) const {
  std::lock_guard lock(mu_);
  for (const auto& b : buckets_) {
    if (b.name() == name) return b;
  }
  return std::nullopt;
}

// The bucket need not exist yet: the seed waits under its name, and GetStats consults it only once
// the bucket is found.
void BucketHandlers::SetStats(const st::BucketStats& stats) {
  std::lock_guard lock(mu_);
  stats_[stats.name()] = stats;
}

// nullopt covers both an unknown bucket and one without a configuration.
std::optional<st::HTTPSConfig> BucketHandlers::HTTPS(const std::string& name) const {
  std::lock_guard lock(mu_);
  auto it = https_.find(name);
  if (it == https_.end()) return std::nullopt;
  return it->second;
}

}  // namespace tests::testcloud
