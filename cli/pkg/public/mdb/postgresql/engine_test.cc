// The PostgreSQL engine row against the schemas: the version table the
// templates derive from them, and ShortenConfig.
#include <gtest/gtest.h>

#include "cli/pkg/public/mdb/internal/engine/settings.h"
#include "cli/pkg/public/mdb/postgresql/engine.h"
#include "zarvok/cloud/mdb/postgresql/v1/cluster.pb.h"
#include "zarvok/cloud/mdb/postgresql/v1/cluster_service.pb.h"

namespace cli::public_::mdb::postgresql {
namespace {

namespace pg = ::zarvok::cloud::mdb::postgresql::v1;

// Checks two promises of the PostgreSQL engine row against the real protobuf schemas. The first
// test derives the version members from the descriptors and then has SettingsIn pick the settings
// message of a given cluster in two different request types. The second test runs ShortenConfig on
// a cluster with settings and on one without, comparing the printed message so that a field left
// over or lost shows up. No server is involved: each message is built in the test.
TEST(PostgreSQLEngineTest, TheVersionTableComesFromTheSchemas) {
  // The vectors are compared element by element, so order counts as well as content: 10_1c stands
  // before 10, while 11 stands before 11_1c.
  const std::vector<std::string> members = {
      "postgresql_config_9_6",   "postgresql_config_10_1c", "postgresql_config_10",    "postgresql_config_11",
      "postgresql_config_11_1c", "postgresql_config_12",    "postgresql_config_12_1c", "postgresql_config_13",
      "postgresql_config_13_1c", "postgresql_config_14",    "postgresql_config_14_1c", "postgresql_config_15",
      "postgresql_config_15_1c", "postgresql_config_16",    "postgresql_config_16_1c"};
  const auto& e = PostgreSQLEngine();
  EXPECT_EQ(engine::internal::Versions(e, pg::Cluster::descriptor(), pg::ConfigSpec::descriptor()), members);
  // The host spec has to offer the same members in the same order, so that a version found on the
  // cluster can be used for host settings too.
  EXPECT_EQ(engine::internal::Versions(e, pg::Cluster::descriptor(), pg::ConfigHostSpec::descriptor()), members);
  // Each member takes the settings message of its version and edition.
  pg::Cluster cluster;
  // Calling the mutable accessor is enough to mark the member as present; it needs no values for
  // the version to be recognised.
  cluster.mutable_config()->mutable_postgresql_config_14_1c();
  pg::ConfigSpec spec;
  auto settings = engine::internal::SettingsIn(e, cluster, spec);
  // ASSERT rather than EXPECT, because the lines below dereference the result.
  ASSERT_TRUE(settings.ok());
  EXPECT_EQ(settings->member, "postgresql_config_14_1c");
  EXPECT_EQ(settings->message->GetDescriptor()->name(), "PostgresqlConfig14_1C");
  // The spec began empty, so this shows that SettingsIn also creates the member in the message it
  // is given.
  EXPECT_TRUE(spec.has_postgresql_config_14_1c());
  pg::ConfigHostSpec host;
  auto host_settings = engine::internal::SettingsIn(e, cluster, host);
  ASSERT_TRUE(host_settings.ok());
  EXPECT_EQ(host_settings->message->GetDescriptor()->name(), "PostgresqlHostConfig14_1C");
}

TEST(PostgreSQLEngineTest, ShortenConfigKeepsTheUserSettings) {
  pg::Cluster cluster;
  cluster.set_id("cluster-1");
  auto* set = cluster.mutable_config()->mutable_postgresql_config_15();
  // The user and effective values are both 200 and the default is 100, so the one remaining 200
  // has to be found under user_config in the expected text.
  set->mutable_user_config()->mutable_max_connections()->set_value(200);
  set->mutable_effective_config()->mutable_max_connections()->set_value(200);
  set->mutable_default_config()->mutable_max_connections()->set_value(100);
  ASSERT_EQ(engine::ShortenConfig(PostgreSQLEngine(), cluster), nullptr);
  EXPECT_EQ(cluster.ShortDebugString(),
            "id: \"cluster-1\" config { postgresql_config_15 { user_config { max_connections { value: 200 } } } }");

  // A cluster with no config has no version member to go by: an error is expected, and the message
  // must come out unchanged.
  pg::Cluster bare;
  bare.set_id("cluster-2");
  auto err = engine::ShortenConfig(PostgreSQLEngine(), bare);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text(), "Unsupported PostgreSQL version");
  EXPECT_EQ(bare.ShortDebugString(), "id: \"cluster-2\"");
}

}  // namespace
}  // namespace cli::public_::mdb::postgresql
