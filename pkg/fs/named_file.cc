#include "pkg/fs/named_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "pkg/fs/file_lock.h"
#include "pkg/fs/path_error.h"
#include "pkg/fs/rewrite.h"
#include "pkg/logutil/hider.h"
#include "pkg/logutil/streamed_keys.h"

namespace pkg::fs {
namespace {

using fendral::errors::Error;
using fendral::errors::Result;

// The name a rename may put a new file at in place of the regular file `st`
// that `path` leads to: the end of its chain of links, when that is the
// file itself with no other name and no step of the chain is a descriptor
// path.
std::optional<std::string> ReplaceableName(const std::string& path, const struct stat& st) {
  if (st.st_nlink != 1) return std::nullopt;
  std::string name = path;
  for (int hops = 0;; ++hops) {
    if (hops == 40 || UnderProc(name)) return std::nullopt;
    struct stat link;
    if (::lstat(name.c_str(), &link) != 0) return std::nullopt;
    if (!S_ISLNK(link.st_mode)) {
      if (link.st_dev != st.st_dev || link.st_ino != st.st_ino) return std::nullopt;
      return name;
    }
    char buf[PATH_MAX];
    ssize_t n = ::readlink(name.c_str(), buf, sizeof buf - 1);
    if (n < 0) return std::nullopt;
    std::string target(buf, static_cast<size_t>(n));
    name = target.starts_with("/") ? target : Join(Dir(name), target);
  }
}

// A temporary file with a random name beside `name`; none where the
// directory takes none.
std::optional<Temporary> RandomTemporary(const std::string& name) {
  std::string tmp = RandomTemporaryTemplate(name);
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  return Temporary{fd, tmp};
}

// The new file at `name` through a temporary file beside it; none when the
// directory takes no temporary file or the rename cannot make the name, so
// that the caller writes in place.
std::optional<Error> Create(const std::string& name, const std::string& shown, std::string_view data, Mode mode) {
  std::optional<Temporary> tmp = RandomTemporary(name);
  if (!tmp) return std::nullopt;
  Error err = CommitTemporary(tmp->fd, tmp->path, name, data, mode, nullptr, shown);
  if (auto* failed = fendral::errors::As<PathError>(err); failed != nullptr && failed->op() == "replace") {
    return std::nullopt;
  }
  return err;
}

bool OpenForWriting(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags != -1 && ((flags & O_ACCMODE) == O_WRONLY || (flags & O_ACCMODE) == O_RDWR);
}

// This process's entry in /proc as /proc/self names it (a /proc of another
// pid namespace numbers the process otherwise than getpid(2)); none where
// /proc cannot be read.
std::optional<std::string> OwnProcEntry() {
  char buf[64];
  const ssize_t n = ::readlink("/proc/self", buf, sizeof buf);
  if (n <= 0 || static_cast<size_t>(n) == sizeof buf) return std::nullopt;
  return std::string(buf, static_cast<size_t>(n));
}

// The number that `text` names as an entry under /proc (a process, a
// thread, a descriptor): decimal digits with no leading zero, as the kernel
// names them ("01" names nothing there); none for anything else.
std::optional<int> Number(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
      (text.size() > 1 && text[0] == '0')) {
    return std::nullopt;
  }
  int n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

// The descriptor whose entry `parts` is: /proc/<this process>/fd/N or a
// thread's /proc/<this process>/task/T/fd/N.
std::optional<int> DescriptorEntry(const std::vector<std::string>& parts, const std::string& self) {
  if (parts.size() < 4 || parts[0] != "proc" || parts[1] != self || parts[parts.size() - 2] != "fd") {
    return std::nullopt;
  }
  if (parts.size() == 6 && (parts[2] != "task" || !Number(parts[3]))) return std::nullopt;
  if (parts.size() != 4 && parts.size() != 6) return std::nullopt;
  return Number(parts.back());
}

// The descriptor of this process whose open file `path` opens: the path
// followed as the kernel follows it, link by link (/dev/stdout, /dev/fd and
// /proc/self are links), until it ends at the descriptor's entry under
// /proc, which is not read; none when it ends anywhere else or cannot be
// followed.
std::optional<int> DescriptorAt(const std::string& path) {
  const std::optional<std::string> self = OwnProcEntry();
  if (!self || path.empty()) return std::nullopt;
  std::vector<std::string> done;  // the path so far, with no link in it
  std::deque<std::string> todo;
  auto put_first = [&todo](std::string_view text) {
    std::vector<std::string> parts;
    for (size_t at = 0; at <= text.size();) {
      const size_t end = std::min(text.find('/', at), text.size());
      if (end > at) parts.emplace_back(text.substr(at, end - at));
      at = end + 1;
    }
    todo.insert(todo.begin(), parts.begin(), parts.end());
  };
  put_first(path);
  // A relative path starts at the working directory, which goes before it.
  if (path[0] != '/') {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return std::nullopt;
    put_first(cwd);
  }
  for (int links = 0; !todo.empty();) {
    std::string part = std::move(todo.front());
    todo.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      if (!done.empty()) done.pop_back();
      continue;
    }
    done.push_back(std::move(part));
    if (std::optional<int> fd = DescriptorEntry(done, *self)) {
      if (todo.empty()) return fd;
      return std::nullopt;
    }
    std::string joined;
    for (const std::string& p : done) joined += "/" + p;
    struct stat st;
    if (::lstat(joined.c_str(), &st) != 0) return std::nullopt;
    if (!S_ISLNK(st.st_mode)) {
      if (!todo.empty() && !S_ISDIR(st.st_mode)) return std::nullopt;
      continue;
    }
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(joined.c_str(), buf, sizeof buf);
    if (n <= 0 || static_cast<size_t>(n) == sizeof buf || ++links > 40) return std::nullopt;
    done.pop_back();
    if (buf[0] == '/') done.clear();
    put_first(std::string_view(buf, static_cast<size_t>(n)));
  }
  return std::nullopt;
}

// Whether opening `path` opens the file open at descriptor fd. The words
// of the path lead there as DescriptorAt reads them; the kernel has the
// last word on what they open ("/" after what is no directory opens
// nothing). A closed descriptor has no entry to open, and counts as the
// stream the path names.
bool KernelOpensAt(const std::string& path, int fd) {
  struct stat open;
  if (::fstat(fd, &open) != 0) return errno == EBADF;
  struct stat named;
  return ::stat(path.c_str(), &named) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// The name of a standard stream in messages.
const char* StreamName(int fd) {
  return fd == STDIN_FILENO ? "standard input" : fd == STDERR_FILENO ? "standard error" : "standard output";
}

// "a pipe" for a pipe or a FIFO, "a socket" for a socket: a file that gives
// its bytes once and holds none that a write could replace; none for
// anything else.
const char* PipeKind(const struct stat& st) {
  return S_ISFIFO(st.st_mode) ? "a pipe" : S_ISSOCK(st.st_mode) ? "a socket" : nullptr;
}

// Whether the character device at `path` is a terminal. It is opened to be
// asked, without waiting for a line and without becoming the run's
// controlling terminal; one that cannot be opened for reading is left to
// the reader, which fails on it.
bool IsTerminal(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  const bool terminal = ::isatty(fd) == 1;
  ::close(fd);
  return terminal;
}

// What a read gave, its bytes first taken by `keys`; the end of the input
// is the end of their stream.
Result<size_t> ReadKeys(Result<size_t> read, std::span<char> buf, pkg::logutil::StreamedKeys* keys) {
  if (read.ok()) {
    keys->Read(std::string_view(buf.data(), *read));
  } else if (fendral::errors::Is(read.error(), fendral::errors::EndOfInput())) {
    keys->End();
  }
  return read;
}

// Each private key that the file gives is a secret of the run as soon as
// it is read (StreamedKeys), up to the bound of a key file read whole.
class KeyReadingFile : public File {
 public:
  explicit KeyReadingFile(std::unique_ptr<File> file) : file_(std::move(file)), keys_(kSmallFileLimit) {}
  ~KeyReadingFile() override { keys_.End(); }

  const std::string& Name() const override { return file_->Name(); }
  Error Write(std::string_view data) override { return file_->Write(data); }
  Result<size_t> Read(std::span<char> buf) override { return ReadKeys(file_->Read(buf), buf, &keys_); }
  Error Sync() override { return file_->Sync(); }
  Result<FileInfo> Stat() const override { return file_->Stat(); }
  Error Close() override {
    keys_.End();
    return file_->Close();
  }

 private:
  std::unique_ptr<File> file_;
  pkg::logutil::StreamedKeys keys_;
};

// The process's standard input, read as KeyReadingFile reads a file.
class KeyReadingStandardInput : public pkg::ioutil2::FdReader {
 public:
  KeyReadingStandardInput() : FdReader(STDIN_FILENO, pkg::ioutil2::kStdinName), keys_(kSmallFileLimit) {}
  ~KeyReadingStandardInput() override { keys_.End(); }

  Result<size_t> Read(std::span<char> buf) override { return ReadKeys(FdReader::Read(buf), buf, &keys_); }

 private:
  pkg::logutil::StreamedKeys keys_;
};

// Opens the path as OpenNamedFile does, for a reader that takes what it
// gives whole.
Result<std::unique_ptr<File>> OpenAsGiven(FileSystem& fs, const std::string& path) {
  ORU_ASSIGN_OR_RETURN(std::unique_ptr<File> file, fs.OpenFile(path, O_RDONLY | O_CLOEXEC, 0));
  ORU_ASSIGN_OR_RETURN(FileInfo info, file->Stat());
  if (info.is_dir) return MakePathError("read", path, EISDIR);
  ORU_RETURN_IF_ERROR(RefuseReadingOwnOutput(*file, info));
  return file;
}

}  // namespace

bool UnderProc(const std::string& path) {
  char real[PATH_MAX];
  if (::realpath(Dir(path).c_str(), real) == nullptr) return true;
  std::string_view dir = real;
  return dir == "/proc" || dir.starts_with("/proc/");
}

Result<std::unique_ptr<File>> OpenNamedFile(FileSystem& fs, const std::string& path) {
  ORU_ASSIGN_OR_RETURN(std::unique_ptr<File> file, OpenAsGiven(fs, path));
  return std::unique_ptr<File>(std::make_unique<KeyReadingFile>(std::move(file)));
}

std::shared_ptr<pkg::ioutil2::FdReader> StandardInput() { return std::make_shared<KeyReadingStandardInput>(); }

Result<std::string> ReadNamedFile(FileSystem& fs, const std::string& path, int64_t limit) {
  ORU_ASSIGN_OR_RETURN(std::unique_ptr<File> file, OpenAsGiven(fs, path));
  ORU_ASSIGN_OR_RETURN(FileInfo info, file->Stat());
  Result<std::string> data = info.is_regular && info.size > limit
                                 ? Result<std::string>(pkg::ioutil2::LimitError(path, limit))
                                 : pkg::ioutil2::ReadAll(*file, limit, path, info.is_regular ? info.size : 0);
  (void)file->Close();
  // A private key is a secret of the run whichever file gives it, whatever
  // the file is read for.
  if (data.ok() && pkg::logutil::HoldsPrivateKey(*data)) pkg::logutil::RegisterSecret(*data);
  return data;
}

Result<std::string> ReadNamedFile(FileSystem& fs, const std::string& path, InputKind kind) {
  return ReadNamedFile(fs, path, InputLimit(kind));
}

std::optional<int> StandardStreamAt(const std::string& path) {
  if (std::optional<int> fd = DescriptorAt(path); fd && *fd <= STDERR_FILENO && KernelOpensAt(path, *fd)) return fd;
  // Where /proc cannot be read, no path opens a descriptor's file through
  // it: the names Linux gives the three streams stand for them.
  if (!OwnProcEntry()) {
    static constexpr std::pair<std::string_view, int> kNames[] = {
        {"/dev/stdin", STDIN_FILENO},   {"/dev/fd/0", STDIN_FILENO},   {"/proc/self/fd/0", STDIN_FILENO},
        {"/dev/stdout", STDOUT_FILENO}, {"/dev/fd/1", STDOUT_FILENO}, {"/proc/self/fd/1", STDOUT_FILENO},
        {"/dev/stderr", STDERR_FILENO}, {"/dev/fd/2", STDERR_FILENO}, {"/proc/self/fd/2", STDERR_FILENO},
    };
    for (const auto& [name, fd] : kNames) {
      if (path == name) return fd;
    }
  }
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    if (OpenForWriting(fd) && OpenAt(fd, st)) return fd;
  }
  return std::nullopt;
}

