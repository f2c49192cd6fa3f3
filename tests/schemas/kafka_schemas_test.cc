// The managed Kafka schemas: every file registers its names in order; the
// numbers, options and JSON names where a slip is likely; the method
// annotations; the rules where they differ from the common ones; the masks;
// the clients and resolvers against the test cloud.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/empty.pb.h>
#include <google/protobuf/util/json_util.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/resolver/id_kinds.h"
#include "pkg/logutil/hide_message.h"
#include "pkg/protoregistry/registry.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "tests/support/cloud_sdk.h"
#include "tests/support/method_options.h"
#include "tests/support/rule_cases.h"
#include "tests/support/schema_files.h"
#include "tests/testcloud/cluster_parts.h"
#include "tests/testcloud/kafka_engine.h"
#include "tests/testcloud/log_streams.h"
#include "zarvok/cloud/mdb/kafka/v1/cluster_service.oru.pb.h"
#include "zarvok/cloud/mdb/kafka/v1/connector_service.oru.pb.h"
#include "zarvok/cloud/mdb/kafka/v1/resource_preset_service.oru.pb.h"
#include "zarvok/cloud/mdb/kafka/v1/topic_service.oru.pb.h"
#include "zarvok/cloud/mdb/kafka/v1/user_service.oru.pb.h"
#include "zarvok/cloud/validation.pb.h"

namespace {

namespace gp = google::protobuf;
namespace reg = pkg::protoregistry;
namespace kafka = zarvok::cloud::mdb::kafka::v1;
using oru::testing::MakeRow;
using oru::testing::Unpacked;

// Lookups by name put this in front of relative names: the message helper, and the service loop as
// package, dot, service. It also stands as the package of each file in the sweep, so a change of
// package is made here and in kDir together, and in the full names written out in the tests.
constexpr char kPackage[] = "zarvok.cloud.mdb.kafka.v1";
// The package with slashes for dots and a slash at the end, so that a bare file name can be
// appended.
constexpr char kDir[] = "zarvok/cloud/mdb/kafka/v1/";

// Own("topic.proto") gives "zarvok/cloud/mdb/kafka/v1/topic.proto", the full path under which one
// file imports another. Paths outside this directory are spelled out in Family instead.
std::string Own(const std::string& file) { return kDir + file; }

// The family the registry sweep checks: each file's names in declaration
// order, its imports and the family's totals.
oru::testing::SchemaFamily Family() {
  // Imported paths from outside the package, named once for the lists below. The string called oru
  // does not hide the namespace of that name: lookup of a name before :: considers only namespaces
  // and types, so oru::testing below still compiles.
  const std::string annotations = "google/api/annotations.proto", mask = "google/protobuf/field_mask.proto",
                    timestamp = "google/protobuf/timestamp.proto", wrappers = "google/protobuf/wrappers.proto",
                    descriptor = "google/protobuf/descriptor.proto", op_option = "zarvok/cloud/api/operation.proto",
                    tools = "zarvok/cloud/api/tools/options.proto", validation = "zarvok/cloud/validation.proto",
                    op = "zarvok/cloud/operation/operation.proto", oru = "oru/options.proto";
  // The totals are written by hand and have to agree with the lists below: a new message needs
  // both its name in a list and a higher count here. The message total includes the entry types
  // protobuf generates for map fields, such as Cluster.LabelsEntry. The method counts have no list
  // here; the method annotation test counts them again from the descriptors.
  oru::testing::SchemaFamily family{
      .go_package = "kafka", .messages = 112, .enums = 14, .services = 5, .unary_methods = 33, .streaming_methods = 1};
  // One entry is the path, the package, then four lists: imports, messages, enums, services.
  // Nested names are written with dots and follow all the top-level ones, so ConfigSpec.Kafka
  // comes after Access although its parent is third. An empty list is a statement too:
  // common.proto has no imports, no messages and no services, just two enums.
  family.files = {
      {Own("cluster.proto"),
       kPackage,
       {descriptor, wrappers, timestamp, tools, Own("common.proto"), Own("maintenance.proto")},
       {"Cluster", "Monitoring", "ConfigSpec", "Resources", "KafkaConfig2_8", "KafkaConfig3", "Host", "Access",
        "Cluster.LabelsEntry", "ConfigSpec.Kafka", "ConfigSpec.Zookeeper", "ConfigSpec.RestAPIConfig"},
       {"Cluster.Environment", "Cluster.Health", "Cluster.Status", "Host.Role", "Host.Health"},
       {}},
      {Own("cluster_service.proto"),
       kPackage,
       {annotations, mask, timestamp, op_option, tools, validation, op, Own("cluster.proto"), Own("topic.proto"),
        Own("user.proto"), Own("maintenance.proto")},
       {"GetClusterRequest",
        "ListClustersRequest",
        "ListClustersResponse",
        "CreateClusterRequest",
        "CreateClusterMetadata",
        "UpdateClusterRequest",
        "UpdateClusterMetadata",
        "DeleteClusterRequest",
        "DeleteClusterMetadata",
        "ListClusterLogsRequest",
        "LogRecord",
        "ListClusterLogsResponse",
        "StreamLogRecord",
        "StreamClusterLogsRequest",
        "ListClusterOperationsRequest",
        "ListClusterOperationsResponse",
        "ListClusterHostsRequest",
        "ListClusterHostsResponse",
        "MoveClusterRequest",
        "MoveClusterMetadata",
        "StartClusterRequest",
        "StartClusterMetadata",
        "StopClusterRequest",
        "StopClusterMetadata",
        "RescheduleMaintenanceRequest",
        "RescheduleMaintenanceMetadata",
        "CreateClusterRequest.LabelsEntry",
        "UpdateClusterRequest.LabelsEntry",
        "LogRecord.MessageEntry"},
       {"RescheduleMaintenanceRequest.RescheduleType"},
       {"ClusterService"}},
      {Own("common.proto"), kPackage, {}, {}, {"CompressionType", "SaslMechanism"}, {}},
      {Own("connector.proto"),
       kPackage,
       {wrappers, tools, oru},
       {"ConnectorSpec",
        "UpdateConnectorSpec",
        "ConnectorConfigMirrorMakerSpec",
        "ClusterConnectionSpec",
        "ThisClusterSpec",
        "ExternalClusterConnectionSpec",
        "ConnectorConfigS3SinkSpec",
        "UpdateConnectorConfigS3SinkSpec",
        "S3ConnectionSpec",
        "ExternalS3StorageSpec",
        "Connector",
        "ConnectorConfigMirrorMaker",
        "ClusterConnection",
        "ThisCluster",
        "ExternalClusterConnection",
        "ConnectorConfigS3Sink",
        "S3Connection",
        "ExternalS3Storage",
        "ConnectorSpec.PropertiesEntry",
        "UpdateConnectorSpec.PropertiesEntry",
        "Connector.PropertiesEntry"},
       {"Connector.Health", "Connector.Status"},
       {}},
      {Own("connector_service.proto"),
       kPackage,
       {annotations, mask, op_option, op, validation, Own("connector.proto")},
       {"GetConnectorRequest", "ListConnectorsRequest", "ListConnectorsResponse", "CreateConnectorRequest",
        "CreateConnectorMetadata", "UpdateConnectorRequest", "UpdateConnectorMetadata", "DeleteConnectorRequest",
        "DeleteConnectorMetadata", "ResumeConnectorRequest", "ResumeConnectorMetadata", "PauseConnectorRequest",
        "PauseConnectorMetadata"},
       {},
       {"ConnectorService"}},
      {Own("maintenance.proto"),
       kPackage,
       {timestamp, validation},
       {"MaintenanceWindow", "AnytimeMaintenanceWindow", "WeeklyMaintenanceWindow", "MaintenanceOperation"},
       {"WeeklyMaintenanceWindow.WeekDay"},
       {}},
      {Own("resource_preset.proto"), kPackage, {}, {"ResourcePreset"}, {}, {}},
      {Own("resource_preset_service.proto"),
       kPackage,
       {annotations, Own("resource_preset.proto"), validation},
       {"GetResourcePresetRequest", "ListResourcePresetsRequest", "ListResourcePresetsResponse"},
       {},
       {"ResourcePresetService"}},
      {Own("topic.proto"),
       kPackage,
       {descriptor, wrappers, Own("common.proto")},
       {"Topic", "TopicSpec", "TopicConfig2_8", "TopicConfig3"},
       {"TopicConfig2_8.CleanupPolicy", "TopicConfig3.CleanupPolicy"},
       {}},
      {Own("topic_service.proto"),
       kPackage,
       {annotations, mask, op_option, op, validation, Own("topic.proto")},
       {"GetTopicRequest", "ListTopicsRequest", "ListTopicsResponse", "CreateTopicRequest", "CreateTopicMetadata",
        "UpdateTopicRequest", "UpdateTopicMetadata", "DeleteTopicRequest", "DeleteTopicMetadata"},
       {},
       {"TopicService"}},
      {Own("user.proto"),
       kPackage,
       {validation, oru},
       {"User", "UserSpec", "Permission"},
       {"Permission.AccessRole"},
       {}},
      {Own("user_service.proto"),
       kPackage,
       {annotations, mask, op_option, op, validation, Own("user.proto"), oru},
       {"GetUserRequest", "ListUsersRequest", "ListUsersResponse", "CreateUserRequest", "CreateUserMetadata",
        "UpdateUserRequest", "UpdateUserMetadata", "DeleteUserRequest", "DeleteUserMetadata",
        "GrantUserPermissionRequest", "GrantUserPermissionMetadata", "RevokeUserPermissionRequest",
        "RevokeUserPermissionMetadata"},
       {},
       {"UserService"}},
  };
  return family;
}

// The sweep ends its process, so it runs as a death test, in a child, and the rest of the test
// program carries on. The DeathTest suffix in the suite name makes googletest run it ahead of the
// ordinary suites.
TEST(KafkaSchemasDeathTest, EveryFileRegistersItsNamesInOrder) {
  // In this style the child starts the test binary afresh and runs only this test, instead of
  // continuing from a fork of the current process. The sweep therefore does not inherit what
  // earlier tests loaded or which threads they started.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Both the exit code and the text on standard error have to match. The 131 names are the
  // family's 112 messages, 14 enums and 5 services; the 12 files are the entries of the list. A
  // new file or type changes this line as well as Family.
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(Family()), ::testing::ExitedWithCode(0),
              "files: 12, names: 131, wrong: 0");
}

