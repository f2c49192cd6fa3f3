// The help of a command (for -h/--help and the help command), the flag list
// with its column layout and justification, and the pager that interactive
// runs feed help through.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pkg/cmdline/command.h"

namespace cli::framework {

class Deps;

class Help {
 public:
  // Reads the terminal width of the process's standard output (0 when that
  // is no terminal).
  Help(pkg::cmdline::Command* root, Deps& deps);
  Help(pkg::cmdline::Command* root, int row_size, bool interactive) : cmd_(root), row_size_(row_size), interactive_(interactive) {}

  // -h/--help: the help text and the hint that names the help command.
  void HelpFunc(pkg::cmdline::Command& node, const std::vector<std::string>& args);
  // The help command: the help text and the global flags.
  void HelpCommand(pkg::cmdline::Command& node, const std::vector<std::string>& args);

  std::string HelpText(pkg::cmdline::Command& node);
  std::string HelpAdditionalInfoText(pkg::cmdline::Command& node);
  std::string HelpGlobalFlagsText(pkg::cmdline::Command& node);

  // The pager program, when runs are interactive and one is found.
  std::pair<std::string, bool> Pager() const;

  int row_size() const { return row_size_; }

 private:
  void Out(const std::string& text);

  pkg::cmdline::Command* cmd_;
  int row_size_ = 0;
  bool interactive_ = false;
};

// The "help [command]" command for the root.
std::unique_ptr<pkg::cmdline::Command> MakeHelpCommand(pkg::cmdline::Command* root, std::shared_ptr<Help> help);

// The flag list of a set: one entry per visible flag, usage column aligned.
std::string FlagUsages(const pkg::cmdline::FlagSet& flags, int row_size);
std::string FlagUsagesWrapped(const pkg::cmdline::FlagSet& flags, int columns, int row_size);

// The entries (name part, a zero byte, usage) and the longest name part.
std::pair<std::vector<std::string>, int> SeparatingLines(const pkg::cmdline::FlagSet& flags);

// The node's persistent flags, then its local flags not yet present.
pkg::cmdline::FlagSet LocalAndOverrideFlags(pkg::cmdline::Command& node);

// A usage whose lines hold tab-separated parts (a key=value flag's property
// list) laid out one part under the other: line ends doubled, each tab a line
// end and three blanks.
std::string TabbedUsageLines(const std::string& usage);

// A format text filled with no arguments: "%%" gives "%"; any other verb,
// having no argument to take, stays as written ("%s"), as does a lone "%" at
// the end.
std::string FormatNoArgs(const std::string& text);

}  // namespace cli::framework
