// The whole command tree against the schemas: every method a table-driven
// command calls exists, with every request field it fills, every reply field
// it reads and every update-mask path it may send.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>

#include "cli/pkg/encoder/registry.h"
#include "cli/pkg/framework/flag_fields.h"
#include "cli/pkg/framework/global_params.h"
#include "cli/pkg/framework/masked_args.h"
#include "cli/pkg/public/cmd.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/self_check.h"
#include "pkg/protoregistry/registry.h"

namespace cli::public_ {
namespace {

// Makes the commands of every group, as help and command-tree do; returns
// the paths of groups made on demand that made no released command (help
// would list such a group as a group while it has nothing to offer).
std::vector<std::string> MakeAll(framework::Command& cmd, const std::string& path) {
  std::vector<std::string> empty;
  const bool on_demand = static_cast<bool>(cmd.make_sub_commands);
  bool released = false;
  for (auto& child : cmd.SubCommands()) {
    released = released || !child.unreleased;
    for (auto& e : MakeAll(child, path + " " + child.Name())) empty.push_back(e);
  }
  if (on_demand && !released) empty.push_back(path);
  return empty;
}

TEST(CommandTreeSelfCheck, EveryGroupMadeOnDemandHasCommands) {
  auto root = CMD();
  EXPECT_EQ(MakeAll(*root, root->Name()), std::vector<std::string>{});
}

TEST(CommandTreeSelfCheck, EveryTableMatchesTheSchemas) {
  auto root = CMD();
  auto uses = resourcecmd::CollectUses(*root);
  ASSERT_FALSE(uses.empty());
  std::vector<std::string> problems;
  size_t updates = 0;
  for (const auto& u : uses) {
    for (const auto& p : resourcecmd::CheckUse(u.use)) problems.push_back(u.command + ": " + p);
    if (!u.use.mask.empty()) ++updates;
  }
  EXPECT_TRUE(problems.empty()) << [&] {
    std::string all;
    for (const auto& p : problems) all += p + "\n";
    return all;
  }();
  EXPECT_GT(updates, 0u) << "the update commands declare their masks";
}

// Every flag a command says fills a request field is one of its own (the
// fields themselves are proved with the rest of its uses).
TEST(CommandTreeSelfCheck, EveryFilledFieldHasItsFlag) {
  auto root = CMD();
  std::vector<std::string> problems;
  size_t fields = 0;
  std::function<void(framework::Command&, const std::string&)> walk = [&](framework::Command& cmd,
                                                                          const std::string& path) {
    if (const auto* described = dynamic_cast<const resourcecmd::Described*>(cmd.bind_runner.get())) {
      pkg::cmdline::FlagSet fs;
      cmd.bind_runner->BindFlags(fs);
      fields += described->FlagFields().size();
      for (const auto& p : resourcecmd::CheckFlagFields(*described, fs)) problems.push_back(path + ": " + p);
    }
    for (auto& child : cmd.SubCommands()) walk(child, path + " " + child.Name());
  };
  walk(*root, root->Name());
  EXPECT_TRUE(problems.empty()) << [&] {
    std::string all;
    for (const auto& p : problems) all += p + "\n";
    return all;
  }();
  EXPECT_GT(fields, 0u) << "the commands pair their flags with the fields they fill";
}

// The logged command line of every command binds that command's flags on
// their own and still hides the global secret.
TEST(CommandTreeSelfCheck, EveryCommandLineIsMasked) {
  auto root = CMD();
  root->flag_binder = framework::BindGlobalFlags;
  std::vector<framework::Args> paths;
  std::function<void(framework::Command&, framework::Args)> walk = [&](framework::Command& cmd, framework::Args path) {
    for (auto& child : cmd.SubCommands()) {
      if (child.unreleased) continue;
      framework::Args p = path;
      p.push_back(child.Name());
      paths.push_back(p);
      walk(child, p);
    }
  };
  walk(*root, {});
  ASSERT_FALSE(paths.empty());
  for (framework::Args args : paths) {
    args.insert(args.end(), {"--token", "tok-1"});
    framework::Args want = args;
    want.back() = "*** hidden ***";
    EXPECT_EQ(framework::MaskedCommandLine(*root, args), want);
  }
}

// Where the words name no command (two mistyped words after the command's
// group or after the group at the top of its path), every secret flag of the
// command still hides its value, written by its name, after one dash or as
// its shorthand.
TEST(CommandTreeSelfCheck, EverySecretFlagIsHiddenWhereNoCommandIsNamed) {
  auto root = CMD();
  root->flag_binder = framework::BindGlobalFlags;
  // Every command with the commands on its path, the root first.
  std::vector<std::vector<framework::Command*>> lines;
  std::function<void(std::vector<framework::Command*>)> walk = [&](std::vector<framework::Command*> path) {
    for (auto& child : path.back()->SubCommands()) {
      if (child.unreleased) continue;
      std::vector<framework::Command*> next = path;
      next.push_back(&child);
      lines.push_back(next);
      walk(next);
    }
  };
  walk({root.get()});
  std::vector<std::string> problems;
  size_t secrets = 0;
  for (const auto& line : lines) {
    framework::Command& cmd = *line.back();
    pkg::cmdline::FlagSet own;
    if (cmd.bind_runner) {
      framework::BindFlagsOf(cmd.bind_runner, own);
    } else if (cmd.flag_binder) {
      cmd.flag_binder(own);
    }
    for (const size_t group : std::set<size_t>{line.size() - 2, std::min<size_t>(line.size() - 2, 1)}) {
      // Below a group that runs, the words name that group.
      if (line[group]->run || line[group]->bind_runner) continue;
      framework::Args args;
      for (size_t i = 1; i <= group; ++i) args.push_back(line[i]->Name());
      args.insert(args.end(), {"xyz", "abc"});
      std::vector<std::string> forms;  // each form's marker holds its index
      auto add = [&](std::vector<std::string> words) {
        words.back() += "sekrit-" + std::to_string(forms.size()) + "-";
        args.insert(args.end(), words.begin(), words.end());
        forms.push_back(words.front());
      };
      for (const auto& f : own.Ordered()) {
        if (!pkg::cmdline::IsSecret(*f) || !f->no_opt_def_val.empty()) continue;
        ++secrets;
        add({"--" + f->name, ""});
        add({"-" + f->name + "="});
        if (!f->shorthand.empty()) add({"-" + f->shorthand, ""});
      }
      std::string shown;
      for (const auto& word : framework::MaskedCommandLine(*root, args)) shown += word + " ";
      for (size_t i = 0; i < forms.size(); ++i) {
        if (shown.find("sekrit-" + std::to_string(i) + "-") == std::string::npos) continue;
        problems.push_back(fmt::format("{} ({}): {} shown", fmt::join(args.begin(), args.begin() + group + 2, " "),
                                       cmd.Name(), forms[i]));
      }
    }
  }
  EXPECT_GT(secrets, 0u);
  EXPECT_TRUE(problems.empty()) << fmt::format("{}", fmt::join(problems, "\n"));
}

// Messages quote a word that a command's flag set reads as one of its flags
// as typed, without reading the whole tree, where no flag that could take
// the word stands before it (FlagSet::MayShowOtherwise): that holds because
// no secret flag has the name of a flag it inherits, the global ones among
// them, that is not secret.
TEST(CommandTreeSelfCheck, NoSecretFlagHasTheNameOfAPlainFlagItInherits) {
  auto root = CMD();
  root->flag_binder = framework::BindGlobalFlags;
  auto bind = [](framework::Command& cmd) {
    auto flags = std::make_shared<pkg::cmdline::FlagSet>();
    if (cmd.bind_runner) {
      framework::BindFlagsOf(cmd.bind_runner, *flags);
    } else if (cmd.flag_binder) {
      cmd.flag_binder(*flags);
    }
    return flags;
  };
  std::vector<std::string> problems;
  size_t secrets = 0;
  // `plain`: the names of the flags the commands above bind that are not secret.
  std::function<void(framework::Command&, const std::string&, std::set<std::string>)> walk =
      [&](framework::Command& cmd, const std::string& path, std::set<std::string> plain) {
        const auto flags = bind(cmd);
        for (const auto& f : flags->Ordered()) {
          if (!pkg::cmdline::IsSecret(*f)) continue;
          ++secrets;
          if (plain.count(f->name)) problems.push_back(fmt::format("{}: --{}", path, f->name));
        }
        for (const auto& f : flags->Ordered()) {
          if (!pkg::cmdline::IsSecret(*f)) plain.insert(f->name);
        }
        for (auto& child : cmd.SubCommands()) {
          if (!child.unreleased) walk(child, path + " " + child.Name(), plain);
        }
      };
  walk(*root, root->Name(), {});
  EXPECT_GT(secrets, 0u);
  EXPECT_TRUE(problems.empty()) << fmt::format("{}", fmt::join(problems, "\n"));
}

// Tables are made when first printed; making them all proves each was
// registered under its row type's name (a mismatch aborts).
TEST(CommandTreeSelfCheck, EveryTextTableIsMade) {
  auto root = CMD();
  MakeAll(*root, root->Name());
  encoder::GlobalTextEncoderRegistry().MakeAllLazyTables();
  EXPECT_NE(encoder::GlobalTextEncoderRegistry().Get("[]*zarvok.cloud.resourcemanager.v1.Folder"), nullptr);
}

// The full names of the messages a use says its command lists; the lists of
// several named objects count only where the command takes several. A
// listed field that is no repeated message field of the reply is a problem.
std::vector<std::string> ListedTypes(const resourcecmd::MethodUse& use, bool several,
                                     std::vector<std::string>& problems) {
  std::vector<std::string> types;
  if (several && !use.listed_type.empty()) types.push_back(use.listed_type);
  if (use.listed.empty() || (use.listed == "." && !several)) return types;
  const auto* method = pkg::protoregistry::FindMethodByName(use.method);
  if (method == nullptr) return types;  // the schema check reports it
  if (use.listed == ".") {
    types.push_back(method->output_type()->full_name());
    return types;
  }
  const auto* field = method->output_type()->FindFieldByName(use.listed);
  if (field == nullptr || !field->is_repeated() || field->message_type() == nullptr) {
    problems.push_back(use.method + ": no repeated message field " + use.listed + " to list");
  } else {
    types.push_back(field->message_type()->full_name());
  }
  return types;
}

// Runs `body` in a child process forked from this one, which has built no
// command tree, and returns what it wrote, one problem a line; a child that
// does not end normally is a problem of `what`.
std::vector<std::string> InFreshProcess(const std::string& what, const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return {"pipe failed"};
  const pid_t pid = fork();
  if (pid < 0) return {"fork failed"};
  if (pid == 0) {
    close(fds[0]);
    const std::string out = body();
    for (size_t done = 0; done < out.size();) {
      const ssize_t n = write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  std::vector<std::string> lines;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) lines.push_back(what + ": the child process failed");
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every list a command prints has its text table by the time the run enters
// the command: the groups on its path register their tables when they are
// built, so a command may not list a type whose table only another group
// registers. The lists are gathered in one child process; each group's are
// then checked in a child of its own that builds the tree as a run into that
// group does (the groups on the path, then the group's own commands).
// Lists of the types below have no table: the text format fails at output
// with the encode error, while yaml and json print them.
TEST(CommandTreeSelfCheck, EveryListHasItsTable) {
  static const std::set<std::string> kWithoutTable = {
      "zarvok.cloud.iam.v1.UserAccount",
      "zarvok.cloud.organizationmanager.v1.GetGroupMappingResponse",
      "zarvok.cloud.storage.v1.BucketStats",
      "zarvok.cloud.storage.v1.HTTPSConfig",
  };
  // Lines "<group>\t<command>\t<type>", or a problem.
  const std::vector<std::string> listed = InFreshProcess("gathering", [] {
    std::string out;
    std::vector<std::string> problems;
    auto root = CMD();
    const pkg::cmdline::Command node;
    std::function<void(framework::Command&, const std::string&)> walk = [&](framework::Command& cmd,
                                                                            const std::string& group) {
      const std::string path = group + " " + cmd.Name();
      if (const auto* described = dynamic_cast<const resourcecmd::Described*>(cmd.bind_runner.get())) {
        const bool several = !cmd.args || cmd.args(node, {"a", "b"}) == nullptr;
        for (const auto& use : described->Uses()) {
          for (const auto& type : ListedTypes(use, several, problems)) {
            if (!kWithoutTable.contains(type)) out += group + "\t" + path + "\t" + type + "\n";
          }
        }
      }
      for (auto& child : cmd.SubCommands()) walk(child, path);
    };
    for (auto& child : root->SubCommands()) walk(child, root->Name());
    for (const auto& p : problems) out += p + "\n";
    return out;
  });
  std::vector<std::string> problems;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> by_group;
  for (const std::string& line : listed) {
    const size_t tab = line.find('\t'), second = line.find('\t', tab + 1);
    if (second == std::string::npos) {
      problems.push_back(line);
      continue;
    }
    by_group[line.substr(0, tab)].emplace_back(line.substr(tab + 1, second - tab - 1), line.substr(second + 1));
  }
  ASSERT_GT(by_group.size(), 100u);
  for (const auto& [group, lists] : by_group) {
    const auto found = InFreshProcess(group, [&group = group, &lists = lists] {
      auto root = CMD();
      framework::Command* node = root.get();
      std::istringstream words(group);
      std::string word;
      words >> word;  // the program
      while (node != nullptr && words >> word) {
        framework::Command* next = nullptr;
        for (auto& child : node->SubCommands()) {
          if (child.Name() == word) next = &child;
        }
        node = next;
      }
      if (node == nullptr) return group + ": not found\n";
      node->SubCommands();
      std::string out;
      for (const auto& [command, type_name] : lists) {
        const auto* type = pkg::protoregistry::FindMessageTypeByName(type_name);
        if (type == nullptr || encoder::GlobalTextEncoderRegistry().Get(encoder::ListTypeName(type)) == nullptr) {
          out += command + ": no text table for lists of " + type_name + "\n";
        }
      }
      return out;
    });
    problems.insert(problems.end(), found.begin(), found.end());
  }
  EXPECT_TRUE(problems.empty()) << [&] {
    std::string all;
    for (const auto& p : problems) all += p + "\n";
    return all;
  }();
}

TEST(CommandTreeSelfCheck, ABrokenTableIsReported) {
  resourcecmd::MethodUse bad{.method = "zarvok.cloud.resourcemanager.v1.FolderService.Update",
                             .request_fields = {"folder_id", "no_such_field"},
                             .mask = {{"new-name", "nam"}}};
  auto problems = resourcecmd::CheckUse(bad);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("no_such_field"), std::string::npos);
  EXPECT_FALSE(resourcecmd::CheckUse({.method = "zarvok.cloud.resourcemanager.v1.FolderService.Nope"}).empty());
  // A mask that every element of a list carries is read against the element.
  resourcecmd::MethodUse each{.method = "zarvok.cloud.mdb.postgresql.v1.ClusterService.UpdateHosts",
                              .mask = {{"priority", "priority"}, {"nope", "no_such_field"}},
                              .mask_of = "update_host_specs[]"};
  problems = resourcecmd::CheckUse(each);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("no_such_field"), std::string::npos) << problems[0];
}

}  // namespace
}  // namespace cli::public_
