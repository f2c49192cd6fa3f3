// The organization-manager group's organizations and their members end to
// end: the organization and user subgroups against the test cloud, with the
// requests each command sends.
#include <algorithm>

#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "tests/testcloud/access_bindings.h"
#include "tests/testcloud/iam_tokens.h"
#include "tests/testcloud/organization_handlers.h"
#include "zarvok/cloud/organizationmanager/v1/organization.pb.h"
#include "zarvok/cloud/organizationmanager/v1/user_service.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::RecordedCall;
using tests::testcloud::Reply;
using tests::testcloud::TestCloud;
using zarvok::cloud::organizationmanager::v1::Organization;
namespace om = zarvok::cloud::organizationmanager::v1;

// The full service name under which AddOrganization stores its objects in the cloud.
constexpr const char* kOrganizations = "zarvok.cloud.organizationmanager.v1.OrganizationService";

// SetUp fills a new cloud for each test with four organizations and two members of "o1". Within
// one test the cases share that cloud, so a change made by one case is seen by those after it, and
// their order matters. Nothing carries over into the next test.
class OrganizationCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    tests::testcloud::AccessBindings::Install(*cloud_);
    // The returned object is kept because the tests add members and read them back without going
    // through the command line.
    members_ = tests::testcloud::OrganizationHandlers::Install(*cloud_);
    AddOrganization("o1", "main", "Main Org");
    AddOrganization("o2", "other", "Other Org");
    // Two organizations that share a name.
    AddOrganization("o3", "twin", "");
    AddOrganization("o4", "twin", "");
    members_->AddMember("o1", "user1");
    members_->AddMember("o1", "user2");
    // An IAM token that the cloud knows to belong to user1.
    user1_token_ = cloud_->Tokens().IssueFor("user1");
  }

  // Stores an organization directly, with no create command and no recorded operation. An empty
  // title is the same as an unset one: it is left out of a printed message and blank in a table.
  void AddOrganization(const std::string& id, const std::string& name, const std::string& title) {
    auto o = std::make_unique<Organization>();
    o->set_id(id);
    o->set_name(name);
    o->set_title(title);
    // The cloud takes ownership of the object, so it can't be used after this line.
    cloud_->Put(kOrganizations, std::move(o));
  }

  // Environment for a run as user1 with no forced terminal, in which commands warn and don't ask.
  std::map<std::string, std::string> AsUser1() const { return {{"ORU_IAM_TOKEN", user1_token_}}; }
  // The same user, but the program is made to act as if it had a terminal. This is what brings up
  // the questions, while the answers come from the case's input text.
  std::map<std::string, std::string> AsUser1Interactive() const {
    return {{"ORU_IAM_TOKEN", user1_token_}, {"ORU_TEST_FORCE_INTERACTIVE", "1"}};
  }

  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<tests::testcloud::OrganizationHandlers> members_;
  std::string user1_token_;
};

// Puts the group and subgroup words in front, so a case lists only what follows them.
std::vector<std::string> Org(std::vector<std::string> args) {
  std::vector<std::string> out = {"organization-manager", "organization"};
  out.insert(out.end(), args.begin(), args.end());
  return out;
}

std::vector<std::string> User(std::vector<std::string> args) {
  std::vector<std::string> out = {"organization-manager", "user"};
  out.insert(out.end(), args.begin(), args.end());
  return out;
}