// Takes a name relative to the package, with dots for nesting, as in Message("ConfigSpec.Kafka").
const gp::Descriptor* Message(const std::string& name) { return oru::testing::PackageMessage(kPackage, name); }

using oru::testing::NumberedFields;

// Field numbers identify fields on the wire, so a renumbered field still compiles but no longer
// reads what others have written. The messages listed here skip numbers or number the same field
// differently from a sibling, where counting upwards by habit would give the wrong result.
TEST(KafkaSchemas, NumbersWhereTheyLeaveGaps) {
  // The message name is relative to the package; each field is written as name=number, in the
  // order NumberedFields returns them.
  struct Case {
    std::string message;
    std::vector<std::string> fields;
  };
  // Siblings are easy to confuse. The cluster name is 2 on create but 6 on update, which also
  // jumps from 9 to 11. A topic's settings are 7 and 8 in Topic but 6 and 7 in TopicSpec. The
  // endpoint of the external storage is 3 in the spec and 2 in the message read back, which lacks
  // the secret key.
  const std::vector<Case> cases = {
      {"ConfigSpec.Kafka", {"resources=1", "kafka_config_2_8=4", "kafka_config_3=5"}},
      {"Host",
       {"name=1", "cluster_id=2", "zone_id=3", "role=4", "resources=5", "health=6", "subnet_id=8",
        "assign_public_ip=9"}},
      {"CreateClusterRequest",
       {"folder_id=1", "name=2", "description=3", "labels=4", "environment=5", "config_spec=6", "topic_specs=7",
        "user_specs=8", "network_id=10", "subnet_id=11", "security_group_ids=12", "host_group_ids=13",
        "deletion_protection=14", "maintenance_window=15"}},
      {"UpdateClusterRequest",
       {"cluster_id=1", "update_mask=2", "description=3", "labels=4", "config_spec=5", "name=6",
        "security_group_ids=7", "deletion_protection=8", "maintenance_window=9", "subnet_ids=11"}},
      {"RescheduleMaintenanceMetadata", {"cluster_id=1", "delayed_until=4"}},
      {"ConnectorSpec",
       {"name=1", "tasks_max=2", "properties=3", "connector_config_mirrormaker=10", "connector_config_s3_sink=11"}},
      {"UpdateConnectorSpec",
       {"tasks_max=1", "properties=2", "connector_config_mirrormaker=10", "connector_config_s3_sink=11"}},
      {"Connector",
       {"name=1", "tasks_max=2", "properties=3", "health=4", "status=5", "cluster_id=6",
        "connector_config_mirrormaker=10", "connector_config_s3_sink=11"}},
      {"UpdateConnectorConfigS3SinkSpec", {"topics=1", "file_max_records=2", "s3_connection=3"}},
      {"ExternalClusterConnection", {"bootstrap_servers=1", "sasl_username=2", "sasl_mechanism=4", "security_protocol=5"}},
      {"ExternalS3StorageSpec", {"access_key_id=1", "secret_access_key=2", "endpoint=3", "region=4"}},
      {"ExternalS3Storage", {"access_key_id=1", "endpoint=2", "region=3"}},
      {"Topic",
       {"name=1", "cluster_id=2", "partitions=3", "replication_factor=4", "topic_config_2_8=7", "topic_config_3=8"}},
      {"TopicSpec", {"name=1", "partitions=2", "replication_factor=3", "topic_config_2_8=6", "topic_config_3=7"}},
      {"Permission", {"topic_name=1", "role=2", "allow_hosts=4"}},
  };
  // The whole list is compared, so an added, removed or reordered field fails as well as a changed
  // number. The message name is printed because all cases share this one line.
  for (const auto& c : cases) EXPECT_EQ(NumberedFields(Message(c.message)), c.fields) << c.message;

  // The two settings messages are the same field for field.
  EXPECT_EQ(NumberedFields(Message("KafkaConfig2_8")), NumberedFields(Message("KafkaConfig3")));
  // Equality alone would still hold if both settings messages lost the same field; the count of 20
  // catches that.
  EXPECT_EQ(Message("KafkaConfig3")->field_count(), 20);
  EXPECT_EQ(NumberedFields(Message("TopicConfig2_8")), NumberedFields(Message("TopicConfig3")));
  // The same guard for the topic settings, with 13 fields.
  EXPECT_EQ(Message("TopicConfig3")->field_count(), 13);

  // The field is still declared, so callers that set it keep compiling; only the deprecated mark
  // is checked.
  const gp::Descriptor* config = Message("ConfigSpec");
  EXPECT_TRUE(config->FindFieldByName("unmanaged_topics")->options().deprecated());
  const gp::FieldDescriptor* mechanisms = Message("KafkaConfig3")->FindFieldByName("sasl_enabled_mechanisms");
  // Proto3 packs repeated enum fields unless told otherwise, and packed and unpacked lists differ
  // in their bytes.
  EXPECT_TRUE(mechanisms->is_packed());
  // This enum comes from common.proto and sits directly in the package, unlike the cleanup
  // policies below, which are nested in their messages.
  EXPECT_EQ(mechanisms->enum_type()->full_name(), "zarvok.cloud.mdb.kafka.v1.SaslMechanism");
  // Each settings message has its own cleanup policies.
  EXPECT_EQ(Message("TopicConfig2_8")->FindFieldByName("cleanup_policy")->enum_type()->full_name(),
            "zarvok.cloud.mdb.kafka.v1.TopicConfig2_8.CleanupPolicy");
  EXPECT_EQ(Message("TopicConfig3")->FindFieldByName("cleanup_policy")->enum_type()->full_name(),
            "zarvok.cloud.mdb.kafka.v1.TopicConfig3.CleanupPolicy");
  // Neither oneof requires a member; the maintenance policy does.
  EXPECT_FALSE(Message("ConfigSpec.Kafka")->oneof_decl(0)->options().GetExtension(zarvok::cloud::exactly_one));
  // Oneofs are picked by position: index 0 is the first one declared in the message, so another
  // oneof declared ahead of it would move this check to the wrong one.
  EXPECT_TRUE(Message("MaintenanceWindow")->oneof_decl(0)->options().GetExtension(zarvok::cloud::exactly_one));
  // In proto3 the first enum value has to be number 0, and that is what an unset health field
  // reads as. Its name is the bare UNKNOWN, with no prefix from the enum's name.
  EXPECT_EQ(reg::FindEnumTypeByName("zarvok.cloud.mdb.kafka.v1.Host.Health")->value(0)->name(), "UNKNOWN");
}

