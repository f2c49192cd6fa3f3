// docker's credential helper driven as docker drives it: the installed
// docker-credential-oru script run with the verb as its argument, the
// registry on standard input with no line end, standard output read whole;
// and configure-docker writing docker's file and the per-registry profiles.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "cli/pkg/components/shell.h"
#include "cli/pkg/public/container/credhelper/credhelper.h"
#include "tests/support/run_oru.h"
#include "tests/testcloud/iam_tokens.h"
#include "tests/testcloud/test_cloud.h"

namespace oru::testing {
namespace {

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
  };
  for (const auto& c : cases) {
    WriteProfiles(c.yaml);
    auto r = Helper("get", c.input);
    EXPECT_EQ(r.exit_code, 0) << c.name << "\n" << r.err;
    EXPECT_EQ(AccountOfOutput(r.out), c.account) << c.name;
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

// configure-docker with the machine's docker client for the version check.
class ConfigureDockerTest : public CredentialHelperTest {
 protected:
  RunResult Configure(std::vector<std::string> args) {
    std::vector<std::string> all = {"container", "registry", "configure-docker", "--docker-config-dir", docker_dir()};
    all.insert(all.end(), args.begin(), args.end());
    return RunOru(all, {.env = Env(), .home = home_});
  }
  std::string docker_dir() const { return home_ + "/docker"; }
  std::string Docker() const { return ReadWholeFile(docker_dir() + "/config.json"); }
  std::string Profiles() const { return ReadWholeFile(home_ + "/.config/zarvok-cloud/credhelper-config.yaml"); }
};

TEST_F(ConfigureDockerTest, EnableAndDisable) {
  std::filesystem::create_directories(docker_dir());
  std::ofstream(docker_dir() + "/config.json")
      << R"({"credHelpers": {"other.example": "other"}, "auths": {"x.example": {"auth": "eA==", "email": "e@x"}}})";
  WriteProfiles("default: p2\n");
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
  EXPECT_EQ(FileMode(home_ + "/.config/zarvok-cloud/credhelper-config.yaml"), 0600);
  EXPECT_EQ(::access((install_ + "/docker-credential-oru").c_str(), X_OK), 0);

  // Two hosts of the user's: only they, both named, and "default" stays.
  WriteProfiles("default: p2\n");
  auto hosts = Configure({"--hostname", "a.example", "--hostname", "b.example", "--profile", "p2"});
  ASSERT_EQ(hosts.exit_code, 0) << hosts.err;
  EXPECT_NE(hosts.err.find("--profile \"p2\" for authenticating \"a.example\", \"b.example\" container"),
            std::string::npos)
      << hosts.err;
  EXPECT_EQ(Profiles(), "a.example: p2\nb.example: p2\ndefault: p2\n");

  // Disable removes every "oru" entry, keeps the other helper's, and a
  // second run with the profile file gone still succeeds.
  for (int run = 0; run < 2; ++run) {
    auto off = Configure({"--disable"});
    ASSERT_EQ(off.exit_code, 0) << run << "\n" << off.err;
    EXPECT_EQ(off.out, "Credential helper is disabled in '" + docker_dir() + "/config.json'\n");
    EXPECT_EQ(Docker().find("\"oru\""), std::string::npos) << Docker();
    EXPECT_NE(Docker().find("\"other.example\": \"other\""), std::string::npos);
  }
}

TEST_F(ConfigureDockerTest, DockerMissingAndMalformedProfiles) {
  // No docker on the search path: the version check fails with the format
  // error of an empty text; --skip-version-check goes on.
  std::map<std::string, std::string> env = Env();
  env["PATH"] = MakeTempDir();
  auto missing = RunOru({"container", "registry", "configure-docker", "--docker-config-dir", docker_dir()},
                        {.env = env, .home = home_});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("credential helper is not configured: unable to check docker version\nexpected version "
                             "format '<major>.<minor>.<patch>', found: "),
            std::string::npos)
      << missing.err;
  std::filesystem::create_directories(home_ + "/.config/zarvok-cloud");
  WriteProfiles(": : not yaml [\n");
  auto skipped = RunOru({"container", "registry", "configure-docker", "--docker-config-dir", docker_dir(),
                         "--skip-version-check", "--hostname", "h.example"},
                        {.env = env, .home = home_});
  ASSERT_EQ(skipped.exit_code, 0) << skipped.err;
  EXPECT_EQ(Profiles(), "h.example: p1\n");
  // A symbolic link as docker's file keeps its link.
  const std::string target = home_ + "/real-config.json";
  std::ofstream(target) << "{}";
  std::filesystem::remove(docker_dir() + "/config.json");
  std::filesystem::create_symlink(target, docker_dir() + "/config.json");
  auto linked = RunOru({"container", "registry", "configure-docker", "--docker-config-dir", docker_dir(),
                        "--skip-version-check", "--hostname", "h.example"},
                       {.env = env, .home = home_});
  ASSERT_EQ(linked.exit_code, 0) << linked.err;
  EXPECT_TRUE(std::filesystem::is_symlink(docker_dir() + "/config.json"));
  EXPECT_NE(ReadWholeFile(target).find("\"h.example\": \"oru\""), std::string::npos);
}

}  // namespace
}  // namespace oru::testing
