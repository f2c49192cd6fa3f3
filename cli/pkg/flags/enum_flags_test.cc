/*
 * Tests enum flags against a schema looked up at run time and against generated enums. Helper
 * targets bind plain integers to a named schema enumeration, so no generated type is needed for
 * those cases. The tests cover alias building, scalar and list values, defaults, help text and
 * exact error messages. Most register a flag in a fresh flag set and then inspect both the
 * variable and the flag entry.
 */
#include "cli/pkg/flags/enum_flags.h"

#include <gtest/gtest.h>

#include "api/pkg/pfmask/testing/test_schema.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "zarvok/cloud/sample/v1/sample.pb.h"

namespace cli::flags {
namespace {

using api::pfmask::testing::TestSchema;

// The callbacks write through `var`, so the integer must live as long as the flag.
EnumTarget IntTarget(int* var, const char* enum_name) {
  return {TestSchema::Get().Enum(enum_name), [var] { return *var; }, [var](int n) { *var = n; }};
}

// As with IntTarget, the vector is shared with the target, which lets a test look at it directly
// after Set.
EnumListTarget ListTarget(std::vector<int>* var, const char* enum_name) {
  return {TestSchema::Get().Enum(enum_name), [var] { return var->size(); }, [var](size_t i) { return (*var)[i]; },
          [var] { var->clear(); }, [var](int n) { var->push_back(n); }};
}

TEST(EnumInfosTest, AliasesWithoutCommonPrefix) {
  struct Case {
    const char* enum_name;
    std::vector<std::string> aliases;  // in number order
  } cases[] = {
      {"flagstest.DiskType", {"UNSPECIFIED", "SSD"}},
      {"flagstest.State", {"CTIVE", "RCHIVED"}},  // the prefix is not cut at "_"
      {"flagstest.Extra", {"", ""}},            // the prefix is a whole name
      {"flagstest.Algorithm", {"", "", ""}},
  };
  for (const auto& c : cases) {
    EnumInfos infos(TestSchema::Get().Enum(c.enum_name));
    // The constructor leaves all aliases empty; this call is what fills them.
    infos.SetAliasWithoutCommonPrefix();
    std::vector<std::string> got;
    for (const auto& info : infos.infos()) got.push_back(info.alias);
    EXPECT_EQ(got, c.aliases) << c.enum_name;
  }
}

TEST(EnumValueTest, NamesInAnyCase) {
  int alg = 0;
  pkg::cmdline::FlagSet fs("test");
  CommandLineFlags flags(fs);
  EnumVar(flags, IntTarget(&alg, "flagstest.Algorithm"), "algorithm", 2, "Key algorithm.");
  const auto* flag = fs.Lookup("algorithm");
  // The zero value is missing from the help text, though it is accepted below.
  EXPECT_EQ(flag->usage, "Key algorithm. Values: 'rsa-2048', 'rsa-4096'");
  EXPECT_EQ(flag->def_value, "rsa-4096");
  EXPECT_EQ(flag->value->Type(), "string");
  for (const char* text : {"RSA-2048", "rsa_2048", "Rsa-2048"}) {
    // Set back to zero so that each spelling has to store the 1 itself and cannot pass on the
    // previous result.
    alg = 0;
    ASSERT_EQ(fs.Set("algorithm", text), nullptr) << text;
    EXPECT_EQ(alg, 1) << text;
  }
  // Typing the unlisted zero name works, and it then prints as empty text like any zero.
  ASSERT_EQ(fs.Set("algorithm", "algorithm-unspecified"), nullptr);
  EXPECT_EQ(flag->value->String(), "");
  ASSERT_EQ(fs.Set("algorithm", "rsa-4096"), nullptr);
  ASSERT_EQ(fs.Set("algorithm", ""), nullptr);
  EXPECT_EQ(alg, 0);
  // Input is not trimmed, so a leading space makes the name unknown.
  auto err = flag->value->Set(" rsa-2048");
  ASSERT_NE(err, nullptr);
  EXPECT_TRUE(framework::clierrors::IsClientSideError(err));
  EXPECT_EQ(err->Text(),
            "Unexpected enum value, possible values: ['rsa-2048', 'rsa-4096'].\nAny case and underscores are allowed.");
}

TEST(EnumValueTest, TrimmedAcceptsAliases) {
  int type = 0;
  pkg::cmdline::FlagSet fs("test");
  CommandLineFlags flags(fs);
  TrimmedEnumVar(flags, IntTarget(&type, "flagstest.DiskType"), "type", 0, "Disk type.");
  // Help lists only full names; the short form shows up in the error text below.
  EXPECT_EQ(fs.Lookup("type")->usage, "Disk type. Values: 'disk-type-ssd'");
  for (const char* text : {"ssd", "disk-type-ssd"}) {
    type = 0;
    ASSERT_EQ(fs.Set("type", text), nullptr) << text;
    EXPECT_EQ(type, 1);
  }
  // The alias is printed even though the last text set was the full name.
  EXPECT_EQ(fs.Lookup("type")->value->String(), "ssd");
  auto err = fs.Lookup("type")->value->Set("hdd");
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text(),
            "Unexpected enum value, possible values: ['disk-type-ssd'], aliases: ['ssd'].\n"
            "Any case and underscores are allowed.");
}

TEST(EnumValueTest, GeneratedEnumsAndOptions) {
  zarvok::cloud::sample::v1::Colour colour;
  pkg::cmdline::FlagSet fs("test");
  CommandLineFlags flags(fs);
  // `colour` has no initial value; registration writes GREEN into it before anything reads it.
  EnumVar(flags, &colour, "colour", zarvok::cloud::sample::v1::GREEN, "One of red or green.", IgnoreValuesInUsage());
  EXPECT_EQ(colour, zarvok::cloud::sample::v1::GREEN);
  EXPECT_EQ(fs.Lookup("colour")->usage, "One of red or green.");
  ASSERT_EQ(fs.Parse({"--colour=red"}), nullptr);
  EXPECT_EQ(colour, zarvok::cloud::sample::v1::RED);

  pkg::cmdline::FlagSet fs2("test");
  CommandLineFlags flags2(fs2);
  auto options = TestSchema::Get().New("flagstest.Options");
  // Binding to a message field writes the default into the message at once, so the field is set
  // although nothing was parsed.
  EnumVar(flags2, EnumTarget::Field(options.get(), "disk_type"), "disk-type", 1, "Type.");
  EXPECT_EQ(options->ShortDebugString(), "disk_type: DISK_TYPE_SSD");
}

TEST(EnumListValueTest, OccurrencesAppendAfterDroppingTheDefault) {
  // The 3 is there to be replaced: registration swaps it for the default 2, the first occurrence
  // drops the 2 and stores 1 and 2, and the second appends 3.
  std::vector<int> services = {3};
  pkg::cmdline::FlagSet fs("test");
  CommandLineFlags flags(fs);
  std::vector<int> def = {2};
  EnumListVar(flags, ListTarget(&services, "flagstest.Service"), "services", &def, "Services.");
  const auto* flag = fs.Lookup("services");
  EXPECT_EQ(flag->usage, "Services.");
  EXPECT_EQ(flag->value->Type(), "");
  EXPECT_EQ(flag->def_value, "['yarn']");
  ASSERT_EQ(fs.Parse({"--services", "hdfs,YARN", "--services", "zookeeper"}), nullptr);
  EXPECT_EQ(services, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(flag->value->String(), "['hdfs', 'yarn', 'zookeeper']");
}

TEST(EnumListValueTest, Errors) {
  struct Case {
    const char* text;
    const char* want;
    // "hdfs,,yarn" stores 1, then stops at the empty piece, so yarn is never reached. The message
    // quotes the whole text, not the piece that failed.
    std::vector<int> kept;  // items before the failing one stay
  } cases[] = {
      {"hdfs,,yarn", "Unexpected enum value hdfs,,yarn", {1}},
      {"", "Unexpected enum value ", {}},
      {"yarn,type-unspecified", "Unspecified enum value 'yarn,type-unspecified' is not allowed", {2}},
      {"mapreduce", "Unexpected enum value mapreduce", {}},
  };
  for (const auto& c : cases) {
    std::vector<int> services;
    // A new value per case matters, because only the first Set on a value clears its target.
    EnumListValue value(ListTarget(&services, "flagstest.Service"));
    auto err = value.Set(c.text);
    ASSERT_NE(err, nullptr) << c.text;
    EXPECT_TRUE(framework::clierrors::IsClientSideError(err));
    EXPECT_EQ(err->Text(), c.want);
    EXPECT_EQ(services, c.kept) << c.text;
  }
}

TEST(EnumListValueTest, NoDefaultLeavesTheTarget) {
  std::vector<zarvok::cloud::sample::v1::Colour> colours = {zarvok::cloud::sample::v1::RED};
  pkg::cmdline::FlagSet fs("test");
  CommandLineFlags flags(fs);
  // With nullopt nothing is written, so the RED already in the vector becomes the default shown.
  EnumListVar(flags, &colours, "colours", std::nullopt, "");
  EXPECT_EQ(fs.Lookup("colours")->def_value, "['red']");
}

}  // namespace
}  // namespace cli::flags
