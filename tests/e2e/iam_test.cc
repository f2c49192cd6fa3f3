// The iam group end to end: roles, service accounts, user accounts and
// service controls against the test cloud, with the requests each command
// sends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/cli_cases.h"
#include "tests/testcloud/access_bindings.h"
#include "tests/testcloud/service_control_handlers.h"
#include "zarvok/cloud/iam/v1/role.pb.h"
#include "zarvok/cloud/iam/v1/service_account.pb.h"
#include "zarvok/cloud/iam/v1/user_account.pb.h"
#include "zarvok/cloud/iam/v1/zarvok_passport_user_account_service.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::RecordedCall;
using tests::testcloud::Reply;
using tests::testcloud::TestCloud;
namespace iam = zarvok::cloud::iam::v1;

// Takes the arguments by value, so the insert changes this copy alone. Iam({"role", "get",
// "viewer"}) gives {"iam", "role", "get", "viewer"}, and a case spells out just what follows the
// group name.
std::vector<std::string> Iam(std::vector<std::string> args) {
  args.insert(args.begin(), "iam");
  return args;
}

// The methods of the recorded calls in order, the endpoint listing left out.
std::vector<std::string> Methods(const TestCloud& cloud) {
  // Keeps the recorded order, so a comparison with a fixed vector checks both which calls were
  // made and their sequence.
  std::vector<std::string> out;
  // Cuts the package off at the last dot: zarvok.cloud.iam.v1.RoleService/Get becomes
  // RoleService/Get. With no dot, rfind gives npos, adding one wraps to 0 and the whole text is
  // kept.
  for (const auto& c : RecordedCalls(cloud)) out.push_back(c.method.substr(c.method.rfind('.') + 1));
  return out;
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own cloud and
// the data below. Within a test the cases share that cloud, and changes made by an earlier case
// are seen by the later ones.
class IamGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The cloud has to come first: the bindings are installed on it and the roles and accounts are
    // put into it, all through this pointer.
    cloud_ = TestCloud::Start();
    bindings_ = tests::testcloud::AccessBindings::Install(*cloud_);
    // The order matters. The test of `role list --limit 2` expects viewer and then editor, so
    // admin must stay behind them.
    for (auto [id, description] : {std::pair{"viewer", "Reads"}, std::pair{"editor", "Writes"},
                                    std::pair{"admin", "Everything"}}) {
      // The message is handed over with std::move, so the pointer is null after Put and each role
      // needs a new one.
      auto role = std::make_unique<iam::Role>();
      role->set_id(id);
      role->set_description(description);
      cloud_->Put("zarvok.cloud.iam.v1.RoleService", std::move(role));
    }
    // Two accounts in f1, stored in the order the folder's table is expected to print them: sa1,
    // then sa2. The third account goes into f2, which keeps it out of that table.
    AddServiceAccount("sa1", "f1", "robot");
    AddServiceAccount("sa2", "f1", "builder");
    // An account whose id is another account's name.
    AddServiceAccount("builder", "f2", "odd");
  }

  // Sets id, folder and name and nothing else. The expected YAML of an account is therefore
  // exactly these three fields; a further field set here would show up in those outputs.
  void AddServiceAccount(const std::string& id, const std::string& folder, const std::string& name) {
    auto sa = std::make_unique<iam::ServiceAccount>();
    sa->set_id(id);
    sa->set_folder_id(folder);
    sa->set_name(name);
    // The service's full name tells the cloud which service the resource belongs to. Ownership
    // passes to the cloud here.
    cloud_->Put("zarvok.cloud.iam.v1.ServiceAccountService", std::move(sa));
  }

  // Declared before bindings_, so it is destroyed after it: members go in reverse order, and the
  // fixture drops its share of the bindings while the cloud still exists.
  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<tests::testcloud::AccessBindings> bindings_;
};

