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
// payloads; a sender blocks while it is full. The bytes count the message
// the reader took last until it asks for the next one: with the one packet
// the client reads meanwhile, they bound what a session holds.
class MessageQueue {
 public:
  static constexpr size_t kCapacity = 64;
  static constexpr size_t kCapacityBytes = 4 << 20;
  // Blocks while the queue is full, until Stop. A message larger than
  // kCapacityBytes waits until the queue is empty and the reader is done
  // with the message it took.
  void Push(pkg::mqtt::Message message);
  // The next message; none once the context has ended; the error given to
  // End once every message before it has been taken.
  Result<std::optional<pkg::mqtt::Message>> Receive(const pkg::context::Context& ctx);
  // No message follows those queued: why the session ended.
  void End(Error why);
  // Lets blocked senders go; what they held is dropped.
  void Stop();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<pkg::mqtt::Message> messages_;
  size_t bytes_ = 0;
  // The bytes of the message the reader took last, counted in bytes_.
  size_t taken_ = 0;
  Error end_;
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
// A session whose client ends by itself (the broker sent a packet larger
// than the client takes) ends its queue with the reason.
Result<std::unique_ptr<TopicMqtt>> NewTopicMqtt(const pkg::context::Context& ctx, const std::vector<Option>& options);

// The first PEM block of the text as a certificate; any failure is "PEM
// certificate ivalid".
Result<pkg::netconn::Certificate> LoadCaCert(std::string_view pem);

// Waits for the token at most `milliseconds` (0: without a bound) or until
// the context ends; whether the token completed.
bool waitCtxTokenTime(const pkg::context::Context& ctx, pkg::mqtt::Token& token, int64_t milliseconds);

}  // namespace cli::public_::iot::mqtt