Error CheckStandardStream(int fd, const std::string& path) {
  if (OpenForWriting(fd)) return nullptr;
  return MakePathError("write", path, std::string(StreamName(fd)) + " is closed or not open for writing");
}

Error RefuseRewritingStream(const std::string& path, std::string_view what) {
  std::string kind;
  struct stat st;
  if (std::optional<int> fd = StandardStreamAt(path)) {
    const bool open = ::fstat(*fd, &st) == 0;
    if (open && S_ISREG(st.st_mode)) return nullptr;
    if (const char* pipe = open ? PipeKind(st) : nullptr) {
      kind = pipe;
    } else if (!OpenForWriting(*fd)) {
      kind = fmt::format("{}, closed or open only for reading", StreamName(*fd));
    } else if (::isatty(*fd)) {
      kind = fmt::format("this run's {}, a terminal", StreamName(*fd));
    }
  } else if (::stat(path.c_str(), &st) == 0) {
    if (const char* pipe = PipeKind(st)) {
      kind = pipe;
    } else if (S_ISCHR(st.st_mode) && IsTerminal(path)) {
      kind = "a terminal";
    }
  }
  if (kind.empty()) return nullptr;
  return fendral::errors::Plain(fmt::format("'{}' is {}, which holds no {} to rewrite", path, kind, what));
}

