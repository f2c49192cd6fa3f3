// The serverless schemas (functions, containers, API gateways with their
// websocket connections, database proxies, triggers): every name registered
// on first use with the files' declaration orders and imports, the log levels
// that come with the function schema, the numbers and gaps the schemas keep,
// which oneofs demand a choice, and the method options of the function
// service with its five alias methods.
#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pkg/protoregistry/registry.h"
#include "tests/support/method_options.h"
#include "tests/support/schema_files.h"
#include "zarvok/cloud/api/tools/options.pb.h"
#include "zarvok/cloud/serverless/containers/v1/container_service.pb.h"
#include "zarvok/cloud/serverless/functions/v1/function_service.pb.h"
#include "zarvok/cloud/serverless/triggers/v1/trigger.pb.h"
#include "zarvok/cloud/validation.pb.h"

namespace {

namespace gp = google::protobuf;
namespace reg = pkg::protoregistry;
using oru::testing::FieldNumbers;
using oru::testing::SchemaFileRow;

// Ends with a dot so that a relative name can be appended as it stands: kServerless +
// "functions.v1.Version" gives the full name zarvok.cloud.serverless.functions.v1.Version. The
// helpers below rely on that dot.
const std::string kServerless = "zarvok.cloud.serverless.";

// Turns a package name into the directory of its proto files. "zarvok.cloud.serverless.proxy"
// would become "zarvok/cloud/serverless/proxy/", with the closing slash added so that Family can
// append a bare file name. An empty package would give just "/".
std::string Dir(const std::string& package) {
  std::string dir = package;
  // The loop variable is a reference, so the replacement happens in the local copy and the
  // caller's string keeps its dots, which Family still needs for the package column.
  for (char& c : dir) c = c == '.' ? '/' : c;
  return dir + "/";
}

// Builds the expected picture of the schemas that the sweep compares with the registered
// descriptors. Each row holds, in order, the path, the package, the imports, the messages, the
// enums and the services. Names are relative to the package, with nested ones written after their
// parent, as in Version.EnvironmentEntry. A map field brings a nested Entry message of its own, so
// adding a map to a schema also adds a name here and raises the message total.
oru::testing::SchemaFamily Family() {
  // One short name per package, used both for the package column and, through Dir, for the paths.
  // The websocket package has its own version part after "websocket", so it is not a directory
  // under apigateway.v1.
  const std::string fn = kServerless + "functions.v1", ct = kServerless + "containers.v1",
                    gw = kServerless + "apigateway.v1", ws = kServerless + "apigateway.websocket.v1",
                    px = kServerless + "mdbproxy.v1", tr = kServerless + "triggers.v1";
  // Short names for the imports that several rows share. A row lists them in the order its file
  // declares them, which differs between files: trigger_service.proto has the field mask before
  // the annotations, while the other service files that import both have the annotations first.
  // Sorting a row's imports would lose what the row records.
  const std::string ann = "google/api/annotations.proto", mask = "google/protobuf/field_mask.proto",
                    dur = "google/protobuf/duration.proto", ts = "google/protobuf/timestamp.proto",
                    opt = "zarvok/cloud/api/operation.proto", tools = "zarvok/cloud/api/tools/options.proto",
                    access = "zarvok/cloud/access/access.proto", op = "zarvok/cloud/operation/operation.proto",
                    val = "zarvok/cloud/validation.proto", levels = "zarvok/cloud/logging/v1/log_entry.proto",
                    own = "oru/options.proto";
  // The totals at the end are sums over the rows and must move with them. The messages add up as
  // 16 + 38 + 9 for functions, 14 + 22 for containers, 9 + 21 for gateways, 2 + 5 for websockets,
  // 5 + 13 for proxies and 3 + 25 + 17 for triggers, which makes 199. The method totals can't be
  // read off the rows, since a row names services but not their methods.
  return {
      .files =
          {
              {Dir(fn) + "function.proto",
               fn,
               {dur, ts, levels, val, own},
               {"Function", "Version", "Resources", "Package", "Connectivity", "ScalingPolicy", "Secret", "LogOptions",
                "StorageMount", "AsyncInvocationConfig", "ZVMQTarget", "EmptyTarget", "Function.LabelsEntry",
                "Version.EnvironmentEntry", "Version.NamedServiceAccountsEntry",
                "AsyncInvocationConfig.ResponseTarget"},
               {"Function.Status", "Version.Status"},
               {}},
              {Dir(fn) + "function_service.proto",
               fn,
               {ann, mask, dur, ts, opt, tools, access, Dir(fn) + "function.proto", op, val, own},
               {"GetFunctionRequest",
                "GetFunctionVersionRequest",
                "GetFunctionVersionByTagRequest",
                "ListFunctionsRequest",
                "ListFunctionsResponse",
                "CreateFunctionRequest",
                "CreateFunctionMetadata",
                "UpdateFunctionRequest",
                "UpdateFunctionMetadata",
                "DeleteFunctionRequest",
                "DeleteFunctionMetadata",
                "DeleteFunctionVersionRequest",
                "DeleteFunctionVersionMetadata",
                "ListRuntimesRequest",
                "ListRuntimesResponse",
                "ListFunctionsVersionsRequest",
                "ListFunctionsVersionsResponse",
                "ListFunctionOperationsRequest",
                "ListFunctionOperationsResponse",
                "CreateFunctionVersionRequest",
                "CreateFunctionVersionMetadata",
                "SetFunctionTagRequest",
                "RemoveFunctionTagRequest",
                "SetFunctionTagMetadata",
                "RemoveFunctionTagMetadata",
                "ListFunctionTagHistoryRequest",
                "ListFunctionTagHistoryResponse",
                "ListScalingPoliciesRequest",
                "ListScalingPoliciesResponse",
                "SetScalingPolicyRequest",
                "SetScalingPolicyMetadata",
                "RemoveScalingPolicyRequest",
                "RemoveScalingPolicyMetadata",
                "CreateFunctionRequest.LabelsEntry",
                "UpdateFunctionRequest.LabelsEntry",
                "CreateFunctionVersionRequest.EnvironmentEntry",
                "CreateFunctionVersionRequest.NamedServiceAccountsEntry",
                "ListFunctionTagHistoryResponse.FunctionTagHistoryRecord"},
               {},
               {"FunctionService"}},
              {Dir(fn) + "network_service.proto",
               fn,
               {ann, ts, val},
               {"UsedNetwork", "GetUsedNetworkRequest", "ListUsedNetworksRequest", "ListUsedNetworksResponse",
                "ListConnectedResourcesRequest", "ListConnectedResourcesResponse", "TriggerUsedNetworkCleanupRequest",
                "TriggerUsedNetworkCleanupResponse", "ListConnectedResourcesResponse.ConnectedResource"},
               {"UsedNetwork.Status"},
               {"NetworkService"}},
              {Dir(ct) + "container.proto",
               ct,
               {dur, ts, levels, val, own},
               {"Container", "Revision", "Image", "Command", "Args", "Resources", "ProvisionPolicy", "Secret",
                "Connectivity", "LogOptions", "ScalingPolicy", "StorageMount", "Container.LabelsEntry",
                "Image.EnvironmentEntry"},
               {"Container.Status", "Revision.Status"},
               {}},
              {Dir(ct) + "container_service.proto",
               ct,
               {ann, mask, dur, opt, tools, access, Dir(ct) + "container.proto", op, val, own},
               {"GetContainerRequest",
                "ListContainersRequest",
                "ListContainersResponse",
                "CreateContainerRequest",
                "CreateContainerMetadata",
                "UpdateContainerRequest",
                "UpdateContainerMetadata",
                "DeleteContainerRequest",
                "DeleteContainerMetadata",
                "GetContainerRevisionRequest",
                "ListContainersRevisionsRequest",
                "ListContainersRevisionsResponse",
                "DeployContainerRevisionRequest",
                "ImageSpec",
                "DeployContainerRevisionMetadata",
                "RollbackContainerRequest",
                "RollbackContainerMetadata",
                "ListContainerOperationsRequest",
                "ListContainerOperationsResponse",
                "CreateContainerRequest.LabelsEntry",
                "UpdateContainerRequest.LabelsEntry",
                "ImageSpec.EnvironmentEntry"},
               {},
               {"ContainerService"}},
              {Dir(gw) + "apigateway.proto",
               gw,
               {ts, levels, val},
               {"ApiGateway", "AttachedDomain", "Connectivity", "LogOptions", "Canary", "VariableInput",
                "ApiGateway.LabelsEntry", "ApiGateway.VariablesEntry", "Canary.VariablesEntry"},
               {"ApiGateway.Status"},
               {}},
              {Dir(gw) + "apigateway_service.proto",
               gw,
               {ann, mask, opt, access, Dir(gw) + "apigateway.proto", op, val},
               {"GetApiGatewayRequest",
                "ListApiGatewayRequest",
                "ListApiGatewayResponse",
                "CreateApiGatewayRequest",
                "UpdateApiGatewayRequest",
                "DeleteApiGatewayRequest",
                "AddDomainRequest",
                "RemoveDomainRequest",
                "CreateApiGatewayMetadata",
                "UpdateApiGatewayMetadata",
                "DeleteApiGatewayMetadata",
                "AddDomainMetadata",
                "RemoveDomainMetadata",
                "ListOperationsRequest",
                "ListOperationsResponse",
                "GetOpenapiSpecRequest",
                "GetOpenapiSpecResponse",
                "CreateApiGatewayRequest.LabelsEntry",
                "CreateApiGatewayRequest.VariablesEntry",
                "UpdateApiGatewayRequest.LabelsEntry",
                "UpdateApiGatewayRequest.VariablesEntry"},
               {"GetOpenapiSpecRequest.Format"},
               {"ApiGatewayService"}},
              {Dir(ws) + "connection.proto", ws, {ts}, {"Connection", "Identity"}, {}, {}},
              {Dir(ws) + "connection_service.proto",
               ws,
               {ann, tools, val, Dir(ws) + "connection.proto"},
               {"GetConnectionRequest", "SendToConnectionRequest", "SendToConnectionResponse", "DisconnectRequest",
                "DisconnectResponse"},
               {"SendToConnectionRequest.DataType"},
               {"ConnectionService"}},
              {Dir(px) + "proxy.proto",
               px,
               {ts, val, own},
               {"Proxy", "Target", "Proxy.LabelsEntry", "Target.PostgreSQL", "Target.ClickHouse"},
               {},
               {}},
              {Dir(px) + "proxy_service.proto",
               px,
               {ann, mask, opt, access, Dir(px) + "proxy.proto", op, val},
               {"GetProxyRequest", "ListProxyRequest", "ListProxyResponse", "CreateProxyRequest", "CreateProxyMetadata",
                "UpdateProxyRequest", "UpdateProxyMetadata", "DeleteProxyRequest", "DeleteProxyMetadata",
                "ListProxyOperationsRequest", "ListProxyOperationsResponse", "CreateProxyRequest.LabelsEntry",
                "UpdateProxyRequest.LabelsEntry"},
               {},
               {"ProxyService"}},
              {Dir(tr) + "predicate.proto", tr, {val}, {"Predicate", "AndPredicate", "FieldValuePredicate"}, {}, {}},
              {Dir(tr) + "trigger.proto",
               tr,
               {dur, ts, levels, val, own},
               {"Trigger",
                "InvokeFunctionOnce",
                "InvokeFunctionWithRetry",
                "InvokeContainerOnce",
                "InvokeContainerWithRetry",
                "PutQueueMessage",
                "BatchSettings",
                "CloudLogsBatchSettings",
                "LoggingBatchSettings",
                "RetrySettings",
                "BillingBudget",
                "DataStreamBatchSettings",
                "DataStream",
                "ObjectStorageBucketSettings",
                "Mail",
                "Trigger.LabelsEntry",
                "Trigger.Rule",
                "Trigger.Timer",
                "Trigger.MessageQueue",
                "Trigger.IoTMessage",
                "Trigger.IoTBrokerMessage",
                "Trigger.ObjectStorage",
                "Trigger.ContainerRegistry",
                "Trigger.CloudLogs",
                "Trigger.Logging"},
               {"TriggerType", "Trigger.ObjectStorageEventType", "Trigger.ContainerRegistryEventType",
                "Trigger.Status"},
               {}},
              {Dir(tr) + "trigger_service.proto",
               tr,
               {mask, ann, opt, Dir(tr) + "trigger.proto", op, val},
               {"GetTriggerRequest", "ListTriggersRequest", "ListTriggersResponse", "CreateTriggerRequest",
                "CreateTriggerMetadata", "UpdateTriggerRequest", "UpdateTriggerMetadata", "DeleteTriggerRequest",
                "DeleteTriggerMetadata", "PauseTriggerRequest", "PauseTriggerMetadata", "ResumeTriggerRequest",
                "ResumeTriggerMetadata", "ListTriggerOperationsRequest", "ListTriggerOperationsResponse",
                "CreateTriggerRequest.LabelsEntry", "UpdateTriggerRequest.LabelsEntry"},
               {},
               {"TriggerService"}},
          },
      .java_package = "",
      .messages = 199,
      .enums = 12,
      .services = 7,
      .unary_methods = 75,
      .streaming_methods = 0,
  };
}

// The sweep ends its process by design, so it has to run in the child of a death test. The parent
// then judges only the exit code and the text on stderr.
TEST(ServerlessSchemasDeathTest, EveryNameRegistersOnFirstLookup) {
  // The threadsafe style starts the test binary again for the child instead of just forking. A
  // forked child would inherit whatever descriptors earlier tests had already registered, and a
  // first lookup would no longer be the first. googletest restores the flag when the test ends.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Both conditions must hold: exit code 0 and a match on stderr. The expected text follows from
  // Family: 14 rows, and 199 messages + 12 enums + 7 services = 218 names. A schema change that
  // alters those totals has to be carried into this string as well.
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(Family()), ::testing::ExitedWithCode(0),
              "files: 14, names: 218, wrong: 0");
}

