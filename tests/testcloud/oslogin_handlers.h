// The OS Login settings of organizations in the test cloud: GetSettings
// answers with the stored settings (all off for an unknown organization) and
// UpdateSettings applies the request's mask, paths as the service names them.
//
//   auto oslogin = tests::testcloud::OsLoginHandlers::Install(*cloud);
//   oslogin->Settings("org1").ssh_certificate_settings().enabled();
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/organizationmanager/v1/os_login_service.pb.h"

namespace tests::testcloud {

class OsLoginHandlers : public std::enable_shared_from_this<OsLoginHandlers> {
 public:
  // Installs the handlers on `cloud`; the handlers hold the returned state.
  static std::shared_ptr<OsLoginHandlers> Install(TestCloud& cloud);

  zarvok::cloud::organizationmanager::v1::OsLoginSettings Settings(const std::string& organization_id) const;
  void SetSettings(const std::string& organization_id,
                   const zarvok::cloud::organizationmanager::v1::OsLoginSettings& settings);

 private:
  OsLoginHandlers() = default;

  mutable std::mutex mu_;
  std::map<std::string, zarvok::cloud::organizationmanager::v1::OsLoginSettings> settings_;
  int next_operation_ = 1;
};

}  // namespace tests::testcloud
