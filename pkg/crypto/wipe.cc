#include "pkg/crypto/wipe.h"

#include <openssl/crypto.h>

namespace pkg::crypto {

void Wipe(std::string& s) {
  // Within the capacity a resize moves nothing; it makes the spare bytes
  // part of the string so that they are overwritten too.
  s.resize(s.capacity());
  OPENSSL_cleanse(s.data(), s.size());
  s.clear();
}

}  // namespace pkg::crypto
