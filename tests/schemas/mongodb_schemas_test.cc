// The managed MongoDB schemas: every file, message, enumeration and service
// found by name on first use; the numbers, oneofs and JSON names where a slip
// is likely; the cluster methods' options; the rules; the masks of the KMIP
// client certificate and of user passwords, also inside an operation.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/json_util.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cli/pkg/encoder/encoder.h"
#include "pkg/logutil/hide_message.h"
#include "pkg/protoregistry/registry.h"
#include "tests/support/method_options.h"
#include "tests/support/rule_cases.h"
#include "tests/support/schema_files.h"
#include "zarvok/cloud/api/operation.pb.h"
#include "zarvok/cloud/api/tools/options.pb.h"
#include "zarvok/cloud/operation/operation.pb.h"

namespace {

namespace pb = google::protobuf;
namespace reg = pkg::protoregistry;
using oru::testing::Violated;

// The package ends in its dot and the directory in its slash, so a name can be appended to either
// directly.
constexpr char kPackage[] = "zarvok.cloud.mdb.mongodb.v1.";
constexpr char kDir[] = "zarvok/cloud/mdb/mongodb/v1/";
// The text the masker puts in place of a secret. The last test spells it out again inside a
// regular expression, so the two have to change together.
const std::string kHidden = "*** hidden ***";

// The server versions in file order, and in the order of the version oneofs.
const std::vector<std::string> kVersions = {"3_6",           "4_0", "4_2",           "4_4", "4_4_enterprise",
                                            "5_0",           "5_0_enterprise", "6_0", "6_0_enterprise"};
// Here the enterprise versions follow all the plain ones, while kVersions keeps each beside its
// plain version. Both lists have to hold the same nine entries: this one is compared with the
// oneof fields by position, the other drives the files and messages.
const std::vector<std::string> kOneofOrder = {"3_6", "4_0", "4_2", "4_4", "5_0", "6_0",
                                              "4_4_enterprise", "5_0_enterprise", "6_0_enterprise"};

// The result has the order of kVersions, and Family pairs the two lists by index.
std::vector<std::string> SettingsFiles() {
  std::vector<std::string> files;
  for (const auto& k : kVersions) files.push_back(std::string(kDir) + "config/mongodb" + k + ".proto");
  return files;
}

// A settings file's row: what the version has decides its names. The walk
// lists a message's nested messages, then theirs; enumerations likewise.
oru::testing::SchemaFileRow SettingsRow(const std::string& path, const std::string& k) {
  const bool enterprise = k.ends_with("_enterprise");
  // Written by exclusion, so a version added to kVersions counts as 4.2 or later unless it is
  // named here. For "4_4_enterprise" both flags are true, for "3_6" both are false.
  const bool from_4_2 = k != "3_6" && k != "4_0";
  const std::string mongod = "MongodConfig" + k, cfg = "MongoCfgConfig" + k, mongos = "MongosConfig" + k;
  // The six top-level messages come first and the nested ones are appended level by level. The
  // names add up to 19 for 3_6 and 4_0, 23 for the plain versions from 4.2 on, and 26 for an
  // enterprise version.
  std::vector<std::string> m = {mongod, cfg, mongos, "MongodConfigSet" + k, "MongoCfgConfigSet" + k,
                                "MongosConfigSet" + k};
  auto add = [&](const std::string& parent, const std::vector<std::string>& children) {
    for (const auto& c : children) m.push_back(parent + "." + c);
  };
  // The order of these pushes is the order of declaration: the two enterprise groups stand before
  // SetParameter, so moving a line would change the expected list.
  std::vector<std::string> groups = {"Storage", "OperationProfiling", "Network"};
  if (enterprise) groups.insert(groups.end(), {"Security", "AuditLog"});
  if (from_4_2) groups.push_back("SetParameter");
  add(mongod, groups);
  add(mongod + ".Storage", {"WiredTiger", "Journal"});
  // Both branches spell out the vector type because two bare brace lists have no common type for
  // the conditional. IndexConfig is there only from 4.2 on.
  add(mongod + ".Storage.WiredTiger", from_4_2 ? std::vector<std::string>{"EngineConfig", "CollectionConfig",
                                                                           "IndexConfig"}
                                               : std::vector<std::string>{"EngineConfig", "CollectionConfig"});
  if (from_4_2) add(mongod + ".Network", {"Compression"});
  if (enterprise) add(mongod + ".Security", {"KMIP"});
  add(cfg, {"Storage", "OperationProfiling", "Network"});
  add(cfg + ".Storage", {"WiredTiger"});
  add(cfg + ".Storage.WiredTiger", {"EngineConfig"});
  add(mongos, {"Network"});
  if (from_4_2) add(mongos + ".Network", {"Compression"});

  // Two enumerations are declared for each version inside mongod and one inside the config
  // server's settings. The two network compressors exist only from 4.2 on, so the list has 3 or 5
  // entries, and each compressor keeps its place in the walk.
  std::vector<std::string> e = {mongod + ".Storage.WiredTiger.CollectionConfig.Compressor",
                                mongod + ".OperationProfiling.Mode"};
  if (from_4_2) e.push_back(mongod + ".Network.Compression.Compressor");
  e.push_back(cfg + ".OperationProfiling.Mode");
  if (from_4_2) e.push_back(mongos + ".Network.Compression.Compressor");

  std::vector<std::string> imports = {"google/protobuf/wrappers.proto", "zarvok/cloud/validation.proto"};
  if (enterprise) imports.push_back("oru/options.proto");  // for the certificate's mask
  return {path, "zarvok.cloud.mdb.mongodb.v1.config", imports, m, e, {}};
}

// The family's files with every name they declare, in protobuf's order (see
// tests/support/schema_files.h).
oru::testing::SchemaFamily Family() {
  // The totals are written by hand and not derived from the lists below, so a name left out of a
  // list does not quietly lower them. Messages: 208 in the settings files, 55 in cluster.proto,
  // 111 in cluster_service.proto and 39 in the rest make 413.
  oru::testing::SchemaFamily family{.go_package = "mongodb",
                                    .messages = 413,
                                    .enums = 54,
                                    .services = 5,
                                    .unary_methods = 42,
                                    .streaming_methods = 1};
  const std::string api = "zarvok.cloud.mdb.mongodb.v1";
  const std::string d = kDir;
  const std::vector<std::string> settings = SettingsFiles();
  // The first list is taken by value, so a shared list such as service_imports can be extended for
  // one file without changing it for the next.
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<std::string> roles = {"Mongod", "MongoCfg", "Mongos", "MongoInfra"};
  // Appends 9 versions times 4 roles, 36 names, with the roles running fastest:
  // "Mongodb3_6.Mongod", "Mongodb3_6.MongoCfg" and so on.
  auto with_roles = [&](std::vector<std::string> names, const std::string& prefix) {
    for (const auto& k : kVersions)
      for (const auto& r : roles) names.push_back(prefix + k + "." + r);
    return names;
  };

  std::vector<std::string> cluster = {"Cluster", "Monitoring", "ClusterConfig"};
  for (const auto& k : kVersions) cluster.push_back("Mongodb" + k);
  // Cluster.LabelsEntry is the message protobuf makes for a map field, so it counts as a declared
  // name. It stands before the role messages because Cluster is declared before the version
  // messages that hold them.
  cluster = join(cluster, {"Shard", "Host", "Service", "Resources", "Access", "PerformanceDiagnosticsConfig",
                           "Cluster.LabelsEntry"});
  cluster = with_roles(cluster, "Mongodb");

  std::vector<std::string> service = {
      "GetClusterRequest", "ListClustersRequest", "ListClustersResponse", "CreateClusterRequest",
      "CreateClusterMetadata", "UpdateClusterRequest", "UpdateClusterMetadata", "DeleteClusterRequest",
      "DeleteClusterMetadata", "StartClusterRequest", "StartClusterMetadata", "StopClusterRequest",
      "StopClusterMetadata", "MoveClusterRequest", "MoveClusterMetadata", "BackupClusterRequest",
      "BackupClusterMetadata", "RestoreClusterRequest", "RestoreClusterMetadata", "RescheduleMaintenanceRequest",
      "RescheduleMaintenanceMetadata", "LogRecord", "ListClusterLogsRequest", "ListClusterLogsResponse",
      "StreamLogRecord", "StreamClusterLogsRequest", "ListClusterOperationsRequest",
      "ListClusterOperationsResponse", "ListClusterBackupsRequest", "ListClusterBackupsResponse",
      "ListClusterHostsRequest", "ListClusterHostsResponse", "AddClusterHostsRequest", "AddClusterHostsMetadata",
      "DeleteClusterHostsRequest", "DeleteClusterHostsMetadata", "UpdateClusterHostsRequest",
      "UpdateClusterHostsMetadata", "UpdateHostSpec", "EnableClusterShardingRequest",
      "EnableClusterShardingMetadata", "GetClusterShardRequest", "ListClusterShardsRequest",
      "ListClusterShardsResponse", "AddClusterShardRequest", "AddClusterShardMetadata",
      "DeleteClusterShardRequest", "DeleteClusterShardMetadata", "ResetupHostsRequest", "ResetupHostsMetadata",
      "RestartHostsRequest", "RestartHostsMetadata", "StepdownHostsRequest", "StepdownHostsMetadata", "HostSpec"};
  // The version specs follow HostSpec and precede ConfigSpec, so they go in between the long list
  // and the join. The nested names come after all the top-level ones.
  for (const auto& k : kVersions) service.push_back("MongodbSpec" + k);
  service = join(service, {"ConfigSpec", "CreateClusterRequest.LabelsEntry", "UpdateClusterRequest.LabelsEntry",
                           "RestoreClusterRequest.LabelsEntry", "RestoreClusterRequest.RecoveryTargetSpec",
                           "LogRecord.MessageEntry", "UpdateHostSpec.TagsEntry", "EnableClusterShardingRequest.MongoCfg",
                           "EnableClusterShardingRequest.Mongos", "EnableClusterShardingRequest.MongoInfra",
                           "HostSpec.TagsEntry"});
  service = with_roles(service, "MongodbSpec");

  const std::vector<std::string> service_imports = {"google/api/annotations.proto",
                                                    "zarvok/cloud/api/operation.proto",
                                                    "zarvok/cloud/operation/operation.proto",
                                                    "zarvok/cloud/validation.proto"};
  family.files = {
      {d + "backup.proto", api, {"google/protobuf/timestamp.proto"}, {"Backup"}, {"Backup.BackupType"}, {}},
      {d + "backup_service.proto", api, join(service_imports, {d + "backup.proto"}),
       {"GetBackupRequest", "ListBackupsRequest", "ListBackupsResponse", "DeleteBackupRequest",
        "DeleteBackupMetadata"},
       {},
       {"BackupService"}},
      {d + "cluster.proto", api,
       join(join({"google/protobuf/timestamp.proto", "google/protobuf/wrappers.proto", "google/type/timeofday.proto",
                  "zarvok/cloud/api/tools/options.proto"},
                 settings),
            {d + "maintenance.proto"}),
       cluster,
       {"Cluster.Environment", "Cluster.Health", "Cluster.Status", "Host.Type", "Host.Role", "Host.Health",
        "Service.Type", "Service.Health"},
       {}},
      {d + "cluster_service.proto", api,
       join(join({"google/api/annotations.proto", "google/protobuf/field_mask.proto",
                  "google/protobuf/timestamp.proto", "google/protobuf/wrappers.proto", "google/type/timeofday.proto",
                  "zarvok/cloud/api/operation.proto", "zarvok/cloud/api/tools/options.proto",
                  "zarvok/cloud/operation/operation.proto", "zarvok/cloud/validation.proto", d + "backup.proto",
                  d + "cluster.proto", d + "database.proto", d + "user.proto"},
                 settings),
            {d + "maintenance.proto"}),
       service,
       {"RescheduleMaintenanceRequest.RescheduleType", "ListClusterLogsRequest.ServiceType",
        "StreamClusterLogsRequest.ServiceType"},
       {"ClusterService"}},
      {d + "database.proto", api, {"zarvok/cloud/validation.proto"}, {"Database", "DatabaseSpec"}, {}, {}},
      {d + "database_service.proto", api, join(service_imports, {d + "database.proto"}),
       {"GetDatabaseRequest", "ListDatabasesRequest", "ListDatabasesResponse", "CreateDatabaseRequest",
        "CreateDatabaseMetadata", "DeleteDatabaseRequest", "DeleteDatabaseMetadata"},
       {},
       {"DatabaseService"}},
      {d + "maintenance.proto", api, {"google/protobuf/timestamp.proto", "zarvok/cloud/validation.proto"},
       {"MaintenanceWindow", "AnytimeMaintenanceWindow", "WeeklyMaintenanceWindow", "MaintenanceOperation"},
       {"WeeklyMaintenanceWindow.WeekDay"},
       {}},
      {d + "resource_preset.proto", api, {}, {"ResourcePreset"}, {}, {}},
      {d + "resource_preset_service.proto", api,
       {"google/api/annotations.proto", "zarvok/cloud/validation.proto", d + "resource_preset.proto"},
       {"GetResourcePresetRequest", "ListResourcePresetsRequest", "ListResourcePresetsResponse"},
       {},
       {"ResourcePresetService"}},
      // The two user files import the project's mask option besides the schema's own.
      {d + "user.proto", api, {"zarvok/cloud/validation.proto", "oru/options.proto"},
       {"User", "Permission", "UserSpec"}, {}, {}},
      {d + "user_service.proto", api,
       {"google/api/annotations.proto", "google/protobuf/field_mask.proto", "zarvok/cloud/validation.proto",
        "zarvok/cloud/operation/operation.proto", d + "user.proto", "zarvok/cloud/api/operation.proto",
        "oru/options.proto"},
       {"GetUserRequest", "ListUsersRequest", "ListUsersResponse", "CreateUserRequest", "CreateUserMetadata",
        "UpdateUserRequest", "UpdateUserMetadata", "DeleteUserRequest", "DeleteUserMetadata",
        "GrantUserPermissionRequest", "GrantUserPermissionMetadata", "RevokeUserPermissionRequest",
        "RevokeUserPermissionMetadata"},
       {},
       {"UserService"}},
  };
  // Row i takes its path from settings[i] and its names from kVersions[i]. This holds only while
  // SettingsFiles walks kVersions in order.
  for (size_t i = 0; i < kVersions.size(); ++i) family.files.push_back(SettingsRow(settings[i], kVersions[i]));
  return family;
}

TEST(MongodbSchemasDeathTest, EveryNameRegistersOnFirstLookup) {
  // This style runs the test binary anew for the child process, so the sweep starts without any
  // schema that another test of this process has already looked up.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The sweep has to exit with 0 and print this line. 20 files are the 11 listed in Family plus 9
  // settings files; 472 names are 413 messages, 54 enumerations and 5 services.
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(Family()), ::testing::ExitedWithCode(0),
              "files: 20, names: 472, wrong: 0");
}

