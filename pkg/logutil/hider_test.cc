#include "pkg/logutil/hider.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace pkg::logutil {
namespace {

// Registers the secrets for one test and forgets them after it.
class RunSecrets : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetSecrets();
    for (const char* value : {"ab\"cd", "t1.abc.def", "-", ".", "hidden", "abcd efgh", "efgh ijkl"}) {
      RegisterSecret(value);
    }
    // An address the run reads apart.
    RegisterReadSecret("Pa55:w0rd");
  }
  void TearDown() override { ForgetSecrets(); }
};

// A secret is hidden where it stands whole as a word, as typed or as Quote
// escapes it; a piece of another word is left alone, and so is a secret too
// short to be one, or a word of a value read apart, outside quotes.
TEST_F(RunSecrets, HidesTheSecretsWordsAndNothingElse) {
  const std::pair<std::string, std::string> cases[] = {
      {"error dialing endpoint 'Pa55:w0rd'", "error dialing endpoint '*** hidden ***'"},
      {R"({"profile": "ab\"cd"})", R"({"profile": "*** hidden ***"})"},
      // a peer's text around a token: blanks, a sentence's full stop, a
      // header, an escaped line end of a JSON text
      {"token t1.abc.def refused.", "token *** hidden *** refused."},
      {"authorization: Bearer t1.abc.def\n", "authorization: Bearer *** hidden ***\n"},
      {R"({"message":"line\nt1.abc.def\tx"})", R"({"message":"line\n*** hidden ***\tx"})"},
      {"token=t1.abc.def&next=1 (t1.abc.def)", "token=*** hidden ***&next=1 (*** hidden ***)"},
      {"t1.ab t1.abct1.abc.def t1.abc.def", "t1.ab t1.abct1.abc.def *** hidden ***"},
      // the words of a value read apart where they stand quoted alone
      {"the port \"w0rd\" of \"Pa55\"", "the port \"*** hidden ***\" of \"*** hidden ***\""},
      {"Pa55 w0rd --w0rd \"w0rds\"", "Pa55 w0rd --w0rd \"w0rds\""},
      // pieces of longer words
      {"Pa55:w0rdx xPa55:w0rd t1.abc.def-2 v.t1.abc.def", "Pa55:w0rdx xPa55:w0rd t1.abc.def-2 v.t1.abc.def"},
      // one-character secrets only where quoted whole
      {"unknown flag: --bogus-flag", "unknown flag: --bogus-flag"},
      {R"({"version": "0.122.0", "args": ["-", "a - b"]})",
       R"({"version": "0.122.0", "args": ["*** hidden ***", "a - b"]})"},
      {R"(folder '.' not found: {\"id\":\".\"})", R"(folder '*** hidden ***' not found: {\"id\":\"*** hidden ***\"})"},
      // a secret that the hidden text holds is hidden once
      {"*** hidden *** and hidden", "*** hidden *** and *** hidden ***"},
      // overlapping secrets go under one text
      {"abcd efgh ijkl.", "*** hidden ***."},
      {"", ""},
  };
  for (const auto& [text, want] : cases) {
    EXPECT_EQ(HideSecrets(text).value_or(text), want) << text;
  }
}

// The one hider hides a stream's private keys and the run's secrets
// together; a run without secrets hides only keys.
TEST_F(RunSecrets, TheHiderHidesKeysAndSecrets) {
  Hider hider;
  EXPECT_EQ(hider.Hide("ERROR: t1.abc.def refused -----BEGIN PRIVATE KEY-----\n").value_or(""),
            "ERROR: *** hidden *** refused *** hidden ***\n");
  // The key goes on in the stream's next piece.
  EXPECT_EQ(hider.Hide("MIIE\n-----END PRIVATE KEY----- t1.abc.def\n").value_or(""), "*** hidden *** *** hidden ***\n");
  ForgetSecrets();
  EXPECT_EQ(hider.Hide("t1.abc.def"), std::nullopt);
  RegisterSecret("t1.abc.def");
  RegisterSecret("t1.abc.def");
  EXPECT_EQ(Hider().Hide("t1.abc.def").value_or(""), "*** hidden ***");
}

// A run that sends many masked values keeps each spelling once: the list
// grows by a slot a spelling, not by a copy of itself, and every secret,
// the first and the last, stays hidden.
TEST_F(RunSecrets, ManySecretsAreKeptOnceEach) {
  constexpr int kValues = 20000;
  for (int i = 0; i < kValues; ++i) RegisterSecret("many-secret-" + std::to_string(i));
  EXPECT_EQ(HideSecrets("first many-secret-0, last many-secret-19999, not many-secret-20000").value_or(""),
            "first *** hidden ***, last *** hidden ***, not many-secret-20000");
  // One forgotten, the slots are filled again.
  ForgetSecrets();
  RegisterSecret("later-secret");
  EXPECT_EQ(HideSecrets("many-secret-0 later-secret").value_or(""), "many-secret-0 *** hidden ***");
}

}  // namespace
}  // namespace pkg::logutil
