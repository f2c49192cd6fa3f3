#include "pkg/cmdline/flag.h"

#include <gtest/gtest.h>

#include "pkg/cmdline/command.h"
#include "pkg/cmdline/flag_values.h"
#include "pkg/logutil/hider.h"

namespace pkg::cmdline {
namespace {

struct Bound {
  FlagSet fs{"test"};
  std::string name;
  bool debug = false;
  int64_t retry = 0;
  int64_t count = 0;
  double ratio = 0;
  std::vector<std::string> list;
  std::vector<std::string> array;
  Bound() {
    fs.String(&name, "name", "n", "", "");
    fs.Bool(&debug, "debug", "d", false, "");
    fs.Int64(&retry, "retry", "", 5, "");
    fs.Int(&count, "count", "c", 1, "");
    fs.Float64(&ratio, "ratio", "", 0, "");
    fs.StringSlice(&list, "list", "", {"x"}, "");
    fs.StringArray(&array, "array", "", {}, "");
  }
};

TEST(FlagSetTest, ParsesFlagFormsAndKeepsPlainWords) {
  struct Case {
    std::vector<std::string> args;
    std::string name;
    bool debug;
    int64_t retry;
    std::vector<std::string> plain;
    int64_t count = 1;
    double ratio = 0;
  };
  const std::vector<Case> cases = {
      {{"a", "--name", "v", "b"}, "v", false, 5, {"a", "b"}},
      {{"--name=v=w", "--debug"}, "v=w", true, 5, {}},
      {{"-nv"}, "v", false, 5, {}},
      {{"-n=v"}, "v", false, 5, {}},
      {{"-n", "v", "--retry", "0x10"}, "v", false, 16, {}},
      {{"--debug=false", "--retry=-1"}, "", false, -1, {}},
      {{"--", "--name", "v"}, "", false, 5, {"--name", "v"}},
      {{"-", "x"}, "", false, 5, {"-", "x"}},
      // an int holds 64 bits: nothing is cut to the low 32
      {{"--count", "4294967297"}, "", false, 5, {}, 4294967297},
      {{"-c", "2147483648"}, "", false, 5, {}, 2147483648},
      {{"--count=-9223372036854775808"}, "", false, 5, {}, INT64_MIN},
      {{"--ratio", "1.5e3"}, "", false, 5, {}, 1, 1500},
      {{"--ratio", "-0x1p-2"}, "", false, 5, {}, 1, -0.25},
  };
  for (const auto& c : cases) {
    Bound b;
    ASSERT_EQ(b.fs.Parse(c.args), nullptr);
    EXPECT_EQ(b.name, c.name);
    EXPECT_EQ(b.debug, c.debug);
    EXPECT_EQ(b.retry, c.retry);
    EXPECT_EQ(b.count, c.count);
    EXPECT_EQ(b.ratio, c.ratio);
    EXPECT_EQ(b.fs.Args(), c.plain);
  }
}

TEST(FlagSetTest, ErrorTexts) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--retry"}, "flag needs an argument: --retry"},
      {{"-n"}, "flag needs an argument: -n"},
      {{"-dn"}, "flag needs an argument: -n"},
      {{"--bogus"}, "unknown flag: --bogus"},
      {{"-z"}, "unknown flag: -z"},
      {{"-dz"}, "unknown flag: -z (in -dz)"},
      // A word starting "-test." is a group of shorthands like any other.
      {{"-test.v"}, "unknown flag: -t (in -test.v)"},
      {{"--retry", "x"},
       "invalid argument \"x\" for \"--retry\" flag: cannot parse \"x\" as an integer: invalid syntax"},
      {{"--retry", "99999999999999999999"},
       "invalid argument \"99999999999999999999\" for \"--retry\" flag: cannot parse "
       "\"99999999999999999999\" as an integer: value out of range"},
      {{"--count", "9223372036854775808"},
       "invalid argument \"9223372036854775808\" for \"-c, --count\" flag: cannot parse "
       "\"9223372036854775808\" as an integer: value out of range"},
      // numbers in the standard syntax only: no digit separators in a float
      {{"--ratio", "1__0"},
       "invalid argument \"1__0\" for \"--ratio\" flag: cannot parse \"1__0\" as a number: invalid syntax"},
      {{"--ratio", "1_0"},
       "invalid argument \"1_0\" for \"--ratio\" flag: cannot parse \"1_0\" as a number: invalid syntax"},
      {{"--ratio", "0x1_0p0"},
       "invalid argument \"0x1_0p0\" for \"--ratio\" flag: cannot parse \"0x1_0p0\" as a number: invalid syntax"},
      // a hexadecimal float needs its binary exponent
      {{"--ratio", "0x10"},
       "invalid argument \"0x10\" for \"--ratio\" flag: cannot parse \"0x10\" as a number: invalid syntax"},
      {{"--debug=maybe"},
       "invalid argument \"maybe\" for \"-d, --debug\" flag: cannot parse \"maybe\" as a boolean: invalid syntax"},
      {{"---x"}, "malformed flag \"---x\""},
  };
  for (const auto& [args, text] : cases) {
    Bound b;
    Error err = b.fs.Parse(args);
    ASSERT_NE(err, nullptr) << text;
    EXPECT_EQ(err->Text(), text);
  }
}

