// The SAML federation commands. Every command that names federations lets
// --organization-id override the profile's organization for the run, so
// federation names resolve there.
#include "cli/pkg/public/organizationmanager/federation_commands.h"

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <google/protobuf/duration.pb.h>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/cmdcommon/organization.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/enum_flags.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/flags/message_slot.h"
#include "cli/pkg/flags/optional_values.h"
#include "cli/pkg/listcmd/list_cmd.h"
#include "cli/pkg/public/organizationmanager/organizationmanager.h"
#include "cli/pkg/public/organizationmanager/saml_helpers.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "zarvok/cloud/organizationmanager/v1/saml/federation_service.oru.pb.h"

namespace cli::public_::organizationmanager {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;
using framework::Args;
using framework::Context;
using framework::Deps;
namespace saml = ::zarvok::cloud::organizationmanager::v1::saml;
using saml::Federation;
using saml::FederationServiceClient;

constexpr const char* kService = "zarvok.cloud.organizationmanager.v1.saml.FederationService.";

// The settings flags of create and update, flag to update-mask path.
const flags::MaskTable& UpdateMaskTable() {
  static const flags::MaskTable* const kTable = new flags::MaskTable{
      {"new-name", "name"},
      {"description", "description"},
      {"issuer", "issuer"},
      {"cookie-max-age", "cookie_max_age"},
      {"sso-binding", "sso_binding"},
      {"auto-create-account-on-login", "auto_create_account_on_login"},
      {"sso-url", "sso_url"},
      {"encrypted-assertions", "security_settings.encrypted_assertions"},
      {"force-authn", "security_settings.force_authn"},
      {"case-insensitive-name-ids", "case_insensitive_name_ids"},
  };
  return *kTable;
}

// The settings values of create and update, bound in the order of the help.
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

  // `create` binds the defaults of a new federation.
  void BindFlags(pkg::cmdline::FlagSet& fs, bool create) {
    fs.String(&description, "description", "", "", "Specifies a textual description of the federation.");
    fs.String(&issuer, "issuer", "", "", "Specifies an issuer of the federation.");
    google::protobuf::Duration twelve_hours;
    twelve_hours.set_seconds(12 * 60 * 60);
    flags::DurationVar(fs, flags::MessageSlot::Of(&cookie_max_age), "cookie-max-age", create ? &twelve_hours : nullptr,
                       "Specifies a cookie lifetime of the federation.");
    flags::CommandLineFlags set(fs);
    flags::EnumVar(set, &sso_binding, "sso-binding", create ? saml::POST : saml::BINDING_TYPE_UNSPECIFIED,
                   "Specifies a type of SSO binding of the federation.");
    fs.Bool(&auto_create_account_on_login, "auto-create-account-on-login", "", create,
            "Controls whether to create federated user accounts on first login to the federation.");
    fs.String(&sso_url, "sso-url", "", "", "Specifies a SSO URL of the federation.");
    fs.Bool(&encrypted_assertions, "encrypted-assertions", "", false, "Controls whether to encrypt SAML assertions.");
    fs.Bool(&force_authn, "force-authn", "", false, "Controls parameter ForceAuthn in SAMLRequest.");
    fs.Bool(&case_insensitive_name_ids, "case-insensitive-name-ids", "", false,
            "Controls whether federated users Name IDs should be case insensitive.");
  }

  // Fills a create or update request; the security settings are left to the caller.
  template <class Request>
  void Apply(Request& req) const {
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
  }

