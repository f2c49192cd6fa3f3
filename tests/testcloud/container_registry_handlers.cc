/*
 * Answers container registry calls that need more than a plain lookup by id: IP permissions,
 * lookups by name, filtered lists, scans and lifecycle dry runs. Registries, repositories, images
 * and policies live in the cloud's store and are copied out on each call, while permissions,
 * vulnerabilities, scans and dry runs live in the shared state under mu_. Install binds handlers
 * that each hold that state. Tests seed the resources first; a scan or dry run then records a
 * result that later Get and List calls read. Helpers that lock mu_ themselves, such as NextId,
 * must be called without it.
 */
#include "tests/testcloud/container_registry_handlers.h"

#include <algorithm>
#include <ctime>
#include <optional>

#include <re2/re2.h>

#include "tests/testcloud/fields.h"
#include "tests/testcloud/handler_answers.h"
#include "tests/testcloud/handler_sets.h"
#include "tests/testcloud/operations.h"
#include "zarvok/cloud/containerregistry/v1/image_service.pb.h"
#include "zarvok/cloud/containerregistry/v1/registry_service.pb.h"
#include "zarvok/cloud/containerregistry/v1/repository_service.pb.h"
#include "zarvok/cloud/containerregistry/v1/scanner_service.pb.h"
#include "zarvok/cloud/operation/operation.pb.h"

namespace tests::testcloud {

namespace gp = google::protobuf;
namespace cr = zarvok::cloud::containerregistry::v1;

namespace {

// Ends with a dot so that a service name can be appended directly, both for store keys and for
// method paths.
constexpr char kPackage[] = "zarvok.cloud.containerregistry.v1.";

// For "ImageService" and "List" this gives "/zarvok.cloud.containerregistry.v1.ImageService/List",
// the gRPC form of a full method name. Store keys are the same service name without the slashes
// and the method.
std::string Path(const std::string& service, const std::string& method) {
  return "/" + std::string(kPackage) + service + "/" + method;
}

// Typed copies of what one service of the package keeps.
template <typename M>
std::vector<M> StoredAs(const TestCloud& cloud, const std::string& service) {
  std::vector<M> out;
  // The messages stored for the service must be of type M, as CopyFrom needs equal types. The
  // result is a separate copy: changing it does not touch the store, and a new resource has to go
  // through Put.
  for (const auto& r : cloud.Stored(kPackage + service)) {
    M m;
    m.CopyFrom(*r);
    out.push_back(std::move(m));
  }
  return out;
}

// The pointer points into `list`, so the caller must keep the vector in a local while it uses the
// result. Passing a temporary works only for a null check within the same expression, as the
// registry and image existence checks do.
template <typename M>
const M* ById(const std::vector<M>& list, const std::string& id) {
  for (const M& m : list) {
    if (m.id() == id) return &m;
  }
  return nullptr;
}

grpc::Status NotFound(const std::string& type, const std::string& id) {
  return {grpc::StatusCode::NOT_FOUND, type + " " + id + " not found"};
}

// The registry of a repository or image name: what stands before the first "/".
std::string RegistryOf(const std::string& name) { return name.substr(0, name.find('/')); }

// Whether a repository or image name lies in the registry and folder a list
// request asks for (each only when given), and matches its filter.
class NameScope {
 public:
  // Resolves the folder to its registries once, up front, because a repository or image name
  // carries a registry id but no folder. The set is a snapshot, so a scope serves a single
  // request.
  NameScope(const TestCloud& cloud, const gp::Message& request) {
    registry_id_ = StringField(request, "registry_id");
    folder_id_ = StringField(request, "folder_id");
    if (!folder_id_.empty()) {
      for (const auto& r : StoredAs<cr::Registry>(cloud, "RegistryService")) {
        if (r.folder_id() == folder_id_) folder_registries_.push_back(r.id());
      }
    }
    valid_filter_ = ParseFilter(StringField(request, "filter"), &filter_field_, &filter_value_);
  }

  // Must be asked before Holds: a constructor cannot return a status, so a filter that failed to
  // parse is only remembered there.
  grpc::Status FilterStatus() const {
    return valid_filter_ ? grpc::Status::OK : grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "unsupported filter");
  }

