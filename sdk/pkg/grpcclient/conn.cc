#include "sdk/pkg/grpcclient/conn.h"

#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <optional>

#include "api/pkg/log/grpcbridge/grpcbridge.h"
#include "api/pkg/log/logger.h"
#include "fendral/errors/wrapper.h"
#include "pkg/crypto/openssl_init.h"
#include "pkg/grpcstatus/status.h"
#include "pkg/netconn/http_client.h"
#include "pkg/netconn/proxy.h"
#include "sdk/dial/probe.h"
#include "sdk/pkg/grpcclient/channel_security.h"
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
DialOption WithCallTimeout(std::chrono::nanoseconds timeout) {
  return [timeout](DialSettings& s) { s.call_timeout = timeout; };
}

DialOption WithSecurity(Security security, std::string root_certs) {
  // Made here, so that the channels of one SDK share the chosen roots.
  auto roots = std::make_shared<ServerRoots>(std::move(root_certs));
  return [security, roots](DialSettings& s) {
    s.security = security;
    s.roots = roots;
  };
}
DialOption WithProxyFromEnvironment() {
  return [](DialSettings& s) { s.proxy_from_environment = true; };
}
DialOption WithUserAgent(std::string user_agent) {
  return [ua = std::move(user_agent)](DialSettings& s) { s.user_agent = ua; };
}
DialOption WithMaxReceiveMessageSize(int bytes) {
  return [bytes](DialSettings& s) { s.max_receive_message_size = bytes; };
}

ChannelConn::ChannelConn(std::string target, std::shared_ptr<grpc::Channel> channel, DialSettings settings)
    : target_(std::move(target)), channel_(std::move(channel)), settings_(std::move(settings)) {
  if (settings_.unary) unary_.push_back(settings_.unary);
  for (auto& i : settings_.unary_chain) unary_.push_back(i);
  if (settings_.stream) stream_.push_back(settings_.stream);
  for (auto& i : settings_.stream_chain) stream_.push_back(i);
}

Error ChannelConn::Invoke(const Context& ctx, const std::string& method, const google::protobuf::Message& request,
                   google::protobuf::Message* reply, const CallOptions& opts) const {
  // Each interceptor gets as `next` the rest of the chain, ending in the transport.
  std::function<Error(size_t, const Context&, const CallOptions&)> step =
      [&](size_t i, const Context& c, const CallOptions& o) -> Error {
    if (i == unary_.size()) return UnaryTransport(c, method, request, reply, *this, o, settings_.call_timeout);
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
  std::function<Result<std::shared_ptr<ClientStream>>(size_t, const Context&, const CallOptions&)> step =
      [&](size_t i, const Context& c, const CallOptions& o) -> Result<std::shared_ptr<ClientStream>> {
    if (i == stream_.size()) return StreamTransport(c, desc, *this, method, o);
    Streamer next = [&step, i](const Context& c2, const StreamDesc&, const Conn&, const std::string&,
                               const CallOptions& o2) { return step(i + 1, c2, o2); };
    return stream_[i](c, desc, *this, method, next, o);
  };
  return step(0, ctx, opts);
}

Error ChannelConn::Close() {
  // The channel's transports close when the last holder of the connection drops it.
  closed_ = true;
  return nullptr;
}

namespace {

// The longest one connect of the probe waits for an answer.
constexpr std::chrono::milliseconds kProbeTimeout{5000};

// Where a channel's connections go: straight to the target, or to a proxy
// whose tunnel the runtime opens to the target.
struct Route {
  std::string target;
  std::optional<pkg::netconn::ProxyURL> proxy;
};

// Waits until the channel is ready, the deadline passes, or the server's
// chain was refused: a refusal repeats on every attempt, so it is not
// waited out, and neither is a proxy that refuses the tunnel or takes no
// connection. Each time the channel's attempt fails, a plain connect to the
// address the channel connects to (or a tunnel through the proxy) learns
// why, within the deadline; a dial that times out names the last reason so
// learnt.
Error WaitUntilReady(grpc::Channel& channel, std::chrono::system_clock::time_point deadline,
                     const ServerRefusal* refusal, const Route& route) {
  std::optional<std::string> last_failure;
  for (auto state = channel.GetState(true); state != GRPC_CHANNEL_READY; state = channel.GetState(true)) {
    if (refusal) {
      if (auto text = refusal->Get()) return fendral::errors::Plain(*text);
    }
    if (state == GRPC_CHANNEL_TRANSIENT_FAILURE) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::system_clock::now());
      if (left.count() > 0 && route.proxy) {
        if (Error err = pkg::netconn::CheckProxyTunnel(pkg::context::Context::Background(), *route.proxy, route.target,
                                                       std::min(left, kProbeTimeout))) {
          return err;
        }
      } else if (left.count() > 0) {
        last_failure = dial::ConnectFailure(route.target, std::min(left, kProbeTimeout));
      }
    }
    if (!channel.WaitForStateChange(state, deadline)) {
      if (!last_failure) return fendral::errors::Plain("context deadline exceeded");
      return fendral::errors::Plain("context deadline exceeded (last attempt: " + *last_failure + ")");
    }
  }
  return nullptr;
}

}  // namespace

