// The capsentry and webwarden groups, which are not on the command line yet,
// run in-process from a test root that mounts them as released.
#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "cli/pkg/public/capsentry/capsentry.h"
#include "cli/pkg/public/webwarden/webwarden.h"
#include "tests/support/cli_cases.h"
#include "tests/support/cloud_sdk.h"
#include "tests/support/in_process_cases.h"
#include "tests/support/run_oru.h"
#include "zarvok/cloud/capsentry/v1/captcha.pb.h"
#include "zarvok/cloud/webwarden/v1/security_profile.pb.h"

namespace cli::public_::capsentry {
namespace {

using Case = ::oru::testing::InProcessCase;

class UnreleasedGroupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = tests::testcloud::TestCloud::Start();
    auto c = std::make_unique<::zarvok::cloud::capsentry::v1::Captcha>();
    c->set_id("captcha-1");
    c->set_folder_id("folder-1");
    c->set_name("login");
    cloud_->Put("zarvok.cloud.capsentry.v1.CaptchaService", std::move(c));
    auto p = std::make_unique<::zarvok::cloud::webwarden::v1::SecurityProfile>();
    p->set_id("profile-1");
    p->set_folder_id("folder-1");
    p->set_name("front");
    cloud_->Put("zarvok.cloud.webwarden.v1.SecurityProfileService", std::move(p));
    sdk_ = ::oru::testing::ConnectSDK(*cloud_);
    dir_ = ::oru::testing::MakeTempDir();
  }

  std::string File(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  void Run(const std::vector<Case>& cases) {
    ::oru::testing::RunInProcessCases(*cloud_, sdk_, [] {
      framework::Command captcha = capsentry::CMD();
      framework::Command profiles = webwarden::CMD();
      captcha.unreleased = false;
      profiles.unreleased = false;
      return framework::Command{.use = "oru", .sub_commands = {captcha, profiles}};
    }, cases);
  }

  std::unique_ptr<tests::testcloud::TestCloud> cloud_;
  std::shared_ptr<sdk::SDK> sdk_;
  std::string dir_;
};

TEST_F(UnreleasedGroupsTest, Captchas) {
  const std::string rules = File("rules.yaml", R"(
- name: r1
  priority: 11
  captchaPresetId: preset-1
  condition:
    uri:
      path:
        prefix_match: /form
- name: r2
  priority: "12"
)");
  Run({
      {.name = "create sends the defaults and no rules",
       .args = {"capsentry", "captcha", "create"},
       .calls = {{"capsentry.v1.CaptchaService/Create",
                  R"({"folder_id":"folder-1","complexity":"MEDIUM","pre_check_type":"CHECKBOX",)"
                  R"("challenge_type":"IMAGE_TEXT"})"}}},
      {.name = "create with rules in file order, sites accumulating, complexity in any case",
       .args = {"capsentry", "captcha", "create", "signup", "--security-rules-file", rules, "--allowed-site", "a,b",
                "--allowed-site", "c", "--complexity", "Force_Hard"},
       .calls = {{"capsentry.v1.CaptchaService/Create",
                  R"({"folder_id":"folder-1","name":"signup","allowed_sites":["a","b","c"],"complexity":"FORCE_HARD",)"
                  R"("pre_check_type":"CHECKBOX","challenge_type":"IMAGE_TEXT","security_rules":[{"name":"r1",)"
                  R"("priority":"11","condition":{"uri":{"path":{"prefix_match":"/form"}}},)"
                  R"("captcha_preset_id":"preset-1"},{"name":"r2","priority":"12"}]})"}}},
      {.name = "update: the mask of the flags given, sorted",
       .args = {"capsentry", "captcha", "update", "login", "--new-name", "sign-in", "--complexity", "hard"},
       .calls = {{"capsentry.v1.CaptchaService/List", R"({"folder_id":"folder-1"})"},
                 {"capsentry.v1.CaptchaService/Get", R"({"captcha_id":"login"})"},
                 {"capsentry.v1.CaptchaService/Update",
                  R"({"captcha_id":"captcha-1","update_mask":"complexity,name","name":"sign-in","complexity":"HARD",)"
                  R"("pre_check_type":"CHECKBOX","challenge_type":"IMAGE_TEXT"})"}}},
      {.name = "update: an empty rules file path clears the rules",
       .args = {"capsentry", "captcha", "update", "--id", "captcha-1", "--security-rules-file", ""},
       .calls = {{"capsentry.v1.CaptchaService/Update",
                  R"({"captcha_id":"captcha-1","update_mask":"securityRules","complexity":"MEDIUM",)"
                  R"("pre_check_type":"CHECKBOX","challenge_type":"IMAGE_TEXT"})"}}},
      {.name = "update with nothing to change", .args = {"capsentry", "captcha", "update", "--id", "captcha-1"},
       .error = "no fields to update"},
      {.name = "list in one call", .args = {"capsentry", "captcha", "list", "--limit", "1"},
       .calls = {{"capsentry.v1.CaptchaService/List", R"({"folder_id":"folder-1"})"}}},
  });
}

TEST_F(UnreleasedGroupsTest, SecurityRulesFiles) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"[]", ""},
      {"", ""},
      {"name: r1\n", "top level"},
      {"- name: r1\n  colour: red\n", "colour"},
      {"- condition:\n    uri:\n      path:\n        exact_match: a\n        prefix_match: b\n", "prefix_match"},
  };
  std::vector<Case> cases;
  int i = 0;
  for (const auto& [text, error] : files) {
    Case c{.name = text.empty() ? "an empty file" : text,
           .args = {"capsentry", "captcha", "create", "--security-rules-file",
                    File("rules-" + std::to_string(i++) + ".yaml", text)},
           .error = error};
    if (error.empty()) {
      c.calls = {{"capsentry.v1.CaptchaService/Create",
                  R"({"folder_id":"folder-1","complexity":"MEDIUM","pre_check_type":"CHECKBOX",)"
                  R"("challenge_type":"IMAGE_TEXT"})"}};
    }
    cases.push_back(std::move(c));
  }
  cases.push_back({.name = "a missing file",
                   .args = {"capsentry", "captcha", "create", "--security-rules-file", dir_ + "/none.yaml"},
                   .error = "Can't read file " + dir_ + "/none.yaml"});
  Run(cases);
}

