/*
 * Runs work under changed process state without changing the test's own. InChild forks and brings
 * the result back through a pipe, AsUser changes ids inside such a child, and WithFileBound uses a
 * thread with its own mount namespace.
 */
#include "tests/support/other_user.h"

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

namespace oru::testing {

// The full mapping reads "0 0 4294967295"; a namespace with "0 1000 1" is refused. The starting
// values make an unreadable map fail too.
bool CanBecomeAnyUser() {
  if (::geteuid() != 0) return false;
  std::ifstream map("/proc/self/uid_map");
  unsigned long inside = 1, outside = 1, count = 0;
  map >> inside >> outside >> count;
  return inside == 0 && outside == 0 && count == 4294967295UL;
}

std::string InChild(const std::function<std::string()>& work) {
  int out[2];
  if (::pipe(out) != 0) return "child: no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    // The child leaves by _exit, so the exit handlers and buffered output copied from the parent
    // do not run or appear twice.
    const std::string text = work();
    for (size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(out[1], text.data() + done, text.size() - done);
      if (n <= 0) ::_exit(124);
      done += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(out[1]);
  std::string text;
  char buf[512];
  // Reads to the end before waiting, or a text larger than the pipe holds would block both sides.
  // The end comes only because the parent closed its own write end.
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child: ended with " + std::to_string(status);
  return text;
}

std::string AsUser(uid_t uid, gid_t gid, const std::function<std::string()>& work) {
  return InChild([&] {
    // Groups go before the user, since a process that has given up root may no longer change them.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0) {
      return "AsUser: cannot become user " + std::to_string(uid);
    }
    return work();
  });
}

bool WithFileBound(const std::string& source, const std::string& target, const std::function<void()>& work) {
  bool bound = false;
  std::thread own([&] {
    // Private mounts, so that nothing done here reaches the namespace the
    // tests were started in; the namespace goes with the thread.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      return;
    }
    bound = true;
    work();
    ::umount2(target.c_str(), MNT_DETACH);
  });
  // `bound` is read only after the join, so the two threads never use it at once.
  own.join();
  return bound;
}

}  // namespace oru::testing
