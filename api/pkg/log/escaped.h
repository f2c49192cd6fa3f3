// A text as a log line's message may hold it: every control escaped, so
// that nothing a peer's text brings ends the line or drives a terminal that
// shows the log. The messages of the tool's own lines and the gRPC
// runtime's lines are written so; a line's fields are not, the encoder
// writes them as JSON strings (a C0 control escaped, DEL and a C1 control
// as they are).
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
