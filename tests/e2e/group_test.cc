// The organization-manager group and group-mapping subgroups end to end:
// the requests each command sends, what it prints and the errors it reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/cli_cases.h"
#include "tests/testcloud/access_bindings.h"
#include "tests/testcloud/organization_handlers.h"
#include "zarvok/cloud/organizationmanager/v1/group.pb.h"
#include "zarvok/cloud/organizationmanager/v1/group_service.pb.h"
#include "zarvok/cloud/organizationmanager/v1/saml/federation.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::TestCloud;
namespace om = zarvok::cloud::organizationmanager::v1;

// Service name under which AddGroup stores its messages. The cases below name the same service by
// its short form, as in "GroupService/List".
constexpr const char* kGroups = "zarvok.cloud.organizationmanager.v1.GroupService";
// Service name under which SetUp stores the two federations that the group-mapping cases name by
// id.
constexpr const char* kFederations = "zarvok.cloud.organizationmanager.v1.saml.FederationService";

// A cloud with groups in two organizations and a home whose profile names
// the first one.
class OrganizationGroupsTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture and calls this for each TEST_F, so a test that deletes or renames a
  // group leaves the next one untouched. Within one test the state lasts from case to case. The
  // cloud has to be started first, because both Install calls and each Put work on the running
  // instance.
  void SetUp() override {
    cloud_ = TestCloud::Start();
    org_ = tests::testcloud::OrganizationHandlers::Install(*cloud_);
    bindings_ = tests::testcloud::AccessBindings::Install(*cloud_);
    AddGroup("g1", "org1", "admins");
    AddGroup("g2", "org1", "devs");
    AddGroup("g3", "org2", "ops");
    // Both federations belong to org1, the organization in the profile. No group mapping is stored
    // for either, so a test that reads or updates a mapping has to create it first.
    for (auto [id, name] : {std::pair{"fed1", "corp"}, std::pair{"fed2", "partner"}}) {
      auto f = std::make_unique<om::saml::Federation>();
      f->set_id(id);
      f->set_organization_id("org1");
      f->set_name(name);
      cloud_->Put(kFederations, std::move(f));
    }
    const std::string config = home_ + "/.config/zarvok-cloud/config.yaml";
    // An ofstream does not create missing directories. Without this step the open would fail
    // without an exception, the write would be dropped and the cases that rely on the profile
    // would run without an organization.
    std::filesystem::create_directories(std::filesystem::path(config).parent_path());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any command can read it. The organization-id here is what commands without
    // --organization-id fall back to: `get admins` is expected to send a List for org1.
    std::ofstream(config) << "current: default\nprofiles:\n    default:\n        organization-id: org1\n";
  }

  // Puts the group straight into the cloud's store instead of sending a Create request, so no call
  // for it appears among the ones a case expects. The description stays unset, which is why the
  // expected text of a group ends after its name. The id must be one that the test does not use
  // for another group.
  void AddGroup(const std::string& id, const std::string& organization, const std::string& name) {
    auto g = std::make_unique<om::Group>();
    g->set_id(id);
    g->set_organization_id(organization);
    g->set_name(name);
    cloud_->Put(kGroups, std::move(g));
  }

  // Every case runs with the profile of this fixture.
  void Run(std::vector<CliCase> cases) {
    // The list was taken by value, so the caller's cases stay as they were. A home set in a case
    // is overwritten here.
    for (auto& c : cases) c.home = home_;
    // The whole list runs against the one cloud, so what an earlier case changes is what a later
    // case sees.
    RunCases(*cloud_, cases);
  }

  // Members are destroyed in reverse order of declaration, so the cloud, declared first, outlives
  // this fixture's handles on the handlers installed into it. Keep it above them.
  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<tests::testcloud::OrganizationHandlers> org_;
  std::shared_ptr<tests::testcloud::AccessBindings> bindings_;
  // Set when the fixture is constructed, which is before SetUp runs, so SetUp can already write
  // the profile below this directory.
  std::string home_ = MakeTempDir();
};

