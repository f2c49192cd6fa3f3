// The test cloud with PostgreSQL clusters in "folder-1" for the benchmarks:
// "cluster-1" (named "bench") whose server log holds RECORDS records (the
// first argument, default 10000), and CLUSTERS - 1 more (the second, default
// 1) named "bench-2" ...; prints the settings a client needs, then serves
// until its standard input closes.
#include <csignal>
#include <cstdlib>
#include <string>

#include "tests/testcloud/log_streams.h"
#include "tests/testcloud/postgresql_engine.h"
#include "tests/testcloud/serve.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/mdb/postgresql/v1/cluster.pb.h"

// Fills the in-memory cloud in two passes, the clusters first and then the log entries of one of
// them, and only then hands over to the serving call, so a client finds the whole data set in
// place. Both sizes come from the command line through atoi, which turns text that is not a number
// into 0 and so leaves that pass empty.
int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int clusters = argc > 2 ? std::atoi(argv[2]) : 1;
  auto cloud = tests::testcloud::TestCloud::Start();
  for (int i = 1; i <= clusters; ++i) {
    auto cluster = std::make_unique<zarvok::cloud::mdb::postgresql::v1::Cluster>();
    cluster->set_id("cluster-" + std::to_string(i));
    cluster->set_folder_id("folder-1");
    cluster->set_name(i == 1 ? "bench" : "bench-" + std::to_string(i));
    // Creation times rise by one second per cluster, so no two are equal: cluster-1 gets
    // 1700000001, cluster-2 gets 1700000002.
    cluster->mutable_created_at()->set_seconds(1700000000 + i);
    auto* set = cluster->mutable_config()->mutable_postgresql_config_15();
    // The user's 200 differs from the default 100, and the effective value repeats the user's, as
    // for a setting that overrides its default.
    set->mutable_user_config()->mutable_max_connections()->set_value(200);
    set->mutable_default_config()->mutable_max_connections()->set_value(100);
    set->mutable_effective_config()->mutable_max_connections()->set_value(200);
    cloud->Put("zarvok.cloud.mdb.postgresql.v1.ClusterService", std::move(cluster));
  }
  std::vector<tests::testcloud::LogEntry> entries;
  entries.reserve(n);
  for (int i = 0; i < n; ++i) {
    // Entries are in time order, one second apart, each a quarter second past the full one.
    // Process ids repeat every 50 entries: entry 49 has 1049, entry 50 has 1000 again.
    entries.push_back({.seconds = 1700000000 + i,
                       .nanos = 250000000,
                       .service_type = "POSTGRESQL",
                       .columns = {{"hostname", "host-1.cluster-1.internal"},
                                   {"application_name", "app"},
                                   {"user_name", "user-1"},
                                   {"database_name", "db-1"},
                                   {"process_id", std::to_string(1000 + i % 50)},
                                   {"sql_state_code", "00000"},
                                   {"error_severity", "LOG"},
                                   {"message", "statement " + std::to_string(i) + ": SELECT 1"}}});
  }
  // The log is tied to the cluster's id, not to its name "bench".
  cloud->Logs().Seed(tests::testcloud::kPostgreSQLStreamLogs, "cluster-1", std::move(entries));
  tests::testcloud::ServeUntilInputCloses(*cloud);
  return 0;
}
