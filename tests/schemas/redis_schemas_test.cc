// The managed Redis schemas: every file's names in order with their imports
// and methods, the wire numbers where a slip is likely, the version oneofs and
// their JSON names, the method options, the rules where these schemas differ
// from the common ones, the masks of the settings, and each service through
// its generated client against the test cloud.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/util/json_util.h>

#include <memory>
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
#include "zarvok/cloud/mdb/redis/v1/backup_service.oru.pb.h"
#include "zarvok/cloud/mdb/redis/v1/cluster_service.oru.pb.h"
#include "zarvok/cloud/mdb/redis/v1/resource_preset_service.oru.pb.h"
#include "zarvok/cloud/api/operation.pb.h"
#include "zarvok/cloud/validation.pb.h"

namespace {

namespace gp = google::protobuf;
namespace reg = pkg::protoregistry;
namespace rd = zarvok::cloud::mdb::redis::v1;
namespace rdc = zarvok::cloud::mdb::redis::v1::config;
using oru::testing::Unpacked;

// The three prefixes are spelled out in full so that the test compares the generated schemas with
// literal names, not with names read back from the same descriptors.
constexpr char kPackage[] = "zarvok.cloud.mdb.redis.v1";
constexpr char kConfigPackage[] = "zarvok.cloud.mdb.redis.v1.config";
constexpr char kDir[] = "zarvok/cloud/mdb/redis/v1/";
// The order counts twice: the settings imports are listed in it, and the oneof test matches field
// i with entry i. A new version belongs at the place where its field stands in both version
// oneofs.
const std::vector<std::string> kVersions = {"5_0", "6_0", "6_2", "7_0"};

// Turns a name relative to the package directory into an import path, so "backup.proto" becomes
// "zarvok/cloud/mdb/redis/v1/backup.proto".
std::string In(const std::string& file) { return kDir + file; }

// Gives five paths, first config/redis.proto, which belongs to no version, then
// config/redis5_0.proto through config/redis7_0.proto. The cluster file and the cluster service
// file both import this run of files in one piece, so it is built once here.
std::vector<std::string> SettingsImports() {
  std::vector<std::string> files = {In("config/redis.proto")};
  for (const auto& v : kVersions) files.push_back(In("config/redis" + v + ".proto"));
  return files;
}

// The expected shape of the whole package: totals first, then a row for each schema file with its
// package, imports, messages, enums and services. Nested types are written with their parent, as
// in "Host.Role", and the entry types that protobuf makes for map fields count as messages too, as
// in "Cluster.LabelsEntry".
oru::testing::SchemaFamily Family() {
  std::vector<std::string> cluster_imports = {"google/protobuf/timestamp.proto", "google/protobuf/wrappers.proto",
                                              "google/type/timeofday.proto", "zarvok/cloud/api/tools/options.proto"};
  // The settings files stand between the tools options and the maintenance file, which gives ten
  // imports in the end. Adding them anywhere else would change the import order that the row
  // states.
  for (const auto& f : SettingsImports()) cluster_imports.push_back(f);
  cluster_imports.push_back(In("maintenance.proto"));
  std::vector<std::string> service_imports = {
      "google/api/annotations.proto",          "google/protobuf/field_mask.proto",
      "google/protobuf/timestamp.proto",       "google/protobuf/wrappers.proto",
      "google/type/timeofday.proto",           "zarvok/cloud/api/operation.proto",
      "zarvok/cloud/api/tools/options.proto",  "zarvok/cloud/operation/operation.proto",
      "zarvok/cloud/validation.proto",         In("backup.proto"),
      In("cluster.proto")};
  // Eleven imports are listed above; the five settings files and the maintenance file bring the
  // list to seventeen.
  for (const auto& f : SettingsImports()) service_imports.push_back(f);
  service_imports.push_back(In("maintenance.proto"));

  // The totals can be checked against the rows. Messages: 15 in the settings files, 1 backup, 3 in
  // its service, 9 in the cluster file, 58 in the cluster service, 4 for maintenance, 1 preset and
  // 3 in its service make 94. Enums are 5 + 8 + 3 + 1 = 17. Of the 26 cluster methods 25 are
  // unary, and two more services with two methods each make 29. A new type or method must change
  // its row and its total together.
  oru::testing::SchemaFamily family{.go_package = "redis",
                                    .messages = 94,
                                    .enums = 17,
                                    .services = 3,
                                    .unary_methods = 29,
                                    .streaming_methods = 1};
  // The settings files carry the program's own mask option last.
  for (const std::string v : {"", "5_0", "6_0", "6_2", "7_0"}) {
    // One row for each settings file, with three messages and one enum in it. An empty v gives the
    // names without a version, such as RedisConfig and RedisConfigSet; "6_2" gives RedisConfig6_2
    // and RedisConfigSet6_2.
    family.files.push_back(
        {In("config/redis" + v + ".proto"),
         kConfigPackage,
         {"google/protobuf/wrappers.proto", "zarvok/cloud/validation.proto", "oru/options.proto"},
         {"RedisConfig" + v, "RedisConfigSet" + v, "RedisConfig" + v + ".ClientOutputBufferLimit"},
         {"RedisConfig" + v + ".MaxmemoryPolicy"},
         {}});
  }
  // The imports are in the order of the schema, which is not strictly alphabetical: the preset
  // service names its own resource file between the annotations and the validation file. Sorting a
  // list here would no longer describe the schema.
  const std::vector<oru::testing::SchemaFileRow> files = {
      {In("backup.proto"), kPackage, {"google/protobuf/timestamp.proto"}, {"Backup"}, {}, {}},
      {In("backup_service.proto"),
       kPackage,
       {"google/api/annotations.proto", "zarvok/cloud/validation.proto", In("backup.proto")},
       {"GetBackupRequest", "ListBackupsRequest", "ListBackupsResponse"},
       {},
       {"BackupService"}},
      {In("cluster.proto"),
       kPackage,
       cluster_imports,
       {"Cluster", "Monitoring", "ClusterConfig", "Shard", "Host", "Service", "Resources", "Access",
        "Cluster.LabelsEntry"},
       {"Cluster.Environment", "Cluster.Health", "Cluster.Status", "Cluster.PersistenceMode", "Host.Role",
        "Host.Health", "Service.Type", "Service.Health"},
       {}},
      {In("cluster_service.proto"),
       kPackage,
       service_imports,
       {"EnableShardingClusterMetadata", "EnableShardingClusterRequest", "GetClusterRequest", "ListClustersRequest",
        "ListClustersResponse", "CreateClusterRequest", "CreateClusterMetadata", "UpdateClusterRequest",
        "UpdateClusterMetadata", "DeleteClusterRequest", "DeleteClusterMetadata", "StartClusterRequest",
        "StartClusterMetadata", "StopClusterRequest", "StopClusterMetadata", "MoveClusterRequest",
        "MoveClusterMetadata", "UpdateClusterHostsRequest", "UpdateClusterHostsMetadata", "BackupClusterRequest",
        "BackupClusterMetadata", "RestoreClusterRequest", "RestoreClusterMetadata", "StartClusterFailoverRequest",
        "StartClusterFailoverMetadata", "RescheduleMaintenanceRequest", "RescheduleMaintenanceMetadata",
        "LogRecord", "ListClusterLogsRequest", "ListClusterLogsResponse", "StreamLogRecord",
        "StreamClusterLogsRequest", "ListClusterOperationsRequest", "ListClusterOperationsResponse",
        "ListClusterBackupsRequest", "ListClusterBackupsResponse", "ListClusterHostsRequest",
        "ListClusterHostsResponse", "AddClusterHostsRequest", "AddClusterHostsMetadata", "DeleteClusterHostsRequest",
        "DeleteClusterHostsMetadata", "GetClusterShardRequest", "ListClusterShardsRequest",
        "ListClusterShardsResponse", "AddClusterShardRequest", "AddClusterShardMetadata",
        "DeleteClusterShardRequest", "DeleteClusterShardMetadata", "RebalanceClusterRequest",
        "RebalanceClusterMetadata", "UpdateHostSpec", "HostSpec", "ConfigSpec", "CreateClusterRequest.LabelsEntry",
        "UpdateClusterRequest.LabelsEntry", "RestoreClusterRequest.LabelsEntry", "LogRecord.MessageEntry"},
       {"RescheduleMaintenanceRequest.RescheduleType", "ListClusterLogsRequest.ServiceType",
        "StreamClusterLogsRequest.ServiceType"},
       {"ClusterService"}},
      {In("maintenance.proto"),
       kPackage,
       {"google/protobuf/timestamp.proto", "zarvok/cloud/validation.proto"},
       {"MaintenanceWindow", "AnytimeMaintenanceWindow", "WeeklyMaintenanceWindow", "MaintenanceOperation"},
       {"WeeklyMaintenanceWindow.WeekDay"},
       {}},
      {In("resource_preset.proto"), kPackage, {}, {"ResourcePreset"}, {}, {}},
      {In("resource_preset_service.proto"),
       kPackage,
       {"google/api/annotations.proto", In("resource_preset.proto"), "zarvok/cloud/validation.proto"},
       {"GetResourcePresetRequest", "ListResourcePresetsRequest", "ListResourcePresetsResponse"},
       {},
       {"ResourcePresetService"}},
  };
  // The five settings rows are already in place, so these seven make the twelve files that the
  // sweep below reports.
  family.files.insert(family.files.end(), files.begin(), files.end());
  return family;
}

// The sweep runs in a child process, so its lookups do not touch the registry of the process that
// runs the other tests. The last word of the suite name makes gtest run this suite ahead of the
// others.
TEST(RedisSchemasDeathTest, EveryNameRegistersOnFirstLookup) {
  // The threadsafe style starts the test binary anew for the child instead of just forking. The
  // child therefore begins with fresh static state, which a check of first lookups needs.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child must leave with code 0 and print this line to stderr, where gtest looks for the
  // pattern. The 114 names are the 94 messages, 17 enums and 3 services of the family, so a type
  // added to the package changes this text as well.
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(Family()), ::testing::ExitedWithCode(0),
              "files: 12, names: 114, wrong: 0");
}

