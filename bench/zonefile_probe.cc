// `dns bind-file migrate-to-terraform` under a `dns` group of its own, for
// bench/zonefile.sh while the tool's tree has no `dns` group to run it from.
//   zonefile_probe <FILE> [flags...]
#include <cstdio>

#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/dns/bindfile/bindfile.h"
#include "tests/support/fake_deps.h"

int main(int argc, char** argv) {
  cli::framework::Command root{
      .use = "oru",
      .sub_commands = {cli::framework::Command{
          .use = "dns", .short_help = "Manage DNS", .sub_commands = {cli::public_::dns::bindfile::BindCommand()}}},
  };
  std::vector<std::string> args = {"dns", "bind-file", "migrate-to-terraform"};
  args.insert(args.end(), argv + 1, argv + argc);
  oru::testing::FakeDeps deps;
  auto err = oru::testing::Execute(root, deps, args);
  // What the framework itself printed (help, usage).
  std::fputs(deps.out.str().c_str(), stdout);
  std::fputs(deps.err.str().c_str(), stderr);
  if (err) {
    std::fprintf(stderr, "ERROR: %s\n", fendral::errors::TextOf(err).c_str());
    return 1;
  }
  return 0;
}
