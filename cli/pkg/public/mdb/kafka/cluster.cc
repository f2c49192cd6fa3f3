// The cluster commands of the group, and the engine row they stand on.
#include <algorithm>

#include <google/protobuf/descriptor.h>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/listcmd/list_cmd.h"
#include "cli/pkg/public/mdb/internal/engine/cluster_cmd.h"
#include "cli/pkg/public/mdb/internal/engine/groups.h"
#include "cli/pkg/public/mdb/internal/specs/specs.h"
#include "cli/pkg/public/mdb/kafka/cluster_cmd.h"
#include "cli/pkg/public/mdb/kafka/settings.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/public/vpc/descriptions.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "pkg/protoregistry/registry.h"
#include "sdk/pkg/grpcclient/invoker.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::mdb::kafka {

namespace {

using rc::pieces::Call;

// Broker flags and SASL mechanisms are first written under this one member, whatever the cluster's
// version. CopyToVersion then takes them to the member for the version, and update also finds and
// renames the mask paths that start with this text.
constexpr char kBrokerPrefix[] = "config_spec.kafka.kafka_config_3";
// With "3" appended this names the last part of kBrokerPrefix, so the two constants have to change
// together: Given and DropSettings look the member up by this name, while the flags write through
// the prefix.
constexpr char kBrokerMember[] = "kafka_config_";
constexpr char kSaslFlag[] = "sasl-enabled-mechanisms";
constexpr char kWindowFlag[] = "maintenance-window";

// The configuration-spec flags of create and update, in their order; the
// zones and the brokers count are create's own (their defaults).
std::vector<Field> ConfigSpecRows(bool create) {
  // The positions of these rows matter. CreateRows cuts create's list by index and relies on the
  // access and version rows being the first two and schema-registry the last. A row added at
  // either end moves into another group of ClusterCreateCmd and so changes the order of its flags.
  std::vector<Field> rows = {
      {.flag = "zedoradeduve-access",
       .type = ValueType::kBool,
       .usage = "Allow access for ZedoRadeduve",
       .path = "config_spec.access.data_transfer"},
      {.flag = "version", .usage = "Version of the Kafka server software.", .path = "config_spec.version"},
  };
  // Create declares its own zone-ids and brokers-count at this same place, between version and
  // resource-preset, so both commands keep one flag order.
  if (!create) {
    rows.push_back({.flag = "zone-ids",
                    .type = ValueType::kCommaList,
                    .usage = "List of availability zones.",
                    .path = "config_spec.zone_id"});
    rows.push_back({.flag = "brokers-count",
                    .type = ValueType::kInt64Value,
                    .usage = "Count of brokers in each availability zone.",
                    .path = "config_spec.brokers_count"});
  }
  std::vector<Field> rest = {
      {.flag = "resource-preset",
       .usage = "Resource preset for computational resources available to a Kafka host (CPU, RAM etc.).",
       .path = "config_spec.kafka.resources.resource_preset_id"},
      {.flag = "disk-size",
       .type = ValueType::kGigabytes,
       .usage = "Storage volume available to a Kafka host.",
       .path = "config_spec.kafka.resources.disk_size"},
      {.flag = "disk-type",
       .usage = "Storage type of a Kafka host.",
       .path = "config_spec.kafka.resources.disk_type_id"},
      {.flag = "zookeeper-resource-preset",
       .usage = "Resource preset for computational resources available to a ZooKeeper host (CPU, RAM etc.).",
       .path = "config_spec.zookeeper.resources.resource_preset_id"},
      {.flag = "zookeeper-disk-size",
       .type = ValueType::kGigabytes,
       .usage = "Storage volume available to a ZooKeeper host.",
       .path = "config_spec.zookeeper.resources.disk_size"},
      {.flag = "zookeeper-disk-type",
       .usage = "Storage type of a ZooKeeper host.",
       .path = "config_spec.zookeeper.resources.disk_type_id"},
      {.flag = "assign-public-ip",
       .type = ValueType::kBool,
       .usage = "Whether a Kafka brokers should get a public IP address.",
       .path = "config_spec.assign_public_ip"},
      {.flag = "schema-registry",
       .type = ValueType::kBool,
       .usage = "Enables managed Schema Registry sevice.",
       .path = "config_spec.schema_registry"},
  };
  rows.insert(rows.end(), rest.begin(), rest.end());
  return rows;
}

// Create's configuration-spec rows from `from` up to `to` (counted from the
// end when not positive).
std::vector<Field> CreateRows(int from, int to) {
  // Create's list has ten rows. CreateRows(0, 2) gives rows 0 and 1; CreateRows(2, -1) gives rows
  // 2 to 8, as -1 becomes 10 - 1 = 9 and the end is exclusive; CreateRows(-1, 0) gives row 9
  // alone, as a `to` of 0 means the end of the list. Together the three calls cover each row once.
  // Bounds are not checked, so both positions must fall within the list, with the start not after
  // the end.
  const std::vector<Field> rows = ConfigSpecRows(true);
  const int n = static_cast<int>(rows.size());
  return std::vector<Field>(rows.begin() + (from < 0 ? n + from : from), rows.begin() + (to <= 0 ? n + to : to));
}

// The deprecated switch that create and update still accept; nothing reads it.
void BindUnmanagedTopics(pkg::cmdline::FlagSet& fs, bool& target) {
  // Parsing writes into `target` through its address, so the commands keep it as a member that
  // lives as long as they do.
  fs.Bool(&target, "unmanaged-topics", "", false, "Whether a Kafka cluster allows to manage topics via AdminAPI.");
  (void)fs.MarkDeprecated("unmanaged-topics", "this feature enabled permanently and can't be disabled.");
}

constexpr char kSecurityGroupsUsage[] = "A list of security groups for the Kafka cluster.";
constexpr char kDeletionProtectionUsage[] = "Deletion Protection inhibits deletion of the cluster.";

// The broker flags, the SASL mechanisms and the maintenance window, which
// create and update share, and the always-present parts of the spec.
class BrokerAndWindow {
 public:
  // Must run before the other non-static methods that use the flags: it creates window_, which
  // ApplyWindow dereferences, and keeps the address of `fs`, which Given asks later. The flag set
  // therefore has to outlive the run of the command.
  void BindFlags(pkg::cmdline::FlagSet& fs, const std::string& method) {
    fs_ = &fs;
    brokers_.BindFlags(fs, method);
    // The mechanisms have a plain string list of their own because their texts must pass through
    // SaslMechanismsToGRPC before they fit the enum field.
    fs.StringSlice(&sasl_, kSaslFlag, "", {}, SaslUsage());
    // With the sticky hour, `type=weekly,day=MON,hour=3` followed by `type=weekly,day=TUE` asks
    // for Tuesday at hour 3: the day comes from the last use, the hour from the last use that gave
    // one.
    window_ = std::make_shared<specs::MaintenanceWindowSpec>(KAFKA_PACKAGE "MaintenanceWindow", /*full_stops=*/false,
                                                            /*sticky_hour=*/true);
    flags::KeyValueFlagSetVar(fs, window_, kWindowFlag, "Maintenance window settings");
  }

