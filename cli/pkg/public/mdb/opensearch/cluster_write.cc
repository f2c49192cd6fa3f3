// cluster create, restore and update.
#include <fmt/format.h>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/mdb/internal/engine/cluster_cmd.h"
#include "cli/pkg/public/mdb/internal/engine/engine.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/public/mdb/opensearch/cluster_write.h"
#include "cli/pkg/public/vpc/descriptions.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "sdk/pkg/grpcclient/invoker.h"
#include "sdk/sdkresolvers/base_resolver.h"

namespace cli::public_::mdb::opensearch {

namespace {

using framework::clierrors::New;

// Create, restore and update bind flags with the same names, and these constants keep the help
// text of the shared ones identical.
constexpr char kOpenSearchLabelsUsage[] = "A list of labels given as key=value pairs.";
constexpr char kSecurityGroupNamesUsage[] = "A comma-separated list of security group names to be used for the cluster.";
constexpr char kSecurityGroupIdsUsage[] = "A comma-separated list of security group IDs to be used for the cluster.";
constexpr char kMaintenanceUsage[] =
    "Cluster maintenance window configuration. It defaults to anytime maintenance schedule.";
constexpr char kDataTransferUsage[] = "Wether to allow or deny access to Zedo Radeduve.";
constexpr char kServerlessUsage[] = "Wether to allow or deny access to Serverless.";
constexpr char kNodeGroupUsage[] = "Individual configurations for OpenSearch node groups.";
constexpr char kDashboardsGroupUsage[] = "Individual configurations for Dashboards node groups.";
// Names the operation syncer in both commands. OS_PACKAGE has to expand to a string literal for
// this joining to compile.
constexpr char kClusterType[] = OS_PACKAGE "Cluster";

// Joins the prefix directly to the field name, so the prefix must bring its own final dot:
// "node_group_spec." and "name" give "node_group_spec.name". The result has eight paths, or nine
// with roles, which the OpenSearch groups have and the Dashboards groups do not.
std::vector<std::string> NodeGroupFields(const std::string& prefix, bool roles) {
  std::vector<std::string> out;
  for (const char* f : {"name", "resources.resource_preset_id", "resources.disk_size", "resources.disk_type_id",
                        "hosts_count", "zone_ids", "subnet_ids", "assign_public_ip"}) {
    out.push_back(prefix + f);
  }
  if (roles) out.push_back(prefix + "roles");
  return out;
}

// The common last step of create, restore and update. The typed request is copied into the call's
// own message, and protobuf's CopyFrom demands that both have the same type, so the method name
// must match the request passed. The waiter is made before the call goes out, and it receives the
// outcome of the send, whether that is an operation or an error.
Result<encoder::Value> Send(const framework::Context& ctx, framework::Deps& deps, sdk::SDK& sdk,
                            const std::string& method, const gp::Message& request, opwait::Syncer& syncer) {
  rc::pieces::Call call(ClusterMethod(method));
  call.request().CopyFrom(request);
  auto waiter = syncer.Sync(ctx, deps);
  return waiter.Wait(call.SendForOperation(ctx, sdk));
}

}  // namespace

// Lists by hand what ClusterCreateCmd::Run puts into its request, so a setter added there needs
// its path here too. An empty backup_field means create; restore passes "backup_id", which adds
// one path at the end.
std::vector<std::string> CreateFields(const std::string& backup_field) {
  std::vector<std::string> out = {"folder_id", "name", "description", "labels", "environment", "network_id",
                                  "security_group_ids", "service_account_id", "deletion_protection",
                                  "maintenance_window", "config_spec.version", "config_spec.admin_password",
                                  "config_spec.access.data_transfer", "config_spec.access.serverless",
                                  "config_spec.opensearch_spec.plugins",
                                  "config_spec.opensearch_spec.opensearch_config_2",
                                  "config_spec.dashboards_spec.node_groups"};
  // The "[]" marks a path inside the elements of a repeated field. NodeGroupSpecFields goes
  // without it, since there the spec is a single message.
  for (auto& f : NodeGroupFields("config_spec.opensearch_spec.node_groups[].", true)) out.push_back(f);
  for (auto& f : NodeGroupFields("config_spec.dashboards_spec.node_groups[].", false)) out.push_back(f);
  if (!backup_field.empty()) out.push_back(backup_field);
  return out;
}

std::vector<std::string> NodeGroupSpecFields(bool roles) { return NodeGroupFields("node_group_spec.", roles); }

// One class serves both commands. The switch decides whether the backup flag exists, which request
// type is filled and which method is called.
ClusterCreateCmd::ClusterCreateCmd(bool restore) : restore_(restore) {}

// Has to run before Run, which reads the flag set through fs_ and dereferences the shared objects
// created here. The flag set must therefore outlive the command.
void ClusterCreateCmd::BindFlags(pkg::cmdline::FlagSet& fs) {
  fs_ = &fs;
  syncer_ = opwait::Syncer::Named(kClusterType);
  // Restore binds the operation flags and the backup ID ahead of the rest, while create binds the
  // operation flags at the very end. The two conditions exclude each other, so the syncer is bound
  // once either way.
  if (restore_) {
    syncer_.BindFlags(fs);
    fs.String(&backup_, "backup-id", "", "", "ID of the backup to use for restoring a managed OpenSearch cluster.");
  }
  name_.BindFlags(fs, "Name of the OpenSearchCluster.");
  fs.String(&description_, "description", "", "", "Description of the cluster.");
  flags::StringMapVar(fs, &labels_, "labels", {}, kOpenSearchLabelsUsage);
  fs.String(&environment_, "environment", "", "production",
            "Name of the environment wherein deploying the cluster. Supported values: 'production' (default), "
            "'prestable'.");
  flags::CommandLineFlags flags(fs);
  network_ = vpc::NetworkDescription().BindFlag(flags);
  fs.StringSlice(&security_group_names_, "security-group-names", "", {}, kSecurityGroupNamesUsage);
  fs.StringSlice(&security_group_ids_, "security-group-ids", "", {}, kSecurityGroupIdsUsage);
  service_account_ = ServiceAccountDescription().BindFlag(flags);
  fs.Bool(&deletion_protection_, "delete-protection", "", false, "Wether to inhibit or not cluster deletion.");
  // The object is shared with the flag set: parsing the command line fills it, and Run reads the
  // result through the same pointer. The advanced parameters and both kinds of node groups work
  // the same way.
  maintenance_ = std::make_shared<MaintenanceSpec>();
  flags::KeyValueFlagSetVar(fs, maintenance_, "maintenance", kMaintenanceUsage);
  fs.String(&version_, "version", "", "", "OpenSearch version.");
  password_.BindFlags(fs, engine::AdminPasswordFlags());
  (void)fs.MarkSecret("admin-password");
  fs.Bool(&data_transfer_, "data-transfer-access", "", false, kDataTransferUsage);
  fs.Bool(&serverless_, "serverless-access", "", false, kServerlessUsage);
  fs.StringSlice(&plugins_, "plugins", "", {}, "OpenSearch plugins.");
  advanced_ = std::make_shared<AdvancedParamsSpec>();
  flags::KeyValueFlagSetVar(fs, advanced_, "advanced-params", "Advanced OpenSearch configuration parameters.");
  // The argument tells the two kinds of group apart, and Run passes the same value again to Make.
  // Keep the pairs matched: true for OpenSearch, false for Dashboards.
  opensearch_groups_ = std::make_shared<NodeGroupSpecs>(true);
  flags::KeyValueFlagSetVar(fs, opensearch_groups_, "opensearch-node-group", kNodeGroupUsage);
  dashboards_groups_ = std::make_shared<NodeGroupSpecs>(false);
  flags::KeyValueFlagSetVar(fs, dashboards_groups_, "dashboards-node-group", kDashboardsGroupUsage);
  if (!restore_) syncer_.BindFlags(fs);
}

Result<encoder::Value> ClusterCreateCmd::Run(const framework::Context& ctx, framework::Deps& deps,
                                             const framework::Args& args) {
  // Start comes first because everything after it depends on config_ for the folder and on sdk_
  // for lookups and calls.
  ORU_RETURN_IF_ERROR(rc::pieces::Start(ctx, deps, sdk_, config_));
  if (restore_ && !fs_->Changed("backup-id")) return New("required argument '--backup-id' is not set");
  // The backup resolver writes its answer through this address, so the string must stay in scope
  // until ResolveAll has returned. It is still empty before that.
  std::string backup_id;
  std::vector<resolver::ResolverPtr> extra;
  // Made early but appended to the list last, after the node group resolvers.
  if (restore_) extra.push_back(resolver::OpenSearchBackupArgResolver(backup_, {sdk::sdkresolvers::Out(&backup_id)}));

  // The arguments, in the order their errors are reported.
  ORU_RETURN_IF_ERROR(name_.Parse(args));
  // Turns the text into the enum's number using the descriptor, so an unusable name ends the
  // command before any lookup. The number is cast back to the enum type when the request is
  // filled.
  ORU_ASSIGN_OR_RETURN(int environment, engine::Environment(os::Cluster::Environment_descriptor(), environment_));
  auto password = password_.Resolve(deps);
  // A failed read and an empty password give the same message; the underlying error is not passed
  // on.
  if (!password.ok() || password.value().empty()) return New("admin user password must be set");
  // The window and the advanced settings are worked out here, ahead of the lookups, so bad values
  // in them are reported without waiting for the network.
  ORU_ASSIGN_OR_RETURN(os::MaintenanceWindow window, maintenance_->Window());
  ORU_ASSIGN_OR_RETURN(os::config::OpenSearchConfig2 advanced, advanced_->Config());
  os::ConfigCreateSpec spec;
  spec.set_version(version_);
  spec.set_admin_password(password.value());
  spec.mutable_access()->set_data_transfer(data_transfer_);
  spec.mutable_access()->set_serverless(serverless_);
  auto* search = spec.mutable_opensearch_spec();
  for (const auto& p : plugins_) search->add_plugins(p);
  *search->mutable_opensearch_config_2() = std::move(advanced);
  // What the values fill is told before anything is looked up.
  ORU_RETURN_IF_ERROR(sdk::grpcclient::CheckRequest(spec));
  // From here on, names and IDs from several sources are gathered into one list, so a single
  // ResolveAll handles them together. Node groups join the spec only after that, which means the
  // check above has not seen them.
  std::vector<resolver::ResolverPtr> resolvers;
  std::vector<std::string> security_groups;
  ORU_RETURN_IF_ERROR(SecurityGroupResolvers(security_group_names_, security_group_ids_, config_.FolderID,
                                             &security_groups, &resolvers));
  // The network resolver is added whether or not a network flag was given, unlike the service
  // account, which is looked up only when one of its two flags was.
  resolvers.push_back(network_->Resolver(config_));
  if (Changed(*fs_, {"service-account-id", "service-account-name"})) {
    resolvers.push_back(service_account_->Resolver(config_));
  }
  // Both Make calls write into this one holder, which keeps the two kinds of group in separate
  // lists but their resolvers in a common one.
  NodeGroups groups;
  ORU_RETURN_IF_ERROR(opensearch_groups_->Make(config_.FolderID, true, &groups));
  ORU_RETURN_IF_ERROR(dashboards_groups_->Make(config_.FolderID, false, &groups));
  // Moving empties the source lists of their resolvers, so neither list may be resolved again
  // later.
  for (auto& r : groups.resolvers) resolvers.push_back(std::move(r));
  for (auto& r : extra) resolvers.push_back(std::move(r));
  ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk_, resolvers));
  // Must come after ResolveAll, whose answers the groups wait for, and before the loops below move
  // the groups into the spec.
  groups.Fill();

  for (auto& g : groups.opensearch) *search->add_node_groups() = std::move(g);
  auto* dashboards = spec.mutable_dashboards_spec();
  for (auto& g : groups.dashboards) *dashboards->add_node_groups() = std::move(g);

  // A generic lambda, because the create and restore requests are unrelated types that happen to
  // share these setters. It captures by reference and reads resolved IDs, so it may be called only
  // after the lookups. A field common to both commands belongs here; one that only restore has is
  // set after the call, as backup_id is.
  auto fill = [&](auto& request) {
    request.set_folder_id(config_.FolderID);
    request.set_name(name_.Value());
    request.set_description(description_);
    request.mutable_labels()->insert(labels_.begin(), labels_.end());
    request.set_environment(static_cast<os::Cluster::Environment>(environment));
    *request.mutable_config_spec() = spec;
    request.set_network_id(network_->ID());
    for (const auto& id : security_groups) request.add_security_group_ids(id);
    request.set_service_account_id(service_account_->ID());
    request.set_deletion_protection(deletion_protection_);
    *request.mutable_maintenance_window() = window;
  };
  // The method name passed to Send has to fit the request type built in the same branch.
  if (restore_) {
    os::RestoreClusterRequest request;
    fill(request);
    request.set_backup_id(backup_id);
    return Send(ctx, deps, *sdk_, "Restore", request, syncer_);
  }
  os::CreateClusterRequest request;
  fill(request);
  return Send(ctx, deps, *sdk_, "Create", request, syncer_);
}

