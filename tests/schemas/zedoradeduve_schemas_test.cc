// The data transfer schemas: every file, message, enumeration and service of
// both packages found by name on first use; the numbers, reserved ranges,
// oneof options and field names that later code reads from the descriptors;
// the methods' options; and the masks: each endpoint kind's secret, the hash
// salts of a transfer's transformation, also inside an operation.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/message.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pkg/logutil/hide_message.h"
#include "pkg/protoregistry/registry.h"
#include "tests/support/method_options.h"
#include "tests/support/rule_cases.h"
#include "tests/support/schema_files.h"

namespace {

namespace pb = google::protobuf;
namespace reg = pkg::protoregistry;

// Both prefixes end in a dot, so a message name can be appended directly: kPackage + "Transfer" is
// a full name.
constexpr char kPackage[] = "zarvok.cloud.zedoradeduve.v1.";
constexpr char kSettings[] = "zarvok.cloud.zedoradeduve.v1.endpoint.";

// Builds the expected table for the main package. Each row gives a file's path, package, imports,
// messages, enumerations and services. Nested types, including the LabelsEntry types of map
// fields, stand after the top-level messages under dotted names.
oru::testing::SchemaFamily TransferFamily() {
  const std::string p = "zarvok.cloud.zedoradeduve.v1";
  const std::string d = "zarvok/cloud/zedoradeduve/v1/";
  std::vector<std::string> settings;
  // These are the direct imports of endpoint.proto. The settings package also has parsers.proto
  // and serializers.proto, which are reached through the kafka and zvds files and therefore do not
  // belong in this list.
  for (const char* f : {"clickhouse", "common", "kafka", "mongo", "mysql", "postgres", "zvdb", "zvds"}) {
    settings.push_back(d + "endpoint/" + f + ".proto");
  }
  const std::vector<std::string> service_imports = {"google/api/annotations.proto", "google/protobuf/field_mask.proto"};
  // Gives a service file's imports in order, with the package's own file in the middle. For
  // "endpoint.proto" that is annotations, field_mask, endpoint.proto, api/operation,
  // operation/operation.
  auto with = [&](const std::string& file) {
    // A copy, because the lambda captures by reference and is used for both service files;
    // appending to service_imports itself would carry the first file's imports into the second.
    auto imports = service_imports;
    for (const char* i : {"", "zarvok/cloud/api/operation.proto", "zarvok/cloud/operation/operation.proto"}) {
      imports.push_back(*i ? std::string(i) : d + file);
    }
    return imports;
  };
  // The totals must agree with the rows below: 3 + 11 + 21 + 15 messages make 50, and the two
  // services have 5 and 7 methods, 12 together. A message added to a row needs its total raised
  // here, and the names figure in the sweep's expected output too.
  oru::testing::SchemaFamily family{
      .go_package = "zedoradeduve", .messages = 50, .enums = 2, .services = 2, .unary_methods = 12};
  family.files = {
      {d + "endpoint.proto", p, settings, {"Endpoint", "EndpointSettings", "Endpoint.LabelsEntry"}, {}, {}},
      {d + "endpoint_service.proto", p, with("endpoint.proto"),
       {"GetEndpointRequest", "ListEndpointsRequest", "ListEndpointsResponse", "CreateEndpointRequest",
        "CreateEndpointMetadata", "UpdateEndpointRequest", "UpdateEndpointMetadata", "DeleteEndpointRequest",
        "DeleteEndpointMetadata", "CreateEndpointRequest.LabelsEntry", "UpdateEndpointRequest.LabelsEntry"},
       {},
       {"EndpointService"}},
      // The salt's mask is the project's option, imported beside the endpoint.
      {d + "transfer.proto", p, {d + "endpoint.proto", "oru/options.proto"},
       {"Transfer", "Runtime", "ShardingUploadParams", "OruRuntime", "MaskFunction", "MaskFunctionHash",
        "TablesFilter", "ColumnsFilter", "MaskFieldTransformer", "FilterColumnsTransformer", "Table", "RenameTable",
        "RenameTablesTransformer", "ReplacePrimaryKeyTransformer", "ToStringTransformer", "SharderTransformer",
        "TableSplitterTransformer", "FilterRowsTransformer", "Transformer", "Transformation", "Transfer.LabelsEntry"},
       {"TransferType", "TransferStatus"},
       {}},
      {d + "transfer_service.proto", p, with("transfer.proto"),
       {"CreateTransferRequest", "CreateTransferMetadata", "UpdateTransferRequest", "UpdateTransferMetadata",
        "DeleteTransferRequest", "DeleteTransferMetadata", "ListTransfersRequest", "ListTransfersResponse",
        "GetTransferRequest", "DeactivateTransferRequest", "DeactivateTransferMetadata", "ActivateTransferRequest",
        "ActivateTransferMetadata", "CreateTransferRequest.LabelsEntry", "UpdateTransferRequest.LabelsEntry"},
       {},
       {"TransferService"}},
  };
  return family;
}

// The same kind of table for the settings package. It declares no services, so the service and
// method totals are left at their defaults. The rows hold 57 messages and 8 enumerations over ten
// files.
oru::testing::SchemaFamily SettingsFamily() {
  const std::string p = "zarvok.cloud.zedoradeduve.v1.endpoint";
  const std::string d = "zarvok/cloud/zedoradeduve/v1/endpoint/";
  // Named because it is used in two ways: as the path of its own row and as an import of other
  // rows.
  const std::string common = d + "common.proto";
  oru::testing::SchemaFamily family{.go_package = "endpoint", .messages = 57, .enums = 8};
  family.files = {
      {d + "clickhouse.proto", p, {"google/protobuf/empty.proto", common},
       {"ClickhouseShard", "OnPremiseClickhouse", "ClickhouseConnectionOptions", "ClickhouseConnection",
        "ClickhouseSharding", "ClickhouseSource", "ClickhouseTarget", "ClickhouseSharding.ColumnValueHash",
        "ClickhouseSharding.ColumnValueMapping", "ClickhouseSharding.ColumnValueMapping.ValueToShard"},
       {"ClickhouseCleanupPolicy"},
       {}},
      // The secret's mask is the project's option.
      {common, p, {"google/protobuf/empty.proto", "oru/options.proto"},
       {"AltName", "Secret", "ColSchema", "TLSMode", "TLSConfig", "ColumnValue", "DataTransformationOptions",
        "FieldList", "DataSchema", "NoAuth"},
       {"ObjectTransferStage", "CleanupPolicy", "ColumnType"},
       {}},
      {d + "kafka.proto", p, {common, d + "parsers.proto", d + "serializers.proto"},
       {"KafkaConnectionOptions", "OnPremiseKafka", "KafkaAuth", "KafkaSaslSecurity", "KafkaSource", "KafkaTarget",
        "KafkaTargetTopicSettings", "KafkaTargetTopic"},
       {"KafkaMechanism"},
       {}},
      {d + "mongo.proto", p, {common},
       {"OnPremiseMongo", "MongoConnectionOptions", "MongoConnection", "MongoCollection", "MongoSource", "MongoTarget"},
       {},
       {}},
      {d + "mysql.proto", p, {common},
       {"OnPremiseMysql", "MysqlConnection", "MysqlObjectTransferSettings", "MysqlSource", "MysqlTarget"},
       {},
       {}},
      {d + "parsers.proto", p, {common}, {"Parser", "GenericParserCommon", "AuditTrailsV1Parser", "CloudLoggingParser"},
       {},
       {}},
      {d + "postgres.proto", p, {common},
       {"PostgresObjectTransferSettings", "OnPremisePostgres", "PostgresConnection", "PostgresSource",
        "PostgresTarget"},
       {},
       {}},
      {d + "serializers.proto", p, {},
       {"SerializerAuto", "SerializerJSON", "DebeziumSerializerParameter", "SerializerDebezium", "Serializer"},
       {},
       {}},
      // The key content's mask is the project's option.
      {d + "zvdb.proto", p, {"oru/options.proto"}, {"ZvdbSource", "ZvdbTarget"},
       {"ZvdbCleanupPolicy", "ZvdbDefaultCompression"},
       {}},
      {d + "zvds.proto", p, {d + "parsers.proto", d + "serializers.proto"}, {"ZVDSSource", "ZVDSTarget"},
       {"ZvdsCompressionCodec"},
       {}},
  };
  return family;
}

// Each sweep runs in a child process and ends it, so it cannot disturb the other tests. The
// "threadsafe" style starts the test binary afresh for the child instead of continuing from a
// fork, so lookups made earlier in the parent do not count as first lookups there.
TEST(ZedoradeduveSchemasDeathTest, EveryNameRegistersOnFirstLookup) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Both the exit code and the printed summary must match. The names are messages, enumerations
  // and services together: 50 + 2 + 2 = 54.
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(TransferFamily()), ::testing::ExitedWithCode(0),
              "files: 4, names: 54, wrong: 0");
  // Here the names are 57 messages and 8 enumerations, 65 in all.
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(SettingsFamily()), ::testing::ExitedWithCode(0),
              "files: 10, names: 65, wrong: 0");
}

