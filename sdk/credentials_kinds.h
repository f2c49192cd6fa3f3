// The credential kinds the SDK provides: an OAuth token and the key kinds are
// exchanged at the IAM token service; a fixed IAM token is used as it is;
// `NoCredentials` serves calls that need no token. (The compute instance's
// service account is in credentials_instance.h.)
//
//   ORU_ASSIGN_OR_RETURN(auto creds, sdk::ServiceAccountKey(key));
//   ORU_ASSIGN_OR_RETURN(auto request, creds->IAMTokenRequest(ctx));  // request.jwt is set
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "fendral/errors/error.h"
#include "sdk/credentials.h"
#include "sdk/iamkey/key.h"

namespace sdk {

// Exchangeable credentials made of a function; each call gives a new request.
class exchangeableCredentialsFunc final : public ExchangeableCredentials {
 public:
  using Func = std::function<fendral::errors::Result<CreateIamTokenRequest>()>;
  explicit exchangeableCredentialsFunc(Func fn) : fn_(std::move(fn)) {}
  fendral::errors::Result<CreateIamTokenRequest> IAMTokenRequest(const pkg::context::Context& ctx) override {
    return fn_();
  }

 private:
  Func fn_;
};

// Requests with `zarvok_passport_oauth_token` = token; never fails.
std::shared_ptr<ExchangeableCredentials> OAuthToken(std::string token);

// Requests with `jwt` = a PS256 JWT signed anew for each request with the
// key's private key. Errors: "key validation failed: key id is missing",
// "key validation failed: key should de issued for service account, but
// subject is ...", "private key parsing failed: ..."; at request time
// "JWT sign failed: ...".
fendral::errors::Result<std::shared_ptr<ExchangeableCredentials>> ServiceAccountKey(const iamkey::Key& key);

// The same for a key of a user account, which becomes the JWT's issuer; the
// caller's key is not changed. A key of another subject gives "key should de
// issued for user account, but subject is ..." (not wrapped).
fendral::errors::Result<std::shared_ptr<ExchangeableCredentials>> UserAccountKey(const iamkey::Key& key);

// A fixed IAM token, with no expiry; never fails.
class IAMTokenCredentials final : public NonExchangeableCredentials {
 public:
  IAMTokenCredentials(std::string iam_token, std::string source)
      : iamToken_(std::move(iam_token)), source_(std::move(source)) {}
  fendral::errors::Result<CreateIamTokenResponse> IAMToken(const pkg::context::Context& ctx) override;
  std::string TokenSource() const override { return source_; }

 private:
  std::string iamToken_;
  std::string source_;
};

// `source` names where the token came from ("the ORU_IAM_TOKEN environment variable").
std::shared_ptr<NonExchangeableCredentials> NewIAMTokenCredentials(std::string iam_token,
                                                                   std::string source = "the given IAM token");

// An IAM token goes into the authorization header of every call as it is:
// none when it may, else the refusal naming `source` and the place of the
// first byte that no header may carry, counted from 1, never the byte: "the
// IAM token from <source> holds a character that no header may carry (at
// position 2)"; or of a blank at either end, which would begin or end the
// header's value: "the IAM token from <source> holds a blank at its end,
// where no header may carry one (at position 4)".
fendral::errors::Error CheckIAMTokenHeader(std::string_view token, const std::string& source);

// Yields no token: every request fails with UNAUTHENTICATED "unauthenticated
// connection". For SDKs that only list endpoints or test connections.
class NoCredentials final : public NonExchangeableCredentials {
 public:
  fendral::errors::Result<CreateIamTokenResponse> IAMToken(const pkg::context::Context& ctx) override;
  std::string TokenSource() const override { return "no credentials"; }
};

}  // namespace sdk
