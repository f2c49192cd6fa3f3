/*
 * Answers the version, tag, tag-history, scaling-policy and runtime calls of the function service
 * from vectors in memory, while functions and finished operations live in the cloud's own store.
 * Install builds the state and registers one lambda per call; a lambda that needs the state holds
 * a shared pointer to it. A changing call checks its request, edits the vectors under mu_ and
 * answers with a done operation filed under the function. Tags are given to versions through
 * MoveTag, whether a version is created, put in directly or tagged later, so the tags and the
 * history records stay in step. List calls copy what they need under the lock and page it after
 * release.
 */
#include "tests/testcloud/function_handlers.h"

#include <google/protobuf/empty.pb.h>
#include <google/protobuf/util/time_util.h>

#include <algorithm>

#include "tests/testcloud/fields.h"
#include "tests/testcloud/handler_answers.h"

namespace tests::testcloud {

namespace fn = ::zarvok::cloud::serverless::functions::v1;
using google::protobuf::util::TimeUtil;

namespace {

constexpr char kService[] = "zarvok.cloud.serverless.functions.v1.FunctionService";
// Ends in a slash so that a bare method name can be appended to form the key for SetHandler;
// kService, without slashes, is the form the store's lookups and kept operations take.
constexpr char kPath[] = "/zarvok.cloud.serverless.functions.v1.FunctionService/";
constexpr char kLatest[] = "$latest";

grpc::Status NotFound(const std::string& what) { return {grpc::StatusCode::NOT_FOUND, what + " not found"}; }
grpc::Status Invalid(const std::string& why) { return {grpc::StatusCode::INVALID_ARGUMENT, why}; }

bool HasTag(const fn::Version& v, const std::string& tag) {
  return std::find(v.tags().begin(), v.tags().end(), tag) != v.tags().end();
}

// A tag the version does not carry leaves it unchanged, so MoveTag can call this on every version
// of a function without checking first.
void DropTag(fn::Version* v, const std::string& tag) {
  auto* tags = v->mutable_tags();
  tags->erase(std::remove(tags->begin(), tags->end(), tag), tags->end());
}

}  // namespace

const std::vector<std::string>& FunctionHandlers::Runtimes() {
  // Built once, on the first call, and alive until the program ends, so the returned reference
  // stays valid for callers.
  static const std::vector<std::string> runtimes = {"bash", "nodejs", "python"};
  return runtimes;
}

std::shared_ptr<FunctionHandlers> FunctionHandlers::Install(TestCloud& cloud) {
  // The constructor is private, which rules out make_shared. The shared pointer must own the
  // object before the Install methods below run, because their shared_from_this throws
  // std::bad_weak_ptr on an object nobody owns yet.
  std::shared_ptr<FunctionHandlers> state(new FunctionHandlers(cloud));
  state->InstallVersions();
  state->InstallTags();
  state->InstallScalingPolicies();
  cloud.SetHandler(std::string(kPath) + "ListRuntimes", [](const RecordedCall&, Reply& reply) {
    fn::ListRuntimesResponse out;
    for (const auto& r : Runtimes()) out.add_runtimes(r);
    reply.Add()->CopyFrom(out);
    return grpc::Status::OK;
  });
  return state;
}

std::vector<FunctionHandlers::Version> FunctionHandlers::Versions() const {
  // The copy is made under the lock, so the caller can read it while handlers go on changing the
  // original.
  std::lock_guard lock(mu_);
  return versions_;
}

std::vector<FunctionHandlers::TagRecord> FunctionHandlers::TagHistory() const {
  std::lock_guard lock(mu_);
  return history_;
}

bool FunctionHandlers::FunctionExists(const std::string& id) const { return cloud_.Find(kService, id) != nullptr; }

std::string FunctionHandlers::FolderOf(const std::string& function_id) const {
  auto function = cloud_.Find(kService, function_id);
  // A function the store does not hold yields an empty folder rather than an error.
  return function ? StringField(*function, "folder_id") : "";
}

// Needs mu_ held by the caller. The pointer goes into versions_, so it is good only until a
// version is added or erased; nullptr means no version has the id.
FunctionHandlers::Version* FunctionHandlers::FindVersion(const std::string& id) {
  for (auto& v : versions_) {
    if (v.id() == id) return &v;
  }
  return nullptr;
}

// Needs mu_ held. It matches by function and tag, not by version, and touches only records without
// an end time, so periods that ended earlier keep their original end.
void FunctionHandlers::CloseRecord(const std::string& function_id, const std::string& tag) {
  for (auto& r : history_) {
    if (r.function_id() == function_id && r.tag() == tag && !r.has_effective_to()) {
      *r.mutable_effective_to() = TimeUtil::GetCurrentTime();
    }
  }
}

// For example, with "$latest" on version-1, a new version-2 makes this strip the tag from
// version-1, end version-1's record, tag version-2 and append an open record for it. At most one
// version of a function therefore carries a given tag, and at most one record of that tag is open.
void FunctionHandlers::MoveTag(const std::string& function_id, const std::string& tag, Version* to) {
  // Setting a tag where it already is changes nothing, so the history gains no second record and
  // the open one keeps its start time.
  if (HasTag(*to, tag)) return;
  for (auto& v : versions_) {
    if (v.function_id() == function_id) DropTag(&v, tag);
  }
  // Must come before the new record is appended, or the new record would be closed at once along
  // with the old one.
  CloseRecord(function_id, tag);
  to->add_tags(tag);
  TagRecord record;
  record.set_function_id(function_id);
  record.set_function_version_id(to->id());
  record.set_tag(tag);
  *record.mutable_effective_from() = TimeUtil::GetCurrentTime();
  history_.push_back(std::move(record));
}

void FunctionHandlers::PutVersion(const Version& version) {
  std::lock_guard lock(mu_);
  versions_.push_back(version);
  Version* made = &versions_.back();
  // The copied tags have to go first: MoveTag returns early for a tag already present, which would
  // leave older versions tagged and the history without a record. The loop below reads the tags
  // from the argument, which still has them. The id is kept as given; next_ is not consulted.
  made->clear_tags();
  MoveTag(version.function_id(), kLatest, made);
  for (const auto& tag : version.tags()) MoveTag(version.function_id(), tag, made);
}

void FunctionHandlers::InstallVersions() {
  // The lambdas copy this pointer, so the state lives as long as they do, even if the caller of
  // Install drops its own.
  auto self = shared_from_this();
  cloud_.SetHandler(std::string(kPath) + "CreateVersion", [self](const RecordedCall& call, Reply& reply) {
    const auto req = RequestAs<fn::CreateFunctionVersionRequest>(call.request());
    // Asked of the store before mu_ is taken, since the function itself is not part of the state
    // this lock guards.
    if (!self->FunctionExists(req.function_id())) return NotFound("Function " + req.function_id());
    std::lock_guard lock(self->mu_);
    Version v;
    CopySameNamedFields(req, &v);
    switch (req.package_source_case()) {
      // Inline content is the one source whose size can be measured here, so its byte count
      // becomes the image size: 1,000 bytes give 1000. A package sets no size at this point, and a
      // version made from another takes over that version's size.
      case fn::CreateFunctionVersionRequest::kContent:
        v.set_image_size(static_cast<int64_t>(req.content().size()));
        break;
      case fn::CreateFunctionVersionRequest::kPackage:
        break;
      case fn::CreateFunctionVersionRequest::kVersionId: {
        const Version* from = self->FindVersion(req.version_id());
        if (from == nullptr) return NotFound("Version " + req.version_id());
        v.set_image_size(from->image_size());
        break;
      }
      default:
        return Invalid("one of package, content and version_id is required");
    }
    // Numbered only after the source has been checked, so a refused request uses up no id. The
    // counter is shared by all functions: if the first version goes to one function and the second
    // to another, they are version-1 and version-2.
    v.set_id("version-" + std::to_string(self->next_++));
    *v.mutable_created_at() = TimeUtil::GetCurrentTime();
    v.set_status(fn::Version::ACTIVE);
    self->versions_.push_back(std::move(v));
    // Taken after the push_back, which may have moved the vector's elements; MoveTag edits tags
    // but not the vector's length, so the pointer holds until the answer is built.
    Version* made = &self->versions_.back();
    self->MoveTag(req.function_id(), kLatest, made);
    // A tag repeated in the request, or "$latest" itself, is already on the version by then and is
    // skipped by MoveTag.
    for (const auto& tag : req.tag()) self->MoveTag(req.function_id(), tag, made);
    fn::CreateFunctionVersionMetadata metadata;
    metadata.set_function_version_id(made->id());
    return AnswerKeptOperation(self->cloud_, kService, req.function_id(), reply, metadata, *made);
  });
  cloud_.SetHandler(std::string(kPath) + "GetVersion", [self](const RecordedCall& call, Reply& reply) {
    const auto req = RequestAs<fn::GetFunctionVersionRequest>(call.request());
    std::lock_guard lock(self->mu_);
    const Version* v = self->FindVersion(req.function_version_id());
    if (v == nullptr) return NotFound("Version " + req.function_version_id());
    reply.Add()->CopyFrom(*v);
    return grpc::Status::OK;
  });
  cloud_.SetHandler(std::string(kPath) + "GetVersionByTag", [self](const RecordedCall& call, Reply& reply) {
    const auto req = RequestAs<fn::GetFunctionVersionByTagRequest>(call.request());
    // A request without a tag asks for the newest version's tag.
    const std::string tag = req.tag().empty() ? kLatest : req.tag();
    std::lock_guard lock(self->mu_);
    for (const auto& v : self->versions_) {
      if (v.function_id() == req.function_id() && HasTag(v, tag)) {
        reply.Add()->CopyFrom(v);
        return grpc::Status::OK;
      }
    }
    return NotFound("Version of function " + req.function_id() + " with tag " + tag);
  });
  cloud_.SetHandler(std::string(kPath) + "ListVersions", [self](const RecordedCall& call, Reply& reply) {
    const auto req = RequestAs<fn::ListFunctionsVersionsRequest>(call.request());
    std::vector<Version> all;
    {
      std::lock_guard lock(self->mu_);
      // Copying everything first lets FolderOf query the store for each version without mu_ being
      // held.
      all = self->versions_;
    }
    std::vector<Version> matched;
    for (const auto& v : all) {
      // A function id in the request takes precedence; otherwise the folder is looked up through
      // the function, so a version whose function has left the store matches no named folder.
      const bool in = req.has_function_id() ? v.function_id() == req.function_id()
                                            : self->FolderOf(v.function_id()) == req.folder_id();
      if (in) matched.push_back(v);
    }
    return AnswerPage(call.request(), matched, "versions", reply);
  });
  cloud_.SetHandler(std::string(kPath) + "DeleteVersion", [self](const RecordedCall& call, Reply& reply) {
    const auto req = RequestAs<fn::DeleteFunctionVersionRequest>(call.request());
    std::lock_guard lock(self->mu_);
    auto it = std::find_if(self->versions_.begin(), self->versions_.end(),
                           [&](const Version& v) { return v.id() == req.function_version_id(); });
    if (it == self->versions_.end()) return NotFound("Version " + req.function_version_id());
    // Copied out because erase destroys the version, and the answer below still needs its
    // function.
    const std::string function_id = it->function_id();
    // Ends the history of the tags the version carried; they are not passed on to another version.
    for (const auto& tag : it->tags()) self->CloseRecord(function_id, tag);
    self->versions_.erase(it);
    fn::DeleteFunctionVersionMetadata metadata;
    metadata.set_function_version_id(req.function_version_id());
    return AnswerKeptOperation(self->cloud_, kService, function_id, reply, metadata, google::protobuf::Empty());
  });
}

void FunctionHandlers::InstallTags() {
  auto self = shared_from_this();
  // "$latest" follows the newest version by itself: no one sets or removes it.
  cloud_.SetHandler(std::string(kPath) + "SetTag", [self](const RecordedCall& call, Reply& reply) {
    const auto req = RequestAs<fn::SetFunctionTagRequest>(call.request());
    if (req.tag().empty() || req.tag() == kLatest) return Invalid("tag " + req.tag() + " cannot be set");
    std::lock_guard lock(self->mu_);
    Version* v = self->FindVersion(req.function_version_id());
    if (v == nullptr) return NotFound("Version " + req.function_version_id());
    // The function is taken from the version found, as the request is looked up by version id
    // alone. The pointer stays usable afterwards because MoveTag does not resize versions_.
    self->MoveTag(v->function_id(), req.tag(), v);
    fn::SetFunctionTagMetadata metadata;
    metadata.set_function_version_id(v->id());
    return AnswerKeptOperation(self->cloud_, kService, v->function_id(), reply, metadata, *v);
  });
  cloud_.SetHandler(std::string(kPath) + "RemoveTag", [self](const RecordedCall& call, Reply& reply) {
    const auto req = RequestAs<fn::RemoveFunctionTagRequest>(call.request());
    if (req.tag() == kLatest) return Invalid("tag " + req.tag() + " cannot be removed");
    std::lock_guard lock(self->mu_);
    Version* v = self->FindVersion(req.function_version_id());
    if (v == nullptr) return NotFound("Version " + req.function_version_id());
    // This check also protects the history. CloseRecord ignores the version, so if the tag sat on
    // version-3 and the request named version-2, going on would end version-3's record.
    if (!HasTag(*v, req.tag())) return NotFound("Tag " + req.tag() + " of version " + v->id());
    DropTag(v, req.tag());
    self->CloseRecord(v->function_id(), req.tag());
    fn::RemoveFunctionTagMetadata metadata;
    metadata.set_function_version_id(v->id());
    return AnswerKeptOperation(self->cloud_, kService, v->function_id(), reply, metadata, *v);
  });
  cloud_.SetHandler(std::string(kPath) + "ListTagHistory", [self](const RecordedCall& call, Reply& reply) {
    const auto req = RequestAs<fn::ListFunctionTagHistoryRequest>(call.request());
    std::vector<TagRecord> matched;
    {
      std::lock_guard lock(self->mu_);
      for (const auto& r : self->history_) {
        // An empty tag in the request selects the records of all the function's tags.
        if (r.function_id() == req.function_id() && (req.tag().empty() || r.tag() == req.tag())) matched.push_back(r);
      }
    }
    // The field name is looked up in the response's descriptor at run time; a name that does not
    // match makes AnswerPage return INTERNAL rather than fail the build.
    return AnswerPage(call.request(), matched, "function_tag_history_record", reply);
  });
}

void FunctionHandlers::InstallScalingPolicies() {
  auto self = shared_from_this();
  cloud_.SetHandler(std::string(kPath) + "SetScalingPolicy", [self](const RecordedCall& call, Reply& reply) {
    const auto req = RequestAs<fn::SetScalingPolicyRequest>(call.request());
    if (!self->FunctionExists(req.function_id())) return NotFound("Function " + req.function_id());
    std::lock_guard lock(self->mu_);
    // A policy is identified by function and tag together, so a second call for the same pair
    // updates the existing entry instead of adding one.
    auto it = std::find_if(self->policies_.begin(), self->policies_.end(), [&](const fn::ScalingPolicy& p) {
      return p.function_id() == req.function_id() && p.tag() == req.tag();
    });
    if (it == self->policies_.end()) {
      fn::ScalingPolicy made;
      *made.mutable_created_at() = TimeUtil::GetCurrentTime();
      // The iterator from insert replaces the old one, which growth of the vector may have
      // invalidated; the lines below write through it in both cases.
      it = self->policies_.insert(self->policies_.end(), std::move(made));
    }
    // Runs for new and existing policies alike, so created_at is stamped once, while modified_at
    // is renewed on every call.
    CopySameNamedFields(req, &*it);
    *it->mutable_modified_at() = TimeUtil::GetCurrentTime();
    fn::SetScalingPolicyMetadata metadata;
    metadata.set_function_id(req.function_id());
    return AnswerKeptOperation(self->cloud_, kService, req.function_id(), reply, metadata, *it);
  });
  cloud_.SetHandler(std::string(kPath) + "RemoveScalingPolicy", [self](const RecordedCall& call, Reply& reply) {
    const auto req = RequestAs<fn::RemoveScalingPolicyRequest>(call.request());
    std::lock_guard lock(self->mu_);
    auto it = std::find_if(self->policies_.begin(), self->policies_.end(), [&](const fn::ScalingPolicy& p) {
      return p.function_id() == req.function_id() && p.tag() == req.tag();
    });
    // The function itself is not looked up: an unknown one simply has no policy and ends here.
    if (it == self->policies_.end()) return NotFound("Scaling policy of tag " + req.tag());
    self->policies_.erase(it);
    fn::RemoveScalingPolicyMetadata metadata;
    metadata.set_function_id(req.function_id());
    return AnswerKeptOperation(self->cloud_, kService, req.function_id(), reply, metadata, google::protobuf::Empty());
  });
  cloud_.SetHandler(std::string(kPath) + "ListScalingPolicies", [self](const RecordedCall& call, Reply& reply) {
    const auto req = RequestAs<fn::ListScalingPoliciesRequest>(call.request());
    std::vector<fn::ScalingPolicy> matched;
    {
      std::lock_guard lock(self->mu_);
      for (const auto& p : self->policies_) {
        if (p.function_id() == req.function_id()) matched.push_back(p);
      }
    }
    // Works on copies, in the order the policies were first set, so the lock is already released
    // while the page is filled.
    return AnswerPage(call.request(), matched, "scaling_policies", reply);
  });
}

}  // namespace tests::testcloud
