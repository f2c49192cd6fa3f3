// The answers of the grouping compute services that the plain store cannot
// give: a host group's hosts (ListHosts, UpdateHost of a replacement
// deadline), the disks a snapshot schedule takes (UpdateDisks, ListDisks)
// and the snapshots it made, and the child lists that filter another
// service's store by their reference field: the instances of a placement
// group, GPU cluster or host group and the disks of a disk placement group.
// Lists page by page_size with an offset as the page token.
//
//   auto placement = tests::testcloud::ComputePlacementHandlers::Install(*cloud);
//   placement->AddHost("host-group-1", host);
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/compute/v1/host_group.pb.h"
#include "zarvok/cloud/compute/v1/snapshot.pb.h"

namespace tests::testcloud {

class ComputePlacementHandlers {
 public:
  // Installs the handlers on `cloud`, which must outlive them; the handlers
  // hold the returned state.
  static std::shared_ptr<ComputePlacementHandlers> Install(TestCloud& cloud);

  void AddHost(const std::string& host_group_id, const zarvok::cloud::compute::v1::Host& host);
  // The host as UpdateHost left it; an empty host when there is none.
  zarvok::cloud::compute::v1::Host Host(const std::string& host_group_id, const std::string& host_id) const;
  void AddScheduleSnapshot(const std::string& schedule_id, const zarvok::cloud::compute::v1::Snapshot& snapshot);
  // The disk ids UpdateDisks gave the schedule, sorted.
  std::vector<std::string> ScheduleDisks(const std::string& schedule_id) const;

 private:
  ComputePlacementHandlers() = default;

  mutable std::mutex mu_;
  std::map<std::string, std::vector<zarvok::cloud::compute::v1::Host>> hosts_;
  std::map<std::string, std::set<std::string>> schedule_disks_;
  std::map<std::string, std::vector<zarvok::cloud::compute::v1::Snapshot>> schedule_snapshots_;
  int next_operation_ = 1;
};

}  // namespace tests::testcloud