Error RefuseReadingOwnOutput(const File& file, const FileInfo& info) {
  // What opens as a regular file or a directory is no stream: reading the
  // tool's own files looks at nothing more.
  if (info.is_regular || info.is_dir) return nullptr;
  const std::optional<int> fd = StandardStreamAt(file.Name());
  struct stat st;
  if (!fd || *fd == STDIN_FILENO || ::fstat(*fd, &st) != 0) return nullptr;
  if (PipeKind(st) == nullptr && !(S_ISCHR(st.st_mode) && ::isatty(*fd))) return nullptr;
  return MakePathError("read", file.Name(),
                       fmt::format("it is this run's own {}, which gives no input", StreamName(*fd)));
}

Error RefuseReadingTerminal(const File& file, const FileInfo& info) {
  if (info.is_regular || info.is_dir) return nullptr;
  struct stat st;
  if (::stat(file.Name().c_str(), &st) != 0 || !S_ISCHR(st.st_mode) || !IsTerminal(file.Name())) return nullptr;
  return MakePathError("read", file.Name(), "it is a terminal, not a file");
}

Error WriteNamedFile(const std::string& path, std::string_view data, Mode mode) {
  // Opened anew, the file would be written from its start, over what the
  // process printed there.
  if (std::optional<int> stream = StandardStreamAt(path)) {
    ORU_RETURN_IF_ERROR(CheckStandardStream(*stream, path));
    return pkg::ioutil2::FdWriter(*stream, path).Write(data);
  }
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return WriteInPlace(path, data, mode);
    std::optional<std::string> name = ReplaceableName(path, st);
    const MakeTemporary make_temporary = [&]() -> std::optional<Temporary> {
      return name ? RandomTemporary(*name) : std::nullopt;
    };
    return RewriteExisting(path, name.value_or(path), st, data, make_temporary, nullptr, path);
  }
  // A new file; through a dangling link, the file the link names.
  if (errno == ENOENT) {
    if (auto name = ResolveLinks(path); name.ok() && !UnderProc(*name)) {
      if (std::optional<Error> done = Create(*name, path, data, CreationMode(mode))) return *done;
    }
  }
  return WriteInPlace(path, data, mode);
}

}  // namespace pkg::fs
