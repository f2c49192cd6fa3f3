// The cluster commands of the group.
#include "cli/pkg/public/mdb/elasticsearch/cluster_cmd.h"
#include "cli/pkg/public/mdb/internal/engine/groups.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resourcecmd/extra.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "cli/pkg/resourcecmd/read_cmds.h"

namespace cli::public_::mdb::elasticsearch {

namespace {

// Builds the command group for Elasticsearch clusters by handing field rows and extras to the
// shared engine code, which turns them into commands. Small helpers return the rows that create,
// restore and update have in common, so the three spell those flags alike. Fields describe plain
// flags; extras carry what a row can't express, such as the admin password or a folder taken from
// the profile. ClusterCMD joins the three commands built here with the group's order, help texts
// and output options, all resting on one engine row.
constexpr char kSecurityGroupsUsage[] = "A list of security groups for the ElasticSearch cluster.";
constexpr char kServiceAccountUsage[] = "Service account for the Elasticsearch cluster.";
constexpr char kDeletionProtectionUsage[] = "Deletion Protection inhibits deletion of the cluster.";

// The usage is a parameter because the commands word it differently: create and restore describe a
// list of labels, while update warns that the existing set is overwritten.
Field Labels(std::string usage) { return {.flag = "labels", .type = ValueType::kStringMap, .usage = std::move(usage)}; }
Field SecurityGroups() {
  return {.flag = "security-group-ids", .type = ValueType::kCommaList, .usage = kSecurityGroupsUsage};
}
Field ServiceAccount() { return {.flag = "service-account-id", .usage = kServiceAccountUsage}; }
Field DeletionProtection() {
  return {.flag = "deletion-protection", .type = ValueType::kBool, .usage = kDeletionProtectionUsage};
}
constexpr char kCreateLabelsUsage[] = "A list of ElasticSearch cluster labels as key-value pairs.";

// The name is an argument here, unlike in Restore, where it is an ordinary flag.
// HiddenServiceAccount looks up the flag that ServiceAccount() declares, so that row has to stay
// in the list as long as the extra does.
std::shared_ptr<framework::BindRunner> Create(const engine::Engine& es) {
  return engine::ClusterCreate(
      es, {.method = "Create",
           .name_arg = true,
           .name_usage = "Name of the ElasticSearch cluster.",
           .before = {{.flag = "description", .usage = "Description of the cluster."}},
           .after = {Labels(kCreateLabelsUsage), SecurityGroups(), ServiceAccount(), DeletionProtection()},
           .folder = true,
           .extras = {HiddenServiceAccount(), AdminPassword(true)}});
}

// Restore's own --folder-id names the restored cluster's folder; left out,
// the folder is the profile's, never an empty one.
class RestoreFolder : public rc::Extra {
 public:
  // Binds nothing because --folder-id is already a field row of Restore; binding it here too would
  // declare the same flag twice.
  void BindFlags(pkg::cmdline::FlagSet&) override {}
  fendral::errors::Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config& config,
                               google::protobuf::Message& request) override {
    // The descriptor is used unchecked, so this extra fits only requests that have a string field
    // called folder_id.
    const auto* f = request.GetDescriptor()->FindFieldByName("folder_id");
    // The test is on the value, not on whether the flag was given, so an explicitly empty
    // --folder-id also falls back to the profile's folder. A folder that is already set is left
    // alone.
    if (request.GetReflection()->GetString(request, f).empty()) {
      rc::pieces::SetString(request, "folder_id", config.FolderID);
    }
    return nullptr;
  }
  std::vector<std::string> Paths() const override { return {"folder_id"}; }
};

// Sets no folder option, since the folder comes from the --folder-id row together with
// RestoreFolder. The admin password is required just as for Create, and without one the command
// ends in an error.
std::shared_ptr<framework::BindRunner> Restore(const engine::Engine& es) {
  return engine::ClusterCreate(
      es, {.method = "Restore",
           .before = {{.flag = "backup-id", .usage = "ID of the backup to use for restoring a cluster."},
                      {.flag = "name", .usage = "Name of the ElasticSearch cluster."},
                      {.flag = "description", .usage = "Description of the cluster."}},
           .after = {Labels(kCreateLabelsUsage),
                     {.flag = "folder-id", .usage = "ID of folder where restored cluster will be created."},
                     SecurityGroups(),
                     ServiceAccount(),
                     DeletionProtection()},
           .extras = {std::make_shared<RestoreFolder>(), AdminPassword(true)}});
}

// The flag new-name carries an explicit path because it fills the request's name field, which its
// own name doesn't match. AdminPassword(false) lets an update run without a password and leaves
// the stored one out of the request.
std::shared_ptr<framework::BindRunner> Update(const engine::Engine& es) {
  return engine::ClusterUpdate(
      es,
      {{.flag = "new-name", .usage = "New name for the ElasticSearch cluster", .path = "name"},
       {.flag = "description", .usage = "New description for the ElasticSearch cluster."},
       Labels("New set of labels for the ElasticSearch cluster as key-value pairs. Existing set of labels will be "
              "completely overwritten."),
       SecurityGroups(),
       ServiceAccount(),
       DeletionProtection()},
      {HiddenServiceAccount(), AdminPassword(false)});
}

}  // namespace

// The entries of order are command names, so a command added to the group needs its place there as
// well. ShortenConfig is the counterpart of full_usage: it removes the default and effective
// configurations that the full output shows.
framework::Command ClusterCMD() {
  const engine::Engine& es = ElasticsearchEngine();
  return engine::ClusterGroup(
      es,
      {.order = {"get", "list", "create", "restore", "delete", "backup", "list-backups", "list-logs", "list-operations",
                 "start", "stop", "update", "update-config", "add-labels", "remove-labels", "reschedule-maintenance"},
       .texts = {{"get", "Get information about an ElasticSearch cluster."},
                 {"restore", "Restore a Elasticsearch cluster from a backup."},
                 {"backup", "Create a backup for a Elasticsearch cluster."},
                 {"list-backups", "List available backups for a Elasticsearch cluster."},
                 {"start", "Start the specified ElasticSearch cluster."},
                 {"stop", "Stop the specified ElasticSearch cluster."}},
       .full_usage = "Also show the entirety of the default and the effective ElasticSearch configurations.",
       .shorten_or_warn = ShortenConfig,
       .backups_paging = rc::Paging::kAll,
       .delayed_until_future = false,
       .create = Create(es),
       .restore = Restore(es),
       .update = Update(es)});
}

}  // namespace cli::public_::mdb::elasticsearch
