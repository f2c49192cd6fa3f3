// Output of the config commands that may hold secrets (tokens, private
// keys): the user's terminal gets the text, the trace log a placeholder.
#pragma once

#include <string_view>

#include "fendral/errors/error.h"
#include "pkg/ioutil2/writer.h"

namespace cli::public_::config {

fendral::errors::Error WriteSecretText(pkg::ioutil2::Writer& out, std::string_view text);

}  // namespace cli::public_::config
