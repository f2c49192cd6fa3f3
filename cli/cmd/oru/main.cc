#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "cli/cmd/oru/run.h"
#include "cli/cmd/oru/thread_dump.h"

namespace {

// A closed standard descriptor would be the number the next opened file
// gets: the trace log would then receive what the command prints (a token
// included) as its output. Each closed one is opened on /dev/null before
// anything else runs, the static set-up of every library included; read-only,
// so output written to it fails as it would on a full disk, and input reads
// as empty.
__attribute__((constructor(101))) void OpenClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is `fd` itself, since those below are open.
    if (::open("/dev/null", O_RDONLY) != fd) std::_Exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  cli::cmd::oru::InstallLastNet();
  cli::cmd::oru::InstallThreadDump();
  auto env = cli::cmd::oru::RealParams(argc, argv);
  int code = cli::cmd::oru::MainRetCode(env);
  // Everything the run wrote has reached its file or stream by now. Ending
  // here skips the destructors of static objects: one per schema file, each
  // faulting in a page of code, and none of them with anything to save; it
  // also spares background tasks (the update check) a runtime torn down
  // under them.
  std::fflush(nullptr);
  std::_Exit(code);
}

// The gRPC runtime sizes its pools by these two: its event engine keeps one
// idle thread per core, each one started with the first channel and joined at
// the end of the run. A run makes a handful of calls, so the runtime is told of
// two cores; its pools still grow when work waits. The current core must stay
// below the count, since per-core tables are indexed by it. Defined here, in
// the program itself, they replace the runtime's own.
extern "C" unsigned gpr_cpu_num_cores(void) { return 2; }

extern "C" unsigned gpr_cpu_current_cpu(void) {
  int cpu = sched_getcpu();
  return cpu < 0 ? 0 : static_cast<unsigned>(cpu) % 2;
}
