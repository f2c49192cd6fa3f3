// The user-ssh-key subgroup: SSH public keys uploaded for a subject of an
// organization. Keys are named by id only and the ids are used as typed.
#include <optional>

#include <google/protobuf/timestamp.pb.h>

#include "cli/pkg/cmdcommon/organization.h"
#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/flags/optional_values.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/metadata/public_key.h"
#include "cli/pkg/public/organizationmanager/oslogin/oslogin.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "sdk/gen/organizationmanager/organizationmanager.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/organizationmanager/v1/user_ssh_key_service.oru.pb.h"

namespace cli::public_::organizationmanager::oslogin {

namespace {

using fendral::errors::Result;
using framework::Command;
using ::zarvok::cloud::organizationmanager::v1::UserSshKey;
namespace om = ::zarvok::cloud::organizationmanager::v1;
namespace rc = resourcecmd;

constexpr const char* kService = "zarvok.cloud.organizationmanager.v1.UserSshKeyService";
constexpr const char* kSubjectUsage = "The ID of the subject who owns the key.";

const rc::Kind& UserSSHKeyKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &userKeyDescription(),
      .service = kService,
      .id_field = "user_ssh_key_id",
      .resource = "zarvok.cloud.organizationmanager.v1.UserSshKey",
      .naming = rc::Naming::kIdOnly,
  };
  return *kKind;
}

void RegisterUserSSHKeyTable() {
  encoder::MustRegisterTableEncoder<UserSshKey>({
      {"ID", [](const UserSshKey& k) { return k.id(); }},
      {"NAME", [](const UserSshKey& k) { return k.name(); }},
      {"ORGANIZATION_ID", [](const UserSshKey& k) { return k.organization_id(); }},
      {"SUBJECT_ID", [](const UserSshKey& k) { return k.subject_id(); }},
      {"FINGERPRINT", [](const UserSshKey& k) { return k.fingerprint(); }},
      {"CREATED_AT", encoder::AsTimestamp(&UserSshKey::created_at)},
      {"EXPIRES_AT", encoder::AsTimestamp(&UserSshKey::expires_at)},
  });
}

class UserSSHKeyCreate : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    organization_.BindFlags(fs);
    syncer_.BindFlags(fs);
    rows_.BindFlags(fs, Method());
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    auto waiter = syncer_.Sync(ctx, deps);
    om::CreateUserSshKeyRequest request;
    request.set_organization_id(organization_.GetOrganizationID(config));
    ORU_RETURN_IF_ERROR(rows_.Apply(request));
    ORU_RETURN_IF_ERROR(metadata::RefusePrivateKey(
        request.data(), {.flag = "data", .exposure = "stored as a login key of the organization"}));
    return waiter.Wait(sdk->OrganizationManager().UserSshKey().Create(ctx, request));
  }

  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse use{.method = Method(), .request_fields = {"organization_id"}, .typed_fields = rows_.Typed()};
    for (const auto& path : rows_.Paths()) use.request_fields.push_back(path);
    return {use};
  }

 private:
  static std::string Method() { return std::string(kService) + ".Create"; }

  cmdcommon::OrganizationCmd organization_;
  opwait::EmptySyncerCmd syncer_;
  // An expiry lies ahead: a bare duration counts forward from now.
  rc::pieces::FieldValues rows_{{{.flag = "name", .usage = "A name for the SSH key."},
                                 {.flag = "subject-id", .usage = kSubjectUsage},
                                 {.flag = "data", .usage = "SSH public key."},
                                 {.flag = "expires-at",
                                  .type = rc::ValueType::kTimestamp,
                                  .usage = "The date/time after which the key is considered expired.",
                                  .future = true}}};
};

class UserSSHKeyUpdate : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    syncer_.BindFlags(fs);
    key_ = userKeyDescription().BindNamelessArg(fs);
    rows_.BindFlags(fs, Method());
    flag_set_ = flags::MaskFlagSet(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    om::UpdateUserSshKeyRequest request;
    ORU_ASSIGN_OR_RETURN(*request.mutable_update_mask(), flag_set_.UpdateMaskFromFlags(rows_.MaskTable(), request));
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(key_->Resolver(args));
    std::vector<sdk::Resolver*> pointers = resolver::Pointers(resolvers);
    ORU_RETURN_IF_ERROR(resolver::Resolve(ctx, *sdk, pointers));
    auto waiter = syncer_.Sync(ctx, deps);
    request.set_user_ssh_key_id(key_->ID());
    ORU_RETURN_IF_ERROR(rows_.Apply(request));
    return waiter.Wait(sdk->OrganizationManager().UserSshKey().Update(ctx, request));
  }

  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse use{
        .method = Method(), .request_fields = {"user_ssh_key_id", "update_mask"}, .typed_fields = rows_.Typed()};
    for (const auto& path : rows_.Paths()) use.request_fields.push_back(path);
    for (const auto& [flag, path] : rows_.MaskTable()) use.mask.emplace_back(flag, path);
    return {use};
  }

 private:
  static std::string Method() { return std::string(kService) + ".Update"; }

  std::shared_ptr<resolver::NamelessArg> key_;
  opwait::EmptySyncerCmd syncer_;
  flags::MaskFlagSet flag_set_;
  rc::pieces::FieldValues rows_{{{.flag = "new-name", .usage = "A new name for the SSH key.", .path = "name"},
                                 {.flag = "expires-at",
                                  .type = rc::ValueType::kTimestamp,
                                  .usage = "A new date/time after which the key is considered expired.",
                                  .future = true}}};
};

}  // namespace

const resolver::Description& userKeyDescription() {
  static const resolver::Description* const kDesc = new resolver::Description{
      .Args = resolver::SimpleArgNames("user-ssh-key"),
      .IDDescription = "User SSH key id.",
  };
  return *kDesc;
}

Command userSSHKeyCommand() {
  RegisterUserSSHKeyTable();
  const rc::Kind& kind = UserSSHKeyKind();
  const rc::UseWords words = rc::OneWord("<USER-SSH-KEY-ID>");
  return Command{
      .use = "user-ssh-key",
      .aliases = {"user-ssh-keys"},
      .short_help = "Manage organizations",
      .sub_commands =
          {
              rc::GetLeaf(words, "Show information about the specified SSH key", rc::Get(kind)),
              Command{
                  .use = "create [Flags...] [Global Flags...]",
                  .short_help = "Create a user SSH key",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = std::make_shared<UserSSHKeyCreate>(),
              },
              rc::UpdateLeaf(words, "Update the specified SSH key", std::make_shared<UserSSHKeyUpdate>()),
              rc::ListLeaf("List SSH keys",
                           rc::List(kind, {.items_field = "ssh_keys",
                                           .scope = {rc::ScopeSource::kOrganization, "organization_id"},
                                           .fields = {{.flag = "subject-id", .usage = kSubjectUsage}}})),
              rc::DeleteLeaf(words, "Delete the specified SSH key", rc::Delete(kind)),
          },
  };
}

}  // namespace cli::public_::organizationmanager::oslogin
