// Command lines a careless script or a hostile user may hand the tool: one
// table per kind of input, each run bounded in processor time and memory,
// checking the exit code, the error's words and that nothing was sent that
// should not be (the secret scan of every run checks standard error and the
// trace log besides). Files that are not files or are too large, documents
// nested or aliased without end, text that is not UTF-8 and closed or full
// standard streams must end in a clear error, with nothing sent to the
// cloud and nothing written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/support/cli_cases.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::TestCloud;

// Far below what each run took when thread or parse costs grew with the
// square of the arguments, and far above what they take now. A run that
// reads a device or expands aliases without a bound dies of the memory
// bound instead of taking the machine; one that waits on a FIFO is caught
// by the bound of every run's time (kHangGuard), as waiting costs no
// processor time.
constexpr long kCpuSeconds = 10;
constexpr long kMemoryMib = 4096;

// A run refused before anything went out: the words its error must hold.
struct RefusedCase {
  std::string name;
  std::vector<std::string> args;
  std::string err_contains;
  // Environment over the test cloud's (its IAM token among it).
  std::map<std::string, std::string> env = {};
  long stack_kib = 0;  // the run's stack bound (RunOptions::stack_kib)
};

class HostileInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    auto f = std::make_unique<zarvok::cloud::resourcemanager::v1::Folder>();
    f->set_id("folder-1");
    f->set_cloud_id("cloud-1");
    f->set_name("prod");
    cloud_->Put("zarvok.cloud.resourcemanager.v1.FolderService", std::move(f));
  }

  // The cases, each bounded.
  void Run(std::vector<CliCase> cases) {
    for (auto& c : cases) {
      c.cpu_seconds = kCpuSeconds;
      c.memory_mib = kMemoryMib;
    }
    RunCases(*cloud_, cases);
  }

  std::string Write(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string ProfilesFile() { return ReadWholeFile(home_ + "/.config/zarvok-cloud/config.yaml"); }

  // Runs each case in the fixture's home under the bounds, memory to
  // `memory_mib`: exit code 1, the error's words, no output, no call (not
  // even the endpoint listing) and the profiles file as it was.
  void RunRefused(const std::vector<RefusedCase>& cases, long memory_mib = kMemoryMib) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      cloud_->ClearCalls();
      const std::string before = ProfilesFile();
      RunResult r = RunCase(*cloud_, {.args = c.args,
                                      .env = c.env,
                                      .home = home_,
                                      .memory_mib = memory_mib,
                                      .cpu_seconds = kCpuSeconds,
                                      .stack_kib = c.stack_kib});
      EXPECT_EQ(r.exit_code, 1) << r.err;
      EXPECT_NE(r.err.find(c.err_contains), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
      EXPECT_TRUE(cloud_->Calls().empty()) << "a call went out";
      EXPECT_EQ(ProfilesFile(), before);
    }
  }

  std::unique_ptr<TestCloud> cloud_;
  std::string home_ = MakeTempDir();
  std::string dir_ = MakeTempDir();
};

// `words` followed by `n` copies of `each(i)`'s words.
std::vector<std::string> Repeated(std::vector<std::string> words, int n,
                                  const std::function<std::vector<std::string>(int)>& each) {
  for (int i = 0; i < n; ++i) {
    for (auto& w : each(i)) words.push_back(std::move(w));
  }
  return words;
}

// A run refused before any call, with its command line logged: the error's
// words, and none of the secrets on standard error or in the trace log.
CliCase RefusedAndLogged(std::string name, std::vector<std::string> args, std::string err,
                         std::vector<tests::testcloud::Secret> secrets = {}) {
  return CliCase{.name = std::move(name),
                 .args = std::move(args),
                 .exit_code = 1,
                 .err_contains = std::move(err),
                 .calls = {},
                 .env = {{"ORU_CLI_DEBUG", "1"}},
                 .secrets = std::move(secrets)};
}

TEST_F(HostileInputTest, ManyArguments) {
  // Under the memory bound this is more threads than fit when every name
  // had one of its own.
  constexpr int kNames = 3000;
  constexpr int kFlags = 40000;
  Run({
      {.name = "more names than a process may have threads: each resolved and read, in a table",
       .args = Repeated({"resource-manager", "folder", "get"}, kNames, [](int) { return std::vector<std::string>{"folder-1"}; }),
       .out_contains = "| folder-1 | prod |",
       .check_calls = false},
      {.name = "a flag given many times is read in one pass",
       .args = Repeated({"resource-manager", "folder", "update", "folder-1", "--async"}, kFlags,
                        [](int i) { return std::vector<std::string>{"--labels", "k" + std::to_string(i) + "=v"}; }),
       .out_contains = "id: ",
       .check_calls = false},
      {.name = "a key=value flag given many times, the last one refused: nothing is sent",
       .args = Repeated({"managed-mongodb", "cluster", "create", "c1", "--network-id", "network-1", "--folder-id",
                         "folder-1"},
                        kFlags,
                        [](int i) {
                          return std::vector<std::string>{"--user", i + 1 < kFlags ? "name=u" + std::to_string(i)
                                                                                   : "nickname=u"};
                        }),
       .exit_code = 1,
       .err_contains = "unknown property '*** hidden ***'",
       .calls = {}},
  });
}

TEST_F(HostileInputTest, KeyValueRecordsWithSecrets) {
  auto user = [](const std::string& record) {
    return std::vector<std::string>{"managed-mongodb", "cluster", "create", "c1", "--network-id", "network-1",
                                    "--folder-id",     "folder-1", "--user", record, "--async"};
  };
  // A record with a password property is hidden whole: however the record
  // is cut, the error shows its own words only. The scan of every run finds
  // the password properties of these records itself and fails the case when
  // one reaches standard error or the log; the rest of a password cut at a
  // comma is named as the case's own secret.
  const std::string hidden = "invalid argument \"*** hidden ***\" for \"--user\" flag: ";
  Run({
      {.name = "a bracket left open before the password",
       .args = user("name=[app,password=S3cretPW1"),
       .exit_code = 1,
       .err_contains = hidden + "there is open bracket '[' without matching close",
       .calls = {}},
      {.name = "a bracket left open in the password",
       .args = user("name=app,password=[S3cretPW2,x"),
       .exit_code = 1,
       .err_contains = hidden + "there is open bracket '['",
       .calls = {}},
      {.name = "a stray close bracket after the password",
       .args = user("name=app,password=S3cretPW3],x=1"),
       .exit_code = 1,
       .err_contains = hidden + "unexpected close bracket ']' at pos 27",
       .calls = {}},
      {.name = "a quote that would merge the password into the name",
       .args = user("name=app\",password=S3cretPW5"),
       .exit_code = 1,
       .err_contains = hidden + "unexpected double quote at pos 8: a double quote right before a comma",
       .calls = {}},
      {.name = "a single quote stays in the name and leaves the password a property of its own",
       .args = user("name=\"app,password=S3cretPW6"),
       .out_contains = "id: op-",
       .calls = {{"ClusterService/Create",
                  R"({"folder_id":"folder-1","name":"c1","environment":"PRODUCTION","config_spec":{"version":"5.0",)"
                  R"("mongodb_spec_5_0":{"mongod":{"resources":{"resource_preset_id":"s2.micro",)"
                  R"("disk_size":"10737418240","disk_type_id":"network-ssd"}}},"performance_diagnostics":{},)"
                  R"("access":{}},"user_specs":[{"name":"\"app","password":"S3cretPW6"}],"network_id":"network-1"})"}}},
      {.name = "the password as the value of another property",
       .args = user("name={app,password=S3cretPW7},nope"),
       .exit_code = 1,
       .err_contains = hidden + "unknown property '*** hidden ***'",
       .calls = {}},
      {.name = "a password cut at a comma: its rest is an unknown property, hidden",
       .args = user("name=app,password=Pa55,w0rdTail8"),
       .exit_code = 1,
       .err_contains = hidden + "unknown property '*** hidden ***'\n",
       .calls = {},
       .secrets = {{"the password's rest", "w0rdTail8"}}},
      {.name = "a password in double quotes is cut at its comma all the same",
       .args = user("name=app,password=\"Pa55,w0rdTail9\""),
       .exit_code = 1,
       .err_contains = hidden + "unknown property '*** hidden ***'\n",
       .calls = {},
       .secrets = {{"the password's rest", "w0rdTail9"}}},
      {.name = "a misspelt password key, and the command line logged, hide the password",
       .args = user("name=app,pasword=S3KRIT10"),
       .exit_code = 1,
       .err_contains = hidden + "unknown property '*** hidden ***'\n",
       .calls = {},
       .env = {{"ORU_CLI_DEBUG", "1"}},
       .secrets = {{"the password", "S3KRIT10"}}},
  });
}

