// The audit-trails group end to end: trails built from the destination and
// filter flags or read from a request file, their updates by mask, and the
// commands that name one trail or several.
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "tests/support/run_oru.h"
#include "zarvok/cloud/audittrails/v1/trail.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::TestCloud;
namespace at = ::zarvok::cloud::audittrails::v1;

// Runs audit-trails command lines against a TestCloud and compares the exit code, the output and
// the requests the service received. The fixture stores two trails, helper functions wrap a test's
// own words with the command group and a folder flag, and the finished cases go to RunCases. Cases
// in one list share one cloud, so a rename or a delete stays in force for the cases after it.
constexpr const char* kTrails = "zarvok.cloud.audittrails.v1.TrailService";

class AuditTrailsTest : public ::testing::Test {
 protected:
  // Runs anew for each TEST_F, so a trail renamed or deleted by one test is back for the next. The
  // table in ReadAndDelete is laid out from both trails, so a changed name, status or service here
  // shifts its columns or rows.
  void SetUp() override {
    cloud_ = TestCloud::Start();
    auto t = std::make_unique<at::Trail>();
    t->set_id("trail-1");
    t->set_folder_id("folder-1");
    t->set_name("audit");
    t->set_status(at::Trail::ACTIVE);
    // Two services make the FILTERS cell of this trail two lines high, compute above storage as
    // added here.
    for (const char* service : {"compute", "storage"}) t->mutable_filter()->mutable_event_filter()->add_filters()->set_service(service);
    cloud_->Put(kTrails, std::move(t));
    // This trail has no status, and that sets the STATUS column to 18 characters, which is why
    // ACTIVE is padded so far in the expected row.
    auto t2 = std::make_unique<at::Trail>();
    t2->set_id("trail-2");
    t2->set_folder_id("folder-1");
    t2->set_name("second");
    cloud_->Put(kTrails, std::move(t2));
  }

  std::unique_ptr<TestCloud> cloud_;
};

// Trail({"get", "trail-1"}) gives audit-trails trail get trail-1 --folder-id folder-1. The folder
// flag is present even in runs with --file, and the ones that succeed show that the two do not
// clash.
std::vector<std::string> Trail(std::vector<std::string> args) {
  std::vector<std::string> out = {"audit-trails", "trail"};
  out.insert(out.end(), args.begin(), args.end());
  out.insert(out.end(), {"--folder-id", "folder-1"});
  return out;
}

// A create that passes the destination rules, with the filter flags given.
std::vector<std::string> CreateWithLogGroup(std::vector<std::string> filter) {
  // The log group alone satisfies the destination rule, so the outcome depends only on the filter
  // flags passed in.
  std::vector<std::string> args = {"create", "t", "--destination-log-group-id", "group-1"};
  args.insert(args.end(), filter.begin(), filter.end());
  return Trail(args);
}

// One flag of a group is enough to select it. A bucket prefix alone therefore gets past this
// message and fails on the missing bucket, and a database alone fails on its missing stream.
constexpr const char* kDestinations =
    "exactly one of the following conditions must be met: any of '--destination-bucket' and "
    "'--destination-bucket-object-prefix' should be set, '--destination-log-group-id' should be set, any of "
    "'--destination-zvds-database-id' and '--destination-zvds-stream' should be set";
// Paired flags select a filter only when both are present: --filter-from-cloud-id without
// --filter-some-folder-ids counts as no filter and gives this message, not one about the missing
// partner.
constexpr const char* kFilters =
    "exactly one of the following conditions must be met: '--filter-all-folder-id' should be set, "
    "'--filter-all-cloud-id' should be set, '--filter-all-organisation-id' should be set, all of "
    "'--filter-from-cloud-id' and '--filter-some-folder-ids' should be set, all of '--filter-from-organisation-id' "
    "and '--filter-some-cloud-ids' should be set";

