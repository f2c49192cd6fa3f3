// The resource-manager group end to end: clouds and folders against the test
// cloud, with the requests each command sends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/cli_cases.h"
#include "tests/testcloud/access_bindings.h"
#include "zarvok/cloud/iam/v1/service_account.pb.h"
#include "zarvok/cloud/resourcemanager/v1/cloud.pb.h"
#include "zarvok/cloud/resourcemanager/v1/cloud_service.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::RecordedCall;
using tests::testcloud::Reply;
using tests::testcloud::TestCloud;
using zarvok::cloud::resourcemanager::v1::Folder;
using zarvok::cloud::resourcemanager::v1::Rudud;

// The full service name is the key under which the test cloud stores folders. The expected calls
// in the rows use only its last part, as in "FolderService/List".
constexpr const char* kFolders = "zarvok.cloud.resourcemanager.v1.FolderService";

// Seeds a new test cloud for each test, as gtest builds one fixture object per test. The rows of
// one RunCases table share that cloud, so a change made by a row is seen by the rows after it:
// their order is part of the test, and a new row can alter what later rows expect.
class ResourceManagerTest : public ::testing::Test {
 protected:
  // Everything stored here belongs to c1 or f1, apart from the second cloud. The cloud ids c3, c4
  // and c5 are left without folders, so that rows which need an odd folder can put it there and
  // list it alone.
  void SetUp() override {
    cloud_ = TestCloud::Start();
    bindings_ = tests::testcloud::AccessBindings::Install(*cloud_);
    // Both clouds are in org1, so a list for that organization returns the two of them, c1 first,
    // as the table in CloudCommands expects.
    for (auto [id, name] : {std::pair{"c1", "main"}, std::pair{"c2", "other"}}) {
      auto c = std::make_unique<Rudud>();
      c->set_id(id);
      c->set_name(name);
      c->set_organization_id("org1");
      cloud_->Put("zarvok.cloud.resourcemanager.v1.CloudService", std::move(c));
    }
    // f1 is the folder with a label and f2 the one without: the read rows print both forms of the
    // LABELS column, and the change rows rely on f2 having nothing to remove.
    AddFolder("f1", "prod", {{"team", "a"}});
    AddFolder("f2", "dev", {});
    // A folder whose id is another folder's name.
    AddFolder("dev", "odd", {});
    // The account lives in f1, so looking up "robot" by name needs f1 as the folder of the run.
    // The binding is then expected to carry the id sa1, not the name.
    auto sa = std::make_unique<zarvok::cloud::iam::v1::ServiceAccount>();
    sa->set_id("sa1");
    sa->set_folder_id("f1");
    sa->set_name("robot");
    cloud_->Put("zarvok.cloud.iam.v1.ServiceAccountService", std::move(sa));
  }

  // Puts an active folder into cloud c1. The cloud and the status are fixed here, which is why the
  // rows that need another cloud or an unknown status build their folder by hand.
  void AddFolder(const std::string& id, const std::string& name, std::map<std::string, std::string> labels) {
    auto f = std::make_unique<Folder>();
    f->set_id(id);
    f->set_cloud_id("c1");
    f->set_name(name);
    f->set_status(Folder::ACTIVE);
    for (const auto& [k, v] : labels) (*f->mutable_labels())[k] = v;
    cloud_->Put(kFolders, std::move(f));
  }

  std::unique_ptr<TestCloud> cloud_;
  // Declared after cloud_, so the fixture lets go of the bindings before it destroys the cloud
  // they were installed in.
  std::shared_ptr<tests::testcloud::AccessBindings> bindings_;
};

// Puts the group's two words before the arguments: {"get", "prod"} becomes resource-manager folder
// get prod. From here on the plain name Folder means this function, as a function hides a class of
// the same name in its scope. The setups below therefore spell the message type in full, and
// moving this function above the fixture would break AddFolder, which uses the short type name.
std::vector<std::string> Folder(std::vector<std::string> args) {
  std::vector<std::string> out = {"resource-manager", "folder"};
  out.insert(out.end(), args.begin(), args.end());
  return out;
}