// The cases build on each other. The update that empties the title of "o1" must run before the
// listing of its operations, which expects "op-1" and an organization without a title. The later
// update of "o2" creates an operation too, but it must not show up in the list for "o1".
TEST_F(OrganizationCommandsTest, ReadAndUpdate) {
  // A positional argument may be a name or an id, so it costs a List by name and a Get by id, and
  // the organizations found are then fetched in argument order. Two arguments thus give 2 x 2 + 2
  // = 6 calls. With "--id" the lookup is skipped and with "--name" only the List is sent. An empty
  // list of calls means that nothing may be sent, whereas `check_calls = false` leaves the calls
  // unchecked. For list, limit 0 asks for pages of 1000 and a negative limit sends nothing.
  RunCases(*cloud_, {
      {.name = "a name and an id give a list in argument order",
       .args = Org({"get", "other", "o1"}),
       .out = "+----+-------+-----------+\n"
              "| ID | NAME  |   TITLE   |\n"
              "+----+-------+-----------+\n"
              "| o2 | other | Other Org |\n"
              "| o1 | main  | Main Org  |\n"
              "+----+-------+-----------+\n\n",
       .calls = {{"OrganizationService/List", R"({"page_size":"100","filter":"name = \"other\""})"},
                 {"OrganizationService/Get", R"({"organization_id":"other"})"},
                 {"OrganizationService/List", R"({"page_size":"100","filter":"name = \"o1\""})"},
                 {"OrganizationService/Get", R"({"organization_id":"o1"})"},
                 {"OrganizationService/Get", R"({"organization_id":"o2"})"},
                 {"OrganizationService/Get", R"({"organization_id":"o1"})"}}},
      {.name = "one organization prints as a message",
       .args = Org({"get", "--id", "o1"}),
       .out = "id: o1\nname: main\ntitle: Main Org\n\n",
       .calls = {{"OrganizationService/Get", R"({"organization_id":"o1"})"}}},
      {.name = "a missing organization among several prints none",
       .args = Org({"get", "o1", "nope"}),
       .exit_code = 1,
       .err_contains = "organization with id or name \"nope\" not found",
       .check_calls = false},
      {.name = "a name shared by two organizations",
       .args = Org({"get", "--name", "twin"}),
       .exit_code = 1,
       .err_contains = "multiple organization items with name \"twin\" found",
       .calls = {{"OrganizationService/List", R"({"page_size":"100","filter":"name = \"twin\""})"}}},
      {.name = "the alias of the subgroup; limit 0 lists every organization",
       .args = {"organization-manager", "organizations", "list", "--limit", "0"},
       .out_contains = "| o4 | twin  |           |\n",
       .calls = {{"OrganizationService/List", R"({"page_size":"1000"})"}}},
      {.name = "a negative limit lists none",
       .args = Org({"list", "--limit", "-1", "--format", "json"}),
       .out = "[]\n\n",
       .calls = {}},
      {.name = "list takes no positional argument",
       .args = Org({"list", "o1"}),
       .exit_code = 1,
       .err_contains = "unknown command \"o1\" for \"oru organization-manager organization list\"",
       .calls = {}},
      {.name = "an empty title is sent under the mask",
       .args = Org({"update", "--id", "o1", "--title", ""}),
       .out = "id: o1\nname: main\n\n",
       .calls = {{"OrganizationService/Update", R"({"organization_id":"o1","update_mask":"title"})"}}},
      {.name = "every field flag goes into the sorted mask",
       .args = Org({"update", "--id", "o2", "--new-name", "renamed", "--description", "d", "--title", "T",
                    "--async", "--format", "json"}),
       .out_contains = "\"done\": true",
       .calls = {{"OrganizationService/Update",
                  R"({"organization_id":"o2","update_mask":"description,name,title","name":"renamed",)"
                  R"("description":"d","title":"T"})"}}},
      {.name = "no field flag: nothing is resolved",
       .args = Org({"update", "main"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "list-operations: the update's operation",
       .args = Org({"list-operations", "--id", "o1", "--format", "json"}),
       .out = "[\n  {\n    \"id\": \"op-1\",\n    \"done\": true,\n    \"metadata\": {\n"
              "      \"@type\": \"type.googleapis.com/zarvok.cloud.organizationmanager.v1.UpdateOrganizationMetadata\",\n"
              "      \"organization_id\": \"o1\"\n    },\n    \"response\": {\n"
              "      \"@type\": \"type.googleapis.com/zarvok.cloud.organizationmanager.v1.Organization\",\n"
              "      \"id\": \"o1\",\n      \"name\": \"main\"\n    }\n  }\n]\n\n",
       .calls = {{"OrganizationService/ListOperations", R"({"organization_id":"o1","page_size":"1000"})"}}},
      {.name = "the top-level word organizations is only a suggestion",
       .args = {"organizations", "list"},
       .exit_code = 1,
       .err_contains = "Unknown command 'organizations list' for 'oru'",
       .calls = {}},
  });
}

// The bindings of "o1" carry over from case to case: viewer for u1 and editor for u2 are added,
// the table shows both in that order, editor is removed, and the last cases replace the whole set.
// Moving a case changes what the table must show.
TEST_F(OrganizationCommandsTest, AccessBindings) {
  // Adding and removing send only a delta with its action, while setting sends the full new list,
  // which drops every binding not in it. That is why setting warns first. Without a terminal it
  // goes on after the warning; with one it asks, and the answer "n" must keep the request from
  // being sent.
  RunCases(*cloud_, {
      {.name = "add prints nothing on success",
       .args = Org({"add-access-binding", "--id", "o1", "--role", "viewer", "--subject", "userAccount:u1"}),
       .out = "",
       .calls = {{"OrganizationService/UpdateAccessBindings",
                  R"({"resource_id":"o1","access_binding_deltas":[{"action":"ADD","access_binding":)"
                  R"({"role_id":"viewer","subject":{"id":"u1","type":"userAccount"}}}]})"}}},
      {.name = "add with --async prints the operation",
       .args = Org({"add-access-binding", "--id", "o1", "--role", "editor", "--subject", "userAccount:u2", "--async",
                    "--format", "json"}),
       .out_contains = "\"done\": true",
       .check_calls = false},
      {.name = "the bindings in a table",
       .args = Org({"list-access-bindings", "--id", "o1"}),
       .out = "+---------+--------------+------------+\n"
              "| ROLE ID | SUBJECT TYPE | SUBJECT ID |\n"
              "+---------+--------------+------------+\n"
              "| viewer  | userAccount  | u1         |\n"
              "| editor  | userAccount  | u2         |\n"
              "+---------+--------------+------------+\n\n",
       .calls = {{"OrganizationService/ListAccessBindings", R"({"resource_id":"o1","page_size":"1000"})"}}},
      {.name = "remove",
       .args = Org({"remove-access-binding", "--id", "o1", "--role", "editor", "--subject", "userAccount:u2"}),
       .out = "",
       .calls = {{"OrganizationService/UpdateAccessBindings",
                  R"({"resource_id":"o1","access_binding_deltas":[{"action":"REMOVE","access_binding":)"
                  R"({"role_id":"editor","subject":{"id":"u2","type":"userAccount"}}}]})"}}},
      {.name = "set without a terminal warns and replaces",
       .args = Org({"set-access-bindings", "--id", "o1", "--access-binding", "role=admin,subject=userAccount:u3"}),
       .err_contains = "WARN: All current access-bindings will be deleted.\n",
       .calls = {{"OrganizationService/SetAccessBindings",
                  R"({"resource_id":"o1","access_bindings":[{"role_id":"admin","subject":{"id":"u3","type":"userAccount"}}]})"}}},
      {.name = "set answered no sends nothing",
       .args = Org({"set-access-bindings", "--id", "o1", "--access-binding", "role=admin,subject=userAccount:u3"}),
       .stdin_text = "n\n",
       .err_contains = "The operation was canceled.",
       .calls = {},
       .env = {{"ORU_TEST_FORCE_INTERACTIVE", "1"}}},
  });
}

// Leaving removes the caller, so each successful run uses up user1's membership, and the test adds
// it again before the next group of cases.
TEST_F(OrganizationCommandsTest, Leave) {
  // The response names user1 although the request holds only the organization; the cloud takes the
  // user from the token.
  const std::string left = "organization_id: o1\nsubject_id: user1\n\n";
  const std::string warning = "WARN: User account will be removed from the specified organization.\n";
  // The first three cases must stop before the removal, each for its own reason: an organization
  // that can't be found, a refused question and one argument too many. Enter alone counts as no,
  // the default shown by the capital N. In the last case "maybe" brings the question back, and
  // "YES" is accepted in capitals. With "--id" no lookup is sent, so a canceled run makes no call.
  RunCases(*cloud_, {
      {.name = "unresolvable: fails before the question",
       .args = Org({"leave", "nope"}),
       .exit_code = 1,
       .err_contains = "organization with id or name \"nope\" not found",
       .check_calls = false,
       .env = AsUser1Interactive()},
      {.name = "answered with Enter: canceled, nothing sent after the resolution",
       .args = Org({"leave", "--id", "o1"}),
       .stdin_text = "\n",
       .err_contains = "Do you want to leave the organization?[y/N] The operation was canceled.\n",
       .calls = {},
       .env = AsUser1Interactive()},
      {.name = "a second organization is refused, not ignored",
       .args = Org({"leave", "o1", "o2", "--yes"}),
       .exit_code = 1,
       .err_contains = "accepts at most 1 arg(s), received 2\n\nUsage: ",
       .calls = {},
       .env = AsUser1()},
      {.name = "an unclear answer is asked again",
       .args = Org({"leave", "--id", "o1"}),
       .stdin_text = "maybe\nYES\n",
       .out = left,
       .err_contains = "Do you want to leave the organization?[y/N] Please enter 'yes' or 'no': ",
       .calls = {{"UserService/DeleteMembership", R"({"organization_id":"o1"})"}},
       .env = AsUser1Interactive()},
  });
  // Only the caller has gone; the other member is untouched.
  EXPECT_EQ(members_->Members("o1"), std::vector<std::string>{"user2"});

  // The confirmed case above removed user1, who must be a member again for the next run to leave.
  members_->AddMember("o1", "user1");
  // Given by name, the organization is looked up first with a List and a Get, and the removal is
  // then sent with the id "o1" and not with the word "main".
  RunCases(*cloud_, {
      {.name = "not interactive: warns and leaves without asking",
       .args = Org({"leave", "main"}),
       .out = left,
       .err_contains = warning,
       .calls = {{"OrganizationService/List", R"({"page_size":"100","filter":"name = \"main\""})"},
                 {"OrganizationService/Get", R"({"organization_id":"main"})"},
                 {"UserService/DeleteMembership", R"({"organization_id":"o1"})"}},
       .env = AsUser1()},
  });
  members_->AddMember("o1", "user1");
  // The short flag "-y" answers the question in advance, even with a terminal. The warning is
  // still printed.
  RunCases(*cloud_, {
      {.name = "--yes in an interactive run: warns, never asks",
       .args = Org({"leave", "--id", "o1", "-y"}),
       .out = left,
       .err_contains = warning,
       .calls = {{"UserService/DeleteMembership", R"({"organization_id":"o1"})"}},
       .env = AsUser1Interactive()},
  });
  // A case can require a text in the error output, but this check needs its absence, so the result
  // is taken from a single run and searched here.
  auto r = RunCase(*cloud_, {.args = Org({"leave", "--id", "o1", "--yes"}), .env = AsUser1Interactive()});
  EXPECT_EQ(r.err.find("Do you want"), std::string::npos) << r.err;
}

