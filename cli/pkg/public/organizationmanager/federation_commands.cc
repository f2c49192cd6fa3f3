// The SAML federation commands. The federation kind is scoped by
// --organization-id: the flag overrides the profile's organization for the
// run, so federation names resolve there. Create is written out: its flags
// carry the defaults of a new federation.
#include "cli/pkg/public/organizationmanager/federation_commands.h"

#include <optional>
#include <string>
#include <vector>

#include <google/protobuf/duration.pb.h>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/cmdcommon/organization.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/enum_flags.h"
#include "cli/pkg/flags/message_slot.h"
#include "cli/pkg/flags/optional_values.h"
#include "cli/pkg/public/organizationmanager/organizationmanager.h"
#include "cli/pkg/public/organizationmanager/saml_helpers.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "zarvok/cloud/organizationmanager/v1/saml/federation_service.oru.pb.h"

namespace cli::public_::organizationmanager {

namespace {

using fendral::errors::Result;
using framework::Args;
using framework::Context;
using framework::Deps;
namespace saml = ::zarvok::cloud::organizationmanager::v1::saml;
using saml::Federation;
using saml::FederationServiceClient;

namespace rc = resourcecmd;
using rc::FieldType;

constexpr const char* kService = "zarvok.cloud.organizationmanager.v1.saml.FederationService.";

// The usages of the settings flags, which create and update share.
constexpr char kDescriptionUsage[] = "Specifies a textual description of the federation.";
constexpr char kIssuerUsage[] = "Specifies an issuer of the federation.";
constexpr char kCookieMaxAgeUsage[] = "Specifies a cookie lifetime of the federation.";
constexpr char kSsoBindingUsage[] = "Specifies a type of SSO binding of the federation.";
constexpr char kAutoCreateUsage[] =
    "Controls whether to create federated user accounts on first login to the federation.";
constexpr char kSsoUrlUsage[] = "Specifies a SSO URL of the federation.";
constexpr char kEncryptedAssertionsUsage[] = "Controls whether to encrypt SAML assertions.";
constexpr char kForceAuthnUsage[] = "Controls parameter ForceAuthn in SAMLRequest.";
constexpr char kCaseInsensitiveUsage[] = "Controls whether federated users Name IDs should be case insensitive.";

// The settings values of create, bound in the order of the help, with the
// defaults of a new federation.
struct FederationSettings {
  std::string description;
  std::string issuer;
  std::optional<google::protobuf::Duration> cookie_max_age;
  saml::BindingType sso_binding = saml::BINDING_TYPE_UNSPECIFIED;
  bool auto_create_account_on_login = false;
  std::string sso_url;
  bool encrypted_assertions = false;
  bool force_authn = false;
  bool case_insensitive_name_ids = false;

  void BindFlags(pkg::cmdline::FlagSet& fs) {
    fs.String(&description, "description", "", "", kDescriptionUsage);
    fs.String(&issuer, "issuer", "", "", kIssuerUsage);
    google::protobuf::Duration twelve_hours;
    twelve_hours.set_seconds(12 * 60 * 60);
    flags::DurationVar(fs, flags::MessageSlot::Of(&cookie_max_age), "cookie-max-age", &twelve_hours,
                       kCookieMaxAgeUsage);
    flags::CommandLineFlags set(fs);
    flags::EnumVar(set, &sso_binding, "sso-binding", saml::POST, kSsoBindingUsage);
    fs.Bool(&auto_create_account_on_login, "auto-create-account-on-login", "", true, kAutoCreateUsage);
    fs.String(&sso_url, "sso-url", "", "", kSsoUrlUsage);
    fs.Bool(&encrypted_assertions, "encrypted-assertions", "", false, kEncryptedAssertionsUsage);
    fs.Bool(&force_authn, "force-authn", "", false, kForceAuthnUsage);
    fs.Bool(&case_insensitive_name_ids, "case-insensitive-name-ids", "", false, kCaseInsensitiveUsage);
  }

