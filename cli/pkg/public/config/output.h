// Output of the config commands that may hold secrets (tokens, private
// keys): the user's terminal gets the text, the trace log a placeholder.
#pragma once

#include <string_view>

#include "fendral/errors/error.h"
#include "pkg/ioutil2/writer.h"

namespace cli::public_::config {

fendral::errors::Error WriteSecretText(pkg::ioutil2::Writer& out, std::string_view text);

// A stored value's text: to a file or a pipe as it is, to a terminal with
// its controls made visible (encoder::WriteReceived); a secret's only to
// the stream, never to the trace log.
fendral::errors::Error WriteStoredText(pkg::ioutil2::Writer& out, std::string_view text, bool secret);

}  // namespace cli::public_::config
