/*
 * Prints with an explicit length, since a string_view need not end in a null.
 */
#include "pkg/fatal/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace pkg::fatal {

void Abort(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::abort();
}

}  // namespace pkg::fatal
