// cluster create: the master in one zone, spread over listed locations, or
// regional; the names it refers to resolved in at most two rounds.
#include <fmt/format.h>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/config/config.h"
#include "cli/pkg/flags/enum_flags.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/k8s/bases.h"
#include "cli/pkg/public/k8s/commands.h"
#include "cli/pkg/public/k8s/master.h"
#include "cli/pkg/public/k8s/names.h"
#include "cli/pkg/public/k8s/references.h"
#include "cli/pkg/public/vpc/descriptions.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "sdk/gen/kubernetes/kubernetes.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/k8s/v1/cluster_service.oru.pb.h"

namespace cli::public_::k8s {

namespace {

constexpr char kReleaseChannelUsage[] =
    "Master and Node Groups release channel. Every release channel have it's own list of available versions and "
    "new revisions release policy.\n"
    "* 'regular' used by default. It usually have one or two stable kubernetes versions available. It's new "
    "revisions contains bug and security fixes, but also can contain new well tested features.\n"
    "* 'rapid' is less stable, but receives new features earlier. Usually have most new kubernetes version "
    "available.\n"
    "* 'stable' is most stable, but it's new revisions contains only critical bug and security fixes.";

constexpr char kIPv6RangeNote[] =
    " IPv6 only clusters aren't yet supported, specifying this flag is only valid as a part of a dual IPv4/IPv6 "
    "stack cluster creation";

enum class MasterShape { kZone, kLocations, kRegional };

class ClusterCreate : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    flags::CommandLineFlags flags(fs);
    name_.BindFlags(fs, "Name of the Kubernetes cluster.");
    // The network's flags stand between the rows.
    rows_.BindFlags(fs, Method(), [this, &flags](size_t row) {
      if (row == 1) network_ = vpc::NetworkDescription().BindFlag(flags);
    });
    fs.String(&zone_, "zone", "", "", "ID of the availability zone where the Kubernetes cluster zonal master resides.");
    fs.String(&cluster_ipv4_, "cluster-ipv4-range", "", "",
              "IPv4 range for the Kubernetes cluster pods in CIDR notation.");
    fs.String(&service_ipv4_, "service-ipv4-range", "", "",
              "IPv4 range for the Kubernetes cluster services in CIDR notation.");
    fs.String(&cluster_ipv6_, "cluster-ipv6-range", "", "",
              std::string("IPv6 range for the Kubernetes cluster pods in CIDR notation.") + kIPv6RangeNote);
    fs.String(&service_ipv6_, "service-ipv6-range", "", "",
              std::string("IPv6 range for the Kubernetes cluster services in CIDR notation.") + kIPv6RangeNote);
    fs.Bool(&dual_stack_, "dual-stack", "", false,
            "Create a dual IPv4/IPv6 stack cluster. Specifying this flag will attempt an automatic choice of both "
            "IPv4/IPv6 cluster and service CIDRs.");
    fs.Int64(&node_ipv4_mask_size_, "node-ipv4-mask-size", "", 0,
             "Size of the masks that are assigned for each node in the cluster.");
    fs.String(&gateway_, "default-gateway-v4-address", "", "",
              "IPv4 address for the Kubernetes cluster default gateway.");
    (void)fs.MarkHidden("default-gateway-v4-address");
    // Refused whatever its value, before anything else is told.
    fs.AddCheck([this]() -> Error {
      if (!fs_->Changed("default-gateway-v4-address")) return nullptr;
      return clierrors::New(
          "--default-gateway-v4-address: Gateway is no longer supported as a part of the cluster set-up. Be sure to "
          "provide internet access for the nodes: assign public IP addresses, set up NAT gateway VM instances, or use "
          "subnet egress gateways.");
    });
    subnet_ = vpc::SubnetDescription().BindFlag(flags);
    fs.Bool(&public_ip_, "public-ip", "", false, "Set when the Kubernetes cluster needs an external IPv4.");
    fs.String(&public_ipv6_, "public-ipv6", "", "",
              "Set when the Kubernetes cluster needs an external IPv6. Address value should be provided if set. "
              "Only regional master is supported.");
    (void)fs.MarkHidden("public-ipv6");
    fs.Bool(&regional_, "regional", "", false,
            "Create highly available master for the cluster. Master will be distributed across 3 instances. Equal "
            "to --etcd-cluster-size=3");
    fs.String(&region_, "region", "", "", "ID of the region where regional Kubernetes cluster resides");
    BindMasterLocations(fs, locations_);
    fs.Int64(&etcd_cluster_size_, "etcd-cluster-size", "", 0, "Number of master instances. Can be equal 1 or 3.");
    flags::EnumVar(flags, &release_channel_, "release-channel", v1::REGULAR, kReleaseChannelUsage,
                   flags::IgnoreValuesInUsage());
    fs.String(&version_, "version", "", "",
              fmt::format("Kubernetes master version. Default depends on release channel. See available in '{}'.",
                          ListVersionsCommandLine()));
    fs.Bool(&network_policy_, "enable-network-policy", "", false,
            "Enable network policy enforcement for the cluster. Calico network policy controller will be used.");
    service_account_ = ClusterServiceAccount().BindFlag(flags);
    node_service_account_ = NodeServiceAccount().BindFlag(flags);
    fs.Bool(&policy_.autoUpgrade, "auto-upgrade", "", true,
            std::string("Sets auto upgrade maintenance policy. 'true' by default.\n") + kMasterAutoUpgradeText);
    policy_.window.BindFlags(fs);
    kms_key_ = KMSKey().BindFlag(flags);
    fs.StringSlice(&security_groups_, "security-group-ids", "", {}, "Security group IDs to use for cluster.");
    BindMasterLogging(fs, logging_);
    flags::KeyValueFlagSetVar(fs, cilium_, "cilium", "Enable and configure cilium CNI for cluster.");
    fs.Lookup("cilium")->no_opt_def_val = " ";
    fs.AddCheck([this]() -> Error {
      if (!cilium_->requested() || !fs_->Changed("enable-network-policy") || network_policy_) return nullptr;
      return clierrors::New(
          "network policy is automatically enabled for cilium clusters, please don't disable network policy "
          "explicitly");
    });
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    ORU_RETURN_IF_ERROR(name_.Parse(args));
    v1::CreateClusterRequest req;
    req.set_name(name_.Value());
    v1::IPAllocationPolicy* ip = req.mutable_ip_allocation_policy();
    ip->set_cluster_ipv4_cidr_block(cluster_ipv4_);
    ip->set_service_ipv4_cidr_block(service_ipv4_);
    ip->set_cluster_ipv6_cidr_block(cluster_ipv6_);
    ip->set_service_ipv6_cidr_block(service_ipv6_);
    ip->set_node_ipv4_cidr_mask_size(node_ipv4_mask_size_);
    if (dual_stack_) {
      if (ip->cluster_ipv6_cidr_block().empty()) ip->set_cluster_ipv6_cidr_block("fc00::/96");
      if (ip->service_ipv6_cidr_block().empty()) ip->set_service_ipv6_cidr_block("fc01::/112");
    }