// Rows that only read, though some of them first add a folder through their setup. Such a folder
// stays in the cloud: the yaml and json rows get f10, which the row on direction controls has put
// there, so they must come after it.
TEST_F(ResourceManagerTest, FolderReadCommands) {
  // A positional value may be a name or an id. With a cloud id, "prod" is looked up both ways, by
  // a List filtered on the name and by a Get, and the id found, f1, is then read by a last Get.
  // Without a cloud id only the id can be tried, hence two equal Gets for f2: one to resolve, one
  // to read. When both ways find something, as for "dev" (the name of f2 and the id of another
  // folder), the command refuses to choose. Page sizes are quoted because protobuf's JSON writes
  // 64-bit integers as strings.
  RunCases(*cloud_, {
      {.name = "get by name tries the name as an id at the same time",
       .args = Folder({"get", "prod", "--cloud-id", "c1"}),
       .out = "id: f1\ncloud_id: c1\nname: prod\nlabels:\n  team: a\nstatus: ACTIVE\n\n",
       .calls = {{"FolderService/List", R"({"cloud_id":"c1","page_size":"100","filter":"name = \"prod\""})"},
                 {"FolderService/Get", R"({"folder_id":"prod"})"},
                 {"FolderService/Get", R"({"folder_id":"f1"})"}}},
      {.name = "several folders print a table",
       .args = Folder({"get", "f1", "f2", "--cloud-id", "c1"}),
       .out = "+----+------+--------+--------+\n"
              "| ID | NAME | LABELS | STATUS |\n"
              "+----+------+--------+--------+\n"
              "| f1 | prod | team=a | ACTIVE |\n"
              "| f2 | dev  |        | ACTIVE |\n"
              "+----+------+--------+--------+\n\n",
       .check_calls = false},
      {.name = "control characters the server sends are shown, not obeyed",
       .args = Folder({"list", "--cloud-id", "c3"}),
       .out = "+----+---------------+---------------+--------+\n"
              "| ID |     NAME      |    LABELS     | STATUS |\n"
              "+----+---------------+---------------+--------+\n"
              "| f9 | \\x1b]0;t\\x07x | k=\\x1b[31mred | ACTIVE |\n"
              "+----+---------------+---------------+--------+\n\n",
       .check_calls = false,
       .setup =
           [](TestCloud& cloud) {
             // To a terminal, the name would be a command that sets the window title and the label
             // one that turns the text red. The table must show each control byte as four visible
             // characters and count them in the column width: \x1b, ]0;t, \x07 and x take 4 + 4 +
             // 4 + 1 = 13 columns.
             auto f = std::make_unique<zarvok::cloud::resourcemanager::v1::Folder>();
             f->set_id("f9");
             // A cloud of its own keeps this folder out of the listings of c1, whose rows expect
             // just the seeded folders.
             f->set_cloud_id("c3");
             // A hex escape in C++ runs on for as long as hex digits follow. The final x is not
             // one, so \x07 ends where it should.
             f->set_name("\x1b]0;t\x07x");
             (*f->mutable_labels())["k"] = "\x1b[31mred";
             f->set_status(zarvok::cloud::resourcemanager::v1::Folder::ACTIVE);
             cloud.Put(kFolders, std::move(f));
           }},
      {.name = "direction and zero-width controls the server sends are shown, not obeyed",
       .args = Folder({"list", "--cloud-id", "c5"}),
       .out = "+-----+------------------+---------------------+--------+\n"
              "| ID  |       NAME       |       LABELS        | STATUS |\n"
              "+-----+------------------+---------------------+--------+\n"
              "| f10 | inv\\u202egnp.exe | k=\\u200badmin\\u2066 | ACTIVE |\n"
              "+-----+------------------+---------------------+--------+\n\n",
       .check_calls = false,
       .setup =
           [](TestCloud& cloud) {
             auto f = std::make_unique<zarvok::cloud::resourcemanager::v1::Folder>();
             f->set_id("f10");
             f->set_cloud_id("c5");
             // The three bytes are U+202E, which makes the text after it run from right to left: a
             // terminal that obeyed it would show "invexe.png" for a name that ends in .exe. The g
             // after \xAE is no hex digit, so the escape ends there. The label below needs its
             // literal cut in two, because the a of "admin" is a hex digit and would be read as
             // part of \x8B.
             f->set_name("inv\xE2\x80\xAEgnp.exe");
             (*f->mutable_labels())["k"] = "\xE2\x80\x8B" "admin\xE2\x81\xA6";
             f->set_status(zarvok::cloud::resourcemanager::v1::Folder::ACTIVE);
             cloud.Put(kFolders, std::move(f));
           }},
      {.name = "and in yaml as its own escapes",
       .args = Folder({"get", "f10", "--format", "yaml"}),
       .out = "id: f10\ncloud_id: c5\nname: \"inv\\u202Egnp.exe\"\nlabels:\n  k: \"\\u200Badmin\\u2066\"\n"
              "status: ACTIVE\n\n",
       .check_calls = false},
      {.name = "json keeps its own escaping",
       .args = Folder({"get", "f10", "--format", "json"}),
       .out = "{\n  \"id\": \"f10\",\n  \"cloud_id\": \"c5\",\n  \"name\": \"inv\xE2\x80\xAEgnp.exe\",\n"
              "  \"labels\": {\n    \"k\": \"\xE2\x80\x8B" "admin\xE2\x81\xA6\"\n  },\n  \"status\": \"ACTIVE\"\n}\n\n",
       .check_calls = false},
      {.name = "a status the schema does not know prints its number, as in yaml and json",
       .args = Folder({"list", "--cloud-id", "c4"}),
       .out = "+----+------+--------+--------+\n"
              "| ID | NAME | LABELS | STATUS |\n"
              "+----+------+--------+--------+\n"
              "| f7 | new  |        |     17 |\n"
              "+----+------+--------+--------+\n\n",
       .check_calls = false,
       .setup =
           [](TestCloud& cloud) {
             // This folder is alone in c4, so the header STATUS sets the width of its column. The
             // expected number is aligned to the right, unlike the status names, which are aligned
             // to the left.
             auto f = std::make_unique<zarvok::cloud::resourcemanager::v1::Folder>();
             f->set_id("f7");
             f->set_cloud_id("c4");
             f->set_name("new");
             // The cast is needed because no enumerator has this value. It gives the client a
             // status from a server whose schema is newer than its own, and the row checks that
             // the number is printed rather than an error or an empty cell.
             f->set_status(static_cast<zarvok::cloud::resourcemanager::v1::Folder::Status>(17));
             cloud.Put(kFolders, std::move(f));
           }},
      {.name = "one missing folder prints none",
       .args = Folder({"get", "f1", "nope", "--cloud-id", "c1"}),
       .exit_code = 1,
       .err_contains = "folder with id or name \"nope\" not found",
       .check_calls = false},
      {.name = "an argument that is a name and another folder's id",
       .args = Folder({"get", "dev", "--cloud-id", "c1"}),
       .exit_code = 1,
       .err_contains = "two 'folder' objects has been found: one with id 'dev' and other with name 'dev'. Please "
                       "specify explicitly which object identifier is assumed using --id or --name flag instead of "
                       "positional argument",
       .check_calls = false},
      {.name = "--name needs the profile's cloud",
       .args = Folder({"get", "--name", "prod"}),
       .exit_code = 1,
       .err_contains = "can't resolve object by name without cloud id",
       .calls = {}},
      {.name = "without a cloud id a positional value is tried as an id only",
       .args = Folder({"get", "f2", "--format", "json"}),
       .out_contains = "\"name\": \"dev\"",
       .calls = {{"FolderService/Get", R"({"folder_id":"f2"})"}, {"FolderService/Get", R"({"folder_id":"f2"})"}}},
      {.name = "nothing named",
       .args = Folder({"get"}),
       .exit_code = 1,
       .err_contains = "either --id, --name or positional arg are required",
       .calls = {}},
      {.name = "list pages up to the limit",
       .args = Folder({"list", "--cloud-id", "c1", "--limit", "2", "--format", "json"}),
       .out_contains = "\"id\": \"f2\"",
       .calls = {{"FolderService/List", R"({"cloud_id":"c1","page_size":"2"})"}}},
      {.name = "a negative limit lists none",
       .args = Folder({"list", "--cloud-id", "c1", "--limit", "-1", "--format", "json"}),
       .out = "[]\n\n",
       .calls = {}},
      {.name = "list-operations",
       .args = Folder({"list-operations", "--id", "f1", "--format", "json"}),
       .out = "[]\n\n",
       .calls = {{"FolderService/ListOperations", R"({"folder_id":"f1","page_size":"1000"})"}}},
  });
}

