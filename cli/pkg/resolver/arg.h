// Resource names on the command line: how a resource kind is named
// (Description), the flags that name it, and the argument objects that turn a
// positional value or an id/name flag pair into resolvers for SDK::Resolve.
//
//   // BindFlags:  disk_ = DiskDescription().BindArg(flags);   // --id, --name
//   // Run:        ORU_RETURN_IF_ERROR(disk_->Resolve(ctx, deps, args));
//   //             request.set_disk_id(disk_->ID());
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/config/config.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/resolver/combinators.h"

namespace pkg::cmdline {
class FlagSet;
}
namespace cli::framework {
class Deps;
}

namespace cli::resolver {

struct ArgNames {
  std::string ID;
  std::string Name;
};

struct ArgsDesc {
  std::string ArgName;  // the kind's word in messages: "disk"
  ArgNames Short;       // beside a positional value: --id, --name
  ArgNames Full;        // a flag pair: --disk-id, --disk-name
};

// {kind, {"id", "name"}, {kind + "-id", kind + "-name"}}.
ArgsDesc SimpleArgNames(const std::string& kind);

class Flag;
class Arg;
class NamelessArg;
class IDlessArg;

// How one resource kind is named on the command line. Both functions must make
// their resolver write the id it finds into `out`. Held by the command
// packages for the life of the program; the argument objects point to it.
struct Description {
  ArgsDesc Args;
  std::string NameDescription;  // usage of the name flag
  std::string IDDescription;    // usage of the id flag
  std::function<ResolverPtr(const cli::config::Config& config, std::string* out, const std::string& name)>
      GetByNameResolver;
  std::function<ResolverPtr(std::string* out, const std::string& id)> GetByIDResolver;

  // --<kind>-id and --<kind>-name (Full), on a flag set or a key=value spec.
  std::shared_ptr<Flag> BindFlag(cli::flags::SetStringVar& fs) const;
  // --id and --name (Short) beside a positional id-or-name.
  std::shared_ptr<Arg> BindArg(cli::flags::SetStringVar& fs) const;
  // --id only (Short.ID): the kind is never looked up by name.
  std::shared_ptr<NamelessArg> BindNamelessArg(pkg::cmdline::FlagSet& fs) const;
  // --name only (Short.Name): the name is the identifier.
  std::shared_ptr<IDlessArg> BindIDlessArg(pkg::cmdline::FlagSet& fs) const;
  // A copy whose flags carry other usages, for a command that names the kind
  // in its own words; the lookups stay. Kept for the life of the program.
  const Description* WithUsages(std::string id_usage, std::string name_usage) const;
  // The same with one usage for both flags.
  const Description* WithUsages(const std::string& usage) const { return WithUsages(usage, usage); }
};

struct FlagOptions {
  bool optional = false;
};
using Option = std::function<void(FlagOptions&)>;
// A flag pair that may be left out: it then resolves to the empty id.
Option Optional();

// An id-or-name flag pair. After resolution ID() holds the resolved id.
class Flag {
 public:
  explicit Flag(const Description* desc) : desc_(desc) {}
  const std::string& ID() const { return id_; }
  void SetID(std::string id) { id_ = std::move(id); }
  // Flags given against the pair's rules (neither where one is required,
  // or both) are a refusal, as are those of the arguments below: the
  // resolve they are part of looks nothing up.
  ResolverPtr Resolver(const cli::config::Config& config, const std::vector<Option>& options = {});
  // The pair's own rule, which needs no lookup: both flags given is the
  // refusal Resolver makes of it; none otherwise. For a command that looks
  // up other objects before this pair, to tell it first.
  Error PairRefusal() const;
  // Whether the pair names an object before it is resolved: an id, or a
  // name that stands for the object its lookup finds. An empty id or name
  // names none, as Resolver reads it; for rules told before the lookup.
  bool NamesObject() const { return !id_.empty() || !name_.empty(); }

