// The PostgreSQL cluster schemas: every file registers the names it should,
// in order; the oneofs, numbers and JSON names where a slip is likely; the
// method shapes and operation types; the rules and the password masks.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/json_util.h>

#include <memory>
#include <string>
#include <vector>

#include "google/api/annotations.pb.h"
#include "pkg/logutil/hide_message.h"
#include "pkg/protoregistry/registry.h"
#include "tests/support/rule_cases.h"
#include "tests/testcloud/operations.h"
#include "zarvok/cloud/api/operation.pb.h"
#include "zarvok/cloud/api/tools/options.pb.h"
#include "zarvok/cloud/operation/operation.pb.h"

namespace {

namespace pb = google::protobuf;
namespace reg = pkg::protoregistry;

// Full puts this package and a dot in front of a short name, and Walk strips exactly that prefix
// again, so the tables below can hold names such as Cluster.Health and still be looked up by full
// name.
constexpr char kPackage[] = "zarvok.cloud.mdb.postgresql.v1";
// Ends in a slash because file names are appended to it as they stand, giving
// zarvok/cloud/mdb/postgresql/v1/backup.proto for backup.proto.
constexpr char kDir[] = "zarvok/cloud/mdb/postgresql/v1/";

std::string Full(const std::string& name) { return std::string(kPackage) + "." + name; }

// What one schema file is expected to register. Both lists are compared as whole vectors, so a
// new, removed or moved type in the proto file needs the same change at the same position here.
struct FileRow {
  std::string file;
  std::vector<std::string> enums;     // top-level first, then nested, message by message
  std::vector<std::string> messages;  // the same order, map entries included
  // Empty when the file declares no service; otherwise the file must declare exactly one, with
  // this name.
  std::string service;
};

// The expected contents of the package, built on the first call and shared by reference
// afterwards. Files are looked up by name, so the order of the rows carries no meaning, while the
// order of the names inside a row does. When a row or name is added, the totals at the end of the
// first test must change too.
const std::vector<FileRow>& Files() {
  static const std::vector<FileRow> rows = {
      {"backup.proto", {"Backup.BackupMethod", "Backup.BackupCreationType"}, {"Backup"}, ""},
      {"backup_service.proto",
       {},
       {"GetBackupRequest", "ListBackupsRequest", "ListBackupsResponse", "DeleteBackupRequest",
        "DeleteBackupMetadata"},
       "BackupService"},
      {"cluster.proto",
       {"Cluster.Environment", "Cluster.Health", "Cluster.Status", "ConnectionPoolerConfig.PoolingMode", "Host.Role",
        "Host.ReplicaType", "Host.Health", "Service.Type", "Service.Health"},
       {"Cluster", "Monitoring", "ClusterConfig", "ConnectionPoolerConfig", "Host", "HostConfig", "Service",
        "Resources", "Access", "PerformanceDiagnostics", "DiskSizeAutoscaling", "Cluster.LabelsEntry"},
       ""},
      {"cluster_service.proto",
       {"RescheduleMaintenanceRequest.RescheduleType", "ListClusterLogsRequest.ServiceType",
        "StreamClusterLogsRequest.ServiceType"},
       {"GetClusterRequest",
        "ListClustersRequest",
        "ListClustersResponse",
        "CreateClusterRequest",
        "CreateClusterMetadata",
        "UpdateClusterRequest",
        "UpdateClusterMetadata",
        "DeleteClusterRequest",
        "DeleteClusterMetadata",
        "StartClusterRequest",
        "StartClusterMetadata",
        "StopClusterRequest",
        "StopClusterMetadata",
        "MoveClusterRequest",
        "MoveClusterMetadata",
        "BackupClusterRequest",
        "BackupClusterMetadata",
        "RestoreClusterRequest",
        "RestoreClusterMetadata",
        "StartClusterFailoverRequest",
        "StartClusterFailoverMetadata",
        "RescheduleMaintenanceRequest",
        "RescheduleMaintenanceMetadata",
        "LogRecord",
        "ListClusterLogsRequest",
        "ListClusterLogsResponse",
        "StreamLogRecord",
        "StreamClusterLogsRequest",
        "ListClusterOperationsRequest",
        "ListClusterOperationsResponse",
        "ListClusterBackupsRequest",
        "ListClusterBackupsResponse",
        "ListClusterHostsRequest",
        "ListClusterHostsResponse",
        "AddClusterHostsRequest",
        "AddClusterHostsMetadata",
        "DeleteClusterHostsRequest",
        "DeleteClusterHostsMetadata",
        "UpdateClusterHostsRequest",
        "UpdateClusterHostsMetadata",
        "UpdateHostSpec",
        "HostSpec",
        "ConfigSpec",
        "ConfigHostSpec",
        "CreateClusterRequest.LabelsEntry",
        "UpdateClusterRequest.LabelsEntry",
        "RestoreClusterRequest.LabelsEntry",
        "LogRecord.MessageEntry"},
       "ClusterService"},
      {"database.proto", {}, {"Database", "Extension", "DatabaseSpec"}, ""},
      {"database_service.proto",
       {},
       {"GetDatabaseRequest", "ListDatabasesRequest", "ListDatabasesResponse", "CreateDatabaseRequest",
        "CreateDatabaseMetadata", "UpdateDatabaseRequest", "UpdateDatabaseMetadata", "DeleteDatabaseRequest",
        "DeleteDatabaseMetadata"},
       "DatabaseService"},
      {"maintenance.proto",
       {"WeeklyMaintenanceWindow.WeekDay"},
       {"MaintenanceWindow", "AnytimeMaintenanceWindow", "WeeklyMaintenanceWindow", "MaintenanceOperation"},
       ""},
      {"perf_diag.proto", {}, {"SessionState", "PrimaryKey", "QueryStats", "QueryStatement"}, ""},
      {"perf_diag_service.proto",
       {},
       {"ListRawStatementsRequest", "ListRawSessionStatesRequest", "ListRawSessionStatesResponse",
        "ListRawStatementsResponse"},
       "PerformanceDiagnosticsService"},
      {"resource_preset.proto", {}, {"ResourcePreset"}, ""},
      {"resource_preset_service.proto",
       {},
       {"GetResourcePresetRequest", "ListResourcePresetsRequest", "ListResourcePresetsResponse"},
       "ResourcePresetService"},
      {"user.proto",
       {"UserPasswordEncryption", "UserSettings.SynchronousCommit", "UserSettings.LogStatement",
        "UserSettings.TransactionIsolation", "UserSettings.PoolingMode"},
       {"User", "Permission", "UserSpec", "UserSettings"},
       ""},
      {"user_service.proto",
       {},
       {"GetUserRequest", "ListUsersRequest", "ListUsersResponse", "CreateUserRequest", "CreateUserMetadata",
        "UpdateUserRequest", "UpdateUserMetadata", "DeleteUserRequest", "DeleteUserMetadata",
        "GrantUserPermissionRequest", "GrantUserPermissionMetadata", "RevokeUserPermissionRequest",
        "RevokeUserPermissionMetadata"},
       "UserService"},
  };
  return rows;
}

// Names relative to the package, in the order protobuf registers them: the
// file's top-level types, then each message's nested ones.
void Walk(const pb::Descriptor* m, std::vector<std::string>& enums, std::vector<std::string>& messages) {
  // The trailing dot belongs to the prefix, so zarvok.cloud.mdb.postgresql.v1.Cluster.Health is
  // cut to Cluster.Health and keeps the name of its enclosing message.
  const std::string prefix = std::string(kPackage) + ".";
  for (int i = 0; i < m->enum_type_count(); ++i) enums.push_back(m->enum_type(i)->full_name().substr(prefix.size()));
  // A map field appears here as a nested message that protobuf generates for it, which is why
  // names such as Cluster.LabelsEntry are in the tables although no proto file spells them out.
  for (int i = 0; i < m->nested_type_count(); ++i) messages.push_back(m->nested_type(i)->full_name().substr(prefix.size()));
  // Recursion starts after all direct children of m have been added, so a type nested two levels
  // down comes after every sibling of its parent. Merging the two loops would change the order.
  for (int i = 0; i < m->nested_type_count(); ++i) Walk(m->nested_type(i), enums, messages);
}

// Compares each file with its row from two sides: the names read off the file descriptor must
// equal the row in order, and each name in the row must be found again through the registry. The
// running totals then check the table itself.
TEST(PostgresqlSchemas, EveryFileRegistersItsNamesInOrder) {
  int files = 0, enums = 0, messages = 0, entries = 0, services = 0;
  for (const auto& row : Files()) {
    SCOPED_TRACE(row.file);
    const pb::FileDescriptor* f = reg::FindFileByName(kDir + row.file);
    // Fatal, since everything below reads through f. It ends the whole test, so the rows after a
    // missing file are not checked in that run.
    ASSERT_NE(f, nullptr);
    ++files;
    EXPECT_EQ(f->package(), kPackage);
    EXPECT_EQ(f->options().java_package(), "zarvok.cloud.api.mdb.postgresql.v1");
    EXPECT_EQ(f->options().go_package(), "postgresql");
    EXPECT_EQ(f->extension_count(), 0);

    std::vector<std::string> got_enums, got_messages;
    const std::string prefix = std::string(kPackage) + ".";
    for (int i = 0; i < f->enum_type_count(); ++i) got_enums.push_back(f->enum_type(i)->name());
    for (int i = 0; i < f->message_type_count(); ++i) got_messages.push_back(f->message_type(i)->name());
    // Runs after the two loops over top-level types, which gives the order of the rows: for
    // user.proto the enum UserPasswordEncryption comes first and the enums nested in UserSettings
    // follow.
    for (int i = 0; i < f->message_type_count(); ++i) Walk(f->message_type(i), got_enums, got_messages);
    EXPECT_EQ(got_enums, row.enums);
    EXPECT_EQ(got_messages, row.messages);

    for (const auto& e : row.enums) EXPECT_NE(reg::FindEnumTypeByName(Full(e)), nullptr) << e;
    for (const auto& m : row.messages) {
      const pb::Descriptor* d = reg::FindMessageTypeByName(Full(m));
      ASSERT_NE(d, nullptr) << m;
      // Comparing pointers is enough, because a descriptor pool holds one descriptor per file. It
      // proves that the name resolves to the type in this file and not to one registered
      // elsewhere.
      EXPECT_EQ(d->file(), f) << m;
      // Counts the generated map entry messages by their option, not by their name, so an ordinary
      // message that happened to end in Entry would not be counted.
      if (d->options().map_entry()) ++entries;
    }
    enums += static_cast<int>(row.enums.size());
    messages += static_cast<int>(row.messages.size());
    EXPECT_EQ(f->service_count(), row.service.empty() ? 0 : 1);
    if (!row.service.empty()) {
      // The lookup by name must give the very descriptor that the file holds, so a service under
      // another name fails here even when the count of one is right.
      EXPECT_EQ(reg::FindServiceByName(Full(row.service)), f->service(0));
      ++services;
    }
  }
  // These totals catch what the loop can't: a row deleted from the table would simply not be
  // visited. The enums, for instance, add up as 2 in backup.proto, 9 in cluster.proto, 3 in
  // cluster_service.proto, 1 in maintenance.proto and 5 in user.proto, which makes 20.
  EXPECT_EQ(files, 13);
  EXPECT_EQ(enums, 20);
  EXPECT_EQ(messages, 111);
  // The labels maps of Cluster and of the create, update and restore requests, plus the message
  // map of LogRecord.
  EXPECT_EQ(entries, 5);
  EXPECT_EQ(services, 6);
}

// Pins the import lists of the two files that pull in the version settings. Each list is an
// alphabetical-looking head, then the 30 settings files, then maintenance.proto, and the position
// of every entry counts.
TEST(PostgresqlSchemas, ImportsInTheirOrder) {
  std::vector<std::string> settings;
  // The family is the outer loop, so all 15 postgresql files come before the first host file:
  // config/postgresql9_6.proto is the first entry and config/host16_1c.proto the last. Here 10
  // stands before 10_1c, unlike in the oneofs tested further down.
  for (const char* family : {"postgresql", "host"})
    for (const char* key : {"9_6", "10", "10_1c", "11", "11_1c", "12", "12_1c", "13", "13_1c", "14", "14_1c", "15",
                            "15_1c", "16", "16_1c"})
      settings.push_back(std::string(kDir) + "config/" + family + key + ".proto");
  std::vector<std::string> cluster = {"google/protobuf/timestamp.proto", "google/protobuf/wrappers.proto",
                                      "google/type/timeofday.proto", "zarvok/cloud/api/tools/options.proto",
                                      "zarvok/cloud/validation.proto"};
  cluster.insert(cluster.end(), settings.begin(), settings.end());
  // Must be appended after the settings, because the proto files import maintenance.proto last. In
  // all, cluster.proto has 5 + 30 + 1 = 36 imports.
  cluster.push_back(std::string(kDir) + "maintenance.proto");
  std::vector<std::string> service = {"google/api/annotations.proto",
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
                                      std::string(kDir) + "user.proto"};
  service.insert(service.end(), settings.begin(), settings.end());
  service.push_back(std::string(kDir) + "maintenance.proto");

  for (const auto& [file, want] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"cluster.proto", cluster}, {"cluster_service.proto", service}}) {
    const pb::FileDescriptor* f = reg::FindFileByName(kDir + file);
    ASSERT_NE(f, nullptr);
    std::vector<std::string> got;
    // The descriptor lists dependencies in the order of the import statements, so reordering the
    // imports of a proto file fails this test even though the schema means the same.
    for (int i = 0; i < f->dependency_count(); ++i) got.push_back(f->dependency(i)->name());
    EXPECT_EQ(got, want) << file;
  }
}

