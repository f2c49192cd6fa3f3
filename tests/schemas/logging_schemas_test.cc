// The logging, log events and secret schemas: every name registered on first
// use with the files' declaration orders, imports and package options; the
// numbers and gaps they keep; and the schema-tool marks on the methods whose
// HTTP verb the tools pass over.
#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "google/api/annotations.pb.h"
#include "pkg/protoregistry/registry.h"
#include "tests/support/schema_files.h"
#include "zarvok/cloud/api/tools/options.pb.h"
#include "zarvok/cloud/validation.pb.h"

namespace {

namespace gp = google::protobuf;
namespace reg = pkg::protoregistry;
using oru::testing::FieldNumbers;

// Full import paths that several rows below share. A row's import list mixes them freely with the
// results of Logging(), because both are complete paths from the import root.
const std::string ann = "google/api/annotations.proto", mask = "google/protobuf/field_mask.proto",
                  dur = "google/protobuf/duration.proto", ts = "google/protobuf/timestamp.proto",
                  opt = "zarvok/cloud/api/operation.proto", tools = "zarvok/cloud/api/tools/options.proto",
                  access = "zarvok/cloud/access/access.proto", op = "zarvok/cloud/operation/operation.proto",
                  val = "zarvok/cloud/validation.proto";

// Turns a bare file name into its import path: Logging("sink.proto") gives
// "zarvok/cloud/logging/v1/sink.proto". The log event files live in another directory, so their
// rows spell the path out.
std::string Logging(const std::string& file) { return "zarvok/cloud/logging/v1/" + file; }

// Expected contents of the twelve logging and log event files. A row holds, in order, the path,
// the package, the imports, the messages, the enums and the services. The names are relative to
// the package, with nested ones written as Outer.Inner and placed after the top-level ones. The
// totals at the end must follow any change to the rows, and so must the counts in the death test
// that sweeps this family.
oru::testing::SchemaFamily LoggingFamily() {
  // Two packages share the family, so the row's package is needed to tell names apart: both
  // declare a Criteria, and only the prefix separates the two.
  const std::string pkg = "zarvok.cloud.logging.v1", logs = "zarvok.cloud.logs.v1";
  return {
      .files =
          {
              {Logging("log_resource.proto"), pkg, {val}, {"LogEntryResource", "LogGroupResource"}, {}, {}},
              {Logging("log_entry.proto"),
               pkg,
               {"google/protobuf/struct.proto", ts, Logging("log_resource.proto"), val},
               {"LogEntry", "IncomingLogEntry", "LogEntryDefaults", "Destination", "LogLevel"},
               {"LogLevel.Level"},
               {}},
              {Logging("log_reading_service.proto"),
               pkg,
               {ts, val, Logging("log_entry.proto")},
               {"ReadRequest", "ReadResponse", "Criteria"},
               {},
               {"LogReadingService"}},
              {Logging("log_ingestion_service.proto"),
               pkg,
               {"google/rpc/status.proto", Logging("log_entry.proto"), Logging("log_resource.proto"), val},
               {"WriteRequest", "WriteResponse", "WriteResponse.ErrorsEntry"},
               {},
               {"LogIngestionService"}},
              {Logging("log_group.proto"),
               pkg,
               {dur, ts},
               {"LogGroup", "LogGroup.LabelsEntry"},
               {"LogGroup.Status"},
               {}},
              {Logging("log_group_service.proto"),
               pkg,
               {ann, dur, mask, opt, tools, access, Logging("log_group.proto"), Logging("log_resource.proto"), op, val},
               {"GetLogGroupRequest", "GetLogGroupStatsRequest", "ListLogGroupsRequest", "ListLogGroupsResponse",
                "CreateLogGroupRequest", "CreateLogGroupMetadata", "UpdateLogGroupRequest", "UpdateLogGroupMetadata",
                "DeleteLogGroupRequest", "DeleteLogGroupMetadata", "ListResourcesRequest", "ListResourcesResponse",
                "ListOperationsRequest", "ListOperationsResponse", "GetLogGroupStatsResponse",
                "CreateLogGroupRequest.LabelsEntry", "UpdateLogGroupRequest.LabelsEntry"},
               {},
               {"LogGroupService"}},
              {Logging("sink.proto"), pkg, {ts, val}, {"Sink", "Sink.LabelsEntry", "Sink.Zvds", "Sink.S3"}, {}, {}},
              {Logging("sink_service.proto"),
               pkg,
               {ann, mask, opt, access, Logging("sink.proto"), op, val},
               {"GetSinkRequest", "ListSinksRequest", "ListSinksResponse", "CreateSinkRequest", "CreateSinkMetadata",
                "UpdateSinkRequest", "UpdateSinkMetadata", "DeleteSinkRequest", "DeleteSinkMetadata",
                "ListSinkOperationsRequest", "ListSinkOperationsResponse", "CreateSinkRequest.LabelsEntry",
                "UpdateSinkRequest.LabelsEntry"},
               {},
               {"SinkService"}},
              {Logging("export.proto"),
               pkg,
               {ts, Logging("log_entry.proto"), val},
               {"Export", "ExportParams", "Export.LabelsEntry"},
               {},
               {}},
              {Logging("export_service.proto"),
               pkg,
               {ann, mask, ts, opt, access, Logging("export.proto"), op, val},
               {"RunExportRequest", "RunExportDetails", "RunExportMetadata", "GetExportRequest", "ListExportsRequest",
                "ListExportsResponse", "CreateExportRequest", "CreateExportMetadata", "UpdateExportRequest",
                "UpdateExportMetadata", "DeleteExportRequest", "DeleteExportMetadata", "ListExportOperationsRequest",
                "ListExportOperationsResponse", "CreateExportRequest.LabelsEntry", "UpdateExportRequest.LabelsEntry"},
               {},
               {"ExportService"}},
              {"zarvok/cloud/logs/v1/log_event.proto", logs, {ts}, {"LogEvent"}, {}, {}},
              {"zarvok/cloud/logs/v1/log_event_service.proto",
               logs,
               {ann, ts, tools, val, "zarvok/cloud/logs/v1/log_event.proto"},
               {"ReadLogEventsRequest", "ReadLogEventsResponse", "Criteria", "WriteLogEventsRequest",
                "IncomingLogEvent", "WriteLogEventsResponse"},
               {},
               {"LogEventService"}},
          },
      .java_package = "",
      .messages = 75,
      .enums = 2,
      .services = 6,
      .unary_methods = 34,
      .streaming_methods = 0,
  };
}

// Expected contents of the two secret files, laid out as in LoggingFamily(). The 29 messages are 3
// from secret.proto and 26 from the service file. The LabelsEntry names count among them, since
// protobuf generates a nested message for a map field even though the schema source does not
// declare one by that name.
oru::testing::SchemaFamily SecretFamily() {
  const std::string pkg = "zarvok.cloud.safebin.v1";
  const std::string secret = "zarvok/cloud/safebin/v1/secret.proto";
  return {
      .files =
          {
              {secret, pkg, {ts}, {"Secret", "Version", "Secret.LabelsEntry"}, {"Secret.Status", "Version.Status"}, {}},
              {"zarvok/cloud/safebin/v1/secret_service.proto",
               pkg,
               {ann, dur, mask, ts, access, opt, tools, secret, op, val, "oru/options.proto"},
               {"PayloadEntryChange",
                "GetSecretRequest",
                "ListSecretsRequest",
                "ListSecretsResponse",
                "CreateSecretRequest",
                "CreateSecretMetadata",
                "UpdateSecretRequest",
                "UpdateSecretMetadata",
                "DeleteSecretRequest",
                "DeleteSecretMetadata",
                "ActivateSecretRequest",
                "ActivateSecretMetadata",
                "DeactivateSecretRequest",
                "DeactivateSecretMetadata",
                "AddVersionRequest",
                "AddVersionMetadata",
                "ListVersionsRequest",
                "ListVersionsResponse",
                "ScheduleVersionDestructionRequest",
                "ScheduleVersionDestructionMetadata",
                "CancelVersionDestructionRequest",
                "CancelVersionDestructionMetadata",
                "ListSecretOperationsRequest",
                "ListSecretOperationsResponse",
                "CreateSecretRequest.LabelsEntry",
                "UpdateSecretRequest.LabelsEntry"},
               {},
               {"SecretService"}},
          },
      .go_package = "safebin",
      .messages = 29,
      .enums = 2,
      .services = 1,
      .unary_methods = 15,
      .streaming_methods = 0,
  };
}

// The suite's DeathTest ending makes GoogleTest run it ahead of the ordinary suites, before their
// lookups have touched the registry in this process.
TEST(LoggingSchemasDeathTest, EveryNameRegistersOnFirstLookup) {
  // In this style the child process runs the test binary again from its start instead of
  // continuing from a fork, so it inherits no descriptor that the parent has already registered.
  // GoogleTest restores its flags after a test, which is why each death test sets this one for
  // itself.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Three things must hold: the statement ends the process itself, the exit code is 0, and stderr
  // matches the summary. The 83 names are 75 messages, 2 enums and 6 services; methods are not
  // part of that sum.
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(LoggingFamily()), ::testing::ExitedWithCode(0),
              "files: 12, names: 83, wrong: 0");
}

