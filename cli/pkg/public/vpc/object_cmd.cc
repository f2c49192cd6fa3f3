/*
 * Binds the flags of commands that act on one object, resolves that object, and works out which
 * fields an update names in its mask. Binding comes first and sets up object_, syncer_ and mask_;
 * once the flags are parsed, ResolveObject and Mask read them, so a command that skips BindObject
 * has a null object_ to resolve. The remaining functions build flag rows and describe the request
 * fields a method sets.
 */
#include "cli/pkg/public/vpc/object_cmd.h"

#include <fmt/format.h>

#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/names.h"
#include "cli/pkg/public/vpc/descriptions.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/field.h"

namespace cli::public_::vpc {

void OneObject::BindObject(pkg::cmdline::FlagSet& fs, const resolver::Description& desc, opwait::Syncer syncer) {
  flags::CommandLineFlags flags(fs);
  object_ = desc.BindArg(flags);
  syncer_ = std::move(syncer);
  // Bound on the member, not the parameter: syncer_ is what the command calls Sync on later, when
  // the parameter is gone.
  syncer_.BindFlags(fs);
}

Result<std::pair<sdk::SDK*, config::Config>> OneObject::ResolveObject(const framework::Context& ctx,
                                                                      framework::Deps& deps,
                                                                      const framework::Args& args,
                                                                      bool config_first) {
  // Fetched for its error alone; the value is dropped and read again below. Without this line a
  // failing SDK would report before a failing configuration.
  if (config_first) ORU_RETURN_IF_ERROR(deps.Config(ctx));
  ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
  ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
  // The resolver is a temporary passed by raw pointer, and it lives until Resolve returns.
  ORU_RETURN_IF_ERROR(sdk->Resolve(ctx, {object_->Resolver(config, args).get()}));
  return std::make_pair(sdk, std::move(config));
}

namespace {

std::vector<resourcecmd::Field> UpdateRows(const UpdateCmd::Usages& usages, std::vector<resourcecmd::Field> more) {
  std::vector<resourcecmd::Field> rows = {
      {.flag = "new-name", .usage = usages.new_name, .path = "name"},
      {.flag = "description", .usage = usages.description},
      {.flag = "labels", .type = resourcecmd::ValueType::kStringMap, .usage = usages.labels}};
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

}  // namespace

UpdateCmd::UpdateCmd(const Usages& usages, std::vector<resourcecmd::Field> more)
    : rows_(UpdateRows(usages, std::move(more))) {}

void UpdateCmd::BindUpdate(pkg::cmdline::FlagSet& fs, const resolver::Description& desc, opwait::Syncer syncer,
                           const std::string& method) {
  BindObject(fs, desc, std::move(syncer));
  mask_ = flags::MaskFlagSet(fs);
  rows_.BindFlags(fs, method);
}

Result<google::protobuf::FieldMask> UpdateCmd::Mask(const ClearableList& list, bool clear, bool setter_given,
                                                    const google::protobuf::Message& request) const {
  // With --rule and --clear-rules=false, clear is false, so the pair passes unless
  // refused_when_given is set; then Changed is true and it is refused.
  if ((clear || (list.refused_when_given && mask_.Changed(list.clear))) && setter_given) {
    return fendral::errors::Plain(fmt::format("can't use --{} and --{} flags together", list.clear, list.setter));
  }
  flags::MaskTable table = rows_.MaskTable();
  table[list.setter] = list.path;
  // Added only when the switch is true. Otherwise --clear-rules=false alone would put the list's
  // path in the mask, with no items in the request to go with it.
  if (clear) table[list.clear] = list.path;
  return mask_.UpdateMaskFromFlags(table, request);
}

std::vector<std::pair<std::string, std::string>> UpdateCmd::MaskUses(const ClearableList& list) const {
  flags::MaskTable table = rows_.MaskTable();
  table[list.setter] = list.path;
  // Unlike Mask, this adds the switch unconditionally, since it describes possible flags and not
  // parsed ones.
  table[list.clear] = list.path;
  return {table.begin(), table.end()};
}

std::vector<resourcecmd::Field> CreateRows(const char* description, const char* labels,
                                           std::vector<resourcecmd::Field> more) {
  std::vector<resourcecmd::Field> rows = {
      {.flag = "description", .usage = description},
      {.flag = "labels", .type = resourcecmd::ValueType::kStringMap, .usage = labels}};
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

resourcecmd::MethodUse UseWithRows(std::string method, std::vector<std::string> fields,
                                   const resourcecmd::pieces::FieldValues& rows) {
  resourcecmd::MethodUse use{
      .method = std::move(method), .request_fields = std::move(fields), .typed_fields = rows.Typed()};
  for (const auto& path : rows.Paths()) use.request_fields.push_back(path);
  return use;
}

const resolver::Description* NetworkPair(std::string id_usage, std::string name_usage) {
  return NetworkDescription().WithUsages(std::move(id_usage), std::move(name_usage));
}

}  // namespace cli::public_::vpc
