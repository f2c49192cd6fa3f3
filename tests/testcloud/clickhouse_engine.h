// The managed ClickHouse service of the test cloud, as one engine row
// (test_cloud_engines.h), all by reflection: Create and Restore build the
// cluster's config from its config_spec (settings into the user settings of
// config.clickhouse.config), Update applies its config_spec.* mask paths
// there, Start, Stop, Move and RescheduleMaintenance change the cluster,
// Backup makes a backup that BackupService keeps and a Restore needs; shards
// (with their hosts, their settings changed by an update's mask), shard
// groups, hosts, databases, users (with grant and revoke), format schemas and
// ML models are cluster parts, those of a create request's specs included;
// ListLogs and StreamLogs serve seeded records. The dictionaries stay effect
// rows of the cluster (clickhouse_effects.h).
#pragma once

#include <string_view>

#include "tests/testcloud/test_cloud_engines.h"

namespace tests::testcloud {

inline constexpr std::string_view kClickhouseStreamLogs = "zarvok.cloud.mdb.clickhouse.v1.ClusterService.StreamLogs";

const EngineRow& ClickhouseEngine();

}  // namespace tests::testcloud