TEST(FlagSetTest, DeprecatedFlagsAndShorthandsLeaveANoticeWhenUsed) {
  Bound b;
  ASSERT_EQ(b.fs.MarkDeprecated("retry", "it has no effect."), nullptr);
  ASSERT_EQ(b.fs.MarkShorthandDeprecated("name", "use --name."), nullptr);
  std::string notices;
  b.fs.deprecation_output = &notices;
  ASSERT_EQ(b.fs.Parse({"--retry", "1", "--name", "a", "-n", "b"}), nullptr);
  EXPECT_EQ(notices,
            "flag --retry is deprecated: it has no effect.\n"
            "shorthand -n of flag --name is deprecated: use --name.\n");
  EXPECT_EQ(b.name, "b");
  EXPECT_NE(b.fs.MarkDeprecated("name", ""), nullptr);
}

TEST(FlagSetTest, UndefinedFlagsAreSkippedWithTheirValues) {
  Bound b;
  b.fs.skip_unknown_flags = true;
  ASSERT_EQ(b.fs.Parse({"--zone", "z1", "get", "--other=1", "-q", "--flag", "-x", "name"}), nullptr);
  EXPECT_EQ(b.fs.Args(), (std::vector<std::string>{"get"}));
  // A word that is no flag at all, such as a value of an undefined flag
  // that begins with dashes, is skipped too: the command's own parse reads it.
  Bound c;
  c.fs.skip_unknown_flags = true;
  ASSERT_EQ(c.fs.Parse({"--data", "-----BEGIN KEY-----", "--=x", "get"}), nullptr);
  EXPECT_EQ(c.fs.Args(), (std::vector<std::string>{"get"}));
  // Such a word written without "=" takes its value along as any other.
  Bound d;
  d.fs.skip_unknown_flags = true;
  ASSERT_EQ(d.fs.Parse({"get", "---password", "pw", "---x=1", "more"}), nullptr);
  EXPECT_EQ(d.fs.Args(), (std::vector<std::string>{"get", "more"}));
}

// A set that skips undefined flags may read a word meant for one of them as
// its own flags: a value it refuses is hidden where the words, as shown,
// hide some of the value's word.
TEST(FlagSetTest, RefusedValuesAreHiddenWhereTheirWordIsShownHidden) {
  const std::string hidden =
      "invalid argument \"*** hidden ***\" for \"-c, --count\" flag: cannot parse "
      "\"*** hidden ***\" as an integer: invalid syntax";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    size_t shown_hidden;  // the word the shown line hides
    std::string text;
  } cases[] = {
      {"the rest of a run, after an unknown flag's value", {"-x", "skipped", "-yc=S1"}, 2, hidden},
      {"another word hidden",
       {"-x", "skipped", "-yc=S1"},
       1,
       "invalid argument \"S1\" for \"-c, --count\" flag: cannot parse \"S1\" as an integer: invalid syntax"},
      {"the next word", {"-c", "S1", "a"}, 1, hidden},
      {"after = of the name, behind a flag the set does not know", {"--x", "--count=S1"}, 1, hidden},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bound b;
    b.fs.skip_unknown_flags = true;
    b.fs.shown_words = [&c](std::vector<std::string> words) {
      words.at(c.shown_hidden) = "-P*** hidden ***";
      return words;
    };
    Error err = b.fs.Parse(c.args);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->Text(), c.text);
  }
}

