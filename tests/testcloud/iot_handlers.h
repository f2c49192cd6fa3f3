// The IoT services beyond plain CRUD, as the test cloud keeps them: the
// certificates of registries, devices and brokers, keyed by the lower-case
// hex SHA-1 of the certificate's DER (what `openssl x509 -fingerprint -sha1`
// prints, without colons); their passwords, known by id and creation time
// (the secret is kept for tests, never answered); the data stream exports of
// registries; GetByName of registries in a folder and of devices in a
// registry; the topic aliases of a registry's devices; and a publish, taken
// and forgotten. The certificates and password of a Create are kept as
// AddCertificate and AddPassword would.
// Registries, devices and brokers themselves are the store's.
//
//   auto iot = tests::testcloud::IotHandlers::Install(*cloud);
//   iot->Secrets("zarvok.cloud.iot.devices.v1.RegistryService", "registry-1");
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <google/protobuf/message.h>

#include "tests/testcloud/test_cloud.h"

namespace tests::testcloud {

// The lower-case hex SHA-1 of the DER of the first certificate in `pem`;
// empty when `pem` holds none.
std::string CertificateFingerprint(const std::string& pem);

class IotHandlers : public std::enable_shared_from_this<IotHandlers> {
 public:
  static constexpr char kRegistries[] = "zarvok.cloud.iot.devices.v1.RegistryService";
  static constexpr char kDevices[] = "zarvok.cloud.iot.devices.v1.DeviceService";
  static constexpr char kBrokers[] = "zarvok.cloud.iot.broker.v1.BrokerService";

  static std::shared_ptr<IotHandlers> Install(TestCloud& cloud);

  // The passwords given to one registry, device or broker, in order.
  std::vector<std::string> Secrets(const std::string& service, const std::string& owner_id) const;

  // One kind of owner of certificates and passwords (iot_handlers.cc).
  struct Owner;

 private:
  using Key = std::pair<std::string, std::string>;  // service, owner id
  using Kept = std::vector<std::unique_ptr<google::protobuf::Message>>;

  explicit IotHandlers(TestCloud& cloud) : cloud_(cloud) {}
  void InstallCertificates(const Owner& owner);
  void InstallPasswords(const Owner& owner);
  void InstallCreate(const Owner& owner);
  void InstallExports();
  void InstallLookups();

  // Keeps one certificate of an owner; an error status for data that holds
  // no certificate or one the owner has already. mu_ is held.
  grpc::Status AddCertificate(const Owner& owner, const std::string& owner_id, const std::string& pem,
                              std::unique_ptr<google::protobuf::Message>* added);
  std::unique_ptr<google::protobuf::Message> AddPassword(const Owner& owner, const std::string& owner_id,
                                                         const std::string& secret);

  TestCloud& cloud_;
  mutable std::mutex mu_;
  std::map<Key, Kept> certificates_;
  std::map<Key, Kept> passwords_;
  std::map<Key, std::vector<std::string>> secrets_;
  std::map<std::string, Kept> exports_;  // by registry id
  int next_id_ = 1;
};

}  // namespace tests::testcloud
