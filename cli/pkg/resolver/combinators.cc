/*
 * Turns a set of possible lookups into one resolver with a single answer, and gives fixed answers
 * the same resolver interface as real lookups. Run does the work, Err and ID report it afterwards,
 * and Refusal can be asked beforehand and passes through the wrapping classes. The one-of runs its
 * alternatives together, then sorts their errors with IsNotFoundError and IsUnavailableError: such
 * an error drops one alternative, while another error ends the scan. A name without a scope never
 * reaches its constructor and gets a fixed answer instead.
 */
#include "cli/pkg/resolver/combinators.h"

#include <functional>

#include <google/protobuf/message.h>

#include "api/pkg/grpc/util/status.h"
#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/grpcstatus/status.h"
#include "pkg/strutil/quote.h"
#include "sdk/pkg/sdkerrors/sdkerrors.h"
#include "sdk/reflectcall/dynamic_call.h"

namespace cli::resolver {

using pkg::grpcstatus::Code;

// Built on first use and never destroyed, so every call gives the same object. That lets it serve
// both as the one-of's result and as a key in an error mapping.
const Error& ErrMutlipleResolvers() {
  static const Error* const kErr = new Error(fendral::errors::Plain("multiple resolvers returned"));
  return *kErr;
}

const Error& ErrNothingResolved() {
  static const Error* const kErr = new Error(fendral::errors::Plain("nothing resolved"));
  return *kErr;
}

namespace {

// The id is known from the start: there is nothing to look up.
class NoOpResolver : public BaseArgResolver {
 public:
  // The base gets its own copy of `id` before the body runs, so the move into SetID cannot empty
  // the text the base holds.
  explicit NoOpResolver(std::string id) : BaseArgResolver(id, {}) { SetID(std::move(id)); }

 private:
  Error Lookup(const pkg::context::Context&, sdk::SDK&, const sdk::grpcclient::CallOptions&) override {
    return SetErr(nullptr);
  }
};

// A refusal holds no text of its own: it is the refusal, or none.
class ErrResolver : public sdk::Resolver {
 public:
  explicit ErrResolver(Error err, bool refusal = false) : err_(std::move(err)), refusal_(refusal) {}
  Error Err() const override { return err_; }
  std::string ID() const override { return ""; }
  Error Run(const pkg::context::Context&, sdk::SDK&, const sdk::grpcclient::CallOptions&) override { return err_; }
  Error Refusal() const override { return refusal_ ? err_ : nullptr; }

 private:
  Error err_;
  bool refusal_;
};

class OneOfResolver : public sdk::Resolver {
 public:
  explicit OneOfResolver(std::vector<ResolverPtr> alternatives) : r_(std::move(alternatives)) {}

  // Meaningful only after Run.
  Error Err() const override { return selected_ ? selected_->Err() : nullptr; }
  std::string ID() const override { return selected_ ? selected_->ID() : ""; }
  // One refused alternative refuses the whole one-of, even if another could have found the object.
  Error Refusal() const override {
    for (const auto& alternative : r_) {
      if (Error refused = alternative->Refusal()) return refused;
    }
    return nullptr;
  }

  Error Run(const pkg::context::Context& ctx, sdk::SDK& sdk, const sdk::grpcclient::CallOptions& opts) override {
    std::vector<std::function<Error()>> tasks;
    for (auto& alternative : r_) {
      // The pointer is captured by value because `alternative` ends with each pass of the loop.
      // The other captures are references, which hold because the combined call waits for the
      // tasks.
      sdk::Resolver* r = alternative.get();
      tasks.push_back([r, &ctx, &sdk, &opts] {
        (void)r->Run(ctx, sdk, opts);
        // The task hides its error from the group: a miss by one alternative is normal here, and
        // the scan below reads each Err itself.
        return Error();
      });
    }
    (void)sdk::sdkerrors::CombineGoroutines(std::move(tasks));

    sdk::Resolver* found = nullptr;
    for (auto& alternative : r_) {
      Error err = alternative->Err();
      // For example, the outcomes not found, success, unavailable select the second alternative,
      // while not found, permanent failure, success end here with the failure.
      if (err && !IsNotFoundError(err) && !IsUnavailableError(err)) return Select(err);
      if (err) continue;
      if (found != nullptr) return Select(ErrMutlipleResolvers());
      found = alternative.get();
    }
    // An empty list ends here too, as does one whose alternatives were all unavailable.
    if (found == nullptr) return Select(ErrNothingResolved());
    selected_ = found;
    return found->Err();
  }

