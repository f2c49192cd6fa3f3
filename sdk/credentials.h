// What the SDK authenticates with. Exchangeable credentials give a request
// that the IAM token service turns into a token (an OAuth token, or a JWT
// signed with a key); non-exchangeable ones yield the token themselves (a
// fixed IAM token, the instance service account, federated sign-in).
#pragma once

#include <optional>
#include <string>

#include <google/protobuf/timestamp.pb.h>

#include "fendral/errors/error.h"
#include "pkg/context/context.h"

namespace sdk {

// The identity of a token request: exactly one member is set.
struct CreateIamTokenRequest {
  std::string zarvok_passport_oauth_token;
  std::string jwt;
};

// An issued IAM token; `expires_at` is absent when the issuer named no expiry.
struct CreateIamTokenResponse {
  std::string iam_token;
  std::optional<google::protobuf::Timestamp> expires_at;
};

class Credentials {
 public:
  virtual ~Credentials() = default;
};

class ExchangeableCredentials : public Credentials {
 public:
  virtual fendral::errors::Result<CreateIamTokenRequest> IAMTokenRequest(const pkg::context::Context& ctx) = 0;
};

class NonExchangeableCredentials : public Credentials {
 public:
  virtual fendral::errors::Result<CreateIamTokenResponse> IAMToken(const pkg::context::Context& ctx) = 0;
  // Where the token comes from, for errors about it: "the instance metadata service".
  virtual std::string TokenSource() const { return "the credentials"; }
};

}  // namespace sdk
