// The literal tree of `compute instance-group`.
#include "cli/pkg/public/compute/common/access_bindings.h"
#include "cli/pkg/public/compute/instancegroup/instancegroup.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::public_::compute::instancegroup {

namespace rc = resourcecmd;
using framework::Command;

namespace {

// Stop and Start both name this message as their response, so the two commands end with the group
// itself. It is the full protobuf name as a string, and nothing checks it at compile time.
constexpr const char* kGroup = "zarvok.cloud.compute.v1.instancegroup.InstanceGroup";
// The template's metadata, which the service shows in the full view only.
rc::MetadataSpec TemplateMetadata() { return {.prefix = "instance_template", .get_fixed = {{"view", "FULL"}}}; }

}  // namespace

// Builds the whole subtree from two sources. Commands that follow a common shape come from the rc
// builders, which get the kind and a few method or field names; the rest get a runner from one of
// the New functions. Most leaves accept at most one positional argument, the group, and leave it
// to the runner to deal with its absence.
Command CMD() {
  // Comes first so that the output forms are registered before any command built here can run.
  RegisterOutput();
  // The same kind goes to every rc builder and to WithAccessBindings, so the generic commands all
  // agree on what resource they act on.
  const rc::Kind& kind = Kind();
  // words.one is the placeholder for the group in the usage lines, shared so that they all spell
  // it the same way.
  const rc::UseWords words = rc::NameOrID("INSTANCE-GROUP");
  // Used by four usage lines: it stands bare for stop-instances and delete-instances, and in
  // brackets beside --all for the two rolling commands.
  const std::string ids = "--instance-ids INSTANCE-ID[,INSTANCE-ID...]";
  // The bool given to rc::Metadata and rc::Labels selects the direction: true for the add
  // commands, false for the remove ones. Both metadata commands need TemplateMetadata, since
  // without the full view the current metadata would be absent from the group they read. The three
  // generic lists use kOnePage paging. WithAccessBindings takes the finished list and returns it
  // with the access binding commands for this kind, worded with the two strings at the end.
  std::vector<Command> commands = common::WithAccessBindings(
      {
          rc::GetLeaf(words, "Show information about the specified instance group", NewGet()),
          rc::ListLeaf("List instance groups",
                       rc::List(kind, {.items_field = "instance_groups",
                                       .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                       .paging = rc::Paging::kOnePage})),
          Command{
              .use = "create [Flags...] [Global Flags...]",
              .short_help = "Create an instance group",
              .args = pkg::cmdline::NoArgs(),
              .bind_runner = NewCreate(),
          },
          Command{
              .use = "update " + words.one + " [Global Flags...]",
              .aliases = {"apply"},
              .short_help = "Update the specified instance group",
              .args = pkg::cmdline::MaximumNArgs(1),
              .bind_runner = NewUpdate(),
          },
          Command{
              .use = "stop " + words.one + " [Global Flags...]",
              .short_help = "Stop the specified instance group",
              .args = pkg::cmdline::MaximumNArgs(1),
              .bind_runner = rc::Action(kind, {.method = "Stop", .response = kGroup}),
          },
          Command{
              .use = "start " + words.one + " [Global Flags...]",
              .short_help = "Start the specified instance group",
              .args = pkg::cmdline::MaximumNArgs(1),
              .bind_runner = rc::Action(kind, {.method = "Start", .response = kGroup}),
          },
          Command{
              .use = "add-metadata " + words.one + " [Flags...] [Global Flags...]",
              .short_help = "Add or update metadata for instance template of the specified instance group",
              .args = pkg::cmdline::MaximumNArgs(1),
              .bind_runner = rc::Metadata(kind, true, TemplateMetadata()),
          },
          Command{
              .use = "remove-metadata " + words.one + " [Flags...] [Global Flags...]",
              .short_help = "Remove keys from metadata for instance template of the specified instance group",
              .args = pkg::cmdline::MaximumNArgs(1),
              .bind_runner = rc::Metadata(kind, false, TemplateMetadata()),
          },
          Command{
              .use = "add-labels " + words.one + " --labels KEY=VALUE[,KEY=VALUE...] [Flags...] [Global Flags...]",
              .short_help = "Add labels to specified instance group",
              .args = pkg::cmdline::MaximumNArgs(1),
              .bind_runner = rc::Labels(kind, true),
          },
          Command{
              .use = "remove-labels " + words.one + " --labels KEY,[KEY...] [Flags...] [Global Flags...]",
              .short_help = "Remove labels from specified instance group",
              .args = pkg::cmdline::MaximumNArgs(1),
              .bind_runner = rc::Labels(kind, false),
          },
          rc::DeleteLeaf(words, "Delete the specified instance group", rc::Delete(kind)),
          Command{
              .use = "list-instances " + words.one + " [Flags...] [Global Flags...]",
              .aliases = {"instances"},
              .short_help = "List instances of the specified instance group",
              .args = pkg::cmdline::MaximumNArgs(1),
              .bind_runner = rc::ListItems(
                  kind, {.method = "ListInstances", .items_field = "instances", .paging = rc::Paging::kOnePage}),
          },
          Command{
              .use = "stop-instances " + words.one + " " + ids + " [Flags...] [Global Flags...]",
              .short_help = "Stop instances of the specified instance group",
              .args = pkg::cmdline::MaximumNArgs(1),
              .bind_runner = NewStopInstances(),
          },
          Command{
              .use = "delete-instances " + words.one + " " + ids + " [Flags...] [Global Flags...]",
              .short_help = "Delete instances of the specified instance group",
              .args = pkg::cmdline::MaximumNArgs(1),
              .bind_runner = NewDeleteInstances(),
          },
          Command{
              .use = "list-operations " + words.one + " [Flags...] [Global Flags...]",
              .short_help = "List operations for the specified instance group",
              .args = pkg::cmdline::MaximumNArgs(1),
              .bind_runner = rc::ListOperations(kind, "", rc::Paging::kOnePage),
          },
          Command{
              .use = "list-logs " + words.one + " [Flags...] [Global Flags...]",
              .aliases = {"logs"},
              .short_help = "List logs for the specified instance group",
              .args = pkg::cmdline::MaximumNArgs(1),
              .bind_runner = NewListLogs(),
          },
      },
      kind, "INSTANCE-GROUP", "instance group");
  // Appended after WithAccessBindings has returned, so the rolling commands stand behind
  // everything it gives back; moving them into the list above would change the order of the
  // subcommands. The usage line only describes the choice between ids and --all: RollingAction
  // enforces it when it runs.
  commands.push_back(Command{
      .use = "rolling-restart " + words.one + " [" + ids + " | --all] [Flags...] [Global Flags...]",
      .short_help = "Restart instances of the specified instance group respecting policies",
      .args = pkg::cmdline::MaximumNArgs(1),
      .bind_runner = NewRollingRestart(),
  });
  // Differs from rolling-restart only in its wording and in the flag that NewRollingRecreate
  // passes to the shared RollingAction class.
  commands.push_back(Command{
      .use = "rolling-recreate " + words.one + " [" + ids + " | --all] [Flags...] [Global Flags...]",
      .short_help = "Recreate instances of the specified instance group respecting policies",
      .args = pkg::cmdline::MaximumNArgs(1),
      .bind_runner = NewRollingRecreate(),
  });
  // The group command has no runner of its own and only holds the subcommands. The list is moved
  // in, so commands must not be used afterwards. The aliases are words that users type, so
  // dropping one breaks their scripts.
  return Command{
      .use = "instance-group",
      .aliases = {"instance-groups", "ig"},
      .short_help = "Manage instance groups",
      .sub_commands = std::move(commands),
  };
}

}  // namespace cli::public_::compute::instancegroup
