// The MQTT client against a scripted peer, for what a real broker cannot be
// made to do; the packet framer and topic matching on their own.
#include "pkg/mqtt/client.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "pkg/mqtt/log.h"
#include "pkg/mqtt/packets.h"
#include "tests/support/fake_mqtt_broker.h"
#include "tests/support/hang_guard.h"

namespace pkg::mqtt {
namespace {

using oru::testing::FakeConnack;
using oru::testing::FakeMqttBroker;
using oru::testing::FakeMqttConn;
using oru::testing::FakePacket;
using oru::testing::kHangGuard;
using std::chrono::milliseconds;

// Collects what the client logs at every level.
class Captured : public LogSink {
 public:
  Captured() {
    for (LogLevel l : {LogLevel::kError, LogLevel::kCritical, LogLevel::kWarning, LogLevel::kDebug}) {
      SetLogSink(l, std::shared_ptr<LogSink>(this, [](LogSink*) {}));
    }
  }
  ~Captured() override {
    for (LogLevel l : {LogLevel::kError, LogLevel::kCritical, LogLevel::kWarning, LogLevel::kDebug}) {
      SetLogSink(l, nullptr);
    }
  }
  void Println(std::string_view line) override {
    std::lock_guard lock(mu_);
    text_ += std::string(line) + "\n";
  }
  std::string Text() {
    std::lock_guard lock(mu_);
    return text_;
  }

