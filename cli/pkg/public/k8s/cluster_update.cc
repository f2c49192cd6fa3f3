// cluster update: what the flags name, under a mask made from them; the
// master-logging properties add their own paths after the sorted ones.
#include <fmt/format.h>

#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/k8s/bases.h"
#include "cli/pkg/public/k8s/commands.h"
#include "cli/pkg/public/k8s/master.h"
#include "cli/pkg/public/k8s/names.h"
#include "cli/pkg/public/k8s/references.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "sdk/gen/kubernetes/kubernetes.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/k8s/v1/cluster_service.oru.pb.h"

namespace cli::public_::k8s {

namespace {

// Builds and sends one cluster update request whose mask decides which of its fields take effect.
// BindFlags must run first, because it creates the mask tracker and the service account flags that
// Run dereferences. Run then goes from cheap to costly: flag conflicts, the mask, config and SDK,
// plain values, name lookups, and last the call itself. Values that depend on lookups are copied
// in only after ResolveAll. The mask and the self-description in Uses draw on the same
// flag-to-path table, so a flag added to one shows up in the other.
constexpr char kGatewayDeprecation[] =
    "Feature was deprecated at service preview.\n"
    "For clusters without gateway, gateway address set is not longer supported.\n"
    "Existing gateway address change is supported, but deprecated.\n"
    "Please use `--default-gateway-v4-address ''` to remove cluster gateway.\n"
    "But be sure to provide internet access for the nodes: assign public IP\n"
    " addresses, set up NAT gateway VM instances, or use subnet egress gateways.";

// The paths of the flags that are not rows.
const flags::MaskTable& OtherMaskTable() {
  // Several flags may lead to one path: both spellings of a service account flag, the three
  // maintenance windows, and version with latest-revision. The table is built on first use and
  // never freed, so the returned reference stays valid until the process ends.
  static const auto* const kTable = new flags::MaskTable{
      {"default-gateway-v4-address", "gateway_ipv4_address"},
      {"service-account-name", "service_account_id"},
      {"service-account-id", "service_account_id"},
      {"node-service-account-name", "node_service_account_id"},
      {"node-service-account-id", "node_service_account_id"},
      {"version", "master_spec.version"},
      {"latest-revision", "master_spec.version"},
      {"auto-upgrade", "master_spec.maintenance_policy.auto_upgrade"},
      {"anytime-maintenance-window", "master_spec.maintenance_policy.maintenance_window"},
      {"daily-maintenance-window", "master_spec.maintenance_policy.maintenance_window"},
      {"weekly-maintenance-window", "master_spec.maintenance_policy.maintenance_window"},
      {"security-group-ids", "master_spec.security_group_ids"},
      {"node-ipv4-mask-size", "ip_allocation_policy.node_ipv4_cidr_mask_size"},
      {"master-location", "master_spec.locations"},
  };
  return *kTable;
}

class ClusterUpdate : public framework::BindRunner, public rc::Described, public clusterArgCMD, public clusterSyncer {
 public:
  // Both bases have their own BindFlags, so each is called by its qualified name; dropping one
  // would leave its flags unregistered.
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    clusterArgCMD::BindFlags(fs);
    clusterSyncer::BindFlags(fs);
    // --latest-revision=false asks for no new revision and adds no mask path;
    // the rule beside --version counts it.
    mask_ = flags::MaskFlagSet(fs, {"latest-revision"});
    flags::CommandLineFlags flags(fs);
    rows_.BindFlags(fs, Method());
    fs.String(&gateway_, "default-gateway-v4-address", "", "",
              fmt::format("DEPRECATED. IPv4 address for the Kubernetes cluster default gateway.\n{}\nExamples:\n"
                          "    --default-gateway-v4-address ''\n    --default-gateway-v4-address '10.0.0.10'",
                          kGatewayDeprecation));
    // The pointer is set here and not in the constructor, so Run can use it only after BindFlags.
    service_account_ = ClusterServiceAccount().BindFlag(flags);
    node_service_account_ = NodeServiceAccount().BindFlag(flags);
    fs.String(&version_, "version", "", "",
              fmt::format("Kubernetes master version. See available in '{}'.", ListVersionsCommandLine()));
    fs.Bool(&latest_revision_, "latest-revision", "", false,
            "Update master to latest available revision of current version. "
            "Cluster.master.version_info.new_revision_available should be true.");
    fs.Bool(&policy_.autoUpgrade, "auto-upgrade", "", false,
            std::string("Sets auto upgrade maintenance policy.\n") + kMasterAutoUpgradeText);
    fs.StringSlice(&security_groups_, "security-group-ids", "", {}, "Security group IDs to use for cluster.");
    fs.Int64(&node_ipv4_mask_size_, "node-ipv4-mask-size", "", 0,
             "Size of the masks that are assigned for each node in the cluster.");
    BindMasterLocations(fs, locations_);
    policy_.window.BindFlags(fs);
    BindMasterLogging(fs, logging_);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    // Both flags fill master_spec.version, so giving both ends the command before config is loaded
    // or a request is sent.
    ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(mask_, {"version", "latest-revision"}));
    // The notice goes to stderr, apart from the command's result, and only in interactive
    // sessions. A failed write ends the command before the update.
    if (mask_.Changed("default-gateway-v4-address") && deps.Interactive()) {
      ORU_RETURN_IF_ERROR(deps.Stderr().Write(
          fmt::format("--{} is DEPRECATED: {}\n", "default-gateway-v4-address", kGatewayDeprecation)));
    }
    v1::UpdateClusterRequest req;
    // Computed before config and the SDK are loaded, so a command line that names nothing to
    // update fails without a lookup or a call.
    ORU_ASSIGN_OR_RETURN(*req.mutable_update_mask(), updateMask());
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    std::vector<resolver::ResolverPtr> resolvers;
    // The cluster itself is looked up along with the other names. Both service accounts are marked
    // optional because an update need not mention them.
    resolvers.push_back(Resolver(config, args));
    resolvers.push_back(service_account_->Resolver(config, {resolver::Optional()}));
    resolvers.push_back(node_service_account_->Resolver(config, {resolver::Optional()}));
    // The same condition guards adding the subnet resolvers and reading the location specs after
    // they have run, so keep the two blocks in step.
    const bool locations = mask_.Changed("master-location");
    if (locations) {
      for (auto& r : locations_->getSubnetResolvers(config)) resolvers.push_back(std::move(r));
    }
    ORU_RETURN_IF_ERROR(rows_.Apply(req));
    // Taking the mutable pointer makes master_spec present in the request even when no master flag
    // was given; the mask says which parts of it count.
    v1::MasterUpdateSpec* master = req.mutable_master_spec();
    // Tests whether the flag was given, not whether it has a value. With
    // --default-gateway-v4-address '' the field stays empty while its path is in the mask, which
    // is how the gateway gets removed.
    if (mask_.Changed("default-gateway-v4-address")) req.set_gateway_ipv4_address(gateway_);
    if (mask_.Changed("version")) master->mutable_version()->set_version(version_);
    if (mask_.Changed("latest-revision") && latest_revision_) master->mutable_version()->set_latest_revision(true);
    if (mask_.Changed("security-group-ids")) {
      for (const auto& id : security_groups_) master->add_security_group_ids(id);
    }
    if (mask_.Changed("node-ipv4-mask-size")) {
      req.mutable_ip_allocation_policy()->set_node_ipv4_cidr_mask_size(node_ipv4_mask_size_);
    }
    // Turns the collected names into IDs. The ID() reads and the location specs below depend on
    // it, so they must stay after this line.
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, resolvers));
    req.set_cluster_id(ID());
    req.set_service_account_id(service_account_->ID());
    req.set_node_service_account_id(node_service_account_->ID());
    if (locations) {
      for (auto& spec : locations_->getLocationSpecs()) *master->add_locations() = std::move(spec);
    }
    // Assigned whether or not a policy flag was given. A parse error still returns before the
    // update is sent.
    ORU_ASSIGN_OR_RETURN(*master->mutable_maintenance_policy(), policy_.Parse());
    ORU_ASSIGN_OR_RETURN(std::optional<v1::MasterLogging> logging, logging_->toAPI());
    // Without a logging value the field stays unset instead of being sent as an empty message.
    if (logging) *master->mutable_master_logging() = std::move(*logging);
    // The waiter is made before the request goes out: Update runs as the argument of Wait, which
    // then handles its outcome.
    auto waiter = Sync(ctx, deps);
    return waiter.Wait(sdk->Kubernetes().Cluster().Update(ctx, req));
  }

  // Describes the call as data, without sending anything. The fixed fields are listed by hand, so
  // a new field set in Run outside the rows has to be added here too.
  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse use{.method = Method(),
                      .request_fields = {"cluster_id", "update_mask", "gateway_ipv4_address", "service_account_id",
                                         "node_service_account_id", "master_spec.version.version",
                                         "master_spec.version.latest_revision", "master_spec.security_group_ids",
                                         "master_spec.locations", "master_spec.maintenance_policy",
                                         "master_spec.master_logging", "ip_allocation_policy.node_ipv4_cidr_mask_size"},
                      .typed_fields = rows_.Typed(),
                      .fills = {{"default-gateway-v4-address", "gateway_ipv4_address"},
                                {"version", "master_spec.version.version"},
                                {"security-group-ids", "master_spec.security_group_ids"}}};
    for (const auto& path : rows_.Paths()) use.request_fields.push_back(path);
    for (const auto& [flag, path] : UpdateMaskTable()) use.mask.emplace_back(flag, path);
    // Every logging path is listed under the single name master-logging, since these paths come
    // from properties of that flag and not from flags of their own.
    for (const auto& [property, path] : masterLoggingFlagsToUpdatePaths()) use.mask.emplace_back("master-logging", path);
    return {use};
  }

 private:
  static std::string Method() { return std::string(kClusterService) + ".Update"; }

  // Joins the paths of the rows with those of the remaining flags.
  flags::MaskTable UpdateMaskTable() const {
    flags::MaskTable table = rows_.MaskTable();
    table.insert(OtherMaskTable().begin(), OtherMaskTable().end());
    return table;
  }

  Result<google::protobuf::FieldMask> updateMask() const {
    auto mask = mask_.UpdateMaskFromFlags(UpdateMaskTable(), v1::UpdateClusterRequest::descriptor());
    google::protobuf::FieldMask out;
    if (mask.ok()) {
      // When only logging properties were given, the flag table finds nothing to update. That one
      // error is let through with an empty mask, and the loop below fills it with the logging
      // paths. Any other error is returned even if logging changed.
      out = std::move(*mask);
    } else if (!fendral::errors::Is(mask.error(), flags::ErrNoFieldsToUpdate()) || !logging_->flagsChanged()) {
      return mask.error();
    }
    for (const std::string& path : logging_->updatePaths()) out.add_paths(path);
    return out;
  }

  flags::MaskFlagSet mask_;
  // The first row spells out its path because the flag new-name and the field name differ.
  rc::pieces::FieldValues rows_{
      {{.flag = "new-name", .usage = "A new name of the Kubernetes cluster.", .path = "name"},
       {.flag = "description", .usage = "New description for the Kubernetes cluster."},
       {.flag = "labels",
        .type = rc::ValueType::kStringMap,
        .usage = "New set of labels for the Kubernetes cluster as key-value pairs. Existing set of labels will "
                 "be completely overwritten."}}};
  std::string gateway_;
  std::shared_ptr<resolver::Flag> service_account_;
  std::shared_ptr<resolver::Flag> node_service_account_;
  std::string version_;
  bool latest_revision_ = false;
  masterMaintenancePolicy policy_;
  // Created with the command, unlike the service account pointers, so BindFlags can hand it on at
  // once.
  std::shared_ptr<masterLogging> logging_ = std::make_shared<masterLogging>();
  std::vector<std::string> security_groups_;
  int64_t node_ipv4_mask_size_ = 0;
  std::shared_ptr<haMasterLocations> locations_ = std::make_shared<haMasterLocations>();
};

}  // namespace

std::shared_ptr<framework::BindRunner> NewClusterUpdate() { return std::make_shared<ClusterUpdate>(); }

}  // namespace cli::public_::k8s
