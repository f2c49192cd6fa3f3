// The `placement-group` subgroup: groups that spread instances, or split them
// into partitions.

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/compute/common/access_bindings.h"
#include "cli/pkg/public/compute/common/grouping.h"
#include "cli/pkg/public/compute/common/named_create.h"
#include "cli/pkg/public/compute/instance/instance.h"
#include "cli/pkg/public/compute/placementgroup/placementgroup.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "sdk/gen/compute/compute.h"
#include "zarvok/cloud/compute/v1/placement_group_service.oru.pb.h"

namespace cli::public_::compute::placementgroup {

namespace {

namespace rc = resourcecmd;
using fendral::errors::Result;
using framework::Command;
using ::zarvok::cloud::compute::v1::CreatePlacementGroupRequest;
using ::zarvok::cloud::compute::v1::PlacementGroup;
using ::zarvok::cloud::compute::v1::PlacementGroupServiceClient;

const rc::Kind& Kind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &PlacementGroupDescription(),
      .service = "zarvok.cloud.compute.v1.PlacementGroupService",
      .id_field = "placement_group_id",
      .resource = "zarvok.cloud.compute.v1.PlacementGroup",
  };
  return *kKind;
}

void RegisterTable() {
  encoder::MustRegisterTableEncoder<PlacementGroup>({
      {"ID", [](const PlacementGroup& g) { return g.id(); }},
      {"NAME", [](const PlacementGroup& g) { return g.name(); }},
      {"STRATEGY", common::PrintPlacementStrategy<PlacementGroup>},
  });
}

// Create: the strategy, spread or a number of partitions, is checked before
// the profile is read.
class PlacementGroupCreate : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    base_.BindFlags(fs, "A name of the placement group.", "A textual description of the placement group.");
    fs.Bool(&spread_, "spread-strategy", "", false, "Use spread placement strategy.");
    fs.Int(&partitions_, "partitions", "", 0, "Partitions count in placement strategy");
    syncer_.BindFlags(fs);
  }

  fendral::errors::Error Validate() const {
    if (!spread_ && partitions_ == 0) {
      return framework::clierrors::New("placement strategy (--spread-strategy or --partitions) must be specified");
    }
    if (spread_ && partitions_ != 0) {
      return framework::clierrors::New("maximum one of '--spread-strategy' or '--partitions' should be set");
    }
    return {};
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(Validate());
    ORU_ASSIGN_OR_RETURN(auto opened, base_.Open(ctx, deps, args));
    auto& [sdk, config] = opened;
    CreatePlacementGroupRequest request;
    base_.Fill(request, config);
    request.mutable_spread_placement_strategy();
    if (partitions_ != 0) request.mutable_partition_placement_strategy()->set_partitions(partitions_);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(sdk->Compute().PlacementGroup().Create(ctx, request));
  }

  std::vector<rc::MethodUse> Uses() const override {
    std::vector<std::string> fields = common::NamedCreate::Paths();
    fields.insert(fields.end(), {"spread_placement_strategy", "partition_placement_strategy.partitions"});
    return {{.method = "zarvok.cloud.compute.v1.PlacementGroupService.Create", .request_fields = fields}};
  }

 private:
  common::NamedCreate base_;
  bool spread_ = false;
  int64_t partitions_ = 0;
  opwait::Syncer syncer_ = opwait::Syncer::For<PlacementGroup>();
};

}  // namespace

Command CMD() {
  RegisterTable();
  instance::RegisterInstanceTable();  // list-instances prints them
  const common::Grouping g{Kind(), "PLACEMENT-GROUP"};
  return Command{
      .use = "placement-group",
      .aliases = {"placement-groups", "pg"},
      .short_help = "Manage placement groups",
      .sub_commands = common::WithAccessBindings(
          {
              g.Get("Show information about the specified placement group"),
              g.List("List placement groups", "placement_groups"),
              g.Create("Create a placement group", std::make_shared<PlacementGroupCreate>()),
              g.Update("Update the specified placement group", "A new name of the placement group.",
                       "Specifies a textual description of the placement group."),
              g.AddLabels("Add labels to the specified placement group"),
              g.RemoveLabels("Remove labels from the specified placement group"),
              g.Delete("Delete the specified placement group"),
              g.Items("list-instances", {"instances"}, "List instances of the specified placement group",
                      {.method = "ListInstances", .items_field = "instances"}),
              g.ListOperations("List operations for the specified placement group"),
          },
          Kind(), "PLACEMENT-GROUP", "placement group"),
  };
}

}  // namespace cli::public_::compute::placementgroup
