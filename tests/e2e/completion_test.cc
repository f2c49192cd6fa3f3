// Shell completion end to end: the script that `oru completion bash` writes,
// sourced in a real bash, asks the real binary for completions.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/run_oru.h"

namespace oru::testing {
namespace {

// Sources the script and completes the words; prints COMPREPLY, one a line.
std::string Complete(const std::string& script_path, const std::string& line) {
  // The script relies on the bash-completion package, as users' shells have it.
  std::string script = "source /usr/share/bash-completion/bash_completion\nsource " + script_path +
                       "\n"
                       "COMP_LINE='" + line + "'\n"
                       "COMP_POINT=${#COMP_LINE}\n"
                       "read -ra COMP_WORDS <<< \"$COMP_LINE\"\n"
                       "[[ \"$COMP_LINE\" == *' ' ]] && COMP_WORDS+=('')\n"
                       "COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\n"
                       "__start_oru oru\n"
                       "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
  auto r = RunBash(script, {{"PATH", std::string(ORU_BINARY).substr(0, std::string(ORU_BINARY).rfind('/')) +
                                         ":/usr/bin:/bin"},
                            {"HOME", MakeTempDir()}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

TEST(CompletionTest, BashScriptCompletesThroughTheBinary) {
  std::string dir = MakeTempDir();
  auto script = RunOru({"completion", "bash"});
  ASSERT_EQ(script.exit_code, 0) << script.err;
  std::string path = dir + "/oru.bash";
  std::ofstream(path) << script.out;

  EXPECT_EQ(Complete(path, "oru vers"), "version\n");
  EXPECT_EQ(Complete(path, "oru version --sem"), "--semantic\n");
  // Hidden commands are not offered.
  EXPECT_EQ(Complete(path, "oru comm"), "\n");
  EXPECT_EQ(Complete(path, "oru --format "), "text\nyaml\njson\njson-rest\n");
}

TEST(CompletionTest, CompleteRequestPrintsDescriptionsAndDirective) {
  auto r = RunOru({"__complete", "vers"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "version\tDisplay Zarvok Rudud CLI version.\n:4\n");
  auto no_desc = RunOru({"__completeNoDesc", "vers"});
  EXPECT_EQ(no_desc.out, "version\n:4\n");
}

TEST(CompletionTest, ProfilesAreOfferedWithTheirSettings) {
  std::string home = MakeTempDir();
  ASSERT_EQ(RunOru({"config", "profile", "create", "a"}, {.home = home}).exit_code, 0);
  ASSERT_EQ(RunOru({"config", "set", "cloud-id", "c1"}, {.home = home}).exit_code, 0);
  ASSERT_EQ(RunOru({"config", "profile", "create", "b"}, {.home = home}).exit_code, 0);
  auto r = RunOru({"__complete", "--profile", ""}, {.home = home});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "a\tcloud-id: \"c1\"\nb\tACTIVE\n:0\n");
}

TEST(CompletionTest, ZshScriptWrapsTheBashScript) {
  auto r = RunOru({"completion", "zsh"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.rfind("#compdef oru\n", 0), 0u);
  EXPECT_NE(r.out.find("_oru_version()"), std::string::npos) << "the legacy script spells out the tree";
  EXPECT_NE(r.out.find("\nBASH_COMPLETION_EOF\n}\n\n__oru_bash_source <(__oru_convert_bash_to_zsh)\n"),
            std::string::npos);
}

}  // namespace
}  // namespace oru::testing
