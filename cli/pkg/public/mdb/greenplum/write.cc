// cluster create and restore.
#include <google/protobuf/descriptor.h>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/cmdcommon/labels.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/mdb/greenplum/greenplum_cmd.h"
#include "cli/pkg/public/mdb/internal/engine/cluster_cmd.h"
#include "cli/pkg/public/mdb/internal/specs/specs.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/public/vpc/descriptions.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/joined.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "sdk/pkg/grpcclient/invoker.h"

namespace cli::public_::mdb::greenplum {

namespace {

#define GP "zarvok.cloud.mdb.greenplum.v1."

using engine::internal::Call;

using cmdcommon::kLabelsUsage;
constexpr char kSecurityGroupsUsage[] = "A list of security groups for the Greenplum cluster.";
constexpr char kBackupWindowUsage[] = "Start time for the daily backup in UTC timezone. Format: HH:MM:SS";
constexpr char kDefaultPreset[] = "s2.nano";
constexpr int64_t kDefaultDisk = int64_t{10} << 30;
constexpr char kDefaultDiskType[] = "local-ssd";

std::vector<Field> Access() {
  return {{.flag = "viewloom-access", .type = ValueType::kBool, .usage = "Allow access for Viewloom.",
           .path = "config.access.view_loom"},
          {.flag = "websql-access", .type = ValueType::kBool, .usage = "Allow access for Rur ODI.",
           .path = "config.access.web_sql"},
          {.flag = "zedoradeduve-access", .type = ValueType::kBool, .usage = "Allow access for ZedoRadeduve.",
           .path = "config.access.data_transfer"}};
}

// create's rows before the subcluster specifications and after them.
std::vector<Field> CreateHosts() {
  return {{.flag = "master-host-count", .type = ValueType::kInteger, .usage = "Master host count. Values: 1, 2. Default is 2.", .def = "2"},
          {.flag = "segment-host-count", .type = ValueType::kInteger, .usage = "Segment host count. Default is 2.", .def = "2"},
          {.flag = "segment-in-host", .type = ValueType::kInteger, .usage = "Numbers of segments in host.", .def = "1"},
          {.flag = "user-name", .usage = "Cluster owner user name."},
          {.flag = "user-password", .usage = "Owner user password. Must be 8-128 characters long.", .secret = true}};
}

std::vector<Field> CreateRest() {
  return rc::Joined<Field>(
      {{{.flag = "labels", .type = ValueType::kStringMap, .usage = kLabelsUsage},
        {.flag = "host-group-ids",
         .type = ValueType::kCommaList,
         .usage = "A list of host groups for Greenplum cluster."},
        {.flag = "security-group-ids", .type = ValueType::kCommaList, .usage = kSecurityGroupsUsage},
        {.flag = "deletion-protection",
         .type = ValueType::kBool,
         .usage = "Deletion Protection inhibits deletion of the cluster."}},
       Access(),
       {{.flag = "greenplum-version",
         .usage = "Version of Greenplum used in the cluster. Values: 6.19",
         .path = "config.version",
         .def = "6.19"},
        {.flag = "zone-id", .usage = "ID of the availability zone where the host resides.", .path = "config.zone_id"},
        {.flag = "subnet-id",
         .usage = "ID of the subnet that the host should be created in.",
         .path = "config.subnet_id"},
        {.flag = "backup-window-start",
         .type = ValueType::kTimeOfDay,
         .usage = kBackupWindowUsage,
         .path = "config.backup_window_start"},
        {.flag = "backup-retain-period-days",
         .type = ValueType::kInt64Value,
         .usage = "Retention time in days of automated backups",
         .path = "config.backup_retain_period_days"},
        {.flag = "assign-public-ip",
         .type = ValueType::kBool,
         .usage = "Whether the host should get a public IP address.",
         .path = "config.assign_public_ip"}}});
}

std::vector<Field> RestoreHead() {
  return {{.flag = "backup-id", .usage = "ID of the backup to create a cluster from."},
          {.flag = "time", .type = ValueType::kTimestamp,
           .usage = "Timestamp in RFC3339 of the moment to which the Greenplum cluster should be restored."},
          {.flag = "name", .usage = "Cluster name."},
          {.flag = "description", .usage = "Cluster description."}};
}

std::vector<Field> Resources(const std::string& which, const std::string& preset) {
  const std::string on = " available on the " + which + " host.";
  return {{.flag = which + "-resource-preset", .usage = "ID of the preset for computational resources" + on,
           .path = which + "_resources.resource_preset_id", .def = preset},
          {.flag = which + "-disk-size", .type = ValueType::kGigabytes, .usage = "Volume of the storage" + on,
           .path = which + "_resources.disk_size", .def = std::to_string(kDefaultDisk)},
          {.flag = which + "-disk-type", .usage = "Type of the storage environment for the " + which + " host.",
           .path = which + "_resources.disk_type_id", .def = kDefaultDiskType}};
}

std::vector<Field> RestoreRest() {
  return rc::Joined<Field>(
      {Resources("master", kDefaultPreset),
       Resources("segment", "s2.small"),
       Access(),
       {{.flag = "backup-window-start",
         .type = ValueType::kTimeOfDay,
         .usage = kBackupWindowUsage,
         .path = "config.backup_window_start"},
        {.flag = "zone-id", .usage = "ID of the availability zone where the host resides.", .path = "config.zone_id"},
        {.flag = "subnet-id",
         .usage = "Name of the subnet. It must be specified if the selected availability zone includes two or "
                  "more subnets.",
         .path = "config.subnet_id"},
        {.flag = "assign-public-ip",
         .type = ValueType::kBool,
         .usage = "Flag to specify if a host requires a public IP address.",
         .path = "config.assign_public_ip"},
        {.flag = "labels", .type = ValueType::kStringMap, .usage = kLabelsUsage},
        {.flag = "folder-id", .usage = "Set the ID of the folder to use."},
        {.flag = "security-group-ids", .type = ValueType::kCommaList, .usage = kSecurityGroupsUsage},
        {.flag = "deletion-protection",
         .type = ValueType::kBool,
         .usage = "Deletion Protection inhibits deletion of the cluster."},
        {.flag = "host-group-ids",
         .type = ValueType::kCommaList,
         .usage = "A list of host groups to place VMs of cluster on."},
        {.flag = "segment-host-count", .type = ValueType::kInteger, .usage = "Number of segment hosts."},
        {.flag = "segment-in-host", .type = ValueType::kInteger, .usage = "Number of segments on host."},
        {.flag = "restore-only",
         .type = ValueType::kCommaList,
         .usage = "A list of databases and tables to restore."}}});
}

const std::vector<resourcecmd::Field>& SubclusterKeys() {
  static const auto* const kRows = new std::vector<resourcecmd::Field>{
      {.flag = "resource-id",
       .usage = "ID of the preset for computational resources available on the host.",
       .path = "resources.resource_preset_id"},
      {.flag = "disk-size",
       .type = ValueType::kGigabytes,
       .usage = "Volume of the storage available on the host.",
       .path = "resources.disk_size"},
      {.flag = "disk-type",
       .usage = "Type of the storage environment for the host.",
       .path = "resources.disk_type_id"}};
  return *kRows;
}

// create's --master-config or --segment-config: the keys of its last use,
// the defaults without one.
class Subcluster {
 public:
  Subcluster(std::string which, std::string type) : which_(std::move(which)), type_(std::move(type)) {}
  void BindFlags(pkg::cmdline::FlagSet& fs) {
    spec_ = std::make_shared<specs::ObjectSpec>(GP + type_, SubclusterKeys(), which_ + "_config.");
    flags::KeyValueFlagSetVar(fs, spec_, which_ + "-config", "Descriptions of " + which_ + " config for Greenplum cluster.");
  }
  void Apply(gp::Message& request) const {
    const gp::FieldDescriptor* f = request.GetDescriptor()->FindFieldByName(which_ + "_config");
    gp::Message* spec = request.GetReflection()->MutableMessage(&request, f);
    if (spec_->parsed() != nullptr) {
      spec->CopyFrom(*spec_->parsed());
      spec->GetReflection()->MutableMessage(spec, spec->GetDescriptor()->FindFieldByName("resources"));
      return;
    }
    rc::pieces::SetString(*spec, "resources.resource_preset_id", kDefaultPreset);
    rc::pieces::SetInt64(*spec, "resources.disk_size", kDefaultDisk);
    rc::pieces::SetString(*spec, "resources.disk_type_id", kDefaultDiskType);
  }
  std::vector<std::string> Paths() const {
    std::vector<std::string> out;
    for (const auto& row : SubclusterKeys()) out.push_back(which_ + "_config." + specs::FieldOf(row));
    return out;
  }

