// Shell-like substitution of environment variables in file contents:
// $NAME, ${NAME}, ${NAME-default}, ${NAME:-default}, ${NAME+alt}, $$ for "$".
//
//   ORU_ASSIGN_OR_RETURN(std::string text, metadata::SubstituteEnv(raw, metadata::ProcessEnv()));
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "fendral/errors/error.h"

namespace cli::metadata {

// The value of a variable, or nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

// Looks variables up in the environment of the process.
EnvLookup ProcessEnv();

// Substitutes every reference in `text`. A "${" without its closing brace
// on the same line fails with "closing brace expected". The environment is
// never changed, not even by ${NAME:=default}.
fendral::errors::Result<std::string> SubstituteEnv(std::string_view text, const EnvLookup& lookup);

}  // namespace cli::metadata
