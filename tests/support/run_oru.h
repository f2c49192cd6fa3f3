// Runs the real oru binary as a child process with its own home directory,
// environment and standard input, and collects what it printed.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace oru::testing {

struct RunResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

struct RunOptions {
  std::string stdin_text;
  // Extra environment; HOME defaults to a fresh temporary directory.
  std::map<std::string, std::string> env;
  std::string home;
};

// A fresh temporary directory (removed by the test's teardown when it is
// under the test's own temporary root).
std::string MakeTempDir();

RunResult RunOru(const std::vector<std::string>& args, const RunOptions& options = {});

// Runs a shell script with bash; returns its output.
RunResult RunBash(const std::string& script, const std::map<std::string, std::string>& env = {});

}  // namespace oru::testing
