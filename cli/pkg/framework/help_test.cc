#include "cli/pkg/framework/help.h"

#include <gtest/gtest.h>

namespace cli::framework {
namespace {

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
  EXPECT_EQ(FlagUsages(f.fs, 40),
            "      --name string \n              Name  of  the  thing with\n              100%% certainty. \n\n"
            "  -q, --quiet \n              Be quiet. \n\n")
      << "a narrow terminal justifies every usage under its name";
}

TEST(FlagUsagesTest, LongNamesMoveEveryUsageToItsOwnLine) {
  pkg::cmdline::FlagSet fs;
  std::string a, b;
  fs.String(&a, "impersonate-service-account-id", "", "", "Impersonate.");
  fs.String(&b, "x", "", "", "Line one.\nLine two.");
  std::string pad(46 - 45, ' ');
  EXPECT_EQ(FlagUsages(fs, 0),
            "      --impersonate-service-account-id string " + pad + " \n                Impersonate.\n"
            "      --x string " + std::string(46 - 16, ' ') + " \n                Line one.\n                Line two.\n");
}

TEST(FlagUsagesTest, DoubledPercentPrintsOnce) {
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
  Help narrow(&root, 30, false);
  EXPECT_NE(narrow.HelpText(root).find("Commands:\n  version     one two three \n              four five six \n"),
            std::string::npos)
      << narrow.HelpText(root);
}

}  // namespace
}  // namespace cli::framework
