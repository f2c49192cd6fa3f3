/*
 * Takes command lines through the steps a command uses: BindFlags, then FlagSet::Parse, then
 * ArgName::Parse on the positionals that the flag set leaves over. The table covers where the name
 * comes from and the errors of ArgName::Parse. The last test covers a refusal that comes a step
 * earlier, from the flag set itself.
 */
#include "cli/pkg/argname/arg_name.h"

#include <gtest/gtest.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/genutil/utf8.h"

namespace cli::argname {
namespace {

struct Case {
  const char* what;
  std::vector<std::string> command_line;
  std::string want_name;
  // Empty means that Parse must succeed. The name is compared in that case alone, so the rows with
  // an error leave want_name empty.
  std::string want_error;
};

TEST(ArgNameTest, NameFromFlagOrPositional) {
  const Case cases[] = {
      {"positional", {"reg1"}, "reg1", ""},
      {"flag", {"--name", "reg1"}, "reg1", ""},
      {"neither leaves the name empty", {}, "", ""},
      {"both", {"--name", "a", "b"}, "", "positional argument can not be used with flag '--name'"},
      {"empty flag yields to the positional", {"--name=", "b"}, "b", ""},
      {"further positionals are ignored", {"a", "b"}, "a", ""},
      {"a positional that is not text", {"r\xffg"}, "", "the name is not valid UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pkg::cmdline::FlagSet fs("create");
    ArgName name;
    name.BindFlags(fs, "Name of the registry.");
    // A positional with a bad byte gets through here, since its text is not checked until
    // ArgName::Parse.
    ASSERT_EQ(fs.Parse(c.command_line), nullptr);
    EXPECT_EQ(fs.Lookup("name")->usage, "Name of the registry.");
    auto err = name.Parse(fs.Args());
    if (c.want_error.empty()) {
      EXPECT_EQ(err, nullptr) << fendral::errors::TextOf(err);
      EXPECT_EQ(name.Value(), c.want_name);
    } else {
      ASSERT_NE(err, nullptr);
      // Text that is not UTF-8 is told by the run, by where it came from.
      EXPECT_TRUE(framework::clierrors::IsClientSideError(err) || pkg::genutil::FindInvalidUTF8(err));
      EXPECT_EQ(err->Text(), c.want_error);
    }
  }
}

// The flag is text: a value that is not UTF-8 is refused as it is parsed.
TEST(ArgNameTest, AFlagThatIsNotTextIsRefusedAsItIsParsed) {
  pkg::cmdline::FlagSet fs("create");
  ArgName name;
  name.BindFlags(fs, "Name of the registry.");
  // BindFlags marks the flag as text, so the flag set refuses the value and the message names
  // --name, where ArgName::Parse would say "the name".
  const auto err = fs.Parse({"--name", "r\xffg"});
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text(), "value of --name is not valid UTF-8");
}

}  // namespace
}  // namespace cli::argname
