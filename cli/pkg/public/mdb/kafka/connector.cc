// The connector subgroups: connectors of any kind, and the create and
// update commands of MirrorMaker and S3-sink connectors.
#include <algorithm>
#include <mutex>

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>

#include <charconv>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/flags/message_slot.h"
#include "cli/pkg/flags/optional_values.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/mdb/internal/engine/cluster_cmd.h"
#include "cli/pkg/public/mdb/internal/engine/parts.h"
#include "cli/pkg/public/mdb/kafka/cluster_cmd.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "pkg/protoregistry/registry.h"

namespace cli::public_::mdb::kafka {

namespace {

using rc::pieces::Call;

// Ends in a dot so that a bare method name can be appended: kService plus "Update" is the full
// name of the Update method. The macro and the literal are joined at compile time.
constexpr char kService[] = KAFKA_PACKAGE "ConnectorService.";
constexpr char kConnector[] = KAFKA_PACKAGE "Connector";

// A connector command: the cluster of --cluster-id / --cluster-name, calls
// of the connector service.
class ConnectorCmd : public engine::internal::ClusterCmd {
 protected:
  ConnectorCmd() : ClusterCmd(KafkaEngine(), rc::Naming::kFlagPair) {}
  void BindCluster(pkg::cmdline::FlagSet& fs) { arg_.BindFlags(fs); }

  // Assigned in BindAsync and read at the end of Run, so a command has to bind its flags before it
  // runs.
  opwait::Syncer syncer_;
};

// --external-cluster: the last occurrence's seven values; the keys given and
// whether an alias was given gather over all occurrences.
class ExternalCluster : public flags::KeyValueCallback {
 public:
  // The order matters: the position of a key here is also its index in unparsed_ and values_, and
  // FlagsParsed relies on alias being first. The names matter too, since each key except alias
  // becomes a request field once its dashes are turned into underscores. The vector is allocated
  // once and never destroyed, so references to it stay valid until the process ends.
  static const std::vector<std::pair<std::string, std::string>>& Keys() {
    static const auto* const kKeys = new std::vector<std::pair<std::string, std::string>>{
        {"alias", "Allows to set alias of external kafka cluster for mirrormaker connector."},
        {"bootstrap-servers",
         "Allows to set comma-separated list of bootstrap servers to connect to external kafka cluster.Value has "
         "format: \"host1:port1,host2:port2,...,hostN:portN\"."},
        {"security-protocol", "Allows to set security-protocol to connect to external kafka cluster."},
        {"sasl-mechanism", "Allows to set sasl-mechanism to connect to external kafka cluster."},
        {"sasl-username", "Allows to set sasl-username to connect to external kafka cluster."},
        {"sasl-password", "Allows to set sasl-password to connect to external kafka cluster."},
        {"ssl-truststore-certificates",
         "Allows to set ssl-truststore-certificates to connect to external kafka cluster.This is a string, that "
         "contains PEM-certificates."},
    };
    return *kKeys;
  }

  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override {
    fs_ = fs;
    // The vector gets its full size before the loop because each flag is bound to the address of
    // one element. Growing it afterwards could move the elements and leave the flags writing to
    // freed memory.
    unparsed_.assign(Keys().size(), "");
    for (size_t i = 0; i < Keys().size(); ++i) fs->StringVar(&unparsed_[i], Keys()[i].first, "", Keys()[i].second);
    (void)fs->MarkSecret("sasl-password");
  }
  void FlagsParsed() override {
    // The whole set is copied, including keys that were not given, so one occurrence replaces the
    // values of the one before it instead of merging with them.
    values_ = unparsed_;
    if (fs_->Changed("alias")) alias_set_ = true;
    // Starts at 1 to skip alias, which has its own marker: it is a field of the cluster message,
    // while the other six belong to the external_cluster message nested in it.
    for (size_t i = 1; i < Keys().size(); ++i) {
      if (fs_->Changed(Keys()[i].first)) used_.push_back(Keys()[i].first);
    }
  }

