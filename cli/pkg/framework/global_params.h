// The global flags accepted by every command, their pre-parse before anything
// else runs, and their value completions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/config/flags.h"
#include "cli/pkg/config/loader.h"
#include "fendral/errors/error.h"
#include "pkg/cmdline/command.h"

namespace cli::framework {

class Deps;

struct GlobalParams {
  std::string FlagProfile;
  std::string ConfigPath;
  bool Debug = false;
  bool DebugGRPC = false;
  bool NoUserOutput = false;
  bool Insecure = false;
  bool Plaintext = false;
  std::string UpdateSource;
  bool UserDisabledUpdate = false;
  int64_t GRPCMaxRetryCount = 5;
  std::string TraceLogPath;
  bool UseEnv = false;
  config::FlagsConfig Flags;
  std::vector<std::string> ArgsWithoutFlags;
  // The values the pre-parse took from words that the quoting of the
  // command line shows hidden: a command's secret flag takes the word as
  // its value, so every message and log line hides them.
  std::vector<std::string> HiddenValues;
  // Opens the profiles file for every loader of the run, those of a repeated
  // execution included: a profiles file that is a stream (a pipe, a FIFO)
  // gives its bytes once, and is read once (see config::StreamsReadOnce).
  config::OpenFunc ConfigOpen = config::StreamsReadOnce();

  // Binds the global flags into the set, pointing at this record's fields.
  void BindGlobalFlags(pkg::cmdline::FlagSet& flags);
  // Parses the command line with a set that skips undefined flags; returns
  // the plain words. A value it refuses is quoted as `shown` shows the words
  // (the set knows no command's secret flags), when given, and a value it
  // takes from a word that `shown` hides goes into HiddenValues.
  fendral::errors::Result<std::vector<std::string>> ParseGlobalFlags(const std::vector<std::string>& args,
                                                                     const pkg::cmdline::ShownWords& shown = nullptr);

 private:
  // The flag set of the pre-parse, kept alive for Flags.
  std::shared_ptr<pkg::cmdline::FlagSet> preparse_;
  bool help_ = false;
};

// A record filled by the pre-parse of the command line (without the program
// name), whose values are quoted as `shown` shows the words.
fendral::errors::Result<std::shared_ptr<GlobalParams>> NewGlobalParams(const std::vector<std::string>& args,
                                                                       const pkg::cmdline::ShownWords& shown = nullptr);

// The root's flag binder: the global flags bound to a record nothing reads.
void BindGlobalFlags(pkg::cmdline::FlagSet& flags);

// Registers the completions of --config, --profile, --cloud-id, --folder-id,
// --folder-name and --format.
void RegisterFlagCompletion(pkg::cmdline::Command& node, Deps& deps);

// A completion request must not use a folder name that is still being typed.
void FixFolderNameCompletion(pkg::cmdline::FlagSet& flags, const std::vector<std::string>& args);

}  // namespace cli::framework
