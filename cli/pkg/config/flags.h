// The flags that override settings of a profile: the eight global ones
// (--cloud-id, --folder-id, --format, ...) with the applying of those the user
// gave, and the full set that the config commands use to reach a setting by name.
//
//   config::FlagsConfig flags = config::BindGlobalFlags(global_set);
//   ORU_RETURN_IF_ERROR(flags.Apply(profile));
#pragma once

#include <string>

#include "cli/pkg/config/config.h"
#include "fendral/errors/error.h"
#include "pkg/cmdline/flag.h"

namespace cli::config {

// The global flag set after the profile-overriding flags were bound into it.
class FlagsConfig {
 public:
  FlagsConfig() = default;
  // `flags` must outlive this holder.
  explicit FlagsConfig(pkg::cmdline::FlagSet* flags) : flags_(flags) {}

  // Overrides the profile with every global flag the user gave on the
  // command line; a flag's default never touches the profile. A value that
  // is not UTF-8 (pkg::cmdline::CheckValueUTF8) or does not parse ends the
  // call with its error.
  fendral::errors::Error Apply(Config& config) const;
  // Whether the user gave the global flag on the command line, whatever its
  // value: "--folder-name=" is given, with the empty name.
  bool Given(const std::string& name) const;
  pkg::cmdline::FlagSet* flags() const { return flags_; }

 private:
  pkg::cmdline::FlagSet* flags_ = nullptr;
};

// "Set the output format: text (default), yaml, json, json-rest." for the
// given current value.
std::string OutputFormatUsage(const std::string& current);

// Binds the eight profile-overriding global flags to a fresh NewConfig (kept
// alive by the process, never read) and returns the holder over the set.
FlagsConfig BindGlobalFlags(pkg::cmdline::FlagSet& flags);

// Binds all fourteen settings that have a flag to `config` (which must
// outlive the set), each flag's default being the field's current value.
void BindAllFlags(Config& config, pkg::cmdline::FlagSet& flags);

// Makes every secret setting of the profile a secret of the run
// (pkg::logutil::RegisterSecret): the value of each setting whose flag is
// secret (the token), the rule by which `config get` hides a setting. The
// account keys are secrets of the run from their reading on
// (sdk::iamkey::UnmarshalJSON).
void RegisterSecrets(const Config& config);

}  // namespace cli::config
