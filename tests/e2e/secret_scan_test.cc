// The secret check every end-to-end run gets: a secret that reaches standard
// error or the run's own trace log fails the test with its kind, never its
// value; other runs' logs are left alone. What a test or a suite records as
// a secret goes with it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "tests/support/run_oru.h"
#include "tests/support/secret_scan.h"
#include "tests/testcloud/iam_tokens.h"
#include "tests/testcloud/secrets.h"

namespace oru::testing {
namespace {

using tests::testcloud::Secret;

// The messages of the failures `body` adds, which are kept from the test.
std::vector<std::string> FailuresOf(const std::function<void()>& body) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    body();
  }
  std::vector<std::string> out;
  for (int i = 0; i < results.size(); ++i) {
    std::string m = results.GetTestPartResult(i).message();
    out.push_back(m.starts_with("Failed\n") ? m.substr(7) : m);
  }
  return out;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

TEST(SecretScanTest, ASecretInStandardErrorAndTheTraceLogFailsByKindOnly) {
  // The unknown word is quoted in the error report, which the trace log copies.
  const std::string secret = "word-7f3a";
  const std::string dir = MakeTempDir();
  const struct {
    std::vector<std::string> flags;
    std::string log;  // a part of the trace log's path
  } places[] = {
      {{}, "/.config/zarvok-cloud/logs/"},
      {{"--config", dir + "/elsewhere/config.yaml"}, dir + "/elsewhere/logs/"},
      {{"--trace-log", dir + "/run.log"}, dir + "/run.log in: "},
      // A directory that cannot be made: the log falls back to a new one in TMPDIR.
      {{"--trace-log", "/dev/null/logs/run.log"}, "/oru_logs"},
  };
  for (const auto& place : places) {
    std::vector<std::string> args = place.flags;
    args.insert(args.end(), {"version", secret});
    auto failures = FailuresOf([&] { RunOru(args, {.secrets = {{"password", secret}}}); });
    ASSERT_EQ(failures.size(), 2u) << place.log << "\n" << Joined(failures);
    EXPECT_TRUE(failures[0].starts_with("a secret (password) reached standard error in: oru ")) << failures[0];
    EXPECT_TRUE(failures[0].ends_with(" version ***")) << failures[0];
    EXPECT_TRUE(failures[1].starts_with("a secret (password) reached the trace log /")) << failures[1];
    EXPECT_NE(failures[1].find(place.log), std::string::npos) << failures[1];
    for (const auto& f : failures) EXPECT_EQ(f.find(secret), std::string::npos) << "the value is never shown";
  }
}

TEST(SecretScanTest, SecretsTheCloudHandedOutAreFoundWithoutBeingNamed) {
  tests::testcloud::IamTokens tokens;
  const std::string token = tokens.IssueFor("sa-1");
  auto failures = FailuresOf([&] { RunOru({"version", token}); });
  ASSERT_EQ(failures.size(), 2u) << Joined(failures);
  EXPECT_TRUE(failures[0].starts_with("a secret (IAM token) reached standard error")) << failures[0];
  EXPECT_TRUE(failures[1].starts_with("a secret (IAM token) reached the trace log")) << failures[1];
}

TEST(SecretScanTest, OnlyTheRunsOwnTraceLogAndStandardErrorCount) {
  const std::string home = MakeTempDir();
  const std::string secret = "word-7f3a";
  const std::vector<Secret> secrets = {{"password", secret}};
  EXPECT_EQ(FailuresOf([&] { RunOru({"version", secret}, {.home = home, .secrets = secrets}); }).size(), 2u);
  // A later run in the same home does not read the earlier run's log.
  EXPECT_EQ(Joined(FailuresOf([&] { RunOru({"version"}, {.home = home, .secrets = secrets}); })), "");
  // A run that fails before any trace log exists is checked on its standard error alone.
  auto early = RunOru({"--retry"});
  EXPECT_EQ(early.exit_code, 1);
  EXPECT_TRUE(early.err.starts_with("ERROR: initialise failed: ")) << early.err;
}

TEST(SecretScanTest, SecretFlagValuesInEveryForm) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> want;  // kind=value
  } cases[] = {
      {{"config", "set", "--token", "oauth-1"}, {"OAuth token=oauth-1"}},
      {{"--token=oauth-1", "version"}, {"OAuth token=oauth-1"}},
      {{"-token", "oauth-1"}, {"OAuth token=oauth-1"}},
      {{"user", "create", "--password", "pw-1234", "--db-password=pw-5678"}, {"password=pw-1234", "password=pw-5678"}},
      // Switches that only say where a password comes from take no value.
      {{"user", "create", "--read-password", "u1", "--generate-password", "u2"}, {}},
      // After "--" every word is an argument.
      {{"user", "create", "--", "--password", "p"}, {}},
      // Secret properties of a key=value record, wherever they stand.
      {{"cluster", "create", "--user", "name=u,password=pw-1234"}, {"password=pw-1234"}},
      {{"cluster", "create", "--user", "name=[app,password=S3cretPW1"}, {"password=S3cretPW1"}},
      {{"cluster", "create", "--user=name=app\",password=S3cretPW5"}, {"password=S3cretPW5"}},
      {{"--user", "{admin-password=[pw,12]}", "--host", "name=h1"}, {"password=pw,12"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (const auto& s : SecretFlagValues(c.args)) got.push_back(s.kind + "=" + s.value);
    EXPECT_EQ(got, c.want) << c.args[0] << " " << c.args.back();
  }
}

TEST(SecretScanTest, APrivateKeyIsFoundByAnyLineOfItsBody) {
  const std::string pem =
      "-----BEGIN PRIVATE KEY-----\n"
      "MIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7test0line0one\n"
      "QWERTYUIOPasdfghjklZXCVBNM1234567890qwertyuiopASDFGHJKLzxcvbnm12\n"
      "AbC=\n"
      "-----END PRIVATE KEY-----\n";
  tests::testcloud::AddPrivateKey(pem);
  // As a JSON string the line ends are escaped, and a log may hold any part of it.
  const std::string logged = R"({"private_key":"-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7test0line0one\n"})";
  auto failures = FailuresOf([&] { ExpectNoSecrets(logged, "the log", tests::testcloud::Secrets(), {"x"}); });
  EXPECT_EQ(Joined(failures), "a secret (private key) reached the log in: oru x\n");
  EXPECT_EQ(Joined(FailuresOf([&] {
              ExpectNoSecrets("-----BEGIN PRIVATE KEY-----\nAbC=\n", "the log", tests::testcloud::Secrets(), {"x"});
            })),
            "")
      << "the armour and a short tail say nothing";
}

constexpr char kScopeProbe[] = "ORU_SECRET_SCOPE_PROBE";
constexpr char kSuiteSecret[] = "suite-secret-5c1d";
constexpr char kTestSecret[] = "test-secret-9e2b";

bool Recorded(const std::string& value) {
  const auto secrets = tests::testcloud::Secrets();
  return std::any_of(secrets.begin(), secrets.end(), [&](const Secret& s) { return s.value == value; });
}

// Runs only inside SecretScopeTest, which starts this program again with
// kScopeProbe set; the two suites run in the order written.
class SecretScopeProbe : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (std::getenv(kScopeProbe)) tests::testcloud::AddSecret("suite secret", kSuiteSecret);
  }
  void SetUp() override {
    if (!std::getenv(kScopeProbe)) GTEST_SKIP() << "run by SecretScopeTest";
  }
};

TEST_F(SecretScopeProbe, First) {
  tests::testcloud::AddSecret("test secret", kTestSecret);
  EXPECT_TRUE(Recorded(kSuiteSecret));
  EXPECT_TRUE(Recorded(kTestSecret));
}

TEST_F(SecretScopeProbe, Second) {
  EXPECT_TRUE(Recorded(kSuiteSecret)) << "the suite's secret stays for the suite";
  EXPECT_FALSE(Recorded(kTestSecret)) << "the first test's secret went with it";
}

TEST(SecretScopeProbeAfter, NeitherIsLeft) {
  if (!std::getenv(kScopeProbe)) GTEST_SKIP() << "run by SecretScopeTest";
  EXPECT_FALSE(Recorded(kSuiteSecret));
  EXPECT_FALSE(Recorded(kTestSecret));
}

TEST(SecretScopeTest, WhatATestOrSuiteRecordsGoesWithIt) {
  auto r = RunBash(ThisTestProgram() + " --gtest_filter='SecretScopeProbe.*:SecretScopeProbeAfter.*'",
                   {{kScopeProbe, "1"}, {"TMPDIR", MakeTempDir()}, {"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ] 3 tests."), std::string::npos) << r.out;
}

}  // namespace
}  // namespace oru::testing
