// GPU clusters end to end: the interconnect type create requires, and the
// instances made in a cluster.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "tests/support/request_rows.h"
#include "tests/testcloud/compute_placement_handlers.h"
#include "zarvok/cloud/compute/v1/gpu_cluster.pb.h"
#include "zarvok/cloud/compute/v1/instance.pb.h"

namespace oru::testing {
namespace {

namespace cv = zarvok::cloud::compute::v1;
using tests::testcloud::TestCloud;

TEST(ComputeGpuClusterTest, CreateInterconnect) {
  auto cloud = TestCloud::Start();
  const std::string infiniband = R"({"folder_id":"folder-1","name":"c","interconnect_type":"INFINIBAND"})";
  const std::string required = "interconnect type must be specified.";
  RunRequestRows(*cloud, {"compute", "gpu-cluster", "create", "c"}, {"--folder-id", "folder-1"},
                 "GpuClusterService/Create",
                 {
                     {{"--interconnect-type", "infiniband"}, infiniband},
                     {{"--interconnect-type", "INFINIBAND"}, infiniband},
                     {{"--interconnect-type", "infiniband", "--zone", "zone-a"},
                      R"({"folder_id":"folder-1","name":"c","zone_id":"zone-a","interconnect_type":"INFINIBAND"})"},
                     {{}, "", required},
                     {{"--interconnect-type", "gpu-interconnect-type-unspecified"}, "", required},
                     {{"--interconnect-type", ""}, "", required},
                     {{"--interconnect-type", "ethernet"}, "", "['infiniband']"},
                 });
}

TEST(ComputeGpuClusterTest, TableAndInstances) {
  auto cloud = TestCloud::Start();
  tests::testcloud::ComputePlacementHandlers::Install(*cloud);
  auto c = std::make_unique<cv::GpuCluster>();
  c->set_id("gc-1");
  c->set_folder_id("folder-1");
  c->set_name("train");
  c->set_zone_id("zone-a");
  c->set_status(cv::GpuCluster::READY);
  c->set_interconnect_type(cv::INFINIBAND);
  cloud->Put("zarvok.cloud.compute.v1.GpuClusterService", std::move(c));
  for (auto [id, cluster] : {std::pair{"vm-1", "gc-1"}, std::pair{"vm-2", "gc-2"}}) {
    auto vm = std::make_unique<cv::Instance>();
    vm->set_id(id);
    vm->mutable_gpu_settings()->set_gpu_cluster_id(cluster);
    cloud->Put("zarvok.cloud.compute.v1.InstanceService", std::move(vm));
  }
  RunCases(*cloud,
           {
               {.name = "the table",
                .args = {"compute", "gpu-clusters", "list", "--folder-id", "folder-1"},
                .out = "+------+-------+-------------------+--------+--------+-------------+\n"
                       "|  ID  | NAME  | INTERCONNECT TYPE |  ZONE  | STATUS | DESCRIPTION |\n"
                       "+------+-------+-------------------+--------+--------+-------------+\n"
                       "| gc-1 | train | INFINIBAND        | zone-a | READY  |             |\n"
                       "+------+-------+-------------------+--------+--------+-------------+\n\n",
                .check_calls = false},
               {.name = "list-instances prints the instance table",
                .args = {"compute", "gpu-cluster", "list-instances", "--id", "gc-1"},
                .out_contains = "| vm-1 |",
                .check_calls = false},
               {.name = "list-instances: the cluster's instances only",
                .args = {"compute", "gpu-cluster", "list-instances", "--id", "gc-1", "--format", "json"},
                .out_contains = "\"id\": \"vm-1\"",
                .calls = {{"GpuClusterService/ListInstances", R"({"gpu_cluster_id":"gc-1","page_size":"1000"})"}}},
           });
}

}  // namespace
}  // namespace oru::testing
