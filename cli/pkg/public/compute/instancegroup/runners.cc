// The instance group commands that the resourcecmd shapes do not cover: get
// with the full view, the commands on managed instances, the rolling
// commands and list-logs.
#include <optional>

#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/message_slot.h"
#include "cli/pkg/flags/optional_values.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/listcmd/list_cmd.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/compute/instancegroup/internal.h"
#include "cli/pkg/resourcecmd/described.h"
#include "sdk/gen/compute/instancegroup/instancegroup.h"

namespace cli::public_::compute::instancegroup {

namespace {

namespace rc = resourcecmd;
using fendral::errors::Result;
using internal::Client;
using internal::GroupWithSync;
using internal::MethodOf;

// Every managed instance of the group, page after page.
Result<std::vector<ig::ManagedInstance>> AllInstances(const framework::Context& ctx, sdk::SDK& sdk,
                                                      const std::string& group_id) {
  // Only the group id is set; the iterator supplies the paging, and TakeAll returns the whole list
  // or an error, so callers never work on part of a group.
  ig::ListInstanceGroupInstancesRequest request;
  request.set_instance_group_id(group_id);
  return sdk.InstanceGroup().InstanceGroupService().InstanceGroupInstancesIterator(ctx, request).TakeAll();
}

// InstancesAction and RollingAction both declare this call in Uses because both go through
// AllInstances before they act. The names are plain strings, so they have to be kept in step with
// the request and reply messages by hand.
rc::MethodUse ListInstancesUse() {
  return {.method = MethodOf("ListInstances"),
          .request_fields = {"instance_group_id", "page_size", "page_token"},
          .reply_fields = {"instances", "next_page_token"}};
}

// Fetches one or more groups by id, one Get per group in the order of the resolved ids. The
// service is asked for the basic view unless --full is given.
class InstanceGroupGet : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    flags::CommandLineFlags flags(fs);
    // The flag argument has to be in place before Run, where GetSDKAndMultipleResolve takes arg_
    // and the loop then reads its ids.
    arg_.FlagArg = Description().BindArg(flags);
    fs.Bool(&full_, "full", "", false, "Whether description should include metadata of the instance template");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, common::GetSDKAndMultipleResolve(ctx, deps, arg_, args));
    std::vector<ig::InstanceGroup> groups;
    // The first Get that fails ends the command, and the groups fetched before it are dropped, so
    // the output never holds part of what was asked for.
    for (const std::string& id : arg_.IDs()) {
      ig::GetInstanceGroupRequest request;
      request.set_instance_group_id(id);
      request.set_view(full_ ? ig::FULL : ig::BASIC);
      ORU_ASSIGN_OR_RETURN(ig::InstanceGroup group, sdk->InstanceGroup().InstanceGroupService().Get(ctx, request));
      groups.push_back(std::move(group));
    }
    // A single group is shown as a bare object and not as a list of one; two ids give a list of
    // two. Scripts that read the output depend on this difference.
    if (groups.size() == 1) return encoder::Value::Of(groups.front());
    return encoder::Value::List(groups);
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = MethodOf("Get"), .request_fields = {"instance_group_id", "view"}, .listed = "."}};
  }

 private:
  resolver::MultipleObjectsArg arg_;
  bool full_ = false;
};

