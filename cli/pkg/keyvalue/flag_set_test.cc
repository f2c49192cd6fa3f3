/*
 * Checks the property set from declaration through parsing to queries. Most cases bind a fresh
 * struct of targets to a fresh set, parse one spec, then look at the printed value, the error
 * text, the targets or the changed marks. Error texts are compared whole, so rewording a message
 * in the parser means changing the rows here. Later cases cover what a failed parse leaves behind,
 * the shared binders, the usage text and the abort on a duplicate name.
 */
#include "cli/pkg/keyvalue/flag_set.h"

#include <gtest/gtest.h>

#include "cli/pkg/flags/byte_size.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/framework/clierrors/clierrors.h"

namespace cli::keyvalue {
namespace {

// One spec's targets, with every property kind declared.
struct Disk {
  bool boot = false;
  std::string data;
  std::chrono::nanoseconds ttl{0};
  float ratio32 = 0;
  double ratio = 0;
  int32_t i32 = 0;
  int64_t size = 0;
  std::string name;
  std::vector<std::string> ids;
  uint32_t u32 = 0;
  uint64_t u64 = 0;

  // The set keeps pointers to these members, so the struct must stay in place for as long as the
  // set parses. Defaults reach the members here, before any parse: ttl already holds 90 seconds
  // when this returns.
  void Bind(FlagSet& fs) {
    fs.BoolVar(&boot, "boot", false, "Boot disk.");
    fs.BytesBase64Var(&data, "data", "", "Data.");
    fs.DurationVar(&ttl, "ttl", std::chrono::seconds(90), "TTL.");
    fs.Float32Var(&ratio32, "ratio32", 0, "");
    fs.Float64Var(&ratio, "ratio", 0, "");
    fs.Int32Var(&i32, "i32", 0, "");
    fs.Int64Var(&size, "size", 0, "");
    fs.StringVar(&name, "name", "", "");
    // The non-empty default shows that the first value given replaces the list and later ones
    // append: "ids=[a, b],ids=c" ends as [a,b,c], without "default".
    fs.StringArrayVar(&ids, "ids", {"default"}, "");
    fs.Uint32Var(&u32, "u32", 0, "");
    fs.Uint64Var(&u64, "u64", 0, "");
  }
};

// The printed value of `key` after parsing `spec`, or the parse error.
std::string ParseAndShow(const std::string& spec, const std::string& key) {
  // Declared before the set so that it is destroyed after it; the set points into it.
  Disk d;
  FlagSet fs;
  d.Bind(fs);
  // A null error means success, so this branch runs only when the parse failed.
  if (auto err = fs.Parse(spec)) return "error: " + err->Text();
  // Printing goes through the property's own value object, so rows see the normalized form:
  // "size=0x10" shows as 16.
  return fs.Lookup(key)->value->String();
}

// Repeats differ by kind: a second "name" overwrites the first, while "ids" accumulates. A float
// too large for its type becomes +Inf (1e39 in ratio32), unlike the integers, which are refused. A
// spec that leaves the key out shows the default.
TEST(KeyValueFlagSetTest, PropertyKinds) {
  struct Case {
    const char* spec;
    const char* key;
    const char* want;
  } cases[] = {
      {"boot", "boot", "true"},
      {"boot=yes", "boot", "true"},
      {"boot=no", "boot", "false"},
      {"boot=T", "boot", "true"},
      {"boot=YES", "boot", "error: invalid argument \"YES\" for \"boot\" property: value should be 'true' or 'false', but not 'YES'"},
      {"data=aGVsbG8=", "data", "aGVsbG8="},
      {"data=aGVsbG8", "data", "error: invalid argument \"aGVsbG8\" for \"data\" property: invalid Base64 at byte 4"},
      {"", "ttl", "1m30s"},
      {"ttl=1h30m", "ttl", "1h30m0s"},
      {"ttl=5", "ttl",
       "error: invalid argument \"5\" for \"ttl\" property: invalid duration \"5\": a number without a unit "
       "(ns, us, ms, s, m or h)"},
      {"ratio=2.5", "ratio", "2.5000"},
      {"ratio32=1e39", "ratio32", "+Inf"},
      {"ratio=0x1p-2", "ratio", "0.2500"},
      {"size=0x10", "size", "16"},
      {"size=0o17", "size", "15"},
      {"size=1_000", "size", "1000"},
      {"size=abc", "size", "error: invalid argument \"abc\" for \"size\" property: cannot parse \"abc\" as an integer: invalid syntax"},
      {"name=x,name=y", "name", "y"},
      {"name = a b ", "name", "a b"},
      {"ids=[a, b],ids=c", "ids", "[a,b,c]"},
      {"ids=[]", "ids", "[]"},
      {"", "ids", "[default]"},
      {"u32=4294967295", "u32", "4294967295"},
      {"u64=9223372036854775807", "u64", "9223372036854775807"},
      {"size", "size", "error: invalid syntax for \"size\" property"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseAndShow(c.spec, c.key), c.want) << c.spec;
}

// Numbers that do not fit their property are refused instead of wrapping.
TEST(KeyValueFlagSetTest, NumbersThatDoNotFitAreRefused) {
  // The accepted range of u64 ends at 2^63 - 1, so 9223372036854775808 is refused although the C++
  // type could hold it.
  struct Case {
    const char* spec;
    const char* want;
  } cases[] = {
      {"i32=4294967297", "invalid argument \"4294967297\" for \"i32\" property: cannot parse \"4294967297\" as an integer: value out of range"},
      {"i32=-2147483649", "invalid argument \"-2147483649\" for \"i32\" property: cannot parse \"-2147483649\" as an integer: value out of range"},
      {"u32=-1", "invalid argument \"-1\" for \"u32\" property: cannot parse \"-1\" as an unsigned integer: value out of range"},
      {"u32=4294967296", "invalid argument \"4294967296\" for \"u32\" property: cannot parse \"4294967296\" as an unsigned integer: value out of range"},
      {"u64=-1", "invalid argument \"-1\" for \"u64\" property: cannot parse \"-1\" as an unsigned integer: value out of range"},
      {"u64=9223372036854775808", "invalid argument \"9223372036854775808\" for \"u64\" property: cannot parse \"9223372036854775808\" as an unsigned integer: value out of range"},
      {"u64=18446744073709551615", "invalid argument \"18446744073709551615\" for \"u64\" property: cannot parse \"18446744073709551615\" as an unsigned integer: value out of range"},
      {"u64=18446744073709551616", "invalid argument \"18446744073709551616\" for \"u64\" property: cannot parse \"18446744073709551616\" as an unsigned integer: value out of range"},
  };
  // The key passed here does not matter while the rows fail, since the error is returned before
  // the lookup.
  for (const auto& c : cases) EXPECT_EQ(ParseAndShow(c.spec, "i32"), std::string("error: ") + c.want) << c.spec;
  // The lowest int32 value is still accepted; one less is refused in the table above.
  EXPECT_EQ(ParseAndShow("i32=-2147483648", "i32"), "-2147483648");
  EXPECT_EQ(ParseAndShow("u32=+0x10", "u32"), "16");
}

TEST(KeyValueFlagSetTest, ParseErrorsAndChanged) {
  // "name" is required in every row, so rows without it that still report an unknown property show
  // which check wins. One trailing comma is dropped before splitting: "name=x,," still leaves an
  // empty key, which is reported as ''.
  struct Case {
    const char* spec;
    const char* want;
  } cases[] = {
      {"Size=1", "unknown property 'Size'"},
      {"na_me=x", "unknown property 'na_me'"},
      {"a=1,,", "unknown property 'a'"},
      {"name=x,,", "unknown property ''"},
      {",name=x", "unknown property ''"},
      {"name=x,,size=1", "unknown property ''"},
      {"size=1", "required property 'name' is not set"},
      {"size=1,bogus", "unknown property 'bogus'"},  // keys come before the required check
      {"name=[a", "there is open bracket '[' without matching close"},
  };
  for (const auto& c : cases) {
    Disk d;
    FlagSet fs;
    d.Bind(fs);
    ASSERT_EQ(fs.MarkRequired("name"), nullptr);
    auto err = fs.Parse(c.spec);
    // Must stop the test here, because the next line dereferences the error.
    ASSERT_NE(err, nullptr) << c.spec;
    EXPECT_EQ(err->Text(), c.want) << c.spec;
  }
  Disk d;
  FlagSet fs;
  d.Bind(fs);
  ASSERT_EQ(fs.Parse("name=x,size=5,boot"), nullptr);
  EXPECT_TRUE(fs.Changed("name"));
  EXPECT_FALSE(fs.Changed("ttl"));
  EXPECT_FALSE(fs.Changed("unknown"));
  // Only "name" and "size" count: "ttl" kept its default, and the undeclared "x" adds nothing
  // instead of failing.
  EXPECT_EQ(fs.CountFlagsChanged({"name", "size", "ttl", "x"}), 2);
  EXPECT_EQ(fs.MaxOneFlagChanged({"ttl", "name"}), nullptr);
  auto err = fs.MaxOneFlagChanged({"name", "size", "ttl"});
  ASSERT_NE(err, nullptr);
  EXPECT_TRUE(framework::clierrors::IsClientSideError(err));
  EXPECT_EQ(err->Text(), "maximum one of \"name\", \"size\" or \"ttl\" should be set");
  // Fails with none set; the next line passes because "size" alone is set.
  EXPECT_EQ(fs.ExactlyOneFlagChanged({"ttl", "data"})->Text(), "exactly one of \"ttl\" or \"data\" should be set");
  EXPECT_EQ(fs.ExactlyOneFlagChanged({"ttl", "size"}), nullptr);
  // The shared group rules read the set too.
  EXPECT_EQ(flags::AllFlagsChanged(fs, {"name", "ttl"})->Text(),
            "all of '--name' and '--ttl' should be set, but only 'name' is set");
  EXPECT_EQ(fs.MarkHidden("nope")->Text(), "flag \"nope\" does not exist");
  EXPECT_EQ(fs.MarkRequired("nope")->Text(), "flag \"nope\" does not exist");
}

// A quote that would run one property into the next is refused before
// anything is set.
TEST(KeyValueFlagSetTest, TrailingQuoteIsRefusedNotMerged) {
  Disk d;
  FlagSet fs;
  d.Bind(fs);
  auto err = fs.Parse("name=x\",size=3");
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text(), "unexpected double quote at pos 6: a double quote right before a comma");
  EXPECT_EQ(d.name, "");
  EXPECT_FALSE(fs.Changed("name"));
  EXPECT_FALSE(fs.Changed("size"));
}

TEST(KeyValueFlagSetTest, ValuesSetBeforeAFailureStay) {
  Disk d;
  FlagSet fs;
  d.Bind(fs);
  // Properties are applied in spec order, so size is stored before ttl is refused.
  ASSERT_NE(fs.Parse("size=3,ttl=bad"), nullptr);
  EXPECT_EQ(d.size, 3);
  EXPECT_TRUE(fs.Changed("size"));
  EXPECT_FALSE(fs.Changed("ttl"));
}

TEST(KeyValueFlagSetTest, SharedBindersAndUsage) {
  FlagSet fs;
  int64_t size = 0;
  std::string subnet;
  flags::StrictByteSizeVar(fs, &size, "size", 4096, "Disk size.");
  // Declares through the base interface to show that it lands in the same set.
  flags::SetStringVar& strings = fs;
  strings.StringVar(&subnet, "subnet-id", "", "Subnet id.");
  bool hidden = false;
  // The name is only a label here: the property is marked hidden, not secret.
  fs.BoolVar(&hidden, "secret", false, "Hidden.");
  ASSERT_EQ(fs.MarkHidden("secret"), nullptr);
  ASSERT_EQ(fs.MarkRequired("subnet-id"), nullptr);
  fs.Lookup("size")->deprecated = "use disk-size";
  EXPECT_EQ(fs.Usage(), "size\tDisk size. (DEPRECATED: use disk-size)\nsubnet-id\tSubnet id. (required)\n");
  ASSERT_EQ(fs.Parse("size=10 mb,subnet-id=s1"), nullptr);
  // The space inside "10 mb" is kept by the trimming, and the unit counts as 2^20, giving
  // 10485760.
  EXPECT_EQ(size, 10 << 20);
  std::vector<std::string> names;
  fs.VisitAll([&](const Flag& f) { names.push_back(f.name); });
  // Declaration order, not name order, which would put "secret" first.
  EXPECT_EQ(names, (std::vector<std::string>{"size", "subnet-id", "secret"}));
  EXPECT_EQ(FlagSet().Usage(), "");
}

TEST(KeyValueFlagSetDeathTest, RedefinitionAborts) {
  // A lambda keeps the comma in the declaration of a and b out of the macro's arguments.
  auto redefine = [] {
    FlagSet fs;
    std::string a, b;
    fs.StringVar(&a, "a", "", "");
    fs.StringVar(&b, "a", "", "");
  };
  EXPECT_DEATH(redefine(), "flag 'a' in redefined");
}

}  // namespace
}  // namespace cli::keyvalue