// The get commands send one Get per id and stop at the first that fails. With viewer, nope and
// admin the expected calls end at nope, and admin is not asked for.
TEST_F(IamGroupTest, Roles) {
  // Designated initializers have to follow the order in which the fields of the case type are
  // declared, so a new field in a case goes in its declared place. The limit also shows in the
  // request: 0 asks for pages of 1000, while 2 asks for a page of 2.
  RunCases(*cloud_, {
      {.name = "one role prints as YAML",
       .args = Iam({"role", "get", "viewer"}),
       .out = "id: viewer\ndescription: Reads\n\n",
       .calls = {{"RoleService/Get", R"({"role_id":"viewer"})"}}},
      {.name = "two roles print a table",
       .args = Iam({"role", "show", "viewer", "editor"}),
       .out = "+--------+-------------+\n"
              "|   ID   | DESCRIPTION |\n"
              "+--------+-------------+\n"
              "| viewer | Reads       |\n"
              "| editor | Writes      |\n"
              "+--------+-------------+\n\n",
       .calls = {{"RoleService/Get", R"({"role_id":"viewer"})"}, {"RoleService/Get", R"({"role_id":"editor"})"}}},
      {.name = "a missing role ends the command and prints none",
       .args = Iam({"role", "get", "viewer", "nope", "admin"}),
       .exit_code = 1,
       .err_contains = "not found",
       .calls = {{"RoleService/Get", R"({"role_id":"viewer"})"}, {"RoleService/Get", R"({"role_id":"nope"})"}}},
      {.name = "get needs an id",
       .args = Iam({"role", "get"}),
       .exit_code = 1,
       .err_contains = "Usage: oru iam role get <ROLE-ID> [<ROLE-ID>...] [Global Flags...]",
       .calls = {}},
      {.name = "get has no --limit",
       .args = Iam({"role", "get", "viewer", "--limit", "1"}),
       .exit_code = 1,
       .err_contains = "unknown flag: --limit",
       .calls = {}},
      {.name = "list sends an empty request",
       .args = Iam({"role", "list", "--limit", "0", "--format", "json"}),
       .out_contains = "\"id\": \"admin\"",
       .calls = {{"RoleService/List", R"({"page_size":"1000"})"}}},
      {.name = "list up to the limit",
       .args = Iam({"role", "list", "--limit", "2"}),
       .out = "+--------+-------------+\n"
              "|   ID   | DESCRIPTION |\n"
              "+--------+-------------+\n"
              "| viewer | Reads       |\n"
              "| editor | Writes      |\n"
              "+--------+-------------+\n\n",
       .calls = {{"RoleService/List", R"({"page_size":"2"})"}}},
  });
  // The ids are read one after another in argument order.
  cloud_->ClearCalls();
  // The ids are given in another order than SetUp stored them, so argument order can be told from
  // storage order. The calls of the cases above were cleared first and don't count here.
  RunCase(*cloud_, {.args = Iam({"role", "get", "admin", "viewer", "editor"})});
  // Expected to be three calls and no more, which also rules out an extra lookup or a list call.
  std::vector<std::string> want = {"RoleService/Get", "RoleService/Get", "RoleService/Get"};
  // This has to be an ASSERT: it ends the test unless there are exactly three calls, which makes
  // the indexes 0 and 2 below valid.
  ASSERT_EQ(Methods(*cloud_), want);
  auto calls = RecordedCalls(*cloud_);
  EXPECT_EQ(calls[0].request, R"({"role_id":"admin"})");
  EXPECT_EQ(calls[2].request, R"({"role_id":"editor"})");
}

// One account can be reached in two ways: the stored resource answers to the id u1, and the
// handler answers to the login alice. A positional value may be either, so `get alice` asks both
// ways and then reads u1, the id that the login lookup returned.
TEST_F(IamGroupTest, UserAccounts) {
  auto user = std::make_unique<iam::UserAccount>();
  user->set_id("u1");
  user->mutable_zarvok_passport_user_account()->set_login("alice");
  user->mutable_zarvok_passport_user_account()->set_default_email("alice@example.com");
  cloud_->Put("zarvok.cloud.iam.v1.UserAccountService", std::move(user));
  // The login lookup is a method of another service than the stored accounts, so it gets a handler
  // of its own, registered under the full gRPC path with a leading slash.
  cloud_->SetHandler("/zarvok.cloud.iam.v1.ZarvokPassportUserAccountService/GetByLogin",
                     [](const RecordedCall& call, Reply& reply) {
                       // A cast to a reference throws std::bad_cast on a request of another type,
                       // so a mismatch can't pass unnoticed as a null pointer would.
                       const auto& req = dynamic_cast<const iam::GetUserAccountByLoginRequest&>(call.request());
                       // Any other login is unknown. This is what makes bob fail both as a login
                       // and as an id.
                       if (req.login() != "alice") return grpc::Status(grpc::StatusCode::NOT_FOUND, "no such login");
                       auto* out = dynamic_cast<iam::UserAccount*>(reply.Add());
                       // The answer carries the id and the login but no default_email. The
                       // expected output does show the e-mail, which proves that the printed
                       // account comes from the final Get and not from this reply.
                       out->set_id("u1");
                       out->mutable_zarvok_passport_user_account()->set_login("alice");
                       return grpc::Status::OK;
                     });
  // In the cases with two arguments, u1 and alice both lead to the same account. Duplicates are
  // kept, so the YAML list holds u1 twice. The text format, which prints a single account, has no
  // encoder for such a list and fails with empty output. The conflicting flags are refused before
  // any call.
  RunCases(*cloud_,
           {
               {.name = "a login is tried as an id at the same time",
                .args = Iam({"user-account", "get", "alice"}),
                .out = "id: u1\nzarvok_passport_user_account:\n  login: alice\n  default_email: alice@example.com\n\n",
                .calls = {{"ZarvokPassportUserAccountService/GetByLogin", R"({"login":"alice"})"},
                          {"UserAccountService/Get", R"({"user_account_id":"alice"})"},
                          {"UserAccountService/Get", R"({"user_account_id":"u1"})"}}},
               {.name = "--id is used with no lookup",
                .args = Iam({"user-account", "describe", "--id", "u1", "--format", "json"}),
                .out_contains = "\"login\": \"alice\"",
                .calls = {{"UserAccountService/Get", R"({"user_account_id":"u1"})"}}},
               {.name = "two accounts print a list in JSON",
                .args = Iam({"user-account", "get", "u1", "alice", "--format", "json"}),
                .out_contains = "[\n",
                .check_calls = false},
               {.name = "several accounts print as a YAML list with --format yaml",
                .args = Iam({"user-account", "get", "u1", "alice", "--format", "yaml"}),
                .out = "- id: u1\n  zarvok_passport_user_account:\n    login: alice\n"
                       "    default_email: alice@example.com\n"
                       "- id: u1\n  zarvok_passport_user_account:\n    login: alice\n"
                       "    default_email: alice@example.com\n\n",
                .check_calls = false},
               {.name = "several accounts in the text format: no encoder for the list",
                .args = Iam({"user-account", "get", "u1", "alice"}),
                .exit_code = 1,
                .out = "",
                .err_contains = "ERROR: result encode failed: there is no text encoder for type list of "
                                "zarvok.cloud.iam.v1.UserAccount",
                .check_calls = false},
               {.name = "found neither way",
                .args = Iam({"user-account", "get", "bob"}),
                .exit_code = 1,
                .err_contains = "user-account with id or name \"bob\" not found",
                .check_calls = false},
               {.name = "both flags",
                .args = Iam({"user-account", "get", "--id", "u1", "--login", "alice"}),
                .exit_code = 1,
                .err_contains = "only one of --id, --login or positional arg should be passed",
                .calls = {}},
               {.name = "a positional value with a flag",
                .args = Iam({"user-account", "get", "u1", "--login", "alice"}),
                .exit_code = 1,
                .err_contains = "positional argument 'user-account' cannot be used together with --id or --login flags",
                .calls = {}},
           });
}