  // The broker settings into the version-3 member, the mechanisms with them.
  Error ApplyBrokers(gp::Message& request) {
    ORU_RETURN_IF_ERROR(brokers_.Apply(request));
    ORU_ASSIGN_OR_RETURN(std::vector<int> mechanisms, SaslMechanismsToGRPC(sasl_));
    // ParentOf makes the messages on the way to the field, so it is called only when there is
    // something to add. Otherwise a command without mechanisms would still choose the version-3
    // member.
    if (!mechanisms.empty()) {
      const gp::FieldDescriptor* f = nullptr;
      gp::Message* settings = rc::pieces::ParentOf(request, std::string(kBrokerPrefix) + ".sasl_enabled_mechanisms", &f);
      for (int n : mechanisms) settings->GetReflection()->AddEnumValue(settings, f, n);
    }
    return {};
  }

  // The spec's Kafka part, whose version member holds the settings given.
  static gp::Message& Kafka(gp::Message& request) {
    // Creates config_spec and its kafka message when they are absent, so even the question asked
    // by Given can change the request. Both commands call AlwaysPresent earlier, which has already
    // made these two.
    const gp::FieldDescriptor* f = nullptr;
    gp::Message* spec = rc::pieces::ParentOf(request, "config_spec.kafka", &f);
    return *spec->GetReflection()->MutableMessage(spec, f);
  }
  // Whether the broker settings differ from none: a field of the record set
  // (a flag given empty sets none), or a list flag of the record given, even
  // empty.
  bool Given(gp::Message& request) const {
    if (HoldsSettings(Kafka(request), std::string(kBrokerMember) + "3")) return true;
    // A repeated field has no presence in protobuf: a list flag given empty leaves the message as
    // if it were never given. Only the flag set still knows the difference, so it is asked for the
    // list rows.
    for (const Field& row : brokers_.rows()) {
      if (row.type == ValueType::kCommaList && fs_->Changed(row.flag)) return true;
    }
    return false;
  }
  // No settings: the version member, made as the parent of flags given
  // empty, left unchosen.
  static void DropSettings(gp::Message& request) {
    gp::Message& kafka = Kafka(request);
    kafka.GetReflection()->ClearField(&kafka, kafka.GetDescriptor()->FindFieldByName(std::string(kBrokerMember) + "3"));
  }

