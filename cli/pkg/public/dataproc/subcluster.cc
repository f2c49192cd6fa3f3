// The subcluster subgroup.
#include <fmt/format.h>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/byte_size.h"
#include "cli/pkg/flags/enum_flags.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/dataproc/dataproc_cmd.h"
#include "cli/pkg/public/dataproc/specs.h"
#include "cli/pkg/public/names.h"
#include "cli/pkg/public/vpc/descriptions.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "sdk/gen/dataproc/dataproc.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/dataproc/v1/subcluster_service.oru.pb.h"

namespace cli::public_::dataproc {

namespace {

namespace gp = google::protobuf;
namespace v1 = ::zarvok::cloud::dataproc::v1;

// Starts with a space because it is appended straight to a use text: "list" becomes "list
// [Flags...] [Global Flags...]".
constexpr char kFlags[] = " [Flags...] [Global Flags...]";

// get: a subcluster of the cluster by its id.
rc::Kind SubclusterKind() {
  // Serves get only; list builds its own Kind, without the id and parent fields, and takes the
  // cluster through a reference.
  return {.service = DP "SubclusterService",
          .id_field = "subcluster_id",
          .resource = DP "Subcluster",
          .parent_field = "cluster_id"};
}

// Shared by get, update and delete, so that the three commands name a subcluster in the same way.
// Create does not use it, since its argument is the name of a new subcluster.
InClusterArgs SubclusterArgs() { return {"subcluster", "Name of the subcluster.", "ID of the subcluster."}; }

// delete: one call per subcluster in argument order.
class SubclusterDeleteCmd : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    objects_.BindFlags(fs);
    syncer_.BindFlags(fs);
    fs.Int64(&decommission_timeout_, "decommission-timeout", "", 0, "Graceful decommission timeout in seconds.");
  }

  // Works in three stages: resolve the cluster and the subclusters, build the requests, then send
  // them. An error in either of the first two returns before any deletion is sent.
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    // Has to come before the requests are built, which read IDs() and ClusterID() from the
    // resolved objects.
    ORU_RETURN_IF_ERROR(objects_.Resolve(ctx, *sdk, config, args));
    // Makes one request per resolved id and finishes the whole list before DeleteEach starts.
    ORU_ASSIGN_OR_RETURN(auto requests,
                         rc::EachRequest<v1::DeleteSubclusterRequest>(
                             objects_.IDs(), [&](const std::string& id) -> Result<v1::DeleteSubclusterRequest> {
                               v1::DeleteSubclusterRequest req;
                               req.set_cluster_id(objects_.ClusterID());
                               req.set_subcluster_id(id);
                               // The same timeout goes into each request; it is 0 when the flag is
                               // not given.
                               req.set_decommission_timeout(decommission_timeout_);
                               return req;
                             }));
    auto client = sdk->Dataproc().Subcluster();
    return rc::DeleteEach(ctx, deps, args, requests, syncer_,
                          [&](const v1::DeleteSubclusterRequest& req) { return client.Delete(ctx, req); });
  }

  // Describes the call that Run makes. The field list is written by hand, so a setter added to the
  // request above needs its path here too.
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = DP "SubclusterService.Delete",
             .request_fields = {"cluster_id", "subcluster_id", "decommission_timeout"}}};
  }

 private:
  InClusterArgs objects_ = SubclusterArgs();
  opwait::Syncer syncer_;
  int64_t decommission_timeout_ = 0;
};