// Looks up a message by its short name. The fatal ASSERT macros need a function that returns void,
// so a failed lookup is recorded and null handed back; a caller that must stop there needs its own
// ASSERT_NE.
const pb::Descriptor* Message(const std::string& name) {
  const pb::Descriptor* d = reg::FindMessageTypeByName(Full(name));
  EXPECT_NE(d, nullptr) << name;
  return d;
}

// Field numbers are the wire format, so a changed number breaks data already written. The lists
// follow declaration order, not numeric order, which also shows a field that was moved:
// UpdateDatabaseRequest declares number 5 between 2 and 3.
TEST(PostgresqlSchemas, FieldNumbersInDeclarationOrder) {
  struct Case {
    std::string message;
    std::vector<int> numbers;
  };
  // ClusterConfig and ConfigSpec look alike but exchange 7 and 8: the fifth field is 8 in the
  // first and 7 in the second, and the reverse holds after 4, 5, 6. HostConfig and ConfigHostSpec
  // share one numbering.
  const std::vector<Case> cases = {
      {"ListResourcePresetsRequest", {2, 3}},
      {"RescheduleMaintenanceMetadata", {1, 4}},
      {"SessionState", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 23}},
      {"PrimaryKey", {1, 2, 4, 5, 6, 7}},
      {"UpdateDatabaseRequest", {1, 2, 5, 3, 4, 6}},
      {"UpdateUserRequest", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"ClusterConfig", {1, 2, 10, 3, 8, 13, 11, 14, 15, 18, 16, 19, 21, 22, 24, 25, 4, 5, 6, 7, 17, 9, 12, 23}},
      {"ConfigSpec", {1, 2, 10, 3, 7, 13, 11, 14, 15, 18, 16, 19, 21, 22, 24, 25, 4, 5, 6, 8, 17, 9, 12, 23}},
      {"HostConfig", {1, 4, 2, 3, 6, 5, 7, 8, 10, 9, 11, 12, 13, 14, 15}},
      {"ConfigHostSpec", {1, 4, 2, 3, 6, 5, 7, 8, 10, 9, 11, 12, 13, 14, 15}},
  };
  for (const auto& c : cases) {
    const pb::Descriptor* d = Message(c.message);
    ASSERT_NE(d, nullptr);
    std::vector<int> got;
    for (int i = 0; i < d->field_count(); ++i) got.push_back(d->field(i)->number());
    EXPECT_EQ(got, c.numbers) << c.message;
  }
  const pb::Descriptor* session = Message("SessionState");
  ASSERT_EQ(session->reserved_range_count(), 1);
  EXPECT_EQ(session->reserved_range(0)->start, 21);
  // The end of a reserved range in a message descriptor is exclusive, so 21 to 22 reserves the
  // single number 21, the gap between 20 and 22 in the list above.
  EXPECT_EQ(session->reserved_range(0)->end, 22);
  // PrimaryKey skips number 3 as well, but without reserving it.
  EXPECT_EQ(Message("PrimaryKey")->reserved_range_count(), 0);
  // The same field has different numbers in the two messages, so the bytes of one can't be read as
  // the other. Making them agree would break the wire format of one of them.
  EXPECT_EQ(Message("ConfigSpec")->FindFieldByName("backup_window_start")->number(), 8);
  EXPECT_EQ(Message("ClusterConfig")->FindFieldByName("backup_window_start")->number(), 7);
}

