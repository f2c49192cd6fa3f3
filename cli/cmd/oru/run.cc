#include "cli/cmd/oru/run.h"

#include <cxxabi.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>
#include <optional>
#include <tuple>
#include <typeinfo>

#include <fmt/format.h>
#include <re2/re2.h>

#include "api/pkg/cliutil/fedcreds/token_cache.h"
#include "api/pkg/cliutil/tracelogs/log_file.h"
#include "api/pkg/cliutil/tracelogs/logger.h"
#include "api/pkg/grpc/util/status.h"
#include "api/pkg/log/grpcbridge/grpcbridge.h"
#include "api/pkg/log/logger.h"
#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/config/credentials.h"
#include "cli/pkg/config/loader.h"
#include "cli/pkg/encoder/visible_text.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/framework/global_params.h"
#include "cli/pkg/framework/masked_args.h"
#include "cli/pkg/framework/request_id.h"
#include "cli/pkg/mdserver/metadata_checker.h"
#include "cli/pkg/public/cmd.h"
#include "cli/pkg/version/version.h"
#include "pkg/clock/clock.h"
#include "pkg/cmdline/flag.h"
#include "pkg/crypto/openssl_init.h"
#include "pkg/exec/child_signals.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/named_file.h"
#include "pkg/fs/private_dir.h"
#include "pkg/logutil/hider.h"
#include "pkg/logutil/own_words.h"
#include "pkg/strutil/numbers.h"

namespace cli::cmd::oru {

using fendral::errors::Error;
namespace log = api::log;

namespace {

// The program name that trace logs and their directories bear: the public
// edition's, whatever edition is built.
constexpr std::string_view kTraceLogProgram = "oru";

// A writer that copies each write into the trace log, then writes it to the
// stream. A failing trace log never costs the stream its output: the log's
// lines (TraceLogLines) warn once and leave the file alone.
class TeeWriter : public pkg::ioutil2::Writer, public pkg::ioutil2::SecretWriter, public pkg::ioutil2::ControlWriter {
 public:
  TeeWriter(std::shared_ptr<pkg::ioutil2::Writer> log, std::shared_ptr<pkg::ioutil2::Writer> stream)
      : log_(std::move(log)), stream_(std::move(stream)) {}
  Error Write(std::string_view data) override { return WriteSecret(data, data); }
  Error WriteSecret(std::string_view data, std::string_view placeholder) override {
    Log(placeholder);
    return stream_->Write(data);
  }
  Error WriteControl(std::string_view controls) override {
    Log(controls);
    return pkg::ioutil2::WriteControl(*stream_, controls);
  }
  bool Terminal() const override { return stream_->Terminal(); }

 private:
  std::shared_ptr<pkg::ioutil2::Writer> log_;
  std::shared_ptr<pkg::ioutil2::Writer> stream_;

  void Log(std::string_view data) { (void)log_->Write(data); }
};

// The line of the terminal that standard output and standard error share:
// which of the two left it unfinished (output broken off mid-line, a
// progress line), if either did.
class TerminalLine {
 public:
  enum class Stream { kNone, kOutput, kError };
  void Wrote(Stream stream, std::string_view data) {
    if (!data.empty()) open_.store(data.back() == '\n' ? Stream::kNone : stream);
  }
  Stream Open() const { return open_.load(); }