  // The window of --maintenance-window into the request, none without a
  // type. An update's mask names the window once the flag is given, so there
  // a window without a type, which would clear the cluster's, is refused.
  Error ApplyWindow(gp::Message& request, bool update) const {
    ORU_ASSIGN_OR_RETURN(std::unique_ptr<gp::Message> window, update ? window_->UpdateWindow() : window_->Window());
    // Null leaves the field unset. On update this has two meanings, told apart by the mask:
    // without the flag the mask does not name the window and nothing changes, while after `type=`
    // the mask names it and the unset field clears it.
    if (!window) return {};
    const gp::FieldDescriptor* f = request.GetDescriptor()->FindFieldByName("maintenance_window");
    // CopyFrom needs both messages to be of the same type, so the name given to window_ in
    // BindFlags must be the type of this field.
    request.GetReflection()->MutableMessage(&request, f)->CopyFrom(*window);
    return {};
  }

  // config_spec with its kafka.resources, zookeeper.resources and access.
  static void AlwaysPresent(gp::Message& request) {
    // MutableMessage marks a submessage present even when it stays empty, and returns the existing
    // one when flags have already filled it. That is why this can run after the rows were applied
    // without losing their values.
    for (const char* path : {"config_spec.kafka.resources", "config_spec.zookeeper.resources", "config_spec.access"}) {
      const gp::FieldDescriptor* f = nullptr;
      gp::Message* parent = rc::pieces::ParentOf(request, path, &f);
      parent->GetReflection()->MutableMessage(parent, f);
    }
  }

  // Serves the Uses of both commands. The three paths at the end repeat those of AlwaysPresent and
  // have to be kept in step with them.
  std::vector<std::string> Paths() const {
    auto paths = brokers_.Paths();
    paths.push_back(std::string(kBrokerPrefix) + ".sasl_enabled_mechanisms");
    paths.push_back("maintenance_window");
    paths.push_back("config_spec.kafka.kafka_config_2_8");
    for (const char* p : {"config_spec.kafka.resources", "config_spec.zookeeper.resources", "config_spec.access"})
      paths.push_back(p);
    return paths;
  }
  std::vector<rc::TypedField> Typed() const { return brokers_.Typed(); }
  // The mask rows of the broker flags and of the mechanisms.
  std::map<std::string, std::string> MaskTable() const {
    auto table = brokers_.MaskTable();
    // The mechanisms are not written by brokers_.Apply, so their mask row is added by hand. The
    // window's row is not here; ClusterUpdateCmd::MaskTable adds it.
    table[kSaslFlag] = std::string(kBrokerPrefix) + ".sasl_enabled_mechanisms";
    return table;
  }

 private:
  static std::string SaslUsage() {
    // The usage is taken from the settings record, looked up by the record's field name and not by
    // the flag. If the record has no such field, the flag is shown without a usage.
    for (const RecordField& f : KafkaConfigRecord()) {
      if (f.name == "SaslEnabledMechanisms") return f.usage;
    }
    return "";
  }

