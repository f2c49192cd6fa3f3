#include "cli/cmd/oru/thread_dump.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "fendral/errors/stack.h"
#include "pkg/interrupt/interrupt.h"

namespace cli::cmd::oru {

namespace {

// Everything here runs in a signal handler: no heap, no locks, only calls
// that a handler may make (and the stack writer, which takes no heap).

std::atomic<pid_t> g_dumper{0};  // the thread that writes the dump
std::atomic<pid_t> g_turn{0};    // the thread asked for its stack
std::atomic<bool> g_turn_done{false};

pid_t ThreadID() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

void Say(const char* text) { (void)!::write(STDERR_FILENO, text, std::strlen(text)); }

void SayNumber(long n) {
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0 && count < 24);
  char out[24];
  for (int i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  (void)!::write(STDERR_FILENO, out, static_cast<size_t>(count));
}

void WriteThread(pid_t tid) {
  Say("thread ");
  SayNumber(tid);
  Say(":\n");
  fendral::errors::WriteStackTo(STDERR_FILENO);
}

void Pause() {
  const timespec one_ms{0, 1000000};
  ::nanosleep(&one_ms, nullptr);
}

// The ids of the process's threads, read from /proc/self/task without a DIR.
template <class Visit>
void EachThread(Visit visit) {
  const int fd = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  alignas(8) char buf[4096];
  for (;;) {
    const long n = ::syscall(SYS_getdents64, fd, buf, sizeof buf);
    if (n <= 0) break;
    for (long at = 0; at < n;) {
      auto* entry = reinterpret_cast<struct dirent64*>(buf + at);
      at += entry->d_reclen;
      if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
      visit(static_cast<pid_t>(std::atol(entry->d_name)));
    }
  }
  ::close(fd);
}

void OnQuit(int) {
  const pid_t self = ThreadID();
  pid_t none = 0;
  if (!g_dumper.compare_exchange_strong(none, self)) {
    // The dumping thread asks each of the others in turn.
    if (g_turn.load() == self) {
      WriteThread(self);
      g_turn_done.store(true);
    }
    return;
  }
  Say("\noru: stopped on request; the stacks of its threads:\n");
  WriteThread(self);
  EachThread([self](pid_t tid) {
    if (tid == self) return;
    g_turn_done.store(false);
    g_turn.store(tid);
    if (::syscall(SYS_tgkill, ::getpid(), tid, SIGQUIT) != 0) return;
    // A thread that blocks the signal never answers.
    for (int waited = 0; waited < 1000 && !g_turn_done.load(); ++waited) Pause();
    if (!g_turn_done.load()) {
      Say("thread ");
      SayNumber(tid);
      Say(": did not answer\n");
    }
  });
  // The exit cleanups (a lock, the group of a program the run waits on) run
  // on the listener's task while this thread lets go of what it holds.
  pkg::interrupt::EndRunBySignal(SIGQUIT);
}

}  // namespace

void InstallThreadDump() {
  struct sigaction action = {};
  action.sa_handler = OnQuit;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGQUIT, &action, nullptr);
}

}  // namespace cli::cmd::oru