// The two words go in together at the front and keep their order: Sa({"list"}) gives {"iam",
// "service-account", "list"}.
std::vector<std::string> Sa(std::vector<std::string> args) {
  args.insert(args.begin(), {"iam", "service-account"});
  return args;
}

// A positional value is tried as a name and as an id. For robot in f1 the List finds sa1, the Get
// of robot finds nothing, and sa1 is then read. For builder both succeed, by name as sa2 and by id
// as the account in f2, so the command refuses to choose.
TEST_F(IamGroupTest, ServiceAccountReadCommands) {
  // The page sizes tell the two uses of List apart: a name lookup asks for 100 with a filter, the
  // list command for 1000 without one. With --id there is no lookup at all, so no folder is
  // needed.
  RunCases(*cloud_, {
      {.name = "a name is looked up in the profile's folder",
       .args = Sa({"get", "robot", "--folder-id", "f1"}),
       .out = "id: sa1\nfolder_id: f1\nname: robot\n\n",
       .calls = {{"ServiceAccountService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"robot\""})"},
                 {"ServiceAccountService/Get", R"({"service_account_id":"robot"})"},
                 {"ServiceAccountService/Get", R"({"service_account_id":"sa1"})"}}},
      {.name = "an id that is also a name in the folder",
       .args = Sa({"get", "builder", "--folder-id", "f1"}),
       .exit_code = 1,
       .err_contains = "two 'service-account' objects has been found: one with id 'builder' and other with name "
                       "'builder'. Please specify explicitly which object identifier is assumed using --id or --name "
                       "flag instead of positional argument",
       .check_calls = false},
      {.name = "--name without a folder",
       .args = Sa({"get", "--name", "robot"}),
       .exit_code = 1,
       .err_contains = "can't resolve object by name without folder id",
       .calls = {}},
      {.name = "--id is used with no lookup",
       .args = Sa({"get", "--id", "sa1"}),
       .out = "id: sa1\nfolder_id: f1\nname: robot\n\n",
       .calls = {{"ServiceAccountService/Get", R"({"service_account_id":"sa1"})"}}},
      {.name = "list sends the profile's folder",
       .args = Sa({"list", "--folder-id", "f1"}),
       .out = "+-----+---------+\n"
              "| ID  |  NAME   |\n"
              "+-----+---------+\n"
              "| sa1 | robot   |\n"
              "| sa2 | builder |\n"
              "+-----+---------+\n\n",
       .calls = {{"ServiceAccountService/List", R"({"folder_id":"f1","page_size":"1000"})"}}},
      {.name = "list without a folder sends none",
       .args = Sa({"list", "--format", "json"}),
       .out_contains = "\"id\": \"builder\"",
       .calls = {{"ServiceAccountService/List", R"({"page_size":"1000"})"}}},
      {.name = "list-operations",
       .args = Sa({"list-operations", "--id", "sa1", "--format", "json"}),
       .out = "[]\n\n",
       .calls = {{"ServiceAccountService/ListOperations", R"({"service_account_id":"sa1","page_size":"1000"})"}}},
  });
}

