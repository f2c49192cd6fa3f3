#include "cli/pkg/public/compute/common/grouping.h"

#include <fmt/format.h>

#include "cli/pkg/public/compute/compute.h"

namespace cli::public_::compute::common {

namespace rc = resourcecmd;
using framework::Command;

std::string Grouping::One() const { return fmt::format("<{0}-NAME>|<{0}-ID>", word); }

Command Grouping::Get(std::string short_help, bool more) const {
  return Command{
      .use = fmt::format("get {0} [{0}{1}] [Global Flags...]", One(), more ? "..." : ""),
      .aliases = {"describe", "show"},
      .short_help = std::move(short_help),
      .bind_runner = rc::Get(kind),
  };
}

Command Grouping::List(std::string short_help, std::string items_field, rc::Paging paging) const {
  return Command{
      .use = "list [Flags...] [Global Flags...]",
      .short_help = std::move(short_help),
      .args = pkg::cmdline::NoArgs(),
      .bind_runner = rc::List(
          kind,
          {.items_field = std::move(items_field), .scope = {rc::ScopeSource::kFolder, "folder_id"}, .paging = paging}),
  };
}

Command Grouping::Create(std::string short_help, std::shared_ptr<framework::BindRunner> runner) const {
  return Command{
      .use = fmt::format("create <{}-NAME> [Flags...] [Global Flags...]", word),
      .short_help = std::move(short_help),
      .args = pkg::cmdline::MaximumNArgs(1),
      .bind_runner = std::move(runner),
  };
}

Command Grouping::Delete(std::string short_help) const {
  return Command{
      .use = fmt::format("delete {0} [{0}...] [Global Flags...]", One()),
      .short_help = std::move(short_help),
      .bind_runner = rc::Delete(kind),
  };
}

Command Grouping::Update(std::string short_help, std::string new_name_usage, std::string description_usage,
                         std::vector<rc::Field> own, rc::Prepare prepare) const {
  std::vector<rc::Field> fields = {
      {.flag = "new-name", .usage = std::move(new_name_usage), .path = "name"},
      {.flag = "description", .usage = std::move(description_usage)},
      {.flag = "labels", .type = rc::FieldType::kStringMap, .usage = kDiskLabelsUsage},
  };
  fields.insert(fields.end(), own.begin(), own.end());
  return Command{
      .use = fmt::format("update {} [Flags...] [Global Flags...]", One()),
      .short_help = std::move(short_help),
      .args = pkg::cmdline::MaximumNArgs(1),
      .bind_runner = rc::Update(
          kind, {.fields = std::move(fields), .async_at = rc::AsyncAt::kAfterArg, .prepare = std::move(prepare)}),
  };
}

Command Grouping::AddLabels(std::string short_help) const {
  return Command{
      .use = fmt::format("add-labels {} --labels KEY=VALUE[,KEY=VALUE...] [Flags...] [Global Flags...]", One()),
      .short_help = std::move(short_help),
      .args = pkg::cmdline::MaximumNArgs(1),
      .bind_runner = rc::Labels(kind, true),
  };
}

Command Grouping::RemoveLabels(std::string short_help) const {
  return Command{
      .use = fmt::format("remove-labels {} --labels KEY,[KEY...] [Flags...] [Global Flags...]", One()),
      .short_help = std::move(short_help),
      .args = pkg::cmdline::MaximumNArgs(1),
      .bind_runner = rc::Labels(kind, false),
  };
}

Command Grouping::ListOperations(std::string short_help) const {
  return Items("list-operations", {}, std::move(short_help), {.method = "ListOperations", .items_field = "operations"});
}

Command Grouping::Items(std::string verb, std::vector<std::string> aliases, std::string short_help,
                        rc::ItemsSpec spec) const {
  return Command{
      .use = fmt::format("{} {} [Flags...] [Global Flags...]", verb, One()),
      .aliases = std::move(aliases),
      .short_help = std::move(short_help),
      .args = pkg::cmdline::MaximumNArgs(1),
      .bind_runner = rc::ListItems(kind, std::move(spec)),
  };
}

}  // namespace cli::public_::compute::common
