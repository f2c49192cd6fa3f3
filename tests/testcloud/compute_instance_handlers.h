// Instance creation in the test cloud: Create records the request (as every
// call is) and stores an Instance made from it, so that the created instance
// reads back like one the cloud runs: resources from the resources spec, the
// boot and secondary disks attached with new disk ids where the spec creates
// them, interfaces in their subnets with addresses. Also seeds the subnets
// that instance create looks for in a folder.
//
//   ComputeInstanceHandlers::Install(*cloud);
//   SeedSubnet(*cloud, {.id = "subnet-1", .folder_id = "folder-1", .zone_id = "zone-a"});
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "tests/testcloud/test_cloud.h"

namespace tests::testcloud {

class ComputeInstanceHandlers {
 public:
  // Installs the Create handler on `cloud`; the handler holds the returned state.
  static std::shared_ptr<ComputeInstanceHandlers> Install(TestCloud& cloud);

 private:
  ComputeInstanceHandlers() = default;

  std::mutex mu_;
  // Counters of the made-up ids: instances, disks, addresses, operations.
  int next_instance_ = 1;
  int next_disk_ = 1;
  int next_address_ = 10;
  int next_operation_ = 1;
};

struct SubnetSeed {
  std::string id;
  std::string folder_id;
  std::string name;
  std::string zone_id;
};

// Stores a subnet in the VPC subnet service.
void SeedSubnet(TestCloud& cloud, const SubnetSeed& seed);

}  // namespace tests::testcloud
