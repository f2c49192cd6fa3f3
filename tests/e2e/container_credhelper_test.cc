// docker's credential helper driven as docker drives it: the installed
// docker-credential-oru script run with the verb as its argument, the
// registry on standard input with no line end, standard output read whole;
// and configure-docker writing docker's file and the per-registry profiles.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include <fmt/format.h>

#include "cli/pkg/components/shell.h"
#include "cli/pkg/public/container/credhelper/credhelper.h"
#include "pkg/exec/look_path.h"
#include "pkg/fs/fs.h"
#include "tests/support/hang_guard.h"
#include "tests/support/late_fifo_writer.h"
#include "tests/support/other_user.h"
#include "tests/support/pty_run.h"
#include "tests/support/run_oru.h"
#include "tests/support/secret_scan.h"
#include "tests/support/socket_file.h"
#include "tests/testcloud/https_files.h"
#include "tests/testcloud/iam_tokens.h"
#include "tests/testcloud/test_cloud.h"

namespace oru::testing {
namespace {

using tests::testcloud::HttpsFiles;
using tests::testcloud::TestCloud;

std::string ShellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class CredentialHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    cloud_->Tokens().AddOAuthToken("oauth-token-of-user-1", "user-1");
    cloud_->Tokens().AddOAuthToken("oauth-token-of-user-2", "user-2");
    home_ = MakeTempDir();
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"config", "profile", "create", "p2"},
             {"config", "set", "endpoint", cloud_->address()},
             {"config", "set", "token", "oauth-token-of-user-2"},
             {"config", "profile", "create", "p1"},
             {"config", "set", "endpoint", cloud_->address()},
             {"config", "set", "token", "oauth-token-of-user-1"}}) {
      auto r = RunOru(args, {.env = Env(), .home = home_});
      ASSERT_EQ(r.exit_code, 0) << r.err;
    }
    install_ = MakeTempDir();
    auto script = cli::components::GenerateCredHelperAt(install_);
    ASSERT_TRUE(script.ok());
    script_ = *script;
  }

  std::map<std::string, std::string> Env() const {
    return {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", cloud_->ca_file()}, {"HOME", home_}, {"ORU", ORU_BINARY}};
  }

  // The helper as docker runs it.
  RunResult Helper(const std::string& verb, const std::string& input) {
    return RunBash("printf %s " + ShellQuoted(input) + " | " + ShellQuoted(script_) + " " + verb, Env());
  }

  // The account whose IAM token `get` printed, or "" when it printed none.
  std::string AccountOfOutput(const std::string& out) {
    const std::string prefix = R"({"Username":"iam","Secret":")";
    if (out.rfind(prefix, 0) != 0 || out.size() < prefix.size() + 2 || out.substr(out.size() - 2) != "\"}") return "";
    const std::string token = out.substr(prefix.size(), out.size() - prefix.size() - 2);
    return cloud_->Tokens().AccountOf(token).value_or("");
  }

  void WriteProfiles(const std::string& yaml) {
    std::ofstream(home_ + "/.config/zarvok-cloud/credhelper-config.yaml") << yaml;
  }

  std::unique_ptr<TestCloud> cloud_;
  std::string home_;
  std::string install_;
  std::string script_;
};

TEST_F(CredentialHelperTest, GetRecognisesTheCloudsRegistries) {
  struct Case {
    std::string input;
    std::string account;  // "" for a refusal
  } cases[] = {
      {"registry-1.zarvok.example", "user-1"},
      {"REGISTRY-1.ZARVOK.EXAMPLE\n", "user-1"},
      {"https://registry-1.zarvok.example/v2/image", "user-1"},
      {"images.zarvok-cloud.example", "user-1"},
      {"registry-1.zarvok.example:5000", ""},
      {"https://registry-1.zarvok.example:5000", ""},
      {"registry.elsewhere.example", ""},
      // The text is read as a URL: its host, else its path up to the first "/".
      {"//registry-1.zarvok.example/x", "user-1"},
      {"registry-1.zarvok.example?x", "user-1"},
      {"registry-1.zarvok.example#x", "user-1"},
      {"registry-1.zarvok.example/repo", "user-1"},
      {"https://registry-1.zarvok.example/%zz", ""},
      {"registry-1.zarvok.example/%zz", ""},
  };
  for (const auto& c : cases) {
    auto r = Helper("get", c.input);
    if (c.account.empty()) {
      EXPECT_EQ(r.exit_code, 1) << c.input;
      EXPECT_EQ(r.out, "") << c.input;
      EXPECT_NE(r.err.find("unable to get credentials\nonly Container Registry images are supported, '"),
                std::string::npos)
          << c.input << "\n" << r.err;
    } else {
      EXPECT_EQ(r.exit_code, 0) << c.input << "\n" << r.err;
      EXPECT_EQ(AccountOfOutput(r.out), c.account) << c.input << "\n" << r.out;
    }
  }
  auto empty = Helper("get", "");
  EXPECT_EQ(empty.exit_code, 1);
  EXPECT_NE(empty.err.find("only Container Registry images are supported, '' given"), std::string::npos) << empty.err;
}

