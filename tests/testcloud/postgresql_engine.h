// The managed PostgreSQL service of the test cloud, as one engine row
// (test_cloud_engines.h), all by reflection: Create and Restore build the
// cluster from its config_spec (the version text "15" or "14-1c" chooses the
// settings member postgresql_config_15 or postgresql_config_14_1c, whose
// default, user and effective settings are filled), Update applies its mask
// (config_spec.postgresql_config_<key>.* onto that member's user settings),
// Start, Stop, Move and RescheduleMaintenance change the cluster, Backup
// makes a backup that BackupService keeps, StartFailover promotes a replica;
// hosts, databases and users are cluster parts; resource presets are seeded;
// StreamLogs serves seeded records.
#pragma once

#include <string_view>

#include "tests/testcloud/test_cloud_engines.h"

namespace tests::testcloud {

inline constexpr std::string_view kPostgreSQLStreamLogs = "zarvok.cloud.mdb.postgresql.v1.ClusterService.StreamLogs";

const EngineRow& PostgreSQLEngine();

}  // namespace tests::testcloud
