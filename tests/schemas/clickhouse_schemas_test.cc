// The managed ClickHouse schemas: every name found through the index in a
// fresh process, with each file's counts and the import orders; declaration
// orders, gaps and reserved numbers; the oneofs and enumeration options; the
// method options of the eight services; and the one JSON name that is not the
// plain lower-camel form, in the output formats.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/json_util.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "cli/pkg/encoder/encoder.h"
#include "pkg/protoregistry/registry.h"
#include "tests/support/method_options.h"
#include "zarvok/cloud/api/tools/options.pb.h"
#include "zarvok/cloud/validation.pb.h"

namespace {

namespace gp = google::protobuf;
namespace reg = pkg::protoregistry;

// The trailing dot lets Full append a bare name, and it makes a prefix test with this constant
// stop at a package boundary. Names in the config subpackage still match, because they go on after
// the same dot.
constexpr char kPackage[] = "zarvok.cloud.mdb.clickhouse.v1.";
// Ends in a slash, so a relative file name can be appended as it is. The same length is cut off
// again when the sweep turns a full path into a key.
constexpr char kDir[] = "zarvok/cloud/mdb/clickhouse/v1/";

// Takes names relative to the package, nested or in a subpackage, with dots between the parts:
// "config.ClickhouseConfig" becomes "zarvok.cloud.mdb.clickhouse.v1.config.ClickhouseConfig".
std::string Full(const std::string& name) { return kPackage + name; }

// The member order matters, since the expected table fills it by position as messages, enums,
// services. The zero defaults matter too: a map entry created on first access starts at 0/0/0 and
// can be incremented at once.
struct FileCounts {
  int messages = 0;  // nested and map entries included
  int enums = 0;
  int services = 0;
};

// Adds a message and, by recursion, everything nested below it to the running counts. Only enums
// declared inside messages are seen here, so the caller has to add the file's top-level enums
// itself. A message holding one enum and one nested message with another enum adds 2 messages and
// 2 enums.
void Count(const gp::Descriptor* m, FileCounts& c) {
  ++c.messages;
  c.enums += m->enum_type_count();
  for (int i = 0; i < m->nested_type_count(); ++i) Count(m->nested_type(i), c);
}

// Returns the imports in the order the file declares them. A null file gives an empty list, so a
// failed lookup turns up as an import mismatch in the sweep instead of a crash.
std::vector<std::string> Imports(const gp::FileDescriptor* f) {
  std::vector<std::string> out;
  for (int i = 0; f != nullptr && i < f->dependency_count(); ++i) out.push_back(f->dependency(i)->name());
  return out;
}

// Looks every indexed name of the two packages up, then checks each file's
// counts and the import orders, and exits 0 when all is as declared.
[[noreturn]] void SweepAndExit() {
  // Failures are counted and printed as they occur and the sweep carries on, so one run names
  // everything that is wrong. The total decides the exit code at the end.
  int bad = 0;
  auto fail = [&](const std::string& what) {
    std::fprintf(stderr, "missing or wrong: %s\n", what.c_str());
    ++bad;
  };
  // This has to come before the first registry lookup. The lookups below register files as they
  // go, so a descriptor found later would say nothing about whether start-up had already
  // registered it.
  if (gp::DescriptorPool::generated_pool()->FindFileByName(std::string(kDir) + "cluster_service.proto") != nullptr) {
    fail("cluster_service.proto registered at start-up");
  }
  // Keys are paths below the package directory and values are messages/enums/services. Map entries
  // and nested types count as messages, so a new map field raises a file's first number as well.
  // The 18 rows add up to 179 messages, 31 enums and 8 services.
  const std::map<std::string, FileCounts> want = {
      {"backup.proto", {1, 1, 0}},           {"backup_service.proto", {3, 0, 1}},
      {"cluster.proto", {15, 7, 0}},         {"cluster_service.proto", {79, 3, 1}},
      {"database.proto", {2, 0, 0}},         {"database_service.proto", {7, 0, 1}},
      {"format_schema.proto", {1, 1, 0}},    {"format_schema_service.proto", {9, 0, 1}},
      {"maintenance.proto", {4, 1, 0}},      {"ml_model.proto", {1, 1, 0}},
      {"ml_model_service.proto", {9, 0, 1}}, {"resource_preset.proto", {1, 0, 0}},
      {"resource_preset_service.proto", {3, 0, 1}}, {"user.proto", {5, 11, 0}},
      {"user_service.proto", {13, 0, 1}},    {"version.proto", {1, 0, 0}},
      {"versions_service.proto", {2, 0, 1}}, {"config/clickhouse.proto", {23, 6, 0}},
  };
  // Every name by full name first, each lookup registering what it needs.
  const std::string prefix = std::string(kPackage).substr(0, std::string(kPackage).size() - 1);
  // Counts gathered from the index alone, under the same relative keys as the expected table. They
  // are compared with that table and also with a walk through the descriptors.
  std::map<std::string, FileCounts> found;
  // Cuts the directory off by length, without comparing it:
  // "zarvok/cloud/mdb/clickhouse/v1/config/clickhouse.proto" gives "config/clickhouse.proto". A
  // file from another directory would get a key that the expected table lacks, which the size
  // check after the loop reports.
  auto file_of = [&](const gp::FileDescriptor* f) { return f->name().substr(std::string(kDir).size()); };
  for (std::string_view name : reg::AllNames(reg::Kind::kMessage)) {
    // The prefix has no trailing dot and covers both the v1 package and its config subpackage,
    // whose file has its own row in the table.
    if (!name.starts_with(prefix)) continue;
    const gp::Descriptor* d = reg::FindMessageTypeByName(name);
    // A message needs both its descriptor and a prototype to create instances from. A name that
    // fails either is left out of the counts, so its file also comes up one short in the
    // comparison below.
    if (d == nullptr || reg::Prototype(name) == nullptr) {
      fail(std::string(name));
      continue;
    }
    ++found[file_of(d->file())].messages;
  }
  // The index lists nested enums under their full names too. The user.proto row can only reach 11
  // enums if those declared inside its messages are found here.
  for (std::string_view name : reg::AllNames(reg::Kind::kEnum)) {
    if (!name.starts_with(prefix)) continue;
    const gp::EnumDescriptor* e = reg::FindEnumTypeByName(name);
    if (e == nullptr) {
      fail(std::string(name));
      continue;
    }
    ++found[file_of(e->file())].enums;
  }
  // Totals over the eight services, checked once after the file loop.
  int methods = 0, streams = 0;
  for (std::string_view name : reg::AllNames(reg::Kind::kService)) {
    if (!name.starts_with(prefix)) continue;
    const gp::ServiceDescriptor* s = reg::FindServiceByName(name);
    if (s == nullptr) {
      fail(std::string(name));
      continue;
    }
    ++found[file_of(s->file())].services;
    for (int i = 0; i < s->method_count(); ++i) {
      ++methods;
      if (s->method(i)->server_streaming()) ++streams;
      // No service of the package takes a stream of requests, so a client-streaming method is a
      // failure in itself, whatever the totals say.
      if (s->method(i)->client_streaming()) fail(s->method(i)->full_name() + " streams its requests");
    }
  }
  // Then each file as a whole: what the index found is all the file holds.
  for (const auto& [file, counts] : want) {
    const gp::FileDescriptor* f = reg::FindFileByName(kDir + file);
    if (f == nullptr) {
      fail(file);
      continue;
    }
    // A second count, taken from the file's own descriptor tree. Top-level enums and services come
    // straight from the file, while Count adds the messages and the enums inside them. A name
    // missing from the index thus shows up even when the file itself is complete.
    FileCounts walked;
    walked.enums = f->enum_type_count();
    walked.services = f->service_count();
    for (int i = 0; i < f->message_type_count(); ++i) Count(f->message_type(i), walked);
    // Reading through the subscript inserts a zeroed entry when the index found nothing for this
    // file. The comparison then reports 0/0/0 for it.
    const FileCounts& indexed = found[file];
    // The walked counts are compared first and the indexed ones second. When both differ from the
    // table, the file is reported twice, in that order.
    for (const FileCounts& c : {walked, indexed}) {
      if (c.messages != counts.messages || c.enums != counts.enums || c.services != counts.services) {
        fail(file + " counts " + std::to_string(c.messages) + "/" + std::to_string(c.enums) + "/" +
             std::to_string(c.services));
      }
    }
  }
  // The loop above has added an entry for each expected file it could look up, so a larger size
  // here means that the index led to a file the table does not list.
  if (found.size() != want.size()) fail("files of the package");
  // The method tables further down add up to the same number: 35 for clusters, 2 for backups, 4
  // for databases, 7 for users, 5 each for format schemas and models, 2 for resource presets and 1
  // for versions make 61. The single stream is StreamLogs.
  if (methods != 61 || streams != 1) {
    fail("methods " + std::to_string(methods) + ", streams " + std::to_string(streams));
  }

  // The vectors are compared element by element, so moving an import inside the schema fails here
  // even if the set of imports stays the same.
  const std::vector<std::string> cluster = {"google/protobuf/timestamp.proto",
                                            "google/protobuf/wrappers.proto",
                                            "google/type/timeofday.proto",
                                            "zarvok/cloud/api/tools/options.proto",
                                            std::string(kDir) + "config/clickhouse.proto",
                                            std::string(kDir) + "maintenance.proto",
                                            "zarvok/cloud/validation.proto"};
  if (Imports(reg::FindFileByName(std::string(kDir) + "cluster.proto")) != cluster) fail("cluster.proto imports");
  // The order is not alphabetical throughout: config/clickhouse.proto and maintenance.proto follow
  // user.proto, and oru/options.proto closes the list.
  const std::vector<std::string> service = {"google/api/annotations.proto",
                                            "google/protobuf/field_mask.proto",
                                            "google/protobuf/timestamp.proto",
                                            "google/protobuf/wrappers.proto",
                                            "google/type/timeofday.proto",
                                            "zarvok/cloud/api/operation.proto",
                                            "zarvok/cloud/api/tools/options.proto",
                                            "zarvok/cloud/operation/operation.proto",
                                            "zarvok/cloud/validation.proto",
                                            std::string(kDir) + "backup.proto",
                                            std::string(kDir) + "cluster.proto",
                                            std::string(kDir) + "database.proto",
                                            std::string(kDir) + "user.proto",
                                            std::string(kDir) + "config/clickhouse.proto",
                                            std::string(kDir) + "maintenance.proto",
                                            "oru/options.proto"};
  if (Imports(reg::FindFileByName(std::string(kDir) + "cluster_service.proto")) != service) {
    fail("cluster_service.proto imports");
  }
  // The death test matches this line as well as the exit code, so its wording is part of the
  // contract between the two.
  std::fprintf(stderr, "wrong: %d\n", bad);
  // Ends the child without running exit handlers or static destructors, so nothing in the teardown
  // can change the reported status.
  std::_Exit(bad == 0 ? 0 : 1);
}

TEST(ClickhouseSchemasDeathTest, EveryNameRegistersOnFirstLookup) {
  // In this style the child starts the test binary anew and runs just this test. A plain fork
  // would inherit whatever the parent had registered by then, and the start-up check in the sweep
  // would depend on which tests ran earlier.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SweepAndExit(), ::testing::ExitedWithCode(0), "wrong: 0");
}

// A missing message is recorded as a non-fatal failure and null is returned, so the caller still
// has to deal with null. Numbers accepts it, and tests that go on to use the descriptor assert
// first.
const gp::Descriptor* Message(const std::string& name) {
  const gp::Descriptor* d = reg::FindMessageTypeByName(Full(name));
  EXPECT_NE(d, nullptr) << name;
  return d;
}

// Descriptors index fields by declaration order, not by number, which is what the comparison below
// relies on. Null gives an empty list, so a missing message fails its own case and the others
// still run.
std::vector<int> Numbers(const gp::Descriptor* d) {
  std::vector<int> out;
  for (int i = 0; d != nullptr && i < d->field_count(); ++i) out.push_back(d->field(i)->number());
  return out;
}

// Where declaration order leaves number order, the declaration order holds.
TEST(ClickhouseSchemas, FieldNumbersInDeclarationOrder) {
  struct Case {
    std::string message;
    std::vector<int> numbers;
  };
  // The rows keep out-of-order runs and gaps alike. ClickhouseConfig goes from 5 to 35 and has 13
  // before 12, Backup has 6 before 5, and RescheduleMaintenanceMetadata jumps from 1 to 4.
  // UserSettings has 136 fields with numbers up to 138, which leaves exactly the two gaps named
  // below.
  const std::vector<Case> cases = {
      {"config.ClickhouseConfig",
       {1,  2,  3,  4,  5,  35, 36, 37, 6,  7,  8,  9,  10, 11, 13, 12, 14, 66, 15, 16, 17, 18,
        19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 42, 55, 56, 49, 50, 51, 52, 53,
        54, 57, 58, 59, 60, 61, 62, 63, 64, 65, 33, 48, 34, 38, 39, 40, 41, 46, 47, 43, 44, 45}},
      {"config.ClickhouseConfig.MergeTree",
       {1, 2, 3, 4, 9, 10, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
      {"config.ClickhouseConfig.ExternalDictionary.Structure", {1, 3, 4, 5, 2}},
      {"ConfigSpec", {3, 1, 2, 4, 5, 6, 7, 8, 9, 10}},
      {"ClusterConfig", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"Backup", {1, 2, 3, 4, 6, 5, 7, 8}},
      {"RestoreClusterRequest", {1, 13, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"RescheduleMaintenanceMetadata", {1, 4}},
      {"ListResourcePresetsRequest", {2, 3}},
      {"ListVersionsRequest", {1, 2}},
      {"ListClusterLogsRequest", {1, 2, 3, 4, 5, 6, 7}},
      {"UserSettings",
       {1,   2,   96,  39,  97,  40,  41,  98,  3,   4,   99,  100, 5,   101, 42,  6,   7,   43,  72,  73,
        81,  46,  47,  9,   48,  49,  10,  50,  51,  52,  53,  54,  55,  74,  75,  76,  77,  56,  8,   11,
        12,  57,  58,  102, 103, 59,  60,  13,  14,  15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,
        26,  27,  28,  29,  30,  31,  87,  88,  89,  90,  91,  92,  104, 105, 32,  33,  34,  35,  36,  37,
        38,  84,  85,  86,  61,  62,  106, 107, 108, 63,  64,  109, 78,  110, 79,  65,  66,  67,  68,  69,
        70,  71,  111, 112, 93,  94,  95,  80,  113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124,
        125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 44,  45}},
  };
  for (const auto& c : cases) EXPECT_EQ(Numbers(Message(c.message)), c.numbers) << c.message;

  // 82 and 83 are simply unused; only a permission reserves a number.
  const gp::Descriptor* settings = Message("UserSettings");
  // Fatal, because the descriptor is dereferenced right after this and again at the end of the
  // test.
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->reserved_range_count(), 0);
  const gp::Descriptor* permission = Message("Permission");
  ASSERT_NE(permission, nullptr);
  ASSERT_EQ(permission->reserved_range_count(), 1);
  EXPECT_EQ(permission->reserved_range(0)->start, 2);
  // The end of a reserved range is exclusive in a descriptor, so 2 to 3 reserves the number 2
  // alone.
  EXPECT_EQ(permission->reserved_range(0)->end, 3);

  // Collected over both messages in turn, user settings first, and in declaration order within
  // each. The expected list therefore depends on that order as well as on the names.
  std::vector<std::string> deprecated;
  for (const char* name : {"UserSettings", "config.ClickhouseConfig"}) {
    const gp::Descriptor* d = Message(name);
    for (int i = 0; d != nullptr && i < d->field_count(); ++i) {
      if (d->field(i)->options().deprecated()) deprecated.push_back(d->field(i)->name());
    }
  }
  EXPECT_EQ(deprecated, (std::vector<std::string>{"compile", "min_count_to_compile",
                                                  "builtin_dictionaries_reload_interval"}));
  // A field can only be packed if it is repeated and of a scalar or enum type, so this settles the
  // field's shape along with its encoding.
  EXPECT_TRUE(settings->FindFieldByName("join_algorithm")->is_packed());
}

TEST(ClickhouseSchemas, OneofsAndEnumerations) {
  const gp::Descriptor* dictionary = Message("config.ClickhouseConfig.ExternalDictionary");
  ASSERT_NE(dictionary, nullptr);
  // Counts the oneofs written in the schema. The synthetic ones that proto3 creates for optional
  // fields are left out.
  ASSERT_EQ(dictionary->real_oneof_decl_count(), 2);
  std::vector<std::vector<std::string>> options;
  for (const gp::Descriptor* d : {dictionary, Message("MaintenanceWindow")}) {
    // Real oneofs come before synthetic ones in a descriptor, so the indexes below the real count
    // reach just the declared oneofs.
    for (int i = 0; i < d->real_oneof_decl_count(); ++i) {
      const gp::OneofDescriptor* o = d->oneof_decl(i);
      EXPECT_TRUE(o->options().GetExtension(zarvok::cloud::exactly_one)) << o->full_name();
      // Each entry starts with the oneof's own name and the loop then appends its fields in order:
      // "lifetime", "fixed_lifetime", "lifetime_range".
      options.push_back({o->name()});
      for (int j = 0; j < o->field_count(); ++j) options.back().push_back(o->field(j)->name());
    }
  }
  EXPECT_EQ(options, (std::vector<std::vector<std::string>>{
                         {"lifetime", "fixed_lifetime", "lifetime_range"},
                         {"source", "http_source", "mysql_source", "clickhouse_source", "mongodb_source",
                          "postgresql_source"},
                         {"policy", "anytime", "weekly_maintenance_window"}}));

  // The unspecified-value lint skip on the four health and status enumerations.
  std::vector<std::string> skipped;
  for (std::string_view name : reg::AllNames(reg::Kind::kEnum)) {
    if (!name.starts_with(kPackage)) continue;
    const gp::EnumDescriptor* e = reg::FindEnumTypeByName(name);
    ASSERT_NE(e, nullptr);
    // An enum without this extension yields the default instance, whose skip flag is false, so no
    // presence check is needed.
    if (e->options().GetExtension(zarvok::cloud::api::tools::enumeration).lint_skip().unspecified_value()) {
      // Names are kept relative to the package and in index order. The expected list below stands
      // in that order, which is alphabetical for these four.
      skipped.push_back(e->full_name().substr(std::string(kPackage).size()));
    }
  }
  EXPECT_EQ(skipped, (std::vector<std::string>{"Cluster.Health", "Cluster.Status", "Host.Health", "Service.Health"}));
  // Host and service health differ; the two log service types are apart.
  EXPECT_EQ(reg::FindEnumTypeByName(Full("Host.Health"))->value_count(), 4);
  // One value fewer than the host enum, so the two cannot be treated as the same enumeration in
  // spite of their equal short names.
  EXPECT_EQ(reg::FindEnumTypeByName(Full("Service.Health"))->value_count(), 3);
  // Descriptors are compared by address. Each type has one descriptor in its pool, so two
  // addresses mean two types, even where the nested names agree.
  EXPECT_NE(reg::FindEnumTypeByName(Full("ListClusterLogsRequest.ServiceType")),
            reg::FindEnumTypeByName(Full("StreamClusterLogsRequest.ServiceType")));
  const gp::EnumDescriptor* read = reg::FindEnumTypeByName(Full("UserSettings.LocalFilesystemReadMethod"));
  ASSERT_NE(read, nullptr);
  // The value name is matched letter for letter as the schema spells it, so a change of spelling
  // there has to be made here too.
  EXPECT_EQ(read->FindValueByNumber(4)->name(), "LOCAL_FILESYSTEM_READ_METHOD_NMAP");
}

TEST(ClickhouseSchemas, MethodOptions) {
  // Used by the loop over the twin services below, while the tables write their paths out in full.
  const std::string clusters = "/managed-clickhouse/v1/clusters";
  // A row holds the method, its HTTP rule, the metadata type and the response type. Types of this
  // package stand by their short names, and one from elsewhere, such as google.protobuf.Empty, in
  // full. The two type columns are empty for plain reads. Not each POST ends in an asterisk:
  // Start, Stop and Backup go without, while Move and Restore have it, so a neighbour's row cannot
  // simply be copied.
  oru::testing::CheckMethodOptions(Full("ClusterService"), {
      {"Get", "GET /managed-clickhouse/v1/clusters/{cluster_id}", "", "", false},
      {"List", "GET /managed-clickhouse/v1/clusters", "", "", false},
      {"Create", "POST /managed-clickhouse/v1/clusters *", "CreateClusterMetadata", "Cluster", false},
      {"Update", "PATCH /managed-clickhouse/v1/clusters/{cluster_id} *", "UpdateClusterMetadata", "Cluster", false},
      {"Delete", "DELETE /managed-clickhouse/v1/clusters/{cluster_id}", "DeleteClusterMetadata",
       "google.protobuf.Empty", false},
      {"Start", "POST /managed-clickhouse/v1/clusters/{cluster_id}:start", "StartClusterMetadata", "Cluster", false},
      {"Stop", "POST /managed-clickhouse/v1/clusters/{cluster_id}:stop", "StopClusterMetadata", "Cluster", false},
      {"Move", "POST /managed-clickhouse/v1/clusters/{cluster_id}:move *", "MoveClusterMetadata", "Cluster", false},
      {"AddZookeeper", "POST /managed-clickhouse/v1/clusters/{cluster_id}:addZookeeper *",
       "AddClusterZookeeperMetadata", "Cluster", false},
      {"Backup", "POST /managed-clickhouse/v1/clusters/{cluster_id}:backup", "BackupClusterMetadata", "Cluster",
       false},
      {"Restore", "POST /managed-clickhouse/v1/clusters:restore *", "RestoreClusterMetadata", "Cluster", false},
      {"RescheduleMaintenance", "POST /managed-clickhouse/v1/clusters/{cluster_id}:rescheduleMaintenance *",
       "RescheduleMaintenanceMetadata", "Cluster", false},
      {"ListLogs", "GET /managed-clickhouse/v1/clusters/{cluster_id}:logs", "", "", false},
      {"StreamLogs", "GET /managed-clickhouse/v1/clusters/{cluster_id}:stream_logs", "", "", true},
      {"ListOperations", "GET /managed-clickhouse/v1/clusters/{cluster_id}/operations", "", "", false},
      {"ListBackups", "GET /managed-clickhouse/v1/clusters/{cluster_id}/backups", "", "", false},
      {"ListHosts", "GET /managed-clickhouse/v1/clusters/{cluster_id}/hosts", "", "", false},
      {"AddHosts", "POST /managed-clickhouse/v1/clusters/{cluster_id}/hosts:batchCreate *",
       "AddClusterHostsMetadata", "google.protobuf.Empty", false},
      {"UpdateHosts", "POST /managed-clickhouse/v1/clusters/{cluster_id}/hosts:batchUpdate *",
       "UpdateClusterHostsMetadata", "google.protobuf.Empty", true},
      {"DeleteHosts", "POST /managed-clickhouse/v1/clusters/{cluster_id}/hosts:batchDelete *",
       "DeleteClusterHostsMetadata", "google.protobuf.Empty", true},
      {"RestartHosts", "POST /managed-clickhouse/v1/clusters/{cluster_id}/hosts:restartHosts *",
       "RestartClusterHostsMetadata", "google.protobuf.Empty", false},
      {"GetShard", "GET /managed-clickhouse/v1/clusters/{cluster_id}/shards/{shard_name}", "", "", false},
      {"ListShards", "GET /managed-clickhouse/v1/clusters/{cluster_id}/shards", "", "", false},
      {"AddShard", "POST /managed-clickhouse/v1/clusters/{cluster_id}/shards *", "AddClusterShardMetadata", "Shard",
       false},
      {"UpdateShard", "PATCH /managed-clickhouse/v1/clusters/{cluster_id}/shards/{shard_name} *",
       "UpdateClusterShardMetadata", "Shard", false},
      {"DeleteShard", "DELETE /managed-clickhouse/v1/clusters/{cluster_id}/shards/{shard_name}",
       "DeleteClusterShardMetadata", "google.protobuf.Empty", false},
      {"GetShardGroup", "GET /managed-clickhouse/v1/clusters/{cluster_id}/shardGroups/{shard_group_name}", "", "",
       false},
      {"ListShardGroups", "GET /managed-clickhouse/v1/clusters/{cluster_id}/shardGroups", "", "", false},
      {"CreateShardGroup", "POST /managed-clickhouse/v1/clusters/{cluster_id}/shardGroups *",
       "CreateClusterShardGroupMetadata", "ShardGroup", false},
      {"UpdateShardGroup", "PATCH /managed-clickhouse/v1/clusters/{cluster_id}/shardGroups/{shard_group_name} *",
       "UpdateClusterShardGroupMetadata", "ShardGroup", false},
      {"DeleteShardGroup", "DELETE /managed-clickhouse/v1/clusters/{cluster_id}/shardGroups/{shard_group_name}",
       "DeleteClusterShardGroupMetadata", "google.protobuf.Empty", false},
      {"ListExternalDictionaries", "GET /managed-clickhouse/v1/clusters/{cluster_id}/externalDictionaries", "", "",
       false},
      {"CreateExternalDictionary", "POST /managed-clickhouse/v1/clusters/{cluster_id}:createExternalDictionary *",
       "CreateClusterExternalDictionaryMetadata", "Cluster", false},
      {"UpdateExternalDictionary", "POST /managed-clickhouse/v1/clusters/{cluster_id}:updateExternalDictionary *",
       "UpdateClusterExternalDictionaryMetadata", "Cluster", true},
      {"DeleteExternalDictionary", "POST /managed-clickhouse/v1/clusters/{cluster_id}:deleteExternalDictionary *",
       "DeleteClusterExternalDictionaryMetadata", "Cluster", true},
  });
  oru::testing::CheckMethodOptions(Full("BackupService"), {
      {"Get", "GET /managed-clickhouse/v1/backups/{backup_id}", "", "", false},
      {"List", "GET /managed-clickhouse/v1/backups", "", "", false},
  });
  // Databases have no Update row, unlike users and clusters.
  oru::testing::CheckMethodOptions(Full("DatabaseService"), {
      {"Get", "GET /managed-clickhouse/v1/clusters/{cluster_id}/databases/{database_name}", "", "", false},
      {"List", "GET /managed-clickhouse/v1/clusters/{cluster_id}/databases", "", "", false},
      {"Create", "POST /managed-clickhouse/v1/clusters/{cluster_id}/databases *", "CreateDatabaseMetadata",
       "Database", false},
      {"Delete", "DELETE /managed-clickhouse/v1/clusters/{cluster_id}/databases/{database_name}",
       "DeleteDatabaseMetadata", "google.protobuf.Empty", false},
  });
  // Users are addressed by cluster and name together, and granting or revoking a permission
  // answers with the changed User type rather than with Empty.
  oru::testing::CheckMethodOptions(Full("UserService"), {
      {"Get", "GET /managed-clickhouse/v1/clusters/{cluster_id}/users/{user_name}", "", "", false},
      {"List", "GET /managed-clickhouse/v1/clusters/{cluster_id}/users", "", "", false},
      {"Create", "POST /managed-clickhouse/v1/clusters/{cluster_id}/users *", "CreateUserMetadata", "User", false},
      {"Update", "PATCH /managed-clickhouse/v1/clusters/{cluster_id}/users/{user_name} *", "UpdateUserMetadata",
       "User", false},
      {"Delete", "DELETE /managed-clickhouse/v1/clusters/{cluster_id}/users/{user_name}", "DeleteUserMetadata",
       "google.protobuf.Empty", false},
      {"GrantPermission", "POST /managed-clickhouse/v1/clusters/{cluster_id}/users/{user_name}:grantPermission *",
       "GrantUserPermissionMetadata", "User", false},
      {"RevokePermission", "POST /managed-clickhouse/v1/clusters/{cluster_id}/users/{user_name}:revokePermission *",
       "RevokeUserPermissionMetadata", "User", false},
  });
  // The two services of named files are twins but for their names.
  for (const auto& [service, segment, field, type] : std::vector<std::tuple<std::string, std::string, std::string,
                                                                           std::string>>{
           {"FormatSchemaService", "formatSchemas", "format_schema_name", "FormatSchema"},
           {"MlModelService", "mlModels", "ml_model_name", "MlModel"}}) {
    // For FormatSchemaService this gives
    // "/managed-clickhouse/v1/clusters/{cluster_id}/formatSchemas", and the next line adds
    // "/{format_schema_name}" for a single one.
    const std::string list = clusters + "/{cluster_id}/" + segment;
    const std::string one = list + "/{" + field + "}";
    const std::string get = "GET " + one, all = "GET " + list, create = "POST " + list + " *",
                      update = "PATCH " + one + " *", remove = "DELETE " + one;
    const std::string created = "Create" + type + "Metadata", updated = "Update" + type + "Metadata",
                      deleted = "Delete" + type + "Metadata";
    // The rows take C strings that point into the locals above. Those live until the end of the
    // iteration, so they outlast the call.
    oru::testing::CheckMethodOptions(Full(service), {
        {"Get", get.c_str(), "", "", false},
        {"List", all.c_str(), "", "", false},
        {"Create", create.c_str(), created.c_str(), type.c_str(), false},
        {"Update", update.c_str(), updated.c_str(), type.c_str(), false},
        {"Delete", remove.c_str(), deleted.c_str(), "google.protobuf.Empty", false},
    });
  }
  oru::testing::CheckMethodOptions(Full("ResourcePresetService"), {
      {"Get", "GET /managed-clickhouse/v1/resourcePresets/{resource_preset_id}", "", "", false},
      {"List", "GET /managed-clickhouse/v1/resourcePresets", "", "", false},
  });
  oru::testing::CheckMethodOptions(Full("VersionsService"), {
      {"List", "GET /managed-clickhouse/v1/versions", "", "", false},
  });
}

// Encodes a message in the named format and returns the text. The encoder is handed a shared
// pointer, so a copy of the same dynamic type is made and the caller's message stays untouched. A
// failed encoding records a test failure and returns an empty string, which then fails the
// caller's comparison as well.
std::string Print(const cli::encoder::Format& format, const gp::Message& m) {
  std::shared_ptr<gp::Message> copy(m.New());
  copy->CopyFrom(m);
  auto out = cli::encoder::Encode(format, cli::encoder::Value::Of(cli::encoder::MessagePtr(copy)));
  EXPECT_TRUE(out.ok());
  return out.ok() ? *out : "";
}

// Field 63 of the user settings keeps the underscore before its digits in
// its JSON name, both ways; its neighbour has the plain form.
TEST(ClickhouseSchemas, TheOneExplicitJsonName) {
  // New on the prototype returns an object that the caller owns, hence the unique pointer. The
  // prototype itself is not changed.
  std::unique_ptr<gp::Message> settings(reg::Prototype(Full("UserSettings"))->New());
  for (const char* name : {"output_format_json_quote_64bit_integers", "output_format_json_quote_denormals"}) {
    // Both settings are wrapper messages with a single "value" field, so they are set through
    // reflection in two steps: first the wrapper, then its bool. In JSON a wrapper appears as the
    // bare value, so the expected text shows plain true.
    const gp::FieldDescriptor* f = settings->GetDescriptor()->FindFieldByName(name);
    gp::Message* wrapper = settings->GetReflection()->MutableMessage(settings.get(), f);
    wrapper->GetReflection()->SetBool(wrapper, wrapper->GetDescriptor()->FindFieldByName("value"), true);
  }
  // The usual rule drops underscores and capitalises the next letter, which would give
  // "outputFormatJsonQuote64bitIntegers". The explicit name keeps the underscore before 64.
  EXPECT_EQ(Print("json-rest", *settings), R"({
  "outputFormatJsonQuote_64bitIntegers": true,
  "outputFormatJsonQuoteDenormals": true
}
)");
  // This format prints the names as the schema spells them, so the explicit JSON name plays no
  // part in it.
  EXPECT_EQ(Print("json", *settings), R"({
  "output_format_json_quote_64bit_integers": true,
  "output_format_json_quote_denormals": true
}
)");
  std::unique_ptr<gp::Message> back(settings->New());
  // The parser rejects unknown names by default, so success already shows that the explicit form
  // is accepted. The value is false on purpose: a wrapper field has presence, and the check that
  // follows sees that it was set even though it holds the default.
  ASSERT_TRUE(gp::util::JsonStringToMessage(R"({"outputFormatJsonQuote_64bitIntegers": false})", back.get()).ok());
  EXPECT_TRUE(back->GetReflection()->HasField(
      *back, back->GetDescriptor()->FindFieldByName("output_format_json_quote_64bit_integers")));
}

}  // namespace