// The cases build on each other, so their order has to stay: sa1 is renamed to r2, then sa1 and
// sa2 are deleted, and the last case relies on sa2 being gone.
TEST_F(IamGroupTest, ServiceAccountChanges) {
  // In the case that deletes two, both ids are read before the first Delete is sent. No folder is
  // given there, so no name lookup by List takes place and the Gets stand alone.
  RunCases(*cloud_, {
      {.name = "create in the profile's folder",
       .args = Sa({"create", "deployer", "--description", "ci", "--folder-id", "f1", "--format", "json"}),
       .out_contains = "\"name\": \"deployer\"",
       .calls = {{"ServiceAccountService/Create", R"({"folder_id":"f1","name":"deployer","description":"ci"})"}}},
      {.name = "update without fields calls nothing",
       .args = Sa({"update", "--id", "sa1"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "update --new-name masks the name alone",
       .args = Sa({"update", "--id", "sa1", "--new-name", "r2", "--format", "json"}),
       .out_contains = "\"name\": \"r2\"",
       .calls = {{"ServiceAccountService/Update", R"({"service_account_id":"sa1","update_mask":"name","name":"r2"})"}}},
      {.name = "deleting two says so before each and prints nothing",
       .args = Sa({"delete", "sa1", "sa2"}),
       .err_contains = "'sa1' is deleting\n",
       .calls = {{"ServiceAccountService/Get", R"({"service_account_id":"sa1"})"},
                 {"ServiceAccountService/Get", R"({"service_account_id":"sa2"})"},
                 {"ServiceAccountService/Delete", R"({"service_account_id":"sa1"})"},
                 {"ServiceAccountService/Delete", R"({"service_account_id":"sa2"})"}}},
      {.name = "a deleted account is gone",
       .args = Sa({"get", "--id", "sa2"}),
       .exit_code = 1,
       .err_contains = "not found",
       .check_calls = false},
  });
}

// A home whose default profile holds `settings` (YAML lines of the profile).
std::string HomeWithProfile(const std::string& settings) {
  // The settings are pasted as they are under `default:`, so each line must bring its own four
  // spaces of indentation and its own newline, as in "    cloud-id: cloud-1\n".
  std::string home = MakeTempDir();
  // An ofstream doesn't create missing directories. Without this step the open would fail silently
  // and the profile would not be written.
  std::filesystem::create_directories(home + "/.config/zarvok-cloud");
  // The stream is a temporary, destroyed at the end of this statement. The file is therefore
  // flushed and closed before the path is returned and a command reads it.
  std::ofstream(home + "/.config/zarvok-cloud/config.yaml") << "profiles:\n  default:\n" << settings;
  return home;
}

// Pins which source of the folder wins. Among the flags the name beats the id, while within the
// profile the id beats the name. A folder flag beats the profile's folder settings in the cases
// below, even when the name it gives is empty.
TEST_F(IamGroupTest, ServiceAccountCreateInAFolderNamed) {
  // Two folders, so that the result shows the winner: folder-1 can be reached here through the
  // name prod, and folder-2 is passed as an id. With one folder both routes would end in the same
  // place.
  for (auto [id, name] : {std::pair{"folder-1", "prod"}, std::pair{"folder-2", "dev"}}) {
    auto folder = std::make_unique<zarvok::cloud::resourcemanager::v1::Folder>();
    folder->set_id(id);
    // Name lookups are made within a cloud, so the folders must belong to the cloud-1 that the
    // cases pass by flag or profile.
    folder->set_cloud_id("cloud-1");
    folder->set_name(name);
    cloud_->Put("zarvok.cloud.resourcemanager.v1.FolderService", std::move(folder));
  }
  // The lookup that each successful use of the name prod sends first. The backslashes are part of
  // the expected text, because the quotes of the filter are escaped inside its JSON string.
  const ExpectedCall list_prod = {"FolderService/List",
                                  R"({"cloud_id":"cloud-1","page_size":"100","filter":"name = \"prod\""})"};
  // Each raw string ends in the middle of the JSON, right after an opening quote, so the values
  // land inside the quotes: create("folder-1", "sa-1") expects
  // {"folder_id":"folder-1","name":"sa-1"}.
  auto create = [](const std::string& folder, const std::string& name) {
    return ExpectedCall{"ServiceAccountService/Create", R"({"folder_id":")" + folder + R"(","name":")" + name + R"("})"};
  };
  // The call lists carry half of the proof. Where an id wins there is no FolderService/List, so a
  // name that lost is not even looked up. Where a name fails to resolve there is no Create. An
  // empty name causes no lookup either, and the Create goes out without folder_id.
  RunCases(*cloud_, {
      {.name = "--folder-name is resolved in the cloud",
       .args = Sa({"create", "sa-1", "--folder-name", "prod", "--cloud-id", "cloud-1", "--format", "json"}),
       .out_contains = "\"folder_id\": \"folder-1\"",
       .calls = {list_prod, create("folder-1", "sa-1")}},
      {.name = "the name beats --folder-id",
       .args = Sa({"create", "sa-2", "--folder-id", "folder-2", "--folder-name", "prod", "--cloud-id", "cloud-1",
                   "--format", "json"}),
       .out_contains = "\"folder_id\": \"folder-1\"",
       .calls = {list_prod, create("folder-1", "sa-2")}},
      {.name = "an unknown name creates nothing",
       .args = Sa({"create", "sa-3", "--folder-name", "nope", "--cloud-id", "cloud-1"}),
       .exit_code = 1,
       .err_contains = "ERROR: folder with name \"nope\" not found\n",
       .calls = {{"FolderService/List", R"({"cloud_id":"cloud-1","page_size":"100","filter":"name = \"nope\""})"}}},
      {.name = "a name needs the cloud id",
       .args = Sa({"create", "sa-4", "--folder-name", "prod"}),
       .exit_code = 1,
       .err_contains = "ERROR: can't resolve folder without cloud id specified\n",
       .calls = {}},
      {.name = "the name on the command line beats the profile's id",
       .args = Sa({"create", "sa-5", "--folder-name", "prod", "--format", "json"}),
       .out_contains = "\"folder_id\": \"folder-1\"",
       .calls = {list_prod, create("folder-1", "sa-5")},
       .home = HomeWithProfile("    cloud-id: cloud-1\n    folder-id: folder-2\n")},
      {.name = "the profile's name when it has no id",
       .args = Sa({"create", "sa-6", "--format", "json"}),
       .out_contains = "\"folder_id\": \"folder-1\"",
       .calls = {list_prod, create("folder-1", "sa-6")},
       .home = HomeWithProfile("    cloud-id: cloud-1\n    folder-name: prod\n")},
      {.name = "the profile's id beats the profile's name",
       .args = Sa({"create", "sa-7", "--format", "json"}),
       .out_contains = "\"folder_id\": \"folder-2\"",
       .calls = {create("folder-2", "sa-7")},
       .home = HomeWithProfile("    cloud-id: cloud-1\n    folder-id: folder-2\n    folder-name: prod\n")},
      {.name = "--folder-id beats the profile's name",
       .args = Sa({"create", "sa-8", "--folder-id", "folder-2", "--format", "json"}),
       .out_contains = "\"folder_id\": \"folder-2\"",
       .calls = {create("folder-2", "sa-8")},
       .home = HomeWithProfile("    cloud-id: cloud-1\n    folder-name: prod\n")},
      // An empty name (an unset variable in --folder-name="$F") is given all
      // the same: the run has no folder, as with --folder-id=, rather than
      // the profile's.
      {.name = "an empty --folder-name still drops the profile's id",
       .args = Sa({"create", "sa-9", "--folder-name="}),
       .out_contains = "name: sa-9\n",
       .calls = {{"ServiceAccountService/Create", R"({"name":"sa-9"})"}},
       .home = HomeWithProfile("    cloud-id: cloud-1\n    folder-id: folder-2\n")},
      {.name = "an empty --folder-name still beats --folder-id",
       .args = Sa({"create", "sa-10", "--folder-id", "folder-2", "--folder-name", ""}),
       .out_contains = "name: sa-10\n",
       .calls = {{"ServiceAccountService/Create", R"({"name":"sa-10"})"}}},
  });
}

// A folder named in the profile that the cloud does not have: a command that
// needs the folder fails as that lookup; one whose first need of the profile
// is to print its result fails as the encoding, after its own call, and
// prints nothing.
TEST_F(IamGroupTest, AFolderNameInTheProfileThatIsNotFound) {
  // No folder is stored in this test, so the name can't resolve. The cloud id is set all the same:
  // without it the command would fail earlier, for want of a cloud, and send no lookup.
  const std::string home = HomeWithProfile("    cloud-id: cloud-1\n    folder-name: nope\n");
  // Shared by all the cases; what differs between them is whether another call comes before it and
  // how the failure is worded.
  const ExpectedCall list_nope = {"FolderService/List",
                                  R"({"cloud_id":"cloud-1","page_size":"100","filter":"name = \"nope\""})"};
  // Collected in a vector because the create-token cases come from a loop and can't be written as
  // one braced list.
  std::vector<CliCase> cases;
  // The same message is expected in each format, so the failure doesn't depend on which encoder
  // was chosen.
  for (const char* format : {"text", "yaml", "json"}) {
    // The std::string is needed for the concatenation: two const char pointers can't be added.
    cases.push_back({.name = std::string("create-token, ") + format,
                     .args = Iam({"create-token", "--format", format}),
                     .exit_code = 1,
                     .err_contains = "ERROR: result encode failed: folder with name \"nope\" not found\t"
                                     "{\"type\": \"zarvok.cloud.iam.v1.CreateIamTokenResponse\"}\n",
                     .calls = {list_nope},
                     .home = home});
  }
  // The zone request carries no folder, so it succeeds first and the lookup follows when the
  // result is to be printed. The type in the error is that of the whole result, a list of zones,
  // not of one zone.
  cases.push_back({.name = "a zone list: its own call, then the lookup",
                   .args = {"compute", "zone", "list"},
                   .exit_code = 1,
                   .err_contains = "ERROR: result encode failed: folder with name \"nope\" not found\t"
                                   "{\"type\": \"list of zarvok.cloud.compute.v1.Zone\"}\n",
                   .calls = {{"ZoneService/List", R"({"page_size":"1000"})"}, list_nope},
                   .home = home});
  // The contrast to the cases above: the folder belongs in this request, so the lookup fails
  // before ServiceAccountService/List can be sent, and the message lacks the "result encode
  // failed" prefix.
  cases.push_back({.name = "a list in the folder",
                   .args = Sa({"list"}),
                   .exit_code = 1,
                   .err_contains = "ERROR: folder with name \"nope\" not found\n",
                   .calls = {list_nope},
                   .home = home});
  RunCases(*cloud_, cases);
}

// One story told in order: editor is granted to sa2 on sa1, listed, removed, and then the set is
// replaced. Because the removal has already emptied it, the last case reports a single ADD and no
// REMOVE; reordering the cases would change that output.
TEST_F(IamGroupTest, ServiceAccountAccessBindings) {
  // In the first case sa1 is the resource and sa2, from --service-account-id, the subject. A
  // positional resource costs a Get to resolve it; the cases with --id go straight to the bindings
  // call.
  RunCases(*cloud_, {
      {.name = "the subject flag names another account than the resource",
       .args = Sa({"add-access-binding", "sa1", "--role", "editor", "--service-account-id", "sa2"}),
       .out = "effective_deltas:\n  - action: ADD\n    access_binding:\n      role_id: editor\n"
              "      subject:\n        id: sa2\n        type: serviceAccount\n\n",
       .calls = {{"ServiceAccountService/Get", R"({"service_account_id":"sa1"})"},
                 {"ServiceAccountService/UpdateAccessBindings",
                  R"({"resource_id":"sa1","access_binding_deltas":[{"action":"ADD","access_binding":)"
                  R"({"role_id":"editor","subject":{"id":"sa2","type":"serviceAccount"}}}]})"}}},
      {.name = "the bindings are listed in a table",
       .args = Sa({"list-access-bindings", "--id", "sa1"}),
       .out = "+---------+----------------+------------+\n"
              "| ROLE ID |  SUBJECT TYPE  | SUBJECT ID |\n"
              "+---------+----------------+------------+\n"
              "| editor  | serviceAccount | sa2        |\n"
              "+---------+----------------+------------+\n\n",
       .calls = {{"ServiceAccountService/ListAccessBindings", R"({"resource_id":"sa1","page_size":"1000"})"}}},
      {.name = "remove",
       .args = Sa({"remove-access-binding", "--id", "sa1", "--role", "editor", "--subject", "serviceAccount:sa2"}),
       .out = "effective_deltas:\n  - action: REMOVE\n    access_binding:\n"
              "      role_id: editor\n      subject:\n        id: sa2\n"
              "        type: serviceAccount\n\n",
       .calls = {{"ServiceAccountService/UpdateAccessBindings",
                  R"({"resource_id":"sa1","access_binding_deltas":[{"action":"REMOVE","access_binding":)"
                  R"({"role_id":"editor","subject":{"id":"sa2","type":"serviceAccount"}}}]})"}}},
      {.name = "set without a terminal warns and replaces",
       .args = Sa({"set-access-bindings", "--id", "sa1", "--access-binding", "role=admin,subject=userAccount:u1"}),
       .out = "effective_deltas:\n  - action: ADD\n    access_binding:\n      role_id: admin\n"
              "      subject:\n        id: u1\n        type: userAccount\n\n",
       .err_contains = "WARN: All current access-bindings will be deleted.\n",
       .calls = {{"ServiceAccountService/SetAccessBindings",
                  R"({"resource_id":"sa1","access_bindings":[{"role_id":"admin","subject":{"id":"u1","type":"userAccount"}}]})"}}},
  });
}

// Kept apart from the other fixture because service states need their own handlers and none of the
// roles or accounts.
class IamServiceControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    // The handlers must be in place before the states are set through them. The test keeps this
    // pointer to read the states back later, without going through a command.
    services_ = tests::testcloud::ServiceControls::Install(*cloud_);
    // One service in each of three states, so that a table shows ENABLED, DISABLED and PAUSED side
    // by side. The tests of changes start from these states too.
    services_->Set("c1", "compute", iam::Service::ENABLED);
    services_->Set("c1", "dns", iam::Service::DISABLED);
    services_->Set("c1", "kms", iam::Service::PAUSED);
  }

  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<tests::testcloud::ServiceControls> services_;
};

