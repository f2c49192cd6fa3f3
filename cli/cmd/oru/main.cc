#include <sched.h>

#include <cstdio>
#include <cstdlib>

#include "cli/cmd/oru/run.h"

int main(int argc, char** argv) {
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
