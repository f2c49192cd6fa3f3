#include "cli/pkg/public/config/output.h"

namespace cli::public_::config {

fendral::errors::Error WriteSecretText(pkg::ioutil2::Writer& out, std::string_view text) {
  if (auto* secret = dynamic_cast<pkg::ioutil2::SecretWriter*>(&out)) return secret->WriteSecret(text, "*** hidden ***\n");
  return out.Write(text);
}

}  // namespace cli::public_::config