// Sc({"list"}) gives {"iam", "service-control", "list"}. As in the helpers above, the caller's
// vector is left alone.
std::vector<std::string> Sc(std::vector<std::string> args) {
  args.insert(args.begin(), {"iam", "service-control"});
  return args;
}

// A fragment without outer braces, so it can be placed after a service id or stand first in a
// request that has none.
constexpr const char* kCloud = R"("resource":{"id":"c1","type":"resource-manager.cloud"})";

// Builds the JSON of a request for one service. The extra text must bring its own leading comma:
// Request("compute", R"(,"force":true)") ends in "resource-manager.cloud"},"force":true}.
std::string Request(const std::string& service, const std::string& extra = "") {
  // The service id is written even if empty, so this can't express a request with an empty id.
  // Such a field is absent from the recorded JSON, and that case puts the braces around kCloud
  // itself.
  return R"({"service_id":")" + service + "\"," + kCloud + extra + "}";
}

// Flags may stand between positional values: compute, --cloud-id c1, dns still names two services.
// Service ids are used as given, with no name lookup, so each named service costs exactly one Get.
TEST_F(IamServiceControlTest, ReadCommands) {
  // Mistakes in the arguments are caught locally and expect no calls. A missing cloud or an empty
  // service id is not: the request is sent, and the error reported is the service's answer.
  RunCases(*cloud_, {
      {.name = "one service prints as YAML",
       .args = Sc({"get", "compute", "--cloud-id", "c1"}),
       .out = "service_id: compute\nresource:\n  id: c1\n  type: resource-manager.cloud\nstatus: ENABLED\n\n",
       .calls = {{"ServiceControlService/Get", Request("compute")}}},
      // The column is declared as SERVICE_ID; the table writer prints "_" as a blank.
      {.name = "two print a table",
       .args = Sc({"get", "compute", "--cloud-id", "c1", "dns"}),
       .out = "+------------+----------+\n"
              "| SERVICE ID |  STATUS  |\n"
              "+------------+----------+\n"
              "| compute    | ENABLED  |\n"
              "| dns        | DISABLED |\n"
              "+------------+----------+\n\n",
       .calls = {{"ServiceControlService/Get", Request("compute")}, {"ServiceControlService/Get", Request("dns")}}},
      {.name = "get has no show alias",
       .args = Sc({"show", "compute", "--cloud-id", "c1"}),
       .exit_code = 1,
       .err_contains = "Unknown command 'show compute'",
       .calls = {}},
      {.name = "nothing named",
       .args = Sc({"get", "--cloud-id", "c1"}),
       .exit_code = 1,
       .err_contains = "either --id or positional arg are required",
       .calls = {}},
      {.name = "an empty positional id is an id: the call is made with it",
       .args = Sc({"get", "", "--cloud-id", "c1"}),
       .exit_code = 1,
       .err_contains = "not found",
       .calls = {{"ServiceControlService/Get", std::string("{") + kCloud + "}"}}},
      {.name = "a positional id with --id",
       .args = Sc({"get", "compute", "--id", "dns", "--cloud-id", "c1"}),
       .exit_code = 1,
       .err_contains = "positional argument 'service' cannot be used together with --id",
       .calls = {}},
      {.name = "list",
       .args = Sc({"list", "--cloud-id", "c1", "--limit", "0"}),
       .out = "+------------+----------+\n"
              "| SERVICE ID |  STATUS  |\n"
              "+------------+----------+\n"
              "| compute    | ENABLED  |\n"
              "| dns        | DISABLED |\n"
              "| kms        | PAUSED   |\n"
              "+------------+----------+\n\n",
       .calls = {{"ServiceControlService/List", std::string("{") + kCloud + R"(,"page_size":"1000"})"}}},
      {.name = "list pages up to the limit",
       .args = Sc({"list", "--cloud-id", "c1", "--limit", "2", "--format", "json"}),
       .out_contains = "\"service_id\": \"dns\"",
       .calls = {{"ServiceControlService/List", std::string("{") + kCloud + R"(,"page_size":"2"})"}}},
      {.name = "without a cloud the empty resource id is sent and the answer reported",
       .args = Sc({"list"}),
       .exit_code = 1,
       .err_contains = "resource id is required",
       .calls = {{"ServiceControlService/List", R"({"resource":{"type":"resource-manager.cloud"},"page_size":"1000"})"}}},
  });
}

