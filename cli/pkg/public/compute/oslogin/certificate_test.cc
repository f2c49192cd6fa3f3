// The certificate parser over keys and certificates that ssh-keygen made,
// and the key material of a generated key as ssh-keygen reads it.
#include "cli/pkg/public/compute/oslogin/certificate.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "cli/pkg/public/compute/oslogin/oslogin.h"
#include "tests/testcloud/ssh_ca.h"

namespace cli::public_::compute::oslogin {
namespace {

using tests::testcloud::RunProgram;
using tests::testcloud::SshUserCA;

std::string ReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

class CertificateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ca_ = SshUserCA::Create().release(); }
  static void TearDownTestSuite() {
    delete ca_;
    ca_ = nullptr;
  }

  // A new key of ssh-keygen's type and bits ("" for the default), its public line.
  static std::string NewKey(const std::string& type, const std::string& bits = "") {
    static int n = 0;
    std::string path = ca_->dir() + "/k" + std::to_string(n++);
    std::vector<std::string> argv = {"ssh-keygen", "-q", "-t", type, "-N", "", "-C", "me@host", "-f", path};
    if (!bits.empty()) argv.insert(argv.end(), {"-b", bits});
    auto r = RunProgram(argv);
    EXPECT_EQ(r.status, 0) << r.err;
    return ReadLine(path + ".pub");
  }

  static SshUserCA* ca_;
};

SshUserCA* CertificateTest::ca_ = nullptr;

TEST_F(CertificateTest, CertificatesOfEveryKeyType) {
  struct Row {
    std::string type, bits, cert_type;
    std::vector<std::string> principals;
  };
  const std::vector<Row> rows = {
      {"rsa", "2048", "ssh-rsa-cert-v01@openssh.com", {"alice", "bob"}},
      {"ed25519", "", "ssh-ed25519-cert-v01@openssh.com", {"tester"}},
      {"ecdsa", "256", "ecdsa-sha2-nistp256-cert-v01@openssh.com", {"x"}},
      {"ecdsa", "521", "ecdsa-sha2-nistp521-cert-v01@openssh.com", {}},  // no principals
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cert_type);
    auto line = ca_->Sign(NewKey(row.type, row.bits), {.principals = row.principals, .identity = "id-1"});
    ASSERT_TRUE(line.ok()) << fendral::errors::TextOf(line.error());
    auto key = ParseAuthorizedKey(*line + "\n");
    ASSERT_TRUE(key.ok()) << fendral::errors::TextOf(key.error());
    EXPECT_EQ(key->type, row.cert_type);
    EXPECT_EQ(key->comment, "me@host");
    auto cert = ParseCertificate(*key);
    ASSERT_TRUE(cert.ok()) << fendral::errors::TextOf(cert.error());
    ASSERT_TRUE(cert->has_value());
    EXPECT_EQ((*cert)->valid_principals, row.principals);
    EXPECT_EQ((*cert)->key_id, "id-1");
    EXPECT_EQ((*cert)->cert_type, 1u);
    EXPECT_LT((*cert)->valid_after, (*cert)->valid_before);
    // The CA that signed: its public key's wire form.
    auto ca_key = ParseAuthorizedKey(ca_->PublicKey());
    ASSERT_TRUE(ca_key.ok());
    EXPECT_EQ((*cert)->signature_key, ca_key->wire);
  }
}

TEST_F(CertificateTest, PlainKeysAndOptions) {
  for (const auto& [type, bits] : std::vector<std::pair<std::string, std::string>>{
           {"rsa", "2048"}, {"ed25519", ""}, {"ecdsa", "384"}}) {
    SCOPED_TRACE(type);
    std::string line = NewKey(type, bits);
    auto key = ParseAuthorizedKey(line);
    ASSERT_TRUE(key.ok()) << fendral::errors::TextOf(key.error());
    auto cert = ParseCertificate(*key);
    ASSERT_TRUE(cert.ok());
    EXPECT_FALSE(cert->has_value());
    // Options in front, quoted blanks among them, and another comment: the same key.
    auto with_options = ParseAuthorizedKey("command=\"echo a b\",no-pty " + line.substr(0, line.rfind(' ')) + " x");
    ASSERT_TRUE(with_options.ok()) << fendral::errors::TextOf(with_options.error());
    EXPECT_EQ(with_options->wire, key->wire);
    EXPECT_EQ(with_options->comment, "x");
  }
}

