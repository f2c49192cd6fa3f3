// The data processing schemas: every file, message, enumeration and service
// found by name on first use; the numbers and oneofs where a slip is likely;
// the methods' options; the rules, the name and label patterns among them;
// and the listed operations masked through each operation.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <memory>
#include <string>
#include <vector>

#include "pkg/logutil/hide_message.h"
#include "pkg/protoregistry/registry.h"
#include "tests/support/method_options.h"
#include "tests/support/rule_cases.h"
#include "tests/support/schema_files.h"
#include "zarvok/cloud/api/tools/options.pb.h"

namespace {

namespace pb = google::protobuf;
namespace reg = pkg::protoregistry;
using oru::testing::Violated;

// Ends with a dot so that a message, enumeration or service name can be appended directly.
constexpr char kPackage[] = "zarvok.cloud.dataproc.v1.";

// The family's files with every name they declare, in protobuf's order (see
// tests/support/schema_files.h).
oru::testing::SchemaFamily Family() {
  // Names use the package with dots, files the path with slashes. This one has no trailing dot
  // because it is compared with the package each file declares.
  const std::string p = "zarvok.cloud.dataproc.v1";
  const std::string d = "zarvok/cloud/dataproc/v1/";
  const std::string tools = "zarvok/cloud/api/tools/options.proto";
  const std::string validation = "zarvok/cloud/validation.proto";
  // This path and the next both end in operation.proto but lie in different directories. The three
  // services that return operations import both; the preset service imports neither.
  const std::string op = "zarvok/cloud/operation/operation.proto";
  const std::string op_option = "zarvok/cloud/api/operation.proto";
  const std::string http = "google/api/annotations.proto";
  // The totals must agree with the table below. Messages add up file by file as 7 + 26 + 1 + 13 +
  // 8 + 1 + 3 + 3 + 9 = 71, and methods by service as 10 + 5 + 5 + 2 = 22. A message added to a
  // file changes its row, the total here and the count of names in the death test.
  oru::testing::SchemaFamily family{
      .go_package = "dataproc", .messages = 71, .enums = 5, .services = 4, .unary_methods = 22};
  // Each row holds the path, the package, the imports, then the messages, enumerations and
  // services. The entry types that protobuf generates for map fields, such as Cluster.LabelsEntry,
  // count as messages and are listed after the top-level ones. Nested names are written with their
  // parent.
  family.files = {
      {d + "cluster.proto", p, {"google/protobuf/timestamp.proto", tools, d + "common.proto", validation},
       {"Cluster", "Monitoring", "HadoopConfig", "ClusterConfig", "InitializationAction", "Cluster.LabelsEntry",
        "HadoopConfig.PropertiesEntry"},
       {"Cluster.Status", "HadoopConfig.Service"},
       {}},
      {d + "cluster_service.proto", p,
       {http, "google/protobuf/field_mask.proto", d + "common.proto", d + "cluster.proto", d + "subcluster.proto", op,
        validation, op_option},
       {"GetClusterRequest", "ListClustersRequest", "ListClustersResponse", "CreateSubclusterConfigSpec",
        "UpdateSubclusterConfigSpec", "CreateClusterConfigSpec", "UpdateClusterConfigSpec", "CreateClusterRequest",
        "UpdateClusterRequest", "CreateClusterMetadata", "UpdateClusterMetadata", "DeleteClusterRequest",
        "DeleteClusterMetadata", "StartClusterRequest", "StartClusterMetadata", "StopClusterRequest",
        "StopClusterMetadata", "ListClusterOperationsRequest", "ListClusterOperationsResponse",
        "ListClusterHostsRequest", "ListClusterHostsResponse", "ListUILinksRequest", "UILink", "ListUILinksResponse",
        "CreateClusterRequest.LabelsEntry", "UpdateClusterRequest.LabelsEntry"},
       {},
       {"ClusterService"}},
      {d + "common.proto", p, {tools}, {"Resources"}, {"Health"}, {}},
      {d + "job.proto", p, {"google/protobuf/timestamp.proto"},
       {"Job", "ApplicationAttempt", "ApplicationInfo", "MapreduceJob", "SparkJob", "PysparkJob", "QueryList",
        "HiveJob", "MapreduceJob.PropertiesEntry", "SparkJob.PropertiesEntry", "PysparkJob.PropertiesEntry",
        "HiveJob.PropertiesEntry", "HiveJob.ScriptVariablesEntry"},
       {"Job.Status"},
       {}},
      {d + "job_service.proto", p, {http, d + "job.proto", op, validation, op_option},
       {"GetJobRequest", "ListJobsRequest", "ListJobsResponse", "CreateJobRequest", "CreateJobMetadata",
        "CancelJobRequest", "ListJobLogRequest", "ListJobLogResponse"},
       {},
       {"JobService"}},
      {d + "resource_preset.proto", p, {}, {"ResourcePreset"}, {}, {}},
      {d + "resource_preset_service.proto", p, {http, d + "resource_preset.proto", validation},
       {"GetResourcePresetRequest", "ListResourcePresetsRequest", "ListResourcePresetsResponse"},
       {},
       {"ResourcePresetService"}},
      {d + "subcluster.proto", p,
       {"google/protobuf/timestamp.proto", tools, d + "common.proto", validation, "google/protobuf/duration.proto"},
       {"AutoscalingConfig", "Subcluster", "Host"},
       {"Role"},
       {}},
      {d + "subcluster_service.proto", p,
       {http, "google/protobuf/field_mask.proto", op, d + "common.proto", d + "subcluster.proto", validation, op_option},
       {"GetSubclusterRequest", "ListSubclustersRequest", "ListSubclustersResponse", "CreateSubclusterRequest",
        "CreateSubclusterMetadata", "UpdateSubclusterRequest", "UpdateSubclusterMetadata", "DeleteSubclusterRequest",
        "DeleteSubclusterMetadata"},
       {},
       {"SubclusterService"}},
  };
  return family;
}

// Runs as a death test because the sweep ends its process and needs a registry in which nothing
// has been looked up yet. Other tests in this binary register schemas as a side effect, which
// would hide a name that cannot be found on first use.
TEST(DataprocSchemasDeathTest, EveryNameRegistersOnFirstLookup) {
  // In this style the child process starts the test binary afresh instead of continuing from a
  // fork, so it does not inherit descriptors already registered by the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The expected text is matched against what the child writes to stderr. 71 messages + 5
  // enumerations + 4 services = 80 names, spread over 9 files.
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(Family()), ::testing::ExitedWithCode(0),
              "files: 9, names: 80, wrong: 0");
}

