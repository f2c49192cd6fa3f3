// The leaves of a group's tree: Leaf, the leaves of the verbs most kinds
// have, and the five commands of a folder's objects made of them.
#include "cli/pkg/resourcecmd/leaves.h"

#include "cli/pkg/resourcecmd/each_cmds.h"
#include "cli/pkg/resourcecmd/read_cmds.h"
#include "cli/pkg/resourcecmd/wrappers.h"
#include "cli/pkg/resourcecmd/write_cmds.h"

namespace cli::resourcecmd {

// Puts together Command values for the usual verbs of a resource group. The other Leaf overloads
// and the five verb helpers all end in this overload, which moves each part into the Command, so a
// change here reaches every leaf built in this code. FolderCommands sits on top: from one kind and
// one spec it makes the words, the scope and the field rows, then a runner and a leaf per verb.
// Building a leaf sends no request; the runner is only stored.
framework::Command Leaf(std::string use, std::vector<std::string> aliases, std::string short_help,
                        pkg::cmdline::ArgsRule args, std::shared_ptr<framework::BindRunner> runner) {
  return framework::Command{.use = std::move(use),
                            .aliases = std::move(aliases),
                            .short_help = std::move(short_help),
                            .args = std::move(args),
                            .bind_runner = std::move(runner)};
}

framework::Command Leaf(std::string use, std::string short_help, pkg::cmdline::ArgsRule args,
                        std::shared_ptr<framework::BindRunner> runner) {
  return Leaf(std::move(use), {}, std::move(short_help), std::move(args), std::move(runner));
}

// A negative count becomes a default-made ArgsRule, the same rule GetLeaf passes, while 0 becomes
// MaximumNArgs(0), which is a real limit. Keep the two apart: -1 from DeleteLeaf accepts several
// objects, and 0 accepts none.
framework::Command Leaf(std::string use, std::string short_help, int max_args,
                        std::shared_ptr<framework::BindRunner> runner) {
  return Leaf(std::move(use), {}, std::move(short_help),
              max_args < 0 ? pkg::cmdline::ArgsRule() : pkg::cmdline::MaximumNArgs(max_args), std::move(runner));
}

// Uses the overload with aliases, which has no form taking a count, so the open rule is passed as
// an empty ArgsRule.
framework::Command GetLeaf(const UseWords& words, std::string short_help,
                           std::shared_ptr<framework::BindRunner> runner, const std::string& tail) {
  return Leaf("get " + words.many + tail, {"describe", "show"}, std::move(short_help), pkg::cmdline::ArgsRule(),
              std::move(runner));
}

// The tail is joined to the verb as it is, so it must bring its own leading space, as kAllFlags
// does: "list" gives "list [Flags...] [Global Flags...]".
framework::Command ListLeaf(std::string short_help, std::shared_ptr<framework::BindRunner> runner,
                            const std::string& tail, pkg::cmdline::ArgsRule args) {
  return Leaf("list" + tail, std::move(short_help), std::move(args), std::move(runner));
}

framework::Command CreateLeaf(const UseWords& words, std::string short_help,
                              std::shared_ptr<framework::BindRunner> runner, const std::string& tail) {
  return Leaf("create " + words.name + tail, std::move(short_help), 1, std::move(runner));
}

framework::Command UpdateLeaf(const UseWords& words, std::string short_help,
                              std::shared_ptr<framework::BindRunner> runner, const std::string& tail) {
  return Leaf("update " + words.one + tail, std::move(short_help), 1, std::move(runner));
}

framework::Command DeleteLeaf(const UseWords& words, std::string short_help,
                              std::shared_ptr<framework::BindRunner> runner, const std::string& tail) {
  return Leaf("delete " + words.many + tail, std::move(short_help), -1, std::move(runner));
}

std::vector<framework::Command> FolderCommands(const Kind& kind, FolderCommandsSpec spec) {
  const UseWords words = NameOrID(spec.placeholder);
  const Scope folder{ScopeSource::kFolder, "folder_id"};
  // A copy, because create must not offer --new-name: rows {a, b} stay {a, b} for create and
  // become {new-name, a, b} for update. The added row writes to the path "name", so a rename goes
  // through the same field rows as the other changes.
  std::vector<Field> update = spec.fields;
  update.insert(update.begin(), {.flag = "new-name", .usage = "A new name of the " + spec.noun + ".", .path = "name"});
  // The plural in the list text is the noun plus "s", so the noun has to be one that takes it.
  // Create copies spec.fields, while `update` is moved into its runner and must not be read after
  // that.
  return {
      GetLeaf(words, "Show information about the specified " + spec.noun, Get(kind)),
      ListLeaf("List " + spec.noun + "s",
               List(kind, {.items_field = spec.items_field, .scope = folder, .paging = Paging::kOnePage})),
      CreateLeaf(words, "Create a " + spec.noun,
                 Create(kind, {.name_usage = spec.name_usage, .scope = folder, .fields = spec.fields})),
      UpdateLeaf(words, "Update the specified " + spec.noun,
                 InOrder(Update(kind, {.fields = std::move(update)}), {"id", "name", "async"})),
      DeleteLeaf(words, "Delete the specified " + spec.noun, Delete(kind)),
  };
}

}  // namespace cli::resourcecmd