// Protobuf's default JSON name drops every underscore, which would turn kafka_config_2_8 into
// kafkaConfig28. The version members therefore need explicit JSON names in the schema. The last
// check is the contrast: an ordinary field gets the default camel case.
TEST(KafkaSchemas, VersionMembersKeepTheirUnderscoresInJson) {
  EXPECT_EQ(Message("ConfigSpec.Kafka")->FindFieldByName("kafka_config_2_8")->json_name(), "kafkaConfig_2_8");
  EXPECT_EQ(Message("TopicSpec")->FindFieldByName("topic_config_2_8")->json_name(), "topicConfig_2_8");
  EXPECT_EQ(Message("Topic")->FindFieldByName("topic_config_3")->json_name(), "topicConfig_3");
  EXPECT_EQ(Message("KafkaConfig3")->FindFieldByName("log_flush_interval_ms")->json_name(), "logFlushIntervalMs");

  kafka::ConfigSpec::Kafka brokers;
  // A wrapper that holds 0 is still a present message, so the printer writes it, where a plain
  // integer field at 0 would be left out. JSON carries 64-bit integers as strings, hence the
  // quoted "0" expected below.
  brokers.mutable_kafka_config_3()->mutable_num_partitions()->set_value(0);
  std::string json;
  ASSERT_TRUE(gp::util::MessageToJsonString(brokers, &json).ok());
  EXPECT_EQ(json, R"({"kafkaConfig_3":{"numPartitions":"0"}})");
  kafka::TopicSpec spec;
  // The opposite direction: the parser has to accept the custom name as a key. Unknown keys are an
  // error by default, so a lost JSON name shows up as a failed parse, not as an empty spec.
  ASSERT_TRUE(gp::util::JsonStringToMessage(R"({"topicConfig_2_8":{"cleanupPolicy":"CLEANUP_POLICY_COMPACT"}})", &spec)
                  .ok());
  EXPECT_EQ(spec.topic_config_2_8().cleanup_policy(), kafka::TopicConfig2_8::CLEANUP_POLICY_COMPACT);
}

