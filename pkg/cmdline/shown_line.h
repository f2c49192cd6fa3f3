// How every message and log line quotes a command line: a word that names a
// secret flag keeps the flag's name and shows "*** hidden ***" for its value,
// and a command's secret positional arguments are hidden. The command tree is
// read through `LineCommand`, so that the same rule serves the tree of nodes
// and the tree of declarations.
//
//   Args shown = cmdline::ShownLine(root_view, {"db", "user", "create", "--password", "pw"});
//   // {"db", "user", "create", "--password", "*** hidden ***"}
#pragma once

#include <string>
#include <vector>

#include "pkg/cmdline/flag.h"

namespace pkg::cmdline {

// A command of a tree as a command line is read against it. What it is
// asked for is made or bound on first use; what it returns lives as long as
// the tree view does.
class LineCommand {
 public:
  virtual ~LineCommand() = default;
  // The flags the command line may use at this command: its own and those
  // it inherits.
  virtual const FlagSet& Flags() = 0;
  // The flags the command binds itself (inherited ones may be among them).
  virtual std::vector<FlagPtr> OwnFlags() = 0;
  // The child that the word names by its name or an alias; null when none.
  virtual LineCommand* Child(const std::string& word) = 0;
  // Every child the command line can reach, hidden ones too.
  virtual std::vector<LineCommand*> Children() = 0;
  // A group: reached, it names no command yet, and it takes flags it does
  // not know (they may be meant for a command below it).
  virtual bool IsGroup() = 0;
  virtual bool IsRoot() = 0;
  // Replaces the secret ones among the command's positional arguments.
  virtual void HidePositional(std::vector<std::string>& positional) = 0;
};

// The commands the words run through as the executor finds them, `at` first:
// each next plain word that names a child leads into it.
std::vector<LineCommand*> LinePath(LineCommand& at, const std::vector<std::string>& words);

// The words after `at` (the whole command line after the program name, for
// the root) as messages and logs show them. The secret flags are those of
// the command the words name, and, when they name none (a group reached,
// with any number of mistyped words or none at all, before the group or
// after it), those of every command of the tree as well: a flag no command
// declares is shown as typed. At a group the words after a "--" still lead
// on, and at the root the words after the completion request are a command
// line of their own.
std::vector<std::string> ShownLine(LineCommand& at, const std::vector<std::string>& words);

}  // namespace pkg::cmdline