  // The value of a key of the last occurrence.
  std::string Value(const std::string& key) const {
    // The size check covers a command line without --external-cluster: values_ is still empty
    // then, and every key reads as an empty string, as an unknown key does.
    for (size_t i = 0; i < Keys().size(); ++i) {
      if (Keys()[i].first == key && i < values_.size()) return values_[i];
    }
    return "";
  }
  const std::vector<std::string>& used() const { return used_; }
  bool alias_set() const { return alias_set_; }

 private:
  std::shared_ptr<keyvalue::FlagSet> fs_;
  // Where the flags write while an occurrence is being parsed; readers use the copy in values_.
  std::vector<std::string> unparsed_;
  std::vector<std::string> values_;
  // Keys in their command-line spelling, with dashes; OwnPaths converts them to field names.
  std::vector<std::string> used_;
  bool alias_set_ = false;
};

// Returns the singular message field of that name, creating it if it is absent. The call therefore
// has an effect even when the result is ignored: the field counts as present from then on. The
// name has to exist in the type of m, because the lookup result is used unchecked.
gp::Message& Mutable(gp::Message& m, const std::string& field) {
  return *m.GetReflection()->MutableMessage(&m, m.GetDescriptor()->FindFieldByName(field));
}

// A connector's create or update: the common flags of its kind, the spec
// made by `Fill`, the mask of an update from the rows, the --properties keys
// and the kind's own paths.
class ConnectorWriteCmd : public ConnectorCmd {
 protected:
  // The config_field is the name of the kind's configuration message inside connector_spec. Run
  // passes that message to Fill, and Uses reports its path.
  ConnectorWriteCmd(bool update, std::string config_field) : update_(update), config_field_(std::move(config_field)) {}

  // Binds the flags that come before the kind's own. MirrormakerCmd binds the same ones itself,
  // because its --direction sits between the cluster flags and --tasks-max.
  void BindCommon(pkg::cmdline::FlagSet& fs, const std::string& tasks_usage, const std::string& properties_usage) {
    fs_ = &fs;
    BindCluster(fs);
    Optional(fs, &tasks_max_, "tasks-max", tasks_usage);
    flags::StringMapVar(fs, &properties_, "properties", {}, properties_usage);
  }
  // Both BindFlags overrides call this last, after the kind's own flags are defined on fs. Run
  // needs the two members set here: the syncer to wait for the operation, and the mask flags to
  // build the mask of an update. Only a create passes the Connector type name to the syncer.
  void BindAsync(pkg::cmdline::FlagSet& fs) {
    syncer_ = opwait::Syncer::Named(update_ ? "" : kConnector);
    syncer_.BindFlags(fs);
    mask_flags_ = flags::MaskFlagSet(fs);
  }