// Looks a message up by full name. A miss is recorded as a failure and returned as null, because
// ASSERT cannot be used in a function that returns a value; callers that dereference the result
// rely on the name being registered.
const pb::Descriptor* Message(const std::string& full_name) {
  const pb::Descriptor* d = reg::FindMessageTypeByName(full_name);
  EXPECT_NE(d, nullptr) << full_name;
  return d;
}

// Lists field names in declaration order. A null descriptor gives an empty list, so a failed
// lookup shows as a mismatch instead of a crash.
std::vector<std::string> FieldNames(const pb::Descriptor* d) {
  std::vector<std::string> out;
  for (int i = 0; d && i < d->field_count(); ++i) out.push_back(d->field(i)->name());
  return out;
}

// Lists reserved ranges with both ends included, as a .proto file writes them. A null descriptor
// gives an empty list.
std::vector<std::pair<int, int>> Reserved(const pb::Descriptor* d) {
  std::vector<std::pair<int, int>> out;
  for (int i = 0; d && i < d->reserved_range_count(); ++i) {
    // The descriptor keeps the end exclusive, hence the minus one: a range stored as 4 and 7
    // becomes {4, 6}, and a single number stored as 103 and 104 becomes {103, 103}.
    out.emplace_back(d->reserved_range(i)->start, d->reserved_range(i)->end - 1);
  }
  return out;
}

