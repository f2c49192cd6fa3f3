// The managed Greenplum schemas: every file's names in order with their
// imports and methods, the wire numbers where a slip is likely, the version
// oneofs and their JSON names, the method options, the rules where these
// schemas differ from the common ones, the masks of the owner's password and
// the PXF secrets, and each service through its generated client against the
// test cloud.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/util/json_util.h>

#include <string>
#include <vector>

#include "cli/pkg/resolver/id_kinds.h"
#include "pkg/logutil/hide_message.h"
#include "pkg/protoregistry/registry.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "tests/support/cloud_sdk.h"
#include "tests/testcloud/log_streams.h"
#include "tests/testcloud/redis_engine.h"
#include "tests/support/method_options.h"
#include "tests/support/rule_cases.h"
#include "tests/support/schema_files.h"
#include "zarvok/cloud/mdb/greenplum/v1/backup_service.oru.pb.h"
#include "zarvok/cloud/mdb/greenplum/v1/cluster_service.oru.pb.h"
#include "zarvok/cloud/mdb/greenplum/v1/hba_rule_service.oru.pb.h"
#include "zarvok/cloud/mdb/greenplum/v1/pxf_service.oru.pb.h"
#include "zarvok/cloud/mdb/greenplum/v1/resource_preset_service.oru.pb.h"
#include "zarvok/cloud/validation.pb.h"