// Puts the subgroup's command path before the arguments of a case: Group({"get", "g1"}) gives
// organization-manager group get g1.
std::vector<std::string> Group(std::vector<std::string> args) {
  std::vector<std::string> out = {"organization-manager", "group"};
  out.insert(out.end(), args.begin(), args.end());
  return out;
}

// Does the same as Group for the path that is one level deeper, under federation.
std::vector<std::string> Mapping(std::vector<std::string> args) {
  std::vector<std::string> out = {"organization-manager", "federation", "group-mapping"};
  out.insert(out.end(), args.begin(), args.end());
  return out;
}

// Builds the JSON of the List request that a lookup by name is expected to send. ByName("org1",
// "admins") gives {"organization_id":"org1","page_size":"100","filter":"name = \"admins\""}. The
// page size is in quotes because protobuf's JSON form writes 64-bit integers as strings. Both
// arguments are inserted unescaped, so they must not contain quotes or backslashes.
std::string ByName(const std::string& organization, const std::string& name) {
  // In a raw string the backslash stands for itself, so the quotes around the name stay escaped
  // inside the JSON filter string.
  return R"({"organization_id":")" + organization + R"(","page_size":"100","filter":"name = \")" + name + R"(\""})";
}

// The cases here change nothing in the cloud, so their order is free. They tell three ways of
// naming a group apart. A positional word may be a name or an id, so it costs a List by name and a
// Get with the word as id. --name costs the List alone. --id needs no lookup, as the
// list-access-bindings case shows with its single call.
TEST_F(OrganizationGroupsTest, GroupReadCommands) {
  // In the first case "admins" is tried both ways: the List finds g1, the Get for an id "admins"
  // finds nothing, and the last Get fetches g1 for printing. With --name ops the middle Get is
  // missing.
  Run({
      {.name = "one name prints the single group, looked up in the profile's organization",
       .args = Group({"get", "admins"}),
       .out = "id: g1\norganization_id: org1\nname: admins\n\n",
       .calls = {{"GroupService/List", ByName("org1", "admins")},
                 {"GroupService/Get", R"({"group_id":"admins"})"},
                 {"GroupService/Get", R"({"group_id":"g1"})"}}},
      {.name = "two names print a table, one Get per group in order",
       .args = Group({"get", "g1", "g2"}),
       .out = "+----+--------+\n| ID |  NAME  |\n+----+--------+\n| g1 | admins |\n| g2 | devs   |\n"
              "+----+--------+\n\n",
       .check_calls = false},
      {.name = "--organization-id moves the lookup to that organization",
       .args = Group({"get", "--name", "ops", "--organization-id", "org2"}),
       .out = "id: g3\norganization_id: org2\nname: ops\n\n",
       .calls = {{"GroupService/List", ByName("org2", "ops")}, {"GroupService/Get", R"({"group_id":"g3"})"}}},
      {.name = "no group named fails before any call",
       .args = Group({"get"}),
       .exit_code = 1,
       .err_contains = "either --id, --name or positional arg are required"},
      {.name = "an unknown name is not found",
       .args = Group({"get", "nobody"}),
       .exit_code = 1,
       .err_contains = "group with id or name \"nobody\" not found",
       .check_calls = false},
      {.name = "list with --limit 0 lists every group of the organization",
       .args = Group({"list", "--limit", "0", "--organization-id", "org1"}),
       .out = "+----+--------+\n| ID |  NAME  |\n+----+--------+\n| g1 | admins |\n| g2 | devs   |\n"
              "+----+--------+\n\n",
       .calls = {{"GroupService/List", R"({"organization_id":"org1","page_size":"1000"})"}}},
      {.name = "list refuses a positional argument",
       .args = Group({"list", "x"}),
       .exit_code = 1,
       .err_contains = "unknown command \"x\" for \"oru organization-manager group list\""},
      {.name = "list-access-bindings of a group by id",
       .args = Group({"list-access-bindings", "--id", "g1"}),
       .out = "+---------+--------------+------------+\n| ROLE ID | SUBJECT TYPE | SUBJECT ID |\n"
              "+---------+--------------+------------+\n+---------+--------------+------------+\n\n",
       .calls = {{"GroupService/ListAccessBindings", R"({"resource_id":"g1","page_size":"1000"})"}}},
  });
}

