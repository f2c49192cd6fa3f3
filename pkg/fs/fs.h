// The file-system operations that trace logs and other state files need,
// behind an interface so tests can redirect or break them; errors say what
// could not be done and the system's reason ("cannot open /x/y: permission
// denied").
//
//   auto& fs = pkg::fs::OsFileSystem::Instance();
//   ORU_ASSIGN_OR_RETURN(auto file, fs.OpenFile(path, O_RDWR | O_CREAT | O_TRUNC, 0600));
#pragma once

#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fendral/errors/error.h"
#include "pkg/clock/clock.h"
#include "pkg/ioutil2/writer.h"

namespace pkg::fs {

// Permission bits, as for chmod(2).
using Mode = uint32_t;

struct FileInfo {
  std::string name;  // the last element of the path
  int64_t size = 0;
  Mode mode = 0;  // permission bits only
  bool is_dir = false;
  bool is_regular = false;
  pkg::clock::Time mod_time;
};

struct DirEntry {
  std::string name;
  bool is_dir = false;
  bool is_regular = false;
};

// An open file: a writer and a reader with a name. Not thread-safe: callers
// that share one take one lock around it.
class File : public pkg::ioutil2::Writer, public pkg::ioutil2::Reader {
 public:
  // The path the file was opened with.
  virtual const std::string& Name() const = 0;
  // Writes all of data.
  fendral::errors::Error Write(std::string_view data) override = 0;
  // EndOfInput() at the end of the file.
  fendral::errors::Result<size_t> Read(std::span<char> buf) override = 0;
  // Flushes the file to its device.
  fendral::errors::Error Sync() override = 0;
  // What the open file is (its kind and size now), whatever its path names
  // meanwhile.
  virtual fendral::errors::Result<FileInfo> Stat() const = 0;
  // Closes the file; later calls do nothing.
  virtual fendral::errors::Error Close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Creates path and its missing parents with mode; an existing directory is
  // no error.
  virtual fendral::errors::Error MkdirAll(const std::string& path, Mode mode) = 0;
  // Creates one directory; an existing one is an error (IsExist).
  virtual fendral::errors::Error Mkdir(const std::string& path, Mode mode) = 0;
  // Opens with open(2) flags (O_RDWR, O_CREAT, O_TRUNC, ...) and mode.
  virtual fendral::errors::Result<std::unique_ptr<File>> OpenFile(const std::string& path, int flags,
                                                                  Mode mode) = 0;
  // The entries of a directory sorted by name, without "." and "..".
  virtual fendral::errors::Result<std::vector<DirEntry>> ReadDir(const std::string& path) = 0;
  // Removes a file or an empty directory.
  virtual fendral::errors::Error Remove(const std::string& path) = 0;
  virtual fendral::errors::Result<FileInfo> Stat(const std::string& path) = 0;
  // The directory for temporary files: TMPDIR, else "/tmp".
  virtual std::string TempDir() const = 0;
};

// Passes every operation to another file system; tests derive from it to
// change single operations.
class ForwardingFileSystem : public FileSystem {
 public:
  // `base` must outlive this object.
  explicit ForwardingFileSystem(FileSystem& base) : base_(base) {}

  fendral::errors::Error MkdirAll(const std::string& path, Mode mode) override { return base_.MkdirAll(path, mode); }
  fendral::errors::Error Mkdir(const std::string& path, Mode mode) override { return base_.Mkdir(path, mode); }
  fendral::errors::Result<std::unique_ptr<File>> OpenFile(const std::string& path, int flags,
                                                          Mode mode) override {
    return base_.OpenFile(path, flags, mode);
  }
  fendral::errors::Result<std::vector<DirEntry>> ReadDir(const std::string& path) override {
    return base_.ReadDir(path);
  }
  fendral::errors::Error Remove(const std::string& path) override { return base_.Remove(path); }
  fendral::errors::Result<FileInfo> Stat(const std::string& path) override { return base_.Stat(path); }
  std::string TempDir() const override { return base_.TempDir(); }

 private:
  FileSystem& base_;
};

// The operating system's file system.
class OsFileSystem : public FileSystem {
 public:
  static OsFileSystem& Instance();

