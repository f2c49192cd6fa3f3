// cluster create, restore, update and enable-sharding: the common cluster
// flags, the resources of each server role and the spec of the version.
#include <google/protobuf/descriptor.h>

#include <cctype>
#include <optional>
#include <set>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/flags/byte_size.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/mdb/internal/engine/cluster_cmd.h"
#include "cli/pkg/public/mdb/internal/specs/specs.h"
#include "cli/pkg/public/mdb/mongodb/cluster_cmd.h"
#include "cli/pkg/public/mdb/mongodb/hosts.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/public/vpc/descriptions.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "fendral/errors/wrapper.h"
#include "pkg/strutil/case.h"
#include "sdk/pkg/grpcclient/invoker.h"
#include "sdk/reflectcall/dynamic_call.h"

namespace cli::public_::mdb::mongodb {

namespace {

using engine::internal::Call;

constexpr char kMongod[] = "mongod";
constexpr char kMongos[] = "mongos";
constexpr char kMongocfg[] = "mongocfg";
constexpr char kMongoinfra[] = "mongoinfra";
constexpr char kHostSpecs[] = "host_specs";
constexpr char kSecurityGroupsUsage[] = "A list of security groups for the MongoDB cluster.";

std::string Method(const std::string& method) { return engine::ClusterMethod(MongoDBEngine(), method); }

// The package defaults of every role's resources.
struct Resources {
  std::string preset = "s2.micro";
  int64_t disk_size = int64_t{10} << 30;
  std::string disk_type = "network-ssd";

  void Fill(gp::Message& resources) const {
    rc::pieces::SetString(resources, "resource_preset_id", preset);
    rc::pieces::SetInt64(resources, "disk_size", disk_size);
    rc::pieces::SetString(resources, "disk_type_id", disk_type);
  }
};

// The three resource flags of one role, --<role>-resource-preset and so on.
struct RoleResources {
  explicit RoleResources(std::string name) : role(std::move(name)) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) {
    const Resources def;
    fs.String(&values.preset, role + "-resource-preset", "", def.preset,
              "Resource preset for computational resources available to mongodb host with corresponding role (CPU, "
              "RAM etc.).");
    flags::CommandLineFlags command_line(fs);
    flags::ByteSizeVar(command_line, &values.disk_size, role + "-disk-size", static_cast<uint64_t>(def.disk_size),
                       "Volume of the storage available to mongodb host with corresponding role.");
    fs.String(&values.disk_type, role + "-disk-type", "", def.disk_type,
              "Storage type for mongodb host with corresponding role.");
  }
  std::vector<std::pair<std::string, std::string>> Flags() const {
    return {{role + "-resource-preset", "resource_preset_id"},
            {role + "-disk-size", "disk_size"},
            {role + "-disk-type", "disk_type_id"}};
  }
  // Whether the role's resources go into the request: forced, or any of
  // its flags given.
  void DetectChanges(const pkg::cmdline::FlagSet& fs, bool force) {
    changed = force;
    for (const auto& [flag, field] : Flags()) changed = changed || fs.Changed(flag);
  }

  std::string role;
  Resources values;
  bool changed = false;
};

// The common cluster flags of create, restore and update, and the roles
// each binds; Build writes them into the request's config_spec.
class ConfigSpecData {
 public:
  // The roles in the order their flags are bound.
  explicit ConfigSpecData(std::vector<std::string> roles) {
    for (auto& r : roles) roles_.emplace_back(std::move(r));
  }

  void BindCommon(pkg::cmdline::FlagSet& fs, const std::string& method) {
    fs.String(&version_, "mongodb-version", "", "5.0",
              "Version of MongoDB used by the cluster. Supported value: 3.6, 4.0, 4.2, 4.4, 5.0, 6.0");
    common_.BindFlags(fs, method);
  }
  void BindRoles(pkg::cmdline::FlagSet& fs) {
    for (auto& r : roles_) r.BindFlags(fs);
  }

  RoleResources* Role(const std::string& name) {
    for (auto& r : roles_) {
      if (r.role == name) return &r;
    }
    return nullptr;
  }
  bool AnyRoleChanged() const {
    for (const auto& r : roles_) {
      if (r.changed) return true;
    }
    return false;
  }
  std::string& version() { return version_; }

