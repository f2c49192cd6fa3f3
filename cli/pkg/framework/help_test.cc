/*
 * Pins the exact text of flag lists and command lists at several terminal widths, and the rules by
 * which a pager is chosen. Layout tests pass the width straight to the function or the Help
 * constructor, so the real terminal has no influence. Pager tests build a small directory tree,
 * point PAGER and PATH into it, and where no pager is found also compare what HelpFunc prints with
 * the text methods.
 */
#include "cli/pkg/framework/help.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace cli::framework {
namespace {

// The flag set is given the addresses of name and quiet, so an instance has to stay where it was
// built while fs is in use.
struct Flags {
  pkg::cmdline::FlagSet fs;
  std::string name;
  bool quiet = false;
  Flags() {
    fs.String(&name, "name", "", "", "Name of the thing with 100%% certainty.");
    fs.Bool(&quiet, "quiet", "q", false, "Be quiet.");
  }
};

TEST(FlagUsagesTest, ThreeLayouts) {
  Flags f;
  const std::string plain =
      "      --name string   Name of the thing with 100%% certainty.\n"
      "  -q, --quiet         Be quiet.\n";
  EXPECT_EQ(FlagUsages(f.fs, 0), plain) << "no terminal";
  EXPECT_EQ(FlagUsages(f.fs, 100), plain) << "a wide terminal keeps one line per flag";
  // Justification widens the gaps from the left: the five words of the first line have 18 letters,
  // and 7 blanks over 4 gaps make 2, 2, 2 and 1, giving 25 characters. The last line of a usage is
  // not stretched.
  EXPECT_EQ(FlagUsages(f.fs, 40),
            "      --name string \n              Name  of  the  thing with\n              100%% certainty. \n\n"
            "  -q, --quiet \n              Be quiet. \n\n")
      << "a narrow terminal justifies every usage under its name";
}

TEST(FlagUsagesTest, DeprecatedFlagsStayListedWithTheirNotice) {
  Flags f;
  bool old = false, secret = false;
  f.fs.Bool(&old, "old", "", false, "Old switch.");
  f.fs.Bool(&secret, "secret", "", false, "Never listed.");
  ASSERT_EQ(f.fs.MarkDeprecated("old", "it does nothing."), nullptr);
  ASSERT_EQ(f.fs.MarkHidden("secret"), nullptr);
  ASSERT_EQ(f.fs.MarkShorthandDeprecated("quiet", "use --quiet."), nullptr);
  // The hidden flag is gone, the deprecated one carries its notice, and quiet loses only its "-q".
  // The order is that of registration, since "old" would sort before "quiet".
  EXPECT_EQ(FlagUsages(f.fs, 0),
            "      --name string   Name of the thing with 100%% certainty.\n"
            "      --quiet         Be quiet.\n"
            "      --old           Old switch. (DEPRECATED: it does nothing.)\n");
}

TEST(FlagUsagesTest, LongNamesMoveEveryUsageToItsOwnLine) {
  pkg::cmdline::FlagSet fs;
  std::string a, b;
  fs.String(&a, "impersonate-service-account-id", "", "", "Impersonate.");
  fs.String(&b, "x", "", "", "Line one.\nLine two.");
  // The longest name part is 6 blanks, 32 characters of flag and 7 of " string", 45 in all, and is
  // padded to 46. The short one has 16 characters and so gets 30 blanks.
  std::string pad(46 - 45, ' ');
  EXPECT_EQ(FlagUsages(fs, 0),
            "      --impersonate-service-account-id string " + pad + " \n                Impersonate.\n"
            "      --x string " + std::string(46 - 16, ' ') + " \n                Line one.\n                Line two.\n");
}

TEST(FlagUsagesTest, DoubledPercentPrintsOnce) {
  // FlagUsages leaves "%%" doubled, as the expected texts above show; this is the step that halves
  // it.
  EXPECT_EQ(FormatNoArgs("100%% sure, %s"), "100% sure, %s");
  EXPECT_EQ(FormatNoArgs("at 5%"), "at 5%");
}

TEST(HelpTest, CommandListsWrapLongDescriptionsOnTerminals) {
  pkg::cmdline::Command root;
  root.use = "oru";
  auto* child = root.AddCommand(std::make_unique<pkg::cmdline::Command>());
  child->use = "version";
  child->short_help = "one two three four five six";
  child->run = [](pkg::cmdline::Command&, const pkg::cmdline::Args&) -> fendral::errors::Error { return nullptr; };
  Help wide(&root, 0, false);
  EXPECT_NE(wide.HelpText(root).find("Commands:\n  version     one two three four five six\n"), std::string::npos);
  // Descriptions start at column 14. With "four" the first line would reach 32 characters, over
  // the 30 allowed, so it moves down and is indented to the same column.
  Help narrow(&root, 30, false);
  EXPECT_NE(narrow.HelpText(root).find("Commands:\n  version     one two three \n              four five six \n"),
            std::string::npos)
      << narrow.HelpText(root);
}

// PAGER and PATH set for one test, restored after it.
class PagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so dir_ can be taken from the pattern only after
    // the call.
    std::string pattern = std::filesystem::temp_directory_path().string() + "/pager-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // Directories named less and more usually carry execute bits too, so a check of permission
    // alone would accept them.
    for (const char* d : {"dirs/less", "dirs/more", "tools"}) std::filesystem::create_directories(dir_ + "/" + d);
    std::ofstream(dir_ + "/tools/less") << "#!/bin/sh\ncat >/dev/null\n";
    ::chmod((dir_ + "/tools/less").c_str(), 0755);
    for (const char* name : {"PAGER", "PATH"}) {
      const char* v = std::getenv(name);
      // An unset variable is kept apart from an empty one, so that TearDown can unset it again.
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    std::filesystem::remove_all(dir_);
  }