TEST(SecretSchemasDeathTest, EveryNameRegistersOnFirstLookup) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Here 29 messages, 2 enums and 1 service make the 32 names. A message added to the schema
  // changes both this text and the total in SecretFamily().
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(SecretFamily()), ::testing::ExitedWithCode(0),
              "files: 2, names: 32, wrong: 0");
}

// Pins field numbers, which are the wire format: renumbering a field breaks data already written,
// even where its name stays the same.
TEST(LoggingSchemas, DeclarationOrdersAndGaps) {
  struct Case {
    std::string message;
    std::vector<int> numbers;
  };
  // The numbers stand in declaration order, not sorted: in Criteria, field 10 is declared between
  // 7 and 8. Missing numbers are gaps, such as 1 and 3 in LogEntryDefaults, 2 in ListSinksRequest,
  // and 3 and 4 in ReadLogEventsRequest.
  const std::vector<Case> cases = {
      {"zarvok.cloud.logging.v1.Criteria", {1, 2, 3, 4, 5, 6, 7, 10, 8, 9}},
      {"zarvok.cloud.logging.v1.LogEntryDefaults", {2, 4, 5}},
      {"zarvok.cloud.logging.v1.Sink", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"zarvok.cloud.logging.v1.CreateSinkRequest", {1, 2, 3, 4, 5, 6, 7}},
      {"zarvok.cloud.logging.v1.UpdateSinkRequest", {1, 2, 3, 4, 5, 6, 7, 8}},
      {"zarvok.cloud.logging.v1.ListSinksRequest", {1, 3, 4, 5}},
      {"zarvok.cloud.logging.v1.ListExportsRequest", {1, 3, 4, 5}},
      {"zarvok.cloud.logs.v1.ReadLogEventsRequest", {1, 2, 5, 6, 7}},
  };
  for (const auto& c : cases) {
    // Lookup goes by full name through the registry, since no generated header of these schemas is
    // included here. A misspelt name ends the test at the assertion below, before the pointer is
    // used.
    const gp::Descriptor* d = reg::FindMessageTypeByName(c.message);
    ASSERT_NE(d, nullptr) << c.message;
    EXPECT_EQ(FieldNumbers(d), c.numbers) << c.message;
    // The gaps are left undeclared: with no reserved range, protoc would not object to a new field
    // that takes one of the missing numbers.
    EXPECT_EQ(d->reserved_range_count(), 0) << c.message;
  }
  // The errors of a write travel as map entries keyed by position.
  const gp::Descriptor* errors = reg::FindMessageTypeByName("zarvok.cloud.logging.v1.WriteResponse.ErrorsEntry");
  ASSERT_NE(errors, nullptr);
  // map_key() and map_value() apply only to the entry message of a map field, so these two lines
  // also depend on ErrorsEntry being one.
  EXPECT_EQ(errors->map_key()->type(), gp::FieldDescriptor::TYPE_INT64);
  EXPECT_EQ(errors->map_value()->message_type()->full_name(), "google.rpc.Status");
  // Packing decides how a repeated field is laid out on the wire: one length-delimited block
  // instead of a tag for each element.
  EXPECT_TRUE(
      reg::FindMessageTypeByName("zarvok.cloud.logging.v1.ExportParams")->FindFieldByName("levels")->is_packed());
  // These oneofs must not carry the exactly_one option. Reading an extension that is not set
  // yields its default, so the check does not tell an absent option from one written as false.
  for (const char* oneof :
       {"zarvok.cloud.logging.v1.ReadRequest.selector", "zarvok.cloud.logs.v1.ReadLogEventsRequest.selector",
        "zarvok.cloud.safebin.v1.PayloadEntryChange.value"}) {
    std::string name(oneof);
    // The last dot parts the message from the oneof:
    // "zarvok.cloud.logging.v1.ReadRequest.selector" becomes the ReadRequest name for the registry
    // and "selector" for FindOneofByName, which takes the short name only.
    const gp::Descriptor* d = reg::FindMessageTypeByName(name.substr(0, name.rfind('.')));
    ASSERT_NE(d, nullptr) << oneof;
    EXPECT_FALSE(
        d->FindOneofByName(name.substr(name.rfind('.') + 1))->options().GetExtension(zarvok::cloud::exactly_one))
        << oneof;
  }
}

TEST(LoggingSchemas, MethodsWhoseVerbTheToolsPassOver) {
  for (const char* m : {"zarvok.cloud.logging.v1.LogGroupService.Stats", "zarvok.cloud.logs.v1.LogEventService.Read",
                        "zarvok.cloud.safebin.v1.SecretService.UpdateAccessBindings"}) {
    const auto* method = reg::FindMethodByName(m);
    ASSERT_NE(method, nullptr) << m;
    // A method without the tools option yields a default message here, so a lost mark shows up as
    // a failed expectation and not as a crash.
    EXPECT_TRUE(method->options().GetExtension(zarvok::cloud::api::tools::method).lint_skip().http_verb()) << m;
  }
  // Neither reading nor ingestion maps to HTTP.
  for (const char* m :
       {"zarvok.cloud.logging.v1.LogReadingService.Read", "zarvok.cloud.logging.v1.LogIngestionService.Write"}) {
    const auto* method = reg::FindMethodByName(m);
    ASSERT_NE(method, nullptr) << m;
    // Presence is what counts: even an empty http annotation on one of these methods would fail
    // the test.
    EXPECT_FALSE(method->options().HasExtension(google::api::http)) << m;
  }
}

}  // namespace
