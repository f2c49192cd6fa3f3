// The test cloud with Redis clusters in "folder-1" for the benchmarks:
// "cluster-1" (named "bench") whose log holds RECORDS records (the first
// argument, default 10000), and CLUSTERS - 1 more (the second, default 100)
// named "bench-2" ...; as many folders in "bench-cloud" to list beside
// them; prints the settings a client needs, then serves until
// its standard input closes.
#include <csignal>
#include <cstdlib>
#include <string>

#include "tests/testcloud/bench_folders.h"
#include "tests/testcloud/log_streams.h"
#include "tests/testcloud/redis_engine.h"
#include "tests/testcloud/serve.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/mdb/redis/v1/cluster.pb.h"

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int clusters = argc > 2 ? std::atoi(argv[2]) : 100;
  auto cloud = tests::testcloud::TestCloud::Start();
  for (int i = 1; i <= clusters; ++i) {
    auto cluster = std::make_unique<zarvok::cloud::mdb::redis::v1::Cluster>();
    cluster->set_id("cluster-" + std::to_string(i));
    cluster->set_folder_id("folder-1");
    cluster->set_name(i == 1 ? "bench" : "bench-" + std::to_string(i));
    cluster->mutable_created_at()->set_seconds(1700000000 + i);
    cluster->set_status(zarvok::cloud::mdb::redis::v1::Cluster::RUNNING);
    cluster->set_health(zarvok::cloud::mdb::redis::v1::Cluster::ALIVE);
    cloud->Put("zarvok.cloud.mdb.redis.v1.ClusterService", std::move(cluster));
  }
  tests::testcloud::PutBenchFolders(*cloud, clusters);
  std::vector<tests::testcloud::LogEntry> entries;
  entries.reserve(n);
  for (int i = 0; i < n; ++i) {
    entries.push_back({.seconds = 1700000000 + i,
                       .nanos = 250000000,
                       .columns = {{"hostname", "host-1.cluster-1.internal"},
                                   {"pid", std::to_string(1000 + i % 50)},
                                   {"role", "M"},
                                   {"message", "event " + std::to_string(i) + ": snapshot written"}}});
  }
  cloud->Logs().Seed(tests::testcloud::kRedisStreamLogs, "cluster-1", std::move(entries));
  tests::testcloud::ServeUntilInputCloses(*cloud);
  return 0;
}
