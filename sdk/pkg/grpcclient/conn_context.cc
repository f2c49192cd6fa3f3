/*
 * Hands out one stored connection per address, dialling when the table has none. GetConn looks in
 * the table under the mutex, dials without holding it, then takes it again to store the result.
 * Shutdown first marks the table as closing, then cancels the context that the dials run under and
 * closes what was stored. The closing and closed flags, read under the same mutex, decide whether
 * a dial that ends late is kept or closed.
 */
#include "sdk/pkg/grpcclient/conn_context.h"

#include <tuple>

#include "sdk/dial/target.h"

namespace sdk::grpcclient {

std::string DialError::Text() const {
  return "error dialing endpoint '" + address_ + "': " + fendral::errors::TextOf(err_);
}

const Error& ErrConnContextClosed() {
  static const Error kErr = fendral::errors::Plain("grpcclient: client connection context closed");
  return kErr;
}

ConnContextOption WithDialOptions(std::vector<DialOption> options) {
  return [options = std::move(options)](ConnContextOptions& o) {
    // Appended, not replaced: options given in two calls all reach the dialer in order, so with
    // Dial the later of two WithBlock wins while chained interceptors add up.
    o.dial_options.insert(o.dial_options.end(), options.begin(), options.end());
  };
}

namespace {

// Close errors in the list form "N errors occurred:\n\t* ...\n\n".
class CloseErrors : public fendral::errors::ErrorValue {
 public:
  explicit CloseErrors(std::vector<Error> errs) : errs_(std::move(errs)) {}
  std::string Text() const override {
    std::string out = errs_.size() == 1 ? "1 error occurred:" : std::to_string(errs_.size()) + " errors occurred:";
    for (const auto& e : errs_) out += "\n\t* " + fendral::errors::TextOf(e);
    return out + "\n\n";
  }

 private:
  std::vector<Error> errs_;
};

using ConnResult = Result<std::shared_ptr<Conn>>;

class LazyConnContext : public ConnContext {
 public:
  LazyConnContext(ConnContextOptions opts, Dialer dialer) : opts_(std::move(opts)), dialer_(std::move(dialer)) {
    // Rooted in the background context, not in a caller's: one caller giving up does not end a
    // dial that others share.
    std::tie(ctx_, cancel_) = Context::Background().WithCancel();
  }

  CallOptions GetCallOptions() const override { return opts_.call_options; }

  ConnResult GetConn(const Context&, const std::string& address) override {
    {
      std::lock_guard lock(mu_);
      if (closed_ || closing_) return ErrConnContextClosed();
      if (auto it = conns_.find(address); it != conns_.end()) return it->second;
    }
    return dial_.Do(address, [&]() -> ConnResult {
      if (ctx_.Done()) return ErrConnContextClosed();
      auto conn = dialer_(ctx_, address, opts_.dial_options);
      if (!conn.ok()) {
        // Once Shutdown has cancelled the context, whatever error the dialer gave is reported as
        // the closed table. A failed dial stores nothing, so a later call dials again.
        if (ctx_.Done()) return ErrConnContextClosed();
        // Named as every message names a target: without its user information.
        return Error(std::make_shared<DialError>(conn.error(), dial::ReadTargetAuthority(address).shown));
      }
      std::unique_lock lock(mu_);
      // Shutdown may have copied the table while this dial ran; a connection stored now would miss
      // its closing loop, so it is closed here, with the mutex released first.
      if (closed_ || closing_) {
        lock.unlock();
        (*conn)->Close();
        return ErrConnContextClosed();
      }
      conns_[address] = *conn;
      return *conn;
    });
  }

  Error Shutdown(const Context&) override {
    {
      std::lock_guard lock(mu_);
      if (closed_) return nullptr;
      closing_ = true;
    }
    return shutdown_.Do([&]() -> Error {
      std::vector<std::shared_ptr<Conn>> conns;
      {
        std::lock_guard lock(mu_);
        // A dial in progress ends now, with ErrConnContextClosed.
        cancel_();
        // Copied so that the Close calls run without the mutex.
        for (auto& [_, c] : conns_) conns.push_back(c);
      }
      std::vector<Error> errs;
      for (auto& c : conns) {
        // One failing Close does not keep the rest from being closed; the errors are gathered into
        // one.
        if (Error err = c->Close()) errs.push_back(err);
      }
      std::lock_guard lock(mu_);
      // Both flags change under one lock, so GetConn never finds the two false once a Shutdown has
      // begun.
      closed_ = true;
      closing_ = false;
      return errs.empty() ? nullptr : Error(std::make_shared<CloseErrors>(std::move(errs)));
    });
  }

 private:
  ConnContextOptions opts_;
  Dialer dialer_;
  // Every dial runs under ctx_; Shutdown cancels it.
  Context ctx_;
  pkg::context::CancelFunc cancel_;
  std::mutex mu_;
  std::map<std::string, std::shared_ptr<Conn>> conns_;
  bool closed_ = false;
  bool closing_ = false;
  singleflight::Group<std::string, ConnResult> dial_;
  singleflight::Call<Error> shutdown_;
};

}  // namespace

std::unique_ptr<ConnContext> NewLazyConnContext(std::vector<ConnContextOption> options, Dialer dialer) {
  ConnContextOptions opts;
  for (auto& o : options) o(opts);
  return std::make_unique<LazyConnContext>(std::move(opts), std::move(dialer));
}

}  // namespace sdk::grpcclient
