// The pieces node-group create and update share: the scale policy, the
// locations, the maintenance and deploy policies, the network interfaces, the
// container network settings, and the help texts both commands give.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/pkg/config/config.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/public/k8s/internal/networkinterfacespec/network.h"
#include "cli/pkg/public/k8s/maintenance_window.h"
#include "cli/pkg/resolver/arg.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/k8s/v1/node.pb.h"
#include "zarvok/cloud/k8s/v1/node_group.pb.h"

namespace cli::public_::k8s {

// Behind the --auto-upgrade usage of both commands.
std::string NodeGroupAutoUpgradeText();
// Behind the --node-name usage of both commands.
extern const char kNodeNameText[];

// --fixed-size and --auto-scale (the last one counts).
class nodeGroupScalePolicy {
 public:
  struct AutoScale {
    int64_t min = 0, max = 0, initial = 0;
  };
  void BindFlags(pkg::cmdline::FlagSet& fs);
  // None when neither flag was given; a user error when both were.
  fendral::errors::Result<std::optional<::zarvok::cloud::k8s::v1::ScalePolicy>> scalePolicy(
      const pkg::cmdline::FlagSet& fs) const;

 private:
  int64_t scaleSize_ = 1;
  std::shared_ptr<flags::KeyValueSpecs<AutoScale>> autoScale_;
};

// The --location entries in command-line order.
class nodeGroupLocations {
 public:
  struct nodeGroupLocation {
    std::string zone;
    std::shared_ptr<resolver::Flag> subnet;
  };
  void BindFlags(pkg::cmdline::FlagSet& fs);
  bool empty() const { return specs_->specs().empty(); }
  // Whether any entry names a subnet.
  bool NamesSubnet() const;
  // One optional subnet lookup per entry, in order.
  std::vector<resolver::ResolverPtr> Resolvers(const config::Config& config) const;
  // After the lookups ran.
  std::vector<::zarvok::cloud::k8s::v1::NodeGroupLocation> Locations() const;

 private:
  std::shared_ptr<flags::KeyValueSpecs<nodeGroupLocation>> specs_;
};

// --auto-upgrade, --auto-repair and the window flags; the owner binds the
// two switches with its own defaults and usages.
struct nodeGroupMaintenancePolicy {
  bool autoUpgrade = false;
  bool autoRepair = false;
  maintenanceWindow window;

  // None when no window and neither switch was given.
  fendral::errors::Result<std::optional<::zarvok::cloud::k8s::v1::NodeGroupMaintenancePolicy>> Parse(
      const pkg::cmdline::FlagSet& fs) const;
};

// --max-unavailable with --max-expansion; the owner binds them.
struct deployPolicy {
  int64_t maxUnavailable = 0;
  int64_t maxExpansion = 0;

  // None when neither was given; a user error when only one was.
  fendral::errors::Result<std::optional<::zarvok::cloud::k8s::v1::DeployPolicy>> Parse(
      const pkg::cmdline::FlagSet& fs) const;
};

// The --network-interface specs in command-line order.
class networkInterfaces {
 public:
  // Each spec is parsed as the set's check too, so that a bad address choice
  // stops the command before any call.
  void BindFlags(pkg::cmdline::FlagSet& fs, const std::string& usage);
  // Every spec parsed, then all their subnet lookups in one Resolve.
  fendral::errors::Result<std::vector<::zarvok::cloud::k8s::v1::NetworkInterfaceSpec>> resolve(
      const pkg::context::Context& ctx, sdk::SDK& sdk, const std::string& folder_id) const;

 private:
  // Every spec parsed in order; the first refusal behind the flag's name.
  fendral::errors::Result<std::vector<networkinterfacespec::Network::Parsed>> parse(const std::string& folder_id) const;

  std::shared_ptr<flags::KeyValueSpecs<networkinterfacespec::Network>> specs_;
};

// --container-network-settings (the last one counts).
class containerNetworkSettings {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs);
  // Unset when the flag was not given.
  std::optional<::zarvok::cloud::k8s::v1::NodeTemplate::ContainerNetworkSettings> parsed() const;

 private:
  std::shared_ptr<flags::KeyValueSpecs<int64_t>> specs_;
};

}  // namespace cli::public_::k8s
