#include "cli/pkg/public/config/output.h"

namespace cli::public_::config {

fendral::errors::Error WriteSecretText(pkg::ioutil2::Writer& out, std::string_view text) {
  return pkg::ioutil2::WriteSecret(out, text, "*** hidden ***\n");
}

}  // namespace cli::public_::config
