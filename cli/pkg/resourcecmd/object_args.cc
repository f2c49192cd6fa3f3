// The object a command names, in its kind's naming, and the names of a kind's parts.
#include "cli/pkg/resourcecmd/object_args.h"

#include "cli/pkg/flags/binding.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/resourcecmd/request_fields.h"

namespace cli::resourcecmd::pieces {

namespace gp = google::protobuf;

// Without a usage text no --name is bound: flag_ stays empty, Check passes everything and Names
// returns the arguments alone.
void PartNames::BindFlags(pkg::cmdline::FlagSet& fs) {
  if (!kind_.part_name.usage.empty()) fs.String(&flag_, "name", "", "", kind_.part_name.usage);
}

// Whether a name was given by position. Where the naming has a `missing` message, an empty first
// argument counts as no name, so {""} and {"", "b"} are both false; without that message {""} is
// true.
bool PartNames::Positional(const framework::Args& args) const {
  if (kind_.part_name.missing.empty()) return !args.empty();
  return !args.empty() && !args.front().empty();
}

// Works from text alone, so `--name ""` is the same as no flag. An empty naming.missing makes the
// name optional: giving neither form passes, and Names then yields one empty string. Otherwise
// exactly one form must be given, and naming.user_errors picks the type of the error.
Error PartNames::Check(const framework::Args& args) const {
  const PartNaming& naming = kind_.part_name;
  if (naming.usage.empty()) return {};
  if (naming.missing.empty()) {
    if (!args.empty() && !flag_.empty()) {
      return framework::clierrors::New("positional argument can not be used with flag '--name'");
    }
    return {};
  }
  auto fail = [&naming](const std::string& message) {
    return naming.user_errors ? framework::clierrors::New(message) : fendral::errors::Plain(message);
  };
  if (flag_.empty() && !Positional(args)) return fail(naming.missing);
  if (!flag_.empty() && Positional(args)) return fail(naming.conflict);
  return {};
}

std::vector<std::string> PartNames::Names(const framework::Args& args, bool several) const {
  if (kind_.part_name.usage.empty() || Positional(args)) return args;
  // Reached with arguments only when the first is empty and the naming has a `missing` message,
  // since other non-empty lists have returned above. For {"", "b"} and --name c, `several` with
  // arguments_first gives {"", "b"}; anything else gives {"c"}.
  if (several && kind_.part_name.arguments_first && !args.empty()) return args;
  return {flag_};
}

namespace {

// The flags of the kind's naming (its parent's pair for a kind with a
// parent); the argument bound is set, the others stay empty.
void BindNaming(const Kind& kind, pkg::cmdline::FlagSet& fs, std::shared_ptr<resolver::Arg>& arg,
                std::shared_ptr<resolver::NamelessArg>& nameless, std::shared_ptr<resolver::Flag>& pair) {
  flags::CommandLineFlags flags(fs);
  // A parent takes precedence over the kind's own naming: the flags then name the parent, and the
  // object itself comes from PartNames.
  if (kind.parent != nullptr) {
    pair = kind.parent->BindFlag(flags);
    return;
  }
  switch (kind.naming) {
    case Naming::kIdOrName:
      arg = kind.description->BindArg(flags);
      break;
    case Naming::kIdOnly:
      nameless = kind.description->BindNamelessArg(fs);
      break;
    case Naming::kPlain:
      break;
    case Naming::kFlagPair:
      pair = kind.description->BindFlag(flags);
      break;
  }
}

// The values a command sends as they are typed, which no resolver of theirs
// reads (a part's names, the hosts of a cluster named by its flags): one that is not text is refused in
// place of `lookup`, so that the call's resolve refuses it before any of its
// lookups runs.
resolver::ResolverPtr RefusingNotText(const std::vector<std::string>& sent, resolver::ResolverPtr lookup) {
  // The first value refused decides the error. `lookup` is already built by now but has not run,
  // so replacing it drops its lookups; it may be null, and is then returned as null when every
  // value passes.
  for (const std::string& value : sent) {
    if (Error refused = resolver::CheckArgText("positional", value)) return resolver::RefusalResolver(refused);
  }
  return lookup;
}

}  // namespace

void ObjectArg::BindFlags(pkg::cmdline::FlagSet& fs) { BindNaming(kind_, fs, arg_, nameless_, pair_); }

// Call after BindFlags, which creates the bound argument dereferenced here, and before ID(), which
// for a plain name or a part reads the plain_ stored here.
resolver::ResolverPtr ObjectArg::Resolver(const config::Config& config, const framework::Args& args) {
  if (kind_.parent != nullptr) {
    const std::vector<std::string> names = names_.Names(args);
    // Only the first name is kept as the object, though all of them are checked as text below.
    plain_ = names.empty() ? "" : names.front();
    return RefusingNotText(names, pair_->Resolver(config));
  }
  switch (kind_.naming) {
    case Naming::kIdOrName:
      return arg_->Resolver(config, args);
    case Naming::kIdOnly:
      return nameless_->Resolver(args);
    case Naming::kPlain:
      // A missing argument becomes an empty id, not an error. With nothing to look up, the
      // resolver is null unless an argument is refused.
      plain_ = args.empty() ? "" : args.front();
      return RefusingNotText(args, nullptr);
    case Naming::kFlagPair:
      return RefusingNotText(args, pair_->Resolver(config));
  }
  return nullptr;
}

std::string ObjectArg::ID() const {
  // The id of a part is its name as typed; the resolved id is the parent's and comes from
  // ParentID().
  if (kind_.parent != nullptr) return plain_;
  switch (kind_.naming) {
    case Naming::kIdOrName:
      return arg_->ID();
    case Naming::kIdOnly:
      return nameless_->ID();
    case Naming::kPlain:
      return plain_;
    case Naming::kFlagPair:
      return pair_->ID();
  }
  return "";
}

namespace {

// Shared by one object and several. An empty id_field leaves the object out of the request. For a
// kind with a parent, `parent` must be bound and already resolved, because its ID() is read here.
void FillObject(const Kind& kind, gp::Message& request, const std::string& id,
                const std::shared_ptr<resolver::Flag>& parent) {
  if (!kind.id_field.empty()) SetString(request, kind.id_field, id);
  if (kind.parent != nullptr) SetString(request, kind.parent_field, parent->ID());
}

}  // namespace

void ObjectArg::Fill(gp::Message& request, const std::string& id) const { FillObject(kind_, request, id, pair_); }

// The pair is also bound for a kind without a parent named by Naming::kFlagPair, and this then
// returns the object's own id. It is empty before BindFlags and for the other namings.
std::string ObjectArg::ParentID() const { return pair_ == nullptr ? "" : pair_->ID(); }

void ObjectArgs::Fill(gp::Message& request, const std::string& id) const { FillObject(kind_, request, id, pair_); }

void ObjectArgs::BindFlags(pkg::cmdline::FlagSet& fs) {
  // The FlagArg members are passed as the slots to fill, so several objects bind the very flags
  // one object does.
  BindNaming(kind_, fs, arg_.FlagArg, nameless_.FlagArg, pair_);
}

std::vector<resolver::ResolverPtr> ObjectArgs::Resolvers(const config::Config& config, const framework::Args& args) {
  if (kind_.parent != nullptr) {
    // Parts share one parent: arguments {"a", "b"} are kept as two names, while a single resolver
    // looks up the parent.
    plain_ = names_.Names(args, /*several=*/true);
    std::vector<resolver::ResolverPtr> one;
    one.push_back(RefusingNotText(plain_, pair_->Resolver(config)));
    return one;
  }
  switch (kind_.naming) {
    case Naming::kIdOrName:
      return arg_.Resolver(config, args);
    case Naming::kIdOnly:
      return nameless_.Resolver(args);
    case Naming::kPlain:
      plain_ = args;
      return {};
    case Naming::kFlagPair: {
      std::vector<resolver::ResolverPtr> one;
      one.push_back(pair_->Resolver(config));
      return one;
    }
  }
  return {};
}

std::vector<std::string> ObjectArgs::IDs() const {
  if (kind_.parent != nullptr) return plain_;
  switch (kind_.naming) {
    case Naming::kIdOrName:
      return arg_.IDs();
    case Naming::kIdOnly:
      return nameless_.IDs();
    case Naming::kPlain:
      return plain_;
    case Naming::kFlagPair:
      // A flag pair names one object, so the command makes one request whatever the arguments are.
      return {pair_->ID()};
  }
  return {};
}

}  // namespace cli::resourcecmd::pieces