// The table for each service is followed by a count over all five. Calls that start an operation
// name the type of its metadata and of its final response; plain reads leave both empty.
TEST(KafkaSchemas, MethodAnnotations) {
  using Row = oru::testing::MethodOptionsRow;
  // The columns are the method, its HTTP rule, the operation's metadata type, its response type,
  // and whether the server streams. A star after the path means that the request travels as the
  // HTTP body; without it, fields outside the path go into the query. Types of this package are
  // written without it, while google.protobuf.Empty needs its full name.
  oru::testing::CheckMethodOptions(
      "zarvok.cloud.mdb.kafka.v1.ClusterService",
      {
          Row{"Get", "GET /managed-kafka/v1/clusters/{cluster_id}", "", "", false},
          Row{"List", "GET /managed-kafka/v1/clusters", "", "", false},
          Row{"Create", "POST /managed-kafka/v1/clusters *", "CreateClusterMetadata", "Cluster", false},
          Row{"Update", "PATCH /managed-kafka/v1/clusters/{cluster_id} *", "UpdateClusterMetadata", "Cluster", false},
          Row{"Delete", "DELETE /managed-kafka/v1/clusters/{cluster_id}", "DeleteClusterMetadata",
              "google.protobuf.Empty", false},
          Row{"Move", "POST /managed-kafka/v1/clusters/{cluster_id}:move *", "MoveClusterMetadata", "Cluster", false},
          // Start and Stop have no body.
          Row{"Start", "POST /managed-kafka/v1/clusters/{cluster_id}:start", "StartClusterMetadata", "Cluster", false},
          Row{"Stop", "POST /managed-kafka/v1/clusters/{cluster_id}:stop", "StopClusterMetadata", "Cluster", false},
          Row{"RescheduleMaintenance", "POST /managed-kafka/v1/clusters/{cluster_id}:rescheduleMaintenance *",
              "RescheduleMaintenanceMetadata", "Cluster", false},
          Row{"ListLogs", "GET /managed-kafka/v1/clusters/{cluster_id}:logs", "", "", false},
          Row{"StreamLogs", "GET /managed-kafka/v1/clusters/{cluster_id}:stream_logs", "", "", true},
          Row{"ListOperations", "GET /managed-kafka/v1/clusters/{cluster_id}/operations", "", "", false},
          Row{"ListHosts", "GET /managed-kafka/v1/clusters/{cluster_id}/hosts", "", "", false},
      });
  // Resume and Pause put the verb in front of the connector name as a path segment of its own,
  // unlike the ":stop" form of the cluster calls. They also take a body, which Start and Stop of a
  // cluster do not.
  oru::testing::CheckMethodOptions(
      "zarvok.cloud.mdb.kafka.v1.ConnectorService",
      {
          Row{"Get", "GET /managed-kafka/v1/clusters/{cluster_id}/connectors/{connector_name}", "", "", false},
          Row{"List", "GET /managed-kafka/v1/clusters/{cluster_id}/connectors", "", "", false},
          Row{"Create", "POST /managed-kafka/v1/clusters/{cluster_id}/connectors *", "CreateConnectorMetadata",
              "Connector", false},
          Row{"Update", "PATCH /managed-kafka/v1/clusters/{cluster_id}/connectors/{connector_name} *",
              "UpdateConnectorMetadata", "Connector", false},
          Row{"Delete", "DELETE /managed-kafka/v1/clusters/{cluster_id}/connectors/{connector_name}",
              "DeleteConnectorMetadata", "google.protobuf.Empty", false},
          Row{"Resume", "POST /managed-kafka/v1/clusters/{cluster_id}/connectors/resume/{connector_name} *",
              "ResumeConnectorMetadata", "Connector", false},
          Row{"Pause", "POST /managed-kafka/v1/clusters/{cluster_id}/connectors/pause/{connector_name} *",
              "PauseConnectorMetadata", "Connector", false},
      });
  // Presets are read only and belong to no cluster: the path has no cluster_id and neither method
  // starts an operation.
  oru::testing::CheckMethodOptions(
      "zarvok.cloud.mdb.kafka.v1.ResourcePresetService",
      {
          Row{"Get", "GET /managed-kafka/v1/resourcePresets/{resource_preset_id}", "", "", false},
          Row{"List", "GET /managed-kafka/v1/resourcePresets", "", "", false},
      });
  // A topic has no id of its own; the cluster id and the topic name together address it, and both
  // are in the path of Get, Update and Delete.
  oru::testing::CheckMethodOptions(
      "zarvok.cloud.mdb.kafka.v1.TopicService",
      {
          Row{"Get", "GET /managed-kafka/v1/clusters/{cluster_id}/topics/{topic_name}", "", "", false},
          Row{"List", "GET /managed-kafka/v1/clusters/{cluster_id}/topics", "", "", false},
          Row{"Create", "POST /managed-kafka/v1/clusters/{cluster_id}/topics *", "CreateTopicMetadata", "Topic", false},
          Row{"Update", "PATCH /managed-kafka/v1/clusters/{cluster_id}/topics/{topic_name} *", "UpdateTopicMetadata",
              "Topic", false},
          Row{"Delete", "DELETE /managed-kafka/v1/clusters/{cluster_id}/topics/{topic_name}", "DeleteTopicMetadata",
              "google.protobuf.Empty", false},
      });
  // Users are addressed by name within a cluster, as topics are. The two permission calls act on
  // one user with the ":verb" form, and their operations end with the whole User, not with the
  // permission.
  oru::testing::CheckMethodOptions(
      "zarvok.cloud.mdb.kafka.v1.UserService",
      {
          Row{"Get", "GET /managed-kafka/v1/clusters/{cluster_id}/users/{user_name}", "", "", false},
          Row{"List", "GET /managed-kafka/v1/clusters/{cluster_id}/users", "", "", false},
          Row{"Create", "POST /managed-kafka/v1/clusters/{cluster_id}/users *", "CreateUserMetadata", "User", false},
          Row{"Update", "PATCH /managed-kafka/v1/clusters/{cluster_id}/users/{user_name} *", "UpdateUserMetadata",
              "User", false},
          Row{"Delete", "DELETE /managed-kafka/v1/clusters/{cluster_id}/users/{user_name}", "DeleteUserMetadata",
              "google.protobuf.Empty", false},
          Row{"GrantPermission", "POST /managed-kafka/v1/clusters/{cluster_id}/users/{user_name}:grantPermission *",
              "GrantUserPermissionMetadata", "User", false},
          Row{"RevokePermission", "POST /managed-kafka/v1/clusters/{cluster_id}/users/{user_name}:revokePermission *",
              "RevokeUserPermissionMetadata", "User", false},
      });

  // These are counted from the registered descriptors and not from the rows above. The 33 unary
  // methods are 12 for clusters, 7 for connectors, 2 for presets, 5 for topics and 7 for users;
  // the one stream is StreamLogs.
  int unary = 0, streams = 0;
  for (const char* service :
       {"ClusterService", "ConnectorService", "ResourcePresetService", "TopicService", "UserService"}) {
    const auto* s = reg::FindServiceByName(std::string(kPackage) + "." + service);
    // ASSERT leaves the test here, since the loop below would otherwise follow a null pointer.
    ASSERT_NE(s, nullptr);
    // The conditional in the loop yields one of the two counters itself, not a copy, so the
    // increment lands on the counter chosen by the method's kind.
    for (int i = 0; i < s->method_count(); ++i) {
      EXPECT_FALSE(s->method(i)->client_streaming());
      (s->method(i)->server_streaming() ? streams : unary)++;
    }
  }
  // The same figures stand in Family as unary_methods and streaming_methods; a new method changes
  // both places.
  EXPECT_EQ(unary, 33);
  EXPECT_EQ(streams, 1);
  // The method is looked up by its gRPC path: a slash, the full service name, a slash and the
  // method name.
  const auto* stream = reg::FindMethodByName("/zarvok.cloud.mdb.kafka.v1.ClusterService/StreamLogs");
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(stream->server_streaming());
  // The stream sends StreamLogRecord, which wraps a LogRecord and adds the token of the next
  // record, and not the bare LogRecord.
  EXPECT_EQ(stream->output_type()->name(), "StreamLogRecord");
}

