// The group commands: each binds its flags in the order the help shows them,
// starts in the organization of --organization-id (or the profile's), names
// the group through GroupDescription and calls the group service.
#include "cli/pkg/public/organizationmanager/group_commands.h"

#include <fmt/format.h>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/cmdcommon/organization.h"
#include "cli/pkg/cmdcommon/set_access_bindings.h"
#include "cli/pkg/cmdcommon/update_access_bindings.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/listcmd/list_cmd.h"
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

std::shared_ptr<resolver::Arg> BindGroupArg(FlagSet& fs) {
  flags::CommandLineFlags flags(fs);
  return GroupDescription().BindArg(flags);
}

om::GroupServiceClient Client(const OrganizationRun& run) { return run.sdk->ServiceClient<om::GroupServiceClient>(); }

// A command on one group: the run with the group (and any extra resolvers of
// the command, first) resolved in one step.
class OneGroupCmd : public framework::BindRunner {
 protected:
  void BindGroup(FlagSet& fs) { group_ = BindGroupArg(fs); }
  Result<OrganizationRun> ResolveGroup(const Context& ctx, Deps& deps, const Args& args,
                                       std::vector<resolver::ResolverPtr> resolvers = {}) {
    ORU_ASSIGN_OR_RETURN(OrganizationRun run, StartInOrganization(ctx, deps, organization_));
    resolvers.push_back(group_->Resolver(run.config, args));
    ORU_RETURN_IF_ERROR(ResolveAll(ctx, *run.sdk, resolvers));
    return run;
  }
  const std::string& GroupID() const { return group_->ID(); }

  std::shared_ptr<resolver::Arg> group_;
  cmdcommon::OrganizationCmd organization_;
};

// A command on any number of groups, named positionally or by one flag.
class ManyGroupsCmd : public framework::BindRunner {
 protected:
  void BindGroups(FlagSet& fs) {
    groups_.FlagArg = BindGroupArg(fs);
    organization_.BindFlags(fs);
  }
  Result<OrganizationRun> ResolveGroups(const Context& ctx, Deps& deps, const Args& args) {
    ORU_ASSIGN_OR_RETURN(OrganizationRun run, StartInOrganization(ctx, deps, organization_));
    ORU_RETURN_IF_ERROR(ResolveAll(ctx, *run.sdk, groups_.Resolver(run.config, args)));
    return run;
  }

  resolver::MultipleObjectsArg groups_;
  cmdcommon::OrganizationCmd organization_;
};

class GroupGet : public ManyGroupsCmd {
 public:
  void BindFlags(FlagSet& fs) override { BindGroups(fs); }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_ASSIGN_OR_RETURN(OrganizationRun run, ResolveGroups(ctx, deps, args));
    auto client = Client(run);
    std::vector<om::Group> groups;
    for (const std::string& id : groups_.IDs()) {
      om::GetGroupRequest request;
      request.set_group_id(id);
      ORU_ASSIGN_OR_RETURN(om::Group group, client.Get(ctx, request));
      groups.push_back(std::move(group));
    }
    if (groups.size() == 1) return encoder::Value::Of(groups.front());
    return encoder::Value::List(groups);
  }
};

class GroupCreate : public framework::BindRunner {
 public:
  void BindFlags(FlagSet& fs) override {
    name_.BindFlags(fs, "Name of the group.");
    fs.String(&description_, "description", "", "", "Specifies a textual description of the group.");
    organization_.BindFlags(fs);
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_ASSIGN_OR_RETURN(OrganizationRun run, StartInOrganization(ctx, deps, organization_));
    ORU_RETURN_IF_ERROR(name_.Parse(args));
    om::CreateGroupRequest request;
    request.set_organization_id(run.config.OrganizationID);
    request.set_name(name_.Value());
    request.set_description(description_);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(Client(run).Create(ctx, request));
  }

 private:
  argname::ArgName name_;
  std::string description_;
  cmdcommon::OrganizationCmd organization_;
  opwait::Syncer syncer_ = opwait::Syncer::For<om::Group>();
};

