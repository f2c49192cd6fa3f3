/*
 * Describes the container workload flags in one table and answers questions about them from it.
 * BindContainerFlags walks the table to bind each flag onto a field of the caller's
 * ContainerFlags, and the other functions filter the same rows by source, by what the flag does,
 * or by whether the user gave it. Checks that look at given flags need a flag set that has been
 * bound and parsed. A new flag of a known type therefore needs a field and a row, and no change to
 * the functions.
 */
#include "cli/pkg/public/compute/instance/container_flags.h"

#include <algorithm>
#include <iterator>
#include <type_traits>
#include <variant>

#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/cmdline/bash_completion_legacy.h"
#include "pkg/protojson/utf8.h"

namespace cli::public_::compute::instance {
namespace {

// Where a flag's value goes; its type decides how the flag is bound.
using Target = std::variant<std::vector<std::string> ContainerFlags::*, std::string ContainerFlags::*,
                            bool ContainerFlags::*, std::map<std::string, std::string> ContainerFlags::*,
                            std::shared_ptr<containerVolumeTmpfsContainer> ContainerFlags::*,
                            std::shared_ptr<containerVolumeHostPathContainer> ContainerFlags::*>;

// The workload source a flag belongs to.
enum class Source { kContainer, kComposeFile, kSpecFile };

// `create_usage` is create-with-container's usage where it differs;
// `fills`: the value goes into the declaration; `edits`: bound by
// update-container alone, it removes or clears a part of the declaration;
// `clears`: a switch that acts only when given as true; `file`: completed as
// a file name.
struct ContainerFlagRow {
  std::string_view name;
  // A pointer to a member and not to a value, so the table can be constant and serve any
  // ContainerFlags object; BindContainerFlags joins the two.
  Target target;
  std::string_view usage;
  // Empty means that create-with-container shows the ordinary usage too.
  std::string_view create_usage = {};
  // Rows that leave this out belong to the container flags; only the two whole-file flags name
  // another source.
  Source source = Source::kContainer;
  // Decides which flags CheckContainerFlagsText examines and which DeclarationFills lists.
  bool fills = false;
  bool edits = false;
  // Each row that sets this also sets edits, so the clearing switches exist only on
  // update-container.
  bool clears = false;
  // Such a flag holds a path, so it gets file name completion and is not marked as text.
  bool file = false;
};

constexpr std::string_view kEnvUsage =
    "Declare environment variable KEY with value VALUE passed to container. Only the last value of KEY is taken when "
    "KEY is repeated more than once.\nValues, declared with --container-env flag override those with the same KEY "
    "from file, provided in --container-env-file.";
constexpr std::string_view kEnvFileUsage =
    "Declare environment variables in a file. Values, declared with --container-env flag override those with the "
    "same KEY from file.\nFile must contain lines in format KEY=VALUE, variables without value are not supported.";

// In the order the commands bind them.
constexpr ContainerFlagRow kContainerFlags[] = {
    {.name = "container-arg",
     .target = &ContainerFlags::ContainerArg,
     .usage = "A list of arguments to append to container entrypoint. Overrides default container CMD",
     .fills = true},
    {.name = "clear-container-args",
     .target = &ContainerFlags::ClearContainerArgs,
     .usage = "Removes the list of arguments from container declaration.",
     .edits = true,
     .clears = true},
    {.name = "container-command",
     .target = &ContainerFlags::ContainerCommand,
     .usage = "Executable to run when the container starts. Overrides default container ENTRYPOINT",
     .fills = true},
    {.name = "clear-container-command",
     .target = &ContainerFlags::ClearContainerCommand,
     .usage = "Removes command from container declaration.",
     .edits = true,
     .clears = true},
    {.name = "container-env", .target = &ContainerFlags::ContainerEnv, .usage = kEnvUsage, .fills = true},
    {.name = "container-env-file", .target = &ContainerFlags::ContainerEnvFile, .usage = kEnvFileUsage, .file = true},
    {.name = "remove-container-env",
     .target = &ContainerFlags::RemoveContainerEnv,
     .usage = "Removes environment variable KEY from container declaration.",
     .edits = true},
    {.name = "container-image",
     .target = &ContainerFlags::ContainerImage,
     .usage = "Container image name.",
     .fills = true},
    {.name = "container-name", .target = &ContainerFlags::ContainerName, .usage = "Container name.", .fills = true},
    {.name = "container-privileged",
     .target = &ContainerFlags::ContainerPrivileged,
     .usage = "Specify whether to run container in privileged mode.",
     .fills = true},
    {.name = "container-stdin",
     .target = &ContainerFlags::ContainerStdin,
     .usage = "Open container STDIN.",
     .fills = true},
    {.name = "container-tty",
     .target = &ContainerFlags::ContainerTty,
     .usage = "Allocate a pseudo-TTY for the container.",
     .fills = true},
    {.name = "container-restart-policy",
     .target = &ContainerFlags::ContainerRestartPolicy,
     .usage = "Specify whether to restart a container on exit. Must be one of: Always, Never, OnFailure.",
     .create_usage =
         "Specify whether to restart a container on exit. Must be one of: Always, Never, OnFailure. Default: Always.",
     .fills = true},
    {.name = "container-volume-tmpfs",
     .target = &ContainerFlags::ContainerVolumeTmpfs,
     .usage = "Add tmpfs-backed docker volume",
     .fills = true},
    {.name = "container-volume-host-path",
     .target = &ContainerFlags::ContainerVolumeHostPath,
     .usage = "Add docker volume bound to host path",
     .fills = true},
    {.name = "remove-container-volume",
     .target = &ContainerFlags::RemoveContainerVolume,
     .usage = "Remove docker volume from container declaration by its name. Several names separated with comma can be "
              "provided.",
     .edits = true},
    {.name = "clear-container-volumes",
     .target = &ContainerFlags::ClearContainerVolumes,
     .usage = "Remove all docker volumes from container declaration",
     .edits = true,
     .clears = true},
    {.name = "docker-compose-file",
     .target = &ContainerFlags::DockerComposeFile,
     .usage = "Docker compose file.",
     .source = Source::kComposeFile,
     .file = true},
    {.name = "coi-spec-file",
     .target = &ContainerFlags::ContainerSpecFile,
     .usage = "Container optimized image YAML file.",
     .source = Source::kSpecFile,
     .file = true},
};

// Compares whole names without leading dashes. The result points into the constant table, so it
// stays valid; null means the name is not a workload flag.
const ContainerFlagRow* RowNamed(std::string_view name) {
  const auto* row = std::find_if(std::begin(kContainerFlags), std::end(kContainerFlags),
                                 [name](const ContainerFlagRow& r) { return r.name == name; });
  return row == std::end(kContainerFlags) ? nullptr : row;
}

// The row's flag when the user gave it, else null.
const pkg::cmdline::Flag* Given(const pkg::cmdline::FlagSet& fs, const ContainerFlagRow& row) {
  // Lookup finds nothing for a flag this command did not bind, such as "remove-container-env" on
  // create. That counts as not given, so callers can scan the whole table for any command.
  const pkg::cmdline::Flag* flag = fs.Lookup(row.name);
  return flag != nullptr && flag->changed ? flag : nullptr;
}

}  // namespace

// The flags write straight into the fields of values, so values must stay alive and in place for
// as long as fs may be parsed.
void BindContainerFlags(pkg::cmdline::FlagSet& fs, ContainerFlags& values, WorkloadCommand command) {
  for (const ContainerFlagRow& row : kContainerFlags) {
    // "clear-container-args" is skipped for create-with-container, where there is no earlier
    // declaration to edit, and the flag is then unknown to that command.
    if (row.edits && command != WorkloadCommand::kUpdate) continue;
    // Both conditions matter: for "container-restart-policy" create mentions the default of Always
    // while update keeps the plain text, and a row without a create usage falls back to the plain
    // text in both.
    const std::string_view usage =
        command == WorkloadCommand::kCreate && !row.create_usage.empty() ? row.create_usage : row.usage;
    // The type held in target picks the binding call. Each type gets its own copy of the lambda,
    // and if constexpr drops the branches that would not compile for it.
    std::visit(
        [&](auto member) {
          // A reference to the caller's own field. The alias below strips the reference, without
          // which none of the type comparisons would match.
          auto& value = values.*member;
          using T = std::remove_reference_t<decltype(value)>;
          if constexpr (std::is_same_v<T, std::vector<std::string>>) {
            fs.StringArray(&value, row.name, "", {}, usage);
          } else if constexpr (std::is_same_v<T, std::string>) {
            fs.String(&value, row.name, "", "", usage);
          } else if constexpr (std::is_same_v<T, bool>) {
            fs.Bool(&value, row.name, "", false, usage);
          } else if constexpr (std::is_same_v<T, std::map<std::string, std::string>>) {
            flags::StringMapVar(fs, &value, row.name, {}, usage);
          } else {
            // The two volume types, held by shared_ptr, end up here, and the pointer itself is
            // passed rather than its address. A type newly added to Target would land here as well
            // unless it gets its own branch.
            flags::KeyValueFlagSetVar(fs, value, row.name, usage);
          }
        },
        row.target);
    // Paths get completion, and strings, lists and maps are marked as text. Switches and the two
    // volume flags get neither.
    if (row.file) {
      (void)fs.SetAnnotation(std::string(row.name), pkg::cmdline::kBashCompFilenameExt, {});
    } else if (std::holds_alternative<std::vector<std::string> ContainerFlags::*>(row.target) ||
               std::holds_alternative<std::string ContainerFlags::*>(row.target) ||
               std::holds_alternative<std::map<std::string, std::string> ContainerFlags::*>(row.target)) {
      // Names and values of the declaration, which is text, the keys and
      // names a removal matches in it too.
      pkg::cmdline::MarkText(*fs.Lookup(row.name));
    }
  }
}

// Gives "clear-container-args", "clear-container-command" and "clear-container-volumes", in table
// order.
std::vector<std::string> ContainerClearSwitches() {
  std::vector<std::string> out;
  for (const ContainerFlagRow& row : kContainerFlags) {
    if (row.clears) out.emplace_back(row.name);
  }
  return out;
}

// True for "container-image" and also for "container-env-file", which belongs to the container
// source although it names a file. False for "docker-compose-file", "coi-spec-file" and unknown
// names.
bool IsContainerFlag(std::string_view name) {
  const ContainerFlagRow* row = RowNamed(name);
  return row != nullptr && row->source == Source::kContainer;
}

// Wider than IsContainerFlag: the two whole-file flags count as well.
bool IsWorkloadFlag(std::string_view name) { return RowNamed(name) != nullptr; }

// Tells whether the flags given come from more than one source. "container-image" with
// "container-name" marks one source and gives false; "container-image" with "docker-compose-file"
// marks two and gives true, as do the two files together.
bool ContainerFlagsUsedWithFileConfig(const pkg::cmdline::FlagSet& fs) {
  // One slot for each Source, indexed by its value, so a new enumerator needs a larger array.
  bool given[3] = {};
  for (const ContainerFlagRow& row : kContainerFlags) {
    if (Given(fs, row) != nullptr) given[static_cast<int>(row.source)] = true;
  }
  return std::count(std::begin(given), std::end(given), true) > 1;
}

// Refuses container values that are not valid UTF-8, stopping at the first bad flag in table order
// and naming it in the error. Null means that all the values examined passed.
fendral::errors::Error CheckContainerFlagsText(const pkg::cmdline::FlagSet& fs) {
  for (const ContainerFlagRow& row : kContainerFlags) {
    const pkg::cmdline::Flag* flag = Given(fs, row);
    // File paths and the flags that remove or clear parts are passed over, since their values do
    // not go into the declaration.
    if (!row.fills || flag == nullptr) continue;
    // Tests the flag's value as one string, so a single check serves lists, maps and volumes as
    // well as plain strings.
    if (!pkg::protojson::ValidUTF8(flag->value->String())) {
      return framework::clierrors::New(pkg::cmdline::NotUTF8ValueText(flag->name));
    }
  }
  return nullptr;
}

// Pairs each flag that fills the declaration with the same metadata field, because all of them end
// up in that one value. With the field "m", the first pair is "container-arg" and "m".
std::vector<std::pair<std::string, std::string>> DeclarationFills(const std::string& metadata_field) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const ContainerFlagRow& row : kContainerFlags) {
    if (row.fills) out.emplace_back(row.name, metadata_field);
  }
  return out;
}

}  // namespace cli::public_::compute::instance