// stop-instances and delete-instances: the chosen managed instances of the
// group, searched among all of its instances.
class InstancesAction : public framework::BindRunner, public rc::Described {
 public:
  // One class serves both commands. The flag is fixed at construction because BindFlags and Uses
  // need it as well as Run: it picks the help text, the extra flag, the request type and the
  // declared method.
  explicit InstancesAction(bool remove) : remove_(remove) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    group_.BindFlags(fs);
    fs.StringSlice(&instance_ids_, "instance-ids", "", {},
                   remove_ ? "Ids of instances to delete" : "Ids of instances to stop");
    // Bound for deletion only. For stop-instances the field keeps its false default and is never
    // read.
    if (remove_) fs.Bool(&create_another_, "create-another", "", false, "Whether another instance(s) should be created");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, group_.Resolve(ctx, deps, args));
    // The requests take managed instance ids, while the user may give either those or compute
    // instance ids, so the full list is needed to translate them. An id that matches nothing ends
    // the command here, before any change is sent.
    ORU_ASSIGN_OR_RETURN(auto instances, AllInstances(ctx, *sdk, group_.ID()));
    ORU_ASSIGN_OR_RETURN(auto chosen, ChooseManagedInstances(instances, instance_ids_));
    // The result of the service call goes into Wait unopened, so both branches below leave the
    // handling of a failed call and of the started operation to the waiter.
    auto waiter = group_.Sync(ctx, deps);
    Client client = sdk->InstanceGroup().InstanceGroupService();
    if (remove_) {
      ig::DeleteInstancesRequest request;
      request.set_instance_group_id(group_.ID());
      // The ids are moved out, so chosen must not be read after this loop. An id given twice is
      // sent twice, since ChooseManagedInstances keeps repeats.
      for (auto& id : chosen) request.add_managed_instance_ids(std::move(id));
      request.set_create_another(create_another_);
      return waiter.Wait(client.DeleteInstances(ctx, request));
    }
    ig::StopInstancesRequest request;
    request.set_instance_group_id(group_.ID());
    for (auto& id : chosen) request.add_managed_instance_ids(std::move(id));
    return waiter.Wait(client.StopInstances(ctx, request));
  }

  std::vector<rc::MethodUse> Uses() const override {
    // Mirrors what Run sends, so a field added to a request there belongs here too. The fills
    // entry ties the flag to the request field that its values end up in, after translation.
    rc::MethodUse action{.method = MethodOf(remove_ ? "DeleteInstances" : "StopInstances"),
                         .request_fields = {"instance_group_id", "managed_instance_ids"},
                         .fills = {{"instance-ids", "managed_instance_ids"}}};
    if (remove_) action.request_fields.push_back("create_another");
    return {ListInstancesUse(), action};
  }

 private:
  bool remove_;
  GroupWithSync group_;
  std::vector<std::string> instance_ids_;
  bool create_another_ = false;
};

// rolling-restart and rolling-recreate: the chosen instances, or all of them.
class RollingAction : public framework::BindRunner, public rc::Described {
 public:
  // Works like InstancesAction, with the flag choosing between recreate and restart, but can also
  // take the whole group through --all.
  explicit RollingAction(bool recreate) : recreate_(recreate) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    // Run asks this set which flags were given, so BindFlags must come first and the set must
    // outlive Run; until then the pointer is null.
    fs_ = &fs;
    group_.BindFlags(fs);
    fs.StringSlice(&instance_ids_, "instance-ids", "", {},
                   recreate_ ? "Ids of instances to recreate" : "Ids of instances to restart");
    fs.Bool(&all_, "all", "", false, recreate_ ? "Recreate all instances" : "Restart all instances");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    // Giving neither flag or both ends the command before the group is resolved or any instance is
    // listed.
    ORU_RETURN_IF_ERROR(flags::ExactlyOneFlagChanged(*fs_, {"instance-ids", "all"}));
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, group_.Resolve(ctx, deps, args));
    ORU_ASSIGN_OR_RETURN(auto instances, AllInstances(ctx, *sdk, group_.ID()));
    std::vector<std::string> chosen;
    // The request names each instance explicitly even for --all, so it covers the instances listed
    // a moment ago and not those that join the group later.
    if (all_) {
      for (const auto& mi : instances) chosen.push_back(mi.id());
    } else {
      ORU_ASSIGN_OR_RETURN(chosen, ChooseManagedInstances(instances, instance_ids_));
    }
    auto waiter = group_.Sync(ctx, deps);
    Client client = sdk->InstanceGroup().InstanceGroupService();
    if (recreate_) {
      ig::RollingRecreateRequest request;
      request.set_instance_group_id(group_.ID());
      for (auto& id : chosen) request.add_managed_instance_ids(std::move(id));
      return waiter.Wait(client.RollingRecreate(ctx, request));
    }
    ig::RollingRestartRequest request;
    request.set_instance_group_id(group_.ID());
    for (auto& id : chosen) request.add_managed_instance_ids(std::move(id));
    return waiter.Wait(client.RollingRestart(ctx, request));
  }

  std::vector<rc::MethodUse> Uses() const override {
    // The listing is declared for both forms of the command, since --all needs it to collect the
    // ids and --instance-ids to translate them.
    return {ListInstancesUse(),
            {.method = MethodOf(recreate_ ? "RollingRecreate" : "RollingRestart"),
             .request_fields = {"instance_group_id", "managed_instance_ids"},
             .fills = {{"instance-ids", "managed_instance_ids"}}}};
  }

 private:
  bool recreate_;
  const pkg::cmdline::FlagSet* fs_ = nullptr;
  GroupWithSync group_;
  std::vector<std::string> instance_ids_;
  bool all_ = false;
};

