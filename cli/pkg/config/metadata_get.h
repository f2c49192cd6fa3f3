// One plain-HTTP GET to the instance metadata service with the connection
// attempt and the whole exchange bounded in time, so that a service that
// accepts and never answers cannot hang a run.
#pragma once

#include <chrono>
#include <string>

#include "fendral/errors/error.h"

namespace cli::config {

// The response's status code; "timed out" (after "cannot connect to
// HOST:PORT" for the connection) when a limit passed. `host` is an IPv4 address.
fendral::errors::Result<int> MetadataGetStatus(const std::string& host, int port, const std::string& path,
                                              std::chrono::milliseconds connect_timeout,
                                              std::chrono::milliseconds total_timeout);

}  // namespace cli::config
