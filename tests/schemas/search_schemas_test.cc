// The Elasticsearch and OpenSearch schemas: every file registers the names it
// should, in order, with its imports; the numbers the schemas leave unused;
// the explicit JSON names of the version members; the method shapes; the
// rules where these schemas differ from the common ones; and what is masked.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/json_util.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "google/api/annotations.pb.h"
#include "pkg/logutil/hide_message.h"
#include "pkg/protoregistry/registry.h"
#include "tests/support/rule_cases.h"
#include "tests/support/schema_files.h"
#include "zarvok/cloud/api/operation.pb.h"
#include "zarvok/cloud/api/tools/options.pb.h"
#include "zarvok/cloud/operation/operation.pb.h"

namespace {

namespace pb = google::protobuf;
namespace reg = pkg::protoregistry;

// The two package names that the tests build full names from. Es and Os join them with a message
// or enum name, the service lookups add a service, and the method lookups form a path of the shape
// "/package.Service/Method". The registry then resolves the result to a descriptor or a prototype,
// from which the tests read numbers, options and rules or build a message from JSON. The tables
// hold the expected values, so a deliberate schema change needs a matching change in each table
// that lists the item.
constexpr char kEs[] = "zarvok.cloud.mdb.elasticsearch.v1";
constexpr char kOs[] = "zarvok.cloud.mdb.opensearch.v1";

using Names = std::vector<std::string>;

// The config messages live in a package one level below their family's. The tables of files need
// that package spelled out, while the tests reach the same messages through the family prefix, as
// in Es("config.ElasticsearchConfig7").
constexpr char kEsConfig[] = "zarvok.cloud.mdb.elasticsearch.v1.config";
constexpr char kOsConfig[] = "zarvok.cloud.mdb.opensearch.v1.config";

// Expected contents of the Elasticsearch files. An entry gives the path, the package, the imports,
// then messages, enums and services. Nested messages follow the top-level ones of their file, and
// the entry types that protobuf generates for map fields, such as Cluster.LabelsEntry, are listed
// and counted too. The totals have to agree with the lists: the 14 files hold 106 messages, 12
// enums and 6 services. A new message therefore needs its name in the list, a higher total, and a
// new number in the death test's text.
oru::testing::SchemaFamily Elasticsearch() {
  // Prefixes a short name with the family's directory, so "config/elasticsearch.proto" becomes
  // "zarvok/cloud/mdb/elasticsearch/v1/config/elasticsearch.proto". Imports from outside the
  // family are written in full.
  auto file = [](const std::string& name) { return "zarvok/cloud/mdb/elasticsearch/v1/" + name; };
  return {
      .files =
          {
              {file("config/elasticsearch.proto"),
               kEsConfig,
               {"google/protobuf/wrappers.proto", "zarvok/cloud/validation.proto"},
               {"ElasticsearchConfig7", "ElasticsearchConfigSet7"},
               {},
               {}},
              {file("auth.proto"),
               kEs,
               {"zarvok/cloud/validation.proto"},
               {"AuthProviders", "AuthProvider", "SamlSettings"},
               {"AuthProvider.Type"},
               {}},
              {file("auth_service.proto"),
               kEs,
               {"google/api/annotations.proto", "zarvok/cloud/api/operation.proto",
                "zarvok/cloud/api/tools/options.proto", "zarvok/cloud/operation/operation.proto",
                "zarvok/cloud/validation.proto", file("auth.proto")},
               {"ListAuthProvidersRequest", "ListAuthProvidersResponse", "GetAuthProviderRequest",
                "AddAuthProvidersRequest", "UpdateAuthProvidersRequest", "DeleteAuthProvidersRequest",
                "UpdateAuthProviderRequest", "DeleteAuthProviderRequest", "AddAuthProvidersMetadata",
                "UpdateAuthProvidersMetadata", "DeleteAuthProvidersMetadata"},
               {},
               {"AuthService"}},
              {file("backup.proto"),
               kEs,
               {"google/protobuf/timestamp.proto", "zarvok/cloud/validation.proto"},
               {"Backup"},
               {},
               {}},
              {file("backup_service.proto"),
               kEs,
               {"google/api/annotations.proto", "zarvok/cloud/validation.proto", file("backup.proto")},
               {"GetBackupRequest", "ListBackupsRequest", "ListBackupsResponse"},
               {},
               {"BackupService"}},
              {file("cluster.proto"),
               kEs,
               {"google/protobuf/timestamp.proto", "zarvok/cloud/api/tools/options.proto",
                file("config/elasticsearch.proto"), file("maintenance.proto")},
               {"Cluster", "Monitoring", "ClusterConfig", "Elasticsearch", "Resources", "Host", "Service",
                "Cluster.LabelsEntry", "Elasticsearch.DataNode", "Elasticsearch.MasterNode"},
               {"Cluster.Environment", "Cluster.Health", "Cluster.Status", "Host.Type", "Host.Health", "Service.Type",
                "Service.Health"},
               {}},
              {file("cluster_service.proto"),
               kEs,
               {"google/api/annotations.proto", "google/protobuf/field_mask.proto", "google/protobuf/timestamp.proto",
                "zarvok/cloud/api/operation.proto", "zarvok/cloud/api/tools/options.proto",
                "zarvok/cloud/validation.proto", "zarvok/cloud/operation/operation.proto", file("backup.proto"),
                file("cluster.proto"), file("user.proto"), file("config/elasticsearch.proto"),
                file("maintenance.proto"), file("extension.proto"), "oru/options.proto"},
               {"GetClusterRequest", "ListClustersRequest", "ListClustersResponse", "CreateClusterRequest",
                "CreateClusterMetadata", "UpdateClusterRequest", "UpdateClusterMetadata", "DeleteClusterRequest",
                "DeleteClusterMetadata", "ListClusterLogsRequest", "LogRecord", "ListClusterLogsResponse",
                "StreamLogRecord", "StreamClusterLogsRequest", "ListClusterOperationsRequest",
                "ListClusterOperationsResponse", "ListClusterHostsRequest", "ListClusterHostsResponse",
                "MoveClusterRequest", "MoveClusterMetadata", "StartClusterRequest", "StartClusterMetadata",
                "StopClusterRequest", "StopClusterMetadata", "HostSpec", "ElasticsearchSpec", "ConfigSpec",
                "ConfigSpecUpdate", "AddClusterHostsRequest", "AddClusterHostsMetadata", "DeleteClusterHostsRequest",
                "DeleteClusterHostsMetadata", "RescheduleMaintenanceRequest", "RescheduleMaintenanceMetadata",
                "RestoreClusterRequest", "RestoreClusterMetadata", "BackupClusterRequest", "BackupClusterMetadata",
                "ListClusterBackupsRequest", "ListClusterBackupsResponse", "CreateClusterRequest.LabelsEntry",
                "UpdateClusterRequest.LabelsEntry", "LogRecord.MessageEntry", "ElasticsearchSpec.DataNode",
                "ElasticsearchSpec.MasterNode", "RestoreClusterRequest.LabelsEntry"},
               {"ListClusterLogsRequest.ServiceType", "StreamClusterLogsRequest.ServiceType",
                "RescheduleMaintenanceRequest.RescheduleType"},
               {"ClusterService"}},
              {file("extension.proto"), kEs, {"zarvok/cloud/validation.proto"}, {"Extension", "ExtensionSpec"}, {}, {}},
              {file("extension_service.proto"),
               kEs,
               {"google/api/annotations.proto", "zarvok/cloud/api/operation.proto", "zarvok/cloud/validation.proto",
                file("extension.proto"), "zarvok/cloud/operation/operation.proto"},
               {"GetExtensionRequest", "ListExtensionsRequest", "ListExtensionsResponse", "DeleteExtensionRequest",
                "DeleteExtensionMetadata", "UpdateExtensionRequest", "UpdateExtensionMetadata",
                "CreateExtensionRequest", "CreateExtensionMetadata"},
               {},
               {"ExtensionService"}},
              {file("maintenance.proto"),
               kEs,
               {"google/protobuf/timestamp.proto", "zarvok/cloud/validation.proto"},
               {"MaintenanceWindow", "AnytimeMaintenanceWindow", "WeeklyMaintenanceWindow", "MaintenanceOperation"},
               {"WeeklyMaintenanceWindow.WeekDay"},
               {}},
              {file("resource_preset.proto"), kEs, {}, {"ResourcePreset"}, {}, {}},
              {file("resource_preset_service.proto"),
               kEs,
               {"google/api/annotations.proto", file("resource_preset.proto"), "zarvok/cloud/validation.proto"},
               {"GetResourcePresetRequest", "ListResourcePresetsRequest", "ListResourcePresetsResponse"},
               {},
               {"ResourcePresetService"}},
              {file("user.proto"),
               kEs,
               {"zarvok/cloud/validation.proto", "oru/options.proto"},
               {"User", "UserSpec"},
               {},
               {}},
              {file("user_service.proto"),
               kEs,
               {"google/api/annotations.proto", "google/protobuf/field_mask.proto",
                "zarvok/cloud/operation/operation.proto", "zarvok/cloud/validation.proto", file("user.proto"),
                "zarvok/cloud/api/operation.proto", "oru/options.proto"},
               {"GetUserRequest", "ListUsersRequest", "ListUsersResponse", "CreateUserRequest", "CreateUserMetadata",
                "UpdateUserRequest", "UpdateUserMetadata", "DeleteUserRequest", "DeleteUserMetadata"},
               {},
               {"UserService"}},
          },
      .go_package = "elasticsearch",
      .messages = 106,
      .enums = 12,
      .services = 6,
      .unary_methods = 38,
      .streaming_methods = 1,
  };
}

// The same table for OpenSearch, in the same layout; the config file's entry alone has a seventh
// value. There are no user, extension or auth service files here: the requests for auth settings
// sit in cluster_service.proto beside those for node groups. The method totals can be traced to
// the order test below: ClusterService has 24 methods, one of them streaming, which leaves 23
// unary ones, and the backup and preset services bring the total to 27.
oru::testing::SchemaFamily OpenSearch() {
  // Same helper as in Elasticsearch(), with the OpenSearch directory.
  auto file = [](const std::string& name) { return "zarvok/cloud/mdb/opensearch/v1/" + name; };
  return {
      .files =
          {
              {file("config/opensearch.proto"),
               kOsConfig,
               {"google/protobuf/wrappers.proto", "zarvok/cloud/validation.proto"},
               {"OpenSearchConfig2", "OpenSearchConfigSet2"},
               {},
               {},
               "zarvok.cloud.api.mdb.opensearch.v1"},
              {file("auth.proto"), kOs, {"zarvok/cloud/validation.proto"}, {"AuthSettings", "SAMLSettings"}, {}, {}},
              {file("backup.proto"),
               kOs,
               {"google/protobuf/timestamp.proto", "zarvok/cloud/validation.proto"},
               {"Backup"},
               {},
               {}},
              {file("backup_service.proto"),
               kOs,
               {"google/api/annotations.proto", "zarvok/cloud/validation.proto", file("backup.proto")},
               {"GetBackupRequest", "ListBackupsRequest", "ListBackupsResponse"},
               {},
               {"BackupService"}},
              {file("cluster.proto"),
               kOs,
               {"google/protobuf/timestamp.proto", "zarvok/cloud/api/tools/options.proto", file("maintenance.proto"),
                file("config/opensearch.proto")},
               {"Cluster", "Monitoring", "ClusterConfig", "OpenSearch", "Dashboards", "Resources", "Host", "Access",
                "Cluster.LabelsEntry", "OpenSearch.NodeGroup", "Dashboards.NodeGroup", "Host.CPUMetric",
                "Host.MemoryMetric", "Host.DiskMetric", "Host.SystemMetrics"},
               {"Cluster.Environment", "Cluster.Health", "Cluster.Status", "OpenSearch.GroupRole", "Host.Health",
                "Host.Type"},
               {}},
              {file("cluster_service.proto"),
               kOs,
               {"google/api/annotations.proto", "google/protobuf/field_mask.proto", "google/protobuf/timestamp.proto",
                "zarvok/cloud/api/operation.proto", "zarvok/cloud/api/tools/options.proto",
                "zarvok/cloud/validation.proto", "zarvok/cloud/operation/operation.proto", file("auth.proto"),
                file("cluster.proto"), file("backup.proto"), file("maintenance.proto"), file("config/opensearch.proto"),
                "oru/options.proto"},
               {"GetClusterRequest", "ListClustersRequest", "ListClustersResponse", "CreateClusterRequest",
                "CreateClusterMetadata", "UpdateClusterRequest", "UpdateClusterMetadata", "DeleteClusterRequest",
                "DeleteClusterMetadata", "ListClusterLogsRequest", "LogRecord", "ListClusterLogsResponse",
                "StreamLogRecord", "StreamClusterLogsRequest", "ListClusterOperationsRequest",
                "ListClusterOperationsResponse", "ListClusterHostsRequest", "ListClusterHostsResponse",
                "MoveClusterRequest", "MoveClusterMetadata", "StartClusterRequest", "StartClusterMetadata",
                "StopClusterRequest", "StopClusterMetadata", "ConfigCreateSpec", "OpenSearchCreateSpec",
                "DashboardsCreateSpec", "ConfigUpdateSpec", "OpenSearchClusterUpdateSpec",
                "DashboardsClusterUpdateSpec", "BackupClusterRequest", "BackupClusterMetadata", "RestoreClusterRequest",
                "RestoreClusterMetadata", "RescheduleMaintenanceRequest", "RescheduleMaintenanceMetadata",
                "ListClusterBackupsRequest", "ListClusterBackupsResponse", "DeleteOpenSearchNodeGroupRequest",
                "UpdateOpenSearchNodeGroupRequest", "OpenSearchNodeGroupUpdateSpec", "AddOpenSearchNodeGroupRequest",
                "DeleteDashboardsNodeGroupRequest", "UpdateDashboardsNodeGroupRequest", "DashboardsNodeGroupUpdateSpec",
                "AddDashboardsNodeGroupRequest", "AddNodeGroupMetadata", "UpdateNodeGroupMetadata",
                "DeleteNodeGroupMetadata", "GetAuthSettingsRequest", "UpdateAuthSettingsRequest",
                "UpdateAuthSettingsMetadata", "CreateClusterRequest.LabelsEntry", "UpdateClusterRequest.LabelsEntry",
                "LogRecord.MessageEntry", "OpenSearchCreateSpec.NodeGroup", "DashboardsCreateSpec.NodeGroup",
                "RestoreClusterRequest.LabelsEntry"},
               {"ListClusterLogsRequest.ServiceType", "StreamClusterLogsRequest.ServiceType",
                "RescheduleMaintenanceRequest.RescheduleType"},
               {"ClusterService"}},
              {file("maintenance.proto"),
               kOs,
               {"google/protobuf/timestamp.proto", "zarvok/cloud/validation.proto"},
               {"MaintenanceWindow", "AnytimeMaintenanceWindow", "WeeklyMaintenanceWindow", "MaintenanceOperation"},
               {"WeeklyMaintenanceWindow.WeekDay"},
               {}},
              {file("resource_preset.proto"), kOs, {}, {"ResourcePreset"}, {}, {}},
              {file("resource_preset_service.proto"),
               kOs,
               {"google/api/annotations.proto", file("resource_preset.proto"), "zarvok/cloud/validation.proto"},
               {"GetResourcePresetRequest", "ListResourcePresetsRequest", "ListResourcePresetsResponse"},
               {},
               {"ResourcePresetService"}},
          },
      .go_package = "opensearch",
      .messages = 89,
      .enums = 10,
      .services = 3,
      .unary_methods = 27,
      .streaming_methods = 1,
  };
}

// First lookup can be observed just once in a process, so each sweep runs in a child process that
// exits when done. The expected text is matched against what the child writes to standard error.
TEST(SearchSchemasDeathTest, EveryNameRegistersOnFirstLookup) {
  // In the "threadsafe" style GoogleTest starts the test binary anew for the child instead of only
  // forking, so lookups made earlier in this process cannot have registered the names beforehand.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The number of names is the sum of the family's totals: 106 messages, 12 enums and 6 services
  // make 124.
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(Elasticsearch()), ::testing::ExitedWithCode(0),
              "files: 14, names: 124, wrong: 0");
  // Likewise 89 messages, 10 enums and 3 services make 102. A separate child keeps the
  // Elasticsearch sweep from affecting this one.
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(OpenSearch()), ::testing::ExitedWithCode(0),
              "files: 9, names: 102, wrong: 0");
}

