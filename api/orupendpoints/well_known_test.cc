#include "api/orupendpoints/well_known.h"

#include <gtest/gtest.h>

#include <set>

#include "api/orupendpoints/tables.h"

namespace api::orupendpoints {
namespace {

TEST(WellKnownEndpointsTest, Domains) {
  EXPECT_EQ(WellKnownEnvironmentDomain("prod"), "prod.zarvok.example");
  for (const char* name : {"Prod", "production", ""}) EXPECT_EQ(WellKnownEnvironmentDomain(name), "") << name;
  EXPECT_EQ(WellKnownEnvironmentDomain("zarvok"), WellKnownEnvironmentDomain("internal-prod"));
  std::set<std::string> domains;
  for (const auto& name : WellKnownEnvironmentNames()) domains.insert(WellKnownEnvironmentDomain(name));
  EXPECT_EQ(WellKnownEnvironmentNames().size(), 15u);
  EXPECT_EQ(domains.size(), 14u);  // only "zarvok" repeats a domain
}

TEST(WellKnownEndpointsTest, StableSetsAndFederationHosts) {
  const std::set<std::string> with_stable = {"prod", "preprod", "quenby", "drovik"};
  const std::set<std::string> without_fed = {"cloudvm", "internal-prod", "internal-prestable", "internal-dev",
                                             "zarvok"};
  for (const auto& name : WellKnownEnvironmentNames()) {
    const auto* record = WellKnownEndpoint(name);
    ASSERT_NE(record, nullptr) << name;
    EXPECT_NE(record->unstable, nullptr) << name;
    EXPECT_EQ(record->stable != nullptr, with_stable.count(name) == 1) << name;
    EXPECT_EQ(record->fedHost.empty(), without_fed.count(name) == 1) << name;
  }
  EXPECT_EQ(WellKnownEndpoint("hw-blue-lab")->fedHost.substr(WellKnownEndpoint("hw-blue-lab")->fedHost.size() - 5),
            ":9090");
  EXPECT_NE(WellKnownEndpoint("zarvok")->unstable, WellKnownEndpoint("internal-prod")->unstable);
}

// Entries and distinct endpoints of every table.
TEST(WellKnownEndpointsTest, TableSizes) {
  stableEndpoints s;
  unstableEndpoints u;
  struct Case {
    const char* name;
    std::shared_ptr<orupsdk::PrefixEndpoints> set;
    size_t entries, endpoints;
  } cases[] = {
      {"stable Prod", s.Prod(), 87, 58},
      {"stable PreProd", s.PreProd(), 84, 58},
      {"stable Quenby", s.Quenby(), 54, 31},
      {"stable Drovik", s.Drovik(), 53, 35},
      {"Prod", u.Prod(), 106, 70},
      {"PreProd", u.PreProd(), 109, 72},
      {"Quenby", u.Quenby(), 52, 36},
      {"Drovik", u.Drovik(), 55, 36},
      {"Sorvel", u.Sorvel(), 53, 35},
      {"Ulvane", u.Ulvane(), 58, 39},
      {"BrevaneAwsPreprod", u.BrevaneAwsPreprod(), 13, 7},
      {"BrevaneAwsProd", u.BrevaneAwsProd(), 13, 7},
      {"InternalDev", u.InternalDev(), 11, 6},
      {"InternalPrestable", u.InternalPrestable(), 11, 6},
      {"InternalProd", u.InternalProd(), 18, 13},
      {"Zarvok", u.Zarvok(), 18, 13},
      {"Testing", u.Testing(), 32, 22},
      {"CloudVM", u.CloudVM(), 14, 8},
      {"HwBlueLab", u.HwBlueLab(), 17, 14},
  };
  size_t entries = 0;
  std::set<std::string> prefixes;
  for (const auto& c : cases) {
    EXPECT_EQ(c.set->Table().size(), c.entries) << c.name;
    EXPECT_EQ(c.set->EndpointCount(), c.endpoints) << c.name;
    entries += c.set->Table().size();
    for (const auto& [prefix, _] : c.set->Table()) {
      EXPECT_EQ(prefix.rfind("zarvok.cloud.priv.", 0), 0u) << prefix;
      prefixes.insert(prefix);
    }
  }
  EXPECT_EQ(entries, 858u);
  EXPECT_EQ(prefixes.size(), 120u);
}

TEST(WellKnownEndpointsTest, HwBlueLabTransportAndFreshSets) {
  unstableEndpoints u;
  auto set = u.HwBlueLab();
  using orupsdk::TransportSecurity;
  auto security = [&](const char* name) {
    return set->Lookup(std::string("zarvok.cloud.priv.") + name)->DialOptions.at(0).transport_credentials;
  };
  EXPECT_EQ(security("iam.v1.IamTokenService"), TransportSecurity::kTLSSkipVerify);
  EXPECT_EQ(security("instancegroup"), TransportSecurity::kPlaintext);
  EXPECT_EQ(security("dns"), TransportSecurity::kDefaultTLS);
  EXPECT_EQ(set->Lookup("zarvok.cloud.priv.vpc"), set->Lookup("zarvok.cloud.priv.loadbalancer"));

  auto again = u.HwBlueLab();
  EXPECT_NE(again, set);
  EXPECT_NE(again->Lookup("zarvok.cloud.priv.iam"), set->Lookup("zarvok.cloud.priv.iam"));
  EXPECT_EQ(again->Lookup("zarvok.cloud.priv.iam")->Addr, set->Lookup("zarvok.cloud.priv.iam")->Addr);
}

}  // namespace
}  // namespace api::orupendpoints