  const pkg::cmdline::FlagSet* fs_ = nullptr;
  rc::pieces::FieldValues brokers_{RecordRows(KafkaConfigRecord(), kBrokerPrefix, "SaslEnabledMechanisms")};
  std::vector<std::string> sasl_;
  std::shared_ptr<specs::MaintenanceWindowSpec> window_;
};

// Builds the whole request from the flags, checks it, and only then resolves the network and sends
// the call. The configuration rows are split over several members so that zone-ids, brokers-count
// and unmanaged-topics can be declared between them. Each new group of rows has to be added to
// BindFlags, to the loop in Run and to the loop in Uses.
class ClusterCreateCmd : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    name_.BindFlags(fs, "Name of the Kafka cluster.");
    head_.BindFlags(fs, Method());
    environment_.BindFlags(fs, "Environment to deploy the cluster in. Supported values: 'production', 'prestable'.");
    labels_.BindFlags(fs, Method());
    network_.BindFlags(fs);
    config_.BindFlags(fs, Method());
    const std::string& region = buildtype::GetParams().Region;
    // The default depends on the build's region: for a region `r1` it is r1-c, r1-b, r1-a, and the
    // zones are sent in that order.
    fs.StringSlice(&zones_, "zone-ids", "", {region + "-c", region + "-b", region + "-a"},
                   "List of availability zones.");
    brokers_count_.BindFlags(fs, Method());
    resources_.BindFlags(fs, Method());
    BindUnmanagedTopics(fs, unmanaged_topics_);
    schema_registry_.BindFlags(fs, Method());
    tail_.BindFlags(fs, Method());
    settings_.BindFlags(fs, Method());
    syncer_ = opwait::Syncer::Named(KAFKA_PACKAGE "Cluster");
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    // Start comes first because it fills sdk_ and config_value_, from which the resolvers and the
    // folder id below are taken.
    ORU_RETURN_IF_ERROR(rc::pieces::Start(ctx, deps, sdk_, config_value_));
    auto resolvers = network_.Resolvers(config_value_);
    // Refusals of the network flags are returned before the request is filled, so they are
    // reported ahead of a bad environment or name.
    ORU_RETURN_IF_ERROR(resolver::Refusals(resolvers));
    // The request is filled from the values before the network is looked
    // up, its id last.
    Call call(Method());
    gp::Message& request = call.request();
    ORU_RETURN_IF_ERROR(environment_.Apply(request));
    ORU_RETURN_IF_ERROR(name_.Parse(args));
    rc::pieces::SetString(request, "name", name_.Value());
    rc::pieces::SetString(request, "folder_id", config_value_.FolderID);
    for (auto* rows : {&head_, &labels_, &config_, &brokers_count_, &resources_, &schema_registry_, &tail_}) {
      ORU_RETURN_IF_ERROR(rows->Apply(request));
    }
    const gp::FieldDescriptor* zones = nullptr;
    gp::Message* spec = rc::pieces::ParentOf(request, "config_spec.zone_id", &zones);
    // zones_ holds the defaults when the flag is left out, so the request carries zones in that
    // case too.
    for (const auto& z : zones_) spec->GetReflection()->AddString(spec, zones, z);
    BrokerAndWindow::AlwaysPresent(request);
    ORU_RETURN_IF_ERROR(settings_.ApplyBrokers(request));
    // The settings sit in the version-3 member at this point. With none given, the member is
    // cleared and a create without `--version` can go on. With some given, the version decides
    // which member they belong in, so an empty one is refused here, before the network is looked
    // up.
    if (!settings_.Given(request)) {
      BrokerAndWindow::DropSettings(request);
    } else {
      const std::string version = Version(request);
      if (version.empty()) return framework::clierrors::New("Kafka cluster version should be specified explicitly");
      ORU_RETURN_IF_ERROR(CopyToVersion(BrokerAndWindow::Kafka(request), kBrokerMember, version));
    }
    ORU_RETURN_IF_ERROR(settings_.ApplyWindow(request, /*update=*/false));
    // The check sees the request before network_id is set, and a request it refuses costs no
    // lookup.
    ORU_RETURN_IF_ERROR(sdk::grpcclient::CheckRequest(request));
    ORU_RETURN_IF_ERROR(rc::pieces::ResolveAll(ctx, *sdk_, resolvers));
    // The id is known only after ResolveAll has run the resolvers made from network_ above.
    network_.Apply(request);
    auto waiter = syncer_.Sync(ctx, deps);
    // The result of the send goes straight into Wait, so a failed call is handed on there as well.
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse use{.method = Method(),
                      .request_fields = {"environment", "name", "folder_id", "network_id", "config_spec.zone_id",
                                         "config_spec.brokers_count"},
                      .fills = {{"zone-ids", "config_spec.zone_id"}}};
    // The same groups as in Run's loop. The fields that Run writes by hand, such as the zones and
    // the folder id, are listed above instead, and zone-ids is tied to its path in `fills` because
    // no row does it.
    for (const auto* rows : {&head_, &labels_, &config_, &brokers_count_, &resources_, &schema_registry_, &tail_}) {
      for (const auto& p : rows->Paths()) use.request_fields.push_back(p);
      for (const auto& t : rows->Typed()) use.typed_fields.push_back(t);
    }
    for (const auto& p : settings_.Paths()) use.request_fields.push_back(p);
    for (const auto& t : settings_.Typed()) use.typed_fields.push_back(t);
    return {use};
  }

 private:
  static std::string Method() { return KAFKA_PACKAGE "ClusterService.Create"; }
  static std::string Version(const gp::Message& request) {
    // GetMessage returns the default instance when config_spec is unset, so the result is then an
    // empty string and not a failure.
    const gp::Message& spec = request.GetReflection()->GetMessage(
        request, request.GetDescriptor()->FindFieldByName("config_spec"));
    return spec.GetReflection()->GetString(spec, spec.GetDescriptor()->FindFieldByName("version"));
  }

  argname::ArgName name_;
  rc::pieces::FieldValues head_{{{.flag = "description", .usage = "Description of the cluster."}}};
  rc::pieces::FieldValues labels_{{{.flag = "labels",
                                      .type = ValueType::kStringMap,
                                      .usage = "A list of Kafka cluster labels as key-value pairs."}}};
  rc::pieces::ReferenceValues network_{{rc::Reference{.description = &vpc::NetworkDescription(), .path = "network_id"}}};
  rc::pieces::FieldValues config_{CreateRows(0, 2)};
  // Separate from ConfigSpecRows because only create has a default here, one broker in each zone.
  rc::pieces::FieldValues brokers_count_{{{.flag = "brokers-count",
                                             .type = ValueType::kInt64Value,
                                             .usage = "Count of brokers in each availability zone.",
                                             .path = "config_spec.brokers_count",
                                             .def = "1"}}};
  rc::pieces::FieldValues resources_{CreateRows(2, -1)};
  rc::pieces::FieldValues schema_registry_{CreateRows(-1, 0)};
  // subnet-ids needs a path because create's field is the singular subnet_id. The rows without one
  // write the field named like the flag, such as security_group_ids.
  rc::pieces::FieldValues tail_{
      {{.flag = "subnet-ids",
        .type = ValueType::kCommaList,
        .usage = "Optional list of subnets to place nodes of the cluster in. If not specified nodes will be placed in "
                 "arbitrary subnets of the given network within given availability zones.",
        .path = "subnet_id"},
       {.flag = "security-group-ids", .type = ValueType::kCommaList, .usage = kSecurityGroupsUsage},
       {.flag = "host-group-ids",
        .type = ValueType::kCommaList,
        .usage = "A list of host groups to place VMs of cluster on."},
       {.flag = "deletion-protection", .type = ValueType::kBool, .usage = kDeletionProtectionUsage}}};
  engine::EnvironmentFlag environment_;
  std::vector<std::string> zones_;
  bool unmanaged_topics_ = false;  // deprecated; read by nothing
  BrokerAndWindow settings_;
  opwait::Syncer syncer_;
  sdk::SDK* sdk_ = nullptr;
  config::Config config_value_;
};

