#include "pkg/netconn/tls.h"

#include <gtest/gtest.h>

#include "pkg/logutil/hider.h"
#include "tests/support/run_oru.h"

namespace pkg::netconn {
namespace {

// A client's key file is only read, never sent: its key is a secret of the
// run from the reading on, for a peer's text that quotes it.
TEST(LoadX509KeyPairTest, TheKeyIsASecretOfTheRunFromItsReading) {
  const std::string dir = oru::testing::MakeTempDir();
  auto made = oru::testing::RunBash("cd " + dir +
                                    " && openssl req -x509 -newkey rsa:2048 -nodes -keyout k.pem -out c.pem -days 1 "
                                    "-subj /CN=c1 2>/dev/null && grep -v -- ----- k.pem | tr -d '\\n'");
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const std::string quoted = "bad key " + made.out + " here";
  logutil::ForgetSecrets();
  ASSERT_FALSE(logutil::HideSecrets(quoted).has_value());
  auto pair = LoadX509KeyPair(dir + "/c.pem", dir + "/k.pem");
  ASSERT_TRUE(pair.ok()) << pair.error()->Text();
  EXPECT_EQ(logutil::HideSecrets(quoted).value_or(quoted), "bad key *** hidden *** here");
  logutil::ForgetSecrets();
}

}  // namespace
}  // namespace pkg::netconn