const pb::Descriptor* Message(const std::string& name) {
  const pb::Descriptor* d = reg::FindMessageTypeByName(kPackage + name);
  // A missing type is reported here but null is still returned, since the fatal form cannot be
  // used in a function with a result. A caller has to test the pointer or accept a crash.
  EXPECT_NE(d, nullptr) << name;
  return d;
}

std::vector<std::string> NestedNames(const std::string& name) {
  std::vector<std::string> out;
  const pb::Descriptor* d = Message(name);
  // The pointer is tested in the loop condition, so an unknown message gives an empty list after
  // the failure that Message reports.
  for (int i = 0; d && i < d->nested_type_count(); ++i) out.push_back(d->nested_type(i)->name());
  return out;
}

// The numbers are compared in the order the fields are declared, not sorted. This catches a swap
// of two fields as well as a wrong number, and it keeps gaps visible, such as the missing 2 in
// Access.
TEST(MongodbSchemas, NumbersAndNestingInDeclarationOrder) {
  struct Case {
    std::string message;
    std::vector<int> numbers;
  };
  // ClusterConfig shows why the table is needed. Its version options are the nine numbers 2, 4, 7,
  // 8, 10, 14, 11, 12, 15 in oneof order, so 3_6 is 2, 6_0 is 14 and 4_4_enterprise is 11: neither
  // the version nor the position gives the number.
  const std::vector<Case> cases = {
      {"ClusterConfig", {1, 5, 2, 4, 7, 8, 10, 14, 11, 12, 15, 3, 9, 13, 6}},
      {"ConfigSpec", {1, 5, 2, 4, 7, 8, 10, 14, 11, 12, 15, 3, 9, 13, 6}},
      {"Access", {1, 3}},
      {"ListResourcePresetsRequest", {2, 3}},
      {"RescheduleMaintenanceMetadata", {1, 4}},
      {"ListClusterLogsRequest", {1, 2, 3, 4, 5, 6, 7}},
      {"HostSpec", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"UpdateHostSpec", {1, 2, 3, 4, 5, 6, 7}},
      {"EnableClusterShardingRequest", {1, 2, 3, 4, 5}},
      {"Mongodb6_0_enterprise.MongoInfra", {1, 2, 3}},
      {"MongodbSpec3_6.MongoInfra", {1, 2, 3}},
      {"RestoreClusterRequest", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
  };
  for (const auto& c : cases) {
    const pb::Descriptor* d = Message(c.message);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(oru::testing::FieldNumbers(d), c.numbers) << c.message;
  }
  // The version messages are near copies of each other, so the likely slip is one that points to a
  // neighbour's settings. For 5_0 the spec's mongod has to use MongodConfig5_0 and not, say,
  // MongodConfig4_4.
  for (const auto& k : kVersions) {
    const std::vector<std::string> roles = {"Mongod", "MongoCfg", "Mongos", "MongoInfra"};
    EXPECT_EQ(NestedNames("Mongodb" + k), roles) << k;
    EXPECT_EQ(NestedNames("MongodbSpec" + k), roles) << k;
    // The reply side holds a config set, with user, effective and default settings, while the
    // request side below holds the plain settings. The two checks keep these apart.
    EXPECT_EQ(Message("Mongodb" + k + ".MongoInfra")->FindFieldByName("config_mongocfg")->message_type()->full_name(),
              std::string(kPackage) + "config.MongoCfgConfigSet" + k);
    EXPECT_EQ(Message("MongodbSpec" + k + ".Mongod")->FindFieldByName("config")->message_type()->full_name(),
              std::string(kPackage) + "config.MongodConfig" + k);
  }
  EXPECT_EQ(NestedNames("RestoreClusterRequest"), (std::vector<std::string>{"LabelsEntry", "RecoveryTargetSpec"}));
  EXPECT_EQ(NestedNames("EnableClusterShardingRequest"), (std::vector<std::string>{"MongoCfg", "Mongos", "MongoInfra"}));

  // Read-side health and service enumerations differ in what they declare.
  const pb::EnumDescriptor* service_type = reg::FindEnumTypeByName(std::string(kPackage) + "Service.Type");
  const pb::EnumDescriptor* host_type = reg::FindEnumTypeByName(std::string(kPackage) + "Host.Type");
  ASSERT_NE(service_type, nullptr);
  ASSERT_NE(host_type, nullptr);
  // The number 4 is declared for hosts only. Sharing one list between the two enumerations would
  // make this lookup find a value.
  EXPECT_EQ(service_type->FindValueByNumber(4), nullptr);
  EXPECT_EQ(host_type->FindValueByNumber(4)->name(), "MONGOINFRA");
}

// The version options keep their schema names (reply) or a name of their own
// (request) in JSON; every other field has the standard JSON name.
TEST(MongodbSchemas, VersionOneofsAndJsonNames) {
  // The standard conversion drops underscores and would turn mongodb_6_0 into "mongodb60". The
  // schemas set the names themselves: "mongodb_6_0" in the reply and "mongodbSpec_6_0" in the
  // request.
  for (const auto& [message, oneof, option, json] :
       std::vector<std::tuple<std::string, std::string, std::string, std::string>>{
           {"ClusterConfig", "mongodb", "mongodb_", "mongodb_"},
           {"ConfigSpec", "mongodb_spec", "mongodb_spec_", "mongodbSpec_"}}) {
    const pb::OneofDescriptor* o = Message(message)->FindOneofByName(oneof);
    ASSERT_NE(o, nullptr) << message;
    // The count is fatal because the loop below reads both the oneof and kOneofOrder at each of
    // the nine positions.
    ASSERT_EQ(o->field_count(), 9);
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(o->field(i)->name(), option + kOneofOrder[i]);
      EXPECT_EQ(o->field(i)->json_name(), json + kOneofOrder[i]);
    }
  }

  // Parses JSON into a fresh message and encodes it again. A failed encoding gives an empty
  // string, so the comparison at the call fails too and shows what was expected.
  auto print = [](const std::string& format, const std::string& type, const std::string& json) {
    std::shared_ptr<pb::Message> m(reg::Prototype(kPackage + type)->New());
    EXPECT_TRUE(pb::util::JsonStringToMessage(json, m.get()).ok()) << json;
    auto out = cli::encoder::Encode(format, cli::encoder::Value::Of(cli::encoder::MessagePtr(m)));
    EXPECT_TRUE(out.ok());
    return out.ok() ? *out : "";
  };
  // The input gives access before the retention and the output has them the other way round, so
  // the printed order does not follow the input. The retention of 0 and the empty configMongocfg
  // were set explicitly and must not be dropped.
  const std::string cluster =
      R"({"config":{"mongodb_4_4_enterprise":{"mongoinfra":{"configMongocfg":{}}},
          "access":{"viewLoom":true,"dataTransfer":true},"backupRetainPeriodDays":"0"}})";
  EXPECT_EQ(print("json-rest", "Cluster", cluster), R"({
  "config": {
    "mongodb_4_4_enterprise": {
      "mongoinfra": {
        "configMongocfg": {}
      }
    },
    "backupRetainPeriodDays": "0",
    "access": {
      "viewLoom": true,
      "dataTransfer": true
    }
  }
}
)");
  // Written with schema names, which protobuf's JSON parser accepts beside the JSON names. The
  // version stands last here and first in the output.
  const std::string spec = R"({"mongodb_spec_6_0_enterprise":{"mongoinfra":{"config_mongos":{}}},"version":"6.0"})";
  // The same spec is printed twice. "json-rest" uses the JSON names, with configMongos inside
  // mongodbSpec_6_0_enterprise, and "json" below keeps the schema names, so a mix-up of the two
  // formats shows in either comparison.
  EXPECT_EQ(print("json-rest", "ConfigSpec", spec), R"({
  "version": "6.0",
  "mongodbSpec_6_0_enterprise": {
    "mongoinfra": {
      "configMongos": {}
    }
  }
}
)");
  EXPECT_EQ(print("json", "ConfigSpec", spec), R"({
  "version": "6.0",
  "mongodb_spec_6_0_enterprise": {
    "mongoinfra": {
      "config_mongos": {}
    }
  }
}
)");
}