// Looks a message up by its full name. A miss is recorded as a failure but still returns null,
// because a fatal assertion cannot be used in a function that returns a value; the loops below
// therefore assert the pointer before they use it.
const pb::Descriptor* Message(const std::string& full) {
  const pb::Descriptor* d = reg::FindMessageTypeByName(full);
  EXPECT_NE(d, nullptr) << full;
  return d;
}

// Turns a name relative to the package into a full one: Es("Elasticsearch.DataNode") gives
// "zarvok.cloud.mdb.elasticsearch.v1.Elasticsearch.DataNode". The conversion to std::string is
// needed because two character arrays cannot be added.
std::string Es(const std::string& name) { return std::string(kEs) + "." + name; }
std::string Os(const std::string& name) { return std::string(kOs) + "." + name; }

// Field numbers are the wire format's identity for a field, so a renumbered field would be misread
// by peers and in stored data. The table pins the complete set of numbers per message: a field
// added, removed or moved fails the comparison.
TEST(SearchSchemas, FieldNumbersWithTheirGaps) {
  struct Case {
    std::string message;
    std::vector<int> numbers;
  };
  // The gaps are as much a part of the expectation as the numbers. In Elasticsearch,
  // CreateClusterRequest skips 7 and RestoreClusterRequest skips 7 and 8, whereas the OpenSearch
  // RestoreClusterRequest runs from 1 to 12 without a break.
  const std::vector<Case> cases = {
      {Es("CreateClusterRequest"), {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15}},
      {Es("RestoreClusterRequest"), {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15}},
      {Es("RescheduleMaintenanceMetadata"), {1, 4}},
      {Es("config.ElasticsearchConfig7"), {3, 4, 6, 7}},
      {Es("Elasticsearch.DataNode"), {1, 2}},
      {Es("ElasticsearchSpec.DataNode"), {1, 2}},
      {Os("config.OpenSearchConfig2"), {3, 4, 6}},
      {Os("Dashboards"), {2}},
      {Os("DashboardsCreateSpec"), {2}},
      {Os("Host"), {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12}},
      {Os("OpenSearch"), {1, 2, 3}},
      {Os("RescheduleMaintenanceMetadata"), {1, 4}},
      {Os("OpenSearchNodeGroupUpdateSpec"), {1, 2, 3, 4, 5, 6}},
      {Os("DashboardsNodeGroupUpdateSpec"), {1, 2, 3, 4, 5}},
      {Os("RestoreClusterRequest"), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
  };
  for (const auto& c : cases) {
    const pb::Descriptor* d = Message(c.message);
    // Message has already reported a missing type; this stops the test before the null pointer is
    // used.
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(oru::testing::FieldNumbers(d), c.numbers) << c.message;
    // The gaps are not declared as reserved ranges, so protoc itself would accept a new field with
    // one of the skipped numbers. The comparison of numbers above is what notices it.
    EXPECT_EQ(d->reserved_range_count(), 0) << c.message;
  }
  // The zones of a Dashboards group sit one number lower in its update spec.
  EXPECT_EQ(Message(Os("DashboardsNodeGroupUpdateSpec"))->FindFieldByName("zone_ids")->number(), 3);
  // The two update specs differ at this point, so code that handles both kinds of group cannot
  // share a number for the zones.
  EXPECT_EQ(Message(Os("OpenSearchNodeGroupUpdateSpec"))->FindFieldByName("zone_ids")->number(), 4);
  const pb::FieldDescriptor* roles = Message(Os("Host"))->FindFieldByName("roles");
  // Packed means that the roles of a host travel as one length-delimited run and not as one tagged
  // value per role.
  EXPECT_TRUE(roles->is_packed());
  EXPECT_EQ(roles->enum_type()->full_name(), Os("OpenSearch.GroupRole"));
}

// By default protobuf drops each underscore and capitalises the letter after it, which would turn
// elasticsearch_config_set_7 into "elasticsearchConfigSet7". These schemas set the JSON name
// themselves and keep the last underscore, "elasticsearchConfigSet_7". Clients that speak JSON
// depend on that spelling.
TEST(SearchSchemas, VersionMembersKeepTheirJsonNames) {
  struct Case {
    std::string message, oneof, field, json, type;
  };
  // One row per message that carries a versioned member. Stored configurations use the set types,
  // while the create and update specs use the plain config types, so the type column differs along
  // with the field name.
  const std::vector<Case> cases = {
      {Es("Elasticsearch.DataNode"), "config", "elasticsearch_config_set_7", "elasticsearchConfigSet_7",
       Es("config.ElasticsearchConfigSet7")},
      {Es("ElasticsearchSpec.DataNode"), "config", "elasticsearch_config_7", "elasticsearchConfig_7",
       Es("config.ElasticsearchConfig7")},
      {Os("OpenSearch"), "config", "opensearch_config_set_2", "opensearchConfigSet_2",
       Os("config.OpenSearchConfigSet2")},
      {Os("OpenSearchCreateSpec"), "config", "opensearch_config_2", "opensearchConfig_2",
       Os("config.OpenSearchConfig2")},
      {Os("OpenSearchClusterUpdateSpec"), "config", "opensearch_config_2", "opensearchConfig_2",
       Os("config.OpenSearchConfig2")},
  };
  for (const auto& c : cases) {
    // Adds the message's name to the failures in this iteration, as the checks below don't print
    // it themselves.
    SCOPED_TRACE(c.message);
    const pb::Descriptor* d = Message(c.message);
    ASSERT_NE(d, nullptr);
    const pb::FieldDescriptor* f = d->FindFieldByName(c.field);
    ASSERT_NE(f, nullptr);
    // Asserted before the oneof's name and size are read, since a field outside a oneof gives null
    // here.
    ASSERT_NE(f->containing_oneof(), nullptr);
    EXPECT_EQ(f->containing_oneof()->name(), c.oneof);
    // Each of these oneofs holds a single version at present. Adding another version's member
    // changes this count, and the new member needs its own row above.
    EXPECT_EQ(f->containing_oneof()->field_count(), 1);
    EXPECT_EQ(f->json_name(), c.json);
    EXPECT_EQ(f->message_type()->full_name(), c.type);

    // The JSON form writes and reads the explicit name.
    std::unique_ptr<pb::Message> m(reg::Prototype(c.message)->New());
    // Asking for the mutable submessage is enough to select the oneof member, even though nothing
    // inside is set. That is why the printed form has the key with an empty object.
    m->GetReflection()->MutableMessage(m.get(), f);
    std::string json;
    ASSERT_TRUE(pb::util::MessageToJsonString(*m, &json).ok());
    // The complete text is compared, so the output must use the explicit name and contain no other
    // field.
    EXPECT_EQ(json, "{\"" + c.json + "\":{}}");
    // Cleared first, so that HasField below can be true just because the parser recognised the
    // name.
    m->Clear();
    ASSERT_TRUE(pb::util::JsonStringToMessage(json, m.get()).ok());
    EXPECT_TRUE(m->GetReflection()->HasField(*m, f));
  }
}

// Walks every method of both families through the descriptors and checks rules that hold for all
// of them, gathering what varies into lists that are compared at the end. A few methods and enums
// are then checked one by one.
TEST(SearchSchemas, MethodsAndOperationTypes) {
  struct Case {
    std::string package;
    Names services;
    int unary;
    Names lint_skipped;  // Service.Method
  };
  // The services are visited in the order given here, and their methods in schema order, so
  // lint_skipped has to be listed in that same order: AuthService entries before ClusterService
  // ones, and StreamLogs before DeleteHosts.
  const std::vector<Case> cases = {
      {kEs,
       {"AuthService", "BackupService", "ClusterService", "ExtensionService", "ResourcePresetService", "UserService"},
       38,
       {"AuthService.UpdateProviders", "AuthService.UpdateProvider", "ClusterService.StreamLogs",
        "ClusterService.DeleteHosts"}},
      {kOs,
       {"BackupService", "ClusterService", "ResourcePresetService"},
       27,
       {"ClusterService.StreamLogs", "ClusterService.UpdateAuthSettings"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.package);
    // The count and the lists start anew for each package, since the expected values are per
    // family.
    int unary = 0;
    Names lint_skipped, streams;
    for (const auto& name : c.services) {
      const pb::ServiceDescriptor* s = reg::FindServiceByName(c.package + "." + name);
      // The next line reads the method count through this pointer, so a service that can't be
      // found must end the test here.
      ASSERT_NE(s, nullptr) << name;
      for (int i = 0; i < s->method_count(); ++i) {
        const pb::MethodDescriptor* m = s->method(i);
        SCOPED_TRACE(m->full_name());
        EXPECT_FALSE(m->client_streaming());
        // Server streaming separates the two groups; client streaming has just been ruled out. A
        // streaming method is kept by name and left out of the unary count.
        if (m->server_streaming()) {
          streams.push_back(name + "." + m->name());
        } else {
          ++unary;
        }
        EXPECT_TRUE(m->options().HasExtension(google::api::http));
        // GetExtension returns the default value when the option is absent, so methods without it
        // read as false and need no separate check.
        if (m->options().GetExtension(zarvok::cloud::api::tools::method).lint_skip().http_verb()) {
          lint_skipped.push_back(name + "." + m->name());
        }
        const bool operation = m->output_type()->full_name() == "zarvok.cloud.operation.Operation";
        // Checks both directions at once: a method that returns an Operation must state its
        // operation types, and a method that returns anything else must not.
        EXPECT_EQ(m->options().HasExtension(zarvok::cloud::api::operation), operation);
        // The remaining checks read the operation option, which methods with another output type
        // don't have.
        if (!operation) continue;
        const auto& op = m->options().GetExtension(zarvok::cloud::api::operation);
        for (const std::string& type : {op.metadata(), op.response()}) {
          // Operation types may be written short or in full. A name without a dot is taken from
          // the service's own package, so "UpdateAuthProvidersMetadata" resolves below
          // zarvok.cloud.mdb.elasticsearch.v1; a name with a dot is used as it stands. A nested
          // type would have to be written in full, because its dot stops the prefix from being
          // added.
          std::string full = type.find('.') == std::string::npos ? c.package + "." + type : type;
          EXPECT_NE(reg::FindMessageTypeByName(full), nullptr) << type;
        }
      }
    }
    EXPECT_EQ(unary, c.unary);
    EXPECT_EQ(lint_skipped, c.lint_skipped);
    // One list for each family, with StreamLogs as its one streaming method.
    EXPECT_EQ(streams, Names{"ClusterService.StreamLogs"});
    // The registry takes methods by their gRPC path, with a leading slash and a slash before the
    // method name, not by the dotted full name.
    const auto* stream = reg::FindMethodByName("/" + c.package + ".ClusterService/StreamLogs");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->output_type()->name(), "StreamLogRecord");
  }

  // Order of the OpenSearch service, which interleaves the life cycle.
  const pb::ServiceDescriptor* clusters = reg::FindServiceByName(Os("ClusterService"));
  ASSERT_NE(clusters, nullptr);
  Names order;
  for (int i = 0; i < clusters->method_count(); ++i) order.push_back(clusters->method(i)->name());
  // The whole sequence is compared, so a new method must be entered at the position it has in the
  // schema, not simply at the end.
  EXPECT_EQ(order, (Names{"Get", "List", "Create", "Update", "Delete", "Backup", "Restore", "RescheduleMaintenance",
                          "ListBackups", "Move", "Start", "Stop", "ListLogs", "StreamLogs", "ListOperations",
                          "ListHosts", "AddOpenSearchNodeGroup", "DeleteOpenSearchNodeGroup",
                          "UpdateOpenSearchNodeGroup", "AddDashboardsNodeGroup", "DeleteDashboardsNodeGroup",
                          "UpdateDashboardsNodeGroup", "GetAuthSettings", "UpdateAuthSettings"}));
  const auto* update_group =
      reg::FindMethodByName("/" + std::string(kOs) + ".ClusterService/UpdateDashboardsNodeGroup");
  ASSERT_NE(update_group, nullptr);
  // The verb is pinned along with the path: the http rule keeps its pattern in a oneof, and
  // patch() returns an empty string when another verb is set.
  EXPECT_EQ(update_group->options().GetExtension(google::api::http).patch(),
            "/managed-opensearch/v1/clusters/{cluster_id}/dashboards/node_groups/{name}");
  const auto* delete_hosts = reg::FindMethodByName("/" + std::string(kEs) + ".ClusterService/DeleteHosts");
  ASSERT_NE(delete_hosts, nullptr);
  // Deleting hosts is a POST to a batchDelete action and not a DELETE, and it is among the methods
  // whose HTTP verb is exempt from the lint rule in the table above.
  EXPECT_EQ(delete_hosts->options().GetExtension(google::api::http).post(),
            "/managed-elasticsearch/v1/clusters/{cluster_id}/hosts:batchDelete");
  const auto* update_one = reg::FindMethodByName("/" + std::string(kEs) + ".AuthService/UpdateProvider");
  ASSERT_NE(update_one, nullptr);
  // The update of a single provider shares the plural metadata type with UpdateProviders; the file
  // table lists no singular one.
  EXPECT_EQ(update_one->options().GetExtension(zarvok::cloud::api::operation).metadata(),
            "UpdateAuthProvidersMetadata");

  // These enums must carry the lint exemption for their unspecified value. Without the option the
  // getter would return the default, false, and the check would fail.
  for (const std::string& name : {Es("Cluster.Status"), Os("Cluster.Status"), Os("Host.Health")}) {
    const pb::EnumDescriptor* e = reg::FindEnumTypeByName(name);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_TRUE(e->options().GetExtension(zarvok::cloud::api::tools::enumeration).lint_skip().unspecified_value());
  }
  // For these the option must be absent altogether, which is stricter than having the flag unset.
  for (const std::string& name :
       {Es("Host.Type"), Os("OpenSearch.GroupRole"), Os("ListClusterLogsRequest.ServiceType")}) {
    const pb::EnumDescriptor* e = reg::FindEnumTypeByName(name);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_FALSE(e->options().HasExtension(zarvok::cloud::api::tools::enumeration)) << name;
  }
}

// Builds a message of the named type from JSON. Null comes back only for an unknown type. Text
// that doesn't parse is recorded as a failure, yet the message is still returned, so the caller's
// comparison may fail as well. Unknown keys count as parse errors by default, which means a
// misspelt key in a table can't quietly turn into an empty field.
std::unique_ptr<pb::Message> FromJson(const std::string& full, const std::string& json) {
  const pb::Message* prototype = reg::Prototype(full);
  EXPECT_NE(prototype, nullptr) << full;
  if (prototype == nullptr) return nullptr;
  std::unique_ptr<pb::Message> m(prototype->New());
  EXPECT_TRUE(pb::util::JsonStringToMessage(json, m.get()).ok()) << json;
  return m;
}

// Runs the validation rules over requests written as JSON and compares the complete list of
// violations, in order. A case with an empty "want" must pass. The optional mask holds field paths
// and limits which fields are checked.
TEST(SearchSchemas, RulesWhereTheseSchemasDiffer) {
  struct Case {
    std::string what, message, json;
    Names want;
    Names mask = {};
  };
  // This pattern accepts an empty string, so the name in an update may be empty, while on create
  // the separate "required" rule reports it. Patterns must match the entire value: "my.cluster"
  // fails because of its dot although both halves would match.
  const std::string cluster_name = "Field does not match the pattern /[a-zA-Z0-9_-]*/";
  // Label keys need a lowercase first letter, so both "Env" and an empty key fail. A bad key
  // appears in brackets in the path, as in labels[Env], but an empty key and a bad value are
  // reported under plain "labels".
  const std::string key_pattern = "Field does not match the pattern /[a-z][-_0-9a-z]*/";
  // Label values may be empty or start with a digit, but capitals are refused, so "Prod" fails
  // where "prod" passes.
  const std::string value_pattern = "Field does not match the pattern /[-_0-9a-z]*/";
  // Unlike the cluster name, a provider name needs at least one character, and the first must be a
  // lowercase letter. An empty name therefore breaks the pattern even where no "required" rule is
  // reported.
  const std::string provider = "Field does not match the pattern /[a-z][a-z0-9_-]*/";
  // A fragment without its outer braces that satisfies the other rules of a create. A case adds
  // braces and the fields it is about, so the violations it lists come from those fields alone.
  const std::string es_create = R"("folderId":"f1","networkId":"n1","hostSpecs":[{"type":"DATA_NODE"}],)"
                                R"("configSpec":{"adminPassword":"admin-password"})";
  // The OpenSearch counterpart has no host specs, because an empty OpenSearch create isn't asked
  // for any. It ends with the brace that closes configSpec; the node-groups case cuts that brace
  // off to put its specs inside and then closes it again.
  const std::string os_create = R"("folderId":"f1","networkId":"n1","configSpec":{"adminPassword":"admin-password"})";
  // The masks show how partial updates are judged. Given {"anytime":{}} with a mask that names
  // just weekly_maintenance_window, the selected policy doesn't count and the oneof is reported as
  // unselected. With a mask that names neither policy, the rule isn't applied. Masking a data node
  // to its resources likewise silences the missing effective_config, which is reported for the
  // same JSON without a mask.
  const std::vector<Case> cases = {
      {"an empty create", Es("CreateClusterRequest"), "{}",
       {"folder_id: Field is required", "name: Field is required", "config_spec: Field is required",
        "host_specs: Number of elements must be greater than 0", "network_id: Field is required"}},
      {"a create name with a dot", Es("CreateClusterRequest"), "{" + es_create + R"(,"name":"my.cluster"})",
       {"name: " + cluster_name}},
      {"an update name, label key and label value", Es("UpdateClusterRequest"),
       R"({"clusterId":"c1","name":"my cluster","labels":{"Env":"prod"}})",
       {"labels[Env]: " + key_pattern, "name: " + cluster_name}},
      {"a label value with a capital", Es("CreateClusterRequest"),
       "{" + es_create + R"(,"name":"c","labels":{"env":"Prod"}})", {"labels: " + value_pattern}},
      {"an empty update name", Es("UpdateClusterRequest"), R"({"clusterId":"c1","name":""})", {}},
      {"a restore name and an empty label key", Es("RestoreClusterRequest"),
       R"({"backupId":"b1","name":"my.cluster","folderId":"f1","networkId":"n1",)"
       R"("hostSpecs":[{"type":"MASTER_NODE"}],"configSpec":{"adminPassword":"admin-password"},"labels":{"":"x"}})",
       {"name: " + cluster_name, "labels: Length must be in the range of 1 to 63", "labels: " + key_pattern}},
      {"a host type out of range", Es("AddClusterHostsRequest"),
       R"({"clusterId":"c1","hostSpecs":[{"type":0},{"type":3,"shardName":"a.b"}]})",
       {"host_specs[0].type: Field is required", "host_specs[1].type: Invalid enum value",
        "host_specs[1].shard_name: " + cluster_name}},
      {"an empty admin password on create, none needed on update", Es("CreateClusterRequest"),
       R"({"folderId":"f1","name":"c","networkId":"n1","hostSpecs":[{"type":"DATA_NODE"}],"configSpec":{}})",
       {"config_spec.admin_password: Field is required"}},
      {"the update spec's password is optional", Es("UpdateClusterRequest"), R"({"clusterId":"c1","configSpec":{}})",
       {}},
      {"a data node option selected but empty", Es("Cluster"),
       R"({"config":{"elasticsearch":{"dataNode":{"elasticsearchConfigSet_7":{}}}}})",
       {"config.elasticsearch.data_node.elasticsearch_config_set_7.effective_config: Field is required"}},
      {"a data node with no option", Es("Cluster"), R"({"config":{"elasticsearch":{"dataNode":{}}}})", {}},
      {"a data node masked to its resources", Es("Cluster"),
       R"({"config":{"elasticsearch":{"dataNode":{"elasticsearchConfigSet_7":{}}}}})",
       {},
       {"config.elasticsearch.data_node.resources"}},
      {"a selected policy masked out", Es("UpdateClusterRequest"),
       R"({"clusterId":"c1","maintenanceWindow":{"anytime":{}}})",
       {"maintenance_window.policy: One of the options must be selected"},
       {"maintenance_window.weekly_maintenance_window"}},
      {"a mask naming neither policy", Es("UpdateClusterRequest"), R"({"clusterId":"c1","maintenanceWindow":{}})",
       {},
       {"maintenance_window.description"}},
      {"a weekly window masked in", Es("UpdateClusterRequest"),
       R"({"clusterId":"c1","maintenanceWindow":{"weeklyMaintenanceWindow":{"day":"MON"}}})",
       {"maintenance_window.weekly_maintenance_window.hour: Value must be in the range of 1 to 24"},
       {"maintenance_window.weekly_maintenance_window"}},
      {"an empty user password and name", Es("UserSpec"), "{}",
       {"name: Field is required", "password: Field is required",
        "password: Length must be in the range of 8 to 128"}},
      {"empty names in the user requests", Es("DeleteUserRequest"), R"({"clusterId":"c1"})",
       {"user_name: Field is required", "user_name: Length must be in the range of 1 to 63"}},
      {"an empty update password", Es("UpdateUserRequest"), R"({"clusterId":"c1","userName":"alice"})",
       {"password: Length must be in the range of 8 to 128"}},
      {"a user name with a hyphen", Es("GetUserRequest"), R"({"clusterId":"c1","userName":"a-b"})",
       {"user_name: Field does not match the pattern /[a-zA-Z0-9_]*/"}},
      {"an empty provider name", Es("AuthProvider"), "{}", {"name: " + provider}},
      {"an empty requested provider name", Es("GetAuthProviderRequest"), R"({"clusterId":"c1"})",
       {"name: Field is required", "name: " + provider}},
      {"provider names by their first character", Es("DeleteAuthProvidersRequest"),
       R"({"clusterId":"c1","providerNames":["a","saml-1_x","1a","-a","Ab","a.b",""]})",
       {"provider_names[2]: " + provider, "provider_names[3]: " + provider, "provider_names[4]: " + provider,
        "provider_names[5]: " + provider, "provider_names[6]: " + provider}},
      {"a long provider name with a capital", Es("UpdateAuthProviderRequest"),
       R"({"clusterId":"c1","name":"Abcdefghijabcdefghijabcdefghijabcdefghijabcdefghija","provider":{"name":"p"}})",
       {"name: Length must be less than or equal to 50", "name: " + provider}},
      {"SAML settings below a provider", Es("AddAuthProvidersRequest"),
       R"({"clusterId":"c1","providers":[{"name":"saml",)"
       R"("saml":{"attributeDn":"abcdefghijabcdefghijabcdefghijabcdefghijabcdefghija"}}]})",
       {"providers[0].saml.attribute_dn: Length must be less than or equal to 50"}},
      {"an extension without a name", Es("CreateClusterRequest"),
       "{" + es_create + R"(,"name":"c","extensionSpecs":[{"name":"e1"},{}]})",
       {"extension_specs[1].name: Field is required"}},

      {"an empty OpenSearch create", Os("CreateClusterRequest"), "{}",
       {"folder_id: Field is required", "name: Field is required", "config_spec: Field is required",
        "network_id: Field is required"}},
      {"an OpenSearch create name with a dot", Os("CreateClusterRequest"),
       "{" + os_create + R"(,"name":"my.cluster"})", {"name: " + cluster_name}},
      {"an OpenSearch update name and labels", Os("UpdateClusterRequest"),
       R"({"clusterId":"c1","name":"a.b","labels":{"Env":""},"configSpec":{"adminPassword":"p"}})",
       {"labels[Env]: " + key_pattern, "name: " + cluster_name}},
      {"an empty OpenSearch label key", Os("CreateClusterRequest"),
       "{" + os_create + R"(,"name":"c","labels":{"":"v"}})",
       {"labels: Length must be in the range of 1 to 63", "labels: " + key_pattern}},
      {"an OpenSearch update spec needs its password", Os("UpdateClusterRequest"),
       R"({"clusterId":"c1","configSpec":{}})", {"config_spec.admin_password: Field is required"}},
      {"an OpenSearch restore name and label value", Os("RestoreClusterRequest"),
       "{" + os_create + R"(,"backupId":"b1","name":"my.cluster","labels":{"env":"Prod"}})",
       {"name: " + cluster_name, "labels: " + value_pattern}},
      {"node groups of a new cluster", Os("CreateClusterRequest"),
       "{" + os_create.substr(0, os_create.size() - 1) +
           R"(,"opensearchSpec":{"nodeGroups":[{"name":"g.1","hostsCount":"1"},{"name":"g2"}]},)"
           R"("dashboardsSpec":{"nodeGroups":[{"hostsCount":"1",)"
           R"("zoneIds":["a","b","c","d","e","f","g","h","i","j","k"]}]}},"name":"c"})",
       {"config_spec.opensearch_spec.node_groups[0].name: " + cluster_name,
        "config_spec.opensearch_spec.node_groups[1].hosts_count: Value must be greater than or equal to 1",
        "config_spec.dashboards_spec.node_groups[0].name: Field is required"}},
      {"an OpenSearch set selected but empty", Os("Cluster"),
       R"({"config":{"opensearch":{"opensearchConfigSet_2":{}}}})",
       {"config.opensearch.opensearch_config_set_2.effective_config: Field is required"}},
      {"node-group names on delete", Os("DeleteOpenSearchNodeGroupRequest"), R"({"clusterId":"c1"})", {}},
      {"a Dashboards node-group name on delete", Os("DeleteDashboardsNodeGroupRequest"), R"({"clusterId":"c1"})",
       {"name: Field is required"}},
      {"a selected OpenSearch policy masked out", Os("CreateClusterRequest"),
       "{" + os_create + R"(,"name":"c","maintenanceWindow":{"weeklyMaintenanceWindow":{"hour":"3"}}})",
       {"maintenance_window.policy: One of the options must be selected"},
       {"maintenance_window.anytime"}},
  };
  for (const auto& c : cases) {
    auto m = FromJson(c.message, c.json);
    // A null message would be dereferenced in the next line. The text in "what" tells the cases
    // apart, as many share one message type.
    ASSERT_NE(m, nullptr) << c.what;
    // Compares ordered lists, so an extra, missing or reordered violation fails, not just a wrong
    // text.
    EXPECT_EQ(oru::testing::Violated(*m, c.mask), c.want) << c.what;
  }
}

// Sets the metadata file in both families to exactly the limit and then to one character more.
TEST(SearchSchemas, MetadataFilesAreMeasuredInBytes) {
  // 5000 two-byte characters are 10000 bytes, 5001 are 10002; counted as
  // characters both would pass.
  std::string two_byte;
  // The two escaped bytes are the UTF-8 form of a single accented letter, which makes the byte
  // length twice the character count.
  for (int i = 0; i < 5000; ++i) two_byte += "\xc3\xa9";
  // The last member of each tuple is the path expected in the violation; it equals the field's
  // name because the field sits at the top level of the message.
  for (const auto& [message, field, path] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {Es("SamlSettings"), "idp_metadata_file", "idp_metadata_file"},
           {Os("SAMLSettings"), "idp_metadata_file", "idp_metadata_file"},
       }) {
    SCOPED_TRACE(message);
    std::unique_ptr<pb::Message> m(reg::Prototype(message)->New());
    const pb::FieldDescriptor* f = m->GetDescriptor()->FindFieldByName(field);
    // Set through reflection, since the message type is known here only by name.
    m->GetReflection()->SetString(m.get(), f, two_byte);
    // Exactly 10000 bytes must pass: the limit is inclusive.
    EXPECT_EQ(oru::testing::Violated(*m), Names{});
    // Replaces the earlier value with a longer one, so the message holds a single string of 10002
    // bytes.
    m->GetReflection()->SetString(m.get(), f, two_byte + "\xc3\xa9");
    EXPECT_EQ(oru::testing::Violated(*m), Names{path + ": Length must be less than or equal to 10000"});
  }
}