  // config_spec: the version, the common flags (performance diagnostics
  // and access always present), and the version's spec with the resources
  // of the roles marked.
  Error Build(gp::Message& request) const {
    ORU_ASSIGN_OR_RETURN(std::string member, SpecMember(version_));
    rc::pieces::SetString(request, "config_spec.version", version_);
    ORU_RETURN_IF_ERROR(common_.Apply(request));
    const gp::FieldDescriptor* f = nullptr;
    for (const char* always : {"config_spec.performance_diagnostics", "config_spec.access"}) {
      gp::Message* parent = rc::pieces::ParentOf(request, always, &f);
      parent->GetReflection()->MutableMessage(parent, f);
    }
    gp::Message* spec_parent = rc::pieces::ParentOf(request, "config_spec." + member, &f);
    gp::Message* spec = spec_parent->GetReflection()->MutableMessage(spec_parent, f);
    for (const char* role : {kMongod, kMongos, kMongocfg, kMongoinfra}) {
      for (const auto& r : roles_) {
        if (r.role != role || !r.changed) continue;
        gp::Message* resources = rc::pieces::ParentOf(*spec, r.role + ".resources", &f);
        r.values.Fill(*resources->GetReflection()->MutableMessage(resources, f));
      }
    }
    return nullptr;
  }

  // The request paths Build may set, for the self-check.
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths = {"config_spec.version", "config_spec.performance_diagnostics",
                                      "config_spec.access"};
    for (const auto& p : common_.Paths()) paths.push_back(p);
    for (const std::string& v : Versions()) {
      for (const auto& r : roles_) {
        for (const auto& [flag, field] : r.Flags()) {
          paths.push_back("config_spec." + SpecMember(v).value() + "." + r.role + ".resources." + field);
        }
      }
    }
    return paths;
  }
  std::vector<rc::TypedField> Typed() const { return common_.Typed(); }
  // The text flags that are no rows, each with the field it fills under
  // every version.
  std::vector<std::pair<std::string, std::string>> Fills() const {
    std::vector<std::pair<std::string, std::string>> fills = {{"mongodb-version", "config_spec.version"}};
    for (const std::string& v : Versions()) {
      for (const auto& r : roles_) {
        for (const auto& [flag, field] : r.Flags()) {
          if (field == "disk_size") continue;
          fills.emplace_back(flag, "config_spec." + SpecMember(v).value() + "." + r.role + ".resources." + field);
        }
      }
    }
    return fills;
  }

  // Flag -> mask path of the common flags and, under `prefix`, the roles'.
  flags::MaskTable MaskTable(const std::string& prefix) const {
    flags::MaskTable table = common_.MaskTable();
    table["mongodb-version"] = "config_spec.version";
    for (const auto& r : roles_) {
      for (const auto& [flag, field] : r.Flags()) table[flag] = prefix + "." + r.role + ".resources." + field;
    }
    return table;
  }

 private:
  static std::vector<Field> CommonRows() {
    return {{.flag = "backup-window-start",
             .type = ValueType::kTimeOfDay,
             .usage = "Start time for the daily backup in UTC timezone. Format: HH:MM:SS",
             .path = "config_spec.backup_window_start"},
            {.flag = "backup-retain-period-days",
             .type = ValueType::kInt64Value,
             .usage = "Retain period of automatically created backup in days.",
             .path = "config_spec.backup_retain_period_days"},
            {.flag = "performance-diagnostics",
             .type = ValueType::kBool,
             .usage = "Enable or disable performance diagnostics",
             .path = "config_spec.performance_diagnostics.profiling_enabled",
             .mask = "config_spec.performance_diagnostics"},
            {.flag = "viewloom-access",
             .type = ValueType::kBool,
             .usage = "Allow access for Viewloom",
             .path = "config_spec.access.view_loom"},
            {.flag = "zedoradeduve-access",
             .type = ValueType::kBool,
             .usage = "Allow access for ZedoRadeduve",
             .path = "config_spec.access.data_transfer"}};
  }

