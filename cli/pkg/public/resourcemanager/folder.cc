#include <fmt/format.h>

#include "cli/pkg/cmdcommon/labels.h"
#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/resourcemanager/resourcemanager.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/access_bindings.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"

namespace cli::public_::resourcemanager {

namespace {

using framework::Command;
using ::zarvok::cloud::resourcemanager::v1::Folder;
namespace rc = resourcecmd;

using cmdcommon::kLabelsUsage;

const rc::Kind& FolderKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &FolderDescription(),
      .service = "zarvok.cloud.resourcemanager.v1.FolderService",
      .id_field = "folder_id",
      .resource = "zarvok.cloud.resourcemanager.v1.Folder",
  };
  return *kKind;
}

void RegisterFolderTable() {
  encoder::MustRegisterTableEncoder<Folder>({
      {"ID", [](const Folder& f) { return f.id(); }},
      {"NAME", [](const Folder& f) { return f.name(); }},
      {"LABELS", encoder::KeyVal(&Folder::labels)},
      {"STATUS", [](const Folder& f) { return f.status(); }},
  });
}

}  // namespace

const resolver::Description& FolderDescription() {
  static const resolver::Description* const kDesc = new resolver::Description{
      .Args = resolver::SimpleArgNames("folder"),
      .NameDescription = "Folder name.",
      .IDDescription = "Folder id.",
      .GetByNameResolver =
          [](const config::Config& config, std::string* out, const std::string& name) {
            return resolver::NameInCloudResolver(name, config.CloudID, sdk::sdkresolvers::FolderResolver,
                                                 {sdk::sdkresolvers::Out(out)});
          },
      .GetByIDResolver =
          [](std::string* out, const std::string& id) {
            return resolver::FolderArgResolver(id, {sdk::sdkresolvers::Out(out)});
          },
  };
  return *kDesc;
}

Command FolderCMD() {
  RegisterFolderTable();
  const rc::Kind& kind = FolderKind();
  const rc::UseWords words = rc::NameOrID("FOLDER");
  return Command{
      .use = "folder",
      .aliases = {"folders"},
      .short_help = "Manage folders",
      .sub_commands = rc::Joined<Command>({
          {
              rc::GetLeaf(words, "Show information about the specified folder", rc::Get(kind)),
              rc::ListLeaf("List folders",
                           rc::List(kind, {.items_field = "folders", .scope = {rc::ScopeSource::kCloud, "cloud_id"}})),
              rc::CreateLeaf(
                  words, "Create a folder",
                  rc::Create(
                      kind,
                      {.name_usage = "Name of the folder.",
                       .scope = {rc::ScopeSource::kCloud, "cloud_id"},
                       .fields = {{.flag = "description", .usage = "Specifies a textual description of the folder."},
                                  {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = kLabelsUsage}}})),
              rc::UpdateLeaf(
                  words, "Update the specified folder",
                  rc::InOrder(
                      rc::Update(
                          kind,
                          {.fields = {{.flag = "new-name", .usage = "A new name for the folder.", .path = "name"},
                                      {.flag = "description",
                                       .usage = "Specifies a textual description of the folder."},
                                      {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = kLabelsUsage}}}),
                      {"id", "name", "async"})),
              Command{
                  .use = "add-labels " + words.one + " --labels KEY=VALUE[,KEY=VALUE...] [Flags...] [Global Flags...]",
                  .short_help = "Add labels to specified folder",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::Labels(kind, true),
              },
              Command{
                  .use = "remove-labels " + words.one + " --labels KEY,[KEY...] [Flags...] [Global Flags...]",
                  .short_help = "Remove labels from specified folder",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::Labels(kind, false),
              },
              rc::DeleteLeaf(words, "Delete the specified folder", rc::Delete(kind)),
          },
          rc::AccessBindingCommands(kind, {.object = words.one, .texts = rc::UsualAccessTexts("folder"),
                                           .confirm_before_start = true}),
          {
              Command{
                  .use = "list-operations " + words.one + " [Flags...] [Global Flags...]",
                  .short_help = "List operations for the specified folder",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::ListOperations(kind),
              },
          },
      }),
  };
}

}  // namespace cli::public_::resourcemanager