// The cases form a chain and have to stay in this order. The rename of g2 to developers shows in
// the output of the next update, s1 has to be added before list-members can print it and removed
// after that, and the viewer binding of u1 has to exist when set-access-bindings runs.
TEST_F(OrganizationGroupsTest, GroupChanges) {
  // An empty string is a proto3 default and is left out of the JSON, so the update with
  // --description "" is recognised by its mask alone. Setting bindings replaces the whole set:
  // with viewer for u1 in place, asking for editor for u2 reports a REMOVE followed by an ADD, and
  // the last case then lists just the editor row.
  Run({
      {.name = "create sends --organization-id whatever the profile says",
       .args = Group({"create", "--name", "qa", "--description", "testers", "--organization-id", "org2"}),
       .out_contains = "name: qa\n",
       .calls = {{"GroupService/Create", R"({"organization_id":"org2","name":"qa","description":"testers"})"}}},
      {.name = "create takes the positional name in the profile's organization",
       .args = Group({"create", "qa2", "--async"}),
       .out_contains = "done: true",
       .calls = {{"GroupService/Create", R"({"organization_id":"org1","name":"qa2"})"}}},
      {.name = "update without a field flag fails before any call",
       .args = Group({"update", "--id", "g1"}),
       .exit_code = 1,
       .err_contains = "no fields to update"},
      {.name = "update --new-name sends the mask name only",
       .args = Group({"update", "--id", "g2", "--new-name", "developers"}),
       .out = "id: g2\norganization_id: org1\nname: developers\n\n",
       .calls = {{"GroupService/Update", R"({"group_id":"g2","update_mask":"name","name":"developers"})"}}},
      {.name = "an explicitly empty --description is sent with its mask",
       .args = Group({"update", "--id", "g2", "--description", ""}),
       .out_contains = "name: developers",
       .calls = {{"GroupService/Update", R"({"group_id":"g2","update_mask":"description"})"}}},
      {.name = "add-members sends one ADD delta",
       .args = Group({"add-members", "--id", "g1", "--subject-id", "s1"}),
       .out = "",
       .calls = {{"GroupService/UpdateMembers",
                  R"({"group_id":"g1","member_deltas":[{"action":"ADD","subject_id":"s1"}]})"}}},
      {.name = "list-members prints the subject type first",
       .args = Group({"list-members", "admins", "--limit", "5"}),
       .out = "+--------------+------------+\n| SUBJECT TYPE | SUBJECT ID |\n+--------------+------------+\n"
              "| userAccount  | s1         |\n+--------------+------------+\n\n",
       .check_calls = false},
      {.name = "remove-members sends one REMOVE delta",
       .args = Group({"remove-members", "--id", "g1", "--subject-id", "s1"}),
       .out = "",
       .calls = {{"GroupService/UpdateMembers",
                  R"({"group_id":"g1","member_deltas":[{"action":"REMOVE","subject_id":"s1"}]})"}}},
      {.name = "add-access-binding sends the one delta",
       .args = Group({"add-access-binding", "--id", "g1", "--role", "viewer", "--subject", "userAccount:u1"}),
       .out = "effective_deltas:\n  - action: ADD\n    access_binding:\n      role_id: viewer\n"
              "      subject:\n        id: u1\n        type: userAccount\n\n",
       .calls = {{"GroupService/UpdateAccessBindings",
                  R"({"resource_id":"g1","access_binding_deltas":[{"action":"ADD","access_binding":{"role_id":"viewer","subject":{"id":"u1","type":"userAccount"}}}]})"}}},
      {.name = "set-access-bindings in a run that cannot ask only warns",
       .args = Group({"set-access-bindings", "--id", "g1", "--access-binding", "role=editor,user-account-id=u2"}),
       .out = "effective_deltas:\n  - action: REMOVE\n    access_binding:\n"
              "      role_id: viewer\n      subject:\n        id: u1\n"
              "        type: userAccount\n  - action: ADD\n    access_binding:\n"
              "      role_id: editor\n      subject:\n        id: u2\n"
              "        type: userAccount\n\n",
       .err_contains = "WARN: All current access-bindings will be deleted.",
       .calls = {{"GroupService/SetAccessBindings",
                  R"({"resource_id":"g1","access_bindings":[{"role_id":"editor","subject":{"id":"u2","type":"userAccount"}}]})"}}},
      {.name = "the set bindings replaced the added one",
       .args = Group({"list-access-bindings", "admins"}),
       .out = "+---------+--------------+------------+\n| ROLE ID | SUBJECT TYPE | SUBJECT ID |\n"
              "+---------+--------------+------------+\n| editor  | userAccount  | u2         |\n"
              "+---------+--------------+------------+\n\n",
       .check_calls = false},
  });
}

