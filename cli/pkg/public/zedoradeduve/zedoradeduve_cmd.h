// What the files of the zedoradeduve group share.
#pragma once

#include <memory>
#include <vector>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resourcecmd/described.h"
#include "sdk/sdk.h"

namespace cli::public_::zedoradeduve {

#define DT "zarvok.cloud.zedoradeduve.v1."

// A command of one object named by its id: the call made with it, its result
// printed as it came (an operation is not awaited).
using IdCall = std::function<fendral::errors::Result<encoder::Value>(const framework::Context& ctx, sdk::SDK& sdk,
                                                                     const std::string& id)>;
std::shared_ptr<framework::BindRunner> ById(resourcecmd::MethodUse use, IdCall call);

// A list of the profile's folder: pages of 100 until --limit items (all for
// 0, none for a negative limit) are read.
using FolderList = std::function<fendral::errors::Result<encoder::Value>(
    const framework::Context& ctx, sdk::SDK& sdk, const std::string& folder_id, int64_t limit)>;
std::shared_ptr<framework::BindRunner> InFolder(resourcecmd::MethodUse use, FolderList list);

framework::Command TransferCMD();
framework::Command EndpointCMD();

// The ten kind commands under endpoint create and under endpoint update.
std::vector<framework::Command> CreateEndpointSubcommands();
std::vector<framework::Command> UpdateEndpointSubcommands();

}  // namespace cli::public_::zedoradeduve