    ORU_ASSIGN_OR_RETURN(MasterShape shape, ChooseShape());
    // Both rounds of lookups are made first: what either refuses of its
    // flags is told before the first round runs.
    std::vector<resolver::ResolverPtr> subnets;
    if (shape == MasterShape::kZone) {
      subnets.push_back(subnet_->Resolver(config, {resolver::Optional()}));
    } else {
      subnets = locations_->getSubnetResolvers(config);
    }
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(network_->Resolver(config));
    resolvers.push_back(service_account_->Resolver(config));
    resolvers.push_back(node_service_account_->Resolver(config));
    resolvers.push_back(kms_key_->Resolver(config, {resolver::Optional()}));
    ORU_RETURN_IF_ERROR(resolver::Refusals(subnets));
    ORU_RETURN_IF_ERROR(resolver::Refusals(resolvers));
    v1::MasterSpec* master = req.mutable_master_spec();
    switch (shape) {
      case MasterShape::kZone:
        ORU_RETURN_IF_ERROR(fillMasterSpec(ctx, *sdk, config, deps, subnets, *master));
        break;
      case MasterShape::kLocations:
        ORU_RETURN_IF_ERROR(fillLocationsMasterSpec(ctx, *sdk, subnets, *master));
        break;
      case MasterShape::kRegional:
        ORU_RETURN_IF_ERROR(fillRegionalMasterSpec(ctx, *sdk, subnets, *master));
        break;
    }
    ORU_ASSIGN_OR_RETURN(*master->mutable_maintenance_policy(), policy_.Parse());
    ORU_ASSIGN_OR_RETURN(std::optional<v1::MasterLogging> logging, logging_->toAPI());
    if (logging) *master->mutable_master_logging() = std::move(*logging);

    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, resolvers));
    req.set_folder_id(config.FolderID);
    ORU_RETURN_IF_ERROR(rows_.Apply(req));
    req.set_network_id(network_->ID());
    req.set_service_account_id(service_account_->ID());
    req.set_node_service_account_id(node_service_account_->ID());
    req.set_release_channel(release_channel_);

    if (cilium_->requested()) {
      req.mutable_cilium()->set_routing_mode(v1::Cilium::TUNNEL);
    } else if (network_policy_) {
      req.mutable_network_policy()->set_provider(v1::NetworkPolicy::CALICO);
    }
    if (!kms_key_->ID().empty()) req.mutable_kms_provider()->set_key_id(kms_key_->ID());
    for (const auto& id : security_groups_) master->add_security_group_ids(id);

    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(sdk->Kubernetes().Cluster().Create(ctx, req));
  }

  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse use{.method = Method(),
                      .request_fields = {"folder_id",
                                         "name",
                                         "network_id",
                                         "service_account_id",
                                         "node_service_account_id",
                                         "release_channel",
                                         "network_policy.provider",
                                         "kms_provider.key_id",
                                         "cilium.routing_mode",
                                         "ip_allocation_policy.cluster_ipv4_cidr_block",
                                         "ip_allocation_policy.service_ipv4_cidr_block",
                                         "ip_allocation_policy.cluster_ipv6_cidr_block",
                                         "ip_allocation_policy.service_ipv6_cidr_block",
                                         "ip_allocation_policy.node_ipv4_cidr_mask_size",
                                         "master_spec.locations",
                                         "master_spec.etcd_cluster_size",
                                         "master_spec.external_v4_address_spec",
                                         "master_spec.external_v6_address_spec.address",
                                         "master_spec.version",
                                         "master_spec.regional_master_spec.region_id",
                                         "master_spec.regional_master_spec.locations",
                                         "master_spec.regional_master_spec.external_v4_address_spec",
                                         "master_spec.regional_master_spec.external_v6_address_spec",
                                         "master_spec.maintenance_policy",
                                         "master_spec.master_logging",
                                         "master_spec.security_group_ids"},
                      .typed_fields = rows_.Typed(),
                      .fills = {{"zone", "master_spec.locations[].zone_id"},
                                {"cluster-ipv4-range", "ip_allocation_policy.cluster_ipv4_cidr_block"},
                                {"service-ipv4-range", "ip_allocation_policy.service_ipv4_cidr_block"},
                                {"cluster-ipv6-range", "ip_allocation_policy.cluster_ipv6_cidr_block"},
                                {"service-ipv6-range", "ip_allocation_policy.service_ipv6_cidr_block"},
                                {"public-ipv6", "master_spec.external_v6_address_spec.address"},
                                {"region", "master_spec.regional_master_spec.region_id"},
                                {"version", "master_spec.version"},
                                {"security-group-ids", "master_spec.security_group_ids"}}};
    for (const auto& path : rows_.Paths()) use.request_fields.push_back(path);
    return {use};
  }

 private:
  static std::string Method() { return std::string(kClusterService) + ".Create"; }

  bool Given(const char* name) const { return fs_->Changed(name); }

  // The master's shape from the flags named; the etcd size is set on the way.
  Result<MasterShape> ChooseShape() {
    const size_t n = locations_->size();
    const bool subnet = Given("subnet-id") || Given("subnet-name");
    if (regional_) {
      if (Given("zone")) return clierrors::New("--zone has no use for the cluster with regional master");
      if (subnet) return clierrors::New("--subnet-id/--subnet-name has no use for the cluster with regional master");
      if (n > 0) {
        etcd_cluster_size_ = 3;
        return MasterShape::kLocations;
      }
      return MasterShape::kRegional;
    }
    if (etcd_cluster_size_ == 3 && n == 0) return MasterShape::kZone;
    if (n > 0) {
      if (Given("zone")) return clierrors::New("--zone has no use with --master-location");
      if (subnet) return clierrors::New("--subnet-id/--subnet-name has no use with --master-location");
      if (etcd_cluster_size_ != 3) etcd_cluster_size_ = n == 3 ? 3 : 1;
      return MasterShape::kLocations;
    }
    etcd_cluster_size_ = 1;
    if (Given("region")) return clierrors::New("--region has no use for the cluster with zonal master");
    if (Given("public-ipv6")) return clierrors::New("--public-ipv6 has no use for the cluster with zonal master");
    return MasterShape::kZone;
  }

  // `subnet`: the lookup of the subnet pair.
  Error fillMasterSpec(const framework::Context& ctx, sdk::SDK& sdk, const config::Config& config,
                       framework::Deps& deps, const std::vector<resolver::ResolverPtr>& subnet,
                       v1::MasterSpec& master) {
    // The profile can tell a missing zone: before the subnet is looked up.
    const std::string zone = config.ZoneWithFallbacks(zone_, deps.Log().get());
    if (zone.empty()) return clierrors::New("cluster should have zone ID specified");
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, sdk, subnet));
    v1::LocationSpec* location = master.add_locations();
    location->set_zone_id(zone);
    location->set_subnet_id(subnet_->ID());
    master.set_etcd_cluster_size(etcd_cluster_size_);
    FillCommon(master);
    return nullptr;
  }

  // `subnets`: the lookups of the locations' subnets.
  Error fillLocationsMasterSpec(const framework::Context& ctx, sdk::SDK& sdk,
                                const std::vector<resolver::ResolverPtr>& subnets, v1::MasterSpec& master) {
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, sdk, subnets));
    for (auto& spec : locations_->getLocationSpecs()) *master.add_locations() = std::move(spec);
    master.set_etcd_cluster_size(etcd_cluster_size_);
    FillCommon(master);
    return nullptr;
  }

  Error fillRegionalMasterSpec(const framework::Context& ctx, sdk::SDK& sdk,
                               const std::vector<resolver::ResolverPtr>& subnets, v1::MasterSpec& master) {
    const std::string region = region_.empty() ? config::DefaultRegion() : region_;
    if (region.empty()) return clierrors::New("region ID should be specified using --region flag");
    v1::RegionalMasterSpec* regional = master.mutable_regional_master_spec();
    regional->set_region_id(region);
    if (public_ip_) regional->mutable_external_v4_address_spec();
    if (!public_ipv6_.empty()) regional->mutable_external_v6_address_spec()->set_address(public_ipv6_);
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, sdk, subnets));
    for (auto& l : locations_->getMasterLocations()) *regional->add_locations() = std::move(l);
    master.set_version(version_);
    return nullptr;
  }

  // The external addresses and the version of the zone and locations shapes.
  void FillCommon(v1::MasterSpec& master) const {
    if (public_ip_) master.mutable_external_v4_address_spec();
    if (!public_ipv6_.empty()) master.mutable_external_v6_address_spec()->set_address(public_ipv6_);
    master.set_version(version_);
  }

  pkg::cmdline::FlagSet* fs_ = nullptr;
  argname::ArgName name_;
  rc::pieces::FieldValues rows_{{{.flag = "description", .usage = "New description for the Kubernetes cluster."},
                                 {.flag = "labels",
                                  .type = rc::ValueType::kStringMap,
                                  .usage = "List of Kubernetes cluster labels as key-value pairs."}}};
  std::shared_ptr<resolver::Flag> network_;
  std::string zone_;
  std::string cluster_ipv4_, service_ipv4_, cluster_ipv6_, service_ipv6_;
  bool dual_stack_ = false;
  int64_t node_ipv4_mask_size_ = 0;
  std::string gateway_;
  std::shared_ptr<resolver::Flag> subnet_;
  bool public_ip_ = false;
  std::string public_ipv6_;
  bool regional_ = false;
  std::string region_;
  std::shared_ptr<haMasterLocations> locations_ = std::make_shared<haMasterLocations>();
  int64_t etcd_cluster_size_ = 0;
  v1::ReleaseChannel release_channel_ = v1::REGULAR;
  std::string version_;
  bool network_policy_ = false;
  std::shared_ptr<resolver::Flag> service_account_;
  std::shared_ptr<resolver::Flag> node_service_account_;
  masterMaintenancePolicy policy_;
  std::shared_ptr<resolver::Flag> kms_key_;
  std::vector<std::string> security_groups_;
  std::shared_ptr<masterLogging> logging_ = std::make_shared<masterLogging>();
  std::shared_ptr<cilium> cilium_ = std::make_shared<cilium>();
  clusterSyncer syncer_;
};

}  // namespace

std::shared_ptr<framework::BindRunner> NewClusterCreate() { return std::make_shared<ClusterCreate>(); }

}  // namespace cli::public_::k8s
