#include "sdk/credentials_jwt.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "pkg/logutil/hider.h"

namespace sdk {
namespace {

using Clock = std::chrono::system_clock;

std::string PEMOf(EVP_PKEY* key, bool pkcs8) {
  BIO* bio = BIO_new(BIO_s_mem());
  if (pkcs8) {
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  } else {
    PEM_write_bio_PrivateKey_traditional(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  }
  char* data = nullptr;
  long len = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<size_t>(len));
  BIO_free(bio);
  return pem;
}

// One RSA key for the whole suite (generating one takes a while).
EVP_PKEY* TestRSAKey() {
  static EVP_PKEY* key = EVP_RSA_gen(2048);
  return key;
}

bool VerifyPS256(EVP_PKEY* key, std::string_view input, std::string_view sig) {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  EVP_PKEY_CTX* pctx = nullptr;
  bool ok = EVP_DigestVerifyInit(md, &pctx, EVP_sha256(), nullptr, key) == 1 &&
            EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING) == 1 &&
            EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, 32) == 1 &&  // exactly the digest length
            EVP_PKEY_CTX_set_rsa_mgf1_md(pctx, EVP_sha256()) == 1 &&
            EVP_DigestVerify(md, reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                             reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
  EVP_MD_CTX_free(md);
  return ok;
}

iamkey::Key TestKey() {
  iamkey::Key key;
  key.id = "key<1>";
  key.subject = iamkey::SubjectKind::kServiceAccount;
  key.subject_id = "sa1";
  return key;
}

TEST(JWTTest, SignedTokenHasTheHeaderClaimsAndAVerifiablePS256Signature) {
  ASSERT_TRUE(TestRSAKey());
  auto rsa = ParseRSAPrivateKeyFromPEM(PEMOf(TestRSAKey(), false));
  ASSERT_TRUE(rsa.ok()) << rsa.error()->Text();
  serviceAccountJWTBuilder builder(TestKey(), *rsa);
  auto now = Clock::time_point(std::chrono::seconds(1700000000)) + std::chrono::milliseconds(999);
  auto token = builder.SignedTokenAt(now);
  ASSERT_TRUE(token.ok()) << token.error()->Text();

  size_t dot1 = token->find('.');
  size_t dot2 = token->find('.', dot1 + 1);
  ASSERT_NE(dot2, std::string::npos);
  EXPECT_EQ(token->find('='), std::string::npos);
  std::string header, claims, sig;
  ASSERT_TRUE(Base64URLDecode(token->substr(0, dot1), &header));
  ASSERT_TRUE(Base64URLDecode(token->substr(dot1 + 1, dot2 - dot1 - 1), &claims));
  ASSERT_TRUE(Base64URLDecode(token->substr(dot2 + 1), &sig));
  EXPECT_EQ(header, R"({"alg":"PS256","kid":"key\u003c1\u003e","typ":"JWT"})");
  EXPECT_EQ(claims, R"({"iss":"sa1","aud":["https://iam.api.zarvok.example/iam/v1/tokens"],)"
                    R"("exp":1700003600,"iat":1700000000})");
  EXPECT_TRUE(VerifyPS256(TestRSAKey(), token->substr(0, dot2), sig));

  // The salt is random: a second token of the same second differs only in its signature.
  auto again = builder.SignedTokenAt(now);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->substr(0, dot2), token->substr(0, dot2));
  EXPECT_NE(*again, *token);
}

// A token made is a secret of the run, and so are its claims and its
// signature where a peer quotes them apart; its header is not.
TEST(JWTTest, TheTokenAndItsSecretPiecesAreSecretsOfTheRun) {
  pkg::logutil::ForgetSecrets();
  auto rsa = ParseRSAPrivateKeyFromPEM(PEMOf(TestRSAKey(), false));
  ASSERT_TRUE(rsa.ok()) << rsa.error()->Text();
  auto token = serviceAccountJWTBuilder(TestKey(), *rsa).SignedToken();
  ASSERT_TRUE(token.ok()) << token.error()->Text();
  const size_t dot1 = token->find('.');
  const size_t dot2 = token->find('.', dot1 + 1);
  const std::string header = token->substr(0, dot1);
  const std::string text = "refused " + *token + "; claims " + token->substr(dot1 + 1, dot2 - dot1 - 1) +
                           " and signature " + token->substr(dot2 + 1) + " of " + header;
  EXPECT_EQ(pkg::logutil::HideSecrets(text).value_or(""), "refused *** hidden ***; claims " +
                                                               token->substr(dot1 + 1, dot2 - dot1 - 1) +
                                                               " and signature *** hidden *** of " + header);
  pkg::logutil::ForgetSecrets();
}

TEST(JWTTest, PrivateKeyForms) {
  EXPECT_TRUE(ParseRSAPrivateKeyFromPEM(PEMOf(TestRSAKey(), true)).ok());
  EXPECT_TRUE(ParseRSAPrivateKeyFromPEM("junk before\n" + PEMOf(TestRSAKey(), false)).ok());

  EVP_PKEY* ec = EVP_EC_gen("P-256");
  ASSERT_TRUE(ec);
  struct Case {
    std::string pem;
    std::string error;
  } cases[] = {
      {PEMOf(ec, true), "key is not a valid RSA private key"},
      {"no pem here", "invalid key: Key must be a PEM encoded PKCS1 or PKCS8 key"},
      {"-----BEGIN RSA PRIVATE KEY-----\nAAAA\n-----END RSA PRIVATE KEY-----\n", "the PEM block holds neither a PKCS #1 nor a PKCS #8 private key"},
  };
  EVP_PKEY_free(ec);
  for (const auto& c : cases) {
    auto rsa = ParseRSAPrivateKeyFromPEM(c.pem);
    ASSERT_FALSE(rsa.ok()) << c.pem;
    EXPECT_EQ(rsa.error()->Text(), c.error);
  }
}

TEST(JWTTest, Base64URL) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg"}, {"fo", "Zm8"}, {"foo", "Zm9v"}, {"\xfb\xff", "-_8"}};
  for (const auto& [raw, text] : cases) {
    EXPECT_EQ(Base64URLEncode(raw), text);
    std::string back;
    ASSERT_TRUE(Base64URLDecode(text, &back));
    EXPECT_EQ(back, raw);
  }
  std::string out;
  EXPECT_FALSE(Base64URLDecode("a+b", &out));
}

}  // namespace
}  // namespace sdk
