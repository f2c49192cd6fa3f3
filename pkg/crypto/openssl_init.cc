#include "pkg/crypto/openssl_init.h"

#include <openssl/crypto.h>

namespace pkg::crypto {

void InitOpenSSL() {
  // OpenSSL settles once per process whether to load its configuration; the
  // gRPC runtime's own start asks for it later and finds it settled. No
  // clean-up at exit: the runtime's threads may still hold TLS state then,
  // and the process gives the memory back anyway.
  OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT, nullptr);
}

}  // namespace pkg::crypto
