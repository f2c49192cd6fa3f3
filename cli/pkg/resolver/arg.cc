/*
 * Turns the ids, names and positional values of a command line into resolvers that yield resource
 * ids. A Description binds the flags and returns an object holding their text; after parsing, its
 * Resolver method picks the by-id or by-name path, and running the result leaves the id in that
 * object. The object must therefore outlive its resolvers. Wrong combinations become resolvers
 * that carry a refusal, which Refusals can collect before any lookup runs. The helpers at the end
 * hand lists of resolvers to the SDK.
 */
#include "cli/pkg/resolver/arg.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include <fmt/format.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "pkg/cmdline/flag.h"
#include "sdk/pkg/sdkerrors/sdkerrors.h"

namespace cli::resolver {

namespace clierrors = cli::framework::clierrors;

// For the kind "database" the short names are id and name, the full ones database-id and
// database-name.
ArgsDesc SimpleArgNames(const std::string& kind) {
  return ArgsDesc{.ArgName = kind, .Short = {"id", "name"}, .Full = {kind + "-id", kind + "-name"}};
}

// Returns a pointer that stays valid for good, but each call adds another copy, so it suits setup
// code rather than a loop.
const Description* Description::WithUsages(std::string id_usage, std::string name_usage) const {
  // Bound flags and arguments point at their description, so the copies stay
  // for the life of the program, in one store that is never destroyed.
  static std::mutex mu;
  // A deque leaves existing elements where they are when it grows at the end, so pointers handed
  // out earlier stay valid; a vector would move them.
  static auto* const copies = new std::deque<Description>();
  std::lock_guard lock(mu);
  Description& d = copies->emplace_back(*this);
  d.IDDescription = std::move(id_usage);
  d.NameDescription = std::move(name_usage);
  return &d;
}

// Uses the full names, so that flags for several kinds can stand on one command. The flags write
// into the returned object, which must be alive while the command line is parsed.
std::shared_ptr<Flag> Description::BindFlag(cli::flags::SetStringVar& fs) const {
  auto flag = std::make_shared<Flag>(this);
  fs.TextVar(&flag->id_, Args.Full.ID, "", IDDescription);
  fs.TextVar(&flag->name_, Args.Full.Name, "", NameDescription);
  return flag;
}

// Same binding under the short names, for the object the command itself is about.
std::shared_ptr<Arg> Description::BindArg(cli::flags::SetStringVar& fs) const {
  auto arg = std::make_shared<Arg>(this);
  fs.TextVar(&arg->id_, Args.Short.ID, "", IDDescription);
  fs.TextVar(&arg->name_, Args.Short.Name, "", NameDescription);
  return arg;
}

// Binds the id flag alone, so nothing is ever looked up by name for this argument.
std::shared_ptr<NamelessArg> Description::BindNamelessArg(pkg::cmdline::FlagSet& fs) const {
  auto arg = std::make_shared<NamelessArg>(this);
  pkg::cmdline::MarkText(*fs.String(&arg->id_, Args.Short.ID, "", "", IDDescription));
  return arg;
}

std::shared_ptr<IDlessArg> Description::BindIDlessArg(pkg::cmdline::FlagSet& fs) const {
  auto arg = std::make_shared<IDlessArg>(this);
  pkg::cmdline::MarkText(*fs.String(&arg->name_, Args.Short.Name, "", "", NameDescription));
  return arg;
}

// Matters only when neither flag was given: Flag::Resolver then yields an empty id instead of a
// refusal.
Option Optional() {
  return [](FlagOptions& o) { o.optional = true; };
}

namespace {

// Runs the one-of over the alternatives, each of which wrote into a target
// of its own, and copies the selected id into the argument afterwards: the
// alternatives run at the same time and must not write one string.
class CopyOutResolver : public sdk::Resolver {
 public:
  // The two strings sit on the heap, so the addresses given to the alternatives hold however this
  // object is handled.
  CopyOutResolver(std::string* target, std::unique_ptr<std::string> by_id_out, std::unique_ptr<std::string> by_name_out)
      : target_(target), by_id_out_(std::move(by_id_out)), by_name_out_(std::move(by_name_out)) {}

