// The managed Redis and Greenplum services of the test cloud, as two engine
// rows (test_cloud_engines.h), all by reflection. Redis: Create and Restore
// build the cluster's config from its config_spec (the version's settings
// into the user settings of the cluster's member), Update applies its
// config_spec.* mask paths, Start, Stop, Move, RescheduleMaintenance and
// EnableSharding change the cluster; shards (with their hosts) and hosts are
// cluster parts. Greenplum: Start and Stop change the cluster; PXF data
// sources (by datasource.name), HBA rules (by priority) and hosts (listed as
// master or segment hosts by their type) are cluster parts. Both: Backup
// makes a backup that BackupService keeps and a Restore needs, and ListLogs
// and StreamLogs serve seeded records.
#pragma once

#include <string_view>

#include "tests/testcloud/test_cloud_engines.h"

namespace tests::testcloud {

inline constexpr std::string_view kRedisStreamLogs = "zarvok.cloud.mdb.redis.v1.ClusterService.StreamLogs";
inline constexpr std::string_view kGreenplumStreamLogs = "zarvok.cloud.mdb.greenplum.v1.ClusterService.StreamLogs";

const EngineRow& RedisEngine();
const EngineRow& GreenplumEngine();

}  // namespace tests::testcloud
