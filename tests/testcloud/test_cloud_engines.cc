#include "tests/testcloud/test_cloud_engines.h"

#include "tests/testcloud/clickhouse_engine.h"
#include "tests/testcloud/dataproc_engine.h"
#include "tests/testcloud/mongodb_engine.h"
#include "tests/testcloud/mysql_engine.h"
#include "tests/testcloud/postgresql_engine.h"
#include "tests/testcloud/redis_engine.h"
#include "tests/testcloud/search_engine.h"

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tests::testcloud {

namespace {

// What a verb that every engine shares does: the effect rows of
// "<cluster service>.<verb>" (their method is the bare verb here).
constexpr Effect kClusterVerbs[] = {
    {"Create", Change::kCustom, "", "", ConfigFromSpec},
    {"Restore", Change::kCustom, "", "", ConfigFromSpec},
    {"Update", Change::kCustom, "", "", UpdateConfigFromSpec},
    {"Start", Change::kSet, "status", "RUNNING"},
    {"Stop", Change::kSet, "status", "STOPPED"},
    {"Move", Change::kCopy, "folder_id", "destination_folder_id"},
    {"RescheduleMaintenance", Change::kCopy, "planned_operation.delayed_until", "delayed_until"},
    {"EnableSharding", Change::kSet, "sharded", "true"},
};

// A method name made from an engine's row, kept for as long as the program
// runs (rows hold views).
std::string_view Kept(std::string name) {
  static std::mutex mu;
  static std::set<std::string, std::less<>> names;
  std::lock_guard lock(mu);
  return *names.insert(std::move(name)).first;
}

// Installs the rows that the engine's shared verbs stand for; a restore also
// makes a cluster, ListBackups lists the cluster's backups, and StreamLogs
// and ListLogs serve the same records (seeded under the stream's name, or
// the list's without a stream).
void InstallVerbs(TestCloud& cloud, LogStreams& logs, const EngineRow& row) {
  auto method = [&](std::string_view verb) { return Kept(std::string(row.cluster_service) + "." + std::string(verb)); };
  auto has = [&](std::string_view verb) {
    for (std::string_view v : row.verbs) {
      if (v == verb) return true;
    }
    return false;
  };
  for (std::string_view verb : row.verbs) {
    for (Effect e : kClusterVerbs) {
      if (e.method != verb) continue;
      e.method = method(verb);
      cloud.AddEffect(e);
    }
  }
  if (has("Restore")) cloud.AddMaker(method("Restore"));
  if (has("ListBackups")) cloud.AddChildList({method("ListBackups"), "cluster_id", "source_cluster_id"});
  const LogStreamRow streams[] = {
      {has("StreamLogs") ? method("StreamLogs") : std::string_view(), has("ListLogs") ? method("ListLogs") : std::string_view()}};
  if (!streams[0].method.empty() || !streams[0].list.empty()) logs.Install(cloud, streams);
}

constexpr EngineFn kDefaultEngines[] = {
    PostgreSQLEngine,
    ElasticsearchEngine,
    OpenSearchEngine,
    MySQLEngine,
    SQLServerEngine,
    ClickhouseEngine,
    MongodbEngine,
    RedisEngine,
    GreenplumEngine,
    DataprocEngine,
};

}  // namespace

std::span<const EngineFn> DefaultEngines() { return kDefaultEngines; }

void InstallEngines(TestCloud& cloud, ClusterParts& parts, LogStreams& logs) {
  for (EngineFn engine : DefaultEngines()) {
    const EngineRow& row = engine();
    // Before the parts, so that a refused restore is refused before its parts are made.
    if (!row.backups.cluster_service.empty()) InstallBackups(cloud, row.backups);
    InstallVerbs(cloud, logs, row);
    parts.Install(cloud, row.parts);
    logs.Install(cloud, row.log_streams);
    for (const Effect& e : row.effects) cloud.AddEffect(e);
    for (std::string_view m : row.makers) cloud.AddMaker(m);
    for (const ChildList& c : row.child_lists) cloud.AddChildList(c);
    if (row.install != nullptr) row.install(cloud, parts);
  }
}

}  // namespace tests::testcloud
