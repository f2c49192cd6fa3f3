// The common state of every name-to-id resolver: the text to resolve, the
// scope options, the recorded id or error, and the one rule that picks a
// single object out of a listed page by its exact name.
//
//   BaseNameResolver base("web-1", "network", {FolderID("folder-1"), Out(&id)});
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fendral/errors/error.h"
#include "sdk/sdk.h"

namespace google::protobuf {
class Message;
}

namespace sdk::sdkresolvers {

using fendral::errors::Error;

// Where a resolver looks and where it also writes the id it finds.
struct ResolveOptions {
  std::string* out = nullptr;
  std::string folder_id;
  std::string cloud_id;
  std::string organization_id;
  std::string cluster_id;
  std::string federation_id;
  // No option sets it; kept for the scope getters.
  std::string community_id;
};

using ResolveOption = std::function<void(ResolveOptions&)>;
using ResolveOptionList = std::vector<ResolveOption>;

ResolveOption Out(std::string* out);
ResolveOption FolderID(std::string id);
ResolveOption CloudID(std::string id);
ResolveOption OrganizationID(std::string id);
ResolveOption ClusterID(std::string id);
ResolveOption FederationID(std::string id);

// A name that matches nothing, or a scope that is missing. Told apart from
// other failures by its type, so it is returned as it is, never wrapped.
class ErrNotFound : public fendral::errors::ErrorValue {
 public:
  explicit ErrNotFound(std::string message) : error_(std::move(message)) {}
  std::string Text() const override { return error_; }

 private:
  std::string error_;
};

Error NewErrNotFound(std::string message);
// Whether the error itself (not a cause of it) is an ErrNotFound.
bool IsErrNotFound(const Error& err);

// "name = \"web-1\"": the value goes in unchanged, without escaping.
std::string CreateResolverFilter(const std::string& field, const std::string& value);

// A text that is not UTF-8 is no name or id of the service's, whether it
// would be sent or compared with listed ones: a pkg::genutil::InvalidUTF8Error
// of `what` ("disk name") that keeps it, for the command line to tell where
// it was given; none for text. The one test of the text a resolver is given.
Error TextRefusal(const std::string& what, const std::string& text);

// The base of every resolver of a given text (a name or an id): the text,
// the scope options, the recorded id or error. Its Refusal is the text's
// (TextRefusal), so a kind cannot leave it out, and its Run looks nothing up
// for a refused text: a kind gives its lookup alone. Run once, then read;
// touched only by the task that runs it.
class BaseResolver : public sdk::Resolver {
 public:
  // `what` names the text in its refusal: "disk name", "the id".
  BaseResolver(std::string name, const ResolveOptionList& opts, std::string what = "the id");

  std::string ID() const override { return id_; }
  Error Err() const override { return err_; }
  Error Refusal() const final { return TextRefusal(what_, Name); }
  // The refusal recorded, or the kind's lookup.
  Error Run(const pkg::context::Context& ctx, SDK& sdk, const grpcclient::CallOptions& opts) final;

  // Records the outcome (no error included) and returns it; an outcome after
  // a recorded error is a programming error and aborts.
  Error SetErr(Error err);
  // Records the id and writes it to the out target.
  void SetID(std::string id);
  // The end of a lookup by Get: the error recorded as by SetErr, or the
  // entity's "id" field (empty for no entity) recorded as by SetID.
  Error Set(const google::protobuf::Message* entity, Error err);

  const std::string& FolderID() const { return opts_.folder_id; }
  const std::string& CloudID() const { return opts_.cloud_id; }
  const std::string& OrganizationID() const { return opts_.organization_id; }
  const std::string& CommunityID() const { return opts_.community_id; }
  const std::string& ClusterID() const { return opts_.cluster_id; }
  const std::string& FederationID() const { return opts_.federation_id; }
  const ResolveOptions& options() const { return opts_; }

  // The scope for messages: "in the cloud \"c\" in the folder \"f\"", or "".
  std::string Coordinates() const;

  std::string Name;

 protected:
  // The kind's lookup of a text that is not refused; it records its outcome.
  virtual Error Lookup(const pkg::context::Context& ctx, SDK& sdk, const grpcclient::CallOptions& opts) = 0;

 private:
  std::string id_;
  Error err_;
  ResolveOptions opts_;
  std::string what_;
};

// The base of the by-name resolvers: adds the kind word of the messages.
class BaseNameResolver : public BaseResolver {
 public:
  // A name that is not text is refused as "<kind word> name".
  BaseNameResolver(std::string name, std::string kind_word, const ResolveOptionList& opts)
      : BaseResolver(std::move(name), opts, kind_word + " name"), resolving_object_type_(std::move(kind_word)) {}

  const std::string& ResolvingObjectType() const { return resolving_object_type_; }

  // The scope checks: an ErrNotFound, recorded, when the scope is empty.
  Error EnsureFolderID();
  Error EnsureCloudID();
  Error EnsureOrganizationID();

  // Records and returns the outcome of the exact-name match over a listed
  // page (each element must have string fields "id" and "name").
  Error FindName(const std::vector<const google::protobuf::Message*>& page, Error list_err);

 private:
  Error FindNameImpl(const std::vector<const google::protobuf::Message*>& page, Error list_err);
  Error EnsureScope(const std::string& value, const char* scope);

  std::string resolving_object_type_;
};

}  // namespace sdk::sdkresolvers
