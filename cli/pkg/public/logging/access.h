// The access-binding commands every kind of the logging group has:
// list-access-bindings, set-access-bindings, add-access-binding and
// remove-access-binding, each on one object named by `one`.
#pragma once

#include <string>
#include <vector>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::public_::logging {

// The short texts, in the order of the commands.
struct AccessTexts {
  std::string list;
  std::string set;
  std::string add;
  std::string remove;
};

// `one`: the object's place in the use lines ("<SINK-NAME>|<SINK-ID>").
std::vector<framework::Command> AccessBindingCommands(const resourcecmd::Kind& kind, const std::string& one,
                                                      const AccessTexts& texts, resourcecmd::Paging paging);

}  // namespace cli::public_::logging
