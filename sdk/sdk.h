// The SDK object: the one handle through which commands reach the cloud.
// Building it opens nothing; the first call that needs a service lists the
// cloud's endpoints (once per SDK, concurrent callers sharing one listing)
// and dials the service's address (once per address).
//
//   ORU_ASSIGN_OR_RETURN(auto sdk, sdk::Build(ctx, {.Credentials = creds, .Endpoint = "api.example:443"}, opts));
//   auto client = sdk->Client<zarvok::cloud::compute::v1::InstanceServiceClient>();
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sdk/authentication.h"
#include "sdk/credentials.h"
#include "sdk/pkg/grpcclient/conn_context.h"
#include "sdk/pkg/singleflight/singleflight.h"

namespace sdk {

namespace gen {
namespace ai {
class AI;
}  // namespace ai
namespace billing {
class Billing;
}  // namespace billing
namespace loadtesting {
class Loadtesting;
namespace agentapi {
class LoadtestingAgentAPI;
}  // namespace agentapi
}  // namespace loadtesting
namespace velora {
class Velora;
}  // namespace velora
}  // namespace gen

// The public API's address, used when no endpoint is configured.
inline constexpr char kDefaultEndpoint[] = "api.zarvok.example:443";

struct TLSConfig {
  // Accept any server certificate (--insecure).
  bool InsecureSkipVerify = false;
  // PEM roots; empty means the system roots (or GRPC_DEFAULT_SSL_ROOTS_FILE_PATH).
  std::string RootCAs;
};

struct Config {
  std::shared_ptr<sdk::Credentials> Credentials;
  // 0 means 20 s; negative: dials neither block nor time out.
  std::chrono::nanoseconds DialContextTimeout{0};
  std::optional<sdk::TLSConfig> TLSConfig;
  // "host:port"; empty means kDefaultEndpoint.
  std::string Endpoint;
  bool Plaintext = false;
};

// One entry of the endpoint list.
struct ApiEndpoint {
  std::string id;
  std::string address;
};

// A service id that the endpoint list does not name.
class ServiceIsNotAvailableError : public fendral::errors::ErrorValue {
 public:
  ServiceIsNotAvailableError(std::string service_id, std::string api_endpoint, std::vector<std::string> available)
      : ServiceID(std::move(service_id)), APIEndpoint(std::move(api_endpoint)), available_(std::move(available)) {}
  std::string Text() const override;
  const std::string ServiceID;
  const std::string APIEndpoint;

 private:
  std::vector<std::string> available_;
};

class SDK;

// A deferred name-to-id lookup that Resolve runs.
class Resolver {
 public:
  virtual ~Resolver() = default;
  virtual fendral::errors::Error Err() const = 0;
  virtual std::string ID() const = 0;
  virtual fendral::errors::Error Run(const pkg::context::Context& ctx, SDK& sdk,
                                     const grpcclient::CallOptions& opts) = 0;
};

// Shared by every task of a run; all operations are thread-safe.
class SDK : public Authenticator {
 public:
  // "credentials required" without credentials; "unsupported credentials
  // type %T" for a kind that is neither exchangeable nor non-exchangeable.
  static fendral::errors::Result<std::shared_ptr<SDK>> Build(const pkg::context::Context& ctx, Config conf,
                                                             std::vector<grpcclient::DialOption> extra = {});
  // As Build, with a dialer of the caller's (tests count dials with it).
  static fendral::errors::Result<std::shared_ptr<SDK>> BuildWithDialer(Config conf,
                                                                       std::vector<grpcclient::DialOption> extra,
                                                                       grpcclient::Dialer dialer);

  // The connection getter of one service id; cheap, all work happens when
  // called. Valid while this SDK lives.
  grpcclient::ConnGetter GetConn(const std::string& service_id);

  // A generated service client bound to its service's id.
  template <class Client>
  Client ServiceClient() {
    return Client(GetConn(std::string(Client::kServiceId)));
  }

  // Service groups (sdk/gen/ai, sdk/gen/velora, sdk/gen/billing,
  // sdk/gen/loadtesting, sdk/gen/loadtesting/agent-api); each call builds a
  // new group on the connection getter of its endpoint id.
  gen::ai::AI AI();
  gen::velora::Velora Velora();
  gen::billing::Billing Billing();
  gen::loadtesting::Loadtesting Loadtesting();
  gen::loadtesting::agentapi::LoadtestingAgentAPI LoadtestingAgent();

  std::optional<ApiEndpoint> Endpoint(const std::string& service_id) const;
  std::vector<std::string> KnownServices() const;
  fendral::errors::Error InitErr() const;
  fendral::errors::Error CheckEndpointConnection(const pkg::context::Context& ctx, const std::string& service_id);
  fendral::errors::Error Shutdown(const pkg::context::Context& ctx);
  // Runs every resolver in a task of its own; the errors gathered.
  fendral::errors::Error Resolve(const pkg::context::Context& ctx, const std::vector<Resolver*>& resolvers);

  fendral::errors::Result<CreateIamTokenResponse> CreateIAMToken(const pkg::context::Context& ctx) override;
  fendral::errors::Result<CreateIamTokenResponse> CreateIAMTokenForServiceAccount(
      const pkg::context::Context& ctx, const std::string& service_account_id) override;

  const Config& conf() const { return conf_; }

 private:
  SDK() = default;
  fendral::errors::Error InitConns(const pkg::context::Context& ctx);
  bool InitDone() const;

  Config conf_;
  std::unique_ptr<IamTokenMiddleware> middleware_;
  std::unique_ptr<grpcclient::ConnContext> cc_;
  mutable std::mutex endpoints_mu_;
  bool init_done_ = false;
  std::map<std::string, ApiEndpoint> ep_;
  mutable std::mutex mu_err_;
  fendral::errors::Error init_err_;
  singleflight::Call<fendral::errors::Error> init_call_;
};

}  // namespace sdk
