// The `federation` subgroup: SAML federations (with their certificates) and
// group mappings; the federation kind's names and lookups; the federation
// tables.
#include <string>

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/organizationmanager/federation_commands.h"
#include "cli/pkg/public/organizationmanager/organizationmanager.h"
#include "cli/pkg/public/organizationmanager/saml_helpers.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/leaves.h"
#include "cli/pkg/resourcecmd/use_words.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/organizationmanager/v1/saml/federation.pb.h"
#include "zarvok/cloud/organizationmanager/v1/user_account.pb.h"

namespace cli::public_::organizationmanager {

namespace {

namespace rc = resourcecmd;
using framework::Command;
using ::zarvok::cloud::organizationmanager::v1::UserAccount;
using ::zarvok::cloud::organizationmanager::v1::saml::Federation;

void RegisterFederationTables() {
  encoder::MustRegisterTableEncoder<Federation>({
      {"ID", [](const Federation& f) { return f.id(); }},
      {"NAME", [](const Federation& f) { return f.name(); }},
      {"ISSUER", [](const Federation& f) { return f.issuer(); }},
      {"COOKIE AGE", encoder::AsMessage(&Federation::has_cookie_max_age, &Federation::cookie_max_age)},
      {"CREATE ACCOUNTS", [](const Federation& f) { return f.auto_create_account_on_login(); }},
      {"BINDING", [](const Federation& f) { return f.sso_binding(); }},
      {"SSO URL", [](const Federation& f) { return f.sso_url(); }},
      {"NAME IDS",
       [](const Federation& f) {
         return std::string(f.case_insensitive_name_ids() ? "case insensitive" : "case sensitive");
       }},
      // A federation without settings shows the empty settings message.
      {"SECURITY SETTINGS", [](const Federation& f) { return OneLineText(f.security_settings()); }},
  });
  encoder::MustRegisterTableEncoder<UserAccount>({
      {"ID", [](const UserAccount& a) { return a.id(); }},
      {"NAME ID",
       [](const UserAccount& a) { return a.has_saml_user_account() ? a.saml_user_account().name_id() : ""; }},
  });
}

}  // namespace

const resolver::Description& FederationDescription() {
  static const resolver::Description* const kDesc = new resolver::Description{
      .Args = resolver::SimpleArgNames("federation"),
      .NameDescription = "federation name.",
      .IDDescription = "federation id.",
      .GetByNameResolver =
          [](const config::Config& config, std::string* out, const std::string& name) {
            return resolver::NameInOrganizationResolver(name, config.OrganizationID,
                                                        sdk::sdkresolvers::OrganizationSamlFederationResolver,
                                                        {sdk::sdkresolvers::Out(out)});
          },
      .GetByIDResolver =
          [](std::string* out, const std::string& id) {
            return resolver::OrganizationSamlFederationArgResolver(id, {sdk::sdkresolvers::Out(out)});
          },
  };
  return *kDesc;
}

Command federationCommand() {
  return Command{
      .use = "federation",
      .aliases = {"federations"},
      .short_help = "Manage federations",
      .sub_commands = {samlCommand(), groupMappingCommand()},
  };
}

Command samlCommand() {
  RegisterFederationTables();
  const rc::UseWords words = rc::NameOrID("FEDERATION");
  return Command{
      .use = "saml",
      .short_help = "Manage SAML-compatible identity federations",
      .sub_commands =
          {
              rc::GetLeaf(words, "Show information about the specified federation", NewFederationGet()),
              rc::ListLeaf("List federations", NewFederationList()),
              rc::CreateLeaf(words, "Create a federation", NewFederationCreate()),
              rc::UpdateLeaf(words, "Update the specified federation", NewFederationUpdate()),
              rc::DeleteLeaf(words, "Delete the specified federation", NewFederationDelete()),
              Command{
                  .use = "add-user-accounts " + words.one + " [Flags...] [Global Flags...]",
                  .short_help = "Add user accounts to the specified federation",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = NewFederationAddUserAccounts(),
              },
              Command{
                  .use = "delete-user-accounts " + words.one + " [Flags...] [Global Flags...]",
                  .short_help = "Delete user accounts from the specified federation",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = NewFederationDeleteUserAccounts(),
              },
              Command{
                  .use = "list-user-accounts " + words.one + " [Flags...] [Global Flags...]",
                  .short_help = "List user accounts of the specified federation",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = NewFederationListUserAccounts(),
              },
              Command{
                  .use = "list-operations " + words.one + " [Flags...] [Global Flags...]",
                  .short_help = "List operations for the specified federation",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = NewFederationListOperations(),
              },
              certificateCommand(),
          },
  };
}

}  // namespace cli::public_::organizationmanager
