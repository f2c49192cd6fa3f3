// The service-account subgroup: the service accounts of the profile's folder
// and who may act on each of them.

#include "cli/pkg/cmdcommon/descriptions/account_description.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/iam/iam.h"
#include "cli/pkg/resourcecmd/access_bindings.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "zarvok/cloud/iam/v1/service_account.pb.h"

namespace cli::public_::iam {

namespace {

using framework::Command;
using ::zarvok::cloud::iam::v1::ServiceAccount;
namespace rc = resourcecmd;

// The one description of the service that the generic runners below work from: which service to
// call, which request field takes the id and how an account is named. The naming is left at its
// default, unlike KeyKind, which asks for ids only. The object is made on first use and not
// destroyed, so the runners may refer to it for as long as the process lives.
const rc::Kind& ServiceAccountKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &cmdcommon::descriptions::ServiceAccountDescription(),
      .service = "zarvok.cloud.iam.v1.ServiceAccountService",
      .id_field = "service_account_id",
      .resource = "zarvok.cloud.iam.v1.ServiceAccount",
  };
  return *kKind;
}

// The access bindings here are those on the service account as a resource;
// the texts point to the commands of a resource for the account's own access.
rc::AccessTexts AccountAccessTexts() {
  // One text for each of the four access commands. Only the one for set warns of a loss, because
  // set replaces all existing bindings, while add and remove change single ones.
  return {
      .list =
          "List access bindings for ACCESSING the specified service account. To determine if a service account "
          "has an access to a resource, use list-access-bindings command for the corresponding resource",
      .set =
          "Set access bindings for ACCESSING the specified service account and DELETE all existing access bindings "
          "if there were any. To configure service account access to a resource use set-access-bindings command for "
          "the corresponding resource",
      .add =
          "Add access binding to ACCESS the specified service account as a resource. To configure service account "
          "access to a resource use add-access-binding command for the corresponding resource",
      .remove =
          "Remove access binding for ACCESSING the specified service account as a resource. To configure service "
          "account access to a resource use remove-access-binding command for the corresponding resource",
  };
}

// Serves both a single account and a list of them, since the encoder is registered for the message
// type.
void RegisterServiceAccountTable() {
  encoder::MustRegisterTableEncoder<ServiceAccount>({
      {"ID", [](const ServiceAccount& sa) { return sa.id(); }},
      {"NAME", [](const ServiceAccount& sa) { return sa.name(); }},
  });
}

}  // namespace

Command ServiceAccountCMD() {
  // Registered here, when the subgroup is built, so that the table is known before a command of it
  // can run.
  RegisterServiceAccountTable();
  const rc::Kind& kind = ServiceAccountKind();
  // The same words go into the use lines of all the commands below, the access binding commands
  // and list-operations included, so that they show the argument alike.
  const rc::UseWords words = rc::NameOrID("SERVICE-ACCOUNT");
  // Shared by the description flags of create and update, which keeps their help the same.
  const std::string description_usage = "Specifies a textual description of the service account.";
  // The subcommands are joined from three lists, because AccessBindingCommands gives a list of its
  // own that cannot stand as one element among single commands. List and create take their scope
  // from the folder, sent as folder_id; the others name an account and have no scope. In update,
  // --new-name needs an explicit path, as it fills the field "name", while --description has the
  // name of its field.
  return Command{
      .use = "service-account",
      .aliases = {"service-accounts"},
      .short_help = "Manage service accounts",
      .sub_commands = rc::Joined<Command>({
          {
              rc::GetLeaf(words, "Show information about the specified service account", rc::Get(kind)),
              rc::ListLeaf("List service accounts", rc::List(kind, {.items_field = "service_accounts",
                                                                    .scope = {rc::ScopeSource::kFolder, "folder_id"}})),
              rc::CreateLeaf(words, "Create a service account",
                             rc::Create(kind, {.name_usage = "A name of the service account.",
                                               .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                               .fields = {{.flag = "description", .usage = description_usage}}})),
              rc::UpdateLeaf(words, "Update the specified service account",
                             rc::Update(kind, {.fields = {{.flag = "new-name",
                                                           .usage = "A new name of the service account.",
                                                           .path = "name"},
                                                          {.flag = "description", .usage = description_usage}}})),
              rc::DeleteLeaf(words, "Delete the specified service account", rc::Delete(kind)),
          },
          rc::AccessBindingCommands(kind, {.object = words.one, .texts = AccountAccessTexts()}),
          {
              Command{
                  .use = "list-operations " + words.one + " [Flags...] [Global Flags...]",
                  .short_help = "List operations for the specified service account",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::ListOperations(kind),
              },
          },
      }),
  };
}

}  // namespace cli::public_::iam
