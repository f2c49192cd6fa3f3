// The serial console's session loop against the fake gateway, in process:
// a quiet console outlives the set-up's wait limit, and the end of the
// input ends the session with its error. Against a scripted server: how
// the end of the connection ends the session, messages for other channels
// and beyond the window, the set-up steps' deadlines, a new host key at a
// new key exchange, and the session's secrets once the client has gone.
#include "cli/pkg/public/compute/serialport/client.h"

#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/pkg/public/compute/serialport/known_hosts.h"
#include "cli/pkg/public/compute/serialport/ssh_keys.h"
#include "fendral/errors/error.h"
#include "pkg/ssh/wire.h"
#include "tests/support/hang_guard.h"
#include "tests/support/memory_scan.h"
#include "tests/support/resolver_stand_in.h"
#include "tests/testcloud/scripted_ssh_server.h"
#include "tests/testcloud/serial_gateway.h"

namespace cli::public_::compute::serialport {
namespace {

using oru::testing::kHangGuard;
using tests::testcloud::ScriptedSSHServer;
using tests::testcloud::SerialGateway;
namespace ssh = ::pkg::ssh;

class SerialClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto key = Key::FromKey(pkg::ssh::EvpKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")));
    ASSERT_TRUE(key.ok());
    key_ = std::move(*key);
    ASSERT_EQ(::pipe(in_), 0);
  }
  void TearDown() override {
    for (int fd : in_) {
      if (fd >= 0) ::close(fd);
    }
  }

  // A client in an open session on the gateway, signed in with `key` or
  // the test's Ed25519 key.
  std::unique_ptr<Client> Open(SerialGateway& gateway, const Key* key = nullptr) {
    auto keys = AcceptedHostKeys(gateway.address(), gateway.KnownHostsLine());
    EXPECT_TRUE(keys.ok());
    auto client = Client::Connect({.address = gateway.address(),
                                   .user = "instance-1.admin.port=1",
                                   .key = key != nullptr ? key : &*key_,
                                   .host_keys = *keys,
                                   .client_version = "SSH-2.0-ORU_test",
                                   .session_timeout = std::chrono::seconds(1)});
    EXPECT_TRUE(client.ok()) << client.error()->Text();
    if (!client.ok()) return nullptr;
    EXPECT_FALSE((*client)->OpenSession());
    return std::move(*client);
  }

  // Options for a client of the scripted server.
  ConnectOptions ScriptedOptions(const ScriptedSSHServer& server) {
    return {.address = server.address(),
            .user = "instance-1.admin.port=1",
            .key = &*key_,
            .host_keys = {server.HostKey()},
            .client_version = "SSH-2.0-ORU_test",
            .session_timeout = std::chrono::milliseconds(500)};
  }

  std::optional<Key> key_;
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
  EXPECT_TRUE(gateway_.WaitReceived("x\r", kHangGuard));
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
  EXPECT_TRUE(gateway_.WaitReceived("ab", kHangGuard));
}

// What the console writes, watched from another thread.
class WatchedOutput : public pkg::ioutil2::Writer {
 public:
  fendral::errors::Error Write(std::string_view data) override {
    {
      std::lock_guard lock(mu_);
      text_.append(data);
    }
    changed_.notify_all();
    return nullptr;
  }
  bool WaitFor(const std::string& expected) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, kHangGuard, [&] { return text_ == expected; });
  }
  std::string text() {
    std::lock_guard lock(mu_);
    return text_;
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  std::string text_;
};