  saml::FederationSecuritySettings Security() const {
    saml::FederationSecuritySettings s;
    s.set_encrypted_assertions(encrypted_assertions);
    s.set_force_authn(force_authn);
    return s;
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

// The start of every command that names federations: SDK, configuration,
// and --organization-id over the profile's organization.
class FederationCommand : public framework::BindRunner {
 protected:
  Error Start(const Context& ctx, Deps& deps) {
    ORU_RETURN_IF_ERROR(run_.Load(ctx, deps));
    run_.config.OrganizationID = organization_.GetOrganizationID(run_.config);
    return {};
  }
  FederationServiceClient Client() { return run_.sdk->ServiceClient<FederationServiceClient>(); }

  RunStart run_;
  cmdcommon::OrganizationCmd organization_;
};

// One federation: positional id-or-name, --id or --name.
class SingleFederationCommand : public FederationCommand {
 protected:
  void BindFederation(pkg::cmdline::FlagSet& fs) {
    flags::CommandLineFlags set(fs);
    federation_ = FederationDescription().BindArg(set);
    organization_.BindFlags(fs);
  }
  // Start, then the one federation resolved; its id is in federation_->ID().
  Error StartAndResolve(const Context& ctx, Deps& deps, const Args& args) {
    ORU_RETURN_IF_ERROR(Start(ctx, deps));
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(federation_->Resolver(run_.config, args));
    return resolver::ResolveAll(ctx, *run_.sdk, resolvers);
  }

  std::shared_ptr<resolver::Arg> federation_;
};

// Any number of federations.
class MultipleFederationCommand : public FederationCommand {
 protected:
  void BindFederations(pkg::cmdline::FlagSet& fs) {
    flags::CommandLineFlags set(fs);
    federations_.FlagArg = FederationDescription().BindArg(set);
    organization_.BindFlags(fs);
  }
  Result<std::vector<std::string>> StartAndResolve(const Context& ctx, Deps& deps, const Args& args) {
    ORU_RETURN_IF_ERROR(Start(ctx, deps));
    auto resolvers = federations_.Resolver(run_.config, args);
    auto pointers = resolver::Pointers(resolvers);
    ORU_RETURN_IF_ERROR(resolver::Resolve(ctx, *run_.sdk, pointers));
    return federations_.IDs();
  }

  resolver::MultipleObjectsArg federations_;
};

class FederationGet : public MultipleFederationCommand {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override { BindFederations(fs); }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_ASSIGN_OR_RETURN(std::vector<std::string> ids, StartAndResolve(ctx, deps, args));
    std::vector<Federation> found;
    for (const std::string& id : ids) {
      saml::GetFederationRequest req;
      req.set_federation_id(id);
      ORU_ASSIGN_OR_RETURN(Federation federation, Client().Get(ctx, req));
      found.push_back(std::move(federation));
    }
    if (found.size() == 1) return encoder::Value::Of(found.front());
    return encoder::Value::List(found);
  }
};

class FederationCreate : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    name_.BindFlags(fs, "A name of the federation.");
    settings_.BindFlags(fs, /*create=*/true);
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
    *req.mutable_security_settings() = settings_.Security();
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

class FederationUpdate : public SingleFederationCommand, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindFederation(fs);
    fs.String(&new_name_, "new-name", "", "", "A new name of the federation.");
    settings_.BindFlags(fs, /*create=*/false);
    syncer_.BindFlags(fs);
    mask_ = flags::MaskFlagSet(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    saml::UpdateFederationRequest req;
    // The mask comes first: a command with nothing to change touches nothing.
    ORU_ASSIGN_OR_RETURN(*req.mutable_update_mask(), mask_.UpdateMaskFromFlags(UpdateMaskTable(), req));
    ORU_RETURN_IF_ERROR(StartAndResolve(ctx, deps, args));
    req.set_federation_id(federation_->ID());
    req.set_name(new_name_);
    settings_.Apply(req);
    if (mask_.Changed("encrypted-assertions") || mask_.Changed("force-authn")) {
      *req.mutable_security_settings() = settings_.Security();
    }
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(Client().Update(ctx, req));
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    resourcecmd::MethodUse use{.method = std::string(kService) + "Update",
                               .request_fields = {"federation_id", "update_mask", "name"}};
    for (auto& f : SettingsFields()) use.request_fields.push_back(f);
    for (const auto& [flag, path] : UpdateMaskTable()) use.mask.emplace_back(flag, path);
    return {use};
  }

 private:
  std::string new_name_;
  FederationSettings settings_;
  opwait::Syncer syncer_ = opwait::Syncer::For<Federation>();
  flags::MaskFlagSet mask_;
};

class FederationDelete : public MultipleFederationCommand {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindFederations(fs);
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_ASSIGN_OR_RETURN(std::vector<std::string> ids, StartAndResolve(ctx, deps, args));
    return resourcecmd::DeleteEach(ctx, deps, args, ids, syncer_, [&](const std::string& id) {
      saml::DeleteFederationRequest req;
      req.set_federation_id(id);
      return Client().Delete(ctx, req);
    });
  }

 private:
  opwait::EmptySyncerCmd syncer_;
};

