#include "cli/pkg/public/compute/networkinterfacespec/network.h"

#include <gtest/gtest.h>

#include "tests/support/spec_cloud.h"
#include "zarvok/cloud/vpc/v1/subnet.pb.h"

namespace cli::public_::compute::networkinterfacespec {
namespace {

using fendral::errors::TextOf;

class NetworkTest : public oru::testing::SpecCloudTest {};

TEST_F(NetworkTest, Parse) {
  Seed<::zarvok::cloud::vpc::v1::Subnet>("zarvok.cloud.vpc.v1.SubnetService", "subnet-1", "net-a");
  const std::string kPrefix = "error: flag --network-interface: ";
  const std::pair<std::string, std::string> cases[] = {
      // Without an address the interface still gets an IPv4 one from the subnet.
      {"subnet-id=subnet-9", R"({"subnet_id":"subnet-9","primary_v4_address_spec":{}})"},
      {"subnet-name=net-a", R"({"subnet_id":"subnet-1","primary_v4_address_spec":{}})"},
      {"", R"({"primary_v4_address_spec":{}})"},
      {"subnet-id=subnet-9,subnet-name=net-a", kPrefix + R"(maximum one of "subnet-id" or "subnet-name" should be set)"},
      {"address=10.0.0.5,ipv4-address=auto", kPrefix + R"(maximum one of "address" or "ipv4-address" should be set)"},
      {"address=fd00::5,ipv6-address=auto", kPrefix + R"(maximum one of "address" or "ipv6-address" should be set)"},
      {"ipv4-address=auto", R"({"primary_v4_address_spec":{}})"},
      {"ipv4-address=AUTO", R"({"primary_v4_address_spec":{"address":"AUTO"}})"},
      {"address=10.0.0.5", R"({"primary_v4_address_spec":{"address":"10.0.0.5"}})"},
      {"address=fd00::5", R"({"primary_v6_address_spec":{"address":"fd00::5"}})"},
      // Whatever is not an IPv4 address goes to IPv6, "auto" included.
      {"address=auto", R"({"primary_v6_address_spec":{"address":"auto"}})"},
      {"ipv4-address=10.0.0.5,ipv6-address=auto",
       R"({"primary_v4_address_spec":{"address":"10.0.0.5"},"primary_v6_address_spec":{}})"},
      {"ipv6-address=auto", R"({"primary_v6_address_spec":{}})"},
      {"ipv6-address=auto,nat-address=203.0.113.5",
       kPrefix + "'nat-ip-version' can be specified only if ipv4 address is requested for the network interface"},
      {"ipv4-address=10.0.0.5,nat-address=203.0.113.5",
       R"({"primary_v4_address_spec":{"address":"10.0.0.5","one_to_one_nat_spec":{"address":"203.0.113.5"}}})"},
      {"nat-ip-version=ipv4", R"({"primary_v4_address_spec":{"one_to_one_nat_spec":{"ip_version":"IPV4"}}})"},
      {"nat-ip-version=IPv4", kPrefix + "value for 'nat-ip-version' must be 'ipv4' or 'ipv6', not 'IPv4'"},
      {"security-group-ids=[sg-1,sg-2],security-group-ids=sg-3",
       R"({"primary_v4_address_spec":{},"security_group_ids":["sg-1","sg-2","sg-3"]})"},
      {"dns-record-spec={name=a.example.,ttl=300},dns-record-spec={name=b.example.,dns-zone-id=zone-1,ptr=true}",
       R"({"primary_v4_address_spec":{"dns_record_specs":[{"fqdn":"a.example.","ttl":"300"},)"
       R"({"fqdn":"b.example.","dns_zone_id":"zone-1","ptr":true}]}})"},
      // Records of a family without an address spec are dropped.
      {"ipv6-address=fd00::5,dns-record-spec={name=a.example.}",
       R"({"primary_v6_address_spec":{"address":"fd00::5"}})"},
      {"ipv6-address=fd00::5,ipv6-dns-record-spec={name=a.example.}",
       R"({"primary_v6_address_spec":{"address":"fd00::5","dns_record_specs":[{"fqdn":"a.example."}]}})"},
      // Record errors come from the key=value parser.
      {"dns-record-spec={ttl=5}", R"(parse: invalid argument "ttl=5" for "dns-record-spec" property: no name field)"},
      {"subnet-name=net-b", R"(resolve: subnet with name "net-b" not found)"},
  };
  for (const auto& [text, want] : cases) {
    Network net;
    EXPECT_EQ(Outcome(
                  "network-interface", text, [&](auto fs) { net.BindFlags(fs); },
                  [&] { return net.Parse("folder-1"); }),
              want)
        << text;
  }
}

TEST(RecordSpecTest, Parse) {
  const std::pair<std::string, std::string> cases[] = {
      {" name = a.example. , ttl = 300 ,dns-zone-id=zone-1,ptr=True",
       R"("name=a.example.,dns-zone-id=zone-1,ttl=300,ptr=true")"},
      {R"("name=a,b",ptr=0)", R"("name=a,b,dns-zone-id=,ttl=0,ptr=false")"},
      {"name", "invalid key-value pair: name"},
      {"name=a,zone=z", "bad key: zone"},
      {"name=a,ttl=5m", "bad ttl value: 5m"},
      {"name=a,ptr=yes", "bad ptr value: yes"},
      {"ttl=1", "no name field"},
      {"", "the record is empty"},
      {R"(name="a)", "a double quote inside an unquoted value at column 6"},
      {R"("name=a)", "the quoted value at column 1 has no closing double quote"},
      {R"(ttl=1,"name=a"x)", "text after the closing double quote at column 15"},
  };
  for (const auto& [text, want] : cases) {
    auto spec = RecordSpec::Parse(text);
    EXPECT_EQ(spec.ok() ? spec->String() : TextOf(spec.error()), want) << text;
  }
}

TEST(RecordSpecTest, SeveralRecordsOfOneProperty) {
  RecordSpecs specs;
  EXPECT_FALSE(specs.NotEmpty());
  ASSERT_EQ(specs.Set("name=a."), nullptr);
  ASSERT_EQ(specs.Set("name=b.,ttl=60"), nullptr);
  EXPECT_NE(specs.Set("ttl=60"), nullptr);
  EXPECT_EQ(specs.String(), "\"name=a.,dns-zone-id=,ttl=0,ptr=false\"\n\"name=b.,dns-zone-id=,ttl=60,ptr=false\"");
  EXPECT_EQ(specs.Type(), "\"name=<name>[,ttl=<ttl>][,dns-zone-id=<id>][,ptr={true|false}]\"");
  ASSERT_EQ(specs.ToRecordSpecs().size(), 2u);
}

TEST(NetworkHelpersTest, IsIPv4AddressAndParseIPVersion) {
  const std::pair<std::string, bool> addresses[] = {
      {"10.0.0.1", true},   {"fd00::1", false}, {"::ffff:10.0.0.1", false}, {"auto", false},
      {"10.0.0", false},    {"", false},        {"010.0.0.1", false},
  };
  for (const auto& [text, want] : addresses) EXPECT_EQ(isIPv4Address(text), want) << text;

  EXPECT_EQ(*parseIPVersion("ipv4"), ::zarvok::cloud::compute::v1::IPV4);
  EXPECT_EQ(*parseIPVersion("ipv6"), ::zarvok::cloud::compute::v1::IPV6);
  for (const char* bad : {"IPV4", "Ipv6", ""}) {
    EXPECT_EQ(TextOf(parseIPVersion(bad).error()),
              std::string("value for 'nat-ip-version' must be 'ipv4' or 'ipv6', not '") + bad + "'");
  }
}

}  // namespace
}  // namespace cli::public_::compute::networkinterfacespec
