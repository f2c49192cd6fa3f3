// The one implementation of the per-run dependencies, made by the program
// entry after the trace log and the output tees exist.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cli/pkg/framework/deps.h"
#include "cli/pkg/framework/global_params.h"

namespace cli::framework {

// What the process hands the program body.
struct RunEnvironment {
  std::vector<std::string> Args;
  std::shared_ptr<pkg::ioutil2::Reader> Stdin;
  std::shared_ptr<pkg::ioutil2::Writer> Stdout;
  std::shared_ptr<pkg::ioutil2::Writer> Stderr;
  // The real streams' descriptors, for terminal checks.
  int StdoutFd = 1;
  int StderrFd = 2;
};

// The active profile's federation token cache.
Result<std::string> TokenStorePath(const Deps& deps);

std::shared_ptr<Deps> NewDeps(const std::shared_ptr<GlobalParams>& params, const RunEnvironment& env,
                              std::shared_ptr<api::log::Logger> log, std::shared_ptr<MetadataChecker> checker,
                              const std::string& trace_id);

}  // namespace cli::framework