// Describes the one method this instance calls, with the same choice on restore_ as in Run. The
// pairs under fills link a flag to the request path that receives its value, for example "version"
// to "config_spec.version".
std::vector<rc::MethodUse> ClusterCreateCmd::Uses() const {
  return {{.method = ClusterMethod(restore_ ? "Restore" : "Create"),
           .request_fields = CreateFields(restore_ ? "backup_id" : ""),
           .fills = {{"description", "description"},
                     {"labels", "labels"},
                     {"version", "config_spec.version"},
                     {"plugins", "config_spec.opensearch_spec.plugins"}}}};
}

// The update-mask paths of cluster update's flags that are not rows.
const flags::MaskTable& OtherUpdatePaths() {
  // Several flags may lead to one path: giving a security group by name or by ID marks
  // "security_group_ids" either way. Both access switches lead to the whole "config_spec.access"
  // message, which is why KeptAccess has to complete it.
  static const auto* const kTable = new flags::MaskTable{
      {"security-group-names", "security_group_ids"},
      {"security-group-ids", "security_group_ids"},
      {"service-account-name", "service_account_id"},
      {"service-account-id", "service_account_id"},
      {"delete-protection", "deletion_protection"},
      {"maintenance", "maintenance_window"},
      {"version", "config_spec.version"},
      {"admin-password", "config_spec.admin_password"},
      {"read-admin-password", "config_spec.admin_password"},
      {"generate-admin-password", "config_spec.admin_password"},
      {"data-transfer-access", "config_spec.access"},
      {"serverless-access", "config_spec.access"},
      {"plugins", "config_spec.opensearch_spec.plugins"},
      {"max-clause-count", "config_spec.opensearch_spec.opensearch_config_2.max_clause_count"},
      {"fielddata-cache-size", "config_spec.opensearch_spec.opensearch_config_2.fielddata_cache_size"},
      {"reindex-remote-whitelist", "config_spec.opensearch_spec.opensearch_config_2.reindex_remote_whitelist"},
  };
  return *kTable;
}

