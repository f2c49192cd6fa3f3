// Endpoint sets of the private APIs: a table from protobuf name prefixes
// ("zarvok.cloud.priv.iam", or "iam" relative to the private namespace) to
// endpoint parameters becomes a trie of name segments carrying endpoints.
//
//   ORUPPrefixToEndpoint table{{"iam", params}};
//   auto set = table.Endpoints();
//   auto ep = set->Lookup("zarvok.cloud.priv.iam.v1.UserService");  // the "iam" endpoint
#pragma once

#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "api/orupsdk/endpoint.h"
#include "fendral/errors/error.h"

namespace api::orupsdk {

inline constexpr std::string_view kPrivateNamespace = "zarvok.cloud.priv.";

// "orupsdk: client connection context closed".
const fendral::errors::Error& ErrConnContextClosed();

// A full protobuf name ("zarvok.cloud.priv.iam").
using FullProtoName = std::string;
// A name relative to the private namespace ("iam").
using ORUPFullProtoName = std::string;
FullProtoName FullName(const ORUPFullProtoName& name);

// An RPC method as gRPC names it: "/package.Service/Method".
struct MethodDescriptor {
  std::string path;
  // "package.Service.Method"
  std::string FullName() const;
  // "package.Service"
  std::string Service() const;
  bool operator<(const MethodDescriptor& o) const { return path < o.path; }
};

class PrefixEndpoints;

// Parameter records are shared, never copied, by the clones of a table.
class PrefixToEndpoint : public std::map<FullProtoName, std::shared_ptr<EndpointParams>> {
 public:
  using map::map;
  PrefixToEndpoint Clone() const { return *this; }
  std::shared_ptr<PrefixEndpoints> Endpoints() const;
};

class ORUPPrefixToEndpoint : public std::map<ORUPFullProtoName, std::shared_ptr<EndpointParams>> {
 public:
  using map::map;
  PrefixToEndpoint ToPrefixToEndpoint() const;
  std::shared_ptr<PrefixEndpoints> Endpoints() const { return ToPrefixToEndpoint().Endpoints(); }
};

// One node of the trie: the segment that leads to it, the endpoint of the
// prefix that ends here (if any) and the children by segment.
struct endpointTrie {
  std::string segment;
  std::shared_ptr<Endpoint> endpoint;
  std::unique_ptr<std::map<std::string, std::unique_ptr<endpointTrie>>> children;

  void add(std::vector<std::string> segments, size_t from, std::shared_ptr<Endpoint> ep);
  const endpointTrie* Child(const std::string& segment) const;
};

std::unique_ptr<endpointTrie> newEndpointTrie(const PrefixToEndpoint& table);

// The finished set; only read after it is built, except for the lookup cache,
// which its own lock guards.
class PrefixEndpoints {
 public:
  PrefixEndpoints(std::unique_ptr<endpointTrie> trie, PrefixToEndpoint table)
      : trie_(std::move(trie)), prefixToEndpoint_(std::move(table)) {}

  const endpointTrie& Trie() const { return *trie_; }
  const PrefixToEndpoint& Table() const { return prefixToEndpoint_; }

  // The endpoint of the longest prefix (whole segments) of a full name, or null.
  std::shared_ptr<Endpoint> Lookup(std::string_view full_name) const;
  // The same for a method's full name, remembered per method.
  std::shared_ptr<Endpoint> ForMethod(const MethodDescriptor& method);

  // Every distinct endpoint of the set.
  size_t EndpointCount() const;

 private:
  std::unique_ptr<endpointTrie> trie_;
  std::shared_mutex rw_;
  std::map<MethodDescriptor, std::shared_ptr<Endpoint>> descriptorToEndpoint_;
  PrefixToEndpoint prefixToEndpoint_;
};

}  // namespace api::orupsdk
