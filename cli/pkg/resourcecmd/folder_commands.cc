// The five commands of a folder's objects, as rows of one spec.
#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::resourcecmd {

// Get, update and delete find their object through `kind`, while list and create work in the
// profile's folder. The noun must form its plural with a plain "s" and read well after "a", since
// the help texts append or prefix these.
std::vector<framework::Command> FolderCommands(const Kind& kind, FolderCommandsSpec spec) {
  using framework::Command;
  // With placeholder DISK this offers DISK-NAME or DISK-ID; `many` adds the same pair again as a
  // repeatable option, for get and delete.
  const std::string one = "<" + spec.placeholder + "-NAME>|<" + spec.placeholder + "-ID>";
  const std::string many = one + " [" + one + "...]";
  // `missing` stays empty, so an empty folder id is sent as it is instead of ending list or create
  // with a user error.
  const Scope folder{ScopeSource::kFolder, "folder_id"};
  // A copy, because create is built from `spec.fields` below and must not gain the --new-name row.
  std::vector<Field> update = spec.fields;
  // The path is spelled out because the flag is not called after its request field: --new-name
  // fills `name`, leaving --name free to pick the object.
  update.insert(update.begin(), {.flag = "new-name", .usage = "A new name of the " + spec.noun + ".", .path = "name"});
  return {
      Command{
          .use = "get " + many + " [Global Flags...]",
          .aliases = {"describe", "show"},
          .short_help = "Show information about the specified " + spec.noun,
          .bind_runner = Get(kind),
      },
      Command{
          .use = "list [Flags...] [Global Flags...]",
          .short_help = "List " + spec.noun + "s",
          .args = pkg::cmdline::NoArgs(),
          .bind_runner = List(kind, {.items_field = spec.items_field, .scope = folder, .paging = Paging::kOnePage}),
      },
      Command{
          .use = "create <" + spec.placeholder + "-NAME> [Flags...] [Global Flags...]",
          .short_help = "Create a " + spec.noun,
          .args = pkg::cmdline::MaximumNArgs(1),
          .bind_runner = Create(kind, {.name_usage = spec.name_usage, .scope = folder, .fields = spec.fields}),
      },
      Command{
          .use = "update " + one + " [Flags...] [Global Flags...]",
          .short_help = "Update the specified " + spec.noun,
          .args = pkg::cmdline::MaximumNArgs(1),
          .bind_runner = Update(kind, {.fields = std::move(update), .async_at = AsyncAt::kAfterArg}),
      },
      Command{
          .use = "delete " + many + " [Global Flags...]",
          .short_help = "Delete the specified " + spec.noun,
          .bind_runner = Delete(kind),
      },
  };
}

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

// A negative `max_args` passes a default-constructed rule instead of a maximum; 0 admits no
// arguments, and 1 admits none or one.
framework::Command Leaf(std::string use, std::string short_help, int max_args,
                        std::shared_ptr<framework::BindRunner> runner) {
  return Leaf(std::move(use), {}, std::move(short_help),
              max_args < 0 ? pkg::cmdline::ArgsRule() : pkg::cmdline::MaximumNArgs(max_args), std::move(runner));
}

}  // namespace cli::resourcecmd
