// The commands on one load balancer's placement, scaling and state: traffic
// per zone, locations added and removed (the allocation policy read, changed
// in memory and sent back whole), scaling limits, target states and the
// operation list.
#include <fmt/format.h>

#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/apploadbalancer/lb_parts.h"
#include "cli/pkg/public/apploadbalancer/names.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "sdk/gen/apploadbalancer/apploadbalancer.h"
#include "zarvok/cloud/apploadbalancer/v1/load_balancer_service.oru.pb.h"

namespace cli::public_::apploadbalancer {

namespace {

constexpr const char* kService = "LoadBalancerService";

// disable-traffic, enable-traffic, remove-location and add-location.
class AllocationCmd : public Runner {
 public:
  // Picks the flag and the edit: kAdd takes --location values into locations_, the other three
  // take --zone values into zones_.
  enum class Change { kDisable, kEnable, kRemove, kAdd };
  // usage is the help text of that one flag, --location or --zone.
  AllocationCmd(Change change, std::string usage) : change_(change), usage_(std::move(usage)) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    flags::CommandLineFlags flags(fs);
    syncer_ = opwait::Syncer::For<v1::LoadBalancer>();
    // The syncer's flags are added ahead of the load balancer's for kAdd and behind them for the
    // rest, so the order in which flags join fs differs between the commands.
    if (change_ == Change::kAdd) syncer_.BindFlags(fs);
    lb_ = LoadBalancerDescription().BindArg(flags);
    if (change_ != Change::kAdd) syncer_.BindFlags(fs);
    // No switches are named: neither --location nor --zone is a boolean that could be given as
    // false.
    mask_ = flags::MaskFlagSet(fs);
    if (change_ == Change::kAdd) {
      locations_ = std::make_shared<Locations>();
      flags::KeyValueFlagSetVar(fs, locations_, "location", usage_);
    } else {
      fs.StringSlice(&zones_, "zone", "", {}, usage_);
    }
  }

  // Reads the load balancer, edits a copy of its allocation policy and sends the whole copy back.
  // The policy sent replaces the stored one, so a location missing from the copy is gone after the
  // update, and each case has to build on the locations just read.
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    v1::UpdateLoadBalancerRequest request;
    // The table has the single path allocation_policy, so the mask covers the policy as a whole
    // and not one zone of it. A failure here ends the run before Start.
    ORU_ASSIGN_OR_RETURN(*request.mutable_update_mask(), mask_.UpdateMaskFromFlags(MaskTable(), request));
    ORU_ASSIGN_OR_RETURN(Session run, Start(ctx, deps));
    // What the locations' lookups refuse of their flags is told before the
    // load balancer is looked up.
    if (change_ == Change::kAdd) ORU_RETURN_IF_ERROR(resolver::Refusals(locations_->Resolvers(run.config)));
    // Has to come before the Get below, which needs lb_->ID().
    ORU_RETURN_IF_ERROR(lb_->Resolve(ctx, deps, args));
    // Looked up ahead of the Get, so a location that cannot be resolved ends the run before the
    // policy is read. Stays empty for the other three changes.
    std::vector<v1::Location> added;
    if (change_ == Change::kAdd) {
      ORU_ASSIGN_OR_RETURN(added, locations_->Resolve(ctx, *run.sdk, run.config));
    }
    auto client = run.sdk->ApplicationLoadBalancer().LoadBalancerService();
    v1::GetLoadBalancerRequest get;
    get.set_load_balancer_id(lb_->ID());
    ORU_ASSIGN_OR_RETURN(v1::LoadBalancer lb, client.Get(ctx, get));
    // A copy: an error return inside the switch leaves nothing to undo, since the service sees the
    // edits through the Update at the end.
    v1::AllocationPolicy policy = lb.allocation_policy();
    switch (change_) {
      case Change::kAdd:
        // New locations go behind those read. Unlike the zone cases, nothing here compares them
        // with what is already there.
        for (auto& l : added) *policy.add_locations() = std::move(l);
        break;
      case Change::kDisable:
      case Change::kEnable:
        // Each named zone must match a location. With locations in a and b, --zone a --zone x sets
        // the field on a in the copy, then returns the error for x, and no update is sent.
        for (const auto& zone : zones_) {
          bool found = false;
          for (auto& l : *policy.mutable_locations()) {
            if (l.zone_id() != zone) continue;
            // One branch serves both commands: true for kDisable, false for kEnable.
            l.set_disable_traffic(change_ == Change::kDisable);
            // There is no break, so if several locations have the zone, each of them is changed.
            found = true;
          }
          if (!found) return NotAllocated(zone);
        }
        break;
      case Change::kRemove: {
        // The zones are checked against the untouched list before anything is removed, so a zone
        // given twice passes.
        for (const auto& zone : zones_) {
          bool found = false;
          for (const auto& l : policy.locations()) found = found || l.zone_id() == zone;
          if (!found) return NotAllocated(zone);
        }
        // Rebuilds the list from what stays: locations a, b, c with --zone a --zone c leave b. If
        // every zone is named, kept stays empty and is sent as it is.
        v1::AllocationPolicy kept;
        for (const auto& l : policy.locations()) {
          if (std::find(zones_.begin(), zones_.end(), l.zone_id()) == zones_.end()) *kept.add_locations() = l;
        }
        policy = std::move(kept);
        break;
      }
    }
    request.set_load_balancer_id(lb_->ID());
    *request.mutable_allocation_policy() = std::move(policy);
    // The waiter is made before the call. The result of Update is handed to Wait unchecked, so a
    // failed call goes in the same way as a good one.
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(client.Update(ctx, request));
  }