TEST(RedisSchemas, WireNumbers) {
  // A full message name and its field numbers in the order in which the fields are declared, which
  // need not be rising: ClusterConfig goes 1, 2, 6, 7, 8 and then back to 3, 4, 5.
  struct Case {
    std::string message;
    std::vector<int> numbers;
  };
  const std::string v1 = std::string(kPackage) + ".";
  const std::string config = std::string(kConfigPackage) + ".";
  // Gaps are part of the contract: create skips 8 and 9, update skips 11, adding a shard skips 3,
  // and the preset listing starts at 2. The two configuration messages agree up to their last
  // field, which is 9 in one and 11 in the other. Closing a gap or renumbering would break peers
  // that already speak the old numbers.
  const std::vector<Case> cases = {
      {v1 + "ClusterConfig", {1, 2, 6, 7, 8, 3, 4, 5, 9}},
      {v1 + "ConfigSpec", {1, 2, 6, 7, 8, 3, 4, 5, 11}},
      {v1 + "CreateClusterRequest", {1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16}},
      {v1 + "UpdateClusterRequest", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}},
      {v1 + "RestoreClusterRequest", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {v1 + "RescheduleMaintenanceMetadata", {1, 4}},
      {v1 + "AddClusterShardRequest", {1, 2, 4}},
      {v1 + "ListResourcePresetsRequest", {2, 3}},
      {v1 + "Cluster", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
      {config + "RedisConfig", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {config + "RedisConfig5_0", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {config + "RedisConfig6_0", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {config + "RedisConfig6_2", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {config + "RedisConfig7_0", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {config + "RedisConfig6_2.ClientOutputBufferLimit", {1, 3, 5}},
  };
  for (const auto& c : cases) {
    const gp::Descriptor* d = reg::FindMessageTypeByName(c.message);
    // Stops the test on an unknown name, because the next line needs a real descriptor to read the
    // numbers from.
    ASSERT_NE(d, nullptr) << c.message;
    EXPECT_EQ(oru::testing::FieldNumbers(d), c.numbers) << c.message;
  }

  // The numbers whose names swap places between create and restore, and the
  // preset's memory and cores.
  EXPECT_EQ(rd::CreateClusterRequest::descriptor()->FindFieldByName("deletion_protection")->number(), 14);
  // The lists above cannot see two names trading places, since the set of numbers stays the same.
  // Here create has deletion protection before persistence, at 14 and 15, while restore has
  // persistence first, at 12 and 13.
  EXPECT_EQ(rd::CreateClusterRequest::descriptor()->FindFieldByName("persistence_mode")->number(), 15);
  EXPECT_EQ(rd::RestoreClusterRequest::descriptor()->FindFieldByName("persistence_mode")->number(), 12);
  EXPECT_EQ(rd::RestoreClusterRequest::descriptor()->FindFieldByName("deletion_protection")->number(), 13);
  EXPECT_EQ(rd::ResourcePreset::descriptor()->FindFieldByName("memory")->number(), 3);
  EXPECT_EQ(rd::ResourcePreset::descriptor()->FindFieldByName("cores")->number(), 4);

  // Persistence has no unspecified value: a cluster that says nothing persists.
  EXPECT_EQ(rd::Cluster::PersistenceMode_Name(rd::Cluster::ON), "ON");
  // ON is what an unset field reads as, so a reader cannot tell a missing value from a chosen ON.
  // Whoever wants persistence off has to say so, as the lifecycle test does.
  EXPECT_EQ(rd::Cluster().persistence_mode(), rd::Cluster::ON);
  // The lookup answers null for a name the enum lacks, so this fails as soon as the health of a
  // service gains a DEGRADED value.
  EXPECT_EQ(rd::Service_Health_descriptor()->FindValueByName("DEGRADED"), nullptr);
}

// The stored configuration and the requested one both choose the version by a oneof with the same
// four field names. They differ in the name of the oneof and in the type behind the fields:
// RedisConfigSet for a cluster that is read, plain RedisConfig for a specification that is sent.
TEST(RedisSchemas, VersionOneofsKeepTheirJsonNames) {
  struct Case {
    const gp::Descriptor* message;
    std::string oneof, type_prefix;
  };
  for (const Case& c : std::vector<Case>{{rd::ClusterConfig::descriptor(), "redis_config", "RedisConfigSet"},
                                         {rd::ConfigSpec::descriptor(), "redis_spec", "RedisConfig"}}) {
    SCOPED_TRACE(c.message->full_name());
    const gp::OneofDescriptor* o = c.message->FindOneofByName(c.oneof);
    ASSERT_NE(o, nullptr);
    // Four is also the size of kVersions, so this check keeps the index in the loop within that
    // list.
    ASSERT_EQ(o->field_count(), 4);
    for (int i = 0; i < o->field_count(); ++i) {
      EXPECT_EQ(o->field(i)->name(), "redis_config_" + kVersions[i]);
      // Protobuf would by itself derive "redisConfig62" from redis_config_6_2, dropping the
      // underscores. The schema must therefore set the JSON name, and losing that setting would
      // change the JSON that clients read and write.
      EXPECT_EQ(o->field(i)->json_name(), "redisConfig_" + kVersions[i]);
      EXPECT_EQ(o->field(i)->message_type()->full_name(),
                std::string(kConfigPackage) + "." + c.type_prefix + kVersions[i]);
    }
    // Without this option a message with no version chosen breaks no rule; the rules test has a
    // case for it. The policy of the maintenance window behaves otherwise and reports a missing
    // choice.
    EXPECT_FALSE(o->options().HasExtension(zarvok::cloud::exactly_one));
  }

  rd::ConfigSpec spec;
  // The number of databases is a wrapped 64-bit integer, and protobuf writes those to JSON as
  // strings, hence the quoted "2" in the expected text.
  spec.mutable_redis_config_6_2()->mutable_databases()->set_value(2);
  std::string json;
  ASSERT_TRUE(gp::util::MessageToJsonString(spec, &json).ok());
  EXPECT_EQ(json, R"({"redisConfig_6_2":{"databases":"2"}})");
  rd::ClusterConfig read;
  // An empty object is enough to mark a message field as present, so {} selects version 7.0. The
  // settings under "redis" are no member of the oneof; if they were, one of the two would push the
  // other out.
  ASSERT_TRUE(gp::util::JsonStringToMessage(R"({"redisConfig_7_0":{},"redis":{}})", &read).ok());
  EXPECT_TRUE(read.has_redis_config_7_0());
  EXPECT_TRUE(read.has_redis());
}

TEST(RedisSchemas, MethodOptions) {
  // The list is in schema order, and a streaming method is marked by the word after its name.
  // StreamLogs is the one so marked.
  EXPECT_EQ(oru::testing::MethodNames(std::string(kPackage) + ".ClusterService"),
            (std::vector<std::string>{"Get", "List", "Create", "Update", "Delete", "Start", "Stop", "Move", "Backup",
                                      "Restore", "RescheduleMaintenance", "StartFailover", "ListLogs",
                                      "StreamLogs stream", "ListOperations", "ListBackups", "ListHosts", "AddHosts",
                                      "DeleteHosts", "UpdateHosts", "GetShard", "ListShards", "AddShard",
                                      "DeleteShard", "Rebalance", "EnableSharding"}));
  // A row holds the method, its HTTP verb and path, and the metadata and response types of its
  // operation, which are empty for the methods that only read. A star after the path stands for a
  // request body: Move has one, Start and Stop do not. The custom verbs mix two spellings,
  // :startFailover beside :enable_sharding and :stream_logs, and clients depend on them letter by
  // letter.
  oru::testing::CheckMethodOptions(std::string(kPackage) + ".ClusterService", {
      {"Get", "GET /managed-redis/v1/clusters/{cluster_id}", "", "", false},
      {"List", "GET /managed-redis/v1/clusters", "", "", false},
      {"Create", "POST /managed-redis/v1/clusters *", "CreateClusterMetadata", "Cluster", false},
      {"Update", "PATCH /managed-redis/v1/clusters/{cluster_id} *", "UpdateClusterMetadata", "Cluster", false},
      {"Delete", "DELETE /managed-redis/v1/clusters/{cluster_id}", "DeleteClusterMetadata",
       "google.protobuf.Empty", false},
      {"Start", "POST /managed-redis/v1/clusters/{cluster_id}:start", "StartClusterMetadata", "Cluster", false},
      {"Stop", "POST /managed-redis/v1/clusters/{cluster_id}:stop", "StopClusterMetadata", "Cluster", false},
      {"Move", "POST /managed-redis/v1/clusters/{cluster_id}:move *", "MoveClusterMetadata", "Cluster", false},
      {"Backup", "POST /managed-redis/v1/clusters/{cluster_id}:backup", "BackupClusterMetadata", "Cluster", false},
      {"Restore", "POST /managed-redis/v1/clusters:restore *", "RestoreClusterMetadata", "Cluster", false},
      {"RescheduleMaintenance", "POST /managed-redis/v1/clusters/{cluster_id}:rescheduleMaintenance *",
       "RescheduleMaintenanceMetadata", "Cluster", false},
      {"StartFailover", "POST /managed-redis/v1/clusters/{cluster_id}:startFailover *", "StartClusterFailoverMetadata",
       "Cluster", false},
      {"ListLogs", "GET /managed-redis/v1/clusters/{cluster_id}:logs", "", "", false},
      {"StreamLogs", "GET /managed-redis/v1/clusters/{cluster_id}:stream_logs", "", "", true},
      {"ListOperations", "GET /managed-redis/v1/clusters/{cluster_id}/operations", "", "", false},
      {"ListBackups", "GET /managed-redis/v1/clusters/{cluster_id}/backups", "", "", false},
      {"ListHosts", "GET /managed-redis/v1/clusters/{cluster_id}/hosts", "", "", false},
      {"AddHosts", "POST /managed-redis/v1/clusters/{cluster_id}/hosts:batchCreate *", "AddClusterHostsMetadata",
       "google.protobuf.Empty", false},
      {"DeleteHosts", "POST /managed-redis/v1/clusters/{cluster_id}/hosts:batchDelete *", "DeleteClusterHostsMetadata",
       "google.protobuf.Empty", true},
      {"UpdateHosts", "POST /managed-redis/v1/clusters/{cluster_id}/hosts:batchUpdate *", "UpdateClusterHostsMetadata",
       "google.protobuf.Empty", true},
      {"GetShard", "GET /managed-redis/v1/clusters/{cluster_id}/shards/{shard_name}", "", "", false},
      {"ListShards", "GET /managed-redis/v1/clusters/{cluster_id}/shards", "", "", false},
      {"AddShard", "POST /managed-redis/v1/clusters/{cluster_id}/shards *", "AddClusterShardMetadata", "Shard", false},
      {"DeleteShard", "DELETE /managed-redis/v1/clusters/{cluster_id}/shards/{shard_name}",
       "DeleteClusterShardMetadata", "google.protobuf.Empty", false},
      {"Rebalance", "POST /managed-redis/v1/clusters/{cluster_id}:rebalance", "RebalanceClusterMetadata",
       "Cluster", false},
      {"EnableSharding", "POST /managed-redis/v1/clusters/{cluster_id}:enable_sharding",
       "EnableShardingClusterMetadata", "Cluster", false},
  });
  oru::testing::CheckMethodOptions(std::string(kPackage) + ".BackupService", {
      {"Get", "GET /managed-redis/v1/backups/{backup_id}", "", "", false},
      {"List", "GET /managed-redis/v1/backups", "", "", false},
  });
  oru::testing::CheckMethodOptions(std::string(kPackage) + ".ResourcePresetService", {
      {"Get", "GET /managed-redis/v1/resourcePresets/{resource_preset_id}", "", "", false},
      {"List", "GET /managed-redis/v1/resourcePresets", "", "", false},
  });

  // Every type an operation option names is a message of this package.
  const gp::ServiceDescriptor* service = rd::CreateClusterRequest::descriptor()->file()->service(0);
  // The file that declares CreateClusterRequest holds a single service, so index 0 above is the
  // cluster service. Walking the live descriptor means that a method added later is checked here
  // without a new row.
  for (int i = 0; i < service->method_count(); ++i) {
    // For a method without the option GetExtension returns the default message, whose two names
    // are empty. The reading methods thus pass through the loop without a special case.
    const auto& op = service->method(i)->options().GetExtension(zarvok::cloud::api::operation);
    for (const std::string& type : {op.metadata(), op.response()}) {
      // The empty type is written with its full name, while the other names are relative to this
      // package. Putting the package in front of it on the next line would look up a name that
      // does not exist.
      if (type.empty() || type == "google.protobuf.Empty") continue;
      EXPECT_NE(reg::FindMessageTypeByName(std::string(kPackage) + "." + type), nullptr) << type;
    }
  }
}

// The points where these rules differ from the common ones.
TEST(RedisSchemas, Rules) {
  // The lower bound of eight characters means that an unset password breaks the rule as well. That
  // is why the settings cases below either expect this error, carry a password, or use a mask that
  // leaves it out.
  const std::string password = "Field does not match the pattern /[a-zA-Z0-9@=+?*.,!&#$^<>_-]{8,128}/";
  // Zero to twelve letters of this set, so an unset value passes. The set has no m, which the 6.0
  // settings do accept.
  const std::string events50 = "Field does not match the pattern /[KEg$lshzxeAt]{0,12}/";
  // The star lets an empty name through. In the case of a shard with two host specifications the
  // first one, {}, is therefore not reported, and the error carries index 1.
  const std::string name = "Field does not match the pattern /[a-zA-Z0-9_-]*/";
  // One character more than the 253 that a host name may have.
  const std::string long_host(254, 'h');
  // The letter takes two bytes in UTF-8, so the string has 50 letters and 100 bytes. The case that
  // uses it expects no error, which holds as long as the length is counted in letters.
  const std::string fifty_letters = [] {
    std::string s;
    for (int i = 0; i < 50; ++i) s += "я";
    return s;
  }();
  // This text and the next are named variables because their rows take c_str(); the strings have
  // to outlive the call that runs the cases.
  const std::string get_fifty = R"({"clusterId":")" + fifty_letters + R"("})";
  // The good name comes first, so the expected error must point at host_names[1] and not just at
  // the list.
  const std::string delete_hosts = R"({"clusterId":"c1","hostNames":["h1",")" + long_host + R"("]})";
  // A row gives a label, the message, its JSON, the expected errors in order and, where present, a
  // mask of field paths that limits the check. With the mask "databases" the missing password goes
  // unreported. A wrapped number is checked once it is present: "databases":"0" is an error, while
  // leaving it out is none.
  oru::testing::RunJsonRuleCases(kConfigPackage, {
      {"an empty password breaks its pattern", "RedisConfig", "{}", {"password: " + password}},
      {"a password with a blank", "RedisConfig7_0", R"({"password":"pass word"})", {"password: " + password}},
      {"every broken rule, in field order", "RedisConfig6_2", R"({"databases":"0","maxmemoryPercent":"80"})",
       {"password: " + password, "databases: Value must be greater than 0",
        "maxmemory_percent: Value must be in the range of 1 to 75"}},
      {"a mask that leaves the password out", "RedisConfig", R"({"databases":"1"})", {}, {"databases"}},
      {"an m is no 5.0 event", "RedisConfig5_0", R"({"password":"password-1","notifyKeyspaceEvents":"KEm"})",
       {"notify_keyspace_events: " + events50}},
      {"but a 6.0 one", "RedisConfig6_0", R"({"password":"password-1","notifyKeyspaceEvents":"KEgxeAtm"})", {}},
      {"a limit inside a limit message", "RedisConfig",
       R"({"password":"password-1","clientOutputBufferLimitPubsub":{"softSeconds":"-1","hardLimit":"0"}})",
       {"client_output_buffer_limit_pubsub.soft_seconds: Value must be greater than or equal to 0"}},
  });
  // Errors follow the schema, not the JSON: the first case writes the 7.0 settings first and still
  // gets the error of the common settings before them. A mask also decides what counts as chosen
  // in a oneof. With "maintenance_window.anytime" the weekly window in the request is not seen, so
  // the policy is reported as missing.
  oru::testing::RunJsonRuleCases(kPackage, {
      {"the version-independent settings first, then the version's", "ConfigSpec",
       R"({"redisConfig_7_0":{"password":"password-1","maxmemoryPercent":"0"},"redis":{"databases":"0"}})",
       {"redis.password: " + password, "redis.databases: Value must be greater than 0",
        "redis_config_7_0.maxmemory_percent: Value must be in the range of 1 to 75"}},
      {"no version chosen", "ConfigSpec", R"({"version":"7.0"})", {}},
      {"a mask naming another version", "ConfigSpec", R"({"redisConfig_7_0":{}})", {}, {"redis_config_6_2"}},
      {"a listed cluster's settings and window", "ListClustersResponse",
       R"({"clusters":[{"config":{"redisConfig_6_2":{"userConfig":{}}},"maintenanceWindow":{}}]})",
       {"clusters[0].config.redis_config_6_2.user_config.password: " + password,
        "clusters[0].maintenance_window.policy: One of the options must be selected"}},
      {"an empty create", "CreateClusterRequest", "{}",
       {"folder_id: Field is required", "name: Field is required", "environment: Field is required",
        "config_spec: Field is required", "host_specs: Number of elements must be greater than 0",
        "network_id: Field is required"}},
      {"a negative environment", "CreateClusterRequest", R"({"environment":-1})", {"environment: Invalid enum value"},
       {"environment"}},
      {"the weekly member masked out of the window", "UpdateClusterRequest",
       R"({"clusterId":"c1","maintenanceWindow":{"weeklyMaintenanceWindow":{"hour":"0"}}})",
       {"maintenance_window.policy: One of the options must be selected"}, {"maintenance_window.anytime"}},
      {"a shard listing takes a negative page size", "ListClusterShardsRequest",
       R"({"clusterId":"c1","pageSize":"-5"})", {}},
      {"a host listing does not", "ListClusterHostsRequest", R"({"clusterId":"c1","pageSize":"-5"})",
       {"page_size: Value must be in the range of 0 to 1000"}},
      {"neither does the backup listing", "ListBackupsRequest", R"({"folderId":"f1","pageSize":"-1"})",
       {"page_size: Value must be in the range of 0 to 1000"}},
      {"no hosts to delete", "DeleteClusterHostsRequest", R"({"clusterId":"c1"})",
       {"host_names: Number of elements must be greater than 0"}},
      {"a long host name", "DeleteClusterHostsRequest", delete_hosts.c_str(),
       {"host_names[1]: Length must be less than or equal to 253"}},
      {"a failover names no host", "StartClusterFailoverRequest", R"({"clusterId":"c1"})", {}},
      {"an empty shard name is only missing", "GetClusterShardRequest", R"({"clusterId":"c1"})",
       {"shard_name: Field is required"}},
      {"shard names of the request and its hosts", "AddClusterShardRequest",
       R"({"clusterId":"c1","shardName":"shard.1","hostSpecs":[{},{"shardName":"shard 1"}]})",
       {"shard_name: " + name, "host_specs[1].shard_name: " + name}},
      {"fifty letters of two bytes", "GetClusterRequest", get_fifty.c_str(), {}},
      {"a preset without its id", "GetResourcePresetRequest", "{}", {"resource_preset_id: Field is required"}},
  });
}

// Reads the two fields by name through reflection, because the five settings types share field
// names but no common class. Both fields must be in the same state, either both hidden or both
// empty, and a message lacking one of them would hand a null field to GetString.
void ExpectMasked(const gp::Message& settings, bool masked) {
  const std::string want = masked ? "*** hidden ***" : "";
  const auto* d = settings.GetDescriptor();
  EXPECT_EQ(settings.GetReflection()->GetString(settings, d->FindFieldByName("password")), want) << d->name();
  EXPECT_EQ(settings.GetReflection()->GetString(settings, d->FindFieldByName("notify_keyspace_events")), want)
      << d->name();
}

// Both the password and the keyspace notification setting of every settings
// message, directly and through the messages that carry them.
TEST(RedisSchemas, SettingsAreMaskedInLogs) {
  // The empty entry stands for the settings without a version. New() returns a message that the
  // caller owns, so the unique_ptr frees it.
  for (const std::string v : {"", "5_0", "6_0", "6_2", "7_0"}) {
    std::unique_ptr<gp::Message> settings(reg::Prototype(std::string(kConfigPackage) + ".RedisConfig" + v)->New());
    // The two secrets are joined by an ordinary setting, databases, which must survive. A mask
    // that wiped the whole message would pass the check of the secrets and fail at the search for
    // "3" below.
    ASSERT_TRUE(gp::util::JsonStringToMessage(
                    R"({"password":"password-1","notifyKeyspaceEvents":"KEA","databases":"3"})", settings.get())
                    .ok());
    EXPECT_TRUE(pkg::logutil::HideSensitive(settings.get()));
    ExpectMasked(*settings, true);
    std::string json;
    ASSERT_TRUE(gp::util::MessageToJsonString(*settings, &json).ok());
    EXPECT_NE(json.find(R"("databases":"3")"), std::string::npos) << json;

    // New() gives a blank message of the same type, not a copy. Its fields must stay empty after
    // the masking, so that a log still shows the difference between a secret that was set and one
    // that was not.
    std::unique_ptr<gp::Message> empty(settings->New());
    pkg::logutil::HideSensitive(empty.get());
    ExpectMasked(*empty, false);
  }

  rd::Cluster cluster;
  // The secrets sit at two different depths: the password in the user part of the common settings,
  // the events in the effective part of the 6.2 settings. The masking has to descend through both
  // to reach them.
  cluster.mutable_config()->mutable_redis()->mutable_user_config()->set_password("password-2");
  cluster.mutable_config()->mutable_redis_config_6_2()->mutable_effective_config()->set_notify_keyspace_events("KE");
  rd::ListClustersResponse listed;
  *listed.add_clusters() = cluster;
  listed.add_clusters();  // a cluster without a configuration
  // The list holds a copy, so the local cluster keeps its clear password and can serve again for
  // the operation below.
  pkg::logutil::HideSensitive(&listed);
  EXPECT_EQ(listed.clusters(0).config().redis().user_config().password(), "*** hidden ***");
  EXPECT_EQ(listed.clusters(0).config().redis_config_6_2().effective_config().notify_keyspace_events(),
            "*** hidden ***");
  // Looking for secrets must not create the messages it looks into; otherwise the log would show a
  // configuration that the cluster does not have.
  EXPECT_FALSE(listed.clusters(1).has_config());

  rd::CreateClusterRequest create;
  create.mutable_config_spec()->mutable_redis()->set_password("password-3");
  // The common settings and those of a version can be set side by side, so both passwords are
  // present and both must be hidden.
  create.mutable_config_spec()->mutable_redis_config_5_0()->set_password("password-4");
  pkg::logutil::HideSensitive(&create);
  EXPECT_EQ(create.config_spec().redis().password(), "*** hidden ***");
  EXPECT_EQ(create.config_spec().redis().notify_keyspace_events(), "");
  EXPECT_EQ(create.config_spec().redis_config_5_0().password(), "*** hidden ***");

  // A listed operation's packed cluster.
  rd::ListClusterOperationsResponse operations;
  auto* op = operations.add_operations();
  // Packing turns the cluster into bytes inside an Any. To hide the password there, the masking
  // must unpack the message, change it and pack it again; walking the fields of the operation
  // alone would leave it readable in the bytes.
  ASSERT_TRUE(op->mutable_response()->PackFrom(cluster));
  pkg::logutil::HideSensitive(&operations);
  rd::Cluster unpacked;
  // The pointer still refers to the operation inside the list, so this reads the response as it
  // stands after masking.
  ASSERT_TRUE(op->response().UnpackTo(&unpacked));
  EXPECT_EQ(unpacked.config().redis().user_config().password(), "*** hidden ***");
}

using RedisClientsTest = oru::testing::CloudClientsTest;

// A cluster made, found and changed through the cluster client; the verbs
// change the stored cluster or answer what their operation option names.
TEST_F(RedisClientsTest, ClusterLifecycle) {
  // Checked while compiling, so a changed service id stops the build before a test runs.
  static_assert(rd::ClusterServiceClient::kServiceId == std::string_view("managed-redis"));
  auto clusters = sdk_->ServiceClient<rd::ClusterServiceClient>();

  rd::CreateClusterRequest create;
  create.set_folder_id("folder-1");
  create.set_name("cache-1");
  create.set_environment(rd::Cluster::PRODUCTION);
  // The value that is not the default is chosen on purpose for the listing below: a field lost on
  // the way would read as ON there and be noticed.
  create.set_persistence_mode(rd::Cluster::OFF);
  create.mutable_config_spec()->set_version("7.0");
  create.mutable_config_spec()->mutable_redis()->set_password("password-1");
  // The request has neither hosts nor a network, both of which the rules test reports for an empty
  // create. This test relies on the test cloud accepting such a request.
  auto created = clusters.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << fendral::errors::TextOf(created.error());
  // The id comes from the answer, not from the request, and the steps that follow depend on it. An
  // empty one therefore ends the test here.
  const std::string id = Unpacked<rd::Cluster>(created->response()).id();
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(Unpacked<rd::CreateClusterMetadata>(created->metadata()).cluster_id(), id);

  rd::ListClustersRequest list;
  list.set_folder_id("folder-1");
  list.set_filter("name = \"cache-1\"");
  auto listed = clusters.ClusterIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].persistence_mode(), rd::Cluster::OFF);

  // Runs a method given by its member pointer and unpacks the cluster from the finished operation.
  // The options argument is written as {} because default arguments do not apply to a call through
  // such a pointer. After a failure it returns an empty cluster, so the comparison at the caller
  // fails too, but the test goes on.
  auto verb = [&](auto call, const auto& request) {
    auto op = (clusters.*call)(ctx_, request, {});
    EXPECT_TRUE(op.ok()) << fendral::errors::TextOf(op.error());
    return op.ok() ? Unpacked<rd::Cluster>(op->response()) : rd::Cluster();
  };
  rd::StopClusterRequest stop;
  stop.set_cluster_id(id);
  // Stopping comes first, so that the RUNNING expected after the start is a real change of state.
  EXPECT_EQ(verb(&rd::ClusterServiceClient::Stop, stop).status(), rd::Cluster::STOPPED);
  rd::StartClusterRequest start;
  start.set_cluster_id(id);
  EXPECT_EQ(verb(&rd::ClusterServiceClient::Start, start).status(), rd::Cluster::RUNNING);
  rd::MoveClusterRequest move;
  move.set_cluster_id(id);
  // The cluster stays in folder-2 from here on. The resolver check near the end searches that
  // folder by name and would find nothing without this move.
  move.set_destination_folder_id("folder-2");
  EXPECT_EQ(verb(&rd::ClusterServiceClient::Move, move).folder_id(), "folder-2");
  rd::EnableShardingClusterRequest sharding;
  sharding.set_cluster_id(id);
  EXPECT_TRUE(verb(&rd::ClusterServiceClient::EnableSharding, sharding).sharded());
  rd::BackupClusterRequest backup;
  backup.set_cluster_id(id);
  EXPECT_EQ(verb(&rd::ClusterServiceClient::Backup, backup).id(), id);  // the cluster, not a backup

  // A shard answered from the request by the operation option.
  rd::AddClusterShardRequest add_shard;
  add_shard.set_cluster_id(id);
  add_shard.set_shard_name("shard-2");
  // Called directly, not through the helper above, because the operation answers with a Shard and
  // the helper unpacks a Cluster.
  auto added = clusters.AddShard(ctx_, add_shard);
  ASSERT_TRUE(added.ok()) << fendral::errors::TextOf(added.error());
  EXPECT_EQ(Unpacked<rd::Shard>(added->response()).cluster_id(), id);
  EXPECT_EQ(Unpacked<rd::AddClusterShardMetadata>(added->metadata()).shard_name(), "shard-2");

  rd::ListClusterOperationsRequest ops;
  ops.set_cluster_id(id);
  auto made = clusters.ClusterOperationsIterator(ctx_, ops).TakeAll();
  ASSERT_TRUE(made.ok());
  // The seven are Create, Stop, Start, Move, EnableSharding, Backup and AddShard. Another changing
  // call placed above this line raises the number.
  EXPECT_EQ(made->size(), 7u);

  // Both resolvers of the kind: by name in the profile's folder, by id.
  EXPECT_EQ(oru::testing::ResolvedIds(*sdk_, sdk::sdkresolvers::RedisClusterResolver, "cache-1", "folder-2",
                                      cli::resolver::RedisClusterArgResolver, id),
            std::make_pair(id, id));

  rd::DeleteClusterRequest remove;
  remove.set_cluster_id(id);
  // Comes last, since the steps before it need the stored cluster. The answer is the empty type,
  // so there is nothing to unpack, and the proof is the failing Get that follows.
  ASSERT_TRUE(clusters.Delete(ctx_, remove).ok());
  rd::GetClusterRequest get;
  get.set_cluster_id(id);
  EXPECT_EQ(fendral::errors::TextOf(clusters.Get(ctx_, get).error()),
            "rpc error: code = NotFound desc = Cluster " + id + " not found");
}

// Neither service has a method that creates its resource, only Get and List, so the test puts
// backups and presets into the test cloud itself, under the full name of the service that will
// serve them.
TEST_F(RedisClientsTest, BackupsAndPresets) {
  for (const char* id : {"backup-1", "backup-2"}) {
    auto b = std::make_unique<rd::Backup>();
    b->set_id(id);
    b->set_folder_id("folder-1");
    b->add_source_shard_names("shard-1");
    // Put takes over the message, which is why a new one is made in each turn of the loop.
    cloud_->Put(std::string(kPackage) + ".BackupService", std::move(b));
  }
  auto backups = sdk_->ServiceClient<rd::BackupServiceClient>();
  rd::GetBackupRequest get;
  get.set_backup_id("backup-2");
  auto got = backups.Get(ctx_, get);
  ASSERT_TRUE(got.ok()) << fendral::errors::TextOf(got.error());
  EXPECT_EQ(got->source_shard_names(0), "shard-1");
  rd::ListBackupsRequest list;
  list.set_folder_id("folder-1");
  // A page of one makes the iterator fetch two pages for two backups. The count of List calls
  // below shows that it follows the page token and stops after the second page without asking for
  // a third.
  list.set_page_size(1);
  auto all = backups.BackupIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(all->size(), 2u);
  EXPECT_EQ(cloud_->Calls("/zarvok.cloud.mdb.redis.v1.BackupService/List").size(), 2u);  // one per page

  auto preset = std::make_unique<rd::ResourcePreset>();
  preset->set_id("preset-1");
  // This is 8589934592, more than 32 bits can hold. The LL suffix makes the shift happen in 64
  // bits, and the comparison at the end shows that the value comes through whole.
  preset->set_memory(8LL << 30);
  cloud_->Put(std::string(kPackage) + ".ResourcePresetService", std::move(preset));
  auto presets = sdk_->ServiceClient<rd::ResourcePresetServiceClient>();
  auto listed = presets.ResourcePresetIterator(ctx_, rd::ListResourcePresetsRequest()).TakeAll();
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].memory(), 8LL << 30);
}

// The log stream read to its end, opened again from the last record's token,
// and a failing opening.
TEST_F(RedisClientsTest, LogStreamResumesFromTheLastToken) {
  const std::string method = "/zarvok.cloud.mdb.redis.v1.ClusterService/StreamLogs";
  for (int i = 1; i <= 4; ++i) {
    cloud_->Logs().Append(tests::testcloud::kRedisStreamLogs, "c1",
                          {.seconds = i, .columns = {{"message", "line " + std::to_string(i)}}});
  }
  // The first opening ends after two of the four records.
  cloud_->Logs().BreakAfter(tests::testcloud::kRedisStreamLogs, "c1", 2, grpc::Status::OK);
  // With a count of 0 the stream for c2 fails before its first record.
  cloud_->Logs().BreakAfter(tests::testcloud::kRedisStreamLogs, "c2", 0,
                            grpc::Status(grpc::StatusCode::UNAVAILABLE, "logs are resting"));
  auto clusters = sdk_->ServiceClient<rd::ClusterServiceClient>();
  rd::StreamClusterLogsRequest request;
  request.set_cluster_id("c1");
  std::vector<std::string> lines;
  for (int opening = 0; opening < 2; ++opening) {
    auto stream = clusters.StreamLogs(ctx_, request);
    ASSERT_TRUE(stream.ok()) << fendral::errors::TextOf(stream.error());
    while (true) {
      auto record = (*stream)->Recv();
      // A normal end and an error both leave the loop here. A stream that broke off too early
      // shows up in the comparison of the lines.
      if (!record.ok()) break;
      lines.push_back(record->record().message().at("message"));
      // Kept after each record, not at the end, because the stream may stop at any point and the
      // last token received is the place to resume from.
      request.set_record_token(record->next_record_token());
    }
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"line 1", "line 2", "line 3", "line 4"}));
  // Taken before the c2 stream is opened, which would add a third call to the same method.
  auto calls = cloud_->Calls(method);
  ASSERT_EQ(calls.size(), 2u);
  // The second opening must carry the token that came with the second record. A request of another
  // type would make the cast throw and fail the test.
  EXPECT_EQ(dynamic_cast<const rd::StreamClusterLogsRequest&>(calls[1].request()).record_token(), "2");

  request.set_cluster_id("c2");
  // The token belongs to the log of c1 and must not be sent along for c2.
  request.clear_record_token();
  auto failing = clusters.StreamLogs(ctx_, request);
  // Opening succeeds even though the server refuses: the status of a streaming call reaches the
  // client with the first Recv, so callers have to look for the error there.
  ASSERT_TRUE(failing.ok());
  EXPECT_EQ(fendral::errors::TextOf((*failing)->Recv().error()),
            "rpc error: code = Unavailable desc = logs are resting");
}

}  // namespace