// Turns the flags and at most one name argument into a single CreateSubclusterRequest. BindFlags
// must run before Run, because it creates the cluster and subnet flags that Run dereferences.
class SubclusterCreateCmd : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    flags::CommandLineFlags flags(fs);
    cluster_ = ClusterDescription().BindFlag(flags);
    name_.BindFlags(fs, "Name of a subcluster.");
    // An omitted role stays ROLE_UNSPECIFIED and is sent like that; Run makes no check of its own.
    flags::EnumVar(flags, &role_, "role", v1::Role::ROLE_UNSPECIFIED, "Role of a subcluster");
    fs.String(&preset_, "resource-preset", "", kDefaultPreset, "Preset of computational resources available to a host");
    fs.String(&disk_type_, "disk-type", "", DefaultDiskType(), "Type of the storage environment for a host.");
    subnet_ = vpc::SubnetDescription().WithUsages("Subnet id.", "Subnet name.")->BindFlag(flags);
    // The value is held in bytes: the default of 32 << 30 is 34359738368, which is 32 GiB.
    flags::ByteSizeVar(flags, &disk_size_, "disk-size", kDefaultDiskSize,
                       "Amount of disk storage available to a host in GB.");
    fs.Int64(&hosts_count_, "hosts-count", "", 1, kHostsCountUsage);
    // The adapter only forwards to fs and hands over pointers into autoscaling_, so it may go out
    // of scope when this method ends.
    CommandLineVars vars(fs);
    autoscaling_.BindAll(vars);
    // The syncer is named before its flags are bound, because the assignment replaces the whole
    // object and would overwrite anything BindFlags had stored in it.
    syncer_ = opwait::Syncer::Named(DP "Subcluster");
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    // Parsed ahead of the resolvers, so a bad name argument ends the command before they run.
    ORU_RETURN_IF_ERROR(name_.Parse(args));
    // The cluster and the subnet are resolved together in one ResolveAll; their ID() is read only
    // after it has succeeded.
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(cluster_->Resolver(config));
    resolvers.push_back(subnet_->Resolver(config));
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, resolvers));
    v1::CreateSubclusterRequest req;
    req.set_cluster_id(cluster_->ID());
    req.set_name(name_.Value());
    req.set_role(role_);
    req.mutable_resources()->set_resource_preset_id(preset_);
    req.mutable_resources()->set_disk_type_id(disk_type_);
    req.mutable_resources()->set_disk_size(disk_size_);
    req.set_subnet_id(subnet_->ID());
    req.set_hosts_count(hosts_count_);
    // Fills the configuration in full, defaults included, and drops it again if no maximum was
    // given. With --hosts-count 3 alone, the 60 s, 120 s and 60 s durations are written and then
    // cleared, so the request carries no autoscaling. With --max-hosts-count 10 added they stay.
    // The other autoscaling flags therefore count only beside a nonzero maximum.
    autoscaling_.Fill(req.mutable_autoscaling_config());
    if (autoscaling_.max_hosts_count == 0) req.clear_autoscaling_config();
    // Sync is evaluated before Create, since C++17 orders the object expression of a call ahead of
    // its arguments.
    return syncer_.Sync(ctx, deps).Wait(sdk->Dataproc().Subcluster().Create(ctx, req));
  }

  // The autoscaling paths are listed even though Run clears that message when the maximum is 0.
  // Keep the list in step with the setters in Run and with AutoscalingSpec::Fill.
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = DP "SubclusterService.Create",
             .request_fields = {"cluster_id", "name", "role", "resources.resource_preset_id", "resources.disk_type_id",
                                "resources.disk_size", "subnet_id", "hosts_count", "autoscaling_config.max_hosts_count",
                                "autoscaling_config.preemptible", "autoscaling_config.warmup_duration",
                                "autoscaling_config.stabilization_duration", "autoscaling_config.measurement_duration",
                                "autoscaling_config.cpu_utilization_target", "autoscaling_config.decommission_timeout"},
             .fills = {{"resource-preset", "resources.resource_preset_id"}, {"disk-type", "resources.disk_type_id"}}}};
  }

 private:
  // Null until BindFlags assigns it; the same holds for subnet_.
  std::shared_ptr<resolver::Flag> cluster_;
  argname::ArgName name_;
  v1::Role role_ = v1::Role::ROLE_UNSPECIFIED;
  std::string preset_, disk_type_;
  std::shared_ptr<resolver::Flag> subnet_;
  int64_t disk_size_ = 0;
  int64_t hosts_count_ = 1;
  AutoscalingSpec autoscaling_;
  opwait::Syncer syncer_;
};

