/*
 * Supplies an IAM token for a federation, from the cache while it is valid and otherwise through a
 * browser sign-in. NewCredentials fills in defaults and loads the cache; IAMToken then either
 * returns the cached token or announces the sign-in, calls GetToken and stores the result.
 * GetToken starts a loopback server, sends the browser to an address that redirects back to it,
 * and waits for the token to arrive. credentials_ holds the current record, and params_ keeps the
 * settings that record is compared with.
 */
#include "api/pkg/cliutil/fedcreds/credentials.h"

#include <fmt/format.h>

#include "api/pkg/cliutil/fedcreds/browser/browser.h"
#include "api/pkg/cliutil/fedcreds/server.h"
#include "fendral/errors/wrapper.h"
#include "pkg/grpcstatus/status.h"
#include "pkg/netconn/authority.h"
#include "pkg/strutil/quote.h"

namespace api::cliutil::fedcreds {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;

constexpr auto kSignInPause = std::chrono::seconds(3);
constexpr auto kSignInLimit = std::chrono::hours(1);
constexpr auto kExpiryMargin = std::chrono::seconds(60);

// Browser-step failures reach the user as internal call errors.
Error WrapError(const Frontend& frontend, const Error& err) {
  if (!err) return nullptr;
  return frontend.call_error(pkg::grpcstatus::Error(pkg::grpcstatus::Code::kInternal, fendral::errors::TextOf(err)));
}

// Refuses an empty host, spaces, control characters, bytes outside ASCII and characters that would
// end the host or change its meaning within an address.
bool ValidHost(std::string_view host) {
  if (host.empty()) return false;
  for (char c : host) {
    if (c <= ' ' || c == '?' || c == '#' || c == '%' || c == '\\' || c == '@' || static_cast<unsigned char>(c) >= 0x7f) {
      return false;
    }
  }
  return true;
}

}  // namespace

Result<std::string> PrepareURL(const std::string& federation_endpoint, const std::string& federation_id,
                               const std::string& redirect) {
  // The endpoint is read as every address a person gives: a user and
  // password in it are refused, and it is named without them.
  const pkg::netconn::AddressAuthority read = pkg::netconn::ReadAuthority(federation_endpoint, 0);
  ORU_RETURN_IF_ERROR(pkg::netconn::RefuseUserInfo(read));
  if (!ValidHost(read.host_port)) {
    return fendral::errors::Newf("the federation endpoint {} does not start with a valid host name",
                                 pkg::strutil::Quote(read.shown));
  }
  // Any query or fragment of the endpoint is cut off, since this function adds its own query. With
  // nothing after the host and the id "f1", the path becomes "/federations/f1".
  std::string path = read.rest.substr(0, read.rest.find_first_of("?#"));
  if (path.empty()) path = "/";
  // The id is one segment of the path, and the query the one parameter.
  path += "federations/" + PathSegmentEscape(federation_id);
  // The redirect is itself an address, so it is escaped to stay a single parameter value.
  return "https://" + read.host_port + path + "?redirectUrl=" + QueryEscape(redirect);
}

Result<std::unique_ptr<Credentials>> NewCredentials(Params params) {
  // Refers into params, so it must not be used after params is moved into the new object below.
  const Frontend& frontend = params.frontend;
  // Stored back into params, so TokenExpired later compares the cache with the endpoint really
  // used and not with an empty string.
  if (params.federation_endpoint.empty()) params.federation_endpoint = frontend.default_federation_endpoint;
  // The system is checked for a browser only when the caller brings no way of its own to present
  // the address.
  if (!params.open_in_browser) {
    const bool wsl = frontend.is_wsl();
    if (!browser::OpenURLSupported(wsl)) {
      return frontend.user_error(
          nullptr, "federation id authentication is not supported on this system because the browser can not be opened");
    }
    params.open_in_browser = [wsl](const std::string& url) { return browser::OpenURL(url, wsl); };
  }
  if (!params.fs) params.fs = &pkg::fs::OsFileSystem::Instance();
  if (!params.clock) params.clock = &pkg::clock::RealClock::Instance();
  if (!params.logger) params.logger = api::log::NewNop();
  // The cache file itself is 0600; its directory gets 0775 less the umask.
  if (Error err = params.fs->MkdirAll(pkg::fs::Dir(params.token_store_path), 0775)) {
    return frontend.user_error(
        nullptr, fmt::format("Failed to create folder to store federation credentials: {}", fendral::errors::TextOf(err)));
  }
  auto data = LoadCredentials(*params.fs, params.token_store_path, frontend.default_federation_endpoint,
                              *params.logger, params.key);
  if (!data.ok()) return frontend.user_error(nullptr, fendral::errors::TextOf(data.error()));
  auto creds = std::unique_ptr<Credentials>(new Credentials());
  creds->params_ = std::move(params);
  creds->credentials_ = std::move(data).value();
  return creds;
}