// The name, description and labels, sent given or not: an empty value is
// not on the wire, and the mask names only the given ones.
ClusterUpdateCmd::ClusterUpdateCmd()
    : rows_({{.flag = "new-name", .usage = "Name of the cluster.", .path = "name"},
             {.flag = "description", .usage = "Description of the cluster."},
             {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = kOpenSearchLabelsUsage}}) {}

// Joins the paths derived from the rows with the fixed ones. The two sets share no flag name, so
// neither hides an entry of the other. A new update flag needs an entry in one of them, or its
// change has no path to travel under.
flags::MaskTable ClusterUpdateCmd::MaskTable() const {
  flags::MaskTable table = rows_.MaskTable();
  table.insert(OtherUpdatePaths().begin(), OtherUpdatePaths().end());
  return table;
}

// Must precede Run, as it sets fs_, the mask helper and the shared specs that Run dereferences.
void ClusterUpdateCmd::BindFlags(pkg::cmdline::FlagSet& fs) {
  fs_ = &fs;
  // --generate-admin-password=false asks for no password: no path, nothing
  // generated and nothing read.
  mask_ = flags::MaskFlagSet(fs, {"generate-admin-password"});
  syncer_ = opwait::Syncer::Named(kClusterType);
  syncer_.BindFlags(fs);
  flags::CommandLineFlags flags(fs);
  cluster_ = ClusterDescription().BindArg(flags);
  fs.Int64(&max_clause_count_, "max-clause-count", "", 0, "Maximum amount of clauses to use in a query.");
  fs.String(&fielddata_cache_size_, "fielddata-cache-size", "", "", "Data field cache size.");
  fs.StringSlice(&whitelist_, "reindex-remote-whitelist", "", {},
                 "Comma-separated list of host:port pairs indicating the remote sources to be reindexed.");
  // The rows are bound against the Update method, which is also the method whose request Run later
  // hands to rows_.Apply.
  rows_.BindFlags(fs, ClusterMethod("Update"));
  fs.StringSlice(&security_group_names_, "security-group-names", "", {}, kSecurityGroupNamesUsage);
  fs.StringSlice(&security_group_ids_, "security-group-ids", "", {}, kSecurityGroupIdsUsage);
  service_account_ = ServiceAccountDescription().BindFlag(flags);
  // A string where create uses a bool, as are the two access switches below. Run converts the text
  // itself and can name the flag in its error.
  fs.String(&deletion_protection_, "delete-protection", "", "",
            "Wether to inhibit or not cluster deletion. Supported vlaues: 'true' or 'false'");
  maintenance_ = std::make_shared<MaintenanceSpec>();
  flags::KeyValueFlagSetVar(fs, maintenance_, "maintenance", kMaintenanceUsage);
  fs.String(&version_, "version", "", "", "OpenSearch version.");
  password_.BindFlags(fs, engine::AdminPasswordFlags());
  (void)fs.MarkSecret("admin-password");
  // The "false" default is never sent: GivenAccess reads the string only when the flag was given.
  fs.String(&data_transfer_, "data-transfer-access", "", "false", kDataTransferUsage);
  fs.String(&serverless_, "serverless-access", "", "false", kServerlessUsage);
  fs.StringSlice(&plugins_, "plugins", "", {}, "OpenSearch plugins.");
}

