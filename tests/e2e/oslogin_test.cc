// The OS Login subgroup end to end: an organization's settings and its user
// SSH keys against the test cloud, with the requests each command sends.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "tests/support/wrapped_key.h"
#include "tests/testcloud/oslogin_handlers.h"
#include "zarvok/cloud/organizationmanager/v1/user_ssh_key.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::TestCloud;
using zarvok::cloud::organizationmanager::v1::UserSshKey;

class OsLoginCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    oslogin_ = tests::testcloud::OsLoginHandlers::Install(*cloud_);
    AddKey("k1", "laptop", "u1", 1700000000);
    AddKey("k2", "desktop", "u2", 0);
  }

  void AddKey(const std::string& id, const std::string& name, const std::string& subject, int64_t expires) {
    auto k = std::make_unique<UserSshKey>();
    k->set_id(id);
    k->set_name(name);
    k->set_organization_id("org1");
    k->set_subject_id(subject);
    k->set_fingerprint("SHA256:" + id);
    k->mutable_created_at()->set_seconds(1680674828);
    if (expires != 0) k->mutable_expires_at()->set_seconds(expires);
    cloud_->Put("zarvok.cloud.organizationmanager.v1.UserSshKeyService", std::move(k));
  }

  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<tests::testcloud::OsLoginHandlers> oslogin_;
};

std::vector<std::string> OsLogin(std::vector<std::string> args) {
  std::vector<std::string> out = {"organization-manager", "oslogin"};
  out.insert(out.end(), args.begin(), args.end());
  return out;
}

std::vector<std::string> Key(std::vector<std::string> args) {
  std::vector<std::string> out = {"organization-manager", "oslogin", "user-ssh-key"};
  out.insert(out.end(), args.begin(), args.end());
  return out;
}

