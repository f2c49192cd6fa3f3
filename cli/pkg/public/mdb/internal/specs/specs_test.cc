/*
 * Binds lists of field rows to a fresh mysql HostSpec or postgresql UserSpec, parses a text
 * through the bound flag set and reads the message back. The rows come from two shared functions,
 * so the key=value set and the command-line set are tried on the same host rows. The last test
 * differs: there the binding itself has to end the process, before anything is parsed.
 */
#include "cli/pkg/public/mdb/internal/specs/specs.h"

#include <gtest/gtest.h>

#include "pkg/cmdline/flag.h"
#include "zarvok/cloud/mdb/mysql/v1/cluster_service.pb.h"
#include "zarvok/cloud/mdb/postgresql/v1/user.pb.h"

namespace cli::public_::mdb::specs {
namespace {

using resourcecmd::Field;
using resourcecmd::ValueType;
namespace mysql = ::zarvok::cloud::mdb::mysql::v1;
namespace pg = ::zarvok::cloud::mdb::postgresql::v1;

// No row gives a path, so each writes the field named like its flag with underscores: `zone-id`
// fills zone_id.
const std::vector<Field>& HostRows() {
  static const auto* const kRows = new std::vector<Field>{{.flag = "zone-id"},
                                                          {.flag = "assign-public-ip", .type = ValueType::kBool},
                                                          {.flag = "priority", .type = ValueType::kInteger}};
  return *kRows;
}

const std::vector<Field>& UserRows() {
  static const auto* const kRows = new std::vector<Field>{
      {.flag = "permission", .type = ValueType::kItemList, .path = "permissions"},
      {.flag = "conn-limit", .type = ValueType::kInt64Value, .any_base = true},
      {.flag = "lock-timeout", .type = ValueType::kInt64Value, .path = "settings.lock_timeout", .any_base = true},
      {.flag = "synchronous-commit", .type = ValueType::kEnum, .path = "settings.synchronous_commit", .trimmed = true},
      {.flag = "deletion-protection", .type = ValueType::kBoolValue}};
  return *kRows;
}

// A spec's keys take the spec's boolean forms and integers with a base
// prefix; a bare boolean key is true.
TEST(PropertiesTest, SpecKeysSetTheirFields) {
  const struct {
    std::string spec;
    bool public_ip;
    int64_t priority;
  } cases[] = {
      {"zone-id=z1,assign-public-ip=yes,priority=0x10", true, 16},
      {"zone-id=z1,assign-public-ip=no,priority=010", false, 8},
      {"zone-id=z1,assign-public-ip,priority=5", true, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    mysql::HostSpec host;
    keyvalue::FlagSet fs;
    Bind(fs, host, HostRows());
    ASSERT_EQ(fs.Parse(c.spec), nullptr);
    EXPECT_EQ(host.zone_id(), "z1");
    // False is also the field's default, so for `no` the successful parse above is what shows that
    // the form is taken.
    EXPECT_EQ(host.assign_public_ip(), c.public_ip);
    EXPECT_EQ(host.priority(), c.priority);
  }
}

// The command line's flags take its own boolean forms only.
TEST(PropertiesTest, CommandFlagsTakeTheCommandLinesBooleans) {
  mysql::HostSpec host;
  pkg::cmdline::FlagSet fs("hosts update");
  Bind(fs, host, HostRows());
  // `yes` passes in a key=value spec, yet the same row must refuse it here.
  EXPECT_NE(fs.Parse({"--assign-public-ip=yes"}), nullptr);
  ASSERT_EQ(fs.Parse({"--assign-public-ip=true", "--priority=0b11"}), nullptr);
  EXPECT_TRUE(host.assign_public_ip());
  EXPECT_EQ(host.priority(), 3);
}

// Wrapped and nested fields are made only when their key is given.
TEST(PropertiesTest, MessagesAreMadeWhenGiven) {
  pg::UserSpec none;
  keyvalue::FlagSet unused;
  Bind(unused, none, UserRows());
  ASSERT_EQ(unused.Parse("permission=db1"), nullptr);
  EXPECT_FALSE(none.has_settings());
  EXPECT_FALSE(none.has_conn_limit());
  EXPECT_FALSE(none.has_deletion_protection());

  pg::UserSpec user;
  keyvalue::FlagSet fs;
  Bind(fs, user, UserRows());
  // The comma inside the brackets separates list items, not keys, so db1 and db2 become two
  // permissions. 0x20 is read as 32.
  ASSERT_EQ(fs.Parse("permission=[db1,db2],conn-limit=0x20,lock-timeout=100,synchronous-commit=remote-apply,"
                     "deletion-protection=no"),
            nullptr);
  ASSERT_EQ(user.permissions_size(), 2);
  EXPECT_EQ(user.permissions(1).database_name(), "db2");
  EXPECT_EQ(user.conn_limit().value(), 32);
  EXPECT_EQ(user.settings().lock_timeout().value(), 100);
  EXPECT_EQ(user.settings().synchronous_commit(), pg::UserSettings::SYNCHRONOUS_COMMIT_REMOTE_APPLY);
  // An absent wrapper would read as false too; only its presence tells `no` from a key left out.
  ASSERT_TRUE(user.has_deletion_protection());
  EXPECT_FALSE(user.deletion_protection().value());
}

// A row whose type or options this binding does not take is a programming
// error, caught when the rows are bound.
TEST(PropertiesTest, RowsItCannotBindAbort) {
  const std::vector<Field> rows[] = {
      {{.flag = "conn-limit", .type = ValueType::kInt64Value}},
      {{.flag = "zone-id", .type = ValueType::kDuration}},
      {{.flag = "zone-id", .mask = "zone"}},
      {{.flag = "priority", .type = ValueType::kInteger, .any_base = true}},
  };
  for (const auto& row : rows) {
    // The death test runs its block in a child process, so the loop goes on to the next row after
    // an abort.
    EXPECT_DEATH(
        {
          pg::UserSpec user;
          keyvalue::FlagSet fs;
          Bind(fs, user, row);
        },
        "do not take");
  }
}

}  // namespace
}  // namespace cli::public_::mdb::specs
