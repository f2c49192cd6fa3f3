// The pieces every command of the group shares.
#include "cli/pkg/public/mdb/opensearch/pieces.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>

#include <fmt/format.h>

#include "cli/pkg/cmdcommon/descriptions/account_description.h"
#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "pkg/strutil/case.h"
#include "sdk/sdkresolvers/base_resolver.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::mdb::opensearch {

namespace {

using framework::clierrors::New;
using framework::clierrors::Newf;
namespace sr = sdk::sdkresolvers;

}  // namespace

const resolver::Description& ClusterDescription() {
  static const resolver::Description* const kDesc =
      new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
          "cluster", "Name of the OpenSearch cluster.", "ID of the OpenSearch cluster.",
          sr::OpenSearchClusterResolver, resolver::OpenSearchClusterArgResolver));
  return *kDesc;
}

const resolver::Description& ServiceAccountDescription() {
  static const resolver::Description* const kDesc = cmdcommon::descriptions::ServiceAccountDescription().WithUsages(
      "service account id.", "ID of the service account to be used for the cluster.");
  return *kDesc;
}

std::string ClusterMethod(const std::string& method) { return OS_PACKAGE "ClusterService." + method; }

bool Changed(const pkg::cmdline::FlagSet& fs, const std::vector<std::string>& names) {
  bool any = false;
  for (const std::string& name : names) {
    if (fs.Lookup(name) == nullptr) {
      std::cerr << "unknown flag to be updated: " << name << std::endl;
      std::abort();
    }
    any = any || fs.Changed(name);
  }
  return any;
}

Result<bool> StringFlagToBool(const std::string& text, const std::string& flag) {
  if (text == "true") return true;
  if (text == "false") return false;
  return Newf("unknown '{}' value: {}", flag, text);
}

Result<std::vector<os::OpenSearch::GroupRole>> Roles(const std::string& text) {
  if (text == "data") return std::vector<os::OpenSearch::GroupRole>{os::OpenSearch::DATA};
  if (text == "manager") return std::vector<os::OpenSearch::GroupRole>{os::OpenSearch::MANAGER};
  if (text == "data+manager" || text == "manager+data") {
    return std::vector<os::OpenSearch::GroupRole>{os::OpenSearch::DATA, os::OpenSearch::MANAGER};
  }
  return Newf("unknown roles: {}", text);
}

Result<std::string> DiskType(const std::string& text) {
  if (text == "network-hdd" || text == "network-ssd") return text;
  return Newf("unknown disk type: {}", text);
}

Error SecurityGroupResolvers(const std::vector<std::string>& names, const std::vector<std::string>& given_ids,
                             const std::string& folder, std::vector<std::string>* ids,
                             std::vector<resolver::ResolverPtr>* out) {
  if (!names.empty() && !given_ids.empty()) {
    return New("only one between --security-group-names and --security-group-ids should be specified");
  }
  ids->assign(names.size() + given_ids.size(), "");
  for (size_t i = 0; i < names.size(); ++i) {
    out->push_back(sr::SecurityGroupResolver(names[i], {sr::Out(&(*ids)[i]), sr::FolderID(folder)}));
  }
  for (size_t i = 0; i < given_ids.size(); ++i) {
    out->push_back(resolver::SecurityGroupArgResolver(given_ids[i], {sr::Out(&(*ids)[i]), sr::FolderID(folder)}));
  }
  return nullptr;
}

void MaintenanceSpec::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  fs->StringVar(&schedule_, "schedule", "anytime",
                "Cluster maintenance window schedule type. Supported values: 'anytime', 'weekly'");
  fs->StringVar(&weekday_, "weekday", "WEEK_DAY_UNSPECIFIED",
                "For the weekly maintenance schedule, it specifies the day of the week (mon, tue, wed, thu, fry, sat, "
                "sun).");
  fs->Int64Var(&hour_, "hour", 0,
               "For the weekly maintenance schedule, it specifies the maintenance start hour of the day. It defaults "
               "to 0.");
}

void MaintenanceSpec::FlagsParsed() {
  if (set_) {
    if (!err_) err_ = New("maintenance window can be set only once");
    return;
  }
  parsed_schedule_ = schedule_;
  parsed_weekday_ = weekday_;
  parsed_hour_ = hour_;
  set_ = true;
}

Result<os::MaintenanceWindow> MaintenanceSpec::Window() const {
  if (err_) return err_;
  os::MaintenanceWindow window;
  if (!set_ || parsed_schedule_ == "anytime") {
    window.mutable_anytime();
    return window;
  }
  if (parsed_schedule_ != "weekly") return Newf("unknown maintenance schedule: {}", parsed_schedule_);
  os::WeeklyMaintenanceWindow::WeekDay day{};
  if (!os::WeeklyMaintenanceWindow::WeekDay_Parse(pkg::strutil::ToUpper(parsed_weekday_), &day)) {
    return Newf("unknown weekday: {}", parsed_weekday_);
  }
  if (day == os::WeeklyMaintenanceWindow::WEEK_DAY_UNSPECIFIED) {
    return New("for weekly maintenance, weekday must be specified.");
  }
  window.mutable_weekly_maintenance_window()->set_day(day);
  window.mutable_weekly_maintenance_window()->set_hour(parsed_hour_);
  return window;
}

void AdvancedParamsSpec::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  fs_ = fs;
  fs->Int64Var(&max_clause_count_, "max-clause-count", 0, "Maximum amount of clauses to use in a query.");
  fs->StringVar(&fielddata_cache_size_, "fielddata-cache-size", "", "Data field cache size.");
  fs->StringArrayVar(&whitelist_, "reindex-remote-whitelist", {},
                     "Comma-separated list of host:port pairs indicating the remote sources to be reindexed.");
}

