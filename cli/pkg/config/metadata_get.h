// One plain-HTTP GET to the instance metadata service with the connection
// attempt and the whole exchange bounded in time, so that a service that
// accepts and never answers cannot hang a run. Only the status is read.
#pragma once

#include <chrono>
#include <string>

#include "fendral/errors/error.h"

namespace cli::config {

// The response's status code; the failure otherwise, such as "cannot
// connect to HOST:PORT: timed out" or "timed out waiting for the response
// headers". `host` is an IPv4 address.
fendral::errors::Result<int> MetadataGetStatus(const std::string& host, int port, const std::string& path,
                                              std::chrono::milliseconds connect_timeout,
                                              std::chrono::milliseconds total_timeout);

}  // namespace cli::config
