// GenerateCertificate against the test cloud's certificate service, and the
// signed identity against OpenSSH's own sshd.
#include "cli/pkg/public/compute/oslogin/oslogin.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/cloud_sdk.h"
#include "tests/support/sshd_fixture.h"
#include "tests/testcloud/ssh_certificate_handlers.h"

namespace cli::public_::compute::oslogin {
namespace {

namespace om = zarvok::cloud::organizationmanager::v1;
using tests::testcloud::CertificateIssue;

class GenerateCertificateTest : public oru::testing::CloudClientsTest {
 protected:
  void SetUp() override {
    CloudClientsTest::SetUp();
    ca_ = tests::testcloud::SshUserCA::Create();
    certs_ = tests::testcloud::SshCertificateHandlers::Install(*cloud_, *ca_);
    auto key = GeneratePrivateKey();
    ASSERT_TRUE(key.ok());
    key_ = std::move(*key);
  }

  std::unique_ptr<tests::testcloud::SshUserCA> ca_;
  std::shared_ptr<tests::testcloud::SshCertificateHandlers> certs_;
  PrivateKey key_;
};

TEST_F(GenerateCertificateTest, IssuedForTheLoginOrTheDefaultProfile) {
  auto issued = GenerateCertificate(ctx_, *sdk_, {Scope::kCloud, "cloud-1"}, "", *key_);
  ASSERT_TRUE(issued.ok()) << fendral::errors::TextOf(issued.error());
  EXPECT_EQ(issued->user, "tester");
  EXPECT_TRUE(issued->text.starts_with("ssh-rsa-cert-v01@openssh.com ")) << issued->text;
  auto sent = Sent<om::GenerateSshCertificateRequest>("/zarvok.cloud.organizationmanager.v1.SshCertificateService/Generate");
  EXPECT_EQ(sent.cloud_id(), "cloud-1");
  EXPECT_EQ(sent.subject_case(), sent.SUBJECT_NOT_SET);
  EXPECT_EQ(sent.public_key(), *AuthorizedKeyText(*key_) + " comment");

  cloud_->ClearCalls();
  issued = GenerateCertificate(ctx_, *sdk_, {Scope::kOrganization, "org-1"}, "alice", *key_);
  ASSERT_TRUE(issued.ok());
  EXPECT_EQ(issued->user, "alice");
  sent = Sent<om::GenerateSshCertificateRequest>("/zarvok.cloud.organizationmanager.v1.SshCertificateService/Generate");
  EXPECT_EQ(sent.organization_id(), "org-1");
  EXPECT_EQ(sent.os_login(), "alice");
}

TEST_F(GenerateCertificateTest, Errors) {
  struct Row {
    std::string name;
    CertificateIssue issue;
    std::string error;
  };
  const std::vector<Row> rows = {
      {"no principals", {.principals = std::vector<std::string>{}},
       "resolve user name: empty principals in the certificate"},
      {"a plain key", {.plain_key = true}, "invalid ssh certificate was received from organization manager"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    certs_->SetIssue(row.issue);
    auto issued = GenerateCertificate(ctx_, *sdk_, {Scope::kCloud, "cloud-1"}, "", *key_);
    ASSERT_FALSE(issued.ok());
    EXPECT_EQ(fendral::errors::TextOf(issued.error()), row.error);
  }
  cloud_->SetHandler("/zarvok.cloud.organizationmanager.v1.SshCertificateService/Generate",
                     tests::testcloud::FailWith(grpc::StatusCode::PERMISSION_DENIED, "denied"));
  auto issued = GenerateCertificate(ctx_, *sdk_, {Scope::kCloud, "cloud-1"}, "", *key_);
  ASSERT_FALSE(issued.ok());
  EXPECT_TRUE(fendral::errors::TextOf(issued.error()).starts_with("generate certificate: "))
      << fendral::errors::TextOf(issued.error());
}

// The key and certificate as the tool writes them log in to sshd.
TEST_F(GenerateCertificateTest, SshdAcceptsTheIdentity) {
  auto sshd = oru::testing::SshdFixture::Start(*ca_);
  ASSERT_NE(sshd, nullptr);
  sshd->AllowPrincipals("tester", {"tester"});
  auto issued = GenerateCertificate(ctx_, *sdk_, {Scope::kCloud, "cloud-1"}, "", *key_);
  ASSERT_TRUE(issued.ok());
  std::string dir = sshd->dir() + "/client";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/id") << *PrivateKeyPEM(*key_);
  std::ofstream(dir + "/id-cert.pub") << issued->text;
  std::filesystem::permissions(dir + "/id", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  auto r = tests::testcloud::RunProgram(
      {"ssh", "-F", "/dev/null", "-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=no", "-o",
       "UserKnownHostsFile=/dev/null", "-o", "IdentitiesOnly=yes", "-i", dir + "/id", "-p", std::to_string(sshd->port()),
       "tester@127.0.0.1", "echo", "hi"});
  EXPECT_EQ(r.status, 0) << r.err << "\n" << sshd->Log();
  EXPECT_EQ(r.out, "hi\n");
  EXPECT_NE(sshd->Log().find("Accepted certificate ID \"test\""), std::string::npos) << sshd->Log();
}

}  // namespace
}  // namespace cli::public_::compute::oslogin
