// The container group end to end: registries, their IP permissions and
// repositories against the test cloud, with the requests each command sends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/cli_cases.h"
#include "tests/testcloud/access_bindings.h"
#include "tests/testcloud/container_registry_handlers.h"
#include "zarvok/cloud/containerregistry/v1/scanner.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::TestCloud;

// Runs container commands against a test cloud seeded with two registries and two repositories,
// and checks exit codes, output and the requests sent. gtest builds a new fixture for each TEST_F,
// so every test starts from the same seed and nothing leaks between tests. Inside one test the
// cloud keeps its state from command to command: later cases read what earlier ones created,
// labelled or deleted, so the order of cases matters. RunCases takes a table of commands with
// their expectations; RunCase hands back one result, for tests that cut an id out of the output
// and feed it to the next command.
class ContainerTest : public ::testing::Test {
 protected:
  // The cloud has to be running before the two Install calls, which take a reference to it, and
  // cr_ has to be set before anything is seeded through it.
  void SetUp() override {
    cloud_ = TestCloud::Start();
    bindings_ = tests::testcloud::AccessBindings::Install(*cloud_);
    cr_ = tests::testcloud::ContainerRegistryHandlers::Install(*cloud_);
    // The id and the name of a registry differ on purpose in what the tests can observe:
    // registry-1 as an argument resolves by id, main has to be looked up by name in folder-1.
    cr_->SeedRegistry("registry-1", "main", "folder-1");
    cr_->SeedRegistry("registry-2", "spare", "folder-1");
    // Repository names start with the id of the registry, not its name, so the app repository is
    // registry-1/app and never main/app. Both belong to registry-1.
    cr_->SeedRepository("repository-1", "registry-1/app");
    cr_->SeedRepository("repository-2", "registry-1/web");
  }

  // Declared first and so destroyed last: the fixture lets go of its two handler pointers before
  // the cloud they were installed on goes away.
  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<tests::testcloud::AccessBindings> bindings_;
  // Kept beyond SetUp because tests seed more through it (images, vulnerabilities) and read the
  // state back past the command line, as RegistryIpPermissions does.
  std::shared_ptr<tests::testcloud::ContainerRegistryHandlers> cr_;
};

// Puts the group words in front of the arguments, without a program name: Cmd("registry", {"get",
// "main"}) gives container registry get main.
std::vector<std::string> Cmd(const std::string& group, std::vector<std::string> args) {
  std::vector<std::string> out = {"container", group};
  out.insert(out.end(), args.begin(), args.end());
  return out;
}
std::vector<std::string> Registry(std::vector<std::string> args) { return Cmd("registry", std::move(args)); }
std::vector<std::string> Repository(std::vector<std::string> args) { return Cmd("repository", std::move(args)); }
std::vector<std::string> Image(std::vector<std::string> args) { return Cmd("image", std::move(args)); }
// Built by hand since lifecycle-policy sits one level deeper than the other groups and Cmd takes a
// single group word.
std::vector<std::string> Policy(std::vector<std::string> args) {
  std::vector<std::string> out = {"container", "repository", "lifecycle-policy"};
  out.insert(out.end(), args.begin(), args.end());
  return out;
}

// The folder of both seeded registries. Commands that look a registry up by name pass it as
// --folder-id, because that lookup is a List request on a folder; commands given a registry id can
// leave it out.
constexpr const char* kFolder = "folder-1";