 private:
  std::string which_, type_;
  std::shared_ptr<specs::ObjectSpec> spec_;
};

class ClusterCreateCmd : public framework::BindRunner, public rc::Described {
 public:
  explicit ClusterCreateCmd(bool restore)
      : restore_(restore),
        head_(restore ? RestoreHead() : std::vector<Field>{{.flag = "description", .usage = "Cluster description."}}),
        hosts_(restore ? std::vector<Field>{} : CreateHosts()),
        rest_(restore ? RestoreRest() : CreateRest()),
        network_({rc::Reference{.description = &vpc::NetworkDescription(), .path = "network_id"}}),
        master_("master", "MasterSubclusterConfigSpec"),
        segment_("segment", "SegmentSubclusterConfigSpec") {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    if (!restore_) name_.BindFlags(fs, "Cluster name.");
    head_.BindFlags(fs, Method());
    environment_.BindFlags(fs, "Cluster environment. Values: production, prestable.");
    network_.BindFlags(fs);
    hosts_.BindFlags(fs, Method());
    if (!restore_) {
      master_.BindFlags(fs);
      segment_.BindFlags(fs);
    }
    rest_.BindFlags(fs, Method());
    if (!restore_) {
      window_ = std::make_shared<specs::MaintenanceWindowSpec>(GP "MaintenanceWindow", true);
      flags::KeyValueFlagSetVar(fs, window_, "maintenance-window", "Maintenance window settings");
    }
    syncer_ = opwait::Syncer::Named(GP "Cluster");
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(rc::pieces::Start(ctx, deps, sdk_, config_));
    auto resolvers = network_.Resolvers(config_);
    ORU_RETURN_IF_ERROR(resolver::Refusals(resolvers));
    // The request is filled from the values before the network is looked
    // up, its id last.
    Call call(Method());
    gp::Message& request = call.request();
    ORU_RETURN_IF_ERROR(environment_.Apply(request));
    if (!restore_) {
      ORU_RETURN_IF_ERROR(name_.Parse(args));
      ORU_ASSIGN_OR_RETURN(std::unique_ptr<gp::Message> window, window_->Window());
      if (window) {
        request.GetReflection()
            ->MutableMessage(&request, request.GetDescriptor()->FindFieldByName("maintenance_window"))
            ->CopyFrom(*window);
      }
      rc::pieces::SetString(request, "name", name_.Value());
      rc::pieces::SetString(request, "folder_id", config_.FolderID);
      master_.Apply(request);
      segment_.Apply(request);
    }
    for (const auto* rows : {&head_, &hosts_, &rest_}) ORU_RETURN_IF_ERROR(rows->Apply(request));
    const gp::FieldDescriptor* unused = nullptr;
    rc::pieces::ParentOf(request, "config.access.view_loom", &unused);
    if (!restore_) {
      const gp::Reflection* r = request.GetReflection();
      if (r->GetString(request, request.GetDescriptor()->FindFieldByName("user_name")).empty()) {
        return framework::clierrors::New("--user-name is required and must be non empty string.");
      }
      if (r->GetString(request, request.GetDescriptor()->FindFieldByName("user_password")).empty()) {
        return framework::clierrors::New("--user-password is required and must be non empty string.");
      }
    }
    ORU_RETURN_IF_ERROR(sdk::grpcclient::CheckRequest(request));
    ORU_RETURN_IF_ERROR(rc::pieces::ResolveAll(ctx, *sdk_, resolvers));
    network_.Apply(request);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  std::vector<MethodUse> Uses() const override {
    MethodUse use{.method = Method(), .request_fields = {"environment", "network_id", "config.access"}};
    if (!restore_) {
      for (const char* f : {"name", "folder_id", "maintenance_window", "user_name", "user_password"}) {
        use.request_fields.push_back(f);
      }
      for (const auto* s : {&master_, &segment_}) {
        for (const auto& p : s->Paths()) use.request_fields.push_back(p);
      }
    }
    for (const auto* rows : {&head_, &hosts_, &rest_}) {
      for (const auto& p : rows->Paths()) use.request_fields.push_back(p);
      for (const auto& t : rows->Typed()) use.typed_fields.push_back(t);
    }
    return {use};
  }

 private:
  std::string Method() const { return std::string(GP "ClusterService.") + (restore_ ? "Restore" : "Create"); }

  bool restore_;
  argname::ArgName name_;
  rc::pieces::FieldValues head_, hosts_, rest_;
  rc::pieces::ReferenceValues network_;
  engine::EnvironmentFlag environment_;
  Subcluster master_, segment_;
  std::shared_ptr<specs::MaintenanceWindowSpec> window_;
  opwait::Syncer syncer_;
  sdk::SDK* sdk_ = nullptr;
  config::Config config_;
};

#undef GP

}  // namespace

std::shared_ptr<framework::BindRunner> ClusterCreate(bool restore) {
  return std::make_shared<ClusterCreateCmd>(restore);
}

}  // namespace cli::public_::mdb::greenplum
