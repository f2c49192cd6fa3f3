// The organization manager's methods that the test cloud's plain resource
// store cannot serve: organization membership, group members and group
// mappings (keyed by their federation), kept in memory across calls.
//
//   auto org = tests::testcloud::OrganizationHandlers::Install(*cloud);
//   org->AddMember("org1", "user1");
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/organizationmanager/v1/group_mapping.pb.h"
#include "zarvok/cloud/organizationmanager/v1/group_service.pb.h"

namespace tests::testcloud {

class OrganizationHandlers : public std::enable_shared_from_this<OrganizationHandlers> {
 public:
  // Installs the handlers on `cloud`; the handlers hold the returned state.
  static std::shared_ptr<OrganizationHandlers> Install(TestCloud& cloud);

  // Seeds a member of an organization (a user account).
  void AddMember(const std::string& organization_id, const std::string& subject_id);
  std::vector<std::string> Members(const std::string& organization_id) const;
  std::vector<zarvok::cloud::organizationmanager::v1::GroupMember> GroupMembers(const std::string& group_id) const;

 private:
  explicit OrganizationHandlers(TestCloud& cloud) : cloud_(cloud) {}
  void InstallMembership();
  void InstallGroupMembers();
  void InstallGroupMappings();

  struct Mapping {
    zarvok::cloud::organizationmanager::v1::GroupMapping mapping;
    std::vector<zarvok::cloud::organizationmanager::v1::GroupMappingItem> items;
  };

  TestCloud& cloud_;
  mutable std::mutex mu_;
  std::map<std::string, std::vector<std::string>> members_;  // organization -> subjects, in order of joining
  std::map<std::string, std::vector<zarvok::cloud::organizationmanager::v1::GroupMember>> group_members_;
  std::map<std::string, Mapping> mappings_;  // federation -> its mapping
  int next_operation_ = 1;
};

// The same without access to the state.
void InstallOrganizationHandlers(TestCloud& cloud);

}  // namespace tests::testcloud