TEST_F(ContainerTest, GroupTree) {
  auto r = RunCase(*cloud_, {.args = {"container", "--help"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The order in which the help must list the subgroups. It is not alphabetical, so a sorted
  // listing would fail here.
  const std::vector<std::string> order = {"registry", "repository", "image", "cluster", "node-group"};
  size_t at = 0;
  for (const auto& name : order) {
    // The line break, two spaces and trailing space match a whole entry of the command list, not
    // the same word inside a description. Searching from the previous hit makes an entry that
    // comes too early look missing.
    size_t found = r.out.find("\n  " + name + " ", at);
    // Has to stop the test: going on would store npos in at, and the searches after it would start
    // past the end of the text.
    ASSERT_NE(found, std::string::npos) << name << " missing or out of order in:\n" << r.out;
    at = found;
  }
  // The name may not occur anywhere in the group help, be it in the command list or in the text
  // around it.
  EXPECT_EQ(r.out.find("docker-credential"), std::string::npos) << r.out;
  auto ip = RunCase(*cloud_, {.args = Registry({"set-ip-permissions", "--help"})});
  // Shows that --pull is documented as a comma-separated list. It also proves the flag is present,
  // which the comparison on the next line builds on.
  EXPECT_NE(ip.out.find("--pull value[,value]"), std::string::npos) << ip.out;
  // Compares offsets in the help text to pin the order of the flags. A missing left-hand flag
  // gives npos, the largest size_t, so the check fails in that case too.
  EXPECT_LT(ip.out.find("--async"), ip.out.find("--pull")) << ip.out;
  EXPECT_LT(ip.out.find("--push"), ip.out.find("--yes")) << ip.out;
  auto images = RunCase(*cloud_, {.args = Image({"list", "--help"})});
  // These flags are not in alphabetical order: --limit comes after both name flags, and the two
  // checks chain through --repository-name.
  EXPECT_LT(images.out.find("--registry-name"), images.out.find("--repository-name")) << images.out;
  EXPECT_LT(images.out.find("--repository-name"), images.out.find("--limit")) << images.out;
}

// A positional registry is tried as an id first. For main that Get finds nothing, a List filtered
// by name in the folder yields registry-1, and a second Get fetches it, hence three calls. One
// registry is printed as a whole object, two or more as a table in the order of the arguments.
TEST_F(ContainerTest, RegistryReads) {
  // Expected bodies are proto3 JSON: 64-bit numbers are strings, as in "page_size":"100", and a
  // zero field is left out. That is why --limit 0 expects a body with no page_size at all. A list
  // makes one request of the given page size and does not go on to further pages.
  RunCases(*cloud_, {
      {.name = "one registry by name is printed whole, not as a table",
       .args = Registry({"get", "main", "--folder-id", kFolder}),
       .out_contains = "id: registry-1\nfolder_id: folder-1\nname: main\n",
       .calls = {{"RegistryService/Get", R"({"registry_id":"main"})"},
                 {"RegistryService/List", R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"main\""})"},
                 {"RegistryService/Get", R"({"registry_id":"registry-1"})"}}},
      {.name = "several registries print the table",
       .args = Registry({"get", "--folder-id", kFolder, "registry-1", "spare"}),
       .out = "+------------+-------+-----------+\n"
              "|     ID     | NAME  | FOLDER ID |\n"
              "+------------+-------+-----------+\n"
              "| registry-1 | main  | folder-1  |\n"
              "| registry-2 | spare | folder-1  |\n"
              "+------------+-------+-----------+\n\n",
       .check_calls = false},
      {.name = "the first missing registry ends the command with nothing printed",
       .args = Registry({"get", "nope", "main", "--folder-id", kFolder}),
       .exit_code = 1,
       .out = "",
       .err_contains = "registry with id or name \"nope\" not found",
       .check_calls = false},
      {.name = "list shows one page of --limit in the profile's folder",
       .args = Registry({"list", "--folder-id", kFolder, "--limit", "1", "--format", "json"}),
       .out_contains = "\"id\": \"registry-1\"",
       .calls = {{"RegistryService/List", R"({"folder_id":"folder-1","page_size":"1"})"}}},
      {.name = "a limit of 0 is sent as it is",
       .args = Registry({"list", "--folder-id", kFolder, "--limit", "0", "--format", "json"}),
       .out_contains = "registry-2",
       .calls = {{"RegistryService/List", R"({"folder_id":"folder-1"})"}}},
  });
}

// The cases on registry-2 build on one another: add-labels leaves a=1 and b=2, remove-labels of b
// and c then sends just a=1, and the delete comes last. Moving one of them changes what the others
// find. Removing c, which was never set, is not an error.
TEST_F(ContainerTest, RegistryChanges) {
  // An empty .calls states that the command fails before it sends anything; update main without a
  // field does not even look the name up. The update mask is sorted, so it reads labels,name
  // although --new-name was typed first. An update replaces the whole label map, which is why
  // remove-labels has to read the registry and send the labels that stay.
  RunCases(*cloud_, {
      {.name = "create takes the positional name, the folder and the labels",
       .args = Registry({"create", "third", "--labels", "a=1", "--folder-id", kFolder, "--format", "json"}),
       .out_contains = "\"name\": \"third\"",
       .calls = {{"RegistryService/Create", R"({"folder_id":"folder-1","name":"third","labels":{"a":"1"}})"},
                 {"OperationService/Get", ""}},
       .check_calls = false},
      {.name = "update without a field fails before resolving",
       .args = Registry({"update", "main", "--folder-id", kFolder}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "update sends the sorted mask",
       .args = Registry({"update", "registry-1", "--new-name", "renamed", "--labels", "k=v", "--async",
                         "--format", "json"}),
       .out_contains = "\"done\"",
       .calls = {{"RegistryService/Get", R"({"registry_id":"registry-1"})"},
                 {"RegistryService/Update",
                  R"({"registry_id":"registry-1","update_mask":"labels,name","name":"renamed","labels":{"k":"v"}})"}}},
      {.name = "add-labels writes over the current labels",
       .args = Registry({"add-labels", "registry-2", "--labels", "a=1,b=2", "--format", "json"}),
       .out_contains = "\"b\": \"2\"",
       .check_calls = false},
      {.name = "remove-labels sends the rest",
       .args = Registry({"remove-labels", "registry-2", "--labels", "b,c", "--async"}),
       .out_contains = "id:",
       .calls = {{"RegistryService/Get", R"({"registry_id":"registry-2"})"},
                 {"RegistryService/Get", R"({"registry_id":"registry-2"})"},
                 {"RegistryService/Update",
                  R"({"registry_id":"registry-2","update_mask":"labels","labels":{"a":"1"}})"}}},
      {.name = "remove-labels without --labels",
       .args = Registry({"remove-labels", "registry-2"}),
       .exit_code = 1,
       .err_contains = "--labels flag is required",
       .calls = {}},
      {.name = "one delete announces nothing and prints nothing",
       .args = Registry({"delete", "registry-2"}),
       .out = "",
       .calls = {{"RegistryService/Get", R"({"registry_id":"registry-2"})"},
                 {"RegistryService/Delete", R"({"registry_id":"registry-2"})"},
                 {"OperationService/Get", ""}},
       .check_calls = false},
  });
}

// The second case names main and spare again, so it relies on the first command, which fails on
// nope, having left both registries in place.
TEST_F(ContainerTest, RegistryDeletesSeveralInOrder) {
  // With several registries each one is announced on stderr, in argument order, while stdout
  // carries the JSON of the operations. The two are kept apart so that the output stays parseable.
  RunCases(*cloud_, {
      {.name = "the first failure stops the rest",
       .args = Registry({"delete", "--folder-id", kFolder, "main", "nope", "spare"}),
       .exit_code = 1,
       .err_contains = "not found",
       .check_calls = false},
      {.name = "with --async the operations of both are the list",
       .args = Registry({"delete", "--folder-id", kFolder, "main", "spare", "--async", "--format", "json"}),
       .out_contains = "DeleteRegistryMetadata",
       .err_contains = "'main' is deleting\n'spare' is deleting\n",
       .check_calls = false},
  });
}

// The cases form one sequence on the permissions of registry-1: set writes three, the declined set
// must leave them alone, add appends a fourth and remove takes two away. The read-back after the
// table checks the sum of it all.
TEST_F(ContainerTest, RegistryIpPermissions) {
  // Shared by two cases: with --yes the warning ends its line, while at a prompt the question
  // follows on the same line.
  const std::string warning = "WARN: All current ip permissions will be deleted.";
  // Pushes go before pulls whatever the order of the flags. A positional registry costs a Get
  // first, whereas --id is used as given, so those cases expect no lookup.
  // ORU_TEST_FORCE_INTERACTIVE makes the command treat its input as a terminal: Enter then counts
  // as no and still exits 0. The add case has "n" waiting on stdin and goes through all the same,
  // which shows that it never asks.
  RunCases(*cloud_, {
      {.name = "set with --yes warns and sends pushes before pulls",
       .args = Registry({"set-ip-permissions", "registry-1", "--pull", "10.1.0.0/16", "--push",
                         "10.0.0.1,10.0.0.2", "--yes"}),
       .err_contains = warning + "\n",
       .calls = {{"RegistryService/Get", R"({"registry_id":"registry-1"})"},
                 {"RegistryService/SetIpPermission",
                  R"({"registry_id":"registry-1","ip_permission":[{"action":"PUSH","ip":"10.0.0.1"},)"
                  R"({"action":"PUSH","ip":"10.0.0.2"},{"action":"PULL","ip":"10.1.0.0/16"}]})"},
                 {"OperationService/Get", ""}},
       .check_calls = false},
      {.name = "list shows the permissions; --limit is accepted and not sent",
       .args = Registry({"list-ip-permissions", "--id", "registry-1", "--limit", "5"}),
       .out = "+--------+-------------+\n"
              "| ACTION |     IP      |\n"
              "+--------+-------------+\n"
              "| PUSH   | 10.0.0.1    |\n"
              "| PUSH   | 10.0.0.2    |\n"
              "| PULL   | 10.1.0.0/16 |\n"
              "+--------+-------------+\n\n",
       .calls = {{"RegistryService/ListIpPermission", R"({"registry_id":"registry-1"})"}}},
      {.name = "declined with Enter: nothing resolved or sent, exit 0",
       .args = Registry({"set-ip-permissions", "registry-1"}),
       .stdin_text = "\n",
       .err_contains = warning + " Are you sure?[y/N] The operation was canceled.\n",
       .calls = {},
       .env = {{"ORU_TEST_FORCE_INTERACTIVE", "1"}}},
      {.name = "add sends ADD deltas without asking",
       .args = Registry({"add-ip-permissions", "--id", "registry-1", "--pull", "1.2.3.4"}),
       .stdin_text = "n\n",
       .calls = {{"RegistryService/UpdateIpPermission",
                  R"({"registry_id":"registry-1","ip_permission_deltas":[{"action":"ADD","ip_permission":)"
                  R"({"action":"PULL","ip":"1.2.3.4"}}]})"},
                 {"OperationService/Get", ""}},
       .check_calls = false,
       .env = {{"ORU_TEST_FORCE_INTERACTIVE", "1"}}},
      {.name = "remove sends REMOVE deltas, pushes first",
       .args = Registry({"remove-ip-permissions", "--id", "registry-1", "--pull", "10.1.0.0/16", "--push",
                         "10.0.0.2", "--async", "--format", "json"}),
       .out_contains = "UpdateIpPermissionMetadata",
       .calls = {{"RegistryService/UpdateIpPermission",
                  R"({"registry_id":"registry-1","ip_permission_deltas":[)"
                  R"({"action":"REMOVE","ip_permission":{"action":"PUSH","ip":"10.0.0.2"}},)"
                  R"({"action":"REMOVE","ip_permission":{"action":"PULL","ip":"10.1.0.0/16"}}]})"}}},
  });
  auto left = cr_->IpPermissions("registry-1");
  // Fatal, because the lines below index the first two elements and would read out of bounds in a
  // shorter list.
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].ip(), "10.0.0.1");
  EXPECT_EQ(left[1].ip(), "1.2.3.4");
}

// The list case expects the viewer role which the set case before it has written, so the two
// cannot be swapped.
TEST_F(ContainerTest, RegistryAccessBindings) {
  // Without a terminal the set command prints its warning and goes ahead without a question. For
  // the list, --limit 3 becomes the page size of a single request, sent after the Get that
  // resolves the positional registry.
  RunCases(*cloud_, {
      {.name = "set warns without a terminal",
       .args = Registry({"set-access-bindings", "registry-1", "--access-binding",
                         "role=viewer,subject=userAccount:u1"}),
       .err_contains = "WARN: All current access-bindings will be deleted.\n",
       .check_calls = false},
      {.name = "list shows one page",
       .args = Registry({"list-access-bindings", "registry-1", "--limit", "3", "--format", "json"}),
       .out_contains = "\"role_id\": \"viewer\"",
       .calls = {{"RegistryService/Get", R"({"registry_id":"registry-1"})"},
                 {"RegistryService/ListAccessBindings", R"({"resource_id":"registry-1","page_size":"3"})"}}},
  });
}

// A repository can be given by id or by its full name, and one command may mix both forms.
// Conflicting ways to name the subject, such as a positional value beside --name, are refused
// before a request is made.
TEST_F(ContainerTest, Repositories) {
  // Without --limit a list asks for 1000 entries, unlike the name lookup, which asks for 100. A
  // value of --registry-name is known to be a name, so the lookup goes straight to List with no
  // Get by id before it, and the request that follows carries the found registry-1 together with
  // the folder.
  RunCases(*cloud_, {
      {.name = "a name and an id: the table of two",
       .args = Repository({"get", "registry-1/app", "repository-2"}),
       .out = "+--------------+----------------+\n"
              "|      ID      |      NAME      |\n"
              "+--------------+----------------+\n"
              "| repository-1 | registry-1/app |\n"
              "| repository-2 | registry-1/web |\n"
              "+--------------+----------------+\n\n",
       .check_calls = false},
      {.name = "a positional value beside --name",
       .args = Repository({"get", "--name", "x", "y"}),
       .exit_code = 1,
       .err_contains = "positional argument 'repository' cannot be used together with --id or --name flags",
       .calls = {}},
      {.name = "list without a registry sends the folder alone",
       .args = Repository({"list", "--folder-id", kFolder, "--format", "json"}),
       .out_contains = "repository-2",
       .calls = {{"RepositoryService/List", R"({"folder_id":"folder-1","page_size":"1000"})"}}},
      {.name = "list by registry name looks it up in the folder",
       .args = Repository({"list", "--registry-name", "main", "--folder-id", kFolder, "--limit", "1",
                           "--format", "json"}),
       .out_contains = "repository-1",
       .calls = {{"RegistryService/List", R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"main\""})"},
                 {"RepositoryService/List",
                  R"({"registry_id":"registry-1","folder_id":"folder-1","page_size":"1"})"}}},
      {.name = "both registry flags",
       .args = Repository({"list", "--registry-name", "main", "--registry-id", "registry-1"}),
       .exit_code = 1,
       .err_contains = "only one of --registry-id or --registry-name should be passed",
       .calls = {}},
      {.name = "add-access-binding by repository name",
       .args = Repository({"add-access-binding", "registry-1/app", "--role", "viewer", "--subject",
                           "userAccount:u1"}),
       .check_calls = false},
  });
}