// Every cipher, MAC and host key type the client offers, each forced on
// the gateway, and each kind of user key carry the session both ways (the
// gateway echoes what it gets); a gateway whose keys last a second renews
// them while the session goes on.
TEST_F(SerialClientTest, AlgorithmsAndNewKeys) {
  struct Case {
    std::string host_key_type, cipher, mac;
    uint32_t rekey_seconds = 0;
    std::string user_key;  // an OpenSSL key type and curve; the Ed25519 key when empty
  } cases[] = {
      {"ssh-ed25519", "aes256-gcm@openssh.com", ""},
      {"ssh-ed25519", "aes128-gcm@openssh.com", "", 0, "RSA"},
      {"ssh-rsa", "aes256-ctr", "hmac-sha2-256-etm@openssh.com", 0, "P-256"},
      {"ecdsa-sha2-nistp256", "aes192-ctr", "hmac-sha2-512-etm@openssh.com", 0, "P-384"},
      {"ssh-ed25519", "aes128-ctr", "hmac-sha2-256", 0, "P-521"},
      {"ssh-ed25519", "aes256-ctr", "hmac-sha2-512", 1},
      {"ssh-ed25519", "", "", 1},
  };
  const std::string first = "line 1\rline 2\r", second = "line 3\r";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host_key_type + " " + c.cipher + " " + c.mac + " " + std::to_string(c.rekey_seconds));
    SerialGateway gateway({.authorize = [](const std::string&, const std::string&) { return true; },
                           .host_key_type = c.host_key_type,
                           .cipher = c.cipher,
                           .mac = c.mac,
                           .rekey_seconds = c.rekey_seconds,
                           .echo = true});
    std::optional<Key> user_key;
    if (!c.user_key.empty()) {
      EVP_PKEY* made = c.user_key == "RSA" ? EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t{2048})
                                           : EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", c.user_key.c_str());
      auto key = Key::FromKey(pkg::ssh::EvpKey(made));
      ASSERT_TRUE(key.ok());
      user_key = std::move(*key);
    }
    auto client = Open(gateway, user_key ? &*user_key : nullptr);
    ASSERT_NE(client, nullptr);
    int in[2];
    ASSERT_EQ(::pipe(in), 0);
    WatchedOutput out;
    std::thread typist([&] {
      // After the greeting, so that no echo comes between its two parts.
      EXPECT_TRUE(out.WaitFor("console> [err]")) << out.text();
      (void)!::write(in[1], first.data(), first.size());
      EXPECT_TRUE(out.WaitFor("console> [err]" + first)) << out.text();
      // Past the keys' lifetime: the gateway's echo of the next line comes
      // after new keys.
      if (c.rekey_seconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1200));
      (void)!::write(in[1], second.data(), second.size());
      EXPECT_TRUE(out.WaitFor("console> [err]" + first + second)) << out.text();
      (void)!::write(in[1], "~.", 2);
    });
    fendral::errors::Error err = client->Pump(in[0], out);
    typist.join();
    EXPECT_FALSE(err) << err->Text();
    EXPECT_TRUE(gateway.WaitReceived(first + second, kHangGuard));
    EXPECT_FALSE(client->Close());
    ::close(in[0]);
    ::close(in[1]);
  }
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
                         .key = &*key_,
                         .host_keys = *keys,
                         .client_version = "SSH-2.0-ORU_test",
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
  EXPECT_LT(took, oru::testing::kHangGuard);
}

// The session's messages, as the scripted server sends them to the client's
// channel 0.
std::string Data(uint32_t channel, std::string_view data) {
  return ssh::Builder().Byte(ssh::kMsgChannelData).U32(channel).String(data).Take();
}
std::string ChannelMessage(uint8_t type, uint32_t channel) { return ssh::Builder().Byte(type).U32(channel).Take(); }