// A word that names a secret flag after one dash or three, or holds its
// shorthand behind one the command does not know, is refused by an error
// that quotes the word whole: the error shows the flag's name and none of
// its value, and so does the logged command line (the scan of every run
// looks for the values of the password and token flags and of the records'
// password properties; the others are the cases' own).
TEST_F(HostileInputTest, WordsNamingSecretFlags) {
  const std::vector<std::string> mongodb = {"managed-mongodb", "cluster",   "create",      "c1",
                                            "--network-id",    "network-1", "--folder-id", "folder-1"};
  auto with = [](std::vector<std::string> words, const std::string& word) {
    words.push_back(word);
    return words;
  };
  Run({
      RefusedAndLogged("a record after one dash", with(mongodb, "-user=name=app,password=S3cretPW21"),
                       "ERROR: unknown flag: -u (in -user=*** hidden ***)\n"),
      RefusedAndLogged("a record after three dashes", with(mongodb, "---user=name=app,password=S3cretPW22"),
                       "ERROR: malformed flag \"---user=*** hidden ***\"\n"),
      RefusedAndLogged("the global token after one dash",
                       {"resource-manager", "folder", "get", "folder-1", "-token=t0kenS3cret"},
                       "ERROR: unknown flag: -t (in -token=*** hidden ***)\n"),
      RefusedAndLogged("a password after one dash",
                       {"managed-postgresql", "user", "create", "u1", "--cluster-id", "c1", "-password=S3cretPW23"},
                       "ERROR: unknown flag: -p (in -password=*** hidden ***)\n"),
      // Letters typed by mistake before a secret flag's name after one dash
      // read as shorthands; however many stand there, the value is hidden.
      RefusedAndLogged("a password behind two stray letters",
                       {"managed-mysql", "user", "create", "u1", "--cluster-id", "c1", "-zqpassword=Abcdefgh12"},
                       "ERROR: unknown flag: -z (in -zqpassword=*** hidden ***)\n", {{"password", "Abcdefgh12"}}),
      RefusedAndLogged("a password behind stray letters, one of them a shorthand of another command",
                       {"managed-mysql", "user", "create", "u1", "--cluster-id", "c1", "-zqpassword=Pw9secret1"},
                       "ERROR: unknown flag: -z (in -zqpassword=*** hidden ***)\n", {{"password", "w9secret1"}}),
      RefusedAndLogged("a password behind three stray letters",
                       {"managed-mysql", "user", "create", "u1", "--cluster-id", "c1", "-xyzpassword=S3cretPW47"},
                       "ERROR: unknown flag: -x (in -xyzpassword=*** hidden ***)\n", {{"password", "S3cretPW47"}}),
      RefusedAndLogged("a password behind a stray letter, its value the next word",
                       {"managed-mysql", "user", "create", "u1", "--cluster-id", "c1", "-zpassword", "S3cretPW48"},
                       "ERROR: unknown flag: -z (in -zpassword)\n", {{"password", "S3cretPW48"}}),
      RefusedAndLogged("metadata behind stray letters", {"compute", "instance", "create", "-zqmetadata=k=S3cretPW49"},
                       "ERROR: unknown flag: -z (in -zqmetadata=*** hidden ***)\n", {{"metadata", "S3cretPW49"}}),
      RefusedAndLogged("settings that carry a password",
                       {"managed-redis", "cluster", "update-config", "c1", "-set=requirepass=S3cretPW24"},
                       "ERROR: unknown flag: -s (in -set=*** hidden ***)\n", {{"password", "S3cretPW24"}}),
      RefusedAndLogged("a secret's payload",
                       {"safebin", "secret", "create", "s1", R"(-payload=[{"key":"k","text_value":"S3cretPW25"}])"},
                       "ERROR: unknown flag: -p (in -payload=*** hidden ***)\n", {{"payload", "S3cretPW25"}}),
      RefusedAndLogged("a password shorthand behind an unknown one", {"iot", "mqtt", "publish", "-xPS3cretPW26"},
                       "ERROR: unknown flag: -x (in -xP*** hidden ***)\n", {{"password", "S3cretPW26"}}),
      // Words that name no command, however many are mistyped: the secret
      // flags of every command below the group hide their values.
      RefusedAndLogged("two mistyped command words", {"compute", "instanc", "creat", "--metadata", "k=S3cretPW27"},
                       "ERROR: Unknown command 'instanc creat' for 'oru compute'", {{"metadata", "S3cretPW27"}}),
      RefusedAndLogged("a mistyped group and command", {"iot", "mqt", "publis", "-P", "S3cretPW28"},
                       "ERROR: Unknown command 'mqt publis' for 'oru iot'", {{"password", "S3cretPW28"}}),
      RefusedAndLogged("a shorthand whose name other commands have without it", {"iot", "xyz", "-P", "S3cretPW29"},
                       "ERROR: Unknown command 'xyz' for 'oru iot'", {{"password", "S3cretPW29"}}),
      // A mistyped word before the group takes the group's name as its
      // value, and the words reach another group, which has no flag of the
      // secret's name: the secret flags of every command hide their values.
      RefusedAndLogged("a mistyped switch before the group",
                       {"-v", "cdn", "resource", "create", "--secure-key", "S3cretK42"},
                       "ERROR: Unknown command 'create' for 'oru resource'", {{"secure key", "S3cretK42"}}),
      RefusedAndLogged("an unknown shorthand before the group",
                       {"-x", "cdn", "resource", "create", "--secure-key", "S3cretK43"},
                       "ERROR: Unknown command 'create' for 'oru resource'", {{"secure key", "S3cretK43"}}),
      RefusedAndLogged("a misspelt flag before the group, a command with an argument",
                       {"--debugg", "cdn", "resource", "update", "r1", "--secure-key", "S3cretK44"},
                       "ERROR: Unknown command 'update r1' for 'oru resource'", {{"secure key", "S3cretK44"}}),
      RefusedAndLogged("three dashes before the group",
                       {"---debug", "cdn", "resource", "create", "--secure-key", "S3cretK45"},
                       "ERROR: Unknown command 'create' for 'oru resource'", {{"secure key", "S3cretK45"}}),
      RefusedAndLogged("a mistyped switch before a group of another's name",
                       {"-v", "serverless", "container", "revision", "deploy", "--environment", "A=S3cretK46"},
                       "ERROR: Unknown command 'revision deploy' for 'oru container'", {{"environment", "S3cretK46"}}),
      // The global flags are read before any command is known: a word they
      // misread ("h" is help) is quoted hidden where a command's secret
      // flag takes it.
      RefusedAndLogged("a shorthand's value read as help",
                       {"iot", "mqtt", "publish", "-u", "r", "-Pmy8h=S3cretPW30", "-t", "t", "-m", "x"},
                       "ERROR: initialise failed: invalid argument \"*** hidden ***\" for \"-h, --help\" flag",
                       {{"password", "S3cretPW30"}}),
      RefusedAndLogged("a one-dash name read as help",
                       {"compute", "instance", "create-with-container", "-container-volume-host-path=name=S3cretPW31"},
                       "ERROR: initialise failed: invalid argument \"*** hidden ***\" for \"-h, --help\" flag",
                       {{"volume", "S3cretPW31"}}),
      RefusedAndLogged("read as help in a completion request",
                       {"__complete", "iot", "mqtt", "subscribe", "-Ph=S3cretPW32"},
                       "ERROR: initialise failed: invalid argument \"*** hidden ***\" for \"-h, --help\" flag",
                       {{"password", "S3cretPW32"}}),
      RefusedAndLogged("read as help after a mistyped word", {"iot", "mqt", "publis", "-Ph=S3cretPW33"},
                       "ERROR: initialise failed: invalid argument \"*** hidden ***\" for \"-h, --help\" flag",
                       {{"password", "S3cretPW33"}}),
      // Where the words reach only the root, its own -v reads them too.
      RefusedAndLogged("a one-dash name read as the root's version switch",
                       {"comput", "instanc", "create-with-container", "-container-env=DB_PASS=S3cretPW34"},
                       "ERROR: invalid argument \"*** hidden ***\" for \"-v, --version\" flag",
                       {{"environment", "S3cretPW34"}}),
      RefusedAndLogged("a secret's value read as the root's version switch", {"xyz", "--password", "-Av=S3cretPW35"},
                       "ERROR: invalid argument \"*** hidden ***\" for \"-v, --version\" flag",
                       {{"password", "S3cretPW35"}}),
      RefusedAndLogged(
          "a shorthand's value read as the root's version switch", {"iotx", "mqtt", "publish", "-Pab1v=S3cretPW36"},
          "ERROR: invalid argument \"*** hidden ***\" for \"-v, --version\" flag", {{"password", "S3cretPW36"}}),
      CliCase{.name = "read as the root's version switch in a completion request",
              .args = {"__complete", "xyz", "-container-env=A=S3cretPW37", ""},
              .out = ":0\n",
              .err_contains = "for \"-v, --version\" flag",
              .calls = {},
              .env = {{"ORU_CLI_DEBUG", "1"}},
              .secrets = {{"environment", "S3cretPW37"}}},
      // Three dashes at a group: an undefined flag, which takes its value.
      RefusedAndLogged("three dashes after a mistyped command word",
                       {"managed-postgresql", "user", "creat", "---password", "S3cretPW38"},
                       "ERROR: Unknown command 'creat' for 'oru managed-postgresql user'\n",
                       {{"password", "S3cretPW38"}}),
      // The pre-parse reads a secret's value as a global flag: whatever
      // refuses that value later quotes it hidden.
      RefusedAndLogged(
          "a secret's value read as the output format",
          {"managed-postgresql", "user", "create", "u1", "--cluster-id", "c1", "--password", "--format=S3cretPW39"},
          "ERROR: Failed to get config\nunknown output format '*** hidden ***'\n", {{"password", "S3cretPW39"}}),
      RefusedAndLogged(
          "a secret's value read as the profile",
          {"managed-postgresql", "user", "create", "u1", "--cluster-id", "c1", "--password", "--profile=S3cretPW40"},
          "profile '*** hidden ***' not found in file", {{"password", "S3cretPW40"}}),
      RefusedAndLogged("a secret's value read as the endpoint",
                       {"managed-postgresql", "user", "create", "u1", "--cluster-id", "c1", "--password",
                        "--endpoint=S3cretPW41:99999"},
                       "ERROR: error dialing endpoint '*** hidden ***': the port \"*** hidden ***\"",
                       {{"password", "S3cretPW41"}}),
  });
}

// A flag whose value fills a field the logs mask is a secret flag, by the
// field it fills: its value, refused or not, is hidden in the error, the
// trace log and the logged command line, after one dash or three, and in the
// error of a completion request. The forms of such flags of each kind: a
// function's environment and entry point, a revision's environment, the
// container flags, whose declaration is one metadata value, and metadata
// itself. ClickHouse's --set is secret by the settings it writes into, which
// hold passwords; a plain map flag and an engine's --set of plain settings
// stay whole.
TEST_F(HostileInputTest, FlagsFillingMaskedFieldsAreSecret) {
  struct Named {
    std::vector<std::string> command;  // and what the flag needs beside it
    std::string flag;
    // A value the flag's parser refuses ("SEKRIT" in place of the secret)
    // and the refusal after the flag's name; none when it takes any.
    std::string refused = "";
    std::string refusal = "";
  };
  const std::vector<std::string> version = {"serverless", "function", "version", "create", "--function-id", "f1"};
  const std::vector<std::string> revision = {"serverless", "containers", "revision", "deploy", "--container-id", "c1"};
  const std::vector<std::string> with_container = {"compute", "instance", "create-with-container", "--folder-id",
                                                   "folder-1"};
  const std::vector<std::string> update_container = {"compute", "instance", "update-container", "i-1"};
  const std::string key_value = "*** hidden *** must be formatted as key=value";
  const std::string pair = "invalid key-value pair '*** hidden ***'";
  const std::vector<Named> named = {
      {version, "environment", "SEKRIT", key_value},
      {version, "entrypoint"},
      {revision, "environment", "SEKRIT", key_value},
      {with_container, "container-env", "A=\"SEKRIT", "a double quote inside an unquoted value at line 1, column 3"},
      {with_container, "container-arg"},
      {with_container, "container-command"},
      {with_container, "container-image"},
      {update_container, "container-env", "A=SEKRIT,noeq", pair},
      {update_container, "container-arg"},
      {{"compute", "instance", "create", "--folder-id", "folder-1"}, "metadata", "user-data=SEKRIT,noeq", pair},
  };
  int n = 0;
  std::vector<CliCase> cases;
  // A run of the command line and the further words, refused with `err`
  // (a completion request answers on standard output all the same).
  auto add = [&cases](std::string name, std::vector<std::string> args, std::vector<std::string> more, std::string err,
                      const std::string& secret) {
    args.insert(args.end(), more.begin(), more.end());
    const bool completion = args[0] == "__complete";
    cases.push_back({.name = std::move(name),
                     .args = std::move(args),
                     .exit_code = completion ? 0 : 1,
                     .out = completion ? ":0\n" : "",
                     .err_contains = std::move(err),
                     .calls = {},
                     .env = {{"ORU_CLI_DEBUG", "1"}},
                     .secrets = {{"a value for a masked field", secret}}});
  };
  for (const Named& f : named) {
    const std::string secret = "SEKRIT-" + std::to_string(++n);
    const std::string value = "K=" + secret;
    std::string name;
    for (const std::string& word : f.command) name += word + " ";
    name += "--" + f.flag;
    if (!f.refused.empty()) {
      std::string refused = f.refused;
      refused.replace(refused.find("SEKRIT"), 6, secret);
      add(name + " refused", f.command, {"--" + f.flag, refused},
          "ERROR: invalid argument \"*** hidden ***\" for \"--" + f.flag + "\" flag: " + f.refusal + "\n", secret);
    }
    add(name + " in a line refused later", f.command, {"--" + f.flag, value, "--bogus"},
        "ERROR: unknown flag: --bogus\n", secret);
    add(name + " after one dash", f.command, {"-" + f.flag + "=" + value},
        "ERROR: unknown flag: -" + f.flag.substr(0, 1) + " (in -" + f.flag + "=*** hidden ***)\n", secret);
    add(name + " after three dashes", f.command, {"---" + f.flag + "=" + value},
        "ERROR: malformed flag \"---" + f.flag + "=*** hidden ***\"\n", secret);
    std::vector<std::string> complete = {"__complete"};
    complete.insert(complete.end(), f.command.begin(), f.command.end());
    add(name + " in a completion request", complete, {"--" + f.flag, value, "--bogus", ""},
        "--" + f.flag + " *** hidden *** --bogus]: unknown flag: --bogus\n", secret);
  }
  auto set = [&](std::vector<std::string> args, const std::string& key) {
    const std::string secret = "SEKRIT-" + std::to_string(++n);
    const std::string name = args[0] + " --set " + key;
    add(name, std::move(args), {"--set", key + "=" + secret + ",noeq"},
        "ERROR: invalid argument \"*** hidden ***\" for \"--set\" flag: " + pair + "\n", secret);
  };
  set({"managed-clickhouse", "cluster", "update-config", "c-1"}, "kafka.sasl_password");
  set({"managed-clickhouse", "cluster", "update-config", "c-1"}, "timezone");
  set({"managed-clickhouse", "shards", "update-config", "s-1", "--cluster-id", "c-1"}, "rabbitmq.password");
  auto shown = [&cases](std::vector<std::string> args, const std::string& flag) {
    args.insert(args.end(), {"--" + flag, "a=plain-1,noeq"});
    cases.push_back({.name = args[0] + " --" + flag,
                     .args = std::move(args),
                     .exit_code = 1,
                     .err_contains = "ERROR: invalid argument \"a=plain-1,noeq\" for \"--" + flag +
                                     "\" flag: invalid key-value pair 'noeq'\n",
                     .calls = {}});
  };
  shown({"compute", "instance", "create"}, "labels");
  shown({"managed-postgresql", "cluster", "update-config", "c-1"}, "set");
  Run(std::move(cases));
}

