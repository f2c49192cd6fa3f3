// A small MQTT 3.1.1 client over TCP or TLS: connect with a user name and
// password or a client certificate, publish at qos 0 and 1, subscribe with a
// handler per filter, keep-alive pings, and, once connected, reconnection by
// itself (subscriptions made again, unacknowledged publications sent again
// with the DUP flag). Every operation answers a token to wait for.
//
//   Client client({.broker = "tcps://127.0.0.1:8883", .client_id = "c1", .tls = netconn::TLSConfig{...}});
//   auto connect = client.Connect();
//   if (connect->WaitFor(2s) && !connect->Error()) client.Publish("a/b", 1, false, "hello")->Wait();
//   client.Disconnect(100ms);
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "fendral/errors/error.h"
#include "pkg/mqtt/packets.h"
#include "pkg/netconn/conn.h"

namespace pkg::mqtt {

using Millis = std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Return codes of a connect: the broker's CONNACK codes, and the client's
// own for attempts that got no CONNACK.
inline constexpr uint8_t kAccepted = 0;
inline constexpr uint8_t kServerUnavailable = 3;
inline constexpr uint8_t kBadUserNameOrPassword = 4;
inline constexpr uint8_t kNotAuthorized = 5;
// The network connection or the TLS handshake failed, or the broker closed
// the connection or broke the protocol before it answered; also a connect
// refused before any connection (a broker address it cannot use, a string
// longer than a packet carries).
inline constexpr uint8_t kNetworkError = 254;
// No CONNACK within the connect time-out, or the client was disconnected
// while it waited for one.
inline constexpr uint8_t kNoAnswer = 255;

// The result of one operation. Thread-safe; waiting never changes it.
class Token {
 public:
  virtual ~Token() = default;
  void Wait();
  // Whether the operation completed within the time.
  bool WaitFor(Millis timeout);
  // Waits until the time point, the completion, or until `stop` answers
  // true; `stop` is asked again whenever Wake is called. Whether it completed.
  bool WaitUntil(Clock::time_point until, const std::function<bool()>& stop = {});
  // Makes the waiters look at their `stop` again.
  void Wake();
  bool Done() const;
  // The operation's error; null on success and while it is pending.
  fendral::errors::Error Error() const;

  // Completes the token; later calls change nothing.
  void Complete(fendral::errors::Error err);

 protected:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  fendral::errors::Error err_;
};

class ConnectToken : public Token {
 public:
  // The CONNACK's return code or kNetworkError/kNoAnswer; 0 while pending.
  uint8_t ReturnCode() const;
  bool SessionPresent() const;
  void CompleteConnect(uint8_t return_code, bool session_present, fendral::errors::Error err);

 private:
  uint8_t return_code_ = 0;
  bool session_present_ = false;
};

// A message the broker delivered.
struct Message {
  std::string topic;
  uint8_t qos = 0;
  uint16_t id = 0;
  std::string payload;
  bool duplicate = false;
  bool retained = false;
};

// Runs on the client's routing task, one message at a time in arrival
// order, and takes the message over. The client reads the next packet from
// the network only once the handler has returned: besides what the handler
// keeps, the client holds one packet at a time.
using MessageHandler = std::function<void(Message)>;

// What the client says when it loses its connection after a successful
// connect, or when an attempt to make it again fails.
struct ConnectionNotice {
  // The connection was lost (else: an attempt to make it again failed).
  bool lost = true;
  fendral::errors::Error why;
  // The pause before the next attempt.
  std::chrono::milliseconds retry_in{0};
};

struct ClientOptions {
  // "tcps://host:port" for TLS, "tcp://host:port" for plain TCP.
  std::string broker;
  std::string client_id;
  // Sent when not empty.
  std::string username;
  std::string password;
  // The TLS settings of a "tcps" broker; the server name defaults to the
  // broker's host.
  std::optional<netconn::TLSConfig> tls;
  Millis keepalive{30000};
  // Bounds the network connection and the TLS handshake of one attempt,
  // and then the wait for its CONNACK.
  Millis connect_timeout{30000};
  // A PINGREQ goes out whenever nothing was written for the keep-alive,
  // answered or not. One left this long without its PINGRESP or any other
  // bytes from the broker loses the connection; while a handler holds the
  // reading back, only when nothing received waits unread, since the answer
  // may be behind it. A write the broker takes nothing of for the keep-alive
  // and this long loses it too.
  Millis ping_timeout{10000};
  bool clean_session = true;
  // After a successful connect, a lost connection is made again, with a
  // back-off that doubles from the first to the longest pause. It starts at
  // the first pause again only after a connection has lasted the longest
  // pause: a broker that breaks every connection at once (a malformed
  // packet, a refusal) is asked ever less often.
  bool auto_reconnect = false;
  Millis reconnect_first_pause{100};
  Millis reconnect_longest_pause{5000};
  // How long a publication or subscription waits, from the first loss it
  // sees, for a connection that takes it to the end; then it fails with the
  // last reason the connection was lost.
  Millis reconnect_grace{30000};
  // The largest packet taken from the broker (its remaining length). A
  // larger one ends the client as soon as its length is read: it closes the
  // connection, does not reconnect, and tells on_end. A packet is read as
  // its bytes arrive, never into room sized by its length alone.
  size_t max_incoming_packet = kMaxRemainingLength;
  // Called on the client's task before each pause between reconnects.
  std::function<void(const ConnectionNotice&)> on_notice;
  // Called on the routing task when the client ends by itself (a packet it
  // does not take; a lost connection without auto_reconnect), with why,
  // once every message received before has been handed to its handler.
  std::function<void(const fendral::errors::Error&)> on_end;
};

class Client {
 public:
  explicit Client(ClientOptions options);
  // Disconnects at once when still connected.
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Starts connecting; a client connects once. A client id, user name or
  // password longer than kMaxStringLength, or a client id or user name that
  // CheckText refuses, is refused at once.
  std::shared_ptr<ConnectToken> Connect();
  // At qos 0 the token completes when the packet is written, at qos 1 when
  // the broker acknowledges it. A payload larger than one packet to the
  // topic carries (MaxPublishPayload), or a topic that CheckText refuses, is
  // refused at once. The payload is written from where it is kept, never
  // copied.
  std::shared_ptr<Token> Publish(const std::string& topic, uint8_t qos, bool retained, std::string payload);
  // Completes when the broker grants the subscription. A filter that
  // CheckText refuses is refused at once.
  std::shared_ptr<Token> Subscribe(const std::string& filter, uint8_t qos, MessageHandler handler);
  // Gives the work in hand up to `quiesce` to finish, sends DISCONNECT and
  // closes the connection; pending operations fail with "the client was
  // disconnected". Waits for the client's tasks, so a handler must not be
  // blocked for good when this is called.
  void Disconnect(Millis quiesce);
  bool IsConnected() const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace pkg::mqtt
