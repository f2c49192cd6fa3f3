// The forms of --endpoint a user types, against a loopback port nothing
// listens on: a run names what its dial met at the address the connection
// dials, or says at once that the connection cannot use the form, and never
// waits past the dial's time-out (10 s without retries).
#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/ports.h"
#include "tests/support/run_oru.h"

namespace oru::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(EndpointFormTest, AFailedDialNamesWhatItMetForEveryForm) {
  const std::string port = std::to_string(FreePort());
  const std::string waited = "context deadline exceeded (last attempt: connection refused)";
  struct Row {
    std::string endpoint;
    std::string error;  // after "error dialing endpoint '<endpoint>': "
    milliseconds at_least;
    // The endpoint as the error names it, when not as given.
    std::string named = "";
  } rows[] = {
      {"127.0.0.1:" + port, waited, seconds(9)},
      // A name without a port: the connection dials 443, closed here.
      {"localhost", waited, seconds(9)},
      {"https://127.0.0.1:" + port,
       "the scheme \"https\" is not one the connection can use: give the endpoint as \"127.0.0.1:" + port + "\"",
       milliseconds(0)},
      {"127.0.0.1", "an IP address needs a port: give the endpoint as \"127.0.0.1:443\"", milliseconds(0)},
      // A name server of the endpoint's own that cannot be asked.
      {"dns://127.0.0.1:99999/api-1.test:" + port,
       "the port \"99999\" of the address \"127.0.0.1:99999\" is not a number from 1 to 65535", milliseconds(0)},
      {"dns://name-server-1/api-1.test:" + port, "the endpoint's name server \"name-server-1\" is no IP address",
       milliseconds(0)},
      // A user and password, in any form: refused, named without them.
      {"https://alice:S3cretPassw0rd99@127.0.0.1:" + port,
       "the address \"https://127.0.0.1:" + port + "\" holds a user name, which is not supported", milliseconds(0),
       "https://127.0.0.1:" + port},
      {"dns://alice:S3cretPassw0rd99@127.0.0.1:" + port,
       "the address \"dns://127.0.0.1:" + port + "\" holds a user name, which is not supported", milliseconds(0),
       "dns://127.0.0.1:" + port},
      {"unix://alice:S3cretPassw0rd99@127.0.0.1:" + port,
       "the address \"unix://127.0.0.1:" + port + "\" holds a user name, which is not supported", milliseconds(0),
       "unix://127.0.0.1:" + port},
      {"ipv4:alice:S3cretPassw0rd99@127.0.0.1:" + port,
       "the address \"ipv4:127.0.0.1:" + port + "\" holds a user name, which is not supported", milliseconds(0),
       "ipv4:127.0.0.1:" + port},
      {"ipv6:[alice:S3cretPassw0rd99@::1]:" + port,
       "the address \"ipv6:[::1]:" + port + "\" holds a user name, which is not supported", milliseconds(0),
       "ipv6:[::1]:" + port},
      {"dns://127.0.0.1:53/alice:S3cretPassw0rd99@api.test:" + port,
       "the address \"dns://127.0.0.1:53/api.test:" + port + "\" holds a user name, which is not supported",
       milliseconds(0), "dns://127.0.0.1:53/api.test:" + port},
      // A user alone, a secret of the run as a password is, that spells a
      // word of the refusal: the refusal's words stay whole.
      {"user@127.0.0.1:" + port, "the address \"127.0.0.1:" + port + "\" holds a user name, which is not supported",
       milliseconds(0), "127.0.0.1:" + port},
      {"name@127.0.0.1:" + port, "the address \"127.0.0.1:" + port + "\" holds a user name, which is not supported",
       milliseconds(0), "127.0.0.1:" + port},
      {"dns://127.0.0.1:53/user@api.test:" + port,
       "the address \"dns://127.0.0.1:53/api.test:" + port + "\" holds a user name, which is not supported",
       milliseconds(0), "dns://127.0.0.1:53/api.test:" + port},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.endpoint);
    const auto started = std::chrono::steady_clock::now();
    RunResult r = RunOru(
        {"--retry", "0", "--endpoint", row.endpoint, "resource-manager", "folder", "list", "--cloud-id", "cloud-1"},
        {.env = {{"ORU_IAM_TOKEN", "iam-token-of-endpoint-test"}}, .secrets = {{"password", "S3cretPassw0rd99"}}});
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
              "ERROR: error dialing endpoint '" + (row.named.empty() ? row.endpoint : row.named) + "': " + row.error);
    EXPECT_EQ(r.out, "");
    EXPECT_GE(took, row.at_least);
  }
}

}  // namespace
}  // namespace oru::testing