// The rows change the same folders one after another, and each expected request depends on what
// the rows before it have left. f1 starts with team=a, is updated to x=9 alone, and then gains
// y=1.
TEST_F(ResourceManagerTest, FolderChanges) {
  // Update replaces the whole label map, so add-labels has to read the folder first and send the
  // merged map: x=9 from the Get and y=1 from the flag. When the merged or reduced map is empty,
  // as for f2, the JSON has no labels field, and only the mask tells the server that labels are
  // meant. Delete looks up both folders before it deletes the first, so the two Gets come before
  // the two Deletes. That row removes f1 and f2, and therefore stands near the end, followed only
  // by the check that f1 is gone.
  RunCases(*cloud_, {
      {.name = "create sends the profile's cloud, the name, description and labels",
       .args = Folder({"create", "stage", "--description", "d", "--labels", "a=1,b=2", "--cloud-id", "c1",
                       "--format", "json"}),
       .out_contains = "\"name\": \"stage\"",
       .calls = {{"FolderService/Create",
                  R"({"cloud_id":"c1","name":"stage","description":"d","labels":{"a":"1","b":"2"}})"}}},
      // A character beyond U+FFFF is printed as it is, as json prints it.
      {.name = "create prints the description as it is, in yaml",
       .args = Folder({"create", "s2", "--description", "rocket \xF0\x9F\x9A\x80 \xE6\x97\xA5\xE6\x9C\xAC",
                       "--cloud-id", "c1", "--format", "yaml"}),
       .out_contains = "\ndescription: rocket \xF0\x9F\x9A\x80 \xE6\x97\xA5\xE6\x9C\xAC\n",
       .check_calls = false},
      {.name = "and in text",
       .args = Folder({"create", "s3", "--labels", "k=\xF0\x9F\x9A\x80", "--cloud-id", "c1"}),
       .out_contains = "  k: \xF0\x9F\x9A\x80\n",
       .check_calls = false},
      {.name = "update without fields",
       .args = Folder({"update", "--id", "f1"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "update --labels replaces the map under the mask labels",
       .args = Folder({"update", "--id", "f1", "--labels", "x=9", "--format", "json"}),
       .out_contains = "\"x\": \"9\"",
       .calls = {{"FolderService/Update",
                  R"({"folder_id":"f1","update_mask":"labels","labels":{"x":"9"}})"}}},
      {.name = "add-labels keeps the others",
       .args = Folder({"add-labels", "--id", "f1", "--labels", "y=1", "--format", "json"}),
       .out_contains = "\"y\": \"1\"",
       .calls = {{"FolderService/Get", R"({"folder_id":"f1"})"},
                 {"FolderService/Update",
                  R"({"folder_id":"f1","update_mask":"labels","labels":{"x":"9","y":"1"}})"}}},
      {.name = "remove-labels on a folder without labels sends none",
       .args = Folder({"remove-labels", "--id", "f2", "--labels", "k", "--format", "json"}),
       .out_contains = "\"id\": \"f2\"",
       .calls = {{"FolderService/Get", R"({"folder_id":"f2"})"},
                 {"FolderService/Update", R"({"folder_id":"f2","update_mask":"labels"})"}}},
      {.name = "add-labels needs --labels",
       .args = Folder({"add-labels", "--id", "f1"}),
       .exit_code = 1,
       .err_contains = "--labels flag is required",
       .calls = {}},
      {.name = "deleting two says so before each and prints nothing",
       .args = Folder({"delete", "f1", "f2"}),
       .err_contains = "'f1' is deleting\n",
       .calls = {{"FolderService/Get", R"({"folder_id":"f1"})"},
                 {"FolderService/Get", R"({"folder_id":"f2"})"},
                 {"FolderService/Delete", R"({"folder_id":"f1"})"},
                 {"FolderService/Delete", R"({"folder_id":"f2"})"}}},
      {.name = "a deleted folder is gone",
       .args = Folder({"get", "--id", "f1"}),
       .exit_code = 1,
       .err_contains = "not found",
       .check_calls = false},
  });
}

// With --async the command prints the operations it gets back instead of staying silent. One
// folder gives a JSON object and several give an array, so a script can tell the two by the first
// character. Both runs use the same cloud: f1 is gone after the first, and the second has to name
// other folders.
TEST_F(ResourceManagerTest, DeleteAsyncReturnsTheOperations) {
  auto one = RunCase(*cloud_, {.args = Folder({"delete", "--id", "f1", "--async", "--format", "json"})});
  EXPECT_EQ(one.exit_code, 0) << one.err;
  // A search by rfind from position 0 can match only at the very start, so this is a test for a
  // prefix. The brace followed by a newline shows a single object that is not wrapped in an array.
  EXPECT_EQ(one.out.rfind("{\n", 0), 0u) << one.out;
  // One folder named by --id is deleted without the notice that the run with two positional values
  // prints for each of its folders.
  EXPECT_EQ(one.err.find("is deleting"), std::string::npos);
  // No cloud id is given, so "dev" is tried as an id only and means the folder with that id. With
  // --cloud-id c1 the same word would be ambiguous, as a row of FolderReadCommands shows.
  auto two = RunCase(*cloud_, {.args = Folder({"delete", "f2", "dev", "--async", "--format", "json"})});
  EXPECT_EQ(two.exit_code, 0) << two.err;
  EXPECT_EQ(two.out.rfind("[\n", 0), 0u) << two.out;
  // The notices are expected on the error stream, which leaves the standard output as plain JSON.
  EXPECT_NE(two.err.find("'f2' is deleting\n"), std::string::npos);
  EXPECT_NE(two.err.find("'dev' is deleting\n"), std::string::npos);
}

// The bindings of f1 build up from row to row: viewer for all authenticated users, then editor for
// sa1, in the order in which the table lists them. The row that fails for want of a subject sends
// nothing, so both are still there when set replaces them.
TEST_F(ResourceManagerTest, FolderAccessBindings) {
  // The reply to a set names what has changed: REMOVE for each of the two old bindings, then ADD
  // for admin. In the values of a spec one double quote stands for itself, so vi"ew is sent
  // unchanged, while two in a row become one, so ed""it is sent as ed"it. The backslashes in the
  // raw strings belong to the JSON text of the expected request, not to C++.
  RunCases(*cloud_, {
      {.name = "add for all authenticated users",
       .args = Folder({"add-access-binding", "--id", "f1", "--role", "viewer", "--all-authenticated-users"}),
       .out = "effective_deltas:\n  - action: ADD\n    access_binding:\n      role_id: viewer\n"
              "      subject:\n        id: allAuthenticatedUsers\n        type: system\n\n",
       .calls = {{"FolderService/UpdateAccessBindings",
                  R"({"resource_id":"f1","access_binding_deltas":[{"action":"ADD","access_binding":)"
                  R"({"role_id":"viewer","subject":{"id":"allAuthenticatedUsers","type":"system"}}}]})"}}},
      {.name = "a service account named as the subject is found in the profile's folder",
       .args = Folder({"add-access-binding", "--id", "f1", "--role", "editor", "--service-account-name", "robot",
                       "--folder-id", "f1"}),
       .out = "effective_deltas:\n  - action: ADD\n    access_binding:\n      role_id: editor\n"
              "      subject:\n        id: sa1\n        type: serviceAccount\n\n",
       .calls = {{"ServiceAccountService/List", R"({"folder_id":"f1","page_size":"100","filter":"name = \"robot\""})"},
                 {"FolderService/UpdateAccessBindings",
                  R"({"resource_id":"f1","access_binding_deltas":[{"action":"ADD","access_binding":)"
                  R"({"role_id":"editor","subject":{"id":"sa1","type":"serviceAccount"}}}]})"}}},
      {.name = "the bindings are listed in a table",
       .args = Folder({"list-access-bindings", "--id", "f1"}),
       .out = "+---------+----------------+-----------------------+\n"
              "| ROLE ID |  SUBJECT TYPE  |      SUBJECT ID       |\n"
              "+---------+----------------+-----------------------+\n"
              "| viewer  | system         | allAuthenticatedUsers |\n"
              "| editor  | serviceAccount | sa1                   |\n"
              "+---------+----------------+-----------------------+\n\n",
       .check_calls = false},
      {.name = "remove with no subject",
       .args = Folder({"remove-access-binding", "--id", "f1", "--role", "viewer"}),
       .exit_code = 1,
       .err_contains = "exactly one of '--subject', '--service-account-id', '--service-account-name', "
                       "'--user-account-id', '--user-zarvok-login' or '--all-authenticated-users' should be set, "
                       "but nothing is set",
       .calls = {}},
      {.name = "set without a terminal warns and replaces",
       .args = Folder({"set-access-bindings", "--id", "f1", "--access-binding", "role=admin,subject=userAccount:u1"}),
       .out = "effective_deltas:\n  - action: REMOVE\n    access_binding:\n"
              "      role_id: viewer\n      subject:\n        id: allAuthenticatedUsers\n"
              "        type: system\n  - action: REMOVE\n    access_binding:\n"
              "      role_id: editor\n      subject:\n        id: sa1\n"
              "        type: serviceAccount\n  - action: ADD\n    access_binding:\n"
              "      role_id: admin\n      subject:\n        id: u1\n"
              "        type: userAccount\n\n",
       .err_contains = "WARN: All current access-bindings will be deleted.\n",
       .calls = {{"FolderService/SetAccessBindings",
                  R"({"resource_id":"f1","access_bindings":[{"role_id":"admin","subject":{"id":"u1","type":"userAccount"}}]})"}}},
      {.name = "a bad subject in a spec",
       .args = Folder({"set-access-bindings", "--id", "f1", "--access-binding", "role=admin,subject=u1"}),
       .exit_code = 1,
       .err_contains = "flag --access-binding expect subject in TYPE:ID format, but got \"u1\"",
       .calls = {}},
      {.name = "a single double quote in a spec's value is sent as written",
       .args = Folder({"set-access-bindings", "--id", "f1", "--access-binding", "role=vi\"ew,subject=userAccount:u1"}),
       .out_contains = "role_id: vi\"ew\n",
       .calls = {{"FolderService/SetAccessBindings",
                  R"({"resource_id":"f1","access_bindings":[{"role_id":"vi\"ew","subject":{"id":"u1","type":"userAccount"}}]})"}}},
      {.name = "two double quotes in a row in a spec's value are sent as one",
       .args = Folder({"set-access-bindings", "--id", "f1", "--access-binding", "role=ed\"\"it,subject=userAccount:u1"}),
       .out_contains = "role_id: ed\"it\n",
       .calls = {{"FolderService/SetAccessBindings",
                  R"({"resource_id":"f1","access_bindings":[{"role_id":"ed\"it","subject":{"id":"u1","type":"userAccount"}}]})"}}},
  });
}

