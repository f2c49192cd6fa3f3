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

}  // namespace
}  // namespace pkg::strutil
