// The root command end to end: the real binary, its exit codes and texts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/support/run_oru.h"

namespace oru::testing {
namespace {

// The rows fill these fields by position, so a field added or moved here changes the meaning of
// each row in CommandLines.
struct Case {
  const char* name;
  std::vector<std::string> args;
  int exit_code;
  std::string out;  // exact, unless empty
  std::string err;  // exact, unless it starts with "~" (then: contains the rest)
};

// The two streams are treated differently when the expected text is empty: an empty out leaves the
// standard output unchecked, while an empty err demands that nothing was written to the error
// stream. A row that should fail silently on its output must therefore be checked elsewhere.
void Check(const Case& c, const RunResult& r) {
  EXPECT_EQ(r.exit_code, c.exit_code) << c.name << "\nstdout:\n" << r.out << "\nstderr:\n" << r.err;
  if (!c.out.empty()) EXPECT_EQ(r.out, c.out) << c.name;
  // The test for emptiness comes first so that the first character is read only when there is one.
  // The "~" is a mark for this function and is cut off before the search.
  if (!c.err.empty() && c.err[0] == '~') {
    EXPECT_NE(r.err.find(c.err.substr(1)), std::string::npos) << c.name << "\nstderr:\n" << r.err;
  } else {
    EXPECT_EQ(r.err, c.err) << c.name;
  }
}

// Errors found while the global flags are read start with "initialise failed" and come before any
// command is chosen: in --retry x version the version is never printed. Errors of a command itself
// lack those words. The rows marked with "~" check only the line that matters and leave out the
// usage text around it.
TEST(RootTest, CommandLines) {
  const std::vector<Case> cases = {
      {"no arguments: the root asks for a group", {}, 1, "",
       "ERROR: command name argument expected\nUsage:\n  oru <group|command> [optional flags]\n\n"
       "For detailed information on this command and its flags, run:\n  oru --help\n\n"},
      {"a global flag without its value fails the pre-parse", {"--retry"}, 1, "",
       "ERROR: initialise failed: flag needs an argument: --retry\n\n"},
      {"a word that is no number for --retry", {"--retry", "x", "version"}, 1, "",
       "ERROR: initialise failed: invalid argument \"x\" for \"--retry\" flag: cannot parse \"x\" as an integer: "
       "invalid syntax\n\n"},
      {"version", {"version"}, 0, "Zarvok Rudud CLI 0.122.0 linux/amd64\n", ""},
      {"version --semantic", {"version", "--semantic"}, 0, "0.122.0\n", ""},
      {"--version on the root", {"--version"}, 0, "Zarvok Rudud CLI 0.122.0 linux/amd64\n", ""},
      {"-v on the root", {"-v"}, 0, "Zarvok Rudud CLI 0.122.0 linux/amd64\n", ""},
      {"version takes no arguments", {"version", "extra"}, 1, "",
       "ERROR: unknown command \"extra\" for \"oru version\"\n\nUsage: oru version\n"
       "For detailed information on this command and its flags, run: oru version --help\n"},
      {"a leaf rejects an undefined flag", {"version", "--bogus"}, 1, "",
       "~ERROR: unknown flag: --bogus\n"},
      {"completion for an unknown shell", {"completion", "fish"}, 1, "",
       "ERROR: unsupported shell type 'fish'\n"},
      {"shell names are exact", {"completion", "ZSH"}, 1, "", "ERROR: unsupported shell type 'ZSH'\n"},
      {"command-tree takes no arguments", {"command-tree", "x"}, 1, "",
       "~ERROR: unknown command \"x\" for \"oru command-tree\""},
  };
  // Check uses EXPECT only, so one wrong row does not keep the others from running.
  for (const auto& c : cases) Check(c, RunOru(c.args));
}

TEST(RootTest, UnknownGroupListsVisibleGroups) {
  auto r = RunOru({"no-such-group"});
  EXPECT_EQ(r.exit_code, 1);
  // The search from position 0 accepts the text only at the start, so nothing may be printed
  // before the error.
  EXPECT_EQ(r.err.rfind("ERROR: Unknown command 'no-such-group' for 'oru'\n\nAvailable commands for 'oru':\n", 0), 0u)
      << r.err;
  EXPECT_NE(r.err.find("    version\n"), std::string::npos);
  EXPECT_EQ(r.err.find("completion"), std::string::npos) << "hidden commands are not listed";
  EXPECT_EQ(r.err.find("command-tree"), std::string::npos);
  EXPECT_NE(r.err.find("\nSee 'oru --help' for help and examples.\n"), std::string::npos);
}

TEST(RootTest, DebugShowsIdsAndTraceLog) {
  // The extra word makes version fail, as the ids are wanted below an error. The variable fixes
  // the trace id, which lets the test compare it with a constant. The expected text stops before
  // the path of the log.
  auto r = RunOru({"--debug", "version", "x"}, {.env = {{"ORU_TEST_X_CLIENT_TRACE_ID", "trace-1"}}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("\n\n\nclient-trace-id: trace-1\n\nUse client-trace-id for investigation of issues in "
                       "cloud support\nTrace log is written to: "),
            std::string::npos)
      << r.err;
}

TEST(RootTest, RootHelpListsGlobalFlagsAndHelpCommand) {
  auto r = RunOru({"--help"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.rfind("Command line interface helps you interact with Zarvok Rudud services\n\nUsage:\n"
                        "  oru <group|command>\n",
                        0),
            0u)
      << r.out;
  // The groups come first, each line a name and its short help. (A regular
  // expression over the whole list backtracks for minutes once there are
  // many groups; the lines are read one by one instead.)
  const auto groups = r.out.find("\nGroups:\n");
  ASSERT_NE(groups, std::string::npos) << r.out;
  // The search starts at the heading, so a line of the usage text above it cannot be taken for the
  // group.
  const auto operation = r.out.find("\n  operation ", groups);
  ASSERT_NE(operation, std::string::npos) << r.out;
  // The heading "\nGroups:\n" has 9 characters, so the text starts at the first group. The + 1
  // takes in the newline that ends the line before operation. If operation were the first group,
  // the match would begin at groups + 8, the length would be 0, and the loop would have nothing to
  // read.
  std::istringstream before(r.out.substr(groups + 9, operation + 1 - (groups + 9)));
  for (std::string line; std::getline(before, line);) {
    // The whole line has to match: two spaces, a name of small letters and dashes, and a help text
    // that is not blank.
    EXPECT_TRUE(std::regex_match(line, std::regex("  [a-z-]+ +[^ ].*"))) << line;
  }
  // The cut text begins with the newline before operation, and the expression is tied to that
  // start. So config must be the very next line.
  EXPECT_TRUE(std::regex_search(r.out.substr(operation), std::regex("^\n  operation +Manage operations\n"
                                                                    "  config +Manage Zarvok Rudud CLI configuration\n")))
      << r.out;
  EXPECT_TRUE(std::regex_search(
      r.out, std::regex("\nCommands:\n  init +CLI initialization\n  version +Display Zarvok Rudud CLI version\.\n")))
      << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("\n  help +Help about any command\n"))) << r.out;
  EXPECT_NE(r.out.find("      --profile string"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  -v, --version"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("--config"), std::string::npos) << "hidden flags are not listed";
  EXPECT_EQ(r.out.find("Global Flags:"), std::string::npos);
  EXPECT_EQ(r.out.find("Use \"oru help [command]\""), std::string::npos) << "the root has no inherited flags";
}

// The two ways to ask for help differ at the end. The --help flag leaves out the global flags and
// points to oru help, while oru help version lists them and has no need of the pointer.
TEST(RootTest, LeafHelpAndHelpCommand) {
  auto help_flag = RunOru({"version", "--help"});
  EXPECT_EQ(help_flag.exit_code, 0);
  EXPECT_EQ(help_flag.out.find("Global Flags:"), std::string::npos);
  EXPECT_NE(help_flag.out.find("\nUse \"oru help [command]\" for more information about a command and global flags.\n"),
            std::string::npos)
      << help_flag.out;

  auto help_cmd = RunOru({"help", "version"});
  EXPECT_EQ(help_cmd.exit_code, 0);
  EXPECT_NE(help_cmd.out.find("\nGlobal Flags:\n"), std::string::npos) << help_cmd.out;
  EXPECT_EQ(help_cmd.out.find("Use \"oru help"), std::string::npos);
  EXPECT_EQ(help_cmd.out.rfind("Display Zarvok Rudud CLI version.\n\nUsage:\n  oru version\n", 0), 0u) << help_cmd.out;

  auto unknown = RunOru({"help", "no-such"});
  EXPECT_EQ(unknown.exit_code, 0) << "an unknown topic shows the root's help";
  EXPECT_EQ(unknown.out.rfind("Command line interface helps you", 0), 0u);
}

// Interactive runs feed help through a pager; a PAGER that names a
// directory is none, and the help is written directly.
TEST(RootTest, InteractiveHelpWithAPagerThatIsADirectory) {
  auto r = RunOru({"version", "--help"}, {.env = {{"ORU_TEST_FORCE_INTERACTIVE", "1"}, {"PAGER", MakeTempDir()}}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("Usage:\n  oru version"), std::string::npos) << r.out;
  // The message about a pager that fails goes to the standard output, as the next test shows, so
  // that is where its absence is checked.
  EXPECT_EQ(r.out.find("Failed to execute"), std::string::npos) << r.out;
}

// A pager that cannot start reads none of the help: the run says so and
// ends normally, never by a broken pipe. Whether the help is written
// before or after the pager has gone varies from run to run, hence several.
TEST(RootTest, InteractiveHelpWithAPagerThatCannotStart) {
  const std::string pager = MakeTempDir() + "/pager";
  // The file may be executed but is neither a binary nor a script with a #! line, so the system
  // refuses to run it. The temporary stream closes it at once, which matters here and in the next
  // test: Linux does not execute a file that is still open for writing.
  std::ofstream(pager) << "no program format";
  ::chmod(pager.c_str(), 0755);
  for (int i = 0; i < 20; ++i) {
    auto r = RunOru({"version", "--help"}, {.env = {{"ORU_TEST_FORCE_INTERACTIVE", "1"}, {"PAGER", pager}}});
    ASSERT_EQ(r.exit_code, 0) << "run " << i << ": " << r.out << r.err;
    // Comparing the whole output also shows that no part of the help was printed beside the
    // message.
    EXPECT_EQ(r.out, "Failed to execute " + pager + ". Details: it ended with exit code 127 \n");
  }
}

// A PAGER value is the program, as it stands: one given by a path relative
// to the working directory runs too.
TEST(RootTest, InteractiveHelpThroughAPagerNamedByARelativePath) {
  const std::string pager = MakeTempDir() + "/pg.sh";
  // The script prints a line of its own and then becomes cat, which copies the help through. The
  // word "paged" in front of the help proves that the pager was run and not passed over.
  std::ofstream(pager) << "#!/bin/sh\necho paged\nexec cat\n";
  ::chmod(pager.c_str(), 0755);
  // The path is relative to the directory of the test process, so the run has to start in the same
  // one. From /work/build, for example, /tmp/a/pg.sh becomes ../../tmp/a/pg.sh.
  const std::string relative = std::filesystem::relative(pager, std::filesystem::current_path()).string();
  ASSERT_FALSE(relative.starts_with("/"));
  auto r = RunOru({"version", "--help"}, {.env = {{"ORU_TEST_FORCE_INTERACTIVE", "1"}, {"PAGER", relative}}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.rfind("paged\nDisplay Zarvok Rudud CLI version.\n", 0), 0u) << r.out;
}

TEST(RootTest, CommandTreeLeavesHiddenCommandsOut) {
  auto r = RunOru({"command-tree"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The whole tree, nested: groups hold their commands, commands their flags.
  EXPECT_NE(r.out.find("\nversion:\n    --semantic: bool\n"), std::string::npos) << r.out;
  // A name and its aliases share one key, joined by "|", and each level is indented by four more
  // spaces. The match therefore also shows that folder lies one level below a group and get two.
  EXPECT_NE(r.out.find("\n    folder|folders:\n        get|describe|show:\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("--profile: string\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("command-tree"), std::string::npos);
  EXPECT_EQ(r.out.find("completion"), std::string::npos);

  // The full form is nested differently: commands stand under a sub-commands key, and a flag opens
  // a block of its own instead of being followed by its type on the same line.
  auto full = RunOru({"command-tree", "--full"});
  EXPECT_EQ(full.exit_code, 0) << full.err;
  EXPECT_NE(full.out.find("sub-commands:\n"), std::string::npos) << full.out;
  EXPECT_NE(full.out.find("        --semantic:\n"), std::string::npos) << full.out;
}

}  // namespace
}  // namespace oru::testing
