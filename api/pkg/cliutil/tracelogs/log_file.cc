#include "api/pkg/cliutil/tracelogs/log_file.h"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include <fmt/format.h>

#include "pkg/fs/path_error.h"
#include "pkg/ioutil2/writer.h"
#include "pkg/logutil/own_words.h"
#include "pkg/strutil/quote.h"

namespace api::cliutil::tracelogs {
namespace {

using fendral::errors::Error;
using fendral::errors::Result;

constexpr size_t kMaxNameLength = 251;
constexpr size_t kKeptPrefixLength = 185;
// An exact path (--trace-log) is the user's: opened as given, a symbolic
// link followed, truncated and reused. It is opened without waiting, so a
// named pipe that no one reads is refused at once rather than holding the
// run. A name the tool makes up in its log directory is created afresh and a
// link planted there is never followed, so that two runs started in the same
// millisecond keep a log each.
constexpr int kFileFlags = O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC;
constexpr int kNewFileFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
// How many other names a run tries when the made-up one is taken.
constexpr int kNameAttempts = 1000;
constexpr pkg::fs::Mode kFileMode = 0600;
constexpr pkg::fs::Mode kDirMode = 0700;

// An error with a message in front of its cause ("<message>: <cause>").
class WrappedError : public fendral::errors::ErrorValue {
 public:
  WrappedError(std::string message, Error cause) : message_(std::move(message)), cause_(std::move(cause)) {}
  std::string Text() const override { return message_ + ": " + fendral::errors::TextOf(cause_); }
  bool IsCauser() const override { return true; }
  Error Cause() const override { return cause_; }
  Error Unwrap() const override { return cause_; }

 private:
  std::string message_;
  Error cause_;
};

// The local time as YYYY-MM-DDTHH-MM-SS.mmm, which sorts like the time.
std::string FormatFileTime(pkg::clock::Time t) {
  auto since_epoch = t.time_since_epoch();
  auto secs = std::chrono::floor<std::chrono::seconds>(since_epoch);
  auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch - secs).count();
  std::time_t tt = static_cast<std::time_t>(secs.count());
  std::tm local{};
  localtime_r(&tt, &local);
  return fmt::format("{:04d}-{:02d}-{:02d}T{:02d}-{:02d}-{:02d}.{:03d}", local.tm_year + 1900, local.tm_mon + 1,
                     local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
}

std::string Sha256Hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &len, EVP_sha256(), nullptr) != 1) {
    fmt::print(stderr, "SHA-256 is not available\n");
    std::abort();
  }
  std::string hex;
  for (unsigned int i = 0; i < len; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

pkg::fs::FileSystem& FsOf(const LoggerParams& params) {
  if (params.fs) return *params.fs;
  return pkg::fs::OsFileSystem::Instance();
}

const pkg::clock::Clock& ClockOf(const LoggerParams& params) {
  return params.clock ? *params.clock : pkg::clock::RealClock::Instance();
}

// The two warnings of opening the log end with no line end: what the run
// writes next to standard error follows them on the same line.
void Warn(const LoggerParams& params, std::string_view message) {
  const auto& out = params.stderr_writer ? params.stderr_writer : pkg::ioutil2::Stderr();
  // A warning that cannot be written has nowhere else to go.
  (void)out->Write("WARN: " + std::string(message));
}

// The file as the run writes to it: its path, which the run names on
// standard error, is the tool's own word.
std::shared_ptr<pkg::fs::File> Opened(std::unique_ptr<pkg::fs::File> file) {
  pkg::logutil::TellOwnWord(file->Name());
  return file;
}

// The n-th other name for a trace log whose name was taken: "-<n>" before
// ".txt", the length rule applied again.
std::string OtherName(const std::string& name, int n) {
  std::string stem = name.substr(0, name.size() - std::string_view(".txt").size());
  return LimitFileLength(stem + "-" + std::to_string(n)) + ".txt";
}

// Opens dir/name; with `exclusive`, a name that exists already is replaced
// by the next free OtherName.
Result<std::unique_ptr<pkg::fs::File>> OpenLog(pkg::fs::FileSystem& fs, const std::string& dir,
                                              const std::string& name, bool exclusive) {
  if (!exclusive) return fs.OpenFile(pkg::fs::Join(dir, name), kFileFlags, kFileMode);
  auto file = fs.OpenFile(pkg::fs::Join(dir, name), kNewFileFlags, kFileMode);
  for (int n = 2; !file.ok() && pkg::fs::IsExist(file.error()) && n < kNameAttempts + 2; ++n) {
    file = fs.OpenFile(pkg::fs::Join(dir, OtherName(name, n)), kNewFileFlags, kFileMode);
  }
  return file;
}

}  // namespace