TEST(ZedoradeduveSchemas, NumbersReservedRangesAndNames) {
  const std::string v1 = kPackage, s = kSettings;
  struct Case {
    std::string message;
    std::vector<int> numbers;
  };
  // The numbers stand in declaration order and are not sorted, so a field that is moved within its
  // message fails here even when its number is unchanged.
  const std::vector<Case> cases = {
      {v1 + "EndpointSettings", {1, 2, 3, 7, 8, 9, 16, 101, 102, 104, 105, 110, 111, 150}},
      {v1 + "UpdateEndpointRequest", {10, 11, 12, 13, 52, 60}},
      {v1 + "Transfer", {1, 2, 4, 5, 6, 7, 8, 9, 10, 12, 15, 17}},
      {v1 + "Transformer", {1, 2, 4, 6, 7, 9, 13, 14}},
      {v1 + "ListTransfersRequest", {2, 3, 4}},
      // An oneof whose option of the higher number comes first.
      {s + "ClickhouseConnectionOptions", {5, 2, 6, 7, 8}},
      {s + "DataSchema", {2, 1}},
      {s + "ClickhouseTarget", {2, 12, 17, 21, 22, 50, 51}},
      // The same fields under other numbers in the source and the target.
      {s + "ZvdbSource", {1, 2, 5, 6, 30, 33, 34, 35}},
      {s + "ZvdbTarget", {1, 2, 10, 11, 21, 30, 32, 33, 34, 35}},
      {s + "MysqlSource", {1, 2, 3, 4, 8, 11, 12, 13, 14, 15}},
      {s + "MysqlTarget", {1, 2, 3, 4, 5, 6, 7, 8, 15, 16}},
      {s + "ZVDSSource", {1, 2, 8, 9, 10, 11, 20, 30, 34, 35}},
      {s + "Parser", {1, 2, 4, 6}},
  };
  for (const auto& c : cases) {
    const pb::Descriptor* d = Message(c.message);
    // Stops the test on a failed lookup before the descriptor is used.
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(oru::testing::FieldNumbers(d), c.numbers) << c.message;
  }
  using Ranges = std::vector<std::pair<int, int>>;
  // Together with the field numbers above, these ranges cover 1 to 150 without a gap or an
  // overlap: 1-3 used, 4-6 reserved, 7-9 used, 10-15 reserved, 16 used, and so on. A new field
  // must therefore take its number out of a reserved range or go above 150.
  EXPECT_EQ(Reserved(Message(v1 + "EndpointSettings")),
            (Ranges{{4, 6}, {10, 15}, {17, 100}, {103, 103}, {106, 109}, {112, 149}}));
  EXPECT_EQ(Reserved(Message(v1 + "Endpoint")), (Ranges{{3, 3}, {7, 51}}));
  // Numbers 1 to 60 are fully accounted for: fields at 10-13, 52 and 60, reserved ranges
  // everywhere else.
  EXPECT_EQ(Reserved(Message(v1 + "UpdateEndpointRequest")), (Ranges{{1, 9}, {14, 51}, {53, 59}}));
  EXPECT_EQ(Reserved(Message(s + "ClickhouseTarget")),
            (Ranges{{1, 1}, {3, 11}, {13, 16}, {18, 20}, {23, 49}}));

  // The option names show in listings and begin update paths.
  const pb::OneofDescriptor* kinds = Message(v1 + "EndpointSettings")->FindOneofByName("settings");
  // The loop below dereferences kinds, so a missing oneof has to end the test here.
  ASSERT_NE(kinds, nullptr);
  std::vector<std::string> options;
  for (int i = 0; i < kinds->field_count(); ++i) options.push_back(kinds->field(i)->name());
  EXPECT_EQ(options, (std::vector<std::string>{"mysql_source", "postgres_source", "zvdb_source", "zvds_source",
                                               "kafka_source", "mongo_source", "clickhouse_source", "mysql_target",
                                               "postgres_target", "clickhouse_target", "zvdb_target", "kafka_target",
                                               "mongo_target", "zvds_target"}));
  // The argument is a position within the oneof, not a field number: counting from 0, position 3
  // is zvds_source. The check also pins the capitals of ZVDSSource, which differ from the style of
  // ZvdbSource.
  EXPECT_EQ(kinds->field(3)->message_type()->full_name(), s + "ZVDSSource");
  // The object types that users name are the field names, in order.
  EXPECT_EQ(FieldNames(Message(s + "MysqlObjectTransferSettings")),
            (std::vector<std::string>{"view", "routine", "trigger", "tables"}));
  EXPECT_EQ(FieldNames(Message(s + "PostgresObjectTransferSettings")),
            (std::vector<std::string>{"sequence", "sequence_owned_by", "table", "primary_key", "fk_constraint",
                                      "default_values", "constraint", "index", "view", "function", "trigger", "type",
                                      "rule", "collation", "policy", "cast", "materialized_view", "sequence_set"}));
  // Options read from the descriptor: the deprecated mark on topic_name, and the packed encoding
  // of the repeated codecs.
  EXPECT_TRUE(Message(s + "KafkaSource")->FindFieldByName("topic_name")->options().deprecated());
  EXPECT_TRUE(Message(s + "ZVDSSource")->FindFieldByName("supported_codecs")->is_packed());

  const pb::EnumDescriptor* codec = reg::FindEnumTypeByName(s + "ZvdsCompressionCodec");
  ASSERT_NE(codec, nullptr);
  // The enumeration has a gap: FindValueByNumber returns null for 3, and ZSTD sits at 4.
  // Renumbering the values without the gap would change what is sent on the wire.
  EXPECT_EQ(codec->FindValueByNumber(3), nullptr);
  EXPECT_EQ(codec->FindValueByNumber(4)->name(), "ZVDS_COMPRESSION_CODEC_ZSTD");
  EXPECT_EQ(reg::FindEnumTypeByName(s + "ColumnType")->FindValueByNumber(14)->name(), "INT64");
  EXPECT_EQ(reg::FindEnumTypeByName(v1 + "TransferStatus")->FindValueByNumber(8)->name(), "DONE");
  // The JSON name is the lower camel case form, which the JSON texts in the masking tests below
  // use as their keys.
  EXPECT_EQ(Message(s + "Serializer")->FindFieldByName("serializer_json")->json_name(), "serializerJson");
}

