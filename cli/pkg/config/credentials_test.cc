/*
 * Runs Config::Credentials against a fake environment and a counting metadata probe, then checks
 * which source wins, what the choice carries and which error or log text comes out. A test fills a
 * Fixture, passes its Logger() and Deps() into the call, and reads results from the returned
 * choice, the probe counter and the in-memory writers. The debug-guide test goes further: it cuts
 * the printed sed command out of the guide and runs it in a shell on a real temporary file.
 */
#include "cli/pkg/config/credentials.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "api/pkg/log/config/config.h"
#include "api/pkg/log/logger.h"
#include "cli/pkg/framework/clierrors/clierrors.h"

namespace cli::config {
namespace {

// The lambdas made by Deps() capture this, and Stdout and Stderr point at its members, so a
// Fixture has to stay in place and outlive every choice built from it. The environment is looked
// up at call time, so a test may change env between two calls.
struct Fixture {
  std::map<std::string, std::string> env;
  // Counts the calls of the metadata check, which lets a test prove that no probe took place.
  int probes = 0;
  // A default Error is null and means success, so the probe passes unless a test stores a failure
  // here.
  fendral::errors::Error probe_result;
  std::shared_ptr<pkg::ioutil2::StringWriter> log = std::make_shared<pkg::ioutil2::StringWriter>();
  pkg::ioutil2::StringWriter out, err;

