#include "cli/pkg/public/compute/common/access_bindings.h"

#include <fmt/format.h>

namespace cli::public_::compute::common {

namespace rc = resourcecmd;
using framework::Command;

Command AccessBindingCommand(AccessBindingVerb verb, const rc::Kind& kind, const std::string& word,
                             const std::string& noun) {
  auto row = [&](const std::string& name, std::string short_help, std::shared_ptr<framework::BindRunner> runner) {
    return Command{
        .use = fmt::format("{} <{}-NAME>|<{}-ID> [Flags...] [Global Flags...]", name, word, word),
        .short_help = std::move(short_help),
        .args = pkg::cmdline::MaximumNArgs(1),
        .bind_runner = std::move(runner),
    };
  };
  switch (verb) {
    case AccessBindingVerb::kList:
      return row("list-access-bindings", fmt::format("List access bindings for the specified {}", noun),
                 rc::ListAccessBindings(kind, rc::Paging::kOnePage));
    case AccessBindingVerb::kSet:
      return row("set-access-bindings",
                 fmt::format("Set access bindings for the specified {} and delete all "
                             "existing access bindings if there were any",
                             noun),
                 rc::SetAccessBindings(kind));
    case AccessBindingVerb::kAdd:
      return row("add-access-binding", fmt::format("Add access binding for the specified {}", noun),
                 rc::UpdateAccessBinding(kind, true));
    case AccessBindingVerb::kRemove:
      break;
  }
  return row("remove-access-binding", fmt::format("Remove access binding for the specified {}", noun),
             rc::UpdateAccessBinding(kind, false));
}

std::vector<Command> WithAccessBindings(std::vector<Command> commands, const rc::Kind& kind, const std::string& word,
                                        const std::string& noun) {
  for (AccessBindingVerb verb :
       {AccessBindingVerb::kList, AccessBindingVerb::kSet, AccessBindingVerb::kAdd, AccessBindingVerb::kRemove}) {
    commands.push_back(AccessBindingCommand(verb, kind, word, noun));
  }
  return commands;
}

}  // namespace cli::public_::compute::common
