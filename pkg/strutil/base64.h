// Standard Base64 (RFC 4648, with padding), as JSON and YAML write bytes.
#pragma once

#include <string>
#include <string_view>

namespace pkg::strutil {

std::string Base64(std::string_view data);

}  // namespace pkg::strutil
