#include "cli/pkg/framework/help.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "api/pkg/cliutil/terminal/terminal.h"
#include "api/pkg/log/logger.h"
#include "cli/pkg/framework/deps.h"
#include "pkg/exec/look_path.h"
#include "pkg/exec/child_signals.h"
#include "pkg/ioutil2/writer.h"
#include "pkg/strutil/replace.h"

namespace cli::framework {

using pkg::cmdline::Command;
using pkg::cmdline::Flag;
using pkg::cmdline::FlagSet;

namespace {

constexpr int kBlockThreshold = 40;
constexpr int kNarrowIndent = 14;
constexpr int kNarrowTabIndent = 17;

std::string Blanks(int n) { return std::string(n > 0 ? n : 0, ' '); }

std::string TrimRight(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  return s;
}


std::vector<std::string> SplitBy(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t pos = s.find(sep, start);
    out.push_back(s.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
    if (pos == std::string::npos) return out;
    start = pos + 1;
  }
}

int CharCount(const std::string& s) {
  int n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string SplitRows(const std::string& text, int width, int indent) {
  std::string out;
  int c = width;
  for (const auto& word : SplitBy(text, ' ')) {
    int n = static_cast<int>(word.size());
    if (n < c) {
      out += word + " ";
      c -= n + 1;
    } else {
      out += "\n" + Blanks(indent) + word + " ";
      c = width - n - 1;
    }
  }
  return out;
}

std::string OutShortCommandUsage(const Command& child, int row_size) {
  int width = child.NamePadding();
  std::string name = child.Name();
  std::string prefix = "  " + name + Blanks(width - CharCount(name)) + " ";
  int remaining = row_size - static_cast<int>(prefix.size());
  std::string line = prefix;
  if (remaining > 0 && static_cast<int>(child.short_help.size()) > remaining) {
    line += SplitRows(child.short_help, remaining, static_cast<int>(prefix.size()));
  } else {
    line += child.short_help;
  }
  return line + "\n";
}

std::string FitSpace(std::string row, int gap, int gaps) {
  if (gaps <= 0) return row;
  while (!row.empty() && row.back() == ' ') row.pop_back();
  std::string out;
  int extra = gap % gaps;
  int each = gap / gaps + 1;
  for (char c : row) {
    if (c != ' ') {
      out += c;
      continue;
    }
    out += Blanks(each + (extra > 0 ? 1 : 0));
    if (extra > 0) --extra;
  }
  return out;
}

std::string MakeIndentation(int row_size, const std::string& usage) {
  std::string out;
  std::string prefix = "\n" + Blanks(kNarrowIndent);
  int indent = kNarrowIndent;
  for (std::string line : SplitBy(usage, '\n')) {
    if (auto tab = line.find('\t'); tab != std::string::npos) {
      out += prefix + line.substr(0, tab);
      prefix = "\n" + Blanks(kNarrowTabIndent);
      indent = kNarrowTabIndent;
      line = line.substr(tab + 1);
    }
    int available = row_size - indent;
    std::string row;
    int gaps = -1;
    int left = available;
    for (const auto& word : SplitBy(line, ' ')) {
      int n = static_cast<int>(word.size());
      if (n < left) {
        row += word + " ";
        left -= n + 1;
        ++gaps;
      } else {
        out += prefix + FitSpace(row, left, gaps);
        row = word + " ";
        left = available - n - 1;
        gaps = 0;
      }
    }
    out += prefix + row + "\n";
  }
  return out;
}

// The value name a flag's usage shows and the usage without back quotes.
std::pair<std::string, std::string> UnquoteUsage(const Flag& flag) {
  const std::string& usage = flag.usage;
  auto open = usage.find('`');
  if (open != std::string::npos) {
    auto close = usage.find('`', open + 1);
    if (close != std::string::npos) {
      std::string name = usage.substr(open + 1, close - open - 1);
      return {name, usage.substr(0, open) + name + usage.substr(close + 1)};
    }
  }
  std::string name = flag.value->Type();
  if (name == "bool") name = "";
  else if (name == "float64") name = "float";
  else if (name == "int64") name = "int";
  else if (name == "uint64") name = "uint";
  else if (name == "stringSlice") name = "strings";
  else if (name == "intSlice") name = "ints";
  else if (name == "uintSlice") name = "uints";
  else if (name == "boolSlice") name = "bools";
  return {name, usage};
}

}  // namespace

std::string FormatNoArgs(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    size_t j = i + 1;
    while (j < text.size() && std::string_view("+-# 0").find(text[j]) != std::string_view::npos) ++j;
    while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '.')) ++j;
    if (j >= text.size()) {
      out.append(text, i, std::string::npos);
      break;
    }
    if (text[j] == '%') out += '%';
    else out.append(text, i, j + 1 - i);
    i = j;
  }
  return out;
}