// The destination is checked first: create t has neither a destination nor a filter and gets the
// destination message. The filter cases all name a log group, or they would never reach the filter
// rule.
TEST_F(AuditTrailsTest, CreateRefusesBadFlagGroupsBeforeAnyCall) {
  // Expects no calls, so a check that ran only after a request had gone out would fail the case.
  auto refused = [](std::string name, std::vector<std::string> args, std::string err) {
    return CliCase{.name = std::move(name), .args = Trail(args), .exit_code = 1, .err_contains = std::move(err),
                   .calls = {}};
  };
  // The --file case names /nonexistent yet expects the complaint about combined flags, so the
  // flags are compared before the file is opened.
  RunCases(*cloud_, {
      refused("no destination", {"create", "t", "--filter-all-cloud-id", "c"}, kDestinations),
      refused("a bucket and a log group",
              {"create", "t", "--destination-bucket", "b", "--destination-log-group-id", "g"}, kDestinations),
      refused("a bucket prefix alone", {"create", "t", "--destination-bucket-object-prefix", "p"},
              "flag 'destination-bucket' should be set"),
      refused("a database without its stream", {"create", "t", "--destination-zvds-database-id", "db"},
              "all of '--destination-zvds-database-id' and '--destination-zvds-stream' should be set, but only "
              "'destination-zvds-database-id' is set"),
      refused("no filter", {"create", "t", "--destination-log-group-id", "g"}, kFilters),
      refused("a cloud without its folders", {"create", "t", "--destination-log-group-id", "g",
                                              "--filter-from-cloud-id", "c"}, kFilters),
      refused("two whole scopes", {"create", "t", "--destination-log-group-id", "g", "--filter-all-folder-id",
                                   "f", "--filter-all-cloud-id", "c"}, kFilters),
      refused("the destination is checked before the filter", {"create", "t"}, kDestinations),
      refused("--file with another flag of the command", {"create", "--file", "/nonexistent", "--async"},
              "--file flag cannot be used in combination with other flags"),
  });
}

// A whole scope becomes an any_filter at the root. Part of a scope becomes a some_filter that
// holds the parent and one any_filter for each listed id, so org-1 with cloud-b,cloud-a gives two
// children of type cloud, and a cloud's children are folders.
TEST_F(AuditTrailsTest, CreateBuildsDestinationAndPathFilter) {
  // Ids keep the order of the command line, whether given as one comma list or by repeating the
  // flag. Each request is one JSON text cut into adjacent raw strings that the compiler joins, so
  // the commas at the cuts belong to it.
  RunCases(*cloud_, {
      {.name = "a log group and a whole cloud; the event filter empty, no labels",
       .args = CreateWithLogGroup({"--filter-all-cloud-id", "cloud-1", "--format", "json"}),
       .out_contains = "\"name\": \"t\"",
       .calls = {{"TrailService/Create",
                  R"({"folder_id":"folder-1","name":"t","destination":{"cloud_logging":{"log_group_id":"group-1"}},)"
                  R"("filter":{"path_filter":{"root":{"any_filter":{"resource":{"id":"cloud-1",)"
                  R"("type":"resource-manager.cloud"}}}},"event_filter":{}}})"}}},
      {.name = "a bucket and some clouds of an organisation, in the order given",
       .args = Trail({"create", "--name", "t2", "--destination-bucket", "bucket-1", "--filter-from-organisation-id",
                      "org-1", "--filter-some-cloud-ids", "cloud-b,cloud-a", "--labels", "k=v",
                      "--service-account-id", "sa-1", "--async"}),
       .out_contains = "done: true",
       .calls = {{"TrailService/Create",
                  R"({"folder_id":"folder-1","name":"t2","labels":{"k":"v"},)"
                  R"("destination":{"object_storage":{"bucket_id":"bucket-1"}},"service_account_id":"sa-1",)"
                  R"("filter":{"path_filter":{"root":{"some_filter":{"resource":{"id":"org-1",)"
                  R"("type":"organization-manager.organization"},"filters":[)"
                  R"({"any_filter":{"resource":{"id":"cloud-b","type":"resource-manager.cloud"}}},)"
                  R"({"any_filter":{"resource":{"id":"cloud-a","type":"resource-manager.cloud"}}}]}}},)"
                  R"("event_filter":{}}})"}}},
      {.name = "a data stream and some folders of a cloud",
       .args = Trail({"create", "t3", "--destination-zvds-database-id", "db-1", "--destination-zvds-stream", "s",
                      "--filter-from-cloud-id", "cloud-1", "--filter-some-folder-ids", "f-a",
                      "--filter-some-folder-ids", "f-b", "--async"}),
       .out_contains = "done: true",
       .calls = {{"TrailService/Create",
                  R"({"folder_id":"folder-1","name":"t3","destination":{"data_stream":{"database_id":"db-1",)"
                  R"("stream_name":"s"}},"filter":{"path_filter":{"root":{"some_filter":{"resource":{"id":"cloud-1",)"
                  R"("type":"resource-manager.cloud"},"filters":[)"
                  R"({"any_filter":{"resource":{"id":"f-a","type":"resource-manager.folder"}}},)"
                  R"({"any_filter":{"resource":{"id":"f-b","type":"resource-manager.folder"}}}]}}},)"
                  R"("event_filter":{}}})"}}},
  });
}

