// CDN answers that the resource store cannot give: the providers activated
// per folder (each ProviderService.Activate call names one; ListActivated
// lists them) and a folder's provider CNAME. Resources, origin groups and
// origins stay in the store.
//
//   tests::testcloud::CdnHandlers::Install(*cloud);
#pragma once

#include <string>

#include "tests/testcloud/test_cloud.h"

namespace tests::testcloud {

class CdnHandlers {
 public:
  // The made-up CNAME of a folder's provider.
  static std::string ProviderCName(const std::string& folder_id) { return folder_id + ".cdn.example.com"; }

  static void Install(TestCloud& cloud);
};

}  // namespace tests::testcloud
