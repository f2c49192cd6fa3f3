// Runs the generated bash completion scripts in a real bash. The program that
// the scripts call back is a bash function that records its arguments and
// prints a reply file: a first bash run records the request, the tree answers
// it in-process through the hidden request command, and a second run feeds
// that answer back and prints what the script offers.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pkg/cmdline/bash_completion_legacy.h"
#include "pkg/cmdline/bash_completion_v2.h"
#include "pkg/cmdline/command.h"

namespace pkg::cmdline {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

Error Nothing(Command&, const Args&) { return nullptr; }

// prog [--profile] [--debug] [--secret-flag (hidden)]
//   compute "Manage compute"
//     instance "Manage instances"
//       list [--format] [--limit]
//       get <names>
//       secret (hidden)
//   config "Manage config"
struct Tree {
  std::unique_ptr<Command> root = std::make_unique<Command>();
  std::string profile, format, secret;
  bool debug = false;
  int64_t limit = 0;

  Tree() {
    root->use = "prog";
    root->bash_completion_function = "__prog_custom_func() { COMPREPLY=(from-custom-func); }";
    root->PersistentFlags().String(&profile, "profile", "", "", "Set the profile.");
    root->PersistentFlags().Bool(&debug, "debug", "", false, "Debug logging.");
    root->PersistentFlags().String(&secret, "secret-flag", "", "", "Hidden.");
    (void)root->PersistentFlags().MarkHidden("secret-flag");
    root->RegisterFlagCompletionFunc("profile", [](Command&, const Args&, const std::string&) {
      return Completions{{"default\tThe default profile", "prod\tProduction"}, kShellCompDirectiveNoFileComp};
    });
    Command* compute = Add(*root, "compute", "Manage compute", false);
    Command* instance = Add(*compute, "instance", "Manage instances", false);
    Command* list = Add(*instance, "list", "List instances", true);
    list->Flags().String(&format, "format", "", "", "Output format.");
    list->Flags().Int64(&limit, "limit", "", 0, "The limit.");
    list->RegisterFlagCompletionFunc("format", [](Command&, const Args&, const std::string&) {
      return Completions{{"text", "yaml", "json"}, kShellCompDirectiveNoFileComp};
    });
    Command* get = Add(*instance, "get", "Get an instance", true);
    get->valid_args_function = [](Command&, const Args&, const std::string&) {
      return Completions{{"vm-1\tFirst", "vm-2\tSecond"}, kShellCompDirectiveNoFileComp};
    };
    Add(*instance, "secret", "Hidden", true)->hidden = true;
    Add(*root, "config", "Manage config", true);
  }

