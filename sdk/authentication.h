// The IAM token middleware: puts "authorization: Bearer <token>" on every
// call but the token request and the endpoint listing, from a cache per
// subject that is refreshed on expiry with one token request at a time.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>

#include "sdk/credentials.h"
#include "sdk/pkg/grpcclient/call.h"
#include "sdk/pkg/singleflight/singleflight.h"

namespace sdk {

// The SDK is the one implementation; tests supply their own.
class Authenticator {
 public:
  virtual ~Authenticator() = default;
  virtual fendral::errors::Result<CreateIamTokenResponse> CreateIAMToken(const pkg::context::Context& ctx) = 0;
  virtual fendral::errors::Result<CreateIamTokenResponse> CreateIAMTokenForServiceAccount(
      const pkg::context::Context& ctx, const std::string& service_account_id) = 0;
  // Where CreateIAMToken's tokens come from, for errors about one.
  virtual std::string TokenSource() const { return "the IAM token service"; }
};

using SAGetter = std::function<fendral::errors::Result<std::string>(const pkg::context::Context& ctx)>;

// A call option naming the service account on whose behalf one call runs.
class WithServiceAccountID : public grpcclient::CallOption {
 public:
  explicit WithServiceAccountID(SAGetter getter) : getter_(std::move(getter)) {}
  const SAGetter& getter() const { return getter_; }

 private:
  SAGetter getter_;
};

using NowFunc = std::function<std::chrono::system_clock::time_point()>;

// Thread-safe; lives as long as its SDK.
class IamTokenMiddleware {
 public:
  IamTokenMiddleware(Authenticator* authenticator, NowFunc now) : authenticator_(authenticator), now_(std::move(now)) {}

  grpcclient::UnaryInterceptor UnaryInterceptor();
  grpcclient::StreamInterceptor StreamInterceptor();

  // The token for the call's subject, cached or refreshed. A failed refresh
  // is an UNAUTHENTICATED status error; a token request refused unsent for
  // text that is not UTF-8 (pkg::genutil::InvalidUTF8Error) is returned as
  // it is, so that the run tells where the text was given.
  fendral::errors::Result<std::string> GetIAMToken(const pkg::context::Context& ctx, bool service_account_request,
                                                   const grpcclient::CallOptions& opts);

 private:
  struct State {
    std::string token;
    std::chrono::system_clock::time_point expires_at;
    int64_t version = 0;
  };
  // "" is the SDK's own credentials; "sa:<id>" a service account.
  using Subject = std::string;

  fendral::errors::Result<pkg::context::Context> ContextWithAuthMetadata(const pkg::context::Context& ctx,
                                                                        const std::string& method,
                                                                        const grpcclient::CallOptions& opts);
  fendral::errors::Result<Subject> CallAuthSubject(const pkg::context::Context& ctx, bool service_account_request,
                                                   const grpcclient::CallOptions& opts);
  fendral::errors::Result<std::string> UpdateToken(const pkg::context::Context& ctx, const Subject& subject,
                                                   int64_t seen_version);

  Authenticator* authenticator_;
  NowFunc now_;
  singleflight::Group<Subject, fendral::errors::Result<std::string>> single_flight_;
  std::shared_mutex mutex_;
  std::map<Subject, State> subject_to_state_;
};

}  // namespace sdk