  CredentialsDeps Deps() {
    CredentialsDeps d;
    d.CredentialsFilePath = "/h/.config/c/credentials/default";
    d.Interactive = true;
    d.Stdout = &out;
    d.Stderr = &err;
    // The count() test keeps operator[] from inserting names that are merely asked for; an absent
    // variable reads as the empty string.
    d.GetEnv = [this](const std::string& name) { return env.count(name) ? env[name] : ""; };
    d.CheckInstanceServiceAccount = [this] {
      ++probes;
      return probe_result;
    };
    return d;
  }
  std::shared_ptr<api::log::Logger> Logger() {
    // JSON output escapes the quotes inside a message, which is why InstanceServiceAccountProbe
    // searches for backslash-quote pairs in the log.
    return *api::log::config::BuildLogger({api::log::config::Format("json"),
                                           api::log::config::Level(api::log::Level::kDebug),
                                           api::log::config::WriterSink("w", log)});
  }
};

// One key serves both key settings. Its subject is a service account even in the user-account
// case, which still expects kUserAccountKey: the field that holds the key decides the kind.
const sdk::iamkey::Key kKey{.id = "k", .subject = sdk::iamkey::SubjectKind::kServiceAccount, .subject_id = "sa"};

TEST(CredentialsTest, FirstMatchWinsAndAtMostOneSource) {
  struct Case {
    const char* name;
    // Applied on top of NewConfig(), so a row states only the settings it adds.
    std::function<void(Config&)> profile;
    std::map<std::string, std::string> env;
    CredentialsKind want;
    // Empty means the choice must succeed with the kind in `want`. Otherwise an error is expected
    // and `want` is not looked at, so its value in the conflict rows has no effect.
    std::string conflict;  // the named properties of the conflict error
  };
  const Case cases[] = {
      {"the environment's IAM token wins without looking for conflicts",
       [](Config& c) {
         // Without the variable these two settings would be a conflict; success here shows that
         // the environment is consulted first.
         c.Token = "t";
         c.FederationID = "f";
       },
       {{"ORU_IAM_TOKEN", "iam"}}, CredentialsKind::kIAMToken, ""},
      {"token", [](Config& c) { c.Token = "t"; }, {}, CredentialsKind::kOAuthToken, ""},
      {"service-account key", [](Config& c) { c.ServiceAccountKey = kKey; }, {}, CredentialsKind::kServiceAccountKey,
       ""},
      {"user-account key", [](Config& c) { c.UserAccountKey = kKey; }, {}, CredentialsKind::kUserAccountKey, ""},
      {"federation", [](Config& c) { c.FederationID = "f"; }, {}, CredentialsKind::kFederation, ""},
      {"instance service account", [](Config& c) { c.InstanceServiceAccount = true; }, {},
       CredentialsKind::kInstanceServiceAccount, ""},
      {"token and key",
       [](Config& c) {
         c.Token = "t";
         c.ServiceAccountKey = kKey;
       },
       {}, CredentialsKind::kOAuthToken, "'token', 'service-account-key'"},
      {"instance and federation",
       [](Config& c) {
         // The instance account enabled in the profile counts as a configured source like the
         // others, so it cannot be combined with federation.
         c.InstanceServiceAccount = true;
         c.FederationID = "f";
       },
       {}, CredentialsKind::kOAuthToken, "'instance-service-account', 'federation-id'"},
      {"all five, in the list's order",
       [](Config& c) {
         c.Token = "t";
         c.ServiceAccountKey = kKey;
         c.UserAccountKey = kKey;
         c.InstanceServiceAccount = true;
         c.FederationID = "f";
       },
       {}, CredentialsKind::kOAuthToken,
       "'token', 'service-account-key', 'user-account-key', 'instance-service-account', 'federation-id'"},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.env = c.env;
    Config config = NewConfig();
    c.profile(config);
    auto got = config.Credentials(f.Logger(), f.Deps());
    // Placed before the conflict branch so that it covers failing rows too. It also covers the
    // explicit instance account, which is taken at its word without a probe.
    EXPECT_EQ(f.probes, 0) << c.name << ": a chosen source needs no metadata probe";
    if (!c.conflict.empty()) {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(framework::clierrors::ExtractMessages(got.error())[0],
                "Conflicting API credentials properties set: " + c.conflict +
                    ". Unset one using 'oru config unset <property-name>'.")
          << c.name;
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error()->Text();
    EXPECT_EQ(got->Kind, c.want) << c.name;
  }
}

TEST(CredentialsTest, ChoiceCarriesItsData) {
  Fixture f;
  Config config = NewConfig();
  config.FederationID = "fed";
  config.NoBrowser = true;
  auto fed = config.Credentials(f.Logger(), f.Deps());
  ASSERT_TRUE(fed.ok());
  EXPECT_EQ(fed->Federation.FederationID, "fed");
  EXPECT_EQ(fed->Federation.FederationEndpoint, config.FederationEndpoint);
  EXPECT_EQ(fed->Federation.TokenStorePath, "/h/.config/c/credentials/default");
  EXPECT_TRUE(fed->Federation.Interactive);
  // With no-browser the address goes to standard output; no opener is needed.
  ASSERT_TRUE(fed->Federation.OpenInBrowser);
  // An opener returns a null Error on success, hence ASSERT_FALSE.
  ASSERT_FALSE(fed->Federation.OpenInBrowser("https://auth/x"));
  EXPECT_EQ(f.out.str(), "\n\t> To continue, open the url in your browser: https://auth/x\n");

  // With neither no-browser nor the debug variable the opener stays null, which stands for the
  // system browser. Setting the variable then yields an opener that writes to the error stream.
  config.NoBrowser = false;
  EXPECT_FALSE(config.Credentials(f.Logger(), f.Deps())->Federation.OpenInBrowser) << "the system browser";
  f.env["ORU_CLI_DEBUG_FEDERATION_AUTH"] = "1";
  auto debug = config.Credentials(f.Logger(), f.Deps());
  ASSERT_TRUE(debug->Federation.OpenInBrowser);
  ASSERT_FALSE(debug->Federation.OpenInBrowser("https://auth/y"));
  // rfind with position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(f.err.str().rfind("\nFederation auth debug enabled.\n", 0), 0u);
  EXPECT_NE(f.err.str().find("- Paste this URL manually and press 'enter':\n\thttps://auth/y\n\n"), std::string::npos);

  Config token = NewConfig();
  token.Token = "oauth";
  EXPECT_EQ(token.Credentials(f.Logger(), f.Deps())->Token, "oauth");
  Config key = NewConfig();
  key.ServiceAccountKey = kKey;
  EXPECT_EQ(key.Credentials(f.Logger(), f.Deps())->Key, kKey);
}

// The command of the debug guide, run as printed, takes the IAM token out of
// the HAR file it names (the file the user attaches to a support ticket).
TEST(CredentialsTest, DebugGuideCommandRemovesTheToken) {
  Fixture f;
  f.env["ORU_CLI_DEBUG_FEDERATION_AUTH"] = "1";
  Config config = NewConfig();
  config.FederationID = "fed";
  auto debug = config.Credentials(f.Logger(), f.Deps());
  ASSERT_TRUE(debug.ok());
  // The guide is printed when the opener is called, not when the credentials are chosen.
  ASSERT_FALSE(debug->Federation.OpenInBrowser("https://auth/y"));
  const std::string guide = f.err.str();
  const size_t at = guide.find("\tsed ");
  ASSERT_NE(at, std::string::npos) << guide;
  // Drops the leading tab and the line end. With the tab at 10 and the newline at 16, substr(11,
  // 5) gives the five characters between them.
  std::string command = guide.substr(at + 1, guide.find('\n', at) - at - 1);
  const std::string placeholder = "<.har file name>";
  const size_t name_at = command.find(placeholder);
  ASSERT_NE(name_at, std::string::npos) << command;

  std::string dir = ::testing::TempDir() + "/har-XXXXXX";
  // mkdtemp replaces the X characters in place, so `dir` holds the real directory name only after
  // this call.
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  const std::string har = dir + "/session.har";
  // The token value contains a dot and is followed by another parameter, so the command must take
  // the whole value yet stop at the ampersand.
  const std::string original = R"({"url": "https://auth.test/cb?token=t1.secret&state=s1"})" "\n";
  // The temporary stream closes at the end of the statement, so the content is on disk before the
  // command reads it.
  std::ofstream(har) << original;
  // The single quotes make the shell see the path as one word.
  command.replace(name_at, placeholder.size(), "'" + har + "'");

  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::stringstream cleaned;
  cleaned << std::ifstream(har).rdbuf();
  EXPECT_EQ(cleaned.str(), R"({"url": "https://auth.test/cb?token=TOKEN&state=s1"})" "\n");
  // The checks since the directory was made are EXPECTs, so this removal is reached even when one
  // of them fails.
  std::filesystem::remove_all(dir);
}

// Every row uses an untouched NewConfig(), so no profile source matches and the outcome rests on
// the variable and the probe.
TEST(CredentialsTest, InstanceServiceAccountProbe) {
  struct Case {
    const char* name;
    std::string env_value;  // ORU_INSTANCE_SERVICE_ACCOUNT
    // False in the "true" row, so the success there cannot have come from the probe.
    bool probe_ok;
    int want_probes;
    bool want_ok;
    const char* want_log;
  };
  const Case cases[] = {
      {"the variable true skips the probe", "true", false, 0, true, "Environment variable \\\"ORU_INSTANCE_SERVICE_ACCOUNT\\\" is set."},
      {"an invalid value warns and probes", "yes", true, 1, true, "Invalid value in \\\"ORU_INSTANCE_SERVICE_ACCOUNT\\\" environment variable."},
      {"false probes; on a workstation it fails", "0", false, 1, false, "No authentication option specified in config."},
      {"unset probes; on an instance it works", "", true, 1, true, "Compute instance SA authentication is OK."},
  };
  for (const auto& c : cases) {
    Fixture f;
    // An empty value leaves the variable out of the map instead of storing an empty string.
    if (!c.env_value.empty()) f.env["ORU_INSTANCE_SERVICE_ACCOUNT"] = c.env_value;
    if (!c.probe_ok) f.probe_result = fendral::errors::Plain("cannot connect to 169.254.169.254:80: timed out");
    auto got = NewConfig().Credentials(f.Logger(), f.Deps());
    EXPECT_EQ(f.probes, c.want_probes) << c.name;
    EXPECT_EQ(got.ok(), c.want_ok) << c.name;
    EXPECT_NE(f.log->str().find(c.want_log), std::string::npos) << c.name << "\n" << f.log->str();
    if (got.ok()) {
      EXPECT_EQ(got->Kind, CredentialsKind::kInstanceServiceAccount);
      continue;
    }
    // The whole list is compared: the user gets this single message, and the probe's own failure
    // text is not part of it.
    EXPECT_EQ(framework::clierrors::ExtractMessages(got.error()),
              std::vector<std::string>{
                  "No 'token', 'federation-id', 'service-account-key' or 'instance-service-account' API credentials "
                  "properties are set.\n"
                  "Use 'oru init' for interactive profile configuration, using OAuth token or set one property using:\n"
                  "    oru config set token <zarvok-cloud-OAuth-token>\n"
                  "    oru config set federation-id <FEDERATION-ID>\n"
                  "    oru config set service-account-key <path-to-service-account-key-file>\n"
                  "    oru config set instance-service-account true"});
  }
}

}  // namespace
}  // namespace cli::config
