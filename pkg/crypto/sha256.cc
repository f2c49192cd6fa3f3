/*
 * Hashes a byte string in one EVP call and aborts the process if that fails, so callers have no
 * error to handle.
 */
#include "pkg/crypto/sha256.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>

namespace pkg::crypto {

std::string Sha256(std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), out, &len, EVP_sha256(), nullptr) != 1) {
    std::fprintf(stderr, "oru: SHA-256 digest failed\n");
    std::abort();
  }
  return std::string(reinterpret_cast<char*>(out), len);
}

}  // namespace pkg::crypto