// Each row gives the method, its HTTP rule, and the metadata and response types of its operation,
// which are empty for a method that returns no operation. A star after the path marks a request
// body; start, stop and backup are POST without one. A type from this package is written without
// its package, one from elsewhere in full.
TEST(MongodbSchemas, ClusterMethodOptions) {
  oru::testing::CheckMethodOptions(
      std::string(kPackage) + "ClusterService",
      {
          {"Get", "GET /managed-mongodb/v1/clusters/{cluster_id}", "", "", false},
          {"List", "GET /managed-mongodb/v1/clusters", "", "", false},
          {"Create", "POST /managed-mongodb/v1/clusters *", "CreateClusterMetadata", "Cluster", false},
          {"Update", "PATCH /managed-mongodb/v1/clusters/{cluster_id} *", "UpdateClusterMetadata", "Cluster", false},
          {"Delete", "DELETE /managed-mongodb/v1/clusters/{cluster_id}", "DeleteClusterMetadata",
           "google.protobuf.Empty", false},
          {"Start", "POST /managed-mongodb/v1/clusters/{cluster_id}:start", "StartClusterMetadata", "Cluster", false},
          {"Stop", "POST /managed-mongodb/v1/clusters/{cluster_id}:stop", "StopClusterMetadata", "Cluster", false},
          {"Move", "POST /managed-mongodb/v1/clusters/{cluster_id}:move *", "MoveClusterMetadata", "Cluster", false},
          {"Backup", "POST /managed-mongodb/v1/clusters/{cluster_id}:backup", "BackupClusterMetadata", "Cluster",
           false},
          {"Restore", "POST /managed-mongodb/v1/clusters:restore *", "RestoreClusterMetadata", "Cluster", false},
          {"RescheduleMaintenance", "POST /managed-mongodb/v1/clusters/{cluster_id}:rescheduleMaintenance *",
           "RescheduleMaintenanceMetadata", "Cluster", false},
          {"ListLogs", "GET /managed-mongodb/v1/clusters/{cluster_id}:logs", "", "", false},
          {"StreamLogs", "GET /managed-mongodb/v1/clusters/{cluster_id}:stream_logs", "", "", true},
          {"ListOperations", "GET /managed-mongodb/v1/clusters/{cluster_id}/operations", "", "", false},
          {"ListBackups", "GET /managed-mongodb/v1/clusters/{cluster_id}/backups", "", "", false},
          {"ListHosts", "GET /managed-mongodb/v1/clusters/{cluster_id}/hosts", "", "", false},
          {"AddHosts", "POST /managed-mongodb/v1/clusters/{cluster_id}/hosts:batchCreate *", "AddClusterHostsMetadata",
           "google.protobuf.Empty", false},
          {"DeleteHosts", "POST /managed-mongodb/v1/clusters/{cluster_id}/hosts:batchDelete *",
           "DeleteClusterHostsMetadata", "google.protobuf.Empty", true},
          {"UpdateHosts", "POST /managed-mongodb/v1/clusters/{cluster_id}/hosts:batchUpdate *",
           "UpdateClusterHostsMetadata", "google.protobuf.Empty", true},
          {"EnableSharding", "POST /managed-mongodb/v1/clusters/{cluster_id}:enableSharding *",
           "EnableClusterShardingMetadata", "google.protobuf.Empty", false},
          {"GetShard", "GET /managed-mongodb/v1/clusters/{cluster_id}/shards/{shard_name}", "", "", false},
          {"ListShards", "GET /managed-mongodb/v1/clusters/{cluster_id}/shards", "", "", false},
          {"AddShard", "POST /managed-mongodb/v1/clusters/{cluster_id}/shards *", "AddClusterShardMetadata", "Shard",
           false},
          {"DeleteShard", "DELETE /managed-mongodb/v1/clusters/{cluster_id}/shards/{shard_name}",
           "DeleteClusterShardMetadata", "google.protobuf.Empty", false},
          {"ResetupHosts", "POST /managed-mongodb/v1/clusters/{cluster_id}:resetupHosts *", "ResetupHostsMetadata",
           "google.protobuf.Empty", false},
          {"RestartHosts", "POST /managed-mongodb/v1/clusters/{cluster_id}:restartHosts *", "RestartHostsMetadata",
           "google.protobuf.Empty", false},
          {"StepdownHosts", "POST /managed-mongodb/v1/clusters/{cluster_id}:stepdownHosts *", "StepdownHostsMetadata",
           "google.protobuf.Empty", false},
      });
  // Every operation option of the five services names registered types.
  for (const char* name : {"BackupService", "ClusterService", "DatabaseService", "ResourcePresetService", "UserService"}) {
    const pb::ServiceDescriptor* s = reg::FindServiceByName(kPackage + std::string(name));
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < s->method_count(); ++i) {
      const pb::MethodDescriptor* m = s->method(i);
      // Get and List methods return their own messages and have no operation types to look up.
      if (m->output_type()->full_name() != "zarvok.cloud.operation.Operation") continue;
      const auto& op = m->options().GetExtension(zarvok::cloud::api::operation);
      for (const std::string& type : {op.metadata(), op.response()}) {
        // The option may hold a short name or a full one, told apart by the dot: "Cluster" gets
        // the package in front, "google.protobuf.Empty" is looked up as it stands. An empty option
        // would become the bare package name and be reported as well.
        EXPECT_NE(reg::FindMessageTypeByName(type.find('.') == std::string::npos ? kPackage + type : type), nullptr)
            << m->full_name() << " " << type;
      }
    }
  }
  const pb::EnumDescriptor* health = reg::FindEnumTypeByName(std::string(kPackage) + "Service.Health");
  ASSERT_NE(health, nullptr);
  // Reading an extension that is not set gives the default, false, so this check fails if the
  // option is lost from the schema instead of passing unnoticed.
  EXPECT_TRUE(health->options().GetExtension(zarvok::cloud::api::tools::enumeration).lint_skip().unspecified_value());
}