// The file is the whole request: folder-2 from the YAML is sent, not the folder-1 that Trail adds
// as a flag.
TEST_F(AuditTrailsTest, RequestFile) {
  const std::string dir = MakeTempDir();
  const std::string yaml = dir + "/trail.yaml";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before a command reads it. Keys are in camelCase here and in snake_case in the JSON file; both
  // are accepted.
  std::ofstream(yaml) << "folderId: folder-2\nname: from-file\ndestination:\n  cloudLogging:\n    logGroupId: g\n";
  const std::string json = dir + "/update.json";
  std::ofstream(json) << R"({"trail_id": "trail-2", "update_mask": "description", "description": "d"})";
  const std::string comma = dir + "/comma.yaml";
  // The braces and their content take up 25 characters, so the stray comma stands at column 26,
  // the one named in the expected error.
  std::ofstream(comma) << "{name: t1, folder_id: f1},\n";
  RunCases(*cloud_, {
      {.name = "create sends the file's request; the global --folder-id is not counted",
       .args = Trail({"create", "--file", yaml, "--async"}),
       .exit_code = 1,
       .err_contains = "--file flag cannot be used in combination with other flags",
       .calls = {}},
      {.name = "create from YAML",
       .args = Trail({"create", "--file", yaml}),
       .out_contains = "name: from-file",
       .calls = {{"TrailService/Create",
                  R"({"folder_id":"folder-2","name":"from-file","destination":{"cloud_logging":{"log_group_id":"g"}}})"}}},
      {.name = "update from JSON resolves nothing; a positional argument is ignored",
       .args = Trail({"update", "ignored", "--file", json}),
       .out_contains = "description: d",
       .calls = {{"TrailService/Update", R"({"trail_id":"trail-2","update_mask":"description","description":"d"})"}}},
      {.name = "update with --file and --id",
       .args = Trail({"update", "--id", "trail-2", "--file", json}),
       .exit_code = 1,
       .err_contains = "--file flag cannot be used in combination with other flags",
       .calls = {}},
      {.name = "a comma after the request, in a bounded run",
       .args = Trail({"create", "--file", comma}),
       .exit_code = 1,
       .err_contains = "ERROR: invalid YAML at line 1, column 26: text after the end of the document, where only '---' "
                       "may start another\n",
       .calls = {},
       .cpu_seconds = 10},
      {.name = "an unreadable file",
       .args = Trail({"create", "--file", dir + "/missing.yaml"}),
       .exit_code = 1,
       .err_contains = "request file '" + dir + "/missing.yaml' read failed",
       .calls = {}},
  });
}

