// Instance groups in the test cloud beyond the plain resource methods:
// CreateFromYaml and UpdateFromYaml keep the YAML they were sent (the cloud
// never reads it), the managed instances of each group are served by
// ListInstances page by page and changed by StopInstances and
// DeleteInstances, and ListLogRecords gives a group's seeded records.
// Groups that these methods answer with are the ones seeded here or
// created from YAML; the plain methods (Get, List, Update, ...) see them too.
//
//   auto groups = tests::testcloud::InstanceGroupHandlers::Install(*cloud);
//   groups->SeedGroup(group);
//   groups->SeedInstances("group-1", tests::testcloud::ManagedInstances(1001));
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/compute/v1/instancegroup/instance_group.pb.h"

namespace tests::testcloud {

// `n` managed instances RUNNING_ACTUAL since `changed_at` (seconds since
// the epoch): k = 1..n has the id "mi-k", the instance id "instance-k" and
// the name "vm-k".
std::vector<zarvok::cloud::compute::v1::instancegroup::ManagedInstance> ManagedInstances(int n,
                                                                                         int64_t changed_at = 0);

class InstanceGroupHandlers {
 public:
  static std::shared_ptr<InstanceGroupHandlers> Install(TestCloud& cloud);

  // Stores the group in the cloud and keeps it here.
  void SeedGroup(const zarvok::cloud::compute::v1::instancegroup::InstanceGroup& group);
  void SeedInstances(const std::string& group_id,
                     std::vector<zarvok::cloud::compute::v1::instancegroup::ManagedInstance> instances);
  void SeedLogRecords(const std::string& group_id,
                      std::vector<zarvok::cloud::compute::v1::instancegroup::LogRecord> records);

  std::vector<zarvok::cloud::compute::v1::instancegroup::ManagedInstance> Instances(const std::string& group_id) const;
  // The YAML last sent for the group ("" when none was).
  std::string Yaml(const std::string& group_id) const;

 private:
  explicit InstanceGroupHandlers(TestCloud& cloud) : cloud_(cloud) {}

  TestCloud& cloud_;
  mutable std::mutex mu_;
  std::map<std::string, zarvok::cloud::compute::v1::instancegroup::InstanceGroup> groups_;
  std::map<std::string, std::vector<zarvok::cloud::compute::v1::instancegroup::ManagedInstance>> instances_;
  std::map<std::string, std::vector<zarvok::cloud::compute::v1::instancegroup::LogRecord>> records_;
  std::map<std::string, std::string> yaml_;
  int next_ = 1;
};

}  // namespace tests::testcloud
