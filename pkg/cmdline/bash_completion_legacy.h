// The first-generation bash completion script, which spells out every
// available command and flag of the tree as bash functions and falls back to
// "prog __completeNoDesc" only for flags and arguments with completion functions.
//
//   std::string script = cmdline::GenBashCompletionLegacy(root);
#pragma once

#include <string>
#include <string_view>

#include "pkg/cmdline/command.h"

namespace pkg::cmdline {

// Flag annotations that completion understands.
// File names with one of the listed extensions (none listed: any file).
inline constexpr std::string_view kBashCompFilenameExt = "completion_filename_extensions";
// Shell code that completes the flag's value (legacy script only).
inline constexpr std::string_view kBashCompCustom = "completion_shell_code";
// A flag the command requires: offered before any other.
inline constexpr std::string_view kBashCompOneRequiredFlag = "completion_required_flag";
// Directories, inside the one listed directory when there is one.
inline constexpr std::string_view kBashCompSubdirsInDir = "completion_subdirs_in_dir";
// Marks the flags that the library added by itself (such as "--help").
inline constexpr std::string_view kFlagSetByLibraryAnnotation = "flag_added_by_library";

// The script for root's tree, with root's bash_completion_function written
// after the shared functions.
std::string GenBashCompletionLegacy(Command& root);

namespace internal {

// The flags that cmd inherits from its ancestors' persistent flags (nearest
// first), without those it has itself; what Command::InheritedFlags gives.
FlagSet InheritedFlagsOf(Command& cmd);

}  // namespace internal

}  // namespace pkg::cmdline