  // The kind's part of the spec; its errors end the command before a call.
  virtual Error Fill(gp::Message& config) = 0;
  // The update-mask rows of the kind's flags and its own paths.
  virtual flags::MaskTable Rows() const = 0;
  // Empty by default, which suits a kind whose mask comes entirely from its rows and --properties.
  // An override may fail, and Mask passes that error on.
  virtual Result<std::vector<std::string>> OwnPaths() const { return std::vector<std::string>{}; }
  // The value types of the kind's rows by request path, for the self-check.
  virtual std::vector<rc::TypedField> Typed() const { return {}; }
  // The flags that are no rows and the fields they fill: --properties, and
  // the kind's own.
  virtual std::vector<std::pair<std::string, std::string>> Fills() const {
    return {{"properties", "connector_spec.properties"}};
  }
  std::string Method() const { return std::string(kService) + (update_ ? "Update" : "Create"); }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    // The steps run from cheap to costly: fill the request from the flags, resolve the cluster,
    // build the mask for an update, then send. Each failing step returns at once, so a mistake
    // found by Fill, such as a bad --direction, is reported without looking up the cluster.
    ORU_RETURN_IF_ERROR(Begin(ctx, deps, args));
    // The request is filled from the values before the cluster is looked up.
    Call call(kService + std::string(update_ ? "Update" : "Create"));
    gp::Message& request = call.request();
    gp::Message& spec = Mutable(request, "connector_spec");
    // The name goes to a different place in each request: an update uses connector_name beside the
    // spec to say which connector is meant, while a create puts the name inside the new spec.
    // Reading the first argument relies on the ExactArgs(1) of the command definitions.
    if (update_) {
      rc::pieces::SetString(request, "connector_name", args.front());
    } else {
      rc::pieces::SetString(spec, "name", args.front());
    }
    // Copied only if the flag gave a value, so that an absent number stays distinct from an
    // explicit 0.
    if (tasks_max_) Mutable(spec, "tasks_max").CopyFrom(*tasks_max_);
    rc::pieces::SetStringMap(spec, "properties", properties_);
    // Mutable creates the configuration message before Fill runs, so the request names the
    // connector's kind even if Fill sets nothing in it.
    ORU_RETURN_IF_ERROR(Fill(Mutable(spec, config_field_)));
    ORU_RETURN_IF_ERROR(ResolveClusterInto(ctx, request));
    // Nothing to change is told once the cluster is found.
    if (update_) {
      // Needs the request only for its descriptor, against which the flag rows are turned into
      // paths; the values were filled in above.
      ORU_ASSIGN_OR_RETURN(gp::FieldMask mask, Mask(request));
      rc::pieces::SetUpdateMask(request, mask);
    }
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  // Describes the request that Run builds, for the self-check. It has to change together with Run
  // and Fill: a field set there belongs in this list, and the name field and the mask differ
  // between create and update in the same way as in Run.
  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse use{.method = Method(),
                      .request_fields = {"cluster_id", "connector_spec.tasks_max", "connector_spec.properties",
                                         "connector_spec." + config_field_},
                      .typed_fields = Typed(),
                      .fills = Fills()};
    use.request_fields.push_back(update_ ? "connector_name" : "connector_spec.name");
    if (update_) {
      use.request_fields.push_back("update_mask");
      for (const auto& [flag, path] : Rows()) use.mask.emplace_back(flag, path);
    }
    return {use};
  }

  // An optional number: absent until given, and unset by an empty value.
  static void Optional(pkg::cmdline::FlagSet& fs, std::optional<gp::Int64Value>* out, const std::string& name,
                       const std::string& usage) {
    // The null pointer stands for the default value, so nothing is preset in the slot.
    flags::Int64WrapperVar(fs, flags::MessageSlot::Of(out), name, nullptr, usage);
  }

  pkg::cmdline::FlagSet* fs_ = nullptr;
  // Fixed at construction; it selects the method, the place of the connector name and whether a
  // mask is sent.
  bool update_;
  std::string config_field_;
  std::optional<gp::Int64Value> tasks_max_;
  // Each key becomes its own mask path in an update, so properties that were not named on the
  // command line are left out of the mask.
  std::map<std::string, std::string> properties_;
  flags::MaskFlagSet mask_flags_;