TEST(CertificateParseTest, Errors) {
  const std::string ed = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIAABAgMEBQYHCAkKCwwNDg8QERITFBUWFxgZGhscHR4f";
  struct Row {
    std::string name, line, error;
  };
  const std::vector<Row> rows = {
      {"empty", "  \n", "malformed ssh key: the line is empty"},
      {"unknown type", "ssh-foo AAAA", "unknown ssh key type"},
      {"bad base64", "ssh-ed25519 AAAA*AAA", "malformed ssh key: invalid Base64"},
      {"truncated key", ed.substr(0, ed.size() - 8), "malformed ssh key"},
      {"type mismatch", "ssh-rsa" + ed.substr(11),
       "malformed ssh key: key type \"ssh-ed25519\" inside a \"ssh-rsa\" key"},
      {"a plain key on a certificate's line", "ssh-ed25519-cert-v01@openssh.com" + ed.substr(11),
       "malformed ssh key: key type \"ssh-ed25519\" inside a \"ssh-ed25519-cert-v01@openssh.com\" key"},
      {"a wire form too short to name its type", "ssh-ed25519 AAAA", "malformed ssh key: bad public key data"},
      {"an Ed25519 key of 5 bytes", "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAABWsta2V5",
       "malformed ssh key: the Ed25519 key is 5 bytes long, not 32"},
      {"truncated certificate", "ssh-ed25519-cert-v01@openssh.com AAAAIHNzaC1lZDI1NTE5LWNlcnQtdjAxQG9wZW5zc2guY29t",
       "malformed ssh key: bad certificate data"},
      {"unterminated options", "command=\"x " + ed, "malformed ssh key: unterminated quote in options"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto key = ParseAuthorizedKey(row.line);
    ASSERT_FALSE(key.ok());
    EXPECT_TRUE(fendral::errors::TextOf(key.error()).starts_with(row.error)) << fendral::errors::TextOf(key.error());
  }
  EXPECT_TRUE(ParseAuthorizedKey(ed).ok());
}

// ssh-keygen reads what the key functions write: the PKCS #1 PEM gives the
// same public key as AuthorizedKeyText.
TEST(GeneratedKeyTest, SshKeygenAgrees) {
  auto key = GeneratePrivateKey();
  ASSERT_TRUE(key.ok());
  auto pem = PrivateKeyPEM(**key);
  ASSERT_TRUE(pem.ok());
  EXPECT_TRUE(pem->starts_with("-----BEGIN RSA PRIVATE KEY-----\nMII")) << *pem;
  EXPECT_EQ(EVP_PKEY_get_bits(key->get()), 2048);
  auto text = AuthorizedKeyText(**key);
  ASSERT_TRUE(text.ok());
  EXPECT_TRUE(ParseAuthorizedKey(*text).ok());

  auto ca = SshUserCA::Create();
  std::string path = ca->dir() + "/id";
  std::ofstream(path) << *pem;
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  auto r = RunProgram({"ssh-keygen", "-y", "-f", path});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, *text + "\n");
}

TEST(GenerateRequestTest, ScopeAndSubject) {
  auto cloud = GenerateRequest({Scope::kCloud, "cloud-1"}, "", "ssh-rsa AAAA comment");
  EXPECT_EQ(cloud.cloud_id(), "cloud-1");
  EXPECT_EQ(cloud.subject_case(), cloud.SUBJECT_NOT_SET);
  EXPECT_EQ(cloud.public_key(), "ssh-rsa AAAA comment");
  auto org = GenerateRequest({Scope::kOrganization, "org-1"}, "alice", "k");
  EXPECT_EQ(org.organization_id(), "org-1");
  EXPECT_EQ(org.os_login(), "alice");
}

}  // namespace
}  // namespace cli::public_::compute::oslogin