// Each case gives a title, a request built by MakeRow and the complete list of violations
// expected; an empty list means that the request passes. One case adds a fourth part, a field mask
// that limits which fields are checked. A request otherwise sets just enough for unrelated
// required fields not to add violations of their own.
TEST(KafkaSchemas, Rules) {
  // The pattern has to cover the whole name. One letter is enough because the group is optional;
  // the longest match is 1 + 61 + 1 = 63 characters, and the last one may not be a hyphen. This is
  // why 64 letters break the pattern as well as the length rule.
  const std::string create_name = "Field does not match the pattern /[a-z]([-a-z0-9]{0,61}[a-z0-9])?/";
  // One backslash before "@", in the descriptor and in the message.
  const std::string create_key = R"(Field does not match the pattern /[a-z][-_./\@0-9a-z]*/)";
  // Unlike a key, a value needs no leading letter and may be empty, as the star allows no
  // characters at all.
  const std::string create_value = R"(Field does not match the pattern /[-_./\@0-9a-z]*/)";
  // Labels on update follow a narrower set than on create: no dot, slash or at sign. A label
  // accepted on create, such as team/a.b@c, is refused when it is sent back in an update.
  const std::string update_key = "Field does not match the pattern /[a-z][-_0-9a-z]*/";
  const std::string update_value = "Field does not match the pattern /[-_0-9a-z]*/";
  // Builds a row with a valid folder, so that only the name and labels can break a rule. The inner
  // function captures by value and so owns its copies of both, and does not depend on parameters
  // that end when this call returns.
  auto create = [](const std::string& name, std::map<std::string, std::string> labels = {}) {
    return MakeRow<kafka::CreateClusterRequest>([=](kafka::CreateClusterRequest& r) {
      r.set_folder_id("folder-1");
      r.set_name(name);
      for (const auto& [k, v] : labels) (*r.mutable_labels())[k] = v;
    });
  };
  // The same for an update, with the cluster id as the required field. An empty name in proto3 is
  // the same as one never set, which is why update("") can stand for a request that leaves the
  // name alone.
  auto update = [](const std::string& name, std::map<std::string, std::string> labels = {}) {
    return MakeRow<kafka::UpdateClusterRequest>([=](kafka::UpdateClusterRequest& r) {
      r.set_cluster_id("cluster-1");
      r.set_name(name);
      for (const auto& [k, v] : labels) (*r.mutable_labels())[k] = v;
    });
  };
  // Takes a plain int so that a case can go outside the enumeration. Proto3 enums are open: the
  // message stores 4 or -1 as given, and it is left to the rules to refuse them. Zero counts as
  // unset and gives the required violation instead.
  auto reschedule = [](int type) {
    return MakeRow<kafka::RescheduleMaintenanceRequest>([=](kafka::RescheduleMaintenanceRequest& r) {
      r.set_cluster_id("cluster-1");
      r.set_reschedule_type(static_cast<kafka::RescheduleMaintenanceRequest::RescheduleType>(type));
    });
  };
  // Key violations carry the key in brackets, as in labels[Team], while value violations name only
  // the field; with an empty key the brackets go too. The order of the expected violations follows
  // the request, with required before length and length before pattern.
  oru::testing::RunRuleCases({
      {"an empty create name breaks all three rules", create(""),
       {"name: Field is required", "name: Length must be in the range of 1 to 63", "name: " + create_name}},
      {"a create name ending with a hyphen", create("kafka-"), {"name: " + create_name}},
      {"a create name of 64 letters", create(std::string(64, 'k')),
       {"name: Length must be in the range of 1 to 63", "name: " + create_name}},
      {"create labels take dots, slashes and at signs", create("kafka-1", {{"team/a.b@c", "x.y/z@w"}}), {}},
      {"an upper-case create label key", create("kafka-1", {{"Team", "a"}}), {"labels[Team]: " + create_key}},
      {"an upper-case create label value", create("kafka-1", {{"team", "A"}}), {"labels: " + create_value}},
      {"an empty label key has no brackets", create("kafka-1", {{"", "a"}}),
       {"labels: Length must be in the range of 1 to 63", "labels: " + create_key}},
      {"an update name of both cases with underscores", update("Kafka_One-1"), {}},
      {"an empty update name", update(""), {}},
      {"update labels refuse dots, slashes and at signs", update("", {{"team/a", "x@y"}}),
       {"labels[team/a]: " + update_key, "labels: " + update_value}},
      {"the field mask leaves out the name and folder",
       MakeRow<kafka::CreateClusterRequest>([](kafka::CreateClusterRequest&) {}), {}, {"labels"}},
      {"a page size above the bound",
       MakeRow<kafka::ListClustersRequest>([](kafka::ListClustersRequest& r) {
         r.set_folder_id("folder-1");
         // One above the inclusive bound of 1000.
         r.set_page_size(1001);
       }),
       {"page_size: Value must be less than or equal to 1000"}},
      {"a negative page size passes",
       MakeRow<kafka::ListClusterHostsRequest>([](kafka::ListClusterHostsRequest& r) {
         r.set_cluster_id("cluster-1");
         // The rule on page_size has an upper bound only, so nothing stops a value below zero at
         // this stage.
         r.set_page_size(-1);
       }),
       {}},
      {"no reschedule type", reschedule(0), {"reschedule_type: Field is required"}},
      {"a reschedule type above the enumeration", reschedule(4), {"reschedule_type: Invalid enum value"}},
      {"a negative reschedule type", reschedule(-1), {"reschedule_type: Invalid enum value"}},
      {"a listed cluster's window and planned operation",
       MakeRow<kafka::ListClustersResponse>([](kafka::ListClustersResponse& r) {
         // The first cluster stays empty and adds no violation; it is there so that the second is
         // reported as clusters[1], which shows that the index in the path is the element's
         // position.
         r.add_clusters();
         kafka::Cluster* c = r.add_clusters();
         // Zero is the field's default, yet the range of 1 to 24 applies once the weekly window is
         // present. The rule thus reports an hour that was never filled in.
         c->mutable_maintenance_window()->mutable_weekly_maintenance_window()->set_hour(0);
         // One character over the limit of 256.
         c->mutable_planned_operation()->set_info(std::string(257, 'i'));
       }),
       {"clusters[1].maintenance_window.weekly_maintenance_window.hour: Value must be in the range of 1 to 24",
        "clusters[1].planned_operation.info: Length must be less than or equal to 256"}},
      {"a second user's short password inside a cluster create",
       MakeRow<kafka::CreateClusterRequest>([](kafka::CreateClusterRequest& r) {
         r.set_folder_id("folder-1");
         r.set_name("kafka-1");
         // The first user is valid, with a password of 10 characters, so the only violation comes
         // from the second, whose 5 characters are under the minimum of 8. The path in the message
         // leads from the cluster request through the list into the spec.
         kafka::UserSpec* ok = r.add_user_specs();
         ok->set_name("alice");
         ok->set_password("password-1");
         kafka::UserSpec* bad = r.add_user_specs();
         bad->set_name("bob");
         bad->set_password("short");
       }),
       {"user_specs[1].password: Length must be in the range of 8 to 128"}},
      {"an empty user spec", MakeRow<kafka::UserSpec>([](kafka::UserSpec&) {}),
       {"name: Field is required", "name: Length must be in the range of 1 to 256", "password: Field is required",
        "password: Length must be in the range of 8 to 128"}},
      {"a user name with a hyphen",
       MakeRow<kafka::GetUserRequest>([](kafka::GetUserRequest& r) {
         r.set_cluster_id("cluster-1");
         // The hyphen is the only character outside the pattern; letters of both cases, digits and
         // underscores are allowed.
         r.set_user_name("alice-bob1");
       }),
       {"user_name: Field does not match the pattern /[a-zA-Z0-9_]*/"}},
      {"an update without a password",
       MakeRow<kafka::UpdateUserRequest>([](kafka::UpdateUserRequest& r) {
         r.set_cluster_id("cluster-1");
         // The password is not marked as required here, but its length rule does not exempt the
         // empty string. An update that leaves the password out is therefore reported for its
         // length alone, where an empty UserSpec gets both messages.
         r.set_user_name("alice");
       }),
       {"password: Length must be in the range of 8 to 128"}},
      {"an empty topic name: no pattern violation", MakeRow<kafka::GetTopicRequest>([](kafka::GetTopicRequest& r) {
         // With the topic name left empty, the required and length rules both report it, and the
         // list of expected violations ends there.
         r.set_cluster_id("cluster-1");
       }),
       {"topic_name: Field is required", "topic_name: Length must be in the range of 1 to 256"}},
      {"topic metadata: no lower bound", MakeRow<kafka::CreateTopicMetadata>([](kafka::CreateTopicMetadata&) {}),
       {"topic_name: Field is required"}},
      {"a connector name of 300 characters with a space",
       MakeRow<kafka::PauseConnectorRequest>([](kafka::PauseConnectorRequest& r) {
         r.set_cluster_id("cluster-1");
         // 299 letters and a space make 300 characters, so the length and the pattern fail
         // together; each rule reports on its own and the first does not silence the second.
         r.set_connector_name(std::string(299, 'c') + " ");
       }),
       {"connector_name: Length must be less than or equal to 256",
        "connector_name: Field does not match the pattern /[a-zA-Z0-9_-]*/"}},
      {"an empty connector spec is not looked into",
       MakeRow<kafka::CreateConnectorRequest>([](kafka::CreateConnectorRequest& r) {
         r.set_cluster_id("cluster-1");
         // Calling the mutable accessor and dropping its result makes the spec present but empty.
         // Presence is all the request asks for: connector.proto does not import the validation
         // options, so a spec without even a name passes.
         r.mutable_connector_spec();
       }),
       {}},
      {"a cluster id of 50 two-byte characters",
       MakeRow<kafka::StopClusterRequest>([](kafka::StopClusterRequest& r) {
         std::string id;
         // The two bytes are the UTF-8 form of a single character, so the id has 50 characters in
         // 100 bytes. That it passes shows the length rule counting characters, not bytes.
         for (int i = 0; i < 50; ++i) id += "\xc3\xa9";
         r.set_cluster_id(id);
       }),
       {}},
      {"a long preset page token in the reply",
       MakeRow<kafka::ListResourcePresetsResponse>([](kafka::ListResourcePresetsResponse& r) {
         // Rules are declared on replies too, not just on requests: 101 characters break the limit
         // of 100.
         r.set_next_page_token(std::string(101, 't'));
       }),
       {"next_page_token: Length must be less than or equal to 100"}},
  });

  // The options are read straight from the descriptor, apart from any validator. A map field
  // carries two patterns: the one inside map_key is for keys, the one directly on the field is for
  // values.
  const gp::FieldDescriptor* labels = kafka::CreateClusterRequest::descriptor()->FindFieldByName("labels");
  EXPECT_EQ(labels->options().GetExtension(zarvok::cloud::map_key).pattern(), R"([a-z][-_./\@0-9a-z]*)");
  EXPECT_EQ(labels->options().GetExtension(zarvok::cloud::pattern), R"([-_./\@0-9a-z]*)");
}