// A private key pasted where it does not belong is refused without being
// shown: each message quoting the word shows "*** hidden ***" where the key
// (a key file's whole JSON) was, and the scan of every run finds no line of
// it on standard error or in the trace log, whose command line is logged
// too.
TEST_F(HostileInputTest, PrivateKeysInRefusedWords) {
  const std::string body1 = "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW";
  const std::string body2 = "QyNTUxOQAAACBzZWNyZXQtYm9keS1vZi10aGUta2V5LWluLXRoZS10ZXN0AAAAAAAAAA";
  const std::string key =
      "-----BEGIN OPENSSH PRIVATE KEY-----\n" + body1 + "\n" + body2 + "\n-----END OPENSSH PRIVATE KEY-----";
  const std::string file_body = "MIIEvQIBADANBgkqhkiG9w0BAQEFAASCsecretkeyfilebody";
  const std::string key_file = R"({"id":"key-1","service_account_id":"sa-1","key_algorithm":"RSA_2048",)"
                               R"("private_key":"-----BEGIN PRIVATE KEY-----\n)" +
                               file_body + R"(\n-----END PRIVATE KEY-----\n"})";
  // A PEM key cut before its end armour ("$(head -n -1 key.pem)").
  const std::string rsa_body = "MIIEowIBAAKCAQEAsecretrsabodyofthekeyinthetest";
  const std::string cut_key = "-----BEGIN RSA PRIVATE KEY-----\n" + rsa_body + "\n";
  // An OpenSSH key's body where an authorized_keys line has its base64.
  const std::string key_line = "ssh-ed25519 " + body1 + "\n" + body2;
  auto refused = [&](std::string name, std::vector<std::string> args, std::string err) {
    return RefusedAndLogged(
        std::move(name), std::move(args), std::move(err),
        {{"private key", body1}, {"private key", body2}, {"private key", file_body}, {"private key", rsa_body}});
  };
  auto create = [](std::vector<std::string> flags) {
    flags.insert(flags.begin(), {"compute", "instance", "create", "--folder-id", "folder-1"});
    return flags;
  };
  // A map flag of plain values, whose refused items show what is not a key;
  // --metadata, whose values the logs mask, hides its value whole.
  auto labels = [](std::vector<std::string> flags) {
    flags.insert(flags.begin(), {"vpc", "network", "update", "net-1"});
    return flags;
  };
  Run({
      refused("a map item over a line end", labels({"--labels", "ssh-keys=u:" + key}),
              "ERROR: invalid argument \"ssh-keys=*** hidden ***\" for \"--labels\" flag: a line end outside a "
              "quoted value at line 1, column 47\n"),
      refused("a label", {"vpc", "network", "update", "net-1", "--labels", "a=" + key},
              "ERROR: invalid argument \"a=*** hidden ***\" for \"--labels\" flag: a line end outside a quoted value"),
      refused("a key file's quotes in a map item", labels({"--labels", "sa-key=" + key_file}),
              "ERROR: invalid argument \"sa-key=*** hidden ***\" for \"--labels\" flag: a double quote inside an "
              "unquoted value at line 1, column 9\n"),
      refused("a quoted key the quoting breaks", labels({"--labels", "ssh-keys=\"u:" + key + "\"x"}),
              "ERROR: invalid argument \"ssh-keys=\\\"*** hidden ***\\\"x\" for \"--labels\" flag: a double quote "
              "inside an unquoted value"),
      refused("a key file's quotes in a record", create({"--network-interface", "subnet-id=s1,foo=" + key_file}),
              "ERROR: invalid argument \"subnet-id=s1,foo=*** hidden ***\" for \"--network-interface\" flag: "
              "unexpected double quote at pos 29: a double quote right before a comma\n"),
      refused("an unknown property", create({"--network-interface", "subnet-id=s1,\"foo=" + key + "\""}),
              "ERROR: invalid argument \"subnet-id=s1,\\\"foo=*** hidden ***\\\"\" for \"--network-interface\" flag: "
              "unknown property '\"foo'\n"),
      refused("a key as a word where --data was forgotten",
              {"organization-manager", "oslogin", "user-ssh-key", "create", "--organization-id", "o1", "--subject-id",
               "u1", "--name", "k1", key},
              "ERROR: malformed flag \"*** hidden ***\"\n"),
      refused("a key as the value of config set", {"config", "set", "token", key},
              "ERROR: malformed flag \"*** hidden ***\"\n"),
      refused("a key as the topic of help", {"help", key}, "ERROR: malformed flag \"*** hidden ***\"\n"),
      refused("a key after --", {"--", key}, "ERROR: Unknown command '*** hidden ***' for 'oru'\n"),
      refused("a key's body alone after a group's --", {"compute", "--", body1 + "\n" + body2},
              "ERROR: Unknown command '*** hidden ***' for 'oru compute'\n"),
      refused("the debug output too", labels({"--debug", "--labels", "ssh-keys=u:" + key}),
              "ERROR: invalid argument \"ssh-keys=*** hidden ***\" for \"--labels\" flag"),
      refused("a map item of --metadata, hidden whole", create({"--debug", "--metadata", "ssh-keys=u:" + key}),
              "ERROR: invalid argument \"*** hidden ***\" for \"--metadata\" flag: a line end outside a quoted "
              "value at line 1, column 47\n"),
      refused("an armour after other words of a label, its end armour cut off",
              {"vpc", "network", "update", "net-1", "--labels", "a=note=see " + cut_key},
              "ERROR: invalid argument \"a=note=see *** hidden ***\" for \"--labels\" flag: a line end outside a "
              "quoted value"),
      refused("a body after a key type word in a map item", labels({"--labels", "ssh-keys=user:" + key_line}),
              "ERROR: invalid argument \"ssh-keys=user:ssh-ed25519 *** hidden ***\" for \"--labels\" flag: a line "
              "end outside a quoted value"),
      refused("a body after a key type word, in the debug output",
              labels({"--debug", "--labels", "ssh-keys=user:" + key_line}),
              "ERROR: invalid argument \"ssh-keys=user:ssh-ed25519 *** hidden ***\" for \"--labels\" flag"),
      refused("a body after a key type word as a command", {"compute", key_line},
              "ERROR: Unknown command 'ssh-ed25519 *** hidden ***' for 'oru compute'\n"),
      {.name = "a body after a key type word as a name the cloud does not know",
       .args = {"compute", "instance", "get", key_line, "--folder-id", "folder-1"},
       .exit_code = 1,
       .err_contains = "ERROR: instance with id or name \"ssh-ed25519 *** hidden ***\" not found\n",
       .check_calls = false,
       .env = {{"ORU_CLI_DEBUG", "1"}},
       .secrets = {{"private key", body1}, {"private key", body2}}},
      refused("a body after a flag's dashes", {"compute", "instance", "list", "--" + body1 + "\n" + body2},
              "ERROR: unknown flag: *** hidden ***\n"),
  });
}

TEST_F(HostileInputTest, GeneratedText) {
  const std::string zone = MakeTempDir() + "/zone.db";
  std::ofstream(zone) << "$TTL 60\nweb A 192.0.2.1\n";
  auto migrate = [&](const std::string& zone_name) {
    return std::vector<std::string>{"dns",    "bind-file",   "migrate-to-terraform", zone, "--domain", "zone.test",
                                    "--zone-name", zone_name};
  };
  // The zone name the user gives goes into the zone block and the
  // references as given.
  Run({
      {.name = "a zone name that is no identifier",
       .args = migrate("my.zone"),
       .out_contains = "resource \"zarvok_dns_zone\" \"my.zone\" {\n  name   = \"my.zone\"\n",
       .calls = {}},
      {.name = "a zone name with an expression in it",
       .args = migrate("${file(\"/etc/hosts\")}"),
       .out_contains = "resource \"zarvok_dns_zone\" \"${file(\"/etc/hosts\")}\" {\n"
                       "  name   = \"${file(\"/etc/hosts\")}\"\n",
       .calls = {}},
  });
}

// The files a command names are read as given, whatever they are, and no
// further than their bound.
TEST_F(HostileInputTest, FilesReadWholeAreBounded) {
  const std::string zero = dir_ + "/zero.json";
  std::filesystem::create_symlink("/dev/zero", zero);
  // Sparse: the size alone is over the limit, nothing has to be written.
  const std::string big_key = dir_ + "/big-key.json";
  std::filesystem::resize_file(Write("big-key.json", ""), (16 << 20) + 1);
  const std::string big_request = dir_ + "/big-request.yaml";
  std::filesystem::resize_file(Write("big-request.yaml", ""), (100 << 20) + 1);
  // One byte over the bound of keys and certificates, which is far below
  // that of data.
  const std::string over_key_bound = "cannot read " + big_key + ": it is larger than the limit of 16 MiB";
  auto refused_key = [&](std::string name, std::vector<std::string> args) {
    return RefusedCase{std::move(name), std::move(args), over_key_bound};
  };
  RunRefused({
      // Every flag that names a key, a certificate, a password file or SSH
      // public keys reads it up to the bound of those.
      refused_key("a certificate chain",
                  {"certificate-manager", "certificate", "create", "--name", "c", "--chain", big_key, "--folder-id",
                   "folder-1"}),
      refused_key("a certificate's private key on update",
                  {"certificate-manager", "certificate", "update", "--id", "cert-1", "--key", big_key}),
      refused_key("a device registry's certificate",
                  {"iot", "registry", "create", "reg-1", "--folder-id", "folder-1", "--certificate-file", big_key}),
      refused_key("a certificate added to a registry",
                  {"iot", "registry", "certificate", "add", "--registry-id", "reg-1", "--certificate-file", big_key}),
      refused_key("a federation's certificate",
                  {"organization-manager", "federation", "saml", "certificate", "create", "cert-1", "--federation-id",
                   "fed-1", "--certificate-file", big_key}),
      refused_key("a backend's trusted CA",
                  {"application-load-balancer", "backend-group", "add-stream-backend", "--backend-group-id", "bg-1",
                   "--name", "s1", "--target-group-id", "tg-1", "--enable-tls", "--tls-trusted-ca-from-file",
                   big_key}),
      refused_key("an instance's SSH public key",
                  {"compute", "instance", "create", "--zone", "zone-a", "--folder-id", "folder-1", "--ssh-key",
                   big_key}),
      refused_key("a cluster's SSH public keys",
                  {"dataproc", "cluster", "create", "dp-1", "--zone", "zone-a", "--service-account-id", "sa-1",
                   "--ssh-public-keys-file", big_key, "--folder-id", "folder-1"}),
      refused_key("an endpoint's password file",
                  {"zedoradeduve", "endpoint", "create", "postgres-source", "pg-1", "--port", "1", "--database", "d",
                   "--user", "u", "--password-file", big_key, "--folder-id", "folder-1"}),
      // A data file of that size is read on: its first byte is what is wrong.
      {"a request file over the bound of keys", {"audit-trails", "trail", "create", "--file", big_key},
       "invalid YAML at line 1, column 1: a NUL byte"},
      {"a key file linked to /dev/zero is read up to its bound", {"config", "set", "service-account-key", zero},
       "cannot read " + zero + ": it is larger than the limit of 16 MiB"},
      {"a key file over the limit", {"config", "set", "service-account-key", big_key}, over_key_bound},
      {"a key file that is a directory", {"config", "set", "service-account-key", dir_},
       "cannot read " + dir_ + ": is a directory"},
      {"a request file that is an endless device", {"audit-trails", "trail", "create", "--file", "/dev/zero"},
       "cannot read /dev/zero: it is larger than the limit of 100 MiB"},
      {"a request file over the limit", {"audit-trails", "trail", "create", "--file", big_request},
       "cannot read " + big_request + ": it is larger than the limit of 100 MiB"},
  });
}

