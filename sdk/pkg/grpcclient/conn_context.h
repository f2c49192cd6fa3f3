// The lazy connection table of the SDK: an address is dialled the first time
// a call needs it, concurrent first calls share one dial, and the connection
// is kept until Shutdown closes everything.
//
//   auto cc = NewLazyConnContext({WithDialOptions(options)});
//   ORU_ASSIGN_OR_RETURN(auto conn, cc->GetConn(ctx, "compute.api.example:443"));
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/pkg/grpcclient/conn.h"
#include "sdk/pkg/singleflight/singleflight.h"

namespace sdk::grpcclient {

class ConnContext {
 public:
  virtual ~ConnContext() = default;
  virtual CallOptions GetCallOptions() const = 0;
  virtual Result<std::shared_ptr<Conn>> GetConn(const Context& ctx, const std::string& address) = 0;
  virtual Error Shutdown(const Context& ctx) = 0;
};

// "error dialing endpoint '<address>': <cause>".
class DialError : public fendral::errors::ErrorValue {
 public:
  DialError(Error err, std::string address) : err_(std::move(err)), address_(std::move(address)) {}
  std::string Text() const override;
  Error Unwrap() const override { return err_; }
  const Error& err() const { return err_; }
  const std::string& address() const { return address_; }

 private:
  Error err_;
  std::string address_;
};

// "grpcclient: client connection context closed"; compare with Is.
const Error& ErrConnContextClosed();

struct ConnContextOptions {
  std::vector<DialOption> dial_options;
  CallOptions call_options;
};
using ConnContextOption = std::function<void(ConnContextOptions&)>;
ConnContextOption WithDialOptions(std::vector<DialOption> options);

// Dials with `dialer` instead of Dial (for tests that count dials). The
// context is the table's own: Shutdown cancels it, which ends a dial in
// progress.
using Dialer = std::function<Result<std::shared_ptr<Conn>>(const Context& ctx, const std::string& address,
                                                           const std::vector<DialOption>&)>;
std::unique_ptr<ConnContext> NewLazyConnContext(std::vector<ConnContextOption> options, Dialer dialer = Dial);

}  // namespace sdk::grpcclient
