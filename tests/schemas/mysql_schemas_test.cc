// The managed MySQL schemas: every name registered on first use with the
// files' declaration orders and imports, where the two settings versions
// part, the JSON names that keep their underscores, the method options, the
// rules of new shapes, the password masks, and each service through its
// generated client against the test cloud.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/empty.pb.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/pkg/encoder/encoder.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "pkg/logutil/hide_message.h"
#include "pkg/protoregistry/registry.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "tests/support/cloud_sdk.h"
#include "tests/testcloud/cluster_parts.h"
#include "tests/support/method_options.h"
#include "tests/support/rule_cases.h"
#include "tests/support/schema_files.h"
#include "zarvok/cloud/mdb/mysql/v1/backup_service.oru.pb.h"
#include "zarvok/cloud/mdb/mysql/v1/cluster_service.oru.pb.h"
#include "zarvok/cloud/mdb/mysql/v1/database_service.oru.pb.h"
#include "zarvok/cloud/mdb/mysql/v1/resource_preset_service.oru.pb.h"
#include "zarvok/cloud/mdb/mysql/v1/user_service.oru.pb.h"
#include "zarvok/cloud/operation/operation.pb.h"

namespace {

namespace gp = google::protobuf;
namespace reg = pkg::protoregistry;
namespace mysql = zarvok::cloud::mdb::mysql::v1;
namespace config = zarvok::cloud::mdb::mysql::v1::config;
using oru::testing::FieldNumbers;
using oru::testing::MakeRow;
using oru::testing::Unpacked;

// Holds no trailing dot, so the tests that build full names add ".ClusterService" or
// ".UpdateUserRequest" themselves.
constexpr char kPackage[] = "zarvok.cloud.mdb.mysql.v1";
// The two settings files have a package of their own, one level below that of the services.
constexpr char kConfigPackage[] = "zarvok.cloud.mdb.mysql.v1.config";

// The name may contain a subdirectory: "config/mysql5_7.proto" gives the registered path of the
// 5.7 settings, both for its own row and for the files that import it.
std::string File(const std::string& name) { return "zarvok/cloud/mdb/mysql/v1/" + name; }

// The expected schema family of 13 files, which the sweep compares with the registry. The totals
// at the end are sums over the lists: 100 messages with map entries included, 31 enumerations, of
// which 16 come from the two settings files, and 5 services.
oru::testing::SchemaFamily Family() {
  // Both versions declare the same eight enumerations in the same order, so one list serves both.
  // They remain separate types, each nested in the settings message of its version.
  const std::vector<std::string> settings_enums = {
      "SQLMode", "AuthPlugin", "TransactionIsolation", "BinlogRowImage", "SlaveParallelType",
      "LogSlowRateType", "LogSlowFilterType", "BinlogTransactionDependencyTracking"};
  // Builds the row of one settings file from its version suffix. For "5_7" it gives
  // config/mysql5_7.proto with MysqlConfig5_7 and MysqlConfigSet5_7, and names such as
  // MysqlConfig5_7.SQLMode. It captures by reference, which is fine because it is called just
  // inside this function.
  auto settings = [&](const std::string& v) {
    std::vector<std::string> enums;
    for (const auto& e : settings_enums) enums.push_back("MysqlConfig" + v + "." + e);
    return oru::testing::SchemaFileRow{
        File("config/mysql" + v + ".proto"),
        kConfigPackage,
        {"google/protobuf/wrappers.proto", "zarvok/cloud/validation.proto", "zarvok/cloud/api/tools/options.proto"},
        {"MysqlConfig" + v, "MysqlConfigSet" + v},
        enums,
        {}};
  };
  // The order inside a row matters, as the sweep also covers declaration order and imports. A type
  // added to a schema needs its name at the right place in its row and a new total below; a new
  // method needs the method counts changed too.
  return {
      .files =
          {
              settings("5_7"),
              settings("8_0"),
              {File("backup.proto"),
               kPackage,
               {"zarvok/cloud/validation.proto", "google/protobuf/timestamp.proto"},
               {"Backup"},
               {"Backup.BackupCreationType"},
               {}},
              {File("backup_service.proto"),
               kPackage,
               {"google/api/annotations.proto", "zarvok/cloud/validation.proto", File("backup.proto")},
               {"GetBackupRequest", "ListBackupsRequest", "ListBackupsResponse", "DeleteBackupRequest",
                "DeleteBackupMetadata"},
               {},
               {"BackupService"}},
              {File("cluster.proto"),
               kPackage,
               {"google/protobuf/timestamp.proto", "google/protobuf/wrappers.proto", "google/type/timeofday.proto",
                "zarvok/cloud/api/tools/options.proto", "zarvok/cloud/validation.proto",
                File("config/mysql5_7.proto"), File("config/mysql8_0.proto"), File("maintenance.proto")},
               {"Cluster", "Monitoring", "ClusterConfig", "Host", "Service", "Resources", "Access",
                "PerformanceDiagnostics", "Cluster.LabelsEntry"},
               {"Cluster.Environment", "Cluster.Health", "Cluster.Status", "Host.Role", "Host.Health", "Service.Type",
                "Service.Health"},
               {}},
              {File("cluster_service.proto"),
               kPackage,
               {"google/api/annotations.proto", "google/protobuf/field_mask.proto", "google/protobuf/timestamp.proto",
                "google/protobuf/wrappers.proto", "google/type/timeofday.proto", "zarvok/cloud/api/operation.proto",
                "zarvok/cloud/api/tools/options.proto", "zarvok/cloud/operation/operation.proto",
                "zarvok/cloud/validation.proto", File("backup.proto"), File("cluster.proto"), File("database.proto"),
                File("user.proto"), File("config/mysql5_7.proto"), File("config/mysql8_0.proto"),
                File("maintenance.proto")},
               {// The lifecycle requests, the logs, operations and backups, the first host requests ...
                "GetClusterRequest", "ListClustersRequest", "ListClustersResponse", "CreateClusterRequest",
                "CreateClusterMetadata", "UpdateClusterRequest", "UpdateClusterMetadata", "DeleteClusterRequest",
                "DeleteClusterMetadata", "BackupClusterRequest", "BackupClusterMetadata", "RestoreClusterRequest",
                "RestoreClusterMetadata", "StartClusterFailoverRequest", "StartClusterFailoverMetadata",
                "RescheduleMaintenanceRequest", "RescheduleMaintenanceMetadata", "LogRecord",
                "ListClusterLogsRequest", "ListClusterLogsResponse", "StreamLogRecord", "StreamClusterLogsRequest",
                "ListClusterOperationsRequest", "ListClusterOperationsResponse", "ListClusterBackupsRequest",
                "ListClusterBackupsResponse", "ListClusterHostsRequest", "ListClusterHostsResponse",
                "AddClusterHostsRequest", "AddClusterHostsMetadata", "DeleteClusterHostsRequest",
                "DeleteClusterHostsMetadata",
                // ... then start, stop and move, the host updates and the specifications last.
                "StartClusterRequest", "StartClusterMetadata", "StopClusterRequest", "StopClusterMetadata",
                "MoveClusterRequest", "MoveClusterMetadata", "UpdateClusterHostsRequest",
                "UpdateClusterHostsMetadata", "UpdateHostSpec", "HostSpec", "ConfigSpec",
                "CreateClusterRequest.LabelsEntry", "UpdateClusterRequest.LabelsEntry",
                "RestoreClusterRequest.LabelsEntry", "LogRecord.MessageEntry"},
               {"RescheduleMaintenanceRequest.RescheduleType", "ListClusterLogsRequest.ServiceType",
                "StreamClusterLogsRequest.ServiceType"},
               {"ClusterService"}},
              {File("database.proto"), kPackage, {"zarvok/cloud/validation.proto"}, {"Database", "DatabaseSpec"}, {}, {}},
              {File("database_service.proto"),
               kPackage,
               {"google/api/annotations.proto", "zarvok/cloud/api/operation.proto",
                "zarvok/cloud/operation/operation.proto", "zarvok/cloud/validation.proto", File("database.proto")},
               {"GetDatabaseRequest", "ListDatabasesRequest", "ListDatabasesResponse", "CreateDatabaseRequest",
                "CreateDatabaseMetadata", "DeleteDatabaseRequest", "DeleteDatabaseMetadata"},
               {},
               {"DatabaseService"}},
              {File("maintenance.proto"),
               kPackage,
               {"google/protobuf/timestamp.proto", "zarvok/cloud/validation.proto"},
               {"MaintenanceWindow", "AnytimeMaintenanceWindow", "WeeklyMaintenanceWindow", "MaintenanceOperation"},
               {"WeeklyMaintenanceWindow.WeekDay"},
               {}},
              {File("resource_preset.proto"), kPackage, {}, {"ResourcePreset"}, {}, {}},
              {File("resource_preset_service.proto"),
               kPackage,
               {"google/api/annotations.proto", File("resource_preset.proto"), "zarvok/cloud/validation.proto"},
               {"GetResourcePresetRequest", "ListResourcePresetsRequest", "ListResourcePresetsResponse"},
               {},
               {"ResourcePresetService"}},
              // The user files also import the project's option file, for the password masks.
              {File("user.proto"),
               kPackage,
               {"google/protobuf/wrappers.proto", "zarvok/cloud/validation.proto", "oru/options.proto"},
               {"User", "Permission", "ConnectionLimits", "UserSpec"},
               {"GlobalPermission", "AuthPlugin", "Permission.Privilege"},
               {}},
              {File("user_service.proto"),
               kPackage,
               {"google/api/annotations.proto", "google/protobuf/field_mask.proto",
                "zarvok/cloud/api/operation.proto", "zarvok/cloud/operation/operation.proto",
                "zarvok/cloud/validation.proto", File("user.proto"), "oru/options.proto"},
               {"GetUserRequest", "ListUsersRequest", "ListUsersResponse", "CreateUserRequest", "CreateUserMetadata",
                "UpdateUserRequest", "UpdateUserMetadata", "DeleteUserRequest", "DeleteUserMetadata",
                "GrantUserPermissionRequest", "GrantUserPermissionMetadata", "RevokeUserPermissionRequest",
                "RevokeUserPermissionMetadata"},
               {},
               {"UserService"}},
          },
      .go_package = "mysql",
      .messages = 100,
      .enums = 31,
      .services = 5,
      .unary_methods = 34,
      .streaming_methods = 1,
  };
}

TEST(MysqlSchemasDeathTest, EveryNameRegistersOnFirstLookup) {
  // A child started anew holds no state from other tests of this binary. That matters here because
  // those tests use the generated MySQL types directly, which could register them before the sweep
  // looks them up by name.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The names are the sum of Family()'s totals, 100 + 31 + 5 = 136. When a total changes there,
  // this text has to change with it.
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(Family()), ::testing::ExitedWithCode(0),
              "files: 13, names: 136, wrong: 0");
}

