/*
 * Checks the path from endpoint parameters to lookup results: how transport options combine, when
 * an allocator shares endpoints, how a table becomes a trie, and what unusual keys do. The trie
 * tests walk nodes by hand as well as through Lookup, so a wrong shape shows up even where a
 * lookup would still succeed.
 */
#include "api/orupsdk/prefix_endpoints.h"

#include <gtest/gtest.h>

namespace api::orupsdk {
namespace {

std::shared_ptr<EndpointParams> Params(std::string addr,
                                       std::vector<std::shared_ptr<const EndpointOption>> options = {}) {
  auto p = std::make_shared<EndpointParams>();
  p->Addr = std::move(addr);
  p->Append(std::move(options));
  return p;
}

// Each case lists options in order and expects one dial option carrying the last choice; with both
// options given, swapping their order swaps the result.
TEST(EndpointTest, TheLastTransportOptionDecides) {
  struct Case {
    std::vector<std::shared_ptr<const EndpointOption>> options;
    TransportSecurity want;
  } cases[] = {
      {{}, TransportSecurity::kDefaultTLS},
      {{Plaintext(), SkipTLSVerify()}, TransportSecurity::kTLSSkipVerify},
      {{SkipTLSVerify(), Plaintext()}, TransportSecurity::kPlaintext},
  };
  for (const auto& c : cases) {
    auto ep = Params("h:1", c.options)->Build();
    ASSERT_EQ(ep->DialOptions.size(), 1u);
    EXPECT_EQ(ep->DialOptions[0].transport_credentials, c.want);
    EXPECT_EQ(ep->Addr, "h:1");
  }
  // Without an option the parameters hold no credentials at all; the TLS default in the first case
  // appears only in the built endpoint.
  EXPECT_EQ(Params("h:1")->TransportCredentials(), nullptr);
}

// Sharing compares content, since each Params call makes a new record, and it stops at the
// allocator: a second one builds its own endpoint for the same content.
TEST(EndpointTest, AllocatorSharesEndpointsOfEqualContent) {
  EndpointAllocator a;
  auto first = a.Endpoint(Params("h:1"));
  EXPECT_EQ(a.Endpoint(Params("h:1")), first);
  EXPECT_NE(a.Endpoint(Params("h:1", {SkipTLSVerify()})), first);
  EXPECT_NE(a.Endpoint(Params("h:2")), first);
  EndpointAllocator other;
  EXPECT_NE(other.Endpoint(Params("h:1")), first);
}

// The two keys nest, so the nodes for the namespace and for "v1" must exist without an endpoint,
// while "iam" and "IamTokenService" each carry one.
TEST(PrefixEndpointsTest, TrieChainsAndLookups) {
  ORUPPrefixToEndpoint table{{"iam", Params("iam:1")}, {"iam.v1.IamTokenService", Params("ts:1")}};
  auto set = table.Endpoints();
  const endpointTrie* node = &set->Trie();
  for (const char* seg : {"zarvok", "cloud", "priv"}) {
    EXPECT_EQ(node->endpoint, nullptr) << seg;
    node = node->Child(seg);
    ASSERT_NE(node, nullptr) << seg;
    EXPECT_EQ(node->segment, seg);
  }
  EXPECT_EQ(node->endpoint, nullptr);
  const endpointTrie* iam = node->Child("iam");
  ASSERT_NE(iam, nullptr);
  ASSERT_NE(iam->endpoint, nullptr);
  EXPECT_EQ(iam->endpoint->Addr, "iam:1");
  EXPECT_EQ(iam->Child("v1")->endpoint, nullptr);
  EXPECT_EQ(iam->Child("v1")->Child("IamTokenService")->endpoint->Addr, "ts:1");

  EXPECT_EQ(set->Lookup("zarvok.cloud.priv.iam.v1.UserService")->Addr, "iam:1");
  EXPECT_EQ(set->Lookup("zarvok.cloud.priv.iam.v1.IamTokenService")->Addr, "ts:1");
  // No prefix on this path has an endpoint, so the answer is null and not the nearest sibling.
  EXPECT_EQ(set->Lookup("zarvok.cloud.priv.compute"), nullptr);
  // The method name adds a "Create" segment below the service, which has no node, so the service's
  // endpoint is used.
  EXPECT_EQ(set->ForMethod({"/zarvok.cloud.priv.iam.v1.IamTokenService/Create"})->Addr, "ts:1");
  EXPECT_EQ(MethodDescriptor{"/a.b.S/M"}.Service(), "a.b.S");

  // The copy shares the parameter records.
  EXPECT_EQ(set->Table().at("zarvok.cloud.priv.iam"), table.at("iam"));
}

// Pins down how dots at the end and empty keys are split, and which entry wins when two keys reach
// the same node.
TEST(PrefixEndpointsTest, OddKeys) {
  PrefixToEndpoint table{
      {"a.b", Params("one:1")}, {"a.b.", Params("two:1")}, {"c..", Params("c:1")}, {"", Params("e:1")}};
  auto set = table.Endpoints();
  // "a.b." sorts after "a.b" and is added last.
  EXPECT_EQ(set->Trie().Child("a")->Child("b")->endpoint->Addr, "two:1");
  // Only one of the two trailing dots is dropped, which leaves an empty segment below "c".
  ASSERT_NE(set->Trie().Child("c")->Child(""), nullptr);
  EXPECT_EQ(set->Trie().Child("c")->Child("")->endpoint->Addr, "c:1");
  EXPECT_EQ(set->Trie().Child("")->endpoint->Addr, "e:1");

  // The same empty key in a relative table ends at "priv", because the namespace is put in front
  // before splitting.
  ORUPPrefixToEndpoint relative{{"", Params("e:1")}};
  EXPECT_EQ(relative.Endpoints()->Trie().Child("zarvok")->Child("cloud")->Child("priv")->endpoint->Addr, "e:1");
}

}  // namespace
}  // namespace api::orupsdk
