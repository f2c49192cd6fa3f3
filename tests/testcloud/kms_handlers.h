// Keys of the key management service as the test cloud keeps them, with
// real cryptography: a symmetric key holds versions, each with its own
// random AES key; rotate adds a version and makes it primary; encrypt,
// decrypt and re-encrypt use AES-GCM with the AAD, in a ciphertext form of
// this cloud's own that names the version, so a wrong AAD or a ciphertext of
// another key fails with INVALID_ARGUMENT; generate-data-key answers a fresh
// key and its ciphertext. An asymmetric key holds a key pair of its
// algorithm: decrypt is RSA-OAEP with SHA-256, signatures RSA-PSS (salt as
// long as the digest) or ECDSA in DER; the public key is answered as PEM.
// Every plaintext and data key it handles is a secret no trace log may hold.
//
//   tests::testcloud::KmsHandlers::Install(*cloud);
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/kms/v1/symmetric_key.pb.h"

namespace tests::testcloud {

class KmsHandlers {
 public:
  static std::shared_ptr<KmsHandlers> Install(TestCloud& cloud);

 private:
  struct Version {
    ::zarvok::cloud::kms::v1::SymmetricKeyVersion version;
    std::string material;
  };
  struct Pair {
    int algorithm = 0;
    bool signature = false;
    std::string private_pem;
  };

  explicit KmsHandlers(TestCloud& cloud) : cloud_(cloud) {}
  // Adds a version of the key's default algorithm and makes it primary; mu_ is held.
  ::zarvok::cloud::kms::v1::SymmetricKeyVersion AddVersion(const std::string& key_id,
                                                           ::zarvok::cloud::kms::v1::SymmetricAlgorithm algorithm);
  // Makes the version primary in the kept versions and the stored key; mu_ is held.
  void SetPrimary(const std::string& key_id, const std::string& version_id);
  Version* FindVersion(const std::string& key_id, const std::string& version_id);

  TestCloud& cloud_;
  std::mutex mu_;
  std::map<std::string, std::vector<Version>> versions_;  // by key id, oldest first
  std::map<std::string, Pair> pairs_;                     // by asymmetric key id
  friend struct KmsCrypto;
};

}  // namespace tests::testcloud
