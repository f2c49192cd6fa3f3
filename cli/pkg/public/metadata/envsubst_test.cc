#include "cli/pkg/public/metadata/envsubst.h"

#include <gtest/gtest.h>

#include <map>

namespace cli::metadata {
namespace {

EnvLookup FakeEnv() {
  static const auto* env = new std::map<std::string, std::string>{{"USER", "alice"}, {"EMPTY", ""}, {"X_1", "v"}};
  return [](const std::string& name) -> std::optional<std::string> {
    auto it = env->find(name);
    if (it == env->end()) return std::nullopt;
    return it->second;
  };
}

TEST(SubstituteEnvTest, Forms) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"user: ${USER}", "user: alice"},
      {"user: $USER.", "user: alice."},  // a name ends at the first other character
      {"$X_1x", ""},                     // the whole run is the name, unset
      {"$UNSET|", "|"},
      {"price: $$5", "price: $5"},
      {"a $ b $- c$", "a $ b $- c$"},  // a lone "$" stays
      // "-" and "=": set (even empty) takes the value.
      {"${EMPTY-d}|${UNSET-d}|${USER=d}|${UNSET=d}", "|d|alice|d"},
      // ":-" and ":=": only a non-empty value counts.
      {"${EMPTY:-d}|${UNSET:-d}|${USER:-d}|${EMPTY:=d}", "d|d|alice|d"},
      // "+" and ":+": the text when set, even to the empty text.
      {"${EMPTY+t}|${UNSET+t}|${EMPTY:+t}|${UNSET:+t}", "t||t|"},
      // Defaults hold references of their own.
      {"${UNSET:-$USER and ${EMPTY:-${USER}}}", "alice and alice"},
      {"${UNSET-a$$b}", "a$b"},
      {"multi\nline ${USER}\n", "multi\nline alice\n"},
  };
  for (const Case& c : cases) {
    auto got = SubstituteEnv(c.in, FakeEnv());
    ASSERT_TRUE(got.ok()) << c.in << ": " << fendral::errors::TextOf(got.error());
    EXPECT_EQ(*got, c.want) << c.in;
  }
}

TEST(SubstituteEnvTest, ClosingBraceExpected) {
  for (const char* in : {"${USER", "${USER\n}", "x ${UNSET:-${USER}", "${"}) {
    auto got = SubstituteEnv(in, FakeEnv());
    ASSERT_FALSE(got.ok()) << in;
    EXPECT_EQ(got.error()->Text(), "closing brace expected") << in;
  }
}

}  // namespace
}  // namespace cli::metadata
