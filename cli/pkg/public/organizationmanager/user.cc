// The user subgroup: the members of an organization, and removing one. The
// organization is named by id only (--organization-id or the profile's).

#include "cli/pkg/cmdcommon/organization.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/listcmd/list_cmd.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/organizationmanager/organizationmanager.h"
#include "cli/pkg/resourcecmd/described.h"
#include "sdk/gen/organizationmanager/organizationmanager.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/organizationmanager/v1/user_service.oru.pb.h"

namespace cli::public_::organizationmanager {

namespace {

using fendral::errors::Result;
using framework::Command;
namespace om = ::zarvok::cloud::organizationmanager::v1;
namespace rc = resourcecmd;
using Member = om::ListMembersResponse_OrganizationUser;

void RegisterMemberTable() {
  encoder::MustRegisterTableEncoder<Member>({
      {"ID", [](const Member& m) { return m.subject_claims().sub(); }},
      {"USERNAME", [](const Member& m) { return m.subject_claims().preferred_username(); }},
      {"EMAIL", [](const Member& m) { return m.subject_claims().email(); }},
      {"FEDERATION ID",
       [](const Member& m) {
         return m.subject_claims().has_federation() ? m.subject_claims().federation().id() : std::string();
       }},
  });
}

class OrganizationListUserAccounts : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    organization_.BindFlags(fs);
    limit_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    om::ListMembersRequest request;
    request.set_organization_id(organization_.GetOrganizationID(config));
    auto it = sdk->OrganizationManager().User().UserMembersIterator(ctx, request);
    ORU_ASSIGN_OR_RETURN(std::vector<Member> members, it.Take(limit_.Limit));
    return encoder::Value::List(members);
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.organizationmanager.v1.UserService.ListMembers",
             .request_fields = {"organization_id"},
             .reply_fields = {"users"},
             .listed = "users"}};
  }

 private:
  listcmd::LimitFlag limit_;
  cmdcommon::OrganizationCmd organization_;
};

// With no --subject-id the service ends the caller's own membership.
class OrganizationDeleteMembership : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    organization_.BindFlags(fs);
    fs.String(&subject_id_, "subject-id", "", "", "Subject whose membership will be deleted.");
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    auto waiter = syncer_.Sync(ctx, deps);
    om::DeleteMembershipRequest request;
    request.set_organization_id(organization_.GetOrganizationID(config));
    request.set_subject_id(subject_id_);
    return waiter.Wait(sdk->OrganizationManager().User().DeleteMembership(ctx, request));
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.organizationmanager.v1.UserService.DeleteMembership",
             .request_fields = {"organization_id", "subject_id"}}};
  }

 private:
  cmdcommon::OrganizationCmd organization_;
  std::string subject_id_;
  opwait::EmptySyncerCmd syncer_;
};

}  // namespace

Command userCommand() {
  RegisterMemberTable();
  return Command{
      .use = "user",
      .aliases = {"users"},
      .short_help = "Manage users in organizations",
      .sub_commands =
          {
              Command{
                  .use = "list [Flags...] [Global Flags...]",
                  .short_help = "List user accounts of the specified organization",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = std::make_shared<OrganizationListUserAccounts>(),
              },
              Command{
                  .use = "remove [Flags...] [Global Flags...]",
                  .short_help = "Remove user accounts from the specified organization",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = std::make_shared<OrganizationDeleteMembership>(),
              },
          },
  };
}

}  // namespace cli::public_::organizationmanager
