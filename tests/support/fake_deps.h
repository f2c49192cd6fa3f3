// A per-run dependencies object for in-process tests: streams that collect
// what was written, a chosen output format, no SDK.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "api/pkg/log/logger.h"
#include "cli/pkg/framework/command.h"
#include "cli/pkg/framework/deps.h"
#include "sdk/sdk.h"

namespace oru::testing {

class FakeDeps : public cli::framework::Deps {
 public:
  std::string format = "text";
  bool debug = false;
  std::vector<std::string> args;
  std::string config_path = "/nonexistent/config.yaml";
  // Set by tests that talk to the test cloud.
  std::shared_ptr<sdk::SDK> sdk;
  pkg::ioutil2::StringWriter out;
  pkg::ioutil2::StringWriter err;
  pkg::ioutil2::StringReader in{""};

  std::string ActiveProfileName() const override { return "default"; }
  fendral::errors::Result<cli::config::Config> Config(const pkg::context::Context&) override {
    auto c = cli::config::NewConfig();
    c.OutputFormat = format;
    return c;
  }
  cli::config::Loader ConfigLoader() const override {
    return cli::config::NewLoader({cli::config::File(config_path)});
  }
  bool Debug() const override { return debug; }
  cli::framework::DepsDetails Details() const override { return {}; }
  fendral::errors::Result<std::string> Encode(const pkg::context::Context&, const cli::encoder::Value& v) override {
    return cli::framework::Encode(format, v);
  }
  std::string OutputFormat() const override { return format; }
  bool Interactive() const override { return false; }
  const std::shared_ptr<api::log::Logger>& Log() const override { return log_; }
  fendral::errors::Result<sdk::SDK*> SDK(const pkg::context::Context&) override {
    if (sdk) return sdk.get();
    return fendral::errors::Plain("no SDK in this test");
  }
  fendral::errors::Error Shutdown(const pkg::context::Context&) override { return nullptr; }
  pkg::ioutil2::Writer& Stderr() override { return err; }
  pkg::ioutil2::Reader& Stdin() override { return in; }
  pkg::ioutil2::Writer& Stdout() override { return out; }
  std::string TraceID() const override { return "trace-id"; }
  std::string TraceLogPath() const override { return ""; }
  std::string UpdateSource() const override { return ""; }
  bool UserDisabledUpdate() const override { return false; }
  std::string UserSetProfile() const override { return ""; }
  std::shared_ptr<cli::framework::Deps> WithProfile(const std::string&) override { return nullptr; }
  const std::vector<std::string>& Args() const override { return args; }

 private:
  std::shared_ptr<api::log::Logger> log_ = api::log::NewNop();
};

// The deps of a profile whose folder is `folder`.
class FolderDeps : public FakeDeps {
 public:
  explicit FolderDeps(std::string folder = "folder-1") : folder_(std::move(folder)) {}
  fendral::errors::Result<cli::config::Config> Config(const pkg::context::Context& ctx) override {
    ORU_ASSIGN_OR_RETURN(cli::config::Config c, FakeDeps::Config(ctx));
    c.FolderID = folder_;
    return c;
  }

 private:
  std::string folder_;
};

// Converts the tree with the fake and runs the command line; returns the error.
inline fendral::errors::Error Execute(cli::framework::Command& root, FakeDeps& deps,
                                      const std::vector<std::string>& args) {
  deps.args = args;
  root.deps = &deps;
  auto [node, err] = root.ExecuteC(pkg::context::Context::Background(), args);
  return err;
}

}  // namespace oru::testing
