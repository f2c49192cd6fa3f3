#include "pkg/strutil/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pkg::strutil {
namespace {

// What Base64 writes reads back, with one, two and no padding characters.
TEST(Base64Test, DecodesWhatItWrites) {
  for (const std::string& data : std::vector<std::string>{"", "a", "ab", "abc", "abcd", std::string("\0\xff\x10", 3)}) {
    const auto decoded = DecodeBase64(Base64(data));
    ASSERT_TRUE(decoded.ok()) << Base64(data);
    EXPECT_EQ(decoded.value(), data) << Base64(data);
  }
}

TEST(Base64Test, RefusesTextItDoesNotWrite) {
  for (const char* text : {
           "YWJ",       // not whole groups of four
           "YQ==YWJj",  // padding before the last group
           "YQ=j",      // a character after padding
           "Y===",      // padding of three
           "YW-j",      // a character of another alphabet
           "YW j",      // a blank
           "YW\nJj",    // a line end, where none is skipped
       }) {
    EXPECT_FALSE(DecodeBase64(text, "").ok()) << text;
  }
}

// Line ends are skipped wherever they stand, and an error names the byte of
// the text where its fault stands, the skipped characters counted.
TEST(Base64Test, ErrorsCountSkippedCharacters) {
  EXPECT_EQ(DecodeBase64("\r\nYW\nJj\n").value(), "abc");
  struct Row {
    const char* text;
    size_t at;
  } rows[] = {
      {"YW\nJj\nY", 6},  // an incomplete quantum: where it starts
      {"YW\nJ*", 4},     // a character of none
      {"YQ\n=\n=Y", 6},  // a character after the padding
      {"YQ=\nj", 2},     // one padding character where two are due
  };
  for (const Row& row : rows) {
    const auto decoded = DecodeBase64(row.text);
    ASSERT_FALSE(decoded.ok()) << row.text;
    EXPECT_EQ(fendral::errors::TextOf(decoded.error()), "invalid Base64 at byte " + std::to_string(row.at)) << row.text;
  }
}

}  // namespace
}  // namespace pkg::strutil
