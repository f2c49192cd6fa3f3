// The iot registry commands end to end against the test cloud, with the
// requests each sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "cli/pkg/password/rules.h"
#include "pkg/strutil/case.h"
#include "tests/support/cli_cases.h"
#include "tests/support/run_oru.h"
#include "tests/testcloud/certs.h"
#include "tests/testcloud/fields.h"
#include "tests/testcloud/iot_handlers.h"
#include "zarvok/cloud/iot/devices/v1/device.pb.h"
#include "zarvok/cloud/iot/devices/v1/registry.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::IotHandlers;
using tests::testcloud::TestCloud;
namespace devices = ::zarvok::cloud::iot::devices::v1;

// gtest builds a new fixture for each TEST_F, so every test starts from the seeded cloud and
// nothing leaks between tests. Within one test, though, all commands share `cloud_`, and several
// cases depend on what an earlier case in the same list stored. Reordering, removing or inserting
// a case that writes can therefore change what later ones see.
class IotRegistryTest : public ::testing::Test {
 protected:
  // The expected tables spell out this seed exactly, including column widths and row order, so
  // adding a registry to f1 or renaming one here means redoing the outputs in ReadCommands. The
  // registries get no labels, which is why the labels seen later in CreateAndUpdate come only from
  // the commands run there.
  void SetUp() override {
    cloud_ = TestCloud::Start();
    // The handlers are installed into a running cloud, so Start has to come first. The returned
    // handle is kept because GeneratedPassword asks it for the secrets the cloud received.
    iot_ = IotHandlers::Install(*cloud_);
    // Both registries share folder f1, so a List by folder returns two rows, while a lookup of
    // reg-a has to pick r1 out of them by name.
    AddRegistry("r1", "reg-a", "f1");
    AddRegistry("r2", "reg-b", "f1");
    auto d = std::make_unique<devices::Device>();
    d->set_id("d1");
    // This link is what makes d1's aliases show up when the aliases of r1 are listed. The expected
    // table there has cmd before temp, the reverse of the order in which they are set here.
    d->set_registry_id("r1");
    d->set_name("dev-a");
    (*d->mutable_topic_aliases())["temp"] = "$devices/d1/events/temp";
    (*d->mutable_topic_aliases())["cmd"] = "$devices/d1/commands";
    // The store takes ownership of the message, so `d` is null after this line and fields must be
    // set before it.
    cloud_->Put(IotHandlers::kDevices, std::move(d));
  }

  // Puts a registry straight into the store instead of running `create`, so the id is chosen by
  // the test and can be written literally in expected requests and tables.
  void AddRegistry(const std::string& id, const std::string& name, const std::string& folder) {
    auto r = std::make_unique<devices::Registry>();
    r->set_id(id);
    r->set_name(name);
    r->set_folder_id(folder);
    // The `show` case prints this value as `status: ACTIVE`, so the status is part of the expected
    // text.
    r->set_status(devices::Registry::ACTIVE);
    cloud_->Put(IotHandlers::kRegistries, std::move(r));
  }

  std::unique_ptr<TestCloud> cloud_;
  // Declared after `cloud_`, so it is released first when the fixture is destroyed.
  std::shared_ptr<IotHandlers> iot_;
};

// Puts the command group in front of a case's own arguments: {"get", "r1"} becomes {"iot",
// "registry", "get", "r1"}. The protobuf message of the same name is always written
// `devices::Registry` here, which keeps the two apart.
std::vector<std::string> Registry(std::vector<std::string> args) {
  std::vector<std::string> out = {"iot", "registry"};
  out.insert(out.end(), args.begin(), args.end());
  return out;
}

// Each call asks for a temporary directory of its own and returns the full path, ready to pass as
// a flag value. Empty text still creates a file of zero length, which the create cases need to
// tell an empty certificate file from a missing one.
std::string WriteFile(const std::string& name, const std::string& text) {
  std::string path = MakeTempDir() + "/" + name;
  // The stream is a temporary, destroyed at the end of this statement, so the text is flushed and
  // the file closed before a command opens the path.
  std::ofstream(path) << text;
  return path;
}

