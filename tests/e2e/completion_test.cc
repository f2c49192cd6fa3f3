// Shell completion end to end: the script that `oru completion bash` writes,
// sourced in a real bash, asks the real binary for completions.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/support/hang_guard.h"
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

// A Tab press with a word the command does not take: the problem quotes the
// words with every secret flag's value hidden, on standard error, in the
// completion debug file and in the trace log (the scan of every run looks
// for the values of the password and token flags there, and for a case's
// own secrets).
TEST(CompletionTest, ProblemsQuoteTheWordsWithSecretsHidden) {
  struct Case {
    std::vector<std::string> args;
    std::string quoted;
    std::vector<tests::testcloud::Secret> secrets = {};
  } cases[] = {
      {{"__complete", "managed-postgresql", "user", "create", "u", "--cluster-id", "c", "--password", "pw-SEKRIT",
        "--bogus", ""},
       "[u --cluster-id c --password *** hidden *** --bogus]"},
      {{"__completeNoDesc", "managed-postgresql", "user", "create", "u", "--password=pw-SEKRIT", "--bogus", ""},
       "[u --password=*** hidden *** --bogus]"},
      {{"__complete", "--token", "tok-SEKRIT", "managed-postgresql", "user", "create", "u", "--bogus", ""},
       "[--token *** hidden *** u --bogus]"},
      {{"__complete", "managed-postgresql", "cluster", "create", "c", "--user", "name=u,password=pw-SEKRIT", "--bogus",
        ""},
       "[c --user *** hidden *** --bogus]"},
      {{"__complete", "iot", "mqtt", "publish", "-P", "pw-SEKRIT", "--bogus", ""},
       "[-P *** hidden *** --bogus]",
       {{"password", "pw-SEKRIT"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    const std::string debug_file = MakeTempDir() + "/completion.log";
    auto r = RunOru(c.args, {.env = {{"ORU_COMPLETION_DEBUG_FILE", debug_file}}, .secrets = c.secrets});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string error = "[Error] cannot parse the flags in " + c.quoted + ": unknown flag: --bogus\n";
    EXPECT_EQ(r.err, error + "completion directive: default\n");
    EXPECT_EQ(ReadWholeFile(debug_file), error);
  }
}

// A completion debug file that is no regular file is not written, and a Tab
// press never waits on it: a FIFO with no reader (opening it for writing
// would wait for one), a FIFO that something reads, and a terminal.
TEST(CompletionTest, DebugFileThatIsNoRegularFileIsNotWritten) {
  struct Case {
    std::string name;
    // Opens the file and the end that would get what the run writes.
    std::function<std::pair<std::string, int>(const std::string& dir)> open;
  } cases[] = {
      {"a FIFO with no reader",
       [](const std::string& dir) {
         const std::string path = dir + "/debug.fifo";
         EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
         return std::make_pair(path, -1);
       }},
      {"a FIFO that is read",
       [](const std::string& dir) {
         const std::string path = dir + "/debug.fifo";
         EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
         return std::make_pair(path, ::open(path.c_str(), O_RDONLY | O_NONBLOCK));
       }},
      {"a terminal",
       [](const std::string&) {
         const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
         EXPECT_GE(master, 0);
         EXPECT_EQ(::grantpt(master), 0);
         EXPECT_EQ(::unlockpt(master), 0);
         ::fcntl(master, F_SETFL, O_NONBLOCK);
         return std::make_pair(std::string(::ptsname(master)), master);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [path, end] = c.open(MakeTempDir());
    // A run that waits for a FIFO's reader is let go, long after it should
    // have ended, and then writes where nothing should be.
    std::atomic<bool> done = false;
    bool rescued = false;
    std::thread rescue([&, path = path] {
      for (const auto until = std::chrono::steady_clock::now() + kHangGuard / 2;
           !done && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (!done && end < 0) {
        end = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        rescued = true;
      }
    });
    auto r = RunOru({"__complete", "compute", "instance", "get", "--bogus", ""},
                    {.env = {{"ORU_COMPLETION_DEBUG_FILE", path}}});
    done = true;
    rescue.join();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("[Error] cannot parse the flags in [--bogus]: unknown flag: --bogus\n"), std::string::npos)
        << r.err;
    EXPECT_FALSE(rescued) << "the run waited for the file's reader";
    char buf[256];
    const ssize_t got = end < 0 ? 0 : ::read(end, buf, sizeof buf);
    EXPECT_LE(got, 0) << std::string(buf, got > 0 ? static_cast<size_t>(got) : 0);
    if (end >= 0) ::close(end);
  }
}

// The words that a completion logs are those of the command line, a secret
// argument hidden.
TEST(CompletionTest, LoggedArgumentsHideSecrets) {
  const std::string home = MakeTempDir();
  auto r = RunOru({"__complete", "config", "set", "token", "tok-SEKRIT", "--folder-name", ""},
                  {.home = home, .secrets = {{"token", "tok-SEKRIT"}}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string dir = home + "/.config/zarvok-cloud/logs";
  auto names = DirEntries(dir);
  ASSERT_EQ(names.size(), 1u);
  const std::string log = ReadWholeFile(dir + "/" + names[0]);
  EXPECT_NE(log.find(R"("args": ["token","*** hidden ***"])"), std::string::npos) << log;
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