// The trail is resolved before the fields are counted: audit goes through List and Get and only
// then fails for want of a field, while --id goes straight to Update. A body may hold more than
// its mask: the description is sent with an empty event filter that the mask does not name.
TEST_F(AuditTrailsTest, UpdateSendsOnlyWhatTheMaskNames) {
  // The case that renames audit has to stay after the one that looks the trail up by that name
  // without changing it. The last case uses --id, so the new name does not affect it.
  RunCases(*cloud_, {
      {.name = "no field: the trail is resolved first",
       .args = Trail({"update", "trail-9"}),
       .exit_code = 1,
       .err_contains = "trail with id or name \"trail-9\" not found",
       .check_calls = false},
      {.name = "no field of a known trail",
       .args = Trail({"update", "audit"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {{"TrailService/List", ""}, {"TrailService/Get", ""}}},
      {.name = "only a description: no destination, a filter without a path filter, no group error",
       .args = Trail({"update", "--id", "trail-1", "--description", "new"}),
       .out_contains = "description: new",
       .calls = {{"TrailService/Update", R"({"trail_id":"trail-1","update_mask":"description",)"
                                         R"("description":"new","filter":{"event_filter":{}}})"}}},
      {.name = "destination and path filter, the mask sorted; by name",
       .args = Trail({"update", "audit", "--filter-all-cloud-id", "c", "--destination-log-group-id", "g",
                      "--new-name", "renamed"}),
       .out_contains = "name: renamed",
       .check_calls = false},
      {.name = "a destination flag of a broken group is reported once its path is in the mask",
       .args = Trail({"update", "--id", "trail-1", "--destination-bucket-object-prefix", "p"}),
       .exit_code = 1,
       .err_contains = "flag 'destination-bucket' should be set",
       .check_calls = false},
  });
}

// The filter flag comes first on the command line but destination comes first in the mask, which
// is sorted. The mask names filter.pathFilter, in the camelCase of protobuf's JSON field masks, so
// the empty event_filter in the body lies outside it.
TEST_F(AuditTrailsTest, UpdateMaskOfDestinationAndFilter) {
  RunCases(*cloud_, {
      {.name = "both groups",
       .args = Trail({"update", "--id", "trail-1", "--filter-all-cloud-id", "c", "--destination-log-group-id", "g"}),
       .out_contains = "id: trail-1",
       .calls = {{"TrailService/Update",
                  R"({"trail_id":"trail-1","update_mask":"destination,filter.pathFilter",)"
                  R"("destination":{"cloud_logging":{"log_group_id":"g"}},"filter":{"path_filter":{"root":)"
                  R"({"any_filter":{"resource":{"id":"c","type":"resource-manager.cloud"}}}},"event_filter":{}}})"}}},
  });
}

// The deletion has to stay after the reads and before the final list, which expects an empty
// folder and still prints the table's header.
TEST_F(AuditTrailsTest, ReadAndDelete) {
  // A limit of 1 becomes the page size and ends the listing after one List call, though the folder
  // holds two trails. Sizes are quoted because protobuf's JSON form writes 64-bit integers as
  // strings.
  RunCases(*cloud_, {
      {.name = "two trails print the table, one service per line in FILTERS",
       .args = Trail({"get", "trail-1", "trail-2"}),
       .out_contains = "| trail-1 | audit  | ACTIVE             | compute |\n"
                       "|         |        |                    | storage |\n",
       .check_calls = false},
      {.name = "list pages through the folder",
       .args = Trail({"list", "--limit", "1"}),
       .out_contains = "trail-1",
       .calls = {{"TrailService/List", R"({"folder_id":"folder-1","page_size":"1"})"}}},
      {.name = "list-operations of a trail by name",
       .args = Trail({"list-operations", "audit"}),
       .out_contains = "| ID | CREATED AT |",
       .check_calls = false},
      {.name = "list-access-bindings asks for one page",
       .args = Trail({"list-access-bindings", "--id", "trail-1", "--limit", "7"}),
       .out_contains = "| ROLE ID |",
       .calls = {{"TrailService/ListAccessBindings", R"({"resource_id":"trail-1","page_size":"7"})"}}},
      {.name = "delete of two: a line for each on standard error, nothing printed",
       .args = Trail({"delete", "trail-1", "second"}),
       .out = "",
       .err_contains = "'trail-1' is deleting\n'second' is deleting\n",
       .check_calls = false},
      {.name = "the trails are gone",
       .args = Trail({"list"}),
       .out = "+----+------+--------+---------+\n| ID | NAME | STATUS | FILTERS |\n+----+------+--------+---------+\n"
              "+----+------+--------+---------+\n\n",
       .check_calls = false},
  });
}

TEST_F(AuditTrailsTest, DeleteAsyncCollectsOperations) {
  auto r = RunCase(*cloud_, {.args = Trail({"delete", "trail-1", "trail-2", "--async", "--format", "json"})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // With position 0, rfind can match only at the start, so 0 means that the output opens as a JSON
  // array.
  EXPECT_EQ(r.out.rfind("[", 0), 0u) << r.out;
  // At least two, not exactly two: each operation opens one brace, and objects nested in it add
  // more.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '{') >= 2, true) << r.out;
  // No trail-9 is stored, so this delete fails, and the notice of a deletion must not have been
  // printed for it.
  auto one = RunCase(*cloud_, {.args = Trail({"delete", "--id", "trail-9"})});
  EXPECT_EQ(one.exit_code, 1);
  EXPECT_EQ(one.err.find("is deleting"), std::string::npos) << one.err;
}

}  // namespace
}  // namespace oru::testing