namespace {

namespace gp = google::protobuf;
namespace gpm = zarvok::cloud::mdb::greenplum::v1;
using oru::testing::Unpacked;

// Full protobuf package name without a trailing dot. Lookups add the dot themselves, as in
// kPackage + "." + "Cluster", and the service tests use the same form as the key for objects put
// into the test cloud.
constexpr char kPackage[] = "zarvok.cloud.mdb.greenplum.v1";
// Import directory of these schemas. It ends in a slash, so In can append a bare file name:
// "backup.proto" becomes "zarvok/cloud/mdb/greenplum/v1/backup.proto".
constexpr char kDir[] = "zarvok/cloud/mdb/greenplum/v1/";

std::string In(const std::string& file) { return kDir + file; }

// Each row gives a file's path, package, imports, messages, enums and services, in that order.
// Nested types carry their parent's name, and the entry types that protobuf generates for map
// fields, such as Cluster.LabelsEntry, are listed after the ordinary messages and counted with
// them. The totals at the end are written by hand, so a new message, enum, service or method means
// changing both its row and the matching total.
oru::testing::SchemaFamily Family() {
  const std::string annotations = "google/api/annotations.proto";
  const std::string api_operation = "zarvok/cloud/api/operation.proto";
  const std::string operation = "zarvok/cloud/operation/operation.proto";
  const std::string tools = "zarvok/cloud/api/tools/options.proto";
  const std::string timestamp = "google/protobuf/timestamp.proto";
  const std::string validation = "zarvok/cloud/validation.proto";
  const std::string wrappers = "google/protobuf/wrappers.proto";
  // The files with masked fields carry the program's own mask option last.
  const std::string masks = "oru/options.proto";
  // The totals can be checked against the rows: 112 messages, 15 enums and 5 services give the 132
  // names expected by the registration test. The 30 unary methods are 15 of ClusterService, 3 of
  // BackupService, 4 of PXFDatasourceService, 6 of HBARuleService and 2 of ResourcePresetService,
  // and StreamLogs is the single streaming one.
  return {
      .files =
          {
              {In("backup.proto"),
               kPackage,
               {timestamp},
               {"Backup"},
               {"Backup.BackupMethod", "Backup.BackupCreationType"},
               {}},
              {In("backup_service.proto"),
               kPackage,
               {annotations, api_operation, operation, validation, In("backup.proto")},
               {"GetBackupRequest", "ListBackupsRequest", "ListBackupsResponse", "DeleteBackupRequest",
                "DeleteBackupMetadata"},
               {},
               {"BackupService"}},
              {In("cluster.proto"),
               kPackage,
               {timestamp, wrappers, "google/type/timeofday.proto", tools, validation, In("config.proto"),
                In("maintenance.proto"), In("pxf.proto")},
               {"Cluster", "ClusterConfigSet", "Monitoring", "GreenplumConfig", "Access", "GreenplumRestoreConfig",
                "RestoreResources", "CloudStorage", "Cluster.LabelsEntry"},
               {"Cluster.Environment", "Cluster.Health", "Cluster.Status"},
               {}},
              {In("cluster_service.proto"),
               kPackage,
               {annotations, "google/protobuf/field_mask.proto", timestamp, api_operation, operation, tools,
                validation, In("cluster.proto"), In("maintenance.proto"), In("config.proto"), In("host.proto"),
                In("backup.proto"), In("pxf.proto"), masks},
               {"GetClusterRequest", "ListClustersRequest", "ListClustersResponse", "CreateClusterRequest",
                "ConfigSpec", "CreateClusterMetadata", "UpdateClusterRequest", "UpdateClusterMetadata",
                "AddClusterHostsMetadata", "ExpandRequest", "DeleteClusterRequest", "DeleteClusterMetadata",
                "StartClusterRequest", "StartClusterMetadata", "StopClusterRequest", "StopClusterMetadata",
                "ListClusterOperationsRequest", "ListClusterOperationsResponse", "ListClusterHostsRequest",
                "ListClusterHostsResponse", "MasterSubclusterConfigSpec", "SegmentSubclusterConfigSpec",
                "ListClusterLogsResponse", "LogRecord", "ListClusterLogsRequest", "ListClusterBackupsRequest",
                "StreamLogRecord", "StreamClusterLogsRequest", "ListClusterBackupsResponse", "BackupClusterRequest",
                "BackupClusterMetadata", "RestoreClusterRequest", "RestoreClusterMetadata",
                "CreateClusterRequest.LabelsEntry", "UpdateClusterRequest.LabelsEntry", "LogRecord.MessageEntry",
                "RestoreClusterRequest.LabelsEntry"},
               {"ListClusterLogsRequest.ServiceType", "StreamClusterLogsRequest.ServiceType"},
               {"ClusterService"}},
              {In("config.proto"),
               kPackage,
               {wrappers, validation},
               {"Resources", "ConnectionPoolerConfig", "BackgroundActivityStartAt", "TableSizes", "AnalyzeAndVacuum",
                "BackgroundActivitiesConfig", "MasterSubclusterConfig", "SegmentSubclusterConfig", "GreenplumConfig6",
                "GreenplumConfig6_17", "GreenplumConfig6_19", "GreenplumConfig6_21", "GreenplumConfig6_22",
                "GreenplumConfigSet6_17", "GreenplumConfigSet6_19", "GreenplumConfigSet6_21",
                "GreenplumConfigSet6_22", "GreenplumConfigSet6", "ConnectionPoolerConfigSet"},
               {"LogStatement", "ConnectionPoolerConfig.PoolMode"},
               {}},
              {In("hba_rule.proto"),
               kPackage,
               {validation},
               {"HBARule"},
               {"HBARule.ConnectionType", "HBARule.AuthMethod"},
               {}},
              {In("hba_rule_service.proto"),
               kPackage,
               {annotations, api_operation, operation, validation, In("hba_rule.proto")},
               {"CreateHBARuleRequest", "UpdateHBARuleRequest", "DeleteHBARuleRequest", "ListHBARulesRequest",
                "ListHBARulesAtRevisionRequest", "ListHBARulesResponse", "BatchUpdateHBARulesRequest",
                "HBARulesMetadata"},
               {},
               {"HBARuleService"}},
              {In("host.proto"),
               kPackage,
               {tools, In("config.proto"), validation},
               {"Host"},
               {"Host.Type", "Host.Health"},
               {}},
              {In("maintenance.proto"),
               kPackage,
               {timestamp, validation},
               {"MaintenanceWindow", "AnytimeMaintenanceWindow", "WeeklyMaintenanceWindow", "MaintenanceOperation"},
               {"WeeklyMaintenanceWindow.WeekDay"},
               {}},
              {In("pxf.proto"),
               kPackage,
               {wrappers, validation, masks},
               {"PXFConfig", "PXFConfigSet", "PXFDatasourceS3", "PXFDatasourceJDBC", "PXFDatasourceCore",
                "PXFDatasourceKerberos", "PXFDatasourceHDFSDfsNamenode", "PXFDatasourceHDFSDfs",
                "PXFDatasourceHDFSYarnHaRm", "PXFDatasourceHDFSYarn", "PXFDatasourceHDFS", "PXFDatasourceHive",
                "PXFDatasource", "PXFDatasourceHDFSDfs.NamenodesEntry", "PXFDatasourceHDFSYarn.HaRmEntry"},
               {},
               {}},
              {In("pxf_service.proto"),
               kPackage,
               {annotations, "google/protobuf/field_mask.proto", api_operation, validation, operation,
                In("pxf.proto")},
               {"CreatePXFDatasourceMetadata", "UpdatePXFDatasourceMetadata", "DeletePXFDatasourceMetadata",
                "ListPXFDatasourcesRequest", "ListPXFDatasourcesResponse", "CreatePXFDatasourceRequest",
                "UpdatePXFDatasourceRequest", "DeletePXFDatasourceRequest"},
               {},
               {"PXFDatasourceService"}},
              {In("resource_preset.proto"), kPackage, {tools}, {"ResourcePreset"}, {"ResourcePreset.Type"}, {}},
              {In("resource_preset_service.proto"),
               kPackage,
               {annotations, validation, In("resource_preset.proto")},
               {"GetResourcePresetRequest", "ListResourcePresetsRequest", "ListResourcePresetsResponse"},
               {},
               {"ResourcePresetService"}},
          },
      .go_package = "greenplum",
      .messages = 112,
      .enums = 15,
      .services = 5,
      .unary_methods = 30,
      .streaming_methods = 1,
  };
}

// The suite name ends in DeathTest, which makes googletest run it ahead of the ordinary suites.
// The sweep itself happens in a child process, because it ends by exiting and would otherwise take
// the whole test program down with it.
TEST(GreenplumSchemasDeathTest, EveryNameRegistersOnFirstLookup) {
  // The threadsafe style starts the test binary again for the child instead of only forking, so
  // the lookups in the sweep are not helped by what other tests in this process have already
  // registered. Googletest puts the flag back after the test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Both conditions must hold: the child exits with code 0, and its standard error matches the
  // summary. The name count is the sum 112 + 15 + 5, so it has to be changed along with the totals
  // in Family.
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(Family()), ::testing::ExitedWithCode(0),
              "files: 13, names: 132, wrong: 0");
}