  std::string dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(PagerTest, OnlyARegularExecutableFileIsAPager) {
  struct Row {
    std::string name;
    // Without a value PAGER is unset, which leaves the choice to the search for less and more
    // along PATH.
    std::optional<std::string> pager;
    std::string path;
    std::string want;  // the pager found, or none
  };
  const std::vector<Row> rows = {
      {"PAGER naming a directory", dir_ + "/dirs", dir_ + "/tools", ""},
      {"PAGER naming no program", "no-such-pager", dir_ + "/tools", ""},
      {"less and more on the path are directories", std::nullopt, dir_ + "/dirs", ""},
      {"a directory of the name is passed over for a file further on", std::nullopt,
       dir_ + "/dirs:" + dir_ + "/tools", dir_ + "/tools/less"},
      {"PAGER naming an executable file", dir_ + "/tools/less", dir_ + "/dirs", dir_ + "/tools/less"},
  };
  pkg::cmdline::Command root;
  root.use = "oru";
  root.short_help = "The tool.";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.pager) ::setenv("PAGER", row.pager->c_str(), 1);
    else ::unsetenv("PAGER");
    ::setenv("PATH", row.path.c_str(), 1);
    Help help(&root, 0, true);
    auto [pager, found] = help.Pager();
    EXPECT_EQ(found, !row.want.empty());
    EXPECT_EQ(pager, row.want);
    // With a pager the help would go to that program and not to the callback below.
    if (found) continue;
    // Without a pager the help goes to the root's output as it is.
    std::string out;
    // The callback refers to this round's string, so each round that prints must set its own
    // first.
    root.SetOut([&](std::string_view text) { out += text; });
    help.HelpFunc(root, {});
    EXPECT_EQ(out, help.HelpText(root) + help.HelpAdditionalInfoText(root));
    // Keeps the comparison above from passing on two empty texts.
    EXPECT_NE(out.find("The tool."), std::string::npos);
  }
}

}  // namespace
}  // namespace cli::framework
