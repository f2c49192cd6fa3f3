/*
 * Checks the shell integration against fresh temporary directories: the generated text, file modes
 * under several umasks, the treatment of files that already exist, and the credential helper as
 * run by bash. The tests call the forms that take a directory, so no file beside the test binary
 * is written. The umask belongs to the whole process, so a scoped object sets it around the calls
 * under test and puts it back.
 */
#include "cli/pkg/components/shell.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/pkg/framework/command.h"
#include "pkg/fs/fs.h"
#include "tests/support/fake_deps.h"
#include "tests/support/run_oru.h"

namespace cli::components {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// A file that cannot be opened reads as "", so a comparison with expected text fails instead of
// throwing.
std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Keeps the permission bits alone, so they compare directly with constants like 0664; -1, which no
// mode equals, means the file could not be examined.
int ModeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

std::string TempDir() { return oru::testing::MakeTempDir(); }

TEST(ShellTest, PathSnippetFollowsTheShell) {
  // Both first lines are written out as literals, so a change to the generated snippet fails here.
  const std::string zsh_first = R"sh(oru_dir="$(cd "$(dirname "${(%):-%N}")" && pwd)")sh";
  const std::string bash_first = R"sh(oru_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)")sh";
  struct Case {
    const char* shell;
    const std::string& first;
  };
  for (const Case& c :
       {Case{"/usr/bin/zsh", zsh_first}, Case{"zsh", zsh_first}, Case{"/bin/zsh/", zsh_first},
        Case{"/bin/bash", bash_first}, Case{"/bin/zsh5", bash_first}, Case{"/", bash_first}, Case{"", bash_first}}) {
    // "/bin/zsh5" gets the bash form because the name must match exactly; "/" and "" leave no name
    // to match.
    EXPECT_EQ(PathIncContent(c.shell),
              c.first + "\n" + R"sh(bin_path="${oru_dir}/bin")sh" + "\n" + R"sh(export PATH="${bin_path}:${PATH}")sh" +
                  "\n")
        << c.shell;
  }
}

// The umasks the modes are checked under: the common one, a group's
// shared one and a private one.
constexpr mode_t kUmasks[] = {022, 002, 077};

// The process's umask set for the life of the object.
class ScopedUmask {
 public:
  // umask() returns the mask it replaces; the destructor puts that one back, also when a failed
  // ASSERT leaves the test early.
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(ShellTest, PathSnippetIsWrittenOnceWithItsModeLessTheUmask) {
  for (mode_t mask : kUmasks) {
    // The trace prints the mask in decimal, so 022 shows as 18 and 077 as 63.
    SCOPED_TRACE(mask);
    std::string dir = TempDir();
    {
      // The mask holds for this one call; the inner block ends before the test reads and rewrites
      // the file.
      ScopedUmask umask(mask);
      ASSERT_EQ(FixPathIncAt(dir, "/bin/zsh"), nullptr);
    }
    // 0664 becomes 0644 under 022, stays 0664 under 002 and becomes 0600 under 077.
    EXPECT_EQ(ModeOf(dir + "/path.bash.inc"), static_cast<int>(0664 & ~mask));
    EXPECT_EQ(Read(dir + "/path.bash.inc"), PathIncContent("zsh"));
    // Puts other text in the snippet's place: the second call, though given another shell, must
    // succeed and leave that text alone.
    std::ofstream(dir + "/path.bash.inc", std::ios::trunc) << "mine";
    ASSERT_EQ(FixPathIncAt(dir, "/bin/bash"), nullptr);
    EXPECT_EQ(Read(dir + "/path.bash.inc"), "mine");
  }
}

TEST(ShellTest, CredentialHelperIsReplacedWithItsModeLessTheUmask) {
  for (mode_t mask : kUmasks) {
    SCOPED_TRACE(mask);
    std::string dir = TempDir();
    std::string path = dir + "/" + kCredHelperName;
    // Starts from an existing file of mode 0700, so a mode carried over would show: the expected
    // results are 0755 under 022 and 0775 under 002. Under 077 the expected mode is 0700 as well.
    std::ofstream(path) << "something else";
    ::chmod(path.c_str(), 0700);
    ScopedUmask umask(mask);
    auto written = GenerateCredHelperAt(dir);
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written.value(), path);
    EXPECT_EQ(ModeOf(path), static_cast<int>(0775 & ~mask));
  }
  std::string dir = TempDir();
  std::string path = dir + "/" + kCredHelperName;
  ASSERT_TRUE(GenerateCredHelperAt(dir).ok());
  std::string script = Read(path);
  EXPECT_THAT(script, StartsWith("#!/bin/bash\n\n# Path to oru executable (by default from the same directory)\n"));
  EXPECT_EQ(script.substr(script.rfind('\n') + 1),
            "\"${ORU}\" --no-user-output container docker-credential \"$@\"");
  // Ten newlines for eleven lines: the last line, compared just above, has none after it.
  EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 10);

  // Beside an oru in a directory whose name a shell would split, the words
  // reach it unsplit and unexpanded.
  std::string spaced = TempDir() + "/bin dir *";
  ASSERT_EQ(::mkdir(spaced.c_str(), 0755), 0);
  ASSERT_TRUE(GenerateCredHelperAt(spaced).ok());
  // This fake oru prints each argument in brackets on a line of its own, so a word that was split
  // or expanded would show up as extra or different lines.
  std::ofstream(spaced + "/oru") << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done\n";
  ::chmod((spaced + "/oru").c_str(), 0755);
  // Run from "/", where an unquoted * would turn into the names of the root directory, and where
  // the helper must find oru by its own location rather than the current directory.
  auto run = oru::testing::RunBash("cd / && '" + spaced + "/" + kCredHelperName + "' get '*' 'a  b'");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "[--no-user-output]\n[container]\n[docker-credential]\n[get]\n[*]\n[a  b]\n");

  // The directory does not exist and the writer does not create it, so the write fails.
  auto broken = GenerateCredHelperAt(dir + "/missing");
  ASSERT_FALSE(broken.ok());
  EXPECT_THAT(fendral::errors::TextOf(broken.error()), StartsWith("unable to write to file: "));
}

