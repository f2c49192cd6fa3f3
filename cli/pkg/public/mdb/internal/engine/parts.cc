#include "cli/pkg/public/mdb/internal/engine/parts.h"

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/read_cmds.h"

namespace cli::public_::mdb::engine {

namespace {

// "zarvok.cloud.mdb.<engine>.v1." of the engine's services.
std::string Package(const Engine& engine) {
  const std::string& service = engine.cluster.service;
  return service.substr(0, service.rfind('.') + 1);
}

}  // namespace

rc::Kind PartKind(const Engine& engine, const std::string& service, const std::string& name_field,
                  const std::string& resource) {
  return rc::Kind{.service = Package(engine) + service,
                  .id_field = name_field,
                  .resource = Package(engine) + resource,
                  .parent = engine.cluster.description,
                  .parent_field = "cluster_id"};
}

rc::Kind ByID(const Engine& engine, const std::string& service, const std::string& id_field,
              const std::string& resource, bool global) {
  return rc::Kind{.service = Package(engine) + service,
                  .id_field = id_field,
                  .resource = Package(engine) + resource,
                  .naming = rc::Naming::kPlain,
                  .global = global};
}

rc::Kind ShardKind(const Engine& engine) {
  rc::Kind kind = PartKind(engine, "ClusterService", "shard_name", "Shard");
  kind.part_name = {.usage = "Shard name.",
                    .missing = "missing parameter shard name",
                    .conflict = "shard name argument conflict, specified as positional argument and --name flag",
                    .user_errors = true,
                    .arguments_first = true};
  return kind;
}

rc::ListSpec OnePage(const std::string& items) { return {.items_field = items, .paging = rc::Paging::kOnePage}; }

void RegisterClusterTable(const Engine& engine) { RegisterClusterTable(engine.cluster.resource); }

void RegisterClusterTable(const std::string& cluster_type) {
  encoder::MustRegisterFieldTable(cluster_type, {{"ID", "id"},
                                                 {"NAME", "name"},
                                                 {"CREATED AT", "created_at", encoder::FieldCell::kTimestamp},
                                                 {"HEALTH", "health"},
                                                 {"STATUS", "status"}});
}

void RegisterBackupTable(const std::string& backup_type) {
  encoder::MustRegisterFieldTable(backup_type, {{"ID", "id"},
                                                {"CREATED AT", "created_at", encoder::FieldCell::kTimestamp},
                                                {"SOURCE CLUSTER ID", "source_cluster_id"},
                                                {"STARTED AT", "started_at", encoder::FieldCell::kTimestamp}});
}

}  // namespace cli::public_::mdb::engine