TEST_F(HostileInputTest, DocumentsHaveBoundedNestingAndAliasExpansion) {
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const std::string deep_object = Write("deep-object.json", repeat("{\"a\":", 100000) + "1" + repeat("}", 100000));
  const std::string deep_array = Write("deep-array.json", repeat("[", 100000) + repeat("]", 100000));
  // Ten levels of ten aliases each: 1 KB of text standing for 10^10 nodes.
  std::string laughs = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  for (int i = 1; i <= 9; ++i) {
    std::string prev = "*a" + std::to_string(i - 1);
    laughs += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [" + repeat(prev + ", ", 9) + prev + "]\n";
  }
  const std::string aliases = Write("aliases.yaml", laughs);
  const std::string deep_yaml = Write("deep.yaml", repeat("- ", 300) + "x\n");
  // 250 levels in all, which the parser reads.
  const std::string deep_within =
      Write("deep-within.yaml", "name: trail-1\ndescription: " + repeat("{a: ", 249) + "x" + repeat("}", 249));
  const std::string deep_merges =
      Write("deep-merges.yaml", "name: trail-1\nlabels: " + repeat("{<<: ", 40000) + "{k: v}" + repeat("}", 40000));
  const std::string cycle = Write("cycle.yaml", "name: &a [x, *a]\n");
  const std::string profiles = Write("profiles.yaml", "profiles:\n  default:\n" + laughs);
  // A 1 MiB text named by 300 aliases, and a list of 300,000 items under 100
  // anchors and no alias: the tree holds each text and list once.
  std::string named = "name: &a \"" + std::string(1 << 20, 'n') + "\"\ndescription: [*a";
  for (int i = 1; i < 300; ++i) named += ", *a";
  named += "]\n";
  std::string nested = "name: trail-1\ndescription: ";
  for (int i = 0; i < 100; ++i) nested += "&l" + std::to_string(i) + " [";
  nested += "x" + repeat(", x", 299999) + std::string(100, ']') + "\n";
  const std::string named_file = Write("named.yaml", named);
  const std::string nested_file = Write("nested.yaml", nested);
  const std::string named_profiles =
      Write("named-profiles.yaml", "profiles:\n  default:\n    cloud-id: &a \"" + std::string(1 << 20, 'c') +
                                       "\"\n    folder-id: [*a" + repeat(", *a", 299) + "]\n");
  RunRefused({
      {"a key nested 100,000 objects deep", {"config", "set", "service-account-key", deep_object},
       "key unmarshal fail: document nested deeper than 256 levels at byte 1281"},
      {"a key nested 100,000 arrays deep", {"config", "set", "service-account-key", deep_array},
       "key unmarshal fail: document nested deeper than 256 levels at byte 257"},
      {"a request of nested aliases", {"audit-trails", "trail", "create", "--file", aliases},
       "aliases expand to more than 64 MiB"},
      {"a request nested deeper than the bound", {"audit-trails", "trail", "create", "--file", deep_yaml},
       "document nested deeper than 256 levels"},
      {"a request nested 250 deep, under a stack of 1 MiB",
       {"audit-trails", "trail", "create", "--file", deep_within},
       "the value at line 2, column 14 of request file '" + deep_within + "' is an object, where text goes",
       {},
       1024},
      {"a request nested 100,000 arrays deep", {"audit-trails", "trail", "create", "--file", deep_array},
       "document nested deeper than 256 levels"},
      {"an alias inside what it names", {"audit-trails", "trail", "create", "--file", cycle},
       "alias refers to a node that contains it"},
      {"a profiles file of nested aliases", {"--config", profiles, "config", "list"},
       "aliases expand to more than 64 MiB"},
  });
  // A mapping that a merge key names is a level of the text as any other,
  // refused where the bound is crossed.
  RunRefused({{"a request of merges nested 40,000 deep",
               {"audit-trails", "trail", "create", "--file", deep_merges},
               "invalid YAML at line 2, column 1284: document nested deeper than 256 levels"}});
  // What these texts hold costs no more than a small multiple of them.
  RunRefused(
      {
          {"a request of a long text named by 300 aliases", {"audit-trails", "trail", "create", "--file", named_file},
           "invalid YAML at line 2, column 267: aliases expand to more than 64 MiB"},
          {"a request of a long list under 100 anchors", {"audit-trails", "trail", "create", "--file", nested_file},
           "is a list, where text goes"},
          {"a profiles file of a long text named by 300 aliases", {"--config", named_profiles, "config", "list"},
           "invalid YAML at line 4, column 269: aliases expand to more than 64 MiB"},
      },
      256);
}

TEST_F(HostileInputTest, TextThatIsNotUTF8IsRefusedBeforeAnyCall) {
  const std::string profile = "current: p\nprofiles:\n    p:\n        folder-id: folder-1\n";
  std::filesystem::create_directories(home_ + "/.config/zarvok-cloud");
  std::ofstream(home_ + "/.config/zarvok-cloud/config.yaml") << profile;
  // What configure-docker writes: docker's file and the per-registry
  // profile file.
  const std::string docker = Write("config.json", R"({"credHelpers": {"h.example": "oru"}})");
  const std::string table = home_ + "/.config/zarvok-cloud/credhelper-config.yaml";
  std::ofstream(table) << "h.example: p\n";
  RunRefused({
      {"a property value", {"config", "set", "folder-id", "ab\xff\xfe" "cd"},
       "value of property 'folder-id' is not valid UTF-8"},
      {"a new profile's name", {"config", "profile", "create", "p\xff"},
       "invalid profile name 'p\\xff': it is not valid UTF-8"},
      {"the profile asked for", {"--profile", "p\xff", "config", "list"},
       "invalid profile name 'p\\xff': it is not valid UTF-8"},
      {"a flag bound to a request field",
       {"resource-manager", "folder", "create", "--cloud-id", "c1", "--name", "ab\xff"},
       "value of --name is not valid UTF-8"},
      {"a property of a key=value flag",
       {"resource-manager", "folder", "create", "--cloud-id", "c1", "--name", "f", "--labels", "k=v\xc3"},
       "value of --labels is not valid UTF-8"},
      {"a password inside a key=value spec",
       {"managed-postgresql", "cluster", "create", "c1", "--network-id", "network-1", "--folder-id", "folder-1",
        "--user", "name=u1,password=Sekr3t\xffPw"},
       "ERROR: value of --user is not valid UTF-8\n"},
      {"a name inside a key=value spec",
       {"managed-postgresql", "cluster", "create", "c1", "--network-id", "network-1", "--folder-id", "folder-1",
        "--database", "name=d\xff"},
       "ERROR: value of --database is not valid UTF-8\n"},
      {"a global flag", {"--folder-id", "f\xff", "iam", "service-account", "list"},
       "value of --folder-id is not valid UTF-8"},
      // What signs the run in is refused before the endpoint is listed.
      {"an OAuth token on the command line",
       {"--token", "x\xff\xfe", "resource-manager", "folder", "list", "--cloud-id", "c1"},
       "ERROR: value of --token is not valid UTF-8\n", {{"ORU_IAM_TOKEN", ""}}},
      {"an IAM token in the environment", {"resource-manager", "cloud", "list"},
       "ERROR: the environment variable ORU_IAM_TOKEN is not valid UTF-8\n", {{"ORU_IAM_TOKEN", "t\xff"}}},
      {"the account to impersonate",
       {"--impersonate-service-account-id", "sa-\xff", "resource-manager", "folder", "list", "--cloud-id", "c1"},
       "ERROR: value of --impersonate-service-account-id is not valid UTF-8\n"},
      {"the endpoint, before it is dialled",
       {"--endpoint", "\xff\xfe", "resource-manager", "folder", "list", "--cloud-id", "c1"},
       "ERROR: value of --endpoint is not valid UTF-8\n"},
      // A command that puts its own first line before its failures still
      // names the flag.
      {"a registry's labels", {"iot", "registry", "create", "r1", "--folder-id", "folder-1", "--labels", "a=\xff"},
       "ERROR: value of --labels is not valid UTF-8\n"},
      {"a registry's new description", {"iot", "registry", "update", "--id", "r1", "--description", "d\xfe"},
       "ERROR: value of --description is not valid UTF-8\n"},
      {"a device's topic aliases",
       {"iot", "device", "create", "d1", "--registry-id", "r1", "--topic-aliases", "t=x\xff"},
       "ERROR: value of --topic-aliases is not valid UTF-8\n"},
      // A part a command builds beside its request, then puts into it, names
      // the flag its text came from; none of it is dropped on the way.
      {"a gateway's variables", {"serverless", "api-gateway", "update", "--id", "x1", "--variables=a=\xff"},
       "ERROR: value of --variables is not valid UTF-8\n"},
      {"a canary's variables",
       {"serverless", "api-gateway", "create", "--name", "gw-1", "--spec", "/dev/null", "--canary-variables=a=\xff"},
       "ERROR: value of --canary-variables is not valid UTF-8\n"},
      {"a gateway's subnet", {"serverless", "api-gateway", "update", "--id", "x1", "--subnet-id=v\xff"},
       "ERROR: value of --subnet-id is not valid UTF-8\n"},
      {"a trail's bucket",
       {"audit-trails", "trail", "create", "--name", "t1", "--service-account-id", "sa-1", "--filter-all-folder-id",
        "folder-1", "--destination-bucket", "b\xff"},
       "ERROR: value of --destination-bucket is not valid UTF-8\n"},
      {"a virtual host's security profile",
       {"application-load-balancer", "virtual-host", "create", "h1", "--http-router-id", "r-1",
        "--security-profile-id", "p\xff"},
       "ERROR: value of --security-profile-id is not valid UTF-8\n"},
      // The key of a key=value flag is a name, refused when the flag is read.
      {"a connector property's key",
       {"managed-kafka", "connector-s3-sink", "update", "c1", "--cluster-id", "k1", "--properties=\xff=1"},
       "ERROR: value of --properties is not valid UTF-8\n"},
      {"a cluster setting's key", {"managed-elasticsearch", "cluster", "update-config", "--id", "e1", "--set=\xff=1"},
       "ERROR: value of --set is not valid UTF-8\n"},
      {"a user setting's key",
       {"managed-clickhouse", "user", "create", "u1", "--cluster-id", "c1", "--password", "Passw0rd-1",
        "--settings=\xff=1"},
       "ERROR: value of --settings is not valid UTF-8\n"},
      {"a name on the command line, before it is looked up",
       {"resource-manager", "folder", "get", "n\xff", "--cloud-id", "c1"}, "argument 1 is not valid UTF-8"},
      {"a registry host for docker and the profile table",
       {"container", "registry", "configure-docker", "--skip-version-check", "--docker-config-dir", dir_,
        "--hostname", "bad\xff\xfehost"},
       "value of --hostname is not valid UTF-8"},
      {"a registry host, before docker's directory is made",
       {"container", "registry", "configure-docker", "--skip-version-check", "--docker-config-dir",
        dir_ + "/docker-new", "--hostname", "h.example", "--hostname", "bad\xfehost"},
       "value of --hostname is not valid UTF-8"},
  });
  EXPECT_EQ(ReadWholeFile(docker), R"({"credHelpers": {"h.example": "oru"}})");
  EXPECT_EQ(ReadWholeFile(table), "h.example: p\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/docker-new"));
  // Profile q signs in with an OAuth token that is not text: YAML holds
  // UTF-8 text only, so the file is refused at the token's first byte.
  std::ofstream(home_ + "/.config/zarvok-cloud/config.yaml")
      << profile << "    q:\n        token: x\xffy\n";
  RunRefused({
      {"a profile's OAuth token", {"--profile", "q", "resource-manager", "folder", "list", "--cloud-id", "c1"},
       "parse failed\ninvalid YAML at line 6, column 17: bytes that are not UTF-8\n", {{"ORU_IAM_TOKEN", ""}}},
  });
}

