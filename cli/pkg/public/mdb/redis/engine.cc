// The Redis engine row: the cluster as the command line names it, how its
// settings are shortened, how its logs print, how its hosts are described.
#include <google/protobuf/descriptor.h>

#include <fmt/format.h>

#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/public/mdb/redis/redis_cmd.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::mdb::redis {

namespace {

using resourcecmd::ValueType;

// Supplies the data and hooks through which the shared engine templates work on Redis.
// RedisEngine() gathers them in one row: how a cluster is named, which protobuf types to use, the
// log formats, the host table and the `--host` keys. The host key lists are built in layers on
// HostSettingRows(), so a setting added there reaches each of them. Rows and descriptions are
// function-local statics, built on first use and never freed, so the references handed out stay
// valid until the process ends.
#define RD "zarvok.cloud.mdb.redis.v1."

constexpr char kFilterUsage[] =
    "Filter expression that filters resources listed in the response. Entire filter must be surrounded with "
    "quotes.\nExamples: \"message.hostname='host-1.cluster-1.db.internal'\"";
constexpr char kUntilUsage[] =
    "End timestamp for the logs request. Format: timestamp in HH:MM:SS format or RFC-3339, or duration since "
    "now.\nExamples: '10:30:00', '2026-01-15T10:30:00Z', '2h', '3h30m ago'";

// The keys common to each form of `--host`: the zone first, then the owner's settings. It returns
// a fresh vector, which the callers keep in their own static rows.
std::vector<resourcecmd::Field> HostKeys() {
  std::vector<resourcecmd::Field> rows = {
      {.flag = "zone-id", .usage = "ID of the availability zone where the host resides."}};
  // begin() and end() come from two separate calls, which is valid only because HostSettingRows()
  // returns the same static vector each time. If it returned by value, the iterators would belong
  // to different vectors.
  rows.insert(rows.end(), HostSettingRows().begin(), HostSettingRows().end());
  return rows;
}

}  // namespace

const std::vector<resourcecmd::Field>& HostSettingRows() {
  // The vector is allocated once and deliberately left undestroyed, so no code running at exit can
  // find it gone. Initialisation of a local static is thread-safe.
  static const auto* const kRows =
      new std::vector<resourcecmd::Field>{{.flag = "assign-public-ip",
                                           .type = ValueType::kBool,
                                           .usage = "Whether the host should get a public IP address."},
                                          {.flag = "replica-priority",
                                           .type = ValueType::kInt64Value,
                                           .usage = "Replica priority (100 by default)",
                                           .any_base = true}};
  return *kRows;
}

// Picks one of two fixed sets, the first of which adds `shard-name` after the common keys. The
// first call builds both, whichever is asked for.
const hostspec::HostRows& HostRows(bool shard_name) {
  static const auto* const kWith = new hostspec::HostRows{
      .before = HostKeys(), .after = {{.flag = "shard-name", .usage = "Shard name host belong to."}}};
  static const auto* const kWithout = new hostspec::HostRows{.before = HostKeys()};
  return shard_name ? *kWith : *kWithout;
}

// Has the same keys as HostRows(false), but lists replica-priority as refused. The key stays
// known, so a user who gives it gets the reason below.
const hostspec::HostRows& ShardHostRows() {
  // A shard's hosts take the shard's priority rules: a priority would not be sent.
  static const auto* const kRows = new hostspec::HostRows{
      .before = HostKeys(),
      .refused = {{"replica-priority",
                   "'replica-priority' cannot be set for the hosts of a sharded cluster: it would not be applied"}}};
  return *kRows;
}

const resolver::Description& ClusterDescription() {
  static const resolver::Description* const kDesc =
      new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
          "cluster", "Redis cluster name.", "Redis cluster id.", sdk::sdkresolvers::RedisClusterResolver,
          resolver::RedisClusterArgResolver));
  return *kDesc;
}

// Building the row calls ClusterDescription() and HostRows(). Neither may call back into
// RedisEngine(), since re-entering the initialisation of a local static is undefined behaviour.
const engine::Engine& RedisEngine() {
  // RD is joined to the literal after it at compile time, so RD "Cluster" becomes
  // "zarvok.cloud.mdb.redis.v1.Cluster".
  static const engine::Engine* const kEngine = new engine::Engine{
      .noun = "Redis",
      .cluster = {.description = &ClusterDescription(),
                  .service = RD "ClusterService",
                  .id_field = "cluster_id",
                  .resource = RD "Cluster"},
      .settings = {.oneof = "redis_config"},
      .unsupported_version = "Unsupported Redis version",
      .logs = {.default_service_type = "REDIS",
               .formats = {{"REDIS", FormatRedisLogLine}},
               .filter_usage = kFilterUsage,
               .until_usage = kUntilUsage},
      .hosts = {.type = RD "Host",
                .table = {{"NAME", "name"},
                          {"CLUSTER ID", "cluster_id"},
                          {"SHARD NAME", "shard_name"},
                          {"ROLE", "role"},
                          {"HEALTH", "health"},
                          {"ZONE ID", "zone_id"}},
                .spec = HostRows(true),
                .add_usage = "Configurations for Redis hosts that should be added to the cluster."},
      .write = {.host_usage = "Individual configurations for hosts that should be created for the Redis cluster.",
                .maintenance_window_type = RD "MaintenanceWindow"},
  };
  return *kEngine;
}

void ShortenConfig(google::protobuf::Message& cluster) {
  namespace gp = google::protobuf;
  const gp::FieldDescriptor* config = cluster.GetDescriptor()->FindFieldByName("config");
  // Stops here when there is no config, since asking for a mutable one would add it to the
  // message.
  if (!cluster.GetReflection()->HasField(cluster, config)) return;
  gp::Message* c = cluster.GetReflection()->MutableMessage(&cluster, config);
  for (const char* member : {"redis", "redis_config_6_2", "redis_config_7_0"}) {
    const gp::FieldDescriptor* f = c->GetDescriptor()->FindFieldByName(member);
    // Skips absent members before MutableMessage can create them, so a cluster on 7.0 does not
    // gain an empty 6.2 set.
    if (!c->GetReflection()->HasField(*c, f)) continue;
    gp::Message* set = c->GetReflection()->MutableMessage(c, f);
    // Both fields are dropped in place, so a caller that still needs them must read them before
    // this call or pass a copy.
    for (const char* field : {"effective_config", "default_config"}) {
      set->GetReflection()->ClearField(set, set->GetDescriptor()->FindFieldByName(field));
    }
  }
}

// "<host>: [<pid>:<role>] <time> <message>".
std::string FormatRedisLogLine(const engine::LogRecord& r) {
  // Cuts the host at its first dot: "host-1.cluster-1.db.internal" prints as "host-1". Without a
  // dot, find returns npos and substr keeps the whole name.
  const std::string& host = r["hostname"];
  return fmt::format("{}: [{}:{}] {} {}", host.substr(0, host.find('.')), r["pid"], r["role"],
                     encoder::PrintTimestampISO8601(r.timestamp), r["message"]);
}

#undef RD

}  // namespace cli::public_::mdb::redis
