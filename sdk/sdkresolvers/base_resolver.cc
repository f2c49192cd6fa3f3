/*
 * Keeps the outcome of turning a name into an id and holds the steps that resolvers share. Options
 * fill in the scope ids and an optional output string; Run then refuses bad text or hands over to
 * Lookup. A fetched object is reported through Set and a listed page through FindName, and both
 * end in SetID or SetErr. An error can be recorded only once, so a step that fails must end the
 * lookup.
 */
#include "sdk/sdkresolvers/base_resolver.h"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "pkg/genutil/utf8.h"
#include "pkg/protojson/utf8.h"
#include "sdk/pkg/sdkerrors/sdkerrors.h"

namespace sdk::sdkresolvers {
namespace gp = google::protobuf;

// The pointer is borrowed: the string must outlive the resolver's run, because SetID writes
// through it.
ResolveOption Out(std::string* out) {
  return [out](ResolveOptions& o) { o.out = out; };
}
// The id is copied out of the closure each time it is applied, so one option can serve several
// resolvers.
ResolveOption FolderID(std::string id) {
  return [id = std::move(id)](ResolveOptions& o) { o.folder_id = id; };
}
ResolveOption CloudID(std::string id) {
  return [id = std::move(id)](ResolveOptions& o) { o.cloud_id = id; };
}
ResolveOption OrganizationID(std::string id) {
  return [id = std::move(id)](ResolveOptions& o) { o.organization_id = id; };
}
ResolveOption ClusterID(std::string id) {
  return [id = std::move(id)](ResolveOptions& o) { o.cluster_id = id; };
}
ResolveOption FederationID(std::string id) {
  return [id = std::move(id)](ResolveOptions& o) { o.federation_id = id; };
}

Error NewErrNotFound(std::string message) { return std::make_shared<ErrNotFound>(std::move(message)); }

// Looks at the outermost error only, and a null error gives false.
bool IsErrNotFound(const Error& err) { return dynamic_cast<const ErrNotFound*>(err.get()) != nullptr; }

// Field name and value web give: name = "web".
std::string CreateResolverFilter(const std::string& field, const std::string& value) {
  return fmt::format("{} = \"{}\"", field, value);
}

namespace {

// A string field of a listed or fetched object; a message without it is a
// schema the resolvers cannot serve, which no row may name.
std::string StringFieldOrDie(const gp::Message& m, const char* field) {
  const gp::FieldDescriptor* f = m.GetDescriptor()->FindFieldByName(field);
  // GetString reads singular fields only, hence the repeated check. CPPTYPE_STRING also covers
  // bytes fields.
  if (f == nullptr || f->is_repeated() || f->cpp_type() != gp::FieldDescriptor::CPPTYPE_STRING) {
    std::fprintf(stderr, "resolver: %s has no string field %s\n", m.GetDescriptor()->full_name().c_str(), field);
    std::abort();
  }
  return m.GetReflection()->GetString(m, f);
}

}  // namespace

Error TextRefusal(const std::string& what, const std::string& text) {
  if (pkg::protojson::ValidUTF8(text)) return nullptr;
  return std::make_shared<pkg::genutil::InvalidUTF8Error>(what, text);
}

BaseResolver::BaseResolver(std::string name, const ResolveOptionList& opts, std::string what)
    : Name(std::move(name)), what_(std::move(what)) {
  // Options apply in list order, so the last one for a field wins.
  for (const auto& opt : opts) opt(opts_);
}

Error BaseResolver::Run(const pkg::context::Context& ctx, SDK& sdk, const grpcclient::CallOptions& opts) {
  // Checked here too, so a resolver run without SDK::Resolve still refuses bad text before any
  // lookup.
  if (Error refused = Refusal()) return SetErr(refused);
  return Lookup(ctx, sdk, opts);
}

Error BaseResolver::SetErr(Error err) {
  // Once an error is stored, any further call aborts, even one with null. Null calls before that
  // leave the state open. The error is returned so that callers can record and return in one
  // statement.
  if (err_) {
    std::fprintf(stderr, "Trying to change error. Old: %s; New: %s\n", fendral::errors::TextOf(err_).c_str(),
                 fendral::errors::TextOf(err).c_str());
    std::abort();
  }
  err_ = err;
  return err;
}

void BaseResolver::SetID(std::string id) {
  id_ = std::move(id);
  // An empty id is written out as well, replacing what the caller's string held.
  if (opts_.out != nullptr) *opts_.out = id_;
}

// The entity is not read when err is set, so it may be null then. A null entity without an error
// gives an empty id.
Error BaseResolver::Set(const gp::Message* entity, Error err) {
  if (err) return SetErr(std::move(err));
  SetID(entity == nullptr ? std::string() : StringFieldOrDie(*entity, "id"));
  return nullptr;
}

// Only scopes that were given appear. Cluster c1 with folder f1 gives: in the cluster "c1" in the
// folder "f1".
std::string BaseResolver::Coordinates() const {
  std::string s;
  if (!opts_.federation_id.empty()) s += fmt::format("in the federation \"{}\" ", opts_.federation_id);
  if (!opts_.cluster_id.empty()) s += fmt::format("in the cluster \"{}\" ", opts_.cluster_id);
  if (!opts_.cloud_id.empty()) s += fmt::format("in the cloud \"{}\" ", opts_.cloud_id);
  if (!opts_.folder_id.empty()) s += fmt::format("in the folder \"{}\" ", opts_.folder_id);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A missing scope is already recorded here, so the caller must return at once: going on to
// FindName would reach SetErr again and abort.
Error BaseNameResolver::EnsureScope(const std::string& value, const char* scope) {
  if (!value.empty()) return nullptr;
  return SetErr(NewErrNotFound(fmt::format("can't resolve {} without {} id specified", resolving_object_type_, scope)));
}

Error BaseNameResolver::EnsureFolderID() { return EnsureScope(FolderID(), "folder"); }
Error BaseNameResolver::EnsureCloudID() { return EnsureScope(CloudID(), "cloud"); }
Error BaseNameResolver::EnsureOrganizationID() { return EnsureScope(OrganizationID(), "organization"); }

Error BaseNameResolver::FindName(const std::vector<const gp::Message*>& page, Error list_err) {
  return SetErr(FindNameImpl(page, std::move(list_err)));
}

// Returns its errors unrecorded, leaving the single SetErr to FindName. The id is set only on
// exactly one match.
Error BaseNameResolver::FindNameImpl(const std::vector<const gp::Message*>& page, Error list_err) {
  if (list_err) {
    return sdkerrors::WithMessagef(std::move(list_err), "failed to find {} with name \"{}\" {}", resolving_object_type_,
                                   Name, Coordinates());
  }
  const gp::Message* found = nullptr;
  for (const gp::Message* item : page) {
    if (StringFieldOrDie(*item, "name") != Name) continue;
    // A second match is an error rather than a choice of the first, so the loop runs through the
    // page before any id is set.
    if (found != nullptr) {
      return fendral::errors::Plain(
          fmt::format("multiple {} items with name \"{}\" found {}", resolving_object_type_, Name, Coordinates()));
    }
    found = item;
  }
  // This result satisfies IsErrNotFound, which separates a missing name from an ambiguous one.
  if (found == nullptr) return NewErrNotFound(fmt::format("{} with name \"{}\" not found", resolving_object_type_, Name));
  SetID(StringFieldOrDie(*found, "id"));
  return nullptr;
}

}  // namespace sdk::sdkresolvers
