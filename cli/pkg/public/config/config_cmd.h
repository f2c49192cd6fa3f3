// The properties of one profile as the config commands see them: the loaded
// profiles file, the selected profile and the reading and writing of one
// property by name.
#pragma once

#include <memory>
#include <string>

#include "cli/pkg/config/loader.h"
#include "cli/pkg/encoder/value.h"
#include "cli/pkg/framework/deps.h"

namespace cli::public_::config {

// Whether the property's value is a secret (the token).
bool IsSecretProperty(const std::string& property);

class ConfigCmd {
 public:
  // Loads the profiles file and selects the profile: --profile, else the
  // file's current one, else "default". For a change, the file's lock is
  // taken first and held until the command is gone, so that runs changing
  // the file at once take turns.
  static fendral::errors::Result<ConfigCmd> Init(framework::Deps& deps, bool for_change = false);

  fendral::errors::Result<encoder::Value> List(framework::Deps& deps);
  fendral::errors::Result<encoder::Value> Get(framework::Deps& deps, const std::string& property);
  // An empty value unsets the property. The file is written only when the
  // whole change succeeded.
  fendral::errors::Result<encoder::Value> Set(const std::string& property, const std::string& value);

  const cli::config::Profiles& profiles() const { return profiles_; }

 private:
  ConfigCmd(cli::config::Loader loader, cli::config::Profiles profiles, std::string name);

  cli::config::Loader loader_;
  cli::config::Profiles profiles_;
  std::shared_ptr<cli::config::Config> config_;  // null when the profile does not exist
  std::string name_;
};

}  // namespace cli::public_::config