TEST(ShellTest, CompletionFilesAndTheOneTimeZshHint) {
  std::string dir = TempDir();
  oru::testing::FakeDeps deps;
  framework::Command root{.use = "oru", .sub_commands = {{.use = "version", .run = [](auto&, auto&, auto&) {
                                                              return fendral::errors::Result<encoder::Value>(
                                                                  encoder::Value());
                                                            }}}};
  root.deps = &deps;
  auto* node = root.Node(pkg::context::Context::Background());
  pkg::ioutil2::StringWriter err;
  ASSERT_EQ(UpdateCompletion(dir, *node, err), nullptr);
  EXPECT_EQ(err.str(), "Now we have zsh completion. Type \"echo 'source " + dir +
                           "/completion.zsh.inc' >>  ~/.zshrc\" to install it");
  // New files get 0644 less the umask, so this expects a test process whose umask takes none of
  // those bits, as 022 does.
  EXPECT_EQ(ModeOf(dir + "/completion.bash.inc"), 0644);
  EXPECT_EQ(ModeOf(dir + "/completion.zsh.inc"), 0644);
  EXPECT_THAT(Read(dir + "/completion.bash.inc"), HasSubstr("oru"));
  // Files that exist are rewritten and keep the modes the user gave them.
  ASSERT_EQ(::chmod((dir + "/completion.bash.inc").c_str(), 0600), 0);
  // Both modes differ from 0644, so a rewrite that applied the mode for new files would be
  // noticed.
  ASSERT_EQ(::chmod((dir + "/completion.zsh.inc").c_str(), 0664), 0);
  // "old" does not contain "oru", so finding "oru" afterwards proves the file was rewritten.
  std::ofstream(dir + "/completion.bash.inc", std::ios::trunc) << "old";
  pkg::ioutil2::StringWriter again;
  ASSERT_EQ(UpdateCompletion(dir, *node, again), nullptr);
  // The zsh file was there before this call, so no hint is written.
  EXPECT_EQ(again.str(), "");
  EXPECT_EQ(ModeOf(dir + "/completion.bash.inc"), 0600);
  EXPECT_EQ(ModeOf(dir + "/completion.zsh.inc"), 0664);
  EXPECT_THAT(Read(dir + "/completion.bash.inc"), HasSubstr("oru"));

  // The line to type names the file as it is, whatever its directory holds.
  std::string odd = TempDir() + "/it's \"odd\" $HOME";
  ASSERT_EQ(::mkdir(odd.c_str(), 0755), 0);
  pkg::ioutil2::StringWriter hint;
  ASSERT_EQ(UpdateCompletion(odd, *node, hint), nullptr);
  EXPECT_EQ(hint.str(), "Now we have zsh completion. Type \"echo 'source " + odd +
                            "/completion.zsh.inc' >>  ~/.zshrc\" to install it");
}

}  // namespace
}  // namespace cli::components
