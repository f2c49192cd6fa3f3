// Secret versions and payloads as the test cloud keeps them: a created
// secret gets version 1 with the request's entries; AddVersion applies its
// changes (a key alone removes the entry) to the base version, or the
// current one, and makes the new version current; ListVersions lists them;
// destruction scheduling and its cancelling change a version's state; the
// payload service answers the entries of the current or the named version.
// Every value it keeps is a secret no trace log may hold.
//
//   tests::testcloud::SafebinHandlers::Install(*cloud);
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/safebin/v1/payload.pb.h"
#include "zarvok/cloud/safebin/v1/secret.pb.h"

namespace tests::testcloud {

class SafebinHandlers : public std::enable_shared_from_this<SafebinHandlers> {
 public:
  static constexpr char kSecrets[] = "zarvok.cloud.safebin.v1.SecretService";

  static std::shared_ptr<SafebinHandlers> Install(TestCloud& cloud);

 private:
  struct Kept {
    ::zarvok::cloud::safebin::v1::Version version;
    ::zarvok::cloud::safebin::v1::Payload payload;
  };

  explicit SafebinHandlers(TestCloud& cloud) : cloud_(cloud) {}
  // Adds a version of the secret and makes it current; mu_ is held.
  ::zarvok::cloud::safebin::v1::Version AddVersion(const std::string& secret_id, const std::string& description,
                                                   ::zarvok::cloud::safebin::v1::Payload payload);
  Kept* FindVersion(const std::string& secret_id, const std::string& version_id);

  TestCloud& cloud_;
  std::mutex mu_;
  std::map<std::string, std::vector<Kept>> versions_;  // by secret id, oldest first
};

}  // namespace tests::testcloud
