// The destination of a move command: --destination-folder-id or
// --destination-folder-name, a name being looked up among the folders of the
// profile's cloud.
//
//   auto r = move_.DestinationFolder->Resolver(config);   // one of the two is required
//   ...  request.set_destination_folder_id(move_.DestinationFolder->ID());
#pragma once

#include <memory>

#include "cli/pkg/resolver/arg.h"
#include "pkg/cmdline/flag.h"

namespace cli::cmdcommon {

struct MoveCmd {
  std::shared_ptr<resolver::Flag> DestinationFolder;

  // --destination-folder-id, --destination-folder-name.
  void BindFlags(pkg::cmdline::FlagSet& flags);
};

}  // namespace cli::cmdcommon