  std::string version_;
  rc::pieces::FieldValues common_{CommonRows()};
  std::vector<RoleResources> roles_;
};

const std::vector<resourcecmd::Field>& UserRows() {
  static const auto* const kRows = new std::vector<resourcecmd::Field>{
      {.flag = "name", .usage = "Name of the MongoDB user."},
      {.flag = "password", .usage = "Password of the MongoDB user.", .secret = true},
  };
  return *kRows;
}

const std::vector<resourcecmd::Field>& DatabaseRows() {
  static const auto* const kRows =
      new std::vector<resourcecmd::Field>{{.flag = "name", .usage = "Name of the MongoDB database."}};
  return *kRows;
}

void AddAll(gp::Message& request, const std::string& field, const std::vector<std::unique_ptr<gp::Message>>& items) {
  const gp::FieldDescriptor* f = request.GetDescriptor()->FindFieldByName(field);
  for (const auto& item : items) request.GetReflection()->AddMessage(&request, f)->CopyFrom(*item);
}

void AddHostFields(MethodUse& use, const hostspec::HostRows& rows) {
  use.request_fields.push_back(kHostSpecs);
  for (const auto& f : hostspec::Fields(rows)) use.request_fields.push_back(std::string(kHostSpecs) + "[]." + f);
}

// create and restore: the request built from the flags, the network and the
// hosts resolved, the environment looked up, then one call.
class ClusterWriteCmd : public framework::BindRunner, public rc::Described {
 protected:
  ClusterWriteCmd(std::string method, std::vector<std::string> roles, const hostspec::HostRows& host_rows)
      : method_(Method(std::move(method))),
        confs_(std::move(roles)),
        host_rows_(host_rows),
        network_({rc::Reference{.description = &vpc::NetworkDescription(), .path = "network_id"}}) {}

  void BindNetworkAndHosts(pkg::cmdline::FlagSet& fs, const std::string& host_usage) {
    network_.BindFlags(fs);
    hosts_ = std::make_shared<hostspec::HostSpecs>(engine::internal::ElementType(method_, kHostSpecs), host_rows_);
    hostspec::BindHostFlag(fs, hosts_, host_usage);
  }
  void BindAsync(pkg::cmdline::FlagSet& fs) {
    syncer_ = opwait::Syncer::Named(MongoDBEngine().cluster.resource);
    syncer_.BindFlags(fs);
  }

