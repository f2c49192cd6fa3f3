#include "cli/pkg/public/k8s/node_group_parts.h"

#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/k8s/names.h"
#include "cli/pkg/public/vpc/descriptions.h"

namespace cli::public_::k8s {

std::string NodeGroupAutoUpgradeText() {
  return fmt::format(
      "Policy defines if Node Group can be upgraded to newer version revision in specified maintenance window.\n"
      "Auto upgrade is 'graceful': new nodes are created, while old nodes drained by one. Please setup Pod "
      "Disruption Budget, for graceful pods drain.\n"
      "For details about PDB see {}/managed-kubernetes/concepts/pod-disruption-budget\n"
      "New revision contains can contain bug and security fixes, so it's recommended to leave this policy "
      "enabled. Node Group never upgraded to another major version automatically, even with this policy set to "
      "true.\n"
      "Examples: '--auto-upgrade=false', '--auto-upgrade'",
      buildtype::GetParams().DocsBaseURL);
}

const char kNodeNameText[] =
    "In order to be unique it must contain at least one of the instance unique placeholders like "
    "{instance_group.id}, {instance.short_id}, {instance.index}.\n"
    "See Compute service Instance-group metadata doc for full list.\n"
    "Example: --node-name=prod-node-{instance.short_id}";

void nodeGroupScalePolicy::BindFlags(pkg::cmdline::FlagSet& fs) {
  fs.Int64(&scaleSize_, "fixed-size", "", 1, "Specifies fixed scale policy size.");
  autoScale_ = std::make_shared<flags::KeyValueSpecs<AutoScale>>([](AutoScale& a, keyvalue::FlagSet& kv) {
    kv.Int64Var(&a.min, "min", 0, "Minimum number of nodes in the node group.");
    kv.Int64Var(&a.max, "max", 0, "Maximum number of nodes in the node group.");
    kv.Int64Var(&a.initial, "initial", 0, "Initial number of nodes in the node group.");
  });
  flags::KeyValueFlagSetVar(fs, autoScale_, "auto-scale", "Auto scale policy for Node Group.");
}

Result<std::optional<v1::ScalePolicy>> nodeGroupScalePolicy::scalePolicy(const pkg::cmdline::FlagSet& fs) const {
  ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(fs, {"fixed-size", "auto-scale"}));
  v1::ScalePolicy policy;
  if (fs.Changed("auto-scale")) {
    const AutoScale& last = *autoScale_->specs().back().value;
    auto* a = policy.mutable_auto_scale();
    a->set_min_size(last.min);
    a->set_max_size(last.max);
    a->set_initial_size(last.initial);
    return policy;
  }
  if (fs.Changed("fixed-size")) {
    policy.mutable_fixed_scale()->set_size(scaleSize_);
    return policy;
  }
  return std::optional<v1::ScalePolicy>();
}

void nodeGroupLocations::BindFlags(pkg::cmdline::FlagSet& fs) {
  specs_ = std::make_shared<flags::KeyValueSpecs<nodeGroupLocation>>([](nodeGroupLocation& l, keyvalue::FlagSet& kv) {
    l.subnet = vpc::SubnetDescription().BindFlag(kv);
    kv.StringVar(&l.zone, "zone", "", "Zone of the subnet.");
  });
  flags::KeyValueFlagSetVar(fs, specs_, "location", "List of node group locations.");
}

bool nodeGroupLocations::NamesSubnet() const {
  for (const auto& spec : specs_->specs()) {
    if (spec.properties->Changed("subnet-id") || spec.properties->Changed("subnet-name")) return true;
  }
  return false;
}

std::vector<resolver::ResolverPtr> nodeGroupLocations::Resolvers(const config::Config& config) const {
  std::vector<resolver::ResolverPtr> out;
  for (const auto& spec : specs_->specs()) out.push_back(spec.value->subnet->Resolver(config, {resolver::Optional()}));
  return out;
}

std::vector<v1::NodeGroupLocation> nodeGroupLocations::Locations() const {
  std::vector<v1::NodeGroupLocation> out;
  for (const auto& spec : specs_->specs()) {
    v1::NodeGroupLocation l;
    l.set_zone_id(spec.value->zone);
    l.set_subnet_id(spec.value->subnet->ID());
    out.push_back(std::move(l));
  }
  return out;
}

