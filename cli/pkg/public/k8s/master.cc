/*
 * Turns the shared master flags into API messages and update-mask paths. The key=value flags work
 * in two steps: BindFlags makes a new element and binds its fields to the property set, and
 * FlagsParsed then keeps that element. masterLogging replaces what it kept before, while
 * haMasterLocations appends to a list. The getters read only kept elements, so they belong after
 * parsing, and the location getters also need the lookups from getSubnetResolvers to have run.
 */
#include "cli/pkg/public/k8s/master.h"

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/k8s/names.h"
#include "cli/pkg/public/vpc/descriptions.h"

namespace cli::public_::k8s {

// The header's extern declaration gives this constant external linkage; without it a
// namespace-scope const array would be local to this source file.
const char kMasterAutoUpgradeText[] =
    "This policy defines if the master can be upgraded to a new revision in the specified maintenance window. New "
    "revisions usually contain security and bug fixes, so it's recommended to leave this policy enabled.Master never "
    "upgraded to another major version automatically, even with this policy set to true.\n"
    "Examples: '--auto-upgrade=false', '--auto-upgrade'";

// A malformed window ends the parse with its own error. With no window flag the maintenance_window
// field stays unset, while auto_upgrade is written in either case, even when false.
Result<v1::MasterMaintenancePolicy> masterMaintenancePolicy::Parse() const {
  ORU_ASSIGN_OR_RETURN(std::optional<v1::MaintenanceWindow> w, window.Parse());
  v1::MasterMaintenancePolicy policy;
  policy.set_auto_upgrade(autoUpgrade);
  if (w) *policy.mutable_maintenance_window() = std::move(*w);
  return policy;
}

const std::map<std::string, std::string>& masterLoggingFlagsToUpdatePaths() {
  // Built once on first use and never deleted, so references to it stay valid until the process
  // ends. A property added to BindFlags needs a row here too, or updatePaths will not report it.
  static const auto* const kTable = new std::map<std::string, std::string>{
      {"enabled", "master_spec.master_logging.enabled"},
      {"log-group-id", "master_spec.master_logging.log_group_id"},
      {"folder-id", "master_spec.master_logging.folder_id"},
      {"kube-apiserver-enabled", "master_spec.master_logging.kube_apiserver_enabled"},
      {"cluster-autoscaler-enabled", "master_spec.master_logging.cluster_autoscaler_enabled"},
      {"events-enabled", "master_spec.master_logging.events_enabled"},
      {"audit-enabled", "master_spec.master_logging.audit_enabled"},
  };
  return *kTable;
}

std::vector<std::string> masterLoggingFlags() {
  std::vector<std::string> names;
  for (const auto& [name, path] : masterLoggingFlagsToUpdatePaths()) names.push_back(name);
  return names;  // a std::map iterates in sorted order
}

void masterLogging::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  // The set keeps pointers into this element, so it lives on the heap: FlagsParsed can hand over
  // its ownership without moving the fields.
  elem_ = std::make_unique<masterLoggingSpec>();
  elemFs_ = fs;
  fs->BoolVar(&elem_->enabled, "enabled", false,
              "Enables sending of master components' logs to Zarvok Rudud Logging.");
  fs->StringVar(&elem_->logGroupID, "log-group-id", "",
                "Sets the ID of Zarvok Rudud Logging Log group to send logs to.");
  fs->StringVar(&elem_->folderID, "folder-id", "",
                "Sets the ID of the folder to send logs to it's default Log group.");
  fs->BoolVar(&elem_->kubeApiserverEnabled, "kube-apiserver-enabled", false,
              "Enables sending of kube-apiserver logs to Zarvok Rudud Logging.");
  fs->BoolVar(&elem_->clusterAutoscalerEnabled, "cluster-autoscaler-enabled", false,
              "Enables sending of cluster-autoscaler logs to Zarvok Rudud Logging.");
  fs->BoolVar(&elem_->eventsEnabled, "events-enabled", false,
              "Enables sending of Kubernetes events to Zarvok Rudud Logging.");
  fs->BoolVar(&elem_->auditEnabled, "audit-enabled", false,
              "Enables sending of Kubernetes audit logs to Zarvok Rudud Logging.");
}

// Element and property set are replaced together, so Changed is asked of the set that filled
// parsed_. Values are not merged: "enabled=true" followed by "folder-id=x" leaves enabled false.
// elem_ is empty afterwards until BindFlags makes the next one.
void masterLogging::FlagsParsed() {
  parsed_ = std::move(elem_);
  parsedFs_ = elemFs_;
}

