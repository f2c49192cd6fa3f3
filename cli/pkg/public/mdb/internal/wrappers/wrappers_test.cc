/*
 * Tries two helpers of the update commands on real messages and flag sets: the wrapper that stores
 * an integer flag in an optional field, and the function that turns the flags given into an update
 * mask.
 */
#include "cli/pkg/public/mdb/internal/wrappers/wrappers.h"

#include <gtest/gtest.h>

#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/public/mdb/internal/mask/mask.h"
#include "fendral/errors/error.h"
#include "zarvok/cloud/mdb/postgresql/v1/config/postgresql15.pb.h"

namespace cli::public_::mdb {
namespace {

using ::zarvok::cloud::mdb::postgresql::v1::config::PostgresqlConfig15;

TEST(Int64WrapperTest, TextsAndTheFieldThatHoldsThem) {
  // A leading 0 means octal, so `010` is 8 and `08` fails, 8 being no octal digit. The last number
  // is 2^63, one more than int64 holds.
  const struct {
    std::string text;
    std::string want;  // the stored number, or the error
  } rows[] = {
      {"42", "42"},   {"-3", "-3"},   {"0x10", "16"}, {"010", "8"}, {"0o17", "15"}, {"0b101", "5"},
      {"1_000", "1000"},
      {"08", "cannot parse \"08\" as an integer: invalid syntax"},
      {"abc", "cannot parse \"abc\" as an integer: invalid syntax"},
      {"1.5", "cannot parse \"1.5\" as an integer: invalid syntax"},
      {"", "cannot parse \"\" as an integer: invalid syntax"},
      {"9223372036854775808", "cannot parse \"9223372036854775808\" as an integer: value out of range"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    PostgresqlConfig15 config;
    wrappers::Int64Wrapper value(&config, "max_connections");
    EXPECT_EQ(value.String(), "") << "unset before any use";
    if (auto err = value.Set(row.text)) {
      EXPECT_EQ(fendral::errors::TextOf(err), row.want);
      // A failed first use must not even create the wrapper message, or the field would count as
      // given.
      EXPECT_FALSE(config.has_max_connections());
    } else {
      EXPECT_EQ(value.String(), row.want);
      EXPECT_EQ(std::to_string(config.max_connections().value()), row.want);
    }
  }
  PostgresqlConfig15 config;
  wrappers::Int64Wrapper value(&config, "max_connections");
  ASSERT_EQ(value.Set("7"), nullptr);
  ASSERT_NE(value.Set("x"), nullptr);
  EXPECT_EQ(config.max_connections().value(), 7) << "a failed use keeps what was there";
  ASSERT_EQ(value.Set("0x10"), nullptr);
  EXPECT_EQ(value.String(), "16");
  EXPECT_EQ(value.Type(), "int64");
}

TEST(HostUpdateMaskTest, PathsOfTheFlagsGiven) {
  // The last entry names a flag the set below never declares; it must add no path and cause no
  // failure.
  const std::map<std::string, std::string> table = {
      {"replication-source", "replication_source"}, {"assign-public-ip", "assign_public_ip"},
      {"priority", "priority"}, {"not-a-flag-here", "nowhere"}};
  const struct {
    std::vector<std::string> args;
    std::string want;
  } rows[] = {
      {{}, ""},
      {{"--priority", "5"}, "paths: \"priority\""},
      // a flag given with its default value counts
      {{"--assign-public-ip=false", "--priority", "1", "--replication-source", ""},
       "paths: \"assign_public_ip\" paths: \"priority\" paths: \"replication_source\""},
  };
  for (const auto& row : rows) {
    // A new set for each row keeps flags given in one row from counting in the next. The expected
    // paths do not follow the order of declaration, where replication-source is first.
    pkg::cmdline::FlagSet fs("hosts update");
    std::string source;
    bool public_ip = false;
    int64_t priority = 0;
    fs.String(&source, "replication-source", "", "", "");
    fs.Bool(&public_ip, "assign-public-ip", "", false, "");
    fs.Int64(&priority, "priority", "", 0, "");
    ASSERT_EQ(fs.Parse(row.args), nullptr);
    EXPECT_EQ(mask::UpdateMaskFromFlags(flags::MaskFlagSet(fs), table).ShortDebugString(), row.want);
  }
}

}  // namespace
}  // namespace cli::public_::mdb