// update: only what the user changed, named in the mask.
class SubclusterUpdateCmd : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    // A preemption switch given as false changes nothing.
    fs_ = flags::MaskFlagSet(fs, {"enable-preemptible", "disable-preemptible"});
    object_.BindFlags(fs);
    // The callback slips the autoscaling flags that are not rows in among the rows, at the index
    // kAutoscalingRow.
    rows_.BindFlags(fs, kUpdate, [this, &fs](size_t row) {
      if (row == kAutoscalingRow) BindAutoscaling(fs);
    });
    syncer_ = opwait::Syncer::Named(DP "Subcluster");
    syncer_.BindFlags(fs);
  }

  // Fills the request from the rows and then from the separate autoscaling flags, and lets the
  // mask name what was changed. The mask is built last because it takes the filled request as
  // input.
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    ORU_RETURN_IF_ERROR(object_.Resolve(ctx, *sdk, config, args));
    v1::UpdateSubclusterRequest req;
    req.set_cluster_id(object_.ClusterID());
    // Calling front() on an empty vector is undefined, so an empty list gives an empty id instead.
    // Only the first id is used, and the command accepts at most one argument.
    req.set_subcluster_id(object_.IDs().empty() ? "" : object_.IDs().front());
    // The resources and the autoscaling configuration are sent given or not.
    req.mutable_resources();
    // The pointer is taken before Apply and used after it. It stays valid only while the
    // submessage is neither cleared nor replaced in between.
    auto* autoscaling = req.mutable_autoscaling_config();
    ORU_RETURN_IF_ERROR(rows_.Apply(req));
    // Written whether or not the flag was given, as 0 in the latter case; the update mask tells
    // the two apart.
    autoscaling->set_cpu_utilization_target(autoscaling_.cpu_utilization_target);
    // Skips durations that were not given, so their default of -1 ns never reaches the request.
    autoscaling_.FillGivenDurations(autoscaling);
    // The two switches share one field. If both are set, the second line runs last and the request
    // carries false.
    if (enable_preemptible_) autoscaling->set_preemptible(true);
    if (disable_preemptible_) autoscaling->set_preemptible(false);
    // Pairs the changed flags with their paths. For example, --warmup-duration 30s stands for
    // autoscaling_config.warmup_duration.
    auto mask = fs_.UpdateMaskFromFlags(MaskTable(), req);
    if (!mask.ok()) return mask.error();
    // Ends the command without a call when nothing was changed, as when --enable-preemptible=false
    // is the only setting given.
    if (mask->paths().empty()) return framework::clierrors::New("no fields to update");
    *req.mutable_update_mask() = *mask;
    return syncer_.Sync(ctx, deps).Wait(sdk->Dataproc().Subcluster().Update(ctx, req));
  }

  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse use{.method = kUpdate,
                      .request_fields = {"cluster_id", "subcluster_id", "update_mask"},
                      .typed_fields = rows_.Typed()};
    // Reads the same table as Run, so the described paths and the mask cannot drift apart. The
    // path autoscaling_config.preemptible is added twice, once for each switch.
    for (const auto& [flag, path] : MaskTable()) {
      use.request_fields.push_back(path);
      use.mask.emplace_back(flag, path);
    }
    return {use};
  }

 private:
  static constexpr char kUpdate[] = DP "SubclusterService.Update";
  // The preemption switches, the durations and the CPU target stand before
  // --autoscaling-decommission-timeout.
  static constexpr size_t kAutoscalingRow = 6;

  // The order matters: counting from 0, autoscaling-decommission-timeout is entry 6, the value of
  // kAutoscalingRow. A row inserted or removed ahead of it means changing that constant, or the
  // extra flags are bound at another place.
  static std::vector<rc::Field> Rows() {
    return {{.flag = "new-name", .usage = "New name for the subcluster.", .path = "name"},
            {.flag = "decommission-timeout",
             .type = rc::ValueType::kInteger,
             .usage = "Graceful decommission timeout during update operation (in seconds) in case the operation "
                      "will require nodes downtime."},
            {.flag = "resource-preset",
             .usage = "Preset of computational resources available to a host of a subcluster",
             .path = "resources.resource_preset_id"},
            {.flag = "disk-size",
             .type = rc::ValueType::kGigabytes,
             .usage = "Amount of disk storage available to a host of a subcluster.",
             .path = "resources.disk_size"},
            {.flag = "hosts-count", .type = rc::ValueType::kInteger, .usage = kHostsCountUsage},
            {.flag = "max-hosts-count",
             .type = rc::ValueType::kInteger,
             .usage = kMaxHostsCountUsage,
             .path = "autoscaling_config.max_hosts_count"},
            {.flag = "autoscaling-decommission-timeout",
             .type = rc::ValueType::kInteger,
             .usage = kDecommissionUsage,
             .path = "autoscaling_config.decommission_timeout"}};
  }

  // Called from the row callback in BindFlags. Each flag bound here needs an entry under the same
  // name in MaskTable.
  void BindAutoscaling(pkg::cmdline::FlagSet& fs) {
    fs.Bool(&enable_preemptible_, "enable-preemptible", "", false, kPreemptibleUsage);
    fs.Bool(&disable_preemptible_, "disable-preemptible", "", false,
            "Disables VMs preemption for autoscaling compute subcluster.");
    CommandLineVars vars(fs);
    // Passing true makes the defaults -1 ns instead of creation's 60 s, 120 s and 60 s, so an
    // update does not send durations the user left out.
    autoscaling_.BindDurations(vars, /*update=*/true);
    fs.Float64(&autoscaling_.cpu_utilization_target, "cpu-utilization-target", "", 0, kCpuUsage);
  }

  // The rows' paths and those of the autoscaling flags that are not rows.
  flags::MaskTable MaskTable() const {
    // Starts from the rows' own entries and adds six more. The keys must match the flag names in
    // BindAutoscaling letter for letter, as they are what links a flag to its path.
    flags::MaskTable table = rows_.MaskTable();
    table["enable-preemptible"] = "autoscaling_config.preemptible";
    table["disable-preemptible"] = "autoscaling_config.preemptible";
    table["warmup-duration"] = "autoscaling_config.warmup_duration";
    table["stabilization-duration"] = "autoscaling_config.stabilization_duration";
    table["measurement-duration"] = "autoscaling_config.measurement_duration";
    table["cpu-utilization-target"] = "autoscaling_config.cpu_utilization_target";
    return table;
  }

  // Default-constructed at first; BindFlags replaces it, and Run depends on that for the mask.
  flags::MaskFlagSet fs_;
  InClusterArgs object_ = SubclusterArgs();
  rc::pieces::FieldValues rows_{Rows()};
  bool enable_preemptible_ = false, disable_preemptible_ = false;
  // Only the durations and the CPU target are used here. The maximum and the decommission timeout
  // come from rows_, and preemption from the two switches above.
  AutoscalingSpec autoscaling_;
  opwait::Syncer syncer_;
};

}  // namespace