// The text that HideSensitive leaves in place of a secret that was set.
const std::string kHidden = "*** hidden ***";

// HideSensitive changes the message it is given, so each block fills one, masks it and reads it
// back. A secret is placed at a different depth each time: in a list, in a nested spec, at the top
// level, inside a oneof and packed in an Any. Most blocks also set an ordinary field beside it, to
// show that masking leaves the rest alone.
TEST(KafkaSchemas, SecretsAreMaskedThroughWhatCarriesThem) {
  kafka::CreateClusterRequest cluster;
  cluster.add_user_specs()->set_name("alice");  // no password
  cluster.add_user_specs()->set_password("password-1");
  cluster.add_topic_specs()->set_name("orders");
  pkg::logutil::HideSensitive(&cluster);
  // An empty password stays empty and is not replaced by the mask, so a log still shows that none
  // was given.
  EXPECT_EQ(cluster.user_specs(0).password(), "");
  EXPECT_EQ(cluster.user_specs(1).password(), kHidden);
  EXPECT_EQ(cluster.user_specs(0).name(), "alice");
  EXPECT_EQ(cluster.topic_specs(0).name(), "orders");

  kafka::CreateUserRequest create_user;
  create_user.mutable_user_spec()->set_password("password-2");
  pkg::logutil::HideSensitive(&create_user);
  EXPECT_EQ(create_user.user_spec().password(), kHidden);

  kafka::UpdateUserRequest update_user;
  // Here the password is a field of the request itself and not of a nested UserSpec, so it has to
  // be marked as a secret separately.
  update_user.set_password("password-3");
  update_user.add_permissions()->set_topic_name("orders");
  pkg::logutil::HideSensitive(&update_user);
  EXPECT_EQ(update_user.password(), kHidden);
  EXPECT_EQ(update_user.permissions(0).topic_name(), "orders");

  // Both MirrorMaker sides outside the service; the target has no password.
  kafka::CreateConnectorRequest mirror;
  // These pointers lead into mirror and are read again after masking, which relies on the strings
  // being replaced in place while the nested messages stay where they are.
  auto* mm = mirror.mutable_connector_spec()->mutable_connector_config_mirrormaker();
  auto* source = mm->mutable_source_cluster()->mutable_external_cluster();
  source->set_sasl_username("reader");
  source->set_sasl_password("sasl-secret-1");
  source->set_ssl_truststore_certificates("-----BEGIN CERTIFICATE-----");
  mm->mutable_target_cluster()->mutable_external_cluster()->set_bootstrap_servers("broker-1:9092");
  pkg::logutil::HideSensitive(&mirror);
  EXPECT_EQ(source->sasl_password(), kHidden);
  EXPECT_EQ(source->sasl_username(), "reader");
  // The certificates are not treated as a secret and have to come through unchanged, as the user
  // name does.
  EXPECT_EQ(source->ssl_truststore_certificates(), "-----BEGIN CERTIFICATE-----");
  EXPECT_EQ(mm->target_cluster().external_cluster().sasl_password(), "");

  kafka::UpdateConnectorRequest sink;
  // The secret lies four messages below the request, and its key id next to it stays readable.
  auto* storage = sink.mutable_connector_spec()->mutable_connector_config_s3_sink()->mutable_s3_connection()
                      ->mutable_external_s3();
  storage->set_access_key_id("key-1");
  storage->set_secret_access_key("s3-secret-1");
  pkg::logutil::HideSensitive(&sink);
  EXPECT_EQ(storage->secret_access_key(), kHidden);
  EXPECT_EQ(storage->access_key_id(), "key-1");

  // The read side has no field for either secret.
  EXPECT_EQ(kafka::ExternalClusterConnection::descriptor()->FindFieldByName("sasl_password"), nullptr);
  // Checked on the descriptors, since a read of a missing field would not compile. Adding either
  // field to the messages read back fails here.
  EXPECT_EQ(kafka::ExternalS3Storage::descriptor()->FindFieldByName("secret_access_key"), nullptr);

  // A listed operation is masked as an operation is.
  kafka::ListClusterOperationsResponse operations;
  // A UserSpec serves as the metadata because it has a secret. The Any holds only serialized
  // bytes, so masking has to unpack the message, hide the password and pack it again.
  kafka::UserSpec packed;
  packed.set_password("password-4");
  ASSERT_TRUE(operations.add_operations()->mutable_metadata()->PackFrom(packed));
  pkg::logutil::HideSensitive(&operations);
  // Unpacking clears the target before it parses, so the reused message shows what the Any holds
  // and not the password set above.
  ASSERT_TRUE(operations.operations(0).metadata().UnpackTo(&packed));
  EXPECT_EQ(packed.password(), kHidden);
}

