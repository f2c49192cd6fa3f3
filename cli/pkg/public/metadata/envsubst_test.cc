#include "cli/pkg/public/metadata/envsubst.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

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

// Each form, and the variables' values it puts in the text (an empty one
// left out; those of an operand only where the operand is put in).
TEST(SubstituteEnvTest, Forms) {
  struct Case {
    const char* in;
    const char* want;
    std::vector<std::string> values = {};
  } cases[] = {
      {"user: ${USER}", "user: alice", {"alice"}},
      {"user: $USER.", "user: alice.", {"alice"}},  // a name ends at the first other character
      {"$X_1x", ""},                                // the whole run is the name, unset
      {"$UNSET|", "|"},
      {"price: $$5", "price: $5"},
      {"a $ b $- c$", "a $ b $- c$"},  // a lone "$" stays
      // "-" and "=": set (even empty) takes the value.
      {"${EMPTY-d}|${UNSET-d}|${USER=d}|${UNSET=d}", "|d|alice|d", {"alice"}},
      // ":-" and ":=": only a non-empty value counts.
      {"${EMPTY:-d}|${UNSET:-d}|${USER:-d}|${EMPTY:=d}", "d|d|alice|d", {"alice"}},
      // "+" and ":+": the text when set, even to the empty text.
      {"${EMPTY+t}|${UNSET+t}|${EMPTY:+t}|${UNSET:+t}", "t||t|"},
      // Defaults hold references of their own.
      {"${UNSET:-$USER and ${EMPTY:-${USER}}}", "alice and alice", {"alice", "alice"}},
      {"${USER:-$X_1}|${USER:+$X_1}", "alice|v", {"alice", "v"}},
      {"${UNSET-a$$b}", "a$b"},
      {"multi\nline ${USER}\n", "multi\nline alice\n", {"alice"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> values;
    auto got = SubstituteEnv(c.in, FakeEnv(), &values);
    ASSERT_TRUE(got.ok()) << c.in << ": " << fendral::errors::TextOf(got.error());
    EXPECT_EQ(*got, c.want) << c.in;
    EXPECT_EQ(values, c.values) << c.in;
  }
}

TEST(SubstituteEnvTest, ClosingBraceExpected) {
  for (const char* in : {"${USER", "${USER\n}", "x ${UNSET:-${USER}", "${"}) {
    auto got = SubstituteEnv(in, FakeEnv());
    ASSERT_FALSE(got.ok()) << in;
    EXPECT_EQ(got.error()->Text(), "closing brace expected") << in;
  }
}

// The text made is checked where values go in: the first value put in that
// is not UTF-8 is refused by its variable's name; a value only tested, or a
// default not taken, is not put in.
TEST(SubstituteEnvTest, AValuePutInThatIsNotUTF8IsRefused) {
  const EnvLookup env = [](const std::string& name) -> std::optional<std::string> {
    if (name == "BAD") return "\xff";
    if (name == "ALSO") return "a\xc3";
    if (name == "OK") return "ok";
    return std::nullopt;
  };
  struct Case {
    const char* in;
    const char* refused;  // the variable named, or null: the text is made
  } cases[] = {
      {"x${BAD}y", "BAD"},
      {"$BAD", "BAD"},
      {"${BAD:-d}", "BAD"},
      {"${UNSET:-a ${BAD}}", "BAD"},  // in a default that is taken
      {"${ALSO}${BAD}", "ALSO"},      // the first
      {"${BAD+t}$ALSO", "ALSO"},
      {"${BAD+t}", nullptr},
      {"${OK-$BAD}", nullptr},
      {"${UNSET:+${BAD}}", nullptr},
      {"${OK:+${UNSET-$BAD}}", "BAD"},  // a default taken in a text taken
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    auto got = SubstituteEnv(c.in, env);
    if (c.refused == nullptr) {
      EXPECT_TRUE(got.ok()) << got.error()->Text();
      continue;
    }
    ASSERT_FALSE(got.ok());
    const auto* refusal = fendral::errors::As<ValueNotUTF8Error>(got.error());
    ASSERT_NE(refusal, nullptr) << got.error()->Text();
    EXPECT_EQ(refusal->variable(), c.refused);
    EXPECT_EQ(got.error()->Text(),
              std::string("the value of the environment variable '") + c.refused + "' is not valid UTF-8");
  }
}

}  // namespace
}  // namespace cli::metadata
