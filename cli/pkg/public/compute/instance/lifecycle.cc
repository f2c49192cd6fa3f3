// The verbs of one instance's life: delete, start, stop, restart, a
// simulated maintenance event, move, the serial port's output and the
// instance's operations.

#include "cli/pkg/encoder/registry.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/compute/common/spec.h"
#include "cli/pkg/public/compute/diskplacementgroup/diskplacementgroup.h"
#include "cli/pkg/public/compute/instance/commands.h"
#include "cli/pkg/public/compute/instance/create.h"
#include "cli/pkg/public/compute/instance/create_parse.h"
#include "cli/pkg/public/compute/instance/instance.h"
#include "cli/pkg/public/compute/instance/names.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "sdk/gen/compute/compute.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/compute/v1/instance_service.oru.pb.h"

namespace cli::public_::compute::instance {

namespace {

// The console's text in the text format, as the service returned it.
void RegisterSerialText() {
  // The field named here, contents, is the same one that GetSerialPortOutput lists as its reply
  // field.
  encoder::MustRegisterReceivedDocument("*zarvok.cloud.compute.v1.GetInstanceSerialPortOutputResponse", "contents");
}

// Reads one serial port of one instance in a single call. The reply is returned directly, so there
// is no --async and no waiter, unlike the commands that start an operation.
class GetSerialPortOutput : public framework::BindRunner, public rc::Described, public InstanceCmd {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    InstanceCmd::BindFlags(fs);
    fs.Int64(&port_, "port", "", 1, "Specifies which serial port to retrieve data from.");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    // The value goes unused, but loading it makes a configuration error end the run here, before
    // the instance lookup.
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    (void)config;
    ORU_RETURN_IF_ERROR(Resolve(ctx, deps, args));
    v1::GetInstanceSerialPortOutputRequest request;
    request.set_instance_id(ID());
    // Without --port this is 1, the default given in BindFlags; --port 2 sends 2.
    request.set_port(port_);
    ORU_ASSIGN_OR_RETURN(auto reply,
                         sdk->Compute().Instance().GetSerialPortOutput(ctx, request));
    return encoder::Value::Of(reply);
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.compute.v1.InstanceService.GetSerialPortOutput",
             .request_fields = {"instance_id", "port"},
             .reply_fields = {"contents"}}};
  }

 private:
  int64_t port_ = 1;
};

using diskPlacementChanges = specHolder<diskspec::PlacementChange>;

// The boot disk's new placement group: a name is looked up among the disk
// placement groups of the profile's folder.
const resolver::Description& BootDiskPlacementDescription() {
  // The description is copied into a new object because its Args have to change. The one that
  // diskplacementgroup hands out keeps its own argument names.
  static const resolver::Description* const kDesc = [] {
    auto* d = new resolver::Description(
        *diskplacementgroup::Description().WithUsages("Placement group to move boot disk to."));
    d->Args = resolver::SimpleArgNames("boot-disk-placement-group");
    return d;
  }();
  return *kDesc;
}

// Moves an instance to another zone, with optional new interface settings and disk placements. The
// flags that hold specs are parsed first and may bring lookups of their own; the instance is
// resolved next, then those lookups, and the request is filled only once the ids are known.
class InstanceRelocate : public framework::BindRunner, public rc::Described, public instanceCmdWithSync {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    // Bound first so that --id, --name and --async lead the flag list.
    instanceCmdWithSync::BindFlags(fs);
    flags::CommandLineFlags flags(fs);
    fs.String(&zone_, "destination-zone-id", "", "", "The zone to relocate to.");
    flags::KeyValueFlagSetVar(fs, interfaces_, "network-interface", "Reconfigure network interface of the instance.");
    boot_placement_ = BootDiskPlacementDescription().BindFlag(flags);
    fs.Int64(&boot_partition_, "boot-disk-placement-group-partition", "", 0,
             "Placement group partition. Used when a placement group is created with the partition strategy.");
    flags::KeyValueFlagSetVar(fs, placements_, "secondary-disk-placement",
                              "Target placement policies for secondary disks.");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    // The boot disk's group pair and the specs are the flags' own rules:
    // told, with what their lookups refuse, before the instance is looked up.
    ORU_RETURN_IF_ERROR(boot_placement_->PairRefusal());
    // Gathers the lookups of the interfaces, the boot disk's group and the secondary disks, so
    // that they can be checked together and later resolved together.
    std::vector<resolver::ResolverPtr> resolvers;
    ORU_ASSIGN_OR_RETURN(auto interfaces, ParseSpecs<networkinterfacespec::Network>(
                                              interfaces_->specs(), "network-interface", config.FolderID, resolvers));
    resolvers.push_back(boot_placement_->Resolver(config, {resolver::Optional()}));
    ORU_ASSIGN_OR_RETURN(auto placements,
                         ParseSpecs<diskspec::PlacementChange>(placements_->specs(), "secondary-disk-placement",
                                                               config.FolderID, resolvers));
    // Null entries are removed before the list reaches Refusals and ResolveAll.
    std::erase(resolvers, nullptr);
    ORU_RETURN_IF_ERROR(resolver::Refusals(resolvers));
    ORU_RETURN_IF_ERROR(Resolve(ctx, deps, args));
    // Runs after the instance is resolved, so when both steps would fail, the error about the
    // instance is the one reported.
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, resolvers));
    v1::RelocateInstanceRequest request;
    request.set_instance_id(ID());
    request.set_destination_zone_id(zone_);
    // release() gives up the unique_ptr and AddAllocated hands the message to the request, which
    // then owns it. The emptied pointers must not be read afterwards.
    for (auto& spec : interfaces) request.mutable_network_interface_specs()->AddAllocated(spec.release());
    for (auto& change : placements) request.mutable_secondary_disk_placements()->AddAllocated(change.release());
    // An empty ID leaves the boot_disk_placement message unset. The partition is sent only
    // together with a group: group g1 with partition 2 fills both fields, and group g1 alone sends
    // partition 0.
    if (!boot_placement_->ID().empty()) {
      request.mutable_boot_disk_placement()->set_placement_group_id(boot_placement_->ID());
      request.mutable_boot_disk_placement()->set_placement_group_partition(boot_partition_);
    }
    auto waiter = Sync(ctx, deps);
    // The request goes out while the argument is evaluated; Wait then gets the outcome of that
    // call.
    return waiter.Wait(sdk->Compute().Instance().Relocate(ctx, request));
  }

  // Lists what Run sends and must be changed along with it: a field set there belongs in
  // request_fields, and fills ties a flag to the field that takes its value.
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.compute.v1.InstanceService.Relocate",
             .request_fields = {"instance_id", "destination_zone_id", "network_interface_specs",
                                "secondary_disk_placements", "boot_disk_placement.placement_group_id",
                                "boot_disk_placement.placement_group_partition"},
             .fills = {{"destination-zone-id", "destination_zone_id"}}}};
  }

 private:
  std::string zone_;
  // The lambda binds a Network's own flags, so the keys of a --network-interface value are defined
  // by Network and not here.
  std::shared_ptr<networkInterfaces> interfaces_ = std::make_shared<networkInterfaces>(
      [](networkinterfacespec::Network& n, const auto& fs) { n.BindFlags(fs); });
  std::shared_ptr<resolver::Flag> boot_placement_;
  int64_t boot_partition_ = 0;
  std::shared_ptr<diskPlacementChanges> placements_ = std::make_shared<diskPlacementChanges>(
      [](diskspec::PlacementChange& p, const auto& fs) { p.BindFlags(common::SpecFlags(fs)); });
};

}  // namespace

