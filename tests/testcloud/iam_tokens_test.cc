/*
 * Checks which credentials IamTokens accepts and the exact refusal for each bad one. JWTs come
 * from the SDK's own service account credentials, so the test also shows that the client's signing
 * and the token service's verification agree.
 */
#include "tests/testcloud/iam_tokens.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "sdk/credentials_kinds.h"
#include "sdk/iamkey/key.h"

namespace tests::testcloud {
namespace {

// A fresh RSA key pair as PEM texts.
std::pair<std::string, std::string> NewKeyPair() {
  EVP_PKEY* key = EVP_RSA_gen(2048);
  BIO* pub = BIO_new(BIO_s_mem());
  BIO* priv = BIO_new(BIO_s_mem());
  PEM_write_bio_PUBKEY(pub, key);
  PEM_write_bio_PrivateKey(priv, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data;
  std::string pub_pem(data, BIO_get_mem_data(pub, &data));
  std::string priv_pem(data, BIO_get_mem_data(priv, &data));
  BIO_free(pub);
  BIO_free(priv);
  EVP_PKEY_free(key);
  return {pub_pem, priv_pem};
}

std::string JWTOf(const std::string& key_id, const std::string& account, const std::string& private_pem) {
  sdk::iamkey::Key key;
  key.id = key_id;
  key.subject = sdk::iamkey::SubjectKind::kServiceAccount;
  key.subject_id = account;
  key.private_key = private_pem;
  auto creds = sdk::ServiceAccountKey(key);
  // ASSERT_TRUE cannot be used in a function that returns a value, so these checks only record a
  // failure.
  EXPECT_TRUE(creds.ok());
  auto request = (*creds)->IAMTokenRequest(pkg::context::Context::Background());
  EXPECT_TRUE(request.ok());
  return request->jwt;
}

TEST(IamTokensTest, KnownOAuthTokensAndSignedJWTsOnly) {
  IamTokens tokens;
  tokens.AddOAuthToken("oauth-1", "user1");
  auto [pub, priv] = NewKeyPair();
  tokens.AddPublicKey("key1", pub, "sa1");

  std::string iam;
  ASSERT_TRUE(tokens.Issue("oauth-1", "", &iam).ok());
  EXPECT_EQ(tokens.AccountOf(iam), "user1");
  EXPECT_EQ(tokens.Issue("oauth-2", "", &iam).error_code(), grpc::StatusCode::UNAUTHENTICATED);

  std::string jwt = JWTOf("key1", "sa1", priv);
  // The message after << is evaluated only when the assertion fails, so a passing run issues one
  // token here.
  ASSERT_TRUE(tokens.Issue("", jwt, &iam).ok()) << tokens.Issue("", jwt, &iam).error_message();
  EXPECT_EQ(tokens.AccountOf(iam), "sa1");

  std::string tampered = jwt;
  // Swapping to a different letter guarantees a change. The last character would be a poor choice:
  // a 256-byte signature takes 342 characters, and the last one holds only 4 used bits, so some
  // changes there decode to the same bytes.
  tampered[tampered.size() - 5] = tampered[tampered.size() - 5] == 'A' ? 'B' : 'A';
  EXPECT_EQ(tokens.Issue("", tampered, &iam).error_message(), "bad JWT signature");
  // The key id is looked up before the signature is checked, so key2 fails there although the
  // signing key is a known one.
  EXPECT_EQ(tokens.Issue("", JWTOf("key2", "sa1", priv), &iam).error_message(), "unknown key id");
  auto [other_pub, other_priv] = NewKeyPair();
  EXPECT_EQ(tokens.Issue("", JWTOf("key1", "sa1", other_priv), &iam).error_message(), "bad JWT signature");
  // This signature is valid for key1, so the call gets as far as comparing the issuer sa2 with the
  // key's owner sa1.
  EXPECT_EQ(tokens.Issue("", JWTOf("key1", "sa2", priv), &iam).error_message(), "JWT issuer does not own the key");
}

}  // namespace
}  // namespace tests::testcloud
