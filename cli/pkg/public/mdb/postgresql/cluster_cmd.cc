// The PostgreSQL engine row: the cluster as the command line names it, where
// its settings live, how its logs print, how its hosts are described.
#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/public/mdb/postgresql/cluster_cmd.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::mdb::postgresql {

namespace {

// Joined to the literal after it at compile time: PG "Host" becomes
// "zarvok.cloud.mdb.postgresql.v1.Host". The final dot is part of the prefix, and a constexpr
// array could not be joined this way. It is undefined at the end so that the short name doesn't
// leak.
#define PG "zarvok.cloud.mdb.postgresql.v1."

namespace properties = mdb::properties;
using properties::Kind;

// Read by both the host spec for adding hosts and the update flags, so the two describe the option
// alike.
constexpr char kReplicationSourceUsage[] =
    "Host name of the host to be used as the replication source (for cascading replication).";
constexpr char kPriorityUsage[] = "Priority of the host as a replica.";

// The examples contain spaces and single quotes, so the outer double quotes are what make a shell
// pass the filter as one argument.
constexpr char kFilterUsage[] =
    "Filter expression that filters resources listed in the response. Entire filter must be surrounded with "
    "quotes.\nExamples: \"message.hostname='host-1.cluster-1.db.internal'\", \"message.error_severity IN ('ERROR', "
    "'FATAL', 'PANIC') AND message.hostname = 'host-1.cluster-1.db.internal'\"";

}  // namespace

// Gives the same object on each call, which matters because the engine row stores its address.
const resolver::Description& ClusterDescription() {
  // Built on the first call, with thread-safe initialization guaranteed by the language. The
  // object is deliberately left on the heap, so no destructor runs at exit while something may
  // still point to it.
  static const resolver::Description* const kDesc = new resolver::Description(
      cmdcommon::descriptions::FolderKindDescription("cluster", "PostgreSQL cluster name.", "PostgreSQL cluster id.",
                                                     sdk::sdkresolvers::PostgreSQLClusterResolver,
                                                     resolver::PostgreSQLClusterArgResolver));
  return *kDesc;
}

// Commands share this one row and may keep references into it for the life of the process.
const engine::Engine& PostgreSQLEngine() {
  // Designated initializers must follow the order in which the members are declared, so new
  // entries can't be put just anywhere. The default log service type, POSTGRESQL, is also a key in
  // formats, next to POOLER. zone-id is in the spec for new hosts but not in update_flags, so a
  // host's zone can't be changed through those flags.
  static const engine::Engine* const kEngine = new engine::Engine{
      .cluster = {.description = &ClusterDescription(),
                  .service = PG "ClusterService",
                  .id_field = "cluster_id",
                  .resource = PG "Cluster"},
      .settings = {.oneof = "postgresql_config"},
      .unsupported_version = "Unsupported PostgreSQL version",
      .set_usage = "Set PostgreSQL cluster parameters. Can be used multiple times.",
      .host_set_usage = "Set PostgreSQL host parameters. Can be used multiple times.",
      .logs = {.default_service_type = "POSTGRESQL",
               .formats = {{"POSTGRESQL", FormatPostgreSQLLogLine}, {"POOLER", FormatPoolerLogLine}},
               .filter_usage = kFilterUsage},
      .hosts = {.type = PG "Host",
                .table = {{"NAME", "name"},
                          {"CLUSTER ID", "cluster_id"},
                          {"ROLE", "role"},
                          {"HEALTH", "health"},
                          {"ZONE ID", "zone_id"},
                          {"PUBLIC IP", "assign_public_ip"},
                          {"REPLICATION SOURCE", "replication_source"}},
                .spec = {.before = {{.name = "zone-id", .usage = "ID of the availability zone where the host resides."}},
                         .after = {{.name = "assign-public-ip",
                                    .kind = Kind::kBool,
                                    .usage = "Whether the host should get a public IP address on creation."},
                                   {.name = "replication-source", .usage = kReplicationSourceUsage},
                                   {.name = "priority", .kind = Kind::kInt64Value, .usage = kPriorityUsage}}},
                .add_usage = "Configurations for PostgreSQL hosts that should be added to the cluster.",
                .update_flags = {{.name = "replication-source", .usage = kReplicationSourceUsage},
                                 {.name = "priority", .kind = Kind::kInt64Value, .usage = kPriorityUsage},
                                 {.name = "assign-public-ip",
                                  .kind = Kind::kBool,
                                  .usage = "Whether the host should get a public IP address."}}},
  };
  return *kEngine;
}

#undef PG

}  // namespace cli::public_::mdb::postgresql