// The four messages with a version choice must offer the same 15 keys in the same order, each with
// its own JSON name and settings type. One key list drives the field name, the JSON name and the
// type name, so a single swapped option shows up in all three.
TEST(PostgresqlSchemas, VersionOneofsInKeyOrderWithTheirJsonNames) {
  // Declaration order in the oneof, where 10_1c precedes 10 while every other plain version
  // precedes its 1c form. Sorting this list would break the comparison.
  const std::vector<std::string> keys = {"9_6", "10_1c", "10", "11", "11_1c", "12", "12_1c", "13",
                                         "13_1c", "14", "14_1c", "15", "15_1c", "16", "16_1c"};
  struct Case {
    std::string message, json_prefix, type_prefix;
  };
  for (const Case& c : std::vector<Case>{
           {"ClusterConfig", "postgresqlConfig_", "PostgresqlConfigSet"},
           {"ConfigSpec", "postgresqlConfig_", "PostgresqlConfig"},
           {"HostConfig", "postgresqlHostConfig_", "PostgresqlHostConfig"},
           {"ConfigHostSpec", "postgresqlHostConfig_", "PostgresqlHostConfig"},
       }) {
    SCOPED_TRACE(c.message);
    const pb::Descriptor* d = Message(c.message);
    ASSERT_NE(d, nullptr);
    // Counts real oneofs, leaving out those protobuf makes up for optional fields. Real ones come
    // first in the descriptor, so index 0 below is the version choice.
    ASSERT_EQ(d->real_oneof_decl_count(), 1);
    const pb::OneofDescriptor* o = d->oneof_decl(0);
    EXPECT_EQ(o->name(), "postgresql_config");
    // Fatal because i also indexes keys, which has exactly 15 entries; a longer oneof would read
    // past its end.
    ASSERT_EQ(o->field_count(), 15);
    for (int i = 0; i < o->field_count(); ++i) {
      std::string type_key = keys[i];
      // Type names write the suffix with a capital: key 10_1c in ClusterConfig gives the field
      // postgresql_config_10_1c but the type PostgresqlConfigSet10_1C. Keys without the letter
      // stay as they are.
      for (char& ch : type_key)
        if (ch == 'c') ch = 'C';
      EXPECT_EQ(o->field(i)->name(), "postgresql_config_" + keys[i]);
      // These names have to be set explicitly in the proto file. Protobuf would otherwise drop the
      // underscores and turn postgresql_config_10_1c into postgresqlConfig101c. In the host
      // messages the JSON prefix even differs from the field name.
      EXPECT_EQ(o->field(i)->json_name(), c.json_prefix + keys[i]);
      EXPECT_EQ(o->field(i)->message_type()->full_name(),
                std::string(kPackage) + ".config." + c.type_prefix + type_key);
    }
  }

  // The JSON form carries the explicit names.
  std::unique_ptr<pb::Message> spec(reg::Prototype(Full("ConfigSpec"))->New());
  const pb::FieldDescriptor* option = spec->GetDescriptor()->FindFieldByName("postgresql_config_10_1c");
  // Asking for the mutable submessage selects that member of the oneof even though nothing is
  // written into it, and a selected empty message is printed as an empty object.
  spec->GetReflection()->MutableMessage(spec.get(), option);
  std::string json;
  ASSERT_TRUE(pb::util::MessageToJsonString(*spec, &json).ok());
  EXPECT_EQ(json, R"({"postgresqlConfig_10_1c":{}})");
  std::unique_ptr<pb::Message> host(reg::Prototype(Full("HostConfig"))->New());
  // The opposite direction, with the host prefix: the explicit name is parsed back and must select
  // the matching member.
  ASSERT_TRUE(pb::util::JsonStringToMessage(R"({"postgresqlHostConfig_14_1c":{}})", host.get()).ok());
  EXPECT_TRUE(host->GetReflection()->HasField(*host, host->GetDescriptor()->FindFieldByName("postgresql_config_14_1c")));

  const pb::Descriptor* window = Message("MaintenanceWindow");
  ASSERT_NE(window, nullptr);
  const pb::OneofDescriptor* policy = window->FindOneofByName("policy");
  ASSERT_NE(policy, nullptr);
  EXPECT_EQ(policy->field_count(), 2);
}

