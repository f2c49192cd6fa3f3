#include "pkg/fs/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <random>

#include <fmt/format.h>

#include "pkg/fs/named_file.h"
#include "pkg/fs/path_error.h"

namespace pkg::fs {
namespace {

using fendral::errors::Error;
using fendral::errors::Result;

FileInfo InfoOf(const std::string& path, const struct stat& st) {
  FileInfo info;
  info.name = Base(path);
  info.size = st.st_size;
  info.mode = st.st_mode & 07777;
  info.is_dir = S_ISDIR(st.st_mode);
  info.is_regular = S_ISREG(st.st_mode);
  info.mod_time = pkg::clock::FromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  return info;
}

class OsFile : public File {
 public:
  OsFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~OsFile() override { Close(); }

  const std::string& Name() const override { return name_; }

  Error Write(std::string_view data) override {
    if (fd_ < 0) return MakePathError("write", name_, EBADF);
    while (!data.empty()) {
      ssize_t n = ::write(fd_, data.data(), data.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        // Opened without waiting (a named pipe that had a reader): a full
        // pipe is waited for as a blocking write would.
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          pollfd ready{.fd = fd_, .events = POLLOUT, .revents = 0};
          if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return MakePathError("write", name_, errno);
          continue;
        }
        return MakePathError("write", name_, errno);
      }
      data.remove_prefix(static_cast<size_t>(n));
    }
    return nullptr;
  }

  Result<size_t> Read(std::span<char> buf) override {
    if (fd_ < 0) return MakePathError("read", name_, EBADF);
    while (true) {
      ssize_t got = ::read(fd_, buf.data(), buf.size());
      if (got < 0 && errno == EINTR) continue;
      // Opened without waiting (see OpenForReading): a pipe whose writer
      // has not written yet is waited for as a blocking read would.
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd ready{.fd = fd_, .events = POLLIN, .revents = 0};
        if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return MakePathError("read", name_, errno);
        continue;
      }
      if (got < 0) return MakePathError("read", name_, errno);
      if (got == 0 && !buf.empty()) return fendral::errors::EndOfInput();
      return static_cast<size_t>(got);
    }
  }

  Error Sync() override {
    if (fd_ < 0) return MakePathError("sync", name_, EBADF);
    if (::fsync(fd_) != 0) return MakePathError("sync", name_, errno);
    return nullptr;
  }

  Result<FileInfo> Stat() const override {
    if (fd_ < 0) return MakePathError("stat", name_, EBADF);
    struct stat st;
    if (::fstat(fd_, &st) != 0) return MakePathError("stat", name_, errno);
    return InfoOf(name_, st);
  }

  Error Close() override {
    if (fd_ < 0) return nullptr;
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return MakePathError("close", name_, errno);
    return nullptr;
  }

 private:
  int fd_;
  std::string name_;
};

// Whether fallocate(2) failed for want of room (rather than because the
// file system makes no reservations).
bool NoRoom(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

// The content of the file open at fd made data, from its start.
Error WriteOver(int fd, const std::string& path, std::string_view data) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return MakePathError("stat", path, errno);
  if (!S_ISREG(st.st_mode)) return pkg::ioutil2::FdWriter(fd, path).Write(data);
  const auto size = static_cast<off_t>(data.size());
  if (size > 0) {
    int rc;
    do {
      rc = ::fallocate(fd, 0, 0, size);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0 && NoRoom(errno)) {
      const int err = errno;
      // What a reservation cut short may have added past the old end.
      (void)::ftruncate(fd, st.st_size);
      if (st.st_size == 0) return MakePathError("write", path, err);
      return std::make_shared<PathError>("write", path, err, "the file is left as it was");
    }
  }
  ORU_RETURN_IF_ERROR(pkg::ioutil2::FdWriter(fd, path).Write(data));
  if (st.st_size > size && ::ftruncate(fd, size) != 0) return MakePathError("truncate", path, errno);
  return nullptr;
}

}  // namespace

Error WriteInPlace(const std::string& path, std::string_view data, Mode mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return MakePathError("open", path, errno);
  Error err = WriteOver(fd, path, data);
  if (::close(fd) != 0 && !err) err = MakePathError("close", path, errno);
  return err;
}

OsFileSystem& OsFileSystem::Instance() {
  static OsFileSystem fs;
  return fs;
}

Error OsFileSystem::MkdirAll(const std::string& path, Mode mode) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return nullptr;
    return MakePathError("mkdir", path, ENOTDIR);
  }
  std::string parent = Dir(path);
  if (parent != path && parent != "." && parent != "/") {
    if (Error err = MkdirAll(parent, mode)) return err;
  }
  if (::mkdir(path.c_str(), mode) != 0) {
    int saved = errno;
    // Someone else may have made it in the meantime.
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return nullptr;
    return MakePathError("mkdir", path, saved);
  }
  return nullptr;
}

Error OsFileSystem::Mkdir(const std::string& path, Mode mode) {
  if (::mkdir(path.c_str(), mode) != 0) return MakePathError("mkdir", path, errno);
  return nullptr;
}

Result<std::unique_ptr<File>> OsFileSystem::OpenFile(const std::string& path, int flags, Mode mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return MakePathError("open", path, errno);
  return std::unique_ptr<File>(std::make_unique<OsFile>(fd, path));
}

