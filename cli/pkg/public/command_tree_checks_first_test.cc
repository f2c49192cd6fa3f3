// Every command of the tree run in-process against the test cloud, with a
// value its own rule refuses in each place it takes one: each flag it reads
// text from, and each positional value, a value that is not UTF-8 there;
// each plain text flag, and each text key of its key=value specs, a word it
// is unlikely to take; each name of an id and name pair (flags or a spec's
// keys) given empty where the empty id is refused. The objects are named by
// their names and again by their ids, the other flags a command needs given
// plainly as its refusals name them. What a value's own rule can tell must be
// told before the command's first call: a run whose bad value reached a call
// first fails the test. The tree is split into shards by group. The findings
// are printed with the failure (`ctest -R CommandTreeChecksFirst -V`); with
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

// The first of the few words a refusal says a value takes, or a number.
std::optional<std::string> FirstChoice(const std::string& error) {
  static const std::regex kChoices[] = {
      std::regex(R"re(possible values: \['([^']+)')re"),
      std::regex(R"re(should be ([a-z0-9_-]+) or )re"),
      std::regex(R"re(must be ["']([^"']+)["'] or )re"),
      std::regex(R"re(one of:? (?!the )["']?([a-zA-Z0-9_][a-zA-Z0-9_-]*))re"),
  };
  // A number where one is asked for.
  static const std::regex kNumber(R"re(should be int\b)re");
  if (std::regex_search(error, kNumber)) return "1";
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
  std::string flag;  // empty where a positional value is swept
  std::string value;
  std::string key;  // the key of the spec `flag` swept, which stays as given

  std::vector<std::string> Words() const {
    std::vector<std::string> words(path.begin() + 1, path.end());
    words.insert(words.end(), positional.begin(), positional.end());
    for (const auto& [name, value] : others) words.push_back("--" + name + "=" + value);
    if (!flag.empty()) words.insert(words.end(), {"--" + flag, value});
    return words;
  }
  bool Has(const std::string& name) const {
    return std::any_of(others.begin(), others.end(), [&](const auto& o) { return o.first == name; });
  }
};

