// The transport security of a channel. Verified TLS checks the server's chain
// in the tool's own verifier, against the roots chosen once per SDK by the
// rule of every TLS connection of the tool (pkg/netconn/server_roots.h). A
// refused chain is remembered, so that a dial ends at once with the reason.
//
//   auto roots = std::make_shared<ServerRoots>("");
//   ORU_ASSIGN_OR_RETURN(ChannelSecurity security, NewChannelSecurity(Security::kTLS, roots));
//   auto channel = grpc::CreateCustomChannel(target, security.credentials, args);
//   if (auto why = security.refusal->Get()) ...  // the server's chain was refused
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fendral/errors/error.h"
#include "pkg/netconn/chain_verifier.h"
#include "pkg/netconn/server_roots.h"
#include "sdk/pkg/grpcclient/conn.h"

namespace grpc {
class ChannelCredentials;
}

namespace sdk::grpcclient {

using pkg::netconn::GetEnvFunc;
using pkg::netconn::RootsPlaces;
using pkg::netconn::UsualRootsPlaces;

// The verifier of server chains for the given roots (empty: the roots file
// or the system's), chosen on first use and then shared by every channel of
// the SDK. Thread-safe.
class ServerRoots {
 public:
  explicit ServerRoots(std::string pem_roots, GetEnvFunc getenv = nullptr, const RootsPlaces* places = nullptr);

  // Null when no roots were found anywhere: the runtime's own default roots
  // then apply. An error when the given roots or the roots file hold no
  // certificate.
  fendral::errors::Result<std::shared_ptr<const pkg::netconn::ChainVerifier>> Verifier();
  // Where the roots came from ("hashed directories /etc/ssl/certs"), for the log.
  std::string Source();

 private:
  void Choose();

  std::string pem_roots_;
  GetEnvFunc getenv_;
  const RootsPlaces* places_;
  std::once_flag once_;
  std::shared_ptr<const pkg::netconn::ChainVerifier> verifier_;
  fendral::errors::Error error_;
  std::string source_;
};

// The last refusal of a server's chain on one channel:
// "the server's certificate for HOST could not be verified: REASON".
class ServerRefusal {
 public:
  void Set(std::string text);
  std::optional<std::string> Get() const;

 private:
  mutable std::mutex mu_;
  std::optional<std::string> text_;
};

struct ChannelSecurity {
  std::shared_ptr<grpc::ChannelCredentials> credentials;
  // Null unless the tool's verifier checks the server.
  std::shared_ptr<ServerRefusal> refusal;
};

// The credentials of one channel. `roots` is used only by kTLS.
fendral::errors::Result<ChannelSecurity> NewChannelSecurity(Security security, ServerRoots& roots);

}  // namespace sdk::grpcclient
