#include "pkg/netconn/lookup.h"

#include <pthread.h>

#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <mutex>

#include "pkg/fs/path_error.h"

namespace pkg::netconn {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;
using pkg::context::Clock;

// The lookup thread's stack: several times what the system's lookup needs
// (its own helper threads make do with under a fifth of this), with room
// for a signal handler on top. Lookups left behind hold no more of the
// address space than this each.
constexpr size_t kStackSize = 512 * 1024;

// One lookup on its thread, shared by that thread and the caller: whichever
// lets go last frees it, and with it what the lookup found.
struct Pending {
  std::string host;
  std::string port;
  addrinfo hints{};
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  int code = 0;
  int errnum = 0;
  AddrList found;
};

Error Lookup(const std::string& host, LookupError::Reason reason, std::string detail) {
  return std::make_shared<LookupError>(host, reason, std::move(detail));
}

Error Failure(const std::string& host, int code, int errnum) {
  std::string detail;
  if (code == EAI_SYSTEM) {
    detail = pkg::fs::ErrnoText(errnum);
  } else {
    detail = ::gai_strerror(code);
    if (!detail.empty()) detail[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(detail[0])));
  }
  const bool missing = code == EAI_NONAME || code == EAI_NODATA || code == EAI_ADDRFAMILY;
  return Lookup(host, missing ? LookupError::kNotFound : LookupError::kFailed, std::move(detail));
}

void* RunLookup(void* arg) {
  std::shared_ptr<Pending> p;
  {
    std::unique_ptr<std::shared_ptr<Pending>> handed(static_cast<std::shared_ptr<Pending>*>(arg));
    p = std::move(*handed);
  }
  addrinfo* found = nullptr;
  const int code = ::getaddrinfo(p->host.c_str(), p->port.c_str(), &p->hints, &found);
  const int errnum = errno;
  // Released before `p`: the caller may have let go already.
  std::lock_guard lock(p->mu);
  p->found.reset(found);
  p->code = code;
  p->errnum = errnum;
  p->done = true;
  p->cv.notify_all();
  return nullptr;
}

// Starts the lookup's thread, detached: nothing waits for it to end, the
// end of the process neither. 0 or the error number of the failed start.
int Start(const std::shared_ptr<Pending>& p) {
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) return rc;
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attr, kStackSize);
  auto* handed = new std::shared_ptr<Pending>(p);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, RunLookup, handed);
  pthread_attr_destroy(&attr);
  if (rc != 0) delete handed;
  return rc;
}

}  // namespace

Result<AddrList> LookupHost(const pkg::context::Context& ctx, const std::string& host, const std::string& port,
                            const LookupOptions& options) {
  addrinfo hints{};
  hints.ai_family = options.family;
  hints.ai_socktype = SOCK_STREAM;
  const char* node = host.empty() ? nullptr : host.c_str();
  addrinfo numeric = hints;
  numeric.ai_flags = AI_NUMERICHOST;
  addrinfo* found = nullptr;
  const int code = ::getaddrinfo(node, port.c_str(), &numeric, &found);
  if (code == 0) return AddrList(found);
  // Anything but a host that is no address literal fails the same way
  // whatever looks it up.
  if (code != EAI_NONAME || node == nullptr) return Failure(host, code, errno);

  std::optional<Clock::time_point> end = options.until;
  if (auto deadline = ctx.Deadline(); deadline && (!end || *deadline < *end)) end = deadline;
  if (end && Clock::now() >= *end) return Lookup(host, LookupError::kTimedOut, "timed out");
  if (ctx.Done()) return ctx.Err();

  auto p = std::make_shared<Pending>();
  p->host = host;
  p->port = port;
  p->hints = hints;
  if (int rc = Start(p); rc != 0) return Lookup(host, LookupError::kFailed, pkg::fs::ErrnoText(rc));
  // Dropped after the lock below is released: a cancellation running at that
  // moment takes the lock too.
  auto woken = ctx.OnCancel([p] {
    std::lock_guard lock(p->mu);
    p->cv.notify_all();
  });
  std::unique_lock lock(p->mu);
  auto settled = [&] { return p->done || ctx.Done(); };
  if (end) {
    p->cv.wait_until(lock, *end, settled);
  } else {
    p->cv.wait(lock, settled);
  }
  if (p->done) {
    if (p->code != 0) return Failure(host, p->code, p->errnum);
    return std::move(p->found);
  }
  if (end && Clock::now() >= *end) return Lookup(host, LookupError::kTimedOut, "timed out");
  return ctx.Err();
}

}  // namespace pkg::netconn