 private:
  std::atomic<Stream> open_{Stream::kNone};
};

// Standard error as every message, warning and debug line reaches it, and
// what a command passes past its controls (a job's output, as received):
// through the one hider, so a private key (a refused value quoted in an
// error) and the run's secrets (a token a peer's refusal or a job's output
// repeats) are shown as "*** hidden ***", also where one write leaves them
// open for the next (End writes what it holds at the run's end). On a
// terminal that standard output shares, its text begins on a line of its
// own where the output left one unfinished.
class KeyHidingWriter : public pkg::ioutil2::Writer, public pkg::ioutil2::ControlWriter {
 public:
  KeyHidingWriter(std::shared_ptr<pkg::ioutil2::Writer> out, std::shared_ptr<TerminalLine> line)
      : out_(std::move(out)), line_(std::move(line)) {}
  Error Write(std::string_view data) override {
    std::lock_guard lock(mu_);
    return Pass(data, false);
  }
  // The pieces one after another, no other write between them.
  Error WritePieces(std::span<const std::string_view> pieces) override {
    std::lock_guard lock(mu_);
    for (std::string_view piece : pieces) ORU_RETURN_IF_ERROR(Pass(piece, false));
    return nullptr;
  }
  Error WriteControl(std::string_view controls) override {
    std::lock_guard lock(mu_);
    return Pass(controls, true);
  }
  Error Sync() override { return out_->Sync(); }
  bool Terminal() const override { return out_->Terminal(); }
  Error End() {
    std::lock_guard lock(mu_);
    return Put(hider_.End(), held_control_);
  }

 private:
  // Under mu_, held over the write too, so that the writes go out in the
  // order in which the hider read them.
  Error Pass(std::string_view data, bool control) {
    // What the hider holds was given the other way: it goes out so, first.
    if (control != held_control_ && hider_.Holding()) (void)Put(hider_.End(), held_control_);
    held_control_ = control;
    // Only what came past the controls is a peer's text, in pieces as they
    // fell; the rest is the tool's own, each written whole.
    return Put(
        hider_.HideInPlace(data, control ? pkg::logutil::Hider::Piece::kReceived : pkg::logutil::Hider::Piece::kOwn),
        control);
  }
  Error Put(std::string_view data, bool control) {
    if (data.empty()) return nullptr;
    if (line_) {
      if (line_->Open() == TerminalLine::Stream::kOutput) ORU_RETURN_IF_ERROR(out_->Write("\n"));
      line_->Wrote(TerminalLine::Stream::kError, data);
    }
    return control ? pkg::ioutil2::WriteControl(*out_, data) : out_->Write(data);
  }

  std::shared_ptr<pkg::ioutil2::Writer> out_;
  std::shared_ptr<TerminalLine> line_;  // none where no terminal is shared
  std::mutex mu_;
  pkg::logutil::Hider hider_;
  bool held_control_ = false;  // whether what the hider holds came past the controls
};

// Standard output as the run writes it. The first failed write is kept, so
// that output lost where no caller looked at the write's error (help and
// usage texts) still fails the run. On a terminal that standard error
// shares, where each write leaves the line is told to it.
class OutputWatch : public pkg::ioutil2::Writer {
 public:
  explicit OutputWatch(std::shared_ptr<pkg::ioutil2::Writer> out) : out_(std::move(out)) {}
  Error Write(std::string_view data) override {
    Error err = Keep(out_->Write(data));
    if (line_ && !err) line_->Wrote(TerminalLine::Stream::kOutput, data);
    return err;
  }
  Error Sync() override { return Keep(out_->Sync()); }
  bool Terminal() const override { return out_->Terminal(); }
  Error failure() const {
    std::lock_guard lock(mu_);
    return failure_;
  }
  // Set before the run writes.
  void ShareLine(std::shared_ptr<TerminalLine> line) { line_ = std::move(line); }

 private:
  Error Keep(Error err) {
    std::lock_guard lock(mu_);
    if (err && !failure_) failure_ = err;
    return err;
  }