Command RelocateCommand() {
  return Command{
      .use = "relocate <INSTANCE-NAME>|<INSTANCE-ID> [Global Flags...]",
      .short_help = "Relocate the specified virtual machine instance to the zone",
      .bind_runner = std::make_shared<InstanceRelocate>(),
  };
}

Command DeleteCommand() {
  return rc::DeleteLeaf(rc::NameOrID("INSTANCE"), "Delete the specified virtual machine instance",
                        rc::Delete(InstanceKind()));
}

Command GetSerialPortOutputCommand() {
  // Registration happens while the command is built, so it is in place before Run returns a reply
  // to print.
  RegisterSerialText();
  return Command{
      .use = "get-serial-port-output <INSTANCE-NAME>|<INSTANCE-ID> [Global Flags...]",
      .short_help = "Return the serial port output of the specified virtual machine instance",
      .bind_runner = std::make_shared<GetSerialPortOutput>(),
  };
}

namespace {

// A verb on one instance: "<verb> <INSTANCE-NAME>|<INSTANCE-ID><tail>", the
// argument, then --async.
Command OnInstance(const std::string& verb, std::string short_help, rc::ActionSpec spec,
                   const std::string& tail = rc::kGlobalFlags) {
  // The verb only shapes the use line, while spec.method names the call, so the two are passed
  // separately: simulate-maintenance-event goes with SimulateMaintenanceEvent.
  return rc::Leaf(verb + " " + rc::NameOrID("INSTANCE").one + tail, std::move(short_help), -1,
                  rc::Action(InstanceKind(), std::move(spec)));
}

}  // namespace

Command StopCommand() { return OnInstance("stop", "Stop the specified virtual machine instance", {.method = "Stop"}); }

Command StartCommand() {
  // The started instance is printed as the operation answers it.
  return OnInstance("start", "Start the specified virtual machine instance", {.method = "Start"});
}

Command RestartCommand() {
  return OnInstance("restart", "Restart the specified virtual machine instance", {.method = "Restart"});
}

Command SimulateMaintenanceEventCommand() {
  // Passes kAllFlags in place of the default tail, which changes only the use line.
  return OnInstance("simulate-maintenance-event", "Simulate a maintenance event (maintenance policy must be set)",
                    {.method = "SimulateMaintenanceEvent"}, rc::kAllFlags);
}

Command MoveCommand() {
  return Command{
      .use = "move <INSTANCE-NAME>|<INSTANCE-ID> [Global Flags...]",
      .short_help = "Move the specified virtual machine instance into the folder",
      .bind_runner = rc::InOrder(rc::Move(InstanceKind(), {.any_response = true}), {"id", "name", "async"}),
  };
}

Command ListOperationsCommand() {
  return Command{
      .use = "list-operations <INSTANCE-NAME>|<INSTANCE-ID> [Flags...] [Global Flags...]",
      .short_help = "List operations for the specified instance",
      .bind_runner = rc::ListOperations(InstanceKind()),
  };
}

}  // namespace cli::public_::compute::instance