// The two list rows compare against the whole table, in which c1 is still called main. They have
// to stay above the row that renames c1 to x, and a row below that one could no longer find the
// cloud by its old name.
TEST_F(ResourceManagerTest, CloudCommands) {
  // Shared by two rows on purpose: the organization may come from the flag or from the profile,
  // and both ways must give the same request and the same output.
  const std::string clouds =
      "+----+-------+-----------------+\n"
      "| ID | NAME  | ORGANIZATION ID |\n"
      "+----+-------+-----------------+\n"
      "| c1 | main  | org1            |\n"
      "| c2 | other | org1            |\n"
      "+----+-------+-----------------+\n\n";
  // The active profile's name could not be a token cache's file name; a run
  // that takes no token from the cache does not mind.
  const std::string odd_home = MakeTempDir();
  // An ofstream creates a file but no directories, so the path has to exist before the config is
  // written.
  std::filesystem::create_directories(odd_home + "/.config/zarvok-cloud");
  // The stream is a temporary that is destroyed at the end of the statement. The file is therefore
  // complete and closed before a run reads it.
  std::ofstream(odd_home + "/.config/zarvok-cloud/config.yaml")
      << "current: a/b\nprofiles:\n    a/b:\n        organization-id: org1\n";
  // The row with the empty description shows why the mask matters: protobuf's JSON leaves out an
  // empty string, so "update_mask":"description" is the only sign that the field is to be cleared.
  // The lookup of "other" follows the same three steps as for folders, a List by name, a Get by
  // the word itself and a Get by the id found, but needs no parent id.
  RunCases(*cloud_, {
      {.name = "list sends the organization flag",
       .args = {"resource-manager", "cloud", "list", "--organization-id", "org1"},
       .out = clouds,
       .calls = {{"CloudService/List", R"({"page_size":"1000","organization_id":"org1"})"}}},
      {.name = "a profile named a/b, the IAM token from the environment",
       .args = {"resource-manager", "cloud", "list"},
       .out = clouds,
       .calls = {{"CloudService/List", R"({"page_size":"1000","organization_id":"org1"})"}},
       .home = odd_home},
      {.name = "an empty description is still sent under the mask",
       .args = {"resource-manager", "cloud", "update", "--id", "c1", "--description", "", "--format", "json"},
       .out_contains = "\"id\": \"c1\"",
       .calls = {{"CloudService/Update", R"({"cloud_id":"c1","update_mask":"description"})"}}},
      {.name = "update --async prints the operation",
       .args = {"resource-manager", "cloud", "update", "main", "--new-name", "x", "--async", "--format", "json"},
       .out_contains = "\"done\": true",
       .check_calls = false},
      {.name = "a cloud by a name",
       .args = {"resource-manager", "cloud", "get", "other"},
       .out = "id: c2\nname: other\norganization_id: org1\n\n",
       .calls = {{"CloudService/List", R"({"page_size":"100","filter":"name = \"other\""})"},
                 {"CloudService/Get", R"({"cloud_id":"other"})"},
                 {"CloudService/Get", R"({"cloud_id":"c2"})"}}},
  });
}

