#include "cli/pkg/public/dns/bindfile/text.h"

#include <gtest/gtest.h>

namespace cli::public_::dns::bindfile {
namespace {

TEST(HCLQuoteTest, EveryValueReadsBackAndNothingIsEvaluated) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "\"\""},
      {"192.0.2.1", "\"192.0.2.1\""},
      {"\"v=spf1 -all\"", "\"\\\"v=spf1 -all\\\"\""},
      {"a\\b", "\"a\\\\b\""},
      {"l\nc\rt\t", "\"l\\nc\\rt\\t\""},
      {std::string("\x01\x7f", 2), "\"\\u0001\\u007F\""},
      {"${var.secret}", "\"$${var.secret}\""},
      {"%{if true}x%{endif}", "\"%%{if true}x%%{endif}\""},
      {"$${x}", "\"$$${x}\""},
      {"100% $5 {}", "\"100% $5 {}\""},
      {"пример", "\"пример\""},
      // Bytes that are no UTF-8 become the zone file's \DDD text.
      {"a\xff", "\"a\\\\255\""},
      {"\xed\xa0\x80", "\"\\\\237\\\\160\\\\128\""},  // a surrogate
      {"\xc0\xaf", "\"\\\\192\\\\175\""},             // an overlong '/'
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(HCLQuote(in), want) << in;
}

// Terraform reads a comment's control characters; only bytes that are no
// UTF-8 are changed.
TEST(CommentTextTest, OnlyBadBytesAsDDD) {
  EXPECT_EQ(CommentText(" web server"), " web server");
  EXPECT_EQ(CommentText("a\tb\x01\x1b[31m\r\x7f\xffü\xe2\x80\xae"), "a\tb\x01\x1b[31m\r\x7f\\255ü\xe2\x80\xae");
}

// Labels and their punycode forms.
TEST(PunycodeTest, Vectors) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"bücher", "bcher-kva"},
      {"пример-zone-test", "-zone-test-jsi9a4czbpd"},
      {"aä-bö-c", "a-b-c-gra2k"},  // several non-ASCII runs
      {"zoneé", "zone-epa"},        // one at the end
      {"ü", "tda"},
      {"abc", "abc-"},
  };
  for (const auto& [in, want] : cases) {
    auto got = Punycode(in);
    ASSERT_TRUE(got.ok()) << in;
    EXPECT_EQ(*got, want) << in;
  }
  EXPECT_FALSE(Punycode("a\xff").ok());
}

TEST(ResourceNameTest, RecordAndZoneNames) {
  const std::vector<std::pair<std::string, std::string>> records = {
      {"web.zone.test.", "web-zone-test"},
      {"*.zone.test.", "wildcard-zone-test"},
      {"_dmarc.zone.test.", "_dmarc-zone-test"},
      {"1.zone.test.", "_1-zone-test"},
      {"пример.zone.test.", "xn---zone-test-jsi9a4czbpd"},
      {"a\\.b.zone.test.", "a_-b-zone-test"},
      {".", "_"},
  };
  for (const auto& [in, want] : records) {
    auto got = SanitizeRecordName(in);
    ASSERT_TRUE(got.ok()) << in;
    EXPECT_EQ(*got, want) << in;
  }
  EXPECT_EQ(SanitizeName("zone.test.."), "zone-test");
  // Letters of any script; '_' then a combining mark, not the mark first; no
  // currency sign, no byte that is no UTF-8, no letter newer than
  // Terraform's reader (U+0860).
  const std::vector<std::pair<std::string, bool>> identifiers = {
      {"zone-test", true}, {"_1", true},        {"1a", false},         {"", false},         {"a.b", false},
      {"-x", false},       {"café-test", true}, {"пример-test", true}, {"例え-test", true}, {"é1", true},
      {"_\u0301", true},   {"\u0301a", false},  {"a\u20ac", false},    {"a\xff", false},    {"a\u0860", false},
  };
  for (const auto& [id, valid] : identifiers) EXPECT_EQ(IsIdentifier(id), valid) << id;
}

}  // namespace
}  // namespace cli::public_::dns::bindfile