  // Lists the calls in the order Run makes them, Get and then Update. The mask entry comes from
  // MaskTable(), which Run uses too.
  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse update{.method = Method(kService, "Update"),
                         .request_fields = {"load_balancer_id", "update_mask", "allocation_policy"}};
    // The zones are the locations' ids as typed, matched against those read.
    if (change_ != Change::kAdd) update.fills = {{"zone", "allocation_policy.locations[].zone_id"}};
    for (const auto& [flag, path] : MaskTable()) update.mask.emplace_back(flag, path);
    return {{.method = Method(kService, "Get"), .request_fields = {"load_balancer_id"}}, update};
  }

 private:
  // Ends the run for a zone that none of the locations read has.
  static Error NotAllocated(const std::string& zone) {
    return clierrors::Newf("application load balancer is not allocated in zone {}", zone);
  }
  // The key must be the flag that BindFlags bound for this change_, or the mask would miss it. The
  // path is the same for both flags.
  flags::MaskTable MaskTable() const {
    return {{change_ == Change::kAdd ? "location" : "zone", "allocation_policy"}};
  }

  // Fixed at construction; BindFlags, Run, Uses and MaskTable all branch on it.
  Change change_;
  std::string usage_;
  std::shared_ptr<resolver::Arg> lb_;
  opwait::Syncer syncer_;
  flags::MaskFlagSet mask_;
  // Filled by --zone; stays empty for kAdd.
  std::vector<std::string> zones_;
  // Created in BindFlags for kAdd and null for the other changes, so code that dereferences it has
  // to be under a kAdd test.
  std::shared_ptr<Locations> locations_;
};

// Needs three ids, looked up together, then makes one GetTargetStates call and shapes the output
// by the number of states returned.
class TargetStates : public Runner {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    flags::CommandLineFlags flags(fs);
    lb_ = LoadBalancerDescription().BindArg(flags);
    // static, so WithUsages runs on the first call and later calls reuse the pointer it gave.
    static const resolver::Description* const kTargetGroup = TargetGroupDescription().WithUsages(
        "ID of the target group to get states for.", "Name of the target group to get states for.");
    static const resolver::Description* const kBackendGroup = BackendGroupDescription().WithUsages(
        "ID of the backend group to get states for.", "Name of the backend group to get states for.");
    target_group_ = kTargetGroup->BindFlag(flags);
    backend_group_ = kBackendGroup->BindFlag(flags);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(Session run, Start(ctx, deps));
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(lb_->Resolver(run.config, args));
    // Neither group is marked Optional here, in contrast to the log group of the logging command.
    resolvers.push_back(target_group_->Resolver(run.config));
    resolvers.push_back(backend_group_->Resolver(run.config));
    ORU_RETURN_IF_ERROR(ResolveAll(ctx, *run.sdk, std::move(resolvers)));
    v1::GetTargetStatesRequest request;
    // The ids can be read from here on, since ResolveAll has run.
    request.set_load_balancer_id(lb_->ID());
    request.set_backend_group_id(backend_group_->ID());
    request.set_target_group_id(target_group_->ID());
    ORU_ASSIGN_OR_RETURN(auto reply,
                         run.sdk->ApplicationLoadBalancer().LoadBalancerService().GetTargetStates(ctx, request));
    // The output's shape follows the count: an empty value for none, the bare state for one, a
    // list from two on. A reader of the output has to expect both a single object and a list.
    if (reply.target_states_size() == 0) return encoder::Value();
    if (reply.target_states_size() == 1) return encoder::Value::Of(reply.target_states(0));
    // Copies the states into a vector of their own, as reply ends with this function.
    return encoder::Value::List(std::vector<v1::TargetState>(reply.target_states().begin(), reply.target_states().end()));
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = Method(kService, "GetTargetStates"),
             .request_fields = {"load_balancer_id", "backend_group_id", "target_group_id"},
             .reply_fields = {"target_states"},
             .listed = "target_states"}};
  }

 private:
  std::shared_ptr<resolver::Arg> lb_;
  std::shared_ptr<resolver::Flag> target_group_;
  std::shared_ptr<resolver::Flag> backend_group_;
};

}  // namespace

