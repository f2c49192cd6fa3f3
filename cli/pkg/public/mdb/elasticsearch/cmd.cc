// The group's tree: the cluster commands, then hosts, backups, extensions
// and resource presets.
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/mdb/elasticsearch/cluster_cmd.h"
#include "cli/pkg/public/mdb/elasticsearch/elasticsearch.h"
#include "cli/pkg/public/mdb/internal/engine/groups.h"
#include "cli/pkg/public/mdb/internal/engine/parts.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::public_::mdb::elasticsearch {

// Assembles the whole managed-elasticsearch command tree and defines its backup and extension
// branches. Each branch first describes its resource as a kind, with service, id field and message
// type, then registers the table for that resource and passes the kind to generic get, list,
// create, update or delete builders. Backups are listed by folder, while extensions belong to a
// cluster and so carry a parent. CMD puts these branches beside the cluster, host and resource
// preset groups, but leaves building them to a callback.
framework::Command BackupCMD() {
  const rc::Kind backup = engine::ByID(ElasticsearchEngine(), "BackupService", "backup_id", "Backup", false);
  // Uses the kind's own resource name, so the table is tied to the same message type that get and
  // list work with.
  engine::RegisterBackupTable(backup.resource);
  return Command{
      .use = "backup",
      .aliases = {"backups"},
      .short_help = "Manage Elasticsearch backups.",
      .sub_commands = {
          rc::Leaf("get <BACKUP-ID> [<BACKUP-ID>...] [Global Flags...]",
                   "Get information about a Elasticsearch backup.", pkg::cmdline::MinimumNArgs(1), rc::Get(backup)),
          rc::ListLeaf("List Elasticsearch backups available in a folder.",
                       rc::List(backup, {.items_field = "backups", .scope = {rc::ScopeSource::kFolder, "folder_id"}}),
                       rc::kGlobalFlags),
      }};
}

// Every command here works inside one cluster: parent describes how that cluster is named on the
// command line, and parent_field is where its ID goes in the request. That is why the list needs
// no folder scope, unlike the backup list.
framework::Command ExtensionCMD() {
  const rc::Kind extension{.service = ES_PACKAGE "ExtensionService",
                           .id_field = "extension_id",
                           .resource = ES_PACKAGE "Extension",
                           .parent = &ClusterDescription(),
                           .parent_field = "cluster_id"};
  // Each pair is a column heading and the field it shows. The field names must exist in the
  // Extension message, whose type name is taken from the kind so the two can't drift apart.
  encoder::MustRegisterFieldTable(extension.resource, {{"ID", "id"},
                                                       {"NAME", "name"},
                                                       {"VERSION", "version"},
                                                       {"ACTIVE", "active"},
                                                       {"CLUSTER_ID", "cluster_id"}});
  // Shared by get and delete, which both accept one or more IDs; update takes exactly one and
  // spells out its own usage. Being a std::string, it also makes the + chains below valid, where
  // two plain literals could not be joined. Create and update wrap a piece in std::string for the
  // same reason.
  const std::string ids = "<EXTENSION-ID> [<EXTENSION-ID>...]";
  // Create and update go through InOrder with the same three names, so cluster-id, cluster-name
  // and async have the same order in both. Update is built as a general action: it names its
  // method and sets the response to the extension itself.
  return Command{
      .use = "extension",
      .aliases = {"extensions"},
      .short_help = "Manage Elasticsearch extensions.",
      .sub_commands = {
          rc::Leaf("get " + ids + kAllFlags, "Get information about a Elasticsearch extension.",
                   pkg::cmdline::MinimumNArgs(1), rc::Get(extension)),
          rc::ListLeaf("List Elasticsearch extension created for the cluster.",
                       rc::List(extension, {.items_field = "extensions", .paging = rc::Paging::kOnePage})),
          rc::Leaf(std::string("create") + kAllFlags, "Create new extension to the cluster.", pkg::cmdline::NoArgs(),
                   rc::InOrder(rc::Create(extension,
                                          {.fields = {{.flag = "name", .usage = "Name for Elasticsearch extension."},
                                                      {.flag = "uri", .usage = "URI to extension data archive."},
                                                      {.flag = "disabled",
                                                       .type = ValueType::kBool,
                                                       .usage = "Flag to create extension without installing it."}}}),
                               {"cluster-id", "cluster-name", "async"})),
          rc::Leaf("delete " + ids + kAllFlags, "Remove specified extension from the cluster.",
                   pkg::cmdline::MinimumNArgs(1), rc::Delete(extension, {.announce = false, .quiet = true})),
          rc::Leaf("update <EXTENSION-ID>" + std::string(kAllFlags), "Update specified extension from the cluster.",
                   pkg::cmdline::ExactArgs(1),
                   rc::InOrder(rc::Action(extension, {.method = "Update",
                                                      .fields = {{.flag = "active",
                                                                  .type = ValueType::kBool,
                                                                  .usage = "Whether the extension is active."}},
                                                      .response = extension.resource}),
                               {"cluster-id", "cluster-name", "async"})),
      }};
}

// Returns just the outer command; the subcommands come from a callback, so calling CMD alone
// neither builds the engine row nor registers the tables in the backup and extension branches.
framework::Command CMD() {
  return Command{
      .use = "managed-elasticsearch",
      .aliases = {"elasticsearch"},
      .short_help = "Manage ElasticSearch clusters, hosts, indexes and backups.",
      .make_sub_commands =
          [] {
            // The reference may be used by the commands after the callback returns, because the
            // engine row is a static that lasts as long as the process.
            const engine::Engine& es = ElasticsearchEngine();
            // The vector sets the order of the branches. The hosts group is given its own order of
            // list, add and delete, while presets need nothing beyond the engine row.
            return std::vector<Command>{ClusterCMD(), engine::HostsGroup(es, {.order = {"list", "add", "delete"}}),
                                        BackupCMD(), ExtensionCMD(), engine::ResourcePresetGroup(es)};
          },
  };
}

}  // namespace cli::public_::mdb::elasticsearch