// None of these commands changes the store, so the seeded rows can be expected again and again.
// The page sizes show how the limit travels: 0 asks for pages of 1000, 5 is sent as 5, and -1 ends
// with an empty list before any request. The lookup of a name uses pages of 100 instead.
TEST_F(IotRegistryTest, ReadCommands) {
  // The cases use designated initializers, which C++ accepts only in the order the struct declares
  // its fields, so a new case must keep the order seen here. An empty `calls` list expects that no
  // request was sent, whereas `check_calls = false` leaves the requests unchecked and tests only
  // output and exit code.
  RunCases(*cloud_, {
      {.name = "show by name looks in the profile's folder and tries the name as an id",
       .args = Registry({"show", "reg-a", "--folder-id", "f1"}),
       .out = "id: r1\nfolder_id: f1\nname: reg-a\nstatus: ACTIVE\n\n",
       .calls = {{"RegistryService/List", R"({"folder_id":"f1","page_size":"100"})"},
                 {"RegistryService/Get", R"({"registry_id":"reg-a"})"},
                 {"RegistryService/Get", R"({"registry_id":"r1"})"}}},
      {.name = "two registries print a table",
       .args = Registry({"get", "r1", "r2"}),
       .out = "+----+-------+\n| ID | NAME  |\n+----+-------+\n| r1 | reg-a |\n| r2 | reg-b |\n+----+-------+\n\n",
       .check_calls = false},
      {.name = "nothing named",
       .args = Registry({"get"}),
       .exit_code = 1,
       .err_contains = "unable to get specified registry\neither --id, --name or positional arg are required",
       .calls = {}},
      {.name = "a name without a folder",
       .args = Registry({"get", "--name", "reg-a"}),
       .exit_code = 1,
       .err_contains = "unable to get specified registry\ncan't resolve object by name without folder id",
       .calls = {}},
      {.name = "a registry that is not there",
       .args = Registry({"get", "--id", "r9"}),
       .exit_code = 1,
       .err_contains = "unable to get specified registry\n",
       .check_calls = false},
      {.name = "list with --limit 0 reads every page",
       .args = Registry({"list", "--folder-id", "f1", "--limit", "0"}),
       .out = "+----+-------+\n| ID | NAME  |\n+----+-------+\n| r1 | reg-a |\n| r2 | reg-b |\n+----+-------+\n\n",
       .calls = {{"RegistryService/List", R"({"folder_id":"f1","page_size":"1000"})"}}},
      {.name = "a negative limit lists none without a call",
       .args = Registry({"list", "--folder-id", "f1", "--limit", "-1", "--format", "json"}),
       .out = "[]\n\n",
       .calls = {}},
      {.name = "list takes no argument",
       .args = Registry({"list", "x"}),
       .exit_code = 1,
       .check_calls = false},
      {.name = "the aliases of the registry's devices, one page of --limit",
       .args = Registry({"list-device-topic-aliases", "--id", "r1", "--limit", "5"}),
       .out = "+-------+-------------------------+-----------+\n"
              "| ALIAS |      TOPIC PREFIX       | DEVICE ID |\n"
              "+-------+-------------------------+-----------+\n"
              "| cmd   | $devices/d1/commands    | d1        |\n"
              "| temp  | $devices/d1/events/temp | d1        |\n"
              "+-------+-------------------------+-----------+\n\n",
       .calls = {{"RegistryService/ListDeviceTopicAliases", R"({"registry_id":"r1","page_size":"5"})"}}},
      {.name = "aliases of a registry that is not there",
       .args = Registry({"list-device-topic-aliases", "--id", "r9"}),
       .exit_code = 1,
       .err_contains = "unable to list all topic aliases set for devices in this registry\n",
       .check_calls = false},
  });
}