// Adds the package, so the cases can use short message names.
std::unique_ptr<pb::Message> FromJson(const std::string& type, const std::string& json) {
  return oru::testing::FromJson(kPackage + type, json);
}

TEST(MongodbSchemas, Rules) {
  struct Case {
    std::string what, message, json;
    std::vector<std::string> want;
    // Empty in most of the cases, which then check the whole message. The cases that set it test
    // that only the named fields are looked at.
    std::vector<std::string> mask = {};
  };
  const std::string connections = "Value must be in the range of 10 to 16384";
  // Shared by several cases: 5 connections lie below the lower bound of 10, so the setting is
  // reported wherever the rules reach it. A case that expects nothing from this text thus proves
  // that its mask stopped the walk.
  const std::string bad_4_4 = R"({"mongodb_4_4":{"mongod":{"config":{"userConfig":{"net":{"maxIncomingConnections":"5"}}}}}})";
  // The pattern has to fit the whole value: "mongo 1" fails for its space and "rs.1" for its dot.
  // An empty value passes, since the star allows zero characters, so a required name needs a rule
  // of its own.
  const std::string name_pattern = "Field does not match the pattern /[a-zA-Z0-9_-]*/";
  // The expected texts are in order, so the order of the checks is tested too. In the labels case
  // the keys are visited sorted: "" breaks the key pattern and is reported without brackets, then
  // "Env" at labels[Env], then the value "Prod" at the map, while the empty value of "ok" passes.
  // The long values sit just past their limits: 257 characters against 256, 254 against 253, and a
  // shard name of 65 that breaks the length of 63 and, by its dot, the pattern.
  const std::vector<Case> cases = {
      {"a setting inside a cluster, below the version option", "Cluster", R"({"config":)" + bad_4_4 + "}",
       {"config.mongodb_4_4.mongod.config.user_config.net.max_incoming_connections: " + connections}},
      {"a cluster's window and planned maintenance", "Cluster",
       R"({"maintenanceWindow":{},"plannedOperation":{"info":")" + std::string(257, 'i') + R"("}})",
       {"maintenance_window.policy: One of the options must be selected",
        "planned_operation.info: Length must be less than or equal to 256"}},
      {"no version chosen: the oneof is optional", "ClusterConfig", R"({"version":"4.4"})", {}},
      {"a mask naming no option stops the oneof", "ClusterConfig", bad_4_4, {}, {"version"}},
      {"a mask naming another option", "ClusterConfig", bad_4_4, {}, {"mongodb_5_0"}},
      {"each listed cluster at its index", "ListClustersResponse",
       R"({"clusters":[{},{"config":)" + bad_4_4 + "}]}",
       {"clusters[1].config.mongodb_4_4.mongod.config.user_config.net.max_incoming_connections: " + connections}},
      {"retention first, then the version's settings", "UpdateClusterRequest",
       R"({"clusterId":"c1","configSpec":{"backupRetainPeriodDays":"40",
           "mongodb_spec_4_4":{"mongod":{"config":{"net":{"maxIncomingConnections":"5"}}}}}})",
       {"config_spec.backup_retain_period_days: Value must be in the range of 7 to 35",
        "config_spec.mongodb_spec_4_4.mongod.config.net.max_incoming_connections: " + connections}},
      {"a spec mask naming the retention only", "ConfigSpec",
       R"({"backupRetainPeriodDays":"6","mongodb_spec_4_4":{"mongos":{"config":{"net":{"maxIncomingConnections":"5"}}}}})",
       {"backup_retain_period_days: Value must be in the range of 7 to 35"},
       {"backup_retain_period_days"}},
      {"an empty create request", "CreateClusterRequest", "{}",
       {"folder_id: Field is required", "name: Field is required", "environment: Field is required",
        "config_spec: Field is required", "database_specs: Number of elements must be greater than 0",
        "user_specs: Number of elements must be greater than 0",
        "host_specs: Number of elements must be greater than 0", "network_id: Field is required"}},
      {"the specs of a create request", "CreateClusterRequest",
       R"({"folderId":"f1","name":"mongo 1","environment":3,"configSpec":{},"databaseSpecs":[{"name":"db.1"}],
           "userSpecs":[{"name":"user-1","password":"short"}],"hostSpecs":[{},{"shardName":"rs.1"}],"networkId":"n1"})",
       {"name: " + name_pattern, "environment: Invalid enum value",
        "database_specs[0].name: Field does not match the pattern /[a-zA-Z0-9_-]{1,63}/",
        "user_specs[0].name: Field does not match the pattern /[a-zA-Z0-9_]*/",
        "user_specs[0].password: Length must be in the range of 8 to 128", "host_specs[1].shard_name: " + name_pattern}},
      {"labels: key rules at the key, value rules at the map", "UpdateClusterRequest",
       R"({"clusterId":"c1","labels":{"Env":"prod","env":"Prod","":"x","ok":""}})",
       {"labels: Field does not match the pattern /[a-z][-_0-9a-z]*/",
        "labels[Env]: Field does not match the pattern /[a-z][-_0-9a-z]*/",
        "labels: Field does not match the pattern /[-_0-9a-z]*/"}},
      {"restore: a negative environment and the recovery moment", "RestoreClusterRequest",
       R"({"backupId":"b1","name":"c1","environment":-1,"configSpec":{},"hostSpecs":[{}],"networkId":"n1",
           "recoveryTargetSpec":{}})",
       {"environment: Invalid enum value", "recovery_target_spec.timestamp: Value must be greater than 0"}},
      {"sharding roles need resources", "EnableClusterShardingRequest", R"({"mongocfg":{},"mongos":{"resources":{}},"mongoinfra":{}})",
       {"cluster_id: Field is required", "mongocfg.resources: Field is required",
        "host_specs: Number of elements must be greater than 0", "mongoinfra.resources: Field is required"}},
      {"a shard name", "AddClusterShardRequest",
       R"({"clusterId":"c1","shardName":")" + std::string(64, 's') + R"(.","hostSpecs":[{}]})",
       {"shard_name: Length must be less than or equal to 63", "shard_name: " + name_pattern}},
      {"host names by index", "StepdownHostsRequest",
       R"({"clusterId":"c1","hostNames":["",")" + std::string(254, 'h') + R"("]})",
       {"host_names[1]: Length must be less than or equal to 253"}},
      {"an undeclared log service passes; the page size does not", "ListClusterLogsRequest",
       R"({"clusterId":"c1","serviceType":9,"pageSize":"1001"})",
       {"page_size: Value must be less than or equal to 1000"}},
      {"reschedule beyond the declared types", "RescheduleMaintenanceRequest",
       R"({"clusterId":"c1","rescheduleType":4})", {"reschedule_type: Invalid enum value"}},
      {"an empty database spec", "DatabaseSpec", "{}",
       {"name: Field is required", "name: Field does not match the pattern /[a-zA-Z0-9_-]{1,63}/"}},
      {"a database request without its spec", "CreateDatabaseRequest", "{}",
       {"cluster_id: Field is required", "database_spec: Field is required"}},
      {"an empty password", "UserSpec", R"({"name":"u1"})",
       {"password: Field is required", "password: Length must be in the range of 8 to 128"}},
      {"an update without a password", "UpdateUserRequest", R"({"clusterId":"c1","userName":"u1"})",
       {"password: Length must be in the range of 8 to 128"}},
      {"a grant without its permission", "GrantUserPermissionRequest", R"({"clusterId":"c1","userName":"u1"})",
       {"permission: Field is required"}},
      {"user names take no hyphen, database names do", "RevokeUserPermissionRequest",
       R"({"clusterId":"c1","userName":"user-1","databaseName":"db-1"})",
       {"user_name: Field does not match the pattern /[a-zA-Z0-9_]*/"}},
      {"a mask naming the cluster only", "RevokeUserPermissionRequest", R"({"clusterId":"c1","userName":"a b"})", {},
       {"cluster_id"}},
  };
  for (const auto& c : cases) {
    auto m = FromJson(c.message, c.json);
    // Stops the whole test, since a null message cannot be checked; the label tells which case
    // failed to parse. A wrong list of violations below is only recorded, and the other cases
    // still run.
    ASSERT_NE(m, nullptr) << c.what;
    EXPECT_EQ(Violated(*m, c.mask), c.want) << c.what;
  }
}

