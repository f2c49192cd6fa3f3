// The global flags that override settings of the profile (--cloud-id,
// --folder-id, --format, ...), and applying the ones the user gave.
#pragma once

#include <memory>

#include "cli/pkg/config/config.h"
#include "pkg/cmdline/flag.h"

namespace cli::config {

// The global flag set after the profile-overriding flags were bound into it.
class FlagsConfig {
 public:
  FlagsConfig() = default;
  explicit FlagsConfig(pkg::cmdline::FlagSet* flags) : flags_(flags) {}
  // Overrides the profile with every flag the user gave on the command line.
  void Apply(Config& config) const;
  pkg::cmdline::FlagSet* flags() const { return flags_; }

 private:
  pkg::cmdline::FlagSet* flags_ = nullptr;
};

// "Set the output format: text (default), yaml, json, json-rest." for the
// given current value.
std::string OutputFormatUsage(const std::string& current);

// Binds the eight profile-overriding global flags to a fresh NewConfig (kept
// alive by the flags) and returns the holder over the set.
FlagsConfig BindGlobalFlags(pkg::cmdline::FlagSet& flags);

}  // namespace cli::config