// A name that is not UTF-8 is no name the cloud holds: whether it would be
// sent in a filter or compared with a listed page, it is refused by the flag
// or argument that gave it before anything is looked up.
TEST_F(HostileInputTest, NamesThatAreNotUTF8AreRefusedBeforeAnyLookup) {
  const std::string bad = "a\xffx";
  const std::string by_name = "ERROR: value of --name is not valid UTF-8\n";
  RunRefused({
      {"a disk, found by a filtered list",
       {"compute", "disk", "get", "--name", bad, "--folder-id", "folder-1"},
       by_name},
      {"a secret, found in the folder's list",
       {"safebin", "secret", "get", "--name", bad, "--folder-id", "folder-1"},
       by_name},
      {"a secret named by the argument",
       {"safebin", "secret", "get", bad, "--folder-id", "folder-1"},
       "argument 1 is not valid UTF-8"},
      {"a symmetric key", {"kms", "symmetric-key", "get", "--name", bad, "--folder-id", "folder-1"}, by_name},
      {"an encryption key pair",
       {"kms", "asymmetric-encryption-key", "get", "--name", bad, "--folder-id", "folder-1"},
       by_name},
      {"a signature key pair",
       {"kms", "asymmetric-signature-key", "get", "--name", bad, "--folder-id", "folder-1"},
       by_name},
      {"a certificate",
       {"certificate-manager", "certificate", "get", "--name", bad, "--folder-id", "folder-1"},
       by_name},
      {"a device registry", {"iot", "registry", "get", "--name", bad, "--folder-id", "folder-1"}, by_name},
      {"a device", {"iot", "device", "get", "--name", bad, "--folder-id", "folder-1"}, by_name},
      {"a broker", {"iot", "broker", "get", "--name", bad, "--folder-id", "folder-1"}, by_name},
      {"a vector database", {"zvdb", "database", "get", "--name", bad, "--folder-id", "folder-1"}, by_name},
      {"a folder to move to",
       {"compute", "disk", "move", "--id", "disk-1", "--destination-folder-name", bad, "--cloud-id", "cloud-1"},
       "ERROR: value of --destination-folder-name is not valid UTF-8\n"},
      // Every name of a call is checked before any of them is looked up.
      {"a key after one that is text",
       {"kms", "symmetric-key", "delete", "ok", bad, "--folder-id", "folder-1"},
       "ERROR: argument 2 is not valid UTF-8\n"},
      {"a secret after one that is text",
       {"safebin", "secret", "get", "ok", bad, "--folder-id", "folder-1"},
       "ERROR: argument 2 is not valid UTF-8\n"},
      {"a registry before one that is text",
       {"iot", "registry", "delete", bad, "b", "--folder-id", "folder-1"},
       "ERROR: argument 1 is not valid UTF-8\n"},
      {"a disk to attach beside its instance",
       {"compute", "instance", "attach-disk", "nope", "--disk-name", bad, "--folder-id", "folder-1"},
       "ERROR: value of --disk-name is not valid UTF-8\n"},
      {"a disk to attach where no folder is given to look in",
       {"compute", "instance", "attach-disk", "i-1", "--disk-name", bad},
       "ERROR: value of --disk-name is not valid UTF-8\n"},
      {"the instances' service account beside their group",
       {"compute", "instance-group", "update", "nope", "--template-service-account-name", bad, "--folder-id",
        "folder-1"},
       "ERROR: value of --template-service-account-name is not valid UTF-8\n"},
      {"an instance to reach by ssh",
       {"compute", "ssh", bad, "--folder-id", "folder-1"},
       "ERROR: argument 1 is not valid UTF-8\n"},
      {"an instance to reach by ssh, by its name",
       {"compute", "ssh", "--name", bad, "--folder-id", "folder-1"},
       by_name},
      // A name sent as typed beside its cluster is refused before the
      // cluster is read or looked up.
      {"a host of a cluster, before the cluster is read",
       {"managed-redis", "hosts", "update", "h1", bad, "--cluster-id", "r1", "--assign-public-ip"},
       "ERROR: argument 2 is not valid UTF-8\n"},
      {"hosts whose settings to update, before the cluster is read",
       {"managed-postgresql", "hosts", "update-config", "h1", bad, "--cluster-id", "c1", "--set", "work_mem=1"},
       "ERROR: argument 2 is not valid UTF-8\n"},
      {"a topic to create, before its cluster is looked up",
       {"managed-kafka", "topic", "create", bad, "--cluster-name", "ka", "--folder-id", "folder-1"},
       "ERROR: argument 1 is not valid UTF-8\n"},
      {"a user to create, before its cluster is looked up",
       {"managed-kafka", "user", "create", bad, "--cluster-name", "ka", "--password", "p", "--folder-id", "folder-1"},
       "ERROR: argument 1 is not valid UTF-8\n"},
      // A flag's value that the request would refuse stops the call before
      // the object named is looked up.
      {"a field flag of an update by name, before the object is looked up",
       {"compute", "disk", "update", "dd", "--description", bad, "--folder-id", "folder-1"},
       "ERROR: value of --description is not valid UTF-8\n"},
      {"a data source to create, before its cluster is looked up",
       {"managed-greenplum", "pxf-datasource", "create", "s3", bad, "--cluster-name", "ga", "--folder-id", "folder-1"},
       "ERROR: argument 1 is not valid UTF-8\n"},
      {"a route's direct response, before its virtual host is read",
       {"application-load-balancer", "virtual-host", "append-http-route", "rt1", "--http-router-id", "r1",
        "--virtual-host-name", "vh1", "--prefix-path-match", "/", "--direct-response-code", "200",
        "--direct-response-body", bad},
       "ERROR: value of --direct-response-body is not valid UTF-8\n"},
      // A kind whose lookup reads the cluster refuses the name before it.
      {"an OpenSearch node group",
       {"managed-opensearch", "node-group", "delete", "--cluster-id", "c1", "--node-group-name", bad},
       "ERROR: value of --node-group-name is not valid UTF-8\n"},
      // Objects sent as they are typed, not looked up: every one is checked
      // before the first is acted on.
      {"keys sent by id", {"iam", "key", "delete", "ok1", "ok2", bad}, "ERROR: argument 3 is not valid UTF-8\n"},
      {"an API key", {"iam", "api-key", "delete", "ok1", bad}, "ERROR: argument 2 is not valid UTF-8\n"},
      {"a role", {"iam", "role", "get", "ok1", bad}, "ERROR: argument 2 is not valid UTF-8\n"},
      {"a service to enable",
       {"iam", "service-control", "enable", "ok1", bad},
       "ERROR: argument 2 is not valid UTF-8\n"},
      {"a bucket", {"storage", "bucket", "get", "ok1", bad}, "ERROR: argument 2 is not valid UTF-8\n"},
      {"a cluster's database to read",
       {"managed-clickhouse", "database", "get", "ok1", bad, "--cluster-id", "c1"},
       "ERROR: argument 2 is not valid UTF-8\n"},
      {"a backup policy", {"backup", "policy", "delete", "ok1", bad}, "ERROR: argument 2 is not valid UTF-8\n"},
      {"an operation to wait for", {"operation", "wait", "ok1", bad}, "ERROR: argument 2 is not valid UTF-8\n"},
      {"an operation to read", {"operation", "get", "ok1", bad}, "ERROR: argument 2 is not valid UTF-8\n"},
      {"a route to remove, before its virtual host is read",
       {"application-load-balancer", "virtual-host", "remove-http-route", "rt1", bad, "--http-router-id", "r1",
        "--virtual-host-name", "vh1"},
       "ERROR: argument 2 is not valid UTF-8\n"},
      // A name of an object inside another named by name is refused before
      // the other is looked up or read.
      {"a listener of a load balancer",
       {"load-balancer", "network-load-balancer", "remove-listener", "nlb", "--listener-name", bad, "--folder-id",
        "folder-1"},
       "ERROR: value of --listener-name is not valid UTF-8\n"},
      {"a listener of an application load balancer, matched with those it reads",
       {"application-load-balancer", "load-balancer", "update-listener", "alb", "--listener-name", bad, "--folder-id",
        "folder-1"},
       "ERROR: value of --listener-name is not valid UTF-8\n"},
      {"a subcluster, looked up in its cluster",
       {"dataproc", "subcluster", "get", "--name", bad, "--cluster-name", "dp", "--folder-id", "folder-1"},
       by_name},
      {"a certificate, looked up in its federation",
       {"organization-manager", "federation", "saml", "certificate", "get", "--name", bad, "--federation-name", "corp"},
       by_name},
  });
  // A progress line is written for an object whose request is sent only:
  // none here, where the second is refused before the first goes out.
  for (const auto& [what, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"databases", {"managed-postgresql", "database", "delete", "db1", bad, "--cluster-id", "c1"}},
           {"connectors", {"managed-kafka", "connector", "pause", "cn1", bad, "--cluster-id", "k1"}},
           {"CDN resources", {"cdn", "resource", "delete", "r1", bad}},
       }) {
    SCOPED_TRACE(what);
    cloud_->ClearCalls();
    RunResult r = RunCase(*cloud_, {.args = args, .home = home_});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "ERROR: argument 2 is not valid UTF-8\n");
    EXPECT_TRUE(cloud_->Calls().empty()) << "a call went out";
  }
  // Beside an object that is looked up and not found, or where a command
  // looks the name up itself, the name is what the run names.
  for (const auto& [flag, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"destination-folder-name",
            {"compute", "disk", "move", "disk-404", "--destination-folder-name", bad, "--cloud-id", "cloud-1",
             "--folder-id", "folder-1"}},
           {"service-account-name",
            {"compute", "instance", "update", "instance-404", "--service-account-name", bad, "--folder-id", "folder-1"}},
           {"log-group-name", {"iot", "registry", "create", "r1", "--folder-id", "folder-1", "--log-group-name", bad}},
       }) {
    SCOPED_TRACE(flag);
    cloud_->ClearCalls();
    RunResult r = RunCase(*cloud_, {.args = args, .home = home_});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "ERROR: value of --" + flag + " is not valid UTF-8\n");
    EXPECT_TRUE(cloud_->Calls().empty()) << "a lookup went out";
  }
}

// A private key picked where a certificate goes (its file beside the
// certificate's, or a bundle of the certificate and its key) is refused by
// the flag and the file before anything is sent, and never shown.
TEST_F(HostileInputTest, PrivateKeysWhereCertificatesGoAreRefusedBeforeAnyCall) {
  const std::string body = "MIIEvQIBADANBgkqhkiG9w0BAQEFAASCcertificatekeybody";
  const std::string key_text = "-----BEGIN PRIVATE KEY-----\n" + body + "\n-----END PRIVATE KEY-----\n";
  const std::string key = Write("key.pem", key_text);
  const std::string certificate_text = "-----BEGIN CERTIFICATE-----\nMIIBcertificatebody\n-----END CERTIFICATE-----\n";
  const std::string bundle_text = certificate_text + key_text;
  const std::string bundle = Write("bundle.pem", bundle_text);
  const std::string certificate = Write("certificate.pem", certificate_text);
  const std::string yaml_request =
      Write("create.yaml", "folder_id: folder-1\nname: pg-1\nsettings:\n  postgres_source:\n    connection:\n"
                           "      on_premise:\n        port: 5432\n        tls_mode:\n          enabled:\n"
                           "            ca_certificate: |\n              -----BEGIN PRIVATE KEY-----\n              " +
                               body + "\n              -----END PRIVATE KEY-----\n");
  const std::string json_request =
      Write("update.json", R"({"endpointId": "e1", "updateMask": "settings.mysqlTarget.connection",)"
                           R"( "settings": {"mysqlTarget": {"connection": {"onPremise": {"tlsMode": {"enabled":)"
                           R"( {"caCertificate": "-----BEGIN RSA PRIVATE KEY-----\n)" +
                               body + R"(\n-----END RSA PRIVATE KEY-----\n"}}}}}}})");
  // The validator's refusal of the field at `path`.
  auto sent = [](const std::string& path) {
    return "ERROR: rpc error: code = InvalidArgument desc = Validation error:\n" + path +
           ": holds a private key, which would be sent as a certificate; give the certificate alone\n";
  };
  auto refusal = [](const std::string& flag, const std::string& path) {
    return "--" + flag + " file '" + path + "' holds a private key, which would be sent as a certificate; give the " +
           "certificate alone\n";
  };
  const std::string cert_file = "certificate-file";
  RunRefused({
      {"a certificate added to a registry",
       {"iot", "registry", "certificate", "add", "--registry-id", "reg-1", "--certificate-file", key},
       refusal(cert_file, key)},
      {"a certificate added to a device",
       {"iot", "device", "certificate", "add", "--device-id", "dev-1", "--certificate-file", key},
       refusal(cert_file, key)},
      {"a certificate added to a broker",
       {"iot", "broker", "certificate", "add", "--broker-id", "br-1", "--certificate-file", bundle},
       refusal(cert_file, bundle)},
      {"a registry's certificate",
       {"iot", "registry", "create", "r1", "--folder-id", "folder-1", "--certificate-file", key},
       refusal(cert_file, key)},
      {"a device's certificate",
       {"iot", "device", "create", "d1", "--registry-id", "r1", "--certificate-file", key},
       refusal(cert_file, key)},
      {"a broker's certificate",
       {"iot", "broker", "create", "b1", "--folder-id", "folder-1", "--certificate-file", key},
       refusal(cert_file, key)},
      {"a federation's certificate",
       {"organization-manager", "federation", "saml", "certificate", "create", "cert-1", "--federation-id", "fed-1",
        "--certificate-file", key},
       "ERROR: " + refusal(cert_file, key)},
      {"a federation's new certificate",
       {"organization-manager", "federation", "saml", "certificate", "update", "--id", "cert-1", "--certificate-file",
        bundle},
       "ERROR: " + refusal(cert_file, bundle)},
      {"a certificate chain",
       {"certificate-manager", "certificate", "create", "--name", "c", "--chain", key, "--key", key, "--folder-id",
        "folder-1"},
       "ERROR: " + refusal("chain", key)},
      {"a new certificate chain",
       {"certificate-manager", "certificate", "update", "--id", "cert-1", "--chain", bundle},
       "ERROR: " + refusal("chain", bundle)},
      {"a backend's trusted CA",
       {"application-load-balancer", "backend-group", "add-stream-backend", "--backend-group-id", "bg-1", "--name",
        "s1", "--target-group-id", "tg-1", "--enable-tls", "--tls-trusted-ca-from-file", key},
       "ERROR: " + refusal("tls-trusted-ca-from-file", key)},
      {"an endpoint's CA certificate",
       {"zedoradeduve",
        "endpoint",
        "create",
        "postgres-source",
        "pg-1",
        "--port",
        "1",
        "--host",
        "h",
        "--subnet-id",
        "s",
        "--database",
        "d",
        "--user",
        "u",
        "--raw-password",
        "p",
        "--ca-certificate",
        key,
        "--folder-id",
        "folder-1"},
       "ERROR: ca-certificate\nfile '" + key +
           "' holds a private key, which would be sent as a certificate; give the "
           "certificate alone\n"},
      // The same key reaching a certificate's field by any other way is told
      // at the field, by the check of every request before it is sent.
      {"an endpoint's CA certificate as a flag's text",
       {"zedoradeduve", "endpoint", "create", "mongo-source", "e1", "--port", "5", "--user", "u", "--auth-source", "a",
        "--raw-password", "p", "--ca-certificate", key_text, "--folder-id", "folder-1"},
       sent("settings.mongo_source.connection.connection_options.on_premise.tls_mode.enabled.ca_certificate")},
      {"a ClickHouse target's CA certificate as a flag's text, on update",
       {"zedoradeduve", "endpoint", "update", "clickhouse-target", "e1", "--ca-certificate", bundle_text},
       sent("settings.clickhouse_target.connection.connection_options.on_premise.tls_mode.enabled.ca_certificate")},
      {"an endpoint's CA certificate in a YAML request file, a good file flag beside it",
       {"zedoradeduve", "endpoint", "create", "postgres-source", "--file", yaml_request, "--port", "1",
        "--ca-certificate", certificate},
       sent("settings.postgres_source.connection.on_premise.tls_mode.enabled.ca_certificate")},
      {"an endpoint's CA certificate in a JSON request file, on update",
       {"zedoradeduve", "endpoint", "update", "mysql-target", "--file", json_request},
       sent("settings.mysql_target.connection.on_premise.tls_mode.enabled.ca_certificate")},
      {"an external cluster's truststore as a key of a key=value flag",
       {"managed-kafka", "connector-mirrormaker", "create", "mm1", "--cluster-id", "k1", "--direction", "egress",
        "--this-cluster-alias", "here", "--external-cluster",
        "alias=ext,bootstrap-servers=h1:9092,security-protocol=ssl,ssl-truststore-certificates=" + key_text, "--topics",
        "t", "--replication-factor", "1"},
       sent("connector_spec.connector_config_mirrormaker.target_cluster.external_cluster.ssl_truststore_certificates")},
      {"an external cluster's truststore, on update",
       {"managed-kafka", "connector-mirrormaker", "update", "mm1", "--cluster-id", "k1", "--direction", "ingress",
        "--this-cluster-alias", "here", "--external-cluster", "alias=ext,ssl-truststore-certificates=" + bundle_text},
       sent("connector_spec.connector_config_mirrormaker.source_cluster.external_cluster.ssl_truststore_certificates")},
  });
  // The key itself is in neither the errors nor the trace logs.
  Run({RefusedAndLogged("a registry's certificate, logged",
                        {"iot", "registry", "create", "r2", "--folder-id", "folder-1", "--certificate-file", key},
                        refusal(cert_file, key), {{"private key", body}})});
}

