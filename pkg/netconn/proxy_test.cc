#include "pkg/netconn/proxy.h"

#include <gtest/gtest.h>

namespace pkg::netconn {
namespace {

TEST(ProxyTest, ChoosesByTheEnvironmentRule) {
  struct Row {
    const char* https_proxy;
    const char* no_proxy;
    const char* address;
    const char* want;  // "" = direct
  };
  const Row rows[] = {
      {"", "", "compute.api.example:443", ""},                                   // no proxy configured
      {"proxy.test:3128", "", "compute.api.example:443", "http://proxy.test:3128"},  // no scheme: http
      {"http://u:p@proxy.test:3128", "", "a.example:443", "http://u:p@proxy.test:3128"},
      {"http://proxy.test", "", "a.example:443", "http://proxy.test"},           // default port kept in host only
      {"proxy:1", "", "localhost:443", ""},                                      // localhost is direct
      {"proxy:1", "", "127.0.0.1:8443", ""},                                     // loopback is direct
      {"proxy:1", "", "[::1]:8443", ""},
      {"proxy:1", "api.example", "compute.api.example:443", ""},                 // subdomain exempt
      {"proxy:1", "api.example", "api.example:443", ""},                         // the name itself
      {"proxy:1", ".api.example", "api.example:443", "http://proxy:1"},          // leading dot: subdomains only
      {"proxy:1", "other.example, api.example:8443", "api.example:443", "http://proxy:1"},  // port must match
      {"proxy:1", "api.example:443", "api.example:443", ""},
      {"proxy:1", "10.0.0.0/8", "10.1.2.3:443", ""},                             // CIDR
      {"proxy:1", "10.0.0.0/8", "11.1.2.3:443", "http://proxy:1"},
      {"proxy:1", "*", "anything:443", ""},
  };
  for (const Row& row : rows) {
    auto got = ChooseProxy({row.https_proxy, row.no_proxy}, row.address);
    ASSERT_TRUE(got.ok()) << row.address;
    EXPECT_EQ(got->has_value() ? (*got)->url : "", row.want) << row.https_proxy << " / " << row.no_proxy << " / " << row.address;
  }
  auto proxy = ChooseProxy({"http://u:p@proxy.test", ""}, "a.example:443");
  EXPECT_EQ((*proxy)->host, "proxy.test:80");
  EXPECT_EQ((*proxy)->user_info, "u:p");
  EXPECT_EQ(fendral::errors::TextOf(ChooseProxy({"https://proxy:1", ""}, "a.example:443").error()),
            "unsupported proxy scheme \"https\" in https://proxy:1");
}

}  // namespace
}  // namespace pkg::netconn