using KafkaClientsTest = oru::testing::CloudClientsTest;

// Clusters as plain resources of the test cloud, with their verbs' rows.
TEST_F(KafkaClientsTest, ClusterLifecycle) {
  // Checked at compile time. The string_view on the right makes == compare the text, which two
  // character pointers would not do.
  static_assert(kafka::ClusterServiceClient::kServiceId == std::string_view("managed-kafka"));
  auto clusters = sdk_->ServiceClient<kafka::ClusterServiceClient>();
  kafka::CreateClusterRequest create;
  create.set_folder_id("folder-1");
  create.set_name("kafka-1");
  create.set_environment(kafka::Cluster::PRODUCTION);
  auto created = clusters.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << fendral::errors::TextOf(created.error());
  // The operation's response is an Any, unpacked here to the created cluster. The id comes from
  // the test cloud, and every later step uses it; the metadata has to name the same one.
  const auto cluster = Unpacked<kafka::Cluster>(created->response());
  ASSERT_FALSE(cluster.id().empty());
  EXPECT_EQ(cluster.environment(), kafka::Cluster::PRODUCTION);
  EXPECT_EQ(Unpacked<kafka::CreateClusterMetadata>(created->metadata()).cluster_id(), cluster.id());

  kafka::ListClustersRequest list;
  list.set_folder_id("folder-1");
  list.set_filter("name = \"kafka-1\"");
  // TakeAll follows the pages to the end and returns all items together, so the single match is
  // the whole result of the filter.
  auto listed = clusters.ClusterIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].id(), cluster.id());

  // The order matters from here on: the cluster is stopped, started and moved, and the Get
  // afterwards expects the sum of it, RUNNING again and in folder-2.
  kafka::StopClusterRequest stop;
  stop.set_cluster_id(cluster.id());
  auto stopped = clusters.Stop(ctx_, stop);
  ASSERT_TRUE(stopped.ok());
  EXPECT_EQ(Unpacked<kafka::Cluster>(stopped->response()).status(), kafka::Cluster::STOPPED);
  kafka::StartClusterRequest start;
  start.set_cluster_id(cluster.id());
  ASSERT_TRUE(clusters.Start(ctx_, start).ok());
  kafka::MoveClusterRequest move;
  move.set_cluster_id(cluster.id());
  move.set_destination_folder_id("folder-2");
  ASSERT_TRUE(clusters.Move(ctx_, move).ok());
  kafka::GetClusterRequest get;
  get.set_cluster_id(cluster.id());
  auto got = clusters.Get(ctx_, get);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->status(), kafka::Cluster::RUNNING);
  EXPECT_EQ(got->folder_id(), "folder-2");

  kafka::ListClusterOperationsRequest ops;
  ops.set_cluster_id(cluster.id());
  // With two per page, an iterator that gave up after the first page would return 2 operations
  // instead of 4. Any further changing call added above raises the expected count.
  ops.set_page_size(2);
  auto made = clusters.ClusterOperationsIterator(ctx_, ops).TakeAll();
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(made->size(), 4u);  // create, stop, start, move, over two pages

  kafka::DeleteClusterRequest del;
  del.set_cluster_id(cluster.id());
  auto deleted = clusters.Delete(ctx_, del);
  ASSERT_TRUE(deleted.ok());
  // The response of a finished delete is a packed Empty, as the method's annotation declares, and
  // not the last state of the cluster.
  EXPECT_TRUE(deleted->response().Is<gp::Empty>());
  // The earlier Get request is sent again, and now has to fail because the cluster is gone.
  EXPECT_FALSE(clusters.Get(ctx_, get).ok());
}

// Presets have no Create method, so they are put directly into the test cloud under the name of
// their service.
TEST_F(KafkaClientsTest, ResourcePresets) {
  for (const char* id : {"s2.micro", "s2.small", "s2.medium"}) {
    auto preset = std::make_unique<kafka::ResourcePreset>();
    preset->set_id(id);
    preset->set_cores(2);
    // The cloud takes over the preset; the pointer is empty after the move and a new message is
    // made for each id.
    cloud_->Put("zarvok.cloud.mdb.kafka.v1.ResourcePresetService", std::move(preset));
  }
  auto presets = sdk_->ServiceClient<kafka::ResourcePresetServiceClient>();
  kafka::ListResourcePresetsRequest list;
  list.set_page_size(2);
  auto all = presets.ResourcePresetIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(all.ok());
  ASSERT_EQ(all->size(), 3u);
  // Three presets at two per page take exactly two List calls, of 2 and 1 items. The iterator must
  // stop at the short last page and not ask for a third.
  EXPECT_EQ(cloud_->Calls("/zarvok.cloud.mdb.kafka.v1.ResourcePresetService/List").size(), 2u);
  kafka::GetResourcePresetRequest get;
  get.set_resource_preset_id("s2.small");
  auto got = presets.Get(ctx_, get);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->cores(), 2);
}

