#include "sdk/credentials_kinds.h"

#include <fmt/format.h>

#include "pkg/grpcstatus/status.h"
#include "sdk/credentials_jwt.h"
#include "sdk/pkg/grpcclient/transport.h"
#include "sdk/pkg/sdkerrors/sdkerrors.h"

namespace sdk {
namespace {

using fendral::errors::Error;
using fendral::errors::Result;

Error ValidateServiceAccountKey(const iamkey::Key& key) {
  if (key.id.empty()) return fendral::errors::Plain("key id is missing");
  if (key.GetServiceAccountId().empty()) {
    return fendral::errors::Plain("key should de issued for service account, but subject is " +
                                  iamkey::DescribeSubject(key));
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<ExchangeableCredentials> OAuthToken(std::string token) {
  return std::make_shared<exchangeableCredentialsFunc>([token = std::move(token)]() -> Result<CreateIamTokenRequest> {
    CreateIamTokenRequest request;
    request.zarvok_passport_oauth_token = token;
    return request;
  });
}

Result<std::shared_ptr<ExchangeableCredentials>> ServiceAccountKey(const iamkey::Key& key) {
  if (Error err = ValidateServiceAccountKey(key)) return sdkerrors::WithMessage(err, "key validation failed");
  auto rsa = ParseRSAPrivateKeyFromPEM(key.private_key);
  if (!rsa.ok()) return sdkerrors::WithMessage(rsa.error(), "private key parsing failed");
  auto builder = std::make_shared<const serviceAccountJWTBuilder>(key, *rsa);
  std::shared_ptr<ExchangeableCredentials> creds =
      std::make_shared<exchangeableCredentialsFunc>([builder]() -> Result<CreateIamTokenRequest> {
        auto jwt = builder->SignedToken();
        if (!jwt.ok()) return sdkerrors::WithMessage(jwt.error(), "JWT sign failed");
        CreateIamTokenRequest request;
        request.jwt = std::move(jwt).value();
        return request;
      });
  return creds;
}

Result<std::shared_ptr<ExchangeableCredentials>> UserAccountKey(const iamkey::Key& key) {
  if (key.GetUserAccountId().empty()) {
    return fendral::errors::Plain("key should de issued for user account, but subject is " +
                                  iamkey::DescribeSubject(key));
  }
  iamkey::Key copy = key;
  copy.subject = iamkey::SubjectKind::kServiceAccount;
  return ServiceAccountKey(copy);
}

Result<CreateIamTokenResponse> IAMTokenCredentials::IAMToken(const pkg::context::Context&) {
  CreateIamTokenResponse response;
  response.iam_token = iamToken_;
  return response;
}

std::shared_ptr<NonExchangeableCredentials> NewIAMTokenCredentials(std::string iam_token, std::string source) {
  return std::make_shared<IAMTokenCredentials>(std::move(iam_token), std::move(source));
}

Error CheckIAMTokenHeader(std::string_view token, const std::string& source) {
  // A token is a credential: its place is told, never its bytes.
  if (const auto at = grpcclient::IllegalHeaderByte(token)) {
    return fendral::errors::Plain(fmt::format(
        "the IAM token from {} holds a character that no header may carry (at position {})", source, *at + 1));
  }
  // A header's value neither begins nor ends with a blank. The token ends
  // the value; at its start a blank would be a second one after "Bearer",
  // which no token holds either (as one copied with the blanks beside it).
  if (!token.empty() && (token.front() == ' ' || token.back() == ' ')) {
    const bool start = token.front() == ' ';
    return fendral::errors::Plain(
        fmt::format("the IAM token from {} holds a blank at its {}, where no header may carry one (at position {})",
                    source, start ? "start" : "end", start ? 1 : token.size()));
  }
  return nullptr;
}

Result<CreateIamTokenResponse> NoCredentials::IAMToken(const pkg::context::Context&) {
  return pkg::grpcstatus::Error(pkg::grpcstatus::Code::kUnauthenticated, "unauthenticated connection");
}

}  // namespace sdk
