// The update of an object with one list of key=value specs that a repeatable
// flag replaces and a switch empties (a route table's routes, a security
// group's rules): the object, --new-name, --description and --labels, the
// switch, then the spec flag. A type of traits gives what differs (see
// RouteTableRoutes in route_table.cc):
//
//   v.OnOne("update", "...", std::make_shared<ListUpdate<RouteTableRoutes>>());
//
// Types Request and Specs (the spec flag's entries); the texts kList,
// kUsages, kClearUsage and kSetterUsage; Kind(), the object's kind (its
// names, service, id field and the operation's response); NewSpecs();
// Given(specs), whether any spec is given; Items(ctx, sdk, config, specs), the
// specs' names looked up and the list's items made; List(request), the list
// field of the update and of the create request; and Client(sdk), the
// service's client.
//
// ListCreate<K> is the create of such an object in a network: the same traits
// and CreateRequest, kCreateUsages and Network(), the network pair of flags.
#pragma once

#include <fmt/format.h>

#include <memory>
#include <vector>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/vpc/object_cmd.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/described.h"
#include "pkg/protofield/protofield.h"

namespace cli::public_::vpc {

template <class K>
class ListUpdate : public framework::BindRunner, public resourcecmd::Described, UpdateCmd {
 public:
  ListUpdate() : UpdateCmd(K::kUsages, {}) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindUpdate(fs, *K::Kind().description, opwait::Syncer::Named(K::Kind().resource), Method());
    fs.Bool(&clear_, K::kList.clear, "", false, K::kClearUsage);
    flags::KeyValueFlagSetVar(fs, specs_, K::kList.setter, K::kSetterUsage);
  }

  // The mask first (the switch beside specs is refused before anything is
  // looked up) and the specs' own rules, then the object, then the names the
  // specs give.
  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args& args) override {
    typename K::Request request;
    ORU_ASSIGN_OR_RETURN(*request.mutable_update_mask(), Mask(K::kList, clear_, K::Given(*specs_), request));
    ORU_RETURN_IF_ERROR(specs_->Refusal());
    ORU_ASSIGN_OR_RETURN(auto resolved, ResolveObject(ctx, deps, args, /*config_first=*/true));
    auto& [sdk, config] = resolved;
    ORU_ASSIGN_OR_RETURN(auto items, K::Items(ctx, *sdk, config, *specs_));
    pkg::protofield::SetString(request, K::Kind().id_field, object_->ID());
    ORU_RETURN_IF_ERROR(Fill(request));
    K::List(request)->Add(items.begin(), items.end());
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(K::Client(*sdk).Update(ctx, request));
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    resourcecmd::MethodUse use{.method = Method(),
                               .request_fields = {K::Kind().id_field, "update_mask", K::kList.path},
                               .mask = MaskUses(K::kList),
                               .typed_fields = Typed()};
    for (const auto& path : Paths()) use.request_fields.push_back(path);
    return {use};
  }

 private:
  static std::string Method() { return fmt::format("{}.Update", K::Kind().service); }

  bool clear_ = false;
  std::shared_ptr<typename K::Specs> specs_ = K::NewSpecs();
};

// The usages of a create's flags of its own.
struct ListCreateUsages {
  const char* name;
  const char* description;
  const char* labels;
  const char* specs;
};

template <class K>
class ListCreate : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    flags::CommandLineFlags flags(fs);
    name_.BindFlags(fs, K::kCreateUsages.name);
    rows_.BindFlags(fs, Method());
    network_ = K::Network().BindFlag(flags);
    flags::KeyValueFlagSetVar(fs, specs_, K::kList.setter, K::kCreateUsages.specs);
    syncer_ = opwait::Syncer::Named(K::Kind().resource);
    syncer_.BindFlags(fs);
  }

  // The network's pair, the name and the specs' own rules, then the
  // network looked up, then the names the specs give.
  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    std::vector<resolver::ResolverPtr> network;
    network.push_back(network_->Resolver(config));
    ORU_RETURN_IF_ERROR(resolver::Refusals(network));
    ORU_RETURN_IF_ERROR(name_.Parse(args));
    ORU_RETURN_IF_ERROR(specs_->Refusal());
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, network));
    ORU_ASSIGN_OR_RETURN(auto items, K::Items(ctx, *sdk, config, *specs_));
    typename K::CreateRequest request;
    request.set_folder_id(config.FolderID);
    request.set_name(name_.Value());
    ORU_RETURN_IF_ERROR(rows_.Apply(request));
    request.set_network_id(network_->ID());
    K::List(request)->Add(items.begin(), items.end());
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(K::Client(*sdk).Create(ctx, request));
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {UseWithRows(Method(), {"folder_id", "name", "network_id", K::kList.path}, rows_)};
  }

 private:
  static std::string Method() { return fmt::format("{}.Create", K::Kind().service); }

  argname::ArgName name_;
  resourcecmd::pieces::FieldValues rows_{CreateRows(K::kCreateUsages.description, K::kCreateUsages.labels)};
  std::shared_ptr<resolver::Flag> network_;
  std::shared_ptr<typename K::Specs> specs_ = K::NewSpecs();
  opwait::Syncer syncer_;
};

}  // namespace cli::public_::vpc