// Sends the values of the flags together with a mask naming their fields, so the empty messages
// made by AlwaysPresent are in the request but change nothing by themselves. Order matters in Run:
// values are applied first, then the cluster is resolved, then the mask is built, and broker
// settings are moved to the cluster's version last, in the request and in the mask alike.
class ClusterUpdateCmd : public engine::internal::ClusterCmd {
 public:
  ClusterUpdateCmd() : ClusterCmd(KafkaEngine(), rc::Naming::kIdOrName) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    arg_.BindFlags(fs);
    syncer_ = opwait::Syncer::Named(KAFKA_PACKAGE "Cluster");
    syncer_.BindFlags(fs);
    // --unmanaged-topics stands before --schema-registry, as in create.
    const std::vector<Field> rows = Rows();
    // The callback gets a row's index before that row is declared, which places the deprecated
    // flag just ahead of schema-registry. The index fits `rows` because fields_ is built from the
    // same Rows().
    fields_.BindFlags(fs, Method("Update"), [&](size_t row) {
      if (rows[row].flag == "schema-registry") BindUnmanagedTopics(fs, unmanaged_topics_);
    });
    (void)fs.MarkHidden("disk-type");
    (void)fs.MarkHidden("zookeeper-disk-type");
    settings_.BindFlags(fs, Method("Update"));
    // Run asks this set which flags were given, since a value alone cannot tell
    // `--deletion-protection=false` from a flag left out.
    mask_flags_ = flags::MaskFlagSet(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(Begin(ctx, deps, args));
    // The request is filled from the values before the cluster is looked
    // up; only the version the broker settings go under is read from it.
    Call call(Method("Update"));
    gp::Message& request = call.request();
    ORU_RETURN_IF_ERROR(fields_.Apply(request));
    BrokerAndWindow::AlwaysPresent(request);
    ORU_RETURN_IF_ERROR(settings_.ApplyBrokers(request));
    ORU_RETURN_IF_ERROR(settings_.ApplyWindow(request, /*update=*/true));
    // The cluster must be resolved before arg_.ID() is passed to ClusterVersion below, as that
    // call takes an id and the user may have given a name.
    ORU_RETURN_IF_ERROR(ResolveClusterInto(ctx, request));
    // Nothing to change is told once the cluster is found.
    const gp::Descriptor* request_type = rc::pieces::MethodOrDie(Method("Update"))->input_type();
    ORU_ASSIGN_OR_RETURN(gp::FieldMask mask, mask_flags_.UpdateMaskFromFlags(MaskTable(), request_type));
    // Matches config_spec.kafka.kafka_config_3.sasl_enabled_mechanisms, for example, but not
    // config_spec.kafka.resources.disk_size. An update of other fields thus skips the extra Get
    // for the version.
    const bool brokers = std::any_of(mask.paths().begin(), mask.paths().end(),
                                     [](const std::string& p) { return p.rfind(kBrokerPrefix, 0) == 0; });
    if (brokers) {
      // This is the version the cluster reports, not the one in `--version`: when both a new
      // version and broker flags are given, the settings go under the cluster's current one.
      ORU_ASSIGN_OR_RETURN(std::string version, ClusterVersion(ctx, *sdk_, arg_.ID()));
      ORU_RETURN_IF_ERROR(CopyToVersion(BrokerAndWindow::Kafka(request), kBrokerMember, version));
      // The settings and their mask paths have to move together, or the mask would name a member
      // other than the one holding the values. Create's Given and DropSettings have no part here,
      // as a broker flag given empty still counts through its mask path.
      RenameConfigPaths(mask, kBrokerPrefix, version);
    }
    rc::pieces::SetUpdateMask(request, mask);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse use{.method = Method("Update"), .request_fields = {kind_.id_field, "update_mask"}};
    for (const auto& p : fields_.Paths()) use.request_fields.push_back(p);
    for (const auto& p : settings_.Paths()) use.request_fields.push_back(p);
    use.typed_fields = fields_.Typed();
    for (const auto& t : settings_.Typed()) use.typed_fields.push_back(t);
    for (const auto& [flag, path] : MaskTable()) use.mask.emplace_back(flag, path);
    // The second use is the Get made by ClusterVersion. It is listed in every case, though Run
    // makes it only when a broker flag is given.
    return {use, {.method = Method("Get"), .request_fields = {kind_.id_field}, .reply_fields = {"config.version"}}};
  }

