// The group's tree, its engine row, the naming of versions and roles, and
// the line of a log record.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/public/mdb/internal/engine/groups.h"
#include "cli/pkg/public/mdb/mongodb/cluster_cmd.h"
#include "cli/pkg/public/mdb/mongodb/hosts.h"
#include "cli/pkg/public/mdb/mongodb/mongodb.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/each_cmds.h"
#include "cli/pkg/resourcecmd/leaves.h"
#include "fendral/errors/wrapper.h"
#include "pkg/strutil/case.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::mdb::mongodb {

namespace {

// Builds the managed-mongodb command tree and the one engine object its subgroups share, and turns
// settings keys, version texts and log records into the strings the commands need. CMD hands out a
// callback, and the subgroups are made when that callback runs. MongoDBEngine builds its object on
// first use and stores the address of the cluster description in it, so both must stay alive until
// the process ends. The version helpers form a chain: Versions is the accepted list, SpecMember
// checks against it, and GetMongoConfigUpdateMaskPrefix puts the request path in front.
constexpr char kFilterUsage[] =
    "Filter expression that filters resources listed in the response. Entire filter must be surrounded with "
    "quotes.\nExamples: \"message.hostname='host-1.cluster-1.db.internal'\", \"message.severity IN ('E', 'F')\"";
constexpr char kSinceUsage[] =
    "Start timestamp for the logs request. Format: RFC-3339, HH:MM:SS, or a moment  of time relative to the current "
    "time.\nExamples: '2006-01-02T15:04:05Z', '15:04:05', '2h' or '3h30m ago'.";
constexpr char kUntilUsage[] =
    "End timestamp for the logs request. Format: RFC-3339, HH:MM:SS, or a moment  of time relative to the current "
    "time.\nExamples: '2006-01-02T15:04:05Z', '15:04:05', '2h' or '3h30m ago'.";

// Of the names in order, enable-sharding brings its own leaf, while create, restore, update and
// update-config get their command objects through fields of their own. The designated initializers
// must follow the order in which the struct declares its members, or this does not compile.
framework::Command ClusterCMD() {
  const engine::Engine& mongo = MongoDBEngine();
  return engine::ClusterGroup(
      mongo, {.order = {"get", "list", "create", "restore", "reschedule-maintenance", "update", "update-config",
                        "add-labels", "remove-labels", "delete", "backup", "list-backups", "list-logs",
                        "list-operations", "move", "start", "stop", "enable-sharding"},
              .own = {rc::Leaf(std::string("enable-sharding") + rc::kAllFlags, "Enable sharding for MongoDB cluster.",
                               pkg::cmdline::NoArgs(), ClusterEnableSharding())},
              .texts = {{"get", "Get information about the specified MongoDB cluster."},
                        {"delete", "Delete the specified MongoDB cluster."},
                        {"backup", "Create a backup for the specified MongoDB cluster."},
                        {"list-backups", "List available backups for the specified MongoDB cluster."},
                        {"list-logs", "Retrieve logs for the specified MongoDB cluster."},
                        {"list-operations", "List operations for the specified MongoDB cluster."}},
              .full_usage = "Also show the entirety of the default and the effective MongoDB configurations.",
              .create = ClusterCreate(),
              .restore = ClusterRestore(),
              .update = ClusterUpdate(),
              .update_config = ClusterUpdateConfig()});
}

// The three own leaves differ only in name, text and the method name given to HostsAction. Each of
// their names also stands in order, so a renamed command has to change in both places.
framework::Command HostsCMD() {
  const engine::Engine& mongo = MongoDBEngine();
  return engine::HostsGroup(mongo, {.order = {"list", "add", "delete", "resetup", "restart", "stepdown"},
                                    .own = {engine::HostsLeaf("resetup", "Resetup specified MongoD hosts.",
                                                              engine::HostsAction(mongo, "ResetupHosts")),
                                            engine::HostsLeaf("restart", "Restart specified MongoD hosts.",
                                                              engine::HostsAction(mongo, "RestartHosts")),
                                            engine::HostsLeaf("stepdown", "Stepdown specified MongoD hosts.",
                                                              engine::HostsAction(mongo, "StepdownHosts"))},
                                    .texts = {{"delete", "Remove specified hosts from the a cluster."}}});
}

}  // namespace

// Calling this touches no engine state, because the lambda captures nothing and fetches the engine
// itself when it is run.
framework::Command CMD() {
  return framework::Command{
      .use = "managed-mongodb",
      .aliases = {"mongodb", "mongo"},
      .short_help = "Manage MongoDB clusters, hosts, databases, backups and users.",
      .make_sub_commands =
          [] {
            const engine::Engine& mongo = MongoDBEngine();
            // A braced list is evaluated from left to right and copied into the vector, so Command
            // must stay copyable. Backup delete takes exactly one ID, unlike the database and user
            // deletes, which accept several names.
            return std::vector<framework::Command>{
                ClusterCMD(),
                HostsCMD(),
                DatabaseCMD(),
                UserCMD(),
                engine::BackupGroup(
                    mongo, {.order = {"get", "delete", "list"},
                            .own = {rc::Leaf("delete <BACKUP-ID> [Global Flags...]", "Delete MongoDB backup.",
                                             pkg::cmdline::ExactArgs(1), rc::Delete(engine::BackupKind(mongo, true)))},
                            .texts = {{"get", "Get information about the specified MongoDB backup."}},
                            .more = {{"SIZE", "size", encoder::FieldCell::kSize}, {"TYPE", "type"}}}),
                engine::ResourcePresetGroup(mongo),
                ShardsCMD()};
          },
  };
}