  // The run started and the network's lookup made ready, its refusals told;
  // nothing is sent.
  Error Begin(const framework::Context& ctx, framework::Deps& deps) {
    ORU_RETURN_IF_ERROR(rc::pieces::Start(ctx, deps, sdk_, config_));
    network_lookup_ = network_.Resolvers(config_);
    return resolver::Refusals(network_lookup_);
  }
  Error ResolveNetwork(const framework::Context& ctx) { return rc::pieces::ResolveAll(ctx, *sdk_, network_lookup_); }
  void FillNetworkAndHosts(gp::Message& request) const {
    network_.Apply(request);
    AddAll(request, kHostSpecs, hosts_->hosts());
  }
  Result<encoder::Value> SendAndWait(const framework::Context& ctx, framework::Deps& deps, const Call& call) {
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  MethodUse BaseUse(const rc::pieces::FieldValues& rows) const {
    MethodUse use{.method = method_, .request_fields = {"environment", "network_id"}};
    AddHostFields(use, host_rows_);
    for (const auto& p : confs_.Paths()) use.request_fields.push_back(p);
    for (const auto& p : rows.Paths()) use.request_fields.push_back(p);
    use.typed_fields = confs_.Typed();
    for (const auto& t : rows.Typed()) use.typed_fields.push_back(t);
    use.fills = confs_.Fills();
    return use;
  }

  std::string method_;
  ConfigSpecData confs_;
  const hostspec::HostRows& host_rows_;
  std::shared_ptr<hostspec::HostSpecs> hosts_;
  rc::pieces::ReferenceValues network_;
  std::vector<resolver::ResolverPtr> network_lookup_;
  engine::EnvironmentFlag environment_;
  opwait::Syncer syncer_;
  sdk::SDK* sdk_ = nullptr;
  config::Config config_;
};

class CreateCmd : public ClusterWriteCmd {
 public:
  CreateCmd()
      : ClusterWriteCmd("Create", {kMongod, kMongoinfra, kMongocfg, kMongos}, MongoHostRows(true, false)),
        before_(std::vector<Field>{{.flag = "description", .usage = "Description of the cluster."}}),
        after_(std::vector<Field>{
            {.flag = "labels", .type = ValueType::kStringMap, .usage = "A list of cluster labels as key-value pairs."},
            {.flag = "security-group-ids", .type = ValueType::kCommaList, .usage = kSecurityGroupsUsage},
            {.flag = "deletion-protection",
             .type = ValueType::kBool,
             .usage = "Deletion Protection inhibits deletion of the cluster."}}) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    name_.BindFlags(fs, "Name of the cluster.");
    before_.BindFlags(fs, method_);
    environment_.BindFlags(fs, "Environment to deploy the cluster in. Supported values: 'production', 'prestable'.");
    BindNetworkAndHosts(fs, "Individual configurations for hosts that should be created with the MongoDB cluster.");
    users_ = std::make_shared<specs::RowSpecs>(engine::internal::ElementType(method_, "user_specs"), UserRows());
    flags::KeyValueFlagSetVar(fs, users_, "user",
                              "Descriptions of database users to be created with the MongoDB cluster.");
    databases_ =
        std::make_shared<specs::RowSpecs>(engine::internal::ElementType(method_, "database_specs"), DatabaseRows());
    flags::KeyValueFlagSetVar(fs, databases_, "database",
                              "Descriptions of databases to be created with the MongoDB cluster.");
    confs_.BindCommon(fs, method_);
    confs_.BindRoles(fs);
    after_.BindFlags(fs, method_);
    BindAsync(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(Begin(ctx, deps));
    // mongod always; another role only when a host of its type is asked for.
    std::set<std::string> types;
    for (const auto& host : hosts_->hosts()) {
      const gp::FieldDescriptor* f = host->GetDescriptor()->FindFieldByName("type");
      types.insert(host->GetReflection()->GetEnum(*host, f)->name());
    }
    confs_.Role(kMongod)->changed = true;
    for (const char* role : {kMongos, kMongocfg, kMongoinfra}) {
      std::string upper = pkg::strutil::ToUpper(role);
      confs_.Role(role)->changed = types.count(upper) > 0;
    }
    // The request is filled from the values before the subnets and the
    // network are looked up, their ids last.
    Call call(method_);
    gp::Message& request = call.request();
    ORU_RETURN_IF_ERROR(environment_.Apply(request));
    ORU_RETURN_IF_ERROR(name_.Parse(args));
    rc::pieces::SetString(request, "name", name_.Value());
    rc::pieces::SetString(request, "folder_id", config_.FolderID);
    AddAll(request, "user_specs", users_->specs());
    AddAll(request, "database_specs", databases_->specs());
    ORU_RETURN_IF_ERROR(before_.Apply(request));
    ORU_RETURN_IF_ERROR(after_.Apply(request));
    ORU_RETURN_IF_ERROR(confs_.Build(request));
    ORU_RETURN_IF_ERROR(sdk::grpcclient::CheckRequest(request));
    ORU_RETURN_IF_ERROR(hosts_->Resolve(ctx, config_, *sdk_));
    ORU_RETURN_IF_ERROR(ResolveNetwork(ctx));
    FillNetworkAndHosts(request);
    return SendAndWait(ctx, deps, call);
  }

  std::vector<MethodUse> Uses() const override {
    MethodUse use = BaseUse(before_);
    for (const auto& p : after_.Paths()) use.request_fields.push_back(p);
    for (const auto& t : after_.Typed()) use.typed_fields.push_back(t);
    for (const char* p : {"name", "folder_id", "user_specs", "database_specs", "user_specs[].name",
                          "user_specs[].password", "database_specs[].name"}) {
      use.request_fields.push_back(p);
    }
    return {use};
  }