TEST(ZedoradeduveSchemas, MethodOptions) {
  using oru::testing::CheckMethodOptions;
  // Get and List have no metadata or response type, as they return their result directly and not
  // through an operation. Types of this package are given by short name, while
  // google.protobuf.Empty needs its full one.
  CheckMethodOptions(std::string(kPackage) + "EndpointService",
                     {
                         {"Get", "GET /v1/endpoint/{endpoint_id}", "", "", false},
                         {"List", "GET /v1/endpoints/list/{folder_id}", "", "", false},
                         {"Create", "POST /v1/endpoint *", "CreateEndpointMetadata", "Endpoint", false},
                         {"Update", "PATCH /v1/endpoint/{endpoint_id} *", "UpdateEndpointMetadata", "Endpoint", false},
                         {"Delete", "DELETE /v1/endpoint/{endpoint_id}", "DeleteEndpointMetadata",
                          "google.protobuf.Empty", false},
                     });
  // Activate and Deactivate are written as a suffix after the transfer's id in the path, and both
  // operations yield Empty, as Delete does.
  CheckMethodOptions(std::string(kPackage) + "TransferService",
                     {
                         {"Create", "POST /v1/transfer *", "CreateTransferMetadata", "Transfer", false},
                         {"Update", "PATCH /v1/transfer/{transfer_id} *", "UpdateTransferMetadata", "Transfer", false},
                         {"Delete", "DELETE /v1/transfer/{transfer_id}", "DeleteTransferMetadata",
                          "google.protobuf.Empty", false},
                         {"List", "GET /v1/transfers/list/{folder_id}", "", "", false},
                         {"Get", "GET /v1/transfer/{transfer_id}", "", "", false},
                         {"Deactivate", "POST /v1/transfer/{transfer_id}:deactivate *", "DeactivateTransferMetadata",
                          "google.protobuf.Empty", false},
                         {"Activate", "POST /v1/transfer/{transfer_id}:activate *", "ActivateTransferMetadata",
                          "google.protobuf.Empty", false},
                     });
}