  static Command* Add(Command& parent, const std::string& use, const std::string& short_help, bool runnable) {
    auto c = std::make_unique<Command>();
    c->use = use;
    c->short_help = short_help;
    if (runnable) c->run = Nothing;
    return parent.AddCommand(std::move(c));
  }
};

std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

Lines SplitLines(const std::string& text) {
  Lines lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

struct Result {
  Lines request;  // the arguments the script called the program with
  Lines reply;    // COMPREPLY
};

class BashCompletionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/bash_completion_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Completes the command line `line` (the last word is the one being typed,
  // empty after a blank) with the script.
  Result Complete(const std::string& script, const Lines& line) {
    WriteFile(dir_ / "script.bash", script);
    std::string words;
    for (const auto& w : line) words += " " + ShellQuote(w);
    std::string typed;
    for (size_t i = 0; i < line.size(); ++i) typed += (i ? " " : "") + line[i];
    WriteFile(dir_ / "driver.bash",
              "D=" + ShellQuote(dir_.string()) +
                  "\n"
                  "# What the bash-completion package would provide, for unsplit words.\n"
                  "_get_comp_words_by_ref() {\n"
                  "    cur=${COMP_WORDS[COMP_CWORD]}\n"
                  "    prev=${COMP_WORDS[COMP_CWORD-1]}\n"
                  "    words=(\"${COMP_WORDS[@]}\")\n"
                  "    cword=$COMP_CWORD\n"
                  "}\n"
                  "prog() {\n"
                  "    printf '%s\\n' \"$@\" > \"$D/request\"\n"
                  "    if [[ -f $D/reply ]]; then cat \"$D/reply\"; fi\n"
                  "}\n"
                  "source \"$D/script.bash\"\n"
                  "COMP_WORDS=(" +
                  words +
                  " )\n"
                  "COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\n"
                  "COMP_LINE=" +
                  ShellQuote(typed) +
                  "\n"
                  "COMP_POINT=${#COMP_LINE}\n"
                  "COMP_TYPE=9\n"
                  "COLUMNS=80\n"
                  "__start_prog 2>/dev/null\n"
                  "printf '%s\\n' \"${COMPREPLY[@]}\"\n");
    fs::remove(dir_ / "reply");
    fs::remove(dir_ / "request");
    Result result;
    std::string first = RunBash();
    if (!fs::exists(dir_ / "request")) {
      result.reply = Trim(SplitLines(first));
      return result;
    }
    result.request = SplitLines(ReadFile(dir_ / "request"));
    // The program's answer, from the hidden request command of a fresh tree.
    Tree tree;
    std::string out;
    tree.root->SetOut([&](std::string_view t) { out += t; });
    tree.root->SetErr([](std::string_view) {});
    auto [cmd, err] = tree.root->ExecuteC(result.request);
    EXPECT_EQ(err, nullptr);
    WriteFile(dir_ / "reply", out);
    result.reply = Trim(SplitLines(RunBash()));
    return result;
  }

  std::string RunBash() {
    std::string command = "bash --norc --noprofile " + ShellQuote((dir_ / "driver.bash").string()) + " 2>/dev/null";
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) return "";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
  }

  // An empty COMPREPLY prints one empty line.
  static Lines Trim(Lines lines) {
    if (lines.size() == 1 && lines[0].empty()) lines.clear();
    return lines;
  }

  fs::path dir_;
};

TEST_F(BashCompletionTest, V2AsksTheProgramAndFormatsDescriptions) {
  Tree tree;
  const std::string script = GenBashCompletionV2(*tree.root, true);

  Result r = Complete(script, {"prog", "c"});
  EXPECT_EQ(r.request, (Lines{"__complete", "c"}));
  EXPECT_EQ(r.reply, (Lines{"compute  (Manage compute)", "config   (Manage config)"}));

  // After a blank an empty word is sent; a single match loses its description.
  r = Complete(script, {"prog", "compute", ""});
  EXPECT_EQ(r.request, (Lines{"__complete", "compute", ""}));
  EXPECT_EQ(r.reply, (Lines{"instance"}));

  r = Complete(script, {"prog", "--profile", ""});
  EXPECT_EQ(r.reply, (Lines{"default  (The default profile)", "prod     (Production)"}));

  // "--flag=" forms: only the value part is replaced.
  r = Complete(script, {"prog", "compute", "instance", "list", "--format=y"});
  EXPECT_EQ(r.request, (Lines{"__complete", "compute", "instance", "list", "--format=y"}));
  EXPECT_EQ(r.reply, (Lines{"yaml"}));

  r = Complete(script, {"prog", "compute", "instance", "list", "--fo"});
  EXPECT_EQ(r.reply, (Lines{"--format"}));

  // Hidden commands are not offered; unknown commands give nothing.
  r = Complete(script, {"prog", "compute", "instance", "s"});
  EXPECT_EQ(r.reply, Lines{});
  r = Complete(script, {"prog", "nosuch", ""});
  EXPECT_EQ(r.reply, Lines{});
}

TEST_F(BashCompletionTest, V2WithoutDescriptions) {
  Tree tree;
  const std::string script = GenBashCompletionV2(*tree.root, false);
  Result r = Complete(script, {"prog", "compute", "instance", "get", "vm"});
  EXPECT_EQ(r.request, (Lines{"__completeNoDesc", "compute", "instance", "get", "vm"}));
  EXPECT_EQ(r.reply, (Lines{"vm-1", "vm-2"}));
}

TEST_F(BashCompletionTest, LegacySpellsOutTheTree) {
  Tree tree;
  const std::string script = GenBashCompletionLegacy(*tree.root);
  EXPECT_EQ(script.find("secret"), std::string::npos) << "hidden command or flag in the script";

  // Command and flag names come from the script itself.
  Result r = Complete(script, {"prog", "c"});
  EXPECT_EQ(r.request, Lines{});
  EXPECT_EQ(r.reply, (Lines{"compute", "config"}));
  r = Complete(script, {"prog", "compute", "instance", ""});
  EXPECT_EQ(r.reply, (Lines{"list", "get"}));
  r = Complete(script, {"prog", "compute", "instance", "list", "--f"});
  EXPECT_EQ(r.reply, (Lines{"--format=", "--format"}));

  // Values of flags with completion functions and arguments of commands with
  // one are asked of the program, without descriptions.
  r = Complete(script, {"prog", "compute", "instance", "list", "--format", ""});
  EXPECT_EQ(r.request, (Lines{"__completeNoDesc", "compute", "instance", "list", "--format", ""}));
  EXPECT_EQ(r.reply, (Lines{"text", "yaml", "json"}));
  r = Complete(script, {"prog", "--profile", "p"});
  EXPECT_EQ(r.reply, (Lines{"prod"}));
  r = Complete(script, {"prog", "compute", "instance", "get", ""});
  EXPECT_EQ(r.reply, (Lines{"vm-1", "vm-2"}));

  // With nothing else to offer, the root's own bash fragment takes over.
  r = Complete(script, {"prog", "config", ""});
  EXPECT_EQ(r.reply, (Lines{"from-custom-func"}));
}

TEST(BashCompletionScriptTest, NamesAndDirectivesFilledIn) {
  Tree tree;
  std::string v2 = GenBashCompletionV2(*tree.root, true);
  EXPECT_EQ(v2.rfind("# bash completion V2 for prog                                 -*- shell-script -*-\n", 0), 0u);
  EXPECT_NE(v2.find("    local shellCompDirectiveKeepOrder=32\n"), std::string::npos);
  EXPECT_NE(v2.find("    complete -o default -F __start_prog prog\n"), std::string::npos);
  EXPECT_EQ(v2.find("%["), std::string::npos);

  std::string legacy = GenBashCompletionLegacy(*tree.root);
  EXPECT_EQ(legacy.rfind("# bash completion for prog                                 -*- shell-script -*-\n", 0), 0u);
  EXPECT_NE(legacy.find("requestComp=\"PROG_COMPLETION_HELP=0 ${words[0]} __completeNoDesc ${args[*]}\""),
            std::string::npos);
  EXPECT_NE(legacy.find("_prog_compute_instance_list()\n{\n    last_command=\"prog_compute_instance_list\"\n"),
            std::string::npos);
  EXPECT_NE(legacy.find("    flags_with_completion+=(\"--format\")\n"
                        "    flags_completion+=(\"__prog_handle_program_completion\")\n"),
            std::string::npos);
  EXPECT_NE(legacy.find("    local_nonpersistent_flags+=(\"--limit\")\n    local_nonpersistent_flags+=(\"--limit=\")\n"),
            std::string::npos);
  EXPECT_NE(legacy.find("__prog_custom_func() { COMPREPLY=(from-custom-func); }\n_prog_compute_instance_list()"),
            std::string::npos);
}

}  // namespace
}  // namespace pkg::cmdline