TEST_F(CredentialHelperTest, ProfileFilePinsRegistries) {
  struct Case {
    std::string name, yaml, input, account;
  } cases[] = {
      {"a host of its own", "registry-2.zarvok.example: p2\n", "registry-2.zarvok.example", "user-2"},
      {"another host takes the active profile", "registry-2.zarvok.example: p2\n", "registry-1.zarvok.example",
       "user-1"},
      {"only a default", "default: p2\n", "registry-1.zarvok.example", "user-2"},
      {"blanks around the name", "default: ' p2 '\n", "registry-1.zarvok.example", "user-2"},
      {"the host as read, letter case counting", "REGISTRY-1.ZARVOK.EXAMPLE: p2\n", "registry-1.zarvok.example",
       "user-1"},
      // A file the tool rewrites whole holds one document: one of two is no
      // table.
      {"a table of two documents", "default: p2\n---\ndefault: p1\n", "registry-1.zarvok.example", "user-1"},
      // A key is read as its tag says; one that is no text, a null however
      // written, is refused with the whole table.
      {"a key tagged null", "!!null registry-2.zarvok.example: p2\n", "registry-2.zarvok.example", "user-1"},
      {"a null key beside a default", "~: p2\ndefault: p2\n", "registry-1.zarvok.example", "user-1"},
      {"the word null as a key", "null: p2\ndefault: p2\n", "registry-1.zarvok.example", "user-1"},
      {"a key its tag does not fit", "!!int registry-1.zarvok.example: p2\n", "registry-1.zarvok.example", "user-1"},
      {"a binary key", "!!binary ZGVmYXVsdA==: p2\n", "registry-1.zarvok.example", "user-2"},
      {"a binary key that is no text", "!!binary /w==: p2\ndefault: p2\n", "registry-1.zarvok.example", "user-1"},
      {"a key quoted null is text", "'null': p1\ndefault: p2\n", "registry-1.zarvok.example", "user-2"},
      // A value likewise, and merge keys lend their pairs.
      {"a value its tag does not fit", "default: !!int p2\n", "registry-1.zarvok.example", "user-1"},
      {"a merge key", "<<: {default: p2}\n", "registry-1.zarvok.example", "user-2"},
      {"a merge key that names no mapping", "<<: p2\ndefault: p2\n", "registry-1.zarvok.example", "user-1"},
  };
  for (const auto& c : cases) {
    WriteProfiles(c.yaml);
    auto r = Helper("get", c.input);
    EXPECT_EQ(r.exit_code, 0) << c.name << "\n" << r.err;
    EXPECT_EQ(AccountOfOutput(r.out), c.account) << c.name;
  }
  // A table that leads to the helper's own output, which docker reads
  // through a pipe, is no table: the active profile serves, and the run
  // does not wait on itself.
  const std::string table = home_ + "/.config/zarvok-cloud/credhelper-config.yaml";
  for (const char* stream : {"/dev/stdout", "/dev/stderr"}) {
    SCOPED_TRACE(stream);
    std::filesystem::remove(table);
    std::filesystem::create_symlink(stream, table);
    auto r = Helper("get", "registry-2.zarvok.example");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(AccountOfOutput(r.out), "user-1") << r.out;
  }
}

TEST_F(CredentialHelperTest, OtherVerbs) {
  auto store = Helper("store", R"({"ServerURL":"registry-1.zarvok.example","Username":"u","Secret":"s"})");
  EXPECT_EQ(store.exit_code, 1);
  EXPECT_NE(store.err.find("docker login is not supported with oru credential helper. Use 'oru container registry "
                           "configure-docker --profile <PROFILE>'"),
            std::string::npos)
      << store.err;
  EXPECT_NE(store.err.find("https://docs.zarvok.example/container-registry/operations/authentication#ch-not-use"),
            std::string::npos);
  auto list = Helper("list", "");
  EXPECT_EQ(list.exit_code, 1);
  EXPECT_NE(list.err.find("list operation is not supported"), std::string::npos);
  auto erase = Helper("erase", "registry-1.zarvok.example");
  EXPECT_EQ(erase.exit_code, 1);
  EXPECT_NE(erase.err.find("erase operation is not supported"), std::string::npos);
  auto version = Helper("version", "");
  EXPECT_EQ(version.exit_code, 0) << version.err;
  EXPECT_EQ(version.out, "");
}

