// Test helpers of the zone-file conversion: runs the command in-process and
// hands written texts to the HCL checker (tests/hclcheck).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/pkg/public/dns/bindfile/bindfile.h"
#include "tests/support/fake_deps.h"
#include "tests/support/run_oru.h"

namespace cli::public_::dns::bindfile::testing {

struct Outcome {
  std::string err;  // empty on success
  std::string out;  // what reached the process's standard output
};

inline std::string ReadAll(const std::string& path) {
  std::stringstream s;
  s << std::ifstream(path, std::ios::binary).rdbuf();
  return s.str();
}

// Writes `text` to `name` in a fresh temporary directory; returns the path.
inline std::string WriteFile(const std::string& name, const std::string& text) {
  std::string path = oru::testing::MakeTempDir() + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Runs `dns bind-file migrate-to-terraform <args>` in-process under a `dns`
// group of its own.
inline fendral::errors::Error RunMigrate(std::vector<std::string> args, oru::testing::FakeDeps& deps) {
  framework::Command root{
      .use = "oru",
      .sub_commands = {framework::Command{.use = "dns", .short_help = "Manage DNS", .sub_commands = {BindCommand()}}},
  };
  args.insert(args.begin(), {"dns", "bind-file", "migrate-to-terraform"});
  return oru::testing::Execute(root, deps, args);
}

// RunMigrate with the process's standard output sent to a file meanwhile.
inline Outcome Migrate(std::vector<std::string> args) {
  oru::testing::FakeDeps deps;
  std::string capture = WriteFile("stdout", "");
  std::fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  int fd = open(capture.c_str(), O_WRONLY | O_TRUNC);
  dup2(fd, STDOUT_FILENO);
  close(fd);
  auto err = RunMigrate(std::move(args), deps);
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  EXPECT_EQ(deps.out.str(), "") << "the text must not go through the run's writer";
  return {err ? fendral::errors::TextOf(err) : "", ReadAll(capture)};
}

// The same through the real binary: the error is its standard error.
inline Outcome MigrateBinary(std::vector<std::string> args, int want_exit_code) {
  args.insert(args.begin(), {"dns", "bind-file", "migrate-to-terraform"});
  auto r = oru::testing::RunOru(args);
  EXPECT_EQ(r.exit_code, want_exit_code) << r.err;
  return {r.err, r.out};
}

// The checker's report on each text, in order: {"problems", "canonical",
// "blocks": [{"type", "labels", "attrs"}]}.
inline nlohmann::json CheckHCL(const std::vector<std::string>& texts) {
  std::string dir = oru::testing::MakeTempDir();
  for (size_t i = 0; i < texts.size(); ++i) {
    std::ofstream(dir + "/" + fmt::format("{:06d}.tf", i), std::ios::binary) << texts[i];
  }
  auto r = oru::testing::RunBash(std::string(ORU_HCLCHECK) + " " + dir);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return nlohmann::json::parse(r.out.empty() ? "[]" : r.out);
}

}  // namespace cli::public_::dns::bindfile::testing
