#include "sdk/pkg/grpcclient/conn.h"

#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <optional>

#include "api/pkg/log/grpcbridge/grpcbridge.h"
#include "fendral/errors/wrapper.h"
#include "pkg/crypto/openssl_init.h"
#include "pkg/grpcstatus/status.h"
#include "pkg/logutil/own_words.h"
#include "pkg/netconn/conn.h"
#include "pkg/netconn/proxy.h"
#include "sdk/dial/dialer.h"
#include "sdk/dial/probe.h"
#include "sdk/dial/target.h"
#include "sdk/pkg/grpcclient/channel_peer.h"
#include "sdk/pkg/grpcclient/channel_security.h"
#include "sdk/pkg/grpcclient/dial_relay.h"
#include "sdk/pkg/grpcclient/room.h"
#include "sdk/pkg/grpcclient/transport.h"

namespace sdk::grpcclient {

DialOption WithUnaryInterceptor(UnaryInterceptor interceptor) {
  return [i = std::move(interceptor)](DialSettings& s) { s.unary = i; };
}
DialOption WithStreamInterceptor(StreamInterceptor interceptor) {
  return [i = std::move(interceptor)](DialSettings& s) { s.stream = i; };
}
DialOption WithChainUnaryInterceptor(UnaryInterceptor interceptor) {
  return [i = std::move(interceptor)](DialSettings& s) { s.unary_chain.push_back(i); };
}
DialOption WithChainStreamInterceptor(StreamInterceptor interceptor) {
  return [i = std::move(interceptor)](DialSettings& s) { s.stream_chain.push_back(i); };
}
DialOption WithBlock(std::chrono::nanoseconds timeout) {
  return [timeout](DialSettings& s) { s.block_timeout = timeout; };
}

DialOption WithSecurity(Security security, std::string root_certs) {
  // Made here, so that the channels of one SDK share the chosen roots.
  auto roots = std::make_shared<ServerRoots>(std::move(root_certs));
  return [security, roots](DialSettings& s) {
    s.security = security;
    s.roots = roots;
  };
}
DialOption WithProxyDialer(pkg::netconn::ProxyChooser chooser) {
  if (!chooser) chooser = dial::httpProxyFromEnvironment;
  return [chooser = std::move(chooser)](DialSettings& s) { s.proxy_chooser = chooser; };
}
DialOption WithUserAgent(std::string user_agent) {
  return [ua = std::move(user_agent)](DialSettings& s) { s.user_agent = ua; };
}
DialOption WithMaxReceiveMessageSize(int bytes) {
  return [bytes](DialSettings& s) { s.max_receive_message_size = bytes; };
}

ChannelConn::ChannelConn(std::string target, std::shared_ptr<grpc::Channel> channel, DialSettings settings)
    : ChannelConn(std::move(target), std::move(channel), std::move(settings), nullptr) {}

ChannelConn::ChannelConn(std::string target, std::shared_ptr<grpc::Channel> channel, DialSettings settings,
                         std::unique_ptr<DialRelay> relay)
    : target_(std::move(target)),
      relay_(std::move(relay)),
      channel_(std::move(channel)),
      settings_(std::move(settings)) {
  if (settings_.unary) unary_.push_back(settings_.unary);
  for (auto& i : settings_.unary_chain) unary_.push_back(i);
  if (settings_.stream) stream_.push_back(settings_.stream);
  for (auto& i : settings_.stream_chain) stream_.push_back(i);
}

Error ChannelConn::Invoke(const Context& ctx, const std::string& method, const google::protobuf::Message& request,
                   google::protobuf::Message* reply, const CallOptions& opts) const {
  // The method's name is the tool's own in every line about the call.
  pkg::logutil::TellOwnWord(method);
  // Each interceptor gets as `next` the rest of the chain, ending in the transport.
  std::function<Error(size_t, const Context&, const CallOptions&)> step =
      [&](size_t i, const Context& c, const CallOptions& o) -> Error {
    if (i == unary_.size()) return UnaryTransport(c, method, request, reply, *this, o);
    UnaryInvoker next = [&step, i](const Context& c2, const std::string&, const google::protobuf::Message&,
                                   google::protobuf::Message*, const Conn&, const CallOptions& o2) {
      return step(i + 1, c2, o2);
    };
    return unary_[i](c, method, request, reply, *this, next, o);
  };
  return step(0, ctx, opts);
}

Result<std::shared_ptr<ClientStream>> ChannelConn::NewStream(const Context& ctx, const StreamDesc& desc,
                                                             const std::string& method,
                                                             const CallOptions& opts) const {
  pkg::logutil::TellOwnWord(method);
  std::function<Result<std::shared_ptr<ClientStream>>(size_t, const Context&, const CallOptions&)> step =
      [&](size_t i, const Context& c, const CallOptions& o) -> Result<std::shared_ptr<ClientStream>> {
    if (i == stream_.size()) return StreamTransport(c, desc, *this, method, o);
    Streamer next = [&step, i](const Context& c2, const StreamDesc&, const Conn&, const std::string&,
                               const CallOptions& o2) { return step(i + 1, c2, o2); };
    return stream_[i](c, desc, *this, method, next, o);
  };
  return step(0, ctx, opts);
}

ChannelConn::~ChannelConn() = default;

Error ChannelConn::Close() {
  // The channel's transports close when the last holder of the connection drops it.
  closed_ = true;
  return nullptr;
}

namespace {

using Clock = pkg::context::Clock;

// The longest one attempt beside the channel waits for an answer.
constexpr std::chrono::milliseconds kProbeTimeout{5000};
// How long one wait for the channel's next state lasts before the dial's
// context is looked at again: a cancelled dial ends within this.
constexpr std::chrono::milliseconds kWaitSlice{100};
// The most a header or trailer block of an answer may hold (each entry
// counted with its name and 32 bytes more): a status text of up to 1 MiB
// and 8 KiB for the other entries. A larger block fails the call in place
// of the server's status.
constexpr int kMaxReceivedMetadata = (1 << 20) + (8 << 10);

// What attempts beside the channel learn, within `timeout`, of why the
// channel's attempts fail: through the relay the channel's handshakes over a
// dial of its own; else, at each address the channel dials (the registry's
// subchannels of `channel_target`, or the target's own reading before
// there are any), a plain connect and the handshakes after it.
std::optional<dial::AttemptFailure> ProbeAttempt(const Context& ctx, const std::string& channel_target,
                                                 const dial::Target& target, bool tls, const DialRelay* relay,
                                                 std::chrono::milliseconds timeout) {
  if (relay) return relay->Probe(ctx, timeout);
  std::vector<dial::Target> dialled;
  for (const std::string& address : DialledAddresses(channel_target)) {
    if (auto read = dial::ReadTarget(address); read.ok()) dialled.push_back(*std::move(read));
  }
  return dial::ChannelAttemptFailure(ctx, target, dialled, tls, Clock::now() + timeout);
}

// Waits until the channel is ready, the deadline passes, the context ends,
// or an attempt failed in a way that repeats on every attempt: the server's
// chain was refused, the relay's dial failed, or the server speaks no
// HTTP/2; those are not waited out. Each time the channel's attempt fails,
// an attempt beside it learns why, within the deadline; so does one made
// when the end nears with no reason learnt (a channel whose name lookup or
// handshake never ends stays connecting). A dial that times out names the
// last reason so learnt. The deadline is on the steady clock: a step of the
// wall clock neither cuts the dial short nor draws it out.
Error WaitUntilReady(const Context& ctx, grpc::Channel& channel, const std::string& channel_target,
                     Clock::time_point deadline, const ServerRefusal* refusal, const dial::Target& target,
                     const DialRelay* relay, bool tls) {
  const auto probe_by = deadline - std::min<Clock::duration>(kProbeTimeout, (deadline - Clock::now()) / 2);
  std::optional<std::string> last_failure;
  bool probed = false;  // in the present state
  for (auto state = channel.GetState(true); state != GRPC_CHANNEL_READY;) {
    if (refusal) {
      if (auto text = refusal->Get()) return fendral::errors::Plain(*text);
    }
    if (relay) {
      if (Error err = relay->LastDialError()) return err;
    }
    const auto now = Clock::now();
    const bool failed = state == GRPC_CHANNEL_TRANSIENT_FAILURE;
    if (!probed && (failed || (!last_failure && now >= probe_by))) {
      probed = true;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
      if (left.count() > 0) {
        if (auto failure = ProbeAttempt(ctx, channel_target, target, tls, relay, std::min(left, kProbeTimeout))) {
          if (failure->lasting) return fendral::errors::Plain(failure->reason);
          last_failure = failure->reason;
        }
      }
    }
    if (ctx.Done()) return ctx.Err();
    // The runtime takes its wait's end on the wall clock: one slice from
    // now, or what is left of the deadline when that is less.
    const auto wait = std::min<Clock::duration>(kWaitSlice, std::max<Clock::duration>(deadline - Clock::now(), {}));
    if (channel.WaitForStateChange(state, std::chrono::system_clock::now() + wait)) {
      state = channel.GetState(true);
      probed = false;
      continue;
    }
    if (Clock::now() < deadline) continue;
    if (!last_failure) return fendral::errors::Plain("context deadline exceeded");
    return fendral::errors::Plain("context deadline exceeded (last attempt: " + *last_failure + ")");
  }
  return nullptr;
}

// The relay of a channel whose connections go through the proxy dialer;
// null when the runtime connects itself (no proxy for the target, or a
// socket). The relay dials the target's first address.
Result<std::unique_ptr<DialRelay>> RelayFor(const dial::Target& target, const DialSettings& settings) {
  if (!settings.proxy_chooser || target.addresses.empty()) return nullptr;
  const std::string address = target.addresses.front().HostPort();
  ORU_ASSIGN_OR_RETURN(std::optional<pkg::netconn::ProxyURL> proxy, settings.proxy_chooser(address));
  if (!proxy) return nullptr;
  // Each dial through the proxy takes at most the dial's time-out, as a
  // connection the runtime makes itself does; a proxy that goes silent ends
  // it sooner (the proxy dialer's own bound).
  std::chrono::milliseconds timeout{0};
  if (settings.block_timeout) timeout = std::chrono::duration_cast<std::chrono::milliseconds>(*settings.block_timeout);
  return DialRelay::Start({.address = address,
                           .dialer = dial::NewProxyDialer(dial::NewDialer(), settings.proxy_chooser),
                           .dial_timeout = timeout,
                           .tls = settings.security != Security::kPlaintext});
}

}  // namespace

Result<std::shared_ptr<Conn>> Dial(const Context& ctx, const std::string& target,
                                   const std::vector<DialOption>& options) {
  DialSettings settings;
  for (const auto& option : options) option(settings);
  // What the channel will dial; a target it cannot use fails here, not at
  // the dial's end.
  auto read = dial::ReadTarget(target);
  if (!read.ok()) {
    dial::LogDialFailed(dial::ReadTargetAuthority(target).shown, read.error());
    return read.error();
  }
  const dial::Target& dialled = *read;
  pkg::crypto::InitOpenSSL();

  grpc::ChannelArguments args;
  if (!settings.user_agent.empty()) args.SetUserAgentPrefix(settings.user_agent);
  if (settings.max_receive_message_size >= 0) args.SetMaxReceiveMessageSize(settings.max_receive_message_size);
  // The runtime's own reading of the environment is replaced by ours (the
  // runtime keeps the first value an argument is given).
  args.SetInt("grpc.enable_http_proxy", 0);
  // The channel's event trace serves only readers of the runtime's channel
  // registry, and the one reader here (the connected peer) does not need it.
  args.SetInt(GRPC_ARG_MAX_CHANNEL_TRACE_EVENT_MEMORY_PER_NODE, 0);
  // A connection that goes silent under a call is noticed (kKeepaliveTime).
  // The runtime's defaults, kept by setting nothing: pings go only while a
  // call is open, and at most two between the client's own writes. A
  // server's usual policy bears two pings between its own writes and closes
  // the connection at a third ("too_many_pings"), and one without calls far
  // fewer. A call sent on a silent connection needs only the first ping to
  // be noticed.
  args.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, static_cast<int>(kKeepaliveTime.count()));
  args.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, static_cast<int>(kKeepaliveTimeout.count()));
  args.SetInt(GRPC_ARG_MAX_METADATA_SIZE, kMaxReceivedMetadata);
  ORU_ASSIGN_OR_RETURN(std::unique_ptr<DialRelay> relay, RelayFor(dialled, settings));
  // Before anything of the runtime starts (the first channel starts it; the
  // relay does not), with room for the relay's connections too.
  // A channel through the relay connects to the relay's address; one
  // straight to an address looks nothing up.
  const bool looks_up_name = !relay && dialled.LooksUpName();
  ORU_RETURN_IF_ERROR(
      CheckRoomForChannel(/*runtime_starts=*/grpc_is_initialized() == 0, relay != nullptr, looks_up_name));
  std::string channel_target = target;
  if (relay) {
    // The channel connects to the relay; the target's own authority stays
    // the calls' authority and the name the server's certificate is checked
    // against.
    channel_target = relay->ChannelTarget();
    args.SetString(GRPC_ARG_DEFAULT_AUTHORITY, dialled.authority);
  }
  if (!settings.roots) settings.roots = std::make_shared<ServerRoots>("");
  ORU_ASSIGN_OR_RETURN(ChannelSecurity security, NewChannelSecurity(settings.security, *settings.roots));
  if (security.refusal) {
    api::log::grpcbridge::Forward(api::log::Level::kInfo,
                                  fmt::format("Verifying {} with {}", target, settings.roots->Source()));
  }
  auto channel = grpc::CreateCustomChannel(channel_target, security.credentials, args);
  // Through the relay, the proxy dialer logs its own dials; the runtime's
  // direct connects are logged here as the plain dialer logs its own.
  if (settings.block_timeout) {
    const auto deadline = Clock::now() + *settings.block_timeout;
    if (!relay) dial::LogDialing(target, deadline);
    if (Error err = WaitUntilReady(ctx, *channel, channel_target, deadline, security.refusal.get(), dialled,
                                   relay.get(), settings.security != Security::kPlaintext)) {
      if (!relay) dial::LogDialFailed(target, err);
      return err;
    }
    if (!relay) dial::LogConnected(target, ConnectedPeer(target).value_or(target));
  } else if (!relay) {
    dial::LogDialing(target, std::nullopt);
  }
  return std::make_shared<ChannelConn>(target, std::move(channel), std::move(settings), std::move(relay));
}

}  // namespace sdk::grpcclient
