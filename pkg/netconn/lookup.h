// Host name lookups that end at a deadline. An IP address is converted on
// the spot, at no cost beyond the conversion; a name is looked up on a
// helper thread of its own, which the caller leaves behind when the deadline
// passes or the context is canceled (the system's lookup cannot be
// interrupted). Every dial of the tool resolves its host through here.
//
//   ORU_ASSIGN_OR_RETURN(AddrList found, LookupHost(ctx, "api.example", "443", {.until = Clock::now() + 2s}));
//   for (const addrinfo* a = found.get(); a != nullptr; a = a->ai_next) { ... }
#pragma once

#include <netdb.h>
#include <sys/socket.h>

#include <memory>
#include <optional>
#include <string>

#include "fendral/errors/error.h"
#include "pkg/context/context.h"

namespace pkg::netconn {

struct FreeAddrInfo {
  void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};
// The addresses of a lookup, in the system's order of preference.
using AddrList = std::unique_ptr<addrinfo, FreeAddrInfo>;

struct LookupOptions {
  // AF_INET or AF_INET6 for the addresses of one family only.
  int family = AF_UNSPEC;
  // The lookup gives up here at the latest, as it does at the context's
  // deadline; with neither, only a cancellation of the context ends it early.
  std::optional<pkg::context::Clock::time_point> until;
};

// Why a lookup gave no address; its text reads "cannot look up <host>: timed
// out" or "cannot look up <host>: <the system's reason>".
class LookupError : public fendral::errors::ErrorValue {
 public:
  enum Reason { kTimedOut, kNotFound, kFailed };
  LookupError(std::string host, Reason reason, std::string detail)
      : host_(std::move(host)), reason_(reason), detail_(std::move(detail)) {}
  std::string Text() const override { return "cannot look up " + host_ + ": " + detail_; }

  const std::string& host() const { return host_; }
  Reason reason() const { return reason_; }
  // Why, in the tool's words or the system's.
  const std::string& detail() const { return detail_; }

 private:
  std::string host_;
  Reason reason_;
  std::string detail_;
};

// The addresses for a stream connection to `port` (a number or a service
// name) of `host`, an IP address or a name; an empty host is the loopback.
// Fails with a LookupError, or with the context's error when it is canceled
// first. A lookup left behind frees what it finds by itself, and does not
// hold up the end of the process. Safe to call from several threads at once.
fendral::errors::Result<AddrList> LookupHost(const pkg::context::Context& ctx, const std::string& host,
                                             const std::string& port, const LookupOptions& options = {});

}  // namespace pkg::netconn