// The string at a dotted path of fields, through messages that may be unset.
std::string StringAt(const pb::Message& m, const std::string& path) {
  // The pointer steps down one message per part of the path. Reflection gives the default instance
  // for a message that is not set, so a path through unset parts ends in an empty string and not
  // in a crash.
  const pb::Message* at = &m;
  size_t start = 0;
  while (start < path.size()) {
    size_t dot = path.find('.', start);
    // For "security.kmip" the first round finds the dot at 8, takes "security" and goes on at 9;
    // the second finds no dot and takes the rest.
    std::string field = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    const pb::FieldDescriptor* f = at->GetDescriptor()->FindFieldByName(field);
    EXPECT_NE(f, nullptr) << field;
    if (f == nullptr) return "";
    // The first field that is not a message ends the walk, even if more of the path follows. It
    // has to be a single string field, because GetString aborts on another kind.
    if (f->cpp_type() != pb::FieldDescriptor::CPPTYPE_MESSAGE) return at->GetReflection()->GetString(*at, f);
    at = &at->GetReflection()->GetMessage(*at, f);
    // After the last part the start is set to the end of the path, which ends the loop; a path
    // that stops at a message therefore gives an empty string.
    start = dot == std::string::npos ? path.size() : dot + 1;
  }
  return "";
}