// Walks the methods of the listed services and checks streaming, HTTP mapping, lint exemptions and
// the types named by the operation option, then pins a few single methods and enum options by
// hand.
TEST(PostgresqlSchemas, MethodsAndOperationTypes) {
  // PerformanceDiagnosticsService is kept apart and checked further down: its ListRawSessionStates
  // has no HTTP mapping, which the loop demands of each method it visits. The order of this list
  // also fixes the order of lint_skipped.
  const std::vector<std::string> with_clients = {"BackupService", "ClusterService", "DatabaseService",
                                                 "ResourcePresetService", "UserService"};
  int unary = 0, streaming = 0;
  std::vector<std::string> lint_skipped;
  for (const auto& name : with_clients) {
    const pb::ServiceDescriptor* s = reg::FindServiceByName(Full(name));
    ASSERT_NE(s, nullptr) << name;
    for (int i = 0; i < s->method_count(); ++i) {
      const pb::MethodDescriptor* m = s->method(i);
      SCOPED_TRACE(m->full_name());
      EXPECT_FALSE(m->client_streaming());
      (m->server_streaming() ? streaming : unary)++;
      EXPECT_TRUE(m->options().HasExtension(google::api::http));
      if (m->options().GetExtension(zarvok::cloud::api::tools::method).lint_skip().http_verb())
        lint_skipped.push_back(m->name());
      // Methods without the operation option, such as plain reads, end here. Those that have it
      // must return an Operation and name metadata and response types that exist.
      if (!m->options().HasExtension(zarvok::cloud::api::operation)) continue;
      EXPECT_EQ(m->output_type()->full_name(), "zarvok.cloud.operation.Operation");
      const auto& op = m->options().GetExtension(zarvok::cloud::api::operation);
      // Resolved as protobuf resolves a relative name: from the method's package outwards.
      for (const std::string& type : {op.metadata(), op.response()}) {
        EXPECT_NE(tests::testcloud::OptionType(*m, type), nullptr) << type;
      }
    }
  }
  // Together 37 methods. A method added to one of these services must be added to these counts.
  EXPECT_EQ(unary, 36);
  EXPECT_EQ(streaming, 1);
  // Compared in order of service and then of method, so moving DeleteHosts behind UpdateHosts in
  // the proto file fails too.
  EXPECT_EQ(lint_skipped, (std::vector<std::string>{"StreamLogs", "DeleteHosts", "UpdateHosts"}));

  // The registry takes a method in the form of a gRPC path, with a slash before the method name,
  // unlike the dotted names used for types and services.
  const auto* stream = reg::FindMethodByName("/zarvok.cloud.mdb.postgresql.v1.ClusterService/StreamLogs");
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(stream->server_streaming());
  EXPECT_EQ(stream->output_type()->name(), "StreamLogRecord");
  // The HTTP verb is a oneof, so reading get also checks the verb: a rule mapped to another one
  // would return an empty string here.
  EXPECT_EQ(stream->options().GetExtension(google::api::http).get(),
            "/managed-postgresql/v1/clusters/{cluster_id}:stream_logs");
  const auto* restore = reg::FindMethodByName("/zarvok.cloud.mdb.postgresql.v1.ClusterService/Restore");
  ASSERT_NE(restore, nullptr);
  EXPECT_EQ(restore->options().GetExtension(google::api::http).post(), "/managed-postgresql/v1/clusters:restore");
  // The option holds the name relative to the package, as it is written in the proto file, not the
  // full name.
  EXPECT_EQ(restore->options().GetExtension(zarvok::cloud::api::operation).metadata(), "RestoreClusterMetadata");

  const pb::ServiceDescriptor* diagnostics = reg::FindServiceByName(Full("PerformanceDiagnosticsService"));
  ASSERT_NE(diagnostics, nullptr);
  ASSERT_EQ(diagnostics->method_count(), 2);
  EXPECT_EQ(diagnostics->method(0)->name(), "ListRawSessionStates");
  EXPECT_FALSE(diagnostics->method(0)->options().HasExtension(google::api::http));

  const pb::EnumDescriptor* health = reg::FindEnumTypeByName(Full("Cluster.Health"));
  ASSERT_NE(health, nullptr);
  EXPECT_TRUE(health->options().GetExtension(zarvok::cloud::api::tools::enumeration).lint_skip().unspecified_value());
  const pb::EnumDescriptor* environment = reg::FindEnumTypeByName(Full("Cluster.Environment"));
  ASSERT_NE(environment, nullptr);
  EXPECT_FALSE(environment->options().HasExtension(zarvok::cloud::api::tools::enumeration));
  EXPECT_EQ(environment->FindValueByName("PRODUCTION")->number(), 1);
  // Enum value names are case-sensitive, so the lower-case spelling must find nothing.
  EXPECT_EQ(environment->FindValueByName("production"), nullptr);
}