// Field numbers are what identifies a field in the binary encoding, so changing one breaks every
// peer and every stored message that uses the old number, even if the names stay the same.
TEST(GreenplumSchemas, WireNumbers) {
  // One message, named without its package, and the field numbers expected of it.
  struct Case {
    std::string message;
    std::vector<int> numbers;
  };
  // The lists are deliberately unsorted: vectors compare element by element, so a field moved to
  // another place fails as well as a field renumbered. Gaps matter too: Cluster goes from 24 to
  // 26, CreateClusterRequest has no 18, and ListResourcePresetsRequest starts at 2. Do not close
  // such gaps to make the numbering tidy.
  const std::vector<Case> cases = {
      {"Cluster", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26}},
      {"ClusterConfigSet", {1, 2, 4, 5, 9, 3, 6, 8}},
      {"GreenplumConfig", {1, 2, 9, 3, 4, 5, 6}},
      {"ConfigSpec", {1, 2, 4, 5, 9, 3, 6, 8}},
      {"CreateClusterRequest", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21}},
      {"UpdateClusterRequest", {1, 2, 3, 4, 5, 6, 7, 8, 13, 15, 17, 18, 19, 20}},
      {"RestoreClusterRequest", {1, 16, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19}},
      {"ListClusterLogsRequest", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"ResourcePreset", {1, 2, 10, 3, 4, 5, 8, 9}},
      {"ListResourcePresetsRequest", {2, 3, 4}},
      {"GreenplumConfig6", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"GreenplumConfig6_17", {1, 2, 3, 4, 5, 6, 7}},
      {"GreenplumConfig6_19", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"GreenplumConfig6_22", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
  };
  for (const auto& c : cases) {
    // The lookup goes through the program's own registry by full name and not through a generated
    // class, so a misspelt name in the table shows up as a null descriptor.
    const gp::Descriptor* d = pkg::protoregistry::FindMessageTypeByName(std::string(kPackage) + "." + c.message);
    // Stops the test here, since the next line reads the descriptor.
    ASSERT_NE(d, nullptr) << c.message;
    EXPECT_EQ(oru::testing::FieldNumbers(d), c.numbers) << c.message;
  }
  // The list for ResourcePreset shows only that 3 and 4 are present. If cores and memory swapped
  // numbers it could still match, so these two are also checked by name.
  EXPECT_EQ(gpm::ResourcePreset::descriptor()->FindFieldByName("cores")->number(), 3);
  EXPECT_EQ(gpm::ResourcePreset::descriptor()->FindFieldByName("memory")->number(), 4);
  // Enum spellings are part of the JSON form, so they are held as they are: Host has a bare
  // UNKNOWN, while Cluster prefixes its own value as HEALTH_UNKNOWN.
  EXPECT_EQ(gpm::Host::Health_Name(gpm::Host::UNKNOWN), "UNKNOWN");
  EXPECT_EQ(gpm::Cluster::Health_Name(gpm::Cluster::HEALTH_UNKNOWN), "HEALTH_UNKNOWN");
  // LogStatement is a top-level enum, so its value ALL sits directly in the package namespace and
  // not inside a message class.
  EXPECT_EQ(gpm::LogStatement_Name(gpm::ALL), "ALL");
}

// Protobuf's default JSON name drops the underscores, which would turn greenplum_config_6_21 into
// greenplumConfig621. These fields keep them through explicit JSON names, and clients depend on
// that spelling, so the test checks the descriptors first and then real conversions in both
// directions.
TEST(GreenplumSchemas, VersionOneofsKeepTheirJsonNames) {
  // The order is that of the oneof's members, with the plain "6" last, because the loop below
  // pairs versions[i] with field i.
  const std::vector<std::string> versions = {"6_17", "6_19", "6_21", "6_22", "6"};
  // The three prefixes to which a version is added. For ClusterConfigSet and "6_21" they give the
  // field greenplum_config_set_6_21, the JSON name greenplumConfigSet_6_21 and the type
  // GreenplumConfigSet6_21. The type name has no underscore before the version.
  struct Case {
    const gp::Descriptor* message;
    std::string member_prefix, json_prefix, type_prefix;
  };
  for (const Case& c : std::vector<Case>{
           {gpm::ClusterConfigSet::descriptor(), "greenplum_config_set_", "greenplumConfigSet_", "GreenplumConfigSet"},
           {gpm::ConfigSpec::descriptor(), "greenplum_config_", "greenplumConfig_", "GreenplumConfig"}}) {
    SCOPED_TRACE(c.message->full_name());
    // Both messages call the oneof greenplum_config, although the members of ClusterConfigSet
    // begin with greenplum_config_set_.
    const gp::OneofDescriptor* o = c.message->FindOneofByName("greenplum_config");
    ASSERT_NE(o, nullptr);
    // This must be an assertion that stops the test: with a sixth member the loop would read past
    // the end of versions.
    ASSERT_EQ(o->field_count(), 5);
    for (int i = 0; i < o->field_count(); ++i) {
      EXPECT_EQ(o->field(i)->name(), c.member_prefix + versions[i]);
      EXPECT_EQ(o->field(i)->json_name(), c.json_prefix + versions[i]);
      EXPECT_EQ(o->field(i)->message_type()->name(), c.type_prefix + versions[i]);
    }
    // A settings message may leave the version out, so the oneof must not carry the exactly_one
    // option. The maintenance window's policy, checked after the loop, is the contrast: there one
    // member has to be chosen.
    EXPECT_FALSE(o->options().HasExtension(zarvok::cloud::exactly_one));
  }
  EXPECT_TRUE(gpm::MaintenanceWindow::descriptor()->FindOneofByName("policy")->options().GetExtension(
      zarvok::cloud::exactly_one));

  // The expected text shows two protobuf JSON rules besides the name: a wrapper message is printed
  // as its bare value, with no inner "value" key, and a 64-bit integer is printed as a string,
  // hence "300" in quotes.
  gpm::ConfigSpec spec;
  spec.mutable_greenplum_config_6_21()->mutable_max_connections()->set_value(300);
  std::string json;
  ASSERT_TRUE(gp::util::MessageToJsonString(spec, &json).ok());
  EXPECT_EQ(json, R"({"greenplumConfig_6_21":{"maxConnections":"300"}})");
  // The reading direction. An empty JSON object still creates the submessage, so
  // has_effective_config is true even though nothing inside it is set.
  gpm::ClusterConfigSet set;
  ASSERT_TRUE(gp::util::JsonStringToMessage(R"({"greenplumConfigSet_6":{"effectiveConfig":{}}})", &set).ok());
  EXPECT_TRUE(set.greenplum_config_set_6().has_effective_config());
}

