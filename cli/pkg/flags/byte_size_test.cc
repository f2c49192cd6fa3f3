/*
 * Drives byte-size flag values through registration, parsing and printing, and compares both the
 * stored number and the exact text. Some tests go through a flag set, as a command line would;
 * others call Set on a value directly to check the error it returns. A plain integer counts as
 * gigabytes with ByteSizeVar, but as bytes with the strict and wrapped forms.
 */
#include "cli/pkg/flags/byte_size.h"

#include <gtest/gtest.h>
#include <google/protobuf/wrappers.pb.h>

#include "cli/pkg/framework/clierrors/clierrors.h"

namespace cli::flags {
namespace {

// The shift starts from a 64-bit 1, so products such as 10 * kGiB, about 1.07e10, do not overflow
// a 32-bit int.
constexpr int64_t kMiB = int64_t{1} << 20;
constexpr int64_t kGiB = int64_t{1} << 30;

TEST(ByteSizeTest, ByteSizeVarTakesPlainNumbersInGB) {
  struct Case {
    const char* text;
    int64_t want;
  } cases[] = {
      {"10", 10 * kGiB},
      {"10MB", 10 * kMiB},
      {"10 mb", 10 * kMiB},
      {"10megabytes", 10 * kMiB},
      {"10 ", 10},  // not a plain integer: bytes
      {"", 0},
      {"3b", 3},
      {"2byte", 2},
      {"1kilobytes", 1024},
      {"7e", int64_t{7} << 60},
      {"8191pb", int64_t{8191} << 50},
  };
  for (const auto& c : cases) {
    int64_t size = -1;
    pkg::cmdline::FlagSet fs("test");
    CommandLineFlags flags(fs);
    ByteSizeVar(flags, &size, "size", 0, "");
    ASSERT_EQ(fs.Set("size", c.text), nullptr) << c.text;
    EXPECT_EQ(size, c.want) << c.text;
  }
}

// The range cases sit at both limits: "16e" and 2^54 KiB are 2^64 bytes, too many for 64 bits,
// while "8EB" is 2^63, one more than an int64_t holds.
TEST(ByteSizeTest, Errors) {
  struct Case {
    const char* text;
    const char* cause;
  } cases[] = {
      {"10Mb", "unit with capital unit prefix and lower case unit (b) - bits, not bytes "},
      {"1.5GB", "invalid syntax"},
      {"-1", "invalid syntax"},
      {"abc", "invalid syntax"},
      {"10bytes", "invalid syntax"},
      {"10 exa", "invalid syntax"},
      {"16e", "value out of range"},
      {"18014398509481984k", "value out of range"},  // 2^54 KiB
      {"8EB", "value out of range"},                 // 2^63 bytes: beyond the signed count
      {"99999999999999999999", "value out of range"},
  };
  for (const auto& c : cases) {
    int64_t size = 77;
    ByteSizeValue value(&size, "");
    auto err = value.Set(c.text);
    ASSERT_NE(err, nullptr) << c.text;
    EXPECT_EQ(err->Text(), std::string("cannot parse \"") + c.text + "\" as a byte size: " + c.cause);
    EXPECT_EQ(size, 77) << "a failed Set keeps the value";
  }
}

TEST(ByteSizeTest, PrintedForm) {
  struct Case {
    uint64_t bytes;
    const char* want;
  } cases[] = {
      {0, "0B"},          {1000, "1000B"},          {1536 * 1024, "1536KB"}, {10ull << 30, "10GB"},
      {4096, "4KB"},      {1ull << 60, "1EB"},       {3ull << 50, "3PB"},     {5ull << 40, "5TB"},
  };
  // The largest unit that divides the count evenly is printed, so nothing is rounded: 1536 * 1024
  // is 1.5 MB and stays "1536KB", and 1000 has no whole KB.
  for (const auto& c : cases) EXPECT_EQ(FormatByteSize(c.bytes), c.want) << c.bytes;
}

TEST(ByteSizeTest, StrictTakesPlainNumbersInBytesAndShowsTheDefault) {
  int64_t size = 0;
  pkg::cmdline::FlagSet fs("test");
  CommandLineFlags flags(fs);
  StrictByteSizeVar(flags, &size, "size", 1536 * 1024, "Size.");
  EXPECT_EQ(size, 1536 * 1024);
  EXPECT_EQ(fs.Lookup("size")->def_value, "1536KB");
  EXPECT_EQ(fs.Lookup("size")->value->Type(), "byteSize");
  // ByteSizeVar would read the same text as 4096 GiB.
  ASSERT_EQ(fs.Parse({"--size=4096"}), nullptr);
  EXPECT_EQ(size, 4096);
  EXPECT_EQ(fs.Lookup("size")->value->String(), "4KB");
}

TEST(ByteSizeTest, WrappedValue) {
  std::optional<google::protobuf::Int64Value> v;
  auto value = NewByteSizeWrappedValue(MessageSlot::Of(&v), nullptr);
  EXPECT_EQ(value->String(), "");
  ASSERT_EQ(value->Set("10"), nullptr);  // plain numbers are bytes
  EXPECT_EQ(v->value(), 10);
  ASSERT_EQ(value->Set("2GB"), nullptr);
  EXPECT_EQ(value->String(), "2GB");
  auto err = value->Set("abc");
  ASSERT_NE(err, nullptr);
  EXPECT_TRUE(framework::clierrors::IsClientSideError(err));
  EXPECT_EQ(err->Text(),
            "invalid byte size: \"abc\"\nExpect byte size as number with a unit suffix, example: 640KB\n"
            "Error: cannot parse \"abc\" as a byte size: invalid syntax");
  EXPECT_EQ(v->value(), 2 * kGiB);
  // Empty text removes the wrapper itself; it does not store a wrapper holding 0.
  ASSERT_EQ(value->Set(""), nullptr);
  EXPECT_FALSE(v.has_value());
}

}  // namespace
}  // namespace cli::flags
