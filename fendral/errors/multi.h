// Several errors gathered into one; its text is their texts joined by "; ".
//
//   Error err = Append(Close(a), Close(b));  // null when both succeeded
#pragma once

#include <vector>

#include "fendral/errors/error.h"

namespace fendral::errors {

// A list of two or more errors.
class MultiError : public ErrorValue {
 public:
  explicit MultiError(std::vector<Error> errors) : errors_(std::move(errors)) {}
  std::string Text() const override;
  const std::vector<Error>& errors() const { return errors_; }

 private:
  std::vector<Error> errors_;
};

// A missing side gives the other; else a multi-error of both sides, the
// members of a multi-error on either side taken over one by one.
Error Append(Error left, Error right);
// Missing errors dropped; none gives null, one itself, several a multi-error.
Error Combine(const std::vector<Error>& errors);

}  // namespace fendral::errors