// What a value's own rule can tell (its text, its parse, a spec key's
// choices) is told before the command's first call, whatever the command is
// built on: commands written by hand, the shared label and access-binding
// commands and the several-object commands inside a cluster alike. One row
// per shape of command.
TEST_F(HostileInputTest, ValuesTheirOwnRuleRefusesAreRefusedBeforeAnyCall) {
  const std::string bad = std::string("v\xff") + "b";
  auto refused = [](const std::string& flag) { return "ERROR: value of --" + flag + " is not valid UTF-8\n"; };
  RunRefused({
      {"a hand-written update's field flag, before the object is looked up by name",
       {"compute", "instance", "update", "nm", "--description", bad, "--folder-id", "folder-1"},
       refused("description")},
      {"a label's value, before the object is read",
       {"vpc", "network", "add-labels", "--id", "n1", "--labels", "a=" + bad},
       refused("labels")},
      {"a role to grant, before the object is read",
       {"compute", "disk", "add-access-binding", "nm", "--role", bad, "--subject", "userAccount:u1", "--folder-id",
        "folder-1"},
       refused("role")},
      {"objects of a cluster named by its name, before the cluster is looked up",
       {"managed-kafka", "topic", "delete", bad, "--cluster-name", "k1", "--folder-id", "folder-1"},
       "ERROR: argument 1 is not valid UTF-8\n"},
      {"the second of them",
       {"managed-postgresql", "database", "delete", "d1", bad, "--cluster-name", "pg1", "--folder-id", "folder-1"},
       "ERROR: argument 2 is not valid UTF-8\n"},
      {"a name to create, before the image is looked up",
       {"compute", "disk", "create", bad, "--source-image-name", "img", "--folder-id", "folder-1"},
       "ERROR: argument 1 is not valid UTF-8\n"},
      {"the object to update, before the object named beside it is looked up",
       {"vpc", "subnet", "update", bad, "--route-table-name", "rt", "--folder-id", "folder-1"},
       "ERROR: argument 1 is not valid UTF-8\n"},
      {"the object to update, before the network it is put in is looked up",
       {"zvdb", "database", "update", bad, "--network-name", "n1", "--folder-id", "folder-1"},
       "ERROR: argument 1 is not valid UTF-8\n"},
      {"a name to create that is taken after its registry, before the registry is looked up",
       {"iot", "device", "create", bad, "--registry-name", "r1", "--folder-id", "folder-1"},
       "ERROR: argument 1 is not valid UTF-8\n"},
      {"a label key to remove, before the object is read",
       {"vpc", "subnet", "remove-labels", "nm", "--labels", bad, "--folder-id", "folder-1"},
       refused("labels")},
      {"a create's field, before its image is looked up",
       {"compute", "instance", "create", "--name", "i1", "--zone", "zone-1", "--description", bad, "--folder-id",
        "folder-1"},
       refused("description")},
      {"an instance update's platform",
       {"compute", "instance", "update", "nm", "--platform", bad, "--folder-id", "folder-1"},
       refused("platform")},
      {"a device to detach",
       {"compute", "instance", "detach-disk", "nm", "--device-name", bad, "--folder-id", "folder-1"},
       refused("device-name")},
      {"an address of an interface",
       {"compute", "instance", "update-network-interface", "nm", "--network-interface-index", "0", "--ipv4-address",
        bad, "--folder-id", "folder-1"},
       refused("ipv4-address")},
      {"a placement group named for a relocation, after the instance's",
       {"compute", "instance", "relocate", "nm", "--destination-zone-id", "zone-2", "--boot-disk-placement-group-name",
        bad, "--folder-id", "folder-1"},
       refused("boot-disk-placement-group-name")},
      {"a relocation's placement group given both by id and by name, before the instance is looked up",
       {"compute", "instance", "relocate", "nm", "--destination-zone-id", "zone-2", "--boot-disk-placement-group-id",
        "g1", "--boot-disk-placement-group-name", "g2", "--folder-id", "folder-1"},
       "ERROR: only one of --boot-disk-placement-group-id or --boot-disk-placement-group-name should be passed\n"},
      {"a disk's placement group named for a relocation",
       {"compute", "disk", "relocate", "nm", "--destination-zone-id", "zone-2", "--disk-placement-group-name", bad,
        "--folder-id", "folder-1"},
       refused("disk-placement-group-name")},
      {"an instance group update's field",
       {"compute", "instance-group", "update", "nm", "--description", bad, "--folder-id", "folder-1"},
       refused("description")},
      {"an instance group's log filter",
       {"compute", "instance-group", "list-logs", "nm", "--filter", bad, "--folder-id", "folder-1"},
       refused("filter")},
      {"managed instances to stop, before the group's instances are listed",
       {"compute", "instance-group", "stop-instances", "nm", "--instance-ids", "mi1," + bad, "--folder-id", "folder-1"},
       refused("instance-ids")},
      {"a snapshot schedule's expression",
       {"compute", "snapshot-schedule", "update", "nm", "--expression", bad, "--folder-id", "folder-1"},
       refused("expression")},
      {"a snapshot from a disk by name",
       {"compute", "snapshot", "create", "--disk-name", "d1", "--description", bad, "--folder-id", "folder-1"},
       refused("description")},
      {"an image from a disk by name",
       {"compute", "image", "create", "--name", "im1", "--source-disk-name", "d1", "--description", bad, "--folder-id",
        "folder-1"},
       refused("description")},
      {"a subnet to create in a network by name",
       {"vpc", "subnet", "create", "--name", "s", "--network-name", "n1", "--zone", "zone-1", "--range", "10.0.0.0/24",
        "--description", bad, "--folder-id", "folder-1"},
       refused("description")},
      {"a subnet's zone, before its network is looked up",
       {"vpc", "subnet", "create", "--name", "s", "--network-name", "n1", "--zone", bad, "--range", "10.0.0.0/24",
        "--folder-id", "folder-1"},
       refused("zone")},
      {"a subnet update's DHCP option",
       {"vpc", "subnet", "update", "nm", "--domain-name", bad, "--folder-id", "folder-1"},
       refused("domain-name")},
      {"a route table's name, before its network is looked up",
       {"vpc", "route-table", "create", "--name", bad, "--network-name", "n1", "--folder-id", "folder-1"},
       refused("name")},
      {"a security group update",
       {"vpc", "security-group", "update", "nm", "--description", bad, "--folder-id", "folder-1"},
       refused("description")},
      {"an address update",
       {"vpc", "address", "update", "nm", "--description", bad, "--folder-id", "folder-1"},
       refused("description")},
      {"a zone update",
       {"dns", "zone", "update", "nm", "--description", bad, "--folder-id", "folder-1"},
       refused("description")},
      {"a record to add",
       {"dns", "zone", "add-records", "nm", "--record", "www 600 A " + bad, "--folder-id", "folder-1"},
       refused("record")},
      {"a record name to list",
       {"dns", "zone", "list-records", "nm", "--record-name", bad, "--folder-id", "folder-1"},
       refused("record-name")},
      {"a log group to send logs to, after the registry's",
       {"iot", "registry", "update", "nm", "--log-group-name", bad, "--folder-id", "folder-1"},
       refused("log-group-name")},
      {"log levels, before the log group is looked up",
       {"logging", "read", "nm", "--levels", "INFO,NOSUCH", "--folder-id", "folder-1"},
       "ERROR: Unknown level: \"NOSUCH\"\n"},
      {"a vector database update",
       {"zvdb", "database", "update", "nm", "--description", bad, "--folder-id", "folder-1"},
       refused("description")},
      {"a key's description, before its account is looked up",
       {"iam", "key", "create", "--service-account-name", "sa", "--description", bad, "--folder-id", "folder-1"},
       refused("description")},
      {"a function's tag, before the function is looked up",
       {"serverless", "function", "invoke", "nm", "--tag", bad, "--folder-id", "folder-1"},
       refused("tag")},
      {"a gateway's variable, before the gateway is read",
       {"serverless", "api-gateway", "update", "nm", "--variables", "k=" + bad, "--folder-id", "folder-1"},
       refused("variables")},
      {"a gateway's network, before the gateway is read",
       {"serverless", "api-gateway", "update", "nm", "--network-name", bad, "--folder-id", "folder-1"},
       refused("network-name")},
      {"a trail's bucket, before the trail is read",
       {"audit-trails", "trail", "update", "nm", "--destination-bucket", bad, "--folder-id", "folder-1"},
       refused("destination-bucket")},
      {"a secret's key, before the secret is looked up",
       {"safebin", "payload", "get", "nm", "--key", bad, "--folder-id", "folder-1"},
       refused("key")},
      {"metadata keys to remove, before the instance is read",
       {"compute", "instance", "remove-metadata", "nm", "--keys", bad, "--folder-id", "folder-1"},
       refused("keys")},
      {"a spec's choice in a command written by hand, before its cluster is looked up",
       {"managed-kubernetes", "node-group", "create", "--cluster-name", "kc", "--name", "ng", "--fixed-size", "1",
        "--network-interface", "subnets=s1,ipv4-address=bogus", "--folder-id", "folder-1"},
       "ERROR: flag --network-interface: value for \"ipv4-address\" must be \"auto\" or \"nat\", not \"bogus\"\n"},
      {"a name of a later round of lookups, before the first round",
       {"managed-kubernetes", "cluster", "create", "kc", "--subnet-name", "s1", "--network-name", bad, "--zone", "z1",
        "--service-account-id", "sa-1", "--node-service-account-id", "sa-1", "--folder-id", "folder-1"},
       refused("network-name")},
      {"a pair rule of a command written by hand, before the object is looked up by name",
       {"application-load-balancer", "load-balancer", "update", "alb", "--security-group-id", "sg-1",
        "--clear-security-groups", "--folder-id", "folder-1"},
       "ERROR: maximum one of '--security-group-id' or '--clear-security-groups' should be set\n"},
      {"a name to create, given as an argument",
       {"managed-kubernetes", "node-group", "create", bad, "--cluster-name", "kc", "--folder-id", "folder-1"},
       "ERROR: argument 1 is not valid UTF-8\n"},
      {"a container's variable to remove, before the instance is read",
       {"compute", "instance", "update-container", "nm", "--remove-container-env", bad, "--folder-id", "folder-1"},
       refused("remove-container-env")},
      {"security groups of an interface to attach",
       {"compute", "instance", "attach-network-interface", "nm", "--network-interface-index", "1",
        "--security-group-id", bad, "--folder-id", "folder-1"},
       refused("security-group-id")},
      {"the folder a create's images are looked up in",
       {"compute", "instance", "create", "--name", "i1", "--zone", "zone-1", "--image-folder-id", bad, "--folder-id",
        "folder-1"},
       refused("image-folder-id")},
      {"the login of a serial console, before the instance is looked up",
       {"compute", "connect-to-serial-port", "--instance-name", "nm", "--user", bad, "--folder-id", "folder-1"},
       refused("user")},
      {"a trail's path filter, before the trail is read",
       {"audit-trails", "trail", "update", "nm", "--filter-all-folder-id", bad, "--folder-id", "folder-1"},
       refused("filter-all-folder-id")},
      {"an origin's bucket name, never sent yet text",
       {"cdn", "resource", "create", "--cname", "c1", "--origin-group-id", "1", "--origin-protocol", "http",
        "--origin-bucket-name", bad, "--folder-id", "folder-1"},
       refused("origin-bucket-name")},
      {"a zone update's networks",
       {"dns", "zone", "update", "nm", "--network-ids", bad, "--folder-id", "folder-1"},
       refused("network-ids")},
      {"a password to add, before the registry is looked up",
       {"iot", "registry", "password", "add", "--registry-name", "nm", "--password", bad, "--folder-id", "folder-1"},
       refused("password")},
      {"a key version to wrap a data key with, before the key is looked up",
       {"kms", "symmetric-crypto", "generate-data-key", "nm", "--version-id", bad, "--data-key-spec", "aes-256",
        "--skip-plaintext", "--data-key-ciphertext-file", dir_ + "/key.bin", "--folder-id", "folder-1"},
       refused("version-id")},
      {"an agent's description, before its account is looked up",
       {"loadtesting", "agent", "create", "--name", "a1", "--service-account-name", "sa", "--zone", "zone-1",
        "--description", bad, "--folder-id", "folder-1"},
       refused("description")},
      {"the organization of a group, before the group is read",
       {"organization-manager", "group", "list-members", "nm", "--organization-id", bad, "--folder-id", "folder-1"},
       refused("organization-id")},
      {"a secret's version to read, before the secret is looked up",
       {"safebin", "payload", "get", "nm", "--version-id", bad, "--folder-id", "folder-1"},
       refused("version-id")},
      {"a version's payload, read and checked before the secret is looked up",
       {"safebin", "secret", "add-version", "nm", "--payload", "[{key: k, text_value: v}, {key: [x]}]", "--folder-id",
        "folder-1"},
       "ERROR: the value at line 1, column 33 of the document is a list, where text goes\n"},
      {"a version's runtime, before the function is looked up",
       {"serverless", "function", "version", "create", "--function-name", "fn", "--runtime", bad, "--entrypoint",
        "main", "--source-version-id", "v1", "--folder-id", "folder-1"},
       refused("runtime")},
      {"a revision's image, before the container is looked up",
       {"serverless", "container", "revision", "deploy", "--container-name", "c1", "--image", bad, "--folder-id",
        "folder-1"},
       refused("image")},
      {"an update's event words, before the trigger is looked up",
       {"serverless", "trigger", "update", "object-storage", "nm", "--new-events", bad, "--folder-id", "folder-1"},
       refused("new-events")},
      {"an update's log levels, before the trigger is looked up",
       {"serverless", "trigger", "update", "logging", "nm", "--new-log-levels", "info,nosuch", "--folder-id",
        "folder-1"},
       "ERROR: unknown log level \"nosuch\"\n"},
      {"security group rules to delete",
       {"vpc", "security-group", "update-rules", "nm", "--delete-rule-id", bad, "--folder-id", "folder-1"},
       refused("delete-rule-id")},
      {"a subject to bind, before the object is read",
       {"compute", "disk", "add-access-binding", "nm", "--role", "viewer", "--subject", "nocolon", "--folder-id",
        "folder-1"},
       "ERROR: expect subject in TYPE:ID format, but got \"nocolon\"\n"},
      {"a subject of the bindings to set, before the object is read",
       {"compute", "disk", "set-access-bindings", "nm", "--access-binding", "role=viewer,subject=nocolon", "--yes",
        "--folder-id", "folder-1"},
       "ERROR: flag --access-binding expect subject in TYPE:ID format, but got \"nocolon\"\n"},
  });
}

