/*
 * Binds list flags directly to the fields of the structs, which must therefore stay in place while
 * the flag set is parsed; the shorter LimitFlag overload supplies 1000.
 */
#include "cli/pkg/listcmd/list_cmd.h"

namespace cli::listcmd {

void LimitFlag::BindFlags(pkg::cmdline::FlagSet& fs) { BindFlags(fs, 1000); }

void LimitFlag::BindFlags(pkg::cmdline::FlagSet& fs, int64_t def) {
  fs.Int64(&Limit, "limit", "", def, "The maximum number of items to list.");
}

void Pagination::BindFlags(pkg::cmdline::FlagSet& fs) {
  fs.String(&PageToken, "page-token", "", "",
            "Page token pagination simplifies navigating large datasets by using a token to represent the "
            "current page.");
}

}  // namespace cli::listcmd
