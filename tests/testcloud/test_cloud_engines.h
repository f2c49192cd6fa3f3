// The managed-database engines of the test cloud, as rows that install when
// the cloud starts: each engine row names its cluster parts, log streams,
// effect rows, methods that make clusters, child lists, and a function for
// what rows cannot say (seeds, observers of the cluster's own methods).
//
// How a new engine adds its rows (MySQL, ClickHouse, Kafka, ...):
//   1. In tests/testcloud/<engine>_engine.cc, write constexpr tables of
//      PartKind (cluster_parts.h: databases, users, hosts, shards, topics,
//      connectors ... one row per kind with its methods, where a Create finds
//      its parts, renames, defaults), LogStreamRow (log_streams.h: one per
//      StreamLogs method), Effect (operations.h: Start/Stop as kSet "status",
//      Move as kCopy "folder_id", kCustom for what a literal cannot say),
//      makers (methods that make a cluster as Create does, such as Restore)
//      and ChildList rows (resource_store.h: a cluster's backups); the
//      cluster's config from its spec and updates by ConfigFromSpec and
//      UpdateConfigFromSpec rows, and a BackupRow (managed_cluster.h). The
//      verbs every engine shares are named, not written: `verbs`.
//   2. Return them in one EngineRow from `const EngineRow& <Engine>Engine()`,
//      declared in <engine>_engine.h, with `install` only for seeds
//      (resource presets) and observers that no row expresses.
//   3. Add the function to kDefaultEngines in test_cloud_engines.cc.
// No handler is written for a part, a log stream or a plain verb.
#pragma once

#include <span>
#include <string_view>

#include "tests/testcloud/cluster_parts.h"
#include "tests/testcloud/log_streams.h"
#include "tests/testcloud/managed_cluster.h"
#include "tests/testcloud/operations.h"
#include "tests/testcloud/resource_store.h"

namespace tests::testcloud {

struct EngineRow {
  std::string_view name;
  // The cluster service, and those of its verbs that do what every engine's
  // do ("Create", "Restore", "Update", "Start", "Stop", "Move",
  // "RescheduleMaintenance", "EnableSharding", "ListBackups", "StreamLogs",
  // "ListLogs": the rows of kClusterVerbs in test_cloud_engines.cc).
  std::string_view cluster_service = {};
  std::span<const std::string_view> verbs = {};
  std::span<const PartKind> parts = {};
  std::span<const LogStreamRow> log_streams = {};
  std::span<const Effect> effects = {};
  std::span<const std::string_view> makers = {};
  std::span<const ChildList> child_lists = {};
  BackupRow backups = {};  // unless empty, Backup and Restore of the cluster service
  void (*install)(TestCloud& cloud, ClusterParts& parts) = nullptr;
};

// The engines installed at start, in order.
using EngineFn = const EngineRow& (*)();
std::span<const EngineFn> DefaultEngines();

// Installs every row of every default engine on `cloud`.
void InstallEngines(TestCloud& cloud, ClusterParts& parts, LogStreams& logs);

}  // namespace tests::testcloud
