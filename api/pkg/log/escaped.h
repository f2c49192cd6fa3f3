// A text as a log line may hold it: every control escaped, so that nothing
// a peer's text brings ends the line or drives a terminal that shows the
// log. The tool's own lines and the gRPC runtime's are written so.
//
//   EscapedControls("a\nb\x1b[2J")  // "a\\nb\\x1b[2J"
#pragma once

#include <string>
#include <string_view>

namespace api::log {

// The text with a line feed, a carriage return and a tab as "\n", "\r" and
// "\t", and any other C0 control, DEL, the bytes of a C1 control and a byte
// that is not UTF-8 as "\x" and two hex digits each.
std::string EscapedControls(std::string_view text);

}  // namespace api::log
