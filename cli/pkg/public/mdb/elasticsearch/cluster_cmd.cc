// The Elasticsearch engine row and the pieces the cluster commands share.
#include "cli/pkg/public/mdb/elasticsearch/cluster_cmd.h"

#include <google/protobuf/descriptor.h>

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/password/password.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/extra.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::mdb::elasticsearch {

namespace {

// Defines the engine row that describes Elasticsearch to the shared database commands, and the
// extras and formatters that go with it. The row gathers the service names, config flags, log
// formats, host table and maintenance texts, and is built once, on first use. The extras work in
// two steps: BindFlags stores the flag set and adds flags, and Apply later reads them to fill the
// request, so Apply relies on BindFlags having run. Masks link flags to the request paths they
// change. ShortenConfig works the other way round, trimming a cluster that has been received.
constexpr char kFilterUsage[] =
    "Filter expression that filters resources listed in the response. Entire filter must be surrounded with "
    "quotes.\nExamples: \"message.hostname='node-1.cluster-1.db.internal'\"";
// Starts with a space because it is appended to a finished sentence, once for the start and once
// for the end timestamp.
constexpr char kTimeFormat[] =
    " Format: RFC-3339, HH:MM:SS, or a moment  of time relative to the current time.\nExamples: "
    "'2006-01-02T15:04:05Z', '15:04:05', '2h' or '3h30m ago'.";
// Apply writes to this path, and Paths and Masks report it; sharing one constant keeps the three
// in agreement.
constexpr char kAdminPassword[] = "config_spec.admin_password";
constexpr char kServiceAccountUsage[] = "Service account for the Elasticsearch cluster.";

// The accepted values of --edition, compared exactly, so "Gold" is refused. The vector is
// allocated on first call and not destroyed, which keeps the reference valid until the process
// ends.
const std::vector<std::string>& Editions() {
  static const auto* const kEditions = new std::vector<std::string>{"basic", "gold", "platinum"};
  return *kEditions;
}

// The six rows of the two nodes' resources, each with its default, so the
// request always carries both nodes' resources. Update's usages start with
// "New ".
std::vector<Field> NodeResources(bool update) {
  // Takes the text by value since it changes the first letter in place. For update, "Storage type
  // for a datanode host." becomes "New storage type for a datanode host."; for create it comes
  // back unchanged. The text must not be empty, as text[0] is overwritten.
  auto usage = [update](std::string text) {
    if (!update) return text;
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return "New " + text;
  };
  std::vector<Field> rows;
  // The loop variable is a std::string, not a const char*, so that == compares the characters and
  // + joins them.
  for (const std::string node : {"datanode", "masternode"}) {
    // Flags write the node as one word, the request fields with an underscore. For "masternode"
    // the prefix is config_spec.elasticsearch_spec.master_node.resources., and its last dot lets
    // each row append just a field name.
    const std::string path = std::string("config_spec.elasticsearch_spec.") +
                             (node == "datanode" ? "data_node" : "master_node") + ".resources.";
    rows.push_back({.flag = node + "-resource-preset",
                    .usage = usage("Resource preset for computational resources available to a " + node +
                                   " host (CPU, RAM etc.)."),
                    .path = path + "resource_preset_id",
                    .def = "s2.micro"});
    // The default is written in bytes although the flag's type is gigabytes: 10737418240 is 10 *
    // 1024 * 1024 * 1024, that is 10 GB in binary units.
    rows.push_back({.flag = node + "-disk-size",
                    .type = ValueType::kGigabytes,
                    .usage = usage("Storage volume available to a " + node + " host."),
                    .path = path + "disk_size",
                    .def = "10737418240"});
    rows.push_back({.flag = node + "-disk-type",
                    .usage = usage("Storage type for a " + node + " host."),
                    .path = path + "disk_type_id",
                    .def = "network-ssd"});
  }
  return rows;
}

// Resource rows come first, then plugins, version and edition. Edition is a free string here;
// AdminPasswordExtra compares it with Editions() when the request is filled.
std::vector<Field> CreateConfig() {
  std::vector<Field> rows = NodeResources(false);
  rows.push_back({.flag = "plugins",
                  .type = ValueType::kCommaList,
                  .usage = "ElasticSearch plugins",
                  .path = "config_spec.elasticsearch_spec.plugins"});
  rows.push_back({.flag = "version", .usage = "ElasticSearch version", .path = "config_spec.version"});
  rows.push_back({.flag = "edition", .usage = "ElasticSearch edition", .path = "config_spec.edition"});
  return rows;
}

// Covers the same request paths as CreateConfig, but with version, edition and plugins ahead of
// the resource rows and with usages worded for a change.
std::vector<Field> UpdateConfig() {
  std::vector<Field> rows = {
      {.flag = "version", .usage = "Set new version of the Elasticsearch server software", .path = "config_spec.version"},
      {.flag = "edition", .usage = "Set new Elasticsearch server edition", .path = "config_spec.edition"},
      {.flag = "plugins",
       .type = ValueType::kCommaList,
       .usage = "Set new set of ElasticSearch plugins",
       .path = "config_spec.elasticsearch_spec.plugins"},
  };
  // The temporary vector lives until the loop ends, so its rows can be moved out instead of
  // copied.
  for (Field& row : NodeResources(true)) rows.push_back(std::move(row));
  return rows;
}

// Resolves the admin password into the request and then checks the edition. With required_ set, an
// empty password is an error and no masks are reported; without it, the password field is written
// only if a password flag asks for it.
class AdminPasswordExtra : public rc::Extra {
 public:
  explicit AdminPasswordExtra(bool required) : required_(required) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    // Kept for Given(), which asks the flag set which password flags are in effect. The flag set
    // has to outlive this object's use in Apply, as only a pointer is held.
    fs_ = &fs;
    password_.BindFlags(fs, engine::AdminPasswordFlags());
    (void)fs.MarkSecret("admin-password");
  }

  Error Apply(const framework::Context&, framework::Deps& deps, sdk::SDK&, const config::Config&,
              gp::Message& request) override {
    // Runs on update too, even with no password flag given, and an error from it ends Apply before
    // the password is written or the edition checked.
    ORU_ASSIGN_OR_RETURN(std::string password, password_.Resolve(deps));
    if (required_ && password.empty()) return framework::clierrors::New("\"admin\" user password must be set");
    // With required_ set the password is known to be non-empty here. On update, a lone
    // --generate-admin-password=false doesn't count as given, so the field stays untouched.
    if (required_ || Given()) rc::pieces::SetString(request, kAdminPassword, password);
    const gp::FieldDescriptor* f = nullptr;
    // ParentOf returns the message that holds the last part of the path and sets f to that part's
    // descriptor; both are needed to read the edition.
    const gp::Message* spec = rc::pieces::ParentOf(request, "config_spec.edition", &f);
    const std::string edition = spec->GetReflection()->GetString(*spec, f);
    // An empty edition passes, so the flag may be left out. With "silver" the error reads: Invalid
    // edition: "silver". Possible values: [basic gold platinum].
    if (!edition.empty() && std::find(Editions().begin(), Editions().end(), edition) == Editions().end()) {
      return framework::clierrors::Newf("Invalid edition: \"{}\". Possible values: [{}]", edition,
                                        fmt::join(Editions(), " "));
    }
    return nullptr;
  }

  // Names both fields Apply deals with: the password it writes and the edition it reads.
  std::vector<std::string> Paths() const override { return {kAdminPassword, "config_spec.edition"}; }

  // Three flags lead to one path, since the password can be typed in, read or generated. The
  // result is empty when the password is required, as in create and restore, where no field is
  // being selectively changed.
  std::vector<std::pair<std::string, std::string>> Masks() const override {
    if (required_) return {};
    return {{"admin-password", kAdminPassword},
            {"read-admin-password", kAdminPassword},
            {"generate-admin-password", kAdminPassword}};
  }
  // Given as false they read and generate nothing, so they change nothing.
  std::vector<std::string> Switches() const override {
    if (required_) return {};
    return {"read-admin-password", "generate-admin-password"};
  }

 private:
  // Whether a password flag asks for the password: a switch only as true.
  bool Given() const {
    // The list repeats the flags in Masks; a new way to supply the password has to be added to
    // both, or an update would leave it out. Passing Switches() tells FlagActs which of them count
    // only when true.
    for (const char* flag : {"admin-password", "read-admin-password", "generate-admin-password"}) {
      if (flags::FlagActs(*fs_, flag, Switches())) return true;
    }
    return false;
  }

  bool required_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
  password::CreateCmdWithPassword password_;
};

// Bound after --service-account-id, onto that flag's own value: whichever
// of the two comes last on the command line is the one sent.
class HiddenServiceAccountExtra : public rc::Extra {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    // The lookup result is used unchecked, so the command must have declared service-account-id
    // before this runs.
    value_ = fs.Lookup("service-account-id")->value;
    fs.Var(value_, "service-account", "", kServiceAccountUsage);
    (void)fs.MarkHidden("service-account");
  }
  Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&,
              gp::Message& request) override {
    // Changed is tracked per flag name, so the hidden name is asked about separately. The value
    // written is the shared one, so it is right even when both flags were given.
    if (fs_->Changed("service-account")) rc::pieces::SetString(request, "service_account_id", value_->String());
    return nullptr;
  }
  std::vector<std::string> Paths() const override { return {"service_account_id"}; }
  // Without this pair an update given only the hidden flag would have no link from that flag to
  // the field it changes.
  std::vector<std::pair<std::string, std::string>> Masks() const override {
    return {{"service-account", "service_account_id"}};
  }

 private:
  pkg::cmdline::FlagSet* fs_ = nullptr;
  // Shared with the flag set's own entries, so what either flag parses is visible here.
  std::shared_ptr<pkg::cmdline::FlagValue> value_;
};

