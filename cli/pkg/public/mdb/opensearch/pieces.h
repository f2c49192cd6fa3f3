// What the group's commands share: how clusters and service accounts are
// named, the admin-password flags, the strict switches of update, which of
// a list of flags was given, and the key=value specifications of
// maintenance, advanced parameters and node groups with their conversions.
//
//   auto groups = std::make_shared<NodeGroupSpecs>(/*opensearch=*/true);
//   flags::KeyValueFlagSetVar(fs, groups, "opensearch-node-group", "...");
//   ORU_ASSIGN_OR_RETURN(NodeGroups made, groups->Make(config.FolderID, /*require_manager=*/true));
//   ... resolve made.resolvers ... made.Fill();   // the subnet ids into the messages
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/framework/command.h"
#include "cli/pkg/password/password.h"
#include "cli/pkg/resolver/arg.h"
#include "zarvok/cloud/mdb/opensearch/v1/cluster_service.pb.h"

namespace cli::public_::mdb::opensearch {

#define OS_PACKAGE "zarvok.cloud.mdb.opensearch.v1."

namespace os = ::zarvok::cloud::mdb::opensearch::v1;

framework::Command ClusterCMD();
framework::Command NodeGroupCMD();
framework::Command BackupCMD();

const resolver::Description& ClusterDescription();
// The service account of create, restore and update.
const resolver::Description& ServiceAccountDescription();
std::string ClusterMethod(const std::string& method);

// Whether any of `names` was given; a name the set does not define is a
// programming error and aborts.
bool Changed(const pkg::cmdline::FlagSet& fs, const std::vector<std::string>& names);
// "true" or "false" exactly; else "unknown '<flag>' value: <text>".
fendral::errors::Result<bool> StringFlagToBool(const std::string& text, const std::string& flag);
// The roles of a node group: "data", "manager", "data+manager" or
// "manager+data"; else "unknown roles: <text>".
fendral::errors::Result<std::vector<os::OpenSearch::GroupRole>> Roles(const std::string& text);
// The security groups by names or by ids (not both), each a resolver
// writing its slot of `ids` (sized here).
fendral::errors::Error SecurityGroupResolvers(const std::vector<std::string>& names,
                                              const std::vector<std::string>& given_ids, const std::string& folder,
                                              std::vector<std::string>* ids, std::vector<resolver::ResolverPtr>* out);

// --maintenance schedule=anytime|weekly,weekday=...,hour=...; once only.
class MaintenanceSpec : public flags::KeyValueCallback {
 public:
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override;
  void FlagsParsed() override;
  // The window; anytime when the flag was not given.
  fendral::errors::Result<os::MaintenanceWindow> Window() const;
  bool given() const { return set_; }

 private:
  std::string schedule_, weekday_;
  int64_t hour_ = 0;
  std::string parsed_schedule_, parsed_weekday_;
  int64_t parsed_hour_ = 0;
  bool set_ = false;
  fendral::errors::Error err_;
};

// --advanced-params of create and restore; once only; only the given
// properties are set.
class AdvancedParamsSpec : public flags::KeyValueCallback {
 public:
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override;
  void FlagsParsed() override;
  fendral::errors::Result<os::config::OpenSearchConfig2> Config() const;

 private:
  std::shared_ptr<keyvalue::FlagSet> fs_;
  int64_t max_clause_count_ = 0;
  std::string fielddata_cache_size_;
  std::vector<std::string> whitelist_;
  os::config::OpenSearchConfig2 parsed_;
  bool set_ = false;
  fendral::errors::Error err_;
};

// The node groups converted, their subnets still to be resolved: each
// resolver writes one slot, and Fill puts the slots into the messages.
struct NodeGroups {
  std::vector<os::OpenSearchCreateSpec::NodeGroup> opensearch;
  std::vector<os::DashboardsCreateSpec::NodeGroup> dashboards;
  std::vector<resolver::ResolverPtr> resolvers;
  void Fill();

 private:
  friend class NodeGroupSpecs;
  // Per group of each list: its subnet slots, written by the resolvers.
  std::deque<std::vector<std::string>> os_slots_, dashboards_slots_;
};

// --opensearch-node-group (with `roles`) or --dashboards-node-group.
class NodeGroupSpecs : public flags::KeyValueCallback {
 public:
  explicit NodeGroupSpecs(bool opensearch) : opensearch_(opensearch) {}
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override;
  void FlagsParsed() override;
  size_t size() const { return specs_.size(); }
  // Appends the groups to `out` (their kind's list) with their resolvers.
  fendral::errors::Error Make(const std::string& folder, bool require_manager, NodeGroups* out) const;

 private:
  struct Spec {
    std::string name, preset, disk_type, roles;
    int64_t disk_size = 0, hosts = 1;
    std::vector<std::string> zones, subnet_names, subnet_ids;
    bool public_ip = false;
  };
  bool opensearch_;
  Spec spec_;
  std::vector<Spec> specs_;
  bool has_manager_ = false;
};

// The disk types a node group may name.
fendral::errors::Result<std::string> DiskType(const std::string& text);

}  // namespace cli::public_::mdb::opensearch
