/*
 * Moves bytes to and from descriptors, C streams and strings, and reads whole inputs or single
 * lines under a size limit. A write gives null once its data is taken, else the error. A read
 * gives a count, and the end comes as the EndOfInput() error, which ReadAll and ReadLine compare
 * against to tell it from a failure.
 */
#include "pkg/ioutil2/writer.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "pkg/fs/path_error.h"

namespace pkg::ioutil2 {

namespace {

sigset_t PipeSignal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

}  // namespace

// The mask belongs to the calling thread, so the object must be destroyed on the thread that made
// it. While it lives, a write to a closed pipe fails with EPIPE instead of ending the process.
NoPipeSignal::NoPipeSignal() {
  const sigset_t pipe_signal = PipeSignal();
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask_);
}

NoPipeSignal::~NoPipeSignal() {
  // Where SIGPIPE was blocked already, one pending is left to the code that
  // blocked it.
  if (sigismember(&old_mask_, SIGPIPE) == 0) {
    // A pending SIGPIPE has to be taken before the mask is restored, or unblocking would deliver
    // it. The zero timeout makes this a poll that does not wait.
    const sigset_t pipe_signal = PipeSignal();
    const timespec now{};
    while (sigtimedwait(&pipe_signal, nullptr, &now) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
}

// Stops at the first failure; the pieces before it stay written.
fendral::errors::Error Writer::WritePieces(std::span<const std::string_view> pieces) {
  for (std::string_view piece : pieces) {
    ORU_RETURN_IF_ERROR(Write(piece));
  }
  return nullptr;
}

fendral::errors::Error WriteSecret(Writer& out, std::string_view data, std::string_view placeholder) {
  if (auto* secret = dynamic_cast<SecretWriter*>(&out)) return secret->WriteSecret(data, placeholder);
  return out.Write(data);
}

fendral::errors::Error WriteControl(Writer& out, std::string_view controls) {
  if (auto* terminal = dynamic_cast<ControlWriter*>(&out)) return terminal->WriteControl(controls);
  return out.Write(controls);
}

// The line is built first so that it reaches `out` in one Write; the 7 extra bytes are "WARN: "
// and the newline.
fendral::errors::Error Warn(Writer& out, std::string_view message) {
  std::string line;
  line.reserve(message.size() + 7);
  line.append("WARN: ").append(message).push_back('\n');
  return out.Write(line);
}

namespace {

fendral::errors::Error ErrnoError(std::string op, const std::string& name, int err) {
  return pkg::fs::MakePathError(std::move(op), name, err);
}

}  // namespace

namespace {

// The name of a descriptor given none.
std::string DescriptorName(int fd, std::string name) {
  return name.empty() ? "file descriptor " + std::to_string(fd) : std::move(name);
}

}  // namespace

FdWriter::FdWriter(int fd, std::string name) : fd_(fd), name_(DescriptorName(fd, std::move(name))) {}

fendral::errors::Error FdWriter::Write(std::string_view data) {
  while (!data.empty()) {
    // The kernel may take only part: if 4 of 10 bytes go out, the loop writes the other 6.
    ssize_t n = ::write(fd_, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrnoError("write", name_, errno);
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return nullptr;
}

bool FdWriter::Terminal() const { return ::isatty(fd_) == 1; }

fendral::errors::Error FileWriter::Write(std::string_view data) {
  if (data.empty()) return nullptr;
  if (std::fwrite(data.data(), 1, data.size(), file_) != data.size()) {
    // EIO stands in when errno is 0, so the error never carries a code that means success.
    return ErrnoError("write", "the stream", errno != 0 ? errno : EIO);
  }
  return nullptr;
}

// Hands the stream's buffer to the system; it does not force the data to disk.
fendral::errors::Error FileWriter::Sync() {
  if (std::fflush(file_) != 0) return ErrnoError("sync", "the stream", errno);
  return nullptr;
}

fendral::errors::Error StringWriter::Write(std::string_view data) {
  std::lock_guard lock(mu_);
  buf_.append(data);
  return nullptr;
}

std::string StringWriter::str() const {
  std::lock_guard lock(mu_);
  return buf_;
}

void StringWriter::Clear() {
  std::lock_guard lock(mu_);
  buf_.clear();
}

fendral::errors::Error MultiWriter::Write(std::string_view data) {
  for (const auto& t : targets_) {
    ORU_RETURN_IF_ERROR(t->Write(data));
  }
  return nullptr;
}

fendral::errors::Error MultiWriter::WritePieces(std::span<const std::string_view> pieces) {
  for (const auto& t : targets_) {
    ORU_RETURN_IF_ERROR(t->WritePieces(pieces));
  }
  return nullptr;
}

// Unlike Write, goes on after a failure so that each target is synced, and returns the first
// error.
fendral::errors::Error MultiWriter::Sync() {
  fendral::errors::Error first;
  for (const auto& t : targets_) {
    auto err = t->Sync();
    if (err && !first) first = err;
  }
  return first;
}

FdReader::FdReader(int fd, std::string name) : fd_(fd), name_(DescriptorName(fd, std::move(name))) {}

fendral::errors::Result<size_t> FdReader::Read(std::span<char> buf) {
  for (;;) {
    ssize_t n = ::read(fd_, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrnoError("read", name_, errno);
    }
    // Zero bytes mean the end only if some were asked for; an empty buffer gets a plain 0.
    if (n == 0 && !buf.empty()) return fendral::errors::EndOfInput();
    return static_cast<size_t>(n);
  }
}

fendral::errors::Result<size_t> StringReader::Read(std::span<char> buf) {
  if (pos_ >= data_.size()) {
    if (buf.empty()) return size_t{0};
    return fendral::errors::EndOfInput();
  }
  // With 2 bytes left and room for 4, this gives 2, and the next call reports the end.
  size_t n = std::min(buf.size(), data_.size() - pos_);
  std::memcpy(buf.data(), data_.data() + pos_, n);
  pos_ += n;
  return n;
}

fendral::errors::Result<std::string> ReadAll(Reader& r, int64_t limit, std::string_view name, int64_t expected) {
  std::string out;
  // `expected` only sizes the buffer, capped by `limit`; a wrong value does not change the result.
  if (expected > 0) out.reserve(static_cast<size_t>(std::min(expected, limit)));
  char chunk[8192];
  for (;;) {
    auto n = r.Read(chunk);
    if (!n.ok()) {
      if (n.error() == fendral::errors::EndOfInput()) return out;
      return n.error();
    }
    // Checked before appending: with a limit of 10000, chunks of 8192 and 1808 pass, and one more
    // byte fails.
    if (static_cast<int64_t>(out.size() + *n) > limit) return LimitError(name, limit);
    out.append(chunk, *n);
  }
}

// Reads a byte at a time so that nothing past the newline is taken from `r`. The line keeps its
// newline; a last line without one is returned as it is.
fendral::errors::Result<std::string> ReadLine(Reader& r, int64_t limit, std::string_view name) {
  std::string line;
  char c = 0;
  for (;;) {
    auto n = r.Read(std::span<char>(&c, 1));
    if (!n.ok()) {
      if (n.error() == fendral::errors::EndOfInput() && !line.empty()) return line;
      return n.error();
    }
    if (*n == 0) continue;
    // The newline is not counted: with a limit of 3, "abc\n" passes and "abcd" fails.
    if (c != '\n' && static_cast<int64_t>(line.size()) >= limit) return LimitError(name, limit);
    if (line.size() == line.capacity()) {
      // Doubles the capacity up to the limit plus the newline: at a limit of 100, 60 grows to 101,
      // not 120.
      line.reserve(static_cast<size_t>(std::min<int64_t>(2 * static_cast<int64_t>(line.capacity()), limit + 1)));
    }
    line += c;
    if (c == '\n') return line;
  }
}

fendral::errors::Error LimitError(std::string_view name, int64_t limit) {
  return pkg::fs::MakePathError("read", std::string(name), "it is larger than the limit of " + SizeText(limit));
}

std::string SizeText(int64_t bytes) {
  constexpr int64_t kKiB = 1024, kMiB = 1024 * 1024;
  // Takes the largest unit that divides evenly: 2048 gives "2 KiB", 1536 gives "1536 bytes". Zero
  // divides by both, hence the check that sends it to "0 bytes".
  if (bytes > 0 && bytes % kMiB == 0) return fmt::format("{} MiB", bytes / kMiB);
  if (bytes > 0 && bytes % kKiB == 0) return fmt::format("{} KiB", bytes / kKiB);
  return fmt::format("{} bytes", bytes);
}

const std::shared_ptr<Writer>& Stdout() {
  // Never freed, so code running during static destruction can still use it; Stderr and Stdin do
  // the same.
  static const auto* w = new std::shared_ptr<Writer>(std::make_shared<FdWriter>(1, kStdoutName));
  return *w;
}

const std::shared_ptr<Writer>& Stderr() {
  static const auto* w = new std::shared_ptr<Writer>(std::make_shared<FdWriter>(2, kStderrName));
  return *w;
}

const std::shared_ptr<Reader>& Stdin() {
  static const auto* r = new std::shared_ptr<Reader>(std::make_shared<FdReader>(0, kStdinName));
  return *r;
}

}  // namespace pkg::ioutil2