 private:
  // Joins three sources: the flag rows, one path for each --properties key, and the kind's own
  // paths. With --tasks-max 3 and --properties a=b, an S3-sink update gets
  // connector_spec.properties.a and connector_spec.tasks_max.
  Result<gp::FieldMask> Mask(const gp::Message& request) const {
    gp::FieldMask mask;
    Result<gp::FieldMask> rows = mask_flags_.UpdateMaskFromFlags(Rows(), request.GetDescriptor());
    if (rows.ok()) {
      // Having no changed row is not yet an error, because the other two sources may still add
      // paths. That one error is recognized by its text; any other ends the command.
      mask = *rows;
    } else if (rows.error()->Text() != flags::ErrNoFieldsToUpdate()->Text()) {
      return rows.error();
    }
    for (const auto& [key, value] : properties_) mask.add_paths("connector_spec.properties." + key);
    ORU_ASSIGN_OR_RETURN(std::vector<std::string> own, OwnPaths());
    for (const auto& p : own) mask.add_paths(p);
    // The paths come from separate sources, so sorting gives the mask an order that does not
    // depend on how they were gathered.
    std::sort(mask.mutable_paths()->begin(), mask.mutable_paths()->end());
    // Checked only after all sources are in. A MirrorMaker update does not get this error, since
    // its own paths always include this_cluster; an S3-sink update gets it when nothing was given
    // to change.
    if (mask.paths_size() == 0) return flags::ErrNoFieldsToUpdate();
    return mask;
  }
};

// Prefix of the mask and self-check paths; the final dot lets a field name follow directly.
constexpr char kMirrormaker[] = "connector_spec.connector_config_mirrormaker.";

class MirrormakerCmd : public ConnectorWriteCmd {
 public:
  explicit MirrormakerCmd(bool update) : ConnectorWriteCmd(update, "connector_config_mirrormaker") {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    BindCluster(fs);
    fs.String(&direction_, "direction", "", "",
              "Allows to set direction of mirrormaker connector. Valid values: [ingress, egress]. If this cluster is "
              "target cluster of mirrormaker connector then enter \"ingress\". Otherwise enter \"egress\".");
    Optional(fs, &tasks_max_, "tasks-max", "Allows to set maximum number of mirrormaker connector tasks.");
    flags::StringMapVar(fs, &properties_, "properties", {},
                        "Allows to set properties for the Kafka mirrormaker connector as key-value pairs.");
    Optional(fs, &replication_factor_, "replication-factor",
             "Allows to set mirrormaker connector configuration property \"replication-factor\". Replication factor of "
             "replicated topic.");
    fs.String(&topics_, "topics", "", "",
              "Allows to set connector configuration property \"topics\". List of topics, separated by comma, that "
              "will be replicated from source cluster to target.");
    fs.String(&this_alias_, "this-cluster-alias", "", "",
              "Allows to set alias of this kafka cluster for mirrormaker connector.");
    // Created before the flag is bound, because the flag set and this command share the one
    // object: parsing fills it, and Fill and OwnPaths read it.
    external_ = std::make_shared<ExternalCluster>();
    flags::KeyValueFlagSetVar(fs, external_, "external-cluster", "External cluster settings.");
    BindAsync(fs);
  }

 protected:
  // Writes the two ends of the replication. For ingress, source_cluster receives the external
  // alias and connection settings and target_cluster receives this cluster's alias; for egress the
  // two are swapped. An empty or unknown direction fails here, before anything is set.
  Error Fill(gp::Message& config) override {
    ORU_ASSIGN_OR_RETURN(auto sides, Sides());
    const auto& [this_side, external_side] = sides;
    gp::Message& external = Mutable(config, external_side + "_cluster");
    rc::pieces::SetString(external, "alias", external_->Value("alias"));
    gp::Message& connection = Mutable(external, "external_cluster");
    for (const auto& [key, usage] : ExternalCluster::Keys()) {
      // The alias was already set one level up, on the cluster message, and is no field of the
      // connection.
      if (key == "alias") continue;
      std::string field = key;
      // Turns a key into its field name, for example bootstrap-servers into bootstrap_servers.
      std::replace(field.begin(), field.end(), '-', '_');
      rc::pieces::SetString(connection, field, external_->Value(key));
    }
    gp::Message& self = Mutable(config, this_side + "_cluster");
    rc::pieces::SetString(self, "alias", this_alias_);
    // Called for its effect alone: the empty message marks this end as the managed cluster itself,
    // with no connection settings to fill in.
    Mutable(self, "this_cluster");
    rc::pieces::SetString(config, "topics", topics_);
    if (replication_factor_) Mutable(config, "replication_factor").CopyFrom(*replication_factor_);
    return {};
  }

