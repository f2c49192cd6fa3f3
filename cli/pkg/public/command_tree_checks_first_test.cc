// Every command of the tree run in-process against the test cloud, once for
// each flag it reads text from with a value that is not UTF-8 there, and once
// for each text key of its key=value specs with a word that key is unlikely
// to take; the objects named by their names rather than ids, the other flags
// a command needs given plainly as its refusals name them. What a value's own
// rule can tell must be told before the command's first call: a run whose bad
// value reached a call first fails the test. The tree is split into shards
// by group. Each finding is printed ("[called first]", "[in progress]" for
// the groups listed below): `ctest -R CommandTreeChecksFirst -V`; with
// ORU_SWEEP_TRACE=1 every run is printed too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/public/cmd.h"
#include "pkg/cmdline/bash_completion_legacy.h"
#include "pkg/strutil/quote.h"
#include "tests/support/command_tree_runs.h"

namespace cli::public_ {
namespace {

using ::oru::testing::TreePath;
using ::oru::testing::TreeRun;

constexpr int kShards = 16;
// Runs of one command line, each after a refusal the run before it could mend.
constexpr int kAttempts = 12;
// Runs of one spec word past the lookups, each with the objects the run before
// it named made.
constexpr int kLookups = 8;

const std::string kNotUTF8 = std::string("v\xff") + "b";
const std::string kNoSuchChoice = "zq-no-such-choice";

// Whether `text` names `word` as a whole ("--name", not "--name-prefix").
bool Mentions(const std::string& text, const std::string& word) {
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const size_t end = at + word.size();
    if (end == text.size() || (!std::isalnum(static_cast<unsigned char>(text[end])) && text[end] != '-')) return true;
  }
  return false;
}

// Whether `text` names the flag or key: "--name", '--name', 'name' or "name".
bool Names(const std::string& text, const std::string& name) {
  return Mentions(text, "--" + name) || text.find('\'' + name + '\'') != std::string::npos ||
         text.find('"' + name + '"') != std::string::npos;
}

// The first of the few words a refusal says a value takes.
std::optional<std::string> FirstChoice(const std::string& error) {
  static const std::regex kChoices[] = {
      std::regex(R"re(possible values: \['([^']+)')re"),
      std::regex(R"re(should be ([a-z0-9_-]+) or )re"),
      std::regex(R"re(must be ["']([^"']+)["'] or )re"),
      std::regex(R"re(one of:? ["']?([a-zA-Z0-9_-]+))re"),
  };
  std::smatch m;
  for (const std::regex& choices : kChoices) {
    if (std::regex_search(error, m, choices)) return m[1].str();
  }
  return std::nullopt;
}

// A value a spec's key takes, where its refusal asks for one.
std::string PlainKeyValue(const std::string& key) {
  if (key == "subject") return "userAccount:user-1";
  return "plain-1";
}

const flags::KeyValueFlagSetValue* Record(const pkg::cmdline::Flag& flag) {
  return dynamic_cast<const flags::KeyValueFlagSetValue*>(flag.value.get());
}

// Whether the flag reads something other than text: numbers, times, sizes, a
// switch, or the name of a file or directory (by its completion or its
// name), or bytes sent as they are.
bool TakesNoText(const pkg::cmdline::Flag& flag) {
  static const std::set<std::string> kNoText = {"bool",      "int",      "int64",          "uint64",
                                                "float64",   "duration", "byteSize",       "timestamp",
                                                "timeofday", "count",    "duration|int64", "HH:MM"};
  if (kNoText.contains(flag.value->Type())) return true;
  if (flag.annotations.contains(std::string(pkg::cmdline::kBashCompFilenameExt)) ||
      flag.annotations.contains(std::string(pkg::cmdline::kBashCompSubdirsInDir))) {
    return true;
  }
  static const std::vector<std::string> kFileWords = {"file", "path", "dir", "output", "kubeconfig", "plaintext"};
  // A function's request body and a socket's message, sent as the bytes given.
  if (flag.name == "data" && flag.usage.starts_with("Data")) return true;
  static const std::regex kFileUsage(R"re(\b(path to|file name|to the specified file|from specified file)\b)re",
                                     std::regex::icase);
  return std::any_of(kFileWords.begin(), kFileWords.end(),
                     [&](const std::string& word) { return flag.name.find(word) != std::string::npos; }) ||
         std::regex_search(flag.usage.substr(0, flag.usage.find('\n')), kFileUsage);
}

// A value the flag takes, for a flag a command needs beside the one swept.
std::string PlainValue(const pkg::cmdline::Flag& flag) {
  static const std::map<std::string, std::string> kByType = {
      {"bool", "true"},         {"int", "1"},         {"int64", "1"},
      {"uint64", "1"},          {"float64", "1"},     {"duration", "1h"},
      {"duration|int64", "1h"}, {"byteSize", "10GB"}, {"timestamp", "2030-01-01T00:00:00Z"},
      {"timeofday", "10:00"},   {"HH:MM", "10:00"},
  };
  if (auto it = kByType.find(flag.value->Type()); it != kByType.end()) return it->second;
  if (const auto* record = Record(flag)) {
    const std::vector<flags::KeyValueKey> keys = record->Keys();
    std::string out;
    for (const auto& key : keys) {
      if (key.required) out += (out.empty() ? "" : ",") + key.name + "=plain-1";
    }
    if (out.empty() && !keys.empty()) out = keys.front().name + "=plain-1";
    return out;
  }
  if (flag.value->Type().find('=') != std::string::npos || flag.value->Type() == "stringToString") return "k=plain-1";
  if (flag.name.find("zone") != std::string::npos) return "zone-a";
  if (flag.name == "host") return "plain-1:plain-2";
  // A file that is there, for a flag that names one.
  if (TakesNoText(flag)) return "plain-file.txt";
  return "plain-1";
}

// The bad part of a swept flag's value: what follows its last "=".
std::string Bad(const std::string& value) {
  const size_t eq = value.find('=');
  return eq == std::string::npos ? value : value.substr(eq + 1, value.find(',', eq) - eq - 1);
}

// One command line being mended: the swept flag's value stays, the others
// come and go as refusals name them.
struct Line {
  TreePath path;
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> others;
  std::string flag;
  std::string value;

