// The cluster subgroup, and what the other subgroups take from it.
#include <fmt/format.h>

#include "cli/pkg/cmdcommon/descriptions/account_description.h"
#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/dataproc/dataproc_cmd.h"
#include "cli/pkg/public/names.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::dataproc {

namespace {

namespace gp = google::protobuf;
using rc::ValueType;

constexpr char kPropertyUsage[] =
    "Properties passed to all hosts *-site.xml configurations in <service>:<property>=<value> format.\n"
    "For example setting property 'dfs.replication' to 3 in /etc/hadoop/conf/hdfs-site.xml requires specifying "
    "--property \"hdfs:dfs.replication=3\"\nThis flag can be passed multiple times.\n"
    "If you previously specified properties when creating a cluster and now want to add new ones, then you need to "
    "list the full set of properties, not just the ones that are being added. \n";

// --property and the service account of cluster update: the account is
// looked up beside the cluster; the properties go in a config spec of their
// own, sent only when there are some.
class UpdateExtras : public rc::Extra {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindProperties(fs, &properties_, kPropertyUsage);
    flags::CommandLineFlags flags(fs);
    service_account_ = cmdcommon::descriptions::ServiceAccountDescription()
                           .WithUsages("New service account id.", "New service account name.")
                           ->BindFlag(flags);
  }

  // The properties' own rule, before anything is looked up.
  Error Before() override { return ParseProperties(properties_).error(); }

  std::vector<resolver::ResolverPtr> Resolvers(const config::Config& config) override {
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(service_account_->Resolver(config, {resolver::Optional()}));
    return resolvers;
  }

  Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&,
              gp::Message& request) override {
    rc::pieces::SetString(request, "service_account_id", service_account_->ID());
    ORU_ASSIGN_OR_RETURN(auto properties, ParseProperties(properties_));
    if (properties.empty()) return nullptr;
    const gp::FieldDescriptor* f = nullptr;
    gp::Message* hadoop = rc::pieces::ParentOf(request, "config_spec.hadoop.properties", &f);
    for (const auto& [key, value] : properties) {
      gp::Message* entry = hadoop->GetReflection()->AddMessage(hadoop, f);
      entry->GetReflection()->SetString(entry, entry->GetDescriptor()->FindFieldByName("key"), key);
      entry->GetReflection()->SetString(entry, entry->GetDescriptor()->FindFieldByName("value"), value);
    }
    return nullptr;
  }
  std::vector<std::string> Paths() const override { return {"service_account_id", "config_spec.hadoop.properties"}; }
  std::vector<std::pair<std::string, std::string>> Masks() const override {
    return {{"property", "config_spec.hadoop.properties"},
            {"service-account-id", "service_account_id"},
            {"service-account-name", "service_account_id"}};
  }

 private:
  std::vector<std::string> properties_;
  std::shared_ptr<resolver::Flag> service_account_;
};

}  // namespace

const resolver::Description& ClusterDescription() {
  static const resolver::Description* const kDesc =
      new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
          "cluster", "Name of the cluster.", "ID of the cluster.", sdk::sdkresolvers::DataprocClusterResolver,
          resolver::DataprocClusterArgResolver));
  return *kDesc;
}

const rc::Kind& ClusterKind() {
  static const rc::Kind* const kKind = new rc::Kind{.description = &ClusterDescription(),
                                                    .service = DP "ClusterService",
                                                    .id_field = "cluster_id",
                                                    .resource = DP "Cluster"};
  return *kKind;
}

fendral::errors::Result<std::map<std::string, std::string>> ParseProperties(const std::vector<std::string>& values) {
  std::map<std::string, std::string> out;
  for (const std::string& value : values) {
    size_t eq = value.find('=');
    if (eq == std::string::npos) {
      return framework::clierrors::New(fmt::format("Invalid value for flag --property: {:?}", value));
    }
    out[value.substr(0, eq)] = value.substr(eq + 1);
  }
  return out;
}

void BindProperties(pkg::cmdline::FlagSet& fs, std::vector<std::string>* values, std::string_view usage) {
  fs.StringArray(values, "property", "", {}, usage);
  // The keys and values are sent as typed into a map of text.
  pkg::cmdline::MarkText(*fs.Lookup("property"));
}

