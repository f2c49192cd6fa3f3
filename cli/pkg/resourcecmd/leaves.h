// The leaves of a group's tree: a use line, short help, argument rule and
// runner as one Command (Leaf), the leaves of the verbs most kinds have, and
// the five commands of a folder's objects made of them.
//
//   GetLeaf(words, "Show information about the specified snapshot", Get(kind))
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/use_words.h"

namespace cli::resourcecmd {

// A leaf of a group's tree: its use line, aliases, short help, argument rule
// and runner.
framework::Command Leaf(std::string use, std::vector<std::string> aliases, std::string short_help,
                        pkg::cmdline::ArgsRule args, std::shared_ptr<framework::BindRunner> runner);
// The same without aliases.
framework::Command Leaf(std::string use, std::string short_help, pkg::cmdline::ArgsRule args,
                        std::shared_ptr<framework::BindRunner> runner);
// The same taking at most `max_args` positional arguments (any number when
// negative).
framework::Command Leaf(std::string use, std::string short_help, int max_args,
                        std::shared_ptr<framework::BindRunner> runner);

// The ends of use lines: the global flags alone, or the command's own too.
inline constexpr char kGlobalFlags[] = " [Global Flags...]";
inline constexpr char kAllFlags[] = " [Flags...] [Global Flags...]";

// The leaves of the verbs most kinds have, made with Leaf; `tail` ends the
// use line.
//   get <many><tail>, aliases describe and show, any number of objects.
framework::Command GetLeaf(const UseWords& words, std::string short_help, std::shared_ptr<framework::BindRunner> runner,
                           const std::string& tail = kGlobalFlags);
//   list<tail>, argument rule `args`: by default no positional arguments
//   (a word is an unknown command); MaximumNArgs(0) counts it instead.
framework::Command ListLeaf(std::string short_help, std::shared_ptr<framework::BindRunner> runner,
                            const std::string& tail = kAllFlags, pkg::cmdline::ArgsRule args = pkg::cmdline::NoArgs());
//   create <name><tail>, at most one positional argument.
framework::Command CreateLeaf(const UseWords& words, std::string short_help,
                              std::shared_ptr<framework::BindRunner> runner, const std::string& tail = kAllFlags);
//   update <one><tail>, at most one positional argument.
framework::Command UpdateLeaf(const UseWords& words, std::string short_help,
                              std::shared_ptr<framework::BindRunner> runner, const std::string& tail = kAllFlags);
//   delete <many><tail>, any number of objects.
framework::Command DeleteLeaf(const UseWords& words, std::string short_help,
                              std::shared_ptr<framework::BindRunner> runner, const std::string& tail = kGlobalFlags);

// The five commands of a folder's objects named by id or name: get (several),
// list (one call), create, update (by mask) and delete (several), with their
// use lines and short texts made from the kind's words.
//   placeholder: the word of the use lines ("CAPTCHA" gives
//     "<CAPTCHA-NAME>|<CAPTCHA-ID>").
//   noun: the object in the texts ("captcha": "Show information about the
//     specified captcha", "List captchas").
//   items_field: the list reply's items.
//   name_usage: the usage of create's --name.
//   fields: the rows of create; update takes --new-name, then the same rows.
struct FolderCommandsSpec {
  std::string placeholder;
  std::string noun;
  std::string items_field;
  std::string name_usage;
  std::vector<Field> fields;
};
std::vector<framework::Command> FolderCommands(const Kind& kind, FolderCommandsSpec spec);

}  // namespace cli::resourcecmd
