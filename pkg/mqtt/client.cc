#include "pkg/mqtt/client.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "fendral/errors/wrapper.h"
#include "pkg/mqtt/log.h"
#include "pkg/netconn/authority.h"
#include "pkg/strutil/quote.h"

namespace pkg::mqtt {

using fendral::errors::Error;
using fendral::errors::Result;

// ---- tokens

void Token::Wait() { WaitUntil(Clock::time_point::max()); }

bool Token::WaitFor(Millis timeout) { return WaitUntil(Clock::now() + timeout); }

bool Token::WaitUntil(Clock::time_point until, const std::function<bool()>& stop) {
  std::unique_lock lock(mu_);
  auto ready = [&] { return done_ || (stop && stop()); };
  if (until == Clock::time_point::max()) {
    cv_.wait(lock, ready);
  } else {
    cv_.wait_until(lock, until, ready);
  }
  return done_;
}

void Token::Wake() {
  std::lock_guard lock(mu_);
  cv_.notify_all();
}

bool Token::Done() const {
  std::lock_guard lock(mu_);
  return done_;
}

Error Token::Error() const {
  std::lock_guard lock(mu_);
  return err_;
}

void Token::Complete(fendral::errors::Error err) {
  std::lock_guard lock(mu_);
  if (done_) return;
  done_ = true;
  err_ = std::move(err);
  cv_.notify_all();
}

uint8_t ConnectToken::ReturnCode() const {
  std::lock_guard lock(mu_);
  return return_code_;
}

bool ConnectToken::SessionPresent() const {
  std::lock_guard lock(mu_);
  return session_present_;
}

void ConnectToken::CompleteConnect(uint8_t return_code, bool session_present, fendral::errors::Error err) {
  {
    std::lock_guard lock(mu_);
    if (done_) return;
    return_code_ = return_code;
    session_present_ = session_present;
  }
  Complete(std::move(err));
}

namespace {

using netconn::Conn;
using netconn::IO;

// What one read of the connection appends at most.
constexpr size_t kReadChunk = 16384;

std::string ConnackText(uint8_t rc) {
  switch (rc) {
    case 1:
      return "the broker refused the connection: it does not take protocol version 3.1.1";
    case 2:
      return "the broker refused the connection: it does not take the client id";
    case 3:
      return "the broker refused the connection: the service is unavailable";
    case 4:
      return "the broker refused the connection: wrong user name or password";
    case 5:
      return "the broker refused the connection: not authorised";
    default:
      return fmt::format("the broker refused the connection with return code {}", rc);
  }
}

std::string Ms(Millis d) { return fmt::format("{}ms", d.count()); }

// A publication or subscription on its way: queued, or written and waiting
// for its acknowledgement.
struct Pending {
  PacketType kind = PacketType::kPublish;
  uint16_t id = 0;  // 0 for a qos 0 publication
  // The packet; for a publication, all of it before its payload, which is
  // written after it from where it is.
  std::string packet;
  std::string payload;
  // What the debug log says when the packet goes out.
  std::string what;
  std::string filter;  // subscriptions
  std::shared_ptr<Token> token;  // null for a subscription made again
  std::optional<Clock::time_point> deadline;  // while the connection is lost
};

struct Subscription {
  uint8_t qos = 0;
  MessageHandler handler;
  bool granted = false;
};

struct HeldMessage {
  Message message;
  uint64_t generation = 0;
};

struct Attempt {
  std::unique_ptr<Conn> conn;
  uint8_t return_code = kAccepted;
  bool session_present = false;
  Error err;
  // The broker sent a packet larger than the client takes.
  bool too_large = false;
};

}  // namespace

struct Client::Impl : std::enable_shared_from_this<Client::Impl> {
  explicit Impl(ClientOptions o) : options(std::move(o)) {
    wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::tie(ctx, cancel) = pkg::context::Context::Background().WithCancel();
  }
  ~Impl() {
    if (wake_fd >= 0) ::close(wake_fd);
  }

  enum class State { kIdle, kConnecting, kConnected, kReconnecting, kClosed };

  ClientOptions options;
  std::string host;
  int port = 0;
  bool use_tls = false;

  pkg::context::Context ctx;
  pkg::context::CancelFunc cancel;
  int wake_fd = -1;

  mutable std::mutex mu;
  std::condition_variable router_cv;
  State state = State::kIdle;
  bool stop = false;
  Millis quiesce{0};
  uint64_t generation = 0;
  uint16_t last_id = 0;
  std::set<uint16_t> ids;
  std::deque<std::shared_ptr<Pending>> queue;
  std::map<uint16_t, std::shared_ptr<Pending>> inflight;
  std::string control;  // PINGREQ and PUBACK packets, written before the queue
  std::map<std::string, Subscription> subscriptions;
  // The message the I/O task has read and the routing task has not yet
  // handed over, and whether a handler runs: either stops the reading.
  std::deque<HeldMessage> held;
  bool routing = false;
  bool router_stop = false;
  // Why the client ended by itself, for on_end once the messages before are
  // handed over; and whether on_end was called.
  Error ended;
  bool end_told = false;
  // Why the connection was last lost; what fails for it says so.
  Error last_lost;