// A missing message is recorded as a failure with its name, and null is still returned, so a
// caller that goes on to use the result has to check it.
const pb::Descriptor* Message(const std::string& name) {
  const pb::Descriptor* d = reg::FindMessageTypeByName(kPackage + name);
  EXPECT_NE(d, nullptr) << name;
  return d;
}

// Lists the members in the order they are declared. If the oneof does not exist the loop does not
// run and the list is empty, so the caller's comparison fails with a readable difference.
std::vector<std::string> OneofMembers(const std::string& message, const std::string& oneof) {
  std::vector<std::string> out;
  const pb::OneofDescriptor* o = Message(message)->FindOneofByName(oneof);
  for (int i = 0; o && i < o->field_count(); ++i) out.push_back(o->field(i)->name());
  return out;
}

TEST(DataprocSchemas, NumbersOneofsAndFileOptions) {
  struct Case {
    std::string message;
    std::vector<int> numbers;
  };
  // Field numbers are listed in the order of declaration, which need not be ascending: in Job, 12
  // stands between 6 and 7. Gaps matter as well, as CreateClusterRequest goes from 4 to 6. A wrong
  // number would still compile but would break the wire format.
  const std::vector<Case> cases = {
      // created_by is declared before status although it has the higher number.
      {"Job", {1, 2, 3, 4, 5, 6, 12, 7, 8, 9, 10, 11, 13}},
      {"CreateJobRequest", {1, 2, 3, 4, 5, 6}},
      {"CreateClusterRequest", {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {"UpdateClusterConfigSpec", {1, 2}},
      {"UpdateSubclusterRequest", {1, 2, 3, 4, 5, 6, 7, 8}},
      {"ListResourcePresetsRequest", {1, 2}},
      {"HiveJob", {1, 2, 3, 4, 5, 6}},
  };
  for (const auto& c : cases) {
    // Checked with ASSERT because FieldNumbers is handed this pointer on the next line.
    const pb::Descriptor* d = Message(c.message);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(oru::testing::FieldNumbers(d), c.numbers) << c.message;
  }
  // Job and CreateJobRequest each declare their own job_spec oneof, and one list is compared with
  // both so that the two cannot drift apart.
  const std::vector<std::string> kinds = {"mapreduce_job", "spark_job", "pyspark_job", "hive_job"};
  EXPECT_EQ(OneofMembers("Job", "job_spec"), kinds);
  EXPECT_EQ(OneofMembers("CreateJobRequest", "job_spec"), kinds);
  EXPECT_EQ(OneofMembers("MapreduceJob", "driver"), (std::vector<std::string>{"main_jar_file_uri", "main_class"}));
  EXPECT_EQ(OneofMembers("HiveJob", "query_type"), (std::vector<std::string>{"query_file_uri", "query_list"}));
  // A Spark job's driver fields are plain fields that may both be set.
  EXPECT_EQ(Message("SparkJob")->FindFieldByName("main_class")->containing_oneof(), nullptr);

  // These four carry the option that skips the lint check for the unspecified value. Job.Status is
  // the fifth enumeration of the family and is left out of this loop; only one of its values is
  // checked, below.
  for (const char* e : {"Health", "Cluster.Status", "HadoopConfig.Service", "Role"}) {
    // The std::string is needed here, as two char pointers cannot be added.
    const pb::EnumDescriptor* d = reg::FindEnumTypeByName(kPackage + std::string(e));
    ASSERT_NE(d, nullptr) << e;
    EXPECT_TRUE(d->options().GetExtension(zarvok::cloud::api::tools::enumeration).lint_skip().unspecified_value()) << e;
  }
  EXPECT_EQ(reg::FindEnumTypeByName(std::string(kPackage) + "Job.Status")->FindValueByNumber(7)->name(), "CANCELLING");
  // The outer class name is an option of the file, not of the message, so any message declared in
  // the file leads to it. The two checks cover job.proto and job_service.proto.
  EXPECT_EQ(Message("Job")->file()->options().java_outer_classname(), "PHJ");
  EXPECT_EQ(Message("GetJobRequest")->file()->options().java_outer_classname(), "PHJS");
}

// Each row gives the method, its HTTP verb and path, then the metadata and response types of the
// operation it returns. Methods that reply directly leave both types empty. A star after the path
// means that the body is the whole request.
TEST(DataprocSchemas, MethodOptions) {
  using oru::testing::CheckMethodOptions;
  const std::string c = "/dataproc/v1/clusters";
  // Types from this package are written by their short names, while Empty, which comes from
  // another package, is written in full. The methods stand in the order the service declares them,
  // and Create, Update, Delete, Start and Stop are the five that return operations.
  CheckMethodOptions(std::string(kPackage) + "ClusterService",
                     {
                         {"Get", "GET /dataproc/v1/clusters/{cluster_id}", "", "", false},
                         {"List", "GET /dataproc/v1/clusters", "", "", false},
                         {"Create", "POST /dataproc/v1/clusters *", "CreateClusterMetadata", "Cluster", false},
                         {"Update", "PATCH /dataproc/v1/clusters/{cluster_id} *", "UpdateClusterMetadata", "Cluster",
                          false},
                         {"Delete", "DELETE /dataproc/v1/clusters/{cluster_id}", "DeleteClusterMetadata",
                          "google.protobuf.Empty", false},
                         // Start sends no body, Stop the whole request.
                         {"Start", "POST /dataproc/v1/clusters/{cluster_id}:start", "StartClusterMetadata", "Cluster",
                          false},
                         {"Stop", "POST /dataproc/v1/clusters/{cluster_id}:stop *", "StopClusterMetadata", "Cluster",
                          false},
                         {"ListOperations", "GET /dataproc/v1/clusters/{cluster_id}/operations", "", "", false},
                         {"ListHosts", "GET /dataproc/v1/clusters/{cluster_id}/hosts", "", "", false},
                         {"ListUILinks", "GET /dataproc/v1/clusters/{cluster_id}/ui_links", "", "", false},
                     });
  // Subclusters live beneath a cluster in the path, so even Get and Delete need both ids. The star
  // on Create and Update sends the remaining fields in the body, whereas Get, List and Delete have
  // none.
  CheckMethodOptions(
      std::string(kPackage) + "SubclusterService",
      {
          {"Get", "GET /dataproc/v1/clusters/{cluster_id}/subclusters/{subcluster_id}", "", "", false},
          {"List", "GET /dataproc/v1/clusters/{cluster_id}/subclusters", "", "", false},
          {"Create", "POST /dataproc/v1/clusters/{cluster_id}/subclusters *", "CreateSubclusterMetadata", "Subcluster",
           false},
          {"Update", "PATCH /dataproc/v1/clusters/{cluster_id}/subclusters/{subcluster_id} *",
           "UpdateSubclusterMetadata", "Subcluster", false},
          {"Delete", "DELETE /dataproc/v1/clusters/{cluster_id}/subclusters/{subcluster_id}",
           "DeleteSubclusterMetadata", "google.protobuf.Empty", false},
      });
  // Jobs have no update or delete, only a cancel written as a custom verb after a colon, like the
  // log read. Cancel takes a body even though both ids are already in its path.
  CheckMethodOptions(std::string(kPackage) + "JobService",
                     {
                         {"List", "GET /dataproc/v1/clusters/{cluster_id}/jobs", "", "", false},
                         {"Create", "POST /dataproc/v1/clusters/{cluster_id}/jobs *", "CreateJobMetadata", "Job",
                          false},
                         {"Get", "GET /dataproc/v1/clusters/{cluster_id}/jobs/{job_id}", "", "", false},
                         {"ListLog", "GET /dataproc/v1/clusters/{cluster_id}/jobs/{job_id}:logs", "", "", false},
                         // Cancel names the metadata type of Create.
                         {"Cancel", "POST /dataproc/v1/clusters/{cluster_id}/jobs/{job_id}:cancel *",
                          "CreateJobMetadata", "Job", false},
                     });
  // Presets can only be read, so no row names operation types. The path segment is in camel case,
  // while the variable inside the braces keeps the field's own name.
  CheckMethodOptions(std::string(kPackage) + "ResourcePresetService",
                     {
                         {"Get", "GET /dataproc/v1/resourcePresets/{resource_preset_id}", "", "", false},
                         {"List", "GET /dataproc/v1/resourcePresets", "", "", false},
                     });
}

// Every case parses JSON into a message, runs the rules and compares the full list of violations.
// The cases sit mostly at the edges of a range: 86400 passes as a decommission time-out and 86401
// does not, 1048576 passes as the size of a log page and 1048577 does not, 63 characters pass as a
// name and 64 do not.
TEST(DataprocSchemas, Rules) {
  struct Case {
    // In the JSON, 64-bit integers are mostly written as strings, as in "pageSize":"1001", which
    // is the form protobuf's JSON mapping uses for them. Field names are in camel case there,
    // while the violations name the fields in snake case.
    std::string what, message, json;
    // One field can appear more than once: a host count of 0 is both missing and below 1, so it
    // gives two violations, while -3 is present and gives only the second.
    std::vector<std::string> want;
    // With no mask, all fields are checked. A mask limits the check to the fields it names: with
    // "labels" alone, a description of 257 characters goes unreported. It does not reach into list
    // elements, so "config_spec.subclusters_spec.name" still reports the missing hosts_count of
    // the first element.
    std::vector<std::string> mask = {};
  };
  // The pattern has an empty alternative in front of the bar, so an absent name passes. Otherwise
  // it wants one letter, 1 to 61 characters in the middle and a letter or digit at the end, which
  // makes 3 to 63 in all: "a-1" passes, "ab" is too short and "ab-" ends wrongly.
  const std::string name_rule = "Field does not match the pattern /|[a-z][-a-z0-9]{1,61}[a-z0-9]/";
  // A label key has to start with a lower-case letter, so "1a" and the empty key fail at the start
  // and "aB" fails at its capital.
  const std::string key_rule = "Field does not match the pattern /[a-z][-_0-9a-z]*/";
  // A value may be empty and may start with a digit, but capitals and dots are refused: "Up" and
  // "v.1" both fail. A value of 64 letters fits the pattern and fails only on its length.
  const std::string value_rule = "Field does not match the pattern /[-_0-9a-z]*/";
  // Builds the smallest create request that has a name. The cluster id is filled in so that a
  // violation in these cases can come only from the name.
  auto job = [](const std::string& name) {
    return R"({"clusterId":"c1","name":")" + name + R"("})";
  };
  std::string labels_65;
  // Makes the keys k0 to k64, one more than the limit of 64, with a comma before each but the
  // first. Each key and value is well formed, so only the count can be at fault.
  for (int i = 0; i < 65; ++i) labels_65 += std::string(i ? "," : "") + "\"k" + std::to_string(i) + "\":\"v\"";
  // 50 and 51 two-byte letters.
  std::string cyrillic_50, cyrillic_63;
  // This letter takes two bytes in UTF-8, so 50 of them are 100 bytes. A limit of 50 that counted
  // bytes would refuse the string; counted in characters it passes.
  for (int i = 0; i < 50; ++i) cyrillic_50 += "\u0436";
  cyrillic_63 = cyrillic_50;
  // 50 + 13 = 63 letters, or 126 bytes, the longest name a cluster may have when lengths are
  // counted in characters.
  for (int i = 0; i < 13; ++i) cyrillic_63 += "\u0436";
  // An unfinished piece of JSON: it stops after a comma inside the first list element. The case
  // that uses it has to add the remaining fields and close the element, the list, the config spec
  // and the request.
  const std::string spec = R"("configSpec":{"subclustersSpec":[{"role":"DATANODE","resources":{},"subnetId":"s1",)";
  // Durations are compared by whole seconds: 600.999999999s counts as 600 and passes the upper
  // bound, while 59.999999999s counts as 59 and fails the lower one. The warm-up has only an upper
  // bound, so -5s passes. NaN passes the range of the target, unlike 100.01 and -0.01. In map
  // fields a violation of a key is reported at that key, as in labels[1a], but one of a value at
  // the map itself.
  const std::vector<Case> cases = {
      // The read-side cluster: lengths in characters, labels counted.
      {"a cluster without a name", "Cluster", "{}", {"name: Length must be in the range of 1 to 63"}},
      {"63 two-byte letters are 63 characters", "Cluster", R"({"name":")" + cyrillic_63 + R"("})", {}},
      {"64 letters and a long description", "Cluster",
       R"({"name":")" + std::string(64, 'a') + R"(","description":")" + std::string(257, 'd') + R"("})",
       {"name: Length must be in the range of 1 to 63", "description: Length must be in the range of 0 to 256"}},
      {"65 labels, whatever they hold", "Cluster", R"({"name":"c","labels":{)" + labels_65 + "}}",
       {"labels: Number of elements must be less than or equal to 64"}},
      {"a mask naming only the labels", "Cluster", R"({"description":")" + std::string(257, 'd') + R"("})", {},
       {"labels"}},
      {"each listed cluster at its index", "ListClustersResponse", R"({"clusters":[{"name":"a"},{}]})",
       {"clusters[1].name: Length must be in the range of 1 to 63"}},
      // Cluster requests.
      {"an empty create request: four required fields", "CreateClusterRequest", "{}",
       {"folder_id: Field is required", "config_spec: Field is required", "zone_id: Field is required",
        "service_account_id: Field is required"}},
      {"an empty update request passes", "UpdateClusterRequest", "{}", {}},
      {"labels: key rules at the key, value rules at the map", "CreateClusterRequest",
       R"({"folderId":"f1","configSpec":{},"zoneId":"z1","serviceAccountId":"sa1",
           "labels":{"":"x","1a":"ok","a-_1":"Up","aB":"v.1","ok":")" + std::string(64, 'v') + R"("}})",
       {// The empty key is reported at the map itself: a path shows only a non-empty key.
        "labels: Length must be in the range of 1 to 63", "labels: " + key_rule, "labels[1a]: " + key_rule,
        "labels: " + value_rule, "labels[aB]: " + key_rule, "labels: " + value_rule,
        "labels: Length must be less than or equal to 63"}},
      {"decommission time-outs at their bounds", "UpdateClusterRequest", R"({"decommissionTimeout":"86400"})", {}},
      {"decommission time-out below its range", "StopClusterRequest", R"({"clusterId":"c1","decommissionTimeout":"-1"})",
       {"decommission_timeout: Value must be in the range of 0 to 86400"}},
      {"decommission time-out above its range", "DeleteClusterRequest",
       R"({"clusterId":"c1","decommissionTimeout":"86401"})",
       {"decommission_timeout: Value must be in the range of 0 to 86400"}},
      {"a page size above 1000 and a long token", "ListClusterOperationsRequest",
       R"({"clusterId":"c1","pageSize":"1001","pageToken":")" + std::string(101, 't') + R"("})",
       {"page_size: Value must be less than or equal to 1000", "page_token: Length must be less than or equal to 100"}},
      {"hosts are listed with or without a cluster", "ListClusterHostsRequest", R"({"pageSize":"-1"})", {}},
      // Subcluster specs inside a cluster request.
      {"a spec's role 0 is only missing", "CreateClusterConfigSpec",
       R"({"subclustersSpec":[{"resources":{},"subnetId":"s1","hostsCount":"1"}]})",
       {"subclusters_spec[0].role: Field is required"}},
      {"a spec's role above the declared ones", "CreateClusterConfigSpec",
       R"({"subclustersSpec":[{"role":4,"resources":{},"subnetId":"s1","hostsCount":"1"}]})",
       {"subclusters_spec[0].role: Invalid enum value"}},
      {"a spec without resources or subnet, with no hosts", "CreateClusterRequest",
       R"({"folderId":"f1","zoneId":"z1","serviceAccountId":"sa1","configSpec":{"subclustersSpec":[{"name":"m",
           "role":"MASTERNODE"}]}})",
       {"config_spec.subclusters_spec[0].name: " + name_rule, "config_spec.subclusters_spec[0].resources: Field is required",
        "config_spec.subclusters_spec[0].subnet_id: Field is required",
        "config_spec.subclusters_spec[0].hosts_count: Value must be greater than or equal to 1"}},
      {"list elements carry no mask", "UpdateClusterRequest",
       R"({"configSpec":{"subclustersSpec":[{"name":"compute-1"}]}})",
       {"config_spec.subclusters_spec[0].hosts_count: Value must be greater than or equal to 1"},
       {"config_spec.subclusters_spec.name"}},
      {"autoscaling inside a spec", "CreateClusterRequest",
       R"({"folderId":"f1","zoneId":"z1","serviceAccountId":"sa1",)" + spec +
           R"("hostsCount":"2","autoscalingConfig":{"maxHostsCount":"3"}}]}})",
       {"config_spec.subclusters_spec[0].autoscaling_config.measurement_duration: Field is required"}},
      // The name pattern, by the job request.
      {"the empty name passes", "CreateJobRequest", job(""), {}},
      {"two characters fail", "CreateJobRequest", job("ab"), {"name: " + name_rule}},
      {"a letter, a hyphen and a digit pass", "CreateJobRequest", job("a-1"), {}},
      {"a leading digit fails", "CreateJobRequest", job("1ab"), {"name: " + name_rule}},
      {"a capital fails", "CreateJobRequest", job("Abc"), {"name: " + name_rule}},
      {"a trailing hyphen fails", "CreateJobRequest", job("ab-"), {"name: " + name_rule}},
      {"63 characters pass", "CreateJobRequest", job("a" + std::string(61, '-') + "b"), {}},
      {"64 characters fail", "CreateJobRequest", job("a" + std::string(62, '-') + "b"), {"name: " + name_rule}},
      {"no job kind and no driver pass", "CreateJobRequest", R"({"clusterId":"c1","mapreduceJob":{}})", {}},
      // Job requests.
      {"50 two-byte letters are 50 characters", "GetJobRequest",
       R"({"clusterId":")" + cyrillic_50 + R"(","jobId":"j1"})", {}},
      {"51 characters and no job id", "CancelJobRequest", R"({"clusterId":")" + std::string(51, 'c') + R"("})",
       {"cluster_id: Length must be less than or equal to 50", "job_id: Field is required"}},
      {"the job id of metadata and log requests is optional", "CreateJobMetadata", R"({"clusterId":"c1"})", {}},
      {"log pages up to a mebibyte", "ListJobLogRequest", R"({"clusterId":"c1","pageSize":"1048576"})", {}},
      {"log pages above a mebibyte", "ListJobLogRequest", R"({"clusterId":"c1","pageSize":"1048577"})",
       {"page_size: Value must be less than or equal to 1048576"}},
      {"job lists", "ListJobsRequest", R"({"pageSize":"1001","filter":")" + std::string(1001, 'f') + R"("})",
       {"cluster_id: Field is required", "page_size: Value must be less than or equal to 1000",
        "filter: Length must be less than or equal to 1000"}},
      // Subcluster requests and autoscaling.
      {"no hosts: required and at least one", "CreateSubclusterRequest",
       R"({"clusterId":"c1","role":"COMPUTENODE","resources":{},"subnetId":"s1"})",
       {"hosts_count: Field is required", "hosts_count: Value must be greater than or equal to 1"}},
      {"a negative host count is only below the bound", "CreateSubclusterRequest",
       R"({"clusterId":"c1","role":"COMPUTENODE","resources":{},"subnetId":"s1","hostsCount":"-3"})",
       {"hosts_count: Value must be greater than or equal to 1"}},
      {"a negative role", "CreateSubclusterRequest",
       R"({"clusterId":"c1","role":-1,"resources":{},"subnetId":"s1","hostsCount":"1"})",
       {"role: Invalid enum value"}},
      {"an empty name passes the pattern; a subcluster needs one", "ListSubclustersResponse",
       R"({"subclusters":[{"name":""}],"nextPageToken":")" + std::string(200, 't') + R"("})",
       {"subclusters[0].name: Length must be in the range of 1 to 63"}},
      {"only a measurement: the maximum is missing", "AutoscalingConfig", R"({"measurementDuration":"300s"})",
       {"max_hosts_count: Value must be in the range of 1 to 100"}},
      {"durations compare by whole seconds", "AutoscalingConfig",
       R"({"maxHostsCount":"100","measurementDuration":"600.999999999s","warmupDuration":"-5s",
           "stabilizationDuration":"1800s","cpuUtilizationTarget":"NaN","decommissionTimeout":"86400"})",
       {}},
      {"durations and targets out of range", "AutoscalingConfig",
       R"({"maxHostsCount":"101","measurementDuration":"59.999999999s","warmupDuration":"601s",
           "stabilizationDuration":"59s","cpuUtilizationTarget":100.01,"decommissionTimeout":"-1"})",
       {"max_hosts_count: Value must be in the range of 1 to 100",
        "measurement_duration: Value must be in the range of 60s to 600s",
        "warmup_duration: Value must be less than or equal to 600s",
        "stabilization_duration: Value must be in the range of 60s to 1800s",
        "cpu_utilization_target: Value must be in the range of 0 to 100",
        "decommission_timeout: Value must be in the range of 0 to 86400"}},
      {"a negative measurement and target", "AutoscalingConfig",
       R"({"maxHostsCount":"1","measurementDuration":"-60s","stabilizationDuration":"1801s",
           "cpuUtilizationTarget":-0.01})",
       {"measurement_duration: Value must be in the range of 60s to 600s",
        "stabilization_duration: Value must be in the range of 60s to 1800s",
        "cpu_utilization_target: Value must be in the range of 0 to 100"}},
      {"a mask naming only the name", "UpdateSubclusterRequest", R"({"name":"compute-2"})", {}, {"name"}},
      {"the update's subcluster and hosts", "UpdateSubclusterRequest", R"({"clusterId":"c1","name":"x"})",
       {"subcluster_id: Field is required", "name: " + name_rule, "hosts_count: Field is required",
        "hosts_count: Value must be greater than or equal to 1"}},
      {"metadata ids may be empty, not long", "DeleteSubclusterMetadata",
       R"({"subclusterId":")" + std::string(51, 's') + R"("})",
       {"subcluster_id: Length must be less than or equal to 50"}},
      // Presets.
      {"a preset id is required", "GetResourcePresetRequest", "{}", {"resource_preset_id: Field is required"}},
      {"a mask elsewhere skips it", "GetResourcePresetRequest", "{}", {}, {"other"}},
      {"100 two-byte letters are 100 characters", "ListResourcePresetsRequest",
       R"({"pageSize":"-1","pageToken":")" + cyrillic_50 + cyrillic_50 + R"("})", {}},
      {"a long next token of a preset list", "ListResourcePresetsResponse",
       R"({"resourcePresets":[{}],"nextPageToken":")" + std::string(101, 't') + R"("})",
       {"next_page_token: Length must be less than or equal to 100"}},
  };
  for (const auto& c : cases) {
    // An enumeration may be given as a number the schema does not declare, such as role 4 or -1.
    // Proto3 keeps such numbers when parsing, so these cases get as far as the rule that refuses
    // them.
    auto m = oru::testing::FromJson(kPackage + c.message, c.json);
    // A message that could not be built stops the whole table here, since the next line
    // dereferences it; a wrong list of violations only marks its own case and lets the others run.
    ASSERT_NE(m, nullptr) << c.what;
    // The lists are compared whole, so order and repeats count. The expected texts follow the
    // order in which the rules report them: for the labels case that means key by key, with the
    // violations of a key ahead of those of its value.
    EXPECT_EQ(Violated(*m, c.mask), c.want) << c.what;
  }
}

