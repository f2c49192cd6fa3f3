#include <cstdio>
#include <cstdlib>

#include "cli/pkg/public/compute/instance/create.h"
#include "cli/pkg/public/compute/instance/instance.h"

namespace cli::public_::compute::instance {

namespace {

pkg::cmdline::ArgsRule RuleOf(ArgRule rule) {
  switch (rule) {
    case ArgRule::kAny:
      return nullptr;
    case ArgRule::kNone:
      return pkg::cmdline::NoArgs();
    case ArgRule::kAtMostOne:
      return pkg::cmdline::MaximumNArgs(1);
  }
  return nullptr;
}

}  // namespace

// Each command's maker joins its row as the command is built.
const std::vector<CommandRow>& CommandRows() {
  using enum ArgRule;
  static const std::vector<CommandRow>* const kRows = new std::vector<CommandRow>{
      {.name = "get", .aliases = {"describe", "show"}, .args = kAny},
      {.name = "list", .args = kNone},
      {.name = "create", .make = InstanceCreateCommand},
      {.name = "create-with-container", .make = InstanceCreateWithContainerCommand},
      {.name = "update"},
      {.name = "update-container"},
      {.name = "add-metadata"},
      {.name = "remove-metadata"},
      {.name = "add-labels"},
      {.name = "remove-labels"},
      {.name = "delete", .args = kAny},
      {.name = "get-serial-port-output"},
      {.name = "stop"},
      {.name = "start"},
      {.name = "restart"},
      {.name = "simulate-maintenance-event"},
      {.name = "attach-disk"},
      {.name = "detach-disk"},
      {.name = "attach-filesystem"},
      {.name = "detach-filesystem"},
      {.name = "update-network-interface"},
      {.name = "attach-network-interface"},
      {.name = "detach-network-interface"},
      {.name = "add-one-to-one-nat"},
      {.name = "remove-one-to-one-nat"},
      {.name = "move"},
      {.name = "relocate"},
      {.name = "list-operations"},
      {.name = "list-access-bindings"},
      {.name = "set-access-bindings"},
      {.name = "add-access-binding"},
      {.name = "remove-access-binding"},
  };
  return *kRows;
}

framework::Command InstanceCMD() {
  return framework::Command{
      .use = "instance",
      .aliases = {"instances"},
      .short_help = "Manage virtual machine instances",
      .make_sub_commands =
          [] {
            std::vector<framework::Command> commands;
            for (const CommandRow& row : CommandRows()) {
              if (!row.make) continue;
              framework::Command cmd = row.make();
              if (cmd.Name() != row.name) {
                std::fprintf(stderr, "instance command %s made for the row %s\n", cmd.Name().c_str(),
                             std::string(row.name).c_str());
                std::abort();
              }
              cmd.aliases = row.aliases;
              cmd.args = RuleOf(row.args);
              commands.push_back(std::move(cmd));
            }
            return commands;
          },
  };
}

}  // namespace cli::public_::compute::instance
