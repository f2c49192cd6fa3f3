// One PostgreSQL ClusterService.Get through the SDK, as the first call of a
// fresh process makes it, against the test cloud (or any endpoint):
//   postgresql_get_probe ENDPOINT CA_FILE create    creates a cluster, prints its id
//   postgresql_get_probe ENDPOINT CA_FILE get ID    gets it, prints its name
//   postgresql_get_probe register                   only registers cluster_service.proto and its imports
//   postgresql_get_probe                            only starts
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "pkg/protoregistry/registry.h"
#include "sdk/credentials_kinds.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/mdb/postgresql/v1/cluster_service.oru.pb.h"

namespace pg = zarvok::cloud::mdb::postgresql::v1;

namespace {

int Fail(const std::string& what) {
  std::fprintf(stderr, "postgresql_get_probe: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "register") {
    return pkg::protoregistry::FindFileByName("zarvok/cloud/mdb/postgresql/v1/cluster_service.proto") ? 0 : 1;
  }
  if (argc < 4) return 0;
  std::ifstream ca_file(argv[2]);
  std::stringstream ca;
  ca << ca_file.rdbuf();
  auto ctx = pkg::context::Context::Background();
  auto sdk = sdk::SDK::Build(ctx, {.Credentials = sdk::NewIAMTokenCredentials("bench-token"),
                                   .TLSConfig = sdk::TLSConfig{.RootCAs = ca.str()},
                                   .Endpoint = argv[1]});
  if (!sdk.ok()) return Fail(fendral::errors::TextOf(sdk.error()));
  auto clusters = (*sdk)->ServiceClient<pg::ClusterServiceClient>();
  const std::string_view verb = argv[3];
  if (verb == "create") {
    pg::CreateClusterRequest create;
    create.set_folder_id("bench-folder");
    create.set_name("bench-cluster");
    create.set_environment(pg::Cluster::PRODUCTION);
    create.set_network_id("bench-network");
    create.mutable_config_spec()->set_version("15");
    create.add_host_specs()->set_zone_id("zone-a");
    auto op = clusters.Create(ctx, create);
    if (!op.ok()) return Fail(fendral::errors::TextOf(op.error()));
    pg::CreateClusterMetadata metadata;
    op->metadata().UnpackTo(&metadata);
    std::printf("%s\n", metadata.cluster_id().c_str());
    return 0;
  }
  if (verb == "get" && argc == 5) {
    pg::GetClusterRequest get;
    get.set_cluster_id(argv[4]);
    auto cluster = clusters.Get(ctx, get);
    if (!cluster.ok()) return Fail(fendral::errors::TextOf(cluster.error()));
    std::printf("%s\n", cluster->name().c_str());
    return 0;
  }
  return Fail("unknown arguments");
}
