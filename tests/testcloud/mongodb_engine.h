// The managed MongoDB service of the test cloud, as one engine row
// (test_cloud_engines.h), all by reflection: Create and Restore build the
// cluster's config from its config_spec (the version's member, its mongod,
// mongocfg and mongos settings into their settings sets), Update applies its
// config_spec.* mask paths there, Start, Stop, Move, RescheduleMaintenance
// and EnableSharding change the cluster, Backup makes a backup that
// BackupService keeps and a Restore needs; shards (with their hosts), hosts
// (those of a create request, a shard and sharding included), databases and
// users (with grant and revoke) are cluster parts; ListLogs and StreamLogs
// serve seeded records.
#pragma once

#include <string_view>

#include "tests/testcloud/test_cloud_engines.h"

namespace tests::testcloud {

inline constexpr std::string_view kMongodbStreamLogs = "zarvok.cloud.mdb.mongodb.v1.ClusterService.StreamLogs";

const EngineRow& MongodbEngine();

}  // namespace tests::testcloud