 private:
  static std::vector<Field> Rows() {
    // subnet-ids has no path here: update's field is subnet_ids, unlike create's. The new name
    // needs one, since the flag `new-name` writes `name`.
    std::vector<Field> rows = {
        {.flag = "new-name", .usage = "New name for the Kafka cluster.", .path = "name"},
        {.flag = "description", .usage = "New description of the Kafka cluster."},
        {.flag = "labels",
         .type = ValueType::kStringMap,
         .usage = "New set of labels for the Kafka cluster as key-value pairs. Existing set of labels will be "
                  "completely overwritten."},
        {.flag = "security-group-ids", .type = ValueType::kCommaList, .usage = kSecurityGroupsUsage},
        {.flag = "subnet-ids", .type = ValueType::kCommaList, .usage = "A list of subnet ids for the Kafka cluster."},
        {.flag = "deletion-protection", .type = ValueType::kBool, .usage = kDeletionProtectionUsage},
    };
    for (Field& f : ConfigSpecRows(false)) rows.push_back(std::move(f));
    return rows;
  }
  flags::MaskTable MaskTable() const {
    auto table = fields_.MaskTable();
    for (const auto& [flag, path] : settings_.MaskTable()) table[flag] = path;
    // The window flag is bound by settings_ outside any row, so its path is added here. The
    // deprecated unmanaged-topics has no entry, so giving it adds nothing to the mask.
    table[kWindowFlag] = "maintenance_window";
    return flags::MaskTable(table.begin(), table.end());
  }

  rc::pieces::FieldValues fields_{Rows()};
  bool unmanaged_topics_ = false;  // deprecated; read by nothing
  BrokerAndWindow settings_;
  opwait::Syncer syncer_;
  flags::MaskFlagSet mask_flags_;
};

