#include "pkg/strutil/quoting_error.h"

#include <gtest/gtest.h>

#include <fstream>

#include "pkg/logutil/hider.h"
#include "pkg/logutil/own_words.h"
#include "tests/support/run_oru.h"

namespace pkg::strutil {
namespace {

std::string Shown(const std::vector<TextPiece>& pieces) {
  std::string out;
  for (const TextPiece& p : pieces) out += p.input ? "<" + p.text + ">" : p.text;
  return out;
}

// Each field takes its argument's pieces; escaped braces are the format's
// own words, and a field named by index takes that argument.
TEST(QuotingErrorTest, FieldsTakeTheirArguments) {
  EXPECT_EQ(Shown(QuotingPieces("a {} b {{x}} {}", Input("i"), 3)), "a <i> b {x} 3");
  EXPECT_EQ(Shown(QuotingPieces("{1} then {0}", 1, QuotedInput("z"))), "<z> then 1");
  EXPECT_EQ(Shown(QuotingPieces("{:} and {}", Input("i"), "w")), "<i> and w");
  EXPECT_EQ(Shown(QuotingPieces("no fields")), "no fields");
  EXPECT_EQ(QuotingErrorf("cannot parse {} as {}", QuotedInput("x"), "int")->Text(), "cannot parse \"x\" as int");
}

// A secret of the run is hidden where the error quotes it, and as a word
// of the error's own text it is that text's: a user name that is a word of
// the sentence, or a long one inside a word of it, stays there.
TEST(QuotingErrorTest, ASecretIsHiddenWhereTheErrorQuotesItNotInItsOwnWords) {
  pkg::logutil::ForgetSecrets();
  pkg::logutil::ForgetOwnWords();
  for (const char* secret : {"user", "name", "supported"}) pkg::logutil::RegisterSecret(secret);
  const struct {
    fendral::errors::Error err;
    std::string shown;
  } cases[] = {
      {QuotingErrorf("the address {} holds a user name, which is not supported", QuotedInput("h:1")),
       "the address \"h:1\" holds a user name, which is not supported"},
      {QuotingErrorf("the user {} is unknown", QuotedInput("user")), "the user \"*** hidden ***\" is unknown"},
      {QuotingErrorf("{} holds a name", Input("name")), "*** hidden *** holds a name"},
  };
  for (const auto& c : cases) {
    const std::string text = c.err->Text();
    EXPECT_EQ(pkg::logutil::HideSecrets(text).value_or(text), c.shown);
  }
  // Text that the tool did not write so is no own word's.
  EXPECT_EQ(pkg::logutil::HideSecrets("a user name").value_or(""), "a *** hidden *** *** hidden ***");
  pkg::logutil::ForgetSecrets();
  pkg::logutil::ForgetOwnWords();
}

// A format whose fields do not match its arguments is refused by the
// compiler, so that no run can meet it; a matching one compiles.
TEST(QuotingErrorTest, AFormatNotMatchingItsArgumentsFailsToCompile) {
  const std::string dir = oru::testing::MakeTempDir();
  auto compiles = [&dir](const std::string& call) {
    const std::string file = dir + "/format.cc";
    std::ofstream(file) << "#include \"cli/pkg/framework/clierrors/clierrors.h\"\n"
                        << "using namespace pkg::strutil;\n"
                        << "void F() { (void)" << call << "; }\n";
    auto r = oru::testing::RunBash(std::string(ORU_CXX_COMPILER) + " -std=c++20 -fsyntax-only -I" + ORU_SOURCE_DIR +
                                   " " + file + " 2>&1");
    return r.exit_code == 0;
  };
  EXPECT_TRUE(compiles(R"(QuotingErrorf("a {1} b {0}", Input("i"), 2))"));
  EXPECT_TRUE(compiles(R"(cli::framework::clierrors::Quotingf("a {}", Input("i")))"));
  struct Case {
    std::string why;
    std::string call;
  } refused[] = {
      {"a field without an argument", R"(QuotingErrorf("a {} b {}", Input("i")))"},
      {"an argument without a field", R"(QuotingErrorf("a {}", Input("i"), 2))"},
      {"an index past the arguments", R"(QuotingErrorf("a {1}", Input("i")))"},
      {"a format spec", R"(QuotingErrorf("a {:>4}", 2))"},
      {"an unmatched brace", R"(QuotingErrorf("a } {}", 2))"},
      {"automatic and indexed fields mixed", R"(QuotingErrorf("a {} b {1}", Input("i"), 2))"},
      {"a field of the user errors' form", R"(cli::framework::clierrors::Quotingf("a {} {}", 2))"},
  };
  for (const Case& c : refused) EXPECT_FALSE(compiles(c.call)) << c.why;
}

}  // namespace
}  // namespace pkg::strutil
