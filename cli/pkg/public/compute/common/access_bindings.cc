#include "cli/pkg/public/compute/common/access_bindings.h"

#include <fmt/format.h>

namespace cli::public_::compute::common {

namespace rc = resourcecmd;
using framework::Command;

std::vector<Command> WithAccessBindings(std::vector<Command> commands,
                                        const rc::Kind &kind,
                                        const std::string &word,
                                        const std::string &noun) {
  const std::string one = fmt::format("<{0}-NAME>|<{0}-ID>", word);
  auto row = [&](const std::string &verb, std::string short_help,
                 std::shared_ptr<framework::BindRunner> runner) {
    commands.push_back(Command{
        .use = fmt::format("{} {} [Flags...] [Global Flags...]", verb, one),
        .short_help = std::move(short_help),
        .args = pkg::cmdline::MaximumNArgs(1),
        .bind_runner = std::move(runner),
    });
  };
  row("list-access-bindings",
      fmt::format("List access bindings for the specified {}", noun),
      rc::ListAccessBindings(kind, rc::Paging::kOnePage));
  row("set-access-bindings",
      fmt::format("Set access bindings for the specified {} and delete all "
                  "existing access bindings if there were any",
                  noun),
      rc::SetAccessBindings(kind));
  row("add-access-binding",
      fmt::format("Add access binding for the specified {}", noun),
      rc::UpdateAccessBinding(kind, true));
  row("remove-access-binding",
      fmt::format("Remove access binding for the specified {}", noun),
      rc::UpdateAccessBinding(kind, false));
  return commands;
}

} // namespace cli::public_::compute::common