  bool Holds(const gp::Message& m) const {
    // A name without a slash counts as the registry itself: both "reg-1/app/web" and "reg-1" give
    // "reg-1".
    const std::string registry = RegistryOf(StringField(m, "name"));
    if (!registry_id_.empty() && registry != registry_id_) return false;
    // A folder that has no registries leaves the list empty, and then no name is held. That
    // differs from an empty folder_id, which puts no limit on the folder.
    if (!folder_id_.empty() &&
        std::find(folder_registries_.begin(), folder_registries_.end(), registry) == folder_registries_.end()) {
      return false;
    }
    // An empty filter field means there is no condition; otherwise the named field must equal the
    // value exactly.
    return filter_field_.empty() || StringField(m, filter_field_) == filter_value_;
  }

 private:
  std::string registry_id_, folder_id_, filter_field_, filter_value_;
  std::vector<std::string> folder_registries_;
  bool valid_filter_ = true;
};

// The address alone does not identify a permission. The same ip with two different actions makes
// two entries, and removing one leaves the other.
bool SamePermission(const cr::IpPermission& a, const cr::IpPermission& b) {
  return a.action() == b.action() && a.ip() == b.ip();
}

// Whether a rule of the policy picks the image: an untagged rule picks an
// image without tags, a tag expression an image with a tag it matches whole.
bool Picks(const cr::LifecyclePolicy& policy, const cr::Image& image) {
  // The rules are alternatives: the first one that fits decides, and a policy without rules picks
  // nothing.
  for (const cr::LifecycleRule& rule : policy.rules()) {
    if (rule.untagged() && image.tags().empty()) return true;
    if (rule.tag_regexp().empty()) continue;
    RE2::Options options;
    // A tag expression comes from the request data and may be malformed. Logging is off so that it
    // does not write to the error log; the ok() check below then makes it match no tag.
    options.set_log_errors(false);
    RE2 re(rule.tag_regexp(), options);
    for (const std::string& tag : image.tags()) {
      // FullMatch wants the whole tag: "v1" does not pick the tag "v1.2", while "v1.*" does. One
      // matching tag is enough, whatever other tags the image has.
      if (re.ok() && RE2::FullMatch(tag, re)) return true;
    }
  }
  return false;
}

}  // namespace

std::shared_ptr<ContainerRegistryHandlers> ContainerRegistryHandlers::Install(TestCloud& cloud) {
  // A cloud carries one of each set from its start.
  if (auto kept = cloud.Handlers().container_registry) return kept;
  // The handlers capture this pointer by value, so the state lives as long as any of them is
  // installed, even if the test drops its own copy.
  std::shared_ptr<ContainerRegistryHandlers> self(new ContainerRegistryHandlers(cloud));
  InstallRegistries(self);
  InstallRepositoriesAndImages(self);
  InstallScanner(self);
  InstallLifecyclePolicies(self);
  return self;
}

// One counter serves all prefixes, so numbers are unique across them but not consecutive within
// one: with the counter at 4, an Upsert of a new repository takes "repository-4" and then
// "registry-op-5". It locks mu_, so callers must not already hold it.
std::string ContainerRegistryHandlers::NextId(const std::string& prefix) {
  std::lock_guard lock(mu_);
  return prefix + std::to_string(next_++);
}