// Creates an empty message from the registry's prototype for a short name, which lets the tests
// work by reflection without the generated headers of this package. The caller owns the result,
// and an unknown name gives a recorded failure and a null pointer.
std::unique_ptr<pb::Message> New(const std::string& name) {
  const pb::Message* prototype = reg::Prototype(Full(name));
  EXPECT_NE(prototype, nullptr) << name;
  return std::unique_ptr<pb::Message>(prototype ? prototype->New() : nullptr);
}

// Sets a singular string field by name. The fatal check leaves this helper alone, not the calling
// test, which carries on with the field unset.
void SetString(pb::Message& m, const std::string& field, const std::string& value) {
  const pb::FieldDescriptor* f = m.GetDescriptor()->FindFieldByName(field);
  ASSERT_NE(f, nullptr) << field;
  m.GetReflection()->SetString(&m, f, value);
}

// Returns a submessage that stays owned by m. For a singular field repeated calls return the same
// object, so it serves for writing and for reading back; for a repeated field every call appends a
// new element.
pb::Message* Sub(pb::Message& m, const std::string& field) {
  const pb::FieldDescriptor* f = m.GetDescriptor()->FindFieldByName(field);
  EXPECT_NE(f, nullptr) << field;
  return f->is_repeated() ? m.GetReflection()->AddMessage(&m, f) : m.GetReflection()->MutableMessage(&m, f);
}