TEST(DockerVersion, Parse) {
  struct Case {
    std::string output;
    bool ok;
    int major, minor;
  } cases[] = {
      {"'1.12.6'\n", true, 1, 12}, {"'1.13.1'\n", true, 1, 13}, {"17.03.0", true, 17, 3},
      {"'20.10.7'", true, 20, 10}, {"20.10", false, 0, 0},      {"", false, 0, 0},
  };
  for (const auto& c : cases) {
    auto v = cli::public_::container::credhelper::ParseDockerVersion(c.output);
    EXPECT_EQ(v.ok(), c.ok) << c.output;
    if (v.ok()) EXPECT_EQ(*v, std::make_pair(c.major, c.minor)) << c.output;
  }
  auto two = cli::public_::container::credhelper::ParseDockerVersion("20.10\n");
  EXPECT_EQ(fendral::errors::TextOf(two.error()), "expected version format '<major>.<minor>.<patch>', found: 20.10");
}

// configure-docker with the machine's docker client for the version check,
// run by a copy of oru in a scratch directory, beside which it writes the
// credential helper.
class ConfigureDockerTest : public CredentialHelperTest {
 protected:
  RunResult Configure(std::vector<std::string> args) {
    std::vector<std::string> all = {"container", "registry", "configure-docker", "--docker-config-dir", docker_dir()};
    all.insert(all.end(), args.begin(), args.end());
    return RunOru(all, {.env = Env(), .home = home_, .program = oru_});
  }
  const std::string oru_ = ScratchOru();
  std::string docker_dir() const { return home_ + "/docker"; }
  std::string Docker() const { return ReadWholeFile(docker_dir() + "/config.json"); }
  std::string Profiles() const { return ReadWholeFile(home_ + "/.config/zarvok-cloud/credhelper-config.yaml"); }
};

TEST_F(ConfigureDockerTest, EnableAndDisable) {
  std::filesystem::create_directories(docker_dir());
  std::ofstream(docker_dir() + "/config.json")
      << R"({"credHelpers": {"other.example": "other"}, "auths": {"x.example": {"auth": "eA==", "email": "e@x"}}})";
  WriteProfiles("default: p2\n");
  const int table_mode = FileMode(home_ + "/.config/zarvok-cloud/credhelper-config.yaml");
  auto on = Configure({});
  ASSERT_EQ(on.exit_code, 0) << on.err;
  EXPECT_EQ(on.out, "Credential helper is configured in '" + docker_dir() + "/config.json'\n");
  EXPECT_NE(on.err.find("docker configured to use oru --profile \"p1\" for authenticating "
                        "\"zarvok-registry.example\" container registries\n"),
            std::string::npos)
      << on.err;
  EXPECT_EQ(Docker(),
            "{\n  \"auths\": {\n    \"x.example\": {\n      \"auth\": \"eA==\",\n      \"email\": \"e@x\"\n    }\n  },\n"
            "  \"credHelpers\": {\n    \"other.example\": \"other\",\n    \"registry-1.zarvok.example\": \"oru\",\n"
            "    \"registry-2.zarvok.example\": \"oru\",\n    \"zarvok-registry.example\": \"oru\"\n  }\n}");
  EXPECT_EQ(Profiles(),
            "registry-1.zarvok.example: p1\nregistry-2.zarvok.example: p1\nzarvok-registry.example: p1\n");
  EXPECT_EQ(FileMode(docker_dir() + "/config.json"), 0600);
  EXPECT_EQ(FileMode(home_ + "/.config/zarvok-cloud/credhelper-config.yaml"), table_mode) << "the table keeps its mode";
  EXPECT_EQ(::access((pkg::fs::Dir(oru_) + "/docker-credential-oru").c_str(), X_OK), 0);

  // Two hosts of the user's: only they, both named, and "default" stays.
  WriteProfiles("default: p2\n");
  auto hosts = Configure({"--hostname", "a.example", "--hostname", "b.example", "--profile", "p2"});
  ASSERT_EQ(hosts.exit_code, 0) << hosts.err;
  EXPECT_NE(hosts.err.find("--profile \"p2\" for authenticating \"a.example\", \"b.example\" container"),
            std::string::npos)
      << hosts.err;
  EXPECT_EQ(Profiles(), "a.example: p2\nb.example: p2\ndefault: p2\n");

  // Disable removes every "oru" entry and keeps the other helper's.
  auto off = Configure({"--disable"});
  ASSERT_EQ(off.exit_code, 0) << off.err;
  EXPECT_EQ(off.out, "Credential helper is disabled in '" + docker_dir() + "/config.json'\n");
  EXPECT_EQ(Docker().find("\"oru\""), std::string::npos) << Docker();
  EXPECT_NE(Docker().find("\"other.example\": \"other\""), std::string::npos);

  // A second run finds no profile file to delete: it fails and leaves
  // docker's file alone (an entry added by hand since stays, in its layout).
  const std::string by_hand = R"({"credHelpers": {"h.example": "oru"}})";
  std::ofstream(docker_dir() + "/config.json", std::ios::trunc) << by_hand;
  auto again = Configure({"--disable"});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_EQ(again.out, "");
  EXPECT_NE(again.err.find("credential helper is not disabled: "), std::string::npos) << again.err;
  EXPECT_NE(again.err.find("credhelper-config.yaml"), std::string::npos) << again.err;
  EXPECT_EQ(Docker(), by_hand);
}