class GroupUpdate : public OneGroupCmd, public resourcecmd::Described {
 public:
  void BindFlags(FlagSet& fs) override {
    BindGroup(fs);
    organization_.BindFlags(fs);
    mask_ = flags::MaskFlagSet(fs);
    fs.String(&name_, "new-name", "", "", "A new name of the group.");
    fs.String(&description_, "description", "", "", "Specifies a textual description of the group.");
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    om::UpdateGroupRequest request;
    ORU_ASSIGN_OR_RETURN(*request.mutable_update_mask(), mask_.UpdateMaskFromFlags(MaskTable(), request));
    ORU_ASSIGN_OR_RETURN(OrganizationRun run, ResolveGroup(ctx, deps, args));
    request.set_group_id(GroupID());
    request.set_name(name_);
    request.set_description(description_);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(Client(run).Update(ctx, request));
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    resourcecmd::MethodUse use{.method = "zarvok.cloud.organizationmanager.v1.GroupService.Update",
                               .request_fields = {"group_id", "update_mask", "name", "description"}};
    for (const auto& [flag, path] : MaskTable()) use.mask.emplace_back(flag, path);
    return {use};
  }

 private:
  static flags::MaskTable MaskTable() { return {{"new-name", "name"}, {"description", "description"}}; }

  flags::MaskFlagSet mask_;
  std::string name_;
  std::string description_;
  opwait::Syncer syncer_ = opwait::Syncer::For<om::Group>();
};

class GroupDelete : public ManyGroupsCmd {
 public:
  void BindFlags(FlagSet& fs) override {
    BindGroups(fs);
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_ASSIGN_OR_RETURN(OrganizationRun run, ResolveGroups(ctx, deps, args));
    auto client = Client(run);
    const std::vector<std::string> ids = groups_.IDs();
    return resourcecmd::DeleteEach(ctx, deps, args, ids, syncer_, [&](const std::string& id) {
      om::DeleteGroupRequest request;
      request.set_group_id(id);
      return client.Delete(ctx, request);
    });
  }

 private:
  opwait::EmptySyncerCmd syncer_;
};

class GroupListOperations : public OneGroupCmd {
 public:
  void BindFlags(FlagSet& fs) override {
    BindGroup(fs);
    list_.BindFlags(fs);
    organization_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_ASSIGN_OR_RETURN(OrganizationRun run, ResolveGroup(ctx, deps, args));
    om::ListGroupOperationsRequest request;
    request.set_group_id(GroupID());
    ORU_ASSIGN_OR_RETURN(auto operations, Client(run).GroupOperationsIterator(ctx, request).Take(list_.Limit));
    return encoder::Value::List(operations);
  }

 private:
  listcmd::Cmd list_;
};

class GroupAccessBindingsList : public OneGroupCmd {
 public:
  void BindFlags(FlagSet& fs) override {
    BindGroup(fs);
    list_.BindFlags(fs);
    organization_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_ASSIGN_OR_RETURN(OrganizationRun run, ResolveGroup(ctx, deps, args));
    ::zarvok::cloud::access::ListAccessBindingsRequest request;
    request.set_resource_id(GroupID());
    ORU_ASSIGN_OR_RETURN(auto bindings, Client(run).GroupAccessBindingsIterator(ctx, request).Take(list_.Limit));
    return encoder::Value::List(bindings);
  }

 private:
  listcmd::Cmd list_;
};

class GroupAccessBindingsSet : public OneGroupCmd {
 public:
  void BindFlags(FlagSet& fs) override {
    BindGroup(fs);
    syncer_.BindFlags(fs);
    set_.BindFlags(fs);
    organization_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_RETURN_IF_ERROR(set_.Validate());
    ORU_ASSIGN_OR_RETURN(OrganizationRun run, StartInOrganization(ctx, deps, organization_));
    ORU_ASSIGN_OR_RETURN(bool proceed, set_.Confirm(deps));
    if (!proceed) return encoder::Value();
    std::vector<resolver::ResolverPtr> resolvers = set_.Resolvers(run.config);
    resolvers.push_back(group_->Resolver(run.config, args));
    ORU_RETURN_IF_ERROR(ResolveAll(ctx, *run.sdk, resolvers));
    ORU_ASSIGN_OR_RETURN(auto bindings, set_.AccessBindings());
    ::zarvok::cloud::access::SetAccessBindingsRequest request;
    request.set_resource_id(GroupID());
    for (auto& b : bindings) *request.add_access_bindings() = std::move(b);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(Client(run).SetAccessBindings(ctx, request));
  }

 private:
  opwait::EmptySyncerCmd syncer_;
  cmdcommon::SetAccessBindingsCmd set_;
};