// An unset string field reads as an empty string, which the masking test relies on when it checks
// that a missing password stays missing.
std::string GetString(const pb::Message& m, const std::string& field) {
  return m.GetReflection()->GetString(m, m.GetDescriptor()->FindFieldByName(field));
}

// Runs the masker in place on messages that carry a password directly, in a submessage, in a
// repeated field and packed inside an operation. Each part also checks that the values around the
// password survive.
TEST(PostgresqlSchemas, PasswordsAreMaskedInLogs) {
  auto spec_with = [](const std::string& password) {
    auto m = New("UserSpec");
    SetString(*m, "password", password);
    return m;
  };
  auto spec = New("UserSpec");
  SetString(*spec, "name", "alice");
  SetString(*spec, "password", "password-1");
  EXPECT_TRUE(pkg::logutil::HideSensitive(spec.get()));
  EXPECT_EQ(GetString(*spec, "password"), "*** hidden ***");
  EXPECT_EQ(GetString(*spec, "name"), "alice");

  auto create_user = New("CreateUserRequest");
  SetString(*Sub(*create_user, "user_spec"), "password", "password-2");
  pkg::logutil::HideSensitive(create_user.get());
  // Sub on this singular field returns the message filled in above, so this reads the masked value
  // and not a new spec.
  EXPECT_EQ(GetString(*Sub(*create_user, "user_spec"), "password"), "*** hidden ***");

  auto update_user = New("UpdateUserRequest");
  SetString(*update_user, "password", "password-3");
  pkg::logutil::HideSensitive(update_user.get());
  EXPECT_EQ(GetString(*update_user, "password"), "*** hidden ***");
  // An empty password must stay empty. Writing the mask there would make the log claim that a
  // password had been sent.
  auto no_password = New("UpdateUserRequest");
  SetString(*no_password, "user_name", "bob");
  pkg::logutil::HideSensitive(no_password.get());
  EXPECT_EQ(GetString(*no_password, "password"), "");
  EXPECT_EQ(GetString(*no_password, "user_name"), "bob");

  auto create_cluster = New("CreateClusterRequest");
  SetString(*Sub(*create_cluster, "user_specs"), "password", "password-4");
  Sub(*create_cluster, "user_specs");  // a second user without a password
  pkg::logutil::HideSensitive(create_cluster.get());
  const pb::FieldDescriptor* users = create_cluster->GetDescriptor()->FindFieldByName("user_specs");
  const auto* r = create_cluster->GetReflection();
  // Elements are read through reflection because Sub would append a third user instead of
  // returning an existing one.
  EXPECT_EQ(GetString(r->GetRepeatedMessage(*create_cluster, users, 0), "password"), "*** hidden ***");
  EXPECT_EQ(GetString(r->GetRepeatedMessage(*create_cluster, users, 1), "password"), "");

  // Each listed operation is masked as an operation is: a payload it carries
  // loses its password.
  auto operations = New("ListClusterOperationsResponse");
  // The cast holds as long as the registry creates the generated class for Operation, as a dynamic
  // message of the same type would not be one. The object belongs to operations, so op stays valid
  // while that lives.
  zarvok::cloud::operation::Operation* op =
      static_cast<zarvok::cloud::operation::Operation*>(Sub(*operations, "operations"));
  op->set_id("op-1");
  // Packing serialises the spec into the bytes of an Any, where the password is no longer a
  // visible field. The masker has to unpack the payload, mask it and pack it again.
  ASSERT_TRUE(op->mutable_response()->PackFrom(*spec_with("password-5")));
  pkg::logutil::HideSensitive(operations.get());
  auto unpacked = New("UserSpec");
  // Unpacking fails if the type recorded in the Any is not UserSpec, so this also proves that
  // masking kept the payload's type.
  ASSERT_TRUE(op->response().UnpackTo(unpacked.get()));
  EXPECT_EQ(GetString(*unpacked, "password"), "*** hidden ***");
  EXPECT_EQ(op->id(), "op-1");
}


