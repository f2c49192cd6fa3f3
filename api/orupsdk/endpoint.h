// Endpoints of the cloud's private gRPC APIs: an address with options
// (`EndpointParams`) becomes an address with ready dial options (`Endpoint`);
// an `EndpointAllocator` hands out one endpoint per distinct parameter content.
//
//   auto params = std::make_shared<EndpointParams>(EndpointParams{"iam.example:443"});
//   params->Append({SkipTLSVerify()});
//   std::shared_ptr<Endpoint> ep = allocator.Endpoint(params);
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace grpc {
class ChannelCredentials;
}

namespace api::orupsdk {

// How a connection is secured.
enum class TransportSecurity {
  kDefaultTLS,     // the system's roots, full verification
  kPlaintext,      // no TLS at all
  kTLSSkipVerify,  // TLS without checking the server's chain or host name
};

// One gRPC dial option. Every option the endpoints use sets the transport
// credentials; the credentials themselves are made only when a connection
// is about to be dialled, so building endpoints does no input or output.
struct DialOption {
  TransportSecurity transport_credentials = TransportSecurity::kDefaultTLS;

  std::shared_ptr<grpc::ChannelCredentials> ChannelCredentials() const;
  bool operator==(const DialOption&) const = default;
};

class EndpointOption {
 public:
  virtual ~EndpointOption() = default;
  virtual DialOption GetDialOption() const = 0;
};

// An option that decides the connection's transport security.
class TransportCredentialEndpointOption : public EndpointOption {
 public:
  virtual void IsTransportCredentialOption() const = 0;
};

class plaintextOption final : public TransportCredentialEndpointOption {
 public:
  DialOption GetDialOption() const override { return {TransportSecurity::kPlaintext}; }
  void IsTransportCredentialOption() const override {}
};

class skipTLSVerify final : public TransportCredentialEndpointOption {
 public:
  DialOption GetDialOption() const override { return {TransportSecurity::kTLSSkipVerify}; }
  void IsTransportCredentialOption() const override {}
};

std::shared_ptr<const EndpointOption> Plaintext();
std::shared_ptr<const EndpointOption> SkipTLSVerify();

struct Endpoint {
  std::string Addr;
  // The first option always sets the transport credentials.
  std::vector<DialOption> DialOptions;
};

struct EndpointParams {
  std::string Addr;  // "host:port"
  std::vector<std::shared_ptr<const EndpointOption>> Options;

  void Append(std::vector<std::shared_ptr<const EndpointOption>> options);
  // The last transport-credential option, or null.
  const TransportCredentialEndpointOption* TransportCredentials() const;
  // A new endpoint: the transport credentials of the last such option (the
  // default TLS ones when there is none), then the dial options of the other
  // options in order.
  std::shared_ptr<Endpoint> Build() const;
};

// Whether two records have equal content: the same address and options of
// the same kinds in the same order.
bool SameContent(const EndpointParams& a, const EndpointParams& b);

struct paramsToEndpointPair {
  std::shared_ptr<EndpointParams> params;
  std::shared_ptr<Endpoint> endpoint;
};

// Allocates endpoints so that records of equal content share one. Not
// thread-safe; each trie build uses its own.
class EndpointAllocator {
 public:
  std::shared_ptr<orupsdk::Endpoint> Endpoint(const std::shared_ptr<EndpointParams>& params);

 private:
  std::map<std::string, std::vector<paramsToEndpointPair>> by_addr_;
};

}  // namespace api::orupsdk