// Members come with their claims; the second one signed in through a federation.
void InstallMembers(TestCloud& cloud) {
  // This handler has its own two members, u1 and u2, which are unrelated to user1 and user2 in the
  // fixture. Listing and removing therefore work on different data in the Users test.
  cloud.SetHandler("/zarvok.cloud.organizationmanager.v1.UserService/ListMembers",
                   [](const RecordedCall& call, Reply& reply) {
                     const auto& req = dynamic_cast<const om::ListMembersRequest&>(call.request());
                     // The command sends a missing organization id as it is, so the refusal has to
                     // come from the service.
                     if (req.organization_id().empty()) {
                       return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "organization_id is required");
                     }
                     om::ListMembersResponse out;
                     auto* a = out.add_users()->mutable_subject_claims();
                     a->set_sub("u1");
                     a->set_preferred_username("ann");
                     a->set_email("ann@example.com");
                     // This member has no email, so the table must leave that cell blank; the
                     // first has no federation, which blanks the other column.
                     auto* b = out.add_users()->mutable_subject_claims();
                     b->set_sub("u2");
                     b->set_preferred_username("bob");
                     b->mutable_federation()->set_id("fed1");
                     // A page size above zero is capped at the two members there are: 1 gives 1
                     // and 1000 gives 2. Zero or less gives both. The type is spelled out so that
                     // both arguments of `min` agree.
                     int64_t n = req.page_size() > 0 ? std::min<int64_t>(req.page_size(), 2) : 2;
                     // Drops the members after the first n. With n = 1 it removes one entry from
                     // index 1 and leaves u1; with n = 2 it removes none.
                     out.mutable_users()->DeleteSubrange(n, out.users_size() - n);
                     reply.Add()->CopyFrom(out);
                     return grpc::Status::OK;
                   });
}