framework::Command ClusterCMD() {
  const rc::Kind& cluster = ClusterKind();
  encoder::MustRegisterFieldTable(cluster.resource, {{"ID", "id"},
                                                     {"NAME", "name"},
                                                     {"CREATED AT", "created_at", encoder::FieldCell::kTimestamp},
                                                     {"HEALTH", "health"},
                                                     {"STATUS", "status"}});
  encoder::MustRegisterFieldTable(DP "Host", {{"NAME", "name"},
                                              {"COMPUTE INSTANCE ID", "compute_instance_id"},
                                              {"ROLE", "role"},
                                              {"SUBCLUSTER ID", "subcluster_id"},
                                              {"HEALTH", "health"}});
  encoder::MustRegisterFieldTable(DP "UILink", {{"NAME", "name"}, {"URL", "url"}});
  const std::string the = "<CLUSTER-NAME>|<CLUSTER-ID>";
  const std::string flags = " [Flags...] [Global Flags...]";
  const std::string global = " [Global Flags...]";
  auto at_most_one = [](std::string use, std::string short_help, std::shared_ptr<framework::BindRunner> runner) {
    return Command{.use = std::move(use),
                   .short_help = std::move(short_help),
                   .args = pkg::cmdline::MaximumNArgs(1),
                   .bind_runner = std::move(runner)};
  };
  const rc::Field decommission{.flag = "decommission-timeout",
                               .type = ValueType::kInteger,
                               .usage = "Graceful decommission timeout in seconds."};
  return Command{
      .use = "cluster",
      .aliases = {"clusters"},
      .short_help = "Manage DataProc clusters.",
      .sub_commands =
          {
              Command{.use = "get " + the + " [" + the + "...]" + global,
                      .short_help = "Get information about a cluster.",
                      .bind_runner = rc::Get(cluster)},
              Command{.use = "list" + flags,
                      .short_help = "List clusters in a folder.",
                      .args = pkg::cmdline::NoArgs(),
                      .bind_runner = rc::List(cluster, {.items_field = "clusters",
                                                        .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                                        .paging = rc::Paging::kOnePage})},
              at_most_one("create <CLUSTER-NAME>" + flags, "Create a cluster.", ClusterCreate()),
              at_most_one(
                  "update " + the + flags, "Modify attributes of a cluster.",
                  rc::InOrder(
                      rc::Update(cluster,
                                 {.fields =
                                      {{.flag = "new-name", .usage = "New name for the cluster.", .path = "name"},
                                       {.flag = "description", .usage = "New description for the cluster."},
                                       {.flag = "labels",
                                        .type = ValueType::kStringMap,
                                        .usage = "A new set of cluster labels as key-value pairs. Existing set of "
                                                 "labels will be completely overwritten."},
                                       {.flag = "bucket",
                                        .usage = "New Object Storage bucket to be used for Data Proc jobs that are "
                                                 "run in the cluster."},
                                       {.flag = "decommission-timeout",
                                        .type = ValueType::kInteger,
                                        .usage = "Graceful decommission timeout in seconds.",
                                        .unmasked = true},
                                       {.flag = "ui-proxy",
                                        .type = ValueType::kBool,
                                        .usage = "Whether to enable UI Proxy feature."},
                                       {.flag = "security-group-ids",
                                        .type = ValueType::kCommaList,
                                        .usage = "A list of security groups for the Data Proc cluster."},
                                       {.flag = "deletion-protection",
                                        .type = ValueType::kBool,
                                        .usage = "Deletion Protection inhibits deletion of the cluster."},
                                       {.flag = "log-group-id",
                                        .usage = "Id of a log group to write cluster logs to."}},
                                  .extras = {std::make_shared<UpdateExtras>()},
                                  .object_first = true}),
                      {"id", "name", "new-name", "description", "labels", "bucket", "decommission-timeout", "ui-proxy",
                       "property", "security-group-ids", "deletion-protection", "service-account-id",
                       "service-account-name", "log-group-id"})),
              at_most_one("add-labels " + the + " --labels KEY=VALUE[,KEY=VALUE...]" + flags,
                          "Assign labels to a cluster.", rc::Labels(cluster, true)),
              at_most_one("remove-labels " + the + " --labels KEY,[KEY...]" + flags, "Remove labels from a cluster.",
                          rc::Labels(cluster, false)),
              Command{.use = "delete " + the + " [" + the + "...]" + global,
                      .short_help = "Delete a cluster.",
                      .bind_runner = rc::Delete(cluster, {.fields = {decommission}})},
              at_most_one("start " + the + global, "Start a cluster.",
                          rc::Action(cluster, {.method = "Start", .response = cluster.resource})),
              at_most_one("stop " + the + global, "Stop a cluster.",
                          rc::InOrder(rc::Action(cluster, {.method = "Stop",
                                                           .fields = {decommission},
                                                           .response = cluster.resource}),
                                      {"id", "name", "async"})),
              at_most_one("list-hosts " + the + global, "List hosts for a cluster.",
                          rc::ListItems(cluster, {.method = "ListHosts",
                                                  .items_field = "hosts",
                                                  .paging = rc::Paging::kOnePage})),
              at_most_one("list-ui-links " + the + global, "Show URLs of proxied web user interfaces.",
                          rc::ListItems(cluster, {.method = "ListUILinks",
                                                  .items_field = "links",
                                                  .paging = rc::Paging::kWhole})),
              at_most_one("list-operations " + the + flags, "List operations for a cluster.",
                          rc::ListOperations(cluster, "", rc::Paging::kOnePage)),
          },
  };
}

}  // namespace cli::public_::dataproc