TEST(MysqlSchemas, DeclarationOrdersAndGaps) {
  // Field 6 is declared between 2 and 3. The expected lists follow the declarations and not the
  // numbers, so they must not be sorted.
  EXPECT_EQ(FieldNumbers(mysql::ClusterConfig::descriptor()), (std::vector<int>{1, 2, 6, 3, 4, 5, 7, 8}));
  EXPECT_EQ(FieldNumbers(mysql::ConfigSpec::descriptor()), (std::vector<int>{1, 2, 6, 3, 4, 5, 7, 8}));
  // Number 3 has no field in the restore request. The gap is part of the expected shape, as are 2
  // and 3 in the metadata and 1 in the preset request below.
  EXPECT_EQ(FieldNumbers(mysql::RestoreClusterRequest::descriptor()),
            (std::vector<int>{1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
  EXPECT_EQ(FieldNumbers(mysql::RescheduleMaintenanceMetadata::descriptor()), (std::vector<int>{1, 4}));
  EXPECT_EQ(FieldNumbers(mysql::ListResourcePresetsRequest::descriptor()), (std::vector<int>{2, 3}));
  EXPECT_EQ(FieldNumbers(mysql::UpdateHostSpec::descriptor()), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  // The three types with gaps declare no reserved ranges, so the protobuf compiler wouldn't refuse
  // a field that reused one of the skipped numbers. This differs from the dashboard schemas, where
  // such numbers are reserved.
  for (const gp::Descriptor* d : {mysql::RestoreClusterRequest::descriptor(),
                                  mysql::RescheduleMaintenanceMetadata::descriptor(),
                                  mysql::ListResourcePresetsRequest::descriptor()}) {
    EXPECT_EQ(d->reserved_range_count(), 0) << d->full_name();
  }
  const gp::OneofDescriptor* settings = mysql::ConfigSpec::descriptor()->FindOneofByName("mysql_config");
  // The test ends here if the oneof isn't found, since the lines below dereference it.
  ASSERT_NE(settings, nullptr);
  ASSERT_EQ(settings->field_count(), 2);
  // A specification takes the bare settings of a version, while the cluster's configuration,
  // checked next, returns a set that holds them one level down, as in user_config. The field names
  // are alike but the types aren't.
  EXPECT_EQ(settings->field(0)->message_type(), config::MysqlConfig5_7::descriptor());
  EXPECT_EQ(mysql::ClusterConfig::descriptor()->FindFieldByName("mysql_config_8_0")->message_type(),
            config::MysqlConfigSet8_0::descriptor());
  // The maintenance policy is marked as needing a choice. The settings oneof of ConfigSpec isn't,
  // so a specification that names just a version is accepted, which the client test below makes
  // use of.
  EXPECT_TRUE(mysql::MaintenanceWindow::descriptor()->FindOneofByName("policy")->options().GetExtension(
      zarvok::cloud::exactly_one));
  EXPECT_FALSE(settings->options().GetExtension(zarvok::cloud::exactly_one));
}

// The two settings versions: their own types, numbers and rules.
TEST(MysqlSchemas, TheSettingsVersionsPart) {
  const gp::Descriptor* v57 = config::MysqlConfig5_7::descriptor();
  const gp::Descriptor* v80 = config::MysqlConfig8_0::descriptor();
  // The highest rows of the table below agree with these counts: max_execution_time is number 87
  // in 5.7 and 83 in 8.0.
  EXPECT_EQ(v57->field_count(), 87);
  EXPECT_EQ(v80->field_count(), 83);
  // Counts the fields that carry a value rule, adding the boolean of HasExtension as 0 or 1. Rules
  // given through other options, such as sizes, don't enter the number.
  auto rules = [](const gp::Descriptor* d) {
    int n = 0;
    for (int i = 0; i < d->field_count(); ++i) n += d->field(i)->options().HasExtension(zarvok::cloud::value);
    return n;
  };
  EXPECT_EQ(rules(v57), 56);
  EXPECT_EQ(rules(v80), 55);
  // One setting as both versions should have it. Zero can mark absence because protobuf doesn't
  // allow it as a field number. An empty rule means that the field has no value rule, or that the
  // version lacks the field.
  struct Row {
    const char* field;
    int v57, v80;  // 0: absent
    const char* rule57;
    const char* rule80;
  };
  // Numbers move between the versions: regexp_time_limit takes 50 in 8.0 and pushes
  // mdb_preserve_binlog_bytes from 50 to 51. Bytes written for one version therefore can't be read
  // as the other. Bounds differ as well, as max_prepared_stmt_count shows with 1048576 against
  // 4194304.
  for (const Row& r : std::vector<Row>{
           {"innodb_buffer_pool_size", 1, 1, ">=5242880", ">=5242880"},
           {"long_query_time", 3, 3, "0-3600", ""},
           {"innodb_log_file_size", 24, 24, "268435456-4294967296", "268435456-4294967296"},
           {"innodb_temp_data_file_max_size", 31, 31, "0-107374182400", "0-107374182400"},
           {"regexp_time_limit", 0, 50, "", "0-1048576"},
           {"mdb_preserve_binlog_bytes", 50, 51, "1073741824-1099511627776", "1073741824-1099511627776"},
           {"lower_case_table_names", 67, 68, "0-1", "0-1"},
           {"show_compatibility_56", 68, 0, "", ""},
           {"max_sp_recursion_depth", 69, 69, "0-255", "0-255"},
           {"max_digest_length", 77, 77, "0-1048576", "0-1048576"},
           {"query_cache_limit", 78, 0, "", ""},
           {"query_cache_type", 80, 0, "0-2", ""},
           {"lock_wait_timeout", 81, 78, "1-31536000", "1-31536000"},
           {"max_prepared_stmt_count", 82, 79, "0-1048576", "0-4194304"},
           {"optimizer_search_depth", 84, 81, "0-62", "0-62"},
           {"query_response_time_stats", 85, 0, "", ""},
           {"userstat", 86, 82, "", ""},
           {"max_execution_time", 87, 83, "0-4294967295", "0-4294967295"},
       }) {
    SCOPED_TRACE(r.field);
    // Runs the same checks on both versions by pairing each descriptor with its own two columns of
    // the row.
    for (const auto& [d, number, rule] : {std::tuple{v57, r.v57, r.rule57}, std::tuple{v80, r.v80, r.rule80}}) {
      const gp::FieldDescriptor* f = d->FindFieldByName(r.field);
      // The field has to be absent exactly when the row says 0. A mismatch ends the test, so the
      // lines after the continue can't meet a null field.
      ASSERT_EQ(f == nullptr, number == 0) << d->name();
      if (f == nullptr) continue;
      EXPECT_EQ(f->number(), number) << d->name();
      // GetExtension returns an empty string where the option isn't set. The empty rule of
      // long_query_time in 8.0 thus asserts that the 5.7 range of 0 to 3600 doesn't apply there.
      EXPECT_EQ(f->options().GetExtension(zarvok::cloud::value), rule) << d->name();
    }
  }
  // The default conversion drops each underscore and would give showCompatibility56. The
  // underscore before the digits is part of the expected name, while the longer name in the next
  // check follows the default.
  EXPECT_EQ(v57->FindFieldByName("show_compatibility_56")->json_name(), "showCompatibility_56");
  EXPECT_EQ(v57->FindFieldByName("rpl_semi_sync_master_wait_for_slave_count")->json_name(),
            "rplSemiSyncMasterWaitForSlaveCount");
  EXPECT_TRUE(v57->FindFieldByName("sql_mode")->is_packed());
  // The enumeration must be the one nested in the 5.7 settings. The 8.0 type of the same name
  // gives other numbers to some modes.
  EXPECT_EQ(v57->FindFieldByName("sql_mode")->enum_type(), config::MysqlConfig5_7::SQLMode_descriptor());

  // SQL modes: 0 to 31 in 5.7; 8.0 leaves 12 to 14 out and numbers the last ones anew.
  const gp::EnumDescriptor* m57 = config::MysqlConfig5_7::SQLMode_descriptor();
  const gp::EnumDescriptor* m80 = config::MysqlConfig8_0::SQLMode_descriptor();
  EXPECT_EQ(m57->value_count(), 32);
  // Numbers 0 to 24 would make 25 values, and without 12, 13 and 14 there are 22.
  EXPECT_EQ(m80->value_count(), 22);
  for (int n = 12; n <= 14; ++n) EXPECT_EQ(m80->FindValueByNumber(n), nullptr) << n;
  // Here -1 marks a mode the version lacks, because 0 is a valid enumeration number. Number 21
  // shows the danger of mixing versions: it is ANSI in 5.7 but TIME_TRUNCATE_FRACTIONAL in 8.0,
  // where ANSI has moved to 22.
  for (const auto& [name, n57, n80] : std::vector<std::tuple<std::string, int, int>>{
           {"NO_FIELD_OPTIONS", 12, -1}, {"ONLY_FULL_GROUP_BY", 15, 15}, {"TIME_TRUNCATE_FRACTIONAL", -1, 21},
           {"ANSI", 21, 22}, {"TRADITIONAL", 22, 23}, {"NO_DIR_IN_CREATE", 31, 24}, {"POSTGRESQL", 29, -1}}) {
    const auto* a = m57->FindValueByName(name);
    const auto* b = m80->FindValueByName(name);
    EXPECT_EQ(a ? a->number() : -1, n57) << name;
    EXPECT_EQ(b ? b->number() : -1, n80) << name;
  }
  for (const gp::EnumDescriptor* e : {m57, m80}) {
    EXPECT_TRUE(e->options().GetExtension(zarvok::cloud::api::tools::enumeration).lint_skip().all()) << e->full_name();
  }
  // HasExtension is asked here because GetExtension would return a default message for an option
  // that was never set, which looks like one set with nothing in it.
  EXPECT_FALSE(config::MysqlConfig5_7::AuthPlugin_descriptor()->options().HasExtension(
      zarvok::cloud::api::tools::enumeration));
  // The same plugin name is deprecated in the 5.7 settings and current in 8.0, so the flag has to
  // be read from the enumeration of the right version.
  EXPECT_TRUE(config::MysqlConfig5_7::AuthPlugin_descriptor()->FindValueByName("CACHING_SHA2_PASSWORD")
                  ->options().deprecated());
  EXPECT_FALSE(config::MysqlConfig8_0::AuthPlugin_descriptor()->FindValueByName("CACHING_SHA2_PASSWORD")
                   ->options().deprecated());
}

TEST(MysqlSchemas, JsonRestKeepsTheVersionUnderscores) {
  mysql::ClusterConfig cfg;
  // One setting deep in the 5.7 set brings both unusual names into the output, that of the version
  // field and that of the setting itself.
  cfg.mutable_mysql_config_5_7()->mutable_user_config()->mutable_show_compatibility_56()->set_value(true);
  cfg.mutable_access()->set_view_loom(true);
  auto out = cli::encoder::Encode(cli::encoder::kFormatJSONRest, cli::encoder::Value::Of(cfg));
  ASSERT_TRUE(out.ok()) << fendral::errors::TextOf(out.error());
  // The search includes the quotes, so a key that merely begins or ends with this text doesn't
  // count.
  EXPECT_NE(out->find("\"mysqlConfig_5_7\""), std::string::npos) << *out;
  // The wrapper message appears as a bare true and not as an object with a value inside. The space
  // after the colon belongs to the encoder's layout, so a compact layout would fail this search.
  EXPECT_NE(out->find("\"showCompatibility_56\": true"), std::string::npos) << *out;
  EXPECT_NE(out->find("\"viewLoom\": true"), std::string::npos) << *out;
  // The message above holds just the 5.7 settings, so the names for 8.0 are read from the
  // descriptors and not from the output.
  EXPECT_EQ(mysql::ConfigSpec::descriptor()->FindFieldByName("mysql_config_8_0")->json_name(), "mysqlConfig_8_0");
  EXPECT_EQ(mysql::ConfigSpec::descriptor()->FindFieldByName("mysql_config_5_7")->json_name(), "mysqlConfig_5_7");
  EXPECT_EQ(mysql::ClusterConfig::descriptor()->FindFieldByName("mysql_config_8_0")->json_name(), "mysqlConfig_8_0");
}

TEST(MysqlSchemas, MethodOptions) {
  const std::string base = "/managed-mysql/v1/clusters";
  // A row gives the method, its HTTP verb and path, with a star where the request is sent as the
  // body, and then the metadata and response types of its operation. Those two are empty for
  // methods that don't return an operation. Types of this package go by their short names; others,
  // such as google.protobuf.Empty, are written in full.
  oru::testing::CheckMethodOptions(std::string(kPackage) + ".ClusterService", {
      {"Get", "GET /managed-mysql/v1/clusters/{cluster_id}", "", "", false},
      {"List", "GET /managed-mysql/v1/clusters", "", "", false},
      {"Create", "POST /managed-mysql/v1/clusters *", "CreateClusterMetadata", "Cluster", false},
      {"Update", "PATCH /managed-mysql/v1/clusters/{cluster_id} *", "UpdateClusterMetadata", "Cluster", false},
      {"Delete", "DELETE /managed-mysql/v1/clusters/{cluster_id}", "DeleteClusterMetadata", "google.protobuf.Empty",
       false},
      {"Start", "POST /managed-mysql/v1/clusters/{cluster_id}:start", "StartClusterMetadata", "Cluster", false},
      {"Stop", "POST /managed-mysql/v1/clusters/{cluster_id}:stop", "StopClusterMetadata", "Cluster", false},
      {"Move", "POST /managed-mysql/v1/clusters/{cluster_id}:move *", "MoveClusterMetadata", "Cluster", false},
      {"Backup", "POST /managed-mysql/v1/clusters/{cluster_id}:backup", "BackupClusterMetadata", "Cluster", false},
      {"Restore", "POST /managed-mysql/v1/clusters:restore *", "RestoreClusterMetadata", "Cluster", false},
      {"RescheduleMaintenance", "POST /managed-mysql/v1/clusters/{cluster_id}:rescheduleMaintenance *",
       "RescheduleMaintenanceMetadata", "Cluster", false},
      {"StartFailover", "POST /managed-mysql/v1/clusters/{cluster_id}:startFailover *",
       "StartClusterFailoverMetadata", "Cluster", false},
      {"ListLogs", "GET /managed-mysql/v1/clusters/{cluster_id}:logs", "", "", false},
      {"StreamLogs", "GET /managed-mysql/v1/clusters/{cluster_id}:stream_logs", "", "", true},
      {"ListOperations", "GET /managed-mysql/v1/clusters/{cluster_id}/operations", "", "", false},
      {"ListBackups", "GET /managed-mysql/v1/clusters/{cluster_id}/backups", "", "", false},
      {"ListHosts", "GET /managed-mysql/v1/clusters/{cluster_id}/hosts", "", "", false},
      {"AddHosts", "POST /managed-mysql/v1/clusters/{cluster_id}/hosts:batchCreate *", "AddClusterHostsMetadata",
       "google.protobuf.Empty", false},
      {"UpdateHosts", "POST /managed-mysql/v1/clusters/{cluster_id}/hosts:batchUpdate *",
       "UpdateClusterHostsMetadata", "google.protobuf.Empty", true},
      {"DeleteHosts", "POST /managed-mysql/v1/clusters/{cluster_id}/hosts:batchDelete *",
       "DeleteClusterHostsMetadata", "google.protobuf.Empty", true},
  });
  // This is the single streaming method in Family()'s totals. Its replies come as a stream from
  // the server, unlike ListLogs, which covers the logs with a plain call.
  EXPECT_TRUE(reg::FindMethodByName(std::string(kPackage) + ".ClusterService.StreamLogs")->server_streaming());
  oru::testing::CheckMethodOptions(std::string(kPackage) + ".DatabaseService", {
      {"Get", "GET /managed-mysql/v1/clusters/{cluster_id}/databases/{database_name}", "", "", false},
      {"List", "GET /managed-mysql/v1/clusters/{cluster_id}/databases", "", "", false},
      {"Create", "POST /managed-mysql/v1/clusters/{cluster_id}/databases *", "CreateDatabaseMetadata", "Database",
       false},
      {"Delete", "DELETE /managed-mysql/v1/clusters/{cluster_id}/databases/{database_name}",
       "DeleteDatabaseMetadata", "google.protobuf.Empty", false},
  });
  // The unary methods of the five services add up to the 34 in Family(): 19 for clusters, 4 for
  // databases, 7 for users and 2 each for backups and presets.
  oru::testing::CheckMethodOptions(std::string(kPackage) + ".UserService", {
      {"Get", "GET /managed-mysql/v1/clusters/{cluster_id}/users/{user_name}", "", "", false},
      {"List", "GET /managed-mysql/v1/clusters/{cluster_id}/users", "", "", false},
      {"Create", "POST /managed-mysql/v1/clusters/{cluster_id}/users *", "CreateUserMetadata", "User", false},
      {"Update", "PATCH /managed-mysql/v1/clusters/{cluster_id}/users/{user_name} *", "UpdateUserMetadata", "User",
       false},
      {"Delete", "DELETE /managed-mysql/v1/clusters/{cluster_id}/users/{user_name}", "DeleteUserMetadata",
       "google.protobuf.Empty", false},
      {"GrantPermission", "POST /managed-mysql/v1/clusters/{cluster_id}/users/{user_name}:grantPermission *",
       "GrantUserPermissionMetadata", "User", false},
      {"RevokePermission", "POST /managed-mysql/v1/clusters/{cluster_id}/users/{user_name}:revokePermission *",
       "RevokeUserPermissionMetadata", "User", false},
  });
  oru::testing::CheckMethodOptions(std::string(kPackage) + ".BackupService", {
      {"Get", "GET /managed-mysql/v1/backups/{backup_id}", "", "", false},
      {"List", "GET /managed-mysql/v1/backups", "", "", false},
  });
  oru::testing::CheckMethodOptions(std::string(kPackage) + ".ResourcePresetService", {
      {"Get", "GET /managed-mysql/v1/resourcePresets/{resource_preset_id}", "", "", false},
      {"List", "GET /managed-mysql/v1/resourcePresets", "", "", false},
  });
  // No method takes the backup delete request, though the file declares it.
  EXPECT_EQ(reg::FindServiceByName(std::string(kPackage) + ".BackupService")->method_count(), 2);
  const gp::EnumDescriptor* health = mysql::Cluster::Health_descriptor();
  // Cluster health sets the lint option that concerns its unspecified value, while the service
  // type below carries no such option at all.
  EXPECT_TRUE(health->options().GetExtension(zarvok::cloud::api::tools::enumeration).lint_skip().unspecified_value());
  EXPECT_FALSE(mysql::Service::Type_descriptor()->options().HasExtension(zarvok::cloud::api::tools::enumeration));
  // READONLY is 3 for a service but 4 for a host, so a health number can't be carried from one
  // enumeration to the other.
  EXPECT_EQ(mysql::Service::Health_descriptor()->FindValueByName("READONLY")->number(), 3);
  EXPECT_EQ(mysql::Host::Health_descriptor()->FindValueByName("READONLY")->number(), 4);
}

// The rules of shapes these schemas bring, and the deep paths.
TEST(MysqlSchemas, Rules) {
  // Wraps the 8.0 settings in a create request whose folder and name are filled, so the reported
  // path starts at config_spec and no other violation joins it. The fill function is copied into
  // the inner lambda, because the parameter ends with this call.
  auto v80 = [](std::function<void(config::MysqlConfig8_0&)> fill) {
    return MakeRow<mysql::CreateClusterRequest>([fill](auto& r) {
      r.set_folder_id("folder-1");
      r.set_name("cluster-1");
      fill(*r.mutable_config_spec()->mutable_mysql_config_8_0());
    });
  };
  // Builds bare 5.7 settings. The expected paths therefore start at the setting itself, without
  // the config_spec prefix of the rows made with v80.
  auto v57 = [](std::function<void(config::MysqlConfig5_7&)> fill) {
    return MakeRow<config::MysqlConfig5_7>(fill);
  };
  // Fills the labels of an update whose cluster id is set, leaving the label rules as the source
  // of any violation.
  auto labels = [](std::map<std::string, std::string> entries) {
    return MakeRow<mysql::UpdateClusterRequest>([entries](auto& r) {
      r.set_cluster_id("cluster-1");
      for (const auto& [k, v] : entries) (*r.mutable_labels())[k] = v;
    });
  };
  // Two label rows share this text but report it at different places: a non-empty bad key at its
  // own entry, labels[Env], and an empty key at the map.
  const std::string key = "Field does not match the pattern /[a-z][-_0-9a-z]*/";
  // The expected violations are written as path, colon and message, in the order in which the
  // check reports them. A fourth element, where a row has one, is the field mask.
  oru::testing::RunRuleCases({
      {"a lower bound alone", v57([](auto& c) { c.mutable_innodb_buffer_pool_size()->set_value(5242879); }),
       {"innodb_buffer_pool_size: Value must be greater than or equal to 5242880"}},
      {"no upper bound to it", v57([](auto& c) { c.mutable_innodb_buffer_pool_size()->set_value(INT64_MAX); }), {}},
      {"a double range, NaN passes", v57([](auto& c) {
         // Half a second above the upper bound, so the comparison has to be made on doubles: cut
         // to an integer, 3600.5 would be 3600 and pass.
         c.mutable_long_query_time()->set_value(3600.5);
         c.mutable_slow_query_log_always_write_time()->set_value(-1);
       }),
       {"long_query_time: Value must be in the range of 0 to 3600"}},
      {"NaN", v57([](auto& c) { c.mutable_long_query_time()->set_value(std::nan("")); }), {}},
      {"bounds beyond 32 bits: 2^32 passes one rule and fails another", v57([](auto& c) {
         // The first range ends at 4294967296 inclusive, so 2^32 passes, while max_execution_time
         // ends at 4294967295 and fails by one. Cut to 32 bits, the value would become 0 and both
         // results would be reversed.
         c.mutable_innodb_log_file_size()->set_value(4294967296);
         c.mutable_max_execution_time()->set_value(4294967296);
         // One below the lower bound of 1073741824. The three failing fields are reported in the
         // reverse of the order in which they are set here, so the expected list must not be
         // arranged by the calls.
         c.mutable_mdb_preserve_binlog_bytes()->set_value(1073741823);
         c.mutable_sync_binlog()->set_value(-1);
       }),
       {"sync_binlog: Value must be in the range of 0 to 4096",
        "mdb_preserve_binlog_bytes: Value must be in the range of 1073741824 to 1099511627776",
        "max_execution_time: Value must be in the range of 0 to 4294967295"}},
      {"a deep path under a create request",
       v80([](auto& c) {
         // One below the lower bound of 10. The path names the version's field, mysql_config_8_0,
         // and leaves out the oneof that contains it.
         c.mutable_max_connections()->set_value(9);
         c.mutable_long_query_time()->set_value(-1);  // no rule in 8.0
       }),
       {"config_spec.mysql_config_8_0.max_connections: Value must be in the range of 10 to 16384"}},
      {"a mask naming only the version skips the settings oneof",
       MakeRow<mysql::ConfigSpec>([](auto& s) {
         s.set_version("8.0");
         // Zero connections would break the range of 10 to 16384. It goes unreported because the
         // mask names nothing but the version.
         s.mutable_mysql_config_8_0()->mutable_max_connections()->set_value(0);
         s.mutable_backup_retain_period_days()->set_value(90);
       }),
       {},
       {"version"}},
      {"the settings of the set member, under its own name",
       MakeRow<mysql::ClusterConfig>([](auto& c) {
         // One day below the range of 7 to 60. The second violation lies inside the 5.7 set, so
         // its path also passes through user_config.
         c.mutable_backup_retain_period_days()->set_value(6);
         c.mutable_mysql_config_5_7()->mutable_user_config()->mutable_max_connections()->set_value(5);
       }),
       {"backup_retain_period_days: Value must be in the range of 7 to 60",
        "mysql_config_5_7.user_config.max_connections: Value must be in the range of 10 to 16384"}},
      {"0-1000 is one unsigned comparison", MakeRow<mysql::ListClusterOperationsRequest>([](auto& r) {
         r.set_cluster_id("cluster-1");
         // Seen as unsigned, -5 becomes a huge number above 1000, so a single comparison refuses
         // both negative sizes and sizes that are too large.
         r.set_page_size(-5);
       }),
       {"page_size: Value must be in the range of 0 to 1000"}},
      {"<=1000 is signed: a negative size passes", MakeRow<mysql::ListClusterBackupsRequest>([](auto& r) {
         r.set_cluster_id("cluster-1");
         // The same -5 that fails for the operations list passes here, because this rule gives no
         // lower bound. The two page sizes can't be treated as one kind of field.
         r.set_page_size(-5);
       }),
       {}},
      {"above it", MakeRow<mysql::ListClusterBackupsRequest>([](auto& r) {
         r.set_cluster_id("cluster-1");
         r.set_page_size(1001);
       }),
       {"page_size: Value must be less than or equal to 1000"}},
      {"a required enumeration left unset", MakeRow<mysql::RescheduleMaintenanceRequest>([](auto& r) {
         // An unset enumeration reads as 0, and a required field reports that as required. The two
         // rows that follow give a number that isn't declared and get another message.
         r.set_cluster_id("cluster-1");
       }),
       {"reschedule_type: Field is required"}},
      {"an undeclared one", MakeRow<mysql::RescheduleMaintenanceRequest>([](auto& r) {
         r.set_cluster_id("cluster-1");
         // The cast is needed because 4 has no name in the enumeration. Proto3 enumerations are
         // open, so the message keeps such a number and refusing it is left to the rule.
         r.set_reschedule_type(static_cast<mysql::RescheduleMaintenanceRequest::RescheduleType>(4));
       }),
       {"reschedule_type: Invalid enum value"}},
      {"a negative one", MakeRow<mysql::RescheduleMaintenanceRequest>([](auto& r) {
         r.set_cluster_id("cluster-1");
         // A negative number has to be refused as well; a test against the highest declared number
         // alone would let it through.
         r.set_reschedule_type(static_cast<mysql::RescheduleMaintenanceRequest::RescheduleType>(-1));
       }),
       {"reschedule_type: Invalid enum value"}},
      {"privileges: each element checked, 0 and 19 pass", MakeRow<mysql::GrantUserPermissionRequest>([](auto& r) {
         r.set_cluster_id("cluster-1");
         r.set_user_name("user-1");
         // Of the four roles, the first two pass. The indices in the expected paths count from 0,
         // so roles[2] is the value 20 and roles[3] is -1.
         for (int role : {0, 19, 20, -1}) r.mutable_permission()->add_roles(static_cast<mysql::Permission::Privilege>(role));
       }),
       {"permission.roles[2]: Invalid enum value", "permission.roles[3]: Invalid enum value"}},
      {"privileges: at least one", MakeRow<mysql::CreateUserRequest>([](auto& r) {
         r.set_cluster_id("cluster-1");
         r.mutable_user_spec()->set_name("user-1");
         r.mutable_user_spec()->set_password("password-1");
         // The permission names a database but has no role, which leaves the list at size 0. Name
         // and password are filled so that their own rules stay quiet.
         r.mutable_user_spec()->add_permissions()->set_database_name("db1");
       }),
       {"user_spec.permissions[0].roles: Number of elements must be greater than or equal to 1"}},
      {"global privileges and plugins are not checked", MakeRow<mysql::UserSpec>([](auto& s) {
         s.set_name("user-1");
         s.set_password("password-1");
         // Neither this number nor the plugin's is reported, though both go in through casts. The
         // one violation expected comes from the connection limit of -1 below.
         s.add_global_permissions(static_cast<mysql::GlobalPermission>(9));
         s.set_authentication_plugin(static_cast<mysql::AuthPlugin>(7));
         s.mutable_connection_limits()->mutable_max_user_connections()->set_value(-1);
       }),
       {"connection_limits.max_user_connections: Value must be greater than or equal to 0"}},
      {"labels: a bad key at its entry, a bad value at the map", labels({{"Env", "Prod"}}),
       {"labels[Env]: " + key, "labels: Field does not match the pattern /[-_0-9a-z]*/"}},
      {"labels: an empty key fails its length and pattern at the map", labels({{"", "x"}}),
       {"labels: Length must be in the range of 1 to 63", "labels: " + key}},
      {"labels: at most 64", MakeRow<mysql::UpdateClusterRequest>([](auto& r) {
         r.set_cluster_id("cluster-1");
         // The keys k0 to k64 make 65 entries, one too many. Each key and value matches its own
         // pattern, so the size alone is at fault.
         for (int i = 0; i < 65; ++i) (*r.mutable_labels())["k" + std::to_string(i)] = "v";
       }),
       {"labels: Number of elements must be less than or equal to 64"}},
      {"a restored cluster's name has no length rule", MakeRow<mysql::RestoreClusterRequest>([](auto& r) {
         r.set_backup_id("backup-1");
         // A name of 100 letters isn't reported. The one violation comes from the time, which this
         // row leaves unset.
         r.set_name(std::string(100, 'a'));
       }),
       {"time: Field is required"}},
      {"host names are checked one by one", MakeRow<mysql::DeleteClusterHostsRequest>([](auto& r) {
         r.set_cluster_id("cluster-1");
         r.add_host_names("h");
         // One character over the limit of 253. The first name, a single letter, passes, so the
         // violation carries index 1.
         r.add_host_names(std::string(254, 'h'));
       }),
       {"host_names[1]: Length must be less than or equal to 253"}},
      {"an update password is bounded though not required", MakeRow<mysql::UpdateUserRequest>([](auto& r) {
         r.set_cluster_id("cluster-1");
         // The password stays unset and counts as 0 characters, below the lower bound of 8. The
         // rule doesn't let an empty value through, so a check of the whole request reports an
         // update that changes something else.
         r.set_user_name("user-1");
       }),
       {"password: Length must be in the range of 8 to 128"}},
  });
}

// Field 4 of the update request is the password.
TEST(MysqlSchemasDeathTest, AnOperationIsMaskedThroughItsPackedType) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The type is given by name and the password by its field number, so the child works without the
  // generated class. Number 4 must follow the schema if the password field is ever renumbered.
  EXPECT_EXIT(oru::testing::MaskPackedSecretAndExit(std::string(kPackage) + ".UpdateUserRequest", 4, "password-1"),
              ::testing::ExitedWithCode(0), "masked: yes");
}

TEST(MysqlSchemas, PasswordsAreMasked) {
  mysql::CreateClusterRequest create;
  create.set_name("cluster-1");
  create.add_user_specs()->set_name("user-1");  // no password: stays empty
  // A single character is enough to be masked. The replacement below is a fixed text, so it
  // doesn't give away how long the password was.
  create.add_user_specs()->set_password("p");
  // The message itself is changed, so the checks below read the same object. Code that still needs
  // the password has to mask a copy.
  pkg::logutil::HideSensitive(&create);
  // An unset password stays empty instead of getting the replacement text, so a masked message
  // still shows whether a password was given.
  EXPECT_EQ(create.user_specs(0).password(), "");
  EXPECT_EQ(create.user_specs(1).password(), "*** hidden ***");
  EXPECT_EQ(create.name(), "cluster-1");

  mysql::UpdateUserRequest update;
  update.set_user_name("user-1");
  // Here the password is a field of the request itself. In the create requests before and after it
  // lies in a nested user specification, which the masking has to descend into.
  update.set_password("password-2");
  pkg::logutil::HideSensitive(&update);
  EXPECT_EQ(update.password(), "*** hidden ***");
  EXPECT_EQ(update.user_name(), "user-1");

  mysql::CreateUserRequest create_user;
  create_user.mutable_user_spec()->set_password("password-3");
  pkg::logutil::HideSensitive(&create_user);
  EXPECT_EQ(create_user.user_spec().password(), "*** hidden ***");
  // None of these types can reach a password field. The restore request is among them, unlike the
  // create request, whose user specifications carry passwords.
  for (const gp::Descriptor* d : {mysql::User::descriptor(), mysql::Cluster::descriptor(),
                                  mysql::ConfigSpec::descriptor(), mysql::RestoreClusterRequest::descriptor()}) {
    EXPECT_FALSE(pkg::logutil::HasSensitive(d)) << d->full_name();
  }
}

using MysqlClientsTest = oru::testing::CloudClientsTest;

// A cluster's life through the cluster client and both resolvers; one call
// through each other client over resources the cloud keeps.
TEST_F(MysqlClientsTest, OneCallPerService) {
  // Fails the build and not the run if the generated service id differs.
  static_assert(mysql::ClusterServiceClient::kServiceId == std::string_view("managed-mysql"));
  auto clusters = sdk_->ServiceClient<mysql::ClusterServiceClient>();

  mysql::CreateClusterRequest create;
  create.set_folder_id("folder-1");
  create.set_name("cluster-1");
  create.set_environment(mysql::Cluster::PRODUCTION);
  // Just the version is given and no settings, which is possible because the settings oneof of
  // ConfigSpec isn't marked as needing a choice.
  create.mutable_config_spec()->set_version("8.0");
  auto created = clusters.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << fendral::errors::TextOf(created.error());
  // The operation comes back with its result already packed inside, so the cluster can be read at
  // once, without polling.
  const auto cluster = Unpacked<mysql::Cluster>(created->response());
  // The resolvers and the later requests all use this id, so an empty one ends the test here
  // instead of failing in each of them.
  ASSERT_FALSE(cluster.id().empty());
  EXPECT_EQ(cluster.name(), "cluster-1");
  EXPECT_EQ(Unpacked<mysql::CreateClusterMetadata>(created->metadata()).cluster_id(), cluster.id());

  // Each resolver writes to its own string, so one that wrote nothing can't hide behind the result
  // of the other.
  std::string by_name, by_id;
  // A name has a meaning just within a folder, so this resolver is given one. The resolver by id
  // below needs none.
  auto named = sdk::sdkresolvers::MySQLClusterResolver(
      "cluster-1", {sdk::sdkresolvers::FolderID("folder-1"), sdk::sdkresolvers::Out(&by_name)});
  auto identified = cli::resolver::MySQLClusterArgResolver(cluster.id(), {sdk::sdkresolvers::Out(&by_id)});
  // Resolve gets plain pointers. The two variables above keep ownership and have to outlive the
  // call, as do the strings behind Out. A null result means that no error occurred.
  ASSERT_EQ(sdk_->Resolve(ctx_, {named.get(), identified.get()}), nullptr);
  EXPECT_EQ(by_name, cluster.id());
  EXPECT_EQ(by_id, cluster.id());
  // Reads back the request that reached the cloud. It shows that the name was looked up through a
  // list call with a filter, and that the page size of 100 was set by the resolver and not by this
  // test.
  const auto lookup = Sent<mysql::ListClustersRequest>("/zarvok.cloud.mdb.mysql.v1.ClusterService/List");
  EXPECT_EQ(lookup.filter(), "name = \"cluster-1\"");
  EXPECT_EQ(lookup.page_size(), 100);

  mysql::StopClusterRequest stop;
  stop.set_cluster_id(cluster.id());
  auto stopped = clusters.Stop(ctx_, stop);
  ASSERT_TRUE(stopped.ok()) << fendral::errors::TextOf(stopped.error());
  // The state is read from the cluster inside the operation's response, so the stop has taken
  // effect by the time the call returns.
  EXPECT_EQ(Unpacked<mysql::Cluster>(stopped->response()).status(), mysql::Cluster::STOPPED);
  EXPECT_EQ(Unpacked<mysql::StopClusterMetadata>(stopped->metadata()).cluster_id(), cluster.id());
  mysql::RescheduleMaintenanceRequest reschedule;
  reschedule.set_cluster_id(cluster.id());
  reschedule.set_reschedule_type(mysql::RescheduleMaintenanceRequest::SPECIFIC_TIME);
  // The number is an arbitrary time in seconds. It just has to come back unchanged in the planned
  // operation of the cluster.
  reschedule.mutable_delayed_until()->set_seconds(1800000000);
  auto rescheduled = clusters.RescheduleMaintenance(ctx_, reschedule);
  ASSERT_TRUE(rescheduled.ok()) << fendral::errors::TextOf(rescheduled.error());
  EXPECT_EQ(Unpacked<mysql::Cluster>(rescheduled->response()).planned_operation().delayed_until().seconds(),
            1800000000);

  mysql::DeleteClusterRequest del;
  del.set_cluster_id(cluster.id());
  auto deleted = clusters.Delete(ctx_, del);
  ASSERT_TRUE(deleted.ok()) << fendral::errors::TextOf(deleted.error());
  EXPECT_TRUE(deleted->response().Is<google::protobuf::Empty>());
  mysql::ListClustersRequest list;
  list.set_folder_id("folder-1");
  // The cluster made above was the one in this folder, so the list must now be empty. The check
  // stands before the seeding below, which adds other resources to the same cloud.
  auto left = clusters.ClusterIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(left.ok()) << fendral::errors::TextOf(left.error());
  EXPECT_TRUE(left->empty());

  // Seeded resources of the other services.
  mysql::Backup backup;
  backup.set_id("backup-1");
  backup.set_folder_id("folder-1");
  backup.set_type(mysql::Backup::MANUAL);
  // The backup service has no create method, so the backup goes straight into the cloud's store
  // under the service's full name. The store receives its own copy, and the local message stays
  // usable.
  cloud_->Put("zarvok.cloud.mdb.mysql.v1.BackupService", std::make_unique<mysql::Backup>(backup));
  mysql::ListBackupsRequest backups;
  // The folder matches the one set on the seeded backup, which is expected as the single result.
  backups.set_folder_id("folder-1");
  auto listed = sdk_->ServiceClient<mysql::BackupServiceClient>().BackupIterator(ctx_, backups).TakeAll();
  ASSERT_TRUE(listed.ok()) << fendral::errors::TextOf(listed.error());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].type(), mysql::Backup::MANUAL);

  mysql::ResourcePreset preset;
  preset.set_id("preset-1");
  preset.set_cores(2);
  // Presets can be read but not created through their client, so this one is seeded in the same
  // way as the backup.
  cloud_->Put("zarvok.cloud.mdb.mysql.v1.ResourcePresetService", std::make_unique<mysql::ResourcePreset>(preset));
  mysql::GetResourcePresetRequest get_preset;
  get_preset.set_resource_preset_id("preset-1");
  auto got = sdk_->ServiceClient<mysql::ResourcePresetServiceClient>().Get(ctx_, get_preset);
  ASSERT_TRUE(got.ok()) << fendral::errors::TextOf(got.error());
  EXPECT_EQ(got->cores(), 2);

  mysql::Database database;
  database.set_name("db1");
  database.set_cluster_id("cluster-9");
  // Databases and users are parts of a stored cluster.
  mysql::Cluster owner;
  owner.set_id("cluster-9");
  cloud_->Put("zarvok.cloud.mdb.mysql.v1.ClusterService", std::make_unique<mysql::Cluster>(owner));
  // The owning cluster is stored first, and the database carries the same id in cluster_id. The
  // test stops if the part isn't taken, as the list below would then fail for another reason.
  ASSERT_TRUE(cloud_->Parts().Put("cluster-9", database));
  mysql::ListDatabasesRequest databases;
  databases.set_cluster_id("cluster-9");
  // Calls List directly and reads one reply, whereas the users below go through the iterator, so
  // both ways of listing are used on parts of a cluster.
  auto dbs = sdk_->ServiceClient<mysql::DatabaseServiceClient>().List(ctx_, databases);
  ASSERT_TRUE(dbs.ok()) << fendral::errors::TextOf(dbs.error());
  ASSERT_EQ(dbs->databases_size(), 1);
  EXPECT_EQ(dbs->databases(0).name(), "db1");

  mysql::User user;
  user.set_name("user-1");
  user.set_cluster_id("cluster-9");
  user.add_global_permissions(mysql::PROCESS);
  // The same call stores a user as stored the database before; just the type of the message tells
  // the two kinds of part apart.
  ASSERT_TRUE(cloud_->Parts().Put("cluster-9", user));
  mysql::ListUsersRequest users;
  users.set_cluster_id("cluster-9");
  auto all = sdk_->ServiceClient<mysql::UserServiceClient>().UserIterator(ctx_, users).TakeAll();
  ASSERT_TRUE(all.ok()) << fendral::errors::TextOf(all.error());
  ASSERT_EQ(all->size(), 1u);
  // The permission comes back as the declared value that was stored, so the repeated enumeration
  // survives both the store and the client.
  EXPECT_EQ((*all)[0].global_permissions(0), mysql::PROCESS);
}

}  // namespace
