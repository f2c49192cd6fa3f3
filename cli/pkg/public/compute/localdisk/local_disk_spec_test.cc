/*
 * Runs texts of the --attach-local-disk flag through LocalDiskSpec and compares the resulting JSON
 * or error.
 */
#include "cli/pkg/public/compute/localdisk/local_disk_spec.h"

#include <gtest/gtest.h>

#include "tests/support/spec_cloud.h"

namespace cli::public_::compute::localdisk {
namespace {

class LocalDiskSpecTest : public oru::testing::SpecCloudTest {};

TEST_F(LocalDiskSpecTest, Parse) {
  // The G suffix is binary: 100 * 1024^3 = 107374182400. Protobuf JSON writes 64-bit integers as
  // strings, hence the quotes.
  const std::pair<std::string, std::string> cases[] = {
      // A bare number counts bytes.
      {"size=107374182400", R"({"size":"107374182400"})"},
      {"size=100G", R"({"size":"107374182400"})"},
      {"", "error: flag --attach-local-disk: local disk size must be specified"},
      {"size=0", "error: flag --attach-local-disk: local disk size must be specified"},
  };
  for (const auto& [text, want] : cases) {
    // A new spec for each case, so no size carries over from the one before.
    LocalDiskSpec spec;
    EXPECT_EQ(Outcome(
                  "attach-local-disk", text, [&](auto fs) { spec.BindFlags(common::SpecFlags(fs)); },
                  [&] { return spec.Parse("folder-1"); }),
              want)
        << text;
  }
}

}  // namespace
}  // namespace cli::public_::compute::localdisk
