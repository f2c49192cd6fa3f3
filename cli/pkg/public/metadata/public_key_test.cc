#include "cli/pkg/public/metadata/public_key.h"

#include <gtest/gtest.h>

namespace cli::metadata {
namespace {

// Every common form of a private key, wherever it stands in the text, and
// the public texts that only mention one.
TEST(PublicKeyTest, PrivateKeyForms) {
  const std::string body = "MIIEowIBAAKCAQEAs\n";
  struct Row {
    std::string name, text;
    bool holds;
  } rows[] = {
      {"PEM RSA", "-----BEGIN RSA PRIVATE KEY-----\n" + body + "-----END RSA PRIVATE KEY-----\n", true},
      {"PEM EC, CRLF", "-----BEGIN EC PRIVATE KEY-----\r\n" + body + "-----END EC PRIVATE KEY-----\r\n", true},
      {"PEM DSA", "-----BEGIN DSA PRIVATE KEY-----\n" + body, true},
      {"PKCS #8", "-----BEGIN PRIVATE KEY-----\n" + body + "-----END PRIVATE KEY-----\n", true},
      {"PKCS #8 encrypted", "-----BEGIN ENCRYPTED PRIVATE KEY-----\n" + body, true},
      {"OpenSSH", "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n-----END OPENSSH PRIVATE KEY-----\n",
       true},
      {"SSH2", "---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----\nComment: \"k\"\n" + body, true},
      {"after a public key line, indented", "ssh-ed25519 AAAA a@b\n  -----BEGIN RSA PRIVATE KEY-----\n" + body, true},
      {"after a login, closed further on",
       "u:-----BEGIN RSA PRIVATE KEY-----\n" + body + "-----END RSA PRIVATE KEY-----\n", true},
      {"pasted on one line", "u:-----BEGIN PRIVATE KEY----- MIIE -----END PRIVATE KEY-----", true},
      {"PuTTY", "PuTTY-User-Key-File-3: ssh-ed25519\nEncryption: none\n", true},
      {"PuTTY after a login", "u:PuTTY-User-Key-File-2: ssh-rsa\nPublic-Lines: 1\nAAAA\nPrivate-Lines: 1\nAAAA\n",
       true},
      {"an OpenSSH body without its armour", "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQ\n", true},
      {"a public key", "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIA a@b\n", false},
      {"a PEM public key", "-----BEGIN PUBLIC KEY-----\nMIIB\n-----END PUBLIC KEY-----\n", false},
      {"an armour's words inside a line", "ssh-rsa AAAA mentions -----BEGIN RSA PRIVATE KEY----- here\n", false},
      {"an opening closed by another label", "x -----BEGIN RSA PRIVATE KEY----- -----END EC PRIVATE KEY-----", false},
      {"an opening closed only before it", "-----END RSA PRIVATE KEY----- x -----BEGIN RSA PRIVATE KEY-----", false},
      {"PuTTY's name inside a line", "ssh-rsa AAAA made with PuTTY-User-Key-File-3 once\n", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(HoldsPrivateKey(row.text), row.holds) << row.name;
  }
}

}  // namespace
}  // namespace cli::metadata