// The profile table is written as every YAML document of the tool: a host
// that plain text would give back as another type, or that holds a
// character YAML keeps only escaped, is quoted and escaped, and the next run
// reads the table back as it was written.
TEST_F(ConfigureDockerTest, TheProfileTableQuotesWhatPlainTextWouldNotGiveBack) {
  struct Row {
    std::string host;
    std::string line;  // the table's line for it
  };
  const std::vector<Row> rows = {
      {"1.5", "\"1.5\": p1"},                    // a number
      {"a\x7f" "b", "\"a\\x7Fb\": p1"},          // DEL, which YAML cannot hold raw
      {"b\xef\xbf\xbe", "\"b\\uFFFE\": p1"},     // U+FFFE, a noncharacter
      {"h.example", "h.example: p1"},            // a host name as it is
      {"true", "\"true\": p1"},                  // a boolean
  };
  std::vector<std::string> args = {"--skip-version-check"};
  std::string table;
  for (const Row& row : rows) {
    args.insert(args.end(), {"--hostname", row.host});
    table += row.line + "\n";
  }
  auto first = Configure(args);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(Profiles(), table);
  auto second = Configure({"--skip-version-check", "--hostname", "z.example"});
  ASSERT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(Profiles(), table + "z.example: p1\n");
}

// Docker's file that is no JSON text is refused at its place, by the reader
// of every JSON text, and left as it was, byte for byte, whether enabling
// or disabling.
TEST_F(ConfigureDockerTest, DockersFileThatIsNoJSONIsLeftAsItWas) {
  struct Row {
    std::string name;
    std::string text;
    std::string fault;
  };
  const std::vector<Row> rows = {
      {"bytes that are not UTF-8 in a key and a value",
       "{\"auths\": {\"r\xff.example\": {\"auth\": \"eA==\"}}, \"x\": \"\xfe\"}", "not valid UTF-8 at byte 14"},
      {"a lone surrogate escape in a host", R"({"credHelpers": {"h\udc00": "other"}})", "not valid JSON at byte 25"},
  };
  std::filesystem::create_directories(docker_dir());
  for (const Row& row : rows) {
    for (const std::string mode : {"--skip-version-check", "--disable"}) {
      SCOPED_TRACE(row.name + " " + mode);
      std::ofstream(docker_dir() + "/config.json", std::ios::trunc) << row.text;
      WriteProfiles("default: p2\n");
      auto r = Configure({mode});
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err.find("unable to load docker config: config is malformed " + docker_dir() + "/config.json - " +
                           row.fault + "\n"),
                std::string::npos)
          << r.err;
      EXPECT_EQ(Docker(), row.text);
    }
  }
}

