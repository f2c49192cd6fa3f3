// The SAML federation commands. The federation kind is scoped by
// --organization-id: the flag overrides the profile's organization for the
// run, so federation names resolve there.
#include "cli/pkg/public/organizationmanager/federation_commands.h"

#include <string>
#include <vector>

#include "cli/pkg/public/organizationmanager/organizationmanager.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::public_::organizationmanager {

namespace {

namespace rc = resourcecmd;
using rc::ValueType;

const rc::Kind& FederationKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &FederationDescription(),
      .service = "zarvok.cloud.organizationmanager.v1.saml.FederationService",
      .id_field = "federation_id",
      .resource = "zarvok.cloud.organizationmanager.v1.saml.Federation",
      .in_organization = true,
  };
  return *kKind;
}

// The settings flags of create and update in the order of the help; create
// gives them the defaults of a new federation and always sends them.
std::vector<rc::Field> SettingsRows(bool create) {
  const auto def = [create](const char* value) { return std::string(create ? value : ""); };
  return {
      {.flag = "description", .usage = "Specifies a textual description of the federation."},
      {.flag = "issuer", .usage = "Specifies an issuer of the federation."},
      {.flag = "cookie-max-age",
       .type = ValueType::kDuration,
       .usage = "Specifies a cookie lifetime of the federation.",
       .def = def("12h"),
       .empty_unset = true},
      {.flag = "sso-binding",
       .type = ValueType::kEnum,
       .usage = "Specifies a type of SSO binding of the federation.",
       .def = def("POST")},
      {.flag = "auto-create-account-on-login",
       .type = ValueType::kBool,
       .usage = "Controls whether to create federated user accounts on first login to the federation.",
       .def = def("true")},
      {.flag = "sso-url", .usage = "Specifies a SSO URL of the federation."},
      {.flag = "encrypted-assertions",
       .type = ValueType::kBool,
       .usage = "Controls whether to encrypt SAML assertions.",
       .path = "security_settings.encrypted_assertions",
       .def = def("false")},
      {.flag = "force-authn",
       .type = ValueType::kBool,
       .usage = "Controls parameter ForceAuthn in SAMLRequest.",
       .path = "security_settings.force_authn",
       .def = def("false")},
      {.flag = "case-insensitive-name-ids",
       .type = ValueType::kBool,
       .usage = "Controls whether federated users Name IDs should be case insensitive."},
  };
}

}  // namespace

std::shared_ptr<framework::BindRunner> NewFederationGet() { return rc::Get(FederationKind()); }
std::shared_ptr<framework::BindRunner> NewFederationList() {
  return rc::List(FederationKind(), {.items_field = "federations",
                                     .scope = {rc::ScopeSource::kOrganization, "organization_id"}});
}
std::shared_ptr<framework::BindRunner> NewFederationCreate() {
  return rc::InOrder(rc::Create(FederationKind(), {.name_usage = "A name of the federation.",
                                                   .scope = {rc::ScopeSource::kOrganization, "organization_id"},
                                                   .fields = SettingsRows(/*create=*/true)}),
                     {rc::kOtherFlags, "organization-id", "async"});
}
std::shared_ptr<framework::BindRunner> NewFederationUpdate() {
  std::vector<rc::Field> rows = {{.flag = "new-name", .usage = "A new name of the federation.", .path = "name"}};
  for (rc::Field& row : SettingsRows(/*create=*/false)) rows.push_back(std::move(row));
  return rc::Update(FederationKind(), {.fields = std::move(rows)});
}
std::shared_ptr<framework::BindRunner> NewFederationDelete() { return rc::Delete(FederationKind()); }
std::shared_ptr<framework::BindRunner> NewFederationAddUserAccounts() {
  return rc::Action(FederationKind(),
                    {.method = "AddUserAccounts",
                     .fields = {{.flag = "name-ids",
                                 .type = ValueType::kCommaList,
                                 .usage = "Unique name identifiers to add to the federation."}}});
}
std::shared_ptr<framework::BindRunner> NewFederationDeleteUserAccounts() {
  return rc::Action(FederationKind(),
                    {.method = "DeleteUserAccounts",
                     .fields = {{.flag = "subject-ids",
                                 .type = ValueType::kCommaList,
                                 .usage = "Unique subject identifiers to delete from the federation."}}});
}
std::shared_ptr<framework::BindRunner> NewFederationListUserAccounts() {
  return rc::ListItems(FederationKind(), {.method = "ListUserAccounts", .items_field = "user_accounts"});
}
std::shared_ptr<framework::BindRunner> NewFederationListOperations() { return rc::ListOperations(FederationKind()); }

}  // namespace cli::public_::organizationmanager
