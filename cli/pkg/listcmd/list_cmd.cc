#include "cli/pkg/listcmd/list_cmd.h"

namespace cli::listcmd {

void Cmd::BindFlags(pkg::cmdline::FlagSet& fs) {
  fs.Int64(&Limit, "limit", "", 1000, "The maximum number of items to list.");
}

void Pagination::BindFlags(pkg::cmdline::FlagSet& fs) {
  fs.String(&PageToken, "page-token", "", "",
            "Page token pagination simplifies navigating large datasets by using a token to represent the "
            "current page.");
}

}  // namespace cli::listcmd