// Where a word the set reads as its own flag, or as such a flag's value,
// cannot be any other flag's, the words are not read again to quote it.
TEST(FlagSetTest, MayShowOtherwiseOnlyWhereAnotherFlagCanTakeTheWord) {
  struct Case {
    const char* what;
    std::vector<std::string> words;
    size_t at;
    bool may;
  } cases[] = {
      {"a flag of the set first", {"--count=1", "x"}, 0, false},
      {"after a plain word", {"get", "--count=1"}, 1, false},
      {"after a flag of the set", {"--debug", "--count=1"}, 1, false},
      {"as the value of a flag of the set", {"--name", "--count=1"}, 1, false},
      {"its value in the next word", {"get", "--count", "1"}, 2, false},
      {"behind a flag of the set that takes no value", {"--debug", "--count", "1"}, 2, false},
      {"behind a flag the set does not know", {"--password", "--count=1"}, 1, true},
      {"behind a run of shorthands", {"-xP", "--count=1"}, 1, true},
      {"its flag behind one the set does not know", {"--password", "--count", "1"}, 2, true},
      {"its flag the value of one of the set", {"--name", "--count", "1"}, 2, true},
      {"a shorthand", {"-c=1"}, 0, true},
      {"one dash before a name", {"-count=1"}, 0, true},
      {"three dashes", {"---count=1"}, 0, true},
      {"a name the set does not know", {"--counts=1"}, 0, true},
      {"a secret flag of the set", {"--token=t"}, 0, true},
      {"after --", {"--", "--count=1"}, 1, true},
      {"a plain word", {"get", "x"}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bound b;
    std::string token;
    b.fs.String(&token, "token", "", "", "")->secret = true;
    EXPECT_EQ(b.fs.MayShowOtherwise(c.words, c.at), c.may);
  }
}

TEST(FlagSetTest, ListsAccumulateAndReplaceTheDefault) {
  Bound b;
  ASSERT_EQ(b.fs.Parse({"--list", "a,b", "--list", "\"c,d\"", "--array", "a,b", "--array", "c"}), nullptr);
  EXPECT_EQ(b.list, (std::vector<std::string>{"a", "b", "c,d"}));
  EXPECT_EQ(b.array, (std::vector<std::string>{"a,b", "c"}));
  EXPECT_EQ(b.fs.Lookup("list")->value->String(), "[a,b,\"c,d\"]");
  EXPECT_TRUE(b.fs.Changed("list"));
  EXPECT_FALSE(b.fs.Changed("name"));
}

TEST(FlagSetTest, StringToStringPairs) {
  using Map = std::map<std::string, std::string>;
  struct Case {
    std::string name;
    std::vector<std::string> args;
    Map want;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"one \"=\": one pair, its commas in the value", {"--env", "A=x,y"}, {{"A", "x,y"}}, ""},
      {"one \"=\": double quotes around it dropped", {"--env", "\"A=x,y\""}, {{"A", "x,y"}}, ""},
      {"one \"=\": quotes inside stay", {"--env", "A=\"x\"y"}, {{"A", "\"x\"y"}}, ""},
      {"an empty value", {"--env", "A="}, {{"A", ""}}, ""},
      {"more \"=\": one record of pairs", {"--env", "A=1,B=2"}, {{"A", "1"}, {"B", "2"}}, ""},
      {"more \"=\": a quoted field keeps its comma", {"--env", "\"A=x,y\",B=2"}, {{"A", "x,y"}, {"B", "2"}}, ""},
      {"a pair split at its first \"=\"", {"--env", "A=b=c"}, {{"A", "b=c"}}, ""},
      {"later occurrences add and replace keys", {"--env", "A=1", "--env", "B=2,C=3", "--env", "A=4"},
       {{"A", "4"}, {"B", "2"}, {"C", "3"}}, ""},
      {"no \"=\"", {"--env", "A"}, {}, "invalid argument \"A\" for \"--env\" flag: A must be formatted as key=value"},
      {"a field without \"=\"", {"--env", "A=1,B=2,C"}, {},
       "invalid argument \"A=1,B=2,C\" for \"--env\" flag: C must be formatted as key=value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FlagSet fs("test");
    Map env;
    fs.StringToString(&env, "env", "", {{"DEFAULT", "x"}}, "");  // replaced by the first occurrence
    Error err = fs.Parse(c.args);
    if (!c.error.empty()) {
      ASSERT_NE(err, nullptr);
      EXPECT_EQ(err->Text(), c.error);
      continue;
    }
    ASSERT_EQ(err, nullptr) << err->Text();
    EXPECT_EQ(env, c.want);
  }
}

// A value whose parser fails with a fixed text, of a kind that does not say
// where it quotes what it was given.
class RefusedValue : public FlagValue {
 public:
  explicit RefusedValue(std::string cause) : cause_(std::move(cause)) {}
  std::string String() const override { return ""; }
  Error Set(const std::string& text) override { return fendral::errors::Plain(cause_); }
  std::string Type() const override { return "string"; }

 private:
  std::string cause_;
};

// A secret value is hidden where the cause quotes it, a field of it too, and
// nowhere inside the cause's own words; a word that an error quotes whole
// shows the secret flag it names with its value hidden, whatever its dashes.
TEST(FlagSetTest, SecretValuesAreHiddenWhereTheCauseQuotesThem) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--pin", "a"},
       "invalid argument \"*** hidden ***\" for \"--pin\" flag: cannot parse \"*** hidden ***\" as an integer: "
       "invalid syntax"},
      {{"--env", "A=1,B=2,pw"},
       "invalid argument \"*** hidden ***\" for \"--env\" flag: *** hidden *** must be formatted as key=value"},
      // A cause that does not say where it quotes the value is left out
      // where the value stands in it, and kept whole where it does not.
      {{"--token", "e"}, "invalid argument \"*** hidden ***\" for \"--token\" flag"},
      {{"--other", "q"}, "invalid argument \"*** hidden ***\" for \"--other\" flag: no such token"},
      {{"-token=e"}, "unknown flag: -t (in -token=*** hidden ***)"},
      {{"-xKv"}, "unknown flag: -x (in -xK*** hidden ***)"},
      {{"---env=A=1"}, "malformed flag \"---env=*** hidden ***\""},
  };
  for (const auto& [args, text] : cases) {
    FlagSet fs("test");
    int64_t pin = 0;
    std::map<std::string, std::string> env;
    fs.Int64(&pin, "pin", "", 0, "")->secret = true;
    fs.StringToString(&env, "env", "", {}, "")->secret = true;
    fs.Var(std::make_shared<RefusedValue>("e is refused"), "token", "", "")->secret = true;
    fs.Var(std::make_shared<RefusedValue>("no such token"), "other", "", "")->secret = true;
    std::string key;
    fs.String(&key, "key", "K", "", "")->secret = true;
    Error err = fs.Parse(args);
    ASSERT_NE(err, nullptr) << text;
    EXPECT_EQ(err->Text(), text);
  }
}

