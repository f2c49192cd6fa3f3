// The MQTT session of `iot mqtt publish` and `iot mqtt subscribe`: the
// connection options as functions applied in order, a connect loop bounded
// by a deadline of a few attempts, waits on the client's results that also
// end with a context, and the queue of received messages.
//
//   ORU_ASSIGN_OR_RETURN(auto session, NewTopicMqtt(ctx, {AddBroker(endpoint), SetCertPool(pool), ...}));
//   ORU_RETURN_IF_ERROR(session->PublishAndWait(ctx, "devices/d1/events", 1, "hello"));
//   session->Close();
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fendral/errors/error.h"
#include "pkg/context/context.h"
#include "pkg/mqtt/client.h"
#include "pkg/netconn/tls.h"

namespace cli::public_::iot::mqtt {

using fendral::errors::Error;
using fendral::errors::Result;

// The start of every session's client id; a random tail makes each
// session's id its own.
inline constexpr std::string_view kClientIDPrefix = "AAMXzeCtgo";
// MQTT 3.1.1's longest client id that every broker must accept.
inline constexpr size_t kClientIDLength = 23;
// The pauses before another attempt of a refused connect: the first, doubled
// after each refusal up to the last.
inline constexpr std::chrono::milliseconds kFirstRetryPause{100};
inline constexpr std::chrono::milliseconds kLastRetryPause{1000};

// The largest message the service carries: 256 KiB of payload on a topic of
// up to 1,024 characters (4 bytes each at most). The largest packet taken
// from the broker is a PUBLISH of it, with the topic's length and a packet
// id; a larger one is a broken broker and loses the connection unread.
inline constexpr size_t kMaxPayload = 262144;
inline constexpr size_t kMaxTopicBytes = 4 * 1024;
inline constexpr size_t kMaxIncomingPacket = 2 + kMaxTopicBytes + 2 + kMaxPayload;

// The credentials of one session: a client certificate, or a user name and
// password.
struct AuthCreds {
  std::shared_ptr<const pkg::netconn::KeyPair> Cert;
  std::string Username;
  std::string Password;
};

// The client's options and the number of connect attempts the overall
// connect deadline allows for (0 or less counts as 1).
struct clientOptions {
  pkg::mqtt::ClientOptions options;
  int64_t ConnectRetriesLimit = 0;
};

using Option = std::function<void(clientOptions&)>;

// "tcps://" and the endpoint (host:port): MQTT over TLS.
Option AddBroker(const std::string& endpoint);
// The TLS settings trust this pool alone.
Option SetCertPool(std::shared_ptr<const pkg::netconn::CertPool> pool);
// The client certificate when set, and the user name and password (empty
// for certificate authentication).
Option SetAuthCreds(const AuthCreds* creds);
Option SetKeepalive(std::chrono::milliseconds keepalive);
// Bounds the network connection of one attempt and the wait for its result.
Option SetConnectTimeout(std::chrono::milliseconds timeout);
Option SetConnectRetriesLimit(int64_t limit);
// Called (on the client's task) each time the session loses its connection
// or fails to make it again, with the pause before the next attempt.
Option OnConnectionNotice(std::function<void(const pkg::mqtt::ConnectionNotice&)> notice);

// The received messages: room for 64 and for kCapacityBytes of topics and
// payloads; a sender blocks while it is full.
class MessageQueue {
 public:
  static constexpr size_t kCapacity = 64;
  static constexpr size_t kCapacityBytes = 4 << 20;
  // Blocks while the queue is full, until Stop. A message larger than
  // kCapacityBytes waits for an empty queue.
  void Push(pkg::mqtt::Message message);
  // The next message, or none once the context has ended.
  std::optional<pkg::mqtt::Message> Receive(const pkg::context::Context& ctx);
  // Lets blocked senders go; what they held is dropped.
  void Stop();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<pkg::mqtt::Message> messages_;
  size_t bytes_ = 0;
  bool stopped_ = false;
};

// A connected session, used for one command run.
class TopicMqtt {
 public:
  TopicMqtt(std::unique_ptr<pkg::mqtt::Client> client, std::shared_ptr<MessageQueue> messages)
      : client_(std::move(client)), messages_(std::move(messages)) {}
  ~TopicMqtt() { Close(); }

  // Disconnects, giving the client 100 ms to finish the work in hand.
  void Close();
  MessageQueue& Messages() { return *messages_; }
  // Publishes (not retained) and waits for the result or the end of the
  // context; a publication still pending then answers no error.
  Error PublishAndWait(const pkg::context::Context& ctx, const std::string& topic, uint8_t qos, std::string payload);
  // Subscribes with a handler that fills the queue and waits like
  // PublishAndWait.
  Error SubscribeAndWait(const pkg::context::Context& ctx, const std::string& topic, uint8_t qos);

 private:
  std::unique_ptr<pkg::mqtt::Client> client_;
  std::shared_ptr<MessageQueue> messages_;
};

// Connects with the options applied in order; the attempts share a deadline
// of ConnectRetriesLimit connect time-outs. A broker that refuses the
// connect for a reason other than being unavailable is asked again after a
// pause (kFirstRetryPause doubling up to kLastRetryPause) until the deadline.
Result<std::unique_ptr<TopicMqtt>> NewTopicMqtt(const pkg::context::Context& ctx, const std::vector<Option>& options);

// The first PEM block of the text as a certificate; any failure is "PEM
// certificate ivalid".
Result<pkg::netconn::Certificate> LoadCaCert(std::string_view pem);

// Waits for the token at most `milliseconds` (0: without a bound) or until
// the context ends; whether the token completed.
bool waitCtxTokenTime(const pkg::context::Context& ctx, pkg::mqtt::Token& token, int64_t milliseconds);

}  // namespace cli::public_::iot::mqtt
