// The access-binding commands every compute kind mounts after its own, their
// list one page of --limit.
#pragma once

#include <string>
#include <vector>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resourcecmd/kind.h"

namespace cli::public_::compute::common {

// `commands` followed by the kind's access-binding commands.
// `word`: the placeholder's word ("DISK" gives <DISK-NAME>|<DISK-ID>);
// `noun`: the kind in the short helps ("disk").
std::vector<framework::Command> WithAccessBindings(std::vector<framework::Command> commands,
                                                   const resourcecmd::Kind& kind, const std::string& word,
                                                   const std::string& noun);

}  // namespace cli::public_::compute::common