TEST_F(OrganizationCommandsTest, Users) {
  // Must come before the cases, which list members through this handler.
  InstallMembers(*cloud_);
  // The two removals run last and in this order. The first names user2; the second names nobody,
  // so the cloud removes the caller, user1. That run has a forced terminal and still asks nothing,
  // unlike the leave command of the other subgroup. The limit goes out as the page size, with 0
  // turned into 1000, and a negative limit prints an empty list without a call.
  RunCases(*cloud_, {
      {.name = "members in a table, the federation of a federated one",
       .args = User({"list", "--organization-id", "o1", "--limit", "0"}),
       .out = "+----+----------+-----------------+---------------+\n"
              "| ID | USERNAME |      EMAIL      | FEDERATION ID |\n"
              "+----+----------+-----------------+---------------+\n"
              "| u1 | ann      | ann@example.com |               |\n"
              "| u2 | bob      |                 | fed1          |\n"
              "+----+----------+-----------------+---------------+\n\n",
       .calls = {{"UserService/ListMembers", R"({"organization_id":"o1","page_size":"1000"})"}}},
      {.name = "the limit is the page size",
       .args = User({"list", "--organization-id", "o1", "--limit", "1", "--format", "json"}),
       .out_contains = "\"sub\": \"u1\"",
       .calls = {{"UserService/ListMembers", R"({"organization_id":"o1","page_size":"1"})"}}},
      {.name = "a negative limit lists none",
       .args = User({"list", "--organization-id", "o1", "--limit", "-5", "--format", "json"}),
       .out = "[]\n\n",
       .calls = {}},
      {.name = "no organization id is sent empty and refused by the service",
       .args = User({"list"}),
       .exit_code = 1,
       .err_contains = "organization_id is required",
       .calls = {{"UserService/ListMembers", R"({"page_size":"1000"})"}}},
      {.name = "list takes no positional argument",
       .args = User({"list", "o1"}),
       .exit_code = 1,
       .err_contains = "unknown command \"o1\"",
       .calls = {}},
      {.name = "remove takes no positional argument",
       .args = User({"remove", "user2"}),
       .exit_code = 1,
       .err_contains = "unknown command \"user2\"",
       .calls = {}},
      {.name = "remove a subject prints the response",
       .args = User({"remove", "--organization-id", "o1", "--subject-id", "user2"}),
       .out = "organization_id: o1\nsubject_id: user2\n\n",
       .calls = {{"UserService/DeleteMembership", R"({"organization_id":"o1","subject_id":"user2"})"}}},
      {.name = "without a subject the caller leaves, unasked",
       .args = User({"remove", "--organization-id", "o1"}),
       .out = "organization_id: o1\nsubject_id: user1\n\n",
       .calls = {{"UserService/DeleteMembership", R"({"organization_id":"o1"})"}},
       .env = AsUser1Interactive()},
  });
  // Both removals took effect, the one with a subject and the one without.
  EXPECT_TRUE(members_->Members("o1").empty());
}

TEST_F(OrganizationCommandsTest, SubgroupHelp) {
  // The root: its subgroups in their order; `organizations` is no name of it.
  ExpectHelp({
      {{"organization-manager"}},
      {{"organization-manager", "organization"}},
      {{"organization-manager", "user"}},
  });
  // Help needs no cloud, so the program runs without an endpoint.
  auto r = RunOru({"organization-manager", "organization", "update", "--help"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The position of the last flag found. Each search starts there, so the loop checks the order of
  // the flags as well as their presence.
  size_t at = 0;
  // Other flags may stand between these without failing the test.
  for (const auto& flag : {"--id", "--name", "--async", "--new-name", "--description", "--title"}) {
    // The leading spaces tie the match to the start of a flag's entry, and the space after it
    // keeps "--id" from matching a longer flag that begins the same way.
    size_t next = r.out.find(std::string("      ") + flag + " ", at);
    // The loop has to stop at a missing flag, because its position would be no valid start for the
    // next search.
    ASSERT_NE(next, std::string::npos) << flag << "\n" << r.out;
    at = next;
  }
}

}  // namespace
}  // namespace oru::testing