std::string LimitFileLength(std::string_view name) {
  if (name.size() <= kMaxNameLength) return std::string(name);
  return std::string(name.substr(0, kKeptPrefixLength)) + "--" + Sha256Hex(name.substr(kKeptPrefixLength));
}

std::string TraceLogFileName(const std::vector<std::string>& words, pkg::clock::Time t,
                             std::string_view program_name) {
  std::string name = FormatFileTime(t) + "-" + std::string(program_name) + "_";
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) name += "_";
    name += words[i];
  }
  return LimitFileLength(name) + ".txt";
}

bool IsTraceLogFileName(std::string_view name) {
  // "20dd-dd-ddTdd-dd-dd.ddd-", then at least one character, then ".txt".
  constexpr std::string_view kShape = "20dd-dd-ddTdd-dd-dd.ddd-";
  constexpr std::string_view kSuffix = ".txt";
  if (name.size() < kShape.size() + 1 + kSuffix.size()) return false;
  for (size_t i = 0; i < kShape.size(); ++i) {
    bool ok = kShape[i] == 'd' ? (name[i] >= '0' && name[i] <= '9') : name[i] == kShape[i];
    if (!ok) return false;
  }
  if (!name.ends_with(kSuffix)) return false;
  // The free part matches any character but a line end.
  std::string_view middle = name.substr(kShape.size(), name.size() - kShape.size() - kSuffix.size());
  return middle.find('\n') == std::string_view::npos;
}

Result<std::vector<std::string>> BaseNamesSorted(const LoggerParams& params, const std::string& dir) {
  auto entries = FsOf(params).ReadDir(dir);
  if (!entries.ok()) {
    if (pkg::fs::IsNotExist(entries.error())) return std::vector<std::string>{};
    return Error(std::make_shared<WrappedError>("failed to read log file directory", entries.error()));
  }
  std::vector<std::string> names;
  for (const auto& entry : *entries) {
    if (!entry.is_dir && IsTraceLogFileName(entry.name)) names.push_back(entry.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

Error RotateLogs(const LoggerParams& params, const std::string& dir) {
  auto listed = BaseNamesSorted(params, dir);
  if (!listed.ok()) return listed.error();
  const std::vector<std::string>& names = *listed;

  size_t keep_files = static_cast<size_t>(params.keep_log_files < 1 ? kDefaultKeepLogFiles : params.keep_log_files);
  // Room for the file about to be made.
  size_t keep_old = keep_files - 1;
  size_t drop_by_count = names.size() > keep_old ? names.size() - keep_old : 0;

  int keep_days = params.keep_log_days < 1 ? kDefaultKeepLogDays : params.keep_log_days;
  std::string threshold = FormatFileTime(ClockOf(params).Now() - std::chrono::hours(24) * keep_days);

  Error first;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i >= drop_by_count && !(names[i] < threshold)) continue;
    Error err = FsOf(params).Remove(pkg::fs::Join(dir, names[i]));
    // Another run may have removed it already.
    if (err && !pkg::fs::IsNotExist(err) && !first) first = err;
  }
  return first;
}

Result<std::string> NewFallbackDir(const LoggerParams& params, std::string_view program_name) {
  pkg::fs::FileSystem& fs = FsOf(params);
  return pkg::fs::MkdirTemp(fs, fs.TempDir(), std::string(program_name) + "_logs");
}

Result<std::shared_ptr<pkg::fs::File>> LogFile(const LoggerParams& params, std::string_view program_name) {
  pkg::fs::FileSystem& fs = FsOf(params);
  std::string dir;
  std::string name;
  if (!params.trace_path.empty()) {
    dir = pkg::fs::Dir(params.trace_path);
    name = pkg::fs::Base(params.trace_path);
  } else {
    dir = !params.log_dir.empty() ? params.log_dir : pkg::fs::Join(params.config_dir, "logs");
    name = TraceLogFileName(params.args_file_name, ClockOf(params).Now(), program_name);
    if (Error err = RotateLogs(params, dir)) Warn(params, "unable to rotate logs: " + err->Text());
  }

  const bool exclusive = params.trace_path.empty();
  if (!fs.MkdirAll(dir, kDirMode)) {
    auto file = OpenLog(fs, dir, name, exclusive);
    if (file.ok()) return Opened(std::move(*file));
    const std::string path = pkg::fs::Join(dir, name);
    pkg::logutil::TellOwnWord(path);
    Warn(params, "unable to write trace log to file " + pkg::strutil::Quote(path) + ": " + file.error()->Text());
  }

  auto temp = NewFallbackDir(params, program_name);
  if (!temp.ok()) return temp.error();
  auto file = fs.OpenFile(pkg::fs::Join(*temp, name), kNewFileFlags, kFileMode);
  if (!file.ok()) return file.error();
  return Opened(std::move(*file));
}

}  // namespace api::cliutil::tracelogs
