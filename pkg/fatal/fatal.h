// Ending the program on a programming error: a table the code is built from
// that does not fit its schema, a dependency used before it is set. The
// message goes to standard error and the program aborts; user and
// environment errors are returned as values instead.
//
//   if (f == nullptr) pkg::fatal::Abort("resource command: no method " + name);
#pragma once

#include <string_view>

namespace pkg::fatal {

[[noreturn]] void Abort(std::string_view message);

}  // namespace pkg::fatal