// The KMIP client certificate of the enterprise mongod settings is hidden in
// the three settings of a cluster and in a spec; nothing else changes.
TEST(MongodbSchemas, CertificatesAndPasswordsAreMasked) {
  // The three enterprise versions have separate settings messages, each with its own mask option
  // on the certificate, so one version passing says nothing about the others.
  for (const std::string k : {"4_4_enterprise", "5_0_enterprise", "6_0_enterprise"}) {
    SCOPED_TRACE(k);
    // The version is spliced into the JSON. The three settings differ on purpose: one has a
    // certificate with neighbours that must stay, one has none, and one has a certificate beside
    // another setting.
    auto cluster = FromJson("Cluster", R"({"config":{"mongodb_)" + k + R"(":{"mongod":{"config":{
        "effectiveConfig":{"security":{"kmip":{"clientCertificate":"cert-1","serverCa":"ca-1","serverName":"kms"}}},
        "userConfig":{"security":{"kmip":{"serverCa":"ca-2"}}},
        "defaultConfig":{"security":{"enableEncryption":true,"kmip":{"clientCertificate":"cert-3"}}}}}}}})");
    ASSERT_TRUE(pkg::logutil::HideSensitive(cluster.get()));
    const std::string mongod = "config.mongodb_" + k + ".mongod.config.";
    EXPECT_EQ(StringAt(*cluster, mongod + "effective_config.security.kmip.client_certificate"), kHidden);
    EXPECT_EQ(StringAt(*cluster, mongod + "effective_config.security.kmip.server_ca"), "ca-1");
    EXPECT_EQ(StringAt(*cluster, mongod + "effective_config.security.kmip.server_name"), "kms");
    // A certificate that was not set stays empty. Writing the mask there would make it look as if
    // the user had given one.
    EXPECT_EQ(StringAt(*cluster, mongod + "user_config.security.kmip.client_certificate"), "");
    EXPECT_EQ(StringAt(*cluster, mongod + "user_config.security.kmip.server_ca"), "ca-2");
    EXPECT_EQ(StringAt(*cluster, mongod + "default_config.security.kmip.client_certificate"), kHidden);
    // Masking a second time must change nothing, so a message that passes through the masker twice
    // comes out the same. Comparing the serialized bytes covers all fields at once.
    const std::string once = cluster->SerializeAsString();
    pkg::logutil::HideSensitive(cluster.get());
    EXPECT_EQ(cluster->SerializeAsString(), once);
  }
  // A plain version has nothing to hide.
  const std::string plain = R"({"name":"c1","config":{"mongodb_4_4":{"mongod":{"config":{"userConfig":
      {"net":{"maxIncomingConnections":"100"}}}}}}})";
  auto cluster = FromJson("Cluster", plain);
  // The bytes are taken before masking, so the comparison notices a change in a field that the
  // test does not name.
  const std::string before = cluster->SerializeAsString();
  pkg::logutil::HideSensitive(cluster.get());
  EXPECT_EQ(cluster->SerializeAsString(), before);

  // A create request: the enterprise spec's certificate and the users' passwords.
  auto create = FromJson("CreateClusterRequest", R"({"name":"c1",
      "configSpec":{"mongodb_spec_5_0_enterprise":{"mongod":{"config":{"security":{"kmip":{
          "clientCertificate":"cert-4","serverCa":"ca-4"}}}}}},
      "userSpecs":[{"name":"u1"},{"name":"u2","password":"password-1"}],"hostSpecs":[{"zoneId":"zone-1"}]})");
  // This request has secrets in two places: a single message deep inside the config spec, and the
  // elements of a repeated field. The masker has to reach both in one call.
  pkg::logutil::HideSensitive(create.get());
  const std::string spec = "config_spec.mongodb_spec_5_0_enterprise.mongod.config.security.kmip.";
  EXPECT_EQ(StringAt(*create, spec + "client_certificate"), kHidden);
  EXPECT_EQ(StringAt(*create, spec + "server_ca"), "ca-4");
  const pb::Descriptor* d = create->GetDescriptor();
  const pb::Reflection* r = create->GetReflection();
  // StringAt follows single messages only, so a list element is fetched through reflection first.
  // The user without a password keeps the empty string; the second user's password is replaced.
  EXPECT_EQ(StringAt(r->GetRepeatedMessage(*create, d->FindFieldByName("user_specs"), 0), "password"), "");
  EXPECT_EQ(StringAt(r->GetRepeatedMessage(*create, d->FindFieldByName("user_specs"), 1), "password"), kHidden);
  // The host spec holds nothing secret and has to come through unchanged.
  EXPECT_EQ(StringAt(r->GetRepeatedMessage(*create, d->FindFieldByName("host_specs"), 0), "zone_id"), "zone-1");

  // The two requests carry the password at different depths: UpdateUserRequest directly,
  // CreateUserRequest inside its user_spec. The path is chosen by the type below.
  for (const auto& [type, json] : std::vector<std::pair<std::string, std::string>>{
           {"UpdateUserRequest", R"({"userName":"u1","password":"password-2"})"},
           {"CreateUserRequest", R"({"userSpec":{"name":"u1","password":"password-3"}})"}}) {
    auto m = FromJson(type, json);
    pkg::logutil::HideSensitive(m.get());
    EXPECT_EQ(StringAt(*m, type == "UpdateUserRequest" ? "password" : "user_spec.password"), kHidden) << type;
  }
}

