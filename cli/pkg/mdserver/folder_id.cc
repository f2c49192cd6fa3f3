#include "cli/pkg/mdserver/folder_id.h"

#include <chrono>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "sdk/credentials_http.h"
#include "sdk/pkg/retry/backoff.h"

namespace cli::mdserver {
namespace {

using fendral::errors::Error;
using fendral::errors::Result;

// One GET of the folder id; the context is given with each attempt.
struct FolderIDHTTPRequest {
  std::string address;
  std::string path;
  sdk::HTTPHeaders headers;
};

// Waits d on the clock; false when the context ended meanwhile. A test clock
// does not block, so the context is only looked at afterwards.
bool Wait(const pkg::context::Context& ctx, const pkg::clock::Clock& clock, std::chrono::nanoseconds d) {
  if (dynamic_cast<const pkg::clock::RealClock*>(&clock)) return ctx.Sleep(d);
  clock.Sleep(d);
  return !ctx.Done();
}

// Attempt number `attempt` (from 0). A status other than 200 and 404 is an
// error, returned after the back-off wait of this attempt so that the wait
// comes before the next one.
Result<std::string> DoRequest(const pkg::context::Context& ctx, const FolderIDHTTPRequest& request, int attempt,
                              const api::log::Logger& log, const pkg::clock::Clock& clock) {
  auto backoff = sdk::retry::BackoffExponentialWithJitter(std::chrono::milliseconds(50), std::chrono::seconds(5));
  log.Debug("Tying to get folder-id from Instance Metadata Service",
            {api::log::String("dump", sdk::MetadataHTTPClient::RequestText(request.address, request.path,
                                                                           request.headers)),
             api::log::Int("attemp", attempt)});
  // No limits of the client's own: only the context bounds the request.
  const sdk::MetadataHTTPClient client{.dial_timeout = {}, .idle_timeout = {}};
  auto resp = client.Get(ctx, request.address, request.path, request.headers);
  if (!resp.ok()) {
    log.Debug("Request Instance Metadata Service for folder-id failed. Seems that we are not on Compute Instance, so "
              "just return empty folder-id.",
              {api::log::Err(resp.error())});
    return std::string();
  }
  if (resp->body_error) {
    log.Warn("Failed to dump response", {api::log::Err(resp->body_error)});
  } else {
    log.Debug("Get response from Instance Metadata Service", {api::log::String("dump", resp->head + resp->body)});
  }
  auto body = [&]() -> Result<std::string> {
    if (!resp->body_error) return resp->body;
    log.Debug("Unable to read response body", {api::log::Err(resp->body_error)});
    return resp->body_error;
  };
  if (resp->status == 200) return body();
  if (resp->status == 404) {
    log.Debug("Got 404 from MetadataService. Seems, this is not Zarvok Compute Rudud instance metadata service. Just "
              "return empty folder-id.");
    return std::string();
  }
  if (!Wait(ctx, clock, backoff(attempt))) return ctx.Err();
  ORU_ASSIGN_OR_RETURN(std::string text, body());
  return framework::clierrors::Newf("Status of response {}. ERROR: {}", resp->status_text, text);
}

}  // namespace

Result<std::string> FolderIDRequest(const pkg::context::Context& ctx, framework::MetadataChecker& checker,
                                    const api::log::Logger& log, const std::string& address,
                                    const pkg::clock::Clock& clock) {
  if (Error err = checker.IsMetadataAvailable(address)) {
    log.Debug("Instance Metadata service is not available. Seems that we are not on Compute Instance, so just return "
              "empty folder-id.",
              {api::log::Err(err)});
    return std::string();
  }
  const FolderIDHTTPRequest request{address, kFolderIDPath, {{"Metadata-Flavor", "Google"}}};
  Result<std::string> id = std::string();
  for (int attempt = 0; attempt < kFolderIDAttempts; ++attempt) {
    id = DoRequest(ctx, request, attempt, log, clock);
    // Once the context has ended a further attempt could only fail in
    // transport, which would hide why the id is missing.
    if (id.ok() || ctx.Done()) break;
  }
  return id;
}

}  // namespace cli::mdserver
