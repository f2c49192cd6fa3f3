#include "pkg/logutil/private_key.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "pkg/ssh/key_format.h"
#include "pkg/ssh/keys.h"
#include "pkg/ssh/wire.h"
#include "pkg/strutil/base64.h"
#include "tests/support/test_keys.h"

namespace pkg::logutil {
namespace {

// The wire form of a key: its type, then its fields as a key of that type
// has them (an RSA key's exponent and odd modulus, an Ed25519 key's 32
// bytes).
std::string KeyBlob(std::string_view type) {
  ssh::Builder key;
  key.String(type);
  if (type == "ssh-rsa") {
    key.Mpint(std::string_view("\x01\x00\x01", 3)).Mpint(std::string(127, 'n') + "o");
  } else {
    key.String(std::string(32, 'k'));
  }
  return key.Take();
}

std::string KeyField(std::string_view type) { return strutil::Base64(KeyBlob(type)); }

// The base64 of an ECDSA key's wire form, its point made by OpenSSL.
std::string ECDSAKeyField() {
  ssh::EvpKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  EXPECT_TRUE(key);
  if (!key) return "";
  auto blob = ssh::PublicKeyBlob(*key);
  EXPECT_TRUE(blob.ok());
  return blob.ok() ? strutil::Base64(*blob) : "";
}

// The base64 of the certificate of an Ed25519 key whose key field is
// `key`: every field of its wire form.
std::string CertificateField(std::string_view key = std::string(32, 'k')) {
  ssh::Builder cert;
  cert.String("ssh-ed25519-cert-v01@openssh.com").String("nonce").String(key);
  cert.U32(0).U32(1).U32(1).String("key-1").String(ssh::Builder().String("u").Take());
  cert.U32(0).U32(0).U32(0xffffffff).U32(0xffffffff).String("").String("").String("");
  cert.String(KeyBlob("ssh-ed25519")).String("signature");
  return strutil::Base64(cert.Take());
}

// Every common form of a private key, wherever it stands in the text, and
// the public texts that only mention one.
TEST(PrivateKeyTest, PrivateKeyForms) {
  const std::string body = "MIIEowIBAAKCAQEAs\n";
  const std::string ed25519 = "ssh-ed25519 " + KeyField("ssh-ed25519");
  const std::string magic = "b3BlbnNzaC1rZXktdjEA";
  const std::string openssh_body = magic + "AAAABG5vbmU";
  // The base64 of the wire form of a key of `type` whose field is an
  // OpenSSH private key's bytes, `before` in front of them: with two bytes
  // before them their base64 holds the magic's, with none or one it does not.
  const std::string private_key =
      ssh::Builder().Raw(ssh::kOpenSSHKeyOpening).String("none").String("none").String("").U32(1).Take();
  auto private_key_as = [&](std::string_view type, std::string_view before) {
    return strutil::Base64(ssh::Builder().String(type).String(std::string(before) + private_key).Take());
  };
  // The same bytes in base64 of their own, `before` in front of them.
  auto private_key_alone = [&](std::string_view before) { return strutil::Base64(std::string(before) + private_key); };
  const std::string private_key_as_key = private_key_as("ssh-ed25519", "kk");
  ASSERT_NE(private_key_as_key.find(magic), std::string::npos);
  ASSERT_EQ(private_key_as("ssh-ed25519", "").find(magic), std::string::npos);
  ASSERT_EQ(private_key_as("ssh-ed25519", "k").find(magic), std::string::npos);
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
      {"after a login, cut short", "u:-----BEGIN RSA PRIVATE KEY-----\n" + body, true},
      {"pasted on one line", "u:-----BEGIN PRIVATE KEY----- MIIE -----END PRIVATE KEY-----", true},
      {"quoted, its line ends escaped", "\"-----BEGIN RSA PRIVATE KEY-----\\nMIIE\"", true},
      {"a key file", R"({"id":"key-1","private_key":"-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----\n"})",
       true},
      {"PuTTY", "PuTTY-User-Key-File-3: ssh-ed25519\nEncryption: none\n", true},
      {"PuTTY after a login", "u:PuTTY-User-Key-File-2: ssh-rsa\nPublic-Lines: 1\nAAAA\nPrivate-Lines: 1\nAAAA\n",
       true},
      {"an OpenSSH body without its armour", "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQ\n", true},
      {"an OpenSSH body after a login", "u:b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQ\n", true},
      {"an OpenSSH body on an escaped line", "x\\nb3BlbnNzaC1rZXktdjEAAAAABG5vbmU", true},
      {"an OpenSSH body where a public key line's base64 stands", "ssh-ed25519 b3BlbnNzaC1rZXktdjEAAAAABG5vbmU\n",
       true},
      {"an OpenSSH body after a login and a certificate's key type",
       "u:ssh-rsa-cert-v01@openssh.com b3BlbnNzaC1rZXktdjEAAAAABG5vbmU", true},
      {"an OpenSSH body after an ECDSA key type", "ecdsa-sha2-nistp256\tb3BlbnNzaC1rZXktdjEAAAAABG5vbmU", true},
      {"an OpenSSH body after a security key's type", "sk-ssh-ed25519@openssh.com b3BlbnNzaC1rZXktdjEAAAAABG5vbmU",
       true},
      {"a public key", "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIA a@b\n", false},
      {"a public key whose comment is a login and the magic", ed25519 + " backup:" + openssh_body + "\n", false},
      {"a login's public key whose comment is a key and the magic",
       "u:ssh-rsa " + KeyField("ssh-rsa") + " k=" + openssh_body, false},
      {"a public key whose comment holds the OpenSSH magic", ed25519 + " note-" + magic + "\n", false},
      {"the magic as a later word of a public key's line", ed25519 + " " + magic + "\n", false},
      {"a public key whose option value holds the magic", "environment=\"X=" + openssh_body + "\" " + ed25519 + " c\n",
       false},
      {"a public key whose options hold blanks and its type's name",
       "restrict,command=\"ssh-ed25519 x\" " + ed25519 + " " + magic + "\n", false},
      {"the encoding of openssh-key-v1 without its zero byte", "b3BlbnNzaC1rZXktdjExMTEx", false},
      {"a public key whose option value holds a whole armoured key",
       "command=\"echo -----BEGIN RSA PRIVATE KEY----- MIIE -----END RSA PRIVATE KEY-----\" " + ed25519 + " c\n",
       false},
      {"an armour opened in a public key's comment and closed on a later line",
       ed25519 + " c -----BEGIN RSA PRIVATE KEY-----\nMIIE\n-----END RSA PRIVATE KEY-----\n", true},
      // A line that is no public key: the magic counts wherever a base64 run begins.
      {"a body after a signature algorithm's name", "rsa-sha2-512 " + openssh_body, true},
      {"a body after a word that names no key", "x " + openssh_body, true},
      {"a body after a key type of no other row", "ssh-xmss@openssh.com " + openssh_body, true},
      {"a body in quotes after a key type", "ssh-ed25519 \"" + openssh_body + "\"", true},
      {"a body after a key type given twice", "ssh-ed25519 ssh-ed25519 " + openssh_body, true},
      {"a body after options that quote a key type", "restrict,command=\"ssh-ed25519 x\" ssh-ed25519 " + openssh_body,
       true},
      {"a key of another type than its line's, the magic in its comment",
       "ssh-rsa " + KeyField("ssh-ed25519") + " c=" + openssh_body, true},
      {"a key that names its type and no more", "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5 " + openssh_body, true},
      {"a body on the line after a public key", ed25519 + " a@b\r\n" + openssh_body + "\n", true},
      {"a body after a line end written as an escape, past a public key", ed25519 + " a@b\\n" + openssh_body, true},
      {"a body as a login", openssh_body + ":" + ed25519, true},
      // The key field is read whole, as the wire form of a key of the line's type.
      {"a body run on after a public key's base64", ed25519 + openssh_body + " c\n", true},
      {"a made-up key type with a field", "x AAAAAXgAAAAA " + openssh_body, true},
      {"a key with a field past its type's",
       "ssh-ed25519 " +
           strutil::Base64(ssh::Builder().String("ssh-ed25519").String(std::string(32, 'k')).String("more").Take()) +
           " " + openssh_body,
       true},
      {"a certificate's line whose comment holds the magic",
       "ssh-ed25519-cert-v01@openssh.com " + CertificateField() + " c " + openssh_body, false},
      // Each field is read as a key of the line's type has it.
      {"an Ed25519 key of 5 bytes, the magic as its comment",
       "ssh-ed25519 " + strutil::Base64(ssh::Builder().String("ssh-ed25519").String("k-key").Take()) + " " +
           openssh_body,
       true},
      {"an ECDSA key of another curve and a point of one byte, the magic as its comment",
       "ecdsa-sha2-nistp256 " +
           strutil::Base64(ssh::Builder().String("ecdsa-sha2-nistp256").String("nistp999").String("x").Take()) + " " +
           openssh_body,
       true},
      {"an OpenSSH private key's bytes as an Ed25519 key, the magic standing inside it",
       "ssh-ed25519 " + private_key_as_key + " c", true},
      // The field is read as bytes: the key is found whatever stands before it there.
      {"an OpenSSH private key's bytes as an Ed25519 key, nothing before them",
       "ssh-ed25519 " + private_key_as("ssh-ed25519", "") + " c", true},
      {"an OpenSSH private key's bytes as an Ed25519 key, one byte before them",
       "ssh-ed25519 " + private_key_as("ssh-ed25519", "k"), true},
      {"an OpenSSH private key's bytes as a login's RSA key, one byte before them",
       "u:ssh-rsa " + private_key_as("ssh-rsa", "k") + " c", true},
      {"an OpenSSH private key's bytes as an Ed25519 key after options, nothing before them",
       "restrict,command=\"x y\" ssh-ed25519 " + private_key_as("ssh-ed25519", ""), true},
      {"an OpenSSH private key's bytes as an Ed25519 key on a later line",
       ed25519 + " a@b\n" + "ssh-ed25519 " + private_key_as("ssh-ed25519", "k") + "\n", true},
      {"an OpenSSH private key's bytes as a certificate's key, one byte before them",
       "ssh-ed25519-cert-v01@openssh.com " + CertificateField("k" + private_key), true},
      // Nor is it read as a key type's field alone: its base64 is found
      // wherever it stands, for each number of bytes before it.
      {"an OpenSSH private key's bytes after one byte, after a made-up key type",
       "ssh-foo " + private_key_alone(std::string(1, '\0')), true},
      {"an OpenSSH private key's bytes after two bytes, after a key type of no other row",
       "ssh-ed448 " + private_key_alone("kk") + " c", true},
      {"an OpenSSH private key's bytes after one byte, a word of its own", private_key_alone("k"), true},
      {"an OpenSSH private key's bytes after two bytes, after a login", "u:" + private_key_alone("kk"), true},
      {"the opening's spelling after one byte with no byte before it in the text", private_key_alone("k").substr(2),
       false},
      // The spelling holds all but the last two bits of the zero byte.
      {"openssh-key-v1 and a byte of 1 in place of its zero byte, after one byte",
       strutil::Base64(std::string("kopenssh-key-v1\x01xxxx")), false},
      {"a security key whose application is an OpenSSH private key's bytes",
       "sk-ssh-ed25519@openssh.com " +
           strutil::Base64(ssh::Builder().Raw(KeyBlob("sk-ssh-ed25519@openssh.com")).String("k" + private_key).Take()),
       false},
      {"a certificate of an Ed25519 key of 5 bytes, the magic as its comment",
       "ssh-ed25519-cert-v01@openssh.com " + CertificateField("k-key") + " " + openssh_body, true},
      {"a security key without its application, the magic as its comment",
       "sk-ssh-ed25519@openssh.com " + strutil::Base64(KeyBlob("sk-ssh-ed25519@openssh.com")) + " " + openssh_body,
       true},
      {"a security key and its application, the magic as its comment",
       "sk-ssh-ed25519@openssh.com " +
           strutil::Base64(ssh::Builder().Raw(KeyBlob("sk-ssh-ed25519@openssh.com")).String("ssh:").Take()) + " " +
           openssh_body,
       false},
      {"an ECDSA key whose comment holds the magic", "ecdsa-sha2-nistp256 " + ECDSAKeyField() + " " + openssh_body,
       false},
      // Outside public keys the magic counts wherever it stands.
      {"a body after an escaped tab", "x\\t" + openssh_body, true},
      {"a body after a slash", "x/" + openssh_body, true},
      {"a body after a plus", "x+" + openssh_body, true},
      // Inside the quotes of a public key's options an escaped line end is
      // part of the option; elsewhere it ends the line.
      {"an escaped line end in an option's quotes", "command=\"printf 'a\\nb'\" " + ed25519 + " c " + openssh_body,
       false},
      {"a body on an escaped line in an option's quotes, after a login",
       "u:command=\"a\\n" + openssh_body + "\" " + ed25519 + " c", false},
      {"a quoted list of lines, a body on its second", "\"u:" + ed25519 + " c\\nu2:" + openssh_body + "\"", true},
      {"an option's quotes over escaped line ends, no key after them",
       "command=\"a\\nb\\n" + openssh_body + "\" x " + openssh_body, true},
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

// The Base64 of an unencrypted OpenSSH key whose fields tell its length,
// wrapped at 70 columns as ssh-keygen writes it, without a last line end.
std::string OpenSSHBody() {
  const std::string base64 = strutil::Base64(oru::testing::OpenSSHKeyBytes(std::string(32, 'k'), std::string(32, 's')));
  std::string out;
  for (size_t at = 0; at < base64.size(); at += 70) out += (at > 0 ? "\n" : "") + base64.substr(at, 70);
  return out;
}

// The text with its line ends escaped, as a JSON string writes them.
std::string EscapedLines(std::string_view text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

// Messages and log lines as the tool writes them, each quoting a key the user
// gave in one of the forms a message or a log line takes: the key and the
// word it is part of go, the rest of the text stays.
TEST(PrivateKeyTest, HiddenInMessagesAndLogLines) {
  const std::string body = OpenSSHBody();
  const std::string openssh =
      "-----BEGIN OPENSSH PRIVATE KEY-----\\nb3BlbnNzaC1rZXktdjEAAAA\\nQyNTUx\\n"
      "-----END OPENSSH PRIVATE KEY-----";
  struct Row {
    std::string name, text, want;
  } rows[] = {
      {"a map item, Go-quoted",
       "invalid argument \"ssh-keys=u:" + openssh + "\" for \"--metadata\" flag: a line end outside a quoted value",
       "invalid argument \"ssh-keys=*** hidden ***\" for \"--metadata\" flag: a line end outside a quoted value"},
      {"a later item of a record, its own quotes escaped",
       "invalid argument \"subnet-id=s1,\\\"foo=" + openssh +
           "\\\"\" for \"--network-interface\" flag: unknown property '\"foo'",
       "invalid argument \"subnet-id=s1,\\\"foo=*** hidden ***\\\"\" for \"--network-interface\" flag: unknown "
       "property '\"foo'"},
      {"a key cut short ends with its quoted value",
       "malformed flag \"-----BEGIN RSA PRIVATE KEY-----\\nMIIEowIBAAKCAQEA\\n\" here",
       "malformed flag \"*** hidden ***\" here"},
      {"a key file's JSON goes whole",
       "invalid argument \"sa-key={\\\"id\\\":\\\"key-1\\\",\\\"private_key\\\":\\\"-----BEGIN PRIVATE KEY-----\\\\n"
       "MIIE\\\\n-----END PRIVATE KEY-----\\\\n\\\"}\" for \"--metadata\" flag",
       "invalid argument \"sa-key=*** hidden ***\" for \"--metadata\" flag"},
      {"raw between single quotes, on several lines",
       "Unknown command '-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAA\n"
       "-----END OPENSSH PRIVATE KEY-----' for 'oru'\n",
       "Unknown command '*** hidden ***' for 'oru'\n"},
      {"a bare body between single quotes", "Unknown command 'b3BlbnNzaC1rZXktdjEAAAA\nQyNTUx' for 'oru'",
       "Unknown command '*** hidden ***' for 'oru'"},
      {"a word of a command line in a log line's list",
       "Command line args\t{\"args\": [\"oru\", \"--data=" + openssh + "\", \"--name\", \"k1\"]}\n",
       "Command line args\t{\"args\": [\"oru\", \"--data=*** hidden ***\", \"--name\", \"k1\"]}\n"},
      {"a message inside a JSON log line",
       "{\"error\":\"invalid argument \\\"a=-----BEGIN RSA PRIVATE KEY-----\\\\nMIIE\\\\n-----END RSA PRIVATE "
       "KEY-----\\\" for \\\"--labels\\\" flag\"}\n",
       "{\"error\":\"invalid argument \\\"a=*** hidden ***\\\" for \\\"--labels\\\" flag\"}\n"},
      {"a PuTTY file up to its MAC",
       "'PuTTY-User-Key-File-3: ssh-ed25519\nPrivate-Lines: 1\nAAAA\nPrivate-MAC: 0a1b2c\n' given",
       "'*** hidden ***\n' given"},
      {"two keys", "'b3BlbnNzaC1rZXktdjEA' and '-----BEGIN EC PRIVATE KEY-----\nMHcC'",
       "'*** hidden ***' and '*** hidden ***'"},
      {"a key unquoted hides its word and what follows to the end",
       "ERROR: -----BEGIN EC PRIVATE KEY-----\nMHcC\nmore\n", "ERROR: *** hidden ***\n"},
      {"an armour after other words of a value, its end armour cut off",
       "invalid argument \"a=note=see -----BEGIN RSA PRIVATE KEY-----\\nMIIEowIBAAKCAQEA\\n\" for \"--labels\" flag: a "
       "line end outside a quoted value",
       "invalid argument \"a=note=see *** hidden ***\" for \"--labels\" flag: a line end outside a quoted value"},
      {"an armour inside a path, the message going on past the key",
       "ERROR: cannot create the directory /tmp/d/long-name-----BEGIN RSA PRIVATE KEY-----\nMIIEowIBAAKCAQEA: file "
       "name too long\n",
       "ERROR: cannot create the directory *** hidden ***\n"},
      {"an armour in a text table, its end armour wrapped over two rows",
       "| d1 | -----BEGIN OPENSSH PRIVATE KEY-----       |\n|    | b3BlbnNzaC1rZXktdjEAAAAABG5vbmU |\n"
       "|    | QyNTUx -----END OPENSSH PRIVATE |\n|    | KEY-----                        |\n+----+\n",
       "| d1 | *** hidden ***\n"},
      {"a bare body after a flag's dashes", "ERROR: unknown flag: --b3BlbnNzaC1rZXktdjEAAAA\nQyNTUx\n",
       "ERROR: unknown flag: *** hidden ***\n"},
      {"a bare body inside a server's message in a log line",
       "{\"error\": \"rpc error: code = NotFound desc = Instance ssh-ed25519 b3BlbnNzaC1rZXktdjEAAAA\\nQyNTUx not "
       "found\"}\n",
       "{\"error\": \"rpc error: code = NotFound desc = Instance ssh-ed25519 *** hidden *** not found\"}\n"},
      {"a bare body in a public key's comment", "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIA note-b3BlbnNzaC1rZXktdjE",
       "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIA *** hidden ***"},
      {"an armour's words inside a line of prose", "a line of prose about a -----BEGIN RSA PRIVATE KEY----- armour",
       "a line of prose about a *** hidden ***"},
      // A key ends where its text ends: what follows it in its word stays.
      {"a key closed inside a list's brackets",
       "[Error] cannot parse the flags in [-Z -----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----]: unknown "
       "flag: -Z\n",
       "[Error] cannot parse the flags in [-Z *** hidden ***]: unknown flag: -Z\n"},
      {"a bare body before a sentence's full stop", "key b3BlbnNzaC1rZXktdjEAAAA. Try again",
       "key *** hidden ***. Try again"},
      {"a PuTTY file's MAC line before a semicolon",
       "bad key: PuTTY-User-Key-File-3: ssh-ed25519\nPrivate-Lines: 1\nAAAA\nPrivate-MAC: 0a1b2c; not loaded",
       "bad key: *** hidden ***; not loaded"},
      {"a bare body whose fields end on a line, the next line's words after it",
       "std: " + body + "\nOPENSSH PRIVATE KEY url: x", "std: *** hidden ***\nOPENSSH PRIVATE KEY url: x"},
      {"a bare body whose fields end on a line, escaped", "std: " + EscapedLines(body) + "\\nOPENSSH url: x",
       "std: *** hidden ***\\nOPENSSH url: x"},
  };
  for (const Row& row : rows) {
    auto hidden = HidePrivateKeys(row.text);
    ASSERT_TRUE(hidden.has_value()) << row.name;
    EXPECT_EQ(*hidden, row.want) << row.name;
  }
  for (const char* text :
       {"ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIA a@b", "-----BEGIN PUBLIC KEY-----\nMIIB\n", "plain text"}) {
    EXPECT_FALSE(HidePrivateKeys(text).has_value()) << text;
  }
  // A private key's bytes as a key type's field: its base64 differs with
  // the number of bytes before them, and the word is hidden for each.
  for (size_t before = 0; before < 3; ++before) {
    const std::string field = pkg::strutil::Base64(std::string("\0\0\0\x0bssh-ed25519\0\0\x01\0", 19) +
                                                   std::string(before, 'k') + std::string(pkg::ssh::kOpenSSHKeyOpening) +
                                                   "\0\0\0\x04none secret bytes of the key");
    const std::string line = "Command line args\t{\"args\": [\"oru\", \"--data\", \"ssh-ed25519 " + field + "\"]}\n";
    auto hidden = HidePrivateKeys(line);
    ASSERT_TRUE(hidden.has_value()) << before;
    EXPECT_EQ(*hidden, "Command line args\t{\"args\": [\"oru\", \"--data\", \"ssh-ed25519 *** hidden ***\"]}\n") << before;
  }
}

// The pieces of one stream, each written on its own: a key that one piece
// leaves open is hidden in the pieces after it up to its end, and the text
// after that end is shown. A hidden word that a piece ends inside of goes on
// in the next without a marker of its own.
TEST(PrivateKeyTest, KeyCarriedAcrossPieces) {
  const std::string body = OpenSSHBody();
  struct Row {
    std::string name;
    std::vector<std::pair<std::string, std::string>> pieces;  // each written, and what shows of it
  } rows[] = {
      {"a table's rows, one a piece",
       {{"| d1 | -----BEGIN RSA PRIVATE KEY----- |\n", "| d1 | *** hidden ***\n"},
        {"|    | MIIEowIBAAKCAQEA                |\n", "*** hidden ***\n"},
        {"\n", "\n"},
        {"|    | -----END RSA PRIVATE KEY-----   |\n", "*** hidden ***   |\n"},
        {"| d2 | data |\n", "| d2 | data |\n"}}},
      {"a reply in chunks cut inside a line of the key",
       {{"-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXkt", "*** hidden ***"},
        {"djEAAAAABG5vbmU\n-----END OPENSSH PRIVATE KEY-----\ndone\n", "\ndone\n"}}},
      {"a bare body cut inside a line, then at a line end",
       {{"b3BlbnNzaC1rZXktdjEAAAAABG5v", "*** hidden ***"},
        {"", ""},
        {"bmUAAAAEbm9uZQ\n", "\n"},
        {"QyNTUx\n", "*** hidden ***\n"},
        {"If you are going to ask for help\n", "If you are going to ask for help\n"}}},
      {"a bare body whose line the next piece ends",
       {{"Unknown command 'b3BlbnNzaC1rZXktdjEAAAA", "Unknown command '*** hidden ***"},
        {"\nQyNTUx' for 'oru'\n", "' for 'oru'\n"}}},
      {"an armour whose quoted value ends in the next piece",
       {{"invalid \"-----BEGIN EC PRIVATE KEY-----\\nMHcC", "invalid \"*** hidden ***"},
        {"AQEE\\n\" for \"--labels\"\n", "\" for \"--labels\"\n"},
        {"-----END EC PRIVATE KEY-----\n", "-----END EC PRIVATE KEY-----\n"}}},
      {"a key that ends with its piece leaves the next piece's text",
       {{"[-Z -----BEGIN EC PRIVATE KEY-----\nMHcC\n", "[-Z *** hidden ***\n"},
        {"-----END EC PRIVATE KEY-----", "*** hidden ***"},
        {"]: unknown flag: -Z\n", "]: unknown flag: -Z\n"}}},
      {"a key closed inside its piece leaves nothing open",
       {{"'-----BEGIN EC PRIVATE KEY-----\nMHcC\n-----END EC PRIVATE KEY-----'\n", "'*** hidden ***'\n"},
        {"MHcC\n", "MHcC\n"}}},
      {"a bare body whose fields end in the next piece, the words after it shown",
       {{"std: " + body.substr(0, 100), "std: *** hidden ***"},
        {body.substr(100) + "\nOPENSSH PRIVATE KEY url: x", "\nOPENSSH PRIVATE KEY url: x"}}},
  };
  for (const Row& row : rows) {
    PrivateKeyHider hider;
    for (const auto& [piece, shown] : row.pieces) {
      EXPECT_EQ(hider.Hide(piece).value_or(piece), shown) << row.name << ": " << piece;
    }
  }
}

// A key's bytes are what each armoured body spells, read up to the next
// armour line whatever it is: an opening without its end armour holds its
// own lines alone, not the rest of the text.
TEST(PrivateKeyTest, PrivateKeyBytesOfEachBody) {
  const std::string der = "0\x82\x01\x02secret-bytes-of-a-key";
  const std::string base64 = strutil::Base64(der);
  const std::string pem = "-----BEGIN PRIVATE KEY-----\n" + base64.substr(0, 20) + "\n" + base64.substr(20) +
                          "\n-----END PRIVATE KEY-----\n";
  EXPECT_EQ(PrivateKeyBytes(pem), std::vector<std::string>{der});
  // Its line ends escaped, a header before the body, an opening cut short.
  EXPECT_EQ(PrivateKeyBytes("\"-----BEGIN RSA PRIVATE KEY-----\\nProc-Type: 4,ENCRYPTED\\n\\n" + base64.substr(0, 20) +
                            "\\n" + base64.substr(20) + "\\n-----END RSA PRIVATE KEY-----\\n\""),
            std::vector<std::string>{der});
  std::string openings;
  for (int i = 0; i < 20000; ++i) openings += "-----BEGIN PRIVATE KEY-----\nAAAA\n";
  const std::vector<std::string> keys = PrivateKeyBytes(openings);
  ASSERT_EQ(keys.size(), 20000u);
  EXPECT_EQ(keys.front(), std::string(3, '\0'));
  EXPECT_EQ(keys.back(), std::string(3, '\0'));
  EXPECT_EQ(PrivateKeyBytes("-----BEGIN PRIVATE KEY-----\nAAAA\n-----BEGIN PRIVATE KEY-----\n" + base64 +
                            "\n-----END PRIVATE KEY-----\n"),
            (std::vector<std::string>{std::string(3, '\0'), der}));
}

// A public key is no secret: a text of public key lines alone (options,
// comments, a login before each, blank lines between them) is one; a line
// of anything else, a key field that is no key of its type, or a private
// key makes it none.
TEST(PrivateKeyTest, PublicKeyTextIsPublicKeysAlone) {
  const std::string ed25519 = "ssh-ed25519 " + KeyField("ssh-ed25519");
  const std::string rsa = "ssh-rsa " + KeyField("ssh-rsa");
  const struct {
    std::string text;
    bool public_keys;
  } rows[] = {
      {ed25519 + " me@host\n", true},
      {"u:" + ed25519, true},
      {"restrict,command=\"x y\" " + rsa + " c\r\n\n" + ECDSAKeyField().insert(0, "ecdsa-sha2-nistp256 ") + "\n", true},
      {ed25519 + "\nnot a key\n", false},
      {"ssh-ed25519 AAAA notbase64 c", false},
      {ed25519 + "\n-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n", false},
      {"password", false},
      {"\n \n", false},
  };
  for (const auto& row : rows) EXPECT_EQ(IsPublicKeyText(row.text), row.public_keys) << row.text;
}

}  // namespace
}  // namespace pkg::logutil
