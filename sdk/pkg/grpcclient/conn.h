// A dialled connection: one gRPC channel and the interceptor chains that every
// call on it passes. Dial is the one place where a channel is built.
//
//   ORU_ASSIGN_OR_RETURN(auto conn, Dial(ctx, "api.example:443", {WithBlock(20s), WithSecurity(Security::kTLS)}));
//   Error err = conn->Invoke(ctx, "/pkg.Service/Get", request, &reply, {});
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pkg/netconn/proxy.h"
#include "sdk/pkg/grpcclient/call.h"

namespace grpc {
class Channel;
}

namespace sdk::grpcclient {

enum class Security { kTLS, kTLSSkipVerify, kPlaintext };

class ServerRoots;  // channel_security.h
class DialRelay;    // dial_relay.h

struct DialSettings {
  // The single interceptors run before the chained ones, in chain order.
  UnaryInterceptor unary;
  StreamInterceptor stream;
  std::vector<UnaryInterceptor> unary_chain;
  std::vector<StreamInterceptor> stream_chain;
  // A blocking dial waits until the channel is ready, at most this long.
  std::optional<std::chrono::nanoseconds> block_timeout;
  Security security = Security::kTLS;
  // The roots of verified TLS, shared by every channel dialled with these
  // settings; none means the roots file or the system's roots.
  std::shared_ptr<ServerRoots> roots;
  // Dial through the proxy dialer (NewProxyDialer of sdk/dial) with this
  // chooser; null leaves every connection to the runtime.
  pkg::netconn::ProxyChooser proxy_chooser;
  std::string user_agent;
  int max_receive_message_size = -1;
};

using DialOption = std::function<void(DialSettings&)>;

// Keepalive of every connection. While a call is open and the server has
// sent nothing for kKeepaliveTime, a ping goes out; one not answered within
// kKeepaliveTimeout closes the connection, and its calls fail as
// UNAVAILABLE, which the retry rules repeat on a new connection. So a
// connection that went silent (a proxy that stopped forwarding) holds a call
// for 15 s at most, not for the call's whole time. A live server answers a
// ping at once, however long the call's own answer takes, and one that
// sends data is not pinged; the time is far above any round trip, so a
// slow link is not taken for a silent one.
inline constexpr std::chrono::milliseconds kKeepaliveTime{10000};
inline constexpr std::chrono::milliseconds kKeepaliveTimeout{5000};

DialOption WithUnaryInterceptor(UnaryInterceptor interceptor);
DialOption WithStreamInterceptor(StreamInterceptor interceptor);
DialOption WithChainUnaryInterceptor(UnaryInterceptor interceptor);
DialOption WithChainStreamInterceptor(StreamInterceptor interceptor);
DialOption WithBlock(std::chrono::nanoseconds timeout);
// `root_certs`: PEM roots for kTLS; empty means the roots file or the system's.
DialOption WithSecurity(Security security, std::string root_certs = "");
// Connections to an address that the chooser (by default the environment's
// rule) names a proxy for go through the proxy dialer; the runtime connects
// to the others itself, logged as the plain dialer logs.
DialOption WithProxyDialer(pkg::netconn::ProxyChooser chooser = nullptr);
DialOption WithUserAgent(std::string user_agent);
DialOption WithMaxReceiveMessageSize(int bytes);

// The connection that Dial makes. Thread-safe. The interceptors may refer to
// their owner (the SDK's token middleware does), so a connection must not
// outlive the SDK that dialled it.
class ChannelConn final : public Conn {
 public:
  ChannelConn(std::string target, std::shared_ptr<grpc::Channel> channel, DialSettings settings);
  // `relay` feeds the channel's connections; it stops after the channel is
  // dropped.
  ChannelConn(std::string target, std::shared_ptr<grpc::Channel> channel, DialSettings settings,
              std::unique_ptr<DialRelay> relay);
  ~ChannelConn() override;

  Error Invoke(const Context& ctx, const std::string& method, const google::protobuf::Message& request,
               google::protobuf::Message* reply, const CallOptions& opts) const override;
  Result<std::shared_ptr<ClientStream>> NewStream(const Context& ctx, const StreamDesc& desc,
                                                  const std::string& method, const CallOptions& opts) const override;
  Error Close() override;

  const std::string& target() const override { return target_; }
  const std::shared_ptr<grpc::Channel>& channel() const override { return channel_; }
  bool closed() const override { return closed_; }

 private:
  std::atomic<bool> closed_{false};
  std::string target_;
  // Before the channel, so that it is destroyed after it.
  std::unique_ptr<DialRelay> relay_;
  std::shared_ptr<grpc::Channel> channel_;
  DialSettings settings_;
  std::vector<UnaryInterceptor> unary_;
  std::vector<StreamInterceptor> stream_;
};

// Builds the channel for `target` ("host:port", or any other form the
// runtime reads: sdk/dial/target.h) with the options in order. A target the
// channel cannot use fails at once, saying why. A blocking dial that does
// not get ready in time fails with "context deadline exceeded", followed by
// "(last attempt: <reason>)" when attempts beside the channel, at the
// addresses the channel dials, learnt why its attempts failed ("connection
// refused"); one whose server's certificate chain is refused fails at once
// with the verifier's reason, one whose server speaks no HTTP/2 (it takes no
// "h2" in TLS, or answers in HTTP/1) at once with that, and one whose dial
// through the proxy dialer failed (or whose tunnel closed before TLS) at
// once with the dialer's error. A blocking dial ends when `ctx` is
// cancelled, with the context's error.
Result<std::shared_ptr<Conn>> Dial(const Context& ctx, const std::string& target,
                                   const std::vector<DialOption>& options);

}  // namespace sdk::grpcclient
