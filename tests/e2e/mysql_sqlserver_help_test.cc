// The help of every subgroup of the managed-mysql and managed-sqlserver
// groups, and of the commands whose flags the groups order themselves (in
// binding order). The goldens are in tests/testdata/help: after a deliberate
// change ORU_UPDATE_GOLDENS=1 rewrites them, and the diff is checked line by
// line.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"

namespace oru::testing {
namespace {

TEST(MysqlSqlserverHelpTest, Goldens) {
  ExpectHelp({
      {{"mysql"}, "managed-mysql"},
      {{"mysql", "cluster"}, "managed-mysql_cluster"},
      {{"mysql", "hosts"}, "managed-mysql_hosts"},
      {{"mysql", "database"}, "managed-mysql_database"},
      {{"mysql", "user"}, "managed-mysql_user"},
      {{"mysql", "backup"}, "managed-mysql_backup"},
      {{"mysql", "resource-preset"}, "managed-mysql_resource-preset"},
      {{"mysql", "cluster", "create"}, "managed-mysql_cluster_create"},
      {{"mysql", "cluster", "update"}, "managed-mysql_cluster_update"},
      {{"mysql", "cluster", "list-logs"}, "managed-mysql_cluster_list-logs"},
      {{"mysql", "hosts", "add"}, "managed-mysql_hosts_add"},
      {{"mysql", "hosts", "update"}, "managed-mysql_hosts_update"},
      {{"mysql", "user", "create"}, "managed-mysql_user_create"},
      {{"mysql", "user", "grant-permission"}, "managed-mysql_user_grant-permission"},
      {{"sqlserver"}, "managed-sqlserver"},
      {{"sqlserver", "cluster"}, "managed-sqlserver_cluster"},
      {{"sqlserver", "host"}, "managed-sqlserver_host"},
      {{"sqlserver", "database"}, "managed-sqlserver_database"},
      {{"sqlserver", "user"}, "managed-sqlserver_user"},
      {{"sqlserver", "backup"}, "managed-sqlserver_backup"},
      {{"sqlserver", "resource-preset"}, "managed-sqlserver_resource-preset"},
      {{"sqlserver", "cluster", "create"}, "managed-sqlserver_cluster_create"},
      {{"sqlserver", "cluster", "restore"}, "managed-sqlserver_cluster_restore"},
      {{"sqlserver", "cluster", "update"}, "managed-sqlserver_cluster_update"},
      {{"sqlserver", "cluster", "start"}, "managed-sqlserver_cluster_start"},
      {{"sqlserver", "database", "backup-import"}, "managed-sqlserver_database_backup-import"},
      {{"sqlserver", "user", "grant-permission"}, "managed-sqlserver_user_grant-permission"},
  });
}

}  // namespace
}  // namespace oru::testing
