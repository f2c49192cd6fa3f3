#include "pkg/cmdline/command.h"

namespace pkg::cmdline {

void Command::InitCompleteCmd(const Args&) {}

Completions Command::GetCompletions(const Args&) { return {}; }

}  // namespace pkg::cmdline