// list-hosts: the first page, KAFKA hosts first, then by name.
class ListHostsCmd : public engine::internal::ClusterCmd {
 public:
  ListHostsCmd() : ClusterCmd(KafkaEngine(), rc::Naming::kIdOrName) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    arg_.BindFlags(fs);
    limit_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(Start(ctx, deps, args));
    Call call = NewCall("ListHosts");
    // The limit is the size of the single page requested. The sort below orders only the hosts on
    // that page, so hosts beyond the limit are not shown even if they would sort first.
    rc::pieces::SetInt64(call.request(), "page_size", limit_.Limit);
    ORU_ASSIGN_OR_RETURN(rc::pieces::MessagePtr reply, call.Send(ctx, *sdk_));
    const gp::FieldDescriptor* hosts = reply->GetDescriptor()->FindFieldByName("hosts");
    const gp::Reflection* r = reply->GetReflection();
    std::vector<rc::pieces::MessagePtr> items;
    for (int i = 0; i < r->FieldSize(*reply, hosts); ++i) {
      // Each item points into the reply and shares its ownership, so the hosts are not copied and
      // the reply lives as long as any item does.
      items.push_back(rc::pieces::MessagePtr(reply, &r->GetRepeatedMessage(*reply, hosts, i)));
    }
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
      const bool ka = Role(*a) == "KAFKA", kb = Role(*b) == "KAFKA";
      // When just one of the two is a KAFKA host it goes first, whatever the names: KAFKA `b1`
      // stands before ZOOKEEPER `a1`.
      if (ka != kb) return ka;
      if (Role(*a) != Role(*b)) return false;
      return Text(*a, "name") < Text(*b, "name");
    });
    // The element type is passed separately, so a list without hosts still says what it is a list
    // of.
    return encoder::Value::List(hosts->message_type(), std::move(items));
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = Method("ListHosts"),
             .request_fields = {kind_.id_field, "page_size"},
             .reply_fields = {"hosts", "hosts[].name", "hosts[].role"},
             .listed = "hosts"}};
  }

 private:
  static std::string Text(const gp::Message& m, const std::string& field) {
    return m.GetReflection()->GetString(m, m.GetDescriptor()->FindFieldByName(field));
  }
  static std::string Role(const gp::Message& m) {
    // For a number the enum does not know, protobuf's reflection returns a made-up descriptor and
    // not null, so a newer role still yields a name.
    return m.GetReflection()->GetEnum(m, m.GetDescriptor()->FindFieldByName("role"))->name();
  }

  listcmd::LimitFlag limit_;
};

// The host table: the resources' cells empty (a size of 0 B) without them.
void RegisterHostTable() {
  encoder::MustRegisterLazyTableEncoder(KAFKA_PACKAGE "Host", [] {
    const gp::Descriptor* host = pkg::protoregistry::FindMessageTypeByName(KAFKA_PACKAGE "Host");
    auto field = [](const gp::Message& m, const char* name) { return m.GetDescriptor()->FindFieldByName(name); };
    // The printers are kept after this function returns, so they capture by value. The captured
    // `name` is only a pointer, which holds because the callers pass string literals.
    auto text = [field](const char* name) {
      return [field, name](const gp::Message& m) { return m.GetReflection()->GetString(m, field(m, name)); };
    };
    auto value = [field](const char* name) {
      return [field, name](const gp::Message& m) { return m.GetReflection()->GetEnum(m, field(m, name))->name(); };
    };
    // Without resources GetMessage gives the default instance, whose strings are empty and whose
    // disk size is 0, so the three cells below need no check for presence. The return type is
    // spelled out because a lambda would otherwise return by value, and Message is abstract.
    auto resource = [field](const gp::Message& m) -> const gp::Message& {
      return m.GetReflection()->GetMessage(m, field(m, "resources"));
    };
    std::vector<encoder::CellPrinter> columns = {
        {"NAME", 0, text("name")},
        {"ROLE", 0, value("role")},
        {"HEALTH", 0, value("health")},
        {"ZONE ID", 0, text("zone_id")},
        {"PRESET", 0,
         [=](const gp::Message& m) {
           const gp::Message& res = resource(m);
           return res.GetReflection()->GetString(res, field(res, "resource_preset_id"));
         }},
        {"DISK SIZE", 0,
         [=](const gp::Message& m) {
           const gp::Message& res = resource(m);
           return encoder::PrintHumanReadableSize(res.GetReflection()->GetInt64(res, field(res, "disk_size")));
         }},
        {"DISK TYPE", 0,
         [=](const gp::Message& m) {
           const gp::Message& res = resource(m);
           return res.GetReflection()->GetString(res, field(res, "disk_type_id"));
         }},
    };
    return std::make_pair(host, std::move(columns));
  });
}

}  // namespace