  std::vector<std::pair<std::string, std::string>> Fills() const override {
    std::vector<std::pair<std::string, std::string>> fills = ConnectorWriteCmd::Fills();
    fills.emplace_back("topics", std::string(kMirrormaker) + "topics");
    // Both sides are listed because the flag can fill either one, depending on --direction.
    for (const char* side : {"source", "target"}) {
      fills.emplace_back("this-cluster-alias", std::string(kMirrormaker) + side + "_cluster.alias");
    }
    return fills;
  }

  flags::MaskTable Rows() const override {
    // Anything but egress counts as target here, without an error, so that Uses can ask for the
    // rows when no direction is set. In a run, Fill has already rejected a wrong direction before
    // the mask is built.
    const std::string this_side = direction_ == "egress" ? "source" : "target";
    return {{"tasks-max", "connector_spec.tasks_max"},
            {"topics", std::string(kMirrormaker) + "topics"},
            {"replication-factor", std::string(kMirrormaker) + "replication_factor"},
            {"this-cluster-alias", std::string(kMirrormaker) + this_side + "_cluster.alias"}};
  }

  // Paths that depend on the direction or on the keys inside --external-cluster, which a fixed row
  // cannot express. With egress and a sasl-username key, they are source_cluster.this_cluster and
  // target_cluster.external_cluster.sasl_username, each behind the kMirrormaker prefix.
  Result<std::vector<std::string>> OwnPaths() const override {
    ORU_ASSIGN_OR_RETURN(auto sides, Sides());
    const auto& [this_side, external_side] = sides;
    std::vector<std::string> paths = {kMirrormaker + this_side + "_cluster.this_cluster"};
    // The key is taken by value, so replacing the dashes leaves the stored list unchanged.
    for (std::string key : external_->used()) {
      std::replace(key.begin(), key.end(), '-', '_');
      paths.push_back(kMirrormaker + external_side + "_cluster.external_cluster." + key);
    }
    if (external_->alias_set()) paths.push_back(kMirrormaker + external_side + "_cluster.alias");
    return paths;
  }

 private:
  // This cluster's side and the external one: "target" and "source" for
  // ingress, the reverse for egress.
  Result<std::pair<std::string, std::string>> Sides() const {
    // The comparison is exact, so "Ingress" with a capital is rejected by the last error below. A
    // missing direction gets a message of its own.
    if (direction_ == "ingress") return std::make_pair(std::string("target"), std::string("source"));
    if (direction_ == "egress") return std::make_pair(std::string("source"), std::string("target"));
    if (direction_.empty()) {
      return framework::clierrors::New(
          "Direction of mirrormaker connector must be specified. Valid values: [ingress egress].");
    }
    return framework::clierrors::Newf(
        "Not valid direction of mirrormaker connector: \"{}\". Valid values: [ingress egress].", direction_);
  }

  std::string direction_;
  std::optional<gp::Int64Value> replication_factor_;
  std::string topics_;
  std::string this_alias_;
  // Null until BindFlags has run; Fill and OwnPaths use it without a check.
  std::shared_ptr<ExternalCluster> external_;
};

constexpr char kS3Sink[] = "connector_spec.connector_config_s3_sink.";

// The example of --storage-endpoint: the object storage host of the
// edition's domain ("storage." and the API host without its first label).
std::string EndpointExample() {
  // An API endpoint of "api.domain:443" loses its port, then its first label, and gives "For
  // example, storage.domain." An endpoint without a port is kept whole by the first cut. A host
  // without a dot has no domain to show, and the usage text then goes without an example.
  std::string host = buildtype::GetParams().PublicAPIEndpoint;
  host = host.substr(0, host.find(':'));
  const size_t dot = host.find('.');
  if (dot == std::string::npos) return "";
  return "For example, storage" + host.substr(dot) + ".";
}

class S3SinkCmd : public ConnectorWriteCmd {
 public:
  // The rows depend on the update argument alone, so the static ConfigRows can build them while
  // the object is still being constructed.
  explicit S3SinkCmd(bool update)
      : ConnectorWriteCmd(update, "connector_config_s3_sink"), rows_(ConfigRows(update), {.every_row = true}) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindCommon(fs, "Maximum number of s3-sink connector tasks.",
               "Additional properties for the Kafka s3-sink connector as key-value pairs.");
    rows_.BindFlags(fs, Method());
    BindAsync(fs);
  }

