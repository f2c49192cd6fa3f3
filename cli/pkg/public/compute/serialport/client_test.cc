// The serial console's session loop against the fake gateway, in process:
// a quiet console outlives libssh's session timeout, and the end of the
// input ends the session with its error.
#include "cli/pkg/public/compute/serialport/client.h"

#include <unistd.h>

#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/pkg/public/compute/serialport/known_hosts.h"
#include "cli/pkg/public/compute/serialport/ssh_keys.h"
#include "fendral/errors/error.h"
#include "tests/support/resolver_stand_in.h"
#include "tests/testcloud/serial_gateway.h"

namespace cli::public_::compute::serialport {
namespace {

using tests::testcloud::SerialGateway;

class SerialClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ssh_key key = nullptr;
    ASSERT_EQ(ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key), SSH_OK);
    key_.reset(key);
    ASSERT_EQ(::pipe(in_), 0);
  }
  void TearDown() override {
    for (int fd : in_) {
      if (fd >= 0) ::close(fd);
    }
  }

  // A client in an open session on the silent gateway.
  std::unique_ptr<Client> Open(SerialGateway& gateway) {
    auto keys = AcceptedHostKeys(gateway.address(), gateway.KnownHostsLine());
    EXPECT_TRUE(keys.ok());
    auto client = Client::Connect({.address = gateway.address(),
                                   .user = "instance-1.admin.port=1",
                                   .key = key_.get(),
                                   .host_keys = *keys,
                                   .session_timeout = std::chrono::seconds(1)});
    EXPECT_TRUE(client.ok()) << client.error()->Text();
    if (!client.ok()) return nullptr;
    EXPECT_FALSE((*client)->OpenSession());
    return std::move(*client);
  }

  Key key_;
  int in_[2] = {-1, -1};
  SerialGateway gateway_{{.authorize = [](const std::string& user, const std::string&) {
                            return user == "instance-1.admin.port=1";
                          },
                          .silent = true}};
};

TEST_F(SerialClientTest, QuietConsoleOutlivesTheSessionTimeout) {
  auto client = Open(gateway_);
  ASSERT_NE(client, nullptr);
  // Typed after more than the session timeout of silence.
  std::thread typist([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    (void)!::write(in_[1], "x\r~.", 4);
  });
  pkg::ioutil2::StringWriter out;
  fendral::errors::Error err = client->Pump(in_[0], out);
  typist.join();
  EXPECT_FALSE(err) << err->Text();
  EXPECT_TRUE(gateway_.WaitReceived("x\r"));
  EXPECT_EQ(out.str(), "");
  EXPECT_FALSE(client->Close());
}

TEST_F(SerialClientTest, EndOfInputEndsTheSessionWithItsError) {
  auto client = Open(gateway_);
  ASSERT_NE(client, nullptr);
  (void)!::write(in_[1], "ab", 2);
  ::close(in_[1]);
  in_[1] = -1;
  pkg::ioutil2::StringWriter out;
  fendral::errors::Error err = client->Pump(in_[0], out);
  ASSERT_TRUE(err);
  EXPECT_THAT(err->Text(), ::testing::HasSubstr("failed to handle stdin"));
  EXPECT_THAT(err->Text(), ::testing::HasSubstr(fendral::errors::EndOfInput()->Text()));
  EXPECT_TRUE(gateway_.WaitReceived("ab"));
}

// The gateway reached by a name of the hosts file; a name the name server
// never answers ends the dial at its time limit.
TEST_F(SerialClientTest, TheDialsTimeLimitCoversTheLookup) {
  oru::testing::ResolverStandIn names({{"gateway.hosts.test", "127.0.0.1"}});
  ASSERT_TRUE(names.ok());
  const std::string port = gateway_.address().substr(gateway_.address().rfind(':'));
  auto keys = AcceptedHostKeys(gateway_.address(), gateway_.KnownHostsLine());
  ASSERT_TRUE(keys.ok());
  ConnectOptions options{.address = "gateway.hosts.test" + port,
                         .user = "instance-1.admin.port=1",
                         .key = key_.get(),
                         .host_keys = *keys,
                         .dial_timeout = std::chrono::milliseconds(300),
                         .session_timeout = std::chrono::seconds(1)};
  auto client = Client::Connect(options);
  ASSERT_TRUE(client.ok()) << client.error()->Text();
  EXPECT_FALSE((*client)->Close());

  options.address = "gateway.silent.test" + port;
  const auto started = std::chrono::steady_clock::now();
  auto silent = Client::Connect(options);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(silent.ok());
  EXPECT_THAT(silent.error()->Text(), ::testing::HasSubstr("gateway.silent.test: timed out"));
  EXPECT_GE(took, std::chrono::milliseconds(290));
  EXPECT_LT(took, std::chrono::milliseconds(1500));
}

}  // namespace
}  // namespace cli::public_::compute::serialport
