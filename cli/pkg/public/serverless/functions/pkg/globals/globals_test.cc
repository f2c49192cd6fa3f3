/*
 * Looks names up in the blacklist by exact comparison, from a table of names that must be found
 * and names that must not, and then checks that no entry repeats.
 */
#include "cli/pkg/public/serverless/functions/pkg/globals/globals.h"

#include <algorithm>
#include <string_view>

#include <gtest/gtest.h>

namespace cli::public_::serverless::functions::pkgglobals {
namespace {

bool Blacklisted(std::string_view name) {
  return std::find(kRuntimePoolEnvironmentBlacklist.begin(), kRuntimePoolEnvironmentBlacklist.end(), name) !=
         kRuntimePoolEnvironmentBlacklist.end();
}

TEST(RuntimePoolEnvironmentBlacklistTest, HoldsEachNameOnce) {
  struct Case {
    std::string_view name;
    bool blacklisted;
  };
  const Case cases[] = {
      {"X_ORUF_NO_RUNTIME_POOL", true},
      {"ORUF_NO_RUNTIME_POOL", true},
      {"X_ORUF_SUPERUSER", true},
      {"X_ORUF_BUILDER", true},
      {"LD_PRELOAD", true},
      {"LD_LIBRARY_PATH", true},
      {"X_ORUF_DISABLE_DNSMASQ", true},
      {"X_ORUF_OVERRIDE_MTU", true},
      {"PATH", false},
      {"ld_preload", false},
      {"X_ORUF_BUILDER ", false},
      {"", false},
  };
  // The failing name is printed, since one loop covers the whole table.
  for (const Case& c : cases) EXPECT_EQ(Blacklisted(c.name), c.blacklisted) << c.name;
  // The array is constexpr, so a copy is sorted. Sorting puts equal names side by side, the only
  // place adjacent_find looks, and it returns end when no neighbours match.
  auto names = kRuntimePoolEnvironmentBlacklist;
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

}  // namespace
}  // namespace cli::public_::serverless::functions::pkgglobals
