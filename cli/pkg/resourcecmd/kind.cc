#include "cli/pkg/resourcecmd/kind.h"

#include <charconv>

#include <fmt/format.h>

#include "cli/pkg/framework/clierrors/clierrors.h"

namespace cli::resourcecmd {

using fendral::errors::Result;

Result<int64_t> ParseNumberId(const std::string& id, const std::string& error_format) {
  int64_t number = 0;
  const char* end = id.data() + id.size();
  auto [ptr, ec] = std::from_chars(id.data(), end, number);
  if (id.empty() || ec != std::errc() || ptr != end) {
    return framework::clierrors::New(fmt::format(fmt::runtime(error_format), id));
  }
  return number;
}

}  // namespace cli::resourcecmd
