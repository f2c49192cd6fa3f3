// The second-generation bash completion script: a small fixed script that asks
// the program itself ("prog __complete words...") for the completions of the
// word being typed, with the program's name filled in.
//
//   std::string script = cmdline::GenBashCompletionV2(root, /*include_desc=*/true);
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pkg/cmdline/command.h"

namespace pkg::cmdline {

// The script for root's program; with include_desc the completions carry
// their descriptions ("__complete"), otherwise not ("__completeNoDesc").
std::string GenBashCompletionV2(Command& root, bool include_desc);

namespace internal {

// Fills a script template written with numbered slots: "@n@" takes
// values[n-1]; an "@" that does not start such a slot stays as it is.
std::string FillTemplate(std::string_view tmpl, const std::vector<std::string>& values);

// The environment variable of the program for `suffix`: the program's name
// upper-cased, "-" as "_", then "_" and the suffix ("ORU_COMPLETION_HELP").
std::string ProgramEnvVar(std::string_view program, std::string_view suffix);
// The variable whose value, when set, names the file the completion scripts
// and the program append their debug lines to ("ORU_COMPLETION_DEBUG_FILE").
inline std::string CompletionDebugFileVar(std::string_view program) {
  return ProgramEnvVar(program, "COMPLETION_DEBUG_FILE");
}

}  // namespace internal

}  // namespace pkg::cmdline