  std::thread io_thread;
  std::thread router_thread;

  // The I/O task's own state.
  std::string rbuf;
  // The connection ends for a packet larger than the client takes.
  bool too_large = false;

  void Wake() {
    uint64_t one = 1;
    (void)!::write(wake_fd, &one, sizeof one);
  }

  void Drain() {
    uint64_t n;
    while (::read(wake_fd, &n, sizeof n) > 0) {
    }
  }

  // Each string the CONNECT carries fits into its packet, and those that
  // are text are MQTT text: refused before any connection is made.
  Error CheckConnectStrings() const {
    ORU_RETURN_IF_ERROR(CheckText("client id", options.client_id));
    ORU_RETURN_IF_ERROR(CheckText("user name", options.username));
    return CheckStringLength("password", options.password);
  }

  Error ParseBroker() {
    const size_t sep = options.broker.find("://");
    // Every message names the address without its user information, which
    // the broker takes in the CONNECT packet alone.
    const netconn::AddressAuthority read =
        netconn::ReadAuthority(options.broker, sep == std::string::npos ? 0 : sep + 3);
    const std::string shown = pkg::strutil::Quote(read.shown);
    if (options.broker.starts_with("tcps://") || options.broker.starts_with("ssl://") ||
        options.broker.starts_with("tls://")) {
      use_tls = true;
    } else if (!options.broker.starts_with("tcp://")) {
      return fendral::errors::Plain(fmt::format("unsupported broker address {}", shown));
    }
    ORU_RETURN_IF_ERROR(netconn::RefuseUserInfo(read));
    const std::string rest = read.shown.substr(sep + 3);
    size_t colon = rest.rfind(':');
    std::string port_text = colon == std::string::npos ? "" : rest.substr(colon + 1);
    host = colon == std::string::npos ? rest : rest.substr(0, colon);
    if (host.size() > 1 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (port_text.empty()) {
      port = use_tls ? 8883 : 1883;
    } else {
      char* end = nullptr;
      long p = std::strtol(port_text.c_str(), &end, 10);
      if (*end != '\0' || p <= 0 || p > 65535) {
        return fendral::errors::Plain(fmt::format("invalid port in broker address {}", shown));
      }
      port = static_cast<int>(p);
    }
    if (host.empty()) return fendral::errors::Plain(fmt::format("no host in broker address {}", shown));
    return nullptr;
  }

  // A free packet id, reserved until Release; 0 when all are taken.
  uint16_t NextId() {
    for (int i = 0; i < 65535; ++i) {
      last_id = last_id == 65535 ? 1 : last_id + 1;
      if (ids.insert(last_id).second) return last_id;
    }
    return 0;
  }

  // Whether a new publication or subscription may go out: a supported qos,
  // a client that is (or is becoming again) connected and, when it needs
  // one, a free packet id. Otherwise completes its token; holds `mu`.
  bool Admit(Pending& p, uint8_t qos, bool needs_id) {
    Error err;
    if (qos > 1) {
      err = fendral::errors::Plain(fmt::format("qos {} is not supported", qos));
    } else if (state == State::kIdle || state == State::kClosed || stop) {
      err = fendral::errors::Plain("not connected to the broker");
    } else if (needs_id && (p.id = NextId()) == 0) {
      err = fendral::errors::Plain("no free packet id");
    }
    if (err) p.token->Complete(std::move(err));
    return !err;
  }

  // Queues an admitted operation for the I/O task; while the connection is
  // lost it waits at most the grace period. Holds `mu`.
  void Enqueue(std::shared_ptr<Pending> p) {
    if (state == State::kReconnecting) p->deadline = Clock::now() + options.reconnect_grace;
    queue.push_back(std::move(p));
    Wake();
  }

  // Completes a pending operation and frees its id; holds `mu`.
  void Finish(const std::shared_ptr<Pending>& p, Error err) {
    if (p->id) ids.erase(p->id);
    if (p->kind == PacketType::kSubscribe && err && p->token) subscriptions.erase(p->filter);
    if (p->token) p->token->Complete(std::move(err));
  }

  // Fails everything queued and in flight; holds `mu`.
  void FailAll(const std::string& why) {
    for (auto& p : queue) Finish(p, fendral::errors::Plain(why));
    for (auto& [id, p] : inflight) Finish(p, fendral::errors::Plain(why));
    queue.clear();
    inflight.clear();
  }

  // "the connection to the broker was lost" and why; holds `mu`.
  std::string LostText() const {
    std::string text = "the connection to the broker was lost";
    if (last_lost) text += ": " + last_lost->Text();
    return text;
  }

  // Fails what waited past its deadline for a connection that takes it.
  void ExpirePending() {
    std::lock_guard lock(mu);
    auto now = Clock::now();
    for (auto it = queue.begin(); it != queue.end();) {
      if ((*it)->deadline && *(*it)->deadline <= now) {
        Finish(*it, fendral::errors::Plain(LostText()));
        it = queue.erase(it);
      } else {
        ++it;
      }
    }
  }

  std::optional<Clock::time_point> EarliestDeadline() {
    std::lock_guard lock(mu);
    std::optional<Clock::time_point> earliest;
    for (const auto& p : queue) {
      if (p->deadline && (!earliest || *p->deadline < *earliest)) earliest = p->deadline;
    }
    return earliest;
  }

  bool Stopping() {
    std::lock_guard lock(mu);
    return stop;
  }

  // Sleeps until the time point; true when Disconnect asked the client to
  // stop meanwhile. Fails the operations whose deadline passes.
  bool SleepUntil(Clock::time_point until) {
    for (;;) {
      ExpirePending();
      if (Stopping()) return true;
      auto now = Clock::now();
      if (now >= until) return false;
      auto next = until;
      if (auto d = EarliestDeadline()) next = std::min(next, *d);
      auto wait = std::chrono::duration_cast<Millis>(next - now) + Millis(1);
      pollfd p{wake_fd, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(std::min<int64_t>(wait.count(), 1000)));
      Drain();
    }
  }

  // One connection attempt: dial, TLS, CONNECT and its CONNACK.
  Attempt ConnectOnce() {
    Attempt a;
    auto start = Clock::now();
    Logf(LogLevel::kDebug, "connecting to {}:{}{} as client {}", host, port, use_tls ? " over TLS" : "",
         pkg::strutil::Quote(options.client_id));
    auto fail = [&](uint8_t rc, Error err) {
      if (ctx.Done()) {
        rc = kNoAnswer;
        err = fendral::errors::Plain("the client was disconnected");
      }
      a.conn.reset();
      a.return_code = rc;
      a.err = std::move(err);
      return std::move(a);
    };
    auto dialled = Conn::Dial(ctx, host, port, options.connect_timeout);
    if (!dialled.ok()) return fail(kNetworkError, dialled.error());
    a.conn = std::move(dialled).value();
    if (use_tls) {
      netconn::TLSConfig tls = options.tls.value_or(netconn::TLSConfig{});
      if (tls.server_name.empty()) tls.server_name = host;
      if (Error err = a.conn->StartTLS(ctx, tls, start + options.connect_timeout)) return fail(kNetworkError, err);
    }
    pkg::mqtt::Connect packet{.client_id = options.client_id, .keepalive_seconds = static_cast<uint16_t>(
                                                        std::chrono::duration_cast<std::chrono::seconds>(options.keepalive).count()),
                   .clean_session = options.clean_session};
    if (!options.username.empty()) packet.username = options.username;
    if (!options.password.empty()) packet.password = options.password;
    {
      auto [write_ctx, release] = ctx.WithTimeout(options.connect_timeout);
      Error err = a.conn->WriteAll(write_ctx, EncodeConnect(packet));
      release();
      if (err) return fail(kNetworkError, err);
    }
    Logf(LogLevel::kDebug, "sent CONNECT (client id {}, keep-alive {} s, {}{})", pkg::strutil::Quote(options.client_id),
         packet.keepalive_seconds, options.clean_session ? "clean session" : "persistent session",
         packet.username ? ", with user name and password" : "");
    // Nothing of an earlier connection is kept, nor the room it took.
    rbuf = std::string();
    auto [read_ctx, release] = ctx.WithTimeout(options.connect_timeout);
    for (;;) {
      Frame frame;
      std::string why;
      FrameStatus status = NextFrame(rbuf, options.max_incoming_packet, &frame, &why);
      if (status == FrameStatus::kTooLarge) {
        release();
        a.too_large = true;
        return fail(kNetworkError, fendral::errors::Plain("the broker sent a " + why));
      }
      if (status == FrameStatus::kFrame) {
        release();
        if (frame.type() != static_cast<uint8_t>(PacketType::kConnack)) {
          return fail(kNetworkError, fendral::errors::Plain(fmt::format("the broker answered the connect with {} instead of CONNACK", PacketName(frame.type()))));
        }
        auto connack = DecodeConnack(frame);
        if (!connack.ok()) return fail(kNetworkError, connack.error());
        rbuf.erase(0, frame.size);
        Logf(LogLevel::kDebug, "received CONNACK (session present {}, return code {})", connack->session_present ? 1 : 0,
             connack->return_code);
        if (connack->return_code != kAccepted) {
          return fail(connack->return_code, fendral::errors::Plain(ConnackText(connack->return_code)));
        }
        a.session_present = connack->session_present;
        return a;
      }
      auto n = a.conn->ReadSome(read_ctx, &rbuf);
      if (!n.ok()) {
        const bool timed_out = read_ctx.Done();
        release();
        if (ctx.Done()) return fail(kNoAnswer, nullptr);
        if (timed_out) {
          return fail(kNoAnswer, fendral::errors::Plain(fmt::format("no CONNACK within {}", Ms(options.connect_timeout))));
        }
        return fail(kNetworkError, n.error());
      }
      if (*n == 0) {
        release();
        return fail(kNetworkError, fendral::errors::Plain("connection closed by the broker before its CONNACK"));
      }
    }
  }

  // After a reconnect: the granted subscriptions first, then what waited.
  void Requeue() {
    std::lock_guard lock(mu);
    std::deque<std::shared_ptr<Pending>> front;
    for (const auto& [filter, sub] : subscriptions) {
      if (!sub.granted) continue;
      auto p = std::make_shared<Pending>();
      p->kind = PacketType::kSubscribe;
      p->id = NextId();
      p->filter = filter;
      p->packet = EncodeSubscribe(p->id, filter, sub.qos);
      p->what = fmt::format("SUBSCRIBE (id {}, filter {}, qos {}, again after the reconnect)", p->id,
                            pkg::strutil::Quote(filter), sub.qos);
      front.push_back(std::move(p));
    }
    queue.insert(queue.begin(), front.begin(), front.end());
  }

  // The connection is lost: what was written and not acknowledged goes back
  // to the queue (publications with the DUP flag). Each operation waits at
  // most the grace period from the first loss it sees, however often a
  // reconnect succeeds meanwhile: one the broker answers with a broken
  // packet every time fails in the end.
  void OnLost() {
    std::lock_guard lock(mu);
    ++generation;
    control.clear();
    std::deque<std::shared_ptr<Pending>> again;
    for (auto& [id, p] : inflight) {
      if (p->kind == PacketType::kPublish) {
        p->packet[0] = static_cast<char>(p->packet[0] | 0x08);
        p->what += " again";
      } else if (!p->token) {
        // A subscription made again is made anew after the next reconnect.
        ids.erase(p->id);
        continue;
      }
      again.push_back(p);
    }
    inflight.clear();
    queue.insert(queue.begin(), again.begin(), again.end());
    for (auto it = queue.begin(); it != queue.end();) {
      if (!(*it)->token) {
        ids.erase((*it)->id);
        it = queue.erase(it);
        continue;
      }
      if (!(*it)->deadline) (*it)->deadline = Clock::now() + options.reconnect_grace;
      ++it;
    }
    state = State::kReconnecting;
  }

  // A decoded PUBLISH, held for the routing task.
  void Received(Result<pkg::mqtt::Publish> p, Error* lost) {
    if (!p.ok()) {
      *lost = p.error();
      return;
    }
    if (p->qos > 1) {
      *lost = fendral::errors::Plain("the broker sent a qos 2 message to a qos 1 subscription");
      return;
    }
    Logf(LogLevel::kDebug, "received PUBLISH (id {}, qos {}, topic {}, {} bytes{})", p->id, p->qos,
         pkg::strutil::Quote(p->topic), p->payload.size(), p->dup ? ", duplicate" : "");
    std::lock_guard lock(mu);
    held.push_back(HeldMessage{Message{.topic = std::move(p->topic),
                                       .qos = p->qos,
                                       .id = p->id,
                                       .payload = std::move(p->payload),
                                       .duplicate = p->dup,
                                       .retained = p->retained},
                               generation});
    router_cv.notify_all();
  }

  // A packet other than PUBLISH.
  void Handle(const Frame& frame, Error* lost) {
    switch (static_cast<PacketType>(frame.type())) {
      case PacketType::kPuback: {
        auto id = DecodeAck(frame);
        if (!id.ok()) {
          *lost = id.error();
          return;
        }
        Logf(LogLevel::kDebug, "received PUBACK (id {})", *id);
        std::lock_guard lock(mu);
        auto it = inflight.find(*id);
        if (it == inflight.end() || it->second->kind != PacketType::kPublish) return;
        Finish(it->second, nullptr);
        inflight.erase(it);
        return;
      }
      case PacketType::kSuback: {
        auto ack = DecodeSuback(frame);
        if (!ack.ok()) {
          *lost = ack.error();
          return;
        }
        Logf(LogLevel::kDebug, "received SUBACK (id {}, granted qos {})", ack->id, ack->granted);
        std::lock_guard lock(mu);
        auto it = inflight.find(ack->id);
        if (it == inflight.end() || it->second->kind != PacketType::kSubscribe) return;
        auto p = it->second;
        inflight.erase(it);
        Error err;
        if (ack->granted == 0x80) {
          err = fendral::errors::Plain(fmt::format("subscription to {} refused by the broker", pkg::strutil::Quote(p->filter)));
          Logf(LogLevel::kError, "{}", err->Text());
        } else if (auto sub = subscriptions.find(p->filter); sub != subscriptions.end()) {
          sub->second.granted = true;
        }
        Finish(p, err);
        return;
      }
      case PacketType::kPingresp:
        Logf(LogLevel::kDebug, "received PINGRESP");
        ping_outstanding = false;
        return;
      default:
        *lost = fendral::errors::Plain(fmt::format("unexpected {} packet from the broker", PacketName(frame.type())));
    }
  }

  bool ping_outstanding = false;

  // Parses the packets received so far, up to the first message: the next
  // waits until the handler has taken it. False when the connection is lost
  // (with the reason in `lost`).
  bool ParseReceived(Error* lost) {
    size_t consumed = 0;
    while (!Delivering()) {
      Frame frame;
      std::string why;
      FrameStatus status = NextFrame(std::string_view(rbuf).substr(consumed), options.max_incoming_packet, &frame, &why);
      if (status == FrameStatus::kNeedMore) break;
      if (status == FrameStatus::kTooLarge) {
        too_large = true;
        *lost = fendral::errors::Plain("the broker sent a " + why);
        break;
      }
      if (frame.type() != static_cast<uint8_t>(PacketType::kPublish)) {
        Handle(frame, lost);
        consumed += frame.size;
      } else if (2 * frame.size < rbuf.capacity()) {
        Received(DecodePublish(frame), lost);
        consumed += frame.size;
      } else {
        // A message that is most of the buffer takes the buffer's bytes
        // rather than a copy of them.
        rbuf.erase(0, consumed);
        consumed = 0;
        NextFrame(rbuf, options.max_incoming_packet, &frame, &why);
        Received(TakePublish(frame, &rbuf), lost);
      }
      if (*lost) break;
    }
    rbuf.erase(0, consumed);
    if (*lost) Logf(LogLevel::kCritical, "{}", (*lost)->Text());
    return !*lost;
  }

  // Whether a message read waits for its handler or is in it: the client
  // then stops reading.
  bool Delivering() {
    std::lock_guard lock(mu);
    return !held.empty() || routing;
  }

  // Makes room for the next read. The buffer grows with what has arrived
  // (at most doubling it), never past the packet being read and one read
  // more: a length alone reserves nothing.
  void GrowReadBuffer() {
    if (rbuf.capacity() - rbuf.size() >= kReadChunk) return;
    size_t room = std::max(2 * rbuf.size(), rbuf.size() + kReadChunk);
    Frame frame;
    std::string why;
    if (NextFrame(rbuf, options.max_incoming_packet, &frame, &why) == FrameStatus::kNeedMore && frame.size > 0) {
      room = std::min(room, frame.size + kReadChunk);
    }
    // A new string of the exact room: growing in place may double past it.
    std::string grown;
    grown.reserve(room);
    grown.append(rbuf);
    rbuf.swap(grown);
  }

  // What one connection has taken from the queue and not yet written: the
  // bytes of control packets, or a publication or subscription, whose packet
  // and then payload are written from where they are.
  struct Outgoing {
    std::string control;
    std::shared_ptr<Pending> pending;
    bool in_payload = false;
    size_t written = 0;  // of the part being written
    std::string_view Rest() const {
      std::string_view part = !pending ? std::string_view(control)
                              : in_payload ? std::string_view(pending->payload)
                                           : std::string_view(pending->packet);
      return part.substr(written);
    }
  };

  // Writes what the socket takes, in order, and notes when bytes went out;
  // a qos 0 publication completes once it is all written. kDone once
  // everything is, else what stopped the writing.
  IO WriteOut(Conn& conn, std::deque<Outgoing>& out, Clock::time_point* wrote) {
    while (!out.empty()) {
      Outgoing& o = out.front();
      if (std::string_view rest = o.Rest(); !rest.empty()) {
        IO io = conn.TryWrite(rest);
        if (io.status != IO::kDone) return io;
        o.written += io.bytes;
        *wrote = Clock::now();
        continue;
      }
      if (o.pending && !o.in_payload) {
        o.in_payload = true;
        o.written = 0;
        continue;
      }
      if (o.pending && o.pending->id == 0) {
        std::lock_guard lock(mu);
        Finish(o.pending, nullptr);
      }
      out.pop_front();
    }
    return {IO::kDone};
  }

  // Serves one connection until it is lost (the error) or Disconnect asked
  // for the end (null). Qos 0 publications cut off fail with the reason.
  Error Serve(Conn& conn) {
    std::deque<Outgoing> out;
    Error err = ServeLoop(conn, out);
    std::lock_guard lock(mu);
    if (err) last_lost = err;
    for (auto& o : out) {
      if (o.pending && o.pending->id == 0) {
        Finish(o.pending, fendral::errors::Plain(err ? LostText() : "the client was disconnected"));
      }
    }
    return err;
  }

  Error ServeLoop(Conn& conn, std::deque<Outgoing>& out) {
    auto last_sent = Clock::now();
    // Since when what is to be written has waited, when the broker was last
    // heard from, and when the oldest unanswered PINGREQ went out.
    auto waiting_since = last_sent;
    auto heard = last_sent;
    auto ping_sent = last_sent;
    ping_outstanding = false;
    std::optional<Clock::time_point> quiesce_until;
    for (;;) {
      auto now = Clock::now();
      {
        std::lock_guard lock(mu);
        if (stop && !quiesce_until) quiesce_until = now + quiesce;
        if (quiesce_until && (now >= *quiesce_until || (queue.empty() && inflight.empty() && out.empty()))) {
          break;
        }
        if (out.empty()) waiting_since = now;
        if (!control.empty()) {
          out.push_back({.control = std::move(control)});
          control.clear();
        }
        while (!queue.empty()) {
          auto p = std::move(queue.front());
          queue.pop_front();
          Logf(LogLevel::kDebug, "sent {}", p->what);
          // Qos 1 publications and subscriptions keep their bytes for a
          // resend after a reconnect.
          if (p->id) inflight[p->id] = p;
          out.push_back({.pending = std::move(p)});
        }
      }

      IO wrote = WriteOut(conn, out, &last_sent);
      if (wrote.status == IO::kFailed) return wrote.err;
      if (wrote.status == IO::kClosed) return fendral::errors::Plain("connection closed by the broker");
      const bool write_wants_read = wrote.status == IO::kWantRead;

      // Packets already received go first, and wait while a message waits
      // for its handler: the buffer holds no more than one packet being read.
      bool read_wants_write = false;
      bool paused = Delivering();
      if (!paused && !rbuf.empty()) {
        Error lost;
        if (!ParseReceived(&lost)) return lost;
        paused = Delivering();
      }
      while (!paused) {
        GrowReadBuffer();
        IO io = conn.TryRead(&rbuf);
        if (io.status == IO::kDone) {
          heard = Clock::now();
          Error lost;
          if (!ParseReceived(&lost)) return lost;
          paused = Delivering();
          continue;
        }
        if (io.status == IO::kClosed) return fendral::errors::Plain("connection closed by the broker");
        if (io.status == IO::kFailed) return io.err;
        read_wants_write = io.status == IO::kWantWrite;
        break;
      }

      now = Clock::now();
      std::optional<Clock::time_point> next;
      auto soonest = [&](Clock::time_point t) { next = next ? std::min(*next, t) : t; };
      if (options.keepalive.count() > 0) {
        // While a handler holds the reading back, what has arrived unread may
        // hold the PINGRESP behind it: the broker counts as heard from.
        if (paused && (!rbuf.empty() || conn.HasInput())) heard = now;
        // A ping on schedule, also while one is unanswered: the broker must
        // hear from the client within its keep-alive, whatever the client
        // reads meanwhile.
        if (out.empty()) {
          if (now - last_sent >= options.keepalive) {
            std::lock_guard lock(mu);
            control += EncodePingreq();
            Logf(LogLevel::kDebug, "sent PINGREQ");
            if (!ping_outstanding) ping_sent = now;
            ping_outstanding = true;
            continue;
          }
          soonest(last_sent + options.keepalive);
        }
        // Nothing from the broker since a ping, and nothing unread that could
        // hold its answer back: the connection is dead.
        if (ping_outstanding) {
          const auto since = std::max(ping_sent, heard);
          if (now - since >= options.ping_timeout) {
            return fendral::errors::Plain(fmt::format("no PINGRESP within {}", Ms(options.ping_timeout)));
          }
          soonest(since + options.ping_timeout);
        }
        // A broker that takes none of what is written for as long as a
        // ping may go unsent and then unanswered.
        if (!out.empty()) {
          const auto since = std::max(last_sent, waiting_since);
          const Millis bound = options.keepalive + options.ping_timeout;
          if (now - since >= bound) {
            return fendral::errors::Plain(fmt::format("the broker took nothing written for {}", Ms(bound)));
          }
          soonest(since + bound);
        }
      }
      if (quiesce_until) soonest(*quiesce_until);
      {
        std::lock_guard lock(mu);
        if (!control.empty() || !queue.empty()) continue;
      }
      short events = 0;
      if (!paused || write_wants_read) events |= POLLIN;
      if ((!out.empty() && !write_wants_read) || read_wants_write) events |= POLLOUT;
      pollfd fds[2] = {{conn.fd(), events, 0}, {wake_fd, POLLIN, 0}};
      int timeout = 1000;
      if (next) {
        auto left = std::chrono::duration_cast<Millis>(*next - Clock::now()).count() + 1;
        timeout = static_cast<int>(std::clamp<int64_t>(left, 0, 1000));
      }
      ::poll(fds, 2, timeout);
      if (fds[1].revents) Drain();
    }
    // The end asked for: what is left and DISCONNECT, written as far as the
    // socket takes them.
    out.push_back({.control = EncodeDisconnect()});
    const auto until = Clock::now() + Millis(100);
    while (Clock::now() < until) {
      IO io = WriteOut(conn, out, &last_sent);
      if (io.status != IO::kWantRead && io.status != IO::kWantWrite) break;
      pollfd p{conn.fd(), static_cast<short>(io.status == IO::kWantRead ? POLLIN : POLLOUT), 0};
      ::poll(&p, 1, 20);
    }
    if (out.empty()) Logf(LogLevel::kDebug, "sent DISCONNECT");
    return nullptr;
  }

  void Run(std::shared_ptr<ConnectToken> token) {
    Attempt first = ConnectOnce();
    std::unique_ptr<Conn> conn = std::move(first.conn);
    {
      std::lock_guard lock(mu);
      if (first.err || !conn) {
        state = State::kClosed;
        FailAll("not connected to the broker");
      } else {
        state = State::kConnected;
      }
    }
    if (first.err) Logf(LogLevel::kError, "connect failed: {}", first.err->Text());
    token->CompleteConnect(first.return_code, first.session_present, first.err);
    if (!conn) {
      StopRouter();
      return;
    }
    Millis pause = options.reconnect_first_pause;
    for (;;) {
      const auto served_from = Clock::now();
      Error lost = Serve(*conn);
      conn.reset();
      if (!lost) break;
      Logf(LogLevel::kWarning, "connection lost: {}", lost->Text());
      if (!options.auto_reconnect || too_large) {
        EndByItself(lost);
        break;
      }
      OnLost();
      if (Clock::now() - served_from >= options.reconnect_longest_pause) pause = options.reconnect_first_pause;
      Notify({.lost = true, .why = lost, .retry_in = pause});
      bool stopped = false;
      for (;;) {
        Logf(LogLevel::kDebug, "reconnecting in {}", Ms(pause));
        if ((stopped = SleepUntil(Clock::now() + pause))) break;
        Attempt again = ConnectOnce();
        pause = std::min(pause * 2, options.reconnect_longest_pause);
        if (!again.err) {
          conn = std::move(again.conn);
          break;
        }
        if (again.too_large) {
          EndByItself(again.err);
          stopped = true;
          break;
        }
        if (Stopping()) {
          stopped = true;
          break;
        }
        Logf(LogLevel::kError, "reconnect failed: {}", again.err->Text());
        Notify({.lost = false, .why = again.err, .retry_in = pause});
      }
      if (stopped) break;
      Requeue();
      std::lock_guard lock(mu);
      state = State::kConnected;
    }
    bool by_itself = false;
    {
      std::lock_guard lock(mu);
      state = State::kClosed;
      FailAll("the client was disconnected");
      by_itself = ended != nullptr;
    }
    // The routing task hands over what was read and tells on_end; Disconnect
    // stops it.
    if (!by_itself) StopRouter();
  }

  // The client ends without reconnecting: what waits fails with why, and
  // the routing task tells on_end once it has handed over what was read.
  void EndByItself(Error why) {
    std::lock_guard lock(mu);
    last_lost = why;
    FailAll(LostText());
    ended = std::move(why);
    router_cv.notify_all();
  }

  void Notify(const ConnectionNotice& notice) {
    if (options.on_notice) options.on_notice(notice);
  }

  void StopRouter() {
    std::lock_guard lock(mu);
    router_stop = true;
    router_cv.notify_all();
  }

  void Route() {
    for (;;) {
      HeldMessage h;
      MessageHandler handler;
      Error end;
      {
        std::unique_lock lock(mu);
        router_cv.wait(lock, [&] { return router_stop || !held.empty() || (ended && !end_told); });
        if (router_stop) return;
        if (held.empty()) {
          end_told = true;
          end = ended;
        } else {
          h = std::move(held.front());
          held.pop_front();
          routing = true;
          for (const auto& [filter, sub] : subscriptions) {
            if (TopicMatches(filter, h.message.topic)) {
              handler = sub.handler;
              break;
            }
          }
        }
      }
      if (end) {
        if (options.on_end) options.on_end(end);
        continue;
      }
      const uint8_t qos = h.message.qos;
      const uint16_t id = h.message.id;
      if (handler) {
        handler(std::move(h.message));
      } else {
        Logf(LogLevel::kDebug, "no subscription for a message on {}", pkg::strutil::Quote(h.message.topic));
      }
      std::lock_guard lock(mu);
      routing = false;
      if (qos == 1 && h.generation == generation && state == State::kConnected) {
        control += EncodePuback(id);
        Logf(LogLevel::kDebug, "sent PUBACK (id {})", id);
      }
      Wake();
    }
  }
};

Client::Client(ClientOptions options) : impl_(std::make_shared<Impl>(std::move(options))) {}

Client::~Client() { Disconnect(Millis(0)); }

std::shared_ptr<ConnectToken> Client::Connect() {
  auto token = std::make_shared<ConnectToken>();
  std::lock_guard lock(impl_->mu);
  if (impl_->state != Impl::State::kIdle) {
    token->CompleteConnect(kNoAnswer, false, fendral::errors::Plain("the client connects only once"));
    return token;
  }
  Error err = impl_->ParseBroker();
  if (!err) err = impl_->CheckConnectStrings();
  if (err) {
    impl_->state = Impl::State::kClosed;
    token->CompleteConnect(kNetworkError, false, err);
    return token;
  }
  impl_->state = Impl::State::kConnecting;
  impl_->io_thread = std::thread([impl = impl_, token] { impl->Run(token); });
  impl_->router_thread = std::thread([impl = impl_] { impl->Route(); });
  return token;
}

std::shared_ptr<Token> Client::Publish(const std::string& topic, uint8_t qos, bool retained, std::string payload) {
  auto p = std::make_shared<Pending>();
  p->kind = PacketType::kPublish;
  p->token = std::make_shared<Token>();
  if (Error err = CheckText("topic", topic)) {
    p->token->Complete(err);
    return p->token;
  }
  if (!ValidTopic(topic)) {
    p->token->Complete(fendral::errors::Plain(fmt::format("invalid topic {}", pkg::strutil::Quote(topic))));
    return p->token;
  }
  if (const size_t most = MaxPublishPayload(topic, qos); qos <= 1 && payload.size() > most) {
    p->token->Complete(fendral::errors::Plain(
        fmt::format("a payload of {} bytes is larger than one MQTT message can carry: at most {} bytes to topic {} at qos {}",
                    payload.size(), most, pkg::strutil::Quote(topic), qos)));
    return p->token;
  }
  auto& impl = *impl_;
  std::lock_guard lock(impl.mu);
  if (!impl.Admit(*p, qos, qos > 0)) return p->token;
  p->what = fmt::format("PUBLISH (id {}, qos {}, topic {}, {} bytes{})", p->id, qos, pkg::strutil::Quote(topic),
                        payload.size(), retained ? ", retained" : "");
  pkg::mqtt::Publish packet{.topic = topic, .qos = qos, .retained = retained, .id = p->id, .payload = std::move(payload)};
  p->packet = EncodePublishHeader(packet);
  p->payload = std::move(packet.payload);
  impl.Enqueue(p);
  return p->token;
}

std::shared_ptr<Token> Client::Subscribe(const std::string& filter, uint8_t qos, MessageHandler handler) {
  auto p = std::make_shared<Pending>();
  p->kind = PacketType::kSubscribe;
  p->token = std::make_shared<Token>();
  p->filter = filter;
  if (Error err = CheckText("topic filter", filter)) {
    p->token->Complete(err);
    return p->token;
  }
  if (!ValidFilter(filter)) {
    p->token->Complete(fendral::errors::Plain(fmt::format("invalid topic filter {}", pkg::strutil::Quote(filter))));
    return p->token;
  }
  auto& impl = *impl_;
  std::lock_guard lock(impl.mu);
  if (!impl.Admit(*p, qos, true)) return p->token;
  p->what = fmt::format("SUBSCRIBE (id {}, filter {}, qos {})", p->id, pkg::strutil::Quote(filter), qos);
  p->packet = EncodeSubscribe(p->id, filter, qos);
  impl.subscriptions[filter] = Subscription{.qos = qos, .handler = std::move(handler)};
  impl.Enqueue(p);
  return p->token;
}

void Client::Disconnect(Millis quiesce) {
  auto& impl = *impl_;
  {
    std::lock_guard lock(impl.mu);
    if (!impl.stop) {
      impl.stop = true;
      impl.quiesce = quiesce;
    }
  }
  // Ends an attempt in progress; a connection being served winds down by
  // itself within the quiesce time.
  impl.cancel();
  impl.Wake();
  if (impl.io_thread.joinable()) impl.io_thread.join();
  impl.StopRouter();
  if (impl.router_thread.joinable()) impl.router_thread.join();
}

bool Client::IsConnected() const {
  std::lock_guard lock(impl_->mu);
  return impl_->state == Impl::State::kConnected;
}

}  // namespace pkg::mqtt
