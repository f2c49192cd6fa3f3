// Small resolvers that the command line builds its lookups from: fixed
// values and errors, a one-of that runs alternative lookups of one object
// side by side and keeps the single one that found it, the folder-, cloud-
// and organization-scoped wrappers of by-name lookups, and the base of the
// by-id resolvers.
//
//   auto r = WrappedErrorOneOfResolvers({{ErrNothingResolved(), clierrors::New("subnet not found")}},
//                                       std::move(by_id), std::move(by_name));
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sdk/sdk.h"
#include "sdk/sdkresolvers/base_resolver.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace google::protobuf {
class Message;
}

namespace cli::resolver {

using fendral::errors::Error;
using ResolverPtr = std::unique_ptr<sdk::Resolver>;
using sdk::sdkresolvers::NameResolverConstructor;
using sdk::sdkresolvers::ResolveOptionList;

// The one-of's outcomes, compared by identity.
const Error& ErrMutlipleResolvers();  // "multiple resolvers returned"
const Error& ErrNothingResolved();    // "nothing resolved"

// Yields the id without any call; an id that is not text is refused as "the
// id", as every resolver's given text is.
ResolverPtr NoResolver(std::string id);
// Run and Err give the error.
ResolverPtr ErrorResolver(Error err);
// A value refused without any lookup (a name that is not text): Refusal, Run
// and Err give the refusal, so that the resolve it is part of looks nothing up.
ResolverPtr RefusalResolver(Error refusal);

// The placeholder of a lookup that cannot run (a missing scope, an edition
// without the service); its error may be absent. It holds no text to refuse.
class NotFoundResolver : public sdk::Resolver {
 public:
  explicit NotFoundResolver(Error err) : err_(std::move(err)) {}
  Error Err() const override { return err_; }
  std::string ID() const override { return ""; }
  Error Run(const pkg::context::Context&, sdk::SDK&, const sdk::grpcclient::CallOptions&) override { return err_; }
  Error Refusal() const override { return nullptr; }

 private:
  Error err_;
};

// Runs every alternative as a task of its own and waits for all; exactly one
// must find the object. Its Refusal is the first alternative's. A hard error of any alternative wins (the first in
// list order); INVALID_ARGUMENT, NOT_FOUND, PERMISSION_DENIED, UNAVAILABLE and
// ErrNotFound count as not found. The alternatives run at the same time, so
// they must not share an out target: give each its own and copy the selected
// one's ID afterwards (the id-or-name argument does).
ResolverPtr OneOfResolvers(std::vector<ResolverPtr> alternatives);
// The same, with ErrMutlipleResolvers / ErrNothingResolved replaced by the
// mapping's entries.
ResolverPtr WrappedErrorOneOfResolvers(std::map<Error, Error> mapping, std::vector<ResolverPtr> alternatives);

// Runs `inner`; once it succeeds, writes its id into *out (which must stay
// valid until then).
ResolverPtr WriteIDTo(ResolverPtr inner, std::string* out);

// A value tried at once as an id (`by_id`) and as a name in the folder
// (`by_name`); exactly one must find the object. The user errors name the
// kind word and the value: "resolve conflict, when trying to resolve
// <kind>: \"<value>\"" and "failed to resolve <kind>: \"<value>\"".
using IDResolverConstructor = ResolverPtr (*)(std::string id, ResolveOptionList opts);
ResolverPtr IDOrNameInFolder(const std::string& value, const std::string& folder_id,
                             const NameResolverConstructor& by_name, IDResolverConstructor by_id,
                             const std::string& kind);

// Whether an alternative's error means "not there".
bool IsNotFoundError(const Error& err);
bool IsUnavailableError(const Error& err);

// A by-name lookup scoped to the profile's folder, cloud or organization; an
// empty scope gives a NotFoundResolver and makes no call.
ResolverPtr NameInFolderResolver(std::string name, std::string folder_id, const NameResolverConstructor& ctor,
                                 ResolveOptionList opts = {});
ResolverPtr NameInCloudResolver(std::string name, std::string cloud_id, const NameResolverConstructor& ctor,
                                ResolveOptionList opts = {});
ResolverPtr NameInOrganizationResolver(std::string name, std::string organization_id,
                                       const NameResolverConstructor& ctor, ResolveOptionList opts = {});
// The lookup a key=value spec's name key makes, `lookup` of `name`. An empty
// name names no object, as the spec's empty id does: nothing is looked up
// and the id the lookup would write keeps its value.
ResolverPtr SpecName(const std::string& name, const std::function<ResolverPtr()>& lookup);
// The same of the object named `name` in `folder_id`, its id written into `out`.
ResolverPtr SpecNameInFolder(const NameResolverConstructor& ctor, const std::string& name, const std::string& folder_id,
                             std::string* out);
// The lookup of a user account by login, in editions that offer it; a
// NotFoundResolver without error in the others.
ResolverPtr UserAccountByLoginResolver(std::string login, const NameResolverConstructor& ctor,
                                       ResolveOptionList opts = {});

// The base of the command line's by-id resolvers; Name holds the id text,
// refused as `what` when it is not text.
class BaseArgResolver : public sdk::sdkresolvers::BaseResolver {
 public:
  BaseArgResolver(std::string id, const ResolveOptionList& opts, std::string what = "the id")
      : BaseResolver(std::move(id), opts, std::move(what)) {}

  // As Set, but PERMISSION_DENIED becomes NOT_FOUND "Not found": a cloud or
  // folder one may not read is reported as missing.
  Error SetWithUnauthorizedHack(const google::protobuf::Message* entity, Error err);
};

}  // namespace cli::resolver