// The rules a command's input alone decides (a pair or a group of flags, a
// spec's keys, a password, a file the command reads) are told before the
// objects it names by name are looked up, whichever of them it looks up
// first. One row per command shape.
TEST_F(HostileInputTest, RulesOfTheInputAreToldBeforeAnyNameIsLookedUp) {
  const std::string weak =
      "Invalid password: password should be at least 14 characters long and contain at least 3 of 4 ASCII "
      "character groups: upper case latin, lower case latin, numbers and special symbols";
  const std::string log_pair =
      "ERROR: maximum one of '--log-group-id', '--log-group-name', '--log-folder-id' or '--log-folder-name' should "
      "be set\n";
  const std::string missing = dir_ + "/no-such-file";
  const std::string payload = Write("payload.json", "[1, 2]\n");
  auto version = [](std::vector<std::string> more) {
    std::vector<std::string> args = {"serverless", "function", "version",      "create", "--function-name", "fn",
                                     "--runtime",  "r1",       "--entrypoint", "main",   "--folder-id",     "folder-1"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  RunRefused({
      {"a version's log destinations",
       version({"--source-version-id", "v1", "--log-group-id", "lg-1", "--log-folder-name", "logs"}), log_pair},
      {"a version's source path", version({"--source-path", missing}), "no such file or directory"},
      {"a version's secret without its key",
       version({"--source-version-id", "v1", "--secret", "name=s1,environment-variable=E"}),
       "ERROR: flag --secret flag 'key' should be set\n"},
      {"a version's account without an alias",
       version({"--source-version-id", "v1", "--add-service-account", "name=sa"}),
       "ERROR: flag --add-service-account: flag 'alias' should be set\n"},
      {"a version's half asynchronous target",
       version({"--source-version-id", "v1", "--async-success-zvmq-arn", "arn-1"}),
       "should be set, but only 'async-success-zvmq-arn' is set"},
      {"a revision's image",
       {"serverless", "container", "revision", "deploy", "--container-name", "c1", "--image",
        "Team/App:", "--folder-id", "folder-1"},
       "ERROR: Invalid image reference\n"},
      {"a revision's network pair",
       {"serverless", "container", "revision", "deploy", "--container-name", "c1", "--image", "app", "--network-id",
        "n1", "--network-name", "n2", "--folder-id", "folder-1"},
       "ERROR: only one of --network-id or --network-name should be passed\n"},
      {"a revision's log destinations",
       {"serverless", "container", "revision", "deploy", "--container-name", "c1", "--image", "app", "--log-group-name",
        "g1", "--log-folder-id", "f1", "--folder-id", "folder-1"},
       log_pair},
      {"a device's password, before its registry is looked up",
       {"iot", "device", "create", "d1", "--registry-name", "r1", "--password", "weak", "--folder-id", "folder-1"},
       "ERROR: unable to create new device\n" + weak},
      {"a device's certificate file",
       {"iot", "device", "create", "d1", "--registry-name", "r1", "--certificate-file", missing, "--folder-id",
        "folder-1"},
       "ERROR: unable to create new device\nunable to read file '" + missing + "'\n"},
      {"a password to add, before the broker is looked up",
       {"iot", "broker", "password", "add", "--broker-name", "b1", "--password", "weak", "--folder-id", "folder-1"},
       "ERROR: unable to add new password to specified broker\n" + weak},
      {"both password flags, before the registry is looked up",
       {"iot", "registry", "password", "add", "--registry-name", "r1", "--password", "Strong-Password-123",
        "--generate-password", "--folder-id", "folder-1"},
       "maximum one of '--password' or '--generate-password' should be set"},
      {"an export's account pair, bare",
       {"iot", "registry", "zvds-export", "add", "--registry-name", "r1", "--database", "db", "--stream", "s",
        "--stream-service-account-id", "sa-1", "--stream-service-account-name", "sa", "--folder-id", "folder-1"},
       "ERROR: only one of --stream-service-account-id or --stream-service-account-name should be passed\n"},
      {"a log entry's payload file, before the group is looked up",
       {"logging", "write", "--group-name", "g1", "--message", "m", "--json-file", payload, "--folder-id", "folder-1"},
       "--json-file file"},
      {"a trail's destination",
       {"audit-trails", "trail", "update", "nm", "--destination-bucket-object-prefix", "p", "--folder-id", "folder-1"},
       "ERROR: flag 'destination-bucket' should be set\n"},
      {"a trail's path filter",
       {"audit-trails", "trail", "update", "nm", "--filter-from-cloud-id", "c1", "--folder-id", "folder-1"},
       "ERROR: exactly one of the following conditions must be met"},
      {"records that disagree, before the zone is looked up",
       {"dns", "zone", "add-records", "nm", "--record", "www 600 A 192.0.2.1", "--record", "www 700 A 192.0.2.2",
        "--folder-id", "folder-1"},
       "Records with same name and type must have same TTL"},
      {"a host with both subnet keys, before the network is looked up",
       {"managed-postgresql", "cluster", "create", "pg1", "--environment", "production", "--network-name", "n1",
        "--host", "zone-id=zone-1,subnet-id=s1,subnet-name=s2", "--folder-id", "folder-1"},
       "ERROR: only one of --subnet-id or --subnet-name should be passed\n"},
      {"an agent's account pair, before its subnet is looked up",
       {"loadtesting", "agent", "create", "--name", "a1", "--service-account-id", "sa-1", "--service-account-name",
        "sa", "--zone", "zone-1", "--network-interface", "subnet-name=s1", "--folder-id", "folder-1"},
       "ERROR: only one of --service-account-id or --service-account-name should be passed\n"},
      {"an update-host without its host, before the group is looked up",
       {"compute", "host-group", "update-host", "nm", "--replacement-deadline", "2h", "--folder-id", "folder-1"},
       "ERROR: --host-id is required\n"},
      {"a route without a next hop, before the network is looked up",
       {"vpc", "route-table", "create", "--name", "rt", "--network-name", "n1", "--route",
        "destination=10.0.0.0/8,gateway-name=gw", "--route", "destination=10.1.0.0/16", "--folder-id", "folder-1"},
       "next hop type is not specified. Set one of address or gateway"},
      {"an interface's NAT version, before the instance is looked up",
       {"compute", "instance", "add-one-to-one-nat", "--name", "inst", "--network-interface-index", "0",
        "--nat-ip-version", "zq", "--folder-id", "folder-1"},
       "ERROR: value for 'nat-ip-version' must be 'ipv4' or 'ipv6', not 'zq'\n"},
      {"an interface to attach without its index",
       {"compute", "instance", "attach-network-interface", "inst", "--folder-id", "folder-1"},
       "ERROR: network-interface-index must be specified\n"},
      {"an interface to detach without its index",
       {"compute", "instance", "detach-network-interface", "inst", "--folder-id", "folder-1"},
       "ERROR: network-interface-index must be specified\n"},
      {"an interface moved to a subnet by name without an address",
       {"compute", "instance", "update-network-interface", "inst", "--network-interface-index", "0", "--subnet-name",
        "s1", "--folder-id", "folder-1"},
       "ERROR: address must be specified when changing subnet\n"},
      {"a route's gateway given an empty name, as an empty id is",
       {"vpc", "route-table", "create", "--name", "rt", "--network-name", "n1", "--route",
        "destination=10.0.0.0/8,gateway-name=", "--folder-id", "folder-1"},
       "next hop gateway is not found"},
      {"a rule's target group given an empty name",
       {"vpc", "security-group", "update-rules", "nm", "--add-rule",
        "direction=ingress,protocol=tcp,port=22,security-group-name=", "--folder-id", "folder-1"},
       "target security group is not found"},
      {"a rule's target pair, before the group is looked up",
       {"vpc", "security-group", "update-rules", "nm", "--add-rule",
        "direction=ingress,protocol=tcp,port=22,security-group-id=sg-1,security-group-name=sg", "--folder-id",
        "folder-1"},
       "ERROR: only one of --security-group-id or --security-group-name should be passed\n"},
      {"an instance update's partition without a group, before the instance is looked up",
       {"compute", "instance", "update", "nm", "--placement-group-partition", "3", "--folder-id", "folder-1"},
       "ERROR: empty placement-group-id or placement-group-name cannot be used with --placement-group-partition\n"},
      {"an instance update's empty host id",
       {"compute", "instance", "update", "nm", "--host-id=", "--folder-id", "folder-1"},
       "ERROR: empty host-id\n"},
      {"an instance update's empty host group name, as its empty id",
       {"compute", "instance", "update", "nm", "--host-group-name=", "--folder-id", "folder-1"},
       "ERROR: empty host-group-id or host-group-name\n"},
      {"an instance update's host rule beside no rules, before the host group is looked up",
       {"compute", "instance", "update", "nm", "--no-host-affinity-rules", "--host-id", "h", "--host-group-name",
        "hosts", "--folder-id", "folder-1"},
       "ERROR: --host-group-id, --host-group-name, --host-id are incompatible with --no-host-affinity-rules\n"},
      {"an instance update by id changing some resources, before the instance is read",
       {"compute", "instance", "update", "--id", "i1", "--cores", "4", "--host-id=", "--folder-id", "folder-1"},
       "ERROR: empty host-id\n"},
      {"an instance create's partition without a group, before the default image is looked up",
       {"compute", "instance", "create", "--name", "x", "--zone", "zone-1", "--placement-group-partition", "3",
        "--folder-id", "folder-1"},
       "ERROR: flag --placement-group-partition cannot be used without --placement-group-name or "
       "--placement-group-id\n"},
      {"an instance create without a zone, before the default image is looked up",
       {"compute", "instance", "create", "--name", "x", "--folder-id", "folder-1"},
       "ERROR: flag --zone is required\n"},
  });
  // An account flag or property given empty, or the switch given false,
  // leaves the subject empty: refused before the object or any account is
  // looked up, as an empty --subject is.
  const std::string empty_subject = "expect subject in TYPE:ID format, but got \"\"\n";
  std::vector<RefusedCase> subjects;
  const std::vector<std::vector<std::string>> objects = {
      {"compute", "instance", "inst1", "--folder-id", "folder-1"},
      {"resource-manager", "folder", "folder-2", "--cloud-id", "cloud-1"},
      {"iam", "service-account", "sa1", "--folder-id", "folder-1"},
  };
  for (const auto& object : objects) {
    const auto command = [&](const std::string& verb, std::vector<std::string> flags) {
      std::vector<std::string> args = {object[0], object[1], verb};
      args.insert(args.end(), object.begin() + 2, object.end());
      args.insert(args.end(), flags.begin(), flags.end());
      return args;
    };
    const std::string what = object[0] + " " + object[1] + " ";
    for (const std::string flag : {"--service-account-id=", "--service-account-name=", "--user-account-id=",
                                   "--user-zarvok-login=", "--all-authenticated-users=false"}) {
      subjects.push_back({what + "add-access-binding " + flag, command("add-access-binding", {"--role", "r", flag}),
                          "ERROR: " + empty_subject});
    }
    subjects.push_back({what + "remove-access-binding with an empty account id",
                        command("remove-access-binding", {"--role", "r", "--service-account-id="}),
                        "ERROR: " + empty_subject});
    for (const std::string spec :
         {"role=r,service-account-id=", "role=r,service-account-name=", "role=r,all-authenticated-users=false"}) {
      subjects.push_back({what + "set-access-bindings " + spec,
                          command("set-access-bindings", {"--access-binding", spec, "--yes"}),
                          "ERROR: flag --access-binding " + empty_subject});
    }
  }
  RunRefused(subjects);
}

// One byte that is not UTF-8 in a file the run reads (a Latin-1 letter, as
// an editor of another encoding writes it) is refused with the file's name
// and the byte's place, before anything is sent; it never aborts the run.
TEST_F(HostileInputTest, FilesThatAreNotUTF8AreRefusedBeforeAnyCall) {
  const std::string yaml = Write("trail.yaml", "name: trail-1\ndescription: caf\xe9\n");
  const std::string json = Write("trail.json", "{\"name\": \"trail-1\",\n \"description\": \"caf\xe9\"}\n");
  const std::string spec = Write("spec.yaml", "openapi: 3.0.0\ninfo:\n  title: caf\xe9\n");
  // Valid UTF-8 up to a character cut short.
  const std::string group = Write("group.yaml", "name: group-1\ndescription: \xc3\xa9t\xc3\n");
  const std::string profiles = home_ + "/.config/zarvok-cloud/config.yaml";
  std::filesystem::create_directories(home_ + "/.config/zarvok-cloud");
  std::ofstream(profiles) << "current: p\nprofiles:\n    p:\n        folder-id: folder-1\n";
  RunRefused({
      {"a YAML request file", {"audit-trails", "trail", "create", "--file", yaml},
       "request file '" + yaml + "' is not valid UTF-8: byte 0xE9 at line 2, column 17"},
      {"a JSON request file", {"audit-trails", "trail", "create", "--file", json},
       "request file '" + json + "' is not valid UTF-8: byte 0xE9 at line 2, column 21"},
      // The specification fills a field the logs mask: its place alone.
      {"a specification sent as it is read", {"compute", "instance-group", "create", "--file", group},
       "ERROR: --file file '" + group + "' is not valid UTF-8 at line 2, column 16\n"},
      {"a file whose text fills a request field",
       {"serverless", "api-gateway", "create", "--name", "gw-1", "--spec", spec},
       "ERROR: --spec file '" + spec + "' is not valid UTF-8: byte 0xE9 at line 3, column 13\n"},
  });
  // A file a flag names is refused by the flag and the file, at the place of
  // its first bad byte; the byte itself only where the field the text fills
  // is not masked in the logs (a certificate chain, SSH public keys).
  const std::string pem = Write("latin1.pem", "abc\xff\n");
  const std::string shown = "is not valid UTF-8: byte 0xFF at line 1, column 4\n";
  const std::string place = "is not valid UTF-8 at line 1, column 4\n";
  RunRefused({
      {"a certificate chain",
       {"certificate-manager", "certificate", "create", "--name", "c", "--chain", pem, "--folder-id", "folder-1"},
       "ERROR: --chain file '" + pem + "' " + shown},
      {"a certificate's private key",
       {"certificate-manager", "certificate", "update", "--id", "cert-1", "--key", pem},
       "ERROR: --key file '" + pem + "' " + place},
      {"a device's certificate",
       {"iot", "device", "create", "d1", "--registry-id", "r1", "--certificate-file", pem},
       "--certificate-file file '" + pem + "' " + place},
      {"a certificate added to a registry",
       {"iot", "registry", "certificate", "add", "--registry-id", "reg-1", "--certificate-file", pem},
       "--certificate-file file '" + pem + "' " + place},
      {"a federation's certificate",
       {"organization-manager", "federation", "saml", "certificate", "create", "cert-1", "--federation-id", "fed-1",
        "--certificate-file", pem},
       "ERROR: --certificate-file file '" + pem + "' " + shown},
      {"a backend's trusted CA",
       {"application-load-balancer", "backend-group", "add-stream-backend", "--backend-group-id", "bg-1", "--name",
        "s1", "--target-group-id", "tg-1", "--enable-tls", "--tls-trusted-ca-from-file", pem},
       "ERROR: --tls-trusted-ca-from-file file '" + pem + "' " + place},
      {"an instance's SSH public key",
       {"compute", "instance", "create", "--zone", "zone-a", "--folder-id", "folder-1", "--ssh-key", pem},
       "ERROR: --ssh-key file '" + pem + "' " + place},
      {"a route's direct response body",
       {"application-load-balancer", "virtual-host", "append-http-route", "rt1", "--http-router-id", "r1",
        "--virtual-host-name", "vh1", "--prefix-path-match", "/", "--direct-response-code", "200",
        "--direct-response-body-file", pem},
       "ERROR: --direct-response-body-file file '" + pem + "' " + shown},
      {"an instance's metadata",
       {"compute", "instance", "add-metadata", "--id", "i1", "--metadata-from-file", "user-data=" + pem},
       "ERROR: --metadata-from-file entry 'user-data' file '" + pem + "' " + place},
      {"an instance group's template metadata, before the group is looked up",
       {"compute", "instance-group", "update", "web", "--folder-id", "folder-1", "--template-metadata-files",
        "user-data=" + pem},
       "ERROR: --template-metadata-files entry 'user-data' file '" + pem + "' " + place},
      {"a node group's metadata, before the group is looked up",
       {"managed-kubernetes", "node-group", "update", "workers", "--folder-id", "folder-1", "--metadata-from-file",
        "user-data=" + pem},
       "ERROR: --metadata-from-file entry 'user-data' file '" + pem + "' " + place},
      {"a cluster's SSH public keys",
       {"dataproc", "cluster", "create", "dp-1", "--zone", "zone-a", "--service-account-id", "sa-1",
        "--ssh-public-keys-file", pem, "--folder-id", "folder-1"},
       "ERROR: --ssh-public-keys-file file '" + pem + "' " + shown},
      {"an endpoint's password file",
       {"zedoradeduve", "endpoint", "create", "postgres-source", "pg-1", "--port", "1", "--database", "d", "--user",
        "u", "--password-file", pem, "--folder-id", "folder-1"},
       "ERROR: password-file\nfile '" + pem + "' " + place},
      {"a load test's configuration",
       {"loadtesting", "test-config", "create", "--from-yaml-file", pem, "--folder-id", "folder-1"},
       "ERROR: --from-yaml-file file '" + pem + "' " + shown},
      {"a container's compose file",
       {"compute", "instance", "create-with-container", "--zone", "zone-a", "--folder-id", "folder-1",
        "--docker-compose-file", pem},
       "ERROR: --docker-compose-file file '" + pem + "' " + place},
  });
  std::ofstream(profiles) << "current: p\nprofiles:\n    p:\n        folder-id: folder-1\n"
                             "        service-account-key:\n            id: key-caf\xe9\n"
                             "            service_account_id: sa-1\n            private_key: x\n";
  RunRefused({
      {"an account key written into the profile", {"iam", "create-token"},
       "parse failed\ninvalid YAML at line 6, column 24: bytes that are not UTF-8\n", {{"ORU_IAM_TOKEN", ""}}},
  });
}

// With standard output closed the descriptor is taken by /dev/null, never
// by the trace log: the token the run prints reaches neither, and the lost
// output fails the run as a full disk does. The failure names the result's
// type as the tool shows types.
TEST_F(HostileInputTest, LostOutputFailsTheRun) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    RunOptions options;
    std::string logged;  // a part of the trace log's report of the failure
  } cases[] = {
      {"version to a full disk", {"version"}, {.stdout_file = "/dev/full"}},
      {"help to a full disk", {"--help"}, {.stdout_file = "/dev/full"}},
      {"a token to a closed standard output", {"--endpoint", cloud_->address(), "iam", "create-token"},
       {.env = cloud_->ClientEnvironment("hostile-iam-token-0123456789"), .close_stdout = true}},
      {"a list to a full disk",
       {"--endpoint", cloud_->address(), "resource-manager", "folder", "list", "--cloud-id", "cloud-1"},
       {.env = cloud_->ClientEnvironment(), .stdout_file = "/dev/full"},
       "output write failed: cannot write the output: no space left on device\t"
       "{\"type\": \"list of zarvok.cloud.resourcemanager.v1.Folder\"}"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.options.home = MakeTempDir();
    c.options.memory_mib = kMemoryMib;
    c.options.cpu_seconds = kCpuSeconds;
    RunResult r = RunOru(c.args, c.options);
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find("ERROR: output write failed"), std::string::npos) << r.err;
    // The trace log names the run and holds no token: the run's secrets are
    // looked for in it by RunOru.
    auto logs = DirEntries(c.options.home + "/.config/zarvok-cloud/logs");
    ASSERT_EQ(logs.size(), 1u);
    const std::string log = ReadWholeFile(c.options.home + "/.config/zarvok-cloud/logs/" + logs[0]);
    EXPECT_NE(log.find("Starting CLI"), std::string::npos);
    if (!c.logged.empty()) EXPECT_NE(log.find(c.logged), std::string::npos) << log;
  }
}

}  // namespace
}  // namespace oru::testing