// The states carry over from case to case. dns goes from DISABLED to ENABLED, compute to PAUSED,
// and kms from PAUSED, paused once more without an error, to ENABLED by resume and to DISABLED by
// the last case.
TEST_F(IamServiceControlTest, StateChanges) {
  // Without --force the field is left out of the request instead of being sent as false. In the
  // last case the call for nope fails, so dns is not called.
  RunCases(*cloud_, {
      {.name = "one service prints in its new state, with no progress line",
       .args = Sc({"enable", "dns", "--cloud-id", "c1"}),
       .out = "service_id: dns\nresource:\n  id: c1\n  type: resource-manager.cloud\nstatus: ENABLED\n\n",
       .calls = {{"ServiceControlService/Enable", Request("dns")}}},
      {.name = "pause sends --force",
       .args = Sc({"pause", "--id", "compute", "--force", "--cloud-id", "c1", "--format", "json"}),
       .out_contains = "\"status\": \"PAUSED\"",
       .calls = {{"ServiceControlService/Pause", Request("compute", R"(,"force":true)")}}},
      {.name = "pause without --force",
       .args = Sc({"pause", "kms", "--cloud-id", "c1", "--format", "json"}),
       .out_contains = "\"status\": \"PAUSED\"",
       .calls = {{"ServiceControlService/Pause", Request("kms")}}},
      {.name = "pause takes one service",
       .args = Sc({"pause", "kms", "dns", "--cloud-id", "c1"}),
       .exit_code = 1,
       .err_contains = "accepts at most 1 arg(s), received 2",
       .calls = {}},
      {.name = "resume",
       .args = Sc({"resume", "kms", "--cloud-id", "c1", "--format", "json"}),
       .out_contains = "\"status\": \"ENABLED\"",
       .calls = {{"ServiceControlService/Resume", Request("kms")}}},
      {.name = "a failing service ends the command; the ones before keep their state",
       .args = Sc({"disable", "kms", "nope", "dns", "--cloud-id", "c1"}),
       .exit_code = 1,
       .err_contains = "service not found",
       .calls = {{"ServiceControlService/Disable", Request("kms")}, {"ServiceControlService/Disable", Request("nope")}}},
  });
  // The command exited with 1, yet the change made before the failing service stands; nothing is
  // rolled back.
  EXPECT_EQ(services_->Get("c1", "kms"), iam::Service::DISABLED);
  // Still the state from the first case. Had the failing command gone on past nope, dns would be
  // DISABLED.
  EXPECT_EQ(services_->Get("c1", "dns"), iam::Service::ENABLED);
}

