// The flags that list commands share: --limit (page size or item count, as
// each command decides) and --page-token.
#pragma once

#include <cstdint>
#include <string>

#include "pkg/cmdline/flag.h"

namespace cli::listcmd {

// The value of --limit.
struct LimitFlag {
  int64_t Limit = 0;

  // Binds --limit, default 1000.
  void BindFlags(pkg::cmdline::FlagSet& fs);
  // Binds --limit with another default (the lists read through to 2^32).
  void BindFlags(pkg::cmdline::FlagSet& fs, int64_t def);
};

struct Pagination {
  std::string PageToken;

  // Binds --page-token, default empty.
  void BindFlags(pkg::cmdline::FlagSet& fs);
};

}  // namespace cli::listcmd
