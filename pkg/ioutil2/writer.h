// Byte streams as small interfaces: a Writer takes whole chunks and reports
// failures as error values, a Reader hands out what it has. Adapters cover file
// descriptors, stdio files and in-memory buffers.
//
//   std::shared_ptr<pkg::ioutil2::Writer> out = pkg::ioutil2::Stderr();
//   ORU_RETURN_IF_ERROR(out->Write("hello\n"));
#pragma once

#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fendral/errors/error.h"

namespace pkg::ioutil2 {

class Writer {
 public:
  virtual ~Writer() = default;
  // Writes all of data, or returns why it could not.
  virtual fendral::errors::Error Write(std::string_view data) = 0;
  // Writes the pieces one after another as the one text they make, which
  // the caller holds in parts rather than copy it whole: a writer that
  // others share (under a lock, into one file's lines) lets no other write
  // come between them. By default each is written in turn; the first
  // failure ends the write.
  virtual fendral::errors::Error WritePieces(std::span<const std::string_view> pieces);
  // Pushes buffered bytes to their destination; unbuffered writers do nothing.
  virtual fendral::errors::Error Sync() { return nullptr; }
  // Whether the bytes reach a terminal; a writer that passes them on to
  // another answers for it.
  virtual bool Terminal() const { return false; }
};

// A writer that can pass a secret to its destination while every copy it
// keeps elsewhere (such as a trace log) gets a placeholder.
class SecretWriter {
 public:
  virtual ~SecretWriter() = default;
  virtual fendral::errors::Error WriteSecret(std::string_view data, std::string_view placeholder) = 0;
};

// WriteSecret when `out` is a SecretWriter, else a plain Write of the data.
fendral::errors::Error WriteSecret(Writer& out, std::string_view data, std::string_view placeholder);

// A writer that makes the control characters in what it is given visible,
// but passes some bytes as they are: the tool's own terminal controls (the
// carriage return that redraws a progress line), and data that a command
// writes exactly as received to a stream that is no terminal.
class ControlWriter {
 public:
  virtual ~ControlWriter() = default;
  virtual fendral::errors::Error WriteControl(std::string_view controls) = 0;
};

// WriteControl when `out` is a ControlWriter, else a plain Write.
fendral::errors::Error WriteControl(Writer& out, std::string_view controls);

// Writes a warning as its own line, in one write: "WARN: ", the message and
// a line end, so that nothing printed after it (an error report) runs on in
// the same line. Every warning of the tool is written here.
fendral::errors::Error Warn(Writer& out, std::string_view message);

class Reader {
 public:
  virtual ~Reader() = default;
  // Reads at most buf.size() bytes and gives their count; at the end of the
  // input the result is fendral::errors::EndOfInput().
  virtual fendral::errors::Result<size_t> Read(std::span<char> buf) = 0;
};

// How error texts name the standard streams ("cannot write the output: no
// space left on device").
inline constexpr char kStdinName[] = "the input";
inline constexpr char kStdoutName[] = "the output";
inline constexpr char kStderrName[] = "the error output";

// While it lives, a write on this thread to a pipe or FIFO whose reader has
// gone fails with EPIPE instead of ending the process by SIGPIPE; a SIGPIPE
// raised meanwhile is taken off before the thread's old signal mask returns.
//
//   pkg::ioutil2::NoPipeSignal no_pipe_signal;
//   Error err = FdWriter(fd, path).Write(data);  // EPIPE: an error value
class NoPipeSignal {
 public:
  NoPipeSignal();
  ~NoPipeSignal();
  NoPipeSignal(const NoPipeSignal&) = delete;
  NoPipeSignal& operator=(const NoPipeSignal&) = delete;

 private:
  sigset_t old_mask_;
};

// Writes to a file descriptor it does not own. `name` appears in error texts
// ("cannot write <name>: ..."); without one they say "file descriptor N".
class FdWriter : public Writer {
 public:
  explicit FdWriter(int fd, std::string name = "");
  fendral::errors::Error Write(std::string_view data) override;
  bool Terminal() const override;
  int fd() const { return fd_; }

 private:
  int fd_;
  std::string name_;
};

// Writes to a stdio stream it does not own; Sync flushes it.
class FileWriter : public Writer {
 public:
  explicit FileWriter(std::FILE* file) : file_(file) {}
  fendral::errors::Error Write(std::string_view data) override;
  fendral::errors::Error Sync() override;

 private:
  std::FILE* file_;
};

// Collects everything written; safe to use from several threads.
class StringWriter : public Writer {
 public:
  fendral::errors::Error Write(std::string_view data) override;
  std::string str() const;
  void Clear();

 private:
  mutable std::mutex mu_;
  std::string buf_;
};

// Accepts and drops everything.
class DiscardWriter : public Writer {
 public:
  fendral::errors::Error Write(std::string_view) override { return nullptr; }
};

// Writes each chunk to every target in order and stops at the first failure.
class MultiWriter : public Writer {
 public:
  explicit MultiWriter(std::vector<std::shared_ptr<Writer>> targets) : targets_(std::move(targets)) {}
  fendral::errors::Error Write(std::string_view data) override;
  // The pieces to each target in turn, as one write of it.
  fendral::errors::Error WritePieces(std::span<const std::string_view> pieces) override;
  // Syncs every target; the first failure is returned.
  fendral::errors::Error Sync() override;

 private:
  std::vector<std::shared_ptr<Writer>> targets_;
};

// Reads from a file descriptor it does not own.
class FdReader : public Reader {
 public:
  explicit FdReader(int fd, std::string name = "");
  fendral::errors::Result<size_t> Read(std::span<char> buf) override;
  int fd() const { return fd_; }

 private:
  int fd_;
  std::string name_;
};

// Reads a fixed text.
class StringReader : public Reader {
 public:
  explicit StringReader(std::string data) : data_(std::move(data)) {}
  fendral::errors::Result<size_t> Read(std::span<char> buf) override;

 private:
  std::string data_;
  size_t pos_ = 0;
};

// Reads the whole input, failing as soon as it has given more than `limit`
// bytes ("cannot read the input: it is larger than the limit of 100 MiB",
// `name` naming the input), so an endless source costs no more than the limit.
// Room for `expected` bytes (at most the limit) is made at the start: an
// input of known size is read into one buffer, without growing it.
fendral::errors::Result<std::string> ReadAll(Reader& r, int64_t limit, std::string_view name, int64_t expected = 0);
// Reads one line a byte at a time, so that nothing after it is taken from
// the input: its bytes up to and including the line feed, or up to the end
// of the input when that comes after at least one byte (fendral::errors::
// EndOfInput() when none came). Fails as soon as the line holds more than
// `limit` bytes before its line feed, as ReadAll does, so that an endless
// line costs no more than the limit; the buffer never grows past it.
fendral::errors::Result<std::string> ReadLine(Reader& r, int64_t limit, std::string_view name);
// The error of an input over its limit, as ReadAll gives it.
fendral::errors::Error LimitError(std::string_view name, int64_t limit);
// A byte count for messages: whole MiB or KiB as such ("4 MiB"), else bytes.
std::string SizeText(int64_t bytes);

// The process's standard streams (file descriptors 0, 1 and 2).
const std::shared_ptr<Writer>& Stdout();
const std::shared_ptr<Writer>& Stderr();
const std::shared_ptr<Reader>& Stdin();

}  // namespace pkg::ioutil2
