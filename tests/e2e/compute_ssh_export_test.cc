// `compute ssh certificate export` end to end: the scope it asks for, where
// the key pair lands and how it is written, and the exported pair logging
// in to the sshd fixture with OpenSSH's own ssh.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "tests/support/sshd_fixture.h"
#include "tests/testcloud/ssh_certificate_handlers.h"

namespace oru::testing {
namespace {

namespace fs = std::filesystem;
using tests::testcloud::TestCloud;

const std::vector<std::string> kExport = {"compute", "ssh", "certificate", "export"};

std::vector<std::string> Export(const std::vector<std::string>& args) {
  std::vector<std::string> out = kExport;
  out.insert(out.end(), args.begin(), args.end());
  return out;
}

class CertExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ca_ = tests::testcloud::SshUserCA::Create();
    cloud_ = TestCloud::Start();
    certs_ = tests::testcloud::SshCertificateHandlers::Install(*cloud_, *ca_);
  }

  // A home whose profile holds the given organization and cloud ids.
  static std::string HomeWithProfile(const std::string& organization_id, const std::string& cloud_id) {
    std::string home = MakeTempDir();
    fs::create_directories(home + "/.config/zarvok-cloud");
    std::ofstream out(home + "/.config/zarvok-cloud/config.yaml");
    out << "current: p\nprofiles:\n  p:\n";
    if (!organization_id.empty()) out << "    organization-id: " << organization_id << "\n";
    if (!cloud_id.empty()) out << "    cloud-id: " << cloud_id << "\n";
    return home;
  }

  std::unique_ptr<tests::testcloud::SshUserCA> ca_;
  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<tests::testcloud::SshCertificateHandlers> certs_;
};

TEST_F(CertExportTest, WritesAPairThatLogsIn) {
  std::string home = MakeTempDir();
  auto r = RunCase(*cloud_, {.args = Export({"--cloud-id", "cloud-1"}), .home = home});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string key = home + "/.ssh/oru-cloud-id-cloud-1-tester";
  EXPECT_EQ(r.out, "|-\n  Identity: " + key + "\n  Certificate: " + key + "-cert.pub\n\n");
  EXPECT_EQ(FileMode(home + "/.ssh"), 0700);
  EXPECT_EQ(FileMode(key), 0600);
  EXPECT_EQ(FileMode(key + "-cert.pub"), 0600);
  EXPECT_TRUE(ReadWholeFile(key).starts_with("-----BEGIN RSA PRIVATE KEY-----\n"));
  EXPECT_TRUE(ReadWholeFile(key + "-cert.pub").starts_with("ssh-rsa-cert-v01@openssh.com "));

  auto sshd = SshdFixture::Start(*ca_);
  ASSERT_NE(sshd, nullptr);
  sshd->AllowPrincipals("tester", {"tester"});
  auto login = tests::testcloud::RunProgram(
      {"ssh", "-F", "/dev/null", "-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=no", "-o",
       "UserKnownHostsFile=/dev/null", "-o", "IdentitiesOnly=yes", "-i", key, "-p", std::to_string(sshd->port()),
       "tester@127.0.0.1", "echo", "exported"});
  EXPECT_EQ(login.status, 0) << login.err << sshd->Log();
  EXPECT_EQ(login.out, "exported\n");
}

