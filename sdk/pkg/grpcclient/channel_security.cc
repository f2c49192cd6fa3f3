/*
 * Builds the gRPC credentials for a channel from its Security setting. For verified TLS,
 * NewChannelSecurity takes the shared chain verifier from ServerRoots and wraps it in a
 * ServerChainCheck, which the runtime calls during handshakes. A refused chain leaves its reason
 * in a ServerRefusal held by both the check and the returned ChannelSecurity, so the dialling side
 * can read it. The roots are chosen once, on first use, and the outcome is kept, errors included.
 */
#include "sdk/pkg/grpcclient/channel_security.h"

#include <grpcpp/security/credentials.h>
#include <grpcpp/security/tls_certificate_provider.h>
#include <grpcpp/security/tls_certificate_verifier.h>
#include <grpcpp/security/tls_credentials_options.h>

#include "api/pkg/log/grpcbridge/grpcbridge.h"
#include "fendral/errors/wrapper.h"

namespace sdk::grpcclient {

namespace {

using pkg::netconn::ChainVerifier;
namespace gx = grpc::experimental;

// A self-signed root whose key was thrown away. The runtime needs a root of
// its own or it loads its whole default bundle; the server's chain is never
// checked against this one, only in the verifier below.
constexpr char kPlaceholderRoot[] = R"(-----BEGIN CERTIFICATE-----
MIIBVTCCAQegAwIBAgIUOqIwzFcCw0ty7GhlmsIh+VbNEpQwBQYDK2VwMB8xHTAb
BgNVBAMMFG9ydSBwbGFjZWhvbGRlciByb290MCAXDTI2MTIyODAyMTA0OFoYDzIx
MjYxMjA0MDIxMDQ4WjAfMR0wGwYDVQQDDBRvcnUgcGxhY2Vob2xkZXIgcm9vdDAq
MAUGAytlcAMhAD7h1MgXj7ZycXpwzihdk91shRaZV/5mhLPqLnfkZ6LKo1MwUTAd
BgNVHQ4EFgQUQJPikeh7muOLUkyRz+57aPMr34MwHwYDVR0jBBgwFoAUQJPikeh7
muOLUkyRz+57aPMr34MwDwYDVR0TAQH/BAUwAwEB/zAFBgMrZXADQQBRUpcjDGeo
tpVZpMoqOHYLZK87z7tVC1F6HTXTiWwE+y257uUJ+ekzMxQuWwYwnGBPDOtG4P9r
LGZdUE046ykJ
-----END CERTIFICATE-----
)";

// The host of a target name ("host", "host:port", "[v6]:port").
std::string HostOf(std::string_view target) {
  // "[::1]:443" gives "::1" and "host:443" gives "host". A bare "::1" has more than one colon, so
  // it is kept whole and does not lose its last group as if that were a port.
  if (!target.empty() && target.front() == '[') {
    size_t close = target.find(']');
    if (close != std::string_view::npos) return std::string(target.substr(1, close - 1));
  }
  size_t colon = target.rfind(':');
  if (colon != std::string_view::npos && target.find(':') == colon) target = target.substr(0, colon);
  return std::string(target);
}

// Checks each handshake's chain and remembers why the last one was refused.
class ServerChainCheck : public gx::ExternalCertificateVerifier {
 public:
  ServerChainCheck(std::shared_ptr<const ChainVerifier> verifier, std::shared_ptr<ServerRefusal> refusal)
      : verifier_(std::move(verifier)), refusal_(std::move(refusal)) {}

  bool Verify(gx::TlsCustomVerificationCheckRequest* request, std::function<void(grpc::Status)>,
              grpc::Status* sync_status) override {
    grpc::string_ref chain = request->peer_cert_full_chain();
    grpc::string_ref target = request->target_name();
    std::string host = HostOf(std::string_view(target.data(), target.size()));
    auto reason = verifier_->Verify(std::string_view(chain.data(), chain.size()), host);
    if (!reason) {
      *sync_status = grpc::Status::OK;
      // True tells the runtime that the verdict is already in sync_status, so the callback goes
      // unused; a refused chain returns true as well. Returning false would leave the handshake
      // waiting for that callback.
      return true;
    }
    std::string text = "the server's certificate for " + host + " could not be verified: " + *reason;
    // The reason is stored before the verdict is returned, so it is there by the time the failed
    // handshake shows on the channel.
    refusal_->Set(text);
    *sync_status = grpc::Status(grpc::StatusCode::UNAUTHENTICATED, text);
    return true;
  }

