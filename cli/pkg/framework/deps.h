// The per-run dependencies every command receives: standard streams, logger,
// the loaded profile, the SDK, the output encoder and a few run settings.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "cli/pkg/config/config.h"
#include "cli/pkg/config/loader.h"
#include "cli/pkg/encoder/value.h"
#include "fendral/errors/error.h"
#include "pkg/cmdline/flag.h"
#include "pkg/context/context.h"
#include "pkg/ioutil2/writer.h"

namespace api::log {
class Logger;
}
namespace sdk {
class SDK;
}

namespace cli::framework {

using fendral::errors::Error;
using fendral::errors::Result;

// The connection settings of a run.
struct DepsDetails {
  bool HasTLSConfig = true;     // false with --plaintext
  bool InsecureSkipVerify = false;  // --insecure
  std::chrono::milliseconds DialContextTimeout{0};
  bool EnableRequestID = true;
  bool Plaintext = false;
  int64_t GRPCMaxRetryCount = 0;
  bool UserOutput = true;
};

// Whether the instance metadata service can be reached at "host:port".
class MetadataChecker {
 public:
  virtual ~MetadataChecker() = default;
  virtual Error IsMetadataAvailable(const std::string& host_port) = 0;
};

class Deps {
 public:
  virtual ~Deps() = default;
  virtual std::string ActiveProfileName() const = 0;
  // A copy of the profile with the folder id completed.
  virtual Result<config::Config> Config(const pkg::context::Context& ctx) = 0;
  // A new configuration loader with this run's options.
  virtual config::Loader ConfigLoader() const = 0;
  virtual bool Debug() const = 0;
  virtual DepsDetails Details() const = 0;
  // The value in the profile's output format.
  virtual Result<std::string> Encode(const pkg::context::Context& ctx, const encoder::Value& value) = 0;
  // The name of that format ("text", "yaml", "json", "json-rest").
  virtual std::string OutputFormat() const { return "text"; }
  virtual bool Interactive() const = 0;
  virtual const std::shared_ptr<api::log::Logger>& Log() const = 0;
  virtual Result<sdk::SDK*> SDK(const pkg::context::Context& ctx) = 0;
  // Closes the SDK's connections.
  virtual Error Shutdown(const pkg::context::Context& ctx) = 0;
  virtual pkg::ioutil2::Writer& Stderr() = 0;
  virtual pkg::ioutil2::Reader& Stdin() = 0;
  virtual pkg::ioutil2::Writer& Stdout() = 0;
  virtual std::string TraceID() const = 0;
  virtual std::string TraceLogPath() const = 0;
  virtual std::string UpdateSource() const = 0;
  virtual bool UserDisabledUpdate() const = 0;
  virtual std::string UserSetProfile() const = 0;
  // The same run for another profile; failures surface from its Config and SDK.
  virtual std::shared_ptr<Deps> WithProfile(const std::string& profile) = 0;
  // The process's arguments (not part of the interface proper).
  virtual const std::vector<std::string>& Args() const = 0;
  // Drops what the command line gave the named global flag, for a command
  // whose own flag of that name means something else: the profile's value
  // holds again.
  virtual void ForgetGlobalFlag(const std::string&) {}
};

// Marks the command's own flag `name` as one that shadows the global flag of
// that name: its value is the command's alone and never reaches the profile.
void ShadowGlobalFlag(pkg::cmdline::FlagSet& flags, const std::string& name);

// Whether the flag was marked by ShadowGlobalFlag.
bool ShadowsGlobalFlag(const pkg::cmdline::Flag& flag);

}  // namespace cli::framework
