// How --set keys split into a role and a path, and which version texts name
// a spec of the update.
#include <gtest/gtest.h>

#include "cli/pkg/public/mdb/mongodb/cluster_cmd.h"

namespace cli::public_::mdb::mongodb {
namespace {

// Checks the two naming functions against tables of inputs, with no command or service involved.
// The key cases cover mixed case, an unknown prefix, a bare role and a role followed by nothing;
// the version cases cover accepted texts and near misses.
TEST(MongoDBNamesTest, SetKeysSplitIntoRoleAndPath) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"net.max_incoming_connections", "mongod", "net.max_incoming_connections"},
      {"MONGOS.Net.Max_Incoming_Connections", "mongos", "net.max_incoming_connections"},
      {"mongocfg.net.x", "mongocfg", "net.x"},
      {"mongod.", "mongod", ""},
      {"mongoinfra.net.x", "mongod", "mongoinfra.net.x"},
      {"mongos", "mongod", "mongos"},
  };
  for (const auto& [key, role, path] : cases) {
    EXPECT_EQ(GetPrefixFromFlag(key), std::make_pair(role, path)) << key;
  }
}

TEST(MongoDBNamesTest, OnlyThePlainVersionsHaveAMaskPrefix) {
  EXPECT_EQ(GetMongoConfigUpdateMaskPrefix("6.0").value(), "config_spec.mongodb_spec_6_0");
  EXPECT_EQ(GetMongoConfigUpdateMaskPrefix("3.6").value(), "config_spec.mongodb_spec_3_6");
  // The rejected texts are a patch release, an unlisted version, an empty string, a suffix and a
  // trailing space.
  for (const std::string v : {"6.0.1", "7.0", "", "5.0-enterprise", "4.4 "}) {
    auto prefix = GetMongoConfigUpdateMaskPrefix(v);
    // ASSERT ends the test here, so error() is not called on a result that holds a value.
    ASSERT_FALSE(prefix.ok()) << v;
    EXPECT_EQ(fendral::errors::TextOf(prefix.error()), "unknown or undefined Mongo DB version: " + v);
  }
}

}  // namespace
}  // namespace cli::public_::mdb::mongodb