// In a fresh process: the first use of the function schema registers the log
// levels first, with their seven values.
[[noreturn]] void LevelsBeforeFunctionsAndExit() {
  // Written out in full because the same path serves two checks: that the file is absent from the
  // pool at the start, and that it is the third import of the function schema.
  const std::string levels = "zarvok/cloud/logging/v1/log_entry.proto";
  // This has to come before any lookup of a function schema. It starts the failure count at 1 if
  // the generated pool already has the log levels, since then nothing that follows could show that
  // the function schema brought them in.
  int bad = gp::DescriptorPool::generated_pool()->FindFileByName(levels) != nullptr;
  // The lookup that sets things going. It asks through the registry, whereas the checks around it
  // ask the generated pool directly, so that what they see there is the effect of this one call.
  const gp::FileDescriptor* f = reg::FindFileByName("zarvok/cloud/serverless/functions/v1/function.proto");
  // Index 2 is the third import, matching the row in Family where the levels follow the duration
  // and timestamp files. The null test comes first so that a failed lookup counts as one failure
  // instead of being dereferenced. The whole condition adds 0 or 1, as the assignment binds last.
  bad += f == nullptr || f->dependency(2)->name() != levels;
  const gp::EnumDescriptor* e =
      gp::DescriptorPool::generated_pool()->FindEnumTypeByName("zarvok.cloud.logging.v1.LogLevel.Level");
  // The position in this list is also the expected number: LEVEL_UNSPECIFIED is 0, INFO is 3 and
  // FATAL is 6. Reordering the list would therefore change two expectations at once.
  const std::vector<std::string> names = {"LEVEL_UNSPECIFIED", "TRACE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
  // A missing enum and a wrong number of values both count as one failure here; the value loop is
  // skipped when the enum is missing.
  bad += e == nullptr || e->value_count() != 7;
  for (int i = 0; e != nullptr && i < e->value_count(); ++i) {
    // Position, name and number have to agree. With i = 4 the value must be called WARN and carry
    // the number 4; a value that had the right name but another number would still add a failure.
    bad += e->value(i)->name() != names[i] || e->value(i)->number() != i;
  }
  // EXPECT_EXIT matches its pattern against stderr, so the count has to be printed there and not
  // on stdout.
  std::fprintf(stderr, "wrong: %d\n", bad);
  // _Exit leaves at once, without running static destructors or atexit handlers, so nothing of the
  // test binary's teardown can change the result. The code is squeezed to 0 or 1 because an exit
  // status keeps only its low eight bits, and a raw count of 256 would look like success.
  std::_Exit(bad == 0 ? 0 : 1);
}

// The order of registration can be seen only once per process. In the main process another test
// may have looked up a function schema before, and the first check of the helper would then fail
// for no real reason.
TEST(ServerlessSchemasDeathTest, TheLogLevelsComeWithTheFunctionSchema) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(LevelsBeforeFunctionsAndExit(), ::testing::ExitedWithCode(0), "wrong: 0");
}