  std::shared_ptr<pkg::ioutil2::Writer> out_;
  std::shared_ptr<TerminalLine> line_;
  mutable std::mutex mu_;
  Error failure_;
};

std::string Getenv(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string NewTraceID() {
  std::string id = Getenv("ORU_TEST_X_CLIENT_TRACE_ID");
  if (!id.empty()) return id;
  uuid_t u;
  uuid_generate_random(u);
  char text[37];
  uuid_unparse_lower(u, text);
  return text;
}

// "2024-03-05 14:07:09.0421 +0000 UTC".
std::string CurrentTime() {
  auto now = pkg::clock::SystemNow();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
  std::string frac = fmt::format("{:06d}", micros);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  char base[32], zone[16], abbr[16];
  std::strftime(base, sizeof base, "%Y-%m-%d %H:%M:%S", &tm);
  std::strftime(zone, sizeof zone, "%z", &tm);
  std::strftime(abbr, sizeof abbr, "%Z", &tm);
  return fmt::format("{}{}{} {} {}", base, frac.empty() ? "" : ".", frac, zone, abbr);
}

// The command line (the words after the program name) as every message and
// log line quotes it: the values of every secret flag and argument of the
// run's commands hidden. The pre-parse of the global flags quotes it so too.
std::vector<std::string> ShownCommandLine(const std::vector<std::string>& args) {
  auto root = public_::CMD();
  root->flag_binder = framework::BindGlobalFlags;
  return framework::MaskedCommandLine(*root, args);
}

// The whole command line as the debug line shows it.
std::vector<std::string> MaskedArgs(const std::vector<std::string>& args) {
  std::vector<std::string> out = {buildtype::GetParams().BinName};
  for (auto& word : ShownCommandLine(args)) out.push_back(std::move(word));
  return out;
}

std::string DirName(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

api::cliutil::tracelogs::LoggerParams CreateLoggerParams(const RunEnvironment& env,
                                                         const framework::GlobalParams& params) {
  api::cliutil::tracelogs::LoggerParams p;
  p.debug = params.Debug;
  p.debug_grpc = params.DebugGRPC;
  if (!params.ConfigPath.empty()) {
    p.config_dir = DirName(params.ConfigPath);
  } else if (auto config_dir = config::NewLoader({}).ConfigDir(); config_dir.ok()) {
    // The loader's home falls back to the account's home when HOME is unset.
    p.config_dir = *config_dir;
  } else {
    // Without any home the logs go to the user's own private directory in
    // the temporary directory, kept and rotated there from run to run; never
    // to a shared one. When that name is taken by something that is not
    // safely the user's alone, a fresh private directory serves this run.
    std::string tmp = Getenv("TMPDIR");
    p.config_dir = tmp.empty() ? "/tmp" : tmp;
    std::string own = pkg::fs::Join(p.config_dir, fmt::format("{}_logs_{}", kTraceLogProgram, ::geteuid()));
    if (!pkg::fs::MakePrivateDir(own)) {
      p.log_dir = own;
    } else if (params.TraceLogPath.empty()) {
      if (auto fresh = api::cliutil::tracelogs::NewFallbackDir(p, kTraceLogProgram); fresh.ok()) p.log_dir = *fresh;
    }
  }
  p.args_file_name = FilterArgsForLogFileName(params.ArgsWithoutFlags);
  p.trace_path = params.TraceLogPath;
  p.stderr_writer = env.Stderr;
  p.keep_log_files = KeepLogFileNum();
  return p;
}

// The leading words that name commands of the tree; argument values (names,
// ids) never go into a file name. Only the groups the words enter are made.
std::vector<std::string> CommandWords(framework::Command& root, const std::vector<std::string>& words) {
  framework::Command* cur = &root;
  std::vector<std::string> out;
  for (const auto& w : words) {
    framework::Command* next = cur->ReleasedChild(w);
    if (!next) break;
    out.push_back(w);
    cur = next;
  }
  return out;
}

struct TraceLog {
  std::shared_ptr<log::Logger> logger;
  std::shared_ptr<pkg::fs::File> file;
  std::shared_ptr<TraceLogLines> lines;
};

// The trace-log file as the loggers write to it. Every line reaches the
// system as it is written, so flushing the loggers has nothing left to do:
// it does not make the run wait for the disk.
class TraceLogTarget : public pkg::ioutil2::Writer {
 public:
  explicit TraceLogTarget(std::shared_ptr<TraceLogLines> lines) : lines_(std::move(lines)) {}
  Error Write(std::string_view data) override { return lines_->Write(this, "", data); }
  Error WritePieces(std::span<const std::string_view> pieces) override { return lines_->WritePieces(this, "", pieces); }

 private:
  std::shared_ptr<TraceLogLines> lines_;
};

fendral::errors::Result<TraceLog> OpenTraceLog(RunEnvironment& env, const framework::GlobalParams& params,
                                               framework::Command& root) {
  auto lp = CreateLoggerParams(env, params);
  lp.args_file_name = CommandWords(root, lp.args_file_name);
  ORU_ASSIGN_OR_RETURN(std::shared_ptr<pkg::fs::File> file, api::cliutil::tracelogs::LogFile(lp, kTraceLogProgram));
  auto lines = std::make_shared<TraceLogLines>(file, env.Stderr);
  auto target = std::make_shared<TraceLogTarget>(lines);
  auto debug_writer = std::make_shared<pkg::ioutil2::MultiWriter>(
      std::vector<std::shared_ptr<pkg::ioutil2::Writer>>{env.Stderr, target});
  auto logger = api::cliutil::tracelogs::NewLogger(lp, debug_writer, target);
  env.Stdout = std::make_shared<TeeWriter>(std::make_shared<PrefixWriter>("out> ", lines), env.Stdout);
  env.Stderr = std::make_shared<TeeWriter>(std::make_shared<PrefixWriter>("err> ", lines), env.Stderr);
  return TraceLog{logger, file, lines};
}

// The trace-log file while the run writes to it, for the last net of other
// tasks (below); none before it is open and after it is closed.
std::atomic<pkg::fs::File*> g_trace_file{nullptr};
std::atomic<TraceLogLines*> g_trace_lines{nullptr};

// The name of the exception in flight, for the trace log.
std::string CurrentExceptionType() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (!type) return "unknown";
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? name.get() : type->name();
}

// What an exception that escaped the command becomes: one line of this
// tool's own words for the user, the exception's type in the trace log.
// Called inside a catch clause.
Error EscapedException(const log::Logger& logger) {
  logger.Error(kInternalErrorText, {log::String("exception", CurrentExceptionType())});
  return framework::clierrors::New(kInternalErrorText);
}

// The last net of every other task (a background task, a destructor): an
// exception that would end the process by an abort ends it with the same
// one line and exit code 1. Nothing here takes a lock: the task that failed
// may hold any of them.
[[noreturn]] void TerminateWithInternalError() {
  const std::string line = std::string("ERROR: ") + kInternalErrorText + "\n";
  if (pkg::fs::File* file = g_trace_file.load()) {
    // On its own line, after whatever line was left open.
    const TraceLogLines* lines = g_trace_lines.load();
    (void)file->Write((lines && lines->LineOpen() ? "\nerr> " : "err> ") + line);
  }
  for (std::string_view rest = line; !rest.empty();) {
    ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    rest.remove_prefix(static_cast<size_t>(n));
  }
  std::_Exit(1);
}

std::pair<std::shared_ptr<framework::Deps>, Error> MakeDepsAndExecuteCMD(
    const std::shared_ptr<framework::GlobalParams>& params, RunEnvironment& env,
    const std::shared_ptr<log::Logger>& logger, const std::string& trace_id, std::unique_ptr<framework::Command> tree) {
  std::shared_ptr<framework::Deps> deps;
  std::unique_ptr<framework::Command> root;
  Error err;
  auto shutdown_ctx = pkg::context::Context::Background();
  // The last net of the command itself: the specific checks come first, an
  // exception that still escapes is reported as a failure of the run.
  try {
    auto checker = std::make_shared<cli::mdserver::MetadataChecker>(std::make_shared<cli::mdserver::TcpDialer>());
    deps = framework::NewDeps(params, env, logger, checker, trace_id);
    auto ctx = pkg::context::Context::Background().WithOutgoingMetadata("x-client-trace-id", trace_id);
    root = public_::NewCommand(ctx, *deps, std::move(tree));
    err = root->ExecuteC(ctx, env.Args).second;
  } catch (...) {
    err = EscapedException(*logger);
  }
  if (deps) {
    try {
      (void)deps->Shutdown(shutdown_ctx);
    } catch (...) {
      if (!err) err = EscapedException(*logger);
    }
  }
  return {deps, err};
}

// Keeps the dependencies of an execution, with its SDK and so the gRPC
// runtime, until the process ends. Tearing the runtime down waits for every
// thread it started, and without a bound for one that never could start
// (under a low address-space limit); once the run's output, report and trace
// log are written there is nothing left for it to save.
void KeepUntilProcessEnd(std::shared_ptr<framework::Deps> deps) {
  if (!deps) return;
  static auto* kept = new std::vector<std::shared_ptr<framework::Deps>>();
  kept->push_back(std::move(deps));
}

}  // namespace

// Whether a failed run deserves one more try: it failed as unauthenticated,
// the profile signs in through a federation, no fixed IAM token is in use and
// the cached federation token could be marked expired.
static bool ExpireStaleFederationToken(framework::Deps& deps, const Error& err) {
  auto [status, found] = api::grpc::util::StatusFromError(err);
  if (!found || status.code != pkg::grpcstatus::Code::kUnauthenticated) return false;
  auto config = deps.Config(pkg::context::Context::Background());
  if (!config.ok() || !Getenv("ORU_IAM_TOKEN").empty() || config->FederationID.empty()) return false;
  auto path = framework::TokenStorePath(deps);
  if (!path.ok()) return false;
  if (Error expire = api::cliutil::fedcreds::ExpireCurrentCredentials(
          pkg::fs::OsFileSystem::Instance(), *path, buildtype::GetParams().FederationEndpoint, *deps.Log(),
          pkg::clock::RealClock::Instance())) {
    deps.Log()->Error("Expire current IAM-token failed.", {log::String("error", expire->Text())});
    return false;
  }
  deps.Log()->Debug("Expire current IAM-token succeeded.");
  return true;
}

void WriteTraceLog(framework::Deps& deps, const std::string& file_name, const Error& err) {
  if (deps.Debug()) {
    (void)deps.Stderr().Write(fmt::format("Trace log is written to: {}\n", file_name));
  } else if (err && framework::clierrors::NeedTraceLog(err)) {
    (void)deps.Stderr().Write(fmt::format(
        "If you are going to ask for help of cloud support, please send the following trace file: {}\n", file_name));
  }
}

void HandleError(framework::Deps& deps, const std::string& file_name, const Error& err, const std::string& trace_id) {
  std::string report = "ERROR: ";
  auto messages = framework::clierrors::ExtractMessages(err);
  for (size_t i = 0; i < messages.size(); ++i) report += (i ? "\n" : "") + messages[i];
  report += "\n";
  (void)deps.Stderr().Write(report);
  if (deps.Debug() || framework::clierrors::NeedTraceIDs(err)) {
    framework::ServerErrorInfo info = framework::ServerErrorInfoFromError(err);
    std::vector<std::pair<std::string, std::string>> ids = {
        {"operation-id", framework::clierrors::OperationID(err)},
        {"server-request-id", info.ServerRequestID},
        {"client-request-id", info.ClientRequestID},
        {"server-trace-id", info.ServerTraceID},
        {"client-trace-id", trace_id},
    };
    std::string lines;
    std::string names;
    for (const auto& [name, value] : ids) {
      if (value.empty()) continue;
      lines += fmt::format("{}: {}\n", name, value);
      names += (names.empty() ? "" : ", ") + name;
    }
    if (!names.empty()) {
      (void)deps.Stderr().Write("\n\n" + lines + "\nUse " + names + " for investigation of issues in cloud support\n");
    }
  }
  WriteTraceLog(deps, file_name, err);
}

Error TraceLogLines::Write(const void* source, std::string_view prefix, std::string_view data) {
  if (data.empty()) return nullptr;
  std::lock_guard lock(mu_);
  HideAndPut(source, prefix, data);
  return nullptr;
}

Error TraceLogLines::WritePieces(const void* source, std::string_view prefix,
                                 std::span<const std::string_view> pieces) {
  std::lock_guard lock(mu_);
  for (std::string_view piece : pieces) {
    if (!piece.empty()) HideAndPut(source, prefix, piece);
  }
  return nullptr;
}

void TraceLogLines::HideAndPut(const void* source, std::string_view prefix, std::string_view data) {
  if (failed_) return;
  // No private key or secret reaches the file, whichever writer's text holds
  // it; a key that one write of a writer leaves open goes on in its next,
  // and what may begin a secret waits for it.
  auto it = std::find_if(sources_.begin(), sources_.end(), [&](const Source& s) { return s.writer == source; });
  if (it == sources_.end()) it = sources_.insert(sources_.end(), Source{source, std::string(prefix), {}});
  Put(source, prefix, it->hider.HideInPlace(data));
}

void TraceLogLines::End() {
  std::lock_guard lock(mu_);
  for (Source& s : sources_) {
    if (failed_) return;
    if (s.hider.Holding()) Put(s.writer, s.prefix, s.hider.End());
  }
}

void TraceLogLines::Put(const void* source, std::string_view prefix, std::string_view data) {
  if (data.empty()) return;
  const void* open = open_.load();
  open_.store(data.back() == '\n' ? nullptr : source);
  // Another writer's unfinished line is ended; this writer's own goes on.
  const bool close_other = open != nullptr && open != source;
  if (prefix.empty()) {
    // The loggers' entries go as they are, after a line end where another
    // writer left its line open.
    if (!close_other) {
      (void)Written(file_->Write(data));
      return;
    }
    buf_.assign(1, '\n');
    buf_.append(data);
  } else {
    // The prefix goes before every line that starts here: the one under way
    // when this writer's last write ended a line, and one after each line
    // feed that more text follows.
    buf_.clear();
    // Room for a prefix every eight bytes or so, which lines of output and
    // log entries seldom go below, so the buffer is seldom grown on the way.
    buf_.reserve(1 + data.size() + prefix.size() * (1 + data.size() / 8));
    if (close_other) buf_.push_back('\n');
    bool line_start = open != source;
    const char* const end = data.data() + data.size();
    for (const char* p = data.data(); p < end;) {
      if (line_start) buf_.append(prefix);
      const auto* nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
      const char* stop = nl == nullptr ? end : nl + 1;
      buf_.append(p, stop - p);
      line_start = nl != nullptr;
      p = stop;
    }
  }
  Error err = file_->Write(buf_);
  buf_.clear();
  (void)Written(err);
}

Error TraceLogLines::Written(Error err) {
  if (!err) return nullptr;
  failed_ = true;
  if (warn_) (void)pkg::ioutil2::Warn(*warn_, "unable to write trace log: " + err->Text());
  return nullptr;
}

int64_t KeepLogFileNum() {
  const std::string text = Getenv("ORU_CLI_KEEP_LOG_FILES");
  if (text.empty()) return 30;
  auto n = pkg::strutil::ParseInt(text, 10, 64);
  return n.ok() ? *n : 30;
}

std::vector<std::string> FilterArgsForLogFileName(const std::vector<std::string>& words) {
  static const RE2 kWord("^[\\w]([\\w\\-])*$");
  std::vector<std::string> out;
  for (const auto& w : words) {
    if (!RE2::FullMatch(w, kWord)) break;
    out.push_back(w);
  }
  return out;
}

std::string InitialiseError(const Error& err) { return fmt::format("ERROR: initialise failed: {}\n", err->Text()); }

RunEnvironment RealParams(int argc, char** argv) {
  RunEnvironment env;
  env.Args.assign(argv + 1, argv + argc);
  env.Stdin = pkg::fs::StandardInput();
  env.Stdout = std::make_shared<pkg::ioutil2::FdWriter>(STDOUT_FILENO, pkg::ioutil2::kStdoutName);
  // Standard error carries the cloud's words (a status message, a name in
  // a progress line) as well as the tool's: none of them may drive the
  // terminal.
  env.Stderr = std::make_shared<encoder::VisibleWriter>(
      std::make_shared<pkg::ioutil2::FdWriter>(STDERR_FILENO, pkg::ioutil2::kStderrName));
  return env;
}

int MainRetCode(RunEnvironment& env) { return MainRetCode(env, public_::CMD); }

int MainRetCode(RunEnvironment& env, const RootMaker& make_root) {
  // A reader that goes away ("oru ... | head") ends the run quietly.
  std::signal(SIGPIPE, SIG_DFL);
  // Past the file-size limit a write fails as on a full disk instead of
  // ending the run: the trace log only warns, a profile keeps its old file.
  pkg::exec::IgnoreFileSizeSignal();
  // A program the run starts is read for how it ended, whatever SIGCHLD's
  // handling the run was started with.
  pkg::exec::KeepChildStatuses();
  log::ReplaceGlobalLogger(log::NewNop());
  log::grpcbridge::Install();
  pkg::crypto::InitOpenSSL();
  auto output = std::make_shared<OutputWatch>(env.Stdout);
  std::shared_ptr<TerminalLine> line;
  if (env.Stdout->Terminal() && env.Stderr->Terminal()) {
    line = std::make_shared<TerminalLine>();
    output->ShareLine(line);
  }
  env.Stdout = output;
  // The run starts knowing none of its own words and holding no secret but
  // the IAM token of its environment; the values that the command line's
  // quoting shows hidden come next.
  pkg::logutil::ForgetSecrets();
  pkg::logutil::ForgetOwnWords();
  pkg::logutil::RegisterSecret(Getenv(config::kIAMTokenEnv));
  auto errors = std::make_shared<KeyHidingWriter>(env.Stderr, line);
  env.Stderr = errors;
  auto params = framework::NewGlobalParams(env.Args, ShownCommandLine);
  if (!params.ok()) {
    (void)env.Stderr->Write(InitialiseError(params.error()) + "\n");
    (void)errors->End();
    return 1;
  }
  for (const std::string& value : (*params)->HiddenValues) pkg::logutil::RegisterReadSecret(value);
  // One tree serves the run: it names the trace log, then it is executed.
  auto root = make_root();
  auto trace = OpenTraceLog(env, **params, *root);
  if (!trace.ok()) {
    (void)env.Stderr->Write(InitialiseError(trace.error()) + "\n");
    (void)errors->End();
    return 1;
  }
  auto logger = trace->logger;
  auto file = trace->file;
  g_trace_file.store(file.get());
  g_trace_lines.store(trace->lines.get());
  logger->Debug("Starting CLI", {log::String("version", cli::version::String()), log::String("os", "linux"),
                                 log::String("arch", "amd64"), log::String("current-time", CurrentTime())});
  if (!Getenv("ORU_CLI_DEBUG").empty()) logger->Debug("Command line args", {log::Strings("args", MaskedArgs(env.Args))});
  std::string trace_id = NewTraceID();
  auto [deps, err] = MakeDepsAndExecuteCMD(*params, env, logger, trace_id, std::move(root));
  if (err && deps && ExpireStaleFederationToken(*deps, err)) {
    KeepUntilProcessEnd(deps);
    std::tie(deps, err) = MakeDepsAndExecuteCMD(*params, env, logger, trace_id, make_root());
  }
  if (Error lost = output->failure(); lost && !err) err = framework::clierrors::WithMessage(lost, "output write failed");
  int code = 0;
  if (err && !deps) {
    // The dependencies themselves were never made: the report has only the
    // error's messages.
    (void)env.Stderr->Write("ERROR: " + err->Text() + "\n");
    code = 1;
  } else if (err) {
    HandleError(*deps, file->Name(), err, trace_id);
    code = 1;
  } else {
    WriteTraceLog(*deps, file->Name(), nullptr);
    logger->Debug("Command execution finished");
  }
  // What the hiders hold goes out last, standard error's first.
  (void)errors->End();
  trace->lines->End();
  (void)logger->Sync();
  g_trace_lines.store(nullptr);
  g_trace_file.store(nullptr);
  (void)file->Close();
  KeepUntilProcessEnd(std::move(deps));
  return code;
}

void InstallLastNet() { std::set_terminate(TerminateWithInternalError); }

}  // namespace cli::cmd::oru