// Reads the build's parameters on each call, which is why this default is a function and not a
// constant like kDefaultPreset.
std::string DefaultDiskType() { return buildtype::GetParams().DefaultDiskType; }

// Registers the table columns for v1::Subcluster as a side effect, then returns the command tree
// with a runner for each subcommand.
framework::Command SubclusterCMD() {
  encoder::MustRegisterTableEncoder<v1::Subcluster>({
      {"ID", [](const v1::Subcluster& s) { return s.id(); }},
      {"NAME", [](const v1::Subcluster& s) { return s.name(); }},
      {"ROLE", [](const v1::Subcluster& s) { return s.role(); }},
      {"CREATED AT", [](const v1::Subcluster& s) { return encoder::PrintTimestamp(s.created_at()); }},
      {"HOSTS COUNT", [](const v1::Subcluster& s) { return std::to_string(s.hosts_count()); }},
      {"INSTANCE_GROUP_ID", [](const v1::Subcluster& s) { return s.instance_group_id(); }},
  });
  // Shared by the use texts of get, update and delete. Get and delete repeat it in brackets
  // because they take several subclusters, while update is limited to one argument.
  const std::string the = "<SUBCLUSTER-NAME>|<SUBCLUSTER-ID>";
  return Command{
      .use = "subcluster",
      .aliases = {"subclusters"},
      .short_help = "Manage Dataproc subclusters.",
      .sub_commands =
          {
              Command{.use = "get " + the + " [" + the + "...] [Global Flags...]",
                      .short_help = "Get information about a subcluster.",
                      .bind_runner = EachInCluster(SubclusterKind(), "Get", SubclusterArgs())},
              Command{.use = std::string("list") + kFlags,
                      .short_help = "List subclusters in a cluster.",
                      .args = pkg::cmdline::NoArgs(),
                      .bind_runner = rc::InOrder(
                          rc::List(rc::Kind{.service = DP "SubclusterService", .resource = DP "Subcluster"},
                                   {.items_field = "subclusters",
                                    .references = {{.description = &ClusterDescription(), .path = "cluster_id"}},
                                    .paging = rc::Paging::kOnePage}),
                          {"cluster-id", "cluster-name"})},
              Command{.use = "create <SUBCLUSTER-NAME>" + std::string(kFlags),
                      .short_help = "Create a subcluster.",
                      .args = pkg::cmdline::MaximumNArgs(1),
                      .bind_runner = std::make_shared<SubclusterCreateCmd>()},
              Command{.use = "update " + the + kFlags,
                      .short_help = "Modify configuration or attributes of a subcluster.",
                      .args = pkg::cmdline::MaximumNArgs(1),
                      .bind_runner = std::make_shared<SubclusterUpdateCmd>()},
              Command{.use = "delete " + the + " [" + the + "...] [Global Flags...]",
                      .short_help = "Delete a subcluster.",
                      .bind_runner = std::make_shared<SubclusterDeleteCmd>()},
          },
  };
}

}  // namespace cli::public_::dataproc
