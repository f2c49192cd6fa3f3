#include "cli/pkg/public/serverless/functions/pkg/common/zip.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ctime>
#include <vector>

#include <fmt/format.h>

#include "pkg/fs/path_error.h"

namespace cli::public_::serverless::functions::pkgcommon {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;

constexpr uint16_t kMethodStore = 0;
constexpr uint16_t kMethodDeflate = 8;
constexpr uint16_t kFlagUTF8 = 0x0800;
// Deflated at the best compression level.
constexpr uint16_t kFlagMaximum = 0x0002;
// Made by Unix, format version 2.0.
constexpr uint16_t kVersionMadeBy = (3 << 8) | 20;
constexpr uint16_t kVersionNeeded = 20;
constexpr uint16_t kExtendedTimestamp = 0x5455;
constexpr size_t kChunk = 64 * 1024;

void Put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>(v >> 8);
}

void Put32(std::string& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v & 0xffff));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

bool PlainASCII(const std::string& name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One entry as the central directory records it.
struct Entry {
  std::string name;
  uint32_t mode = 0;
  time_t mtime = 0;
  uint16_t method = kMethodDeflate;
  uint32_t crc = 0;
  uint32_t compressed = 0;
  uint32_t size = 0;
  uint32_t offset = 0;
};

// The DOS time and date of a moment in local time, as unzip reads them.
std::pair<uint16_t, uint16_t> DosTime(time_t t) {
  struct tm tm {};
  localtime_r(&t, &tm);
  if (tm.tm_year < 80) return {0, (1 << 5) | 1};  // 1980-01-01, the format's first day
  const auto time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  const auto date = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  return {time, date};
}

// The "UT" extra field with the modification time, the same in both headers.
std::string TimestampExtra(time_t mtime) {
  std::string extra;
  Put16(extra, kExtendedTimestamp);
  Put16(extra, 5);
  extra += '\1';
  Put32(extra, static_cast<uint32_t>(mtime));
  return extra;
}

std::string Header(uint32_t signature, const Entry& e, bool central) {
  std::string out;
  const auto [time, date] = DosTime(e.mtime);
  const std::string extra = TimestampExtra(e.mtime);
  Put32(out, signature);
  if (central) Put16(out, kVersionMadeBy);
  Put16(out, kVersionNeeded);
  Put16(out, static_cast<uint16_t>((PlainASCII(e.name) ? 0 : kFlagUTF8) |
                                   (e.method == kMethodDeflate ? kFlagMaximum : 0)));
  Put16(out, e.method);
  Put16(out, time);
  Put16(out, date);
  Put32(out, e.crc);
  Put32(out, e.compressed);
  Put32(out, e.size);
  Put16(out, static_cast<uint16_t>(e.name.size()));
  Put16(out, static_cast<uint16_t>(extra.size()));
  if (central) {
    Put16(out, 0);  // comment
    Put16(out, 0);  // disk
    Put16(out, 0);  // internal attributes
    // The Unix mode above the MS-DOS attributes, whose 0x10 marks a directory.
    Put32(out, (e.mode << 16) | (S_ISDIR(e.mode) ? 0x10 : 0));
    Put32(out, e.offset);
  }
  return out + e.name + extra;
}

// Reads a regular file chunk by chunk through `buffer` into `sink` until it
// refuses more.
Result<bool> CopyFile(const std::string& path, std::vector<char>& buffer,
                      const std::function<bool(std::string_view)>& sink) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ::pkg::fs::MakePathError("open", path, errno);
  while (true) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      const int err = errno;
      close(fd);
      return ::pkg::fs::MakePathError("read", path, err);
    }
    if (n == 0) break;
    if (!sink(std::string_view(buffer.data(), static_cast<size_t>(n)))) {
      close(fd);
      return false;
    }
  }
  close(fd);
  return true;
}