 protected:
  friend struct Description;
  enum class Decision { kResolver, kRequired, kOnlyOne };
  // `flags` names the pair as it was given (Full or Short).
  Decision Decide(const cli::config::Config& config, const ArgNames& flags, ResolverPtr* out);

  std::string name_;
  std::string id_;
  const Description* desc_;
};

// An id-or-name positional value with its --id/--name flags.
class Arg : public Flag {
 public:
  using Flag::Flag;
  // Only the first positional value is read.
  ResolverPtr Resolver(const cli::config::Config& config, const std::vector<std::string>& args);
  // Resolver of this argument run alone through the run's SDK.
  Error Resolve(const pkg::context::Context& ctx, cli::framework::Deps& deps, const std::vector<std::string>& args);
};

// An id-only argument: the positional value or --id, used as typed.
class NamelessArg {
 public:
  explicit NamelessArg(const Description* desc) : desc_(desc) {}
  const std::string& ID() const { return id_; }
  ResolverPtr Resolver(const std::vector<std::string>& args);

 private:
  friend struct Description;
  std::string id_;
  const Description* desc_;
};

// A name-only argument: the positional value or --name, used as typed.
class IDlessArg {
 public:
  explicit IDlessArg(const Description* desc) : desc_(desc) {}
  const std::string& ID() const { return name_; }
  ResolverPtr Resolver(const std::vector<std::string>& args);

 private:
  friend struct Description;
  std::string name_;
  const Description* desc_;
};

// Several positional values of one kind. Resolver appends one copy of
// FlagArg per value to Args, so it is called once per run.
struct MultipleObjectsArg {
  std::shared_ptr<Arg> FlagArg;
  std::vector<std::shared_ptr<Arg>> Args;

  std::vector<ResolverPtr> Resolver(const cli::config::Config& config, const std::vector<std::string>& args);
  std::vector<std::string> IDs() const;
};

struct MultipleObjectsNamelessArg {
  std::shared_ptr<NamelessArg> FlagArg;
  std::vector<std::shared_ptr<NamelessArg>> Args;

  std::vector<ResolverPtr> Resolver(const std::vector<std::string>& args);
  std::vector<std::string> IDs() const;
};

struct MultipleObjectsIDlessArg {
  std::shared_ptr<IDlessArg> FlagArg;
  std::vector<std::shared_ptr<IDlessArg>> Args;

  std::vector<ResolverPtr> Resolver(const std::vector<std::string>& args);
  std::vector<std::string> IDs() const;
};

// An id-or-name argument that is not text, which is neither: a
// pkg::genutil::InvalidUTF8Error of "the <kind> argument" that keeps it, for
// the run to tell which argument it was; none for text.
Error CheckArgText(const std::string& kind, const std::string& text);

// Runs the present (non-null) resolvers in one SDK::Resolve, dropping the
// absent ones from the list in place; with none left, calls nothing.
Error Resolve(const pkg::context::Context& ctx, sdk::SDK& sdk, std::vector<sdk::Resolver*>& resolvers);
// What a resolve of the present (non-null) resolvers refuses of what they
// were given, gathered as the resolve gathers it, before any lookup; none
// when nothing is refused. A command that looks up in rounds (a later round
// needs what an earlier found) asks it of every round before the first.
Error Refusals(const std::vector<ResolverPtr>& resolvers);
// Resolve over a command's resolvers; absent (null) ones are skipped.
Error ResolveAll(const pkg::context::Context& ctx, sdk::SDK& sdk, const std::vector<ResolverPtr>& resolvers);
// One resolver alone in its own Resolve (null calls nothing).
Error ResolveOne(const pkg::context::Context& ctx, sdk::SDK& sdk, ResolverPtr resolver);
// The resolvers of a list as the pointers that Resolve takes (null stays null).
std::vector<sdk::Resolver*> Pointers(const std::vector<ResolverPtr>& resolvers);

}  // namespace cli::resolver
