#include "cli/pkg/components/file_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "fendral/errors/wrapper.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/path_error.h"
#include "pkg/strutil/quote.h"

namespace cli::components {

namespace {

using fendral::errors::Error;

// A file mode as text: a type letter (or "-") and the rwx triplets.
std::string ModeText(mode_t m) {
  std::string out;
  if (S_ISDIR(m)) out += 'd';
  if (S_ISLNK(m)) out += 'L';
  if (S_ISFIFO(m)) out += 'p';
  if (S_ISSOCK(m)) out += 'S';
  if (S_ISBLK(m)) out += 'D';
  if (S_ISCHR(m)) out += "Dc";
  if (out.empty()) out = "-";
  const char* rwx = "rwxrwxrwx";
  for (int i = 0; i < 9; ++i) out += (m & (1 << (8 - i))) ? rwx[i] : '-';
  return out;
}

}  // namespace

Error CopyFile(const std::string& src, const std::string& dst) {
  struct stat s;
  if (::stat(src.c_str(), &s) != 0) return pkg::fs::MakePathError("stat", src, errno);
  if (!S_ISREG(s.st_mode)) {
    return fendral::errors::Newf("CopyFile: non-regular source file {} ({})", pkg::fs::Base(src),
                                 pkg::strutil::Quote(ModeText(s.st_mode)));
  }
  struct stat d;
  if (::stat(dst.c_str(), &d) == 0) {
    if (!S_ISREG(d.st_mode)) {
      return fendral::errors::Newf("CopyFile: non-regular destination file {} ({})", pkg::fs::Base(dst),
                                   pkg::strutil::Quote(ModeText(d.st_mode)));
    }
    if (d.st_dev == s.st_dev && d.st_ino == s.st_ino) return nullptr;
  } else if (errno != ENOENT) {
    return pkg::fs::MakePathError("stat", dst, errno);
  }
  return CopyFileContents(src, dst);
}

Error CopyFileContents(const std::string& src, const std::string& dst) {
  int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return pkg::fs::MakePathError("open", src, errno);
  struct stat s;
  if (::fstat(in, &s) != 0) {
    Error err = pkg::fs::MakePathError("stat", src, errno);
    ::close(in);
    return err;
  }
  int out = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, s.st_mode & 07777);
  if (out < 0) {
    Error err = pkg::fs::MakePathError("open", dst, errno);
    ::close(in);
    return err;
  }
  Error err;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = pkg::fs::MakePathError("read", src, errno);
      break;
    }
    if (n == 0) break;
    for (ssize_t off = 0; off < n;) {
      ssize_t w = ::write(out, buf + off, static_cast<size_t>(n - off));
      if (w < 0) {
        if (errno == EINTR) continue;
        err = pkg::fs::MakePathError("write", dst, errno);
        break;
      }
      off += w;
    }
    if (err) break;
  }
  if (!err && ::fsync(out) != 0) err = pkg::fs::MakePathError("sync", dst, errno);
  if (::close(out) != 0 && !err) err = pkg::fs::MakePathError("close", dst, errno);
  ::close(in);
  return err;
}

namespace {

Error CopyDirRecursive(const std::string& src, const std::string& dst) {
  struct stat s;
  if (::stat(src.c_str(), &s) != 0) return pkg::fs::MakePathError("stat", src, errno);
  if (Error err = pkg::fs::OsFileSystem::Instance().MkdirAll(dst, s.st_mode & 07777)) return err;
  DIR* dir = ::opendir(src.c_str());
  if (!dir) return pkg::fs::MakePathError("open", src, errno);
  std::vector<std::pair<std::string, bool>> entries;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat es;
    bool is_dir = ::lstat((src + "/" + name).c_str(), &es) == 0 && S_ISDIR(es.st_mode);
    entries.emplace_back(name, is_dir);
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end());
  for (const auto& [name, is_dir] : entries) {
    std::string from = src + "/" + name, to = dst + "/" + name;
    Error err = is_dir ? CopyDirRecursive(from, to) : CopyFile(from, to);
    if (err) return err;
  }
  return nullptr;
}

}  // namespace

Error CopyDir(const std::string& src, const std::string& dst) {
  ORU_RETURN_IF_ERROR(RemoveAll(dst));
  return CopyDirRecursive(src, dst);
}

Error Rename(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return nullptr;
  return fendral::errors::Newf("rename {} {}: {}", from, to, pkg::fs::ErrnoText(errno));
}

Error RemoveAll(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  if (ec) return fendral::errors::Newf("cannot remove {}: {}", path, pkg::fs::ErrnoText(ec.value()));
  return nullptr;
}

}  // namespace cli::components
