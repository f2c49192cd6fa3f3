// Shell-like substitution of environment variables in file contents:
// $NAME, ${NAME}, ${NAME-default}, ${NAME:-default}, ${NAME+alt}, $$ for "$".
//
//   ORU_ASSIGN_OR_RETURN(std::string text, metadata::SubstituteEnv(raw, metadata::ProcessEnv()));
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fendral/errors/error.h"

namespace cli::metadata {

// The value of a variable, or nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

// Looks variables up in the environment of the process.
EnvLookup ProcessEnv();

// The refusal of a variable's value put in the text that is not valid
// UTF-8: "the value of the environment variable 'B' is not valid UTF-8".
class ValueNotUTF8Error : public fendral::errors::PlainError {
 public:
  explicit ValueNotUTF8Error(std::string variable);
  const std::string& variable() const { return variable_; }

 private:
  std::string variable_;
};

// Substitutes every reference in `text`. A "${" without its closing brace
// on the same line fails with "closing brace expected"; a value put in that
// is not valid UTF-8, the first, with ValueNotUTF8Error, so that a text of
// valid UTF-8 stays so. The environment is never changed, not even by
// ${NAME:=default}. With `values`, it gets every variable's value put in
// the text, in order (an empty one left out).
fendral::errors::Result<std::string> SubstituteEnv(std::string_view text, const EnvLookup& lookup,
                                                   std::vector<std::string>* values = nullptr);

}  // namespace cli::metadata
