// The `disk-placement-group` subgroup: zonal groups that spread disks or
// split them into one to five partitions.

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/compute/common/access_bindings.h"
#include "cli/pkg/public/compute/common/grouping.h"
#include "cli/pkg/public/compute/common/named_create.h"
#include "cli/pkg/public/compute/diskplacementgroup/diskplacementgroup.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/read_cmds.h"
#include "sdk/gen/compute/compute.h"
#include "zarvok/cloud/compute/v1/disk_placement_group_service.oru.pb.h"

namespace cli::public_::compute::diskplacementgroup {

namespace {

namespace rc = resourcecmd;
using fendral::errors::Result;
using framework::Command;
using ::zarvok::cloud::compute::v1::CreateDiskPlacementGroupRequest;
using ::zarvok::cloud::compute::v1::DiskPlacementGroup;
using ::zarvok::cloud::compute::v1::DiskPlacementGroupServiceClient;

// Built on the first call and then shared. The heap object is deliberately left undeleted, so no
// destructor runs at exit and references stay valid for the whole process. The address taken from
// Description() is just as lasting, because that function also returns a static object that is not
// freed.
const rc::Kind& Kind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &Description(),
      .service = "zarvok.cloud.compute.v1.DiskPlacementGroupService",
      .id_field = "disk_placement_group_id",
      .resource = "zarvok.cloud.compute.v1.DiskPlacementGroup",
  };
  return *kKind;
}

// Ties the message type to its table columns, in the order listed. The STRATEGY cell comes from a
// helper shared through the common package, since a group holds its strategy as a message and not
// as plain text.
void RegisterTable() {
  encoder::MustRegisterTableEncoder<DiskPlacementGroup>({
      {"ID", [](const DiskPlacementGroup& g) { return g.id(); }},
      {"NAME", [](const DiskPlacementGroup& g) { return g.name(); }},
      {"ZONE", [](const DiskPlacementGroup& g) { return g.zone_id(); }},
      {"STATUS", [](const DiskPlacementGroup& g) { return g.status(); }},
      {"STRATEGY", common::PrintPlacementStrategy<DiskPlacementGroup>},
  });
}

// Create: the strategy by its exact upper-case name; PARTITION takes one to
// five partitions.
class CreateCmd : public framework::BindRunner, public rc::Described {
 public:
  // The flags write straight into the members, so the object that binds them must be the one that
  // runs, at the same address. CMD() keeps it on the heap behind a shared_ptr.
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    base_.BindFlags(fs, "A name of the disk placement group.", "A textual description of the disk placement group.");
    fs.String(&zone_, "zone", "", "", "The zone of the disk placement group to create.");
    fs.String(&strategy_, "strategy", "", "",
              "Placement strategy. When empty used SPREAD strategy. One of SPREAD, PARTITION. For PARTITION, you "
              "should specify the number of partitions.");
    // The default of 0 lies outside 1 to 5 on purpose: PARTITION without this flag fails the range
    // check in Run instead of sending a count nobody chose.
    fs.Int64(&partition_count_, "partition-count", "", 0,
             "Partition count for PARTITION placement strategy. Should be between 1 and 5");
    syncer_.BindFlags(fs);
  }

  // Opens the connection and configuration, checks the strategy, and only then builds the rest of
  // the request and sends it. A bad strategy or count therefore returns before Create is called.
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(auto opened, base_.Open(ctx, deps, args));
    auto& [sdk, config] = opened;
    CreateDiskPlacementGroupRequest request;
    if (strategy_.empty() || strategy_ == "SPREAD") {
      // The call is made for its side effect: mutable access marks the empty message as present,
      // which is how the request says SPREAD. The partition count is not read on this path.
      request.mutable_spread_placement_strategy();
    } else if (strategy_ == "PARTITION") {
      // Both ends are allowed: 1 and 5 pass, 0 and 6 are refused.
      if (partition_count_ < 1 || partition_count_ > 5) {
        return framework::clierrors::New("Partition count for PARTITION placement strategy must be betwen 1 and 5");
      }
      request.mutable_partition_placement_strategy()->set_partitions(partition_count_);
    } else {
      return framework::clierrors::New("Placement strategy must be empty or SPREAD or PARTITION");
    }
    auto waiter = syncer_.Sync(ctx, deps);
    base_.Fill(request, config);
    request.set_zone_id(config.ZoneWithFallbacks(zone_, deps.Log().get()));
    // The waiter was made from the synced flags before the request went out; it takes the result
    // of Create and decides what the command returns.
    return waiter.Wait(sdk->Compute().DiskPlacementGroup().Create(ctx, request));
  }

  // Names the request fields that Run fills: the paths shared by named creates, then the zone and
  // the two strategies. A field newly set in Run belongs here too, or this declaration no longer
  // matches the request.
  std::vector<rc::MethodUse> Uses() const override {
    std::vector<std::string> fields = common::NamedCreate::Paths();
    fields.insert(fields.end(), {"zone_id", "spread_placement_strategy", "partition_placement_strategy.partitions"});
    return {{.method = "zarvok.cloud.compute.v1.DiskPlacementGroupService.Create", .request_fields = fields}};
  }

 private:
  common::NamedCreate base_;
  std::string zone_;
  std::string strategy_;
  int64_t partition_count_ = 0;
  opwait::Syncer syncer_ = opwait::Syncer::For<DiskPlacementGroup>();
};

}  // namespace

// Registers the table encoder first, so it is in place before any command of the tree can print a
// group. The shared Grouping supplies the usual commands, and WithAccessBindings takes that list
// together with the same kind and returns the subcommands. Only create has a runner of its own
// here; list-disks is described by its method name, its items field and single-page paging.
Command CMD() {
  RegisterTable();
  const common::Grouping g{Kind(), "DISK-PLACEMENT-GROUP"};
  return Command{
      .use = "disk-placement-group",
      .aliases = {"disk-placement-groups"},
      .short_help = "Manage disk placement groups",
      .sub_commands = common::WithAccessBindings(
          {
              g.Get("Show information about the specified disk placement group"),
              g.List("List disk placement groups", "disk_placement_groups"),
              g.Create("Create a disk placement group", std::make_shared<CreateCmd>()),
              g.Update("Update the specified disk placement group", "A new name of the disk placement group.",
                       "Specifies a textual description of the disk placement group."),
              g.AddLabels("Add labels to the specified disk placement group"),
              g.RemoveLabels("Remove labels from the specified disk placement group"),
              g.Delete("Delete the specified disk placement group"),
              g.Items("list-disks", {"disks"}, "List disks of the specified disk placement group",
                      {.method = "ListDisks", .items_field = "disks", .paging = rc::Paging::kOnePage}),
              g.ListOperations("List operations for the specified disk placement group"),
          },
          Kind(), "DISK-PLACEMENT-GROUP", "disk placement group"),
  };
}

}  // namespace cli::public_::compute::diskplacementgroup
