// OpenSSL starts in a test process as it does in the tool: before the first
// test makes a key or a TLS context, and without its clean-up at exit. That
// clean-up would drop the per-thread state of runtime threads that end after
// it (the leak check would then find their error queues unreachable), and
// could free what such a thread still uses.
#include <gtest/gtest.h>

#include "pkg/crypto/openssl_init.h"

namespace oru::testing {
namespace {

class OpenSSLStart : public ::testing::Environment {
 public:
  void SetUp() override { pkg::crypto::InitOpenSSL(); }
};

[[maybe_unused]] ::testing::Environment* const kOpenSSLStart = ::testing::AddGlobalTestEnvironment(new OpenSSLStart);

}  // namespace
}  // namespace oru::testing