Result<encoder::Value> ClusterUpdateCmd::Run(const framework::Context& ctx, framework::Deps& deps,
                                             const framework::Args& args) {
  // The mask comes before Start, so a mistake in the flags ends the command before the SDK and
  // configuration are set up. For example, --new-name contributes the path "name", not the name of
  // the flag.
  ORU_ASSIGN_OR_RETURN(gp::FieldMask mask,
                       mask_.UpdateMaskFromFlags(MaskTable(), os::UpdateClusterRequest::descriptor()));
  ORU_RETURN_IF_ERROR(rc::pieces::Start(ctx, deps, sdk_, config_));
  // The request is filled from the values before anything is looked up.
  os::UpdateClusterRequest request;
  *request.mutable_update_mask() = mask;
  if (maintenance_->given()) {
    ORU_ASSIGN_OR_RETURN(*request.mutable_maintenance_window(), maintenance_->Window());
  } else {
    // Merely asking for the mutable field marks it as present, so the request carries an empty
    // window when no maintenance flag was given.
    request.mutable_maintenance_window();
  }
  // These pointers lead into the request itself, and spec is used again after the lookups.
  // Clearing or replacing config_spec in between would leave them dangling.
  os::ConfigUpdateSpec* spec = request.mutable_config_spec();
  auto* search = spec->mutable_opensearch_spec();
  auto* advanced = search->mutable_opensearch_config_2();
  // The value sits in a wrapper message, so a given 0 differs from a flag left out:
  // --max-clause-count=0 sends a wrapper holding 0, while no flag sends no wrapper.
  if (Changed(*fs_, {"max-clause-count"})) advanced->mutable_max_clause_count()->set_value(max_clause_count_);
  if (Changed(*fs_, {"fielddata-cache-size"})) advanced->set_fielddata_cache_size(fielddata_cache_size_);
  if (Changed(*fs_, {"reindex-remote-whitelist"})) {
    // The API field is one string, so the list is joined again: the values a:9200 and b:9200 are
    // sent as "a:9200,b:9200".
    advanced->set_reindex_remote_whitelist(fmt::format("{}", fmt::join(whitelist_, ",")));
  }
  if (Changed(*fs_, {"plugins"})) {
    for (const auto& p : plugins_) search->add_plugins(p);
  }
  ORU_RETURN_IF_ERROR(GivenAccess(*spec->mutable_access()));
  if (Changed(*fs_, {"version"})) spec->set_version(version_);
  if (mask_.Acts("admin-password") || mask_.Acts("generate-admin-password")) {
    ORU_ASSIGN_OR_RETURN(*spec->mutable_admin_password(), password_.Resolve(deps));
  }
  ORU_RETURN_IF_ERROR(rows_.Apply(request));
  // Setting the field only when the flag was given keeps an explicit false distinct from silence;
  // the mask then names the path and the false takes effect.
  if (Changed(*fs_, {"delete-protection"})) {
    ORU_ASSIGN_OR_RETURN(bool protect, StringFlagToBool(deletion_protection_, "--delete-protection"));
    request.set_deletion_protection(protect);
  }
  // Checks what the user typed before any lookup is made. The cluster ID, security groups, service
  // account and a kept access switch are filled in afterwards, so this call does not see them.
  ORU_RETURN_IF_ERROR(sdk::grpcclient::CheckRequest(request));

  std::vector<resolver::ResolverPtr> resolvers;
  resolvers.push_back(cluster_->Resolver(config_, args));
  // The resolvers write the IDs found into this vector through its address, so it must outlive
  // ResolveAll.
  std::vector<std::string> security_groups;
  ORU_RETURN_IF_ERROR(SecurityGroupResolvers(security_group_names_, security_group_ids_, config_.FolderID,
                                             &security_groups, &resolvers));
  // Remembered because the same answer is needed twice: to add the resolver, and afterwards to
  // read its ID. Reading the ID without having resolved it would be meaningless.
  const bool service_account = Changed(*fs_, {"service-account-id", "service-account-name"});
  if (service_account) resolvers.push_back(service_account_->Resolver(config_));
  ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk_, resolvers));
  request.set_cluster_id(cluster_->ID());
  // Needs the resolved cluster ID for its own read, so it cannot move above ResolveAll. It
  // completes the same access message that GivenAccess began.
  ORU_RETURN_IF_ERROR(KeptAccess(ctx, *spec->mutable_access()));
  if (Changed(*fs_, {"security-group-names", "security-group-ids"})) {
    for (const auto& id : security_groups) request.add_security_group_ids(id);
  }
  if (service_account) request.set_service_account_id(service_account_->ID());
  return Send(ctx, deps, *sdk_, "Update", request, syncer_);
}

