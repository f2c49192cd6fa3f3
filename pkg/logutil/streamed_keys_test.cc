/*
 * Feeds texts to a StreamedKeys in chosen pieces, then asks HideSecrets whether a quote of the key
 * is hidden, so registering and hiding are tested together. The first test varies where the reads
 * cut a key; the second varies the kind of key, its ending and its length. The registered secrets
 * outlive a StreamedKeys, so the fixture and both loops clear them.
 */
#include "pkg/logutil/streamed_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pkg/logutil/hider.h"
#include "pkg/strutil/base64.h"
#include "tests/support/test_keys.h"

namespace pkg::logutil {
namespace {

using oru::testing::DrawnBytes;

// The armour of `label` ("RSA ") around the Base64 of `der` in lines of 64,
// each line ended by `line_end`.
std::string Pem(const std::string& label, const std::string& der, const std::string& line_end = "\n") {
  const std::string body = strutil::Base64(der);
  std::string out = "-----BEGIN " + label + "PRIVATE KEY-----" + line_end;
  // substr stops at the body's end, so the last line may be shorter: 1190 bytes give 24 full lines
  // and a rest.
  for (size_t at = 0; at < body.size(); at += 64) out += body.substr(at, 64) + line_end;
  return out + "-----END " + label + "PRIVATE KEY-----" + line_end;
}

// A line from the middle of the key's body.
std::string MiddleLine(const std::string& pem) {
  // Needs real line breaks: with none found, npos + 1 wraps to 0 and the text's first characters
  // come back. The key must also be long enough for a full line to follow its middle.
  const size_t at = pem.find('\n', pem.size() / 2) + 1;
  return pem.substr(at, 64);
}

bool Hidden(const std::string& text) { return HideSecrets(text).has_value(); }

class StreamedKeysTest : public ::testing::Test {
 protected:
  void SetUp() override { ForgetSecrets(); }
  void TearDown() override { ForgetSecrets(); }
};

// A key is registered once the reads have given its end, wherever they cut
// it, and quoted by a line of its body it is hidden before the stream ends.
TEST_F(StreamedKeysTest, AKeyIsRegisteredOnceReadWhereverTheReadsCutIt) {
  const std::string key = Pem("RSA ", DrawnBytes(1190, 3));
  const std::string text = "{\"a\": 1}\nline before\n" + key + "after it\n";
  // A line end is two characters here, a backslash and an n, so MiddleLine would find none; the
  // case quotes the Base64 from character 640, its eleventh line.
  const std::string in_json = "{\"key\": \"" + Pem("", DrawnBytes(1190, 5), "\\n") + "\", \"b\": 2}";
  struct Case {
    std::string name;
    std::string text;
    std::string quoted;
    std::vector<size_t> cuts;  // where the reads end; every byte when empty
  };
  const std::vector<Case> cases = {
      {"in one read", text, MiddleLine(key), {text.size()}},
      {"cut inside the dashes of its BEGIN line", text, MiddleLine(key), {text.find("-----BEGIN") + 3, text.size()}},
      {"cut inside its BEGIN word", text, MiddleLine(key), {text.find("BEGIN") + 2, text.size()}},
      {"cut inside PRIVATE KEY", text, MiddleLine(key), {text.find("PRIV") + 2, text.size()}},
      {"cut inside its END line", text, MiddleLine(key), {text.find("-----END") + 9, text.size()}},
      {"cut at every line", text, MiddleLine(key),
       [&] {
         // Each cut falls just past a line break; as the text ends in one, the last cut is its
         // size.
         std::vector<size_t> at;
         for (size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1)) at.push_back(i + 1);
         return at;
       }()},
      {"read a byte at a time", text, MiddleLine(key), {}},
      {"in a JSON text, its line ends escaped",
       in_json,
       strutil::Base64(DrawnBytes(1190, 5)).substr(640, 64),
       {in_json.find("PRIV") + 2, in_json.size()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Most cases share one key: left registered by an earlier case, it would be hidden whatever
    // these reads did.
    ForgetSecrets();
    StreamedKeys keys(1 << 20);
    if (c.cuts.empty()) {
      // The view points at the loop's own copy of the byte, so Read must keep a copy, not the
      // view.
      for (char b : c.text) keys.Read(std::string_view(&b, 1));
    } else {
      for (size_t from = 0; size_t to : c.cuts) keys.Read(std::string_view(c.text).substr(from, to - from)), from = to;
    }
    // Asked before End, so only what Read registered can hide the line.
    EXPECT_TRUE(Hidden("line [" + c.quoted + "] refused"));
    EXPECT_FALSE(Hidden("line before"));
    keys.End();
  }
}

// What the walk takes for a key's beginning and end, and where it lets go.
TEST_F(StreamedKeysTest, EachKindOfKeyIsFoundAndAKeyTooLongIsDropped) {
  const std::string rsa = Pem("RSA ", DrawnBytes(1190, 7));
  const std::string ec = Pem("EC ", DrawnBytes(121, 8));
  // Without its END line, this key can be closed only by a following BEGIN line or the stream's
  // end.
  const std::string rsa_open = rsa.substr(0, rsa.find("-----END"));
  const std::string certificate = "-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIU\n-----END CERTIFICATE-----\n";
  const std::string putty =
      "PuTTY-User-Key-File-3: ssh-ed25519\nEncryption: none\nComment: me@host\nPublic-Lines: 2\n"
      "AAAAC3NzaC1lZDI1NTE5AAAAIK1x\nPrivate-Lines: 1\nAAAAIGq0hX2WeXtRaYc8MxQpcDeYfL0\n"
      "Private-MAC: 6e0f3d9a2b1c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c5d6";
  const std::string body = "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAAB\nAAAAMwAAAAtzc2gtZWQyNTUxOQAAACDx";
  // Over 10,000 characters of Base64, past the bound of 4096 that the RSA key, under 2,000, stays
  // within.
  const std::string big = Pem("", DrawnBytes(8192, 9));
  struct Case {
    std::string name;
    std::string text;
    size_t cut;  // where the first read ends
    std::vector<std::string> hidden;
    std::vector<std::string> shown = {};
    bool ended = true;  // whether End is called before the check
  };
  // The key that is too long arrives whole by the second read, so the size check in Ended turns it
  // away. In the last case the lower-case x is no label character, which refutes that armour line.
  const std::vector<Case> cases = {
      {"a certificate's armour, then a key", certificate + rsa, certificate.size() - 3, {MiddleLine(rsa)}},
      {"a key whose END line is missing ends where the next begins",
       rsa_open + ec,
       rsa_open.size() + 3,
       {MiddleLine(rsa), ec.substr(ec.find('\n') + 1, 40)},
       {},
       false},
      {"a key the stream ends inside of, at its end", "k: " + rsa_open, 40, {MiddleLine(rsa)}},
      {"a PuTTY key file cut inside its first line", "x\n" + putty + "\nnext", 8, {putty}},
      {"an OpenSSH body without its armour cut inside its opening", "key " + body + " end", 10, {body}},
      {"a key longer than the bound, dropped; the key after it registered",
       big + "between\n" + rsa,
       100,
       {MiddleLine(rsa)},
       {MiddleLine(big)}},
      {"words of an armour that begin no key",
       "-----BEGIN -----BEGIN x PRIVATE KEY----- ---- BEGIN NOTHING ----\n",
       12,
       {},
       {"-----BEGIN -----BEGIN x PRIVATE KEY-----"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetSecrets();
    StreamedKeys keys(4096);
    keys.Read(std::string_view(c.text).substr(0, c.cut));
    keys.Read(std::string_view(c.text).substr(c.cut));
    // Left out where both keys must be registered by Read alone, the first when the next BEGIN
    // line closes it.
    if (c.ended) keys.End();
    for (const std::string& text : c.hidden) EXPECT_TRUE(Hidden(text)) << text;
    for (const std::string& text : c.shown) EXPECT_FALSE(Hidden(text)) << text;
  }
}

}  // namespace
}  // namespace pkg::logutil