// Length-delimited field `number` holding `body`, as protobuf encodes it.
std::string Field(int number, const std::string& body) {
  // The tag is the field number shifted by 3 plus wire type 2: field 9 gives 72 + 2 = 74, or 0x4A.
  // It is written as a single byte, so the number may be at most 15, which gives 122; 16 would
  // give 130 and need a second byte.
  std::string out(1, static_cast<char>(number << 3 | 2));
  size_t n = body.size();
  // The length goes out in groups of 7 bits, lowest first, with the high bit set while more
  // follow. 300 becomes 0xAC 0x02: 300 & 0x7F is 44, or 0x2C, plus 0x80, and 300 >> 7 is 2. The
  // test comes after the body of the loop so that an empty body still writes its zero length.
  do {
    out.push_back(static_cast<char>((n & 0x7F) | (n > 0x7F ? 0x80 : 0)));
    n >>= 7;
  } while (n > 0);
  return out + body;
}

// An operation that carries an enterprise cluster, masked in a process that
// has not registered the cluster schemas: the masker finds the type by name.
[[noreturn]] void MaskOperationAndExit() {
  // The case means something only if the cluster schema is not registered yet. This has to be
  // checked before the first lookup by name, since that lookup registers it; exit code 1 makes the
  // test fail.
  if (pb::DescriptorPool::generated_pool()->FindFileByName(std::string(kDir) + "cluster.proto") != nullptr) {
    std::fprintf(stderr, "cluster.proto registered before\n");
    std::_Exit(1);
  }
  // Cluster.config(9).mongodb_6_0_enterprise(15).mongod(1).config(1).user_config(2)
  //   .security(4).kmip(2) {server_ca(3), client_certificate(4)}
  const std::string kmip = Field(3, "ca-5") + Field(4, "cert-5");
  // The bytes are built by hand, from the innermost message outwards, because creating a Cluster
  // through its type would register the very schema that has to be absent. The numbers from left
  // to right are those of the path above.
  const std::string cluster = Field(9, Field(15, Field(1, Field(1, Field(2, Field(4, Field(2, kmip)))))));
  zarvok::cloud::operation::Operation op;
  op.set_id("op-1");
  // An Any names its content by the part after the last slash, here the full name of Cluster. This
  // name is all the masker has to find the type by.
  op.mutable_response()->set_type_url(std::string("type.googleapis.com/") + kPackage + "Cluster");
  op.mutable_response()->set_value(cluster);
  pkg::logutil::HideSensitive(&op);
  // Only now is the type looked up by the test itself. Moved above the masking, this line would
  // register the schema and defeat the check at the top.
  std::unique_ptr<pb::Message> back(reg::Prototype(std::string(kPackage) + "Cluster")->New());
  back->ParseFromString(op.response().value());
  const std::string kmip_path = "config.mongodb_6_0_enterprise.mongod.config.user_config.security.kmip.";
  // The parent compares what the child wrote to stderr, so both values go there. The authority
  // certificate is printed too, to show that only the client certificate was replaced.
  std::fprintf(stderr, "certificate: %s, ca: %s\n", StringAt(*back, kmip_path + "client_certificate").c_str(),
               StringAt(*back, kmip_path + "server_ca").c_str());
  // Leaves at once, without running exit handlers or destructors of static objects, so the exit
  // code is the one given here.
  std::_Exit(0);
}

TEST(MongodbSchemasDeathTest, AnOperationsClusterIsMaskedByName) {
  // The child is a new run of the binary and not a fork of this process, where other tests may
  // already have registered the cluster schemas.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The expected output is a regular expression, so each star of the mask is escaped, once for the
  // expression and once for the C++ string.
  EXPECT_EXIT(MaskOperationAndExit(), ::testing::ExitedWithCode(0), "certificate: \\*\\*\\* hidden \\*\\*\\*, ca: ca-5");
}

}  // namespace