  void Apply(saml::CreateFederationRequest& req) const {
    req.set_description(description);
    req.set_issuer(issuer);
    if (cookie_max_age) {
      *req.mutable_cookie_max_age() = *cookie_max_age;
    } else {
      req.clear_cookie_max_age();
    }
    req.set_sso_binding(sso_binding);
    req.set_auto_create_account_on_login(auto_create_account_on_login);
    req.set_sso_url(sso_url);
    req.set_case_insensitive_name_ids(case_insensitive_name_ids);
    req.mutable_security_settings()->set_encrypted_assertions(encrypted_assertions);
    req.mutable_security_settings()->set_force_authn(force_authn);
  }
};

// The request fields the settings fill, for the tree's self-check.
std::vector<std::string> SettingsFields() {
  return {"description",
          "issuer",
          "cookie_max_age",
          "sso_binding",
          "auto_create_account_on_login",
          "sso_url",
          "security_settings.encrypted_assertions",
          "security_settings.force_authn",
          "case_insensitive_name_ids"};
}

class FederationCreate : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    name_.BindFlags(fs, "A name of the federation.");
    settings_.BindFlags(fs);
    organization_.BindFlags(fs);
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    RunStart run;
    ORU_RETURN_IF_ERROR(run.Load(ctx, deps));
    ORU_RETURN_IF_ERROR(name_.Parse(args));
    saml::CreateFederationRequest req;
    req.set_organization_id(organization_.GetOrganizationID(run.config));
    req.set_name(name_.Value());
    settings_.Apply(req);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(run.sdk->ServiceClient<FederationServiceClient>().Create(ctx, req));
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    resourcecmd::MethodUse use{.method = std::string(kService) + "Create", .request_fields = {"organization_id", "name"}};
    for (auto& f : SettingsFields()) use.request_fields.push_back(f);
    return {use};
  }

 private:
  argname::ArgName name_;
  FederationSettings settings_;
  cmdcommon::OrganizationCmd organization_;
  opwait::Syncer syncer_ = opwait::Syncer::For<Federation>();
};

const rc::Kind& FederationKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &FederationDescription(),
      .service = "zarvok.cloud.organizationmanager.v1.saml.FederationService",
      .id_field = "federation_id",
      .resource = "zarvok.cloud.organizationmanager.v1.saml.Federation",
      .organization = rc::OrganizationAt::kAfterObject,
  };
  return *kKind;
}

}  // namespace

std::shared_ptr<framework::BindRunner> NewFederationGet() { return rc::Get(FederationKind()); }
std::shared_ptr<framework::BindRunner> NewFederationList() {
  return rc::List(FederationKind(), {.items_field = "federations",
                                     .scope = {rc::ScopeSource::kOrganization, "organization_id"}});
}
std::shared_ptr<framework::BindRunner> NewFederationCreate() { return std::make_shared<FederationCreate>(); }
std::shared_ptr<framework::BindRunner> NewFederationUpdate() {
  return rc::Update(FederationKind(),
                    {.fields = {
                         {.flag = "new-name", .usage = "A new name of the federation.", .path = "name"},
                         {.flag = "description", .usage = kDescriptionUsage},
                         {.flag = "issuer", .usage = kIssuerUsage},
                         {.flag = "cookie-max-age", .type = FieldType::kDuration, .usage = kCookieMaxAgeUsage},
                         {.flag = "sso-binding", .type = FieldType::kEnum, .usage = kSsoBindingUsage},
                         {.flag = "auto-create-account-on-login", .type = FieldType::kBool, .usage = kAutoCreateUsage},
                         {.flag = "sso-url", .usage = kSsoUrlUsage},
                         {.flag = "encrypted-assertions",
                          .type = FieldType::kBool,
                          .usage = kEncryptedAssertionsUsage,
                          .path = "security_settings.encrypted_assertions"},
                         {.flag = "force-authn",
                          .type = FieldType::kBool,
                          .usage = kForceAuthnUsage,
                          .path = "security_settings.force_authn"},
                         {.flag = "case-insensitive-name-ids", .type = FieldType::kBool, .usage = kCaseInsensitiveUsage},
                     }});
}
std::shared_ptr<framework::BindRunner> NewFederationDelete() { return rc::Delete(FederationKind()); }
std::shared_ptr<framework::BindRunner> NewFederationAddUserAccounts() {
  return rc::Action(FederationKind(),
                    {.method = "AddUserAccounts",
                     .fields = {{.flag = "name-ids",
                                 .type = FieldType::kStringList,
                                 .usage = "Unique name identifiers to add to the federation."}}});
}
std::shared_ptr<framework::BindRunner> NewFederationDeleteUserAccounts() {
  return rc::Action(FederationKind(),
                    {.method = "DeleteUserAccounts",
                     .fields = {{.flag = "subject-ids",
                                 .type = FieldType::kStringList,
                                 .usage = "Unique subject identifiers to delete from the federation."}}});
}
std::shared_ptr<framework::BindRunner> NewFederationListUserAccounts() {
  return rc::ListItems(FederationKind(), {.method = "ListUserAccounts", .items_field = "user_accounts"});
}
std::shared_ptr<framework::BindRunner> NewFederationListOperations() { return rc::ListOperations(FederationKind()); }

}  // namespace cli::public_::organizationmanager