// The host's name up to its first point.
std::string ShortHost(const engine::LogRecord& r) {
  const std::string& host = r["hostname"];
  // For "node-1.cluster-1.db.internal" this gives "node-1". With no point in the name, find
  // returns npos and substr keeps the whole string.
  return host.substr(0, host.find('.'));
}

}  // namespace

std::shared_ptr<resourcecmd::Extra> AdminPassword(bool required) {
  return std::make_shared<AdminPasswordExtra>(required);
}

std::shared_ptr<resourcecmd::Extra> HiddenServiceAccount() { return std::make_shared<HiddenServiceAccountExtra>(); }

// Edits the cluster in place and removes two views from its data-node settings. A cluster without
// config, elasticsearch or data_node is returned unchanged with no error; a data node without the
// expected config set gives an error.
Error ShortenConfig(gp::Message& cluster) {
  const gp::FieldDescriptor* f = nullptr;
  const gp::Reflection* r = cluster.GetReflection();
  const gp::FieldDescriptor* config = cluster.GetDescriptor()->FindFieldByName("config");
  // Presence is tested before MutableMessage because that call creates a missing submessage, which
  // would then turn up as an empty config in the output.
  if (!r->HasField(cluster, config)) return nullptr;
  gp::Message* c = r->MutableMessage(&cluster, config);
  const gp::Message* es = c->GetReflection()->HasField(*c, c->GetDescriptor()->FindFieldByName("elasticsearch"))
                              ? rc::pieces::ParentOf(*c, "elasticsearch.data_node", &f)
                              : nullptr;
  if (es == nullptr || !es->GetReflection()->HasField(*es, f)) return nullptr;
  // The cast drops the const that ParentOf adds; the message belongs to cluster, which the caller
  // passed as mutable.
  gp::Message* data = es->GetReflection()->MutableMessage(const_cast<gp::Message*>(es), f);
  const gp::FieldDescriptor* set = data->GetDescriptor()->FindFieldByName("elasticsearch_config_set_7");
  if (!data->GetReflection()->HasField(*data, set)) {
    return framework::clierrors::Newf("can not shorten unknown ElasticSearch cluster config variant: {}",
                                      data->GetDescriptor()->full_name());
  }
  gp::Message* s = data->GetReflection()->MutableMessage(data, set);
  // Other fields of the set are kept, so the settings apart from these two views remain visible.
  for (const char* view : {"default_config", "effective_config"}) {
    s->GetReflection()->ClearField(s, s->GetDescriptor()->FindFieldByName(view));
  }
  return nullptr;
}

