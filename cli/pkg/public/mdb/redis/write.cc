// cluster create, restore, update and update-config.
#include <google/protobuf/descriptor.h>

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/cmdcommon/labels.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/mdb/internal/dynamicconfig/dynamicconfig.h"
#include "cli/pkg/public/mdb/internal/engine/cluster_cmd.h"
#include "cli/pkg/public/mdb/internal/specs/specs.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/public/mdb/redis/redis_cmd.h"
#include "cli/pkg/public/vpc/descriptions.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "pkg/protoregistry/registry.h"
#include "pkg/strutil/case.h"
#include "pkg/strutil/numbers.h"
#include "pkg/strutil/quoting_error.h"
#include "sdk/pkg/grpcclient/invoker.h"

namespace cli::public_::mdb::redis {

namespace {

// A macro and not a constant, because adjacent string literals join at compile time: RD "HostSpec"
// becomes one literal, which a char array variable could not give. It ends in a dot, so what
// follows must not start with one.
#define RD "zarvok.cloud.mdb.redis.v1."

using engine::internal::Call;

constexpr char kSettings[] = RD "config.RedisConfig";
// Type name of one limit message. BufferLimit builds it from the keys of a create or restore flag,
// ParseLimit from the three-number text of update-config.
constexpr char kLimit[] = RD "config.RedisConfig.ClientOutputBufferLimit";
// Path of the Redis settings inside a request. It serves both to place values and to prefix update
// mask paths, so the two stay in step.
constexpr char kRedis[] = "config_spec.redis";
// This name and the next serve both as field names of the settings message and as keys looked up
// in the --set pairs, so they must match the proto fields exactly.
constexpr char kNormal[] = "client_output_buffer_limit_normal";
constexpr char kPubsub[] = "client_output_buffer_limit_pubsub";
using cmdcommon::kLabelsUsage;
constexpr char kSecurityGroupsUsage[] = "A list of security groups for the Redis cluster.";
constexpr char kDeletionProtectionUsage[] = "Deletion Protection inhibits deletion of the cluster.";
constexpr char kPersistenceUsage[] = "Persistence mode for Redis cluster (ON or OFF).";
constexpr char kAnnounceUsage[] = "Enable announce hostnames for Redis cluster.";
constexpr char kBackupWindowUsage[] = "Start time for the daily backup in UTC timezone. Format: HH:MM:SS";
constexpr char kPersistencePage[] = "https://redis.io/docs/management/persistence/";

// The two literals join before the addition, so "Update" gives
// zarvok.cloud.mdb.redis.v1.ClusterService.Update. Flag binding, Run and Uses all take the name
// from here.
std::string Method(const std::string& method) { return RD "ClusterService." + method; }

// The Redis settings flags of create and restore, before the two limits.
std::vector<Field> SettingsRows() {
  // With the dot added, "timeout" lands at config_spec.redis.timeout. The version row does not use
  // this prefix, since its field sits one level up, in config_spec.
  const std::string r = std::string(kRedis) + ".";
  return {
      {.flag = "redis-version",
       .usage = "Version of Redis used in the cluster. Values: 6.2, 7.0",
       .path = "config_spec.version",
       .def = "6.2"},
      {.flag = "password", .usage = "Authentication password.", .path = r + "password", .secret = true},
      {.flag = "max-memory-policy",
       .type = ValueType::kEnum,
       .usage = "Redis maxmemory setting.",
       .path = r + "maxmemory_policy"},
      {.flag = "timeout",
       .type = ValueType::kInt64Value,
       .usage = "Time seconds that Redis keeps the connection open while the client is idle.",
       .path = r + "timeout"},
      {.flag = "notify-keyspace-events", .usage = "Redis events to notify about.", .path = r + "notify_keyspace_events"},
      {.flag = "slowlog-max-len",
       .type = ValueType::kInt64Value,
       .usage = "Maximum length of slow operations log.",
       .path = r + "slowlog_max_len"},
      {.flag = "slowlog-log-slower-than",
       .type = ValueType::kInt64Value,
       .usage = "Threshold in milliseconds to log slow operations.",
       .path = r + "slowlog_log_slower_than"},
      {.flag = "databases", .type = ValueType::kInt64Value, .usage = "Number of Redis databases.", .path = r + "databases"},
      {.flag = "maxmemory-percent",
       .type = ValueType::kInt64Value,
       .usage = "Redis maxmemory usage in percent. Values: 1-75",
       .path = r + "maxmemory_percent"},
  };
}

// The host resources, the backup window and the access switch, after the limits.
std::vector<Field> ResourceRows() {
  // These rows fill parts of config_spec outside the Redis settings. The preset and the disk size
  // carry defaults, so a new cluster needs neither flag; 17179869184 is 16 * 1024^3.
  return {
      {.flag = "resource-preset",
       .usage = "ID of the preset for computational resources available to a host (CPU, memory etc.).",
       .path = "config_spec.resources.resource_preset_id",
       .def = "hm1.nano"},
      {.flag = "disk-size",
       .type = ValueType::kGigabytes,
       .usage = "Volume of the storage available to a host.",
       .path = "config_spec.resources.disk_size",
       .def = "17179869184"},
      {.flag = "disk-type-id", .usage = "Disk type id (e.g., network-ssd).", .path = "config_spec.resources.disk_type_id"},
      {.flag = "backup-window-start",
       .type = ValueType::kTimeOfDay,
       .usage = kBackupWindowUsage,
       .path = "config_spec.backup_window_start"},
      {.flag = "viewloom-access",
       .type = ValueType::kBool,
       .usage = "Allow access for Viewloom",
       .path = "config_spec.access.view_loom"},
  };
}

// One client output buffer limit (`hard`, `soft`, `secs`); a later use of
// the flag changes only the keys it names.
class BufferLimit : public flags::KeyValueCallback {
 public:
  // The kind goes into the usage texts and nowhere else: "normal" gives "Redis client output
  // buffer limit normal hard limit." Which request field the limit ends up in is decided by
  // ClusterCreateCmd::Run.
  explicit BufferLimit(const std::string& kind) {
    const std::string of = "Redis client output buffer limit " + kind;
    // The short keys map to the longer field names of the limit message, so `secs` writes
    // soft_seconds.
    rows_ = {{.flag = "hard",
              .type = ValueType::kInt64Value,
              .usage = of + " hard limit.",
              .path = "hard_limit",
              .any_base = true},
             {.flag = "soft",
              .type = ValueType::kInt64Value,
              .usage = of + " soft limit.",
              .path = "soft_limit",
              .any_base = true},
             {.flag = "secs",
              .type = ValueType::kInt64Value,
              .usage = of + " soft seconds.",
              .path = "soft_seconds",
              .any_base = true}};
  }
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override {
    // Created on the first call and then kept. A fresh message per call would lose earlier keys:
    // hard 100 and soft 50, followed by soft 60, must end as hard 100 and soft 60.
    if (!limit_) limit_.reset(pkg::protoregistry::Prototype(kLimit)->New());
    specs::Bind(*fs, *limit_, rows_);
  }
  void FlagsParsed() override {}
  // Dereferences limit_, which is null until BindFlags has run, so read it after binding.
  const gp::Message& limit() const { return *limit_; }

