// The managed MySQL and SQL Server services of the test cloud, as two engine
// rows (test_cloud_engines.h), all by reflection: Create and Restore build
// the cluster's config from its config_spec (the version's settings member
// into the user settings of the cluster's member), Update applies its
// config_spec.* mask paths there, Start, Stop, Move and RescheduleMaintenance
// change the cluster, Backup makes a backup that BackupService keeps and a
// Restore needs; hosts, databases and users (with grant and revoke) are
// cluster parts, those of a create request's specs included; SQL Server's
// database Restore and ImportBackup make a database, ExportBackup answers
// it; ListLogs (and MySQL's StreamLogs) serve seeded records.
#pragma once

#include <string_view>

#include "tests/testcloud/test_cloud_engines.h"

namespace tests::testcloud {

inline constexpr std::string_view kMySQLStreamLogs = "zarvok.cloud.mdb.mysql.v1.ClusterService.StreamLogs";
// SQL Server's log records, which only its ListLogs serves.
inline constexpr std::string_view kSQLServerListLogs = "zarvok.cloud.mdb.sqlserver.v1.ClusterService.ListLogs";

const EngineRow& MySQLEngine();
const EngineRow& SQLServerEngine();

}  // namespace tests::testcloud