 private:
  argname::ArgName name_;
  rc::pieces::FieldValues before_, after_;
  std::shared_ptr<specs::RowSpecs> users_, databases_;
};

class RestoreCmd : public ClusterWriteCmd {
 public:
  RestoreCmd()
      : ClusterWriteCmd("Restore", {kMongod}, MongoHostRows(false, false)),
        before_(std::vector<Field>{{.flag = "backup-id", .usage = "ID of the backup to use for restoring a cluster."},
                                   {.flag = "name", .usage = "Name for the restored cluster."},
                                   {.flag = "description", .usage = "Description for the restored cluster."}}),
        after_(std::vector<Field>{
            {.flag = "labels",
             .type = ValueType::kStringMap,
             .usage = "A list of labels as key-value pairs to add for the cluster being restored."},
            {.flag = "folder-id", .usage = "ID of folder where restored cluster will be created."},
            {.flag = "security-group-ids", .type = ValueType::kCommaList, .usage = kSecurityGroupsUsage}}) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    before_.BindFlags(fs, method_);
    environment_.BindFlags(fs, "Environment for the restored cluster. Supported values: 'production', 'prestable'.");
    fs.Int64(&recovery_target_, "recovery-target-timestamp", "", 0,
             "Timestamp of the moment to which the MongoDB cluster should be restored. Format: UNIX Epoch time (POSIX "
             "time).\nExample: '1600884000' is UNIX Epoch time for '2020-09-23T18:00:00+00:00'.");
    BindNetworkAndHosts(fs,
                        "Individual configurations for hosts that should be created for the MongoDB cluster being "
                        "restored.");
    after_.BindFlags(fs, method_);
    confs_.BindCommon(fs, method_);
    confs_.BindRoles(fs);
    BindAsync(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    confs_.Role(kMongod)->changed = true;
    ORU_RETURN_IF_ERROR(Begin(ctx, deps));
    // The request is filled from the values before the network and the
    // subnets are looked up, their ids last.
    Call call(method_);
    gp::Message& request = call.request();
    ORU_RETURN_IF_ERROR(environment_.Apply(request));
    ORU_RETURN_IF_ERROR(before_.Apply(request));
    ORU_RETURN_IF_ERROR(after_.Apply(request));
    ORU_RETURN_IF_ERROR(confs_.Build(request));
    if (recovery_target_ != 0) rc::pieces::SetInt64(request, "recovery_target_spec.timestamp", recovery_target_);
    ORU_RETURN_IF_ERROR(sdk::grpcclient::CheckRequest(request));
    ORU_RETURN_IF_ERROR(ResolveNetwork(ctx));
    ORU_RETURN_IF_ERROR(hosts_->Resolve(ctx, config_, *sdk_));
    FillNetworkAndHosts(request);
    return SendAndWait(ctx, deps, call);
  }

  std::vector<MethodUse> Uses() const override {
    MethodUse use = BaseUse(before_);
    for (const auto& p : after_.Paths()) use.request_fields.push_back(p);
    for (const auto& t : after_.Typed()) use.typed_fields.push_back(t);
    use.request_fields.push_back("recovery_target_spec.timestamp");
    return {use};
  }

