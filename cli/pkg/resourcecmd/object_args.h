// The object a command names, in its kind's naming: one (ObjectArg) or
// several (ObjectArgs), with the names of a kind's parts (PartNames).
//
//   pieces::ObjectArg arg(kind);  // arg.BindFlags(fs); then arg.Resolver(config, args), arg.Fill(request)
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <google/protobuf/message.h>

#include "cli/pkg/config/config.h"
#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/kind.h"

namespace cli::resourcecmd::pieces {

using fendral::errors::Error;

// The names of a kind's parts a command takes: the positional ones, else
// --name's value; Check runs before anything else. `several`: the names of
// a command over several objects.
class PartNames {
 public:
  explicit PartNames(const Kind& kind) : kind_(kind) {}
  void BindFlags(pkg::cmdline::FlagSet& fs);
  Error Check(const framework::Args& args) const;
  std::vector<std::string> Names(const framework::Args& args, bool several = false) const;

 private:
  bool Positional(const framework::Args& args) const;
  const Kind& kind_;
  std::string flag_;
};

// The object a command names, in the kind's naming.
class ObjectArg {
 public:
  explicit ObjectArg(const Kind& kind) : kind_(kind), names_(kind) {}
  void BindFlags(pkg::cmdline::FlagSet& fs);
  // The naming's own errors, before the SDK is touched.
  Error Check(const framework::Args& args) const { return names_.Check(args); }
  // --name of a part of a parent, bound where the command puts it.
  void BindName(pkg::cmdline::FlagSet& fs) { names_.BindFlags(fs); }
  resolver::ResolverPtr Resolver(const config::Config& config, const framework::Args& args);
  std::string ID() const;
  // Sets the request's field naming the object to `id` and, for a kind with
  // a parent, the parent's field to the parent's id.
  void Fill(google::protobuf::Message& request, const std::string& id) const;
  void Fill(google::protobuf::Message& request) const { Fill(request, ID()); }
  // The parent's id, for a kind with a parent.
  std::string ParentID() const;

 private:
  const Kind& kind_;
  std::shared_ptr<resolver::Arg> arg_;
  std::shared_ptr<resolver::NamelessArg> nameless_;
  std::shared_ptr<resolver::Flag> pair_;
  std::string plain_;
  PartNames names_;
};

class ObjectArgs {
 public:
  explicit ObjectArgs(const Kind& kind) : kind_(kind), names_(kind) {}
  void BindFlags(pkg::cmdline::FlagSet& fs);
  Error Check(const framework::Args& args) const { return names_.Check(args); }
  // --name of a part of a parent, bound where the command puts it.
  void BindName(pkg::cmdline::FlagSet& fs) { names_.BindFlags(fs); }
  std::vector<resolver::ResolverPtr> Resolvers(const config::Config& config, const framework::Args& args);
  std::vector<std::string> IDs() const;
  void Fill(google::protobuf::Message& request, const std::string& id) const;

 private:
  const Kind& kind_;
  resolver::MultipleObjectsArg arg_;
  resolver::MultipleObjectsNamelessArg nameless_;
  std::shared_ptr<resolver::Flag> pair_;
  std::vector<std::string> plain_;
  PartNames names_;
};

using resolver::ResolveAll;

}  // namespace cli::resourcecmd::pieces