TEST_F(IamServiceControlTest, SeveralServicesOneAfterAnother) {
  // Run by itself instead of in a case table because the order of the messages has to be compared,
  // not just their presence.
  auto r = RunCase(*cloud_, {.args = Sc({"enable", "dns", "kms", "--cloud-id", "c1", "--format", "json"})});
  // Stops here on failure and shows stderr, since the output of a failed run would only add
  // misleading mismatches below.
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Progress goes to stderr, which leaves stdout as pure JSON for whoever reads the result.
  size_t first = r.err.find("'dns' is enabling\n");
  size_t second = r.err.find("'kms' is enabling\n");
  // Both positions are checked before they are compared. npos is the largest size_t, so a missing
  // second message would otherwise satisfy first < second.
  ASSERT_NE(first, std::string::npos) << r.err;
  ASSERT_NE(second, std::string::npos) << r.err;
  EXPECT_LT(first, second);
  // Each handled service in its new state, in argument order.
  EXPECT_EQ(r.out.rfind("[\n", 0), 0u) << r.out;
  // Compares the positions of the quoted ids in the JSON, which puts the result for dns before the
  // one for kms.
  EXPECT_LT(r.out.find("\"dns\""), r.out.find("\"kms\"")) << r.out;
  // kms was PAUSED in SetUp, so enable is accepted for a paused service as well as for a disabled
  // one.
  EXPECT_EQ(services_->Get("c1", "kms"), iam::Service::ENABLED);

  // Both services are enabled by now. With --async the output is a list of operations, recognised
  // by their done field, in place of the services in their new state.
  auto async = RunCase(*cloud_, {.args = Sc({"disable", "dns", "kms", "--async", "--cloud-id", "c1", "--format",
                                             "json"})});
  ASSERT_EQ(async.exit_code, 0) << async.err;
  // rfind with position 0 can match nowhere but at the start, so this is a prefix test that
  // doesn't scan the rest of the output.
  EXPECT_EQ(async.out.rfind("[\n", 0), 0u) << async.out;
  EXPECT_NE(async.out.find("\"done\": true"), std::string::npos) << async.out;
  EXPECT_NE(async.err.find("'kms' is disabling\n"), std::string::npos) << async.err;

  // A single service prints one object, hence the opening brace where two gave a bracket, and no
  // progress line is written.
  auto one = RunCase(*cloud_, {.args = Sc({"resume", "--id", "kms", "--async", "--cloud-id", "c1", "--format", "json"})});
  ASSERT_EQ(one.exit_code, 0) << one.err;
  EXPECT_EQ(one.out.rfind("{\n", 0), 0u) << one.out;
  // Matches the start of the operation id and leaves the remainder open, so the test doesn't
  // depend on how many operations ran before.
  EXPECT_NE(one.out.find("\"id\": \"sc-op-"), std::string::npos) << one.out;
  EXPECT_EQ(one.err.find("is resuming"), std::string::npos) << one.err;
}

