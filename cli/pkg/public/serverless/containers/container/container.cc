// serverless container: the container commands as rows.
#include "cli/pkg/public/serverless/containers/container/container.h"

#include "cli/pkg/cmdcommon/labels.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/serverless/containers/containerdesc/container_description.h"
#include "cli/pkg/public/serverless/containers/revision/revision.h"
#include "cli/pkg/resourcecmd/access_bindings.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "zarvok/cloud/serverless/containers/v1/container.pb.h"

namespace cli::public_::serverless::containers::container {

namespace {

namespace rc = resourcecmd;
namespace ct = ::zarvok::cloud::serverless::containers::v1;

// Given to both allow-unauthenticated-invoke and deny-unauthenticated-invoke. The two must name
// the same role for one to undo the other.
constexpr char kInvokerRole[] = "serverless.containers.invoker";
using cmdcommon::kLabelsUsage;

// Called at the start of Commands, so the table is in place before a command built there can print
// a container. Description and labels are not among the columns.
void RegisterTables() {
  encoder::MustRegisterTableEncoder<ct::Container>({
      {"ID", [](const ct::Container& c) { return c.id(); }},
      {"NAME", [](const ct::Container& c) { return c.name(); }},
      {"FOLDER ID", [](const ct::Container& c) { return c.folder_id(); }},
      {"STATUS", [](const ct::Container& c) { return c.status(); }},
  });
}

using rc::Leaf;

// Builds the container's children, nearly all as rows over one kind. Three lists are joined in the
// order written: the container's own commands, the access binding commands, then the two for
// unauthenticated invoke and the nested revision group.
std::vector<framework::Command> Commands() {
  RegisterTables();
  // Made on the first call and never deleted, so a reference to it stays good after this function
  // returns and the finished commands may go on using it. `resource` names the message that
  // rollback answers with.
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &containerdesc::ContainerDescription(),
      .service = "zarvok.cloud.serverless.containers.v1.ContainerService",
      .id_field = "container_id",
      .resource = "zarvok.cloud.serverless.containers.v1.Container",
  };
  const rc::Kind& kind = *kKind;
  // The words for an object given by name or id, shared by the rows so that their usage lines
  // agree.
  const rc::UseWords words = rc::NameOrID("CONTAINER");
  const std::string tail = " [Flags...] [Global Flags...]";
  // Pairs of commands are told apart by one flag: rc::Labels adds with true and removes with
  // false, and rc::UnauthenticatedInvoke allows with true and denies with false. In update the
  // flag is `new-name` with the path `name`, because `name` is a separate flag of that command, as
  // its InOrder list shows. Rollback marks revision-id as one that must be given, since it has no
  // target without it. The InOrder lists set the order of flags only; in update the command's
  // other flags come first, ahead of id, name and async.
  return rc::Joined<framework::Command>({
      {
          rc::GetLeaf(words, "Show information about the specified container", rc::Get(kind), rc::kAllFlags),
          Leaf("list" + tail, "List containers", 0,
               rc::List(kind, {.items_field = "containers", .scope = {rc::ScopeSource::kFolder, "folder_id"}})),
          Leaf("create <CONTAINER-NAME> [Flags...]" + tail, "Create a container", 1,
               rc::Create(kind,
                          {.name_usage = "Container name.",
                           .scope = {rc::ScopeSource::kFolder, "folder_id"},
                           .fields = {{.flag = "description", .usage = "Container description."},
                                      {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = kLabelsUsage}}})),
          rc::UpdateLeaf(
              words, "Update the specified container",
              rc::InOrder(
                  rc::Update(kind, {.fields = {{.flag = "new-name", .usage = "New container name.", .path = "name"},
                                               {.flag = "description", .usage = "Container description."},
                                               {.flag = "labels",
                                                .type = rc::ValueType::kStringMap,
                                                .usage = "A list of label KEY=VALUE pairs."}}}),
                  {rc::kOtherFlags, "id", "name", "async"})),
          Leaf("rollback " + words.one + " --revision-id <REVISION-ID>" + tail,
               "Rollback the specified container to the specified revision", 1,
               rc::InOrder(rc::Action(kind, {.method = "Rollback",
                                             .fields = {{.flag = "revision-id", .usage = "Revision ID to rollback."}},
                                             .response = kind.resource,
                                             .extras = {rc::MustBeGiven({"revision-id"})}}),
                           {"id", "name", "async"})),
          Leaf("add-labels " + words.one + " --labels KEY=VALUE[,KEY=VALUE...]" + tail,
               "Add labels to specified container", 1, rc::Labels(kind, true)),
          Leaf("remove-labels " + words.one + " --labels KEY,[KEY...]" + tail, "Remove labels from specified container",
               1, rc::Labels(kind, false)),
          rc::DeleteLeaf(words, "Delete the specified container", rc::Delete(kind), rc::kAllFlags),
          Leaf("list-operations " + words.one + tail, "Show operations for the specified container", 1,
               rc::ListOperations(kind)),
      },
      rc::AccessBindingCommands(kind, {.object = words.one, .texts = rc::UsualAccessTexts("container")}),
      {
          Leaf("allow-unauthenticated-invoke " + words.one + tail,
               "Allow unauthenticated invoke for the specified container", 1,
               rc::UnauthenticatedInvoke(kind, true, kInvokerRole)),
          Leaf("deny-unauthenticated-invoke " + words.one + tail,
               "Deny unauthenticated invoke for the specified container", 1,
               rc::UnauthenticatedInvoke(kind, false, kInvokerRole)),
          revision::Command(),
      },
  });
}

}  // namespace

// Passes Commands as a function and does not call it, so neither the kind nor the table exists
// until the children are asked for. The serverless group calls this when it builds its own list.
framework::Command Command() {
  return framework::Command{
      .use = "container",
      .aliases = {"containers"},
      .short_help = "Manage containers",
      .make_sub_commands = Commands,
  };
}

}  // namespace cli::public_::serverless::containers::container