std::pair<std::vector<std::string>, int> SeparatingLines(const FlagSet& flags) {
  std::vector<std::string> lines;
  int longest = 0;
  for (const auto& f : flags.Ordered()) {
    if (f->hidden) continue;
    std::string line;
    if (!f->shorthand.empty() && f->shorthand_deprecated.empty()) {
      line = fmt::format("  -{}, --{}", f->shorthand, f->name);
    } else {
      line = fmt::format("      --{}", f->name);
    }
    auto [varname, usage] = UnquoteUsage(*f);
    if (!varname.empty()) line += " " + varname;
    if (!f->no_opt_def_val.empty()) {
      std::string type = f->value->Type();
      if (type == "string") {
        line += fmt::format("[=\"{}\"]", f->no_opt_def_val);
      } else if (type == "bool") {
        if (f->no_opt_def_val != "true") line += fmt::format("[={}]", f->no_opt_def_val);
      } else if (type == "count") {
        if (f->no_opt_def_val != "+1") line += fmt::format("[={}]", f->no_opt_def_val);
      } else {
        line += fmt::format("[={}]", f->no_opt_def_val);
      }
    }
    line += '\0';
    longest = std::max(longest, static_cast<int>(line.size()));
    line += usage;
    if (!f->deprecated.empty()) line += fmt::format(" (DEPRECATED: {})", f->deprecated);
    lines.push_back(std::move(line));
  }
  return {lines, longest};
}

std::string FlagUsagesWrapped(const FlagSet& flags, int columns, int row_size) {
  (void)columns;
  auto [lines, longest] = SeparatingLines(flags);
  std::string out;
  auto split = [](const std::string& line) {
    auto sep = line.find('\0');
    return std::pair<std::string, std::string>(line.substr(0, sep), line.substr(sep + 1));
  };
  if (row_size > 0) {
    int widest = 0;
    bool multiline = false;
    for (const auto& line : lines) {
      auto [name, usage] = split(line);
      if (usage.find('\n') != std::string::npos) {
        multiline = true;
        break;
      }
      widest = std::max(widest, static_cast<int>(line.size()) + longest - static_cast<int>(name.size()) + 1);
    }
    if (widest < row_size && !multiline) {
      for (const auto& line : lines) {
        auto [name, usage] = split(line);
        out += name + " " + Blanks(longest - static_cast<int>(name.size())) + " " + usage + "\n";
      }
    } else {
      for (const auto& line : lines) {
        auto [name, usage] = split(line);
        out += name + " " + MakeIndentation(row_size, usage) + "\n";
      }
    }
    return out;
  }
  for (const auto& line : lines) {
    auto [name, usage] = split(line);
    if (line.find('\t') != std::string::npos) {
      usage = TabbedUsageLines(usage);
    }
    int indent = longest + 2;
    std::string prefix;
    if (indent > kBlockThreshold) {
      prefix = "\n" + Blanks(16);
      indent = 16;
    }
    std::string wrapped = prefix + pkg::strutil::ReplaceAll(usage, "\n", "\n" + Blanks(indent));
    out += name + " " + Blanks(longest - static_cast<int>(name.size())) + " " + wrapped + "\n";
  }
  return out;
}

