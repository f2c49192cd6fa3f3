// The roots every TLS connection of the tool trusts a server by, chosen by
// one rule: the PEM roots the caller gave, else the roots file that
// GRPC_DEFAULT_SSL_ROOTS_FILE_PATH names, else (unless the runtime's own
// switches GRPC_NOT_USE_SYSTEM_SSL_ROOTS or GRPC_SYSTEM_SSL_ROOTS_DIR say
// otherwise) the system's hashed certificate directory (SSL_CERT_DIR, else
// the distribution's own), from which only the roots a chain needs are read,
// else the system's bundle file. The API channel, the HTTP exchanges and the
// tool's own TLS connections all trust what it chooses.
//
//   ChosenRoots roots = ChooseServerRoots("");
//   if (roots.error) return roots.error;  // the roots file holds no certificate
//   if (roots.verifier) roots.verifier->Trust(ssl_ctx);
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fendral/errors/error.h"
#include "pkg/netconn/chain_verifier.h"

namespace pkg::netconn {

// Where the system keeps its roots: hashed directories, and bundle files for
// a system that has none of them. The first one found is used.
struct RootsPlaces {
  std::vector<std::string> hashed_dirs;
  std::vector<std::string> bundle_files;
};

// The usual places of the distributions (OpenSSL's own directory first).
const RootsPlaces& UsualRootsPlaces();

using GetEnvFunc = std::function<std::string(const char* name)>;

struct ChosenRoots {
  // Null when the runtime's own default roots apply (no roots found
  // anywhere, or the runtime told to use the ones it ships).
  std::shared_ptr<const ChainVerifier> verifier;
  // Set when the given roots or the roots file hold no certificate.
  fendral::errors::Error error;
  // Where the roots came from ("hashed directories /etc/ssl/certs").
  std::string source;
};

struct RootsChoice {
  // The environment; null reads the process's.
  GetEnvFunc getenv;
  // Null: UsualRootsPlaces().
  const RootsPlaces* places = nullptr;
  // Told why a roots file that is set was passed over; may be null.
  std::function<void(const std::string& why)> warn;
};

ChosenRoots ChooseServerRoots(const std::string& pem_roots, const RootsChoice& choice = {});

}  // namespace pkg::netconn