// Begins with a space because BindFlags puts "Start" or "End" in front, giving "Start timestamp
// for the event list."
constexpr const char* kTimeUsage =
    " timestamp for the event list. Format: timestamp in HH:MM:SS format or RFC-3339, or duration since now.\n"
    "Examples: '15:04:05', '2006-01-02T15:04:05Z', '2h', '3h30m ago'";

// Shows one page of a group's log records. The time bounds have no request fields of their own
// here: they are written into the filter text.
class InstanceGroupListLogs : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    flags::CommandLineFlags flags(fs);
    arg_ = Description().BindArg(flags);
    limit_.BindFlags(fs);
    fs.String(&filter_, "filter", "", "", "Filter expression");
    flags::TimestampVar(fs, flags::MessageSlot::Of(&since_), "since", nullptr, std::string("Start") + kTimeUsage);
    flags::TimestampVar(fs, flags::MessageSlot::Of(&until_), "until", nullptr, std::string("End") + kTimeUsage);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, common::GetSDKAndResolve(ctx, deps, *arg_, args));
    ig::ListInstanceGroupLogRecordsRequest request;
    request.set_instance_group_id(arg_->ID());
    // The limit serves as the page size of a single request. No page token is followed, so records
    // beyond that page are not fetched.
    request.set_page_size(limit_.Limit);
    // A bound that was not given is passed as null and adds no term. A since of
    // 2024-01-31T23:59:58.5Z with the filter "x" gives "timestamp>=2024-01-31T23:59:58.5Z AND x".
    request.set_filter(BuildEventFilter(since_ ? &*since_ : nullptr, until_ ? &*until_ : nullptr, filter_));
    ORU_ASSIGN_OR_RETURN(auto reply, sdk->InstanceGroup().InstanceGroupService().ListLogRecords(ctx, request));
    return encoder::Value::List(std::vector<ig::LogRecord>(reply.log_records().begin(), reply.log_records().end()));
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = MethodOf("ListLogRecords"),
             .request_fields = {"instance_group_id", "page_size", "filter"},
             .reply_fields = {"log_records"},
             .fills = {{"filter", "filter"}},
             .listed = "log_records"}};
  }

 private:
  // Null until BindFlags sets it, and Run dereferences it without a check, so the order of the two
  // calls matters.
  std::shared_ptr<resolver::Arg> arg_;
  listcmd::LimitFlag limit_;
  std::string filter_;
  // Optional, so that a bound left out differs from a timestamp of zero, which is a valid moment.
  std::optional<google::protobuf::Timestamp> since_;
  std::optional<google::protobuf::Timestamp> until_;
};

}  // namespace

// The command tree reaches the runners only through these functions, as the classes are local to
// this file. Each call makes a new runner with its own flag values. The bool picks the variant:
// false stops or restarts, true deletes or recreates.
std::shared_ptr<framework::BindRunner> NewGet() { return std::make_shared<InstanceGroupGet>(); }
std::shared_ptr<framework::BindRunner> NewStopInstances() { return std::make_shared<InstancesAction>(false); }
std::shared_ptr<framework::BindRunner> NewDeleteInstances() { return std::make_shared<InstancesAction>(true); }
std::shared_ptr<framework::BindRunner> NewRollingRestart() { return std::make_shared<RollingAction>(false); }
std::shared_ptr<framework::BindRunner> NewRollingRecreate() { return std::make_shared<RollingAction>(true); }
std::shared_ptr<framework::BindRunner> NewListLogs() { return std::make_shared<InstanceGroupListLogs>(); }

}  // namespace cli::public_::compute::instancegroup
