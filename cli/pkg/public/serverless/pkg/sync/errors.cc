#include "cli/pkg/public/serverless/pkg/sync/errors.h"

namespace cli::public_::serverless::pkgsync {

const fendral::errors::Error& ErrChannelClosed() {
  static const auto* const err = new fendral::errors::Error(fendral::errors::Plain("closed"));
  return *err;
}

const fendral::errors::Error& ErrAlreadyClosed() {
  static const auto* const err = new fendral::errors::Error(fendral::errors::Plain("already closed"));
  return *err;
}

}  // namespace cli::public_::serverless::pkgsync