// Each case removes groups that later ones can no longer use: g3 goes first, then g1 and g2, and
// the third case depends on g1 being gone.
TEST_F(OrganizationGroupsTest, GroupDelete) {
  // In the case with two groups, both words are resolved before the first Delete is sent, so an
  // expected Delete carries an id while the progress line repeats the word typed: 'admins' is
  // deleted as g1. For "g2" it is the Get by id that matches, since no group has that name.
  Run({
      {.name = "one group by flag: no progress line, nothing printed",
       .args = Group({"delete", "--id", "g3"}),
       .out = "",
       .calls = {{"GroupService/Delete", R"({"group_id":"g3"})"}}},
      {.name = "two groups with --async: a line before each, a list of two operations",
       .args = Group({"delete", "admins", "g2", "--async", "--format", "json"}),
       .out_contains = "[\n  {\n    \"id\": \"op-",
       .err_contains = "'admins' is deleting\n'g2' is deleting\n",
       .calls = {{"GroupService/List", ByName("org1", "admins")},
                 {"GroupService/List", ByName("org1", "g2")},
                 {"GroupService/Get", R"({"group_id":"admins"})"},
                 {"GroupService/Get", R"({"group_id":"g2"})"},
                 {"GroupService/Delete", R"({"group_id":"g1"})"},
                 {"GroupService/Delete", R"({"group_id":"g2"})"}}},
      {.name = "the deleted groups are gone",
       .args = Group({"get", "g1"}),
       .exit_code = 1,
       .check_calls = false},
  });
  // One group with --async gives its operation, not a list of one.
  cloud_->ClearCalls();
  // The cases above have deleted all three groups of SetUp, so the single delete needs a new one.
  AddGroup("g4", "org1", "qa");
  // This call goes past Run, so the endpoint, the client environment and the home have to be
  // passed by hand.
  auto r = RunOru({"--endpoint", cloud_->address(), "organization-manager", "group", "delete", "--id", "g4", "--async",
                   "--format", "json"},
                  {.env = cloud_->ClientEnvironment(), .home = home_});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // rfind with position 0 can match only at the start, so this is a prefix test: it gives 0 for
  // output that opens with the object and npos for a list, which would open with "[". The rest of
  // the operation id is left open.
  EXPECT_EQ(r.out.rfind("{\n  \"id\": \"op-", 0), 0u) << r.out;
}

