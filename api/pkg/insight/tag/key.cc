/*
 * Reports a bad key name and ends the program. The function is not constexpr, so reaching it while
 * a constant is evaluated fails the build.
 */
#include "api/pkg/insight/tag/key.h"

#include "fendral/errors/wrapper.h"
#include "pkg/fatal/fatal.h"

namespace api::insight::tag::internal {

void InvalidKeyName(std::string_view name) {
  auto err = fendral::errors::New(
      "invalid key name: name must match [a-zA-Z_][a-zA-Z0-9_\\.]* regexp, '__', '_.', '.' at start not allowed, "
      "traling '.' not allowed; max length must be 255 characters",
      {fendral::log::String("name", std::string(name))});
  pkg::fatal::Abort(fendral::errors::TextOf(err));
}

}  // namespace api::insight::tag::internal
