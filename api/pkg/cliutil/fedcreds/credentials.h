// Federation credentials: a profile with a federation id signs the user in
// through the browser and a loopback server of its own, and keeps the IAM
// token in the encrypted per-profile cache until shortly before it expires.
//
//   ORU_ASSIGN_OR_RETURN(auto creds, NewCredentials({.logger = log, .federation_id = id, ...}));
//   ORU_ASSIGN_OR_RETURN(Token token, creds->IAMToken(ctx));
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "api/pkg/cliutil/fedcreds/frontend.h"
#include "api/pkg/cliutil/fedcreds/token_cache.h"
#include "api/pkg/log/logger.h"
#include "fendral/errors/error.h"
#include "pkg/clock/clock.h"
#include "pkg/context/context.h"
#include "pkg/fs/fs.h"
#include "pkg/ioutil2/writer.h"

namespace api::cliutil::fedcreds {

// Presents the sign-in address to the user (opens it, or prints it).
using OpenInBrowserFunc = std::function<fendral::errors::Error(const std::string& url)>;

// The arguments of NewCredentials. The streams, file system and clock must
// outlive the credentials; fs, open_in_browser, clock and key may be left
// empty (the real file system, the system browser, the system clock and
// the machine-id key); frontend must be filled.
struct Params {
  std::shared_ptr<api::log::Logger> logger;
  std::string federation_id;
  // Host, optionally with port and path; no scheme. Empty means the
  // frontend's default.
  std::string federation_endpoint;
  std::string token_store_path;
  // Wait for the Enter key before opening the browser.
  bool interactive = false;
  pkg::ioutil2::Reader* stdin_stream = nullptr;
  pkg::ioutil2::Writer* stderr_stream = nullptr;
  pkg::fs::FileSystem* fs = nullptr;
  OpenInBrowserFunc open_in_browser;
  const pkg::clock::Clock* clock = nullptr;
  KeySource key;
  Frontend frontend;
};

class Credentials {
 public:
  // The cached token while it is valid for this federation, else a new
  // sign-in whose token is stored in the cache. The sign-in waits for the
  // user for up to an hour, and an answer bound of `ctx` does not count that
  // time (pkg::context::PersonWait). Not for concurrent use.
  fendral::errors::Result<Token> IAMToken(const pkg::context::Context& ctx);

  const CredentialsData& Cached() const { return credentials_; }

 private:
  friend fendral::errors::Result<std::unique_ptr<Credentials>> NewCredentials(Params params);
  bool TokenExpired() const;
  fendral::errors::Error StoreCredentials();
  fendral::errors::Result<Token> GetToken(const pkg::context::Context& ctx);

  Params params_;
  CredentialsData credentials_;
};

// Fills the defaults, creates the cache's directory (0775 less the umask) and loads the
// cache; a cache that cannot be read or decrypted fails here.
fendral::errors::Result<std::unique_ptr<Credentials>> NewCredentials(Params params);

// The sign-in address: "https://<endpoint>/federations/<id>?redirectUrl=<redirect>".
fendral::errors::Result<std::string> PrepareURL(const std::string& federation_endpoint,
                                                const std::string& federation_id, const std::string& redirect);

}  // namespace api::cliutil::fedcreds
