// The master pieces that cluster create and update share: the maintenance
// policy (--auto-upgrade with the window flags), the --master-logging
// specification with the update-mask paths of its properties, the
// --master-location entries of a master spread over zones, and the value-less
// --cilium specification.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/config/config.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/public/k8s/maintenance_window.h"
#include "cli/pkg/resolver/arg.h"
#include "zarvok/cloud/k8s/v1/cluster.pb.h"
#include "zarvok/cloud/k8s/v1/cluster_service.pb.h"

namespace cli::public_::k8s {

// Put behind a command's --auto-upgrade usage.
extern const char kMasterAutoUpgradeText[];

struct masterMaintenancePolicy {
  bool autoUpgrade = false;  // bound by the owning command
  maintenanceWindow window;

  // Always a policy: the switch's value and the window when one was given.
  fendral::errors::Result<::zarvok::cloud::k8s::v1::MasterMaintenancePolicy> Parse() const;
};

// --master-logging: only the last value counts.
class masterLogging : public flags::KeyValueCallback {
 public:
  struct masterLoggingSpec {
    bool enabled = false;
    std::string logGroupID;
    std::string folderID;
    bool kubeApiserverEnabled = false;
    bool clusterAutoscalerEnabled = false;
    bool eventsEnabled = false;
    bool auditEnabled = false;
  };

  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override;
  void FlagsParsed() override;
  // toAPI's refusal, told before the command looks anything up.
  fendral::errors::Error Check() const override { return toAPI().error(); }

  // Whether the last value named any property.
  bool flagsChanged() const;
  // The update-mask paths of the properties the last value named, in the
  // sorted order of the property names.
  std::vector<std::string> updatePaths() const;
  // None when never given or when every value is zero.
  fendral::errors::Result<std::optional<::zarvok::cloud::k8s::v1::MasterLogging>> toAPI() const;

 private:
  std::shared_ptr<keyvalue::FlagSet> elemFs_;
  std::shared_ptr<keyvalue::FlagSet> parsedFs_;
  std::unique_ptr<masterLoggingSpec> elem_;
  std::unique_ptr<masterLoggingSpec> parsed_;
};

// Property name of --master-logging to its update-mask path.
const std::map<std::string, std::string>& masterLoggingFlagsToUpdatePaths();
// The property names, sorted.
std::vector<std::string> masterLoggingFlags();

// The --master-location entries in command-line order.
class haMasterLocations : public flags::KeyValueCallback {
 public:
  struct haMasterLocation {
    std::string zone;
    std::shared_ptr<resolver::Flag> subnet;
  };

  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override;
  void FlagsParsed() override;

  size_t size() const { return locations_.size(); }
  // One optional subnet lookup per location, in order.
  std::vector<resolver::ResolverPtr> getSubnetResolvers(const config::Config& config) const;
  // After the lookups ran.
  std::vector<::zarvok::cloud::k8s::v1::MasterLocation> getMasterLocations() const;
  std::vector<::zarvok::cloud::k8s::v1::LocationSpec> getLocationSpecs() const;

 private:
  std::unique_ptr<haMasterLocation> elem_;
  std::vector<std::unique_ptr<haMasterLocation>> locations_;
};

// --cilium: takes no properties and may be given without a value.
class cilium : public flags::KeyValueCallback {
 public:
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override;
  void FlagsParsed() override { parsed_ = true; }
  bool requested() const { return parsed_; }

 private:
  bool parsed_ = false;
};

// Binds --master-logging with its usage onto `fs`.
void BindMasterLogging(pkg::cmdline::FlagSet& fs, const std::shared_ptr<masterLogging>& logging);
// Binds --master-location with its usage onto `fs`.
void BindMasterLocations(pkg::cmdline::FlagSet& fs, const std::shared_ptr<haMasterLocations>& locations);

}  // namespace cli::public_::k8s