 private:
  std::vector<resourcecmd::Field> rows_;
  std::unique_ptr<gp::Message> limit_;
};

// Replaces the whole message at a dotted path. ParentOf yields the message that holds the last
// path segment and sets f to that segment's field, which must be a single message field. The value
// is copied, so the caller keeps its own.
void SetMessage(gp::Message& request, const std::string& path, const gp::Message& value) {
  const gp::FieldDescriptor* f = nullptr;
  gp::Message* parent = rc::pieces::ParentOf(request, path, &f);
  parent->GetReflection()->MutableMessage(parent, f)->CopyFrom(value);
}

// Makes the message at the path present without changing what is in it. Protobuf tells an empty
// message that is set from one that is not, and asking for the mutable message is enough to set
// it.
void Touch(gp::Message& request, const std::string& path) {
  const gp::FieldDescriptor* f = nullptr;
  gp::Message* parent = rc::pieces::ParentOf(request, path, &f);
  parent->GetReflection()->MutableMessage(parent, f);
}

// ON or OFF in any case.
Error SetPersistence(gp::Message& request, const std::string& text) {
  // Upper-casing lets "off" and "Off" match the enum name OFF. The error below quotes the text as
  // it was typed.
  std::string name = pkg::strutil::ToUpper(text);
  const gp::FieldDescriptor* f = request.GetDescriptor()->FindFieldByName("persistence_mode");
  // The enum's descriptor decides which names exist. No enum value has an empty name, so an empty
  // text ends in the error; ClusterUpdateCmd therefore calls this only when a mode was given.
  const gp::EnumValueDescriptor* v = f->enum_type()->FindValueByName(name);
  if (v == nullptr) return framework::clierrors::Newf("unknown cluster persistence mode: '{}'", text);
  request.GetReflection()->SetEnum(&request, f, v);
  return nullptr;
}

// The first list is taken by value, so the caller's list changes only if the result is assigned
// back to it. Order is kept and duplicates are not removed.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Serves both create and restore, with restore_ choosing the RPC, the flags and the request
// fields. Create takes the cluster name as an argument and the folder from the configuration;
// restore takes both as flags, next to the backup id. The constructor sets up the flag tables,
// BindFlags registers them, Run fills and sends the request, and Uses lists the fields that Run
// can fill. A field added to Run outside the tables has to be added to Uses by hand.
class ClusterCreateCmd : public framework::BindRunner, public rc::Described {
 public:
  explicit ClusterCreateCmd(bool restore)
      : restore_(restore),
        head_(restore ? std::vector<Field>{{.flag = "backup-id", .usage = "ID of the backup to create a cluster from."},
                                           {.flag = "name", .usage = "Cluster name."},
                                           {.flag = "description", .usage = "Cluster description."}}
                      : std::vector<Field>{{.flag = "description", .usage = "Cluster description."}}),
        settings_(SettingsRows()),
        resources_(ResourceRows()),
        labels_(Labels(restore)),
        tail_({{.flag = "announce-hostnames", .type = ValueType::kBool, .usage = kAnnounceUsage},
               {.flag = "security-group-ids", .type = ValueType::kCommaList, .usage = kSecurityGroupsUsage}}),
        protection_(restore ? std::vector<Field>{}
                            : std::vector<Field>{{.flag = "deletion-protection",
                                                  .type = ValueType::kBool,
                                                  .usage = kDeletionProtectionUsage}}),
        network_({rc::Reference{.description = &vpc::NetworkDescription(), .path = "network_id"}}) {}