// The spec the line sweeps, if it sweeps one.
const flags::KeyValueFlagSetValue* SweptRecord(const pkg::cmdline::FlagSet& bound, const Line& line) {
  const pkg::cmdline::Flag* flag = line.flag.empty() ? nullptr : bound.Lookup(line.flag);
  return flag == nullptr ? nullptr : Record(*flag);
}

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
      if (const auto* record = SweptRecord(bound, line)) {
        for (const auto& key : record->Keys()) {
          const std::regex given("(^|,)" + key.name + "=[^,]*");
          if (key.name == line.key || !Mentions(error, key.name) || !std::regex_search(line.value, given) ||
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
    if (const auto* record = SweptRecord(bound, line)) {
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
    // The positional values stay where one of them is swept.
    if (!line.flag.empty() && !line.positional.empty() && error.find("argument") != std::string::npos) {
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

  // How a line names the objects the command takes: its positional values
  // (looked up by id and by name) and every other object by name, or the
  // positional object by --id and every other object by id.
  enum class Naming { kByName, kByID };

  // The objects a line names from the start, and its positional values.
  struct Named {
    std::vector<std::pair<std::string, std::string>> others;
    std::vector<std::string> positional;
  };
  // None where the command names nothing by id that it names by name.
  static std::optional<Named> NamedAs(const Bound& command, Naming naming) {
    const pkg::cmdline::FlagSet& bound = command.flags;
    if (naming == Naming::kByName) return Named{.others = ByName(bound), .positional = command.positional};
    Named named{.others = ByID(bound), .positional = command.positional};
    const pkg::cmdline::Flag* id = bound.Lookup("id");
    const pkg::cmdline::Flag* name = bound.Lookup("name");
    const bool positional_by_id = id != nullptr && !id->hidden && name != nullptr && !named.positional.empty();
    if (positional_by_id) {
      named.positional.erase(named.positional.begin());
      named.others.emplace_back("id", "obj-1");
    }
    if (!positional_by_id && named.others.empty()) return std::nullopt;
    return named;
  }

  // What the runs of a word a plain flag is unlikely to take came to, by
  // flag: refused before any call, or refused after one once the objects
  // its calls named were made.
  struct Words {
    std::set<std::string> early;
    std::map<std::string, Finding> late;
  };

  std::vector<Finding> Sweep(const TreePath& path) {
    std::vector<Finding> findings;
    std::unique_ptr<Bound> command = BindCommand(path);
    if (!command) return {{path, "", {}, "no such command"}};
    std::map<Naming, Words> words;
    for (Naming naming : {Naming::kByName, Naming::kByID}) {
      if (std::optional<Named> named = NamedAs(*command, naming)) {
        SweepNamed(path, command->flags, *named, naming == Naming::kByName ? " (by name)" : " (by id)", findings,
                   words[naming]);
      }
    }
    // A plain flag's word is the flag's own to refuse where one naming
    // refuses it before any call: the other must too. (Refused after a call
    // in both, it may need what was looked up: the zones an object is in.)
    for (const auto& [naming, swept] : words) {
      const auto other = words.find(naming == Naming::kByName ? Naming::kByID : Naming::kByName);
      if (other == words.end()) continue;
      for (const auto& [flag, finding] : swept.late) {
        if (other->second.early.contains(flag)) findings.push_back(finding);
      }
    }
    return findings;
  }

  // Every text flag given a value that is not UTF-8 and a plain one a word
  // it is unlikely to take (into `words`), every spec's keys as SweepChoices
  // gives them, every pair's name given empty and every positional value one
  // that is not UTF-8, the objects named as `named` says. `by` says how, in
  // findings.
  void SweepNamed(const TreePath& path, const pkg::cmdline::FlagSet& bound, const Named& named, const std::string& by,
                  std::vector<Finding>& findings, Words& words) {
    // What the command needed beside each flag swept so far, for the next;
    // from the start, the objects it names.
    std::vector<std::pair<std::string, std::string>> needed = named.others;
    auto start = [&](const std::string& flag, std::string value) {
      Line line{.path = path, .positional = named.positional, .flag = flag, .value = std::move(value)};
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
      const bool map = flag->value->Type().find('=') != std::string::npos || flag->value->Type() == "stringToString";
      std::string value = kNotUTF8;
      if (record != nullptr) {
        const std::vector<flags::KeyValueKey> keys = record->Keys();
        auto key = std::find_if(keys.begin(), keys.end(),
                                [](const auto& k) { return k.type == "string" || k.type == "value[,value]"; });
        if (key == keys.end()) continue;
        value = key->name + "=" + kNotUTF8;
      } else if (map) {
        value = "k=" + kNotUTF8;
      }
      Line line = start(flag->name, value);
      const std::string refusal = pkg::cmdline::NotUTF8ValueText(flag->name);
      TreeRun run;
      const Outcome outcome = RunLine(
          bound, line, [&](const std::string& error) { return error.find(refusal) != std::string::npos; }, run);
      if (outcome == Outcome::kCalledFirst) findings.push_back({path, "--" + flag->name + by, Methods(run), run.error});
      if (outcome == Outcome::kUnknown && trace_) std::cout << "[unknown] " << pkg::strutil::Quote(run.error) << "\n";
      if (outcome != Outcome::kUnknown) learn(line);
      if (record != nullptr) {
        SweepChoices(bound, *flag, *record, by, start, learn, findings);
      } else if (!map && !NamesAnObject(flag->name)) {
        Line word = start(flag->name, kNoSuchChoice);
        WordRun ran = SweepWord(
            bound, word, fmt::format("--{} {}{}", flag->name, kNoSuchChoice, by),
            [&](const std::string& error) { return Names(error, flag->name); }, learn);
        if (ran.early) words.early.insert(flag->name);
        if (ran.late) words.late.emplace(flag->name, *ran.late);
      }
    }
    for (const Pair& pair : Pairs(bound)) SweepEmptyName(bound, pair, by, start, findings);
    // A positional value that is not UTF-8, beside the objects named: one
    // the command reads (refused once the objects are made) is text.
    for (size_t i = 0; i < named.positional.size(); ++i) {
      Line line = start("", "");
      line.positional[i] = kNotUTF8;
      TreeRun run;
      auto refused = [](const std::string& error) { return error.find("is not valid UTF-8") != std::string::npos; };
      if (RunLine(bound, line, refused, run) != Outcome::kCalledFirst) continue;
      const std::vector<std::string> methods = Methods(run);
      if (RefusedOnceMade(bound, line, refused, run)) {
        findings.push_back({path, fmt::format("argument {}{}", i + 1, by), methods, run.error});
      }
    }
  }

  // Whether a flag or key of that name names an object: a word there is
  // looked up, and refused as an object not found.
  static bool NamesAnObject(const std::string& name) {
    return name == "id" || name == "name" || name.ends_with("-id") || name.ends_with("-name");
  }

  struct WordRun {
    bool early = false;           // refused before any call
    std::optional<Finding> late;  // refused after a call
  };
  // `line`, whose swept flag or key holds kNoSuchChoice, run: refused for it
  // before any call, or after a call once the objects its calls named are
  // made; refused for it is quoting the word or as `names` tells, not for an
  // object not found.
  template <class Learn>
  WordRun SweepWord(const pkg::cmdline::FlagSet& bound, Line& line, const std::string& what,
                    const std::function<bool(const std::string& error)>& names, Learn& learn) {
    auto refused = [&](const std::string& error) {
      if (error.find("not found") != std::string::npos || error.find("NotFound") != std::string::npos) return false;
      return error.find(kNoSuchChoice) != std::string::npos || names(error);
    };
    TreeRun run;
    const Outcome outcome = RunLine(bound, line, refused, run);
    if (outcome != Outcome::kUnknown) learn(line);
    if (outcome == Outcome::kRefusedFirst) return {.early = true};
    if (outcome != Outcome::kCalledFirst) return {};
    const std::vector<std::string> methods = Methods(run);
    if (!RefusedOnceMade(bound, line, refused, run)) return {};
    return {.late = Finding{line.path, what, methods, run.error}};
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

  // The same objects by their ids.
  static std::vector<std::pair<std::string, std::string>> ByID(const pkg::cmdline::FlagSet& bound) {
    std::vector<std::pair<std::string, std::string>> named;
    for (const auto& [name, value] : ByName(bound)) named.emplace_back(name.substr(0, name.size() - 5) + "-id", value);
    return named;
  }

  // One object a command names either by id or by name: the flags --x-id and
  // --x-name, or the keys x-id and x-name (id and name) of the spec `spec`.
  struct Pair {
    std::string spec;  // empty for a pair of flags
    std::string id;
    std::string name;
    std::string rest;  // the spec's other required keys, ",key=plain-1" each
  };
  static std::vector<Pair> Pairs(const pkg::cmdline::FlagSet& bound) {
    std::vector<Pair> pairs;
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
          Pair pair{.spec = name, .id = k.name.substr(0, k.name.size() - 4) + "id", .name = k.name};
          if (!key(pair.id)) continue;
          for (const auto& other : keys) {
            if (other.required && other.name != pair.id && other.name != k.name) {
              pair.rest += "," + other.name + "=plain-1";
            }
          }
          pairs.push_back(std::move(pair));
        }
        continue;
      }
      if (name == "name" || !name.ends_with("-name")) continue;
      const pkg::cmdline::Flag* id = bound.Lookup(name.substr(0, name.size() - 5) + "-id");
      if (id != nullptr && !id->hidden) pairs.push_back({.id = id->name, .name = name});
    }
    return pairs;
  }

  // The pair's name given empty, where its id given empty is refused before
  // any call: an empty name names nothing, as an empty id does, and is told
  // as early, whatever the command looks up first.
  template <class Start>
  void SweepEmptyName(const pkg::cmdline::FlagSet& bound, const Pair& pair, const std::string& by, Start& start,
                      std::vector<Finding>& findings) {
    auto given = [&](const std::string& key) {
      Line line = pair.spec.empty() ? start(key, "") : start(pair.spec, key + "=" + pair.rest);
      if (!pair.spec.empty()) line.key = key;
      std::erase_if(line.others, [&](const auto& o) { return o.first == pair.id || o.first == pair.name; });
      return line;
    };
    Line id = given(pair.id);
    TreeRun run;
    auto never = [](const std::string&) { return false; };
    if (RunLine(bound, id, never, run) == Outcome::kCalledFirst || run.err == nullptr) return;
    const std::string refusal = run.error.substr(0, run.error.find('\n'));
    Line name = given(pair.name);
    name.positional = id.positional;
    name.others = id.others;
    std::erase_if(name.others, [&](const auto& o) { return o.first == pair.id || o.first == pair.name; });
    auto refused = [&](const std::string& error) { return error.substr(0, error.find('\n')) == refusal; };
    if (RunLine(bound, name, refused, run) != Outcome::kCalledFirst) return;
    const std::vector<std::string> methods = Methods(run);
    if (RefusedOnceMade(bound, name, refused, run)) {
      const std::string what =
          pair.spec.empty() ? fmt::format("--{}=", pair.name) : fmt::format("--{} {}=", pair.spec, pair.name);
      findings.push_back({name.path, what + by, methods, run.error});
    }
  }

  // Each pair that names one object, by id and by name, given both, with
  // the other objects the command names named by name: the pair's rule
  // ("only one of --x-id or --x-name should be passed") is its own, told
  // before the first call, whatever the command looks up first.
  std::vector<Finding> SweepPairs(const TreePath& path) {
    std::vector<Finding> findings;
    std::unique_ptr<Bound> command = BindCommand(path);
    if (!command) return {{path, "", {}, "no such command"}};
    const pkg::cmdline::FlagSet& bound = command->flags;
    const std::vector<std::pair<std::string, std::string>> named = ByName(bound);
    for (const Pair& pair : Pairs(bound)) {
      // The pair's name flag or its spec, and what it is given.
      const std::string flag = pair.spec.empty() ? pair.name : pair.spec;
      const std::string value =
          pair.spec.empty() ? "plain-2" : pair.id + "=plain-1," + pair.name + "=plain-2" + pair.rest;
      Line line{.path = path, .positional = command->positional, .flag = flag, .value = value};
      for (const auto& o : named) {
        if (o.first != flag && o.first != pair.id) line.others.push_back(o);
      }
      if (pair.spec.empty()) line.others.emplace_back(pair.id, "plain-1");
      // Refused for the pair, naming both ("only one of --x-id or --x-name
      // should be passed", "exactly one of … but '--x-id' and '--x-name'
      // are set").
      auto refused = [&](const std::string& error) {
        return error.find("not found") == std::string::npos && Names(error, pair.id) && Names(error, pair.name);
      };
      TreeRun run;
      if (RunLine(bound, line, refused, run) != Outcome::kCalledFirst) continue;
      // A finding where the pair is refused once the objects the calls
      // looked for are made; a command that takes both has no such rule.
      const std::vector<std::string> methods = Methods(run);
      if (RefusedOnceMade(bound, line, refused, run)) {
        const std::string what = pair.spec.empty() ? "--" + pair.id + " --" + pair.name
                                                   : fmt::format("--{} {}=… {}=…", pair.spec, pair.id, pair.name);
        findings.push_back({path, what, methods, run.error});
      }
    }
    return findings;
  }

  // Each text key of the spec flag given a word it is unlikely to take: a
  // key that refuses it after a call, once the objects its lookups named are
  // made, is a finding.
  template <class Start, class Learn>
  void SweepChoices(const pkg::cmdline::FlagSet& bound, const pkg::cmdline::Flag& flag,
                    const flags::KeyValueFlagSetValue& record, const std::string& by, Start& start, Learn& learn,
                    std::vector<Finding>& findings) {
    const std::vector<flags::KeyValueKey> keys = record.Keys();
    for (const auto& key : keys) {
      if (key.hidden || key.type != "string" || NamesAnObject(key.name)) continue;
      std::string value = key.name + "=" + kNoSuchChoice;
      for (const auto& other : keys) {
        if (other.required && other.name != key.name) value += "," + other.name + "=plain-1";
      }
      Line line = start(flag.name, value);
      line.key = key.name;
      WordRun ran = SweepWord(
          bound, line, fmt::format("--{} {}={}{}", flag.name, key.name, kNoSuchChoice, by),
          [&](const std::string& error) { return Mentions(error, key.name); }, learn);
      if (ran.late) findings.push_back(*ran.late);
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