// Checks the order of methods first and then, per method, the HTTP binding, the operation's
// metadata and response types, and whether it streams. The HTTP paths are public addresses, so a
// change to one breaks REST callers even when the generated clients still work.
TEST(GreenplumSchemas, MethodOptions) {
  // Methods in the order they are declared. MethodNames marks a streaming method with the word
  // "stream" after its name, as for StreamLogs.
  const std::vector<std::pair<std::string, std::vector<std::string>>> orders = {
      {"ClusterService",
       {"Get", "List", "Create", "Update", "Expand", "Delete", "Start", "Stop", "ListOperations", "ListMasterHosts",
        "ListSegmentHosts", "ListLogs", "StreamLogs stream", "ListBackups", "Backup", "Restore"}},
      {"BackupService", {"Get", "List", "Delete"}},
      {"PXFDatasourceService", {"List", "Create", "Update", "Delete"}},
      {"HBARuleService", {"List", "ListAtRevision", "Create", "Update", "Delete", "BatchUpdate"}},
  };
  for (const auto& [service, methods] : orders) {
    EXPECT_EQ(oru::testing::MethodNames(std::string(kPackage) + "." + service), methods) << service;
  }
  // Each row holds the method, its verb and path, the operation's metadata type, its response type
  // and the streaming flag. Reads leave both type columns empty, as they return no operation. The
  // star after a path stands for a request sent as the HTTP body; Start, Stop and Backup are POST
  // calls without one, since the path already names the cluster. Expand has no metadata type of
  // its own name but uses AddClusterHostsMetadata.
  oru::testing::CheckMethodOptions(std::string(kPackage) + ".ClusterService", {
      {"Get", "GET /managed-greenplum/v1/clusters/{cluster_id}", "", "", false},
      {"List", "GET /managed-greenplum/v1/clusters", "", "", false},
      {"Create", "POST /managed-greenplum/v1/clusters *", "CreateClusterMetadata", "Cluster", false},
      {"Update", "PATCH /managed-greenplum/v1/clusters/{cluster_id} *", "UpdateClusterMetadata", "Cluster", false},
      {"Expand", "POST /managed-greenplum/v1/clusters/{cluster_id}/expand *", "AddClusterHostsMetadata", "Cluster",
       false},
      {"Delete", "DELETE /managed-greenplum/v1/clusters/{cluster_id}", "DeleteClusterMetadata",
       "google.protobuf.Empty", false},
      {"Start", "POST /managed-greenplum/v1/clusters/{cluster_id}:start", "StartClusterMetadata", "Cluster", false},
      {"Stop", "POST /managed-greenplum/v1/clusters/{cluster_id}:stop", "StopClusterMetadata", "Cluster", false},
      {"ListOperations", "GET /managed-greenplum/v1/clusters/{cluster_id}/operations", "", "", false},
      {"ListMasterHosts", "GET /managed-greenplum/v1/clusters/{cluster_id}/master-hosts", "", "", false},
      {"ListSegmentHosts", "GET /managed-greenplum/v1/clusters/{cluster_id}/segment-hosts", "", "", false},
      {"ListLogs", "GET /managed-greenplum/v1/clusters/{cluster_id}:logs", "", "", false},
      {"StreamLogs", "GET /managed-greenplum/v1/clusters/{cluster_id}:stream_logs", "", "", true},
      {"ListBackups", "GET /managed-greenplum/v1/clusters/{cluster_id}/backups", "", "", false},
      {"Backup", "POST /managed-greenplum/v1/clusters/{cluster_id}:backup", "BackupClusterMetadata", "Cluster",
       false},
      {"Restore", "POST /managed-greenplum/v1/clusters:restore *", "RestoreClusterMetadata", "Cluster", false},
  });
  // Types of this package are written by short name, while a type from elsewhere, such as
  // google.protobuf.Empty for a deletion, needs its full name.
  oru::testing::CheckMethodOptions(std::string(kPackage) + ".BackupService", {
      {"Get", "GET /managed-greenplum/v1/backups/{backup_id}", "", "", false},
      {"List", "GET /managed-greenplum/v1/backups", "", "", false},
      {"Delete", "DELETE /managed-greenplum/v1/backups/{backup_id}", "DeleteBackupMetadata", "google.protobuf.Empty",
       false},
  });
  // Only the preset's id is part of the path of Get. The request has a type field as well, which
  // BackupsAndPresets sets, and it does not appear in the binding.
  oru::testing::CheckMethodOptions(std::string(kPackage) + ".ResourcePresetService", {
      {"Get", "GET /managed-greenplum/v1/resourcePresets/{resource_preset_id}", "", "", false},
      {"List", "GET /managed-greenplum/v1/resourcePresets", "", "", false},
  });
  // Deletion uses the singular pxf_datasource followed by the source's name, while the other three
  // use the plural collection. Update has no name in its path, so the source to change is
  // identified by the body.
  oru::testing::CheckMethodOptions(std::string(kPackage) + ".PXFDatasourceService", {
      {"List", "GET /managed-greenplum/v1/clusters/{cluster_id}/pxf_datasources", "", "", false},
      {"Create", "POST /managed-greenplum/v1/clusters/{cluster_id}/pxf_datasources *", "CreatePXFDatasourceMetadata",
       "PXFDatasource", false},
      {"Update", "PATCH /managed-greenplum/v1/clusters/{cluster_id}/pxf_datasources *",
       "UpdatePXFDatasourceMetadata", "PXFDatasource", false},
      {"Delete", "DELETE /managed-greenplum/v1/clusters/{cluster_id}/pxf_datasource/{datasource_name}",
       "DeletePXFDatasourceMetadata", "google.protobuf.Empty", false},
  });
  // The four changing methods share one metadata type and answer with Empty, so a caller gets no
  // rule back from them. A rule is addressed by its priority, again under a singular path,
  // hbaRule, for deletion only.
  oru::testing::CheckMethodOptions(std::string(kPackage) + ".HBARuleService", {
      {"List", "GET /managed-greenplum/v1/clusters/{cluster_id}/hbaRules", "", "", false},
      {"ListAtRevision", "GET /managed-greenplum/v1/clusters/{cluster_id}/hbaRules/atRevision", "", "", false},
      {"Create", "POST /managed-greenplum/v1/clusters/{cluster_id}/hbaRules *", "HBARulesMetadata",
       "google.protobuf.Empty", false},
      {"Update", "PATCH /managed-greenplum/v1/clusters/{cluster_id}/hbaRules *", "HBARulesMetadata",
       "google.protobuf.Empty", false},
      {"Delete", "DELETE /managed-greenplum/v1/clusters/{cluster_id}/hbaRule/{priority}", "HBARulesMetadata",
       "google.protobuf.Empty", false},
      {"BatchUpdate", "POST /managed-greenplum/v1/clusters/{cluster_id}/hbaRules:batchUpdate *", "HBARulesMetadata",
       "google.protobuf.Empty", false},
  });
}

