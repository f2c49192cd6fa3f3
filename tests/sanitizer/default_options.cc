// The sanitizers' run-time settings, linked into every program of the
// sanitizer build, and the hook that records a report of the undefined
// behaviour sanitizer. Every report ends the program and is kept in a file
// of its own under ORU_SANITIZER_LOG, where the test run finds it even when a
// test has captured the program's standard error:
//   <log>.<program>.<pid>         address and leak reports, in full
//   <log>.<program>.<pid>.ubsan   undefined behaviour, the line and the error
//                                 (its stack trace goes to standard error)
// The environment (ASAN_OPTIONS, UBSAN_OPTIONS, LSAN_OPTIONS) still overrides
// any setting.

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

extern "C" {

// Some tests start the tool with a preloaded library (a password database of
// their own); it replaces no memory function, so the run-time library need
// not come first. Each process keeps at most 64 MB of freed memory back to
// catch late uses (a quarter of the default): a run of the tool over
// thousands of names otherwise holds 700 MB, and eight such jobs with their
// test processes may not fit in the machine's memory.
const char* __asan_default_options() {
  return "halt_on_error=1:detect_leaks=1:check_initialization_order=1:verify_asan_link_order=0:log_exe_name=1:"
         "quarantine_size_mb=64:log_path=" ORU_SANITIZER_LOG;
}

// A leak the list ignores leaves no file behind: the count of what it ignored
// is not printed.
const char* __lsan_default_options() { return "print_suppressions=0:suppressions=" ORU_LEAK_SUPPRESSIONS; }

// The undefined behaviour sanitizer has a runtime of its own, which writes to
// standard error whatever log_path says.
const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

void __ubsan_get_current_report_data(const char** kind, const char** message, const char** file, unsigned* line,
                                     unsigned* column, char** address);

// Called for each report before it is printed.
void __ubsan_on_report() {
  const char* kind = "";
  const char* message = "";
  const char* file = "";
  unsigned line = 0;
  unsigned column = 0;
  char* address = nullptr;
  __ubsan_get_current_report_data(&kind, &message, &file, &line, &column, &address);
  char path[4096];
  std::snprintf(path, sizeof path, "%s.%s.%d.ubsan", ORU_SANITIZER_LOG, program_invocation_short_name,
                static_cast<int>(getpid()));
  int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  dprintf(fd, "%s:%u:%u: runtime error: %s (%s)\n", file, line, column, message, kind);
  close(fd);
}

}  // extern "C"