// Parses JSON into the named message and masks it in place. A parse failure is recorded and null
// is returned, but callers dereference the result, so type and JSON have to be valid.
std::unique_ptr<pb::Message> Masked(const std::string& type, const std::string& json) {
  auto m = oru::testing::FromJson(kPackage + type, json);
  EXPECT_NE(m, nullptr) << json;
  if (m) pkg::logutil::HideSensitive(m.get());
  return m;
}

// Gives the text a message would have in the log. A marshalling failure is recorded and yields an
// empty text, so the caller's comparison still runs.
std::string Log(const pb::Message& m) {
  auto json = pkg::logutil::MarshalForLog(m);
  EXPECT_TRUE(json.ok());
  return json.ok() ? *json : "";
}

// Each kind's one secret is hidden, wherever its kind keeps it; everything
// beside it is logged as it is.
TEST(ZedoradeduveSchemas, EachKindsSecretIsMasked) {
  struct Case {
    std::string option;
    std::string settings;  // the option's message, with "S" where the secret stands
  };
  // The three shapes differ in where the secret lies: under auth.sasl for kafka, under
  // connection.connectionOptions for mongo and clickhouse, and directly beside the user for mysql
  // and postgres.
  const std::string sasl = R"({"auth":{"sasl":{"user":"u1","mechanism":"KAFKA_MECHANISM_SHA512","password":{"raw":"S"}}},
                               "connection":{"clusterId":"k1"}})";
  const std::string options = R"({"connection":{"connectionOptions":{"mdbClusterId":"c1","user":"u1",
                                  "password":{"raw":"S"}}}})";
  const std::string plain = R"({"connection":{"mdbClusterId":"c1"},"user":"u1","password":{"raw":"S"}})";
  // Twelve of the fourteen endpoint kinds. The two zvds kinds are left to the last loop of this
  // test, which covers settings with nothing to hide.
  const std::vector<Case> cases = {
      {"mysql_source", plain},       {"mysql_target", plain},       {"postgres_source", plain},
      {"postgres_target", plain},    {"kafka_source", sasl},        {"kafka_target", sasl},
      {"mongo_source", options},     {"mongo_target", options},     {"clickhouse_source", options},
      {"clickhouse_target", options},
      {"zvdb_source", R"({"database":"d1","serviceAccountId":"sa1","saKeyContent":"S"})"},
      {"zvdb_target", R"({"database":"d1","serviceAccountId":"sa1","saKeyContent":"S"})"},
  };
  // Replaces the placeholder with a value, quotes included, three characters in all. Searching for
  // a bare S would hit KAFKA_MECHANISM_SHA512 first in the sasl text. Only the first match is
  // replaced, so each template holds one placeholder; text is taken by value, so the template can
  // be filled again.
  auto fill = [](std::string text, const std::string& value) {
    return text.replace(text.find("\"S\""), 3, "\"" + value + "\"");
  };
  for (const auto& c : cases) {
    // Adds the option's name to a failure, since all kinds share the same checks.
    SCOPED_TRACE(c.option);
    auto m = Masked("EndpointSettings", "{\"" + c.option + "\":" + fill(c.settings, "secret-1") + "}");
    // The wanted message is built with the mask text already in the secret's place. Equal logs
    // then prove two things at once: the secret is gone, and every neighbouring field came through
    // unchanged.
    auto want = oru::testing::FromJson(std::string(kPackage) + "EndpointSettings",
                                       "{\"" + c.option + "\":" + fill(c.settings, "*** hidden ***") + "}");
    EXPECT_EQ(Log(*m), Log(*want));
    // An empty secret stays empty, its option still chosen; masking is idempotent.
    auto empty = Masked("EndpointSettings", "{\"" + c.option + "\":" + fill(c.settings, "") + "}");
    auto same = oru::testing::FromJson(std::string(kPackage) + "EndpointSettings",
                                       "{\"" + c.option + "\":" + fill(c.settings, "") + "}");
    // Serialized bytes are compared rather than logs, so a submessage that masking dropped or
    // created would also show.
    EXPECT_EQ(empty->SerializeAsString(), same->SerializeAsString());
    // Bytes after the first pass are kept, because the second pass works in place on the same
    // message.
    const std::string once = m->SerializeAsString();
    pkg::logutil::HideSensitive(m.get());
    EXPECT_EQ(m->SerializeAsString(), once);
  }
  // Nothing to hide: zvds kinds, no authentication, SASL without a password,
  // a connection without options, a password nobody set.
  for (const std::string json :
       {R"({"zvdsSource":{"serviceAccountId":"sa1","endpoint":"e1","parser":{"tskvParser":{}}}})",
        R"({"zvdsTarget":{"serviceAccountId":"sa1","serializer":{"serializerJson":{}}}})",
        R"({"kafkaTarget":{"auth":{"noAuth":{}}}})", R"({"kafkaSource":{"auth":{"sasl":{"user":"u1"}}}})",
        R"({"mongoTarget":{"connection":{}}})", R"({"postgresTarget":{"user":"u1","password":{}}})",
        R"({"mysqlSource":{"user":"u1"}})", "{}"}) {
    // An unmasked twin from the same JSON; equal bytes mean that the walk added no submessage on
    // its way through unset parts.
    auto before = oru::testing::FromJson(std::string(kPackage) + "EndpointSettings", json);
    auto after = Masked("EndpointSettings", json);
    EXPECT_EQ(after->SerializeAsString(), before->SerializeAsString()) << json;
  }
}