 private:
  rc::pieces::FieldValues before_, after_;
  int64_t recovery_target_ = 0;
};

class UpdateCmd : public engine::internal::ClusterCmd {
 public:
  UpdateCmd()
      : ClusterCmd(MongoDBEngine(), rc::Naming::kIdOrName),
        confs_({kMongod, kMongocfg, kMongos, kMongoinfra}),
        fields_(std::vector<Field>{
            {.flag = "description", .usage = "New description for the cluster."},
            {.flag = "labels",
             .type = ValueType::kStringMap,
             .usage = "A new set of cluster labels as key-value pairs. Existing set of labels will be completely "
                      "overwritten."},
            {.flag = "feature-compatibility-version",
             .usage = "When set, minimal DB version possible (can not be downgraded). Supported value: 3.6, 4.0, "
                      "4.2, 4.4, 5.0, 6.0",
             .path = "config_spec.feature_compatibility_version"},
            {.flag = "security-group-ids", .type = ValueType::kCommaList, .usage = kSecurityGroupsUsage},
            {.flag = "deletion-protection",
             .type = ValueType::kBool,
             .usage = "Deletion Protection inhibits deletion of the cluster."}}) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    arg_.BindFlags(fs);
    syncer_ = opwait::Syncer::Named(engine_.cluster.resource);
    syncer_.BindFlags(fs);
    window_ = std::make_shared<specs::MaintenanceWindowSpec>(std::string(kPackage) + "MaintenanceWindow");
    flags::KeyValueFlagSetVar(fs, window_, "maintenance-window", "Maintenance window settings");
    fields_.BindFlags(fs, Method("Update"));
    confs_.BindCommon(fs, Method("Update"));
    confs_.BindRoles(fs);
    mask_flags_ = flags::MaskFlagSet(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    for (const char* role : {kMongod, kMongocfg, kMongos, kMongoinfra}) confs_.Role(role)->DetectChanges(*fs_, false);
    const bool version_changed = fs_->Changed("mongodb-version");
    if (version_changed && confs_.AnyRoleChanged()) {
      return fendral::errors::New("can't update Mongo DB version and resources at the same time");
    }
    // What the values tell comes before the cluster is looked up and read
    // for its version: a version given, the window.
    if (version_changed) ORU_RETURN_IF_ERROR(SpecMember(confs_.version()).error());
    ORU_ASSIGN_OR_RETURN(std::unique_ptr<gp::Message> window, window_->UpdateWindow());
    ORU_RETURN_IF_ERROR(Start(ctx, deps, args));
    if (!version_changed) {
      ORU_ASSIGN_OR_RETURN(auto cluster, GetCluster(ctx));
      const gp::FieldDescriptor* config = cluster->GetDescriptor()->FindFieldByName("config");
      confs_.version() =
          cluster->GetReflection()->HasField(*cluster, config)
              ? sdk::reflectcall::GetStringField(cluster->GetReflection()->GetMessage(*cluster, config), "version")
              : "";
    }
    ORU_ASSIGN_OR_RETURN(std::string prefix, GetMongoConfigUpdateMaskPrefix(confs_.version()));
    Call call = NewCall("Update");
    gp::Message& request = call.request();
    ORU_ASSIGN_OR_RETURN(gp::FieldMask mask, mask_flags_.UpdateMaskFromFlags(MaskTable(prefix), request));
    rc::pieces::SetUpdateMask(request, mask);
    ORU_RETURN_IF_ERROR(fields_.Apply(request));
    ORU_RETURN_IF_ERROR(confs_.Build(request));
    if (window) {
      const gp::FieldDescriptor* f = request.GetDescriptor()->FindFieldByName("maintenance_window");
      request.GetReflection()->MutableMessage(&request, f)->CopyFrom(*window);
    }
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  std::vector<MethodUse> Uses() const override {
    MethodUse get{.method = Method("Get"), .request_fields = {kind_.id_field}, .reply_fields = {"config.version"}};
    MethodUse use{.method = Method("Update"), .request_fields = {kind_.id_field, "update_mask", "maintenance_window"}};
    for (const auto& p : fields_.Paths()) use.request_fields.push_back(p);
    for (const auto& p : confs_.Paths()) use.request_fields.push_back(p);
    use.typed_fields = fields_.Typed();
    for (const auto& t : confs_.Typed()) use.typed_fields.push_back(t);
    use.fills = confs_.Fills();
    for (const std::string& v : Versions()) {
      for (const auto& [flag, path] : MaskTable(GetMongoConfigUpdateMaskPrefix(v).value())) {
        use.mask.emplace_back(flag, path);
      }
    }
    return {get, use};
  }

 private:
  flags::MaskTable MaskTable(const std::string& prefix) const {
    flags::MaskTable table = confs_.MaskTable(prefix);
    for (const auto& [flag, path] : fields_.MaskTable()) table[flag] = path;
    table["maintenance-window"] = "maintenance_window";
    return table;
  }

  pkg::cmdline::FlagSet* fs_ = nullptr;
  ConfigSpecData confs_;
  rc::pieces::FieldValues fields_;
  opwait::Syncer syncer_;
  std::shared_ptr<specs::MaintenanceWindowSpec> window_;
  flags::MaskFlagSet mask_flags_;
};

// One --mongocfg, --mongos or --mongoinfra: the resources of that role, the
// last occurrence counting.
class RoleResourcesSpec : public flags::KeyValueCallback {
 public:
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override {
    bound_ = Resources();
    fs->StringVar(&bound_.preset, "resource-preset", bound_.preset,
                  "Resource preset for computational resources available to a mongo host (CPU, RAM etc.).");
    flags::ByteSizeVar(*fs, &bound_.disk_size, "disk-size", static_cast<uint64_t>(bound_.disk_size),
                       "Volume of the storage available to a mongo host.");
    fs->StringVar(&bound_.disk_type, "disk-type", bound_.disk_type, "Storage type for a mongo host.");
  }
  void FlagsParsed() override { parsed_ = bound_; }
  const std::optional<Resources>& parsed() const { return parsed_; }

