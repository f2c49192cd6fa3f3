// The profiles file as a whole: the active profile's name and the profiles
// by name, its strict YAML reading and its block-style YAML writing, and the
// rule that keeps profile names inside the directories built from them.
//
//   ORU_ASSIGN_OR_RETURN(config::Profiles p, config::ParseProfiles(text));
//   ORU_ASSIGN_OR_RETURN(std::string yaml, config::EncodeProfiles(p));
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/pkg/yamlutil/node.h"
#include "cli/pkg/config/config.h"
#include "fendral/errors/error.h"

namespace cli::config {

// Profile name to settings; an entry without value (a YAML null) counts as
// present but yields no settings.
using ConfigMap = std::map<std::string, std::shared_ptr<Config>>;

struct Profiles {
  std::string Current;  // "current", written only when set
  ConfigMap All;        // "profiles", always written

  // Current, or "default" when it is empty.
  std::string CurrentProfile() const;
  // Whether there is an entry of the name (also one without value).
  bool Contains(const std::string& name) const;
  // The profile's settings, or null.
  std::shared_ptr<Config> Conf(const std::string& name) const;
  // Stores a new empty profile (no defaults) under the name, replacing any
  // entry, and returns it.
  std::shared_ptr<Config> Create(const std::string& name);
  // Removes the entry; a missing name is no error.
  void Delete(const std::string& name);
  // The names in ascending byte order.
  std::vector<std::string> List() const;
};

Profiles NewProfiles();

// Reads a profiles file strictly: a key that names no setting, a key given
// twice or a value of the wrong type is an error naming its line. Empty text
// gives NewProfiles().
fendral::errors::Result<Profiles> ParseProfiles(const std::string& text);

// The profiles file's YAML: "current" when set, then "profiles" with the
// profiles by name, each with its set keys in field order. A name or value
// that is not UTF-8 is refused (CheckProfileNameText, CheckSettingsText).
fendral::errors::Result<std::string> EncodeProfiles(const Profiles& profiles);
// One profile's YAML mapping (only the set keys); "{}\n" when none is set.
std::string EncodeConfig(const Config& config);
api::yamlutil::Node ConfigToYAML(const Config& config);

// The refusal of the first setting of a profile's settings (ConfigToYAML)
// whose value, or a member of it, is not UTF-8: a pkg::genutil::InvalidUTF8Error
// naming "value of property '<key>' of profile '<profile>'"; none when all
// are text.
fendral::errors::Error CheckSettingsText(const api::yamlutil::Node& settings, const std::string& profile);

// A user error when the name is not valid UTF-8: the profiles file could not
// hold it as it is.
fendral::errors::Error CheckProfileNameText(const std::string& name);

// Text going into one of the tool's own YAML files (the profiles file, the
// per-registry profile file) must be UTF-8: their readers take no other,
// and an emitter writes other bytes raw or as binary, which reads back as
// its base64 text; so must a setting read from elsewhere (the environment's
// token). The refusal is a pkg::genutil::InvalidUTF8Error whose text is
// `what` ("registry host name ...") and " is not valid UTF-8"; the run names
// the flag or argument that gave the text.
fendral::errors::Error CheckStoredText(std::string_view text, std::string what);

// A user error when the name cannot be a file of its own in the token-cache
// directory: not valid UTF-8, empty, containing "/", naming a directory ("."
// or ".."), or taking the name of another profile's lock or temporary file.
fendral::errors::Error ValidateProfileName(const std::string& name);

// The federation token cache of a profile: "credentials/<name>" in the
// directory of the profiles file. Refuses names that ValidateProfileName
// refuses.
fendral::errors::Result<std::string> GetCredentialsFilePath(const std::string& config_path,
                                                            const std::string& profile);

}  // namespace cli::config