void ContainerRegistryHandlers::InstallRegistries(const std::shared_ptr<ContainerRegistryHandlers>& self) {
  TestCloud& cloud = self->cloud_;
  // The registry must exist; `change` edits its permissions under the lock.
  auto permissions = [self](const char* method, auto change) {
    // Gives the permission methods their common frame: check the registry, run `change` on its
    // list under the lock, then answer. A change that fails returns its status before any
    // operation is written.
    return [self, method, change](const RecordedCall& call, Reply& reply) -> grpc::Status {
      const std::string id = StringField(call.request(), "registry_id");
      if (ById(StoredAs<cr::Registry>(self->cloud_, "RegistryService"), id) == nullptr) {
        return NotFound("Registry", id);
      }
      {
        // The lock ends with this block because NextId below takes it again. Indexing the map
        // creates an empty list for a registry that has none yet, so listing it answers no
        // permissions rather than an error.
        std::lock_guard lock(self->mu_);
        if (grpc::Status st = change(call.request(), self->permissions_[id], reply); !st.ok()) return st;
      }
      // The list method has already added its own response in `change`; the others answer with an
      // operation, which carries no result message here.
      if (std::string(method) != "ListIpPermission") {
        FillHandlerOperation(Path("RegistryService", method), call.request(), nullptr, self->NextId("registry-op-"),
                             reply.Add());
      }
      return grpc::Status::OK;
    };
  };
  cloud.SetHandler(Path("RegistryService", "ListIpPermission"),
                    permissions("ListIpPermission", [](const gp::Message&, std::vector<cr::IpPermission>& kept,
                                                       Reply& reply) {
                      cr::ListIpPermissionsResponse out;
                      for (const auto& p : kept) *out.add_permissions() = p;
                      reply.Add()->CopyFrom(out);
                      return grpc::Status::OK;
                    }));
  cloud.SetHandler(Path("RegistryService", "SetIpPermission"),
                    permissions("SetIpPermission",
                                [](const gp::Message& request, std::vector<cr::IpPermission>& kept, Reply&) {
                                  auto req = RequestAs<cr::SetIpPermissionRequest>(request);
                                  // Replaces the whole list, so an empty request clears the
                                  // registry's permissions.
                                  kept.assign(req.ip_permission().begin(), req.ip_permission().end());
                                  return grpc::Status::OK;
                                }));
  cloud.SetHandler(
      Path("RegistryService", "UpdateIpPermission"),
      permissions("UpdateIpPermission", [](const gp::Message& request, std::vector<cr::IpPermission>& kept, Reply&) {
        auto req = RequestAs<cr::UpdateIpPermissionRequest>(request);
        // The deltas are applied in order to a copy, which replaces the kept list only after all
        // of them succeeded. With A kept and the deltas "add B" and then one of an unknown action,
        // the call fails and the list is still just A.
        std::vector<cr::IpPermission> next = kept;
        for (const auto& delta : req.ip_permission_deltas()) {
          auto same = [&](const cr::IpPermission& p) { return SamePermission(p, delta.ip_permission()); };
          if (delta.action() == cr::ADD) {
            // Adding a permission that is already there changes nothing, so repeating an update
            // does not pile up duplicates. Removing an absent one is not an error either.
            if (std::none_of(next.begin(), next.end(), same)) next.push_back(delta.ip_permission());
          } else if (delta.action() == cr::REMOVE) {
            next.erase(std::remove_if(next.begin(), next.end(), same), next.end());
          } else {
            return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "unknown IP permission action");
          }
        }
        kept = std::move(next);
        return grpc::Status::OK;
      }));
}

