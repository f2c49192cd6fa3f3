#include "cli/pkg/interrupt/interrupt.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

namespace cli::interrupt {

namespace {

// Installed by the first registration and kept until the first interrupt.
// The signal handler only writes a byte to a pipe; a thread of its own reads
// it and runs the cancellations, which take locks a handler may not.
class Listener {
 public:
  static Listener& Get() {
    static auto* listener = new Listener();
    return *listener;
  }

  void Register(pkg::context::CancelFunc cancel) {
    std::lock_guard lock(mu_);
    if (fired_) return;
    cancels_.push_back(std::move(cancel));
    if (installed_) return;
    installed_ = true;
    if (pipe(pipe_) != 0) return;
    std::signal(SIGINT, [](int) {
      char c = 1;
      (void)!write(Get().pipe_[1], &c, 1);
    });
    std::thread([this] {
      char c;
      while (read(pipe_[0], &c, 1) < 0 && errno == EINTR) {
      }
      std::signal(SIGINT, SIG_DFL);
      std::vector<pkg::context::CancelFunc> cancels;
      {
        std::lock_guard lock(mu_);
        fired_ = true;
        cancels.swap(cancels_);
      }
      for (auto& cancel : cancels) cancel();
    }).detach();
  }

 private:
  std::mutex mu_;
  bool installed_ = false;
  bool fired_ = false;
  int pipe_[2] = {-1, -1};
  std::vector<pkg::context::CancelFunc> cancels_;
};

}  // namespace

void CancelOnInterrupt(pkg::context::CancelFunc cancel) { Listener::Get().Register(std::move(cancel)); }

}  // namespace cli::interrupt
