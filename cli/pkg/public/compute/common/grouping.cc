#include "cli/pkg/public/compute/common/grouping.h"

#include <fmt/format.h>

#include "cli/pkg/public/compute/compute.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::public_::compute::common {

namespace rc = resourcecmd;
using framework::Command;

Command Grouping::Get(std::string short_help, bool more) const {
  if (more) return rc::GetLeaf(Words(), std::move(short_help), rc::Get(kind));
  return rc::Leaf(fmt::format("get {0} [{0}] [Global Flags...]", Words().one), {"describe", "show"},
                  std::move(short_help), pkg::cmdline::ArgsRule(), rc::Get(kind));
}

Command Grouping::List(std::string short_help, std::string items_field, rc::Paging paging) const {
  return rc::ListLeaf(std::move(short_help),
                      rc::List(kind, {.items_field = std::move(items_field),
                                      .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                      .paging = paging}));
}

Command Grouping::Create(std::string short_help, std::shared_ptr<framework::BindRunner> runner) const {
  return rc::CreateLeaf(Words(), std::move(short_help), std::move(runner));
}

Command Grouping::Delete(std::string short_help) const {
  return rc::DeleteLeaf(Words(), std::move(short_help), rc::Delete(kind));
}

Command Grouping::Update(std::string short_help, std::string new_name_usage, std::string description_usage,
                         std::vector<rc::Field> own, rc::Prepare prepare) const {
  std::vector<rc::Field> fields = {
      {.flag = "new-name", .usage = std::move(new_name_usage), .path = "name"},
      {.flag = "description", .usage = std::move(description_usage)},
      {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = kLabelsUsage},
  };
  fields.insert(fields.end(), own.begin(), own.end());
  return rc::UpdateLeaf(
      Words(), std::move(short_help),
      rc::InOrder(rc::Update(kind, {.fields = std::move(fields), .prepare = std::move(prepare)}),
                  {"id", "name", "async"}));
}

Command Grouping::AddLabels(std::string short_help) const {
  return rc::Leaf(
      fmt::format("add-labels {} --labels KEY=VALUE[,KEY=VALUE...] [Flags...] [Global Flags...]", Words().one),
      std::move(short_help), 1, rc::Labels(kind, true));
}

Command Grouping::RemoveLabels(std::string short_help) const {
  return rc::Leaf(fmt::format("remove-labels {} --labels KEY,[KEY...] [Flags...] [Global Flags...]", Words().one),
                  std::move(short_help), 1, rc::Labels(kind, false));
}

Command Grouping::ListOperations(std::string short_help) const {
  return Items("list-operations", {}, std::move(short_help), {.method = "ListOperations", .items_field = "operations"});
}

Command Grouping::Items(std::string verb, std::vector<std::string> aliases, std::string short_help,
                        rc::ItemsSpec spec) const {
  return rc::Leaf(fmt::format("{} {} [Flags...] [Global Flags...]", verb, Words().one), std::move(aliases),
                  std::move(short_help), pkg::cmdline::MaximumNArgs(1), rc::ListItems(kind, std::move(spec)));
}

}  // namespace cli::public_::compute::common
