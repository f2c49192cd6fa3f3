/*
 * Builds a log filter by joining bracketed clauses with "and".
 */
#include "cli/pkg/public/serverless/common/filter.h"

#include <fmt/format.h>

namespace cli::public_::serverless::common {

std::string GetResourceFilter(const std::string& key, const std::string& value, const std::string& extra) {
  std::string filter = fmt::format("(source=user or source=system) and ({}={})", key, value);
  // The brackets keep an "or" inside `extra` from reaching the clauses before it.
  if (!extra.empty()) filter += " and (" + extra + ")";
  return filter;
}

}  // namespace cli::public_::serverless::common