void ContainerRegistryHandlers::InstallRepositoriesAndImages(const std::shared_ptr<ContainerRegistryHandlers>& self) {
  TestCloud& cloud = self->cloud_;
  cloud.SetHandler(Path("RepositoryService", "GetByName"), [self](const RecordedCall& call, Reply& reply) {
    const std::string name = StringField(call.request(), "repository_name");
    for (const auto& r : StoredAs<cr::Repository>(self->cloud_, "RepositoryService")) {
      if (r.name() == name) {
        reply.Add()->CopyFrom(r);
        return grpc::Status::OK;
      }
    }
    return NotFound("Repository", name);
  });
  cloud.SetHandler(Path("RepositoryService", "Upsert"), [self](const RecordedCall& call, Reply& reply) {
    auto req = RequestAs<cr::UpsertRepositoryRequest>(call.request());
    std::optional<cr::Repository> found;
    for (auto& r : StoredAs<cr::Repository>(self->cloud_, "RepositoryService")) {
      if (r.name() == req.name()) found = r;
    }
    // Upsert by name: a known name answers the stored repository with its old id, and an unknown
    // one gets a new id. Calling it twice in a row thus gives the same repository.
    if (!found) {
      found.emplace();
      found->set_name(req.name());
      found->set_id(self->NextId("repository-"));
      // The store receives its own copy, as `found` is still needed for the operation's result
      // below.
      self->cloud_.Put(std::string(kPackage) + "RepositoryService", std::make_unique<cr::Repository>(*found));
    }
    FillHandlerOperation(Path("RepositoryService", "Upsert"), req, &*found, self->NextId("registry-op-"), reply.Add());
    return grpc::Status::OK;
  });
  cloud.SetHandler(Path("RepositoryService", "List"), [self](const RecordedCall& call, Reply& reply) {
    NameScope scope(self->cloud_, call.request());
    // A filter that cannot be parsed is refused before the store is searched, so the caller gets
    // INVALID_ARGUMENT instead of an unfiltered page.
    if (grpc::Status st = scope.FilterStatus(); !st.ok()) return st;
    std::vector<cr::Repository> matched;
    for (auto& r : StoredAs<cr::Repository>(self->cloud_, "RepositoryService")) {
      if (scope.Holds(r)) matched.push_back(std::move(r));
    }
    return AnswerPage(call.request(), matched, "repositories", reply);
  });
  cloud.SetHandler(Path("ImageService", "List"), [self](const RecordedCall& call, Reply& reply) {
    auto req = RequestAs<cr::ListImagesRequest>(call.request());
    NameScope scope(self->cloud_, req);
    if (grpc::Status st = scope.FilterStatus(); !st.ok()) return st;
    std::vector<cr::Image> matched;
    for (auto& image : StoredAs<cr::Image>(self->cloud_, "ImageService")) {
      // An image's name is the name of its repository, so repository_name is compared whole:
      // "reg-1/app" does not take in images of "reg-1/app/web". It narrows the registry, folder
      // and filter conditions and does not replace them.
      if (scope.Holds(image) && (req.repository_name().empty() || image.name() == req.repository_name())) {
        matched.push_back(std::move(image));
      }
    }
    return AnswerPage(req, matched, "images", reply);
  });
}

