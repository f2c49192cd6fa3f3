// The dial options that every SDK of a run gets: the tool's interceptor
// chains (retry, request id, payload logging), the 10 MiB receive limit and
// the "ORU/<version>" user agent.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "api/pkg/log/logger.h"
#include "sdk/pkg/grpcclient/conn.h"

namespace cli::framework {

// Exactly four options, in order: the unary chain, the stream chain, the
// receive limit and the user agent. A retry count of 0 leaves retries out; a
// negative one retries without limit.
std::vector<sdk::grpcclient::DialOption> SDKDialOptions(std::shared_ptr<api::log::Logger> logger, bool request_id,
                                                        int64_t retry_count);

}  // namespace cli::framework