TEST(ZedoradeduveSchemas, EndpointsAndTransfersMaskTheirSecrets) {
  // A listed endpoint without settings beside two with secrets.
  auto list = Masked("ListEndpointsResponse", R"({"endpoints":[{"id":"e1","settings":{"mysqlTarget":
      {"password":{"raw":"p1"}}}},{"id":"e2"},{"id":"e3","settings":{"zvdbSource":{"saKeyContent":"k1"}}}],
      "nextPageToken":"t"})");
  // The input uses JSON names but the log prints proto field names, such as mysql_target. Both
  // secrets are hidden at their own places in the repeated field, the endpoint without settings
  // between them stays as it was, and the page token is logged in full.
  EXPECT_EQ(Log(*list), R"({"endpoints":[{"id":"e1","settings":{"mysql_target":{"password":{"raw":"*** hidden ***"}}}},)"
                        R"({"id":"e2"},{"id":"e3","settings":{"zvdb_source":{"sa_key_content":"*** hidden ***"}}}],)"
                        R"("next_page_token":"t"})");
  auto update = Masked("UpdateEndpointRequest", R"({"endpointId":"e1","settings":{"clickhouseTarget":
      {"connection":{"connectionOptions":{"password":{"raw":"p2"}}}}},"updateMask":"settings.clickhouseTarget"})");
  // The update mask keeps its camel case path, which is how the JSON form of a FieldMask writes
  // it. It names the settings but holds no value of them, so it is logged unchanged.
  EXPECT_EQ(Log(*update), R"({"endpoint_id":"e1","settings":{"clickhouse_target":{"connection":{"connection_options":)"
                          R"({"password":{"raw":"*** hidden ***"}}}}},"update_mask":"settings.clickhouseTarget"})");

  // A transfer with a target but no source, and three transformers of which
  // only the second hashes with a salt.
  auto transfer = Masked("Transfer", R"({"id":"t1","target":{"id":"e1","settings":{"postgresTarget":
      {"user":"u1","password":{"raw":"p3"}}}},"transformation":{"transformers":[
      {"maskField":{"columns":["c1"]}},
      {"maskField":{"function":{"maskFunctionHash":{"userDefinedSalt":"salt-1"}}}},
      {"filterRows":{"filter":"x > 1"}}]}})");
  // Two different secrets are reached in one message: the target's password and the second
  // transformer's salt. The first transformer has no function set and the third uses another
  // option, so the walk has to pass over both.
  EXPECT_EQ(Log(*transfer),
            R"({"id":"t1","target":{"id":"e1","settings":{"postgres_target":{"user":"u1","password":{"raw":)"
            R"("*** hidden ***"}}}},"transformation":{"transformers":[{"mask_field":{"columns":["c1"]}},)"
            R"({"mask_field":{"function":{"mask_function_hash":{"user_defined_salt":"*** hidden ***"}}}},)"
            R"({"filter_rows":{"filter":"x > 1"}}]}})");
  // Both requests carry the transformation themselves and not inside a Transfer, so their masking
  // needs a check of its own.
  for (const std::string type : {"CreateTransferRequest", "UpdateTransferRequest"}) {
    auto request = Masked(type, R"({"name":"t1","transformation":{"transformers":[
        {"maskField":{"function":{"maskFunctionHash":{"userDefinedSalt":"salt-2"}}}}]}})");
    EXPECT_EQ(Log(*request), R"({"name":"t1","transformation":{"transformers":[{"mask_field":{"function":)"
                             R"({"mask_function_hash":{"user_defined_salt":"*** hidden ***"}}}}]}})")
        << type;
  }
  // A transformer without an option and an empty salt are left alone.
  for (const std::string json : {R"({"transformers":[{}]})",
                                 R"({"transformers":[{"maskField":{"function":{"maskFunctionHash":{}}}}]})"}) {
    // As above, equal bytes show that masking neither wrote a mask text nor created an option
    // where none was set.
    auto before = oru::testing::FromJson(std::string(kPackage) + "Transformation", json);
    EXPECT_EQ(Masked("Transformation", json)->SerializeAsString(), before->SerializeAsString()) << json;
  }
}

// The message type is handed over as a string, with the secret's field given by number, so the
// test does not use a generated class for it. It runs in a child process, and both the exit code
// and the printed answer are checked.
TEST(ZedoradeduveSchemasDeathTest, AnOperationsSaltIsMaskedByName) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(oru::testing::MaskPackedSecretAndExit(std::string(kPackage) + "MaskFunctionHash", 1, "salt-3"),
              ::testing::ExitedWithCode(0), "masked: yes");
}

}  // namespace