void ContainerRegistryHandlers::InstallScanner(const std::shared_ptr<ContainerRegistryHandlers>& self) {
  TestCloud& cloud = self->cloud_;
  cloud.SetHandler(Path("ScannerService", "Scan"), [self](const RecordedCall& call, Reply& reply) {
    auto req = RequestAs<cr::ScanRequest>(call.request());
    if (ById(StoredAs<cr::Image>(self->cloud_, "ImageService"), req.image_id()) == nullptr) {
      return NotFound("Image", req.image_id());
    }
    // Drawn before the block below, since NextId locks mu_ as well.
    const std::string op = self->NextId("registry-op-");
    Scan scan;
    {
      std::lock_guard lock(self->mu_);
      // Copies the findings seeded so far, so a later SeedVulnerabilities affects the next scan
      // but not this one. An image without seeded findings gets a READY scan with empty
      // statistics.
      scan.found = self->vulnerabilities_[req.image_id()];
      // Ids count from the scans kept: with two in the list, the next is "scan-3". Entries are not
      // removed here, so an id does not come up twice.
      scan.result.set_id("scan-" + std::to_string(self->scans_.size() + 1));
      scan.result.set_image_id(req.image_id());
      // The clock offset grows with each use, so two scans within the same second still get
      // different, rising times. The times may therefore run a little ahead of the real clock.
      scan.result.mutable_scanned_at()->set_seconds(std::time(nullptr) + self->clock_++);
      scan.result.set_status(cr::ScanResult::READY);
      cr::VulnerabilityStats* stats = scan.result.mutable_vulnerabilities();
      // Counts each finding under its severity; for two HIGH findings and one with an unspecified
      // severity the result is high 2 and undefined 1.
      for (const auto& v : scan.found) {
        switch (v.severity()) {
          case cr::Vulnerability::CRITICAL: stats->set_critical(stats->critical() + 1); break;
          case cr::Vulnerability::HIGH: stats->set_high(stats->high() + 1); break;
          case cr::Vulnerability::MEDIUM: stats->set_medium(stats->medium() + 1); break;
          case cr::Vulnerability::LOW: stats->set_low(stats->low() + 1); break;
          case cr::Vulnerability::NEGLIGIBLE: stats->set_negligible(stats->negligible() + 1); break;
          default: stats->set_undefined(stats->undefined() + 1); break;
        }
      }
      self->scans_.push_back(scan);
    }
    FillHandlerOperation(Path("ScannerService", "Scan"), req, &scan.result, op, reply.Add());
    return grpc::Status::OK;
  });
  // The scan result a request names: by its id, or the last one of an image.
  auto one = [self](bool last) {
    return [self, last](const RecordedCall& call, Reply& reply) {
      const std::string id = StringField(call.request(), last ? "image_id" : "scan_result_id");
      std::lock_guard lock(self->mu_);
      // Walks from the newest scan back, so the first hit for an image is its last scan. For a
      // lookup by scan id the direction makes no difference, since ids are unique.
      for (auto it = self->scans_.rbegin(); it != self->scans_.rend(); ++it) {
        if ((last ? it->result.image_id() : it->result.id()) == id) {
          reply.Add()->CopyFrom(it->result);
          return grpc::Status::OK;
        }
      }
      return last ? grpc::Status(grpc::StatusCode::NOT_FOUND, "no scan result of image " + id)
                  : NotFound("ScanResult", id);
    };
  };
  cloud.SetHandler(Path("ScannerService", "Get"), one(false));
  cloud.SetHandler(Path("ScannerService", "GetLast"), one(true));
  cloud.SetHandler(Path("ScannerService", "List"), [self](const RecordedCall& call, Reply& reply) {
    auto req = RequestAs<cr::ListScanResultsRequest>(call.request());
    // Both ways of asking come down to a list of image ids, against which the kept scans are then
    // matched.
    std::vector<std::string> images;
    if (req.id_case() == cr::ListScanResultsRequest::kImageId) {
      images.push_back(req.image_id());
    } else if (req.id_case() == cr::ListScanResultsRequest::kRepositoryId) {
      const auto repositories = StoredAs<cr::Repository>(self->cloud_, "RepositoryService");
      const cr::Repository* repository = ById(repositories, req.repository_id());
      if (repository == nullptr) return NotFound("Repository", req.repository_id());
      for (const auto& image : StoredAs<cr::Image>(self->cloud_, "ImageService")) {
        // Repository and image are linked by name, not by id. A repository that exists but has no
        // images gives an empty page, while an unknown one is NOT_FOUND.
        if (image.name() == repository->name()) images.push_back(image.id());
      }
    } else {
      return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "an image or a repository is required");
    }
    std::vector<cr::ScanResult> matched;
    {
      // The store is read before this block, and the page is built after it from copies, so the
      // lock covers just the walk over the scans.
      std::lock_guard lock(self->mu_);
      for (const Scan& s : self->scans_) {
        if (std::find(images.begin(), images.end(), s.result.image_id()) != images.end()) matched.push_back(s.result);
      }
    }
    return AnswerPage(req, matched, "scan_results", reply);
  });
  cloud.SetHandler(Path("ScannerService", "ListVulnerabilities"), [self](const RecordedCall& call, Reply& reply) {
    const std::string id = StringField(call.request(), "scan_result_id");
    std::vector<cr::Vulnerability> found;
    {
      std::lock_guard lock(self->mu_);
      auto it = std::find_if(self->scans_.begin(), self->scans_.end(), [&](const Scan& s) { return s.result.id() == id; });
      if (it == self->scans_.end()) return NotFound("ScanResult", id);
      // The findings are those the scan recorded, not the ones now seeded for the image, so they
      // agree with the statistics in its result.
      found = it->found;
    }
    return AnswerPage(call.request(), found, "vulnerabilities", reply);
  });
}