// Feeds JSON requests to the validation rules and compares the complete list of violations. Cases
// come in pairs where a limit is easy to get wrong: a value that must be reported and a near
// neighbour that must pass with an empty list.
TEST(PostgresqlSchemas, Rules) {
  struct Case {
    std::string what, message, json;
    // Every expected violation as path, colon and message, in the order reported. An empty list
    // means that the request must pass.
    std::vector<std::string> want;
    // Field paths handed to the validator. The last case names cluster_id alone and expects no
    // complaint about the rest of the request; the cases with an empty mask still report their
    // violations, so empty does not mean that nothing is checked.
    std::vector<std::string> mask = {};
  };
  // The pattern begins with an empty alternative, so a locale that is not given passes, as do
  // en_US.UTF-8 and C. POSIX fits none of the three.
  const std::string locale = "Field does not match the pattern /|[a-zA-Z_]+.UTF-8|C/";
  // Absent numbers and enums read as 0 in proto3. The weekly window without an hour is therefore
  // out of 1 to 24, and a missing reschedule type counts as not given, while 4 and -1 survive
  // parsing and are rejected as unknown values. UserSpec accepts a missing connLimit, but in
  // UpdateUserRequest the absent limit is 0 and falls below 10. Values in quotes, such as the page
  // size -5, are 64-bit integers in protobuf's JSON form.
  const std::vector<Case> cases = {
      {"a window without a policy", "UpdateClusterRequest", R"({"clusterId":"c1","maintenanceWindow":{}})",
       {"maintenance_window.policy: One of the options must be selected"}},
      {"a weekly window at hour 0", "UpdateClusterRequest",
       R"({"clusterId":"c1","maintenanceWindow":{"weeklyMaintenanceWindow":{"day":"MON"}}})",
       {"maintenance_window.weekly_maintenance_window.hour: Value must be in the range of 1 to 24"}},
      {"an anytime window", "UpdateClusterRequest", R"({"clusterId":"c1","maintenanceWindow":{"anytime":{}}})", {}},
      {"locales", "CreateDatabaseRequest",
       R"({"clusterId":"c1","databaseSpec":{"name":"db1","owner":"u1","lcCollate":"en_US.UTF-8","lcCtype":"POSIX"}})",
       {"database_spec.lc_ctype: " + locale}},
      {"the C locale and no locale", "CreateDatabaseRequest",
       R"({"clusterId":"c1","databaseSpec":{"name":"db1","owner":"u1","lcCollate":"C"}})", {}},
      {"a missing spec", "CreateDatabaseRequest", R"({})",
       {"cluster_id: Field is required", "database_spec: Field is required"}},
      {"no reschedule type", "RescheduleMaintenanceRequest", R"({"clusterId":"c1"})",
       {"reschedule_type: Field is required"}},
      {"an unknown reschedule type", "RescheduleMaintenanceRequest", R"({"clusterId":"c1","rescheduleType":4})",
       {"reschedule_type: Invalid enum value"}},
      {"a negative reschedule type", "RescheduleMaintenanceRequest", R"({"clusterId":"c1","rescheduleType":-1})",
       {"reschedule_type: Invalid enum value"}},
      {"unset sampling intervals", "PerformanceDiagnostics", R"({"enabled":true})",
       {"sessions_sampling_interval: Value must be in the range of 1 to 86400",
        "statements_sampling_interval: Value must be in the range of 1 to 86400"}},
      {"thresholds at their bounds", "DiskSizeAutoscaling",
       R"({"plannedUsageThreshold":"100","emergencyUsageThreshold":"0","diskSizeLimit":"-1"})", {}},
      {"an empty password", "UserSpec", R"({"name":"alice"})",
       {"password: Field is required", "password: Length must be in the range of 8 to 128"}},
      {"a low connection limit", "UserSpec", R"({"name":"alice","password":"password-1","connLimit":"9"})",
       {"conn_limit: Value must be greater than or equal to 10"}},
      {"an update password and the plain connection limit", "UpdateUserRequest",
       R"({"clusterId":"c1","userName":"alice","grants":["ok","no-hyphen"]})",
       {"password: Length must be in the range of 8 to 128", "conn_limit: Value must be greater than or equal to 10",
        "grants[1]: Field does not match the pattern /[a-zA-Z0-9_]*/"}},
      {"a bad label key", "UpdateClusterRequest", R"({"clusterId":"c1","labels":{"Env":"prod"}})",
       {"labels[Env]: Field does not match the pattern /[a-z][-_0-9a-z]*/"}},
      {"a bad label value", "UpdateClusterRequest", R"({"clusterId":"c1","labels":{"env":"Prod"}})",
       {"labels: Field does not match the pattern /[-_0-9a-z]*/"}},
      {"an empty label key", "UpdateClusterRequest", R"({"clusterId":"c1","labels":{"":"x"}})",
       {"labels: Field does not match the pattern /[a-z][-_0-9a-z]*/"}},
      {"no hosts to add", "AddClusterHostsRequest", R"({"clusterId":"c1"})",
       {"host_specs: Number of elements must be greater than 0"}},
      {"a negative page size", "ListClustersRequest", R"({"folderId":"f1","pageSize":"-5"})", {}},
      {"a field the mask leaves out", "GetDatabaseRequest", R"({"clusterId":"c1"})", {}, {"cluster_id"}},
  };
  for (const auto& c : cases) {
    auto m = New(c.message);
    ASSERT_NE(m, nullptr);
    // The parser rejects unknown field names by default, so a typing error in a case stops the
    // test here instead of passing as a request that lacks the field.
    ASSERT_TRUE(pb::util::JsonStringToMessage(c.json, m.get()).ok()) << c.what;
    // Whole lists are compared, so an additional violation fails as surely as a missing one. A
    // mismatch does not stop the loop, and the case's description in the output tells which one it
    // was.
    EXPECT_EQ(oru::testing::Violated(*m, c.mask), c.want) << c.what;
  }
}

}  // namespace