// A listed operation's packed endpoint is masked inside the list; the list
// keeps its operations in number and order, and an absent list is left alone.
TEST(DataprocSchemas, ListedOperationsAreMaskedOneByOne) {
  // The JSON reader resolves the packed type only once its file is registered.
  ASSERT_NE(reg::Prototype("zarvok.cloud.zedoradeduve.v1.Endpoint"), nullptr);
  // Three operations, of which only the middle one packs a message. The plain ones on either side
  // show that masking neither drops nor reorders entries, and the page token shows that fields
  // outside the operations stay as they were.
  auto list = oru::testing::FromJson(
      std::string(kPackage) + "ListClusterOperationsResponse",
      R"({"operations":[{"id":"op-1","done":true},
          {"id":"op-2","response":{"@type":"type.googleapis.com/zarvok.cloud.zedoradeduve.v1.Endpoint",
             "id":"e1","settings":{"postgresSource":{"user":"u1","password":{"raw":"secret-1"}}}}},
          {"id":"op-3"}],"nextPageToken":"3"})");
  ASSERT_NE(list, nullptr);
  // Changes the list in place and returns true for a message it was given. The nested password can
  // be reached only by unpacking the response, masking the endpoint and packing it again.
  ASSERT_TRUE(pkg::logutil::HideSensitive(list.get()));
  auto json = pkg::logutil::MarshalForLog(*list);
  ASSERT_TRUE(json.ok());
  // The whole text is compared, so an extra or missing change anywhere would show. The log form
  // writes field names in snake case, so postgresSource from the input appears as postgres_source.
  // The user name stays readable and only the raw password is replaced.
  EXPECT_EQ(*json,
            R"({"operations":[{"id":"op-1","done":true},{"id":"op-2","response":{"@type":"type.googleapis.com/)"
            R"(zarvok.cloud.zedoradeduve.v1.Endpoint","id":"e1","settings":{"postgres_source":{"user":"u1",)"
            R"("password":{"raw":"*** hidden ***"}}}}},{"id":"op-3"}],"next_page_token":"3"})");
  // With no message there is nothing to mask; the call returns false and does not dereference the
  // pointer.
  EXPECT_FALSE(pkg::logutil::HideSensitive(nullptr));
}

}  // namespace
