#include "api/orupsdk/endpoint.h"

#include <grpcpp/security/credentials.h>
#include <grpcpp/security/tls_certificate_verifier.h>
#include <grpcpp/security/tls_credentials_options.h>

#include <typeinfo>

namespace api::orupsdk {

std::shared_ptr<grpc::ChannelCredentials> DialOption::ChannelCredentials() const {
  switch (transport_credentials) {
    case TransportSecurity::kPlaintext: return grpc::InsecureChannelCredentials();
    case TransportSecurity::kTLSSkipVerify: {
      grpc::experimental::TlsChannelCredentialsOptions options;
      options.set_verify_server_certs(false);
      options.set_check_call_host(false);
      options.set_certificate_verifier(std::make_shared<grpc::experimental::NoOpCertificateVerifier>());
      return grpc::experimental::TlsCredentials(options);
    }
    case TransportSecurity::kDefaultTLS: break;
  }
  return grpc::SslCredentials(grpc::SslCredentialsOptions());
}

std::shared_ptr<const EndpointOption> Plaintext() { return std::make_shared<plaintextOption>(); }
std::shared_ptr<const EndpointOption> SkipTLSVerify() { return std::make_shared<skipTLSVerify>(); }

void EndpointParams::Append(std::vector<std::shared_ptr<const EndpointOption>> options) {
  for (auto& o : options) Options.push_back(std::move(o));
}

const TransportCredentialEndpointOption* EndpointParams::TransportCredentials() const {
  for (auto it = Options.rbegin(); it != Options.rend(); ++it) {
    if (auto* t = dynamic_cast<const TransportCredentialEndpointOption*>(it->get())) return t;
  }
  return nullptr;
}

std::shared_ptr<Endpoint> EndpointParams::Build() const {
  auto ep = std::make_shared<Endpoint>();
  ep->Addr = Addr;
  const auto* tc = TransportCredentials();
  ep->DialOptions.push_back(tc ? tc->GetDialOption() : DialOption{TransportSecurity::kDefaultTLS});
  for (const auto& o : Options) {
    if (!dynamic_cast<const TransportCredentialEndpointOption*>(o.get())) ep->DialOptions.push_back(o->GetDialOption());
  }
  return ep;
}

bool SameContent(const EndpointParams& a, const EndpointParams& b) {
  if (a.Addr != b.Addr || a.Options.size() != b.Options.size()) return false;
  for (size_t i = 0; i < a.Options.size(); ++i) {
    const EndpointOption& x = *a.Options[i];
    const EndpointOption& y = *b.Options[i];
    if (typeid(x) != typeid(y)) return false;
  }
  return true;
}

std::shared_ptr<Endpoint> EndpointAllocator::Endpoint(const std::shared_ptr<EndpointParams>& params) {
  auto& pairs = by_addr_[params->Addr];
  for (const auto& pair : pairs) {
    if (SameContent(*pair.params, *params)) return pair.endpoint;
  }
  auto ep = params->Build();
  pairs.push_back({params, ep});
  return ep;
}

}  // namespace api::orupsdk