  // Must run before Run: hosts_, normal_, pubsub_ and syncer_ get their working values here, and
  // Run uses them without checking.
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    const std::string method = Method(restore_ ? "Restore" : "Create");
    if (!restore_) name_.BindFlags(fs, "Cluster name.");
    head_.BindFlags(fs, method);
    environment_.BindFlags(fs, "Cluster environment. Values: production, prestable.");
    network_.BindFlags(fs);
    // Uses passes the same argument to HostRows, so the host fields it lists match the keys
    // accepted here.
    hosts_ = std::make_shared<hostspec::HostSpecs>(RD "HostSpec", HostRows(!restore_));
    hostspec::BindHostFlag(fs, hosts_, RedisEngine().write.host_usage);
    settings_.BindFlags(fs, method);
    // Each limit flag has its own BufferLimit and so its own message; keys given for normal never
    // reach pubsub.
    normal_ = std::make_shared<BufferLimit>("normal");
    flags::KeyValueFlagSetVar(fs, normal_, "client-output-buffer-limit-normal",
                              "Redis client output buffer limit normal limits.");
    pubsub_ = std::make_shared<BufferLimit>("pubsub");
    flags::KeyValueFlagSetVar(fs, pubsub_, "client-output-buffer-limit-pubsub",
                              "Redis client output buffer limit pubsub limits.");
    resources_.BindFlags(fs, method);
    labels_.BindFlags(fs, method);
    // The default is ON, so without the flag Run still sets a persistence mode. The update command
    // defaults to empty instead, meaning no change.
    fs.String(&persistence_, "persistence-mode", "", "ON", kPersistenceUsage);
    tail_.BindFlags(fs, method);
    protection_.BindFlags(fs, method);
    syncer_ = opwait::Syncer::Named(RedisEngine().cluster.resource);
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    // Has to come first, as it supplies sdk_ and config_: the resolvers and the folder id need the
    // configuration, the lookups and the send need the SDK.
    ORU_RETURN_IF_ERROR(rc::pieces::Start(ctx, deps, sdk_, config_));
    auto resolvers = network_.Resolvers(config_);
    // Ends the command before any of the request is filled if a network reference is refused.
    ORU_RETURN_IF_ERROR(resolver::Refusals(resolvers));
    // The request is filled from the values before the network and the
    // subnets are looked up, their ids last.
    Call call(Method(restore_ ? "Restore" : "Create"));
    gp::Message& request = call.request();
    ORU_RETURN_IF_ERROR(environment_.Apply(request));
    // On restore these two fields are filled by the "name" row of head_ and the "folder-id" row of
    // labels_ in the loop below.
    if (!restore_) {
      // The argument has to be parsed before Value() is read on the next line.
      ORU_RETURN_IF_ERROR(name_.Parse(args));
      rc::pieces::SetString(request, "name", name_.Value());
      rc::pieces::SetString(request, "folder_id", config_.FolderID);
    }
    // protection_ is an empty table on restore, so the loop needs no special case. The first table
    // that fails ends the command, with nothing sent.
    for (const auto* rows : {&head_, &settings_, &resources_, &labels_, &tail_, &protection_}) {
      ORU_RETURN_IF_ERROR(rows->Apply(request));
    }
    // The settings always carry both limits, the spec its access switches.
    SetMessage(request, std::string(kRedis) + "." + kNormal, normal_->limit());
    // A limit for which no key was given is copied as an empty message and still counts as present
    // in the request.
    SetMessage(request, std::string(kRedis) + "." + kPubsub, pubsub_->limit());
    // Coming after the tables does no harm: a view_loom value already written by --viewloom-access
    // stays as it is.
    Touch(request, "config_spec.access");
    ORU_RETURN_IF_ERROR(SetPersistence(request, persistence_));
    // Runs before the lookups, so a request refused here costs no resolving. The network id and
    // the host specs are not in the request yet and are not covered by this check.
    ORU_RETURN_IF_ERROR(sdk::grpcclient::CheckRequest(request));
    // The resolvers came from network_, so they must have run before network_.Apply can write the
    // id that was found.
    ORU_RETURN_IF_ERROR(rc::pieces::ResolveAll(ctx, *sdk_, resolvers));
    ORU_RETURN_IF_ERROR(hosts_->Resolve(ctx, config_, *sdk_));
    network_.Apply(request);
    const gp::FieldDescriptor* specs = request.GetDescriptor()->FindFieldByName("host_specs");
    // host_specs is a repeated field: one element is appended per host, in the order hosts() gives
    // them, and with no hosts the list stays empty. The hosts must be resolved first, since their
    // messages are copied as they stand at this point.
    for (const auto& host : hosts_->hosts()) request.GetReflection()->AddMessage(&request, specs)->CopyFrom(*host);
    auto waiter = syncer_.Sync(ctx, deps);
    // Create and restore start a long-running operation, so the reply is handed to the waiter and
    // not returned directly.
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  // Names the method and the request fields without sending anything. The literal list covers what
  // Run sets outside the flag tables; the tables report their own paths.
  std::vector<MethodUse> Uses() const override {
    MethodUse use{.method = Method(restore_ ? "Restore" : "Create"),
                  .request_fields = {"environment", "network_id", "host_specs", "persistence_mode",
                                     std::string(kRedis) + "." + kNormal, std::string(kRedis) + "." + kPubsub,
                                     "config_spec.access"}};
    // Added for create alone. On restore both come from flag rows, so the loop below picks them up
    // through Paths().
    if (!restore_) use.request_fields = Concat(use.request_fields, {"name", "folder_id"});
    // The brackets mark fields of the list's elements: a host field x is reported as
    // host_specs[].x.
    for (const auto& f : hostspec::Fields(HostRows(!restore_))) use.request_fields.push_back("host_specs[]." + f);
    for (const auto* rows : {&head_, &settings_, &resources_, &labels_, &tail_, &protection_}) {
      use.request_fields = Concat(use.request_fields, rows->Paths());
      for (const auto& t : rows->Typed()) use.typed_fields.push_back(t);
    }
    return {use};
  }

