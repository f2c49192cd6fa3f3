// The group's password flags and rule.
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/password/rules.h"
#include "cli/pkg/public/iot/iot.h"

namespace cli::public_::iot {

const password::ConfigPasswordFlag& PasswordCmdConfig() {
  static const auto* config = new password::ConfigPasswordFlag{
      .FlagPassword = "password",
      .FlagReadPassword = "read-password",
      .FlagGeneratePassword = "generate-password",
      .Validate = [](const std::string& pw) -> fendral::errors::Error {
        if (password::ValidatePassword(pw)) return nullptr;
        return framework::clierrors::New(
            "Invalid password: password should be at least 14 characters long and contain at least 3 of 4 ASCII "
            "character groups: upper case latin, lower case latin, numbers and special symbols");
      },
      .Generate = password::GeneratePassword,
  };
  return *config;
}

}  // namespace cli::public_::iot
