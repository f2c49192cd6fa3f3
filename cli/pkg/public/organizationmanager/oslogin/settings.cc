// The OS Login settings of an organization: shown and changed. The
// organization is --organization-id or the profile's.
#include "cli/pkg/cmdcommon/organization.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/organizationmanager/oslogin/oslogin.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "sdk/gen/organizationmanager/organizationmanager.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/organizationmanager/v1/os_login_service.oru.pb.h"

namespace cli::public_::organizationmanager::oslogin {

namespace {

using fendral::errors::Result;
using framework::Command;
namespace om = ::zarvok::cloud::organizationmanager::v1;
namespace rc = resourcecmd;

constexpr const char* kGetSettings = "zarvok.cloud.organizationmanager.v1.OsLoginService.GetSettings";
constexpr const char* kUpdateSettings = "zarvok.cloud.organizationmanager.v1.OsLoginService.UpdateSettings";

class SettingsGet : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override { organization_.BindFlags(fs); }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    om::GetOsLoginSettingsRequest request;
    request.set_organization_id(organization_.GetOrganizationID(config));
    ORU_ASSIGN_OR_RETURN(om::OsLoginSettings settings, sdk->OrganizationManager().OsLogin().GetSettings(ctx, request));
    return encoder::Value::Of(settings);
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = kGetSettings, .request_fields = {"organization_id"}}};
  }

 private:
  cmdcommon::OrganizationCmd organization_;
};

// Both settings parts are always sent with the switches' values; the mask,
// made of the switches given, decides which of them apply.
class SettingsUpdate : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    organization_.BindFlags(fs);
    syncer_.BindFlags(fs);
    rows_.BindFlags(fs, kUpdateSettings);
    flag_set_ = flags::MaskFlagSet(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    om::UpdateOsLoginSettingsRequest request;
    ORU_ASSIGN_OR_RETURN(*request.mutable_update_mask(), flag_set_.UpdateMaskFromFlags(rows_.MaskTable(), request));
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    auto waiter = syncer_.Sync(ctx, deps);
    request.set_organization_id(organization_.GetOrganizationID(config));
    ORU_RETURN_IF_ERROR(rows_.Apply(request));
    return waiter.Wait(sdk->OrganizationManager().OsLogin().UpdateSettings(ctx, request));
  }

  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse use{
        .method = kUpdateSettings, .request_fields = {"organization_id", "update_mask"}, .typed_fields = rows_.Typed()};
    for (const auto& path : rows_.Paths()) use.request_fields.push_back(path);
    for (const auto& [flag, path] : rows_.MaskTable()) use.mask.emplace_back(flag, path);
    return {use};
  }

 private:
  cmdcommon::OrganizationCmd organization_;
  opwait::EmptySyncerCmd syncer_;
  flags::MaskFlagSet flag_set_;
  rc::pieces::FieldValues rows_{{{.flag = "ssh-certificates-enabled",
                                  .type = rc::ValueType::kBool,
                                  .usage = "Enables access to virtual machines with SSH certificates.",
                                  .path = "ssh_certificate_settings.enabled"},
                                 {.flag = "ssh-user-keys-enabled",
                                  .type = rc::ValueType::kBool,
                                  .usage = "Enables access to virtual machines with SSH keys uploaded for a subject.",
                                  .path = "user_ssh_key_settings.enabled"},
                                 {.flag = "allow-manage-own-keys",
                                  .type = rc::ValueType::kBool,
                                  .usage = "Allow users to manage there own SSH keys.",
                                  .path = "user_ssh_key_settings.allow_manage_own_keys"}},
                                {.every_row = true}};
};

}  // namespace

Command getSettingsCommand() {
  return Command{
      .use = "get-settings [Flags...] [Global Flags...]",
      .aliases = {"describe", "show"},
      .short_help = "Show information about OS Login settings for the specified organization.",
      .args = pkg::cmdline::NoArgs(),
      .bind_runner = std::make_shared<SettingsGet>(),
  };
}

Command updateSettingsCommand() {
  return Command{
      .use = "update-settings [Flags...] [Global Flags...]",
      .short_help = "Update OS Login settings for the specified organization.",
      .args = pkg::cmdline::NoArgs(),
      .bind_runner = std::make_shared<SettingsUpdate>(),
  };
}

}  // namespace cli::public_::organizationmanager::oslogin