std::string TabbedUsageLines(const std::string& usage) {
  return pkg::strutil::ReplaceAll(pkg::strutil::ReplaceAll(usage, "\n", "\n\n"), "\t", "\n   ");
}

std::string FlagUsages(const FlagSet& flags, int row_size) { return FlagUsagesWrapped(flags, 0, row_size); }

FlagSet LocalAndOverrideFlags(Command& node) {
  FlagSet set;
  set.AddFlagSet(node.PersistentFlags());
  set.AddFlagSet(node.LocalFlags());
  return set;
}

Help::Help(Command* root, Deps& deps) : cmd_(root), interactive_(deps.Interactive()) {
  auto size = api::cliutil::terminal::GetSize(STDOUT_FILENO);
  if (size.ok()) {
    row_size_ = size->width;
  } else if (deps.Log()) {
    deps.Log()->Debug("Unable to get the terminal size. Output help independent of the terminal size",
                      {api::log::Err(size.error())});
  }
}

std::string Help::HelpText(Command& node) {
  std::vector<Command*> groups, commands;
  for (const auto& child : node.Commands()) {
    if (!child->IsAvailableCommand() && child->Name() != "help") continue;
    (child->HasSubCommands() ? groups : commands).push_back(child.get());
  }
  std::string out;
  out += FormatNoArgs((node.long_help.empty() ? node.short_help : node.long_help) + "\n\n");
  std::string usage = "Usage:\n";
  if (node.HasSubCommands()) {
    std::string kinds = groups.empty() ? "<command>" : commands.empty() ? "<group>" : "<group|command>";
    usage += "  " + node.CommandPath() + " " + kinds + "\n";
  } else {
    usage += "  " + node.UseLine() + "\n";
  }
  out += FormatNoArgs(usage);
  if (!node.example.empty()) out += FormatNoArgs("\nExamples:\n  " + node.example + "\n");
  if (!node.aliases.empty()) {
    std::string aliases;
    for (const auto& a : node.aliases) aliases += (aliases.empty() ? "" : ", ") + a;
    out += FormatNoArgs("\nAliases:\n  " + aliases + "\n");
  }
  if (!groups.empty()) {
    out += FormatNoArgs("\nGroups:\n");
    for (auto* g : groups) out += OutShortCommandUsage(*g, row_size_);
  }
  if (!commands.empty()) {
    out += FormatNoArgs("\nCommands:\n");
    for (auto* c : commands) out += OutShortCommandUsage(*c, row_size_);
  }
  FlagSet flags = LocalAndOverrideFlags(node);
  if (flags.HasAvailableFlags()) {
    out += FormatNoArgs("\nFlags:\n" + TrimRight(FlagUsages(flags, row_size_)) + "\n");
  }
  return out;
}

std::string Help::HelpAdditionalInfoText(Command& node) {
  if (!node.HasAvailableInheritedFlags()) return "";
  return FormatNoArgs(fmt::format(
      "\nUse \"{} help [command]\" for more information about a command and global flags.\n", cmd_->Name()));
}

std::string Help::HelpGlobalFlagsText(Command& node) {
  FlagSet inherited = node.InheritedFlags();
  if (!inherited.HasAvailableFlags()) return "";
  return FormatNoArgs("\nGlobal Flags:\n" + TrimRight(FlagUsages(inherited, row_size_)) + "\n");
}

void Help::HelpFunc(Command& node, const std::vector<std::string>&) {
  Out(HelpText(node) + HelpAdditionalInfoText(node));
}

void Help::HelpCommand(Command& node, const std::vector<std::string>&) {
  Out(HelpText(node) + HelpGlobalFlagsText(node));
}