class GroupAccessBindingUpdate : public OneGroupCmd {
 public:
  explicit GroupAccessBindingUpdate(::zarvok::cloud::access::AccessBindingAction action) : update_(action) {}

  void BindFlags(FlagSet& fs) override {
    BindGroup(fs);
    organization_.BindFlags(fs);
    update_.BindFlags(fs);
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_RETURN_IF_ERROR(update_.Validate());
    ORU_ASSIGN_OR_RETURN(OrganizationRun run, StartInOrganization(ctx, deps, organization_));
    std::vector<resolver::ResolverPtr> resolvers = update_.Resolvers(run.config);
    resolvers.push_back(group_->Resolver(run.config, args));
    ORU_RETURN_IF_ERROR(ResolveAll(ctx, *run.sdk, resolvers));
    ORU_ASSIGN_OR_RETURN(auto deltas, update_.Deltas());
    ::zarvok::cloud::access::UpdateAccessBindingsRequest request;
    request.set_resource_id(GroupID());
    for (auto& d : deltas) *request.add_access_binding_deltas() = std::move(d);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(Client(run).UpdateAccessBindings(ctx, request));
  }

 private:
  cmdcommon::UpdateAccessBindingsCmd update_;
  opwait::EmptySyncerCmd syncer_;
};

class GroupListMembers : public OneGroupCmd {
 public:
  void BindFlags(FlagSet& fs) override {
    list_.BindFlags(fs);
    BindGroup(fs);
    organization_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_ASSIGN_OR_RETURN(OrganizationRun run, ResolveGroup(ctx, deps, args));
    om::ListGroupMembersRequest request;
    request.set_group_id(GroupID());
    ORU_ASSIGN_OR_RETURN(auto members, Client(run).GroupMembersIterator(ctx, request).Take(list_.Limit));
    return encoder::Value::List(members);
  }

 private:
  listcmd::Cmd list_;
};

class GroupMembersUpdate : public OneGroupCmd {
 public:
  explicit GroupMembersUpdate(om::MemberDelta::MemberAction action) : action_(action) {}

  void BindFlags(FlagSet& fs) override {
    BindGroup(fs);
    organization_.BindFlags(fs);
    syncer_.BindFlags(fs);
    fs.String(&subject_id_, "subject-id", "", "", "ID of the subject that is being added or removed from a group.");
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_ASSIGN_OR_RETURN(OrganizationRun run, ResolveGroup(ctx, deps, args));
    om::UpdateGroupMembersRequest request;
    request.set_group_id(GroupID());
    om::MemberDelta* delta = request.add_member_deltas();
    delta->set_action(action_);
    delta->set_subject_id(subject_id_);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(Client(run).UpdateMembers(ctx, request));
  }

 private:
  opwait::EmptySyncerCmd syncer_;
  om::MemberDelta::MemberAction action_;
  std::string subject_id_;
};

}  // namespace

std::shared_ptr<framework::BindRunner> NewGroupGet() { return std::make_shared<GroupGet>(); }
std::shared_ptr<framework::BindRunner> NewGroupCreate() { return std::make_shared<GroupCreate>(); }
std::shared_ptr<framework::BindRunner> NewGroupUpdate() { return std::make_shared<GroupUpdate>(); }
std::shared_ptr<framework::BindRunner> NewGroupDelete() { return std::make_shared<GroupDelete>(); }
std::shared_ptr<framework::BindRunner> NewGroupListOperations() { return std::make_shared<GroupListOperations>(); }
std::shared_ptr<framework::BindRunner> NewGroupAccessBindingsList() {
  return std::make_shared<GroupAccessBindingsList>();
}
std::shared_ptr<framework::BindRunner> NewGroupAccessBindingsSet() { return std::make_shared<GroupAccessBindingsSet>(); }
std::shared_ptr<framework::BindRunner> NewGroupAccessBindingUpdate(bool add) {
  return std::make_shared<GroupAccessBindingUpdate>(add ? ::zarvok::cloud::access::ADD
                                                        : ::zarvok::cloud::access::REMOVE);
}
std::shared_ptr<framework::BindRunner> NewGroupListMembers() { return std::make_shared<GroupListMembers>(); }
std::shared_ptr<framework::BindRunner> NewGroupMembersUpdate(bool add) {
  return std::make_shared<GroupMembersUpdate>(add ? om::MemberDelta::ADD : om::MemberDelta::REMOVE);
}

}  // namespace cli::public_::organizationmanager
