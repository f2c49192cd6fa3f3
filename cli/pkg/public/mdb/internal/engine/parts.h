// The pieces every engine's subgroups are made of beyond the cluster: the
// parts of a cluster named by their plain names (databases, users, shards),
// the catalogues read by id (backups, presets), and the cluster and backup
// tables.
#pragma once

#include <memory>
#include <string>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/public/mdb/internal/engine/engine.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/read_cmds.h"

namespace cli::public_::mdb::engine {

// The objects of a service that live in the engine's clusters, named by
// their plain names under --cluster-id / --cluster-name; `service` and
// `resource` are names in the package of the engine's cluster service
// ("DatabaseService", "Database").
resourcecmd::Kind PartKind(const Engine& engine, const std::string& service, const std::string& name_field,
                           const std::string& resource);
// A catalogue read by id; `global`: its commands read no configuration.
resourcecmd::Kind ByID(const Engine& engine, const std::string& service, const std::string& id_field,
                       const std::string& resource, bool global);
// The shards of the engine's clusters (ClusterService's shards, named by
// "shard_name"): by the positional names or by --name ("Shard name."), a
// missing name and a name given both ways being user errors; a command over
// several shards takes the positional names whenever there are any.
resourcecmd::Kind ShardKind(const Engine& engine);
// A list of one page of --limit items.
resourcecmd::ListSpec OnePage(const std::string& items);

// The table of a list of clusters: ID, NAME, CREATED AT, HEALTH, STATUS.
void RegisterClusterTable(const Engine& engine);
void RegisterClusterTable(const std::string& cluster_type);
// The table of a list of backups: ID, CREATED AT, SOURCE CLUSTER ID, STARTED AT.
void RegisterBackupTable(const std::string& backup_type);

}  // namespace cli::public_::mdb::engine