// A runner holds its own bound flag values, so each command gets its own instance. The four
// allocation commands share a class and differ in the Change and the usage text they pass.
std::vector<Command> PlacementCommands() {
  // The usage tail shared by the commands here: the load balancer's name or id, then the flags.
  const std::string one = rc::NameOrID("LOAD-BALANCER").one + rc::kAllFlags;
  using C = AllocationCmd::Change;
  // list-operations and autoscale need no class in this file: rc builds their runners. The two
  // integer rows of autoscale name a flag and its path under auto_scale_policy, and rc::Update
  // works from those.
  return {
      Command{.use = "list-operations " + one,
              .short_help = "List operations for the specified application load balancer",
              .args = pkg::cmdline::MaximumNArgs(1),
              .bind_runner = rc::ListOperations(LoadBalancerKind(), "", rc::Paging::kOnePage)},
      Command{.use = "disable-traffic " + one,
              .short_help = "Disables traffic in specified zones for application load balancer.",
              .bind_runner = std::make_shared<AllocationCmd>(
                  C::kDisable, "Zone of the load balancer where to disable traffic, --zone zone-id1 --zone=zone-id2")},
      Command{.use = "enable-traffic " + one,
              .short_help = "Enables traffic in specified zones for application load balancer.",
              .bind_runner = std::make_shared<AllocationCmd>(
                  C::kEnable, "Zone of the load balancer where to enable traffic, --zone zone-id1 --zone=zone-id2")},
      Command{.use = "add-location " + one,
              .short_help = "Adds locations to application load balancer.",
              .bind_runner = std::make_shared<AllocationCmd>(C::kAdd, "List of load balancer locations to add.")},
      Command{.use = "remove-location " + one,
              .short_help = "Removes locations from application load balancer.",
              .bind_runner = std::make_shared<AllocationCmd>(
                  C::kRemove, "Zone list to remove from the load balancer locations, --zone zone-id1 --zone=zone-id2")},
      Command{.use = "target-states " + one,
              .short_help = "Shows states of targets in the target group and backend group for application load "
                            "balancer.",
              .bind_runner = std::make_shared<TargetStates>()},
      Command{.use = "autoscale " + one,
              .short_help = "Modify scaling settings of the application load balancer.",
              .args = pkg::cmdline::MaximumNArgs(1),
              .bind_runner = rc::InOrder(rc::Update(LoadBalancerKind(),
                                                    {.fields = {{.flag = "min-zone-size",
                                                                 .type = rc::ValueType::kInteger,
                                                                 .usage = "Lower limit for the number of resource "
                                                                          "units in each availability zone.\n"
                                                                          "If not specified previously (using other "
                                                                          "instruments such as management "
                                                                          "console), the default value is 2. To "
                                                                          "revert to it, specify it explicitly.\n"
                                                                          "The minimum value is 2.",
                                                                 .path = "auto_scale_policy.min_zone_size",
                                                                 .def = "0"},
                                                                {.flag = "max-size",
                                                                 .type = rc::ValueType::kInteger,
                                                                 .usage = "Upper limit for the total number of "
                                                                          "resource units across all availability "
                                                                          "zones.\nIf a positive value is specified, "
                                                                          "it must be at least the lower "
                                                                          "limit in each zone multiplied by the "
                                                                          "number of zones in which the load "
                                                                          "balancer is hosted.\nBy default, there is "
                                                                          "no upper limit. To remove it, "
                                                                          "specify 0.",
                                                                 .path = "auto_scale_policy.max_size",
                                                                 .def = "0"}}}),
                                         {"id", "name", "async"})},
  };
}

}  // namespace cli::public_::apploadbalancer