// The handler answers with the same operation whatever group is asked for, so the output alone
// would not show that the right group was used. That is proved by the expected calls, where "devs"
// has become g2.
TEST_F(OrganizationGroupsTest, GroupListOperations) {
  // The key is the full method path with its leading slash, unlike the short form in the expected
  // calls. It has to be set before Run sends the first command.
  cloud_->SetHandler("/zarvok.cloud.organizationmanager.v1.GroupService/ListOperations",
                     [](const tests::testcloud::RecordedCall&, tests::testcloud::Reply& reply) {
                       om::ListGroupOperationsResponse page;
                       auto* op = page.add_operations();
                       op->set_id("op1");
                       op->set_description("Create group");
                       op->set_done(true);
                       // The page is handed over as wire bytes, so the message that Add returns
                       // does not have to be of the same C++ class as page.
                       reply.Add()->ParseFromString(page.SerializeAsString());
                       return grpc::Status::OK;
                     });
  // The resolved id goes straight into ListOperations, without the second Get that `get admins`
  // makes. --limit 7 arrives as the page size.
  Run({
      {.name = "the operations of a group named by its name",
       .args = Group({"list-operations", "devs", "--limit", "7"}),
       .out_contains = "| op1 |",
       .calls = {{"GroupService/List", ByName("org1", "devs")},
                 {"GroupService/Get", R"({"group_id":"devs"})"},
                 {"GroupService/ListOperations", R"({"group_id":"g2","page_size":"7"})"}}},
      {.name = "a second group is a usage error",
       .args = Group({"list-operations", "g1", "g2"}),
       .exit_code = 1,
       .err_contains = "accepts at most 1 arg(s), received 2"},
  });
}