  std::vector<std::string> Words() const {
    std::vector<std::string> words(path.begin() + 1, path.end());
    words.insert(words.end(), positional.begin(), positional.end());
    for (const auto& [name, value] : others) words.push_back("--" + name + "=" + value);
    words.insert(words.end(), {"--" + flag, value});
    return words;
  }
  bool Has(const std::string& name) const {
    return std::any_of(others.begin(), others.end(), [&](const auto& o) { return o.first == name; });
  }
};

// What a run of a line with a bad value came to.
enum class Outcome { kRefusedFirst, kCalledFirst, kNoRefusal, kUnknown };

struct Finding {
  TreePath path;
  std::string what;  // "--flag" or "--flag key=..."
  std::vector<std::string> methods;
  std::string error;

  std::string Text() const {
    std::string error_line = error.substr(0, error.find('\n'));
    return fmt::format("{} {}: {} before \"{}\"", fmt::join(path.begin() + 1, path.end(), " "), what,
                       fmt::join(methods, ", "), error_line);
  }
};

class CommandTreeChecksFirst : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    tree_ = std::make_unique<::oru::testing::CommandTreeCloud>(/*one_per_text=*/true);
    // In the runs' directory, for the flags that name a file.
    std::ofstream("plain-file.txt") << "plain: 1\n";
  }
  void TearDown() override { tree_.reset(); }

  // Mends `line` after a refusal that named no bad value: a flag the
  // refusal names is added (by its name flag where it has one) or, when given
  // already, taken out; a key of the swept spec it names is added to the
  // spec; positional values it finds fault with are dropped. False when there
  // is nothing to mend.
  bool Mend(const pkg::cmdline::FlagSet& bound, const std::string& error, Line& line, std::set<std::string>& tried) {
    // A value of a few words refused: the first of them, for the flag or
    // the key of the swept spec the refusal names.
    if (std::optional<std::string> word = FirstChoice(error)) {
      for (auto& [other, value] : line.others) {
        if (Names(error, other) && tried.insert("=" + other).second) {
          value = *word;
          return true;
        }
      }
      if (const auto* record = Record(*bound.Lookup(line.flag))) {
        for (const auto& key : record->Keys()) {
          const std::regex given("(^|,)" + key.name + "=[^,]*");
          if (!Mentions(error, key.name) || !std::regex_search(line.value, given) ||
              !tried.insert("=" + key.name).second) {
            continue;
          }
          line.value = std::regex_replace(line.value, given, "$1" + key.name + "=" + *word);
          return true;
        }
      }
    }
    // An update that changes nothing else: a description too.
    if (error.find("no fields to update") != std::string::npos && line.flag != "description" &&
        bound.Lookup("description") != nullptr && tried.insert("+description").second) {
      line.others.emplace_back("description", "plain-1");
      return true;
    }
    for (const auto& flag : bound.Ordered()) {
      if (flag->name == line.flag || !Names(error, flag->name)) continue;
      if (line.Has(flag->name)) {
        std::erase_if(line.others, [&](const auto& o) { return o.first == flag->name; });
        return tried.insert("-" + flag->name).second;
      }
      std::string name = flag->name;
      const std::string by_name = name == "id"            ? "name"
                                  : name.ends_with("-id") ? name.substr(0, name.size() - 3) + "-name"
                                                          : "";
      if (!by_name.empty() && by_name != line.flag && bound.Lookup(by_name) != nullptr &&
          !tried.contains("+" + by_name)) {
        name = by_name;
      }
      if (!tried.insert("+" + name).second) continue;
      line.others.emplace_back(name, PlainValue(*bound.Lookup(name)));
      return true;
    }
    if (const auto* record = Record(*bound.Lookup(line.flag))) {
      for (const auto& key : record->Keys()) {
        if (!Mentions(error, key.name) || line.value.starts_with(key.name + "=") ||
            line.value.find("," + key.name + "=") != std::string::npos) {
          continue;
        }
        line.value += "," + key.name + "=" + PlainKeyValue(key.name);
        return tried.insert("key " + key.name).second;
      }
    }
    // A flag the refusal names in words ("cron expression must be
    // specified": --expression), by the last one or two of them.
    static const std::regex kWord("[a-z0-9]+");
    std::vector<std::string> words;
    for (auto it = std::sregex_iterator(error.begin(), error.end(), kWord); it != std::sregex_iterator(); ++it) {
      words.push_back(it->str());
    }
    for (size_t n : {2, 1}) {
      for (size_t i = 0; i + n <= words.size(); ++i) {
        const std::string name = n == 2 ? words[i] + "-" + words[i + 1] : words[i];
        for (const auto& flag : bound.Ordered()) {
          if (flag->name == line.flag || line.Has(flag->name) || flag->hidden ||
              (flag->name != name && !flag->name.ends_with("-" + name)) || !tried.insert("+" + flag->name).second) {
            continue;
          }
          line.others.emplace_back(flag->name, PlainValue(*flag));
          return true;
        }
      }
    }
    if (!line.positional.empty() && (error.find("argument") != std::string::npos)) {
      line.positional.clear();
      return tried.insert("-positional").second;
    }
    return false;
  }

  // Runs `line` until it is refused for its bad value, reaches a call, or is
  // refused for what it cannot mend. `refused` tells the bad value's refusal.
  Outcome RunLine(const pkg::cmdline::FlagSet& bound, Line& line,
                  const std::function<bool(const std::string& error)>& refused, TreeRun& run) {
    std::set<std::string> tried;
    tree_->ForgetMade();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      run = tree_->Run(line.Words());
      if (trace_) Trace(line, run);
      if (!run.calls.empty()) return Outcome::kCalledFirst;
      if (run.err == nullptr) return Outcome::kNoRefusal;
      if (refused(run.error)) return Outcome::kRefusedFirst;
      if (!Mend(bound, run.error, line, tried)) {
        // Refused by a rule of the value's own that quotes it or names its flag.
        const bool own = run.error.find(Bad(line.value)) != std::string::npos ||
                         run.error.find(pkg::strutil::Quote(Bad(line.value))) != std::string::npos ||
                         run.error.find(pkg::strutil::Quote(Bad(line.value)).substr(1)) != std::string::npos ||
                         Names(run.error, line.flag);
        return own ? Outcome::kRefusedFirst : Outcome::kUnknown;
      }
    }
    return Outcome::kUnknown;
  }

  // One line per run, for a person looking into what the sweep ran.
  static void Trace(const Line& line, const TreeRun& run) {
    std::string words;
    for (const std::string& w : line.Words()) words += (words.empty() ? "" : " ") + w;
    std::cout << "[run] " << pkg::strutil::Quote(words) << " -> " << run.calls.size() << " calls, "
              << pkg::strutil::Quote(run.error.substr(0, run.error.find('\n'))) << "\n";
  }

  static std::vector<std::string> Methods(const TreeRun& run) {
    std::vector<std::string> methods;
    for (const auto& call : run.calls) {
      std::string name = call.method.substr(call.method.rfind('.') + 1);
      if (std::find(methods.begin(), methods.end(), name) == methods.end()) methods.push_back(name);
    }
    return methods;
  }

  // The findings of the command at `path`.
  // The command at `path` bound on a flag set of its own, and the objects it
  // takes by name: at least one where it takes one. The root the command
  // stands in is kept with it, and the set stays where it was bound (the
  // commands keep its address).
  struct Bound {
    std::unique_ptr<framework::Command> root;
    pkg::cmdline::FlagSet flags;
    std::vector<std::string> positional;
  };
  static std::unique_ptr<Bound> BindCommand(const TreePath& path) {
    auto out = std::make_unique<Bound>(Bound{.root = CMD()});
    framework::Command* cmd = out->root->Find(path);
    if (cmd == nullptr) return nullptr;
    ::oru::testing::BindOwnFlags(*cmd, out->flags);
    size_t count = ::oru::testing::PositionalCount(*cmd);
    if (count == 0 && cmd->args && cmd->args(pkg::cmdline::Command(), {"obj-1"}) == nullptr) count = 1;
    for (size_t i = 0; i < count; ++i) out->positional.push_back(fmt::format("obj-{}", i + 1));
    return out;
  }

  std::vector<Finding> Sweep(const TreePath& path) {
    std::vector<Finding> findings;
    std::unique_ptr<Bound> command = BindCommand(path);
    if (!command) return {{path, "", {}, "no such command"}};
    const pkg::cmdline::FlagSet& bound = command->flags;
    const std::vector<std::string>& positional = command->positional;
    // What the command needed beside each flag swept so far, for the next;
    // from the start, every object it can name by name.
    std::vector<std::pair<std::string, std::string>> needed = ByName(bound);
    auto start = [&](const std::string& flag, std::string value) {
      Line line{.path = path, .positional = positional, .flag = flag, .value = std::move(value)};
      for (const auto& o : needed) {
        if (o.first != flag) line.others.push_back(o);
      }
      return line;
    };
    auto learn = [&](const Line& line) {
      for (const auto& o : line.others) {
        if (std::none_of(needed.begin(), needed.end(), [&](const auto& n) { return n.first == o.first; })) {
          needed.push_back(o);
        }
      }
    };
    for (const auto& flag : bound.Ordered()) {
      if (flag->hidden || !flag->deprecated.empty() || TakesNoText(*flag)) continue;
      const auto* record = Record(*flag);
      std::string value = kNotUTF8;
      if (record != nullptr) {
        const std::vector<flags::KeyValueKey> keys = record->Keys();
        auto key = std::find_if(keys.begin(), keys.end(),
                                [](const auto& k) { return k.type == "string" || k.type == "value[,value]"; });
        if (key == keys.end()) continue;
        value = key->name + "=" + kNotUTF8;
      } else if (flag->value->Type().find('=') != std::string::npos || flag->value->Type() == "stringToString") {
        value = "k=" + kNotUTF8;
      }
      Line line = start(flag->name, value);
      const std::string refusal = pkg::cmdline::NotUTF8ValueText(flag->name);
      TreeRun run;
      const Outcome outcome = RunLine(
          bound, line, [&](const std::string& error) { return error.find(refusal) != std::string::npos; }, run);
      if (outcome == Outcome::kCalledFirst) findings.push_back({path, "--" + flag->name, Methods(run), run.error});
      if (outcome == Outcome::kUnknown && trace_) std::cout << "[unknown] " << pkg::strutil::Quote(run.error) << "\n";
      if (outcome != Outcome::kUnknown) learn(line);
      if (record != nullptr) SweepChoices(bound, *flag, *record, start, learn, findings);
    }
    return findings;
  }

  // The flags that name an object by name where the command takes its id
  // too, each with a plain name: the objects a line names by name.
  static std::vector<std::pair<std::string, std::string>> ByName(const pkg::cmdline::FlagSet& bound) {
    std::vector<std::pair<std::string, std::string>> named;
    for (const auto& flag : bound.Ordered()) {
      const std::string& name = flag->name;
      if (flag->hidden || !name.ends_with("-name")) continue;
      const pkg::cmdline::Flag* id = bound.Lookup(name.substr(0, name.size() - 5) + "-id");
      if (id != nullptr && !id->hidden) named.emplace_back(name, PlainValue(*flag));
    }
    return named;
  }

  // Each pair that names one object, by id and by name, given both, with
  // the other objects the command names named by name: the pair's rule
  // ("only one of --x-id or --x-name should be passed") is its own, told
  // before the first call, whatever the command looks up first. The pairs
  // are the flags --x-id and --x-name, and the keys x-id and x-name (or id
  // and name) of a spec.
  std::vector<Finding> SweepPairs(const TreePath& path) {
    std::vector<Finding> findings;
    std::unique_ptr<Bound> command = BindCommand(path);
    if (!command) return {{path, "", {}, "no such command"}};
    const pkg::cmdline::FlagSet& bound = command->flags;
    const std::vector<std::pair<std::string, std::string>> named = ByName(bound);
    // One line for the pair `id_name` and `name`, given by `flag` (the pair's
    // name flag, or the spec's) as `value`.
    auto sweep = [&](const std::string& id_name, const std::string& name, const std::string& flag,
                     const std::string& value, const std::string& what) {
      Line line{.path = path, .positional = command->positional, .flag = flag, .value = value};
      for (const auto& o : named) {
        if (o.first != flag && o.first != id_name) line.others.push_back(o);
      }
      if (flag == name) line.others.emplace_back(id_name, "plain-1");
      // Refused for the pair, naming both ("only one of --x-id or --x-name
      // should be passed", "exactly one of … but '--x-id' and '--x-name'
      // are set").
      auto refused = [&](const std::string& error) {
        return error.find("not found") == std::string::npos && Names(error, id_name) && Names(error, name);
      };
      TreeRun run;
      if (RunLine(bound, line, refused, run) != Outcome::kCalledFirst) return;
      // A finding where the pair is refused once the objects the calls
      // looked for are made; a command that takes both has no such rule.
      const std::vector<std::string> methods = Methods(run);
      if (RefusedOnceMade(bound, line, refused, run)) findings.push_back({path, what, methods, run.error});
    };
    for (const auto& flag : bound.Ordered()) {
      const std::string& name = flag->name;
      if (flag->hidden || !flag->deprecated.empty()) continue;
      if (const auto* record = Record(*flag)) {
        const std::vector<flags::KeyValueKey> keys = record->Keys();
        auto key = [&](const std::string& key_name) {
          return std::any_of(keys.begin(), keys.end(), [&](const auto& k) { return k.name == key_name && !k.hidden; });
        };
        for (const auto& k : keys) {
          if (k.hidden || !(k.name == "name" || k.name.ends_with("-name"))) continue;
          const std::string id_key = k.name.substr(0, k.name.size() - 4) + "id";
          if (!key(id_key)) continue;
          std::string value = id_key + "=plain-1," + k.name + "=plain-2";
          for (const auto& other : keys) {
            if (other.required && other.name != id_key && other.name != k.name) value += "," + other.name + "=plain-1";
          }
          sweep(id_key, k.name, name, value, fmt::format("--{} {}=… {}=…", name, id_key, k.name));
        }
        continue;
      }
      if (name == "name" || !name.ends_with("-name")) continue;
      const std::string id_name = name.substr(0, name.size() - 5) + "-id";
      const pkg::cmdline::Flag* id = bound.Lookup(id_name);
      if (id == nullptr || id->hidden) continue;
      sweep(id_name, name, name, "plain-2", "--" + id_name + " --" + name);
    }
    return findings;
  }

  // Each text key of the spec flag given a word it is unlikely to take: a
  // key that refuses it after a call, once the objects its lookups named are
  // made, is a finding.
  template <class Start, class Learn>
  void SweepChoices(const pkg::cmdline::FlagSet& bound, const pkg::cmdline::Flag& flag,
                    const flags::KeyValueFlagSetValue& record, Start& start, Learn& learn,
                    std::vector<Finding>& findings) {
    const std::vector<flags::KeyValueKey> keys = record.Keys();
    for (const auto& key : keys) {
      // A key that names an object is refused by its lookup.
      if (key.hidden || key.type != "string" || key.name == "id" || key.name == "name" || key.name.ends_with("-id") ||
          key.name.ends_with("-name")) {
        continue;
      }
      std::string value = key.name + "=" + kNoSuchChoice;
      for (const auto& other : keys) {
        if (other.required && other.name != key.name) value += "," + other.name + "=plain-1";
      }
      Line line = start(flag.name, value);
      auto refused = [&](const std::string& error) {
        if (error.find("not found") != std::string::npos || error.find("NotFound") != std::string::npos) return false;
        return error.find(kNoSuchChoice) != std::string::npos || Mentions(error, key.name);
      };
      TreeRun run;
      const Outcome outcome = RunLine(bound, line, refused, run);
      if (outcome != Outcome::kUnknown) learn(line);
      if (outcome != Outcome::kCalledFirst) continue;
      const std::vector<std::string> methods = Methods(run);
      if (RefusedOnceMade(bound, line, refused, run)) {
        findings.push_back(
            {line.path, fmt::format("--{} {}={}", flag.name, key.name, kNoSuchChoice), methods, run.error});
      }
    }
  }

  // A line that reached a call before its bad value's refusal, run again
  // with the objects its calls named made and what later refusals name
  // mended, until `refused` tells the value's refusal (true) or nothing more
  // can be made or mended.
  bool RefusedOnceMade(const pkg::cmdline::FlagSet& bound, Line& line,
                       const std::function<bool(const std::string& error)>& refused, TreeRun& run) {
    std::set<std::string> tried;
    for (int i = 0; i < kLookups + kAttempts && run.err != nullptr; ++i) {
      if (refused(run.error)) return true;
      if (!tree_->MakeNamed(run.calls, run.error) && !Mend(bound, run.error, line, tried)) return false;
      run = tree_->Run(line.Words());
      if (trace_) Trace(line, run);
    }
    return false;
  }

  std::unique_ptr<::oru::testing::CommandTreeCloud> tree_;
  // ORU_SWEEP_TRACE=1 prints every run.
  const bool trace_ = std::getenv("ORU_SWEEP_TRACE") != nullptr;
};

TEST_P(CommandTreeChecksFirst, AValueItsOwnRuleRefusesIsRefusedBeforeAnyCall) {
  std::vector<std::string> failed;
  for (const TreePath& path : ::oru::testing::TreeLeaves(*CMD(), kShards, GetParam())) {
    for (const Finding& f : Sweep(path)) failed.push_back(f.Text());
  }
  EXPECT_TRUE(failed.empty()) << fmt::format("{}", fmt::join(failed, "\n"));
}

TEST_P(CommandTreeChecksFirst, AnObjectNamedByIdAndByNameIsRefusedBeforeAnyCall) {
  std::vector<std::string> failed;
  for (const TreePath& path : ::oru::testing::TreeLeaves(*CMD(), kShards, GetParam())) {
    for (const Finding& f : SweepPairs(path)) failed.push_back(f.Text());
  }
  EXPECT_TRUE(failed.empty()) << fmt::format("{}", fmt::join(failed, "\n"));
}

INSTANTIATE_TEST_SUITE_P(Shards, CommandTreeChecksFirst, ::testing::Range(0, kShards));

}  // namespace
}  // namespace cli::public_