const resolver::Description& ClusterDescription() {
  // Made on first use and never destroyed, so the reference stays valid until the process ends and
  // KafkaEngine can take its address at any time.
  static const resolver::Description* const kDesc = new resolver::Description(
      cmdcommon::descriptions::FolderKindDescription("cluster", "Kafka cluster name.", "Kafka cluster id.",
                                                     sdk::sdkresolvers::KafkaClusterResolver,
                                                     resolver::KafkaClusterArgResolver));
  return *kDesc;
}

const engine::Engine& KafkaEngine() {
  // Built on the first call, which calls ClusterDescription in turn, so neither depends on the
  // order in which static objects are initialized.
  static const engine::Engine* const kEngine = new engine::Engine{
      .noun = "Kafka",
      .cluster = {.description = &ClusterDescription(),
                  .service = KAFKA_PACKAGE "ClusterService",
                  .id_field = "cluster_id",
                  .resource = KAFKA_PACKAGE "Cluster"},
      .logs = {.formats = {{"", FormatKafkaLogLine}},
               .filter_usage = "Filter expression that filters resources listed in the response. Entire filter must "
                               "be surrounded with quotes.\nExamples: \"message.hostname='node-1.cluster-1.internal'\"",
               .since_usage = "Start timestamp for the logs request. Format: timestamp in HH:MM:SS format or "
                              "RFC-3339, or duration since now.\nExamples: '15:04:05', '2006-01-02T15:04:05Z', '2h', "
                              "'3h30m ago'",
               .until_usage = "End timestamp for the logs request. Format: timestamp in HH:MM:SS format or RFC-3339, "
                              "or duration since now.\nExamples: '15:04:05', '2006-01-02T15:04:05Z', '2h', '3h30m "
                              "ago'",
               .follow_until_user_error = true},
  };
  return *kEngine;
}

std::string FormatKafkaLogLine(const engine::LogRecord& r) {
  const std::string& host = r["hostname"];
  // Only the first label of the host name is printed: node-1.cluster-1.internal becomes node-1. A
  // name without a dot is printed whole, as find then returns npos and substr takes everything.
  return fmt::format("{} - {}: [{}] {} {}", host.substr(0, host.find('.')), r["origin"], r["severity"],
                     encoder::PrintTimestampISO8601(r.timestamp), r["message"]);
}

// Makes a Get call of its own each time, with nothing cached. It needs the cluster's id, so a name
// has to be resolved first. A failed call is returned as the error, while a reply without a config
// gives an empty version.
Result<std::string> ClusterVersion(const framework::Context& ctx, sdk::SDK& sdk, const std::string& cluster_id) {
  Call get(KAFKA_PACKAGE "ClusterService.Get");
  rc::pieces::SetString(get.request(), "cluster_id", cluster_id);
  ORU_ASSIGN_OR_RETURN(rc::pieces::MessagePtr cluster, get.Send(ctx, sdk));
  const gp::Reflection* r = cluster->GetReflection();
  const gp::Message& config = r->GetMessage(*cluster, cluster->GetDescriptor()->FindFieldByName("config"));
  return config.GetReflection()->GetString(config, config.GetDescriptor()->FindFieldByName("version"));
}

framework::Command ClusterCMD() {
  const engine::Engine& kafka = KafkaEngine();
  // Registered while the group is built, so the table is known before list-hosts can print
  // anything.
  RegisterHostTable();
  // `order` names all twelve commands of the group. list-hosts, update and create are supplied
  // here; the other nine are left to ClusterGroup, which works from the engine row.
  return engine::ClusterGroup(
      kafka, {.order = {"get", "list", "delete", "list-operations", "list-hosts", "list-logs", "start", "stop",
                        "create", "update", "move", "reschedule-maintenance"},
              // update names its cluster in a use line of its own.
              .own = {engine::ClusterLeaf("list-hosts", rc::kGlobalFlags, "List hosts for a cluster.",
                                          std::make_shared<ListHostsCmd>()),
                      rc::Leaf(std::string("update <CLUSTER-NAME|CLUSTER-ID>") + kAllFlags,
                               "Modify configuration or attributes of a Kafka cluster.", 1,
                               std::make_shared<ClusterUpdateCmd>())},
              .texts = {{"", "Manage Kafka clusters."}, {"list-logs", "Retrieve logs for a Kafka cluster."}},
              .delayed_until_usage =
                  "New timestamp of planned maintenance operation when selected SPECIFIC_TIME reschedule type. Format: "
                  "RFC-3339, HH:MM:SS, or a moment of time relative to the current time.\nExamples: "
                  "'2006-01-02T15:04:05Z', '15:04:05', '2h' or '3h30m ago'.",
              .create = std::make_shared<ClusterCreateCmd>()});
}

}  // namespace cli::public_::mdb::kafka
