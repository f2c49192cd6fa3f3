#include "cli/pkg/public/mdb/internal/dynamicconfig/dynamicconfig.h"

#include <google/protobuf/wrappers.pb.h>
#include <gtest/gtest.h>

#include "fendral/errors/error.h"
#include "zarvok/cloud/mdb/postgresql/v1/config/host16.pb.h"
#include "zarvok/cloud/mdb/postgresql/v1/config/postgresql15.pb.h"
#include "zarvok/cloud/zedoradeduve/v1/endpoint/common.pb.h"

namespace cli::public_::mdb::dynamicconfig {
namespace {

using ::zarvok::cloud::mdb::postgresql::v1::config::PostgresqlConfig15;
using ::zarvok::cloud::mdb::postgresql::v1::config::PostgresqlHostConfig16;

// The settings a run of pairs leaves, or the error it ends with.
struct Row {
  Settings set;
  std::string want;   // the message as text, or "ERROR: <message>"
  bool host = false;  // into a PostgresqlHostConfig16 rather than a PostgresqlConfig15
};

template <class M>
std::string Apply(const Settings& s) {
  M config;
  if (auto err = SetFields(config, s)) return "ERROR: " + fendral::errors::TextOf(err);
  return config.ShortDebugString();
}

TEST(DynamicConfigTest, ValuesByKind) {
  const Row rows[] = {
      // enumerations: as typed, upper-cased with "-" as "_", then the key's name in front
      {{{"wal_level", "logical"}}, "wal_level: WAL_LEVEL_LOGICAL"},
      {{{"wal_level", "LOGICAL"}}, "wal_level: WAL_LEVEL_LOGICAL"},
      {{{"wal_level", "WAL_LEVEL_LOGICAL"}}, "wal_level: WAL_LEVEL_LOGICAL"},
      {{{"wal_level", "wal-level-logical"}}, "wal_level: WAL_LEVEL_LOGICAL"},
      {{{"wal_level", "2"}}, "ERROR: unknown value \"2\" for enum field \"wal_level\""},
      {{{"default_transaction_isolation", "read-committed"}},
       "ERROR: unknown value \"read-committed\" for enum field \"default_transaction_isolation\""},
      {{{"default_transaction_isolation", "transaction-isolation-read-committed"}},
       "default_transaction_isolation: TRANSACTION_ISOLATION_READ_COMMITTED"},
      {{{"backslash_quote", "backslash_quote"}}, "backslash_quote: BACKSLASH_QUOTE"},
      {{{"backslash_quote", "on"}}, "backslash_quote: BACKSLASH_QUOTE_ON"},
      // wrappers take their inner kind's grammar
      {{{"log_checkpoints", "True"}}, "log_checkpoints { value: true }"},
      {{{"log_checkpoints", "yes"}}, "ERROR: unable to parse bool value for field \"log_checkpoints\" from \"yes\""},
      {{{"max_connections", "+5"}}, "max_connections { value: 5 }"},
      {{{"max_connections", "0x10"}}, "ERROR: unable to parse int64 value for field \"max_connections\" from \"0x10\""},
      {{{"max_connections", " 5"}}, "ERROR: unable to parse int64 value for field \"max_connections\" from \" 5\""},
      {{{"max_connections", "1_000"}},
       "ERROR: unable to parse int64 value for field \"max_connections\" from \"1_000\""},
      {{{"max_connections", "9223372036854775808"}},
       "ERROR: unable to parse int64 value for field \"max_connections\" from \"9223372036854775808\""},
      {{{"max_connections.value", "7"}}, "max_connections { value: 7 }"},
      {{{"checkpoint_completion_target", "0.9"}}, "checkpoint_completion_target { value: 0.9 }"},
      {{{"checkpoint_completion_target", "9e-1"}}, "checkpoint_completion_target { value: 0.9 }"},
      {{{"checkpoint_completion_target", "Inf"}}, "checkpoint_completion_target { value: inf }"},
      {{{"checkpoint_completion_target", "0x1p-1"}}, "checkpoint_completion_target { value: 0.5 }"},
      {{{"checkpoint_completion_target", "1_0.5"}}, "checkpoint_completion_target { value: 10.5 }"},
      {{{"checkpoint_completion_target", "1e999"}},
       "ERROR: unable to parse float64 value for field \"checkpoint_completion_target\" from \"1e999\""},
      {{{"checkpoint_completion_target", "_1"}},
       "ERROR: unable to parse float64 value for field \"checkpoint_completion_target\" from \"_1\""},
      // lists: split at ",", empty pieces dropped
      {{{"shared_preload_libraries", "auto_explain,pg_hint_plan"}},
       "shared_preload_libraries: SHARED_PRELOAD_LIBRARIES_AUTO_EXPLAIN "
       "shared_preload_libraries: SHARED_PRELOAD_LIBRARIES_PG_HINT_PLAN"},
      {{{"shared_preload_libraries", ","}}, ""},
      {{{"shared_preload_libraries", "auto_explain,nope"}},
       "ERROR: unknown value \"nope\" for enum field \"shared_preload_libraries\""},
      {{{"search_path", ""}}, ""},  // the empty text, which proto3 does not show
      // paths
      {{{"", "1"}}, "ERROR: field path cannot empty"},
      {{{"max_connections.", "1"}}, "ERROR: field path segment cannot empty: \"max_connections.\""},
      {{{".max_connections", "1"}}, "ERROR: field path segment cannot empty: \".max_connections\""},
      {{{"nope.value", "1"}}, "ERROR: unknown config field \"nope\""},
      {{{"max_connections.nope", "1"}}, "ERROR: unknown config field \"max_connections.nope\""},
      {{{"wal_level.x", "1"}},
       "ERROR: only non-repeated message fields can be nested, \"wal_level\" is not a simple field"},
      {{{"shared_preload_libraries.x", "1"}},
       "ERROR: only non-repeated message fields can be nested, \"shared_preload_libraries\" is not a simple "
       "field"},
      // keys apply in byte order: the inner value comes after its wrapper, the first bad key is reported
      {{{"max_connections.value", "7"}, {"max_connections", "5"}}, "max_connections { value: 7 }"},
      {{{"zz_nope", "1"}, {"aa_nope", "1"}}, "ERROR: unknown config field \"aa_nope\""},
      // a host's settings: a value declared out of number order, found by its own prefix only
      {{{"client_min_messages", "log-level-info"}}, "client_min_messages: LOG_LEVEL_INFO", true},
      {{{"client_min_messages", "info"}}, "ERROR: unknown value \"info\" for enum field \"client_min_messages\"", true},
      {{{"cursor_tuple_fraction", "0x1p-2"}}, "cursor_tuple_fraction { value: 0.25 }", true},
      {{{"work_mem", "-1"}, {"log_checkpoints", "t"}}, "work_mem { value: -1 } log_checkpoints { value: true }", true},
      {{{"max_connections", "1"}}, "ERROR: unknown config field \"max_connections\"", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.set.begin()->first + "=" + row.set.begin()->second);
    EXPECT_EQ(row.host ? Apply<PostgresqlHostConfig16>(row.set) : Apply<PostgresqlConfig15>(row.set), row.want);
  }
}

// A key naming no field of a message that holds nothing but secrets was
// meant for one of them: it may be the secret itself, and is hidden.
TEST(DynamicConfigTest, AKeyInsideNothingButSecretsIsHidden) {
  EXPECT_EQ(Apply<::zarvok::cloud::zedoradeduve::v1::endpoint::Secret>({{"SEKRIT", "x"}}),
            "ERROR: unknown config field \"*** hidden ***\"");
  EXPECT_EQ(Apply<::zarvok::cloud::zedoradeduve::v1::endpoint::Secret>({{"raw", "x"}}), "raw: \"x\"");
}

TEST(DynamicConfigTest, JoinAndMask) {
  auto twice = Join({{{"max_connections", "200"}}, {{"max_connections", "300"}}});
  ASSERT_FALSE(twice.ok());
  EXPECT_EQ(fendral::errors::TextOf(twice.error()), "Duplicate config key: \"max_connections\"");
  auto joined = Join({{{"work_mem", "1"}}, {{"max_connections", "2"}, {"Search", "x"}}});
  ASSERT_TRUE(joined.ok());
  EXPECT_EQ(BuildFieldMask("config_spec.postgresql_config_15", *joined).ShortDebugString(),
            "paths: \"config_spec.postgresql_config_15.Search\" paths: "
            "\"config_spec.postgresql_config_15.max_connections\" paths: \"config_spec.postgresql_config_15.work_mem\"");
  EXPECT_EQ(BuildFieldMask("", *joined).ShortDebugString(),
            "paths: \"Search\" paths: \"max_connections\" paths: \"work_mem\"");
  EXPECT_EQ(BuildFieldMask("x", {}).paths_size(), 0);
}

// A value that is not UTF-8 is refused as the line is parsed: it fits no
// field a key may reach but one of bytes.
TEST(DynamicConfigTest, ASettingsFlagIsTextUnlessAKeyMayReachBytes) {
  for (const auto& [type, refused] : {std::pair{google::protobuf::StringValue::descriptor(), true},
                                      std::pair{google::protobuf::BytesValue::descriptor(), false},
                                      std::pair{PostgresqlConfig15::descriptor(), true}}) {
    SCOPED_TRACE(type->full_name());
    pkg::cmdline::FlagSet fs("test");
    std::vector<Settings> set;
    BindSettingsFlag(fs, &set, "set", "",
                     [type = type] { return std::vector<const google::protobuf::Descriptor*>{type}; });
    const fendral::errors::Error err = fs.Parse({"--set", std::string("value=a\xff")});
    EXPECT_EQ(err ? err->Text() : "", refused ? "value of --set is not valid UTF-8" : "");
  }
}

}  // namespace
}  // namespace cli::public_::mdb::dynamicconfig