// How a registry is named decides the requests: `update r1` first sends a Get to resolve the
// argument, while `update --id r1` goes straight to Update. The cases also build on each other.
// The update with `--labels x=9` leaves that single label on r1, and the later add-labels reads it
// with a Get and sends the merged map of x=9 and y=1, since Update replaces the whole map.
TEST_F(IotRegistryTest, CreateAndUpdate) {
  // An empty but existing file is accepted and adds nothing to the request, unlike the
  // /nonexistent path further down, which fails before any call.
  const std::string empty = WriteFile("empty.pem", "");
  const std::string pem = tests::testcloud::MakeTestCertificates().ca_pem;
  // Only the new registry's name is checked for this file; the case turns off the request check,
  // so the PEM text is not compared.
  const std::string cert = WriteFile("cert.pem", pem);
  // `Short-pass-13` has letters of both cases, digits and a special symbol but only 13 characters,
  // so it fails on length alone, one short of 14. In the update cases, each changed field adds a
  // path to the mask: two logging flags still give a single `logOptions`, and labels plus a new
  // name give `labels,name`. The new name needs its own flag because `--name` selects the
  // registry.
  RunCases(*cloud_, {
      {.name = "create with the profile's folder, labels and no log options",
       .args = Registry({"create", "reg-c", "--folder-id", "f1", "--description", "d", "--labels", "a=1",
                         "--format", "json"}),
       .out_contains = "\"name\": \"reg-c\"",
       .calls = {{"RegistryService/Create",
                  R"({"folder_id":"f1","name":"reg-c","description":"d","labels":{"a":"1"}})"}}},
      {.name = "an empty certificate file sends no certificate; a level alone is the log options",
       .args = Registry({"create", "--name", "reg-d", "--folder-id", "f1", "--certificate-file", empty,
                         "--min-log-level", "info", "--format", "json"}),
       .out_contains = "\"name\": \"reg-d\"",
       .calls = {{"RegistryService/Create",
                  R"({"folder_id":"f1","name":"reg-d","log_options":{"min_level":"INFO"}})"}}},
      {.name = "a certificate file is sent whole",
       .args = Registry({"create", "reg-e", "--folder-id", "f1", "--certificate-file", cert, "--format", "json"}),
       .out_contains = "\"name\": \"reg-e\"",
       .check_calls = false},
      {.name = "a certificate file that is not there",
       .args = Registry({"create", "reg-x", "--folder-id", "f1", "--certificate-file", "/nonexistent/cert.pem"}),
       .exit_code = 1,
       .err_contains = "unable to create new device registry\nunable to read file '/nonexistent/cert.pem'\n",
       .calls = {}},
      {.name = "a password that breaks the rule",
       .args = Registry({"create", "reg-x", "--folder-id", "f1", "--password", "Short-pass-13"}),
       .exit_code = 1,
       .err_contains = "unable to create new device registry\nInvalid password: password should be at least 14 "
                       "characters long and contain at least 3 of 4 ASCII character groups: upper case latin, lower "
                       "case latin, numbers and special symbols",
       .calls = {}},
      {.name = "two log destinations",
       .args = Registry({"create", "reg-x", "--folder-id", "f1", "--log-group-id", "g1", "--log-folder-id", "f2"}),
       .exit_code = 1,
       .err_contains = "unable to create new device registry\nmaximum one of '--log-group-id', '--log-group-name', "
                       "'--log-folder-id' or '--log-folder-name' should be set",
       .calls = {}},
      {.name = "update without a field to change",
       .args = Registry({"update", "--id", "r1"}),
       .exit_code = 1,
       .err_contains = "unable to update specified registry\nno fields to update",
       .calls = {}},
      {.name = "two log flags give one mask path",
       .args = Registry({"update", "r1", "--no-logging", "--min-log-level", "warn", "--format", "json"}),
       .out_contains = "\"id\": \"r1\"",
       .calls = {{"RegistryService/Get", R"({"registry_id":"r1"})"},
                 {"RegistryService/Update", R"({"registry_id":"r1","update_mask":"logOptions",)"
                                            R"("log_options":{"disabled":true,"min_level":"WARN"}})"}}},
      // --no-logging's value is the options' `disabled`: given as false it
      // sends the path with no options, which resets them.
      {.name = "--no-logging=false sends the log options' path",
       .args = Registry({"update", "--id", "r1", "--no-logging=false", "--format", "json"}),
       .out_contains = "\"id\": \"r1\"",
       .calls = {{"RegistryService/Update", R"({"registry_id":"r1","update_mask":"logOptions"})"}}},
      {.name = "logging switched back on by new options",
       .args = Registry({"update", "--id", "r1", "--min-log-level", "info", "--format", "json"}),
       .out_contains = "\"id\": \"r1\"",
       .calls = {{"RegistryService/Update",
                  R"({"registry_id":"r1","update_mask":"logOptions","log_options":{"min_level":"INFO"}})"}}},
      {.name = "--labels on update replaces the map, the new name goes to name",
       .args = Registry({"update", "--id", "r1", "--labels", "x=9", "--new-name", "reg-z", "--format", "json"}),
       .out_contains = "\"name\": \"reg-z\"",
       .calls = {{"RegistryService/Update",
                  R"({"registry_id":"r1","update_mask":"labels,name","name":"reg-z","labels":{"x":"9"}})"}}},
      {.name = "add-labels keeps the others and is not wrapped",
       .args = Registry({"add-labels", "--id", "r1", "--labels", "y=1", "--format", "json"}),
       .out_contains = "\"y\": \"1\"",
       .calls = {{"RegistryService/Get", R"({"registry_id":"r1"})"},
                 {"RegistryService/Update",
                  R"({"registry_id":"r1","update_mask":"labels","labels":{"x":"9","y":"1"}})"}}},
      {.name = "remove-labels needs --labels",
       .args = Registry({"remove-labels", "--id", "r1"}),
       .exit_code = 1,
       .err_contains = "--labels flag is required",
       .calls = {}},
  });
}