bool masterLogging::flagsChanged() const { return !updatePaths().empty(); }

std::vector<std::string> masterLogging::updatePaths() const {
  std::vector<std::string> paths;
  // No value was ever parsed, so there are no paths and flagsChanged gives false.
  if (!parsedFs_) return paths;
  for (const std::string& name : masterLoggingFlags()) {
    // Changed asks whether the property was named, not what it holds, so "enabled=false" still
    // yields master_spec.master_logging.enabled.
    if (parsedFs_->Changed(name)) paths.push_back(masterLoggingFlagsToUpdatePaths().at(name));
  }
  return paths;
}

Result<std::optional<v1::MasterLogging>> masterLogging::toAPI() const {
  if (!parsed_) return std::optional<v1::MasterLogging>();
  const masterLoggingSpec& s = *parsed_;
  // A value that names properties but leaves them all zero also gives none. For "enabled=false"
  // the caller gets no message from here while updatePaths still lists the path.
  if (!s.enabled && s.logGroupID.empty() && s.folderID.empty() && !s.kubeApiserverEnabled &&
      !s.clusterAutoscalerEnabled && !s.eventsEnabled && !s.auditEnabled) {
    return std::optional<v1::MasterLogging>();
  }
  // The two destinations exclude each other. Naming neither is accepted, and then neither field is
  // set below.
  if (!s.logGroupID.empty() && !s.folderID.empty()) {
    return framework::clierrors::New(
        "Invalid --master-logging flag: only one of log-group-id or folder-id (or none) is allowed");
  }
  v1::MasterLogging out;
  out.set_enabled(s.enabled);
  if (!s.logGroupID.empty()) {
    out.set_log_group_id(s.logGroupID);
  } else if (!s.folderID.empty()) {
    out.set_folder_id(s.folderID);
  }
  out.set_audit_enabled(s.auditEnabled);
  out.set_cluster_autoscaler_enabled(s.clusterAutoscalerEnabled);
  out.set_kube_apiserver_enabled(s.kubeApiserverEnabled);
  out.set_events_enabled(s.eventsEnabled);
  return std::optional<v1::MasterLogging>(std::move(out));
}

void haMasterLocations::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  elem_ = std::make_unique<haMasterLocation>();
  elem_->subnet = vpc::SubnetDescription().BindFlag(*fs);
  fs->StringVar(&elem_->zone, "zone", "", "Zone of the subnet.");
}

// Needs a BindFlags call before it, since the move leaves elem_ null and the getters dereference
// every entry of the list.
void haMasterLocations::FlagsParsed() { locations_.push_back(std::move(elem_)); }

std::vector<resolver::ResolverPtr> haMasterLocations::getSubnetResolvers(const config::Config& config) const {
  std::vector<resolver::ResolverPtr> out;
  // The resolver comes from the same subnet flag object that ID() is later read from, which ties
  // these lookups to the two getters below.
  for (const auto& l : locations_) out.push_back(l->subnet->Resolver(config, {resolver::Optional()}));
  return out;
}

std::vector<v1::MasterLocation> haMasterLocations::getMasterLocations() const {
  std::vector<v1::MasterLocation> out;
  for (const auto& l : locations_) {
    v1::MasterLocation m;
    m.set_zone_id(l->zone);
    m.mutable_internal_v4_address_spec()->set_subnet_id(l->subnet->ID());
    out.push_back(std::move(m));
  }
  return out;
}

std::vector<v1::LocationSpec> haMasterLocations::getLocationSpecs() const {
  std::vector<v1::LocationSpec> out;
  for (const auto& l : locations_) {
    v1::LocationSpec s;
    s.set_zone_id(l->zone);
    s.set_subnet_id(l->subnet->ID());
    out.push_back(std::move(s));
  }
  return out;
}

// Binds nothing, so the set has no properties to accept; the flag's presence alone is recorded by
// FlagsParsed.
void cilium::BindFlags(const std::shared_ptr<keyvalue::FlagSet>&) {}

void BindMasterLogging(pkg::cmdline::FlagSet& fs, const std::shared_ptr<masterLogging>& logging) {
  flags::KeyValueFlagSetVar(fs, logging, "master-logging",
                            "Configures the logging of Kubernetes master components' logs to Zarvok Rudud Logging.");
}

void BindMasterLocations(pkg::cmdline::FlagSet& fs, const std::shared_ptr<haMasterLocations>& locations) {
  flags::KeyValueFlagSetVar(fs, locations, "master-location", "List of regional master locations.");
}

}  // namespace cli::public_::k8s
