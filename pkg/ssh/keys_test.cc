// SSH keys against OpenSSH's own tools: the private key files ssh-keygen
// writes, their public halves, signatures checked both ways, certificates
// of the key and of another one, and the keys that cannot be read.
#include "pkg/ssh/keys.h"

#include <openssl/evp.h>

#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/run_oru.h"
#include "tests/testcloud/ssh_ca.h"

namespace pkg::ssh {
namespace {

using ::testing::HasSubstr;
using tests::testcloud::RunProgram;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Base64Decode(std::string_view text) {
  std::string out(text.size(), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  out.resize(static_cast<size_t>(std::max(n, 0)) - (text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0));
  return out;
}

// The wire form of a public key line "type base64 [comment]".
std::string WireOf(const std::string& line) {
  std::istringstream in(line);
  std::string type, b64;
  in >> type >> b64;
  return Base64Decode(b64);
}

// A key made by ssh-keygen: its private key file's text and the wire form
// of its public half.
struct KeyFiles {
  std::string private_text, public_line;
};

KeyFiles Keygen(const std::vector<std::string>& args, const std::string& passphrase = "") {
  const std::string path = oru::testing::MakeTempDir() + "/key";
  std::vector<std::string> argv = {"ssh-keygen", "-q", "-N", passphrase, "-C", "", "-f", path};
  argv.insert(argv.end(), args.begin(), args.end());
  auto r = RunProgram(argv);
  EXPECT_EQ(r.status, 0) << r.err;
  return {ReadFile(path), ReadFile(path + ".pub")};
}

TEST(SSHKeysTest, KeygenKeysSignAndVerify) {
  struct Case {
    std::vector<std::string> args;
    std::string algorithm;
  } cases[] = {
      {{"-t", "ed25519"}, "ssh-ed25519"},
      {{"-t", "rsa", "-b", "2048"}, "rsa-sha2-512"},
      {{"-t", "rsa", "-b", "2048", "-m", "PEM"}, "rsa-sha2-512"},    // PKCS #1
      {{"-t", "rsa", "-b", "2048", "-m", "PKCS8"}, "rsa-sha2-512"},  // PKCS #8
      {{"-t", "ecdsa", "-b", "256"}, "ecdsa-sha2-nistp256"},
      {{"-t", "ecdsa", "-b", "384", "-m", "PEM"}, "ecdsa-sha2-nistp384"},  // SEC 1
      {{"-t", "ecdsa", "-b", "521"}, "ecdsa-sha2-nistp521"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    KeyFiles files = Keygen(c.args);
    auto key = Signer::Parse(files.private_text, "");
    ASSERT_TRUE(key.ok()) << key.error()->Text();
    EXPECT_EQ(key->PublicBlob(), WireOf(files.public_line));
    ASSERT_EQ(key->Algorithm({}), c.algorithm);
    auto sig = key->Sign(c.algorithm, "exchange hash");
    ASSERT_TRUE(sig.ok()) << sig.error()->Text();
    EXPECT_FALSE(Verify(key->PublicBlob(), c.algorithm, *sig, "exchange hash"));
    auto wrong = Verify(key->PublicBlob(), c.algorithm, *sig, "another hash");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->Text(), "the host key's signature does not verify");
  }
}

// RSA follows what the peer announces; a signature of one hash is no
// signature of the other.
TEST(SSHKeysTest, RSAAlgorithmFromThePeer) {
  auto key = Signer::Parse(Keygen({"-t", "rsa", "-b", "2048"}).private_text, "");
  ASSERT_TRUE(key.ok());
  EXPECT_EQ(key->Algorithm({"ssh-ed25519", "rsa-sha2-256"}), "rsa-sha2-256");
  EXPECT_EQ(key->Algorithm({"rsa-sha2-256", "rsa-sha2-512"}), "rsa-sha2-512");
  EXPECT_EQ(key->Algorithm({"ssh-rsa"}), "rsa-sha2-512");
  auto sig = key->Sign("rsa-sha2-256", "data");
  ASSERT_TRUE(sig.ok());
  EXPECT_FALSE(Verify(key->PublicBlob(), "rsa-sha2-256", *sig, "data"));
  EXPECT_TRUE(Verify(key->PublicBlob(), "rsa-sha2-512", *sig, "data"));
  EXPECT_TRUE(Verify(key->PublicBlob(), "ssh-ed25519", *sig, "data"));
  EXPECT_FALSE(key->Sign("ssh-rsa", "data").ok());
}

TEST(SSHKeysTest, UnreadableKeys) {
  constexpr char kUnreadable[] = "cannot read the private key: it is malformed or the passphrase is wrong";
  KeyFiles legacy = Keygen({"-t", "rsa", "-b", "2048", "-m", "PEM"}, "secret-1");
  struct Case {
    std::string name, text, passphrase, error;
  } cases[] = {
      {"OpenSSH's format under a passphrase", Keygen({"-t", "ed25519"}, "secret-1").private_text, "secret-1",
       "cannot read the private key: it is protected by a passphrase"},
      {"a legacy encrypted PEM key without the passphrase", legacy.private_text, "", kUnreadable},
      {"a legacy encrypted PEM key with another passphrase", legacy.private_text, "secret-2", kUnreadable},
      {"no key", "-----BEGIN RSA PRIVATE KEY-----\nAAAA\n-----END RSA PRIVATE KEY-----\n", "", kUnreadable},
      {"a damaged OpenSSH key",
       "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEA\n-----END OPENSSH PRIVATE KEY-----\n", "",
       kUnreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto key = Signer::Parse(c.text, c.passphrase);
    ASSERT_FALSE(key.ok());
    EXPECT_EQ(key.error()->Text(), c.error);
  }
  auto opened = Signer::Parse(legacy.private_text, "secret-1");
  ASSERT_TRUE(opened.ok()) << opened.error()->Text();
  EXPECT_EQ(opened->PublicBlob(), WireOf(legacy.public_line));
}

TEST(SSHKeysTest, Certificates) {
  auto ca = tests::testcloud::SshUserCA::Create();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-t", "rsa", "-b", "2048"}, std::vector<std::string>{"-t", "ed25519"}}) {
    SCOPED_TRACE(args[1]);
    KeyFiles files = Keygen(args), other = Keygen(args);
    auto key = Signer::Parse(files.private_text, "");
    ASSERT_TRUE(key.ok());
    auto cert_line = ca->Sign(files.public_line, {.principals = {"alice"}});
    ASSERT_TRUE(cert_line.ok());
    auto with_cert = key->WithCertificate(WireOf(*cert_line));
    ASSERT_TRUE(with_cert.ok()) << with_cert.error()->Text();
    EXPECT_EQ(with_cert->PublicBlob(), WireOf(*cert_line));
    EXPECT_EQ(with_cert->KeyBlob(), key->PublicBlob());
    const std::string algorithm = with_cert->Algorithm({});
    EXPECT_EQ(algorithm, args[1] == "rsa" ? "rsa-sha2-512-cert-v01@openssh.com" : "ssh-ed25519-cert-v01@openssh.com");
    // The signature names the key's algorithm, not the certificate's.
    auto sig = with_cert->Sign(algorithm, "data");
    ASSERT_TRUE(sig.ok());
    EXPECT_FALSE(Verify(key->PublicBlob(), args[1] == "rsa" ? "rsa-sha2-512" : "ssh-ed25519", *sig, "data"));

    auto others = ca->Sign(other.public_line, {.principals = {"alice"}});
    ASSERT_TRUE(others.ok());
    auto mismatch = key->WithCertificate(WireOf(*others));
    ASSERT_FALSE(mismatch.ok());
    EXPECT_EQ(mismatch.error()->Text(), "the certificate does not belong to the private key");
    EXPECT_FALSE(key->WithCertificate(WireOf(files.public_line)).ok());
  }
}

}  // namespace
}  // namespace pkg::ssh