void ContainerRegistryHandlers::InstallLifecyclePolicies(const std::shared_ptr<ContainerRegistryHandlers>& self) {
  TestCloud& cloud = self->cloud_;
  cloud.SetHandler(Path("LifecyclePolicyService", "List"), [self](const RecordedCall& call, Reply& reply) {
    auto req = RequestAs<cr::ListLifecyclePoliciesRequest>(call.request());
    if (req.id_case() == cr::ListLifecyclePoliciesRequest::ID_NOT_SET) {
      return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "a registry or a repository is required");
    }
    std::string filter_field, filter_value;
    if (!ParseFilter(req.filter(), &filter_field, &filter_value)) {
      return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "unsupported filter " + req.filter());
    }
    // Kept in a local because ById returns pointers into it for the policies checked in the loop.
    const auto repositories = StoredAs<cr::Repository>(self->cloud_, "RepositoryService");
    std::vector<cr::LifecyclePolicy> matched;
    for (auto& p : StoredAs<cr::LifecyclePolicy>(self->cloud_, "LifecyclePolicyService")) {
      bool in = req.has_repository_id() ? p.repository_id() == req.repository_id() : false;
      if (req.has_registry_id()) {
        // A policy names only its repository, so its registry is found through the repository's
        // name: for "reg-1/app" that is "reg-1". A policy whose repository is not stored belongs
        // to no registry and is left out.
        const cr::Repository* repository = ById(repositories, p.repository_id());
        in = repository != nullptr && RegistryOf(repository->name()) == req.registry_id();
      }
      if (in && (filter_field.empty() || StringField(p, filter_field) == filter_value)) matched.push_back(std::move(p));
    }
    return AnswerPage(req, matched, "lifecycle_policies", reply);
  });
  cloud.SetHandler(Path("LifecyclePolicyService", "DryRun"), [self](const RecordedCall& call, Reply& reply) {
    auto req = RequestAs<cr::DryRunLifecyclePolicyRequest>(call.request());
    const auto policies = StoredAs<cr::LifecyclePolicy>(self->cloud_, "LifecyclePolicyService");
    const cr::LifecyclePolicy* policy = ById(policies, req.lifecycle_policy_id());
    if (policy == nullptr) return NotFound("LifecyclePolicy", req.lifecycle_policy_id());
    const auto repositories = StoredAs<cr::Repository>(self->cloud_, "RepositoryService");
    const cr::Repository* repository = ById(repositories, policy->repository_id());
    DryRun run;
    for (const auto& image : StoredAs<cr::Image>(self->cloud_, "ImageService")) {
      // A policy whose repository is not stored still gives a dry run, with no images affected.
      if (repository != nullptr && image.name() == repository->name() && Picks(*policy, image)) {
        // Keeps full copies of the images, so the affected list read later shows them as they were
        // at the time of the run, even if the store has changed since.
        run.affected.push_back(image);
      }
    }
    const std::string op = self->NextId("registry-op-");
    {
      std::lock_guard lock(self->mu_);
      run.result.set_dry_run_lifecycle_policy_result_id("dry-run-" + std::to_string(self->dry_runs_.size() + 1));
      run.result.set_lifecycle_policy_id(policy->id());
      run.result.mutable_run_at()->set_seconds(std::time(nullptr) + self->clock_++);
      run.result.set_affected_images_count(static_cast<int64_t>(run.affected.size()));
      self->dry_runs_.push_back(run);
    }
    // The pointer is kept because the metadata is replaced after FillHandlerOperation has run;
    // packing it earlier would not be sure to last.
    auto* out = static_cast<zarvok::cloud::operation::Operation*>(reply.Add());
    FillHandlerOperation(Path("LifecyclePolicyService", "DryRun"), req, &run.result, op, out);
    // The result's id is not named "id", so the metadata gets it here.
    cr::DryRunLifecyclePolicyMetadata metadata;
    metadata.set_dry_run_lifecycle_policy_result_id(run.result.dry_run_lifecycle_policy_result_id());
    metadata.set_lifecycle_policy_id(policy->id());
    out->mutable_metadata()->PackFrom(metadata);
    return grpc::Status::OK;
  });
  // The dry run a request names; null when there is none. mu_ is held.
  auto find = [self](const std::string& id) -> const DryRun* {
    // Returns a pointer into the kept runs, so callers hold the lock until they have copied what
    // they need.
    for (const DryRun& run : self->dry_runs_) {
      if (run.result.dry_run_lifecycle_policy_result_id() == id) return &run;
    }
    return nullptr;
  };
  cloud.SetHandler(Path("LifecyclePolicyService", "GetDryRunResult"), [self, find](const RecordedCall& call, Reply& reply) {
    const std::string id = StringField(call.request(), "dry_run_lifecycle_policy_result_id");
    std::lock_guard lock(self->mu_);
    const DryRun* run = find(id);
    if (run == nullptr) return NotFound("DryRunLifecyclePolicyResult", id);
    reply.Add()->CopyFrom(run->result);
    return grpc::Status::OK;
  });
  cloud.SetHandler(Path("LifecyclePolicyService", "ListDryRunResults"), [self](const RecordedCall& call, Reply& reply) {
    // The policy itself is not looked up: an id with no runs, known or not, gives an empty page.
    const std::string policy = StringField(call.request(), "lifecycle_policy_id");
    std::vector<cr::DryRunLifecyclePolicyResult> matched;
    {
      std::lock_guard lock(self->mu_);
      for (const DryRun& run : self->dry_runs_) {
        if (run.result.lifecycle_policy_id() == policy) matched.push_back(run.result);
      }
    }
    return AnswerPage(call.request(), matched, "dry_run_lifecycle_policy_results", reply);
  });
  cloud.SetHandler(Path("LifecyclePolicyService", "ListDryRunResultAffectedImages"),
                    [self, find](const RecordedCall& call, Reply& reply) {
                      const std::string id = StringField(call.request(), "dry_run_lifecycle_policy_result_id");
                      std::vector<cr::Image> affected;
                      {
                        std::lock_guard lock(self->mu_);
                        const DryRun* run = find(id);
                        if (run == nullptr) return NotFound("DryRunLifecyclePolicyResult", id);
                        // Copied under the lock, because `run` must not be used once the block
                        // ends and the page is built after it.
                        affected = run->affected;
                      }
                      return AnswerPage(call.request(), affected, "affected_images", reply);
                    });
}

