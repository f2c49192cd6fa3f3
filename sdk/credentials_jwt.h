// Signed JSON Web Tokens for the key credentials: the account's RSA private
// key signs, with RSASSA-PSS over SHA-256 ("PS256"), a short-lived token that
// the IAM token service exchanges for an IAM token.
//
//   ORU_ASSIGN_OR_RETURN(auto rsa, sdk::ParseRSAPrivateKeyFromPEM(key.private_key));
//   sdk::serviceAccountJWTBuilder builder(key, rsa);
//   ORU_ASSIGN_OR_RETURN(std::string jwt, builder.SignedToken());
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "fendral/errors/error.h"
#include "sdk/iamkey/key.h"

typedef struct evp_pkey_st EVP_PKEY;

namespace sdk {

// The audience of every key JWT: the IAM token resource of the public API.
inline constexpr const char* kJWTAudience = "https://iam.api.zarvok.example/iam/v1/tokens";
// How long a JWT is valid after it is issued.
inline constexpr std::chrono::seconds kJWTLifetime{3600};

// A parsed RSA private key, shared and never changed.
using RSAPrivateKey = std::shared_ptr<EVP_PKEY>;

// Reads the first PEM block of `pem` as a PKCS #1 RSA key or else a PKCS #8
// key holding an RSA key. Errors: "invalid key: Key must be a PEM encoded
// PKCS1 or PKCS8 key" (no PEM block), "key is not a valid RSA private key"
// (PKCS #8 of another algorithm), else the PKCS #8 reader's message.
fendral::errors::Result<RSAPrivateKey> ParseRSAPrivateKeyFromPEM(std::string_view pem);

// base64url without padding, as JWS uses it.
std::string Base64URLEncode(std::string_view data);
// The reverse (padding optional); false on a character outside the alphabet.
bool Base64URLDecode(std::string_view text, std::string* out);

// The PS256 signature of `input`: RSASSA-PSS, SHA-256 for the digest and the
// mask, a random salt as long as the digest.
fendral::errors::Result<std::string> SignPS256(EVP_PKEY* key, std::string_view input);

// The JWT header and claims of a key issued at `now`, as JSON text:
// {"alg":"PS256","kid":<id>,"typ":"JWT"} and
// {"iss":<account>,"aud":[<audience>],"exp":<now+1h>,"iat":<now>} (whole seconds).
std::string JWTHeaderJSON(const iamkey::Key& key);
std::string JWTClaimsJSON(const iamkey::Key& key, std::chrono::system_clock::time_point now);

// Signs a new token per call with the key's RSA key; safe to use from several
// threads. The account is the key's service account id.
class serviceAccountJWTBuilder {
 public:
  serviceAccountJWTBuilder(iamkey::Key key, RSAPrivateKey rsa_private_key)
      : key_(std::move(key)), rsaPrivateKey_(std::move(rsa_private_key)) {}

  // The compact JWS form issued now (system clock).
  fendral::errors::Result<std::string> SignedToken() const;
  // The same for a given issue time.
  fendral::errors::Result<std::string> SignedTokenAt(std::chrono::system_clock::time_point now) const;

 private:
  iamkey::Key key_;
  RSAPrivateKey rsaPrivateKey_;
};

}  // namespace sdk
