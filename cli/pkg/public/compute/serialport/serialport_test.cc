// The serial console's pure parts: the known-hosts list and the accepted
// host keys, the escape sequence, the "ssh-keys" metadata entry, the first
// PEM block of a key file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/pkg/public/compute/serialport/escape.h"
#include "cli/pkg/public/compute/serialport/keys.h"
#include "cli/pkg/public/compute/serialport/known_hosts.h"
#include "cli/pkg/public/compute/serialport/ssh_keys.h"
#include "pkg/strutil/base64.h"

namespace cli::public_::compute::serialport {
namespace {

using ::testing::HasSubstr;

// A fresh key's public half: Ed25519, or ECDSA on P-256.
PublicKey NewKey(bool ecdsa = false) {
  EVP_PKEY* key =
      ecdsa ? EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256") : EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  auto signer = Key::FromKey(pkg::ssh::EvpKey(key));
  EXPECT_TRUE(signer.ok());
  return PublicKeyOf(*signer);
}

std::string Text(const PublicKey& key) { return key.type + " " + pkg::strutil::Base64(key.wire); }

TEST(SerialKnownHostsTest, HostKeyName) {
  struct Case {
    std::string address, name;
  } cases[] = {
      {"127.0.0.1:22", "127.0.0.1"},
      {"127.0.0.1", "127.0.0.1"},
      {"gw.example:2222", "[gw.example]:2222"},
      {"[::1]:22", "::1"},
      {"[::1]:4022", "[::1]:4022"},
      {"::1", "::1"},
  };
  for (const auto& c : cases) EXPECT_EQ(HostKeyName(c.address), c.name) << c.address;
}

TEST(SerialKnownHostsTest, AcceptsExactHostsWithoutMarker) {
  const PublicKey gateway = NewKey(), other = NewKey(), revoked = NewKey(), ecdsa = NewKey(true);
  const std::string list = "# published keys\n"
                           "\n"
                           "[gw]:2222," + std::string("other ") + Text(gateway) + " gateway key\r\n" +
                           "@revoked [gw]:2222 " + Text(revoked) + "\n" +
                           "@cert-authority [gw]:2222 " + Text(other) + "\n" +
                           "gw " + Text(other) + "\n" +          // port 22 form: another address
                           "[gw]:* " + Text(other) + "\n" +      // patterns are not matched
                           "\t [gw]:2222\t" + Text(ecdsa) + "\n" + // blanks and tabs around fields
                           "# trailing comment\n\n";
  auto keys = AcceptedHostKeys("gw:2222", list);
  ASSERT_TRUE(keys.ok()) << keys.error()->Text();
  EXPECT_EQ(*keys, (std::vector<std::string>{gateway.wire, ecdsa.wire}));
  EXPECT_FALSE(CheckHostKey(*keys, ecdsa.wire));
  auto mismatch = CheckHostKey(*keys, other.wire);
  ASSERT_TRUE(mismatch);
  EXPECT_EQ(mismatch->Text(), "host key mismatch");

  auto port22 = AcceptedHostKeys("gw:22", list);
  ASSERT_TRUE(port22.ok());
  EXPECT_EQ(*port22, std::vector<std::string>{other.wire});
}

TEST(SerialKnownHostsTest, Errors) {
  const PublicKey key = NewKey();
  struct Case {
    std::string list, error;
  } cases[] = {
      {"", "no suitable keys in known hosts was found"},
      {"# nothing\n", "no suitable keys in known hosts was found"},
      {"[gw]:2223 " + Text(key) + "\n", "no suitable keys in known hosts was found"},
      {"@revoked [gw]:2222 " + Text(key) + "\n", "no suitable keys in known hosts was found"},
      {"[gw]:2222\n", "line 1 of the known hosts: "},
      {"# a\n[gw]:2222 ssh-ed25519 !!!\n", "line 2 of the known hosts: "},
      {"@revoked\n", "line 1 of the known hosts names no host"},
  };
  for (const auto& c : cases) {
    auto keys = AcceptedHostKeys("gw:2222", c.list);
    ASSERT_FALSE(keys.ok()) << c.list;
    EXPECT_THAT(keys.error()->Text(), HasSubstr(c.error)) << c.list;
  }
}

TEST(SerialEscapeTest, Sequences) {
  // What reaches the channel, and whether the input ended the session.
  struct Case {
    std::string typed, sent;
    bool ended;
  } cases[] = {
      {"~.", "", true},                    // at the very start
      {"a~.", "a~.", false},               // not at a line start
      {"\r~a", "\ra", false},              // the held tilde is dropped
      {"\r~~.", "\r~", true},              // a second tilde is sent
      {"\r.~.", "\r.", true},              // a dot keeps the line start
      {"\n~.", "\n~.", false},             // line feed is an ordinary byte
      {"\r~x\r~.", "\rx\r", true},
  };
  for (const auto& c : cases) {
    EscapeFilter filter;
    std::string sent;
    bool ended = false;
    for (char ch : c.typed) {
      auto action = filter.Feed(static_cast<unsigned char>(ch));
      if (action == EscapeFilter::kEnd) {
        ended = true;
        break;
      }
      if (action == EscapeFilter::kSend) sent += ch;
    }
    EXPECT_EQ(sent, c.sent) << c.typed;
    EXPECT_EQ(ended, c.ended) << c.typed;
  }
}

TEST(SerialSSHKeysTest, AppendSSHKeys) {
  const PublicKey key = NewKey(), other = NewKey();
  const std::string line = "admin:" + key.AuthorizedKey();
  struct Case {
    std::string value, login;
    bool changed;
    std::string result;  // when changed
  } cases[] = {
      {"", "admin", true, line},
      {"bob:" + Text(key) + "\n", "admin", true, "bob:" + Text(key) + "\n" + line},
      // Options and another comment do not matter; a CR before LF is fine.
      {"bob:x\r\nadmin:no-pty " + Text(key) + " someone@host\r\n", "admin", false, ""},
      {"admin:" + Text(key), "admin", false, ""},
      // Unparsable lines and other keys stay; a last line gets its line end.
      {"admin:garbage\nadmin:" + Text(other), "admin", true,
       "admin:garbage\nadmin:" + Text(other) + "\n" + line},
      // The login compares byte for byte.
      {"Admin:" + Text(key) + "\n", "admin", true, "Admin:" + Text(key) + "\n" + line},
  };
  for (const auto& c : cases) {
    auto [value, changed] = AppendSSHKeys(c.value, c.login, key);
    EXPECT_EQ(changed, c.changed) << c.value;
    if (c.changed) EXPECT_EQ(value, c.result) << c.value;
  }
}

TEST(SerialKeyFileTest, FirstPemBlock) {
  const std::string plain = "-----BEGIN RSA PRIVATE KEY-----\nAAAA\n-----END RSA PRIVATE KEY-----\n";
  const std::string legacy =
      "-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,00\n\nAAAA\n"
      "-----END RSA PRIVATE KEY-----\n";
  auto block = FirstPemBlock("junk\n" + plain + legacy);
  ASSERT_TRUE(block.ok());
  EXPECT_EQ(block->text, plain);
  EXPECT_FALSE(block->encrypted);
  auto encrypted = FirstPemBlock(legacy + plain);
  ASSERT_TRUE(encrypted.ok());
  EXPECT_TRUE(encrypted->encrypted);
  for (std::string text : {"", "ssh-rsa AAAA\n", "-----BEGIN X-----\nAAAA\n"}) {
    auto none = FirstPemBlock(text);
    ASSERT_FALSE(none.ok()) << text;
    EXPECT_EQ(none.error()->Text(), "ssh: no key found");
  }
}

}  // namespace
}  // namespace cli::public_::compute::serialport
