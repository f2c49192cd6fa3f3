// The group members commands: they bind their flags in the order the help
// shows them, start in the organization of --organization-id (or the
// profile's), name the group through GroupDescription and send one member
// delta to the group service.
#include "cli/pkg/public/organizationmanager/group_commands.h"

#include "cli/pkg/cmdcommon/organization.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/public/organizationmanager/group_base.h"
#include "cli/pkg/public/organizationmanager/organizationmanager.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "zarvok/cloud/organizationmanager/v1/group_service.oru.pb.h"

namespace cli::public_::organizationmanager {

namespace {

namespace om = ::zarvok::cloud::organizationmanager::v1;
using fendral::errors::Result;
using framework::Args;
using framework::Context;
using framework::Deps;
using pkg::cmdline::FlagSet;

class GroupMembersUpdate : public framework::BindRunner, public resourcecmd::Described {
 public:
  explicit GroupMembersUpdate(om::MemberDelta::MemberAction action) : action_(action) {}

  void BindFlags(FlagSet& fs) override {
    flags::CommandLineFlags flags(fs);
    group_ = GroupDescription().BindArg(flags);
    organization_.BindFlags(fs);
    syncer_.BindFlags(fs);
    fs.String(&subject_id_, "subject-id", "", "", "ID of the subject that is being added or removed from a group.");
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_ASSIGN_OR_RETURN(OrganizationRun run, StartInOrganization(ctx, deps, organization_));
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(group_->Resolver(run.config, args));
    ORU_RETURN_IF_ERROR(ResolveAll(ctx, *run.sdk, resolvers));
    om::UpdateGroupMembersRequest request;
    request.set_group_id(group_->ID());
    om::MemberDelta* delta = request.add_member_deltas();
    delta->set_action(action_);
    delta->set_subject_id(subject_id_);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(run.sdk->ServiceClient<om::GroupServiceClient>().UpdateMembers(ctx, request));
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.organizationmanager.v1.GroupService.UpdateMembers",
             .request_fields = {"group_id", "member_deltas"}}};
  }

 private:
  std::shared_ptr<resolver::Arg> group_;
  cmdcommon::OrganizationCmd organization_;
  opwait::EmptySyncerCmd syncer_;
  om::MemberDelta::MemberAction action_;
  std::string subject_id_;
};

}  // namespace

std::shared_ptr<framework::BindRunner> NewGroupMembersUpdate(bool add) {
  return std::make_shared<GroupMembersUpdate>(add ? om::MemberDelta::ADD : om::MemberDelta::REMOVE);
}

}  // namespace cli::public_::organizationmanager