 private:
  Resources bound_;
  std::optional<Resources> parsed_;
};

class EnableShardingCmd : public engine::internal::ClusterCmd {
 public:
  EnableShardingCmd() : ClusterCmd(MongoDBEngine(), rc::Naming::kFlagPair) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    arg_.BindFlags(fs);
    syncer_.BindFlags(fs);
    hosts_ = std::make_shared<hostspec::HostSpecs>(engine::internal::ElementType(Method("EnableSharding"), kHostSpecs),
                                                   MongoHostRows(true, false));
    hostspec::BindHostFlag(fs, hosts_, "Configurations for MongoDB hosts that should be added to the shard.");
    for (auto& [flag, usage, holder] : roles_) {
      holder = std::make_shared<RoleResourcesSpec>();
      flags::KeyValueFlagSetVar(fs, holder, flag, usage);
    }
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(Start(ctx, deps, args));
    ORU_RETURN_IF_ERROR(hosts_->Resolve(ctx, config_, *sdk_));
    Call call = NewCall("EnableSharding");
    gp::Message& request = call.request();
    AddAll(request, kHostSpecs, hosts_->hosts());
    for (const auto& [flag, usage, holder] : roles_) {
      if (!holder->parsed()) continue;
      const gp::FieldDescriptor* f = nullptr;
      gp::Message* parent = rc::pieces::ParentOf(request, flag + ".resources", &f);
      holder->parsed()->Fill(*parent->GetReflection()->MutableMessage(parent, f));
    }
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  std::vector<MethodUse> Uses() const override {
    MethodUse use{.method = Method("EnableSharding"), .request_fields = {kind_.id_field}};
    AddHostFields(use, MongoHostRows(true, false));
    for (const auto& [flag, usage, holder] : roles_) {
      for (const char* field : {"resource_preset_id", "disk_size", "disk_type_id"}) {
        use.request_fields.push_back(flag + ".resources." + field);
      }
    }
    return {use};
  }

 private:
  struct RoleFlag {
    std::string flag;
    std::string usage;
    std::shared_ptr<RoleResourcesSpec> holder;
  };
  std::vector<RoleFlag> roles_ = {{kMongocfg, "Configurations for Mongocfg hosts.", nullptr},
                                  {kMongos, "Configurations for Mongos hosts.", nullptr},
                                  {kMongoinfra, "Configurations for MongoInfra hosts.", nullptr}};
  opwait::EmptySyncerCmd syncer_;
  std::shared_ptr<hostspec::HostSpecs> hosts_;
};

}  // namespace

std::shared_ptr<framework::BindRunner> ClusterCreate() { return std::make_shared<CreateCmd>(); }
std::shared_ptr<framework::BindRunner> ClusterRestore() { return std::make_shared<RestoreCmd>(); }
std::shared_ptr<framework::BindRunner> ClusterUpdate() { return std::make_shared<UpdateCmd>(); }
std::shared_ptr<framework::BindRunner> ClusterEnableSharding() { return std::make_shared<EnableShardingCmd>(); }

}  // namespace cli::public_::mdb::mongodb
