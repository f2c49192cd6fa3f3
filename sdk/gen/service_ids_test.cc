// The service-id table holds only rows that name something: every key is a
// proto package (or one service) of the program's schemas, or the package of
// a family whose schemas have not been written yet; and every id the test
// cloud lists by default is one a row gives or one a service of such a family
// is reached under.
#include "sdk/gen/service_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "pkg/protoregistry/registry.h"
#include "tests/testcloud/test_cloud.h"

namespace sdk::gen {
namespace {

// Rows whose schemas are still to come; a family that lands leaves this list.
const std::set<std::string_view> kKeysToCome = {};

// Endpoint ids of services to come whose families share a row's key.
const std::set<std::string_view> kIdsToCome = {};

// Whether `key` is the package of an indexed service, a package above one, or
// an indexed service itself.
bool InThePool(std::string_view key) {
  for (std::string_view service : pkg::protoregistry::AllNames(pkg::protoregistry::Kind::kService)) {
    if (service == key) return true;
    std::string_view package = service.substr(0, service.rfind('.'));
    if (package == key || (package.size() > key.size() && package.starts_with(key) && package[key.size()] == '.')) {
      return true;
    }
  }
  return false;
}

TEST(ServiceIdsTest, EveryRowNamesAFamily) {
  std::vector<std::string> unnamed;
  for (const ServiceIdRow& row : kServiceIds) {
    if (!InThePool(row.key) && !kKeysToCome.contains(row.key)) unnamed.emplace_back(row.key);
  }
  EXPECT_EQ(unnamed, std::vector<std::string>{});
  // A family whose schemas have landed is no longer to come.
  std::vector<std::string> landed;
  for (std::string_view key : kKeysToCome) {
    if (InThePool(key)) landed.emplace_back(key);
  }
  EXPECT_EQ(landed, std::vector<std::string>{});
  // The check itself tells a package from a lookalike.
  EXPECT_TRUE(InThePool("zarvok.cloud.k8s"));
  EXPECT_TRUE(InThePool("zarvok.cloud.kms.v1.SymmetricKeyService"));
  EXPECT_FALSE(InThePool("zarvok.cloud.k8"));
  EXPECT_FALSE(InThePool("zarvok.cloud.k8s.v1.Cluster"));
}

TEST(ServiceIdsTest, TheTestCloudListsOnlyNamedIds) {
  std::vector<std::string> unnamed;
  for (const std::string& id : tests::testcloud::TestCloud::DefaultServiceIds()) {
    bool by_row = std::any_of(std::begin(kServiceIds), std::end(kServiceIds),
                              [&](const ServiceIdRow& row) { return row.service_id == id; });
    if (!by_row && !kIdsToCome.contains(id)) unnamed.push_back(id);
  }
  EXPECT_EQ(unnamed, std::vector<std::string>{});
}

TEST(ServiceIdsTest, TheFamiliesOfThisProgramsSchemas) {
  EXPECT_EQ(ServiceIdFor("zarvok.cloud.k8s.v1", "ClusterService"), "managed-kubernetes");
  EXPECT_EQ(ServiceIdFor("zarvok.cloud.containerregistry.v1", "ScannerService"), "container-registry");
  EXPECT_EQ(ServiceIdFor("zarvok.cloud.kms.v1", "SymmetricKeyService"), "kms");
  // The longest key wins: one service of a package can have an id of its own.
  EXPECT_EQ(ServiceIdFor("zarvok.cloud.safebin.v1", "PayloadService"), "safebin-payload");
  EXPECT_EQ(ServiceIdFor("zarvok.cloud.safebin.v1", "SecretService"), "safebin");
  // The key services share the package's id, the data planes have their own.
  EXPECT_EQ(ServiceIdFor("zarvok.cloud.kms.v1.asymmetricencryption", "AsymmetricEncryptionKeyService"), "kms");
  EXPECT_EQ(ServiceIdFor("zarvok.cloud.kms.v1", "SymmetricCryptoService"), "kms-crypto");
  EXPECT_EQ(ServiceIdFor("zarvok.cloud.kms.v1.asymmetricencryption", "AsymmetricEncryptionCryptoService"),
            "kms-crypto");
  EXPECT_EQ(ServiceIdFor("zarvok.cloud.kms.v1.asymmetricsignature", "AsymmetricSignatureCryptoService"),
            "kms-crypto");
  EXPECT_EQ(ServiceIdFor("zarvok.cloud.certificatemanager.v1", "CertificateService"), "certificate-manager");
  EXPECT_EQ(ServiceIdFor("zarvok.cloud.certificatemanager.v1", "CertificateContentService"),
            "certificate-manager-data");
  EXPECT_EQ(ServiceIdFor("zarvok.cloud.audittrails.v1", "TrailService"), "audittrails");
  EXPECT_EQ(ServiceIdFor("zarvok.cloud.logging.v1", "LogReadingService"), "log-reading");
  EXPECT_EQ(ServiceIdFor("zarvok.cloud.logging.v1", "LogIngestionService"), "log-ingestion");
  EXPECT_EQ(ServiceIdFor("zarvok.cloud.logging.v1", "LogGroupService"), "logging");
  EXPECT_EQ(ServiceIdFor("zarvok.cloud.iot.devices.v1", "RegistryService"), "iot-devices");
  EXPECT_EQ(ServiceIdFor("zarvok.cloud.iot.devices.v1", "DeviceDataService"), "iot-data");
  EXPECT_EQ(ServiceIdFor("zarvok.cloud.iot.broker.v1", "BrokerDataService"), "broker-data");
  // A package below another's has a row of its own.
  EXPECT_EQ(ServiceIdFor("zarvok.cloud.serverless.apigateway.websocket.v1", "ConnectionService"),
            "apigateway-connections");
  EXPECT_EQ(ServiceIdFor("zarvok.cloud.serverless.apigateway.v1", "ApiGatewayService"), "serverless-apigateway");
  EXPECT_EQ(ServiceIdFor("zarvok.cloud.k8sx.v1", "ClusterService"), "");
}

}  // namespace
}  // namespace sdk::gen
