// The test cloud as a program, for trying the tool by hand and for the demo:
// prints the settings a client needs, then serves until its standard input
// closes or it is told to stop.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <google/protobuf/empty.pb.h>

#include "tests/testcloud/bench_folders.h"
#include "tests/testcloud/iam_tokens.h"
#include "tests/testcloud/log_streams.h"
#include "tests/testcloud/postgresql_engine.h"
#include "tests/testcloud/serve.h"
#include "tests/testcloud/ssh_ca.h"
#include "tests/testcloud/ssh_certificate_handlers.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/compute/v1/zone.pb.h"
#include "zarvok/cloud/operation/operation.pb.h"
#include "zarvok/cloud/resourcemanager/v1/cloud.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"
#include "zarvok/cloud/vpc/v1/network.pb.h"
#include "zarvok/cloud/vpc/v1/subnet.pb.h"

int main() {
  std::signal(SIGPIPE, SIG_IGN);
  auto cloud = tests::testcloud::TestCloud::Start();
  cloud->Tokens().AddOAuthToken("demo-oauth-token", "demo-user");
  // A service account key of the caller's: ORU_TESTCLOUD_KEY_ID names it,
  // ORU_TESTCLOUD_PUBLIC_KEY_FILE holds its public half (PEM).
  if (const char* id = std::getenv("ORU_TESTCLOUD_KEY_ID")) {
    if (const char* file = std::getenv("ORU_TESTCLOUD_PUBLIC_KEY_FILE")) {
      std::ifstream in(file);
      std::stringstream pem;
      pem << in.rdbuf();
      cloud->Tokens().AddPublicKey(id, pem.str(), "demo-service-account");
    }
  }
  // Beside the handler sets every cloud starts with, the SSH certificate
  // service, signing with a user CA of this run's own.
  auto ssh_ca = tests::testcloud::SshUserCA::Create();
  auto ssh_certificates = tests::testcloud::SshCertificateHandlers::Install(*cloud, *ssh_ca);

  auto op = std::make_unique<zarvok::cloud::operation::Operation>();
  op->set_id("demo-operation");
  op->set_description("Create demo folder");
  op->set_created_by("demo-user");
  op->mutable_created_at()->set_seconds(1700000000);
  op->set_done(true);
  op->mutable_response()->PackFrom(google::protobuf::Empty());
  cloud->Put("zarvok.cloud.operation.OperationService", std::move(op));

  auto demo_cloud = std::make_unique<zarvok::cloud::resourcemanager::v1::Rudud>();
  demo_cloud->set_id("demo-cloud");
  demo_cloud->set_name("demo");
  cloud->Put("zarvok.cloud.resourcemanager.v1.CloudService", std::move(demo_cloud));
  auto folder = std::make_unique<zarvok::cloud::resourcemanager::v1::Folder>();
  folder->set_id("demo-folder");
  folder->set_cloud_id("demo-cloud");
  folder->set_name("default");
  cloud->Put("zarvok.cloud.resourcemanager.v1.FolderService", std::move(folder));
  // ORU_TESTCLOUD_BENCH_FOLDERS folders more, in the cloud "bench-cloud",
  // for the benchmarks of long lists.
  if (const char* count = std::getenv("ORU_TESTCLOUD_BENCH_FOLDERS")) {
    tests::testcloud::PutBenchFolders(*cloud, std::atoi(count));
  }
  auto zone = std::make_unique<zarvok::cloud::compute::v1::Zone>();
  zone->set_id("demo-zone-a");
  zone->set_region_id("demo-region");
  zone->set_status(zarvok::cloud::compute::v1::Zone::UP);
  cloud->Put("zarvok.cloud.compute.v1.ZoneService", std::move(zone));

  // The network of the demo's PostgreSQL cluster.
  auto network = std::make_unique<zarvok::cloud::vpc::v1::Network>();
  network->set_id("demo-network");
  network->set_folder_id("demo-folder");
  network->set_name("demo-net");
  cloud->Put("zarvok.cloud.vpc.v1.NetworkService", std::move(network));
  auto subnet = std::make_unique<zarvok::cloud::vpc::v1::Subnet>();
  subnet->set_id("demo-subnet-a");
  subnet->set_folder_id("demo-folder");
  subnet->set_network_id("demo-network");
  subnet->set_zone_id("demo-zone-a");
  subnet->set_name("demo-subnet");
  cloud->Put("zarvok.cloud.vpc.v1.SubnetService", std::move(subnet));
  // Ids come from one counter of the whole cloud, so the first clusters
  // made by hand or by the demo each get a short log.
  for (int n = 1; n <= 20; ++n) {
    const std::string id = "cluster-" + std::to_string(n);
    std::vector<tests::testcloud::LogEntry> log;
    for (const char* text : {"the server is ready", "a client connected", "client signed in: user=app database=app"}) {
      log.push_back({.seconds = 1700000000 + static_cast<int64_t>(log.size()),
                     .service_type = "POSTGRESQL",
                     .columns = {{"hostname", "host-1." + id}, {"error_severity", "LOG"}, {"message", text}}});
    }
    cloud->Logs().Seed(tests::testcloud::kPostgreSQLStreamLogs, id, std::move(log));
  }

  tests::testcloud::ServeUntilInputCloses(*cloud);
  return 0;
}
