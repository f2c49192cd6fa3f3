// Lets fmt format an Error by its text ("<nil>" for no error).
//
//   fmt::format("failed to read {}: {}", path, err)
#pragma once

#include <fmt/format.h>

#include "fendral/errors/error.h"

template <>
struct fmt::formatter<fendral::errors::Error> : fmt::formatter<std::string> {
  template <class Ctx>
  auto format(const fendral::errors::Error& err, Ctx& ctx) const {
    return fmt::formatter<std::string>::format(fendral::errors::TextOf(err), ctx);
  }
};
