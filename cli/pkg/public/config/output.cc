#include "cli/pkg/public/config/output.h"

#include "cli/pkg/encoder/visible_text.h"

namespace cli::public_::config {

namespace {

constexpr std::string_view kHiddenText = "*** hidden ***\n";

}  // namespace

fendral::errors::Error WriteSecretText(pkg::ioutil2::Writer& out, std::string_view text) {
  return pkg::ioutil2::WriteSecret(out, text, kHiddenText);
}

fendral::errors::Error WriteStoredText(pkg::ioutil2::Writer& out, std::string_view text, bool secret) {
  return encoder::WriteReceived(out, text, secret ? std::optional<std::string>(kHiddenText) : std::nullopt);
}

}  // namespace cli::public_::config
