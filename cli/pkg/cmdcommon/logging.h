// What log-reading commands read: the selection they hand to the cloud-log
// reader, and the log group they read when none is named, the one called
// "default" in a folder.
//
//   ORU_ASSIGN_OR_RETURN(std::string group_id, ResolveDefaultGroupID(ctx, *sdk, config.FolderID));
#pragma once

#include <string>
#include <vector>

#include "fendral/errors/error.h"
#include "pkg/context/context.h"
#include "sdk/sdk.h"

namespace cli::cmdcommon {

// The entries a log command asks for: those of one log group, narrowed by
// resource, stream and a filter expression (empty fields narrow nothing).
struct LoggingData {
  std::string Filter;
  std::vector<std::string> ResourceTypes;
  std::vector<std::string> ResourceIDs;
  std::vector<std::string> StreamNames;
  std::string GroupID;
};

// The id of the log group named "default" in `folder_id`, found by name in
// one resolve call. An empty folder id fails with the folder-scope not-found
// error and makes no call; no such group, or several, fail with the name
// lookup's errors.
fendral::errors::Result<std::string> ResolveDefaultGroupID(const pkg::context::Context& ctx, sdk::SDK& sdk,
                                                           const std::string& folder_id);

}  // namespace cli::cmdcommon