// A table of more than one document is left as it is: rewritten, it would
// lose all but the first. Docker's file is configured all the same.
TEST_F(ConfigureDockerTest, ATableOfTwoDocumentsIsLeftAsItIs) {
  const std::string two = "default: p2\n---\nh.example: p2\n";
  WriteProfiles(two);
  auto r = Configure({"--skip-version-check", "--hostname", "a.example"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("WARN: could not save the per-registry profile file: " + home_ +
                       "/.config/zarvok-cloud/credhelper-config.yaml: more than one YAML document (the second starts "
                       "at line 2, column 1)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(Profiles(), two);
  EXPECT_NE(Docker().find("\"a.example\": \"oru\""), std::string::npos) << Docker();
}

// A docker client whose daemon takes the connection and never answers
// prints its own version and then waits: the check ends it and reads what
// it printed.
TEST_F(ConfigureDockerTest, AHungDockerDaemonHoldsTheCheckNoLongerThanItsBound) {
  auto docker = pkg::exec::LookPath("docker");
  if (!docker.ok()) GTEST_SKIP() << "no docker client on the search path";
  SocketFile daemon(home_ + "/docker.sock");
  ASSERT_TRUE(daemon.ok());
  std::map<std::string, std::string> env = Env();
  env["PATH"] = pkg::fs::Dir(*docker) + ":/usr/bin:/bin";
  env["DOCKER_HOST"] = "unix://" + home_ + "/docker.sock";
  const auto start = std::chrono::steady_clock::now();
  auto r = RunOru({"container", "registry", "configure-docker", "--docker-config-dir", docker_dir()},
                  {.env = env, .home = home_, .program = oru_});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "Credential helper is configured in '" + docker_dir() + "/config.json'\n");
  EXPECT_GE(took, std::chrono::seconds(30));
  EXPECT_LT(took, kHangGuard);
}

// The profile table, rewritten, keeps the mode, the group (where the run
// may give it: always as root), every name the user gave it and its mount.
TEST_F(ConfigureDockerTest, TheProfileTableKeepsWhatTheUserGaveIt) {
  const std::string table = home_ + "/.config/zarvok-cloud/credhelper-config.yaml";
  auto fresh = Configure({"--skip-version-check"});
  ASSERT_EQ(fresh.exit_code, 0) << fresh.err;
  EXPECT_EQ(FileMode(table), 0600) << "a new table is private";

  WriteProfiles("default: p2\n");
  ASSERT_EQ(::chmod(table.c_str(), 0640), 0);
  const bool root = ::geteuid() == 0;
  if (root) ASSERT_EQ(::chown(table.c_str(), 0, 4321), 0);
  ASSERT_EQ(::link(table.c_str(), (home_ + "/table.yaml").c_str()), 0);
  auto r = Configure({"--skip-version-check"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Profiles(), "registry-1.zarvok.example: p1\nregistry-2.zarvok.example: p1\nzarvok-registry.example: p1\n");
  EXPECT_EQ(ReadWholeFile(home_ + "/table.yaml"), Profiles());
  EXPECT_EQ(FileMode(table), 0640);
  struct stat st {};
  ASSERT_EQ(::stat(table.c_str(), &st), 0);
  if (root) EXPECT_EQ(st.st_gid, 4321u);

  // A table that links to a file whose name leaves no room for its lock
  // file's "." and ".lock": that file is locked itself, and written.
  const std::string long_name = MakeTempDir() + "/" + std::string(250, 't');
  std::ofstream(long_name) << "default: p2\n";
  std::filesystem::remove(table);
  std::filesystem::create_symlink(long_name, table);
  auto linked = Configure({"--skip-version-check", "--hostname", "l.example"});
  EXPECT_EQ(linked.exit_code, 0) << linked.err;
  EXPECT_EQ(linked.err.find("WARN"), std::string::npos) << linked.err;
  EXPECT_EQ(ReadWholeFile(long_name), "default: p2\nl.example: p1\n");

  // A table that links to the run's standard output, appended to a file:
  // the run's descriptor is one more name of that file, which is written
  // where it is, and the run's line follows the table there.
  const std::string out = home_ + "/out.txt";
  std::ofstream(out) << "default: p2\n";
  std::filesystem::remove(table);
  std::filesystem::create_symlink("/dev/stdout", table);
  auto appended = RunBash(oru_ + " container registry configure-docker --skip-version-check --hostname h.example " +
                              "--docker-config-dir '" + docker_dir() + "' >> '" + out + "'",
                          Env());
  EXPECT_EQ(appended.exit_code, 0) << appended.err;
  EXPECT_EQ(appended.err.find("WARN"), std::string::npos) << appended.err;
  EXPECT_EQ(ReadWholeFile(out),
            "default: p2\nh.example: p1\nCredential helper is configured in '" + docker_dir() + "/config.json'\n");
  std::filesystem::remove(table);
  std::ofstream(table) << "default: p2\n";

  // A file bound over the table, as a container binds it in: written
  // through the mount, since it cannot be renamed over.
  const std::string source = MakeTempDir() + "/table.yaml";
  std::ofstream(source) << "default: p2\n";
  if (!WithFileBound(source, table, [&] {
        auto bound = Configure({"--skip-version-check", "--hostname", "h.example"});
        EXPECT_EQ(bound.exit_code, 0) << bound.err;
        EXPECT_EQ(bound.err.find("WARN"), std::string::npos) << bound.err;
      })) {
    GTEST_SKIP() << "no mount namespace here";
  }
  EXPECT_EQ(ReadWholeFile(source), "default: p2\nh.example: p1\n");
}

// The credential helper gets 0775 less the user's umask, replacing what was
// there: group-writable under a shared umask.
TEST_F(ConfigureDockerTest, TheHelperScriptsModeFollowsTheUmask) {
  const std::string helper = pkg::fs::Dir(oru_) + "/docker-credential-oru";
  std::ofstream(helper) << "old";
  ::chmod(helper.c_str(), 0700);
  for (const mode_t mask : {mode_t{002}, mode_t{022}}) {
    SCOPED_TRACE(mask);
    const mode_t old = ::umask(mask);
    auto r = Configure({"--skip-version-check", "--hostname", "h.example"});
    ::umask(old);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(FileMode(helper), static_cast<int>(0775 & ~mask));
  }
  EXPECT_TRUE(ReadWholeFile(helper).starts_with("#!/bin/bash\n"));
}

// A helper that cannot be written, with none to be found on the search
// path, is reported; the configuration itself stands.
TEST_F(ConfigureDockerTest, AHelperThatCannotBeWrittenIsReported) {
  const std::string helper = pkg::fs::Dir(oru_) + "/docker-credential-oru";
  std::filesystem::create_directories(helper);
  std::map<std::string, std::string> env = Env();
  // A directory of that name on the search path is no helper either.
  const std::string path_dir = MakeTempDir();
  std::filesystem::create_directories(path_dir + "/docker-credential-oru");
  env["PATH"] = path_dir + ":/usr/bin:/bin";
  auto r =
      RunOru({"container", "registry", "configure-docker", "--skip-version-check", "--docker-config-dir", docker_dir()},
             {.env = env, .home = home_, .program = oru_});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "Credential helper is configured in '" + docker_dir() + "/config.json'\n");
  EXPECT_NE(r.err.find("docker-credential-oru could not be written and is not on the search path: docker will not "
                       "find the credential helper"),
            std::string::npos)
      << r.err;
  EXPECT_NE(Docker().find("\"zarvok-registry.example\": \"oru\""), std::string::npos) << Docker();
  EXPECT_TRUE(std::filesystem::is_directory(helper));
}

TEST_F(ConfigureDockerTest, DockerMissingAndMalformedProfiles) {
  // No docker on the search path: the version check fails with the format
  // error of an empty text; --skip-version-check goes on.
  std::map<std::string, std::string> env = Env();
  env["PATH"] = MakeTempDir();
  auto missing = RunOru({"container", "registry", "configure-docker", "--docker-config-dir", docker_dir()},
                        {.env = env, .home = home_, .program = oru_});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("credential helper is not configured: unable to check docker version\nexpected version "
                             "format '<major>.<minor>.<patch>', found: "),
            std::string::npos)
      << missing.err;
  std::filesystem::create_directories(home_ + "/.config/zarvok-cloud");
  WriteProfiles(": : not yaml [\n");
  auto skipped = RunOru({"container", "registry", "configure-docker", "--docker-config-dir", docker_dir(),
                         "--skip-version-check", "--hostname", "h.example"},
                        {.env = env, .home = home_, .program = oru_});
  ASSERT_EQ(skipped.exit_code, 0) << skipped.err;
  EXPECT_EQ(Profiles(), "h.example: p1\n");
  // A symbolic link as docker's file is read through and replaced by a
  // regular file; its target stays as it was.
  const std::string target = home_ + "/real-config.json";
  std::ofstream(target) << R"({"credHelpers": {"kept.example": "other"}})";
  std::filesystem::remove(docker_dir() + "/config.json");
  std::filesystem::create_symlink(target, docker_dir() + "/config.json");
  auto linked = RunOru({"container", "registry", "configure-docker", "--docker-config-dir", docker_dir(),
                        "--skip-version-check", "--hostname", "h.example"},
                       {.env = env, .home = home_, .program = oru_});
  ASSERT_EQ(linked.exit_code, 0) << linked.err;
  EXPECT_FALSE(std::filesystem::is_symlink(docker_dir() + "/config.json"));
  EXPECT_NE(Docker().find("\"h.example\": \"oru\""), std::string::npos) << Docker();
  EXPECT_NE(Docker().find("\"kept.example\": \"other\""), std::string::npos) << Docker();
  EXPECT_EQ(ReadWholeFile(target), R"({"credHelpers": {"kept.example": "other"}})");
}

// Docker's file where it holds no file to rewrite is refused, naming its
// path, before anything reads it: docker's own version check (which reads
// the file DOCKER_CONFIG names) included. A FIFO with one writer, which the
// version check used to take before the run waited for a second one, is
// left to that writer; nothing of either file changes.
TEST_F(ConfigureDockerTest, WhatHoldsNoDockerConfigIsRefusedBeforeAnythingReadsIt) {
  const std::string file = docker_dir() + "/config.json";
  WriteProfiles("default: p2\n");
  enum class Kind { kFifo, kSocket, kLinkToStdout, kLinkToTerminal };
  struct Row {
    std::string name;
    Kind kind;
    std::vector<std::string> args;
    std::string refused;  // what the path is
    bool close_stdout = false;
    bool terminal = false;  // standard input and output on a terminal
  };
  const std::vector<Row> rows = {
      {"a FIFO, docker's version check to come", Kind::kFifo, {}, "a pipe"},
      {"a FIFO, without the version check", Kind::kFifo, {"--skip-version-check"}, "a pipe"},
      {"a FIFO, disabling", Kind::kFifo, {"--disable"}, "a pipe"},
      {"a socket", Kind::kSocket, {}, "a socket"},
      {"a link to standard output, the pipe the output goes to", Kind::kLinkToStdout, {}, "a pipe"},
      {"a link to standard output, closed", Kind::kLinkToStdout, {"--disable"},
       "standard output, closed or open only for reading", true},
      {"a link to the terminal", Kind::kLinkToTerminal, {"--skip-version-check"}, "a terminal", false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(docker_dir());
    std::filesystem::create_directories(docker_dir());
    std::optional<SocketFile> listening;
    if (row.kind == Kind::kFifo) ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    if (row.kind == Kind::kSocket) ASSERT_TRUE(listening.emplace(file).ok());
    if (row.kind == Kind::kLinkToStdout) std::filesystem::create_symlink("/dev/stdout", file);
    if (row.kind == Kind::kLinkToTerminal) std::filesystem::create_symlink("/dev/tty", file);
    std::map<std::string, std::string> env = Env();
    env["DOCKER_CONFIG"] = docker_dir();
    std::vector<std::string> args = {"container", "registry", "configure-docker"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    std::optional<LateFifoWriter> late;
    if (row.kind == Kind::kFifo) late.emplace(file, R"({"credHelpers": {"other.example": "other"}})", std::chrono::seconds(1));
    const auto start = std::chrono::steady_clock::now();
    const RunOptions options = {.env = env, .home = home_, .close_stdout = row.close_stdout, .program = oru_};
    auto r = row.terminal ? PtyRun(args, options).Wait() : RunOru(args, options);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kHangGuard) << "waited on the file";
    EXPECT_EQ(r.exit_code, 1);
    const std::string verb = row.args == std::vector<std::string>{"--disable"} ? "disabled" : "configured";
    EXPECT_NE(r.err.find("credential helper is not " + verb + ": unable to load docker config: '" + file + "' is " +
                         row.refused + ", which holds no docker config to rewrite\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Profiles(), "default: p2\n");
    EXPECT_EQ(DirEntries(docker_dir()), std::vector<std::string>{"config.json"});
  }

  // The profile table where it holds none to rewrite: docker's file is
  // configured, and the run says the hosts are not pinned.
  std::filesystem::remove_all(docker_dir());
  const std::string table = home_ + "/.config/zarvok-cloud/credhelper-config.yaml";
  std::filesystem::remove(table);
  std::filesystem::create_symlink("/dev/stdout", table);
  auto r = Configure({"--skip-version-check"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("WARN: could not save the per-registry profile file: '" + table +
                       "' is a pipe, which holds no per-registry profile file to rewrite; the credential helper will "
                       "use the active profile for these registries\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(Docker().find("\"zarvok-registry.example\": \"oru\""), std::string::npos) << Docker();
}

std::string Sha256Digest(const std::string& data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(data.data(), data.size(), md, &n, EVP_sha256(), nullptr);
  std::string hex = "sha256:";
  for (unsigned int i = 0; i < n; ++i) hex += fmt::format("{:02x}", md[i]);
  return hex;
}

std::string FromBase64(const std::string& text) {
  std::string out(3 * (text.size() / 4), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return "";
  size_t padding = text.size() - text.find_last_not_of('=') - 1;
  out.resize(static_cast<size_t>(n) - padding);
  return out;
}

// The machine's docker client, configured by configure-docker, fetching a
// manifest from one of the cloud's registry hosts. The registry is a stand-in
// behind a CONNECT proxy on loopback: docker never resolves the host itself,
// and the helper's own calls reach the test cloud directly.
TEST_F(ConfigureDockerTest, RealDockerClientSendsThePinnedProfilesToken) {
  auto docker = pkg::exec::LookPath("docker");
  if (!docker.ok()) GTEST_SKIP() << "no docker client on the search path";

  const std::string config = R"({"architecture":"amd64","os":"linux","rootfs":{"type":"layers","diff_ids":[]}})";
  const std::string manifest = fmt::format(
      R"({{"schemaVersion":2,"mediaType":"application/vnd.docker.distribution.manifest.v2+json",)"
      R"("config":{{"mediaType":"application/vnd.docker.container.image.v1+json","size":{},"digest":"{}"}},)"
      R"("layers":[]}})",
      config.size(), Sha256Digest(config));
  // Older clients want the API version on the ping, its challenge included.
  const std::string api_version = "Docker-Distribution-API-Version: registry/2.0";
  HttpsFiles registry(
      {{"/v2/", {.body = "{}", .headers = {api_version}}},
       {"/v2/repo-1/image-1/manifests/tag-1",
        {.body = manifest,
         .headers = {"Content-Type: application/vnd.docker.distribution.manifest.v2+json",
                     "Docker-Content-Digest: " + Sha256Digest(manifest)}}},
       {"/v2/repo-1/image-1/blobs/" + Sha256Digest(config), {.body = config}}},
      {.basic_realm = "registry-1"});

  std::map<std::string, std::string> env = Env();
  const std::string loopback = "127.0.0.1,localhost,::1";
  env["PATH"] = pkg::fs::Dir(oru_) + ":" + pkg::fs::Dir(*docker) + ":/usr/bin:/bin";
  env["DOCKER_CONFIG"] = docker_dir();
  env["DOCKER_CLI_EXPERIMENTAL"] = "enabled";
  env["HTTPS_PROXY"] = env["https_proxy"] = "http://" + registry.address();
  env["NO_PROXY"] = env["no_proxy"] = loopback;

  // The real version check, then every registry host pinned to p2 (the
  // active profile is p1).
  auto on = RunOru({"container", "registry", "configure-docker", "--profile", "p2"},
                   {.env = env, .home = home_, .program = oru_});
  ASSERT_EQ(on.exit_code, 0) << on.err;
  ASSERT_NE(Docker().find("\"registry-1.zarvok.example\": \"oru\""), std::string::npos) << Docker();

  TraceLogWatch logs({}, env);
  auto inspect = RunBash(ShellQuoted(*docker) + " manifest inspect --insecure registry-1.zarvok.example/repo-1/image-1:tag-1",
                         env);
  EXPECT_EQ(inspect.exit_code, 0) << inspect.out << inspect.err;
  EXPECT_NE(inspect.out.find("\"schemaVersion\": 2"), std::string::npos) << inspect.out;
  ASSERT_FALSE(registry.Tunnels().empty());
  EXPECT_EQ(registry.Tunnels().front(), "registry-1.zarvok.example:443");

  std::vector<std::string> sent;
  for (const std::string& h : registry.Headers("Authorization")) {
    if (!h.empty()) sent.push_back(h);
  }
  ASSERT_FALSE(sent.empty()) << "docker sent no credentials";
  std::vector<tests::testcloud::Secret> tokens = tests::testcloud::Secrets();
  for (const std::string& h : sent) {
    ASSERT_EQ(h.rfind("Basic ", 0), 0u) << h;
    const std::string pair = FromBase64(h.substr(6));
    ASSERT_EQ(pair.rfind("iam:", 0), 0u) << h;
    EXPECT_EQ(cloud_->Tokens().AccountOf(pair.substr(4)).value_or(""), "user-2") << h;
    tokens.push_back({"IAM token", pair.substr(4)});
  }
  // docker's runs of the helper keep the credentials out of their trace logs.
  bool hidden = false;
  for (const std::string& path : logs.Written()) {
    const std::string text = ReadWholeFile(path);
    ExpectNoSecrets(text, "the trace log " + path, tokens, {"container", "docker-credential", "get"});
    hidden = hidden || text.find("*** hidden ***") != std::string::npos;
  }
  EXPECT_TRUE(hidden) << "no trace log of the helper's get holds the hidden result";
}

}  // namespace
}  // namespace oru::testing