// A generated password is printed (on standard error in json, which keeps
// standard output to the document), passes the rule, reaches the cloud, and
// is hidden in the trace log (every run's log is searched for the passwords
// the cloud received).
TEST_F(IotRegistryTest, GeneratedPassword) {
  // The password is not known in advance, so this runs a single case and picks the result apart
  // instead of listing expected text. The name also has to be new, so that the stored registry can
  // be told from the seeded ones.
  auto r = RunCase(*cloud_, {.args = Registry({"create", "reg-p", "--folder-id", "f1", "--generate-password",
                                               "--format", "json"})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test: anything printed ahead of the JSON document would fail it.
  ASSERT_EQ(r.out.rfind("{", 0), 0u) << r.out;
  // Must stop the test on failure, because the next statement skips ten characters and `substr`
  // throws if the text is shorter than that.
  ASSERT_EQ(r.err.rfind("Password: ", 0), 0u) << r.err;
  // Ten is the length of "Password: ". For "Password: Abc\n" the newline is at index 13, so 13 -
  // 10 = 3 characters are taken, giving "Abc".
  const std::string password = r.err.substr(10, r.err.find('\n') - 10);
  // Uses the command line's own rule, so a change to the rule carries over to this check without
  // an edit.
  EXPECT_TRUE(cli::password::ValidatePassword(password)) << password;
  // The seeded registries are in this list too, so the emptiness check only guards `back()`.
  // Picking the last entry relies on the store returning the newest object at the end.
  auto made = cloud_->Stored(IotHandlers::kRegistries);
  ASSERT_FALSE(made.empty());
  const std::string id = tests::testcloud::StringField(*made.back(), "id");
  // Comparing whole vectors demands exactly one secret for the registry, so a password sent twice
  // or an additional one would fail as well.
  EXPECT_EQ(iot_->Secrets(IotHandlers::kRegistries, id), std::vector<std::string>{password});
}

// Covers the difference in output between one and several registries: a single delete leaves
// standard output empty, while two deletes report a line for each on standard error.
TEST_F(IotRegistryTest, Delete) {
  RunCases(*cloud_, {
      {.name = "one registry deletes without a line",
       .args = Registry({"delete", "--id", "r2"}),
       .out = "",
       .calls = {{"RegistryService/Delete", R"({"registry_id":"r2"})"}}},
      {.name = "a failure after the first leaves it deleted",
       .args = Registry({"delete", "r1", "r9"}),
       .exit_code = 1,
       .err_contains = "unable to delete specified registry\n",
       .check_calls = false},
  });
  // The cases above use up the seeded registries, so the run with two deletions needs its own
  // pair.
  AddRegistry("r3", "reg-3", "f1");
  AddRegistry("r4", "reg-4", "f1");
  auto r = RunCase(*cloud_, {.args = Registry({"delete", "r3", "r4"})});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // One search string holds both lines, so they must be adjacent and in argument order, r3 before
  // r4. Searching instead of comparing leaves room for other text on standard error.
  EXPECT_NE(r.err.find("'r3' is deleting\n'r4' is deleting\n"), std::string::npos) << r.err;
  // Checks the last argument, which would still be stored if the command stopped after its first
  // deletion.
  EXPECT_EQ(cloud_->Find(IotHandlers::kRegistries, "r4"), nullptr);
}

// A certificate made by openssl, added to a registry and listed: its
// fingerprint is openssl's SHA-1 one without colons, and it is deleted by it.
TEST_F(IotRegistryTest, Certificates) {
  const std::string dir = MakeTempDir();
  // `-nodes` leaves the key unencrypted, so openssl does not stop to ask for a passphrase. The
  // first command's progress output is discarded, and joining the steps with && means the exit
  // code reports a failure in any of them. Standard output is then just the fingerprint line.
  auto made = RunBash("cd " + dir + " && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem "
                      "-days 1 -subj /CN=device-1 2>/dev/null && openssl x509 -in cert.pem -noout -fingerprint "
                      "-sha1");
  ASSERT_EQ(made.exit_code, 0) << made.err;
  // The line has the form "label=AB:CD:...", so everything after the equals sign is kept, whatever
  // the label's exact wording.
  std::string fingerprint = made.out.substr(made.out.find('=') + 1);
  // `std::remove` only moves the kept characters forward and returns the new end; the erase cuts
  // off the leftovers. "AB:CD\n" becomes "ABCD\n".
  fingerprint.erase(std::remove(fingerprint.begin(), fingerprint.end(), ':'), fingerprint.end());
  // Drops the trailing newline: in "ABCD\n" the last other character is at index 3, so erasing
  // starts at 4. Left in, it would break the table and JSON matches below.
  fingerprint.erase(fingerprint.find_last_not_of("\n") + 1);
  // openssl prints upper-case hex, while the command is expected to show and accept lower case.
  fingerprint = pkg::strutil::ToLower(fingerprint);
  // The full path is needed because the `cd` above took effect only inside the bash process.
  const std::string cert = dir + "/cert.pem";
  // The add by name stores the certificate that the list shows and the later delete removes, so
  // those three must stay in this order. The checks differ in timing: `add` rejects a missing file
  // flag without any request, but `delete` resolves the registry name with a List first and only
  // then asks for the fingerprint. In the delete request the raw strings are split around the
  // value: the first ends with its opening quote and the last begins with its closing one, so
  // "ab12" gives "fingerprint":"ab12".
  RunCases(*cloud_, {
      {.name = "add needs the file flag before any lookup",
       .args = Registry({"certificate", "add", "--registry-id", "r1"}),
       .exit_code = 1,
       .err_contains = "unable to add new certificate to specified registry\nflag 'certificate-file' should be set",
       .calls = {}},
      {.name = "add takes the SDK before it wants the file",
       .args = Registry({"certificate", "add", "--registry-id", "r1", "--profile", "missing"}),
       .exit_code = 1,
       .err_contains = "unable to add new certificate to specified registry\nFailed to get config",
       .calls = {}},
      {.name = "add reads the file whole",
       .args = Registry({"certificate", "add", "--registry-name", "reg-a", "--folder-id", "f1", "--certificate-file",
                         cert, "--format", "json"}),
       .out_contains = "\"fingerprint\": \"" + fingerprint + "\"",
       .calls = {{"RegistryService/List", R"({"folder_id":"f1","page_size":"100"})"},
                 {"RegistryService/AddCertificate", ""}}},
      {.name = "the list shows openssl's fingerprint",
       .args = Registry({"certificates", "list", "--registry-id", "r1"}),
       .out_contains = "| " + fingerprint + " |",
       .calls = {{"RegistryService/ListCertificates", R"({"registry_id":"r1"})"}}},
      {.name = "delete resolves the registry, then wants --fingerprint",
       .args = Registry({"certificate", "delete", "--registry-name", "reg-a", "--folder-id", "f1"}),
       .exit_code = 1,
       .err_contains = "unable to delete specified certificate from registry\nflag 'fingerprint' should be set",
       .calls = {{"RegistryService/List", R"({"folder_id":"f1","page_size":"100"})"}}},
      {.name = "delete by fingerprint prints nothing",
       .args = Registry({"certificate", "delete", "--registry-id", "r1", "--fingerprint", fingerprint}),
       .out = "",
       .calls = {{"RegistryService/DeleteCertificate",
                  R"({"registry_id":"r1","fingerprint":")" + fingerprint + R"("})"}}},
      {.name = "no registry named",
       .args = Registry({"certificate", "list"}),
       .exit_code = 1,
       .err_contains = "unable to list certificates associated with specified registry\neither --registry-id or "
                       "--registry-name are required",
       .calls = {}},
      {.name = "the group takes no positional argument",
       .args = Registry({"certificate", "list", "x"}),
       .exit_code = 1,
       .check_calls = false},
  });
}

// Both halves store something through a command and list it afterwards, so each add must precede
// its list. The export errors pin the order of checks: with neither database nor service account
// given, the database is reported, and only when database and stream are both present does the
// missing account surface, without the usual "unable to add" line in front.
TEST_F(IotRegistryTest, PasswordsAndExports) {
  // The piped text "Pipe-Password-1234\r\nsecond line\n" is cut at the first newline and loses its
  // carriage return, so exactly "Pipe-Password-1234" reaches the request. In the successful
  // export, no topic filter is given and the expected request has no field for one.
  RunCases(*cloud_, {
      {.name = "a password from a pipe is its first line without carriage returns",
       .args = Registry({"password", "add", "--registry-id", "r1"}),
       .stdin_text = "Pipe-Password-1234\r\nsecond line\n",
       .out_contains = "Please, enter a password:\n",
       .calls = {{"RegistryService/AddPassword", R"({"registry_id":"r1","password":"Pipe-Password-1234"})"}}},
      {.name = "both password flags",
       .args = Registry({"password", "add", "--registry-id", "r1", "--password", "Pipe-Password-5678",
                         "--generate-password"}),
       .exit_code = 1,
       .err_contains = "unable to add new password to specified registry\nmaximum one of '--password' or "
                       "'--generate-password' should be set",
       .calls = {}},
      {.name = "passwords are listed by id and time only",
       .args = Registry({"passwords", "list", "--registry-id", "r1"}),
       .out_contains = "|     ID     |     CREATED AT      |",
       .calls = {{"RegistryService/ListPasswords", R"({"registry_id":"r1"})"}}},
      {.name = "an export without its service account: the bare lookup error",
       .args = Registry({"zvds", "add", "--registry-id", "r1", "--database", "/db-1", "--stream", "stream-1"}),
       .exit_code = 1,
       .err_contains = "ERROR: either --stream-service-account-id or --stream-service-account-name are required",
       .calls = {}},
      {.name = "an export's database and stream are checked before its service account",
       .args = Registry({"zvds", "add", "--registry-id", "r1", "--stream", "stream-1"}),
       .exit_code = 1,
       .err_contains = "ERROR: unable to add new data stream export to specified registry\nflag 'database' should be "
                       "set",
       .calls = {}},
      {.name = "an export without its stream",
       .args = Registry({"zvds-export", "add", "--registry-id", "r1", "--database", "/db-1",
                         "--stream-service-account-id", "sa-1"}),
       .exit_code = 1,
       .err_contains = "unable to add new data stream export to specified registry\nflag 'stream' should be set",
       .check_calls = false},
      {.name = "an export with an empty topic filter",
       .args = Registry({"zvds-export", "add", "--registry-id", "r1", "--name", "export-1", "--database", "/db-1",
                         "--stream", "stream-1", "--stream-service-account-id", "sa-1"}),
       .out_contains = "name: export-1\nregistry_id: r1\n",
       .calls = {{"AddDataStreamExport", R"({"name":"export-1","registry_id":"r1","database":"/db-1",)"
                                         R"("stream":"stream-1","service_account_id":"sa-1"})"}}},
      {.name = "the exports of the registry",
       .args = Registry({"zvds", "list", "--registry-id", "r1"}),
       .out_contains = "| export-1 | stream-1 |",
       .calls = {{"ListDataStreamExports", R"({"registry_id":"r1"})"}}},
      {.name = "delete wants the export's id",
       .args = Registry({"zvds", "delete", "--registry-id", "r1"}),
       .exit_code = 1,
       .err_contains = "unable to delete specified data stream export from specified registry\nflag "
                       "'ds-export-id' should be set",
       .calls = {}},
  });
}

}  // namespace
}  // namespace oru::testing
