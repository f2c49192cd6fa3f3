#include "pkg/netconn/proxy.h"

#include <gtest/gtest.h>

#include "pkg/logutil/hider.h"

namespace pkg::netconn {
namespace {

TEST(ProxyTest, ChoosesByTheEnvironmentRule) {
  struct Row {
    const char* https_proxy;
    const char* no_proxy;
    const char* address;
    const char* want;  // the proxy's host and port; "" = direct
    const char* user_info = "";
  };
  const Row rows[] = {
      {"", "", "compute.api.example:443", ""},                                // no proxy configured
      {"proxy.test:3128", "", "compute.api.example:443", "proxy.test:3128"},  // no scheme: http
      {"http://u:p@proxy.test:3128", "", "a.example:443", "proxy.test:3128", "u:p"},
      // a password typed as it is: the user information ends at the last "@"
      {"http://alice:Pr0xyPass#word99@10.9.9.9:3128", "", "a.example:443", "10.9.9.9:3128", "alice:Pr0xyPass#word99"},
      {"alice:a/b?c@d@proxy.test:3128/", "", "a.example:443", "proxy.test:3128", "alice:a/b?c@d"},
      {"http://TOKEN-1@proxy.test:3128", "", "a.example:443", "proxy.test:3128", "TOKEN-1"},
      {"http://proxy.test", "", "a.example:443", "proxy.test:80"},   // the default port
      {"proxy.test:03128", "", "a.example:443", "proxy.test:3128"},  // a port is read as a number
      {"proxy.test:0000000003128", "", "a.example:443", "proxy.test:3128"},
      {"https://proxy.test:3128", "", "a.example:443", "proxy.test:3128"},  // tunnelled as for http
      {"HTTPS://proxy.test", "", "a.example:443", "proxy.test:443"},        // the scheme's own port
      {"proxy:1", "", "localhost:443", ""},                                 // localhost is direct
      {"proxy:1", "", "127.0.0.1:8443", ""},                                // loopback is direct
      {"proxy:1", "", "[::1]:8443", ""},
      {"proxy:1", "api.example", "compute.api.example:443", ""},                     // subdomain exempt
      {"proxy:1", "api.example", "api.example:443", ""},                             // the name itself
      {"proxy:1", ".api.example", "api.example:443", "proxy:1"},                     // leading dot: subdomains only
      {"proxy:1", "other.example, api.example:8443", "api.example:443", "proxy:1"},  // port must match
      {"proxy:1", "api.example:443", "api.example:443", ""},
      {"proxy:1", "10.0.0.0/8", "10.1.2.3:443", ""},  // CIDR
      {"proxy:1", "10.0.0.0/8", "11.1.2.3:443", "proxy:1"},
      // a prefix length that is no number from 0 to 32 matches nothing
      {"proxy:1", "10.0.0.0/4294967304", "10.1.2.3:443", "proxy:1"},
      {"proxy:1", "10.0.0.0/8x", "10.1.2.3:443", "proxy:1"},
      {"proxy:1", "10.0.0.0/", "10.1.2.3:443", "proxy:1"},
      {"proxy:1", "*", "anything:443", ""},
  };
  for (const Row& row : rows) {
    auto got = ChooseProxy({row.https_proxy, row.no_proxy}, row.address);
    ASSERT_TRUE(got.ok()) << row.address;
    EXPECT_EQ(got->has_value() ? (*got)->host : "", row.want)
        << row.https_proxy << " / " << row.no_proxy << " / " << row.address;
    EXPECT_EQ(got->has_value() ? (*got)->user_info : "", row.user_info) << row.https_proxy;
  }
  auto proxy = ChooseProxy({"http://u:p@proxy.test", ""}, "a.example:443");
  EXPECT_EQ((*proxy)->host, "proxy.test:80");
  EXPECT_EQ((*proxy)->user_info, "u:p");
  struct Refused {
    const char* https_proxy;
    const char* error;
  };
  // A value the URL parser refuses ends with its error, never a password.
  const Refused refused[] = {
      {"http://[bad", "the address \"http://[bad\" does not close its IPv6 host with \"]\""},
      {"http://u:secret@127.0.0.1:notaport",
       "the port \"notaport\" of the address \"http://127.0.0.1:notaport\" is not a number from 1 to 65535"},
      {"http://alice:Pr0xyPass#word99@10.9.9.9:notaport",
       "the port \"notaport\" of the address \"http://10.9.9.9:notaport\" is not a number from 1 to 65535"},
      {"http://alice:Pr0xy/Pass@[bad", "the address \"http://[bad\" does not close its IPv6 host with \"]\""},
      {"proxy.test:0", "the port \"0\" of the address \"http://proxy.test:0\" is not a number from 1 to 65535"},
      {"proxy.test:065536",
       "the port \"065536\" of the address \"http://proxy.test:065536\" is not a number from 1 to 65535"},
      {"proxy.test:99999999999999999999",
       "the port \"99999999999999999999\" of the address \"http://proxy.test:99999999999999999999\" is not a number "
       "from 1 to 65535"},
  };
  for (const Refused& row : refused) {
    auto got = ChooseProxy({row.https_proxy, ""}, "a.example:443");
    ASSERT_FALSE(got.ok()) << row.https_proxy;
    EXPECT_EQ(fendral::errors::TextOf(got.error()), row.error);
  }
  // The password, or a user given alone, is a secret of the run once the
  // address is read, before any tunnel is asked for.
  const std::pair<const char*, const char*> secrets[] = {
      {"http://alice:Pr0xyPass#word99@10.9.9.9:3128", "Pr0xyPass#word99"},
      {"http://TOKEN-of-proxy-1@proxy.test:3128", "TOKEN-of-proxy-1"},
  };
  for (const auto& [https_proxy, secret] : secrets) {
    pkg::logutil::ForgetSecrets();
    ASSERT_TRUE(ChooseProxy({https_proxy, ""}, "a.example:443").ok());
    EXPECT_EQ(pkg::logutil::HideSecrets(std::string("[") + secret + "]").value_or(""), "[*** hidden ***]")
        << https_proxy;
  }
  pkg::logutil::ForgetSecrets();
}

}  // namespace
}  // namespace pkg::netconn
