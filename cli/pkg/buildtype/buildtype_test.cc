/*
 * Pins how the editions' rows relate to each other, what the merged registry host list holds, and
 * what Get gives for unset fields and unknown names. Differences is the shared tool: it turns two
 * Params into a set of field names, so a test can state exactly which fields may differ. The
 * parameters are read through Get, so the default tags are part of what is compared.
 */
#include "cli/pkg/buildtype/buildtype.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace cli::buildtype {
namespace {

// The names of the fields in which two editions' parameters differ.
std::set<std::string> Differences(const Params& a, const Params& b) {
  // Pointers to members let one loop compare the string fields. A string field added to Params has
  // to be listed here too, or a difference in it goes unnoticed.
  static const std::pair<const char*, std::string Params::*> kFields[] = {
      {"InitOAuthTokenURL", &Params::InitOAuthTokenURL},
      {"VersionTag", &Params::VersionTag},
      {"PublicAPIEndpoint", &Params::PublicAPIEndpoint},
      {"FederationEndpoint", &Params::FederationEndpoint},
      {"UpdateSourceBaseURL", &Params::UpdateSourceBaseURL},
      {"DocsBaseURL", &Params::DocsBaseURL},
      {"Region", &Params::Region},
      {"MqttEndpoint", &Params::MqttEndpoint},
      {"DefaultComputePlatform", &Params::DefaultComputePlatform},
      {"DefaultComputeGPUPlatform", &Params::DefaultComputeGPUPlatform},
      {"DefaultDiskType", &Params::DefaultDiskType},
      {"HomeConfigPath", &Params::HomeConfigPath},
      {"BinName", &Params::BinName},
      {"Organization", &Params::Organization},
      {"OverrideZone", &Params::OverrideZone},
  };
  std::set<std::string> out;
  for (const auto& [name, field] : kFields) {
    if (a.*field != b.*field) out.insert(name);
  }
  // A vector does not fit the table of string members, so it is compared on its own.
  if (a.ContainerRegistryHostnames != b.ContainerRegistryHostnames) out.insert("ContainerRegistryHostnames");
  return out;
}

// Editions that share most of a row differ only where their row says so;
// "internal" and "zarvok" also get their name as the tag.
TEST(BuildTypeTest, RelatedEditionsDifferOnlyInTheirOwnFields) {
  struct Case {
    const char* a;
    const char* b;
    std::set<std::string> differences;
  } cases[] = {
      {kPublic, kInternal, {"VersionTag", "UpdateSourceBaseURL"}},
      {kPublic, kZarvok,
       {"VersionTag", "InitOAuthTokenURL", "PublicAPIEndpoint", "FederationEndpoint", "UpdateSourceBaseURL"}},
      {kQuenby, kQuenbyPlk, {"UpdateSourceBaseURL", "BinName", "Organization"}},
      {kDrovik, kTarlenAI, {"VersionTag", "OverrideZone"}},
  };
  for (const auto& c : cases) {
    // The sets must be equal, so a field that differs unexpectedly fails the test, and so does a
    // listed field that no longer differs.
    EXPECT_EQ(Differences(Get(c.a), Get(c.b)), c.differences) << c.a << " / " << c.b;
  }
}

TEST(BuildTypeTest, ContainerRegistryHostsOfAllEditionsEachOnceSorted) {
  EXPECT_EQ(Get(kPublic).ContainerRegistryHostnames.size(), 3u);
  EXPECT_EQ(Get(kQuenby).ContainerRegistryHostnames.size(), 2u);
  EXPECT_EQ(Get(kDrovik).ContainerRegistryHostnames.size(), 2u);
  auto all = AllContainerRegistryHostnames();
  // Three hosts of public, two of quenby and two of drovik; the other editions repeat these.
  EXPECT_EQ(all.size(), 7u);
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
  // A repeated host would make the set smaller than the list.
  EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size());

  // Every result is a copy.
  Params changed = Get(kPublic);
  // Changes the copy, then asks again: a fourth host in the next result would mean that the shared
  // table had been altered.
  changed.ContainerRegistryHostnames.push_back("extra");
  EXPECT_EQ(Get(kPublic).ContainerRegistryHostnames.size(), 3u);
}

TEST(BuildTypeTest, EmptyCellsAndUnknownNames) {
  EXPECT_EQ(Get(kQuenby).PublicAPIEndpoint, "");
  for (const char* name : {kDrovik, kTarlenAI}) {
    EXPECT_EQ(Get(name).UpdateSourceBaseURL, "") << name;
    EXPECT_EQ(Get(name).DocsBaseURL, "") << name;
  }
  EXPECT_EQ(Get(kPublic).VersionTag, "");
  EXPECT_EQ(Get(kInternal).VersionTag, "internal");
  // Names are matched exactly.
  Params unknown = Get("Public");
  // "Public" is not a key of the table, so Get fills in the tag and nothing else. With the tag
  // cleared, the result must match a default Params.
  EXPECT_EQ(unknown.VersionTag, "Public");
  unknown.VersionTag.clear();
  EXPECT_TRUE(Differences(unknown, Params{}).empty());
}

}  // namespace
}  // namespace cli::buildtype