 private:
  // Static because it runs in the constructor's initializer list, where it must not depend on
  // members that are not built yet; it gets the restore choice as an argument.
  static std::vector<Field> Labels(bool restore) {
    std::vector<Field> rows = {{.flag = "labels", .type = ValueType::kStringMap, .usage = kLabelsUsage}};
    // Each form gets one row of its own: restore may name a target folder, while sharding can be
    // chosen on create.
    if (restore) {
      rows.push_back({.flag = "folder-id", .usage = "ID of folder where restored cluster will be created."});
    } else {
      rows.push_back({.flag = "sharded", .type = ValueType::kBool, .usage = "Enables sharding for Redis cluster."});
    }
    // Sent only when given.
    rows.push_back({.flag = "enable-tls",
                    .type = ValueType::kBoolValue,
                    .usage = "Enables tls for Redis cluster.",
                    .path = "tls_enabled"});
    return rows;
  }

  bool restore_;
  // Bound and parsed for create only; restore never reads it.
  argname::ArgName name_;
  rc::pieces::FieldValues head_, settings_, resources_, labels_, tail_, protection_;
  rc::pieces::ReferenceValues network_;
  engine::EnvironmentFlag environment_;
  // Held as typed; SetPersistence checks it during Run, not while the flags are parsed.
  std::string persistence_;
  std::shared_ptr<hostspec::HostSpecs> hosts_;
  std::shared_ptr<BufferLimit> normal_, pubsub_;
  opwait::Syncer syncer_;
  // Null until Run has called Start. This class does not delete it.
  sdk::SDK* sdk_ = nullptr;
  config::Config config_;
};

// Changes the parts of a cluster that the user named. The flags given on the command line become
// an update mask, and the request carries that mask along with the values. MaskTable links each
// flag to its request path, so a flag that changes a field needs an entry there as well as a value
// in the request.
class ClusterUpdateCmd : public engine::internal::ClusterCmd {
 public:
  // Unlike the create tables, these rows have no defaults; a default here would put a value in the
  // request that nobody asked for. The new name is a flag called new-name because the argument
  // already names the cluster to change.
  ClusterUpdateCmd()
      : ClusterCmd(RedisEngine(), rc::Naming::kIdOrName),
        head_({{.flag = "new-name", .usage = "New name for the cluster", .path = "name"},
               {.flag = "description", .usage = "Cluster description."},
               {.flag = "labels", .type = ValueType::kStringMap, .usage = kLabelsUsage},
               {.flag = "security-group-ids", .type = ValueType::kCommaList, .usage = kSecurityGroupsUsage},
               {.flag = "deletion-protection", .type = ValueType::kBool, .usage = kDeletionProtectionUsage}}),
        config_rows_({{.flag = "announce-hostnames", .type = ValueType::kBool, .usage = kAnnounceUsage},
                      {.flag = "redis-version", .usage = "Version of Redis used in the cluster", .path = "config_spec.version"},
                      {.flag = "resource-preset",
                       .usage = "ID of the preset for computational resources available to a Redis host",
                       .path = "config_spec.resources.resource_preset_id"},
                      {.flag = "disk-size",
                       .type = ValueType::kGigabytes,
                       .usage = "Volume of the storage available to a Redis host",
                       .path = "config_spec.resources.disk_size"},
                      {.flag = "backup-window-start",
                       .type = ValueType::kTimeOfDay,
                       .usage = kBackupWindowUsage,
                       .path = "config_spec.backup_window_start"},
                      {.flag = "viewloom-access",
                       .type = ValueType::kBool,
                       .usage = "Allow access for Viewloom",
                       .path = "config_spec.access.view_loom"}}) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    arg_.BindFlags(fs);
    syncer_ = opwait::Syncer::Named(engine_.cluster.resource);
    syncer_.BindFlags(fs);
    head_.BindFlags(fs, Method("Update"));
    // Empty by default, which Run reads as leaving the persistence mode alone.
    fs.String(&persistence_, "persistence-mode", "", "", kPersistenceUsage);
    // Has no entry in MaskTable, since it steers the check in Run and matches no field of the
    // request.
    fs.Bool(&force_, "force", "", false, "Override persistence turning OFF.");
    config_rows_.BindFlags(fs, Method("Update"));
    window_ = std::make_shared<specs::MaintenanceWindowSpec>(engine_.write.maintenance_window_type);
    flags::KeyValueFlagSetVar(fs, window_, "maintenance-window", "Maintenance window settings");
    // Kept for Run, which builds the update mask from it and also asks it whether --force was
    // given as false.
    mask_flags_ = flags::MaskFlagSet(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    // The request's descriptor is enough to build the mask, so a mask error ends the command
    // before Begin is called.
    const gp::Descriptor* request_type = rc::pieces::MethodOrDie(Method("Update"))->input_type();
    ORU_ASSIGN_OR_RETURN(gp::FieldMask mask, mask_flags_.UpdateMaskFromFlags(MaskTable(), request_type));
    ORU_RETURN_IF_ERROR(Begin(ctx, deps, args));
    // The request is filled from the values before the cluster is looked up.
    Call call(Method("Update"));
    gp::Message& request = call.request();
    rc::pieces::SetUpdateMask(request, mask);
    // Values and mask are built separately: the tables write the values, while the mask set above
    // tells the server which paths to take from them.
    ORU_RETURN_IF_ERROR(head_.Apply(request));
    ORU_RETURN_IF_ERROR(config_rows_.Apply(request));
    // A spec is always sent; the mask says what of it counts.
    Touch(request, "config_spec.access");
    ORU_ASSIGN_OR_RETURN(std::unique_ptr<gp::Message> window, window_->UpdateWindow());
    // Without a window UpdateWindow yields a null pointer, and the field stays unset.
    if (window) SetMessage(request, "maintenance_window", *window);
    // Upper-cased before the comparison, so "off" meets the same check as "OFF". SetPersistence
    // folds case the same way, so no spelling it accepts as OFF gets past the check.
    std::string mode = pkg::strutil::ToUpper(persistence_);
    // --force given as false keeps the check: it is no override.
    if (mode == "OFF" && !force_) {
      // Returned before the cluster is resolved or anything is sent, so refusing leaves the
      // cluster as it was.
      return framework::clierrors::Newf(
          "Turning off persistence is a dangerous action that can lead to full data loss. For reference, see {} (you "
          "are going to set RDB = off, AOF = off). You may call this command with '--force' flag to override this "
          "check, if you are sure that is necessary and safe.{}",
          kPersistencePage,
          flags::GivenFalse(mask_flags_.flags(), "force") ? " '--force' was given as false, which keeps the check."
                                                          : "");
    }
    // With no mode given the call is skipped, because SetPersistence would reject the empty text
    // as an unknown mode.
    if (!mode.empty()) ORU_RETURN_IF_ERROR(SetPersistence(request, persistence_));
    // Writes the cluster into the request last, so mistakes in the flags are reported before this
    // lookup.
    ORU_RETURN_IF_ERROR(ResolveClusterInto(ctx, request));
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  std::vector<MethodUse> Uses() const override {
    MethodUse use{.method = Method("Update"),
                  .request_fields = {kind_.id_field, "update_mask", "maintenance_window", "persistence_mode",
                                     "config_spec.access"}};
    use.request_fields = Concat(Concat(use.request_fields, head_.Paths()), config_rows_.Paths());
    use.typed_fields = head_.Typed();
    for (const auto& t : config_rows_.Typed()) use.typed_fields.push_back(t);
    // Reads the same table that Run builds its mask from, so the reported pairs cannot drift from
    // the ones in use.
    for (const auto& [flag, path] : MaskTable()) use.mask.emplace_back(flag, path);
    return {use};
  }

 private:
  // Gives flag name to request path, for example new-name to name and disk-size to
  // config_spec.resources.disk_size. The result is keyed by flag, so a flag found in both tables
  // would keep the path of the later one.
  flags::MaskTable MaskTable() const {
    flags::MaskTable out;
    for (const auto* rows : {&head_, &config_rows_}) {
      for (const auto& [flag, path] : rows->MaskTable()) out[flag] = path;
    }
    // This flag and the next are bound outside the two tables, so their paths are added by hand.
    // Without them the values would be sent but the mask would not name them.
    out["persistence-mode"] = "persistence_mode";
    out["maintenance-window"] = "maintenance_window";
    return out;
  }

  rc::pieces::FieldValues head_, config_rows_;
  std::string persistence_;
  bool force_ = false;
  opwait::Syncer syncer_;
  // Shared with the flag registered in BindFlags, which fills it during parsing; Run then reads
  // the result.
  std::shared_ptr<specs::MaintenanceWindowSpec> window_;
  flags::MaskFlagSet mask_flags_;
};

// A fmt format string: the single {} takes the documentation base URL. Any literal brace added to
// this text has to be doubled, or formatting would read it as a placeholder.
constexpr char kSetHelp[] =
    "    maxmemory_policy\n"
    "        The policy that evicts keys when a dataset reaches the memory available to the host; the limit\n"
    "        depends on the host class ({}/managed-redis/concepts/host-classes).\n"
    "        The policies: https://redis.io/docs/reference/eviction/\n"
    "        \n"
    "    timeout\n"
    "        Time that Redis keeps the connection open while the client is idle; without a new command\n"
    "        in that time the connection is closed.\n"
    "        \n"
    "    password\n"
    "        The authentication password.\n"
    "        \n"
    "    databases\n"
    "        Number of database buckets on a single redis-server process.\n"
    "        \n"
    "    slowlog_log_slower_than\n"
    "        Threshold for logging slow requests to the server, in microseconds: only slower ones are logged.\n"
    "        \n"
    "    slowlog_max_len\n"
    "        Maximum number of slow requests to log.\n"
    "        \n"
    "    notify_keyspace_events\n"
    "        String setting for publish/subscribe notifications, a subset of KEg$lshzxeAtm.\n"
    "        \n"
    "    client_output_buffer_limit_pubsub.hard_limit\n"
    "        Total limit in bytes.\n"
    "        \n"
    "    client_output_buffer_limit_pubsub.soft_limit\n"
    "        Limit in bytes during a certain time period.\n"
    "        \n"
    "    client_output_buffer_limit_pubsub.soft_seconds\n"
    "        Seconds for the soft limit.\n"
    "        \n"
    "    client_output_buffer_limit_normal.hard_limit\n"
    "        Total limit in bytes.\n"
    "        \n"
    "    client_output_buffer_limit_normal.soft_limit\n"
    "        Limit in bytes during a certain time period.\n"
    "        \n"
    "    client_output_buffer_limit_normal.soft_seconds\n"
    "        Seconds for the soft limit.\n"
    "        \n"
    "    maxmemory_percent\n"
    "        Redis maxmemory percent.\n"
    "        \n";

// "hard soft seconds", three numbers parted by single spaces.
Result<std::unique_ptr<gp::Message>> ParseLimit(const std::string& text) {
  // Holds the numbers in typed order: "100 50 60" gives 100, 50 and 60, which become the hard
  // limit, the soft limit and the soft seconds.
  std::vector<int64_t> numbers;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(' ', start);
    // For the last piece end is npos, so the count is a huge number that substr cuts to the rest
    // of the text. Two spaces in a row produce an empty piece, which is passed to ParseInt like
    // any other.
    ORU_ASSIGN_OR_RETURN(int64_t n, pkg::strutil::ParseInt(text.substr(start, end - start), 10, 64));
    numbers.push_back(n);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // Counted after the parsing, so "1 x" fails on the x and not on the count, while "10 20" gets
  // here and is shown as [10 20].
  if (numbers.size() != 3) {
    // Rebuilt from the parsed numbers, so the message shows values and not the original spelling.
    std::string shown;
    for (int64_t n : numbers) shown += (shown.empty() ? "" : " ") + std::to_string(n);
    return pkg::strutil::QuotingErrorf(
        "a client output buffer limit takes three numbers (hard limit, soft limit, soft seconds), not [{}]",
        pkg::strutil::Input(shown));
  }
  // New() hands over a message the caller must delete, so it goes straight into a unique_ptr.
  std::unique_ptr<gp::Message> limit(pkg::protoregistry::Prototype(kLimit)->New());
  // The order here is the order of the numbers in the text; swapping two names would silently swap
  // their values.
  const char* fields[] = {"hard_limit", "soft_limit", "soft_seconds"};
  for (size_t i = 0; i < 3; ++i) {
    // Each number sits in a wrapper message with a `value` field. Creating the wrapper makes it
    // present, so a 0 is sent as an explicit zero and not as a missing number.
    gp::Message* w = limit->GetReflection()->MutableMessage(limit.get(), limit->GetDescriptor()->FindFieldByName(fields[i]));
    w->GetReflection()->SetInt64(w, w->GetDescriptor()->FindFieldByName("value"), numbers[i]);
  }
  return limit;
}

// Changes Redis settings given as --set pairs. Run splits the two whole-limit keys from the other
// pairs, builds one settings message and a matching mask, and only then turns to the cluster.
class ClusterUpdateConfigCmd : public engine::internal::ClusterCmd {
 public:
  ClusterUpdateConfigCmd() : ClusterCmd(RedisEngine(), rc::Naming::kIdOrName) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    arg_.BindFlags(fs);
    // The type name comes from the engine, as in the other two commands, so waiting is set up
    // alike for all three.
    syncer_ = opwait::Syncer::Named(engine_.cluster.resource);
    syncer_.BindFlags(fs);
    // It may carry the password.
    dynamicconfig::BindSettingsFlag(
        fs, &set_, "set",
        "Set Redis cluster parameters. Can be used multiple times. Acceptable keys:\n" +
            fmt::format(kSetHelp, buildtype::GetParams().DocsBaseURL),
        [] { return std::vector<const gp::Descriptor*>{pkg::protoregistry::Prototype(kSettings)->GetDescriptor()}; });
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    // Every pair is told before the cluster is looked up; nothing to set
    // once it is. The two limits in their three-number form, the later use
    // winning.
    std::vector<flags::StringMap> maps = set_;
    // Keyed by field name, so one text is left per limit: normal as "1 2 3" and later as "4 5 6"
    // leaves "4 5 6".
    std::map<std::string, std::string> limits;
    // By reference, because matched keys are erased from the maps. They are copies, so set_ keeps
    // all the pairs.
    for (auto& m : maps) {
      for (const char* key : {kNormal, kPubsub}) {
        // Matches the whole key only. A dotted key such as
        // client_output_buffer_limit_normal.hard_limit stays in the map and goes through Join with
        // the ordinary settings.
        auto it = m.find(key);
        if (it == m.end()) continue;
        limits[key] = it->second;
        // Taken out so that Join and SetFields do not receive the three-number text, which
        // ParseLimit handles below.
        m.erase(it);
      }
    }
    ORU_ASSIGN_OR_RETURN(dynamicconfig::Settings settings, dynamicconfig::Join(maps));
    std::unique_ptr<gp::Message> config(pkg::protoregistry::Prototype(kSettings)->New());
    // Comes before the whole limits are written. If a dotted key and the whole key of one limit
    // are both given, the CopyFrom below replaces the dotted value, whatever their order on the
    // command line.
    ORU_RETURN_IF_ERROR(dynamicconfig::SetFields(*config, settings));
    gp::FieldMask mask = dynamicconfig::BuildFieldMask(kRedis, settings);
    for (const auto& [key, text] : limits) {
      // A limit given as empty text is skipped: it changes neither the message nor the mask.
      if (text.empty()) continue;
      ORU_ASSIGN_OR_RETURN(auto limit, ParseLimit(text));
      // The key doubles as the field name; only kNormal and kPubsub can be in the map, so the
      // lookup is limited to those two.
      config->GetReflection()->MutableMessage(config.get(), config->GetDescriptor()->FindFieldByName(key))->CopyFrom(*limit);
      // The key changes the whole limit.
      mask.add_paths(std::string(kRedis) + "." + key);
    }
    // std::unique drops only neighbouring repeats, so the paths are sorted first: b, a, b becomes
    // a, b, b and then a, b. The erase removes the leftover tail.
    std::sort(mask.mutable_paths()->begin(), mask.mutable_paths()->end());
    mask.mutable_paths()->erase(std::unique(mask.mutable_paths()->begin(), mask.mutable_paths()->end()),
                                mask.mutable_paths()->end());
    // Checks the settings message by itself, because the request that will hold it is not made
    // until after Start.
    ORU_RETURN_IF_ERROR(sdk::grpcclient::CheckRequest(*config));
    ORU_RETURN_IF_ERROR(Start(ctx, deps, args));
    // Nothing to set (no pair, or only limits given empty) is nothing to
    // send: an empty mask could read as "change everything".
    if (mask.paths_size() == 0) return flags::ErrNoFieldsToUpdate();
    // Made after Start, unlike in ClusterUpdateCmd, where the request is filled first and the
    // cluster is written into it afterwards.
    Call call = NewCall("Update");
    SetMessage(call.request(), kRedis, *config);
    rc::pieces::SetUpdateMask(call.request(), mask);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  // The flag "set" is listed with three paths, because a pair may touch a setting below
  // config_spec.redis or replace one of the two limits whole.
  std::vector<MethodUse> Uses() const override {
    return {{.method = Method("Update"),
             .request_fields = {kind_.id_field, "update_mask", kRedis},
             .mask = {{"set", kRedis},
                      {"set", std::string(kRedis) + "." + kNormal},
                      {"set", std::string(kRedis) + "." + kPubsub}}}};
  }

 private:
  opwait::Syncer syncer_;
  // The maps stay in a list, and Run walks them from first to last; the rule that a later use wins
  // rests on that order.
  std::vector<flags::StringMap> set_;
};

#undef RD

}  // namespace

// The command classes are in the unnamed namespace, so other code reaches them through these three
// functions and sees just a BindRunner. True gives the restore form, false the create form.
std::shared_ptr<framework::BindRunner> ClusterCreate(bool restore) {
  return std::make_shared<ClusterCreateCmd>(restore);
}
std::shared_ptr<framework::BindRunner> ClusterUpdate() { return std::make_shared<ClusterUpdateCmd>(); }
std::shared_ptr<framework::BindRunner> ClusterUpdateConfig() { return std::make_shared<ClusterUpdateConfigCmd>(); }

}  // namespace cli::public_::mdb::redis