TEST_F(CertExportTest, Scope) {
  const std::string both = HomeWithProfile("org-1", "cloud-9");
  const std::string org_only = HomeWithProfile("org-1", "");
  const std::string cloud_only = HomeWithProfile("", "cloud-9");
  const std::string none = HomeWithProfile("", "");
  auto generate = [](const std::string& request) {
    return std::vector<ExpectedCall>{{"SshCertificateService/Generate", request}};
  };
  const std::string key = R"("public_key":")";
  struct Row {
    std::string name;
    std::vector<std::string> args;
    std::string home;
    std::string file;  // the key file's name; empty for a failure
    std::string scope_json;
  };
  const std::vector<Row> rows = {
      {"the profile's organization before its cloud", {}, both, "oru-organization-id-org-1-tester",
       R"("organization_id":"org-1")"},
      {"--cloud-id before the profile's organization", {"--cloud-id", "cloud-2"}, org_only,
       "oru-cloud-id-cloud-2-tester", R"("cloud_id":"cloud-2")"},
      {"--organization-id before --cloud-id", {"--organization-id", "org-2", "--cloud-id", "cloud-2"}, cloud_only,
       "oru-organization-id-org-2-tester", R"("organization_id":"org-2")"},
      {"the profile's cloud last", {}, cloud_only, "oru-cloud-id-cloud-9-tester", R"("cloud_id":"cloud-9")"},
      {"the file is named after the first principal, not --login", {"--login", "alice"}, cloud_only,
       "oru-cloud-id-cloud-9-alice", R"("cloud_id":"cloud-9","os_login":"alice")"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    cloud_->ClearCalls();
    auto r = RunCase(*cloud_, {.args = Export(row.args), .home = row.home});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(fs::exists(row.home + "/.ssh/" + row.file)) << r.out;
    EXPECT_TRUE(fs::exists(row.home + "/.ssh/" + row.file + "-cert.pub")) << r.out;
    auto calls = RecordedCalls(*cloud_);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].request.find(row.scope_json), std::string::npos) << calls[0].request;
    EXPECT_NE(calls[0].request.find(key), std::string::npos) << calls[0].request;
  }
  RunCases(*cloud_, {{.name = "no scope anywhere fails before any call",
                      .args = Export({}),
                      .exit_code = 1,
                      .err_contains = "\"organization-id\" or \"cloud-id\" should be set",
                      .calls = {},
                      .home = none}});
}

TEST_F(CertExportTest, TargetDirectory) {
  const std::string dir = MakeTempDir();
  const std::string key = dir + "/oru-cloud-id-cloud-1-tester";
  // A planted link at the key's name and a wider certificate file of an
  // earlier export: both replaced by 0600 files, the link's target untouched.
  const std::string outside = MakeTempDir() + "/outside";
  std::ofstream(outside) << "keep";
  fs::create_symlink(outside, key);
  std::ofstream(key + "-cert.pub") << "old";
  ::chmod((key + "-cert.pub").c_str(), 0644);
  auto r = RunCase(*cloud_, {.args = Export({"--cloud-id", "cloud-1", "--directory", dir})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "|-\n  Identity: " + key + "\n  Certificate: " + key + "-cert.pub\n\n");
  EXPECT_FALSE(fs::is_symlink(key));
  EXPECT_EQ(FileMode(key), 0600);
  EXPECT_EQ(FileMode(key + "-cert.pub"), 0600);
  EXPECT_EQ(ReadWholeFile(outside), "keep");
  EXPECT_NE(ReadWholeFile(key + "-cert.pub"), "old");

  struct Row {
    std::string name;
    std::vector<std::string> args;
    tests::testcloud::CertificateIssue issue;
    std::string err;
  };
  const std::vector<Row> rows = {
      {"a --directory that does not exist is not made", {"--cloud-id", "cloud-1", "--directory", dir + "/missing"}, {},
       "cannot open " + dir + "/missing/oru-cloud-id-cloud-1-tester: no such file or directory"},
      {"a principal with a slash would leave the directory", {"--cloud-id", "cloud-1", "--directory", dir},
       {.principals = std::vector<std::string>{"../escape"}}, "refusing principal \"../escape\" in a file name"},
      {"a scope id with a slash", {"--cloud-id", "a/b", "--directory", dir}, {}, "refusing scope id \"a/b\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    certs_->SetIssue(row.issue);
    auto r = RunCase(*cloud_, {.args = Export(row.args)});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(dir + "/missing"));
  EXPECT_FALSE(fs::exists(fs::path(dir).parent_path() / "escape"));
  EXPECT_EQ(DirEntries(dir).size(), 2u);
}

}  // namespace
}  // namespace oru::testing