// Only the gateway ending the channel ends the session well; the stream's
// end in any other way, a message for a channel that was never opened and
// data beyond the window granted are errors.
TEST_F(SerialClientTest, HowTheSessionEnds) {
  constexpr char kEnded[] = "failed to handle stdout\nthe connection ended before the gateway closed the channel: ";
  struct Case {
    std::string name;
    std::function<void(ScriptedSSHServer::Conn&)> script;  // after the channel is open
    std::string error;                                     // empty: success
    std::string output;
    uint32_t window = 2 * 1024 * 1024;
  } cases[] = {
      {"the channel closed",
       [](auto& c) { c.Send(Data(0, "bye")) && c.Send(ChannelMessage(ssh::kMsgChannelClose, 0)); }, "", "bye"},
      {"the channel's output ended", [](auto& c) { c.Send(ChannelMessage(ssh::kMsgChannelEof, 0)); }, "", ""},
      {"the stream ended between packets",
       [](auto& c) {
         c.Send(Data(0, "a"));
         c.Close();
       },
       std::string(kEnded) + "the server closed the connection", "a"},
      {"the stream ended in the middle of a packet",
       [](auto& c) {
         c.SendPartial(Data(0, "abcdef"), 20);
         c.Close();
       },
       std::string(kEnded) + "the server closed the connection in the middle of a packet", ""},
      {"a reset", [](auto& c) { c.Reset(); }, std::string(kEnded) + "the server reset the connection", ""},
      {"a disconnect before the channel's close",
       [](auto& c) {
         c.Send(ssh::Builder().Byte(ssh::kMsgDisconnect).U32(11).String("going away").String("").Take());
         c.Close();
       },
       std::string(kEnded) + "the server disconnected: going away", ""},
      {"data for a channel never opened", [](auto& c) { c.Send(Data(5, "not yours")); },
       "failed to handle stdout\nthe gateway sent a message for channel 5, which is not open", ""},
      {"extended data for a channel never opened",
       [](auto& c) {
         c.Send(ssh::Builder().Byte(ssh::kMsgChannelExtendedData).U32(3).U32(1).String("not yours").Take());
       },
       "failed to handle stdout\nthe gateway sent a message for channel 3, which is not open", ""},
      {"a close of a channel never opened", [](auto& c) { c.Send(ChannelMessage(ssh::kMsgChannelClose, 9)); },
       "failed to handle stdout\nthe gateway sent a message for channel 9, which is not open", ""},
      {"data beyond the window", [](auto& c) { c.Send(Data(0, std::string(1025, 'x'))); },
       "failed to handle stdout\nthe gateway sent more data than the channel's window allows", "", 1024},
      {"data within the window as it widens",
       [](auto& c) {
         for (int i = 0; i < 3; ++i) c.Send(Data(0, std::string(600, 'x')));
         c.Send(ChannelMessage(ssh::kMsgChannelClose, 0));
       },
       "", std::string(1800, 'x'), 1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSSHServer server([&](ScriptedSSHServer::Conn& conn) {
      if (!conn.Handshake() || !conn.SignInAndOpen()) return;
      c.script(conn);
      conn.AwaitEnd();
    });
    ConnectOptions options = ScriptedOptions(server);
    options.window = c.window;
    auto client = Client::Connect(options);
    ASSERT_TRUE(client.ok()) << client.error()->Text();
    ASSERT_FALSE((*client)->OpenSession());
    pkg::ioutil2::StringWriter out;
    fendral::errors::Error err = (*client)->Pump(in_[0], out);
    EXPECT_EQ(fendral::errors::TextOf(err), c.error.empty() ? "<nil>" : c.error);
    EXPECT_EQ(out.str(), c.output);
    (void)(*client)->Close();
  }
}

// A server that keeps the client busy with messages of no meaning never
// finishes a step: the sign-in and the channel's opening each end at their
// deadline.
TEST_F(SerialClientTest, EachSetUpStepEndsAtItsDeadline) {
  const std::string ignore = ssh::Builder().Byte(ssh::kMsgIgnore).String("").Take();
  auto chatter = [&](ScriptedSSHServer::Conn& c) {
    for (const auto until = std::chrono::steady_clock::now() + kHangGuard;
         !c.ClientGone() && std::chrono::steady_clock::now() < until;) {
      c.Send(ignore);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  };
  for (bool sign_in : {true, false}) {
    SCOPED_TRACE(sign_in ? "the sign-in" : "the channel's opening");
    ScriptedSSHServer server([&](ScriptedSSHServer::Conn& c) {
      if (!c.Handshake()) return;
      if (sign_in) {
        c.Read();  // the service request, never answered
      } else {
        if (!c.Send(ssh::Builder().Byte(ssh::kMsgServiceAccept).String("ssh-userauth").Take())) return;
        c.Read();
        c.Read();
        if (!c.Send(ssh::Builder().Byte(ssh::kMsgUserauthSuccess).Take())) return;
        c.Read();  // the channel's opening, never answered
      }
      chatter(c);
    });
    const auto started = std::chrono::steady_clock::now();
    auto client = Client::Connect(ScriptedOptions(server));
    fendral::errors::Error err = client.ok() ? (*client)->OpenSession() : client.error();
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(err);
    EXPECT_THAT(err->Text(), ::testing::HasSubstr("the server did not answer in time"));
    EXPECT_LT(took, oru::testing::kHangGuard);
    if (client.ok()) (void)(*client)->Close();
  }
}

// A new key exchange that shows another host key ends the session, and
// nothing more goes out: no new keys, no close of the channel, no
// disconnect.
TEST_F(SerialClientTest, NothingIsSentAfterAHostKeyMismatchInANewExchange) {
  const Key other = tests::testcloud::NewEd25519Key();
  std::optional<std::string> answer = "not read";
  ScriptedSSHServer server([&](ScriptedSSHServer::Conn& c) {
    if (!c.Handshake() || !c.SignInAndOpen()) return;
    answer = c.Rekey(other);
  });
  auto client = Client::Connect(ScriptedOptions(server));
  ASSERT_TRUE(client.ok()) << client.error()->Text();
  ASSERT_FALSE((*client)->OpenSession());
  pkg::ioutil2::StringWriter out;
  fendral::errors::Error err = (*client)->Pump(in_[0], out);
  EXPECT_EQ(fendral::errors::TextOf(err),
            "failed to handle stdout\ncannot read from the SSH session: host key mismatch");
  (void)(*client)->Close();
  server.Join();
  EXPECT_FALSE(answer.has_value()) << "message " << static_cast<int>(static_cast<uint8_t>((*answer)[0]));
}

// Once the client has gone, nothing of the session's secrets is left in
// memory: neither the shared secret nor any key, IV or MAC key made from
// it. The server keeps its copies on the test's stack or its own.
TEST_F(SerialClientTest, NoSecretOfTheSessionOutlivesTheClient) {
  ScriptedSSHServer::Secrets secrets{};
  ScriptedSSHServer server(
      [](ScriptedSSHServer::Conn& c) {
        if (!c.Handshake() || !c.SignInAndOpen()) return;
        c.Send(Data(0, "bye"));
        c.Send(ChannelMessage(ssh::kMsgChannelClose, 0));
        c.AwaitEnd();
      },
      {.secrets = &secrets});
  {
    auto client = Client::Connect(ScriptedOptions(server));
    ASSERT_TRUE(client.ok()) << client.error()->Text();
    ASSERT_FALSE((*client)->OpenSession());
    pkg::ioutil2::StringWriter out;
    EXPECT_FALSE((*client)->Pump(in_[0], out));
    EXPECT_FALSE((*client)->Close());
  }
  server.Join();
  const std::vector<std::pair<uintptr_t, uintptr_t>> server_stack = {server.StackRange()};
  EXPECT_FALSE(
      oru::testing::MemoryHolds(std::string_view(reinterpret_cast<char*>(secrets.shared) + 8, 24), server_stack));
  // aes128-ctr keys and IVs of 16 bytes, hmac-sha2-256 keys of 32.
  const size_t lens[6] = {16, 16, 32, 16, 16, 32};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE("CAEDBF"[i]);
    EXPECT_FALSE(oru::testing::MemoryHolds(std::string_view(reinterpret_cast<char*>(secrets.derived[i]), lens[i]),
                                           server_stack));
  }
}

}  // namespace
}  // namespace cli::public_::compute::serialport