// Each text a secret flag is given is a secret of the run from the parse on,
// however its type reads it: a string whole, a list's items, a map's values
// but not its keys; a switch or a number is no text, and a flag that is not
// secret gives none. A flag is secret by its mark or by asking it.
TEST(FlagSetTest, TheTextsASecretFlagIsGivenAreSecretsOfTheRun) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string line;
    std::string hidden;
  } cases[] = {
      {"a string", {"--word", "word-secret-1"}, "x word-secret-1 x", "x *** hidden *** x"},
      {"a list's items",
       {"--list", "item-secret-1,item-secret-2"},
       "item-secret-2 item-secret-1",
       "*** hidden *** *** hidden ***"},
      {"an array's item", {"--array", "a,array-secret-1"}, "a,array-secret-1", "*** hidden ***"},
      {"a map's value, not its key",
       {"--map", "map-key-1=map-secret-1"},
       "map-key-1=map-secret-1",
       "map-key-1=*** hidden ***"},
      {"a flag secret by asking", {"--asked", "asked-secret-1"}, "asked-secret-1.", "*** hidden ***."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pkg::logutil::ForgetSecrets();
    FlagSet fs("test");
    std::string word, asked, plain;
    std::vector<std::string> list, array;
    std::map<std::string, std::string> map;
    bool on = false;
    int64_t count = 0;
    fs.String(&word, "word", "", "", "")->secret = true;
    fs.StringSlice(&list, "list", "", {}, "")->secret = true;
    fs.StringArray(&array, "array", "", {}, "")->secret = true;
    fs.StringToString(&map, "map", "", {}, "")->secret = true;
    fs.String(&asked, "asked", "", "", "")->secret_when = [](const Flag&) { return true; };
    fs.Bool(&on, "on", "", false, "")->secret = true;
    fs.Int64(&count, "count", "", 0, "")->secret = true;
    fs.String(&plain, "plain", "", "", "");
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--on", "--count", "1234", "--plain", "plain-text-1"});
    ASSERT_EQ(fs.Parse(args), nullptr);
    EXPECT_EQ(pkg::logutil::HideSecrets(c.line).value_or(c.line), c.hidden);
    EXPECT_EQ(pkg::logutil::HideSecrets("true 1234 plain-text-1"), std::nullopt);
  }
  pkg::logutil::ForgetSecrets();
}

