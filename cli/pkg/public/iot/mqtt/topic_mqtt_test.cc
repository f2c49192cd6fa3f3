// The session layer against a scripted peer: the connect loop's decisions
// and deadline, the queue of received messages, and waits that end with
// their context.
#include "cli/pkg/public/iot/mqtt/topic_mqtt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "cli/pkg/public/iot/iot.h"
#include "tests/support/fake_mqtt_broker.h"
#include "tests/support/hang_guard.h"
#include "tests/support/mosquitto_fixture.h"
#include "tests/support/run_oru.h"

namespace cli::public_::iot::mqtt {
namespace {

using oru::testing::FakeConnack;
using oru::testing::FakeMqttBroker;
using oru::testing::FakeMqttConn;
using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

// The fake speaks plain TCP.
Option PlainBroker(const FakeMqttBroker& broker) {
  return [address = broker.address()](clientOptions& o) { o.options.broker = address; };
}

TEST(TopicMqttTest, ConnectLoopDecisions) {
  struct Case {
    const char* name;
    int connack;  // -1: none ever comes
    int64_t retries;
    std::string err;
    int min_attempts, max_attempts;
    milliseconds min_time;
  };
  const std::vector<Case> cases = {
      {"server unavailable ends at once", 3, 5,
       "can't connect to MQTT broker\nthe broker refused the connection: the service is unavailable", 1, 1,
       milliseconds(0)},
      // A refusal is retried after pauses of 100, 200 and 400 ms: about three
      // attempts fit in the 600 ms, not a burst.
      {"not authorised is retried after growing pauses until the deadline", 5, 3,
       "can't connect to MQTT broker\ncontext deadline exceeded", 2, 4, milliseconds(550)},
      {"no CONNACK: each attempt abandoned after its time-out", -1, 3,
       "can't connect to MQTT broker\ncontext deadline exceeded", 2, 4, milliseconds(550)},
      {"no retries limit: one time-out in all", -1, 0, "can't connect to MQTT broker\ncontext deadline exceeded", 1, 1,
       milliseconds(180)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> left_open{0};
    FakeMqttBroker broker([&](FakeMqttConn& conn, int) {
      conn.Read();
      if (c.connack >= 0) conn.Write(FakeConnack(c.connack));
      // Every attempt is closed before the next one.
      if (!conn.WaitClosed(oru::testing::kHangGuard)) ++left_open;
    });
    std::vector<Option> options = {PlainBroker(broker), SetConnectTimeout(milliseconds(200))};
    if (c.retries) options.push_back(SetConnectRetriesLimit(c.retries));
    auto start = Clock::now();
    auto session = NewTopicMqtt(pkg::context::Context::Background(), options);
    auto took = Clock::now() - start;
    ASSERT_FALSE(session.ok());
    EXPECT_EQ(session.error()->Text(), c.err);
    EXPECT_GE(broker.connections(), c.min_attempts);
    EXPECT_LE(broker.connections(), c.max_attempts);
    EXPECT_GE(took, c.min_time);
    EXPECT_LT(took, oru::testing::kHangGuard);
    // Let the scripts see the ends.
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(left_open, 0);
  }
}

// More messages than the queue holds: delivery waits for the reader and
// none is lost or reordered.
TEST(TopicMqttTest, FullQueueHoldsDeliveryBack) {
  constexpr int kMessages = 70;
  FakeMqttBroker broker([&](FakeMqttConn& conn, int) {
    conn.Read();
    conn.Write(FakeConnack(0));
    auto subscribe = conn.Read();
    ASSERT_TRUE(subscribe);
    conn.Write(std::string("\x90\x03", 2) + subscribe->body.substr(0, 2) + std::string("\x00", 1));
    for (int i = 0; i < kMessages; ++i) {
      std::string payload = std::to_string(i);
      std::string body = std::string("\x00\x01t", 3) + payload;
      conn.Write(std::string("\x30", 1) + static_cast<char>(body.size()) + body);
    }
    conn.WaitClosed();
  });
  auto session = NewTopicMqtt(pkg::context::Context::Background(),
                              {PlainBroker(broker), SetConnectTimeout(oru::testing::kHangGuard)});
  ASSERT_TRUE(session.ok()) << session.error()->Text();
  ASSERT_EQ((*session)->SubscribeAndWait(pkg::context::Context::Background(), "t", 0), nullptr);
  std::this_thread::sleep_for(milliseconds(300));
  for (int i = 0; i < kMessages; ++i) {
    auto [ctx, cancel] = pkg::context::Context::Background().WithTimeout(oru::testing::kHangGuard);
    auto message = (*session)->Messages().Receive(ctx);
    ASSERT_TRUE(message.ok() && *message) << "message " << i;
    EXPECT_EQ((*message)->payload, std::to_string(i));
  }
  (*session)->Close();
}

// A reader that takes nothing for several keep-alive periods keeps its
// session with a real broker: the pings go on while delivery is held back,
// their answers wait behind the messages not read yet, and every message
// arrives once, in order, over the one connection.
TEST(TopicMqttTest, AHeldReaderKeepsItsSession) {
  using oru::testing::MosquittoFixture;
  constexpr int kMessages = 400;
  auto broker = MosquittoFixture::Start();
  ASSERT_NE(broker, nullptr);
  auto ca = LoadCaCert(oru::testing::ReadWholeFile(broker->ca_file()));
  ASSERT_TRUE(ca.ok());
  auto pool = std::make_shared<pkg::netconn::CertPool>();
  pool->Add(*ca);
  const AuthCreds creds{.Username = MosquittoFixture::kUser, .Password = MosquittoFixture::kPassword};
  auto session =
      NewTopicMqtt(pkg::context::Context::Background(),
                   {AddBroker("127.0.0.1:" + std::to_string(broker->password_port())), SetCertPool(pool),
                    SetAuthCreds(&creds), SetKeepalive(seconds(1)), SetConnectTimeout(oru::testing::kHangGuard),
                    [](clientOptions& o) { o.options.ping_timeout = milliseconds(500); }});
  ASSERT_TRUE(session.ok()) << session.error()->Text();
  ASSERT_EQ((*session)->SubscribeAndWait(pkg::context::Context::Background(), "tele/held", 1), nullptr);
  std::string publish = "seq 1 " + std::to_string(kMessages) + " | exec";
  for (const auto& a : broker->ClientArgs("mosquitto_pub")) publish += " '" + a + "'";
  auto published = oru::testing::RunBash(publish + " -t tele/held -q 1 -l");
  ASSERT_EQ(published.exit_code, 0) << published.err;
  // The broker drops a client it has not heard from in 1.5 s.
  std::this_thread::sleep_for(seconds(6));
  for (int i = 1; i <= kMessages; ++i) {
    auto [ctx, cancel] = pkg::context::Context::Background().WithTimeout(oru::testing::kHangGuard);
    auto message = (*session)->Messages().Receive(ctx);
    ASSERT_TRUE(message.ok() && *message) << "message " << i << "\n" << broker->Log();
    ASSERT_EQ((*message)->payload, std::to_string(i));
  }
  (*session)->Close();
  EXPECT_EQ(broker->Subscriptions("AAMXzeCtgo"), 1u) << broker->Log();
}

// Large messages fill the queue by their bytes long before its 64: the
// sender waits, and every message comes out in order once the reader goes
// on. One larger than the whole room waits for an empty queue.
TEST(TopicMqttTest, QueueHoldsMessagesUpToItsBytes) {
  constexpr size_t kMessage = 262144;
  constexpr size_t kFit = MessageQueue::kCapacityBytes / kMessage;
  MessageQueue queue;
  std::atomic<size_t> pushed{0};
  std::thread sender([&] {
    for (size_t i = 0; i <= kFit; ++i) {
      queue.Push(
          {.topic = "t", .payload = std::to_string(i) + std::string(kMessage - 1 - std::to_string(i).size(), 'x')});
      ++pushed;
    }
    queue.Push({.topic = "t", .payload = std::string(MessageQueue::kCapacityBytes, 'y')});
    ++pushed;
  });
  // The sender fills the room, then waits.
  EXPECT_TRUE(oru::testing::WaitUntil([&] { return pushed >= kFit; }, milliseconds(5)));
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_EQ(pushed, kFit);
  auto [ctx, cancel] = pkg::context::Context::Background().WithTimeout(oru::testing::kHangGuard);
  for (size_t i = 0; i <= kFit; ++i) {
    auto message = queue.Receive(ctx);
    ASSERT_TRUE(message.ok() && *message) << i;
    EXPECT_TRUE((*message)->payload.starts_with(std::to_string(i) + "x")) << i;
  }
  auto last = queue.Receive(ctx);
  ASSERT_TRUE(last.ok() && *last);
  EXPECT_EQ((*last)->payload.size(), MessageQueue::kCapacityBytes);
  sender.join();
}

// The message the reader took counts until it asks for the next one, so a
// sender waits meanwhile; the end given to the queue comes after every
// message before it.
TEST(TopicMqttTest, QueueCountsTheTakenMessageAndEndsAfterTheRest) {
  MessageQueue queue;
  auto [ctx, cancel] = pkg::context::Context::Background().WithTimeout(oru::testing::kHangGuard);
  queue.Push({.topic = "t", .payload = std::string(MessageQueue::kCapacityBytes, 'a')});
  auto first = queue.Receive(ctx);
  ASSERT_TRUE(first.ok() && *first);
  std::atomic<bool> pushed{false};
  std::thread sender([&] {
    queue.Push({.topic = "t", .payload = "b"});
    pushed = true;
    queue.End(fendral::errors::Plain("the client ended"));
  });
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_FALSE(pushed) << "the sender went on while the reader held a full queue's bytes";
  auto second = queue.Receive(ctx);
  ASSERT_TRUE(second.ok() && *second);
  EXPECT_EQ((*second)->payload, "b");
  sender.join();
  auto end = queue.Receive(ctx);
  ASSERT_FALSE(end.ok());
  EXPECT_EQ(end.error()->Text(), "the client ended");
}

TEST(TopicMqttTest, PublishWaitEndsWithItsContext) {
  FakeMqttBroker broker([&](FakeMqttConn& conn, int) {
    conn.Read();
    conn.Write(FakeConnack(0));
    conn.WaitClosed();  // never acknowledges
  });
  auto session = NewTopicMqtt(pkg::context::Context::Background(),
                              {PlainBroker(broker), SetConnectTimeout(oru::testing::kHangGuard)});
  ASSERT_TRUE(session.ok()) << session.error()->Text();
  auto [ctx, cancel] = pkg::context::Context::Background().WithTimeout(milliseconds(200));
  auto start = Clock::now();
  EXPECT_EQ((*session)->PublishAndWait(ctx, "t", 1, "x"), nullptr);
  EXPECT_LT(Clock::now() - start, oru::testing::kHangGuard);
  auto started = Clock::now();
  (*session)->Close();
  EXPECT_LT(Clock::now() - started, oru::testing::kHangGuard) << "Close gives 100 ms to finish";
}

TEST(TopicMqttTest, LoadCaCert) {
  EXPECT_EQ(LoadCaCert("no PEM here").error()->Text(), "PEM certificate ivalid");
  EXPECT_EQ(LoadCaCert("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n").error()->Text(),
            "PEM certificate ivalid");
  EXPECT_EQ(LoadCaCert("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n").error()->Text(),
            "PEM certificate ivalid");
  // The built-in root loads, alone in its pool.
  ::unsetenv("ORU_TEST_MQTT_CA_FILE");
  auto pool = GetCAPool();
  ASSERT_TRUE(pool.ok());
  EXPECT_EQ((*pool)->size(), 1u);
}

}  // namespace
}  // namespace cli::public_::iot::mqtt