// Anything missing counts as expired: no record, no token or no expiry time. So does a record made
// for another federation id or endpoint, which keeps a changed profile from using the old token.
bool Credentials::TokenExpired() const {
  const auto& fc = credentials_.federation_credentials;
  if (!fc) return true;
  if (fc->federation_id != params_.federation_id) return true;
  if (fc->federation_endpoint != params_.federation_endpoint) return true;
  if (!fc->token) return true;
  if (!fc->token->expires_at) return true;
  // With an expiry of 12:00:00 the token is still used at 11:59:00, where both sides are equal,
  // and is renewed from then on.
  return params_.clock->Now() + kExpiryMargin > *fc->token->expires_at;
}

Error Credentials::StoreCredentials() {
  ORU_ASSIGN_OR_RETURN(std::string bytes, credentials_.MarshalEncryptToken(params_.key));
  return WriteSecretFile(params_.token_store_path, bytes);
}

Result<Token> Credentials::IAMToken(const pkg::context::Context& call_ctx) {
  if (!TokenExpired()) return *credentials_.federation_credentials->token;
  // The sign-in waits for the user: the time it takes is not the server's,
  // and a bound on the call's answers does not count it.
  pkg::context::PersonWait person(call_ctx);
  const pkg::context::Context& ctx = person.context();
  const auto& log = *params_.logger;
  if (params_.stderr_stream) {
    params_.stderr_stream->Write(fmt::format(
        "\nYou are going to be authenticated via federation-id '{}'.\nYour federation authentication web site will be "
        "opened.\nAfter your successful authentication, you will be redirected to cloud console'.\n\n",
        params_.federation_id));
  }
  const Frontend& frontend = params_.frontend;
  // Waiting for Enter needs both streams, one for the prompt and one for the answer; without them
  // a short pause leaves time to read the notice.
  if (params_.interactive && params_.stdin_stream && params_.stderr_stream) {
    auto line = frontend.input_line(*params_.stdin_stream, *params_.stderr_stream, "Press 'enter' to continue...");
    if (!line.ok()) {
      log.Error("error while waiting for user input", {api::log::Err(line.error())});
      return frontend.user_error(
          nullptr, fmt::format("error while waiting for user input: {}", fendral::errors::TextOf(line.error())));
    }
  } else if (dynamic_cast<const pkg::clock::RealClock*>(params_.clock)) {
    // Sleeping on the context lets a cancelled call end the pause at once.
    if (!ctx.Sleep(kSignInPause)) return ctx.Err();
  } else {
    // Any other clock sleeps by its own time, so cancellation is checked only afterwards.
    params_.clock->Sleep(kSignInPause);
    if (ctx.Done()) return ctx.Err();
  }
  // Bounds the whole exchange, from starting the server to receiving the token, if the user never
  // finishes.
  auto [signin_ctx, cancel] = ctx.WithTimeout(kSignInLimit);
  log.Debug("querying for federation-id token");
  auto token = GetToken(signin_ctx);
  cancel();
  if (!token.ok()) {
    log.Error("failed to query for federation-id token", {api::log::Err(token.error())});
    return token.error();
  }
  // Set before the write, because StoreCredentials serializes credentials_. Id, endpoint and token
  // are replaced together, as TokenExpired checks them as one record.
  credentials_.federation_credentials =
      FederationCredentialsData{params_.federation_id, params_.federation_endpoint, token.value()};
  // A failed write fails the call even though a token was obtained.
  if (Error err = StoreCredentials()) {
    log.Error("failed to store token for federation-id", {api::log::Err(err)});
    return frontend.user_error(err, "store iam token got from federation");
  }
  log.Debug("successfully obtained token for federation-id");
  return token;
}

Result<Token> Credentials::GetToken(const pkg::context::Context& ctx) {
  const auto& log = *params_.logger;
  log.Debug("starting token server on localhost");
  // The server must be running before the address is built, since its own address is the redirect
  // target.
  auto srv = Server::Serve(params_.logger, "https://" + params_.federation_endpoint);
  if (!srv.ok()) {
    log.Error("token server start failed", {api::log::Err(srv.error())});
    return srv.error();
  }
  Server& server = *srv.value();
  log.Debug(fmt::format("opening browser, server address: {}", server.Addr()));
  auto url = PrepareURL(params_.federation_endpoint, params_.federation_id, "http://" + server.Addr());
  // The opener runs only if the address could be built; either failure ends up in err as an
  // internal call error.
  Error err = url.ok() ? WrapError(params_.frontend, params_.open_in_browser(url.value()))
                       : WrapError(params_.frontend, url.error());
  if (err) {
    log.Error("failed to open browser", {api::log::Err(err)});
    // The result of this shutdown is dropped, so the caller sees why the browser step failed.
    server.Shutdown(ctx);
    return err;
  }
  log.Debug("waiting for token");
  // Remembered across the shutdown, which happens whether or not an answer came; an error from the
  // shutdown takes precedence over both outcomes.
  bool served = server.WaitServed(ctx);
  log.Debug("waiting for token done");
  log.Debug("token server shutdown");
  if (Error shut = server.Shutdown(ctx)) {
    log.Error("error during waiting for token or server shutdown", {api::log::Err(shut)});
    return shut;
  }
  // Without an answer there is no result to read, and the context tells why the wait ended.
  if (!served) return ctx.Err();
  auto result = server.Result();
  // The sign-in can be answered with an error instead of a token, so this is checked first.
  if (result->err) return result->err;
  return result->token;
}

}  // namespace api::cliutil::fedcreds
