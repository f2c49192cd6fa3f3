/*
 * Seeds a test cloud with a network and a subnet of the same folder, and reads back the one
 * request a method got as text.
 */
#include "tests/support/mdb_fixture.h"

#include "zarvok/cloud/vpc/v1/network.pb.h"
#include "zarvok/cloud/vpc/v1/subnet.pb.h"

namespace oru::testing {

void PutNetworkAndSubnet(tests::testcloud::TestCloud& cloud) {
  auto network = std::make_unique<zarvok::cloud::vpc::v1::Network>();
  network->set_id("network-1");
  network->set_folder_id("folder-1");
  network->set_name("db-net");
  cloud.Put("zarvok.cloud.vpc.v1.NetworkService", std::move(network));
  auto subnet = std::make_unique<zarvok::cloud::vpc::v1::Subnet>();
  subnet->set_id("subnet-1");
  subnet->set_folder_id("folder-1");
  subnet->set_name("db-subnet");
  cloud.Put("zarvok.cloud.vpc.v1.SubnetService", std::move(subnet));
}

// The count takes the place of the text, so a comparison with the expected request also fails on a
// repeated or absent call: two calls give "calls: 2".
std::string SentOnce(const tests::testcloud::TestCloud& cloud, const std::string& method) {
  auto calls = cloud.Calls(method);
  if (calls.size() != 1) return "calls: " + std::to_string(calls.size());
  return calls[0].request().ShortDebugString();
}

}  // namespace oru::testing