  // Comes as a second step because the alternatives need by_id_out() and by_name_out() before they
  // can be built. The methods below dereference wrapped_, so it must be set before any of them is
  // called.
  void set_wrapped(ResolverPtr wrapped) { wrapped_ = std::move(wrapped); }
  std::string* by_id_out() const { return by_id_out_.get(); }
  std::string* by_name_out() const { return by_name_out_.get(); }

  Error Err() const override { return wrapped_->Err(); }
  std::string ID() const override { return wrapped_->ID(); }
  // Passed through so that Refusals sees what the inner resolver refuses without running it.
  Error Refusal() const override { return wrapped_->Refusal(); }
  Error Run(const pkg::context::Context& ctx, sdk::SDK& sdk, const sdk::grpcclient::CallOptions& opts) override {
    Error err = wrapped_->Run(ctx, sdk, opts);
    // The target is written only on success; after a failure the argument keeps the id it had.
    if (!err) *target_ = wrapped_->ID();
    return err;
  }

 private:
  std::string* target_;
  std::unique_ptr<std::string> by_id_out_;
  std::unique_ptr<std::string> by_name_out_;
  // Declared last, so it is destroyed first, while the strings its alternatives point at still
  // exist.
  ResolverPtr wrapped_;
};

// A value that is not text is refused by the flag that gave it, before any
// lookup; null when it is text.
ResolverPtr RefuseNotText(const std::string& flag, const std::string& value) {
  if (Error err = pkg::cmdline::CheckValueUTF8(flag, value)) return RefusalResolver(std::move(err));
  return nullptr;
}

}  // namespace

// Shared by Flag and Arg, which word their errors differently. It therefore returns only which
// case applies, and sets *out for kResolver alone.
Flag::Decision Flag::Decide(const cli::config::Config& config, const ArgNames& flags, ResolverPtr* out) {
  if (!name_.empty() && !id_.empty()) return Decision::kOnlyOne;
  if (name_.empty() && id_.empty()) return Decision::kRequired;
  const bool by_id = !id_.empty();
  *out = RefuseNotText(by_id ? flags.ID : flags.Name, by_id ? id_ : name_);
  // A given id is taken as it is, with no lookup. A name gets a resolver that writes what it finds
  // into id_, so both ways end with the id in the same place.
  if (*out == nullptr) *out = by_id ? NoResolver(id_) : desc_->GetByNameResolver(config, &id_, name_);
  return Decision::kResolver;
}

// Null unless both flags hold text.
Error Flag::PairRefusal() const {
  if (name_.empty() || id_.empty()) return nullptr;
  const ArgNames& full = desc_->Args.Full;
  return clierrors::Newf("only one of --{} or --{} should be passed", full.ID, full.Name);
}

ResolverPtr Flag::Resolver(const cli::config::Config& config, const std::vector<Option>& options) {
  FlagOptions opts;
  for (const auto& option : options) option(opts);
  const ArgNames& full = desc_->Args.Full;
  ResolverPtr r;
  switch (Decide(config, full, &r)) {
    case Decision::kResolver:
      return r;
    case Decision::kRequired:
      // An optional reference left out resolves to an empty id and no error.
      if (opts.optional) return NoResolver("");
      return RefusalResolver(clierrors::Newf("either --{} or --{} are required", full.ID, full.Name));
    case Decision::kOnlyOne:
      break;
  }
  // Reached only when both flags are set, so PairRefusal has an error to give.
  return RefusalResolver(PairRefusal());
}

// A positional value may be an id or a name, so it is tried as both; without one, the short flags
// decide as they do for Flag.
ResolverPtr Arg::Resolver(const cli::config::Config& config, const std::vector<std::string>& args) {
  const ArgsDesc& names = desc_->Args;
  if (!args.empty()) {
    if (!name_.empty() || !id_.empty()) {
      return RefusalResolver(clierrors::Newf("positional argument '{}' cannot be used together with --{} or --{} flags",
                                             names.ArgName, names.Short.ID, names.Short.Name));
    }
    // Only the first value is read. MultipleObjectsArg calls this with one value at a time.
    const std::string& text = args[0];
    if (Error refused = CheckArgText(names.ArgName, text)) return RefusalResolver(std::move(refused));
    // Aims at the argument's own id_, while each alternative gets a separate string to write.
    auto copy_out =
        std::make_unique<CopyOutResolver>(&id_, std::make_unique<std::string>(), std::make_unique<std::string>());
    ResolverPtr by_name = desc_->GetByNameResolver(config, copy_out->by_name_out(), text);
    // When the by-name side can only answer "not found", the text is looked up as an id alone, and
    // that lookup writes directly into id_.
    if (dynamic_cast<NotFoundResolver*>(by_name.get()) != nullptr) return desc_->GetByIDResolver(&id_, text);
    ResolverPtr by_id = desc_->GetByIDResolver(copy_out->by_id_out(), text);
    // Replaces the two general outcomes with messages for this argument. If "prod" is the id of
    // one object and the name of another, the user is asked to choose with a flag; if it is
    // neither, the message says it was not found.
    std::map<Error, Error> mapping = {
        {ErrMutlipleResolvers(),
         clierrors::Newf("two '{}' objects has been found: one with {} '{}' and other with {} '{}'. Please specify "
                         "explicitly which object identifier is assumed using --{} or --{} flag instead of "
                         "positional argument",
                         names.ArgName, names.Short.ID, text, names.Short.Name, text, names.Short.ID,
                         names.Short.Name)},
        {ErrNothingResolved(), clierrors::Newf("{} with id or name \"{}\" not found", names.ArgName, text)},
    };
    std::vector<ResolverPtr> alternatives;
    alternatives.push_back(std::move(by_id));
    alternatives.push_back(std::move(by_name));
    copy_out->set_wrapped(WrappedErrorOneOfResolvers(std::move(mapping), std::move(alternatives)));
    return copy_out;
  }
  ResolverPtr r;
  switch (Decide(config, names.Short, &r)) {
    case Decision::kResolver:
      return r;
    case Decision::kRequired:
      return RefusalResolver(
          clierrors::Newf("either --{}, --{} or positional arg are required", names.Short.ID, names.Short.Name));
    case Decision::kOnlyOne:
      break;
  }
  // Left for the case where both flags were given without a positional value.
  return RefusalResolver(
      clierrors::Newf("only one of --{}, --{} or positional arg should be passed", names.Short.ID, names.Short.Name));
}

// Builds and runs in one call. The local r owns the resolver, and the SDK gets a plain pointer
// that is good until this returns.
Error Arg::Resolve(const pkg::context::Context& ctx, cli::framework::Deps& deps, const std::vector<std::string>& args) {
  ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
  ORU_ASSIGN_OR_RETURN(cli::config::Config config, deps.Config(ctx));
  ResolverPtr r = Resolver(config, args);
  return sdk->Resolve(ctx, {r.get()});
}

namespace {

// The one reading of the id-only and name-only arguments: a positional value
// is the value as typed, an empty one too; without one the flag's value is,
// and then it must be given.
ResolverPtr TypedValue(std::string& value, const std::vector<std::string>& args, const std::string& kind,
                       const std::string& flag) {
  // value is the argument's own string, and a positional value is written into it below. A second
  // call with the same arguments would find it filled and refuse, so each object is resolved once.
  if (!args.empty()) {
    if (!value.empty()) {
      return RefusalResolver(clierrors::Newf("positional argument '{}' cannot be used together with --{}", kind, flag));
    }
    value = args[0];
  } else if (value.empty()) {
    return RefusalResolver(clierrors::Newf("either --{} or positional arg are required", flag));
  }
  // No lookup takes place; the resolver only hands back the text.
  return NoResolver(value);
}

}  // namespace

ResolverPtr NamelessArg::Resolver(const std::vector<std::string>& args) {
  return TypedValue(id_, args, desc_->Args.ArgName, desc_->Args.Short.ID);
}

ResolverPtr IDlessArg::Resolver(const std::vector<std::string>& args) {
  return TypedValue(name_, args, desc_->Args.ArgName, desc_->Args.Short.Name);
}

namespace {

// Gives each positional value an argument object of its own, so that the ids found don't overwrite
// each other. The copies go into out, which keeps them alive for the resolvers that write into
// them and for IDsOf afterwards.
template <class A, class MakeResolver>
std::vector<ResolverPtr> ResolversOfCopies(const std::shared_ptr<A>& flag_arg, std::vector<std::shared_ptr<A>>& out,
                                           const std::vector<std::string>& args, MakeResolver make) {
  std::vector<ResolverPtr> resolvers;
  // Without positional values the flag's own object is used and out is left alone; IDsOf depends
  // on that to tell the two cases apart.
  if (args.empty()) {
    resolvers.push_back(make(*flag_arg, std::vector<std::string>{}));
    return resolvers;
  }
  for (const std::string& value : args) {
    // The copy carries the flag text with it, so a flag given beside positional values is still
    // refused for each value.
    auto copy = std::make_shared<A>(*flag_arg);
    out.push_back(copy);
    resolvers.push_back(make(*copy, std::vector<std::string>{value}));
  }
  return resolvers;
}

// Ids come in the order the values were typed. They are meaningful only after the resolvers have
// run.
template <class A>
std::vector<std::string> IDsOf(const std::shared_ptr<A>& flag_arg, const std::vector<std::shared_ptr<A>>& args) {
  if (args.empty()) return {flag_arg->ID()};
  std::vector<std::string> ids;
  for (const auto& a : args) ids.push_back(a->ID());
  return ids;
}

}  // namespace

std::vector<ResolverPtr> MultipleObjectsArg::Resolver(const cli::config::Config& config,
                                                      const std::vector<std::string>& args) {
  return ResolversOfCopies(FlagArg, Args, args,
                           [&config](Arg& a, const std::vector<std::string>& one) { return a.Resolver(config, one); });
}
std::vector<std::string> MultipleObjectsArg::IDs() const { return IDsOf(FlagArg, Args); }

std::vector<ResolverPtr> MultipleObjectsNamelessArg::Resolver(const std::vector<std::string>& args) {
  return ResolversOfCopies(FlagArg, Args, args,
                           [](NamelessArg& a, const std::vector<std::string>& one) { return a.Resolver(one); });
}
std::vector<std::string> MultipleObjectsNamelessArg::IDs() const { return IDsOf(FlagArg, Args); }

std::vector<ResolverPtr> MultipleObjectsIDlessArg::Resolver(const std::vector<std::string>& args) {
  return ResolversOfCopies(FlagArg, Args, args,
                           [](IDlessArg& a, const std::vector<std::string>& one) { return a.Resolver(one); });
}
std::vector<std::string> MultipleObjectsIDlessArg::IDs() const { return IDsOf(FlagArg, Args); }

Error CheckArgText(const std::string& kind, const std::string& text) {
  return sdk::sdkresolvers::TextRefusal(fmt::format("the {} argument", kind), text);
}

Error Resolve(const pkg::context::Context& ctx, sdk::SDK& sdk, std::vector<sdk::Resolver*>& resolvers) {
  // Drops null entries from the caller's own vector and keeps the rest in order.
  resolvers.erase(std::remove(resolvers.begin(), resolvers.end(), nullptr), resolvers.end());
  // With nothing left to resolve this succeeds without calling the SDK.
  if (resolvers.empty()) return nullptr;
  return sdk.Resolve(ctx, resolvers);
}

// The pointers are borrowed and good only while the given list lives. Null entries stay in place,
// and Resolve removes them.
std::vector<sdk::Resolver*> Pointers(const std::vector<ResolverPtr>& resolvers) {
  std::vector<sdk::Resolver*> out;
  for (const auto& r : resolvers) out.push_back(r.get());
  return out;
}

// Gathers every refusal instead of stopping at the first, so the user sees all wrong arguments
// together. Nothing is run here; an empty list gives no error.
Error Refusals(const std::vector<ResolverPtr>& resolvers) {
  Error refused;
  for (const auto& r : resolvers) {
    if (r != nullptr) refused = sdk::sdkerrors::Append(std::move(refused), r->Refusal());
  }
  return refused;
}

Error ResolveAll(const pkg::context::Context& ctx, sdk::SDK& sdk, const std::vector<ResolverPtr>& resolvers) {
  // A named vector is needed because Resolve edits the one it is given.
  std::vector<sdk::Resolver*> pointers = Pointers(resolvers);
  return Resolve(ctx, sdk, pointers);
}

Error ResolveOne(const pkg::context::Context& ctx, sdk::SDK& sdk, ResolverPtr resolver) {
  // Resolver pointers are moved, not copied, which rules out a braced list here.
  std::vector<ResolverPtr> one;
  one.push_back(std::move(resolver));
  return ResolveAll(ctx, sdk, one);
}

}  // namespace cli::resolver