// The line has the shape "node-1: time [ level ] component: message stacktrace". With an empty
// stacktrace it ends in a space.
std::string FormatElasticsearchLogLine(const engine::LogRecord& r) {
  return fmt::format("{}: {} [ {} ] {}: {} {}", ShortHost(r), encoder::PrintTimestampISO8601(r.timestamp), r["level"],
                     r["component"], r["message"], r["stacktrace"]);
}

// Shorter than the Elasticsearch line: no time, level or component, just the short host and the
// message.
std::string FormatKibanaLogLine(const engine::LogRecord& r) { return fmt::format("{}: {}", ShortHost(r), r["message"]); }

// Built once and kept for the life of the process, because the engine row and the extension kind
// hold its address.
const resolver::Description& ClusterDescription() {
  static const resolver::Description* const kDesc =
      new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
          "cluster", "Name of the ElasticSearch cluster.", "ID of the ElasticSearch cluster.",
          sdk::sdkresolvers::ElasticSearchClusterResolver, resolver::ElasticSearchClusterArgResolver));
  return *kDesc;
}

// The one engine row that the group's commands share by reference. Building it also calls
// CreateConfig and UpdateConfig, so their rows are made once. The keys of formats are service
// types, and default_service_type has to be one of them for its lines to find a formatter.
const engine::Engine& ElasticsearchEngine() {
  static const engine::Engine* const kEngine = new engine::Engine{
      .noun = "ElasticSearch",
      .wording = engine::Wording::kDescribed,
      .cluster = {.description = &ClusterDescription(),
                  .service = ES_PACKAGE "ClusterService",
                  .id_field = "cluster_id",
                  .resource = ES_PACKAGE "Cluster"},
      .settings = {.fixed = "elasticsearch_spec.data_node.elasticsearch_config_7"},
      .set_usage = "Set a parameter for the ElasticSearch cluster. Can be specified multiple times.",
      .logs = {.default_service_type = "ELASTICSEARCH",
               .formats = {{"ELASTICSEARCH", FormatElasticsearchLogLine}, {"KIBANA", FormatKibanaLogLine}},
               .filter_usage = kFilterUsage,
               .since_usage = std::string("Start timestamp for the logs request.") + kTimeFormat,
               .until_usage = std::string("End timestamp for the logs request.") + kTimeFormat,
               .service_type_usage = "Type of the service to request logs from.",
               .columns_usage = "Columns from the logs table to request."},
      .hosts = {.type = ES_PACKAGE "Host",
                .table = {{"NAME", "name"},
                          {"CLUSTER ID", "cluster_id"},
                          {"TYPE", "type"},
                          {"HEALTH", "health"},
                          {"ZONE ID", "zone_id"},
                          {"PUBLIC IP", "assign_public_ip"}},
                .spec = {.before = {{.flag = "zone-id",
                                     .usage = "ID of the availability zone where the new host should reside."}},
                         .after = {{.flag = "assign-public-ip",
                                    .type = ValueType::kBool,
                                    .usage = "Assign a public IP address to the host being added."}},
                         .type =
                             hostspec::TypeKey{.usage = "Type of the host to be created. Supported values: "
                                                        "'datanode', 'masternode'.",
                                               .error = "unknown host type: '{}'",
                                               .last = true,
                                               .values = {{"datanode", "DATA_NODE"}, {"masternode", "MASTER_NODE"}}}},
                .add_usage = "Configurations for ElasticSearch hosts that should be added to the cluster."},
      .write = {.environment_usage =
                    "Environment to deploy the cluster in. Supported values: 'production', 'prestable'.",
                .host_usage = "Individual configurations for the cluster hosts.",
                .create_config = CreateConfig(),
                .update_config = UpdateConfig(),
                .maintenance_window_type = ES_PACKAGE "MaintenanceWindow",
                .maintenance_texts =
                    {.type_usage = "type of a maintenance window, it can be anytime or weekly. A day and hour of the "
                                   "window needs to be specified with the weekly window itself.",
                     .hour_usage = "Hour of a day in UTC time zone (1-24) for a maintenance window if the window "
                                   "type is weekly.",
                     .day_usage = "Day of the week for a maintenance window if the window type is weekly. One of "
                                  "MON, TUE, WED, THU, FRI, SAT, SUN.",
                     .anytime_error = "Do not specify a day or an hour of a maintenance window with an anytime "
                                      "window type.",
                     .hour_error = "For a weekly maintenance window, hour needs to be between 1 and 24 but {} is used",
                     .day_error = "For a weekly maintenance window, week day needs to be specified",
                     .unknown_error = "Unknown maintenance window type '{}', it cat be 'anytime' or 'weekly'"}},
  };
  return *kEngine;
}

}  // namespace cli::public_::mdb::elasticsearch