void AdvancedParamsSpec::FlagsParsed() {
  if (set_) {
    if (!err_) err_ = New("advanced parameters can be set only once.");
    return;
  }
  set_ = true;
  if (fs_->Changed("max-clause-count")) parsed_.mutable_max_clause_count()->set_value(max_clause_count_);
  if (fs_->Changed("fielddata-cache-size")) parsed_.set_fielddata_cache_size(fielddata_cache_size_);
  if (fs_->Changed("reindex-remote-whitelist")) parsed_.set_reindex_remote_whitelist(fmt::format("{}", fmt::join(whitelist_, ",")));
}

Result<os::config::OpenSearchConfig2> AdvancedParamsSpec::Config() const {
  if (err_) return err_;
  return parsed_;
}

void NodeGroupSpecs::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  spec_ = Spec{};
  fs->StringVar(&spec_.name, "name", "", "Name of the node group to be created");
  fs->StringVar(&spec_.preset, "resource-preset-id", "", "ID of the resource preset to use for creating the node group.");
  (void)fs->MarkRequired("resource-preset-id");
  fs->Int64Var(&spec_.disk_size, "disk-size", 0, "Disk size to attach to the selected resource preset.");
  (void)fs->MarkRequired("disk-size");
  fs->StringVar(&spec_.disk_type, "disk-type-id", "network-ssd",
                "Disk type to use with the selected resource preset. It defaults to 'network-ssd'.");
  fs->Int64Var(&spec_.hosts, "hosts-count", 1, "Number of hosts to be created within the node group.");
  fs->StringArrayVar(&spec_.zones, "zone-ids", {}, "IDs of the availability zones the hosts belong to.");
  (void)fs->MarkRequired("zone-ids");
  fs->StringArrayVar(&spec_.subnet_names, "subnet-names", {}, "Names of the subnets that the hosts belong to.");
  fs->StringArrayVar(&spec_.subnet_ids, "subnet-ids", {}, "IDs of the subnets that the hosts belong to.");
  fs->BoolVar(&spec_.public_ip, "assign-public-ip", false,
              "Determines whether a public IP is assigned to the hosts in the group.");
  if (opensearch_) {
    fs->StringVar(&spec_.roles, "roles", "data+manager",
                  "Roles to be given to the hosts in the node group. Supported values: 'manager', 'data', "
                  "'data+manager' (or 'manager+data')");
  }
}

void NodeGroupSpecs::FlagsParsed() {
  specs_.push_back(spec_);
  if (spec_.roles.find("manager") != std::string::npos) has_manager_ = true;
}

namespace {

// The fields both kinds of node group share.
template <class Group>
Error Common(const auto& spec, const std::string& folder, Group* group, std::vector<std::string>* slots,
             std::vector<resolver::ResolverPtr>* resolvers) {
  ORU_ASSIGN_OR_RETURN(std::string disk_type, DiskType(spec.disk_type));
  if (!spec.subnet_names.empty() && !spec.subnet_ids.empty()) {
    return New("only one between 'subnet-names' and 'subnet-ids' should be specified");
  }
  if (spec.subnet_names.empty() && spec.subnet_ids.empty()) {
    return New("one between 'subnet-names' and 'subnet-ids' should be specified");
  }
  const bool by_name = !spec.subnet_names.empty();
  const std::vector<std::string>& subnets = by_name ? spec.subnet_names : spec.subnet_ids;
  slots->assign(subnets.size(), "");
  for (size_t i = 0; i < subnets.size(); ++i) {
    const sr::ResolveOptionList opts = {sr::Out(&(*slots)[i]), sr::FolderID(folder)};
    resolvers->push_back(by_name ? sr::SubnetResolver(subnets[i], opts) : resolver::SubnetArgResolver(subnets[i], opts));
  }
  group->set_name(spec.name);
  group->mutable_resources()->set_resource_preset_id(spec.preset);
  group->mutable_resources()->set_disk_size(spec.disk_size);
  group->mutable_resources()->set_disk_type_id(disk_type);
  group->set_hosts_count(spec.hosts);
  for (const auto& z : spec.zones) group->add_zone_ids(z);
  group->set_assign_public_ip(spec.public_ip);
  return nullptr;
}

}  // namespace

Error NodeGroupSpecs::Make(const std::string& folder, bool require_manager, NodeGroups* out) const {
  if (require_manager && !has_manager_) return New("at least one node group with 'manager' role is required.");
  for (const Spec& spec : specs_) {
    if (opensearch_) {
      os::OpenSearchCreateSpec::NodeGroup group;
      ORU_RETURN_IF_ERROR(Common(spec, folder, &group, &out->os_slots_.emplace_back(), &out->resolvers));
      ORU_ASSIGN_OR_RETURN(auto roles, Roles(spec.roles));
      for (auto role : roles) group.add_roles(role);
      out->opensearch.push_back(std::move(group));
    } else {
      os::DashboardsCreateSpec::NodeGroup group;
      ORU_RETURN_IF_ERROR(Common(spec, folder, &group, &out->dashboards_slots_.emplace_back(), &out->resolvers));
      out->dashboards.push_back(std::move(group));
    }
  }
  return nullptr;
}

void NodeGroups::Fill() {
  for (size_t i = 0; i < opensearch.size(); ++i) {
    for (const auto& id : os_slots_[i]) opensearch[i].add_subnet_ids(id);
  }
  for (size_t i = 0; i < dashboards.size(); ++i) {
    for (const auto& id : dashboards_slots_[i]) dashboards[i].add_subnet_ids(id);
  }
}

}  // namespace cli::public_::mdb::opensearch