Result<std::shared_ptr<Conn>> Dial(const std::string& target, const std::vector<DialOption>& options) {
  DialSettings settings;
  for (const auto& option : options) option(settings);
  // Before anything of the runtime starts: the first channel starts it.
  ORU_RETURN_IF_ERROR(CheckRoomForChannel(/*runtime_starts=*/grpc_is_initialized() == 0));
  pkg::crypto::InitOpenSSL();

  grpc::ChannelArguments args;
  if (!settings.user_agent.empty()) args.SetUserAgentPrefix(settings.user_agent);
  if (settings.max_receive_message_size >= 0) args.SetMaxReceiveMessageSize(settings.max_receive_message_size);
  // The runtime's own reading of the environment is replaced by ours (the
  // runtime keeps the first value an argument is given).
  args.SetInt("grpc.enable_http_proxy", 0);
  auto log = api::log::L()->Named("grpc");
  Route route{.target = target};
  std::string channel_target = target;
  if (settings.proxy_from_environment && !target.starts_with("unix:")) {
    ORU_ASSIGN_OR_RETURN(route.proxy, pkg::netconn::ProxyForAddress(target));
  }
  if (route.proxy) {
    // The channel connects to the proxy and opens its tunnel to the target
    // with the runtime's CONNECT handshake; the target stays the name the
    // server's certificate is checked against and the calls' authority.
    channel_target = route.proxy->host;
    args.SetString("grpc.http_connect_server", target);
    args.SetString(GRPC_ARG_DEFAULT_AUTHORITY, target);
    if (std::string authorization = pkg::netconn::ProxyAuthorization(*route.proxy); !authorization.empty()) {
      // The runtime writes its channel's arguments into its own log lines.
      api::log::grpcbridge::HideInRuntimeLines(authorization.substr(authorization.find(' ') + 1));
      api::log::grpcbridge::HideInRuntimeLines(route.proxy->user_info);
      args.SetString("grpc.http_connect_headers", "Proxy-Authorization:" + authorization);
    }
    log->Debug(fmt::format("Using proxy {} for dialing {}", route.proxy->host, target));
  }
  if (!settings.roots) settings.roots = std::make_shared<ServerRoots>("");
  ORU_ASSIGN_OR_RETURN(ChannelSecurity security, NewChannelSecurity(settings.security, *settings.roots));
  if (security.refusal) log->Debug(fmt::format("Verifying {} with {}", target, settings.roots->Source()));
  auto channel = grpc::CreateCustomChannel(channel_target, security.credentials, args);
  if (settings.block_timeout) {
    log->Debug(fmt::format("Dialing {} with timeout {}s", target,
                           std::chrono::duration<double>(*settings.block_timeout).count()));
    if (Error err = WaitUntilReady(*channel, std::chrono::system_clock::now() + *settings.block_timeout,
                                   security.refusal.get(), route)) {
      log->Warn(fmt::format("Dial {} failed: {}", target, fendral::errors::TextOf(err)));
      return err;
    }
    log->Debug(fmt::format("Dial {} successfully connected to: {}", target, target));
  } else {
    log->Debug(fmt::format("Dialing {} without deadline", target));
  }
  return std::make_shared<ChannelConn>(target, std::move(channel), std::move(settings));
}

}  // namespace sdk::grpcclient
