#include "cli/pkg/public/version/version.h"

#include <fmt/format.h>

#include "api/pkg/yamlutil/node.h"
#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/version/version.h"

namespace cli::public_::version {

namespace {

class Cmd : public framework::BindRunner {
 public:
  void BindFlags(pkg::cmdline::FlagSet& flags) override {
    flags.Bool(&semantic_, "semantic", "", false, "Print semantic version only");
  }

  fendral::errors::Result<encoder::Value> Run(const framework::Context&, framework::Deps& deps,
                                              const framework::Args&) override {
    if (semantic_) {
      (void)deps.Stdout().Write(cli::version::Semantic().String() + "\n");
    } else {
      (void)deps.Stdout().Write(Version());
    }
    return encoder::Value();
  }

 private:
  bool semantic_ = false;
};

}  // namespace

std::string Version() {
  std::string text = fmt::format("{} Rudud CLI {} {}/{}\n", buildtype::GetParams().Organization,
                                 cli::version::Semantic().String(), "linux", "amd64");
  auto extra = cli::version::Extra();
  api::yamlutil::Node map = api::yamlutil::Node::Map();
  if (!extra.GitBranch.empty()) map.Add("Git Branch", api::yamlutil::Node::String(extra.GitBranch));
  if (!extra.GitRevision.empty()) map.Add("Git Revision", api::yamlutil::Node::String(extra.GitRevision));
  if (!extra.BuildDate.empty()) map.Add("Build Date", api::yamlutil::Node::String(extra.BuildDate));
  if (map.content().empty()) return text;
  return text + api::yamlutil::EmitYAML(map);
}

framework::Command CMD() {
  return framework::Command{
      .use = "version",
      .short_help = fmt::format("Display {} Rudud CLI version.", buildtype::GetParams().Organization),
      .args = pkg::cmdline::NoArgs(),
      .bind_runner = std::make_shared<Cmd>(),
  };
}

}  // namespace cli::public_::version
