#include "pkg/netconn/chain_verifier.h"

#include <gtest/gtest.h>

#include "tests/testcloud/certs.h"

namespace pkg::netconn {
namespace {

using tests::testcloud::IssueCertificate;

// A server's key must be as strong as a TLS client's default security level
// asks; the test cloud cannot serve a weaker one, so the verifier is asked
// directly.
TEST(ChainVerifierTest, RefusesAServerKeyWeakerThanTheDefaultSecurityLevelAllows) {
  const auto root = IssueCertificate({.common_name = "root-1", .ca = true});
  auto verifier = ChainVerifier::FromPEM(root.cert_pem);
  ASSERT_TRUE(verifier.ok());
  struct Case {
    const char* name;
    int rsa_bits;
    const char* refusal;  // null: accepted
  };
  for (const Case& c : std::initializer_list<Case>{
           {"P-256", 0, nullptr}, {"RSA 2048", 2048, nullptr}, {"RSA 1024", 1024, "EE certificate key too weak"}}) {
    SCOPED_TRACE(c.name);
    const auto leaf = IssueCertificate({.common_name = "server-1", .alt_names = "DNS:server-1.example",
                                        .rsa_bits = c.rsa_bits},
                                       &root);
    auto reason = (*verifier)->Verify(leaf.cert_pem, "server-1.example");
    if (c.refusal == nullptr) {
      EXPECT_FALSE(reason) << *reason;
    } else {
      EXPECT_EQ(reason.value_or("accepted"), c.refusal);
    }
  }
}

}  // namespace
}  // namespace pkg::netconn
