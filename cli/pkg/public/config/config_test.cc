#include "cli/pkg/public/config/config.h"

#include <gtest/gtest.h>

#include "cli/pkg/public/components/components.h"

namespace cli::public_::config {
namespace {

// The message key sets of the installation and profile packages: made at
// compile time, read by nothing.
TEST(KeySetsTest, EachPackageSetHasItsName) {
  struct Case {
    api::i18n::KeySet set;
    std::string_view name;
  };
  constexpr Case kCases[] = {
      {kProfileKeySet, "cmd.config.profile"},
      {kKeySet, "cmd.config"},
      {kInitKeySet, "cmd.init"},
      {components::kKeySet, "cmd.components"},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.set.Name(), c.name);
}

}  // namespace
}  // namespace cli::public_::config