// Writes `v` over four bytes of `out` at `at`, least significant first.
void Patch32(std::string& out, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// Builds the archive, refusing to grow past the limit. One deflate stream, one
// read buffer and one output chunk serve every entry: a tree of many small
// files would otherwise spend much of its time setting up and freeing them.
class ZipWriter {
 public:
  using Sink = std::function<bool(std::string_view)>;
  using Feed = std::function<Result<bool>(const Sink&)>;

  explicit ZipWriter(uint64_t limit) : limit_(limit), read_buffer_(kChunk), chunk_(kChunk) {}
  ~ZipWriter() {
    if (deflating_) deflateEnd(&z_);
  }
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // The buffer that regular files are read through.
  std::vector<char>& read_buffer() { return read_buffer_; }

  // Adds one entry whose data `data` feeds to its sink (none for a stored
  // entry). The local header goes first; its checksum and sizes are written
  // in once the data is through. False when the entry made the archive pass
  // the limit.
  Result<bool> Add(Entry e, const Feed& data) {
    e.offset = static_cast<uint32_t>(out_.size());
    const size_t header_at = out_.size();
    out_ += Header(0x04034b50, e, false);
    const size_t data_at = out_.size();
    uLong crc = crc32(0, nullptr, 0);
    uint64_t size = 0;
    if (e.method == kMethodDeflate) {
      ORU_RETURN_IF_ERROR(StartDeflate());
      auto fed = data([&](std::string_view chunk) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size()));
        size += chunk.size();
        return Pump(chunk, Z_NO_FLUSH);
      });
      if (!fed.ok()) return fed.error();
      if (!*fed || !Pump({}, Z_FINISH)) return Over(out_.size());
    }
    if (out_.size() > limit_) return Over(out_.size());
    e.crc = static_cast<uint32_t>(crc);
    e.size = static_cast<uint32_t>(size);
    e.compressed = static_cast<uint32_t>(out_.size() - data_at);
    Patch32(out_, header_at + 14, e.crc);
    Patch32(out_, header_at + 18, e.compressed);
    Patch32(out_, header_at + 22, e.size);
    entries_.push_back(std::move(e));
    return true;
  }

  // The central directory and its end record; false past the limit.
  bool Close() {
    const auto start = static_cast<uint32_t>(out_.size());
    std::string directory;
    for (const auto& e : entries_) directory += Header(0x02014b50, e, true);
    Put32(directory, 0x06054b50);
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, static_cast<uint16_t>(entries_.size()));
    Put16(directory, static_cast<uint16_t>(entries_.size()));
    Put32(directory, static_cast<uint32_t>(directory.size() - 4 - 2 * 4));
    Put32(directory, start);
    Put16(directory, 0);
    if (out_.size() + directory.size() > limit_) {
      reached_ = out_.size() + directory.size();
      return false;
    }
    out_ += directory;
    return true;
  }

  std::string Take() { return std::move(out_); }
  uint64_t reached() const { return reached_; }

 private:
  bool Over(uint64_t reached) {
    reached_ = reached;
    return false;
  }

  // The stream ready for a new entry: made on the first deflated entry and
  // reset for each one after it.
  Error StartDeflate() {
    if (!deflating_) {
      if (deflateInit2(&z_, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return fendral::errors::Plain("deflate init failed");
      }
      deflating_ = true;
    } else if (deflateReset(&z_) != Z_OK) {
      return fendral::errors::Plain("deflate reset failed");
    }
    return nullptr;
  }

  // Compresses `in` onto the archive; false once the archive passed the limit.
  bool Pump(std::string_view in, int flush) {
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z_.avail_in = static_cast<uInt>(in.size());
    do {
      z_.next_out = reinterpret_cast<Bytef*>(chunk_.data());
      z_.avail_out = static_cast<uInt>(chunk_.size());
      deflate(&z_, flush);
      out_.append(chunk_.data(), chunk_.size() - z_.avail_out);
    } while (z_.avail_out == 0);
    return out_.size() <= limit_;
  }

  uint64_t limit_;
  std::string out_;
  std::vector<Entry> entries_;
  uint64_t reached_ = 0;
  z_stream z_{};
  bool deflating_ = false;
  std::vector<char> read_buffer_;
  std::vector<char> chunk_;
};