// A value whose own rule refuses it in its own words is refused so, with no
// quote of the value or the flag around it; a flag whose value is text
// refuses one that is not UTF-8 before its value sees it, asking only then.
TEST(FlagSetTest, RefusalsInTheValuesOwnWordsAndTextThatIsNotUTF8) {
  class OwnWords : public FlagValue {
   public:
    std::string String() const override { return ""; }
    Error Set(const std::string& text) override {
      return RefusedInOwnWords(fendral::errors::Plain("value must be \"a\" or \"b\", not \"" + text + "\""));
    }
    std::string Type() const override { return "string"; }
  };
  FlagSet fs("test");
  fs.Var(std::make_shared<OwnWords>(), "choice", "", "");
  std::string text, other;
  int asked = 0;
  fs.String(&text, "text", "", "", "")->text_when = [&asked](const Flag&) { return ++asked > 0; };
  fs.String(&other, "other", "", "", "")->text_when = [&asked](const Flag&) { return ++asked < 0; };
  EXPECT_EQ(fs.Parse({"--choice", "c"})->Text(), "value must be \"a\" or \"b\", not \"c\"");
  EXPECT_EQ(fs.Parse({"--text", "t", "--other", "o"}), nullptr);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(fs.Parse({"--text", std::string("t\xff")})->Text(), "value of --text is not valid UTF-8");
  EXPECT_EQ(text, "t");
  EXPECT_EQ(fs.Parse({"--other", std::string("o\xff")}), nullptr);
  EXPECT_EQ(other, std::string("o\xff"));
  EXPECT_EQ(asked, 2);
}

// A set's checks run in the order they were added, the first failure
// ending them; a copy of the set shares them.
TEST(FlagSetTest, ChecksRunInOrderUntilOneFails) {
  FlagSet fs("test");
  EXPECT_EQ(fs.RunChecks(), nullptr);
  std::vector<int> ran;
  fs.AddCheck([&ran]() -> Error {
    ran.push_back(1);
    return nullptr;
  });
  fs.AddCheck([&ran]() -> Error {
    ran.push_back(2);
    return fendral::errors::Plain("second");
  });
  fs.AddCheck([&ran]() -> Error {
    ran.push_back(3);
    return nullptr;
  });
  const FlagSet copy = fs;
  EXPECT_EQ(copy.RunChecks()->Text(), "second");
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(FlagSetTest, SharedOwnershipKeepsTheBoundVariablesAsLongAsAFlag) {
  struct Settings {
    std::string zone;
  };
  FlagSet shared("shared");
  std::weak_ptr<Settings> watch;
  std::string before;
  {
    FlagSet binding("binding");
    binding.String(&before, "before", "", "", "");
    auto settings = std::make_shared<Settings>();
    watch = settings;
    binding.String(&settings->zone, "zone", "", "zone-a", "");
    ShareOwnership(binding, 1, settings);
    shared.AddFlagSet(binding);
  }
  // The binding set and the caller's reference are gone; the flag held on.
  ASSERT_FALSE(watch.expired());
  ASSERT_FALSE(shared.Parse({"--zone", "zone-b"}));
  EXPECT_EQ(watch.lock()->zone, "zone-b");
  EXPECT_EQ(shared.Lookup("zone")->value->String(), "zone-b");
  shared = FlagSet("empty");
  EXPECT_TRUE(watch.expired());
}

TEST(StripFlagsTest, FindsCommandWordsAroundFlags) {
  Command root;
  root.use = "oru";
  bool debug = false;
  std::string profile;
  root.PersistentFlags().Bool(&debug, "debug", "", false, "");
  root.PersistentFlags().String(&profile, "profile", "", "", "");
  auto* group = root.AddCommand(std::make_unique<Command>());
  group->use = "compute";
  group->aliases = {"c"};
  auto* leaf = group->AddCommand(std::make_unique<Command>());
  leaf->use = "get NAME";

  auto [found, rest] = root.Find({"--profile", "p", "c", "--debug", "get", "x"});
  EXPECT_EQ(found, leaf);
  EXPECT_EQ(rest, (std::vector<std::string>{"--profile", "p", "--debug", "x"}));
  EXPECT_EQ(found->CalledAs(), "get");
  EXPECT_EQ(group->CalledAs(), "c");
  EXPECT_EQ(leaf->CommandPath(), "oru compute get");
  EXPECT_EQ(leaf->UseLine(), "oru compute get NAME");
}

}  // namespace
}  // namespace pkg::cmdline