// The log stream over seeded records, and the clients of the sub-resource
// services over seeded parts of a cluster.
TEST_F(KafkaClientsTest, LogStreamAndSubResourceClients) {
  kafka::CreateClusterRequest create;
  create.set_folder_id("folder-1");
  create.set_name("kafka-1");
  auto created = sdk_->ServiceClient<kafka::ClusterServiceClient>().Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << fendral::errors::TextOf(created.error());
  // The logs and the parts seeded below are both filed under this id, so the cluster has to be
  // created first.
  const std::string id = Unpacked<kafka::Cluster>(created->response()).id();
  // Two records for the stream, each with a time and its message column. The tokens expected
  // later, 1 and 2, are not seeded; the stream supplies them.
  cloud_->Logs().Seed(tests::testcloud::kKafkaStreamLogs, id,
                      {{.seconds = 100, .columns = {{"message", "line 1"}}},
                       {.seconds = 200, .columns = {{"message", "line 2"}}}});
  kafka::StreamClusterLogsRequest request;
  request.set_cluster_id(id);
  request.add_column_filter("message");
  auto stream = sdk_->ServiceClient<kafka::ClusterServiceClient>().StreamLogs(ctx_, request);
  ASSERT_TRUE(stream.ok()) << fendral::errors::TextOf(stream.error());
  std::vector<std::string> lines;
  // The stream ends with an error value, not with an empty record. The loop leaves on any error
  // and accepts only the end of input as a proper finish, so a broken stream fails the test
  // without repeating forever.
  while (true) {
    auto record = (*stream)->Recv();
    if (!record.ok()) {
      EXPECT_TRUE(fendral::errors::Is(record.error(), fendral::errors::EndOfInput()));
      break;
    }
    // Text and token are joined so that one comparison below covers the content, the order and the
    // number of records.
    lines.push_back(record->record().message().at("message") + "@" + record->next_record_token());
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"line 1@1", "line 2@2"}));
  EXPECT_EQ(Sent<kafka::StreamClusterLogsRequest>("/zarvok.cloud.mdb.kafka.v1.ClusterService/StreamLogs").column_filter(0),
            "message");

  kafka::Topic topic;
  topic.set_name("orders");
  kafka::User user;
  user.set_name("alice");
  kafka::Connector connector;
  connector.set_name("mirror-1");
  // The element type is spelled out because pointers to three different message classes have no
  // common type to deduce. Put receives each as a plain Message, so the kind of part has to come
  // from the message's own type.
  for (const gp::Message* part : std::initializer_list<const gp::Message*>{&topic, &user, &connector}) {
    ASSERT_TRUE(cloud_->Parts().Put(id, *part));
  }
  kafka::ListTopicsRequest topics;
  topics.set_cluster_id(id);
  auto listed_topics = sdk_->ServiceClient<kafka::TopicServiceClient>().TopicIterator(ctx_, topics).TakeAll();
  ASSERT_TRUE(listed_topics.ok());
  EXPECT_EQ((*listed_topics)[0].name(), "orders");
  kafka::ListUsersRequest users;
  users.set_cluster_id(id);
  // Take(1) rather than TakeAll: the limit also shapes the request.
  auto listed_users = sdk_->ServiceClient<kafka::UserServiceClient>().UserIterator(ctx_, users).Take(1);
  ASSERT_TRUE(listed_users.ok());
  EXPECT_EQ((*listed_users)[0].name(), "alice");
  // The request left page_size unset, so the 1 comes from the iterator, which asks for no more
  // than the caller wants.
  EXPECT_EQ(Sent<kafka::ListUsersRequest>("/zarvok.cloud.mdb.kafka.v1.UserService/List").page_size(), 1);
  kafka::ListConnectorsRequest connectors;
  connectors.set_cluster_id(id);
  auto listed_connectors =
      sdk_->ServiceClient<kafka::ConnectorServiceClient>().ConnectorIterator(ctx_, connectors).TakeAll();
  ASSERT_TRUE(listed_connectors.ok());
  EXPECT_EQ((*listed_connectors)[0].name(), "mirror-1");
}

// Covers the SDK resolver, which finds a cluster's id by its name in a folder, and the
// command-line one, which is given an id here. An error is returned as a pointer, and null means
// success.
TEST_F(KafkaClientsTest, ClusterResolvers) {
  auto put = [&](const std::string& id, const std::string& folder, const std::string& name) {
    auto cluster = std::make_unique<kafka::Cluster>();
    cluster->set_id(id);
    cluster->set_folder_id(folder);
    cluster->set_name(name);
    cloud_->Put("zarvok.cloud.mdb.kafka.v1.ClusterService", std::move(cluster));
  };
  // The three clusters are chosen to mislead a loose search: kafka-10 begins with the wanted name,
  // and the second kafka-1 lies in another folder. Only an exact name within the right folder
  // leads to cluster-1.
  put("cluster-1", "folder-1", "kafka-1");
  put("cluster-2", "folder-1", "kafka-10");
  put("cluster-3", "folder-2", "kafka-1");
  namespace sr = sdk::sdkresolvers;
  std::string id;
  // Out stores the address of id, which is written when the resolver runs, so the string has to
  // outlive it. The list passed to Resolve holds plain pointers, and by_name stays the owner.
  auto by_name = sr::KafkaClusterResolver("kafka-1", {sr::FolderID("folder-1"), sr::Out(&id)});
  ASSERT_EQ(sdk_->Resolve(ctx_, {by_name.get()}), nullptr);
  EXPECT_EQ(id, "cluster-1");
  // The request the resolver really sent: the folder and the exact name go to the server as a
  // filter, with a page size of the resolver's own choosing.
  auto sent = Sent<kafka::ListClustersRequest>("/zarvok.cloud.mdb.kafka.v1.ClusterService/List");
  EXPECT_EQ(sent.folder_id(), "folder-1");
  EXPECT_EQ(sent.filter(), "name = \"kafka-1\"");
  EXPECT_EQ(sent.page_size(), 100);
  // The name is absent although kafka-1 and kafka-10 exist. The error text is compared in full, as
  // users read it; no Out is needed because nothing is resolved.
  auto missing = sr::KafkaClusterResolver("kafka-2", {sr::FolderID("folder-1")});
  EXPECT_EQ(fendral::errors::TextOf(missing->Run(ctx_, *sdk_, {})), "cluster with name \"kafka-2\" not found");

  std::string by_id_out;
  // No folder is given, so cluster-3 can only be found as an id, and the id itself comes back.
  auto by_id = cli::resolver::KafkaClusterArgResolver("cluster-3", {sr::Out(&by_id_out)});
  ASSERT_EQ(by_id->Run(ctx_, *sdk_, {}), nullptr);
  EXPECT_EQ(by_id_out, "cluster-3");
  // An id that matches no cluster is an error and is not passed on as it stands.
  EXPECT_NE(cli::resolver::KafkaClusterArgResolver("cluster-9")->Run(ctx_, *sdk_, {}), nullptr);
}

}  // namespace
