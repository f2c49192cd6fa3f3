/*
 * Checks what SDK credentials hand out: an OAuth token or a signed JWT to be exchanged, a ready
 * IAM token, or an error. The keys come from KeyFor, which joins the wanted subject to one shared
 * generated private key, and ClaimsOf opens the resulting JWT to show which account it names. The
 * error cases start from such a key with its id, private key or subject wrong, and compare the
 * whole error text.
 */
#include "sdk/credentials_kinds.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "pkg/grpcstatus/status.h"
#include "sdk/credentials_jwt.h"

namespace sdk {
namespace {

using pkg::context::Context;

// The static initialiser runs the slow RSA generation once per process, so the keys of all tests
// here share one PEM. No cipher is passed, which leaves the text unencrypted.
std::string TestPrivateKeyPEM() {
  static const std::string pem = [] {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    long len = BIO_get_mem_data(bio, &data);
    // The data pointer leads into the BIO's own buffer, so the text is copied by its length before
    // BIO_free releases it.
    std::string text(data, static_cast<size_t>(len));
    BIO_free(bio);
    EVP_PKEY_free(key);
    return text;
  }();
  return pem;
}

iamkey::Key KeyFor(iamkey::SubjectKind subject, std::string account) {
  iamkey::Key key;
  key.id = "kid1";
  key.subject = subject;
  key.subject_id = std::move(account);
  key.private_key = TestPrivateKeyPEM();
  return key;
}

// Decodes the part between the first two dots. For "aa.bbb.cc" the dots are at 2 and 6, so 6 - 2 -
// 1 = 3 characters from position 3 give "bbb".
std::string ClaimsOf(const std::string& jwt) {
  size_t dot1 = jwt.find('.');
  std::string claims;
  // An ASSERT would not compile here, since it returns without a value from a function that must
  // return a string.
  EXPECT_TRUE(Base64URLDecode(jwt.substr(dot1 + 1, jwt.find('.', dot1 + 1) - dot1 - 1), &claims));
  return claims;
}

TEST(CredentialKindsTest, OAuthTokenRequest) {
  auto creds = OAuthToken("oauth-token-1");
  auto request = creds->IAMTokenRequest(Context::Background());
  ASSERT_TRUE(request.ok());
  EXPECT_EQ(request->zarvok_passport_oauth_token, "oauth-token-1");
  EXPECT_EQ(request->jwt, "");
}

TEST(CredentialKindsTest, KeyKindsSignForTheirAccount) {
  auto sa = ServiceAccountKey(KeyFor(iamkey::SubjectKind::kServiceAccount, "sa1"));
  ASSERT_TRUE(sa.ok()) << sa.error()->Text();
  auto request = (*sa)->IAMTokenRequest(Context::Background());
  ASSERT_TRUE(request.ok());
  EXPECT_EQ(request->zarvok_passport_oauth_token, "");
  // The match is on the raw JSON text, so it relies on there being no space after the colon.
  EXPECT_NE(ClaimsOf(request->jwt).find(R"("iss":"sa1")"), std::string::npos);

  iamkey::Key user_key = KeyFor(iamkey::SubjectKind::kUserAccount, "user1");
  auto user = UserAccountKey(user_key);
  ASSERT_TRUE(user.ok()) << user.error()->Text();
  request = (*user)->IAMTokenRequest(Context::Background());
  ASSERT_TRUE(request.ok());
  EXPECT_NE(ClaimsOf(request->jwt).find(R"("iss":"user1")"), std::string::npos);
  EXPECT_EQ(user_key.subject, iamkey::SubjectKind::kUserAccount);  // the caller's key is unchanged
}

TEST(CredentialKindsTest, KeyErrors) {
  iamkey::Key no_id = KeyFor(iamkey::SubjectKind::kServiceAccount, "sa1");
  no_id.id.clear();
  iamkey::Key bad_pem = KeyFor(iamkey::SubjectKind::kServiceAccount, "sa1");
  bad_pem.private_key = "nothing";
  struct Case {
    const char* name;
    fendral::errors::Error err;
    std::string want;
  } cases[] = {
      {"no id", ServiceAccountKey(no_id).error(), "key validation failed: key id is missing"},
      {"user key as service account", ServiceAccountKey(KeyFor(iamkey::SubjectKind::kUserAccount, "u1")).error(),
       "key validation failed: key should de issued for service account, but subject is "
       "user account \"u1\""},
      {"empty service account", ServiceAccountKey(KeyFor(iamkey::SubjectKind::kServiceAccount, "")).error(),
       "key validation failed: key should de issued for service account, but subject is "
       "service account \"\""},
      {"bad private key", ServiceAccountKey(bad_pem).error(),
       "private key parsing failed: invalid key: Key must be a PEM encoded PKCS1 or PKCS8 key"},
      {"service key as user account", UserAccountKey(KeyFor(iamkey::SubjectKind::kServiceAccount, "sa1")).error(),
       "key should de issued for user account, but subject is service account \"sa1\""},
      {"no subject", UserAccountKey(KeyFor(iamkey::SubjectKind::kNone, "")).error(),
       "key should de issued for user account, but subject is <nil>"},
  };
  for (const auto& c : cases) {
    // The error is dereferenced next, so a null one has to end the test here.
    ASSERT_NE(c.err, nullptr) << c.name;
    EXPECT_EQ(c.err->Text(), c.want) << c.name;
  }
}

TEST(CredentialKindsTest, NonExchangeableKinds) {
  auto fixed = NewIAMTokenCredentials("t1.fixed")->IAMToken(Context::Background());
  ASSERT_TRUE(fixed.ok());
  EXPECT_EQ(fixed->iam_token, "t1.fixed");
  EXPECT_FALSE(fixed->expires_at.has_value());

  auto none = NoCredentials().IAMToken(Context::Background());
  ASSERT_FALSE(none.ok());
  auto [status, found] = pkg::grpcstatus::FromError(none.error());
  // Both must hold before status is dereferenced below.
  ASSERT_TRUE(found && status);
  EXPECT_EQ(status->code, pkg::grpcstatus::Code::kUnauthenticated);
  EXPECT_EQ(status->message, "unauthenticated connection");
}

}  // namespace
}  // namespace sdk