// Adds `path` (whose entry name is `name`, empty for a root directory) and
// everything below it; false once the archive passed the limit.
Result<bool> Walk(ZipWriter& zip, const std::string& path, const std::string& name) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return ::pkg::fs::MakePathError("lstat", path, errno);
  Entry e{.name = name, .mode = st.st_mode, .mtime = st.st_mtime};
  if (S_ISDIR(st.st_mode)) {
    if (!name.empty()) {
      e.name += "/";
      e.method = kMethodStore;
      ORU_ASSIGN_OR_RETURN(bool within, zip.Add(e, nullptr));
      if (!within) return false;
    }
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return ::pkg::fs::MakePathError("open", path, errno);
    std::vector<std::string> names;
    while (const dirent* d = readdir(dir)) {
      const std::string n = d->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    const std::string prefix = path.back() == '/' ? path : path + "/";
    for (const auto& n : names) {
      ORU_ASSIGN_OR_RETURN(bool within, Walk(zip, prefix + n, name.empty() ? n : name + "/" + n));
      if (!within) return false;
    }
    return true;
  }
  if (S_ISREG(st.st_mode)) {
    return zip.Add(e, [&](const ZipWriter::Sink& sink) { return CopyFile(path, zip.read_buffer(), sink); });
  }
  if (S_ISLNK(st.st_mode)) {
    std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 0) + 4096);
    const ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return ::pkg::fs::MakePathError("readlink", path, errno);
    const std::string text(target.data(), static_cast<size_t>(n));
    return zip.Add(e, [&](const ZipWriter::Sink& sink) -> Result<bool> { return sink(text); });
  }
  return fendral::errors::Plain(fmt::format("unsupported file mode {} for {}", FileModeText(st.st_mode), name));
}

// A zip file's first four bytes: "PK" and one of the three record kinds.
bool LooksLikeZip(const char b[4]) {
  return b[0] == 'P' && b[1] == 'K' && (b[2] == 3 || b[2] == 5 || b[2] == 7) && (b[3] == 4 || b[3] == 6 || b[3] == 8);
}

// The given zip file whole, or refused by its size; nullopt when it is no zip.
Result<std::optional<Package>> GivenZip(const std::string& path, uint64_t size, uint64_t limit) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ::pkg::fs::MakePathError("open", path, errno);
  char head[4];
  const ssize_t n = read(fd, head, sizeof(head));
  if (n < 0) {
    const int err = errno;
    close(fd);
    return ::pkg::fs::MakePathError("read", path, err);
  }
  close(fd);
  if (n < 4 || !LooksLikeZip(head)) return std::optional<Package>();
  if (size > limit) return std::optional<Package>(Package{.too_large = true, .size = size});
  Package whole;
  std::vector<char> buffer(kChunk);
  ORU_ASSIGN_OR_RETURN(bool read_all, CopyFile(path, buffer, [&](std::string_view chunk) {
                         whole.bytes.append(chunk);
                         return true;
                       }));
  (void)read_all;
  whole.size = whole.bytes.size();
  return std::optional<Package>(std::move(whole));
}

}  // namespace

std::string FileModeText(uint32_t mode) {
  std::string type;
  if (S_ISDIR(mode)) type += 'd';
  if (S_ISLNK(mode)) type += 'L';
  if (S_ISBLK(mode) || S_ISCHR(mode)) type += 'D';
  if (S_ISFIFO(mode)) type += 'p';
  if (S_ISSOCK(mode)) type += 'S';
  if (mode & S_ISUID) type += 'u';
  if (mode & S_ISGID) type += 'g';
  if (S_ISCHR(mode)) type += 'c';
  if (mode & S_ISVTX) type += 't';
  if (type.empty()) type = "-";
  const char* letters = "rwxrwxrwx";
  for (int i = 0; i < 9; ++i) type += (mode & (1u << (8 - i))) ? letters[i] : '-';
  return type;
}

Result<Package> ZipPathToBytes(const std::string& path, uint64_t limit) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return ::pkg::fs::MakePathError("stat", path, errno);
  std::string root = path;
  std::string name;
  if (S_ISREG(st.st_mode)) {
    ORU_ASSIGN_OR_RETURN(auto given, GivenZip(path, static_cast<uint64_t>(st.st_size), limit));
    if (given) return std::move(*given);
  }
  if (S_ISDIR(st.st_mode)) {
    if (root.back() != '/') root += "/";
  } else {
    // Anything but a directory is one entry named by its base name, whatever
    // it is or links to: a link to a device is packed as the link, and a
    // device itself is refused under its name.
    const auto slash = path.find_last_of('/');
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return fendral::errors::Plain(fmt::format("source path {} names no file", path));
  }
  ZipWriter zip(limit);
  ORU_ASSIGN_OR_RETURN(bool within, Walk(zip, root, name));
  if (!within || !zip.Close()) return Package{.too_large = true, .size = zip.reached()};
  Package out{.bytes = zip.Take()};
  out.size = out.bytes.size();
  return out;
}

}  // namespace cli::public_::serverless::functions::pkgcommon