// Covers how clouds are named on the command line and how a replacement of all bindings is
// confirmed. Rows that are refused because of their arguments expect no request at all, so they
// leave the cloud as it was for the rows after them.
TEST_F(ResourceManagerTest, CloudArgumentsAndConfirmation) {
  const std::vector<std::string> cloud = {"resource-manager", "cloud"};
  // Does for clouds what Folder does for folders. It copies the common words on each call, so the
  // shared vector is never changed.
  auto args = [&](std::vector<std::string> rest) {
    std::vector<std::string> out = cloud;
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
  };
  // The question has No as its default, so an empty line cancels before any request is sent, while
  // YES is accepted in capitals. The environment variable makes the run ask although its input is
  // no terminal. The confirmed set names no binding and finds none to remove, since the add rows
  // above have failed, so its request holds just the resource id and its result is empty. In the
  // last row a limit of 0 means no limit and gives the full page size of 1000. The organization is
  // empty there, and the JSON leaves it out.
  RunCases(*cloud_, {
      {.name = "get with nothing named",
       .args = args({"get"}),
       .exit_code = 1,
       .err_contains = "either --id, --name or positional arg are required",
       .calls = {}},
      {.name = "get of two prints both in order",
       .args = args({"get", "c2", "c1"}),
       .out = "+----+-------+-----------------+\n"
              "| ID | NAME  | ORGANIZATION ID |\n"
              "+----+-------+-----------------+\n"
              "| c2 | other | org1            |\n"
              "| c1 | main  | org1            |\n"
              "+----+-------+-----------------+\n\n",
       .check_calls = false},
      {.name = "get with one missing prints none",
       .args = args({"get", "c1", "nope"}),
       .exit_code = 1,
       .err_contains = "cloud with id or name \"nope\" not found",
       .check_calls = false},
      {.name = "update without fields sends nothing",
       .args = args({"update", "c1"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "add with no subject",
       .args = args({"add-access-binding", "c1", "--role", "viewer"}),
       .exit_code = 1,
       .err_contains = "but nothing is set",
       .calls = {}},
      {.name = "add with two subjects",
       .args = args({"add-access-binding", "c1", "--role", "viewer", "--subject", "a:b", "--all-authenticated-users"}),
       .exit_code = 1,
       .err_contains = "'--subject' and '--all-authenticated-users' are set",
       .calls = {}},
      {.name = "set answered with Enter alone cancels",
       .args = args({"set-access-bindings", "--id", "c1", "--access-binding", "role=admin,subject=userAccount:u1"}),
       .stdin_text = "\n",
       .err_contains = "WARN: All current access-bindings will be deleted. Are you sure?[y/N] The operation was "
                       "canceled.\n",
       .calls = {},
       .env = {{"ORU_TEST_FORCE_INTERACTIVE", "1"}}},
      {.name = "set answered yes replaces",
       .args = args({"set-access-bindings", "--id", "c1"}),
       .stdin_text = "YES\n",
       .out = "{}\n\n",
       .calls = {{"CloudService/SetAccessBindings", R"({"resource_id":"c1"})"}},
       .env = {{"ORU_TEST_FORCE_INTERACTIVE", "1"}}},
      {.name = "list without an organization sends an empty one",
       .args = args({"list", "--limit", "0", "--format", "json"}),
       .out_contains = "\"id\": \"c2\"",
       .calls = {{"CloudService/List", R"({"page_size":"1000"})"}}},
  });
}

// Pages shorter than asked for are followed by their tokens until the limit.
TEST_F(ResourceManagerTest, ListFollowsPagesUpToTheLimit) {
  // This handler takes the place of the cloud's own List, so the clouds c0 to c4 come from here
  // and not from SetUp. It captures nothing: each answer depends on the request alone, and all
  // three rows can use it from the start.
  cloud_->SetHandler("/zarvok.cloud.resourcemanager.v1.CloudService/List", [](const RecordedCall& call, Reply& reply) {
    // A cast to a reference throws std::bad_cast when the request has another type, so a wrong
    // path in SetHandler could not pass unnoticed.
    const auto& req = dynamic_cast<const zarvok::cloud::resourcemanager::v1::ListCloudsRequest&>(call.request());
    // The page token is the index of the next cloud in decimal digits. The first request has none
    // and starts at 0.
    const int start = req.page_token().empty() ? 0 : std::stoi(req.page_token());
    zarvok::cloud::resourcemanager::v1::ListCloudsResponse out;
    // A page holds at most two clouds, whatever page_size asks for. From 4 the second bound ends
    // the loop after c4, so the third page has one.
    for (int i = start; i < start + 2 && i < 5; ++i) out.add_clouds()->set_id("c" + std::to_string(i));
    // Start 0 gives the token "2" and start 2 gives "4". At start 4 the sum is 6, no token is set,
    // and the client must take the page as the last.
    if (start + 2 < 5) out.set_next_page_token(std::to_string(start + 2));
    reply.Add()->CopyFrom(out);
    return grpc::Status::OK;
  });
  // Each request asks for what is still missing from the limit: 5, then 5 - 2 = 3, then 3 - 2 = 1.
  // With a limit of 2 the first page is enough, and its token must not be followed. Without a
  // limit the size stays at 1000, and only the missing token ends the reading.
  RunCases(*cloud_, {
      {.name = "a limit inside the third page",
       .args = {"resource-manager", "cloud", "list", "--limit", "5", "--format", "json"},
       .out_contains = "\"id\": \"c4\"",
       .calls = {{"CloudService/List", R"({"page_size":"5"})"},
                 {"CloudService/List", R"({"page_size":"3","page_token":"2"})"},
                 {"CloudService/List", R"({"page_size":"1","page_token":"4"})"}}},
      {.name = "a limit reached at a page's end asks no more",
       .args = {"resource-manager", "cloud", "list", "--limit", "2", "--format", "json"},
       .out_contains = "\"id\": \"c1\"",
       .calls = {{"CloudService/List", R"({"page_size":"2"})"}}},
      {.name = "no limit reads to the last page",
       .args = {"resource-manager", "cloud", "list", "--limit", "0"},
       .out_contains = "| c4 |",
       .calls = {{"CloudService/List", R"({"page_size":"1000"})"},
                 {"CloudService/List", R"({"page_size":"1000","page_token":"2"})"},
                 {"CloudService/List", R"({"page_size":"1000","page_token":"4"})"}}},
  });
}

// Checks the order of the flags in the help, not only that they are there. The run needs no test
// cloud, as help is printed without a request.
TEST_F(ResourceManagerTest, HelpListsFlagsInBindingOrder) {
  auto r = RunOru({"resource-manager", "folder", "update", "--help"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> order = {"--id", "--name", "--async", "--new-name", "--description", "--labels"};
  size_t at = 0;
  for (const auto& flag : order) {
    // The search goes on from the last flag found, so a flag printed too early is reported as
    // missing. The six spaces are the margin of a flag without a short letter, and the space at
    // the end keeps --id from matching a longer flag that begins the same way.
    size_t next = r.out.find("      " + flag + " ", at);
    // This stops the test at the first miss: npos as the next start would make the remaining
    // searches fail too and hide the flag that is really out of place.
    ASSERT_NE(next, std::string::npos) << flag << " after " << at << "\n" << r.out;
    at = next;
  }
}

}  // namespace
}  // namespace oru::testing
