#include "pkg/logutil/own_words.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "oru/testing/rules.pb.h"
#include "pkg/logutil/search_reads.h"

namespace pkg::logutil {
namespace {

class OwnWordsTest : public ::testing::Test {
 protected:
  void SetUp() override { ForgetOwnWords(); }
  void TearDown() override { ForgetOwnWords(); }
};

// Whether `piece`, where it first stands in `text`, lies inside an own word.
bool Inside(std::string_view text, std::string_view piece) {
  const size_t at = text.find(piece);
  return InsideOwnWord(text, at, at + piece.size());
}

// A message type's names are own words: its full name, its fields' names as
// the schema and JSON write them, and those of the types its fields hold,
// however deep; a piece of a name is none.
TEST_F(OwnWordsTest, AMessageTypesNamesAndThoseOfTheTypesItHolds) {
  TellOwnMessage(oru::testing::Secrets::descriptor());
  const struct {
    std::string_view text;
    std::string_view piece;
    bool inside;
  } cases[] = {
      {R"({"cookie_header":"c"})", "okie_hea", true},
      {R"({"cookieHeader":"c"})", "okieHead", true},
      {"type.googleapis.com/oru.testing.Secrets", "testing.Secre", true},
      // a field's type (google.rpc.Status) and the fields of that type
      {"google.rpc.Status", "rpc.Stat", true},
      {R"({"details":[]})", "etail", true},
      {"cookie_head", "okie_hea", false},
      {"cookie_header", "cookie_header", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Inside(c.text, c.piece), c.inside) << c.text << " / " << c.piece;
  }
}

// Words told as a source are read only once a piece of text needs them, and
// not again for the same piece until more words are told; forgotten, they
// hold nothing.
TEST_F(OwnWordsTest, ASourceIsReadOnlyWhereAPieceNeedsIt) {
  struct Counted : OwnWords {
    void Each(const std::function<void(std::string_view)>& each) const override {
      ++reads;
      each("retained-copies");
    }
    mutable int reads = 0;
  };
  auto source = std::make_shared<Counted>();
  TellOwnWords(source);
  TellOwnWord("managed-sample");
  TellOwnMessage(oru::testing::Secrets::descriptor());
  EXPECT_EQ(source->reads, 0);
  EXPECT_TRUE(Inside("--retained-copies=2", "ained-co"));
  EXPECT_TRUE(Inside("flag --retained-copies", "ained-co"));
  TellOwnWord("managed-sample");
  TellOwnMessage(oru::testing::Secrets::descriptor());
  EXPECT_FALSE(Inside("ained-co", "ained-co"));
  EXPECT_EQ(source->reads, 1);
  TellOwnWord("other-word");
  EXPECT_TRUE(Inside("--retained-copies", "ained-co"));
  EXPECT_EQ(source->reads, 2);
  ForgetOwnWords();
  EXPECT_FALSE(Inside("--retained-copies", "ained-co"));
  EXPECT_FALSE(Inside("managed-sample", "ged-sam"));
  EXPECT_EQ(source->reads, 2);
}

// Each place a secret is found asks about the few bytes around it, not the
// rest of the text: a text holding the secret at a great many places, beside
// an own word that holds it and stands nowhere, is read about once.
TEST_F(OwnWordsTest, APlaceIsAskedAboutByTheBytesAroundIt) {
  TellOwnWord("pg-secret-and-more");
  std::string text;
  while (text.size() < (4u << 20)) text += "pg-secret ";
  const size_t before = SearchReads();
  size_t inside = 0;
  for (size_t at = text.find("pg-secret"); at != std::string::npos; at = text.find("pg-secret", at + 1)) {
    inside += InsideOwnWord(text, at, at + 9);
  }
  // Each place reads the own word's length around it: about three reads
  // of a text whose places stand ten bytes apart.
  EXPECT_LE(SearchReads() - before, 4 * text.size());
  EXPECT_EQ(inside, 0u);
}

}  // namespace
}  // namespace pkg::logutil
