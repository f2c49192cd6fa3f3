// The folder id of the compute instance the program runs on, asked from the
// instance metadata service over plain HTTP when a run names no folder.
//
//   auto id = FolderIDRequest(ctx, checker, *log, kMetadataServiceAddress, pkg::clock::RealClock::Instance());
#pragma once

#include <string>

#include "api/pkg/log/logger.h"
#include "cli/pkg/framework/deps.h"
#include "fendral/errors/error.h"
#include "pkg/clock/clock.h"
#include "pkg/context/context.h"

namespace cli::mdserver {

// The metadata service's link-local address.
inline constexpr const char* kMetadataServiceAddress = "169.254.169.254:80";
inline constexpr const char* kFolderIDPath = "/computeMetadata/v1/instance/vendor/folder-id";
inline constexpr int kFolderIDAttempts = 5;

// The folder id that the service at `address` ("host:port") gives, its body
// taken whole. Off a compute instance the answer is an empty id and no error:
// when `checker` cannot reach the address (then no request is sent), when the
// request fails in transport, or when the service answers 404. Any other
// status is tried again, after a back-off wait on `clock`, up to five times;
// then the last status error is returned, or the context's error once the
// context ends. Each step goes to the log.
fendral::errors::Result<std::string> FolderIDRequest(const pkg::context::Context& ctx,
                                                     framework::MetadataChecker& checker, const api::log::Logger& log,
                                                     const std::string& address, const pkg::clock::Clock& clock);

}  // namespace cli::mdserver