Result<std::vector<DirEntry>> OsFileSystem::ReadDir(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return MakePathError("open", path, errno);
  std::vector<DirEntry> entries;
  errno = 0;
  while (struct dirent* d = ::readdir(dir)) {
    std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    DirEntry entry{.name = name};
    unsigned char type = d->d_type;
    if (type == DT_UNKNOWN) {
      // Some file systems do not report the kind in the entry.
      struct stat st;
      if (::lstat(Join(path, name).c_str(), &st) == 0) {
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
      }
    }
    entry.is_dir = type == DT_DIR;
    entry.is_regular = type == DT_REG;
    entries.push_back(std::move(entry));
  }
  int saved = errno;
  ::closedir(dir);
  if (saved != 0) return MakePathError("readdir", path, saved);
  std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

Error OsFileSystem::Remove(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return nullptr;
  int unlink_err = errno;
  if (::rmdir(path.c_str()) == 0) return nullptr;
  int rmdir_err = errno;
  // rmdir(2) of a file fails with ENOTDIR; then unlink's error is the real one.
  return MakePathError("remove", path, rmdir_err == ENOTDIR ? unlink_err : rmdir_err);
}

Result<FileInfo> OsFileSystem::Stat(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return MakePathError("stat", path, errno);
  return InfoOf(path, st);
}

std::string OsFileSystem::TempDir() const {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

Result<std::unique_ptr<File>> OpenForReading(FileSystem& fs, const std::string& path) {
  // Opening a FIFO for reading would wait for a writer: non-blocking, the
  // open returns at once, and reads wait for the bytes a writer gives.
  ORU_ASSIGN_OR_RETURN(std::unique_ptr<File> file, fs.OpenFile(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0));
  ORU_ASSIGN_OR_RETURN(FileInfo info, file->Stat());
  ORU_RETURN_IF_ERROR(RefuseReadingOwnOutput(*file, info));
  return file;
}

Error CheckWhole(const File& file, int64_t limit) {
  ORU_ASSIGN_OR_RETURN(FileInfo info, file.Stat());
  if (info.is_dir) return MakePathError("read", file.Name(), EISDIR);
  // What reports no size (a device, a pipe) is bounded while it is read.
  if (info.is_regular && info.size > limit) return pkg::ioutil2::LimitError(file.Name(), limit);
  return nullptr;
}

Result<std::string> ReadWhole(File& file, int64_t limit) {
  ORU_RETURN_IF_ERROR(CheckWhole(file, limit));
  return pkg::ioutil2::ReadAll(file, limit, file.Name());
}

Result<std::string> ReadFile(FileSystem& fs, const std::string& path, int64_t limit) {
  ORU_ASSIGN_OR_RETURN(std::unique_ptr<File> file, OpenForReading(fs, path));
  auto data = ReadWhole(*file, limit);
  (void)file->Close();
  return data;
}

Error AppendToFile(FileSystem& fs, const std::string& path, std::string_view data, Mode mode) {
  const auto not_regular = [&path] { return MakePathError("write", path, "it is not a regular file"); };
  // What is there is looked at before it is opened, as opening some devices
  // does something; the open file is looked at again, as the path may name
  // another by then.
  if (Result<FileInfo> named = fs.Stat(path); named.ok() && !named->is_regular) return not_regular();
  ORU_ASSIGN_OR_RETURN(std::unique_ptr<File> file,
                       fs.OpenFile(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
  Result<FileInfo> info = file->Stat();
  Error err = !info.ok() ? info.error() : info->is_regular ? file->Write(data) : not_regular();
  Error closed = file->Close();
  return err ? err : closed;
}

std::optional<Mode> RegularFileMode(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return st.st_mode & 07777;
}

Mode CreationMode(Mode mode) {
  // The kernel reports the umask as "Umask:\t0022"; setting and restoring
  // it instead would race with another thread creating a file.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with("Umask:")) continue;
    Mode mask = 0;
    for (char c : line.substr(6)) {
      if (c >= '0' && c <= '7') mask = mask * 8 + (c - '0');
    }
    return mode & ~mask & 07777;
  }
  return mode;
}

Result<std::string> MkdirTemp(FileSystem& fs, const std::string& dir, std::string_view prefix) {
  thread_local std::mt19937_64 rng{std::random_device{}()};
  std::uniform_int_distribution<uint32_t> digits(0, 999'999'999);
  Error last;
  for (int attempt = 0; attempt < 10000; ++attempt) {
    std::string path = Join(dir, fmt::format("{}{:09d}", prefix, digits(rng)));
    last = fs.Mkdir(path, 0700);
    if (!last) return path;
    if (!IsExist(last)) return last;
  }
  return last;
}

std::string Dir(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  std::string_view dir = path.substr(0, slash);
  while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
  return dir.empty() ? "/" : std::string(dir);
}

std::string Base(std::string_view path) {
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string Join(std::string_view a, std::string_view b) {
  if (a.empty() || a == ".") return std::string(b);
  std::string out(a);
  if (out.back() != '/') out += '/';
  out += b;
  return out;
}

}  // namespace pkg::fs
