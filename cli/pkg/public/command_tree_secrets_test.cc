// Every flag of the command tree given a marker of its own, each command run
// in-process against the test cloud: a flag whose marker reaches a field that
// the logs mask, in a request the cloud received, must be a secret flag.
// A run refused for what the error names (a flag by its name or marker, a key
// of a record) runs again without it; one refused for an object the cloud
// lacks runs again with the object made; a command that cannot reach its
// calls so is not checked. The tree is split into shards by group, each a
// test of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>
#include <google/protobuf/message.h>

#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/public/cmd.h"
#include "pkg/logutil/hide_message.h"
#include "tests/support/command_tree_runs.h"
#include "tests/testcloud/test_cloud.h"

namespace cli::public_ {
namespace {

using framework::Args;

constexpr int kShards = 8;
// Runs of one command, each after a refusal the run before it could mend.
constexpr int kAttempts = 48;

// One flag of a command and the marker it is given.
struct Marked {
  std::string flag;
  std::string marker;
  // The keys of a record that are given the marker; none for another flag.
  std::vector<std::string> keys;
  // The value of another flag: the marker, or a pair holding it.
  std::string value;

  std::string Value() const {
    if (keys.empty()) return value;
    std::string out;
    for (const std::string& key : keys) out += (out.empty() ? "" : ",") + key + "=" + marker;
    return out;
  }
};

// How many times `text` holds `marker`.
size_t Count(const std::string& text, const std::string& marker) {
  size_t n = 0;
  for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) ++n;
  return n;
}

// Where `text` first names `word` as a whole ("--name", not "--name-prefix").
size_t Mention(const std::string& text, const std::string& word) {
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const size_t end = at + word.size();
    if (end == text.size() || (!std::isalnum(static_cast<unsigned char>(text[end])) && text[end] != '-')) return at;
  }
  return std::string::npos;
}

// The flag given a value that holds the marker and that the flag can take,
// by the kind of value it reads; none for a flag of numbers, times, sizes or
// a switch.
std::optional<Marked> Mark(const pkg::cmdline::Flag& flag, const std::string& marker) {
  static const std::set<std::string> kNoText = {"bool",      "int",      "int64",         "uint64",
                                                "float64",   "duration", "byteSize",      "timestamp",
                                                "timeofday", "count",    "duration|int64"};
  Marked marked{.flag = flag.name, .marker = marker};
  if (const auto* record = dynamic_cast<const flags::KeyValueFlagSetValue*>(flag.value.get())) {
    for (const auto& key : record->Keys()) {
      if (key.type == "string" || key.type == "value[,value]") marked.keys.push_back(key.name);
    }
    if (marked.keys.empty()) return std::nullopt;
    return marked;
  }
  const std::string type = flag.value->Type();
  if (kNoText.contains(type)) return std::nullopt;
  marked.value = type.find('=') != std::string::npos || type == "stringToString" ? "k=" + marker : marker;
  return marked;
}

// The flags of the command at `path`, run from `root`, whose markers fill
// fields masked in the requests the cloud received, and that are not secret.
std::vector<std::string> Leaks(framework::Command& root, const Args& path,
                               const std::vector<tests::testcloud::RecordedCall>& calls,
                               const std::vector<Marked>& marked) {
  std::vector<std::string> out;
  framework::Command* ran = root.Find(path);
  for (const auto& call : calls) {
    for (const auto& request : call.requests) {
      const std::string sent = request->ShortDebugString();
      const std::string logged = pkg::logutil::HideSensitiveValues(request.get())->ShortDebugString();
      for (const Marked& m : marked) {
        if (Count(sent, m.marker) <= Count(logged, m.marker)) continue;
        const pkg::cmdline::Flag* flag = ran && ran->node ? ran->node->Flags().Lookup(m.flag) : nullptr;
        if (flag != nullptr && pkg::cmdline::IsSecret(*flag)) continue;
        out.push_back(fmt::format("{} --{}: its value fills a field masked in {}, yet the flag is not secret",
                                  fmt::join(path.begin() + 1, path.end(), " "), m.flag, call.method));
      }
    }
  }
  return out;
}

