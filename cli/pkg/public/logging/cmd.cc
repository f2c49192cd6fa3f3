// The logging group's tree and its log group commands.
#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/logging/logging.h"
#include "cli/pkg/resourcecmd/access_bindings.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "zarvok/cloud/logging/v1/log_group.pb.h"
#include "zarvok/cloud/logging/v1/log_group_service.pb.h"

namespace cli::public_::logging {

namespace {

using framework::Command;
namespace lg = ::zarvok::cloud::logging::v1;
namespace rc = resourcecmd;

const rc::Kind& LogGroupKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &LogGroupDescription(),
      .service = "zarvok.cloud.logging.v1.LogGroupService",
      .id_field = "log_group_id",
      .resource = "zarvok.cloud.logging.v1.LogGroup",
  };
  return *kKind;
}

void RegisterTables() {
  encoder::MustRegisterTableEncoder<lg::LogGroup>({
      {"ID", [](const lg::LogGroup& g) { return g.id(); }},
      {"NAME", [](const lg::LogGroup& g) { return g.name(); }},
      {"FOLDER ID", [](const lg::LogGroup& g) { return g.folder_id(); }},
      {"STATUS", [](const lg::LogGroup& g) { return g.status(); }},
  });
  encoder::MustRegisterTableEncoder<lg::GetLogGroupStatsResponse>({
      {"ID", [](const lg::GetLogGroupStatsResponse& s) { return s.log_group_id(); }},
      {"RECORDS", encoder::AsHumanReadableSize(&lg::GetLogGroupStatsResponse::records)},
      {"BYTES", encoder::AsHumanReadableSize(&lg::GetLogGroupStatsResponse::bytes)},
  });
}

}  // namespace

pkg::cmdline::ArgsRule AtMostNone() { return pkg::cmdline::MaximumNArgs(0); }
pkg::cmdline::ArgsRule AtMostOne() { return pkg::cmdline::MaximumNArgs(1); }

Command GroupCommand() {
  RegisterTables();
  const rc::Kind& kind = LogGroupKind();
  const rc::UseWords words = rc::NameOrID("LOG-GROUP");
  const std::string tail = " [Flags...] [Global Flags...]";
  Command group{
      .use = "group",
      .short_help = "Manage log groups",
      .sub_commands =
          {
              rc::GetLeaf(words, "Show information about the specified log group", rc::Get(kind), rc::kAllFlags),
              rc::ListLeaf("List log groups",
                           rc::List(kind, {.items_field = "groups",
                                           .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                           .paging = rc::Paging::kOnePage}),
                           tail, AtMostNone()),
              Command{
                  .use = "create" + tail,
                  .short_help = "Create log group",
                  .args = AtMostNone(),
                  .bind_runner = rc::Create(
                      kind, {.name_usage = "New log group name.",
                             .scope = {rc::ScopeSource::kFolder, "folder_id"},
                             .fields = {{.flag = "description", .usage = "New log group description."},
                                        {.flag = "labels",
                                         .type = rc::ValueType::kStringMap,
                                         .usage = "List of label KEY=VALUE pairs to add."},
                                        {.flag = "retention-period",
                                         .type = rc::ValueType::kDuration,
                                         .usage = "Retention period.",
                                         .def = "72h"},
                                        {.flag = "data-stream", .usage = "Data stream."}}}),
              },
              rc::UpdateLeaf(words, "Update log group",
                  rc::Update(
                      kind, {.fields = {{.flag = "new-name", .usage = "New log group name.", .path = "name"},
                                        {.flag = "description", .usage = "New log group description."},
                                        {.flag = "labels",
                                         .type = rc::ValueType::kStringMap,
                                         .usage = "New list of label KEY=VALUE pairs to add."},
                                        {.flag = "retention-period",
                                         .type = rc::ValueType::kDuration,
                                         .usage = "New retention period."},
                                        {.flag = "data-stream", .usage = "New data stream."}},
                             .object_first = true})),
              Command{
                  .use = "delete " + words.one + tail,
                  .short_help = "Delete log group",
                  .args = AtMostOne(),
                  .bind_runner = rc::Delete(kind, {.response = rc::kEmptyResponse}),
              },
              Command{
                  .use = "stats " + words.many + tail,
                  .short_help = "Show consumed resources for log group(s)",
                  .bind_runner = rc::Get(kind, "Stats"),
              },
              Command{
                  .use = "list-resources " + words.one + tail,
                  .short_help = "List log group resources",
                  .args = AtMostOne(),
                  .bind_runner = rc::Get(kind, "ListResources"),
              },
          },
  };
  const std::string set_help =
      "Set access bindings for the specified log group and delete all existing access bindings if there were any";
  for (auto& c :
       rc::AccessBindingCommands(kind, {.object = words.one,
                                       .texts = {.list = "List log group access bindings",
                                                .set = set_help,
                                                .add = "Add access binding for the specified log group",
                                                .remove = "Removes access binding from the specified log group"},
                                       .paging = rc::Paging::kOnePage})) {
    group.sub_commands.push_back(std::move(c));
  }
  group.sub_commands.push_back(Command{
      .use = "list-operations " + words.one + tail,
      .short_help = "List log group operations",
      .args = AtMostOne(),
      .bind_runner = rc::ListOperations(kind, "", rc::Paging::kOnePage),
  });
  return group;
}

Command CMD() {
  return Command{
      .use = "logging",
      .aliases = {"log"},
      .short_help = fmt::format("[PREVIEW] Manage {} Rudud Logging", buildtype::Get("public").Organization),
      // export is built and kept off the command line until it is released.
      .make_sub_commands =
          [] {
            return std::vector<Command>{GroupCommand(), ReadCommand(), IngestCommand(), SinkCommand(),
                                        ExportCommand()};
          },
  };
}

}  // namespace cli::public_::logging
