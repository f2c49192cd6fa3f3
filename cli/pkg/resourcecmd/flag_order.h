// Commands whose flags stand in the help in an order of the group's own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/framework/command.h"

namespace cli::resourcecmd {

// `inner` with the flags named in `first` (without dashes) at the head of
// its flags, in that order, and the others after them in the order `inner`
// binds them: the order help and completion show, where a group's commands
// put a flag (--async, an extra) elsewhere than the builder does.
//   InOrder(Update(kind, {...}), {"id", "name", "async", "target"})
// A name that `inner` does not bind, or one named twice, aborts when the
// flags are bound (programming error).
std::shared_ptr<framework::BindRunner> InOrder(std::shared_ptr<framework::BindRunner> inner,
                                               std::vector<std::string> first);

}  // namespace cli::resourcecmd
