// What the serverless log commands add to the reader's filter.
#pragma once

#include <string>

namespace cli::public_::serverless::common {

// The entries of the user's and the platform's sources whose `key` is
// `value`, and those of `extra` too when it is not empty:
// "(source=user or source=system) and (version_id=v1) and (level = ERROR)".
// Key and value go in as they are.
std::string GetResourceFilter(const std::string& key, const std::string& value, const std::string& extra);

}  // namespace cli::public_::serverless::common