// Checks what a message looks like when it is about to be logged: passwords are replaced by a
// fixed text at whatever depth they sit, and the other fields come out unchanged.
TEST(SearchSchemas, PasswordsAreMaskedAndNothingElse) {
  // "in" is parsed into the message, and "want" is the exact JSON expected after hiding.
  struct Case {
    std::string message, in, want;
  };
  // An unset or empty password gets no replacement text: the user "bob" stays without one, and
  // adminPassword set to an empty string leaves {"configSpec":{}}, because the JSON printer omits
  // default values. Output follows the order of the fields in the schema and not of the input,
  // which is why version precedes adminPassword in the OpenSearch update although it was written
  // second.
  const std::vector<Case> cases = {
      {Es("CreateClusterRequest"),
       R"({"name":"c","configSpec":{"adminPassword":"admin-secret"},)"
       R"("userSpecs":[{"name":"alice","password":"alice-secret"},{"name":"bob"}]})",
       R"({"name":"c","configSpec":{"adminPassword":"*** hidden ***"},)"
       R"("userSpecs":[{"name":"alice","password":"*** hidden ***"},{"name":"bob"}]})"},
      {Es("CreateClusterRequest"), R"({"userSpecs":[{"password":"alice-secret"}]})",
       R"({"userSpecs":[{"password":"*** hidden ***"}]})"},
      {Es("UpdateClusterRequest"), R"({"configSpec":{"adminPassword":"admin-secret"}})",
       R"({"configSpec":{"adminPassword":"*** hidden ***"}})"},
      {Es("RestoreClusterRequest"), R"({"configSpec":{"adminPassword":"admin-secret"}})",
       R"({"configSpec":{"adminPassword":"*** hidden ***"}})"},
      {Es("CreateUserRequest"), R"({"userSpec":{"name":"alice","password":"alice-secret"}})",
       R"({"userSpec":{"name":"alice","password":"*** hidden ***"}})"},
      {Es("UpdateUserRequest"), R"({"userName":"alice","password":"alice-secret"})",
       R"({"userName":"alice","password":"*** hidden ***"})"},
      {Os("CreateClusterRequest"), R"({"configSpec":{"adminPassword":"admin-secret"}})",
       R"({"configSpec":{"adminPassword":"*** hidden ***"}})"},
      {Os("UpdateClusterRequest"), R"({"configSpec":{"adminPassword":"admin-secret","version":"2"}})",
       R"({"configSpec":{"version":"2","adminPassword":"*** hidden ***"}})"},
      {Os("RestoreClusterRequest"), R"({"configSpec":{"adminPassword":""}})", R"({"configSpec":{}})"},
      // The authentication settings are logged whole.
      {Os("UpdateAuthSettingsRequest"),
       R"({"settings":{"saml":{"enabled":true,"idpEntityId":"idp-1","idpMetadataFile":"bWV0YWRhdGE="}}})",
       R"({"settings":{"saml":{"enabled":true,"idpEntityId":"idp-1","idpMetadataFile":"bWV0YWRhdGE="}}})"},
      {Es("AddAuthProvidersRequest"),
       R"({"providers":[{"name":"saml","saml":{"idpMetadataFile":"bWV0YWRhdGE=","spEntityId":"sp-1"}}]})",
       R"({"providers":[{"name":"saml","saml":{"idpMetadataFile":"bWV0YWRhdGE=","spEntityId":"sp-1"}}]})"},
  };
  for (const auto& c : cases) {
    auto m = FromJson(c.message, c.in);
    ASSERT_NE(m, nullptr);
    // Works on the message in place, so the caller's copy loses its passwords too; code that still
    // needs the request has to hide them in a copy.
    pkg::logutil::HideSensitive(m.get());
    std::string json;
    ASSERT_TRUE(pb::util::MessageToJsonString(*m, &json).ok());
    // Compared as complete text, so a field masked by mistake fails the case just as an unmasked
    // password does.
    EXPECT_EQ(json, c.want) << c.message << " " << c.in;
  }

  // A listed operation's packed request loses its password as a request does.
  auto listed = FromJson(Os("ListClusterOperationsResponse"), R"({"operations":[{"id":"op-1"}]})");
  // The reflection call below needs the message and the one operation the JSON gave it, at index
  // 0.
  ASSERT_NE(listed, nullptr);
  // The cast from the generic message holds only as long as the registry's prototypes are the
  // generated classes; a dynamically built message of the same type could not be cast this way.
  auto* op = static_cast<zarvok::cloud::operation::Operation*>(listed->GetReflection()->MutableRepeatedMessage(
      listed.get(), listed->GetDescriptor()->FindFieldByName("operations"), 0));
  auto packed = FromJson(Os("ConfigUpdateSpec"), R"({"adminPassword":"admin-secret"})");
  // Packing serialises the spec into the operation's metadata as bytes, with the password still in
  // clear. HideSensitive must therefore unpack the metadata, mask it and pack it again, as walking
  // the outer fields would not reach it.
  ASSERT_TRUE(op->mutable_metadata()->PackFrom(*packed));
  pkg::logutil::HideSensitive(listed.get());
  // Unpacks into the same object that supplied the metadata. Parsing replaces its former content,
  // so the text checked below comes from the operation and not from the plain spec that was
  // packed.
  ASSERT_TRUE(op->metadata().UnpackTo(packed.get()));
  std::string json;
  ASSERT_TRUE(pb::util::MessageToJsonString(*packed, &json).ok());
  // The type inside the metadata has to survive as well, since the unpacking above fails for a
  // different one.
  EXPECT_EQ(json, R"({"adminPassword":"*** hidden ***"})");
}

}  // namespace
