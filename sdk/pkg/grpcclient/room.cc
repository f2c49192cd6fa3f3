#include "sdk/pkg/grpcclient/room.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include <fmt/format.h>

namespace sdk::grpcclient {

namespace {

using fendral::errors::Error;

// The address space a thread of default attributes maps for its stack.
size_t ThreadStackSpace() {
  pthread_attr_t attr;
  if (::pthread_getattr_default_np(&attr) != 0) return 0;
  size_t stack = 0, guard = 0;
  (void)::pthread_attr_getstacksize(&attr, &stack);
  (void)::pthread_attr_getguardsize(&attr, &guard);
  ::pthread_attr_destroy(&attr);
  return stack + guard;
}

// Under an address-space limit, whether the stacks of `threads` threads and
// `heap` bytes still fit: reserved at once (inaccessible, so nothing is
// committed) and given back.
Error CheckAddressSpace(int threads, size_t heap) {
  rlimit as{};
  if (::getrlimit(RLIMIT_AS, &as) != 0 || as.rlim_cur == RLIM_INFINITY) return nullptr;
  const size_t room = threads * ThreadStackSpace() + heap;
  void* reserved = ::mmap(nullptr, room, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (reserved == MAP_FAILED) {
    return fendral::errors::Plain(
        fmt::format("not enough memory to start a connection: the address space limit of {} MiB leaves no room "
                    "for its {} threads ({} MiB)",
                    as.rlim_cur >> 20, threads, room >> 20));
  }
  ::munmap(reserved, room);
  return nullptr;
}

}  // namespace

int OpenableDescriptors(int wanted) {
  std::vector<int> opened;
  opened.reserve(wanted);
  bool known = true;
  while (static_cast<int>(opened.size()) < wanted) {
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
      // Only a full table counts: with no standard input to copy, nothing
      // is known and nothing is refused.
      known = errno == EMFILE || errno == ENFILE;
      break;
    }
    opened.push_back(fd);
  }
  for (int fd : opened) ::close(fd);
  return known ? static_cast<int>(opened.size()) : wanted;
}

Error CheckRoomForChannel(bool runtime_starts, bool relayed, bool looks_up_name) {
  const int wanted = kChannelDescriptors + (looks_up_name ? kLookupDescriptors : 0) +
                     (runtime_starts ? kRuntimeDescriptors : 0) + (relayed ? kRelayedDescriptors : 0);
  if (const int free = OpenableDescriptors(wanted); free < wanted) {
    rlimit files{};
    (void)::getrlimit(RLIMIT_NOFILE, &files);
    return fendral::errors::Plain(
        fmt::format("too many open files to start a connection: it needs {} more file descriptors, {} can be opened "
                    "(the limit is {} open files)",
                    wanted, free, files.rlim_cur));
  }
  const int threads = (runtime_starts ? kRuntimeThreads : 0) + (relayed ? kRelayedThreads : 0);
  if (threads == 0) return nullptr;
  return CheckAddressSpace(threads, runtime_starts ? kRuntimeHeap : 0);
}

}  // namespace sdk::grpcclient