 private:
  // Puts a failure behind the same pointer as a success, so that Err and ID need no second case.
  // `owned_` keeps the error resolver alive for as long as `selected_` points to it.
  Error Select(Error err) {
    owned_ = ErrorResolver(err);
    selected_ = owned_.get();
    return err;
  }

  std::vector<ResolverPtr> r_;
  // Not owning: it points to an element of `r_` or to `owned_`, and is null until Run has chosen.
  sdk::Resolver* selected_ = nullptr;
  ResolverPtr owned_;
};

class OneOfResolversErrorWrapper : public sdk::Resolver {
 public:
  OneOfResolversErrorWrapper(ResolverPtr wrapped, std::map<Error, Error> mapping)
      : wrapped_(std::move(wrapped)), errors_mapping_(std::move(mapping)) {}
  Error Err() const override { return Map(wrapped_->Err()); }
  std::string ID() const override { return wrapped_->ID(); }
  Error Refusal() const override { return wrapped_->Refusal(); }
  Error Run(const pkg::context::Context& ctx, sdk::SDK& sdk, const sdk::grpcclient::CallOptions& opts) override {
    return Map(wrapped_->Run(ctx, sdk, opts));
  }

 private:
  // Used by both Run and Err, so the two report the same replacement. An error without an entry
  // passes unchanged, as a hard error of an alternative does.
  Error Map(const Error& err) const {
    if (!err) return nullptr;
    auto it = errors_mapping_.find(err);
    return it == errors_mapping_.end() ? err : it->second;
  }

  ResolverPtr wrapped_;
  std::map<Error, Error> errors_mapping_;
};

class IDWriter : public sdk::Resolver {
 public:
  IDWriter(ResolverPtr inner, std::string* out) : inner_(std::move(inner)), out_(out) {}
  Error Err() const override { return inner_->Err(); }
  std::string ID() const override { return inner_->ID(); }
  Error Refusal() const override { return inner_->Refusal(); }
  Error Run(const pkg::context::Context& ctx, sdk::SDK& sdk, const sdk::grpcclient::CallOptions& opts) override {
    Error err = inner_->Run(ctx, sdk, opts);
    // The id is read only after a successful run; on failure the target keeps its earlier value.
    if (!err) *out_ = inner_->ID();
    return err;
  }