 private:
  std::mutex mu_;
  std::string text_;
};

ClientOptions Options(const FakeMqttBroker& broker) {
  return {.broker = broker.address(), .client_id = "client-1", .connect_timeout = milliseconds(300)};
}

// Answers the CONNECT and grants the first SUBSCRIBE at qos 0; false when
// the client went away before subscribing.
bool ConnectAndGrant(FakeMqttConn& conn) {
  conn.Read();
  conn.Write(FakeConnack(0));
  auto subscribe = conn.Read();
  if (!subscribe) return false;
  conn.Write(std::string("\x90\x03", 2) + subscribe->body.substr(0, 2) + std::string("\x00", 1));
  return true;
}

TEST(MqttFrameTest, RemainingLengths) {
  struct Case {
    const char* name;
    std::string bytes;
    size_t max;
    FrameStatus want;
    // The whole packet's size; with kNeedMore, 0 until its length is known.
    size_t size = 0;
    std::string why = "";
  };
  const std::vector<Case> cases = {
      {"one byte only", std::string("\x30", 1), 100, FrameStatus::kNeedMore},
      {"an empty body", std::string("\xd0\x00", 2), 100, FrameStatus::kFrame, 2},
      {"the body still coming", std::string("\x30\x05\x00\x01", 4), 100, FrameStatus::kNeedMore, 7},
      {"two length bytes", std::string("\x30\x80\x01", 3) + std::string(128, 'x'), 200, FrameStatus::kFrame, 131},
      {"a fifth length byte", std::string("\x30\xff\xff\xff\xff\x01", 6), SIZE_MAX, FrameStatus::kTooLarge, 0,
       "PUBLISH packet of more than 268435455 bytes, larger than an MQTT packet can be"},
      {"over the limit, refused before the body", std::string("\x30\x80\x80\x40", 4), 1000, FrameStatus::kTooLarge, 0,
       "PUBLISH packet of 1048576 bytes, larger than the 1000 bytes this client takes"},
      {"the largest length four bytes hold", std::string("\x30\xff\xff\xff\x7f", 5), kMaxRemainingLength,
       FrameStatus::kNeedMore, 5 + kMaxRemainingLength},
  };
  for (const auto& c : cases) {
    Frame frame;
    std::string why;
    EXPECT_EQ(NextFrame(c.bytes, c.max, &frame, &why), c.want) << c.name;
    if (c.want != FrameStatus::kTooLarge) {
      EXPECT_EQ(frame.size, c.size) << c.name;
    }
    EXPECT_EQ(why, c.why) << c.name;
  }
}

TEST(MqttFrameTest, TopicFilters) {
  struct Case {
    const char* filter;
    const char* topic;
    bool match;
  };
  for (const Case& c : std::vector<Case>{{"a/#", "a", true},
                                         {"a/#", "a/b/c", true},
                                         {"a/+", "a/b", true},
                                         {"a/+", "a/b/c", false},
                                         {"+/b", "a/b", true},
                                         {"#", "$ORU_CLI_Details", false},
                                         {"+/x", "$SYS/x", false},
                                         {"$ORU_CLI_Details", "$ORU_CLI_Details", true},
                                         {"a/b", "a/bc", false}}) {
    EXPECT_EQ(TopicMatches(c.filter, c.topic), c.match) << c.filter << " ~ " << c.topic;
  }
  for (const char* bad : {"a/#/b", "a+", "", "a/b#"}) EXPECT_FALSE(ValidFilter(bad)) << bad;
  for (const char* bad : {"a/+", "#", ""}) EXPECT_FALSE(ValidTopic(bad)) << bad;
}

// What MQTT keeps out of its strings, besides bytes that are not UTF-8:
// each row's first character refused, named by its code point.
TEST(MqttFrameTest, TextKeepsOutWhatMqttExcludes) {
  struct Case {
    const char* name;
    std::string value;
    std::string err;  // "" when taken
  };
  const std::string tail = ", which an MQTT string may not hold";
  const std::vector<Case> cases = {
      {"plain text", "a/b c/\xc3\xa9/\xf0\x9f\x98\x80", ""},
      // A blank, U+007E, U+00A0, U+FDCF, U+FDF0 and U+FFFD: next to the
      // excluded ranges, outside them.
      {"the neighbours of the excluded ones", " ~\xc2\xa0\xef\xb7\x8f\xef\xb7\xb0\xef\xbf\xbd", ""},
      {"NUL", std::string("a\0b", 3), "t holds the null character U+0000" + tail},
      {"a C0 control", "a\001b", "t holds the control character U+0001" + tail},
      {"a tab", "a\tb", "t holds the control character U+0009" + tail},
      {"the last C0 control", "\x1f", "t holds the control character U+001F" + tail},
      {"DEL", "\x7f", "t holds the control character U+007F" + tail},
      {"a C1 control", "a\xc2\x85", "t holds the control character U+0085" + tail},
      {"the last C1 control", "\xc2\x9f", "t holds the control character U+009F" + tail},
      {"the first of the Arabic block's noncharacters", "\xef\xb7\x90", "t holds the noncharacter U+FDD0" + tail},
      {"the last of them", "\xef\xb7\xaf", "t holds the noncharacter U+FDEF" + tail},
      {"U+FFFE", "\xef\xbf\xbe", "t holds the noncharacter U+FFFE" + tail},
      {"U+FFFF", "\xef\xbf\xbf", "t holds the noncharacter U+FFFF" + tail},
      {"the end of another plane", "\xf0\x9f\xbf\xbe", "t holds the noncharacter U+1FFFE" + tail},
      {"U+10FFFF", "\xf4\x8f\xbf\xbf", "t holds the noncharacter U+10FFFF" + tail},
      {"the first one is named", "a\x02\x01", "t holds the control character U+0002" + tail},
      // The first fault of the string is the one told.
      {"not UTF-8 before a control", "\xff\x01", "t is not valid UTF-8"},
  };
  for (const auto& c : cases) {
    fendral::errors::Error err = CheckText("t", c.value);
    EXPECT_EQ(err ? err->Text() : "", c.err) << c.name;
  }
}

TEST(MqttClientTest, ConnectWithoutConnackTimesOutAndCloses) {
  std::atomic<bool> closed{false};
  FakeMqttBroker broker([&](FakeMqttConn& conn, int) {
    auto connect = conn.Read();
    ASSERT_TRUE(connect);
    EXPECT_EQ(connect->type(), 1);
    closed = conn.WaitClosed(kHangGuard);
  });
  Client client(Options(broker));
  auto token = client.Connect();
  ASSERT_TRUE(token->WaitFor(kHangGuard));
  EXPECT_EQ(token->ReturnCode(), kNoAnswer);
  ASSERT_NE(token->Error(), nullptr);
  EXPECT_EQ(token->Error()->Text(), "no CONNACK within 300ms");
  client.Disconnect(milliseconds(0));
  EXPECT_TRUE(oru::testing::WaitUntil([&] { return closed.load(); })) << "the abandoned connection stays open";
}

TEST(MqttClientTest, ConnackCodesAndNetworkFailures) {
  FakeMqttBroker broker([](FakeMqttConn& conn, int) {
    conn.Read();
    conn.Write(FakeConnack(5));
  });
  Client refused(Options(broker));
  auto token = refused.Connect();
  ASSERT_TRUE(token->WaitFor(kHangGuard));
  EXPECT_EQ(token->ReturnCode(), kNotAuthorized);
  EXPECT_EQ(token->Error()->Text(), "the broker refused the connection: not authorised");

  Captured log;
  FakeMqttBroker gone([](FakeMqttConn& conn, int) {
    conn.Read();
    conn.Close();
  });
  Client closed(Options(gone));
  token = closed.Connect();
  ASSERT_TRUE(token->WaitFor(kHangGuard));
  EXPECT_EQ(token->ReturnCode(), kNetworkError);
  EXPECT_EQ(token->Error()->Text(), "connection closed by the broker before its CONNACK") << log.Text();
}

// A packet whose length runs past four bytes, or past the client's limit,
// ends the client even with reconnection on: what waited fails, the message
// read before it is handed over first, and on_end says why, with the size.
TEST(MqttClientTest, APacketLargerThanTakenEndsTheClient) {
  struct Case {
    const char* name;
    std::string packet;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"five length bytes", std::string("\x30\xff\xff\xff\xff\x01", 6),
       "the broker sent a PUBLISH packet of more than 268435455 bytes, larger than an MQTT packet can be"},
      {"over the limit", std::string("\x30\x80\x80\x40", 4),
       "the broker sent a PUBLISH packet of 1048576 bytes, larger than the 65536 bytes this client takes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Captured log;
    FakeMqttBroker broker([&](FakeMqttConn& conn, int) {
      if (!ConnectAndGrant(conn)) return;
      conn.Read();  // the PUBLISH, left without its PUBACK
      conn.Write(std::string("\x30\x08\x00\x01t", 5) + "first" + c.packet);
      conn.WaitClosed();
    });
    auto options = Options(broker);
    options.max_incoming_packet = 64 * 1024;
    options.auto_reconnect = true;
    std::mutex mu;
    std::condition_variable cv;
    std::vector<std::string> events;
    auto add = [&](std::string event) {
      std::lock_guard lock(mu);
      events.push_back(std::move(event));
      cv.notify_all();
    };
    options.on_end = [&](const fendral::errors::Error& why) { add("end: " + why->Text()); };
    Client client(options);
    auto connect = client.Connect();
    ASSERT_TRUE(connect->WaitFor(kHangGuard));
    ASSERT_EQ(connect->Error(), nullptr);
    auto subscribe = client.Subscribe("t", 0, [&](Message m) { add("message: " + m.payload); });
    ASSERT_TRUE(subscribe->WaitFor(kHangGuard));
    ASSERT_EQ(subscribe->Error(), nullptr);
    auto publish = client.Publish("t/1", 1, false, "x");
    ASSERT_TRUE(publish->WaitFor(kHangGuard));
    ASSERT_NE(publish->Error(), nullptr);
    EXPECT_EQ(publish->Error()->Text(), std::string("the connection to the broker was lost: ") + c.why);
    {
      std::unique_lock lock(mu);
      cv.wait_for(lock, kHangGuard, [&] { return events.size() == 2; });
      EXPECT_EQ(events, (std::vector<std::string>{"message: first", std::string("end: ") + c.why}));
    }
    // Past the first pause of a reconnect: none is made.
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(broker.connections(), 1) << log.Text();
    EXPECT_FALSE(client.IsConnected());
    client.Disconnect(milliseconds(0));
  }
}

// After a lost connection the client connects again by itself and sends
// the unacknowledged qos 1 publication once more, with the DUP flag and its
// id; the log names packets, ids, topics and sizes, never the password or
// the payload.
TEST(MqttClientTest, ResendsUnacknowledgedPublicationAfterReconnect) {
  Captured log;
  std::mutex mu;
  std::vector<FakePacket> publishes;
  FakeMqttBroker broker([&](FakeMqttConn& conn, int index) {
    conn.Read();
    conn.Write(FakeConnack(0));
    auto p = conn.Read();
    if (!p) return;
    {
      std::lock_guard lock(mu);
      publishes.push_back(*p);
    }
    if (index == 0) return;  // dropped before the PUBACK
    size_t topic = (static_cast<unsigned char>(p->body[0]) << 8) | static_cast<unsigned char>(p->body[1]);
    conn.Write(std::string("\x40\x02", 2) + p->body.substr(2 + topic, 2));
    conn.WaitClosed();
  });
  auto options = Options(broker);
  options.username = "user-1";
  options.password = "password-of-user-1";
  options.auto_reconnect = true;
  Client client(options);
  auto connect = client.Connect();
  ASSERT_TRUE(connect->WaitFor(kHangGuard));
  ASSERT_EQ(connect->Error(), nullptr);
  auto publish = client.Publish("t/1", 1, false, "payload-bytes");
  ASSERT_TRUE(publish->WaitFor(kHangGuard));
  EXPECT_EQ(publish->Error(), nullptr);
  client.Disconnect(milliseconds(100));
  std::lock_guard lock(mu);
  ASSERT_EQ(publishes.size(), 2u);
  EXPECT_EQ(publishes[0].flags(), 0x02);
  EXPECT_EQ(publishes[1].flags(), 0x0a) << "qos 1 with DUP";
  EXPECT_EQ(publishes[1].body, publishes[0].body) << "same topic, id and payload";
  const std::string text = log.Text();
  EXPECT_NE(text.find("PUBLISH (id 1, qos 1, topic \"t/1\", 13 bytes) again"), std::string::npos) << text;
  EXPECT_EQ(text.find("password-of-user-1"), std::string::npos) << text;
  EXPECT_EQ(text.find("payload-bytes"), std::string::npos) << text;
}

// A payload too large for one PUBLISH to its topic at its qos (the packet
// id counts above qos 0) is refused, naming the limit, and nothing of it is
// sent.
TEST(MqttClientTest, APayloadNoPacketCarriesIsRefused) {
  std::atomic<int> publishes{0};
  FakeMqttBroker broker([&](FakeMqttConn& conn, int) {
    conn.Read();
    conn.Write(FakeConnack(0));
    while (auto p = conn.Read(kHangGuard)) {
      if (p->type() == 3) ++publishes;
      if (p->type() == 14) return;
    }
  });
  Client client(Options(broker));
  auto connect = client.Connect();
  ASSERT_TRUE(connect->WaitFor(kHangGuard));
  ASSERT_EQ(connect->Error(), nullptr);
  struct Case {
    uint8_t qos;
    size_t size;
    std::string err;
  };
  for (const Case& c : {Case{0, 268435453,
                             "a payload of 268435453 bytes is larger than one MQTT message can carry: at most "
                             "268435452 bytes to topic \"t\" at qos 0"},
                        Case{1, 268435451,
                             "a payload of 268435451 bytes is larger than one MQTT message can carry: at most "
                             "268435450 bytes to topic \"t\" at qos 1"}}) {
    auto publish = client.Publish("t", c.qos, false, std::string(c.size, 'x'));
    ASSERT_TRUE(publish->Done()) << "refused before it is queued";
    ASSERT_NE(publish->Error(), nullptr);
    EXPECT_EQ(publish->Error()->Text(), c.err);
  }
  auto small = client.Publish("t", 0, false, "x");
  ASSERT_TRUE(small->WaitFor(kHangGuard));
  EXPECT_EQ(small->Error(), nullptr);
  client.Disconnect(milliseconds(100));
  // The broker reads on its own task: the one PUBLISH may reach it after
  // the client has let go.
  oru::testing::WaitUntil([&] { return publishes > 0; }, milliseconds(10));
  EXPECT_EQ(publishes, 1);
}

// A string longer than its two length bytes can announce, or one that MQTT
// wants as text and is not UTF-8, is refused before anything is sent: the
// CONNECT's before any connection, a topic or filter before its packet.
// Strings of the longest length go out whole, and a password, which is
// binary data, as its bytes.
TEST(MqttClientTest, StringsAPacketCannotCarryAreRefused) {
  std::atomic<size_t> connect_body{0};
  FakeMqttBroker broker([&](FakeMqttConn& conn, int) {
    auto connect = conn.Read();
    if (!connect) return;
    connect_body = connect->body.size();
    conn.Write(FakeConnack(0));
    while (auto p = conn.Read(kHangGuard)) {
      if (p->type() == 14) return;
    }
  });
  const std::string longest(kMaxStringLength, 'x');
  const std::string over(kMaxStringLength + 1, 'x');
  struct Case {
    std::string ClientOptions::*field;
    std::string value;
    std::string err;
  };
  for (const Case& c :
       {Case{&ClientOptions::client_id, over, "client id is too long for MQTT: 65536 bytes, at most 65535"},
        Case{&ClientOptions::username, over, "user name is too long for MQTT: 65536 bytes, at most 65535"},
        Case{&ClientOptions::password, over, "password is too long for MQTT: 65536 bytes, at most 65535"},
        Case{&ClientOptions::client_id, "c\xff", "client id is not valid UTF-8"},
        Case{&ClientOptions::username, "u\xc3", "user name is not valid UTF-8"},
        Case{&ClientOptions::username, "u\tv",
             "user name holds the control character U+0009, which an MQTT string may not hold"}}) {
    ClientOptions options = Options(broker);
    options.*c.field = c.value;
    Client client(options);
    auto token = client.Connect();
    ASSERT_TRUE(token->Done()) << c.err;
    EXPECT_EQ(token->ReturnCode(), kNetworkError) << c.err;
    ASSERT_NE(token->Error(), nullptr) << c.err;
    EXPECT_EQ(token->Error()->Text(), c.err);
  }
  EXPECT_EQ(broker.connections(), 0);

  ClientOptions options = Options(broker);
  options.client_id = options.username = longest;
  options.password = std::string(kMaxStringLength - 1, 'x') + "\xff";
  Client client(options);
  auto connect = client.Connect();
  ASSERT_TRUE(connect->WaitFor(kHangGuard));
  ASSERT_EQ(connect->Error(), nullptr);
  // The protocol name and level, the flags and the keep-alive, then the
  // three strings, each with its two length bytes.
  EXPECT_EQ(connect_body, 10 + 3 * (2 + kMaxStringLength));
  auto publish = client.Publish(over, 0, false, "x");
  ASSERT_TRUE(publish->Done());
  EXPECT_EQ(publish->Error()->Text(), "topic is too long for MQTT: 65536 bytes, at most 65535");
  auto subscribe = client.Subscribe(over, 0, [](Message) {});
  ASSERT_TRUE(subscribe->Done());
  EXPECT_EQ(subscribe->Error()->Text(), "topic filter is too long for MQTT: 65536 bytes, at most 65535");
  auto publish_text = client.Publish("t/\xff", 0, false, "x");
  ASSERT_TRUE(publish_text->Done());
  EXPECT_EQ(publish_text->Error()->Text(), "topic is not valid UTF-8");
  auto subscribe_text = client.Subscribe("t/\xc3", 0, [](Message) {});
  ASSERT_TRUE(subscribe_text->Done());
  EXPECT_EQ(subscribe_text->Error()->Text(), "topic filter is not valid UTF-8");
  auto publish_control = client.Publish("t/\xc2\x85", 1, false, "x");
  ASSERT_TRUE(publish_control->Done());
  EXPECT_EQ(publish_control->Error()->Text(),
            "topic holds the control character U+0085, which an MQTT string may not hold");
  auto subscribe_nonchar = client.Subscribe("t/\xef\xbf\xbe", 1, [](Message) {});
  ASSERT_TRUE(subscribe_nonchar->Done());
  EXPECT_EQ(subscribe_nonchar->Error()->Text(),
            "topic filter holds the noncharacter U+FFFE, which an MQTT string may not hold");
  // Refused without a word to the broker: the connection stays up.
  EXPECT_TRUE(client.IsConnected());
  client.Disconnect(milliseconds(100));
}

// A dead broker is found while a handler holds the reading back: one that
// falls silent leaves a ping unanswered with nothing unread that could hold
// the answer back; one that reads nothing more stalls a large publication.
TEST(MqttClientTest, ADeadBrokerIsFoundWhileAHandlerWaits) {
  std::mutex mu;
  std::condition_variable cv;
  bool released = false;
  auto wait_released = [&] {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return released; });
  };
  // Lets the handler and the broker go before the client is disconnected,
  // also when an assertion ends the case.
  struct Release {
    std::function<void()> release;
    ~Release() { release(); }
  };
  struct Case {
    const char* name;
    // What the broker does once it has granted the subscription and sent
    // the message that holds the handler.
    std::function<void(FakeMqttConn&)> then;
    uint8_t qos;
    size_t payload;
    std::string why;
  };
  const std::vector<Case> cases = {
      {"silent", [](FakeMqttConn& conn) { conn.WaitClosed(kHangGuard); }, 1, 1, "no PINGRESP within 300ms"},
      {"reading nothing", [&](FakeMqttConn&) { wait_released(); }, 0, 64 << 20,
       "the broker took nothing written for 500ms"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    released = false;
    FakeMqttBroker broker([&](FakeMqttConn& conn, int) {
      if (!ConnectAndGrant(conn)) return;
      conn.Write(std::string("\x30\x04\x00\x01tm", 6));
      c.then(conn);
    });
    auto options = Options(broker);
    options.keepalive = milliseconds(200);
    options.ping_timeout = milliseconds(300);
    std::atomic<bool> holding{false};
    Client client(options);
    Release release{[&] {
      std::lock_guard lock(mu);
      released = true;
      cv.notify_all();
    }};
    auto connect = client.Connect();
    ASSERT_TRUE(connect->WaitFor(kHangGuard));
    ASSERT_EQ(connect->Error(), nullptr);
    client.Subscribe("t", 0, [&](Message) {
      holding = true;
      wait_released();
    });
    auto publish = client.Publish("t/1", c.qos, false, std::string(c.payload, 'x'));
    EXPECT_TRUE(publish->WaitFor(kHangGuard));
    EXPECT_TRUE(holding);
    ASSERT_NE(publish->Error(), nullptr);
    EXPECT_EQ(publish->Error()->Text(), "the connection to the broker was lost: " + c.why);
  }
}

TEST(MqttClientTest, PublicationFailsWhenNoReconnectSucceedsInTime) {
  FakeMqttBroker* serving = nullptr;
  FakeMqttBroker broker([&](FakeMqttConn& conn, int) {
    conn.Read();
    conn.Write(FakeConnack(0));
    conn.Read();
    serving->StopListening();
  });
  serving = &broker;
  auto options = Options(broker);
  options.auto_reconnect = true;
  options.reconnect_grace = milliseconds(700);
  Client client(options);
  auto connect = client.Connect();
  ASSERT_TRUE(connect->WaitFor(kHangGuard));
  ASSERT_EQ(connect->Error(), nullptr);
  auto start = std::chrono::steady_clock::now();
  auto publish = client.Publish("t/1", 1, false, "x");
  ASSERT_TRUE(publish->WaitFor(kHangGuard)) << "publish must not hang";
  ASSERT_NE(publish->Error(), nullptr);
  EXPECT_EQ(publish->Error()->Text(), "the connection to the broker was lost: connection closed by the broker");
  EXPECT_LT(std::chrono::steady_clock::now() - start, oru::testing::kHangGuard);
  client.Disconnect(milliseconds(0));
}

}  // namespace
}  // namespace pkg::mqtt
