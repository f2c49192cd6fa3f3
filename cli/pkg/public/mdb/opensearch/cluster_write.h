// The commands that build a cluster's settings: create and restore (one
// building shared) and update. Internal to the group.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/config/config.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/mdb/opensearch/pieces.h"
#include "cli/pkg/resourcecmd/pieces.h"

namespace cli::public_::mdb::opensearch {

// The request fields create and restore fill, for the self-check.
std::vector<std::string> CreateFields(const std::string& backup_field);
// The fields of one node group spec under "node_group_spec.".
std::vector<std::string> NodeGroupSpecFields(bool roles);

class ClusterCreateCmd : public framework::BindRunner, public resourcecmd::Described {
 public:
  explicit ClusterCreateCmd(bool restore);
  void BindFlags(pkg::cmdline::FlagSet& fs) override;
  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args& args) override;
  std::vector<resourcecmd::MethodUse> Uses() const override;

 private:
  bool restore_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
  opwait::Syncer syncer_;
  std::string backup_;
  argname::ArgName name_;
  std::string description_;
  flags::StringMap labels_;
  std::string environment_;
  std::shared_ptr<resolver::Flag> network_;
  std::vector<std::string> security_group_names_, security_group_ids_;
  std::shared_ptr<resolver::Flag> service_account_;
  bool deletion_protection_ = false;
  std::shared_ptr<MaintenanceSpec> maintenance_;
  std::string version_;
  password::CreateCmdWithPassword password_;
  bool data_transfer_ = false;
  bool serverless_ = false;
  std::vector<std::string> plugins_;
  std::shared_ptr<AdvancedParamsSpec> advanced_;
  std::shared_ptr<NodeGroupSpecs> opensearch_groups_, dashboards_groups_;
  sdk::SDK* sdk_ = nullptr;
  config::Config config_;
};

class ClusterUpdateCmd : public framework::BindRunner, public resourcecmd::Described {
 public:
  ClusterUpdateCmd();
  void BindFlags(pkg::cmdline::FlagSet& fs) override;
  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args& args) override;
  std::vector<resourcecmd::MethodUse> Uses() const override;

 private:
  // The access switches given; then, once the cluster is known, the one
  // not given kept at the cluster's value when only the other was.
  fendral::errors::Error GivenAccess(os::Access& access) const;
  fendral::errors::Error KeptAccess(const framework::Context& ctx, os::Access& access);
  // The rows' paths and those of the other flags.
  flags::MaskTable MaskTable() const;

  pkg::cmdline::FlagSet* fs_ = nullptr;
  flags::MaskFlagSet mask_;
  opwait::Syncer syncer_;
  std::shared_ptr<resolver::Arg> cluster_;
  int64_t max_clause_count_ = 0;
  std::string fielddata_cache_size_;
  std::vector<std::string> whitelist_;
  resourcecmd::pieces::FieldValues rows_;
  std::vector<std::string> security_group_names_, security_group_ids_;
  std::shared_ptr<resolver::Flag> service_account_;
  std::string deletion_protection_;
  std::shared_ptr<MaintenanceSpec> maintenance_;
  std::string version_;
  password::AddPasswordCmd password_;
  std::string data_transfer_, serverless_;
  std::vector<std::string> plugins_;
  sdk::SDK* sdk_ = nullptr;
  config::Config config_;
};

}  // namespace cli::public_::mdb::opensearch