class FederationAddUserAccounts : public SingleFederationCommand {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindFederation(fs);
    fs.StringSlice(&name_ids_, "name-ids", "", {}, "Unique name identifiers to add to the federation.");
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_RETURN_IF_ERROR(StartAndResolve(ctx, deps, args));
    saml::AddFederatedUserAccountsRequest req;
    req.set_federation_id(federation_->ID());
    for (const auto& id : name_ids_) req.add_name_ids(id);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(Client().AddUserAccounts(ctx, req));
  }

 private:
  std::vector<std::string> name_ids_;
  opwait::EmptySyncerCmd syncer_;
};

class FederationDeleteUserAccounts : public SingleFederationCommand {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindFederation(fs);
    fs.StringSlice(&subject_ids_, "subject-ids", "", {}, "Unique subject identifiers to delete from the federation.");
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_RETURN_IF_ERROR(StartAndResolve(ctx, deps, args));
    saml::DeleteFederatedUserAccountsRequest req;
    req.set_federation_id(federation_->ID());
    for (const auto& id : subject_ids_) req.add_subject_ids(id);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(Client().DeleteUserAccounts(ctx, req));
  }

 private:
  std::vector<std::string> subject_ids_;
  opwait::EmptySyncerCmd syncer_;
};

class FederationListUserAccounts : public SingleFederationCommand {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindFederation(fs);
    limit_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_RETURN_IF_ERROR(StartAndResolve(ctx, deps, args));
    saml::ListFederatedUserAccountsRequest req;
    req.set_federation_id(federation_->ID());
    ORU_ASSIGN_OR_RETURN(auto accounts, Client().FederationUserAccountsIterator(ctx, req).Take(limit_.Limit));
    return encoder::Value::List(accounts);
  }

 private:
  listcmd::Cmd limit_;
};

class FederationListOperations : public SingleFederationCommand {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindFederation(fs);
    limit_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_RETURN_IF_ERROR(StartAndResolve(ctx, deps, args));
    saml::ListFederationOperationsRequest req;
    req.set_federation_id(federation_->ID());
    ORU_ASSIGN_OR_RETURN(auto operations, Client().FederationOperationsIterator(ctx, req).Take(limit_.Limit));
    return encoder::Value::List(operations);
  }

 private:
  listcmd::Cmd limit_;
};

const resourcecmd::Kind& FederationKind() {
  static const resourcecmd::Kind* const kKind = new resourcecmd::Kind{
      .description = &FederationDescription(),
      .service = "zarvok.cloud.organizationmanager.v1.saml.FederationService",
      .id_field = "federation_id",
      .resource = "zarvok.cloud.organizationmanager.v1.saml.Federation",
  };
  return *kKind;
}

}  // namespace

std::shared_ptr<framework::BindRunner> NewFederationGet() { return std::make_shared<FederationGet>(); }
std::shared_ptr<framework::BindRunner> NewFederationList() {
  return resourcecmd::List(FederationKind(),
                           {.items_field = "federations",
                            .scope = {resourcecmd::ScopeSource::kOrganization, "organization_id"}});
}
std::shared_ptr<framework::BindRunner> NewFederationCreate() { return std::make_shared<FederationCreate>(); }
std::shared_ptr<framework::BindRunner> NewFederationUpdate() { return std::make_shared<FederationUpdate>(); }
std::shared_ptr<framework::BindRunner> NewFederationDelete() { return std::make_shared<FederationDelete>(); }
std::shared_ptr<framework::BindRunner> NewFederationAddUserAccounts() {
  return std::make_shared<FederationAddUserAccounts>();
}
std::shared_ptr<framework::BindRunner> NewFederationDeleteUserAccounts() {
  return std::make_shared<FederationDeleteUserAccounts>();
}
std::shared_ptr<framework::BindRunner> NewFederationListUserAccounts() {
  return std::make_shared<FederationListUserAccounts>();
}
std::shared_ptr<framework::BindRunner> NewFederationListOperations() {
  return std::make_shared<FederationListOperations>();
}

}  // namespace cli::public_::organizationmanager
