#include "cli/pkg/public/vpc/object_cmd.h"

#include <fmt/format.h>

#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/names.h"
#include "cli/pkg/public/vpc/descriptions.h"

namespace cli::public_::vpc {

void OneObject::BindObject(pkg::cmdline::FlagSet& fs, const resolver::Description& desc, opwait::Syncer syncer) {
  flags::CommandLineFlags flags(fs);
  object_ = desc.BindArg(flags);
  syncer_ = std::move(syncer);
  syncer_.BindFlags(fs);
}

Result<std::pair<sdk::SDK*, config::Config>> OneObject::ResolveObject(const framework::Context& ctx,
                                                                      framework::Deps& deps,
                                                                      const framework::Args& args,
                                                                      bool config_first) {
  if (config_first) ORU_RETURN_IF_ERROR(deps.Config(ctx));
  ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
  ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
  ORU_RETURN_IF_ERROR(sdk->Resolve(ctx, {object_->Resolver(config, args).get()}));
  return std::make_pair(sdk, std::move(config));
}

void UpdateCmd::BindUpdate(pkg::cmdline::FlagSet& fs, const resolver::Description& desc, opwait::Syncer syncer,
                           const Usages& usages) {
  BindObject(fs, desc, std::move(syncer));
  mask_ = flags::MaskFlagSet(fs);
  fs.String(&name_, "new-name", "", "", usages.new_name);
  fs.String(&description_, "description", "", "", usages.description);
  flags::StringMapVar(fs, &labels_, "labels", {}, usages.labels);
}

namespace {

void AddCommon(flags::MaskTable& table) {
  table["new-name"] = "name";
  table["description"] = "description";
  table["labels"] = "labels";
}

}  // namespace

Result<google::protobuf::FieldMask> UpdateCmd::Mask(flags::MaskTable table, const ClearableList& list, bool clear,
                                                    bool setter_given, const google::protobuf::Message& request) const {
  if (clear && setter_given) {
    return fendral::errors::Plain(fmt::format("can't use --{} and --{} flags together", list.clear, list.setter));
  }
  AddCommon(table);
  table[list.setter] = list.path;
  if (clear) table[list.clear] = list.path;
  return mask_.UpdateMaskFromFlags(table, request);
}

std::vector<std::pair<std::string, std::string>> UpdateCmd::MaskUses(flags::MaskTable table,
                                                                     const ClearableList& list) {
  AddCommon(table);
  table[list.setter] = list.path;
  table[list.clear] = list.path;
  return {table.begin(), table.end()};
}

const resolver::Description* NetworkPair(std::string id_usage, std::string name_usage) {
  return NetworkDescription().WithUsages(std::move(id_usage), std::move(name_usage));
}

}  // namespace cli::public_::vpc