cr::Registry ContainerRegistryHandlers::SeedRegistry(const std::string& id, const std::string& name,
                                                     const std::string& folder_id) {
  cr::Registry r;
  r.set_id(id);
  r.set_name(name);
  r.set_folder_id(folder_id);
  r.set_status(cr::Registry::ACTIVE);
  r.mutable_created_at()->set_seconds(std::time(nullptr));
  cloud_.Put(std::string(kPackage) + "RegistryService", std::make_unique<cr::Registry>(r));
  return r;
}

// The name should start with the registry's id and a slash, such as "reg-1/app", since that prefix
// is what ties a repository to its registry in the lists and policies.
cr::Repository ContainerRegistryHandlers::SeedRepository(const std::string& id, const std::string& name) {
  cr::Repository r;
  r.set_id(id);
  r.set_name(name);
  cloud_.Put(std::string(kPackage) + "RepositoryService", std::make_unique<cr::Repository>(r));
  return r;
}

// The image joins its repository through the name, which must equal the repository's exactly. The
// digests are built from the id and are not real hashes: "img-1" gets "sha256:img-1" and the
// config "sha256:img-1-config".
cr::Image ContainerRegistryHandlers::SeedImage(const std::string& id, const std::string& repository_name,
                                               std::vector<std::string> tags) {
  cr::Image image;
  image.set_id(id);
  image.set_name(repository_name);
  image.set_digest("sha256:" + id);
  image.set_compressed_size(1024);
  image.mutable_config()->set_id(id + "-config");
  image.mutable_config()->set_digest("sha256:" + id + "-config");
  image.mutable_config()->set_size(512);
  for (auto& tag : tags) image.add_tags(std::move(tag));
  {
    std::lock_guard lock(mu_);
    // Shares the rising offset with scans and dry runs, so images seeded within one second still
    // have distinct times in seeding order.
    image.mutable_created_at()->set_seconds(std::time(nullptr) + clock_++);
  }
  cloud_.Put(std::string(kPackage) + "ImageService", std::make_unique<cr::Image>(image));
  return image;
}

void ContainerRegistryHandlers::SeedVulnerabilities(const std::string& image_id, std::vector<cr::Vulnerability> found) {
  std::lock_guard lock(mu_);
  // Replaces earlier findings for the image; an empty vector clears them. The image need not be
  // stored yet, as only Scan checks for it.
  vulnerabilities_[image_id] = std::move(found);
}

std::vector<cr::IpPermission> ContainerRegistryHandlers::IpPermissions(const std::string& registry_id) const {
  std::lock_guard lock(mu_);
  // Uses find rather than indexing, which would insert an entry and is not possible in a const
  // method. A registry without permissions and an unknown one both give an empty list.
  auto it = permissions_.find(registry_id);
  return it == permissions_.end() ? std::vector<cr::IpPermission>{} : it->second;
}

}  // namespace tests::testcloud
