// The program body: runs exactly one command line and turns its outcome into
// the exit code. Tests call it in-process with their own streams.
//
//   RunEnvironment env = RealParams(argc, argv);
//   return MainRetCode(env);
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/framework/deps_impl.h"
#include "fendral/errors/error.h"
#include "pkg/ioutil2/writer.h"
#include "pkg/logutil/hider.h"

namespace cli::cmd::oru {

using RunEnvironment = framework::RunEnvironment;

// The environment of this process.
RunEnvironment RealParams(int argc, char** argv);

int MainRetCode(RunEnvironment& env);
// Makes the root command of one execution; the tool's is public_::CMD.
using RootMaker = std::function<std::unique_ptr<framework::Command>()>;
// The program body over another root (benchmarks of the tree itself).
int MainRetCode(RunEnvironment& env, const RootMaker& make_root);

// The trace-log file as its writers share it: the loggers' entries and the
// copies of the two streams. Every entry starts on its own line: a line that
// one writer left open (output without a line end, such as raw bytes) is
// ended before another writer's text. Each writer's text reaches the file
// through a pkg::logutil::Hider of its own: private keys and the run's
// secrets are written as "*** hidden ***", also a secret that one write of
// the writer begins and its next goes on with; standard output itself keeps
// them. End writes what the hiders hold at the run's end.
// A file that fails a write is left alone from then on, after one warning on
// `warn` (when given): the run goes on without its log.
class TraceLogLines {
 public:
  explicit TraceLogLines(std::shared_ptr<pkg::ioutil2::Writer> file, std::shared_ptr<pkg::ioutil2::Writer> warn = {})
      : file_(std::move(file)), warn_(std::move(warn)) {}
  // Writes `data` for `source`, every line that starts here behind `prefix`;
  // a line of `source` that no other writer interrupted goes on unprefixed.
  // Never fails: a failed write is the warning above.
  fendral::errors::Error Write(const void* source, std::string_view prefix, std::string_view data);
  // Writes the pieces for `source` as Write writes the text they make, no
  // other writer's text between them: the hider of `source` reads them one
  // after another, as the pieces of its stream.
  fendral::errors::Error WritePieces(const void* source, std::string_view prefix,
                                     std::span<const std::string_view> pieces);
  // Writes what each writer's hider holds, in the order the writers first
  // wrote: the end of their texts. Never fails, as Write.
  void End();
  // Whether the file's last line is unfinished. Takes no lock, for the last
  // words of a failing process.
  bool LineOpen() const { return open_.load() != nullptr; }

 private:
  // Under mu_: `data` of `source` hidden and put.
  void HideAndPut(const void* source, std::string_view prefix, std::string_view data);
  // Under mu_: `shown` of `source`, as Write writes it.
  void Put(const void* source, std::string_view prefix, std::string_view shown);
  // Under mu_: the file's write, or its failure warned of and left be.
  fendral::errors::Error Written(fendral::errors::Error err);

  std::mutex mu_;
  std::shared_ptr<pkg::ioutil2::Writer> file_;
  std::shared_ptr<pkg::ioutil2::Writer> warn_;
  bool failed_ = false;
  // The writer whose line is unfinished; none at the start of a line.
  std::atomic<const void*> open_{nullptr};
  std::string buf_;
  // Each writer's hider and prefix, by the writer.
  struct Source {
    const void* writer;
    std::string prefix;
    pkg::logutil::Hider hider;
  };
  std::vector<Source> sources_;
};

// Trace-log lines of a stream: every line gets the prefix, also when a line
// arrives in several writes.
class PrefixWriter : public pkg::ioutil2::Writer {
 public:
  PrefixWriter(std::string prefix, std::shared_ptr<TraceLogLines> lines)
      : prefix_(std::move(prefix)), lines_(std::move(lines)) {}
  fendral::errors::Error Write(std::string_view data) override { return lines_->Write(this, prefix_, data); }

 private:
  std::string prefix_;
  std::shared_ptr<TraceLogLines> lines_;
};

// The number of trace logs to keep: ORU_CLI_KEEP_LOG_FILES, or 30.
int64_t KeepLogFileNum();
// The leading words that may name the trace-log file.
std::vector<std::string> FilterArgsForLogFileName(const std::vector<std::string>& words);
// The error report on the run's standard error: the messages, the ids block
// when asked for, and the trace-log hint.
void HandleError(framework::Deps& deps, const std::string& trace_file, const fendral::errors::Error& err,
                 const std::string& trace_id);
void WriteTraceLog(framework::Deps& deps, const std::string& trace_file, const fendral::errors::Error& err);

// The error that an exception escaping a command, or any other task of the
// run, becomes, instead of an abort: one line, exit code 1.
inline constexpr const char* kInternalErrorText = "internal error: an unexpected failure stopped the command";
// Makes an exception that escapes any task of the process end it with that
// line on standard error (and in the trace log while it is open) and exit
// code 1. The program's entry calls it first.
void InstallLastNet();

// "ERROR: initialise failed: %s\n".
std::string InitialiseError(const fendral::errors::Error& err);

}  // namespace cli::cmd::oru
