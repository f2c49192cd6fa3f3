// Network connections as the metadata probe needs them: a `Dialer` seam and
// the plain TCP dialer behind it, which honours the context's deadline.
//
//   auto [ctx, cancel] = pkg::context::Context::Background().WithTimeout(50ms);
//   auto conn = TcpDialer().DialContext(ctx, "tcp", "169.254.169.254:80");
#pragma once

#include <memory>
#include <string_view>

#include "fendral/errors/error.h"
#include "pkg/context/context.h"

namespace cli::mdserver {

// An open connection; closed at the latest when destroyed.
class Conn {
 public:
  virtual ~Conn() = default;
  virtual fendral::errors::Error Close() = 0;
};

class Dialer {
 public:
  virtual ~Dialer() = default;
  // Connects to address ("host:port") over network ("tcp", "tcp4", "tcp6"),
  // giving up when ctx ends.
  virtual fendral::errors::Result<std::unique_ptr<Conn>> DialContext(const pkg::context::Context& ctx,
                                                                     std::string_view network,
                                                                     std::string_view address) = 0;
};

// Plain TCP connections with no proxy. Errors read "cannot connect to ADDR: ..."
// ("connection refused", "timed out").
class TcpDialer : public Dialer {
 public:
  fendral::errors::Result<std::unique_ptr<Conn>> DialContext(const pkg::context::Context& ctx,
                                                             std::string_view network,
                                                             std::string_view address) override;
};

}  // namespace cli::mdserver