TEST_F(ContainerTest, Images) {
  // One image with tags and one without. The tags are deliberately checked later in this order, v1
  // before latest, which is not the alphabetical one.
  cr_->SeedImage("image-1", "registry-1/app", {"v1", "latest"});
  cr_->SeedImage("image-2", "registry-1/app", {});
  // Image list passes --registry-id on unchecked, so a single request is expected and no registry
  // lookup. Images are fetched by id alone, one Get per argument. The delete of image-2 has to
  // stay last, as the cases above it still need that image.
  RunCases(*cloud_, {
      {.name = "list sends the folder, the registry as typed and the repository name",
       .args = Image({"list", "--registry-id", "registry-1", "--repository-name", "registry-1/app", "--limit", "20",
                      "--folder-id", kFolder, "--format", "json"}),
       .out_contains = "\"id\": \"image-2\"",
       .calls = {{"ImageService/List",
                  R"({"registry_id":"registry-1","repository_name":"registry-1/app","folder_id":"folder-1","page_size":"20"})"}}},
      {.name = "list takes no positional argument",
       .args = Image({"list", "x"}),
       .exit_code = 1,
       .err_contains = "unknown command \"x\"",
       .calls = {}},
      {.name = "a positional id beside --id",
       .args = Image({"get", "--id", "image-1", "image-2"}),
       .exit_code = 1,
       .err_contains = "positional argument 'image' cannot be used together with --id",
       .calls = {}},
      {.name = "an empty positional id is an id: the call is made with it",
       .args = Image({"get", ""}),
       .exit_code = 1,
       .err_contains = "not found",
       .calls = {{"ImageService/Get", "{}"}}},
      {.name = "get of two ids is a table with tags joined",
       .args = Image({"get", "image-1", "image-2"}),
       .out_contains = "| image-1 |",
       .calls = {{"ImageService/Get", R"({"image_id":"image-1"})"}, {"ImageService/Get", R"({"image_id":"image-2"})"}}},
      {.name = "delete of one id",
       .args = Image({"delete", "image-2"}),
       .out = "",
       .check_calls = false},
  });
  // Two arguments are what brings up the table. image-2 is deleted by now, so image-1 is named
  // twice; a repeated id is accepted.
  auto r = RunCase(*cloud_, {.args = Image({"get", "image-1", "image-1"})});
  EXPECT_NE(r.out.find("| v1, latest |"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("COMPRESSED SIZE"), std::string::npos) << r.out;
}

// Scans one image, then follows the result through the listing, the last result, its
// vulnerabilities and the single view. The scan result id is known only at run time and is cut out
// of the JSON output.
TEST_F(ContainerTest, Scans) {
  namespace cr = zarvok::cloud::containerregistry::v1;
  cr_->SeedImage("image-1", "registry-1/app", {"v1"});
  // Used three times below, to give a count above one. Its texts also set the column widths of the
  // table checked at the end: libexample, with 10 characters, makes PACKAGE 10 wide.
  cr::Vulnerability high;
  high.set_severity(cr::Vulnerability::HIGH);
  high.mutable_package()->set_name("CVE-1");
  high.mutable_package()->set_package("libexample");
  high.mutable_package()->set_fixed_by("1.2");
  // Has a severity and no package data, to show that the table prints blank cells for it.
  cr::Vulnerability bare;
  bare.set_severity(cr::Vulnerability::NEGLIGIBLE);
  cr_->SeedVulnerabilities("image-1", {high, high, high, bare});
  // Has to run before the table below, whose scan list expects the result of this scan.
  auto scan = RunCase(*cloud_, {.args = Image({"scan", "image-1", "--format", "json"})});
  ASSERT_EQ(scan.exit_code, 0) << scan.err;
  EXPECT_NE(scan.out.find("\"image_id\": \"image-1\""), std::string::npos) << scan.out;
  // Three times high and one bare entry, in the short form of the scan list. Severities that did
  // not occur are left out.
  const std::string summary = "high:3, negligible:1";
  // Flag checks come before any request, so those cases expect no calls. They ask whether a flag
  // was given, not whether its value is blank, which is how a blank --image-id gets through. The
  // filter is trimmed at both ends, and one made up of spaces is dropped from the request.
  RunCases(*cloud_, {
      {.name = "last scan needs --image-id before anything",
       .args = Image({"get-last-scan-result", "image-1"}),
       .exit_code = 1,
       .err_contains = "--image-id should be specified",
       .calls = {}},
      {.name = "no subject of the scan list",
       .args = Image({"list-scan-results"}),
       .exit_code = 1,
       .err_contains = "one of --image-id, --repository-id or --repository-name should be specified",
       .calls = {}},
      {.name = "an image and a repository together",
       .args = Image({"list-scan-results", "--image-id", "image-1", "--repository-name", "registry-1/app"}),
       .exit_code = 1,
       .err_contains = "--image-id and --repository-name (or --repository-id) flags can't be used at the same time",
       .calls = {}},
      {.name = "the scan list of an image shows the summary; the filter is trimmed",
       .args = Image({"list-scan-results", "--image-id", "image-1", "--filter", "  status = READY  ", "--limit", "5"}),
       .out_contains = "| " + summary + " |",
       .calls = {{"ScannerService/List",
                  R"({"image_id":"image-1","page_size":"5","filter":"status = READY"})"}}},
      {.name = "an empty --image-id passes the check and sends the empty repository",
       .args = Image({"list-scan-results", "--image-id", "", "--filter", "   "}),
       .exit_code = 1,
       .err_contains = "Repository  not found",
       .calls = {{"ScannerService/List", R"({"repository_id":"","page_size":"1000"})"}}},
      {.name = "vulnerabilities need the scan result",
       .args = Image({"list-vulnerabilities"}),
       .exit_code = 1,
       .err_contains = "--scan-result-id should be specified",
       .calls = {}},
  });
  auto last = RunCase(*cloud_, {.args = Image({"get-last-scan-result", "--image-id", "image-1", "--format", "json"})});
  ASSERT_EQ(last.exit_code, 0) << last.err;
  // The 7 is the length of the searched text, from its first quote to the one that opens the
  // value. The quote before id keeps image_id from matching, since there an underscore stands in
  // front of id.
  const auto id_at = last.out.find("\"id\": \"") + 7;
  // Takes the characters up to the closing quote; the second argument of substr is a length, hence
  // the subtraction.
  const std::string scan_id = last.out.substr(id_at, last.out.find('"', id_at) - id_at);
  auto vulns = RunCase(*cloud_, {.args = Image({"list-vulnerabilities", "--scan-result-id", scan_id})});
  ASSERT_EQ(vulns.exit_code, 0) << vulns.err;
  // Headings are centred, with an odd space going to the right: PACKAGE in 10 columns gets one
  // extra space before it and two after. A change to the seeded texts can change these widths.
  EXPECT_NE(vulns.out.find("|  SEVERITY  | NAME  | ORIGIN | TYPE |  PACKAGE   | VERSION | FIXED BY | LINK |"),
            std::string::npos)
      << vulns.out;
  // The row of the bare entry. NEGLIGIBLE fills the 10 columns of SEVERITY exactly, and the other
  // cells are blank at full width.
  EXPECT_NE(vulns.out.find("| NEGLIGIBLE |       |        |      |            |         |          |      |"),
            std::string::npos)
      << vulns.out;
  auto one = RunCase(*cloud_, {.args = Image({"get-scan-result", scan_id})});
  // Upper-case headings belong to tables, and one scan result is printed whole, so the word must
  // not turn up.
  EXPECT_EQ(one.out.find("VULNERABILITIES"), std::string::npos) << one.out;
  // The count is a 64-bit number, which proto3 JSON writes as a string, and the quotes stay in the
  // printed text. The scan list shows the same count as high:3.
  EXPECT_NE(one.out.find("high: \"3\""), std::string::npos) << one.out;
}

// Creates a policy, changes it through many updates, dry-runs it and deletes it. The ids of the
// policy and of the dry run come from command output and are spliced into the expected request
// bodies.
TEST_F(ContainerTest, LifecyclePolicies) {
  // An untagged image for the dry run near the end, where the affected-images case expects to find
  // it.
  cr_->SeedImage("image-1", "registry-1/app", {});
  const std::string dir = ::testing::TempDir() + "/container-rules";
  // Needed because ofstream does not create directories. It is no error if the directory is still
  // there from an earlier run.
  std::filesystem::create_directories(dir);
  const std::string rules = dir + "/rules.json";
  // The capital in Description and the spaces around 2d are there to be normalised: the update
  // case below expects description and 172800s, which is 2 times 86400 seconds. The stream is a
  // temporary, so the file is flushed and closed at the end of this statement, before a command
  // reads it.
  std::ofstream(rules) << R"([{"Description":"old","expire_period":" 2d ","untagged":true,"retained_top":3}])";
  // Never created. It serves both the case that must fail on opening the file and the declined
  // update, which must not get as far as opening it.
  const std::string missing = dir + "/missing.json";
  const std::string after_nul = dir + "/after-nul.json";
  // The NUL is appended as a character, because inside a literal it would end the string on
  // conversion to std::string. The JSON before it is 55 bytes long, so the NUL is byte 56 counted
  // from one, the position in the expected error. Editing this JSON moves that number.
  std::ofstream(after_nul) << std::string(R"([{"description":"d","tag_regexp":".*","untagged":true}])") + '\0' +
                                  "garbage{";
  const std::string warning = "WARN: All current lifecycle rules will be overwritten.";
  // Runs without --async and with JSON output, so that the id of the finished policy can be read
  // from it.
  auto created = RunCase(*cloud_, {.args = Policy({"create", "p1", "--repository-name", "registry-1/app", "--rules",
                                                   rules, "--active", "--format", "json"})});
  ASSERT_EQ(created.exit_code, 0) << created.err;
  // The opening quote in the searched text skips keys that merely end in id, such as
  // repository_id; 7 is the length of that text.
  const auto id_at = created.out.find("\"id\": \"") + 7;
  const std::string id = created.out.substr(id_at, created.out.find('"', id_at) - id_at);
  // Update works in a fixed order: flag rules, then the warning and the question, then the rules
  // file, and last the request. So a declined update exits 0 even though its file is missing, and
  // an unreadable file sends nothing. Create always states a status, DISABLED unless --active is
  // on, and its --active=false equals leaving the flag out. The id goes into the raw JSON strings
  // by concatenation, so this table must come after it has been read.
  RunCases(
      *cloud_,
      {
          {.name = "create without --active is disabled and sends no rules",
           .args = Policy({"create", "p2", "--repository-id", "repository-1", "--async"}),
           .out_contains = "  status: DISABLED\n\n",
           .calls = {{"LifecyclePolicyService/Create",
                      R"({"repository_id":"repository-1","name":"p2","status":"DISABLED"})"}}},
          {.name = "a rules file is read whole: more after a NUL is refused, nothing is sent",
           .args = Policy({"create", "p4", "--repository-id", "repository-1", "--rules", after_nul}),
           .exit_code = 1,
           .err_contains = "rules file: not valid JSON at byte 56",
           .calls = {}},
          {.name = "create with --active=false is disabled",
           .args = Policy({"create", "p3", "--repository-id", "repository-1", "--active=false", "--async"}),
           .out_contains = "  status: DISABLED\n",
           .calls = {{"LifecyclePolicyService/Create",
                      R"({"repository_id":"repository-1","name":"p3","status":"DISABLED"})"}}},
          {.name = "list with no flag",
           .args = Policy({"list"}),
           .exit_code = 1,
           .err_contains =
               "exactly one of '--registry-id', '--repository-id', '--repository-name' or '--registry-name' "
               "should be set, but nothing is set",
           .calls = {}},
          {.name = "list with two flags",
           .args = Policy({"list", "--registry-id", "r", "--repository-name", "x"}),
           .exit_code = 1,
           .err_contains = "but '--registry-id' and '--repository-name' are set",
           .calls = {}},
          {.name = "list by registry name sends the registry",
           .args = Policy({"list", "--registry-name", "main", "--folder-id", kFolder, "--limit", "7"}),
           .out_contains = "| REPOSITORY ID |",
           .calls = {{"RegistryService/List",
                      R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"main\""})"},
                     {"LifecyclePolicyService/List", R"({"registry_id":"registry-1","page_size":"7"})"}}},
          {.name = "an empty positional id is an id: the call is made with it",
           .args = Policy({"get", ""}),
           .exit_code = 1,
           .err_contains = "not found",
           .calls = {{"LifecyclePolicyService/Get", "{}"}}},
          {.name = "both --activate and --disable",
           .args = Policy({"update", id, "--activate", "--disable"}),
           .exit_code = 1,
           .err_contains = "maximum one of '--activate' or '--disable' should be set",
           .calls = {}},
          {.name = "a status switch given as false asks for nothing",
           .args = Policy({"update", id, "--activate=false"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          // Given as false a status switch still counts in the rule.
          {.name = "--activate=false beside --disable counts in the rule",
           .args = Policy({"update", id, "--activate=false", "--disable"}),
           .exit_code = 1,
           .err_contains = "maximum one of '--activate' or '--disable' should be set",
           .calls = {}},
          {.name = "nothing to update and no warning",
           .args = Policy({"update", id, "--yes"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "declined: the file is never read, exit 0",
           .args = Policy({"update", id, "--new-rules", missing}),
           .stdin_text = "n\n",
           .err_contains = warning + " Are you sure?[y/N] The operation was canceled.\n",
           .calls = {},
           .env = {{"ORU_TEST_FORCE_INTERACTIVE", "1"}}},
          {.name = "without a terminal: warning, then the rules of the file",
           .args = Policy({"update", id, "--new-rules", rules, "--async"}),
           .out_contains = "UpdateLifecyclePolicyMetadata",
           .err_contains = warning + "\n",
           .calls =
               {{"LifecyclePolicyService/Update",
                 R"({"lifecycle_policy_id":")" + id +
                     R"(","update_mask":"rules",)"
                     R"("rules":[{"description":"old","expire_period":"172800s","untagged":true,"retained_top":"3"}]})"}}},
          {.name = "a rules file that is not there",
           .args = Policy({"update", id, "--new-rules", missing}),
           .exit_code = 1,
           .err_contains = "no such file or directory",
           .calls = {}},
          {.name = "new name and activate: sorted paths, ACTIVE",
           .args = Policy({"update", "--id", id, "--new-name", "n", "--activate", "--async"}),
           .out_contains = "  name: \"n\"\n",
           .calls = {{"LifecyclePolicyService/Update",
                      R"({"lifecycle_policy_id":")" + id +
                          R"(","update_mask":"name,status","name":"n","status":"ACTIVE"})"}}},
      });
  // Uses the rules which the updates above left in the policy, and must come before the policy is
  // deleted in the last table.
  auto run = RunCase(*cloud_, {.args = Policy({"dry-run", id, "--format", "json"})});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Kept as a variable so that its own size gives the offset of the value.
  const std::string key = "\"dry_run_lifecycle_policy_result_id\": \"";
  const auto result_at = run.out.find(key) + key.size();
  const std::string result = run.out.substr(result_at, run.out.find('"', result_at) - result_at);
  // The policy id and the result id are not interchangeable: listing the results takes the former,
  // while the affected images and the single result take the latter. The delete comes last because
  // the other cases read what belongs to the policy.
  RunCases(*cloud_, {
      {.name = "the dry-run results of the policy",
       .args = Policy({"list-dry-run-results", id}),
       .out_contains = "| RESULT ID | LIFECYCLE POLICY ID | AFFECTED IMAGES COUNT |",
       .calls = {{"LifecyclePolicyService/ListDryRunResults",
                  R"({"lifecycle_policy_id":")" + id + R"(","page_size":"1000"})"}}},
      {.name = "the images a dry run picked",
       .args = Policy({"list-dry-run-affected-images", "--id", result, "--format", "json"}),
       .out_contains = "\"id\": \"image-1\"",
       .calls = {{"LifecyclePolicyService/ListDryRunResultAffectedImages",
                  R"({"dry_run_lifecycle_policy_result_id":")" + result + R"(","page_size":"1000"})"}}},
      {.name = "one dry-run result",
       .args = Policy({"get-dry-run-result", result}),
       .out_contains = "lifecycle_policy_id: " + id,
       .calls = {{"LifecyclePolicyService/GetDryRunResult",
                  R"({"dry_run_lifecycle_policy_result_id":")" + result + R"("})"}}},
      {.name = "delete of the policy",
       .args = Policy({"delete", id}),
       .out = "",
       .check_calls = false},
  });
}

}  // namespace
}  // namespace oru::testing