  fendral::errors::Error MkdirAll(const std::string& path, Mode mode) override;
  fendral::errors::Error Mkdir(const std::string& path, Mode mode) override;
  fendral::errors::Result<std::unique_ptr<File>> OpenFile(const std::string& path, int flags,
                                                          Mode mode) override;
  fendral::errors::Result<std::vector<DirEntry>> ReadDir(const std::string& path) override;
  fendral::errors::Error Remove(const std::string& path) override;
  fendral::errors::Result<FileInfo> Stat(const std::string& path) override;
  std::string TempDir() const override;
};

// The permission bits of the regular file at `path`, a symbolic link there
// not followed; none when there is no such file. A writer that replaces a
// file whole gives the new one these bits, so an existing file keeps its
// mode and only a file the writer creates gets the writer's own.
std::optional<Mode> RegularFileMode(const std::string& path);

// `mode` less the bits the process's umask takes away: the bits a file
// created with `mode` gets. Read without changing the umask.
Mode CreationMode(Mode mode);

// Writes data as the whole content of what `path` names, in place, links
// followed: a regular file keeps its inode, and so every name, its mode,
// owner and group; a FIFO or a device takes the bytes as they come. A
// missing file is made with `mode` less the umask. A regular file is first
// given the room the new content needs, so that a full disk, a quota or the
// file-size limit fails the write before a byte of the old content is
// overwritten, and the error says so ("cannot write x: no space left on
// device; the file is left as it was"); a file system that makes no such
// reservation is written without one. Errors name the path.
fendral::errors::Error WriteInPlace(const std::string& path, std::string_view data, Mode mode);

// Creates a new directory in `dir` named `prefix` and nine random digits,
// with mode 0700, and returns its path; names that exist already are skipped
// (up to 10000 attempts).
fendral::errors::Result<std::string> MkdirTemp(FileSystem& fs, const std::string& dir, std::string_view prefix);

// The bounds of files read whole: the tool's own files, key files,
// certificates and other settings, where no real file comes near the bound
// (a kubeconfig of 30,000 users is under it) and only something that is no
// such file reaches it (an endless device, a file of the wrong kind); and
// files of data the user hands a command (request specifications, payloads,
// zone files).
inline constexpr int64_t kSmallFileLimit = int64_t{16} << 20;
inline constexpr int64_t kInputFileLimit = int64_t{100} << 20;

// Reading one of the tool's own files whole (the files the user names on a
// command line are read as given, see named_file.h), in steps for callers
// that report opening and reading apart: OpenForReading never waits (a FIFO
// without a writer opens at once, and then reads as empty), and refuses this
// run's own standard output or error (see RefuseReadingOwnOutput in
// named_file.h), which would give no bytes until the run ends; CheckWhole then
// refuses, without reading a byte, a directory and a regular file over
// `limit` bytes, naming the path ("cannot read x: is a directory", "cannot
// read x: it is larger than the limit of 16 MiB"); ReadWhole checks and
// reads what was opened, whatever its kind (a device such as /dev/null, a
// pipe such as a shell's <(...), waited for as it gives its bytes), refusing
// more than the limit as it comes. Other errors give the system's reason
// ("cannot open x: no such file or directory").
fendral::errors::Result<std::unique_ptr<File>> OpenForReading(FileSystem& fs, const std::string& path);
fendral::errors::Error CheckWhole(const File& file, int64_t limit);
fendral::errors::Result<std::string> ReadWhole(File& file, int64_t limit);

// All of it at once, through `fs`.
fendral::errors::Result<std::string> ReadFile(FileSystem& fs, const std::string& path, int64_t limit);

// Appends data to the regular file at `path`, through `fs`, creating it with
// `mode` (less the umask) when it is missing. What the path names otherwise
// (a FIFO, a device, a socket) is refused and not written, and opening it
// never waits: not for a FIFO's reader, nor for a terminal to become the
// run's ("cannot write x: it is not a regular file").
fendral::errors::Error AppendToFile(FileSystem& fs, const std::string& path, std::string_view data, Mode mode);

// The directory part and the last element of a slash-separated path, as
// "dir/base" splits ("x" gives "." and "x"; "/x" gives "/" and "x").
std::string Dir(std::string_view path);
std::string Base(std::string_view path);
// a + "/" + b, with no doubled slash; b alone when a is empty or ".".
std::string Join(std::string_view a, std::string_view b);

}  // namespace pkg::fs