TEST_F(OsLoginCommandsTest, Settings) {
  RunCases(*cloud_, {
      {.name = "no switch",
       .args = OsLogin({"update-settings", "--organization-id", "org1"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "two switches on",
       .args = OsLogin({"update-settings", "--organization-id", "org1", "--ssh-user-keys-enabled",
                        "--allow-manage-own-keys"}),
       .out = "user_ssh_key_settings:\n  enabled: true\n  allow_manage_own_keys: true\n\n",
       .calls = {{"OsLoginService/UpdateSettings",
                  R"({"organization_id":"org1","user_ssh_key_settings":{"enabled":true,"allow_manage_own_keys":true},)"
                  R"("ssh_certificate_settings":{},)"
                  R"("update_mask":"userSshKeySettings.allowManageOwnKeys,userSshKeySettings.enabled"})"}}},
      {.name = "a switch set to false counts alone and keeps the others",
       .args = OsLogin({"update-settings", "--organization-id", "org1", "--ssh-user-keys-enabled=false"}),
       .out = "user_ssh_key_settings:\n  allow_manage_own_keys: true\n\n",
       .calls = {{"OsLoginService/UpdateSettings",
                  R"({"organization_id":"org1","user_ssh_key_settings":{},"ssh_certificate_settings":{},)"
                  R"("update_mask":"userSshKeySettings.enabled"})"}}},
      {.name = "--async prints the operation",
       .args = OsLogin({"update-settings", "--organization-id", "org1", "--ssh-certificates-enabled", "--async",
                        "--format", "json"}),
       .out_contains = "\"done\": true",
       .check_calls = false},
      {.name = "get-settings by flag",
       .args = OsLogin({"get-settings", "--organization-id", "org1"}),
       .out = "user_ssh_key_settings:\n  allow_manage_own_keys: true\nssh_certificate_settings:\n  enabled: true\n\n",
       .calls = {{"OsLoginService/GetSettings", R"({"organization_id":"org1"})"}}},
      {.name = "get-settings takes no positional argument",
       .args = OsLogin({"get-settings", "org1"}),
       .exit_code = 1,
       .err_contains = "unknown command \"org1\"",
       .calls = {}},
  });
}

TEST_F(OsLoginCommandsTest, SettingsOfTheProfilesOrganization) {
  std::string home = MakeTempDir();
  std::filesystem::create_directories(home + "/.config/zarvok-cloud");
  std::ofstream(home + "/.config/zarvok-cloud/config.yaml")
      << "current: p\nprofiles:\n  p:\n    organization-id: org-from-profile\n";
  RunCases(*cloud_, {
      {.name = "without --organization-id the profile's organization is used",
       .args = OsLogin({"get-settings", "--format", "json"}),
       .out = "{}\n\n",
       .calls = {{"OsLoginService/GetSettings", R"({"organization_id":"org-from-profile"})"}},
       .home = home},
      {.name = "the flag wins over the profile",
       .args = OsLogin({"get-settings", "--organization-id", "org1", "--format", "json"}),
       .out = "{}\n\n",
       .calls = {{"OsLoginService/GetSettings", R"({"organization_id":"org1"})"}},
       .home = home},
  });
}

TEST_F(OsLoginCommandsTest, KeyReadCommands) {
  RunCases(*cloud_, {
      {.name = "one key prints as a message",
       .args = Key({"get", "k1"}),
       .out_contains = "id: k1\nsubject_id: u1\nname: laptop\n",
       .calls = {{"UserSshKeyService/Get", R"({"user_ssh_key_id":"k1"})"}}},
      {.name = "two keys print a table",
       .args = Key({"get", "k1", "k2"}),
       .out = "+----+---------+-----------------+------------+-------------+---------------------+---------------------+\n"
              "| ID |  NAME   | ORGANIZATION ID | SUBJECT ID | FINGERPRINT |     CREATED AT      |     EXPIRES AT      |\n"
              "+----+---------+-----------------+------------+-------------+---------------------+---------------------+\n"
              "| k1 | laptop  | org1            | u1         | SHA256:k1   | 2023-04-05 06:07:08 | 2023-11-14 22:13:20 |\n"
              "| k2 | desktop | org1            | u2         | SHA256:k2   | 2023-04-05 06:07:08 |                     |\n"
              "+----+---------+-----------------+------------+-------------+---------------------+---------------------+\n\n",
       .calls = {{"UserSshKeyService/Get", R"({"user_ssh_key_id":"k1"})"},
                 {"UserSshKeyService/Get", R"({"user_ssh_key_id":"k2"})"}}},
      {.name = "a missing key: fails and prints none",
       .args = Key({"get", "k1", "nope"}),
       .exit_code = 1,
       .out = "",
       .calls = {{"UserSshKeyService/Get", R"({"user_ssh_key_id":"k1"})"},
                 {"UserSshKeyService/Get", R"({"user_ssh_key_id":"nope"})"}}},
      {.name = "a positional id with --id is refused before any call",
       .args = Key({"get", "k1", "--id", "k2"}),
       .exit_code = 1,
       .err_contains = "positional argument 'user-ssh-key' cannot be used together with --id",
       .calls = {}},
      {.name = "an empty positional id is an id: the call is made with it",
       .args = Key({"get", ""}),
       .exit_code = 1,
       .err_contains = "not found",
       .calls = {{"UserSshKeyService/Get", "{}"}}},
      {.name = "no id at all",
       .args = Key({"get"}),
       .exit_code = 1,
       .err_contains = "either --id or positional arg are required",
       .calls = {}},
      {.name = "list every subject's keys up to the limit",
       .args = Key({"list", "--organization-id", "org1", "--limit", "2", "--format", "json"}),
       .out_contains = "\"id\": \"k2\"",
       .calls = {{"UserSshKeyService/List", R"({"organization_id":"org1","page_size":"2"})"}}},
      {.name = "list one subject's keys",
       .args = Key({"list", "--organization-id", "org1", "--subject-id", "u1", "--format", "json"}),
       .out_contains = "\"id\": \"k1\"",
       .calls = {{"UserSshKeyService/List", R"({"organization_id":"org1","subject_id":"u1","page_size":"1000"})"}}},
  });
}

TEST_F(OsLoginCommandsTest, KeyChanges) {
  // A public key: the base64 of its wire form, the type and 32 key bytes.
  const std::string public_key = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIGtra2tra2tra2tra2tra2tra2tra2tra2tra2tra2tr";
  // The start of an OpenSSH private key's body.
  const std::string body = "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUsecret";
  // A real OpenSSH private key's bytes as the key field, none, one or two
  // bytes before them; the run's standard error and trace log, where the
  // command line is logged, hold none of the key's last characters.
  const std::string wrapped[] = {WrappedPrivateKeyLine(0), WrappedPrivateKeyLine(1), WrappedPrivateKeyLine(2)};
  // Its bytes in base64 of their own, after one or two zero bytes.
  const std::string one_byte = PrivateKeyBase64(1), two_bytes = PrivateKeyBase64(2);
  auto tail = [](const std::string& line) { return tests::testcloud::Secret{"private key", line.substr(line.size() - 40)}; };
  RunCases(*cloud_, {
      {.name = "create sends the key as given",
       .args = Key({"create", "--organization-id", "org1", "--subject-id", "u3", "--name", "new", "--data",
                    "ssh-ed25519 AAAA", "--expires-at", "2030-01-02T03:04:05Z", "--format", "json"}),
       .out_contains = "\"name\": \"new\"",
       .calls = {{"UserSshKeyService/Create",
                  R"({"organization_id":"org1","subject_id":"u3","name":"new","data":"ssh-ed25519 AAAA",)"
                  R"("expires_at":"2030-01-02T03:04:05Z"})"}}},
      {.name = "create without --expires-at sends no time",
       .args = Key({"create", "--organization-id", "org1", "--subject-id", "u3", "--data", "ssh-rsa B", "--async",
                    "--format", "json"}),
       .out_contains = "\"done\": true",
       .calls = {{"UserSshKeyService/Create", R"({"organization_id":"org1","subject_id":"u3","data":"ssh-rsa B"})"}}},
      {.name = "a public key whose comment holds the private key format's magic is sent",
       .args = Key({"create", "--organization-id", "org1", "--subject-id", "u3", "--data",
                    public_key + " note-" + body, "--async", "--format", "json"}),
       .out_contains = "\"done\": true",
       .calls = {{"UserSshKeyService/Create",
                  R"({"organization_id":"org1","subject_id":"u3","data":")" + public_key + " note-" + body + R"("})"}}},
      {.name = "a public key whose comment is a login and the magic is sent",
       .args = Key({"create", "--organization-id", "org1", "--subject-id", "u3", "--data",
                    public_key + " backup:" + body, "--async", "--format", "json"}),
       .out_contains = "\"done\": true",
       .calls = {{"UserSshKeyService/Create",
                  R"({"organization_id":"org1","subject_id":"u3","data":")" + public_key + " backup:" + body +
                      R"("})"}}},
      {.name = "a public key whose option value holds the magic is sent",
       .args = Key({"create", "--organization-id", "org1", "--subject-id", "u3", "--data",
                    "environment=\"X=" + body + "\" " + public_key + " c", "--async", "--format", "json"}),
       .out_contains = "\"done\": true",
       .calls = {{"UserSshKeyService/Create",
                  R"({"organization_id":"org1","subject_id":"u3","data":"environment=\"X=)" + body + R"(\" )" +
                      public_key + R"( c"})"}}},
      {.name = "a private key's body after a key type word is never sent",
       .args = Key({"create", "--organization-id", "org1", "--subject-id", "u3", "--data", "ssh-ed25519 " + body}),
       .exit_code = 1,
       .err_contains = "--data holds a private key, which would be stored as a login key of the organization; give "
                       "its public key instead\n",
       .calls = {},
       .secrets = {{"private key", body}}},
      {.name = "a private key's body after a key type word given twice is never sent",
       .args = Key({"create", "--organization-id", "org1", "--subject-id", "u3", "--data",
                    "ssh-ed25519 ssh-ed25519 " + body}),
       .exit_code = 1,
       .err_contains = "--data holds a private key",
       .calls = {},
       .secrets = {{"private key", body}}},
      {.name = "a private key's body in quotes after a key type word is never sent",
       .args = Key({"create", "--organization-id", "org1", "--subject-id", "u3", "--data",
                    "ssh-ed25519 \"" + body + "\""}),
       .exit_code = 1,
       .err_contains = "--data holds a private key",
       .calls = {},
       .secrets = {{"private key", body}}},
      {.name = "a private key's bytes as the key field are never sent",
       .args = Key({"create", "--organization-id", "org1", "--subject-id", "u3", "--data", wrapped[0]}),
       .exit_code = 1,
       .err_contains = "--data holds a private key, which would be stored as a login key of the organization; give "
                       "its public key instead\n",
       .calls = {},
       .env = {{"ORU_CLI_DEBUG", "1"}},
       .secrets = {tail(wrapped[0])}},
      {.name = "a private key's bytes as the key field, one byte before them",
       .args = Key({"create", "--organization-id", "org1", "--subject-id", "u3", "--data", wrapped[1]}),
       .exit_code = 1,
       .err_contains = "--data holds a private key",
       .calls = {},
       .env = {{"ORU_CLI_DEBUG", "1"}},
       .secrets = {tail(wrapped[1])}},
      {.name = "a private key's bytes as the key field, two bytes before them",
       .args = Key({"create", "--organization-id", "org1", "--subject-id", "u3", "--data", wrapped[2]}),
       .exit_code = 1,
       .err_contains = "--data holds a private key",
       .calls = {},
       .env = {{"ORU_CLI_DEBUG", "1"}},
       .secrets = {tail(wrapped[2])}},
      // The key's base64 is found wherever it stands, whatever number of
      // bytes comes before it there.
      {.name = "a private key's bytes after one byte, after a made-up key type",
       .args = Key({"create", "--organization-id", "org1", "--subject-id", "u3", "--name", "k1", "--data",
                    "ssh-foo " + one_byte}),
       .exit_code = 1,
       .err_contains = "--data holds a private key, which would be stored as a login key of the organization; give "
                       "its public key instead\n",
       .calls = {},
       .secrets = {tail(one_byte)}},
      {.name = "a private key's bytes after two bytes, after another made-up key type",
       .args = Key({"create", "--organization-id", "org1", "--subject-id", "u3", "--data", "ssh-ed448 " + two_bytes}),
       .exit_code = 1,
       .err_contains = "--data holds a private key",
       .calls = {},
       .secrets = {tail(two_bytes)}},
      {.name = "a private key's bytes after one byte, alone",
       .args = Key({"create", "--organization-id", "org1", "--subject-id", "u3", "--data", one_byte}),
       .exit_code = 1,
       .err_contains = "--data holds a private key",
       .calls = {},
       .secrets = {tail(one_byte)}},
      {.name = "a private key given as the key is never sent",
       .args = Key({"create", "--organization-id", "org1", "--subject-id", "u3",
                    "--data=-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEsecret\n"
                    "-----END OPENSSH PRIVATE KEY-----"}),
       .exit_code = 1,
       .err_contains = "--data holds a private key, which would be stored as a login key of the organization; give "
                       "its public key instead\n",
       .calls = {},
       .secrets = {{"private key", "b3BlbnNzaC1rZXktdjEsecret"}}},
      {.name = "a private key given as the word after --data is never sent nor shown",
       .args = Key({"create", "--organization-id", "org1", "--subject-id", "u3", "--data",
                    "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEsecret\n"
                    "-----END OPENSSH PRIVATE KEY-----"}),
       .exit_code = 1,
       .err_contains = "--data holds a private key, which would be stored as a login key of the organization; give "
                       "its public key instead\n",
       .calls = {},
       .secrets = {{"private key", "b3BlbnNzaC1rZXktdjEsecret"}}},
      {.name = "a bad --expires-at is refused while parsing",
       .args = Key({"create", "--organization-id", "org1", "--expires-at", "soon"}),
       .exit_code = 1,
       .err_contains = "invalid timestamp: \"soon\"",
       .calls = {}},
      {.name = "update by positional id",
       .args = Key({"update", "k1", "--new-name", "work"}),
       .out_contains = "name: work\n",
       .calls = {{"UserSshKeyService/Update", R"({"user_ssh_key_id":"k1","name":"work","update_mask":"name"})"}}},
      {.name = "update by --id; an empty --expires-at clears the time under the mask",
       .args = Key({"update", "--id", "k1", "--expires-at", ""}),
       .out_contains = "id: k1\n",
       .calls = {{"UserSshKeyService/Update", R"({"user_ssh_key_id":"k1","update_mask":"expiresAt"})"}}},
      {.name = "update with no field flag",
       .args = Key({"update", "k1"}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "delete two: a line for each, nothing printed",
       .args = Key({"delete", "k1", "k2"}),
       .out = "",
       .err_contains = "'k1' is deleting\n",
       .calls = {{"UserSshKeyService/Delete", R"({"user_ssh_key_id":"k1"})"},
                 {"UserSshKeyService/Delete", R"({"user_ssh_key_id":"k2"})"}}},
      {.name = "the keys are gone",
       .args = Key({"get", "k2"}),
       .exit_code = 1,
       .check_calls = false},
  });
  AddKey("k1", "laptop", "u1", 0);
  AddKey("k2", "desktop", "u2", 0);
  auto r = RunCase(*cloud_, {.args = Key({"delete", "k1", "k2", "--async", "--format", "json"})});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.rfind("[", 0), 0u) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '{') >= 2, true) << r.out;
  EXPECT_NE(r.err.find("'k2' is deleting\n"), std::string::npos) << r.err;
}

// An expiry given as a duration lies ahead of now, not behind it.
TEST_F(OsLoginCommandsTest, ExpiryDurationCountsForward) {
  const int64_t before = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch()).count();
  for (const std::vector<std::string>& args :
       {Key({"create", "--organization-id", "org1", "--subject-id", "u1", "--data", "ssh-ed25519 AAAA",
             "--expires-at", "24h"}),
        Key({"update", "--id", "k1", "--expires-at", "2h"})}) {
    cloud_->ClearCalls();
    auto r = RunCase(*cloud_, {.args = args});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto calls = cloud_->Calls();
    auto it = std::find_if(calls.begin(), calls.end(), [](const auto& c) {
      return c.method.ends_with("/Create") || c.method.ends_with("/Update");
    });
    ASSERT_NE(it, calls.end());
    const auto* f = it->request().GetDescriptor()->FindFieldByName("expires_at");
    const auto& ts = it->request().GetReflection()->GetMessage(it->request(), f);
    const int64_t seconds = ts.GetReflection()->GetInt64(ts, ts.GetDescriptor()->FindFieldByName("seconds"));
    EXPECT_GT(seconds, before + 3600) << args[3];
  }
}

TEST_F(OsLoginCommandsTest, SubgroupHelp) {
  ExpectHelp({
      {{"organization-manager", "oslogin"}},
      {{"organization-manager", "os-login", "user-ssh-keys"}, "organization-manager_oslogin_user-ssh-key"},
  });
  auto r = RunOru({"organization-manager", "oslogin", "user-ssh-key", "create", "--help"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  size_t at = 0;
  for (const auto& flag : {"--organization-id", "--async", "--name", "--subject-id", "--data", "--expires-at"}) {
    size_t next = r.out.find(std::string("      ") + flag + " ", at);
    ASSERT_NE(next, std::string::npos) << flag << "\n" << r.out;
    at = next;
  }
}

}  // namespace
}  // namespace oru::testing