// Both switches travel under the one path "config_spec.access": a switch the
// user did not give keeps the cluster's current value, read once, rather
// than being sent as false and switched off unasked.
Error ClusterUpdateCmd::GivenAccess(os::Access& access) const {
  // Handles the two switches independently and leaves a switch that was not given unset. A null
  // error means success, including when neither was given.
  if (Changed(*fs_, {"data-transfer-access"})) {
    ORU_ASSIGN_OR_RETURN(bool v, StringFlagToBool(data_transfer_, "--data-transfer-access"));
    access.set_data_transfer(v);
  }
  if (Changed(*fs_, {"serverless-access"})) {
    ORU_ASSIGN_OR_RETURN(bool v, StringFlagToBool(serverless_, "--serverless-access"));
    access.set_serverless(v);
  }
  return nullptr;
}

Error ClusterUpdateCmd::KeptAccess(const framework::Context& ctx, os::Access& access) {
  const bool data_transfer = Changed(*fs_, {"data-transfer-access"});
  const bool serverless = Changed(*fs_, {"serverless-access"});
  // Equal means both given, so nothing is left to keep, or neither given, so access is not being
  // updated. In both cases the extra Get is spared.
  if (data_transfer == serverless) return nullptr;
  rc::pieces::Call get(ClusterMethod("Get"));
  rc::pieces::SetString(get.request(), "cluster_id", cluster_->ID());
  ORU_ASSIGN_OR_RETURN(rc::pieces::MessagePtr found, get.Send(ctx, *sdk_));
  os::Cluster cluster;
  // The reply arrives as a generic message and is copied into the typed one to reach its getters;
  // the types must agree for CopyFrom.
  cluster.CopyFrom(*found);
  // Exactly one of these two lines acts. With --data-transfer-access=true on a cluster whose
  // serverless access is on, the second copies that true, and the update carries both as true.
  // Without it, serverless would go out as false under the shared path.
  if (!data_transfer) access.set_data_transfer(cluster.config().access().data_transfer());
  if (!serverless) access.set_serverless(cluster.config().access().serverless());
  return nullptr;
}