TEST_F(UnreleasedGroupsTest, PresetsAndProfiles) {
  const std::string both = File("both.yaml", "- name: r\n  rule_condition: {action: DENY}\n  smart_protection: {mode: FULL}\n");
  const std::string rules = File("profile.yaml", "- name: r\n  dryRun: true\n  rule_condition: {action: DENY}\n");
  Run({
      {.name = "a preset with labels and a description",
       .args = {"capsentry", "captcha-preset", "create", "p1", "--labels", "a=1,b=2", "--description", "d"},
       .calls = {{"capsentry.v1.CaptchaPresetService/Create",
                  R"({"folder_id":"folder-1","name":"p1","description":"d","labels":{"a":"1","b":"2"},)"
                  R"("complexity":"MEDIUM","pre_check_type":"CHECKBOX","challenge_type":"IMAGE_TEXT"})"}}},
      {.name = "a profile with its rules",
       .args = {"webwarden", "security-profile", "create", "edge", "--security-rules-file", rules},
       .calls = {{"webwarden.v1.SecurityProfileService/Create",
                  R"({"folder_id":"folder-1","name":"edge","default_action":"ALLOW","security_rules":[{"name":"r",)"
                  R"("dry_run":true,"rule_condition":{"action":"DENY"}}]})"}}},
      {.name = "a rule with both a condition and smart protection",
       .args = {"webwarden", "security-profile", "create", "edge", "--security-rules-file", both},
       .error = "smart_protection"},
      {.name = "a profile by name, updated by mask",
       .args = {"webwarden", "security-profile", "update", "--name", "front", "--default-action", "deny",
                "--captcha-id", "captcha-1"},
       .calls = {{"webwarden.v1.SecurityProfileService/List", R"({"folder_id":"folder-1"})"},
                 {"webwarden.v1.SecurityProfileService/Update",
                  R"({"security_profile_id":"profile-1","update_mask":"captchaId,defaultAction",)"
                  R"("default_action":"DENY","captcha_id":"captcha-1"})"}}},
  });
}

// On the command line the two groups do not exist.
TEST(UnreleasedGroupsCommandLineTest, UnknownCommands) {
  for (const char* group : {"capsentry", "webwarden"}) {
    auto r = ::oru::testing::RunOru({group, "list"});
    EXPECT_NE(r.exit_code, 0) << group;
    EXPECT_NE(r.err.find(std::string("Unknown command '") + group + " list' for 'oru'"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace cli::public_::capsentry
