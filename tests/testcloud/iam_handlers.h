// The IAM methods of the test cloud that hand out secrets: authorized keys
// (a real RSA pair whose public half the token service then accepts), API
// keys and AWS-compatible access keys. Each new key is also kept in the
// plain resource store, so Get, List and Delete of it work as usual.
//
//   auto cloud = tests::testcloud::TestCloud::Start();
//   tests::testcloud::InstallIamHandlers(*cloud);
#pragma once

#include "tests/testcloud/test_cloud.h"

namespace tests::testcloud {

void InstallIamHandlers(TestCloud& cloud);

}  // namespace tests::testcloud