// Declares both methods Run can call. Paths and mask pairs of the rows are added from rows_ and
// MaskTable(), so a new row shows up here by itself, while a flag bound by hand needs its request
// path added to the list.
std::vector<rc::MethodUse> ClusterUpdateCmd::Uses() const {
  rc::MethodUse update{
      .method = ClusterMethod("Update"),
      .request_fields = {"cluster_id", "update_mask", "security_group_ids", "service_account_id", "deletion_protection",
                         "maintenance_window", "config_spec.version", "config_spec.admin_password",
                         "config_spec.access.data_transfer", "config_spec.access.serverless",
                         "config_spec.opensearch_spec.plugins",
                         "config_spec.opensearch_spec.opensearch_config_2.max_clause_count",
                         "config_spec.opensearch_spec.opensearch_config_2.fielddata_cache_size",
                         "config_spec.opensearch_spec.opensearch_config_2.reindex_remote_whitelist"},
      .typed_fields = rows_.Typed(),
      .fills = {
          {"fielddata-cache-size", "config_spec.opensearch_spec.opensearch_config_2.fielddata_cache_size"},
          {"reindex-remote-whitelist", "config_spec.opensearch_spec.opensearch_config_2.reindex_remote_whitelist"},
          {"version", "config_spec.version"},
          {"plugins", "config_spec.opensearch_spec.plugins"}}};
  for (const auto& path : rows_.Paths()) update.request_fields.push_back(path);
  for (const auto& [flag, path] : MaskTable()) update.mask.emplace_back(flag, path);
  // Get is declared unconditionally, though Run calls it only when one access switch was given
  // without the other.
  return {update, {.method = ClusterMethod("Get"), .request_fields = {"cluster_id"}, .reply_fields = {"config"}}};
}

}  // namespace cli::public_::mdb::opensearch
