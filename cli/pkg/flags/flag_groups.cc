#include "cli/pkg/flags/flag_groups.h"

#include "cli/pkg/framework/clierrors/clierrors.h"

namespace cli::flags {

std::string FormatFlagSequence(std::string_view conjunction, const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      if (i + 1 == names.size()) {
        out += " ";
        out += conjunction;
        out += " ";
      } else {
        out += ", ";
      }
    }
    out += "'--" + names[i] + "'";
  }
  return out;
}

fendral::errors::Error MaxOneFlagChangedError(const std::vector<std::string>& names) {
  return cli::framework::clierrors::New("maximum one of " + FormatFlagSequence("or", names) + " should be set");
}

}  // namespace cli::flags