// The restore-only pattern holds single backslashes, as written for the
// expression engine; the file doubles them for the schema compiler.
TEST(GreenplumSchemas, RestoreOnlyPatternKeepsSingleBackslashes) {
  // A raw string, so each backslash here is one character of the option's value. In an ordinary
  // literal they would have to be doubled, and the comparison would then be about C++ escaping and
  // not about the schema.
  const std::string pattern = R"([a-zA-Z0-9\*_]*(\/[a-zA-Z0-9\*_]*){0,2})";
  const gp::FieldDescriptor* f = gpm::RestoreClusterRequest::descriptor()->FindFieldByName("restore_only");
  EXPECT_EQ(f->options().GetExtension(zarvok::cloud::pattern), pattern);
}

// The points where these rules differ from the common ones.
TEST(GreenplumSchemas, Rules) {
  // The error text quotes the pattern between slashes, so this must change together with the
  // pattern in the previous test. The group {0,2} allows up to two more parts after the first:
  // "db/schema/table" passes, "a/b/c/d" has four parts and fails, and "db.schema" fails on the
  // dot. The empty string passes because a part may be empty.
  const std::string restore_only = R"(Field does not match the pattern /[a-zA-Z0-9\*_]*(\/[a-zA-Z0-9\*_]*){0,2}/)";
  // Groups of four base64 characters, with an optional padded group at the end. "YWJjZA==" is one
  // full group and one padded group; with a single "=" the last group has only three characters
  // and fails. The minus sign belongs to the URL-safe alphabet and is refused.
  const std::string keytab =
      "Field does not match the pattern /^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/";
  // One character over the limit of 1000, so the length rule is broken by the smallest possible
  // amount.
  const std::string long_address(1001, 'a');
  // Three addresses of the same excessive length: two in the namenodes map and one in the resource
  // manager map. Only the first two are expected as errors, and their paths leave out the map key,
  // so dfs.namenodes.rpc_address does not say that nn2 was at fault. The JSON puts nn2 first, yet
  // the error for nn1 comes first in the expected list.
  const std::string namenodes = R"({"dfs":{"namenodes":{"nn2":{"rpcAddress":")" + long_address +
                                R"("},"nn1":{"httpAddress":")" + long_address +
                                R"("}}},"yarn":{"haRm":{"rm1":{"resourcemanagerAddress":")" + long_address +
                                R"("}}}})";
  // Each case gives a title, a message, its JSON, the errors in order and, optionally, a mask that
  // limits the check to the named fields. That is how a short password can be tested without
  // listing every other field a creation lacks. Most values sit just outside a bound: xmx 63
  // against 64, hour 24 against 23, priority 1001 against 1000. An absent password or data source
  // name gives two errors, since the empty string breaks the length rule as well as the required
  // one.
  oru::testing::RunJsonRuleCases(kPackage, {
      {"restore-only names of one to three parts", "RestoreClusterRequest",
       R"({"restoreOnly":["db/*","db/schema/table","","a/b/c/d","db.schema"]})",
       {"restore_only[3]: " + restore_only, "restore_only[4]: " + restore_only}, {"restore_only"}},
      {"a keytab of whole groups", "PXFDatasourceKerberos", R"({"keytabBase64":"YWJjZA=="})", {}},
      {"a keytab cut short", "PXFDatasourceKerberos", R"({"keytabBase64":"YWJjZA="})", {"keytab_base64: " + keytab}},
      {"a keytab outside the alphabet", "PXFDatasourceKerberos", R"({"keytabBase64":"YWJj-A=="})",
       {"keytab_base64: " + keytab}},
      {"a keytab with a line end", "PXFDatasourceKerberos", R"({"keytabBase64":"YWJj\n"})",
       {"keytab_base64: " + keytab}},
      {"namenodes reported at the map, resource managers never", "PXFDatasourceHDFS", namenodes.c_str(),
       {"dfs.namenodes.http_address: Length must be less than or equal to 1000",
        "dfs.namenodes.rpc_address: Length must be less than or equal to 1000"}},
      {"every settings set needs its effective settings, the version's last", "ClusterConfigSet",
       R"({"greenplumConfigSet_6_22":{},"pool":{},"pxfConfig":{"userConfig":{"xmx":"63"}}})",
       {"pool.effective_config: Field is required", "pxf_config.effective_config: Field is required",
        "pxf_config.user_config.xmx: Value must be in the range of 64 to 16384",
        "greenplum_config_set_6_22.effective_config: Field is required"}},
      {"a mask naming the oneof but no member", "ClusterConfigSet", R"({"greenplumConfigSet_6_17":{}})", {},
       {"greenplum_config"}},
      {"a listed cluster's version set", "ListClustersResponse",
       R"({"clusters":[{"name":"gp-1","clusterConfig":{"greenplumConfigSet_6_22":{}}},{}]})",
       {"clusters[0].cluster_config.greenplum_config_set_6_22.effective_config: Field is required",
        "clusters[1].name: Field is required"}},
      {"an update without the owner's password", "UpdateClusterRequest", R"({"clusterId":"c1"})",
       {"user_password: Field is required", "user_password: Length must be in the range of 8 to 128"}},
      {"a create with a short password", "CreateClusterRequest", R"({"userPassword":"1234567"})",
       {"user_password: Length must be in the range of 8 to 128"}, {"user_password"}},
      {"a cluster listing takes a negative page size", "ListClustersRequest", R"({"folderId":"f1","pageSize":"-5"})",
       {}},
      {"but not one above 1000", "ListClusterHostsRequest", R"({"clusterId":"c1","pageSize":"1001"})",
       {"page_size: Value must be less than or equal to 1000"}},
      {"presets need a host type and a page size from 0", "ListResourcePresetsRequest", R"({"pageSize":"-1"})",
       {"page_size: Value must be in the range of 0 to 1000", "type: Field is required"}},
      {"settings of create, the version's not checked", "ConfigSpec",
       R"({"greenplumConfig_6":{},"backgroundActivities":{"tableSizes":{"starts":[{},{},{},{},{"hours":"24"}]}},
           "pxfConfig":{"connectionTimeout":"4"}})",
       {"background_activities.table_sizes.starts: Number of elements must be less than or equal to 4",
        "background_activities.table_sizes.starts[4].hours: Value must be in the range of 0 to 23",
        "pxf_config.connection_timeout: Value must be in the range of 5 to 600"}},
      {"general settings", "GreenplumConfig", R"({"backupRetainPeriodDays":"0","zoneId":"z1"})",
       {"backup_retain_period_days: Value must be in the range of 1 to 60"}},
      {"a data source's name and a Kerberos server", "CreatePXFDatasourceRequest",
       R"({"clusterId":"c1","datasource":{"name":"ab","hdfs":{"kerberos":{"kdcServers":["kdc-1",""]}}}})",
       {"datasource.name: Length must be in the range of 3 to 200",
        "datasource.hdfs.kerberos.kdc_servers[1]: Length must be in the range of 1 to 200"}},
      {"a mask naming another kind of data source", "PXFDatasource",
       R"({"name":"src","hdfs":{"saslConnectionRetries":"0"}})", {}, {"hive"}},
      {"an unnamed data source", "DeletePXFDatasourceRequest", R"({"clusterId":"c1"})",
       {"datasource_name: Field is required", "datasource_name: Length must be in the range of 3 to 200"}},
      {"rules of a batch", "BatchUpdateHBARulesRequest",
       R"({"clusterId":"c1","hbaRules":[{"priority":"1001","database":"db"},{"user":"u","address":"a"}]})",
       {"hba_rules[0].priority: Value must be in the range of 0 to 1000", "hba_rules[0].user: Field is required",
        "hba_rules[0].address: Field is required", "hba_rules[1].database: Field is required"}},
      {"revision 0", "ListHBARulesAtRevisionRequest", R"({"clusterId":"c1","revision":"0"})",
       {"revision: Value must be greater than 0"}},
      {"a window without a policy", "RestoreClusterRequest", R"({"maintenanceWindow":{}})",
       {"maintenance_window.policy: One of the options must be selected"}, {"maintenance_window"}},
  });
}

// The owner's password, and the secrets of each kind of data source, directly
// and through the messages that carry them.
TEST(GreenplumSchemas, SecretsAreMaskedInLogs) {
  // HideSensitive changes the message in place, so code that still needs the secret must pass it a
  // copy. Here it reports true for a message holding a password, and the user name next to it
  // stays readable.
  gpm::CreateClusterRequest create;
  create.set_user_name("owner");
  create.set_user_password("password-1");
  EXPECT_TRUE(pkg::logutil::HideSensitive(&create));
  EXPECT_EQ(create.user_password(), "*** hidden ***");
  EXPECT_EQ(create.user_name(), "owner");
  gpm::UpdateClusterRequest update;
  update.set_user_password("password-2");
  update.mutable_update_mask()->add_paths("description");  // the mask does not matter
  pkg::logutil::HideSensitive(&update);
  EXPECT_EQ(update.user_password(), "*** hidden ***");
  // An unset password stays empty instead of becoming the hidden text, so a log still shows that
  // none was given.
  gpm::UpdateClusterRequest no_password;
  pkg::logutil::HideSensitive(&no_password);
  EXPECT_EQ(no_password.user_password(), "");

  // Six sources in one list, checked below by index: 0 is S3, 1 is JDBC, 2 is HDFS with Kerberos,
  // 3 is Hive with Kerberos, 4 is HDFS without it and 5 has no kind at all. Together they show
  // that masking reaches into repeated fields, oneof members and nested messages.
  gpm::ListPXFDatasourcesResponse listed;
  auto* s3 = listed.add_datasources()->mutable_s3();
  s3->set_access_key("access-1");
  s3->set_secret_key("secret-1");
  listed.add_datasources()->mutable_jdbc()->set_password("password-3");
  auto* hdfs = listed.add_datasources()->mutable_hdfs();
  hdfs->mutable_kerberos()->set_keytab_base64("a2V5dGFi");
  hdfs->mutable_kerberos()->set_primary("primary-1");
  listed.add_datasources()->mutable_hive()->mutable_kerberos()->set_keytab_base64("a2V5dGFi");
  listed.add_datasources()->mutable_hdfs();  // no Kerberos settings
  listed.add_datasources()->set_name("no-kind");
  pkg::logutil::HideSensitive(&listed);
  EXPECT_EQ(listed.datasources(0).s3().secret_key(), "*** hidden ***");
  // The S3 access key is an identifier and is left readable; only its secret key is hidden. The
  // Kerberos primary is treated the same way beside its keytab.
  EXPECT_EQ(listed.datasources(0).s3().access_key(), "access-1");
  EXPECT_EQ(listed.datasources(1).jdbc().password(), "*** hidden ***");
  EXPECT_EQ(listed.datasources(2).hdfs().kerberos().keytab_base64(), "*** hidden ***");
  EXPECT_EQ(listed.datasources(2).hdfs().kerberos().primary(), "primary-1");
  EXPECT_EQ(listed.datasources(3).hive().kerberos().keytab_base64(), "*** hidden ***");
  // Masking must not create what it looks for: the HDFS source that had no Kerberos settings still
  // has none.
  EXPECT_FALSE(listed.datasources(4).hdfs().has_kerberos());
  EXPECT_EQ(listed.datasources(5).name(), "no-kind");

  // The same secret, reached this time through a single nested message of a request.
  gpm::UpdatePXFDatasourceRequest update_source;
  update_source.mutable_datasource()->mutable_s3()->set_secret_key("secret-2");
  pkg::logutil::HideSensitive(&update_source);
  EXPECT_EQ(update_source.datasource().s3().secret_key(), "*** hidden ***");

  // A listed operation's packed data source.
  gpm::PXFDatasource jdbc;
  jdbc.mutable_jdbc()->set_password("password-4");
  gpm::ListClusterOperationsResponse operations;
  // The response is a protobuf Any, which holds the source as serialized bytes with a type name.
  // To hide the password, masking has to open those bytes and write the changed message back,
  // which is what unpacking it again below confirms.
  ASSERT_TRUE(operations.add_operations()->mutable_response()->PackFrom(jdbc));
  pkg::logutil::HideSensitive(&operations);
  EXPECT_EQ(Unpacked<gpm::PXFDatasource>(operations.operations(0).response()).jdbc().password(), "*** hidden ***");
}

using GreenplumClientsTest = oru::testing::CloudClientsTest;

// The steps depend on each other: the cluster made first is listed, stopped, started and expanded,
// its operations are counted, its name is resolved, and only then is it deleted.
TEST_F(GreenplumClientsTest, ClusterLifecycle) {
  // Checked at compile time, because the SDK selects the service by this id.
  static_assert(gpm::ClusterServiceClient::kServiceId == std::string_view("managed-greenplum"));
  auto clusters = sdk_->ServiceClient<gpm::ClusterServiceClient>();

  gpm::CreateClusterRequest create;
  create.set_folder_id("folder-1");
  create.set_name("warehouse-1");
  create.set_environment(gpm::Cluster::PRESTABLE);
  create.set_user_name("owner");
  create.set_user_password("password-1");
  create.set_segment_host_count(4);
  auto created = clusters.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << fendral::errors::TextOf(created.error());
  // The response is read straight from the returned operation with no waiting, so the test relies
  // on the test cloud answering with an operation that already has its result. The id taken here
  // is used by each later step.
  const std::string id = Unpacked<gpm::Cluster>(created->response()).id();
  ASSERT_FALSE(id.empty());

  gpm::ListClustersRequest list;
  list.set_folder_id("folder-1");
  auto listed = clusters.ClusterIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(listed.ok());
  // Asserted before indexing, as an empty list would make the next lines read out of range.
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].segment_host_count(), 4);
  EXPECT_EQ((*listed)[0].user_name(), "owner");

  gpm::StopClusterRequest stop;
  stop.set_cluster_id(id);
  auto stopped = clusters.Stop(ctx_, stop);
  ASSERT_TRUE(stopped.ok());
  EXPECT_EQ(Unpacked<gpm::Cluster>(stopped->response()).status(), gpm::Cluster::STOPPED);
  gpm::StartClusterRequest start;
  start.set_cluster_id(id);
  auto started = clusters.Start(ctx_, start);
  ASSERT_TRUE(started.ok());
  EXPECT_EQ(Unpacked<gpm::Cluster>(started->response()).status(), gpm::Cluster::RUNNING);
  // Answered by the operation option: the metadata of another name.
  gpm::ExpandRequest expand;
  expand.set_cluster_id(id);
  expand.set_segment_host_count(2);
  auto expanded = clusters.Expand(ctx_, expand);
  ASSERT_TRUE(expanded.ok()) << fendral::errors::TextOf(expanded.error());
  // The metadata is unpacked as AddClusterHostsMetadata, the type that the method's options
  // declare, and must name the expanded cluster.
  EXPECT_EQ(Unpacked<gpm::AddClusterHostsMetadata>(expanded->metadata()).cluster_id(), id);
  EXPECT_EQ(Unpacked<gpm::Cluster>(expanded->response()).id(), id);

  gpm::ListClusterOperationsRequest ops;
  ops.set_cluster_id(id);
  auto made = clusters.ClusterOperationsIterator(ctx_, ops).TakeAll();
  ASSERT_TRUE(made.ok());
  // One operation for each change so far: create, stop, start and expand. The deletion comes later
  // and is not counted; another changing call added above this point raises the number.
  EXPECT_EQ(made->size(), 4u);

  // Resolves the name within its folder twice, through the SDK's resolver and through the command
  // line's, and expects the same id from both. It has to run while the cluster still exists.
  EXPECT_EQ(oru::testing::ResolvedIds(*sdk_, sdk::sdkresolvers::GreenplumClusterResolver, "warehouse-1", "folder-1",
                                      cli::resolver::GreenplumClusterArgResolver, id),
            std::make_pair(id, id));

  gpm::DeleteClusterRequest remove;
  remove.set_cluster_id(id);
  ASSERT_TRUE(clusters.Delete(ctx_, remove).ok());
  // The earlier list request is used again unchanged, with a new iterator, so the empty result
  // comes from the deletion and not from a different filter.
  auto none = clusters.ClusterIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
}

// BackupService and ResourcePresetService have no method that creates anything, so the objects are
// placed in the test cloud directly, under the full name of the service that should return them.
TEST_F(GreenplumClientsTest, BackupsAndPresets) {
  auto backup = std::make_unique<gpm::Backup>();
  backup->set_id("backup-1");
  backup->set_folder_id("folder-1");
  backup->set_method(gpm::Backup::INCREMENTAL);
  // Ownership passes to the test cloud here, and the local pointer must not be used afterwards.
  cloud_->Put(std::string(kPackage) + ".BackupService", std::move(backup));
  auto backups = sdk_->ServiceClient<gpm::BackupServiceClient>();
  gpm::ListBackupsRequest list;
  list.set_folder_id("folder-1");
  auto listed = backups.BackupIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 1u);
  // The method is a value that only the stored backup can have supplied, so it shows that the
  // object itself came back and not merely an entry with an id.
  EXPECT_EQ((*listed)[0].method(), gpm::Backup::INCREMENTAL);
  gpm::DeleteBackupRequest remove;
  remove.set_backup_id("backup-1");
  auto deleted = backups.Delete(ctx_, remove);
  ASSERT_TRUE(deleted.ok()) << fendral::errors::TextOf(deleted.error());
  EXPECT_EQ(Unpacked<gpm::DeleteBackupMetadata>(deleted->metadata()).backup_id(), "backup-1");

  auto preset = std::make_unique<gpm::ResourcePreset>();
  preset->set_id("preset-1");
  preset->set_type(gpm::ResourcePreset::SEGMENT);
  preset->set_cores(8);
  cloud_->Put(std::string(kPackage) + ".ResourcePresetService", std::move(preset));
  auto presets = sdk_->ServiceClient<gpm::ResourcePresetServiceClient>();
  gpm::GetResourcePresetRequest get;
  get.set_resource_preset_id("preset-1");
  get.set_type(gpm::ResourcePreset::SEGMENT);
  auto got = presets.Get(ctx_, get);
  ASSERT_TRUE(got.ok()) << fendral::errors::TextOf(got.error());
  EXPECT_EQ(got->cores(), 8);
}

// The data-source and rule listings make one call whatever is taken, and
// leave their requests as they were.
TEST_F(GreenplumClientsTest, SingleCallListings) {
  const std::string sources = "/zarvok.cloud.mdb.greenplum.v1.PXFDatasourceService/List";
  // The handler returns the same two sources whenever it is called, so a second call would show up
  // as repeated names as well as in the call count.
  cloud_->SetHandler(sources, [](const tests::testcloud::RecordedCall&, tests::testcloud::Reply& reply) {
    gpm::ListPXFDatasourcesResponse page;
    page.add_datasources()->set_name("src-1");
    page.add_datasources()->set_name("src-2");
    reply.Add()->CopyFrom(page);
    return grpc::Status::OK;
  });
  gpm::ListPXFDatasourcesRequest list_sources;
  list_sources.set_cluster_id("c1");
  // The client is a temporary that is gone after this statement, so the iterator has to keep what
  // it needs to make its call later.
  auto source_iterator =
      sdk_->ServiceClient<gpm::PXFDatasourceServiceClient>().PXFDatasourceIterator(ctx_, list_sources);
  auto first = source_iterator.Take(1);
  ASSERT_TRUE(first.ok());
  ASSERT_EQ(first->size(), 1u);
  // The single reply held two sources and Take(1) used one, so the iterator must hand out the
  // other from what it kept, without asking the server again.
  auto rest = source_iterator.TakeAll();
  ASSERT_TRUE(rest.ok());
  ASSERT_EQ(rest->size(), 1u);
  EXPECT_EQ((*rest)[0].name(), "src-2");
  EXPECT_EQ(cloud_->Calls(sources).size(), 1u);

  const std::string rules = "/zarvok.cloud.mdb.greenplum.v1.HBARuleService/List";
  cloud_->SetHandler(rules, [](const tests::testcloud::RecordedCall&, tests::testcloud::Reply& reply) {
    gpm::ListHBARulesResponse page;
    // Priorities 1 to 5 make each rule's position visible in its value.
    for (int priority = 1; priority <= 5; ++priority) page.add_hba_rules()->set_priority(priority);
    reply.Add()->CopyFrom(page);
    return grpc::Status::OK;
  });
  gpm::ListHBARulesRequest list_rules;
  list_rules.set_cluster_id("c1");
  auto rule_iterator = sdk_->ServiceClient<gpm::HBARuleServiceClient>().HBARuleIterator(ctx_, list_rules);
  auto two = rule_iterator.Take(2);
  ASSERT_TRUE(two.ok());
  EXPECT_EQ(two->size(), 2u);
  // Two of the five rules were taken, so three remain, with priorities 3, 4 and 5; the last one,
  // at index 2, must be 5.
  auto three = rule_iterator.TakeAll();
  ASSERT_TRUE(three.ok());
  ASSERT_EQ(three->size(), 3u);
  EXPECT_EQ((*three)[2].priority(), 5);
  // A finished iterator answers with success and an empty list, and the call count below shows
  // that it does not start over with another request.
  auto after = rule_iterator.TakeAll();
  ASSERT_TRUE(after.ok());
  EXPECT_TRUE(after->empty());
  EXPECT_EQ(cloud_->Calls(rules).size(), 1u);
  EXPECT_EQ(rule_iterator.request().cluster_id(), "c1");
}

TEST_F(GreenplumClientsTest, LogStreamToItsEnd) {
  const std::string method = "/zarvok.cloud.mdb.greenplum.v1.ClusterService/StreamLogs";
  // Both records are stored for cluster c1 before the stream is opened, so the order they are
  // received in can be compared with the order they were added.
  for (const char* text : {"checkpoint", "vacuum"}) {
    cloud_->Logs().Append(tests::testcloud::kGreenplumStreamLogs, "c1", {.columns = {{"event_message", text}}});
  }
  gpm::StreamClusterLogsRequest request;
  request.set_cluster_id("c1");
  request.set_service_type(gpm::StreamClusterLogsRequest::GREENPLUM_POOLER);
  auto stream = sdk_->ServiceClient<gpm::ClusterServiceClient>().StreamLogs(ctx_, request);
  ASSERT_TRUE(stream.ok()) << fendral::errors::TextOf(stream.error());
  std::vector<std::string> texts;
  // Recv stops being ok both at the end of the stream and on a failure, and the loop treats the
  // two alike. The comparison of the texts afterwards is what catches a stream that broke off
  // early.
  for (auto record = (*stream)->Recv(); record.ok(); record = (*stream)->Recv()) {
    texts.push_back(record->record().message().at("event_message"));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"checkpoint", "vacuum"}));
  // Looks at the request as the test cloud recorded it under the method's full path, which shows
  // that the chosen service type really went over the wire.
  EXPECT_EQ(oru::testing::SentRequest<gpm::StreamClusterLogsRequest>(*cloud_, method).service_type(),
            gpm::StreamClusterLogsRequest::GREENPLUM_POOLER);
}

}  // namespace
