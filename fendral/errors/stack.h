// The current call stack as text, innermost frame first, each frame two
// lines: the function's name, then a tab, the source file, ":" and the line.
// Frames whose file and line are unknown name the executable and line 0.
#pragma once

#include <string>

#include "fendral/log/field.h"

namespace fendral::errors {

// The stack starting `skip` frames above the caller of StackText (0: the
// caller itself).
std::string StackText(int skip);

// A string field "stacktrace" holding the stack from the caller of Stack.
fendral::log::Field Stack();
// A string field "stacktrace" holding the stack from the `skip`-th caller of
// StackSkip (0: its direct caller).
fendral::log::Field StackSkip(int skip);

// Writes the calling thread's stack to the descriptor, one frame a line
// ("  function at file:line", names as the linker knows them), without
// taking memory from the heap: for a signal handler, which may have
// interrupted the allocator.
void WriteStackTo(int fd);

// Drops the text up to and including the first "\n" (text without one is
// returned whole).
std::string_view SkipLine(std::string_view s);
// Drops one frame (two lines).
std::string_view SkipFrame(std::string_view s);

}  // namespace fendral::errors