// Plain TEST with no fixture: asking for help needs no roles, accounts or service states to be set
// up.
TEST(IamHelpTest, SubgroupsListTheirCommandsInOrder) {
  ExpectHelp({
      {{"iam", "role"}},
      {{"iam", "service-account"}},
      {{"iam", "user-account"}},
      {{"iam", "service-control"}},
  });
}

TEST(IamHelpTest, GroupAndFlagOrder) {
  // The help text must open with the group's description, and create-token must be the first entry
  // directly under the "Commands:" heading.
  auto root = RunOru({"iam", "--help"});
  EXPECT_EQ(root.out.rfind("Manage Zarvok Identity and Access Manager resources\n", 0), 0u) << root.out;
  // create-token sits between user-account and service-control.
  EXPECT_NE(root.out.find("Commands:\n  create-token "), std::string::npos) << root.out;

  // The group alone is an error, not a request for help: it exits with 1 and reports on stderr.
  auto bare = RunOru({"iam"});
  EXPECT_EQ(bare.exit_code, 1);
  EXPECT_NE(bare.err.find("command name argument expected"), std::string::npos) << bare.err;

  // Pairs a subcommand with its flags in the order help should show them. The flags need not be
  // complete, since others may stand between them without failing the search.
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> orders = {
      {{"service-account", "update"}, {"--id", "--name", "--new-name", "--description", "--async"}},
      {{"service-account", "set-access-bindings"}, {"--id", "--name", "--async", "--access-binding", "--yes"}},
      {{"service-control", "pause"}, {"--id", "--force", "--async"}},
  };
  for (const auto& [path, flags] : orders) {
    // Adds the subcommand's name, such as pause, to any failure inside this round of the loop.
    SCOPED_TRACE(path.back());
    std::vector<std::string> args = {"iam"};
    args.insert(args.end(), path.begin(), path.end());
    args.push_back("--help");
    auto r = RunOru(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Starts anew for each command and then only moves forward. Searching from the previous flag's
    // position is what turns a test for presence into a test for order.
    size_t at = 0;
    for (const auto& flag : flags) {
      // The added space makes the flag match as a whole word, so "--id" isn't found inside a
      // longer flag that begins the same way.
      size_t next = r.out.find(flag + " ", at);
      // Has to end the test on a miss: going on would store npos as the next starting point, and
      // the flags after it would then be reported missing too.
      ASSERT_NE(next, std::string::npos) << flag << "\n" << r.out;
      at = next;
    }
  }
}

}  // namespace
}  // namespace oru::testing