// One mapping, that of fed1, is taken through its life: created, switched on and off, read, given
// an item, stripped of it and deleted. Each step needs the ones before it, so a new case has to be
// placed where the mapping is in the state it expects.
TEST_F(OrganizationGroupsTest, GroupMappingCommands) {
  // False is the proto3 default for enabled, so it appears neither in the JSON request nor in the
  // printed text. After --enabled=false the mask is what tells the request from an empty one, and
  // the output is back to the federation id alone. The get with two arguments names fed1 twice
  // because fed2 has no mapping in this test; a repeated argument still counts as two results,
  // which is what brings up the list error.
  Run({
      {.name = "create sends only the federation; the mapping starts disabled",
       .args = Mapping({"create", "--id", "fed1"}),
       .out = "federation_id: fed1\n\n",
       .calls = {{"GroupMappingService/Create", R"({"federation_id":"fed1"})"}}},
      {.name = "update without --enabled fails before any call",
       .args = Mapping({"update", "--id", "fed1"}),
       .exit_code = 1,
       .err_contains = "no fields to update"},
      {.name = "the bare --enabled switches the mapping on",
       .args = Mapping({"update", "--id", "fed1", "--enabled"}),
       .out = "federation_id: fed1\nenabled: true\n\n",
       .calls = {{"GroupMappingService/Update", R"({"federation_id":"fed1","update_mask":"enabled","enabled":true})"}}},
      {.name = "--enabled=false sends the mask and false",
       .args = Mapping({"update", "--id", "fed1", "--enabled=false"}),
       .out = "federation_id: fed1\n\n",
       .calls = {{"GroupMappingService/Update", R"({"federation_id":"fed1","update_mask":"enabled"})"}}},
      {.name = "get of one federation prints the service's response",
       .args = Mapping({"get", "--id", "fed1"}),
       .out = "group_mapping:\n  federation_id: fed1\n\n",
       .calls = {{"GroupMappingService/Get", R"({"federation_id":"fed1"})"}}},
      {.name = "get of two federations: the text format has no encoder for a list of responses",
       .args = Mapping({"get", "fed1", "fed1"}),
       .exit_code = 1,
       .out = "",
       .err_contains = "ERROR: result encode failed: there is no text encoder for type list of "
                       "zarvok.cloud.organizationmanager.v1.GetGroupMappingResponse",
       .check_calls = false},
      {.name = "add-mapping-items sends one ADD delta with both ids",
       .args = Mapping({"add-mapping-items", "--id", "fed1", "--external-group-id", "e1", "--internal-group-id", "g1"}),
       .out_contains = "group_mapping_item_deltas",
       .calls =
           {{"GroupMappingService/UpdateItems",
             R"({"federation_id":"fed1","group_mapping_item_deltas":[{"item":{"external_group_id":"e1","internal_group_id":"g1"},"action":"ADD"}]})"}}},
      {.name = "list-mapping-items shows the internal id first",
       .args = Mapping({"list-mapping-items", "--id", "fed1"}),
       .out = "+-------------------+-------------------+\n"
              "| INTERNAL GROUP ID | EXTERNAL GROUP ID |\n"
              "+-------------------+-------------------+\n"
              "| g1                | e1                |\n"
              "+-------------------+-------------------+\n\n",
       .calls = {{"GroupMappingService/ListItems", R"({"federation_id":"fed1","page_size":"1000"})"}}},
      {.name = "remove-mapping-items sends the same item with REMOVE",
       .args =
           Mapping({"remove-mapping-items", "--id", "fed1", "--external-group-id", "e1", "--internal-group-id", "g1"}),
       .out_contains = "group_mapping_item_deltas",
       .calls =
           {{"GroupMappingService/UpdateItems",
             R"({"federation_id":"fed1","group_mapping_item_deltas":[{"item":{"external_group_id":"e1","internal_group_id":"g1"},"action":"REMOVE"}]})"}}},
      {.name = "delete refuses a second federation instead of ignoring it, and deletes nothing",
       .args = Mapping({"delete", "fed1", "fed2"}),
       .exit_code = 1,
       .err_contains = "accepts at most 1 arg(s), received 2\n\nUsage: oru organization-manager federation "
                       "group-mapping delete <FEDERATION-NAME>|<FEDERATION-ID> "
                       "[Global Flags...]"},
      {.name = "delete of the one federation named",
       .args = Mapping({"delete", "--id", "fed1"}),
       .out = "",
       .calls = {{"GroupMappingService/Delete", R"({"federation_id":"fed1"})"}}},
      {.name = "a federation name that no federation has",
       .args = Mapping({"create", "nowhere"}),
       .exit_code = 1,
       .err_contains = "federation with id or name \"nowhere\" not found",
       .check_calls = false},
  });
}

// Counterpart of the text-format error in GroupMappingCommands: the same kind of list can be
// printed as JSON. The fixture is new, so both mappings have to be created here first.
TEST_F(OrganizationGroupsTest, GroupMappingGetOfTwoFederations) {
  // fed2 is asked for before fed1, so a result sorted by id would fail the comparison.
  Run({
      {.name = "create both mappings",
       .args = Mapping({"create", "--id", "fed2"}),
       .out = "federation_id: fed2\n\n",
       .check_calls = false},
      {.name = "create again",
       .args = Mapping({"create", "--id", "fed1"}),
       .out = "federation_id: fed1\n\n",
       .check_calls = false},
      {.name = "two federations give a list of two responses, in argument order",
       .args = Mapping({"get", "fed2", "fed1", "--format", "json"}),
       .out = "[\n  {\n    \"group_mapping\": {\n      \"federation_id\": \"fed2\"\n    }\n  },\n"
              "  {\n    \"group_mapping\": {\n      \"federation_id\": \"fed1\"\n    }\n  }\n]\n\n",
       .check_calls = false},
  });
}

// The help of each subgroup, as the tree prints it.
TEST_F(OrganizationGroupsTest, SubgroupHelp) {
  // Each entry is a command path without the program name. The home is passed here because this
  // call does not go through Run.
  ExpectHelp({{{"organization-manager", "group"}}, {{"organization-manager", "federation", "group-mapping"}}},
             {.home = home_});
}

}  // namespace
}  // namespace oru::testing