 protected:
  // Every field of the configuration is sent, given or not.
  Error Fill(gp::Message& config) override { return rows_.Apply(config); }

  // The rows know only paths inside the configuration message, while a mask path starts at the
  // request. So bucket-name, with s3_connection.bucket_name, becomes
  // connector_spec.connector_config_s3_sink.s3_connection.bucket_name. The row for tasks-max is
  // added by hand because that field lies outside the configuration.
  flags::MaskTable Rows() const override {
    flags::MaskTable table = {{"tasks-max", "connector_spec.tasks_max"}};
    for (const auto& [flag, path] : rows_.MaskTable()) table[flag] = kS3Sink + path;
    return table;
  }

  std::vector<rc::TypedField> Typed() const override {
    std::vector<rc::TypedField> typed;
    // Each row is a copy, so adding the prefix does not alter the relative paths that rows_ uses
    // to fill the message.
    for (rc::TypedField row : rows_.Typed()) {
      row.path = kS3Sink + row.path;
      typed.push_back(std::move(row));
    }
    return typed;
  }

 private:
  // The rows of the configuration, its paths relative to it; the compression
  // is set when the connector is created only.
  static std::vector<rc::Field> ConfigRows(bool update) {
    std::vector<rc::Field> rows = {
        {.flag = "topics",
         .usage = "List of topics, separated by comma, that will be replicated to bucket of s3-compatible storage."},
        {.flag = "file-max-records",
         .type = rc::ValueType::kInt64Value,
         .usage = "Max records number per single file in bucket of s3-compatible storage."},
        {.flag = "bucket-name", .usage = "Bucket of s3-compatible storage.", .path = "s3_connection.bucket_name"},
        {.flag = "access-key-id",
         .usage = "ID of aws-compatible static-key.",
         .path = "s3_connection.external_s3.access_key_id"},
        {.flag = "secret-access-key",
         .usage = "Secret key of aws-compatible static-key.",
         .path = "s3_connection.external_s3.secret_access_key",
         .secret = true},
        {.flag = "storage-endpoint",
         .usage = "Endpoint of s3-compatible storage. " + EndpointExample(),
         .path = "s3_connection.external_s3.endpoint"},
        {.flag = "region",
         .usage = "Region of s3-compatible storage. Default: \"us-east-1\".",
         .path = "s3_connection.external_s3.region"}};
    // An update does not define this flag at all, so giving it there cannot be mistaken for a
    // change. The row is also marked unmasked, as it has no part in an update mask.
    if (!update) {
      rows.push_back({.flag = "file-compression-type",
                      .usage = "Compression type of files, that will be placed in bucket of s3-compatible storage. "
                               "This setting cannot be updated after cluster will be created.",
                      .unmasked = true});
    }
    return rows;
  }

  // Holds both the row definitions and the values parsed for them; the flags, Fill, the mask and
  // the self-check all work from this one list.
  rc::pieces::FieldValues rows_;
};

}  // namespace

