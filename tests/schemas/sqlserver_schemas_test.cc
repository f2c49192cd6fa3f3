// The managed SQL Server schemas: every name registered on first use with the
// files' declaration orders and imports, the six edition members with the
// JSON names that keep their underscores, the method options, the rules of
// new shapes, the password masks, and each service through its generated
// client against the test cloud.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/empty.pb.h>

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
#include "zarvok/cloud/mdb/sqlserver/v1/backup_service.oru.pb.h"
#include "zarvok/cloud/mdb/sqlserver/v1/cluster_service.oru.pb.h"
#include "zarvok/cloud/mdb/sqlserver/v1/database_service.oru.pb.h"
#include "zarvok/cloud/mdb/sqlserver/v1/resource_preset_service.oru.pb.h"
#include "zarvok/cloud/mdb/sqlserver/v1/user_service.oru.pb.h"

namespace {

namespace gp = google::protobuf;
namespace reg = pkg::protoregistry;
namespace sqlserver = zarvok::cloud::mdb::sqlserver::v1;
using oru::testing::FieldNumbers;
using oru::testing::MakeRow;
using oru::testing::Unpacked;

// A character array, not a std::string, so it has to be wrapped in std::string before a literal
// can be appended with +, as is done throughout the tests below.
constexpr char kPackage[] = "zarvok.cloud.mdb.sqlserver.v1";

// Gives the path of a schema file from its name within the package directory. The name may contain
// a subdirectory: "config/sqlserver2017.proto" becomes
// zarvok/cloud/mdb/sqlserver/v1/config/sqlserver2017.proto.
std::string File(const std::string& name) { return "zarvok/cloud/mdb/sqlserver/v1/" + name; }

// The edition keys in the order the oneofs declare them.
const std::vector<std::string> kEditions = {"2016sp2std", "2016sp2ent", "2017std", "2017ent", "2019std", "2019ent"};

// Builds the expected files, imports and names for the sweep. The settings files and the import
// lists that end with them are put together first, because those three files recur in several
// places; the rest is written out row by row. The order of the imports and names in a row is part
// of what is expected.
oru::testing::SchemaFamily Family() {
  // Makes the row of one settings file. Each holds a standard and an enterprise edition with two
  // messages apiece, so "2017" yields SQLServerConfig2017std, SQLServerConfigSet2017std and the
  // same pair for 2017ent. These files live in the package with .config at its end, unlike the
  // rest of the family.
  auto settings = [](const std::string& version, const std::string& std_key, const std::string& ent_key) {
    return oru::testing::SchemaFileRow{
        File("config/sqlserver" + version + ".proto"),
        std::string(kPackage) + ".config",
        {"google/protobuf/wrappers.proto", "zarvok/cloud/validation.proto"},
        {"SQLServerConfig" + std_key, "SQLServerConfigSet" + std_key, "SQLServerConfig" + ent_key,
         "SQLServerConfigSet" + ent_key},
        {},
        {}};
  };
  // Oldest first, as both cluster files import them. The list is shared so that a further settings
  // file has to be added once for the two import lists, though it also needs a row of its own and
  // new totals.
  const std::vector<std::string> settings_files = {File("config/sqlserver2016sp2.proto"),
                                                   File("config/sqlserver2017.proto"),
                                                   File("config/sqlserver2019.proto")};
  std::vector<std::string> cluster_imports = {"google/protobuf/timestamp.proto", "google/type/timeofday.proto",
                                              "zarvok/cloud/api/tools/options.proto"};
  // The settings files follow the three common imports, which gives cluster.proto six imports in
  // all. Putting them in front would describe a different declaration order.
  cluster_imports.insert(cluster_imports.end(), settings_files.begin(), settings_files.end());
  std::vector<std::string> service_imports = {
      "google/api/annotations.proto", "google/protobuf/field_mask.proto", "google/protobuf/timestamp.proto",
      "google/type/timeofday.proto", "zarvok/cloud/api/operation.proto", "zarvok/cloud/api/tools/options.proto",
      "zarvok/cloud/operation/operation.proto", "zarvok/cloud/validation.proto", File("backup.proto"),
      File("cluster.proto"), File("database.proto"), File("user.proto")};
  // The same three files close this list too, after twelve others, so cluster_service.proto has
  // fifteen imports.
  service_imports.insert(service_imports.end(), settings_files.begin(), settings_files.end());
  // The totals are sums over the rows: 12 settings messages, 4 for backups, 47 for clusters, 15
  // for databases, 4 for presets and 16 for users make 98. The 34 methods are the rows of the
  // MethodOptions test below: 16 for clusters, 7 each for databases and users, 2 each for backups
  // and presets.
  return {
      .files =
          {
              settings("2016sp2", "2016sp2std", "2016sp2ent"),
              settings("2017", "2017std", "2017ent"),
              settings("2019", "2019std", "2019ent"),
              {File("backup.proto"), kPackage, {"google/protobuf/timestamp.proto"}, {"Backup"}, {}, {}},
              {File("backup_service.proto"),
               kPackage,
               {"google/api/annotations.proto", "zarvok/cloud/validation.proto", File("backup.proto")},
               {"GetBackupRequest", "ListBackupsRequest", "ListBackupsResponse"},
               {},
               {"BackupService"}},
              {File("cluster.proto"),
               kPackage,
               cluster_imports,
               {"Cluster", "Monitoring", "ClusterConfig", "Host", "Service", "Resources", "Access",
                "Cluster.LabelsEntry"},
               {"Cluster.Environment", "Cluster.Health", "Cluster.Status", "ClusterConfig.SecondaryConnections",
                "Host.Role", "Host.Health", "Service.Type", "Service.Health"},
               {}},
              {File("cluster_service.proto"),
               kPackage,
               service_imports,
               {"GetClusterRequest", "ListClustersRequest", "ListClustersResponse", "CreateClusterRequest",
                "CreateClusterMetadata", "UpdateClusterRequest", "UpdateClusterMetadata", "DeleteClusterRequest",
                "DeleteClusterMetadata", "BackupClusterRequest", "BackupClusterMetadata", "RestoreClusterRequest",
                "RestoreClusterMetadata", "StartClusterFailoverRequest", "StartClusterFailoverMetadata", "LogRecord",
                "ListClusterLogsRequest", "ListClusterLogsResponse", "ListClusterOperationsRequest",
                "ListClusterOperationsResponse", "ListClusterBackupsRequest", "ListClusterBackupsResponse",
                "ListClusterHostsRequest", "ListClusterHostsResponse", "StartClusterRequest", "StartClusterMetadata",
                "StopClusterRequest", "StopClusterMetadata", "MoveClusterRequest", "MoveClusterMetadata",
                "UpdateClusterHostsMetadata", "HostSpec", "UpdateHostSpec", "UpdateClusterHostsRequest", "ConfigSpec",
                "CreateClusterRequest.LabelsEntry", "UpdateClusterRequest.LabelsEntry",
                "RestoreClusterRequest.LabelsEntry", "LogRecord.MessageEntry"},
               {"ListClusterLogsRequest.ServiceType"},
               {"ClusterService"}},
              {File("database.proto"), kPackage, {"zarvok/cloud/validation.proto"}, {"Database", "DatabaseSpec"}, {}, {}},
              {File("database_service.proto"),
               kPackage,
               {"google/api/annotations.proto", "google/protobuf/timestamp.proto", "zarvok/cloud/api/operation.proto",
                "zarvok/cloud/operation/operation.proto", "zarvok/cloud/validation.proto", File("database.proto")},
               {"GetDatabaseRequest", "ListDatabasesRequest", "ListDatabasesResponse", "CreateDatabaseRequest",
                "CreateDatabaseMetadata", "DeleteDatabaseRequest", "DeleteDatabaseMetadata", "RestoreDatabaseRequest",
                "RestoreDatabaseMetadata", "ImportDatabaseBackupRequest", "ImportDatabaseBackupMetadata",
                "ExportDatabaseBackupRequest", "ExportDatabaseBackupMetadata"},
               {},
               {"DatabaseService"}},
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
               {"zarvok/cloud/validation.proto", "oru/options.proto"},
               {"User", "Permission", "UserSpec"},
               {"ServerRole", "Permission.Role"},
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
      .go_package = "sqlserver",
      .messages = 98,
      .enums = 11,
      .services = 5,
      .unary_methods = 34,
      .streaming_methods = 0,
  };
}

TEST(SqlserverSchemasDeathTest, EveryNameRegistersOnFirstLookup) {
  // A child started afresh holds no descriptors that other tests of this binary have registered,
  // so each first lookup in the sweep really is one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 98 messages, 11 enums and 5 services make the 114 names, over 13 files. These numbers have to
  // change together with the totals in Family.
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(Family()), ::testing::ExitedWithCode(0),
              "files: 13, names: 114, wrong: 0");
}

// Pins what a wire or source compatible schema must not lose: declaration order, unused numbers,
// and the names of the edition members in both of their spellings. Descriptors are taken from the
// generated classes here, so no lookup by name is involved.
TEST(SqlserverSchemas, DeclarationOrdersGapsAndEditions) {
  // ClusterConfig and ConfigSpec have the same sequence, in which 3, 4, 6 and 7 are declared after
  // 11. The two must stay parallel, and a field's position says nothing about its number.
  EXPECT_EQ(FieldNumbers(sqlserver::ClusterConfig::descriptor()), (std::vector<int>{1, 2, 5, 8, 9, 10, 11, 3, 4, 6, 7}));
  EXPECT_EQ(FieldNumbers(sqlserver::ConfigSpec::descriptor()), (std::vector<int>{1, 2, 5, 8, 9, 10, 11, 3, 4, 6, 7}));
  // Number 3 is left out between 2 and 4.
  EXPECT_EQ(FieldNumbers(sqlserver::RestoreClusterRequest::descriptor()),
            (std::vector<int>{1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
  // Number 5 is the gap here, with 6 as the last field.
  EXPECT_EQ(FieldNumbers(sqlserver::RestoreDatabaseRequest::descriptor()), (std::vector<int>{1, 2, 3, 4, 6}));
  // The numbering starts at 2, so the first declared field is not number 1.
  EXPECT_EQ(FieldNumbers(sqlserver::ListResourcePresetsRequest::descriptor()), (std::vector<int>{2, 3}));
  EXPECT_EQ(FieldNumbers(sqlserver::HostSpec::descriptor()), (std::vector<int>{1, 2, 3}));
  // field(2) is the third declared field, counted from zero, and not the field with the number 2.
  EXPECT_EQ(sqlserver::UpdateHostSpec::descriptor()->field(2)->name(), "assign_public_ip");
  // A bare count: it fails when an access option is added, as a reminder to extend the
  // expectations.
  EXPECT_EQ(sqlserver::Access::descriptor()->field_count(), 2);
  // The following checks look fields up by name, so they hold whatever the declaration order is
  // and pin only the number that goes over the wire.
  EXPECT_EQ(sqlserver::Cluster::descriptor()->FindFieldByName("sqlcollation")->number(), 15);
  EXPECT_EQ(sqlserver::Cluster::descriptor()->FindFieldByName("service_account_id")->number(), 17);
  EXPECT_EQ(sqlserver::ListClusterLogsRequest::descriptor()->FindFieldByName("filter")->number(), 9);
  // A backup can cover several databases, so the field must remain a list; turning it into a
  // single value would break code that indexes it, as the client test below does.
  EXPECT_TRUE(sqlserver::Backup::descriptor()->FindFieldByName("databases")->is_repeated());
  // The three messages with unused numbers from above: 3, 5 and 1 are missing respectively.
  for (const gp::Descriptor* d : {sqlserver::RestoreClusterRequest::descriptor(),
                                  sqlserver::RestoreDatabaseRequest::descriptor(),
                                  sqlserver::ListResourcePresetsRequest::descriptor()}) {
    // None of those gaps is declared as reserved, so the schema compiler would let someone reuse
    // the numbers without complaint.
    EXPECT_EQ(d->reserved_range_count(), 0) << d->full_name();
  }
  // A file option, so it is reached through the file that declares Cluster and not through the
  // message itself.
  EXPECT_EQ(sqlserver::Cluster::descriptor()->file()->options().java_outer_classname(), "PSC");

  // The members carry the editions' wire names, lower case after the digits.
  for (const auto& [message, type_prefix] : std::vector<std::pair<const gp::Descriptor*, std::string>>{
           {sqlserver::ClusterConfig::descriptor(), "SQLServerConfigSet"},
           {sqlserver::ConfigSpec::descriptor(), "SQLServerConfig"}}) {
    // The oneof has the same name in both messages, which lets one loop check the two; only the
    // type of the members differs.
    const gp::OneofDescriptor* o = message->FindOneofByName("sqlserver_config");
    ASSERT_NE(o, nullptr);
    // Fatal, since the loop below indexes both the oneof and kEditions up to 5.
    ASSERT_EQ(o->field_count(), 6);
    for (int i = 0; i < 6; ++i) {
      // The member name is the common stem plus the edition key, for example
      // sqlserver_config_2016sp2std at index 0. It also ties the declaration order of the members
      // to the order of kEditions.
      EXPECT_EQ(o->field(i)->name(), "sqlserver_config_" + kEditions[i]);
      // The usual protobuf conversion would drop the underscore before the digits and give
      // sqlserverConfig2017ent. The expected name is sqlserverConfig_2017ent, which the schema can
      // get only by setting json_name itself; a new edition member needs the same.
      EXPECT_EQ(o->field(i)->json_name(), "sqlserverConfig_" + kEditions[i]);
      // A stored cluster carries the Set types and a request's spec the plain ones. For 2019ent
      // these are config.SQLServerConfigSet2019ent in ClusterConfig and
      // config.SQLServerConfig2019ent in ConfigSpec.
      EXPECT_EQ(o->field(i)->message_type()->full_name(), std::string(kPackage) + ".config." + type_prefix + kEditions[i]);
    }
    // The settings may stay unset. The client test below depends on that when it creates a cluster
    // with a version and no settings.
    EXPECT_FALSE(o->options().GetExtension(zarvok::cloud::exactly_one));
  }
  EXPECT_EQ(sqlserver::Service::Health_descriptor()->value_count(), 3);
  // Host.Role is exempt from the lint rule on the unspecified value; the exemption sits on the
  // enum and not on one of its values.
  EXPECT_TRUE(sqlserver::Host::Role_descriptor()->options().GetExtension(zarvok::cloud::api::tools::enumeration)
                  .lint_skip().unspecified_value());
  // Asks whether the option is there at all, which is stricter than reading a false flag out of
  // it: SecondaryConnections must carry no enumeration option whatever.
  EXPECT_FALSE(sqlserver::ClusterConfig::SecondaryConnections_descriptor()->options().HasExtension(
      zarvok::cloud::api::tools::enumeration));
}

// Follows one spec through the encoder to show that the special JSON names reach the output and
// are not worked out again from the field names.
TEST(SqlserverSchemas, JsonRestKeepsTheEditionUnderscores) {
  sqlserver::ConfigSpec spec;
  // Setting a value deep inside picks the 2017ent member of the oneof on the way; no separate step
  // selects the edition.
  spec.mutable_sqlserver_config_2017ent()->mutable_fill_factor_percent()->set_value(80);
  spec.set_secondary_connections(sqlserver::ClusterConfig::SECONDARY_CONNECTIONS_READ_ONLY);
  auto out = cli::encoder::Encode(cli::encoder::kFormatJSONRest, cli::encoder::Value::Of(spec));
  // Fatal because the checks below dereference the result, which holds no text when encoding has
  // failed.
  ASSERT_TRUE(out.ok()) << fendral::errors::TextOf(out.error());
  EXPECT_NE(out->find("\"sqlserverConfig_2017ent\""), std::string::npos) << *out;
  // The setting is a wrapper message, written as its bare value and not as an object. The quotes
  // around 80 follow the protobuf JSON mapping, which writes 64-bit integers as strings.
  EXPECT_NE(out->find("\"fillFactorPercent\": \"80\""), std::string::npos) << *out;
  // Enum values are written by name, so the whole constant appears and not its number.
  EXPECT_NE(out->find("\"secondaryConnections\": \"SECONDARY_CONNECTIONS_READ_ONLY\""), std::string::npos) << *out;
}

// Together the five tables cover the 34 methods that Family counts. A row gives the method, its
// verb and route, the metadata and response types of the operation, and a final flag that is true
// only for UpdateHosts.
TEST(SqlserverSchemas, MethodOptions) {
  // A star at the end of a route is part of the expectation and varies between the POST methods:
  // Move, Restore and StartFailover have it, while Start, Stop and Backup, which name just the
  // cluster in the path, do not. Delete and UpdateHosts answer with google.protobuf.Empty, the
  // other operations with a Cluster.
  oru::testing::CheckMethodOptions(std::string(kPackage) + ".ClusterService", {
      {"Get", "GET /mdb/sqlserver/v1/clusters/{cluster_id}", "", "", false},
      {"List", "GET /mdb/sqlserver/v1/clusters", "", "", false},
      {"Create", "POST /mdb/sqlserver/v1/clusters *", "CreateClusterMetadata", "Cluster", false},
      {"Update", "PATCH /mdb/sqlserver/v1/clusters/{cluster_id} *", "UpdateClusterMetadata", "Cluster", false},
      {"Delete", "DELETE /mdb/sqlserver/v1/clusters/{cluster_id}", "DeleteClusterMetadata", "google.protobuf.Empty",
       false},
      {"Start", "POST /mdb/sqlserver/v1/clusters/{cluster_id}:start", "StartClusterMetadata", "Cluster", false},
      {"Stop", "POST /mdb/sqlserver/v1/clusters/{cluster_id}:stop", "StopClusterMetadata", "Cluster", false},
      {"Move", "POST /mdb/sqlserver/v1/clusters/{cluster_id}:move *", "MoveClusterMetadata", "Cluster", false},
      {"Backup", "POST /mdb/sqlserver/v1/clusters/{cluster_id}:backup", "BackupClusterMetadata", "Cluster", false},
      {"Restore", "POST /mdb/sqlserver/v1/clusters:restore *", "RestoreClusterMetadata", "Cluster", false},
      {"StartFailover", "POST /mdb/sqlserver/v1/clusters/{cluster_id}:startFailover *",
       "StartClusterFailoverMetadata", "Cluster", false},
      {"ListLogs", "GET /mdb/sqlserver/v1/clusters/{cluster_id}:logs", "", "", false},
      {"ListOperations", "GET /mdb/sqlserver/v1/clusters/{cluster_id}/operations", "", "", false},
      {"ListBackups", "GET /mdb/sqlserver/v1/clusters/{cluster_id}/backups", "", "", false},
      {"ListHosts", "GET /mdb/sqlserver/v1/clusters/{cluster_id}/hosts", "", "", false},
      {"UpdateHosts", "POST /mdb/sqlserver/v1/clusters/{cluster_id}/hosts:batchUpdate *",
       "UpdateClusterHostsMetadata", "google.protobuf.Empty", true},
  });
  // Restore and ImportBackup are routed on the collection, since the database they produce is
  // named in the request, whereas ExportBackup addresses a database by its name in the path.
  oru::testing::CheckMethodOptions(std::string(kPackage) + ".DatabaseService", {
      {"Get", "GET /mdb/sqlserver/v1/clusters/{cluster_id}/databases/{database_name}", "", "", false},
      {"List", "GET /mdb/sqlserver/v1/clusters/{cluster_id}/databases", "", "", false},
      {"Create", "POST /mdb/sqlserver/v1/clusters/{cluster_id}/databases *", "CreateDatabaseMetadata", "Database",
       false},
      {"Restore", "POST /mdb/sqlserver/v1/clusters/{cluster_id}/databases:restore *", "RestoreDatabaseMetadata",
       "Database", false},
      {"ImportBackup", "POST /mdb/sqlserver/v1/clusters/{cluster_id}/databases:import *",
       "ImportDatabaseBackupMetadata", "Database", false},
      {"ExportBackup", "POST /mdb/sqlserver/v1/clusters/{cluster_id}/databases/{database_name}:export *",
       "ExportDatabaseBackupMetadata", "Database", false},
      {"Delete", "DELETE /mdb/sqlserver/v1/clusters/{cluster_id}/databases/{database_name}",
       "DeleteDatabaseMetadata", "google.protobuf.Empty", false},
  });
  // Granting and revoking a permission are operations on one user and return the whole User, not
  // the permission that changed.
  oru::testing::CheckMethodOptions(std::string(kPackage) + ".UserService", {
      {"Get", "GET /mdb/sqlserver/v1/clusters/{cluster_id}/users/{user_name}", "", "", false},
      {"List", "GET /mdb/sqlserver/v1/clusters/{cluster_id}/users", "", "", false},
      {"Create", "POST /mdb/sqlserver/v1/clusters/{cluster_id}/users *", "CreateUserMetadata", "User", false},
      {"Update", "PATCH /mdb/sqlserver/v1/clusters/{cluster_id}/users/{user_name} *", "UpdateUserMetadata", "User",
       false},
      {"Delete", "DELETE /mdb/sqlserver/v1/clusters/{cluster_id}/users/{user_name}", "DeleteUserMetadata",
       "google.protobuf.Empty", false},
      {"GrantPermission", "POST /mdb/sqlserver/v1/clusters/{cluster_id}/users/{user_name}:grantPermission *",
       "GrantUserPermissionMetadata", "User", false},
      {"RevokePermission", "POST /mdb/sqlserver/v1/clusters/{cluster_id}/users/{user_name}:revokePermission *",
       "RevokeUserPermissionMetadata", "User", false},
  });
  // Backups can only be read through this service: neither method starts an operation. They are
  // made by ClusterService.Backup, and the route here has no cluster in it.
  oru::testing::CheckMethodOptions(std::string(kPackage) + ".BackupService", {
      {"Get", "GET /mdb/sqlserver/v1/backups/{backup_id}", "", "", false},
      {"List", "GET /mdb/sqlserver/v1/backups", "", "", false},
  });
  // Presets are read-only as well and do not depend on a cluster, so their route hangs directly
  // below the version.
  oru::testing::CheckMethodOptions(std::string(kPackage) + ".ResourcePresetService", {
      {"Get", "GET /mdb/sqlserver/v1/resourcePresets/{resource_preset_id}", "", "", false},
      {"List", "GET /mdb/sqlserver/v1/resourcePresets", "", "", false},
  });
}

// The rules of shapes these schemas bring, and the deep paths.
TEST(SqlserverSchemas, Rules) {
  // Makes a user spec row in which only the name varies; the password is filled in so that it
  // can't add a message. With "user-1" the pattern must cover the whole name: [a-zA-Z0-9_]* would
  // otherwise be satisfied by "user" alone and the hyphen would pass.
  auto user_spec = [](const std::string& name) {
    // The name is captured by copy, so the row has its own string and does not depend on the
    // argument still being alive when the filler runs.
    return MakeRow<sqlserver::UserSpec>([name](auto& s) {
      s.set_name(name);
      s.set_password("password-1");
    });
  };
  // Each case has a label, a filled message and the complete list of expected messages in order;
  // an empty list means that the message passes. One case adds a fourth entry, the mask paths to
  // which the check is limited.
  oru::testing::RunRuleCases({
      {"a deep path under a cluster", MakeRow<sqlserver::Cluster>([](auto& c) {
         // The mutable call chooses the 2019ent member, and its name then appears in the reported
         // paths. The set has three parts, of which two receive a bad value.
         auto* set = c.mutable_config()->mutable_sqlserver_config_2019ent();
         // The range ends at 3, so 5 is too large.
         set->mutable_user_config()->mutable_audit_level()->set_value(5);
         // Zero is below the range of 1 to 99. It counts because the wrapper is present: setting 0
         // in a wrapper differs from leaving the setting out.
         set->mutable_default_config()->mutable_max_degree_of_parallelism()->set_value(0);
         // A valid value in the third part, which must add no message to the two expected.
         set->mutable_effective_config()->mutable_optimize_for_ad_hoc_workloads()->set_value(true);
       }),
       {"config.sqlserver_config_2019ent.user_config.audit_level: Value must be in the range of 0 to 3",
        "config.sqlserver_config_2019ent.default_config.max_degree_of_parallelism: Value must be in the range of 1 "
        "to 99"}},
      {"a mask naming only resources skips the settings oneof", MakeRow<sqlserver::ClusterConfig>([](auto& c) {
         // The same value of 5 that fails in the case above. Here the mask names only resources,
         // so the walk does not enter the settings and nothing is reported.
         c.mutable_sqlserver_config_2017std()->mutable_user_config()->mutable_audit_level()->set_value(5);
       }),
       {},
       {"resources"}},
      {"the settings of a spec", MakeRow<sqlserver::CreateClusterRequest>([](auto& r) {
         // The folder and the name are given so that the two values under test are the only ones
         // to be reported.
         r.set_folder_id("folder-1");
         r.set_name("cluster-1");
         // 32768 is one above the upper limit of 32767, which tests the edge of the range.
         r.mutable_config_spec()->mutable_sqlserver_config_2017std()->mutable_cost_threshold_for_parallelism()
             ->set_value(32768);
         // 101 characters, one more than the 100 allowed.
         r.set_sqlcollation(std::string(101, 'c'));
       }),
       {"config_spec.sqlserver_config_2017std.cost_threshold_for_parallelism: Value must be in the range of 5 to "
        "32767",
        "sqlcollation: Length must be less than or equal to 100"}},
      {"0-1000 is one unsigned comparison", MakeRow<sqlserver::ListClusterHostsRequest>([](auto& r) {
         r.set_cluster_id("cluster-1");
         // Seen as an unsigned number, -1 becomes a huge value far above 1000. One comparison thus
         // catches both ends of the range.
         r.set_page_size(-1);
       }),
       {"page_size: Value must be in the range of 0 to 1000"}},
      {"<=1000 is signed: a negative size passes", MakeRow<sqlserver::ListClusterBackupsRequest>([](auto& r) {
         r.set_cluster_id("cluster-1");
         // The same -1 as in the case before, under a rule that sets only an upper limit: -1 is
         // not greater than 1000, so it passes.
         r.set_page_size(-1);
       }),
       {}},
      {"roles: each element checked, 9 passes", MakeRow<sqlserver::RevokeUserPermissionRequest>([](auto& r) {
         r.set_cluster_id("cluster-1");
         r.set_user_name("user_1");
         // The casts put numbers into the list that need not be enum members. 1 and 9 are
         // accepted; 10 and -1 stand at the zero-based positions 2 and 3, which are the indexes in
         // the expected paths. Checking goes on after the first bad element.
         for (int role : {1, 9, 10, -1}) r.mutable_permission()->add_roles(static_cast<sqlserver::Permission::Role>(role));
       }),
       {"permission.roles[2]: Invalid enum value", "permission.roles[3]: Invalid enum value"}},
      {"roles: at least one", MakeRow<sqlserver::Permission>([](auto& p) { p.set_database_name("db1"); }),
       {"roles: Number of elements must be greater than or equal to 1"}},
      {"server roles are not checked", MakeRow<sqlserver::UserSpec>([](auto& s) {
         s.set_name("user_1");
         s.set_password("password-1");
         // Cast from a number as in the roles case above, but with no message expected: the
         // element check applies to Permission.roles and not to this list.
         s.add_server_roles(static_cast<sqlserver::ServerRole>(5));
       }),
       {}},
      {"a user name takes no hyphen", user_spec("user-1"),
       {"name: Field does not match the pattern /[a-zA-Z0-9_]*/"}},
      {"each file to import is required, an empty list passes",
       MakeRow<sqlserver::ImportDatabaseBackupRequest>([](auto& r) {
         r.set_cluster_id("cluster-1");
         r.set_database_name("db1");
         r.set_s3_bucket("bucket-1");
         // The second of three names is the bad one, reported as files[1]; its valid neighbours
         // show that the rule is applied element by element.
         for (const char* f : {"a.bak", "", "c.bak"}) r.add_files(f);
       }),
       {"files[1]: Field is required"}},
      {"a restore needs its time and names no pattern", MakeRow<sqlserver::RestoreDatabaseRequest>([](auto& r) {
         r.set_cluster_id("cluster-1");
         // The dot would not fit the pattern that user names have to match, yet no message about
         // the name is expected.
         r.set_database_name("my.db");
         // The source database is given, which leaves backup_id and time as the missing fields.
         // They are reported in that order.
         r.set_from_database("db1");
       }),
       {"backup_id: Field is required", "time: Field is required"}},
      {"the restore metadata has rules of its own", MakeRow<sqlserver::RestoreDatabaseMetadata>([](auto& m) {
         // Only the cluster is filled in, with 60 characters, and it draws no message. The three
         // names left empty are each reported, so a metadata message is checked like a request.
         m.set_cluster_id(std::string(60, 'c'));
       }),
       {"database_name: Field is required", "from_database: Field is required", "backup_id: Field is required"}},
      {"labels: a bad key at its entry, a bad value at the map", MakeRow<sqlserver::RestoreClusterRequest>([](auto& r) {
         r.set_backup_id("backup-1");
         // Touching the field is enough to make it present. The timestamp inside stays at its
         // defaults, and the required rule that the previous restore case runs into is satisfied.
         r.mutable_time();
         // Valid like the backup id, so that the single label is the only source of messages. Its
         // key has a capital letter, which the key pattern excludes, and its value has 64
         // characters, one above the limit of 63. One entry therefore gives two messages with
         // different paths.
         r.set_name("cluster-1");
         (*r.mutable_labels())["Env"] = std::string(64, 'v');
       }),
       {"labels[Env]: Field does not match the pattern /[a-z][-_0-9a-z]*/",
        "labels: Length must be less than or equal to 63"}},
      {"no host specs to update", MakeRow<sqlserver::UpdateClusterHostsRequest>([](auto& r) {
         // Nothing but the cluster is set. The rule on the number of elements is what stops a
         // request that would change no host.
         r.set_cluster_id("cluster-1");
       }),
       {"update_host_specs: Number of elements must be greater than 0"}},
  });
}

// Field 4 of the update request is the password.
TEST(SqlserverSchemasDeathTest, AnOperationIsMaskedThroughItsPackedType) {
  // The child has to start without any descriptors registered by other tests, so that the packed
  // type must be found by its name alone.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The type is passed as a name and the field as a number, so this test itself does not touch the
  // generated class of the request. Should the password move to another field number, the 4 has to
  // follow.
  EXPECT_EXIT(oru::testing::MaskPackedSecretAndExit(std::string(kPackage) + ".UpdateUserRequest", 4, "password-1"),
              ::testing::ExitedWithCode(0), "masked: yes");
}

// Masking has to reach secrets in nested and repeated messages, leave the other fields as they
// are, and do nothing where no secret was set.
TEST(SqlserverSchemas, PasswordsAreMasked) {
  sqlserver::CreateClusterRequest create;
  create.set_name("cluster-1");
  create.add_user_specs()->set_password("password-1");
  create.add_user_specs()->set_name("user_2");  // no password: stays empty
  // A field next to the password in the same message, set so that the test can tell masking one
  // field from clearing the whole spec.
  create.mutable_user_specs(0)->add_server_roles(sqlserver::MDB_MONITOR);
  // Works on the message it is given, in place. Code that still needs the real password, for
  // instance to send the request, has to mask a copy.
  pkg::logutil::HideSensitive(&create);
  EXPECT_EQ(create.user_specs(0).password(), "*** hidden ***");
  EXPECT_EQ(create.user_specs(0).server_roles(0), sqlserver::MDB_MONITOR);
  // An unset password is not replaced by the mask, so a log still shows the difference between a
  // password that was given and one that was not.
  EXPECT_EQ(create.user_specs(1).password(), "");

  sqlserver::UpdateUserRequest update;
  update.set_password("password-2");
  // The path is the name of the field and no secret, though it contains the word.
  update.mutable_update_mask()->add_paths("password");
  pkg::logutil::HideSensitive(&update);
  EXPECT_EQ(update.password(), "*** hidden ***");
  // The mask survives unchanged, so a log still tells which field the update was about.
  EXPECT_EQ(update.update_mask().paths(0), "password");
  // HasSensitive works on the type and needs no message. User is in the list beside UserSpec's
  // containers on purpose: the password belongs to the spec and the update request, not to the
  // stored user.
  for (const gp::Descriptor* d : {sqlserver::User::descriptor(), sqlserver::Cluster::descriptor(),
                                  sqlserver::RestoreClusterRequest::descriptor(),
                                  sqlserver::ImportDatabaseBackupRequest::descriptor()}) {
    EXPECT_FALSE(pkg::logutil::HasSensitive(d)) << d->full_name();
  }
}

using SqlserverClientsTest = oru::testing::CloudClientsTest;

// A cluster's life through the cluster client and both resolvers; one call
// through each other client over resources the cloud keeps.
TEST_F(SqlserverClientsTest, OneCallPerService) {
  // Checked when compiling. The string_view makes this a comparison of the characters; two plain
  // arrays or pointers would be compared by address.
  static_assert(sqlserver::ClusterServiceClient::kServiceId == std::string_view("managed-sqlserver"));
  // The fixture supplies the SDK, the context and the test cloud. This client is kept for the
  // whole life of the cluster, while the other services get a temporary one for their single call.
  auto clusters = sdk_->ServiceClient<sqlserver::ClusterServiceClient>();

  sqlserver::CreateClusterRequest create;
  create.set_folder_id("folder-1");
  create.set_name("cluster-1");
  create.set_sqlcollation("collation-1");
  // Only the version is set and the settings oneof is left alone, which the schema allows.
  create.mutable_config_spec()->set_version("2019ent");
  auto created = clusters.Create(ctx_, create);
  // Fatal, like the same checks after the other calls, because the operation is dereferenced in
  // the next statements.
  ASSERT_TRUE(created.ok()) << fendral::errors::TextOf(created.error());
  // A create call returns an operation whose response holds the new cluster in packed form; it is
  // unpacked to get at the generated id.
  const auto cluster = Unpacked<sqlserver::Cluster>(created->response());
  // The id is used in the calls that follow, so there is no point in going on without it.
  ASSERT_FALSE(cluster.id().empty());
  EXPECT_EQ(cluster.sqlcollation(), "collation-1");
  // The metadata has to name the same cluster as the response, since a caller that does not wait
  // for the end sees only the metadata.
  EXPECT_EQ(Unpacked<sqlserver::CreateClusterMetadata>(created->metadata()).cluster_id(), cluster.id());

  // Filled by the resolvers through Out, so both strings have to live until Resolve has returned.
  std::string by_name, by_id;
  // A name is looked up within a folder, so this has to happen before the cluster is moved:
  // afterwards folder-1 would no longer contain cluster-1.
  auto named = sdk::sdkresolvers::SQLServerClusterResolver(
      "cluster-1", {sdk::sdkresolvers::FolderID("folder-1"), sdk::sdkresolvers::Out(&by_name)});
  // This one starts from an id and is given no folder.
  auto identified = cli::resolver::SQLServerClusterArgResolver(cluster.id(), {sdk::sdkresolvers::Out(&by_id)});
  // Both are resolved in a single call, which returns null when there is no error. It gets bare
  // pointers, so named and identified keep the ownership and must outlive the call.
  ASSERT_EQ(sdk_->Resolve(ctx_, {named.get(), identified.get()}), nullptr);
  EXPECT_EQ(by_name, cluster.id());
  EXPECT_EQ(by_id, cluster.id());

  sqlserver::StartClusterRequest start;
  start.set_cluster_id(cluster.id());
  auto started = clusters.Start(ctx_, start);
  ASSERT_TRUE(started.ok()) << fendral::errors::TextOf(started.error());
  // The state is read from the operation's response, with no further Get needed.
  EXPECT_EQ(Unpacked<sqlserver::Cluster>(started->response()).status(), sqlserver::Cluster::RUNNING);

  sqlserver::MoveClusterRequest move;
  move.set_cluster_id(cluster.id());
  move.set_destination_folder_id("folder-2");
  // Only success is checked here; the effect of the move is read back with a separate Get, which
  // shows that the cloud stored the new folder and did not merely echo the request.
  ASSERT_TRUE(clusters.Move(ctx_, move).ok());
  sqlserver::GetClusterRequest get;
  get.set_cluster_id(cluster.id());
  auto got = clusters.Get(ctx_, get);
  ASSERT_TRUE(got.ok()) << fendral::errors::TextOf(got.error());
  EXPECT_EQ(got->folder_id(), "folder-2");

  sqlserver::DeleteClusterRequest del;
  del.set_cluster_id(cluster.id());
  auto deleted = clusters.Delete(ctx_, del);
  ASSERT_TRUE(deleted.ok()) << fendral::errors::TextOf(deleted.error());
  // A deletion has nothing to return, so the packed response must be of the Empty type that the
  // method options promise.
  EXPECT_TRUE(deleted->response().Is<google::protobuf::Empty>());

  // Asked after the deletion on purpose: the history of a cluster has to remain readable once the
  // cluster is gone.
  sqlserver::ListClusterOperationsRequest ops;
  ops.set_cluster_id(cluster.id());
  // The iterator collects the whole list, so the test has no page tokens to handle.
  auto made = clusters.ClusterOperationsIterator(ctx_, ops).TakeAll();
  ASSERT_TRUE(made.ok()) << fendral::errors::TextOf(made.error());
  std::vector<std::string> metadata;
  for (const auto& op : *made) {
    const std::string& url = op.metadata().type_url();
    // Keeps what follows the last dot of the type URL, so one ending in
    // sqlserver.v1.MoveClusterMetadata gives MoveClusterMetadata. Without a dot rfind returns
    // npos, and adding 1 wraps to 0, which would keep the whole string.
    metadata.push_back(url.substr(url.rfind('.') + 1));
  }
  // Oldest first, with one entry per changing call. The Get and the two resolvers only read and
  // leave no trace here.
  EXPECT_EQ(metadata, (std::vector<std::string>{"CreateClusterMetadata", "StartClusterMetadata",
                                                "MoveClusterMetadata", "DeleteClusterMetadata"}));

  // Seeded resources of the other services.
  sqlserver::Backup backup;
  // From here on the resources are placed in the cloud directly instead of being created through a
  // client, as the backup and preset services offer no method that creates one.
  backup.set_id("backup-1");
  backup.set_folder_id("folder-1");
  backup.add_databases("db1");
  // Filed under the full service name, which is how the test cloud knows which service serves the
  // object. It receives a copy of its own, so the local message stays usable.
  cloud_->Put("zarvok.cloud.mdb.sqlserver.v1.BackupService", std::make_unique<sqlserver::Backup>(backup));
  sqlserver::GetBackupRequest get_backup;
  get_backup.set_backup_id("backup-1");
  auto one = sdk_->ServiceClient<sqlserver::BackupServiceClient>().Get(ctx_, get_backup);
  ASSERT_TRUE(one.ok()) << fendral::errors::TextOf(one.error());
  EXPECT_EQ(one->databases(0), "db1");

  sqlserver::ResourcePreset preset;
  preset.set_id("preset-1");
  // 8 shifted by 30 is 8589934592, that is 8 GiB in bytes. The LL suffix is needed because the
  // result does not fit into 32 bits.
  preset.set_memory(8LL << 30);
  cloud_->Put("zarvok.cloud.mdb.sqlserver.v1.ResourcePresetService",
              std::make_unique<sqlserver::ResourcePreset>(preset));
  auto presets = sdk_->ServiceClient<sqlserver::ResourcePresetServiceClient>()
                     .ResourcePresetIterator(ctx_, sqlserver::ListResourcePresetsRequest())
                     .TakeAll();
  ASSERT_TRUE(presets.ok()) << fendral::errors::TextOf(presets.error());
  // Fatal, since the first element is read next. Exactly one preset is expected, so the test cloud
  // must not bring presets of its own.
  ASSERT_EQ(presets->size(), 1u);
  EXPECT_EQ((*presets)[0].memory(), 8LL << 30);

  sqlserver::Database database;
  database.set_name("db1");
  // The part names its cluster itself, and the id has to agree with the one under which it is
  // stored below. The cluster created earlier can't serve, as it has been deleted by now.
  database.set_cluster_id("cluster-9");
  // Databases and users are parts of a stored cluster.
  sqlserver::Cluster owner;
  owner.set_id("cluster-9");
  // The owner has to be stored before its parts are added; both Put calls on Parts name cluster-9.
  cloud_->Put("zarvok.cloud.mdb.sqlserver.v1.ClusterService", std::make_unique<sqlserver::Cluster>(owner));
  // The result is asserted so that a refused part shows up here and not as an empty list later on.
  ASSERT_TRUE(cloud_->Parts().Put("cluster-9", database));
  sqlserver::ListDatabasesRequest databases;
  databases.set_cluster_id("cluster-9");
  auto dbs = sdk_->ServiceClient<sqlserver::DatabaseServiceClient>().DatabaseIterator(ctx_, databases).TakeAll();
  ASSERT_TRUE(dbs.ok()) << fendral::errors::TextOf(dbs.error());
  ASSERT_EQ(dbs->size(), 1u);
  EXPECT_EQ((*dbs)[0].name(), "db1");

  sqlserver::User user;
  user.set_name("user_1");
  user.set_cluster_id("cluster-9");
  // Adds one permission holding one role. No database name is set, which the part store accepts
  // because the test checks only how the role travels.
  user.add_permissions()->add_roles(sqlserver::Permission::DB_DATAREADER);
  ASSERT_TRUE(cloud_->Parts().Put("cluster-9", user));
  sqlserver::ListUsersRequest users;
  users.set_cluster_id("cluster-9");
  // Uses the plain List call where databases and presets went through an iterator, so both ways of
  // listing are covered. The users are then read from the response message itself.
  auto listed = sdk_->ServiceClient<sqlserver::UserServiceClient>().List(ctx_, users);
  ASSERT_TRUE(listed.ok()) << fendral::errors::TextOf(listed.error());
  ASSERT_EQ(listed->users_size(), 1);
  // The role comes back two repeated levels down, so the nested permission was carried along with
  // the user.
  EXPECT_EQ(listed->users(0).permissions(0).roles(0), sqlserver::Permission::DB_DATAREADER);
}

}  // namespace