 private:
  ResolverPtr inner_;
  std::string* out_;
};

ResolverPtr NameInScope(std::string name, std::string scope_id, const char* scope_word,
                        sdk::sdkresolvers::ResolveOption scope_option, const NameResolverConstructor& ctor,
                        ResolveOptionList opts) {
  if (scope_id.empty()) {
    // Without a scope the name is looked up nowhere, yet one that is not
    // text is refused as a lookup would refuse it.
    if (Error refused = sdk::sdkresolvers::TextRefusal("the name", name)) return RefusalResolver(std::move(refused));
    return std::make_unique<NotFoundResolver>(sdk::sdkresolvers::NewErrNotFound(
        std::string("can't resolve object by name without ") + scope_word + " id"));
  }
  // The scope is added after the caller's own options.
  opts.push_back(std::move(scope_option));
  return ctor(std::move(name), std::move(opts));
}

}  // namespace

ResolverPtr NoResolver(std::string id) { return std::make_unique<NoOpResolver>(std::move(id)); }
ResolverPtr ErrorResolver(Error err) { return std::make_unique<ErrResolver>(std::move(err)); }
ResolverPtr RefusalResolver(Error refusal) { return std::make_unique<ErrResolver>(std::move(refusal), true); }

ResolverPtr OneOfResolvers(std::vector<ResolverPtr> alternatives) {
  return std::make_unique<OneOfResolver>(std::move(alternatives));
}

ResolverPtr WrappedErrorOneOfResolvers(std::map<Error, Error> mapping, std::vector<ResolverPtr> alternatives) {
  return std::make_unique<OneOfResolversErrorWrapper>(OneOfResolvers(std::move(alternatives)), std::move(mapping));
}

ResolverPtr WriteIDTo(ResolverPtr inner, std::string* out) {
  return std::make_unique<IDWriter>(std::move(inner), out);
}

ResolverPtr IDOrNameInFolder(const std::string& value, const std::string& folder_id,
                             const NameResolverConstructor& by_name, IDResolverConstructor by_id,
                             const std::string& kind) {
  const std::string quoted = pkg::strutil::Quote(value);
  std::vector<ResolverPtr> alternatives;
  // The name goes first, so its error is the one reported if both lookups fail hard. With an empty
  // folder it is a not-found placeholder, and the id lookup alone decides.
  alternatives.push_back(NameInFolderResolver(value, folder_id, by_name));
  alternatives.push_back(by_id(value, {}));
  return WrappedErrorOneOfResolvers(
      {{ErrMutlipleResolvers(),
        framework::clierrors::New("resolve conflict, when trying to resolve " + kind + ": " + quoted)},
       {ErrNothingResolved(), framework::clierrors::New("failed to resolve " + kind + ": " + quoted)}},
      std::move(alternatives));
}

bool IsNotFoundError(const Error& err) {
  if (!err) return false;
  if (sdk::sdkresolvers::IsErrNotFound(err)) return true;
  auto [status, found] = api::grpc::util::StatusFromError(err);
  if (!found) return false;
  // A value tried as both id and name may be rejected by one service call as malformed; counting
  // INVALID_ARGUMENT as a miss lets the other alternative still win.
  return status.code == Code::kInvalidArgument || status.code == Code::kNotFound ||
         status.code == Code::kPermissionDenied;
}

bool IsUnavailableError(const Error& err) {
  if (!err) return false;
  auto [status, found] = api::grpc::util::StatusFromError(err);
  return found && status.code == Code::kUnavailable;
}

ResolverPtr NameInFolderResolver(std::string name, std::string folder_id, const NameResolverConstructor& ctor,
                                 ResolveOptionList opts) {
  // Built in its own statement because argument order is unspecified: inside the call below,
  // `folder_id` might already have been moved from.
  auto option = sdk::sdkresolvers::FolderID(folder_id);
  return NameInScope(std::move(name), std::move(folder_id), "folder", std::move(option), ctor, std::move(opts));
}

ResolverPtr NameInCloudResolver(std::string name, std::string cloud_id, const NameResolverConstructor& ctor,
                                ResolveOptionList opts) {
  auto option = sdk::sdkresolvers::CloudID(cloud_id);
  return NameInScope(std::move(name), std::move(cloud_id), "cloud", std::move(option), ctor, std::move(opts));
}

ResolverPtr NameInOrganizationResolver(std::string name, std::string organization_id,
                                       const NameResolverConstructor& ctor, ResolveOptionList opts) {
  auto option = sdk::sdkresolvers::OrganizationID(organization_id);
  return NameInScope(std::move(name), std::move(organization_id), "organization", std::move(option), ctor,
                     std::move(opts));
}

ResolverPtr SpecName(const std::string& name, const std::function<ResolverPtr()>& lookup) {
  return name.empty() ? NoResolver("") : lookup();
}

ResolverPtr SpecNameInFolder(const NameResolverConstructor& ctor, const std::string& name, const std::string& folder_id,
                             std::string* out) {
  // Capturing by reference works because SpecName calls the lambda, if at all, before it returns.
  return SpecName(name, [&] {
    return ctor(name, {sdk::sdkresolvers::FolderID(folder_id), sdk::sdkresolvers::Out(out)});
  });
}

ResolverPtr UserAccountByLoginResolver(std::string login, const NameResolverConstructor& ctor,
                                       ResolveOptionList opts) {
  auto available = cli::buildtype::IsZarvokPassportAvailable();
  // A failed edition check is a real error, unlike a plain "not available", which gives a
  // placeholder with no error and an empty id.
  if (!available.ok()) return ErrorResolver(available.error());
  if (!*available) return std::make_unique<NotFoundResolver>(nullptr);
  return ctor(std::move(login), std::move(opts));
}

Error BaseArgResolver::SetWithUnauthorizedHack(const google::protobuf::Message* entity, Error err) {
  // A success without a message gives an empty id. On failure the id is left alone.
  if (!err) SetID(entity == nullptr ? std::string() : sdk::reflectcall::GetStringField(*entity, "id"));
  auto [status, found] = api::grpc::util::StatusFromError(err);
  if (err && found && status.code == Code::kPermissionDenied) {
    // The new error replaces the server's message as well as its code; other errors pass through
    // as they came.
    err = pkg::grpcstatus::Error(Code::kNotFound, "Not found");
  }
  return SetErr(std::move(err));
}

}  // namespace cli::resolver
