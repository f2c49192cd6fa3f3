#include "cli/pkg/public/iot/mqtt/topic_mqtt.h"

#include <algorithm>
#include <atomic>
#include <random>

#include "cli/pkg/framework/clierrors/clierrors.h"

namespace cli::public_::iot::mqtt {

namespace {

using std::chrono::milliseconds;

// The random tail of a client id: letters and digits.
std::string ClientID() {
  static constexpr std::string_view kAlphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::random_device random;
  std::uniform_int_distribution<size_t> pick(0, kAlphabet.size() - 1);
  std::string id(kClientIDPrefix);
  while (id.size() < kClientIDLength) id += kAlphabet[pick(random)];
  return id;
}

pkg::netconn::TLSConfig& TLS(clientOptions& o) {
  if (!o.options.tls) o.options.tls = pkg::netconn::TLSConfig{};
  return *o.options.tls;
}

}  // namespace

Option AddBroker(const std::string& endpoint) {
  return [endpoint](clientOptions& o) { o.options.broker = "tcps://" + endpoint; };
}

Option SetCertPool(std::shared_ptr<const pkg::netconn::CertPool> pool) {
  return [pool](clientOptions& o) { TLS(o).roots = pool; };
}

Option SetAuthCreds(const AuthCreds* creds) {
  return [creds](clientOptions& o) {
    if (creds->Cert) TLS(o).client_cert = creds->Cert;
    o.options.username = creds->Username;
    o.options.password = creds->Password;
  };
}

Option SetKeepalive(milliseconds keepalive) {
  return [keepalive](clientOptions& o) { o.options.keepalive = keepalive; };
}

Option SetConnectTimeout(milliseconds timeout) {
  return [timeout](clientOptions& o) { o.options.connect_timeout = timeout; };
}

Option SetConnectRetriesLimit(int64_t limit) {
  return [limit](clientOptions& o) { o.ConnectRetriesLimit = limit; };
}

Option OnConnectionNotice(std::function<void(const pkg::mqtt::ConnectionNotice&)> notice) {
  return [notice = std::move(notice)](clientOptions& o) { o.options.on_notice = notice; };
}

namespace {

size_t SizeOf(const pkg::mqtt::Message& m) { return m.topic.size() + m.payload.size(); }

}  // namespace

void MessageQueue::Push(pkg::mqtt::Message message) {
  std::unique_lock lock(mu_);
  const size_t size = SizeOf(message);
  cv_.wait(lock, [&] {
    return stopped_ || bytes_ == 0 || (messages_.size() < kCapacity && bytes_ + size <= kCapacityBytes);
  });
  if (stopped_) return;
  bytes_ += size;
  messages_.push_back(std::move(message));
  cv_.notify_all();
}

Result<std::optional<pkg::mqtt::Message>> MessageQueue::Receive(const pkg::context::Context& ctx) {
  std::atomic<bool> ended{false};
  auto registration = ctx.OnCancel([&] {
    ended = true;
    std::lock_guard lock(mu_);
    cv_.notify_all();
  });
  std::unique_lock lock(mu_);
  // The reader is done with the message it took before.
  bytes_ -= taken_;
  taken_ = 0;
  cv_.notify_all();
  auto ready = [&] { return ended || ctx.Done() || !messages_.empty() || end_; };
  if (auto deadline = ctx.Deadline()) {
    cv_.wait_until(lock, *deadline, ready);
  } else {
    cv_.wait(lock, ready);
  }
  if (ended || ctx.Done()) return std::optional<pkg::mqtt::Message>();
  if (messages_.empty()) {
    if (end_) return end_;
    return std::optional<pkg::mqtt::Message>();
  }
  pkg::mqtt::Message message = std::move(messages_.front());
  messages_.pop_front();
  taken_ = SizeOf(message);
  return std::optional<pkg::mqtt::Message>(std::move(message));
}

void MessageQueue::End(Error why) {
  std::lock_guard lock(mu_);
  end_ = std::move(why);
  cv_.notify_all();
}

void MessageQueue::Stop() {
  std::lock_guard lock(mu_);
  stopped_ = true;
  cv_.notify_all();
}

void TopicMqtt::Close() {
  if (!client_) return;
  messages_->Stop();
  client_->Disconnect(milliseconds(100));
  client_.reset();
}

Error TopicMqtt::PublishAndWait(const pkg::context::Context& ctx, const std::string& topic, uint8_t qos,
                                std::string payload) {
  auto token = client_->Publish(topic, qos, false, std::move(payload));
  waitCtxTokenTime(ctx, *token, 0);
  return token->Error();
}

Error TopicMqtt::SubscribeAndWait(const pkg::context::Context& ctx, const std::string& topic, uint8_t qos) {
  auto token =
      client_->Subscribe(topic, qos, [messages = messages_](pkg::mqtt::Message m) { messages->Push(std::move(m)); });
  waitCtxTokenTime(ctx, *token, 0);
  return token->Error();
}

Result<std::unique_ptr<TopicMqtt>> NewTopicMqtt(const pkg::context::Context& ctx, const std::vector<Option>& options) {
  clientOptions o;
  o.options.client_id = ClientID();
  o.options.auto_reconnect = true;
  for (const auto& option : options) option(o);
  const int64_t attempts = o.ConnectRetriesLimit > 0 ? o.ConnectRetriesLimit : 1;
  const milliseconds timeout = o.options.connect_timeout;
  // A publication or subscription waits for a lost connection as long as
  // the first connect could take.
  o.options.reconnect_grace = timeout * attempts;
  auto [connect_ctx, release] = ctx.WithTimeout(timeout * attempts);
  struct Release {
    pkg::context::CancelFunc& release;
    ~Release() { release(); }
  } released{release};
  // A refused connect is tried again after a pause that grows up to a
  // second: new credentials may take a moment to be accepted, and the broker
  // should not see a burst of attempts meanwhile.
  milliseconds pause = kFirstRetryPause;
  for (;;) {
    // Each attempt has its own queue: an abandoned client never ends the
    // session's.
    auto messages = std::make_shared<MessageQueue>();
    o.options.on_end = [messages](const Error& why) { messages->End(why); };
    auto client = std::make_unique<pkg::mqtt::Client>(o.options);
    auto token = client->Connect();
    bool completed = waitCtxTokenTime(connect_ctx, *token, timeout.count());
    if (connect_ctx.Done()) {
      client->Disconnect(milliseconds(50));
      return framework::clierrors::WithMessage(connect_ctx.Err(), "can't connect to MQTT broker");
    }
    if (!completed) {
      client->Disconnect(milliseconds(50));
      continue;
    }
    if (!token->Error()) {
      return std::make_unique<TopicMqtt>(std::move(client), messages);
    }
    uint8_t code = token->ReturnCode();
    if (code == pkg::mqtt::kServerUnavailable || code == pkg::mqtt::kNetworkError) {
      return framework::clierrors::WithMessage(token->Error(), "can't connect to MQTT broker");
    }
    // Refused for another reason: closed, then tried again after the pause,
    // within the same deadline.
    client->Disconnect(milliseconds(0));
    client.reset();
    if (!connect_ctx.Sleep(pause)) {
      return framework::clierrors::WithMessage(connect_ctx.Err(), "can't connect to MQTT broker");
    }
    pause = std::min(pause * 2, kLastRetryPause);
  }
}

Result<pkg::netconn::Certificate> LoadCaCert(std::string_view pem) {
  auto invalid = [] { return fendral::errors::Plain("PEM certificate ivalid"); };
  auto block = pkg::netconn::DecodePEM(pem);
  if (!block || block->type != "CERTIFICATE" || !block->headers.empty()) return invalid();
  auto cert = pkg::netconn::ParseCertificate(block->bytes);
  if (!cert.ok()) return invalid();
  return cert;
}

bool waitCtxTokenTime(const pkg::context::Context& ctx, pkg::mqtt::Token& token, int64_t milliseconds) {
  auto until = milliseconds ? pkg::mqtt::Clock::now() + std::chrono::milliseconds(milliseconds)
                            : pkg::mqtt::Clock::time_point::max();
  if (auto deadline = ctx.Deadline()) until = std::min(until, *deadline);
  std::atomic<bool> ended{false};
  auto registration = ctx.OnCancel([&] {
    ended = true;
    token.Wake();
  });
  return token.WaitUntil(until, [&] { return ended.load(); });
}

}  // namespace cli::public_::iot::mqtt
