/*
 * Turns an id typed as text into a signed 64-bit number, or a user error quoting it.
 */
#include "cli/pkg/resourcecmd/kind.h"

#include <fmt/format.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/strutil/numbers.h"

namespace cli::resourcecmd {

using fendral::errors::Result;

Result<int64_t> ParseNumberId(const std::string& id, const std::string& error_format) {
  Result<int64_t> number = pkg::strutil::ParseInt(id, 10, 64);
  // `fmt::runtime` is needed because the format arrives at run time.
  if (!number.ok()) return framework::clierrors::New(fmt::format(fmt::runtime(error_format), id));
  return *number;
}

}  // namespace cli::resourcecmd