  // Verify finishes before it returns, so there is no pending check to stop.
  void Cancel(gx::TlsCustomVerificationCheckRequest*) override {}

 private:
  std::shared_ptr<const ChainVerifier> verifier_;
  std::shared_ptr<ServerRefusal> refusal_;
};

gx::TlsChannelCredentialsOptions PlaceholderRootOptions() {
  gx::TlsChannelCredentialsOptions options;
  options.set_certificate_provider(std::make_shared<gx::StaticDataCertificateProvider>(kPlaceholderRoot));
  // Makes the runtime take its roots from the provider set above; setting the provider does not do
  // that by itself.
  options.watch_root_certs();
  // The runtime's own chain check would run against the placeholder.
  options.set_verify_server_certs(false);
  return options;
}

}  // namespace

// places is kept as a bare pointer, so what it points to must live at least until the first
// Verifier or Source call has run Choose.
ServerRoots::ServerRoots(std::string pem_roots, GetEnvFunc getenv, const RootsPlaces* places)
    : pem_roots_(std::move(pem_roots)), getenv_(std::move(getenv)), places_(places) {}

fendral::errors::Result<std::shared_ptr<const ChainVerifier>> ServerRoots::Verifier() {
  // Concurrent first callers block here until Choose is done, after which the fields no longer
  // change and are read without a lock. A failed choice is not tried again: later calls get the
  // same error.
  std::call_once(once_, [this] { Choose(); });
  if (error_) return error_;
  return verifier_;
}

std::string ServerRoots::Source() {
  std::call_once(once_, [this] { Choose(); });
  return source_;
}

void ServerRoots::Choose() {
  pkg::netconn::ChosenRoots chosen = pkg::netconn::ChooseServerRoots(
      pem_roots_, {.getenv = getenv_, .places = places_, .warn = [](const std::string& why) {
                     api::log::grpcbridge::Forward(api::log::Level::kWarn, why);
                   }});
  verifier_ = std::move(chosen.verifier);
  error_ = std::move(chosen.error);
  source_ = std::move(chosen.source);
}

void ServerRefusal::Set(std::string text) {
  std::lock_guard lock(mu_);
  text_ = std::move(text);
}

std::optional<std::string> ServerRefusal::Get() const {
  // Handshakes may run on the runtime's threads while a dial reads the text, hence the lock and
  // the returned copy.
  std::lock_guard lock(mu_);
  return text_;
}

fendral::errors::Result<ChannelSecurity> NewChannelSecurity(Security security, ServerRoots& roots) {
  switch (security) {
    case Security::kPlaintext:
      return ChannelSecurity{grpc::InsecureChannelCredentials(), nullptr};
    case Security::kTLSSkipVerify: {
      gx::TlsChannelCredentialsOptions options = PlaceholderRootOptions();
      // The no-op verifier replaces the check at the handshake; this turns off the separate
      // comparison of a call's host with the certificate's names.
      options.set_check_call_host(false);
      options.set_certificate_verifier(std::make_shared<gx::NoOpCertificateVerifier>());
      return ChannelSecurity{gx::TlsCredentials(options), nullptr};
    }
    case Security::kTLS:
      break;
  }
  ORU_ASSIGN_OR_RETURN(std::shared_ptr<const ChainVerifier> verifier, roots.Verifier());
  // With no roots found, the runtime checks the chain against its own defaults, and the null
  // refusal tells the caller that no reason will be recorded.
  if (!verifier) return ChannelSecurity{grpc::SslCredentials(grpc::SslCredentialsOptions()), nullptr};
  // Made anew for each channel, so one server's refusal is not reported for another, while the
  // verifier is shared.
  auto refusal = std::make_shared<ServerRefusal>();
  gx::TlsChannelCredentialsOptions options = PlaceholderRootOptions();
  options.set_certificate_verifier(gx::ExternalCertificateVerifier::Create<ServerChainCheck>(verifier, refusal));
  return ChannelSecurity{gx::TlsCredentials(options), refusal};
}

}  // namespace sdk::grpcclient
