#include "cli/pkg/public/container/rules.h"

#include <gtest/gtest.h>

namespace cli::public_::container {
namespace {

TEST(ExpirePeriod, Grammar) {
  struct Case {
    std::string text;
    bool ok;
    int64_t seconds = 0;
    int32_t nanos = 0;
    std::string error;  // a part of the message
  };
  const std::vector<Case> cases = {
      {"48h", true, 172800},
      {"7d", true, 604800},
      {" 2d ", true, 172800},
      {"-1d", true, -86400},
      {"1.5h", true, 5400},
      {"-1.5s", true, -1, -500000000},
      {"0", true, 0},
      {"7D", false, 0, 0, "is not a unit"},
      {"1d12h", false, 0, 0, "is not a unit"},
      {"12h1d", false, 0, 0, "'expire_period' has invalid format: 12h1d"},
      {"d", false, 0, 0, "'expire_period' has invalid format: d"},
      // one sign only: "+-1d" is no count of days
      {"+-1d", false, 0, 0, "'expire_period' has invalid format: +-1d"},
      {"999999999999999d", false, 0, 0, "invalid format"},
      {"soon", false, 0, 0, "invalid duration"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = ParseExpirePeriod(c.text);
    ASSERT_EQ(got.ok(), c.ok) << (got.ok() ? "" : fendral::errors::TextOf(got.error()));
    if (!c.ok) {
      EXPECT_NE(fendral::errors::TextOf(got.error()).find(c.error), std::string::npos) << fendral::errors::TextOf(got.error());
      continue;
    }
    ASSERT_TRUE(got.value().has_value());
    EXPECT_EQ(got.value()->seconds(), c.seconds);
    EXPECT_EQ(got.value()->nanos(), c.nanos);
  }
  auto empty = ParseExpirePeriod("");
  ASSERT_TRUE(empty.ok());
  EXPECT_FALSE(empty.value().has_value());
}

TEST(RulesFile, Reader) {
  struct Case {
    std::string name;
    std::string text;
    size_t rules;  // on success
    std::string error;
  };
  const std::vector<Case> cases = {
      {"null is no rules", "null", 0, ""},
      {"empty array", "[]", 0, ""},
      {"keys in any case, unknown keys ignored",
       R"([{"DESCRIPTION":"d","Expire_Period":"2d","TAG_REGEXP":".*","Untagged":true,"retained_TOP":5,"x":1}])", 1, ""},
      {"two rules in order", R"([{"description":"a"},{"description":"b","expire_period":null}])", 2, ""},
      {"untagged must be a boolean", R"([{"untagged":"true"}])", 0, "\"untagged\""},
      {"retained_top must be an integer", R"([{"retained_top":5.0}])", 0, "\"retained_top\""},
      {"retained_top beyond 64 bits", R"([{"retained_top":12345678901234567890}])", 0, "\"retained_top\""},
      {"an exponent is no integer", R"([{"retained_top":1e2}])", 0, "\"retained_top\""},
      // A number past a double's range is read as the number it is.
      {"retained_top past a double's range", R"([{"retained_top":1e400}])", 0,
       "rules file: \"retained_top\" of rule 1 must be an integer of 64 bits"},
      {"an unknown key past a double's range is ignored", R"([{"description":"d","zz":-1e400}])", 1, ""},
      {"expire_period must be a string", R"([{"expire_period":48}])", 0, "\"expire_period\""},
      {"a bad period", R"([{"expire_period":"12h1d"}])", 0, "'expire_period' has invalid format: 12h1d"},
      {"an object at the top", R"({"description":"a"})", 0, "not an array"},
      {"an element that is no object", R"([1])", 0, "not an object"},
      {"broken JSON", "[{", 0, "not valid JSON"},
      // The whole file is the text: what follows a NUL is not left unread.
      {"a NUL after the array",
       std::string(R"([{"description":"d","tag_regexp":".*","untagged":true}])") + '\0' + "garbage{", 0,
       "rules file: not valid JSON at byte 56"},
      // The first fault is named, not a later NUL.
      {"a fault before a NUL", std::string(R"([{"description": "d",, "x": 1}])") + '\0', 0,
       "rules file: not valid JSON at byte 22"},
      {"a file saved with a byte order mark", "\xEF\xBB\xBF[]", 0,
       "rules file: the text starts with a UTF-8 byte order mark"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = ParseRules(c.text);
    if (!c.error.empty()) {
      ASSERT_FALSE(got.ok());
      EXPECT_NE(fendral::errors::TextOf(got.error()).find(c.error), std::string::npos) << fendral::errors::TextOf(got.error());
      continue;
    }
    ASSERT_TRUE(got.ok()) << fendral::errors::TextOf(got.error());
    EXPECT_EQ(got.value().size(), c.rules);
  }
  auto rules = ParseRules(
      R"([{"DESCRIPTION":"d","Expire_Period":"2d","TAG_REGEXP":".*","Untagged":true,"retained_TOP":9007199254740993},
          {"description":"b","expire_period":""}])");
  ASSERT_TRUE(rules.ok());
  const auto& first = rules.value()[0];
  EXPECT_EQ(first.description(), "d");
  EXPECT_EQ(first.expire_period().seconds(), 172800);
  EXPECT_EQ(first.tag_regexp(), ".*");
  EXPECT_TRUE(first.untagged());
  EXPECT_EQ(first.retained_top(), 9007199254740993);
  EXPECT_FALSE(rules.value()[1].has_expire_period());
}

}  // namespace
}  // namespace cli::public_::container
