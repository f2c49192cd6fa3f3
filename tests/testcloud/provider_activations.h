// The providers that a service activates per folder, as the test cloud
// keeps them for the CDN and backup services alike.
//
//   KeepProviderActivations(*cloud, "zarvok.cloud.cdn.v1.ProviderService", "provider_type", "providers");
#pragma once

#include <string>

#include "tests/testcloud/test_cloud.h"

namespace tests::testcloud {

// Keeps what the Activate calls of `service` ("package.Service") name in
// their field `name_field`, per folder, in the order first activated, and
// answers the service's ListActivated with them in its reply field
// `names_field` (the folder named in the reply too, where it has the field).
// Activate itself is answered by the cloud, with an operation by its option.
void KeepProviderActivations(TestCloud& cloud, const std::string& service, const std::string& name_field,
                             const std::string& names_field);

}  // namespace tests::testcloud
