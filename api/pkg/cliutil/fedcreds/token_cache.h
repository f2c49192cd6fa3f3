// The federation token cache: one JSON file per profile under "credentials"
// beside the profiles file, holding the IAM token sealed with a key bound to
// this machine and a CRC-32C of the sealed bytes ("orutkn_<hex>_<crc>").
//
//   ORU_ASSIGN_OR_RETURN(auto data, LoadCredentials(fs, path, default_endpoint, *logger));
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "api/pkg/log/logger.h"
#include "fendral/errors/error.h"
#include "pkg/clock/clock.h"
#include "pkg/fs/fs.h"

namespace api::cliutil::fedcreds {

// An IAM token and its expiry (none when the sign-in gave none).
struct Token {
  std::string value;
  std::optional<pkg::clock::Time> expires_at;
};

struct FederationCredentialsData {
  std::string federation_id;
  std::string federation_endpoint;
  std::optional<Token> token;
};

// Gives the 32-byte sealing key; missing means the machine id's.
using KeySource = std::function<fendral::errors::Result<std::string>()>;

// The cache contents; in memory the token is always the plain one.
struct CredentialsData {
  std::optional<FederationCredentialsData> federation_credentials;

  // The file's bytes: indented JSON with the token sealed under the key.
  fendral::errors::Result<std::string> MarshalEncryptToken(const KeySource& key = {}) const;
};

// The stored text of sealed bytes, and the sealed bytes of a stored text
// (the error "iam token is corrupted" for a wrong form or checksum).
std::string FormatTokenForStore(std::string_view sealed);
fendral::errors::Result<std::string> ParseUnloadedToken(std::string_view stored);

// Reads the cache at path. A missing file, and a file whose stored token
// text is damaged (logged), give empty contents; a path that holds no cache
// to rewrite (a FIFO, a socket, a terminal; see
// pkg::fs::RefuseRewritingStream) is refused before it is read ("iam token
// file 'x' read fail: 'x' is a pipe, which holds no token cache to
// rewrite"); a file that is not the
// cache's JSON is the error "credentials unmarshal fail", and a token that
// does not decrypt under this machine's key "decrypt token fail: ...".
// Stored credentials without an endpoint get `default_endpoint`. The token
// read is a secret of the run (pkg::logutil::RegisterSecret) from then on.
fendral::errors::Result<CredentialsData> LoadCredentials(pkg::fs::FileSystem& fs, const std::string& path,
                                                         const std::string& default_endpoint,
                                                         const api::log::Logger& logger, const KeySource& key = {});

// Marks the cached token expired (its expiry 60 s before now) so that the
// next run signs in again; "file '<path>' invalid" when there is no token.
// The file's lock is held from the read to the write.
fendral::errors::Error ExpireCurrentCredentials(pkg::fs::FileSystem& fs, const std::string& path,
                                                const std::string& default_endpoint,
                                                const api::log::Logger& logger, const pkg::clock::Clock& clock,
                                                const KeySource& key = {});

// Writes data as the whole file at path, under the file's lock (see
// pkg::fs::FileLock): through its one temporary file of mode 0600, flushed
// and renamed over the target, so the file never has a wider mode nor half
// its content. Failure, a lock wait that ran out included: the error
// "file '<path>' write fail: <cause>".
fendral::errors::Error WriteSecretFile(const std::string& path, std::string_view data);

}  // namespace api::cliutil::fedcreds