// Finds a message by its name below the serverless prefix. A miss is recorded with EXPECT because
// the fatal ASSERT macros can't be used in a function that returns a value; the caller gets null
// and has to deal with it before touching the descriptor.
const gp::Descriptor* Message(const std::string& name) {
  const gp::Descriptor* d = reg::FindMessageTypeByName(kServerless + name);
  EXPECT_NE(d, nullptr) << name;
  return d;
}

// Numbers out of order or with gaps, as the declarations keep them; numbers
// reserved only where the schemas reserve them.
TEST(ServerlessSchemas, DeclarationOrdersAndGaps) {
  // The numbers are in declaration order, not sorted, and the reserved count is 0 unless a row
  // gives it. A row thus states both where the gaps are and whether the schema protects them.
  struct Case {
    std::string message;
    std::vector<int> numbers;
    int reserved_ranges = 0;
  };
  // Three kinds of rows stand here. Version skips 4 and 11 and reserves nothing, so the gaps are
  // only gaps. CreateFunctionVersionRequest declares 17 ahead of 15, and Trigger.Rule puts 14
  // between 4 and 5, so their order is not numeric. DeleteFunctionVersionRequest,
  // DeleteFunctionVersionMetadata and StorageMount each have one reserved range. A field added to
  // one of these messages has to be entered at its declared place, not at the end by habit.
  const std::vector<Case> cases = {
      {"functions.v1.Version", {1, 2, 3, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
      {"functions.v1.ScalingPolicy", {1, 2, 3, 4, 6, 7, 8}},
      {"functions.v1.CreateFunctionVersionRequest",
       {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 17, 15, 18, 19, 20, 22, 23}},
      {"functions.v1.ListFunctionTagHistoryResponse.FunctionTagHistoryRecord", {1, 3, 2, 4, 5}},
      {"functions.v1.DeleteFunctionVersionRequest", {2, 3}, 1},
      {"functions.v1.DeleteFunctionVersionMetadata", {2}, 1},
      {"functions.v1.SetScalingPolicyRequest", {1, 2, 4, 5, 6}},
      {"containers.v1.Container", {1, 2, 3, 4, 5, 6, 8, 9}},
      {"containers.v1.StorageMount", {1, 2, 4, 5}, 1},
      {"containers.v1.DeployContainerRevisionRequest", {1, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"apigateway.v1.ApiGateway", {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"apigateway.v1.AttachedDomain", {1, 2, 3, 5}},
      {"apigateway.v1.AddDomainRequest", {1, 3, 4}},
      {"apigateway.v1.CreateApiGatewayRequest", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"triggers.v1.Trigger", {1, 2, 3, 4, 5, 6, 8, 9}},
      {"triggers.v1.Trigger.Rule", {2, 3, 4, 14, 5, 6, 9, 10, 11, 12, 13}},
      {"triggers.v1.Trigger.MessageQueue", {11, 3, 4, 5, 101, 102}},
      {"triggers.v1.Trigger.Logging", {1, 3, 4, 7, 5, 6, 101, 103}},
      {"triggers.v1.PutQueueMessage", {11, 2}},
      {"triggers.v1.InvokeContainerOnce", {1, 3, 4}},
      {"triggers.v1.DataStream", {1, 2, 3, 4, 5, 13, 15}},
      {"triggers.v1.Mail", {2, 3, 4, 101, 103}},
      {"triggers.v1.Predicate", {2, 4}},
      {"triggers.v1.FieldValuePredicate", {1, 3, 8, 9}},
  };
  for (const auto& c : cases) {
    const gp::Descriptor* d = Message(c.message);
    // Message has already recorded the failure, so the row is passed over and the remaining rows
    // still get checked.
    if (d == nullptr) continue;
    // Comparing the vectors catches a missing field, an extra one and a changed order alike: for
    // PutQueueMessage {2, 11} would fail although the same numbers are present.
    EXPECT_EQ(FieldNumbers(d), c.numbers) << c.message;
    // This counts ranges and not numbers, so a single reserved number and a longer span both count
    // as 1. Which numbers the range covers is left open.
    EXPECT_EQ(d->reserved_range_count(), c.reserved_ranges) << c.message;
  }
  // The trigger kinds, numbered apart from the rule's members.
  const gp::EnumDescriptor* kinds = zarvok::cloud::serverless::triggers::v1::TriggerType_descriptor();
  // Names and numbers are collected into one list and compared at once, so a failure prints the
  // whole enum as it stands instead of a single differing entry.
  std::vector<std::pair<std::string, int>> got;
  // value(i) goes by declaration position, not by number. The two part ways here: position 4 holds
  // IOT_BROKER_MESSAGE, whose number is 12.
  for (int i = 0; i < kinds->value_count(); ++i) got.emplace_back(kinds->value(i)->name(), kinds->value(i)->number());
  // The enum has no value 1 and carries 12 between 4 and 5. In Trigger.Rule above the fourth
  // number is 14, so a field number of the rule can't be converted to a trigger kind by a cast.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"TRIGGER_TYPE_UNSPECIFIED", 0},
                                                           {"TIMER", 2},
                                                           {"MESSAGE_QUEUE", 3},
                                                           {"IOT_MESSAGE", 4},
                                                           {"IOT_BROKER_MESSAGE", 12},
                                                           {"OBJECT_STORAGE", 5},
                                                           {"CONTAINER_REGISTRY", 6},
                                                           {"CLOUD_LOGS", 7},
                                                           {"LOGGING", 8},
                                                           {"BILLING_BUDGET", 9},
                                                           {"ZVDS", 10},
                                                           {"MAIL", 11}}));
  // The index 3 means the fourth declared value. Inserting a status before it would fail this
  // check even if OBSOLETE kept its number.
  EXPECT_EQ(zarvok::cloud::serverless::containers::v1::Revision::Status_descriptor()->value(3)->name(), "OBSOLETE");
}

// Which oneofs demand a choice: a oneof without the option may stay unset.
TEST(ServerlessSchemas, OneofsThatDemandAChoice) {
  // The flag is the expected value of the exactly_one option, and rows with false matter as much
  // as those with true: they fail if a choice that may be left out becomes mandatory.
  struct Case {
    std::string message;
    std::string oneof;
    bool exactly_one;
  };
  // The messages named Secret and LogOptions have optional choices in each package listed here,
  // while the oneofs of requests, such as id, package_source and spec, demand one. In the triggers
  // rows the demand is repeated level by level: a rule must be chosen, and Timer and Logging must
  // in turn choose an action.
  const std::vector<Case> cases = {
      {"functions.v1.AsyncInvocationConfig.ResponseTarget", "target", true},
      {"functions.v1.ListFunctionsVersionsRequest", "id", true},
      {"functions.v1.CreateFunctionVersionRequest", "package_source", true},
      {"functions.v1.ListUsedNetworksRequest", "scope", true},
      {"functions.v1.ListConnectedResourcesRequest", "network_scope", true},
      {"functions.v1.Secret", "reference", false},
      {"functions.v1.LogOptions", "destination", false},
      {"containers.v1.ListContainersRevisionsRequest", "id", true},
      {"containers.v1.Secret", "reference", false},
      {"containers.v1.LogOptions", "destination", false},
      {"apigateway.v1.CreateApiGatewayRequest", "spec", true},
      {"apigateway.v1.UpdateApiGatewayRequest", "spec", true},
      {"apigateway.v1.LogOptions", "destination", false},
      {"apigateway.v1.VariableInput", "variable_value", false},
      {"mdbproxy.v1.Target", "mdb", true},
      {"triggers.v1.Trigger.Rule", "rule", true},
      {"triggers.v1.Trigger.Timer", "action", true},
      {"triggers.v1.Trigger.Logging", "action", true},
      {"triggers.v1.Mail", "action", true},
      {"triggers.v1.Predicate", "predicate", true},
      {"triggers.v1.FieldValuePredicate", "value", true},
  };
  for (const auto& c : cases) {
    const gp::Descriptor* d = Message(c.message);
    // A message that was not found gives a null oneof here, so both kinds of miss end in the one
    // assertion that follows.
    const gp::OneofDescriptor* o = d ? d->FindOneofByName(c.oneof) : nullptr;
    // This one is fatal, unlike the row skip in the previous test: the descriptor is dereferenced
    // next, and the first missing oneof ends the whole test, leaving later rows unchecked.
    ASSERT_NE(o, nullptr) << c.message << "." << c.oneof;
    // GetExtension gives the extension's default where a oneof does not set the option, so no
    // separate test for its presence is needed.
    EXPECT_EQ(o->options().GetExtension(zarvok::cloud::exactly_one), c.exactly_one) << c.message << "." << c.oneof;
  }
}

// The function service: 26 methods, five of them aliases that stay in the
// schema without an HTTP rule and are marked for the client generator to skip.
TEST(ServerlessSchemas, FunctionServiceMethodOptions) {
  // The full name is kept because it is used twice, for the table of method options and for the
  // direct walk over the methods further down.
  const std::string service = kServerless + "functions.v1.FunctionService";
  // Each row gives the method, its HTTP verb and route, the metadata and response types of its
  // operation, and a flag that is true for UpdateAccessBindings alone. The trailing star is part
  // of the expected route; the GET and DELETE rows have none. CreateFunctionVersion has no route
  // but still names CreateFunctionVersionMetadata and Version, so an alias of an operation method
  // keeps its operation types. Types of this package are written short, those from elsewhere with
  // a qualifier.
  oru::testing::CheckMethodOptions(
      service,
      {
          {"Get", "GET /functions/v1/functions/{function_id}", "", "", false},
          {"List", "GET /functions/v1/functions", "", "", false},
          {"Create", "POST /functions/v1/functions *", "CreateFunctionMetadata", "Function", false},
          {"Update", "PATCH /functions/v1/functions/{function_id} *", "UpdateFunctionMetadata", "Function", false},
          {"Delete", "DELETE /functions/v1/functions/{function_id}", "DeleteFunctionMetadata", "google.protobuf.Empty",
           false},
          {"GetVersion", "GET /functions/v1/versions/{function_version_id}", "", "", false},
          {"GetFunctionVersion", "", "", "", false},
          {"GetVersionByTag", "GET /functions/v1/versions:byTag", "", "", false},
          {"GetFunctionVersionByTag", "", "", "", false},
          {"ListVersions", "GET /functions/v1/versions", "", "", false},
          {"ListFunctionVersions", "", "", "", false},
          {"DeleteVersion", "DELETE /functions/v1/versions/{function_version_id}", "DeleteFunctionVersionMetadata",
           "google.protobuf.Empty", false},
          {"SetTag", "POST /functions/v1/versions/{function_version_id}:setTag *", "SetFunctionTagMetadata", "Version",
           false},
          {"RemoveTag", "POST /functions/v1/versions/{function_version_id}:removeTag *", "RemoveFunctionTagMetadata",
           "Version", false},
          {"ListTagHistory", "GET /functions/v1/functions/{function_id}:tagHistory", "", "", false},
          {"ListFunctionTagHistory", "", "", "", false},
          {"CreateVersion", "POST /functions/v1/versions *", "CreateFunctionVersionMetadata", "Version", false},
          {"CreateFunctionVersion", "", "CreateFunctionVersionMetadata", "Version", false},
          {"ListRuntimes", "GET /functions/v1/runtimes", "", "", false},
          {"ListOperations", "GET /functions/v1/functions/{function_id}/operations", "", "", false},
          {"ListAccessBindings", "GET /functions/v1/functions/{resource_id}:listAccessBindings", "", "", false},
          {"SetAccessBindings", "POST /functions/v1/functions/{resource_id}:setAccessBindings *",
           "access.SetAccessBindingsMetadata", "google.protobuf.Empty", false},
          {"UpdateAccessBindings", "POST /functions/v1/functions/{resource_id}:updateAccessBindings *",
           "access.UpdateAccessBindingsMetadata", "google.protobuf.Empty", true},
          {"ListScalingPolicies", "GET /functions/v1/functions/{function_id}/scalingPolicies", "", "", false},
          {"SetScalingPolicy", "POST /functions/v1/functions/{function_id}:setScalingPolicy *",
           "SetScalingPolicyMetadata", "ScalingPolicy", false},
          {"RemoveScalingPolicy", "POST /functions/v1/functions/{function_id}:removeScalingPolicy *",
           "RemoveScalingPolicyMetadata", "google.protobuf.Empty", false},
      });
  const gp::ServiceDescriptor* s = reg::FindServiceByName(service);
  // Fatal, because the method count and the loop below both read through this pointer.
  ASSERT_NE(s, nullptr);
  // Ties the schema to the 26 rows above, so a method added to the service has to be accounted for
  // here too.
  ASSERT_EQ(s->method_count(), 26);
  // Collects the names rather than checking a fixed list one by one, so a method marked by mistake
  // shows up as an extra entry and a lost mark as a missing one.
  std::vector<std::string> skipped;
  for (int i = 0; i < s->method_count(); ++i) {
    const auto& tools = s->method(i)->options().GetExtension(zarvok::cloud::api::tools::method);
    // Methods that the generator does handle are left alone here; the lint check below is made
    // only for skipped ones.
    if (!tools.skip_generate()) continue;
    skipped.push_back(s->method(i)->name());
    // The two options go together: a method skipped by the generator must also be exempt from the
    // lint rule on resource names. Marking a new alias takes both.
    EXPECT_TRUE(tools.lint_skip().contains_resource_name()) << s->method(i)->name();
  }
  // The order is that of the methods in the service, not alphabetical: CreateFunctionVersion comes
  // last because it is declared after the tag history methods.
  EXPECT_EQ(skipped, (std::vector<std::string>{"GetFunctionVersion", "GetFunctionVersionByTag", "ListFunctionVersions",
                                               "ListFunctionTagHistory", "CreateFunctionVersion"}));
  // The option for a service has a skip flag of the same name. It has to stay off, since here only
  // single methods are left out and not the client as a whole.
  EXPECT_FALSE(s->options().GetExtension(zarvok::cloud::api::tools::service).skip_generate());

  // The other methods whose HTTP verb the schema tools pass over.
  for (const char* m : {"containers.v1.ContainerService.UpdateAccessBindings",
                        "apigateway.websocket.v1.ConnectionService.Disconnect"}) {
    // The full method name is the prefix, the package, the service and the method joined by dots,
    // for instance zarvok.cloud.serverless.containers.v1.ContainerService.UpdateAccessBindings.
    const auto* method = reg::FindMethodByName(kServerless + m);
    // Stops the test before the options of a missing method are read; the message names the one
    // that was not found.
    ASSERT_NE(method, nullptr) << m;
    EXPECT_TRUE(method->options().GetExtension(zarvok::cloud::api::tools::method).lint_skip().http_verb()) << m;
  }
}

}  // namespace
