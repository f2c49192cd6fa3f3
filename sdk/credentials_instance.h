// The service account of the compute instance the program runs on: its IAM
// token comes from the instance metadata service over plain HTTP.
//
//   auto creds = sdk::InstanceServiceAccount();
//   ORU_ASSIGN_OR_RETURN(auto token, creds->IAMToken(ctx));
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "api/pkg/log/level.h"
#include "sdk/credentials.h"
#include "sdk/credentials_http.h"

namespace sdk {

// The metadata service's link-local address (port 80).
inline constexpr const char* kDefaultMetadataServiceAddr = "169.254.169.254";
inline constexpr const char* kInstanceServiceAccountTokenPath =
    "/computeMetadata/v1/instance/service-accounts/default/token";

class instanceServiceAccountCredentials final : public NonExchangeableCredentials {
 public:
  // Where the log lines go; the gRPC runtime's log by default.
  using LogFunc = std::function<void(api::log::Level, std::string_view)>;

  instanceServiceAccountCredentials(std::string metadata_service_addr, MetadataHTTPClient client);

  // The token and its expiry: one second before the service's "expires_in"
  // runs out, in whole seconds. A reply without a token gives an empty one,
  // which the SDK refuses as every empty token ("the instance metadata
  // service gave an empty IAM token"). Of a reply whose body does not read
  // as JSON, where a token it
  // carries cannot be found, the log and the errors write the status code
  // alone. Errors read "failed to get compute instance service account
  // token from instance metadata service: GET <url>: <cause>".
  fendral::errors::Result<CreateIamTokenResponse> IAMToken(const pkg::context::Context& ctx) override;
  std::string TokenSource() const override { return "the instance metadata service"; }

  // Test seams.
  void SetLog(LogFunc log) { log_ = std::move(log); }
  void SetNow(std::function<std::chrono::system_clock::time_point()> now) { now_ = std::move(now); }

 private:
  fendral::errors::Result<CreateIamTokenResponse> iamToken(const pkg::context::Context& ctx, const std::string& url);

  std::string metadataServiceAddr_;
  MetadataHTTPClient client_;
  LogFunc log_;
  std::function<std::chrono::system_clock::time_point()> now_;
};

// The instance's service account at the default address: a 1 s dial limit,
// no keep-alive, no proxy.
std::shared_ptr<NonExchangeableCredentials> InstanceServiceAccount();

// The same at another address ("host" or "host:port").
std::shared_ptr<instanceServiceAccountCredentials> newInstanceServiceAccountCredentials(
    std::string metadata_service_addr, MetadataHTTPClient client = {});

}  // namespace sdk
