/*
 * Builds the `instance` command group from a table. CommandRows() joins each command's name to its
 * aliases, argument rule and maker, and InstanceCMD() returns a group whose subcommands are made
 * by a callback that walks those rows in order. For each row the callback runs the maker, checks
 * that the name agrees, then lays the row's aliases and argument rule over the result. The
 * finished list passes through WithAccessBindings before it is returned.
 */
#include <cstdio>
#include <cstdlib>

#include "cli/pkg/public/compute/common/access_bindings.h"
#include "cli/pkg/public/compute/instance/commands.h"
#include "cli/pkg/public/compute/instance/create.h"
#include "cli/pkg/public/compute/instance/instance.h"

namespace cli::public_::compute::instance {

namespace {

// Turns the table's enum into the rule the command line library takes; null stands for no rule at
// all.
pkg::cmdline::ArgsRule RuleOf(ArgRule rule) {
  switch (rule) {
    case ArgRule::kAny:
      return nullptr;
    case ArgRule::kNone:
      return pkg::cmdline::NoArgs();
    case ArgRule::kAtMostOne:
      return pkg::cmdline::MaximumNArgs(1);
  }
  // Reached only by a value outside the enum. With no default case in the switch, a compiler can
  // warn when a new rule is not handled.
  return nullptr;
}

}  // namespace

// Each command's maker joins its row as the command is built.
const std::vector<CommandRow>& CommandRows() {
  using enum ArgRule;
  // Never deleted, so references to the rows hold until exit. A row that names no .args gets the
  // default of CommandRow.
  static const std::vector<CommandRow>* const kRows = new std::vector<CommandRow>{
      {.name = "get", .aliases = {"describe", "show"}, .args = kAny, .make = GetCommand},
      {.name = "list", .args = kNone, .make = ListCommand},
      {.name = "create", .make = InstanceCreateCommand},
      {.name = "create-with-container", .make = InstanceCreateWithContainerCommand},
      {.name = "update", .make = UpdateCommand},
      {.name = "update-container", .make = UpdateContainerCommand},
      {.name = "add-metadata", .make = AddMetadataCommand},
      {.name = "remove-metadata", .make = RemoveMetadataCommand},
      {.name = "add-labels", .make = AddLabelsCommand},
      {.name = "remove-labels", .make = RemoveLabelsCommand},
      {.name = "delete", .args = kAny, .make = DeleteCommand},
      {.name = "get-serial-port-output", .make = GetSerialPortOutputCommand},
      {.name = "stop", .make = StopCommand},
      {.name = "start", .make = StartCommand},
      {.name = "restart", .make = RestartCommand},
      {.name = "simulate-maintenance-event", .make = SimulateMaintenanceEventCommand},
      {.name = "attach-disk", .make = AttachDiskCommand},
      {.name = "detach-disk", .make = DetachDiskCommand},
      {.name = "attach-filesystem", .make = AttachFilesystemCommand},
      {.name = "detach-filesystem", .make = DetachFilesystemCommand},
      {.name = "update-network-interface", .make = UpdateNetworkInterfaceCommand},
      {.name = "attach-network-interface", .make = AttachNetworkInterfaceCommand},
      {.name = "detach-network-interface", .make = DetachNetworkInterfaceCommand},
      {.name = "add-one-to-one-nat", .make = AddOneToOneNatCommand},
      {.name = "remove-one-to-one-nat", .make = RemoveOneToOneNatCommand},
      {.name = "move", .make = MoveCommand},
      {.name = "relocate", .make = RelocateCommand},
      {.name = "list-operations", .make = ListOperationsCommand},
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
              // A row without a maker adds no command; calling an empty maker would fail.
              if (!row.make) continue;
              framework::Command cmd = row.make();
              // Catches a row joined to the wrong maker as soon as the group is built.
              // StartCommand in the "stop" row would print "instance command start made for the
              // row stop" and abort.
              if (cmd.Name() != row.name) {
                std::fprintf(stderr, "instance command %s made for the row %s\n", cmd.Name().c_str(),
                             std::string(row.name).c_str());
                std::abort();
              }
              // These assignments replace whatever the maker set, so aliases and argument rules
              // have to be given in the row.
              cmd.aliases = row.aliases;
              cmd.args = RuleOf(row.args);
              commands.push_back(std::move(cmd));
            }
            return common::WithAccessBindings(std::move(commands), InstanceKind(), "INSTANCE", "instance");
          },
  };
}

}  // namespace cli::public_::compute::instance