framework::Command ConnectorCMD() {
  const rc::Kind connector = engine::PartKind(KafkaEngine(), "ConnectorService", "connector_name", "Connector");
  // The name is captured by value because the callback can outlive the local connector. The
  // message type is looked up inside the callback, when the registry runs it.
  encoder::MustRegisterLazyTableEncoder(connector.resource, [name = connector.resource] {
    // Looks fields up by name on the message's own descriptor, as the printers see only the
    // generic Message type. The printers capture it by value, since they are used after this
    // function has returned.
    auto field = [](const gp::Message& m, const char* f) { return m.GetDescriptor()->FindFieldByName(f); };
    return std::make_pair(
        pkg::protoregistry::FindMessageTypeByName(name),
        std::vector<encoder::CellPrinter>{
            {"NAME", 0, [field](const gp::Message& m) { return m.GetReflection()->GetString(m, field(m, "name")); }},
            {"TASKS MAX", 0, [field](const gp::Message& m) {
               // The field is a wrapper message that may be absent. An unset limit is shown as 0,
               // the same text as an explicit 0.
               if (!m.GetReflection()->HasField(m, field(m, "tasks_max"))) return std::string("0");
               const gp::Message& v = m.GetReflection()->GetMessage(m, field(m, "tasks_max"));
               return std::to_string(v.GetReflection()->GetInt64(v, field(v, "value")));
             }}});
  });
  const std::string name = "<CONNECTOR-NAME>";
  // Spells out one required name followed by optional further ones, matching the MinimumNArgs(1)
  // of the get, delete, pause and resume commands.
  const std::string several = name + " [" + name + "...]" + kAllFlags;
  return Command{.use = "connector",
                 .aliases = {"connectors"},
                 .short_help = "Manage Kafka connectors.",
                 .sub_commands = {
                     rc::Leaf("get " + several, "Get information about a Kafka connector.",
                              pkg::cmdline::MinimumNArgs(1), rc::Get(connector)),
                     rc::ListLeaf("List connectors of a Kafka cluster.",
                                  rc::List(connector, {.items_field = "connectors", .paging = rc::Paging::kOnePage})),
                     rc::Leaf("delete " + several, "Delete a Kafka connector.", pkg::cmdline::MinimumNArgs(1),
                              rc::Delete(connector)),
                     rc::Leaf("pause " + several, "Pause a Kafka connector.", pkg::cmdline::MinimumNArgs(1),
                              rc::ActionEach(connector, {.method = "Pause", .progress = "pausing"})),
                     rc::Leaf("resume " + several, "Resume a Kafka connector.", pkg::cmdline::MinimumNArgs(1),
                              rc::ActionEach(connector, {.method = "Resume", .progress = "resuming"})),
                 }};
}

// Create and update each get their own MirrormakerCmd, because the parsed flag values live in the
// object. ExactArgs(1) guarantees the connector name that Run reads.
framework::Command MirrormakerCMD() {
  const std::string use = " <CONNECTOR-NAME>" + std::string(kAllFlags);
  return Command{.use = "connector-mirrormaker",
                 .aliases = {"mirrormaker"},
                 .short_help = "Manage Kafka Mirrormaker connector.",
                 .sub_commands = {
                     rc::Leaf("create" + use, "Create a Kafka Mirrormaker connector.", pkg::cmdline::ExactArgs(1),
                              std::make_shared<MirrormakerCmd>(false)),
                     rc::Leaf("update" + use, "Modify attributes of a Kafka Mirrormaker connector.",
                              pkg::cmdline::ExactArgs(1), std::make_shared<MirrormakerCmd>(true)),
                 }};
}

// The flag passed to S3SinkCmd decides more than the method: only the create command offers
// --file-compression-type.
framework::Command S3SinkCMD() {
  const std::string use = " <CONNECTOR-NAME>" + std::string(kAllFlags);
  return Command{.use = "connector-s3-sink",
                 .aliases = {"s3-sink"},
                 .short_help = "Manage Kafka S3-Sink connector.",
                 .sub_commands = {
                     rc::Leaf("create" + use, "Create a Kafka S3-Sink connector.", pkg::cmdline::ExactArgs(1),
                              std::make_shared<S3SinkCmd>(false)),
                     rc::Leaf("update" + use, "Modify attributes of a Kafka S3-Sink connector.",
                              pkg::cmdline::ExactArgs(1), std::make_shared<S3SinkCmd>(true)),
                 }};
}

}  // namespace cli::public_::mdb::kafka
