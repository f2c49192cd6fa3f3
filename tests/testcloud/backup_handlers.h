// Backup answers that the resource store cannot give: the applications of
// policies to compute instances (each Apply adds one, each Revoke takes it
// away, ListApplications lists them by folder, policy or instance) and the
// providers activated per folder. Policies, backups, archives, protected
// instances and their tasks stay in the store.
//
//   auto backup = tests::testcloud::BackupHandlers::Install(*cloud);
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/backup/v1/policy.pb.h"

namespace tests::testcloud {

class BackupHandlers {
 public:
  // Installs the handlers on `cloud`; they hold the returned state.
  static std::shared_ptr<BackupHandlers> Install(TestCloud& cloud);

  // The applications in the order made; `folder_id` of the policy at Apply.
  std::vector<zarvok::cloud::backup::v1::PolicyApplication> Applications() const;

 private:
  BackupHandlers() = default;

  struct Applied {
    std::string folder_id;
    zarvok::cloud::backup::v1::PolicyApplication application;
  };

  mutable std::mutex mu_;
  std::vector<Applied> applied_;
};

}  // namespace tests::testcloud
