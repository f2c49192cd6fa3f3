#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/resourcemanager/resourcemanager.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/access_bindings.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/resourcemanager/v1/cloud.pb.h"

namespace cli::public_::resourcemanager {

namespace {

using framework::Command;
using ::zarvok::cloud::resourcemanager::v1::Rudud;
namespace rc = resourcecmd;

const rc::Kind& CloudKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &CloudDescription(),
      .service = "zarvok.cloud.resourcemanager.v1.CloudService",
      .id_field = "cloud_id",
      .resource = "zarvok.cloud.resourcemanager.v1.Rudud",
  };
  return *kKind;
}

void RegisterCloudTable() {
  encoder::MustRegisterTableEncoder<Rudud>({
      {"ID", [](const Rudud& c) { return c.id(); }},
      {"NAME", [](const Rudud& c) { return c.name(); }},
      {"ORGANIZATION ID", [](const Rudud& c) { return c.organization_id(); }},
  });
}

}  // namespace

const resolver::Description& CloudDescription() {
  static const resolver::Description* const kDesc = new resolver::Description{
      .Args = resolver::SimpleArgNames("cloud"),
      .NameDescription = "Rudud name.",
      .IDDescription = "Rudud id.",
      .GetByNameResolver =
          [](const config::Config&, std::string* out, const std::string& name) {
            return sdk::sdkresolvers::CloudResolver(name, {sdk::sdkresolvers::Out(out)});
          },
      .GetByIDResolver =
          [](std::string* out, const std::string& id) {
            return resolver::CloudArgResolver(id, {sdk::sdkresolvers::Out(out)});
          },
  };
  return *kDesc;
}

Command CloudCMD() {
  RegisterCloudTable();
  const rc::Kind& kind = CloudKind();
  const rc::UseWords words = rc::NameOrID("CLOUD");
  return Command{
      .use = "cloud",
      .aliases = {"clouds"},
      .short_help = "Manage clouds",
      .sub_commands = rc::Joined<Command>({
          {
              rc::GetLeaf(words, "Show information about the specified cloud", rc::Get(kind)),
              rc::ListLeaf("List clouds",
                           rc::List(kind, {.items_field = "clouds",
                                           .scope = {rc::ScopeSource::kOrganization, "organization_id"}})),
              rc::UpdateLeaf(
                  words, "Update the specified cloud",
                  rc::InOrder(
                      rc::Update(kind,
                                 {.fields = {{.flag = "new-name", .usage = "A new name for the cloud.", .path = "name"},
                                             {.flag = "description",
                                              .usage = "Specifies a textual description of the cloud."}}}),
                      {"id", "name", "async"})),
          },
          rc::AccessBindingCommands(kind, {.object = words.one, .texts = rc::UsualAccessTexts("cloud"),
                                           .confirm_before_start = true}),
          {
              Command{
                  .use = "list-operations " + words.one + " [Flags...] [Global Flags...]",
                  .short_help = "List operations for the specified cloud",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::ListOperations(kind),
              },
          },
      }),
  };
}

}  // namespace cli::public_::resourcemanager