std::pair<std::string, bool> Help::Pager() const {
  if (!interactive_) return {"", false};
  std::vector<std::string> candidates;
  const char* env = std::getenv("PAGER");
  if (env && *env) candidates = {env};
  else candidates = {"less", "more"};
  // A pager is a regular executable file: a directory of the name, on the
  // search path or named by PAGER, is none.
  for (const auto& c : candidates) {
    if (auto found = pkg::exec::LookPath(c); found.ok()) return {*found, true};
  }
  return {"", false};
}

void Help::Out(const std::string& text) {
  auto [pager, found] = Pager();
  if (!found) {
    cmd_->Print(text);
    return;
  }
  int in[2], err[2];
  if (pipe(in) != 0 || pipe(err) != 0) {
    cmd_->Print(fmt::format("Failed to get pager {} pipe. Details: {} \n", pager, std::strerror(errno)));
    return;
  }
  pid_t pid = fork();
  if (pid == 0) {
    pkg::exec::RestoreChildSignals();
    dup2(in[0], STDIN_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(in[0]);
    close(in[1]);
    close(err[0]);
    close(err[1]);
    execl(pager.c_str(), pager.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(err[1]);
  if (pid < 0) {
    close(in[1]);
    close(err[0]);
    cmd_->Print(fmt::format("Failed to execute {}. Details: {} \n", pager, std::strerror(errno)));
    return;
  }
  std::thread feeder([this, fd = in[1], text, pager = pager] {
    // A pager that quits before reading everything, or never started, fails
    // the write with EPIPE instead of ending the run.
    pkg::ioutil2::NoPipeSignal no_pipe_signal;
    size_t off = 0;
    while (off < text.size()) {
      ssize_t n = write(fd, text.data() + off, text.size() - off);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EPIPE) {
          cmd_->Print(fmt::format("Failed to write to pager {} pipe. Details: {} \n", pager, std::strerror(errno)));
        }
        break;
      }
      off += static_cast<size_t>(n);
    }
    close(fd);
  });
  std::string err_text;
  char buf[4096];
  ssize_t n;
  while ((n = read(err[0], buf, sizeof buf)) > 0) err_text.append(buf, static_cast<size_t>(n));
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  feeder.join();
  if (!err_text.empty()) cmd_->Print(err_text);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    const std::string why = WIFEXITED(status) ? fmt::format("it ended with exit code {}", WEXITSTATUS(status))
                            : WIFSIGNALED(status) ? fmt::format("it was ended by signal {}", WTERMSIG(status))
                                                  : std::string("it did not end normally");
    cmd_->Print(fmt::format("Failed to execute {}. Details: {} \n", pager, why));
  }
}

std::unique_ptr<Command> MakeHelpCommand(Command* root, std::shared_ptr<Help> help) {
  auto cmd = std::make_unique<Command>();
  cmd->use = "help [command]";
  cmd->short_help = "Help about any command";
  cmd->long_help = "Help provides help for any command in the application.\nSimply type " + root->Name() +
                   " help [path to command] for full details.";
  cmd->run = [root, help](Command&, const std::vector<std::string>& args) -> fendral::errors::Error {
    auto [found, rest] = root->Find(args);
    help->HelpCommand(*found, args);
    return nullptr;
  };
  cmd->valid_args_function = [root](Command&, const std::vector<std::string>& args, const std::string& to_complete) {
    pkg::cmdline::Completions result;
    auto [found, rest] = root->Find(args);
    for (const auto& child : found->Commands()) {
      if (child->IsAvailableCommand() && child->Name().rfind(to_complete, 0) == 0) {
        result.values.push_back(child->Name() + "\t" + child->short_help);
      }
    }
    result.directive = pkg::cmdline::kShellCompDirectiveNoFileComp;
    return result;
  };
  return cmd;
}

}  // namespace cli::framework
