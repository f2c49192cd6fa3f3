#include "tests/support/resolve_arg.h"

#include "cli/pkg/flags/binding.h"

namespace oru::testing {

std::string ResolvePositional(sdk::SDK& sdk, const cli::resolver::Description& desc, const std::string& text,
                              const cli::config::Config& config, std::string* id) {
  pkg::cmdline::FlagSet flags("get");
  cli::flags::CommandLineFlags fs(flags);
  auto arg = desc.BindArg(fs);
  std::vector<cli::resolver::ResolverPtr> resolvers;
  resolvers.push_back(arg->Resolver(config, {text}));
  auto pointers = cli::resolver::Pointers(resolvers);
  auto err = cli::resolver::Resolve(pkg::context::Context::Background(), sdk, pointers);
  *id = arg->ID();
  return err ? fendral::errors::TextOf(err) : "";
}

}  // namespace oru::testing