Result<std::optional<v1::NodeGroupMaintenancePolicy>> nodeGroupMaintenancePolicy::Parse(
    const pkg::cmdline::FlagSet& fs) const {
  ORU_ASSIGN_OR_RETURN(std::optional<v1::MaintenanceWindow> w, window.Parse());
  if (!w && !fs.Changed("auto-upgrade") && !fs.Changed("auto-repair")) {
    return std::optional<v1::NodeGroupMaintenancePolicy>();
  }
  v1::NodeGroupMaintenancePolicy policy;
  policy.set_auto_upgrade(autoUpgrade);
  policy.set_auto_repair(autoRepair);
  if (w) *policy.mutable_maintenance_window() = std::move(*w);
  return policy;
}

Result<std::optional<v1::DeployPolicy>> deployPolicy::Parse(const pkg::cmdline::FlagSet& fs) const {
  const int given = flags::CountFlagsChanged(fs, {"max-unavailable", "max-expansion"});
  if (given == 1) return clierrors::New("flags --max-unavailable and --max-expansion must be used together.");
  if (given == 0) return std::optional<v1::DeployPolicy>();
  v1::DeployPolicy policy;
  policy.set_max_unavailable(maxUnavailable);
  policy.set_max_expansion(maxExpansion);
  return policy;
}

void networkInterfaces::BindFlags(pkg::cmdline::FlagSet& fs, const std::string& usage) {
  specs_ = std::make_shared<flags::KeyValueSpecs<networkinterfacespec::Network>>(
      [](networkinterfacespec::Network& n, keyvalue::FlagSet& kv) { n.BindFlags(kv); });
  flags::KeyValueFlagSetVar(fs, specs_, "network-interface", usage);
  // A spec's own choices are known from the line: told before any lookup.
  fs.AddCheck([this] { return parse("").error(); });
}

Result<std::vector<networkinterfacespec::Network::Parsed>> networkInterfaces::parse(
    const std::string& folder_id) const {
  std::vector<networkinterfacespec::Network::Parsed> parsed;
  for (const auto& spec : specs_->specs()) {
    auto one = spec.value->Parse(folder_id);
    if (!one.ok()) return clierrors::AddToMessage(one.error(), "flag --{}:", "network-interface");
    parsed.push_back(std::move(*one));
  }
  return parsed;
}

Result<std::vector<v1::NetworkInterfaceSpec>> networkInterfaces::resolve(const pkg::context::Context& ctx,
                                                                         sdk::SDK& sdk,
                                                                         const std::string& folder_id) const {
  ORU_ASSIGN_OR_RETURN(std::vector<networkinterfacespec::Network::Parsed> parsed, parse(folder_id));
  std::vector<resolver::ResolverPtr> lookups;
  for (auto& p : parsed) {
    for (auto& l : p.lookups) lookups.push_back(std::move(l));
  }
  ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, sdk, lookups));
  std::vector<v1::NetworkInterfaceSpec> out;
  for (auto& p : parsed) out.push_back(std::move(*p.spec));
  return out;
}

void containerNetworkSettings::BindFlags(pkg::cmdline::FlagSet& fs) {
  specs_ = std::make_shared<flags::KeyValueSpecs<int64_t>>([](int64_t& mtu, keyvalue::FlagSet& kv) {
    kv.Int64Var(&mtu, "pod-mtu", 0,
                "MTU for pods.\nValue must be in interval 1000 - 8910 if set.\nCan't be used on clusters with Cilium "
                "or Calico.");
  });
  flags::KeyValueFlagSetVar(fs, specs_, "container-network-settings", "Container network settings for nodes.");
}

std::optional<v1::NodeTemplate::ContainerNetworkSettings> containerNetworkSettings::parsed() const {
  if (specs_->specs().empty()) return std::nullopt;
  v1::NodeTemplate::ContainerNetworkSettings s;
  s.set_pod_mtu(*specs_->specs().back().value);
  return s;
}

}  // namespace cli::public_::k8s
