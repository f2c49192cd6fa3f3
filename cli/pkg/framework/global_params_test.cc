#include "cli/pkg/framework/global_params.h"

#include <gtest/gtest.h>

namespace cli::framework {
namespace {

// The pre-parse reads the whole line as messages show it only where a value
// it takes or refuses may stand in another flag's word: there a value the
// line shows hidden is refused hidden, or kept among the values to hide.
TEST(GlobalParamsTest, ValuesAreQuotedAsTheLineShowsThemWhereTheyMayBeSecret) {
  const std::string retry_x =
      "invalid argument \"x\" for \"--retry\" flag: cannot parse \"x\" as an integer: invalid syntax";
  const std::string retry_hidden =
      "invalid argument \"*** hidden ***\" for \"--retry\" flag: cannot parse \"*** hidden ***\" as an integer: "
      "invalid syntax";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int readings;  // of the whole line
    std::string error = "";
    std::vector<std::string> hidden = {};
  } cases[] = {
      {"a refused value in its flag's word", {"--retry=x", "version"}, 0, retry_x},
      {"a refused value in the next word", {"version", "--retry", "x"}, 0, retry_x},
      {"refused where a secret flag takes its word", {"xyz", "--password", "--retry=x"}, 1, retry_hidden},
      {"refused behind a flag that shows it as typed", {"xyz", "--other", "--retry=x"}, 1, retry_x},
      {"taken values", {"get", "--format", "json", "--debug", "--profile=p1"}, 0},
      {"a value taken where a secret flag takes its word",
       {"get", "--password", "--format=json", "--profile=p1"},
       1,
       "",
       {"json"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int readings = 0;
    // The line as a command whose --password takes the next word shows it.
    auto shown = [&readings](std::vector<std::string> words) {
      ++readings;
      for (size_t i = 1; i < words.size(); ++i) {
        if (words[i - 1] == "--password") words[i] = "*** hidden ***";
      }
      return words;
    };
    auto params = NewGlobalParams(c.args, shown);
    EXPECT_EQ(params.ok() ? "" : params.error()->Text(), c.error);
    if (params.ok()) EXPECT_EQ((*params)->HiddenValues, c.hidden);
    EXPECT_EQ(readings, c.readings);
  }
}

}  // namespace
}  // namespace cli::framework