// The object is created once, under the language's thread-safe initialization of local statics,
// and is never deleted. Its address therefore stays valid, which MongoDBEngine relies on when it
// stores a pointer to it.
const resolver::Description& ClusterDescription() {
  static const resolver::Description* const kDesc =
      new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
          "cluster", "Name of the MongoDB cluster.", "ID of the MongoDB cluster.",
          sdk::sdkresolvers::MongoDBClusterResolver, resolver::MongoDBClusterArgResolver));
  return *kDesc;
}

// The first call also runs ClusterDescription, so that function must not call back into this one:
// re-entering the initialization of a local static is undefined behavior. Type and service names
// are joined to kPackage with no separator added, so kPackage has to end in its own dot. MONGOD is
// both the default log service type and the one type given a line formatter here.
const engine::Engine& MongoDBEngine() {
  static const engine::Engine* const kEngine = new engine::Engine{
      .noun = "MongoDB",
      .wording = engine::Wording::kDescribed,
      .cluster = {.description = &ClusterDescription(),
                  .service = std::string(kPackage) + "ClusterService",
                  .id_field = "cluster_id",
                  .resource = std::string(kPackage) + "Cluster"},
      .settings = {.oneof = "mongodb", .roles = {"mongocfg", "mongos", "mongod"}, .spec_oneof = "mongodb_spec"},
      .unsupported_version = "Unsupported MongoDB version",
      .logs = {.default_service_type = "MONGOD",
               .formats = {{"MONGOD", FormatMongoDBLogLine}},
               .filter_usage = kFilterUsage,
               .since_usage = kSinceUsage,
               .until_usage = kUntilUsage,
               .service_type_usage = "Type of the service to request logs from.",
               .columns_usage = "Columns from logs table to request."},
      .hosts = {.type = std::string(kPackage) + "Host",
                .table = {{"NAME", "name"},
                          {"CLUSTER ID", "cluster_id"},
                          {"TYPE", "type"},
                          {"SHARD NAME", "shard_name"},
                          {"ROLE", "role"},
                          {"HEALTH", "health"},
                          {"ZONE ID", "zone_id"},
                          {"PUBLIC IP", "assign_public_ip"}},
                .spec = MongoHostRows(true, true),
                .add_usage = "Configurations for MongoDB hosts that should be added to the cluster."},
  };
  return *kEngine;
}

// Splits a settings key into a role and the path below it, all in lower case. "MONGOS.Net.X" gives
// {"mongos", "net.x"}. A key without a known role in front belongs to mongod and keeps its full
// path, so "mongoinfra.net.x" gives {"mongod", "mongoinfra.net.x"}.
std::pair<std::string, std::string> GetPrefixFromFlag(const std::string& key) {
  std::string lower = pkg::strutil::ToLower(key);
  const size_t dot = lower.find('.');
  // A bare role name has no dot and is treated as a path: "mongos" gives {"mongod", "mongos"}.
  if (dot != std::string::npos) {
    const std::string first = lower.substr(0, dot);
    // The comparison is exact and its left side is already in lower case, so an entry of
    // kSettingsRoles with a capital letter would never match.
    for (const char* role : kSettingsRoles) {
      // Only the first dot splits. In "mongod." the dot is at 6 and substr(7) starts at the end of
      // the text, which is allowed and gives an empty path, so callers must expect one.
      if (first == role) return {first, lower.substr(dot + 1)};
    }
  }
  return {"mongod", lower};
}

// Adding a version here makes SpecMember accept it, so the API must have a spec member of the
// matching name.
const std::vector<std::string>& Versions() {
  static const auto* const kVersions = new std::vector<std::string>{"3.6", "4.0", "4.2", "4.4", "5.0", "6.0"};
  return *kVersions;
}

fendral::errors::Result<std::string> SpecMember(const std::string& version) {
  const auto& all = Versions();
  // The whole text must match: "6.0.1", an empty string and "4.4 " with its trailing space are all
  // refused, and nothing is trimmed.
  if (std::find(all.begin(), all.end(), version) == all.end()) {
    return fendral::errors::New(fmt::format("unknown or undefined Mongo DB version: {}", version));
  }
  // For "4.2" this builds "mongodb_spec_4.2" and then "mongodb_spec_4_2". A dot left in the member
  // would read as a step between fields once the name is part of a mask path.
  std::string member = "mongodb_spec_" + version;
  std::replace(member.begin(), member.end(), '.', '_');
  return member;
}

fendral::errors::Result<std::string> GetMongoConfigUpdateMaskPrefix(const std::string& version) {
  // A refused version returns from here with SpecMember's error, so the user sees that message.
  ORU_ASSIGN_OR_RETURN(std::string member, SpecMember(version));
  return "config_spec." + member;
}

std::string FormatMongoDBLogLine(const engine::LogRecord& r) {
  // The host is cut at its first dot, so "host-1.cluster-1.db.internal" prints as "host-1".
  // Without a dot, find returns npos and substr keeps the whole name.
  const std::string& host = r["hostname"];
  return fmt::format("{}: {} {} {} [{}] {}", host.substr(0, host.find('.')),
                     encoder::PrintTimestampISO8601(r.timestamp), r["severity"], r["component"], r["context"],
                     r["message"]);
}

}  // namespace cli::public_::mdb::mongodb