// Takes out of the command line what a refusal names first: a key of a
// record ("--disk-id", "'mode'"), else a flag by its name or its marker, else
// the flag whose marker the last call holds (a lookup of what it named, such
// as a disk not fit to boot from). False when there is none.
bool DropNamed(const std::string& text, const std::vector<tests::testcloud::RecordedCall>& calls,
               const pkg::cmdline::FlagSet& bound, std::vector<Marked>& marked) {
  size_t flag = marked.size(), key = 0, at_first = std::string::npos;
  for (size_t i = 0; i < marked.size(); ++i) {
    // A name that is a key and a flag of the command is the flag's, unless
    // the error names the record too.
    const bool record_named = Mention(text, "--" + marked[i].flag) != std::string::npos ||
                              text.find('"' + marked[i].Value() + '"') != std::string::npos;
    for (size_t k = 0; k < marked[i].keys.size(); ++k) {
      if (!record_named && bound.Lookup(marked[i].keys[k]) != nullptr) continue;
      const size_t at = std::min(Mention(text, "--" + marked[i].keys[k]), text.find("'" + marked[i].keys[k] + "'"));
      if (at < at_first) std::tie(flag, key, at_first) = std::tuple(i, k, at);
    }
  }
  if (flag < marked.size()) {
    marked[flag].keys.erase(marked[flag].keys.begin() + static_cast<long>(key));
    if (marked[flag].keys.empty()) marked.erase(marked.begin() + static_cast<long>(flag));
    return true;
  }
  for (size_t i = 0; i < marked.size(); ++i) {
    const size_t at = std::min(Mention(text, "--" + marked[i].flag), Mention(text, marked[i].marker));
    if (at < at_first) std::tie(flag, at_first) = std::tuple(i, at);
  }
  for (auto call = calls.rbegin(); call != calls.rend() && flag == marked.size(); ++call) {
    const std::string sent = call->request().ShortDebugString();
    for (size_t i = 0; i < marked.size() && flag == marked.size(); ++i) {
      if (Count(sent, marked[i].marker) > 0) flag = i;
    }
  }
  if (flag == marked.size()) return false;
  marked.erase(marked.begin() + static_cast<long>(flag));
  return true;
}

class CommandTreeSecrets : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { tree_ = std::make_unique<::oru::testing::CommandTreeCloud>(); }
  void TearDown() override { tree_.reset(); }

  // Runs the command at `path` with every flag it reads text from given a
  // marker; the problems found.
  std::vector<std::string> Check(const Args& path) {
    std::vector<std::string> problems;
    auto scratch = CMD();
    framework::Command* cmd = scratch->Find(path);
    if (cmd == nullptr) return {fmt::format("no command {}", fmt::join(path, " "))};
    pkg::cmdline::FlagSet bound;
    ::oru::testing::BindOwnFlags(*cmd, bound);
    std::vector<Marked> marked;
    for (const auto& flag : bound.Ordered()) {
      const std::string marker = fmt::format("mrk{:05d}z", ++markers_);
      if (auto m = Mark(*flag, marker)) marked.push_back(std::move(*m));
    }
    Args positional;
    for (size_t i = 0; i < ::oru::testing::PositionalCount(*cmd); ++i)
      positional.push_back(fmt::format("obj-{}", i + 1));
    std::set<std::string> reported;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      Args args(path.begin() + 1, path.end());
      args.insert(args.end(), positional.begin(), positional.end());
      for (const Marked& m : marked) args.insert(args.end(), {"--" + m.flag, m.Value()});
      ::oru::testing::TreeRun run = tree_->Run(args);
      const auto& calls = run.calls;
      for (const auto& p : Leaks(*run.root, path, calls, marked)) {
        if (reported.insert(p).second) problems.push_back(p);
      }
      if (run.err == nullptr) break;
      if (!tree_->MakeNamed(calls, run.error) && !DropNamed(run.error, calls, bound, marked)) break;
    }
    return problems;
  }

  std::unique_ptr<::oru::testing::CommandTreeCloud> tree_;
  int markers_ = 0;
};

TEST_P(CommandTreeSecrets, AFlagWhoseValueReachesAMaskedFieldIsSecret) {
  std::vector<std::string> problems;
  for (const Args& path : ::oru::testing::TreeLeaves(*CMD(), kShards, GetParam())) {
    for (auto& p : Check(path)) problems.push_back(std::move(p));
  }
  EXPECT_TRUE(problems.empty()) << fmt::format("{}", fmt::join(problems, "\n"));
}

INSTANTIATE_TEST_SUITE_P(Shards, CommandTreeSecrets, ::testing::Range(0, kShards));

}  // namespace
}  // namespace cli::public_
