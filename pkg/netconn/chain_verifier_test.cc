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

// A host is taken from the certificate's alternative names alone, written
// with or without its final dot.
TEST(ChainVerifierTest, NamesAServerByItsAlternativeNamesAlone) {
  const auto root = IssueCertificate({.common_name = "root-1", .ca = true});
  auto verifier = ChainVerifier::FromPEM(root.cert_pem);
  ASSERT_TRUE(verifier.ok());
  const auto named = IssueCertificate({.common_name = "server-1", .alt_names = "DNS:fn.test"}, &root);
  const auto common_name_only = IssueCertificate({.common_name = "fn.test"}, &root);
  struct Case {
    const char* name;
    const std::string& cert;
    const char* host;
    const char* refusal;  // null: accepted
  };
  for (const Case& c : std::initializer_list<Case>{
           {"the name", named.cert_pem, "fn.test", nullptr},
           {"the name with its final dot", named.cert_pem, "fn.test.", nullptr},
           {"the name in the common name alone", common_name_only.cert_pem, "fn.test", "hostname mismatch"},
           {"another name", named.cert_pem, "other.test", "hostname mismatch"}}) {
    SCOPED_TRACE(c.name);
    auto reason = (*verifier)->Verify(c.cert, c.host);
    if (c.refusal == nullptr) {
      EXPECT_FALSE(reason) << *reason;
    } else {
      EXPECT_EQ(reason.value_or("accepted"), c.refusal);
    }
  }
}

}  // namespace
}  // namespace pkg::netconn
