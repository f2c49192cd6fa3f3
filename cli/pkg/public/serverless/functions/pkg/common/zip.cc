#include "cli/pkg/public/serverless/functions/pkg/common/zip.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "fendral/errors/wrapper.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/path_error.h"
#include "pkg/logutil/streamed_keys.h"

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
// A file is read this much at a time.
constexpr size_t kChunk = 64 * 1024;
// Deflated data is held in blocks of this size until it is in the archive.
constexpr size_t kBlock = 16 * 1024;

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

// The file a status was taken of: two opens reach the same file exactly
// when these are equal.
struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const Identity&) const = default;
};

Identity IdentityOf(const struct stat& st) { return {.dev = st.st_dev, .ino = st.st_ino}; }

// Checks what `fd` (opened at `path`, the entry `name`) is, and closes it on
// a refusal: anything but a regular file where one is wanted is refused as
// the walk refuses it, and, when `listed` is given, another file or
// directory than the one the walk listed there (put in its place since, or
// in the place of a directory above it) as replaced.
Error CheckOpened(int fd, const std::string& path, const std::string& name, bool regular,
                  std::optional<Identity> listed) {
  struct stat st {};
  Error refused;
  if (fstat(fd, &st) != 0) {
    refused = ::pkg::fs::MakePathError("stat", path, errno);
  } else if (regular && !S_ISREG(st.st_mode)) {
    refused = fendral::errors::Plain(fmt::format("unsupported file mode {} for {}", FileModeText(st.st_mode), name));
  } else if (listed && IdentityOf(st) != *listed) {
    refused = fendral::errors::Plain(fmt::format("cannot pack {}: it was replaced while the package was made", path));
  }
  if (refused) close(fd);
  return refused;
}

// Opens the root given, a regular file as its status following links says,
// so (following a link) and without waiting, so that a named pipe put in
// its place is not waited on; what was opened is checked again.
Result<int> OpenRoot(const std::string& path, const std::string& name) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ::pkg::fs::MakePathError("open", path, errno);
  ORU_RETURN_IF_ERROR(CheckOpened(fd, path, name, true, std::nullopt));
  return fd;
}

// A directory the walk opened, closed once the walk has left it and every
// entry listed in it is packed: its entries are opened from it.
class OpenDirectory {
 public:
  explicit OpenDirectory(int fd) : fd_(fd) {}
  ~OpenDirectory() { close(fd_); }
  OpenDirectory(const OpenDirectory&) = delete;
  OpenDirectory& operator=(const OpenDirectory&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};
using Parent = std::shared_ptr<const OpenDirectory>;

// Reads the open regular file `fd` (of `path`) chunk by chunk through
// `buffer` into `sink` until it refuses more, and closes it. Each private
// key the file holds is a secret of the run as soon as its chunks have
// given it, before the package that holds it is sent.
Result<bool> CopyFile(int fd, const std::string& path, std::vector<char>& buffer,
                      const std::function<bool(std::string_view)>& sink) {
  ::pkg::logutil::StreamedKeys keys(::pkg::fs::kSmallFileLimit);
  while (true) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      const int err = errno;
      close(fd);
      return ::pkg::fs::MakePathError("read", path, err);
    }
    if (n == 0) break;
    const std::string_view chunk(buffer.data(), static_cast<size_t>(n));
    keys.Read(chunk);
    if (!sink(chunk)) {
      close(fd);
      return false;
    }
  }
  keys.End();
  close(fd);
  return true;
}

// Writes `v` over four bytes of `out` at `at`, least significant first.
void Patch32(std::string& out, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

using Block = std::unique_ptr<char[]>;

// The deflated data of a file or link, with what the archive needs to stop
// exactly where packing it one read chunk at a time would: the compressed
// length after each chunk and, once all of it is through, after the end of
// the stream.
struct Deflated {
  // Full blocks but for the last, which holds the rest of `length` bytes.
  std::vector<Block> blocks;
  uint64_t length = 0;
  std::vector<uint64_t> ends;
  uint32_t crc = 0;
  uint32_t size = 0;
  // The file's open or read error, met after the chunks in `ends`.
  Error error;
};

// One step of the walk: a directory, a file or link whose data is deflated,
// or the error the walk met in the place of an entry.
struct Item {
  Entry entry;
  Error error;
  // A regular file's, read when it is deflated: its path as messages name
  // it, the directory it was listed in, its name there and the file listed.
  std::string path;
  Parent parent;
  std::string base;
  Identity listed;
  std::string link_target;  // a link's, its data
  bool deflate = false;
  // Its place in the walk.
  uint64_t step = 0;
  // Under the packer's lock: whether its data is deflated.
  bool done = false;
  Deflated deflated;
};

// One deflate stream and read buffer for every entry a thread deflates: a
// tree of many small files would otherwise spend much of its time setting
// up and freeing them.
class Deflater {
 public:
  struct Hooks {
    // Whether `n` more compressed bytes can no longer fit in the archive.
    std::function<bool(uint64_t n)> hopeless;
    // An empty block for more output; none once packing stopped.
    std::function<Block()> block;
  };

  Deflater() : read_buffer_(kChunk) {}
  ~Deflater() {
    if (ready_) deflateEnd(&z_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // The item's data deflated at the best level: a regular file read chunk by
  // chunk, a link's target in one piece. Stops early once `hopeless` holds
  // or no block is given.
  Deflated Run(const Item& item, const Hooks& hooks) {
    Deflated out;
    if (Error err = Start()) {
      out.error = std::move(err);
      return out;
    }
    uLong crc = crc32(0, nullptr, 0);
    uint64_t size = 0;
    const auto sink = [&](std::string_view chunk) {
      crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size()));
      size += chunk.size();
      return Pump(chunk, Z_NO_FLUSH, out, hooks) && !hooks.hopeless(out.length);
    };
    Result<bool> fed = S_ISLNK(item.entry.mode) ? Result<bool>(sink(item.link_target)) : CopyEntry(item, sink);
    if (!fed.ok()) {
      out.error = fed.error();
    } else if (*fed) {
      Pump({}, Z_FINISH, out, hooks);
    }
    out.crc = static_cast<uint32_t>(crc);
    out.size = static_cast<uint32_t>(size);
    return out;
  }

 private:
  // A regular file's entry, opened from the directory the walk listed it
  // in as the walk checked it: without waiting, so that a named pipe put in
  // its place is not waited on, and without following a link put there (a
  // link the walk met is packed as the link); what was opened must be the
  // file listed.
  Result<bool> CopyEntry(const Item& item, const std::function<bool(std::string_view)>& sink) {
    const int fd = openat(item.parent->fd(), item.base.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return ::pkg::fs::MakePathError("open", item.path, errno);
    ORU_RETURN_IF_ERROR(CheckOpened(fd, item.path, item.entry.name, true, item.listed));
    return CopyFile(fd, item.path, read_buffer_, sink);
  }

  // The stream ready for a new entry: made for the first one and reset for
  // each one after it.
  Error Start() {
    if (!ready_) {
      if (deflateInit2(&z_, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return fendral::errors::Plain("deflate init failed");
      }
      ready_ = true;
    } else if (deflateReset(&z_) != Z_OK) {
      return fendral::errors::Plain("deflate reset failed");
    }
    return nullptr;
  }

  // Deflates `in` into the blocks of `out` until the stream has given all it
  // has; false when no block was given for more.
  bool Pump(std::string_view in, int flush, Deflated& out, const Hooks& hooks) {
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z_.avail_in = static_cast<uInt>(in.size());
    do {
      if (out.length == out.blocks.size() * kBlock) {  // no block yet, or the last one full
        Block b = hooks.block();
        if (!b) return false;
        out.blocks.push_back(std::move(b));
      }
      const size_t used = out.length - (out.blocks.size() - 1) * kBlock;
      z_.next_out = reinterpret_cast<Bytef*>(out.blocks.back().get() + used);
      z_.avail_out = static_cast<uInt>(kBlock - used);
      deflate(&z_, flush);
      out.length += kBlock - used - z_.avail_out;
    } while (z_.avail_out == 0);
    out.ends.push_back(out.length);
    return true;
  }

  z_stream z_{};
  bool ready_ = false;
  std::vector<char> read_buffer_;
};

// The most room taken for the archive before it is written.
constexpr uint64_t kMaxReserved = 64 << 20;

// Builds the archive in walk order, refusing to grow past the limit.
class ZipWriter {
 public:
  // The archive's room is taken at once: growing it step by step would hold
  // the old copy beside the new one at each step. Only what is written of it
  // takes memory.
  explicit ZipWriter(uint64_t limit) : limit_(limit) { out_.reserve(std::min<uint64_t>(limit, kMaxReserved)); }

  // Adds a directory's entry, or a file's or link's with its deflated data:
  // the local header, then the data, its checksum and sizes written into the
  // header. False when the entry made the archive pass the limit, with
  // `reached()` the size the archive had once the read chunk that passed it
  // was deflated; the deflater's error when it met one before that chunk.
  Result<bool> Add(Item& item) {
    Entry& e = item.entry;
    e.offset = static_cast<uint32_t>(out_.size());
    const size_t header_at = out_.size();
    out_ += Header(0x04034b50, e, false);
    const uint64_t data_at = out_.size();
    if (item.deflate) {
      const Deflated& d = item.deflated;
      for (uint64_t end : d.ends) {
        if (data_at + end > limit_) return Over(data_at + end);
      }
      if (d.error) return d.error;
      for (size_t i = 0; i < d.blocks.size(); ++i) {
        out_.append(d.blocks[i].get(), std::min<uint64_t>(kBlock, d.length - i * kBlock));
      }
      e.crc = d.crc;
      e.size = d.size;
      e.compressed = static_cast<uint32_t>(d.length);
      Patch32(out_, header_at + 14, e.crc);
      Patch32(out_, header_at + 18, e.compressed);
      Patch32(out_, header_at + 22, e.size);
    }
    if (out_.size() > limit_) return Over(out_.size());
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

  uint64_t size() const { return out_.size(); }
  std::string Take() { return std::move(out_); }
  uint64_t reached() const { return reached_; }

 private:
  bool Over(uint64_t reached) {
    reached_ = reached;
    return false;
  }

  uint64_t limit_;
  std::string out_;
  std::vector<Entry> entries_;
  uint64_t reached_ = 0;
};

// The tree under a root in walk order: depth first, a directory before its
// contents, the names of each directory sorted, each entry's status taken
// without following links. A link's target is read here, a regular file only
// when it is deflated. The walk ends with the first error, which stands in
// the place of the entry it was met at.
//
// The tree is walked by descriptor: each entry is reached from the open
// directory it was listed in, never by its path, and each directory is
// opened without following a link and must be the one listed. A directory
// swapped for a link, or for another directory, while the walk runs thus
// neither leads outside the tree nor gives its files the tree's names.
class Walk {
 public:
  // `name` is the root's entry name, empty for a root directory.
  Walk(std::string root, std::string name) : root_(std::move(root)), root_name_(std::move(name)) {}

  // Appends the next steps to `out`: none for the root directory, two for a
  // directory that cannot be listed (its entry and the error), else one.
  // False once the walk is over.
  bool Next(std::vector<Item>& out) {
    if (over_) return false;
    if (!started_) {
      started_ = true;
      Start(out);
      return !over_;
    }
    while (!open_.empty() && open_.back().next == open_.back().names.size()) open_.pop_back();
    if (open_.empty()) {
      over_ = true;
      return false;
    }
    Directory& dir = open_.back();
    const std::string& n = dir.names[dir.next++];
    Visit(dir.handle, n, dir.prefix + n, dir.name.empty() ? n : dir.name + "/" + n, out);
    return !over_;
  }

 private:
  // A directory being walked: the directory open, its path with a trailing
  // "/", its entry name, its sorted names and the next one to visit.
  struct Directory {
    Parent handle;
    std::string prefix;
    std::string name;
    std::vector<std::string> names;
    size_t next = 0;
  };

  // The root: a directory (no entry of its own) opened as the path names
  // it, links on the way followed as the user gave them; anything else is
  // the one entry, listed in the directory that holds it.
  void Start(std::vector<Item>& out) {
    if (root_name_.empty()) {
      const int fd = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) return Fail(::pkg::fs::MakePathError("open", root_, errno), out);
      return List(std::make_shared<const OpenDirectory>(fd), root_, "", out);
    }
    const size_t slash = root_.find_last_of('/');
    const std::string holder = slash == std::string::npos ? "." : slash == 0 ? "/" : root_.substr(0, slash);
    const int fd = open(holder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Fail(::pkg::fs::MakePathError("open", holder, errno), out);
    Visit(std::make_shared<const OpenDirectory>(fd), root_name_, root_, root_name_, out);
  }

  // The entry `base` of the open directory `parent`, at `path`, named `name`
  // in the archive.
  void Visit(const Parent& parent, const std::string& base, const std::string& path, const std::string& name,
             std::vector<Item>& out) {
    struct stat st {};
    if (fstatat(parent->fd(), base.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return Fail(::pkg::fs::MakePathError("lstat", path, errno), out);
    }
    Item item{.entry = {.name = name, .mode = st.st_mode, .mtime = st.st_mtime}};
    if (S_ISDIR(st.st_mode)) {
      item.entry.name += "/";
      item.entry.method = kMethodStore;
      out.push_back(std::move(item));
      const int fd = openat(parent->fd(), base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) return Fail(::pkg::fs::MakePathError("open", path, errno), out);
      if (Error err = CheckOpened(fd, path, name, false, IdentityOf(st))) return Fail(std::move(err), out);
      return List(std::make_shared<const OpenDirectory>(fd), path, name, out);
    }
    if (S_ISREG(st.st_mode)) {
      item.path = path;
      item.parent = parent;
      item.base = base;
      item.listed = IdentityOf(st);
    } else if (S_ISLNK(st.st_mode)) {
      std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 0) + 4096);
      const ssize_t n = readlinkat(parent->fd(), base.c_str(), target.data(), target.size());
      if (n < 0) return Fail(::pkg::fs::MakePathError("readlink", path, errno), out);
      item.link_target.assign(target.data(), static_cast<size_t>(n));
    } else {
      return Fail(
          fendral::errors::Plain(fmt::format("unsupported file mode {} for {}", FileModeText(st.st_mode), name)),
          out);
    }
    item.deflate = true;
    out.push_back(std::move(item));
  }

  // Takes the names of the open directory `dir` (at `path`, named `name`)
  // and makes it the one the walk goes on in.
  void List(Parent dir, const std::string& path, const std::string& name, std::vector<Item>& out) {
    // The listing reads through a descriptor of its own, which it closes.
    const int fd = fcntl(dir->fd(), F_DUPFD_CLOEXEC, 0);
    DIR* listing = fd < 0 ? nullptr : fdopendir(fd);
    if (listing == nullptr) {
      const int err = errno;
      if (fd >= 0) close(fd);
      return Fail(::pkg::fs::MakePathError("open", path, err), out);
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* d = readdir(listing)) {
      const std::string n = d->d_name;
      if (n != "." && n != "..") names.push_back(n);
      errno = 0;
    }
    const int err = errno;
    closedir(listing);
    if (err != 0) return Fail(::pkg::fs::MakePathError("read", path, err), out);
    std::sort(names.begin(), names.end());
    open_.push_back({.handle = std::move(dir),
                     .prefix = path.back() == '/' ? path : path + "/",
                     .name = name,
                     .names = std::move(names)});
  }

  void Fail(Error err, std::vector<Item>& out) {
    out.push_back(Item{.error = std::move(err)});
    over_ = true;
  }

  std::string root_;
  std::string root_name_;
  bool started_ = false;
  bool over_ = false;
  std::vector<Directory> open_;
};

// Deflating threads besides the one that assembles the archive.
constexpr size_t kMaxWorkers = 4;
// Steps of the walk taken ahead of the archive, per deflating thread: enough
// to keep every thread busy behind a large file.
constexpr size_t kAheadPerThread = 4;

// Packs a tree: one thread walks it and assembles the archive in walk order
// while the workers deflate the files and links a few steps ahead of it, the
// assembler deflating any it reaches first. The archive, the size reached at
// the limit and the error reported are the same as when every entry is
// packed in turn: errors are reported in walk order, one after the point
// where the archive passed the limit not at all.
//
// What is held is bounded whatever the tree: besides the archive itself,
// the deflated data not yet in it stays within a budget of blocks, which a
// packed tree never reaches (its data all fits the limit). A worker whose
// entry needs a block past the budget waits until the assembler has taken
// the entries before it; the entry next in the archive, and the one the
// assembler deflates, go on regardless, so that the archive always moves on.
class Packer {
 public:
  Packer(uint64_t limit, size_t workers)
      : zip_(limit),
        limit_(limit),
        workers_(workers),
        ahead_limit_(kAheadPerThread * (workers + 1)),
        budget_(limit / kBlock + 1 + ahead_limit_ + workers + 1) {}

  // False when the archive passed the limit. An exception of a thread is
  // thrown again here, once all of them have stopped.
  Result<bool> Run(const std::string& root, const std::string& name) {
    if (workers_ == 0) return Assemble(root, name);
    std::optional<Result<bool>> assembled;
    std::vector<std::function<Error()>> tasks;
    tasks.push_back([&]() -> Error {
      assembled = Assemble(root, name);
      Finish(nullptr);
      return nullptr;
    });
    for (size_t i = 0; i < workers_; ++i) {
      tasks.push_back([this]() -> Error {
        Work();
        return nullptr;
      });
    }
    // When no thread can be started, the tasks run in turn on this one: the
    // assembler deflates everything itself and the workers find it finished.
    fendral::errors::RunConcurrently(std::move(tasks), [this](std::exception_ptr failure) -> Error {
      Finish(failure);
      return nullptr;
    });
    if (failure_) std::rethrow_exception(failure_);
    return std::move(*assembled);
  }

  ZipWriter& zip() { return zip_; }

 private:
  Result<bool> Assemble(const std::string& root, const std::string& name) {
    Walk walk(root, name);
    Deflater deflater;
    bool more = true;
    uint64_t steps = 0;
    std::vector<Item> found;
    for (;;) {
      while (more && ahead_.size() < ahead_limit_) {
        found.clear();
        more = walk.Next(found);
        std::lock_guard lock(mu_);
        for (auto& item : found) {
          item.step = steps++;
          ahead_.push_back(std::move(item));
          if (ahead_.back().deflate) waiting_.push_back(&ahead_.back());
        }
        work_ready_.notify_all();
      }
      if (ahead_.empty()) return true;
      Item& item = ahead_.front();
      if (item.error) return item.error;
      if (item.deflate && !Deflate(item, deflater)) return false;
      ORU_ASSIGN_OR_RETURN(bool within, zip_.Add(item));
      if (!within) return false;
      size_.store(zip_.size(), std::memory_order_relaxed);
      std::vector<Block> used = std::move(item.deflated.blocks);
      ahead_.pop_front();
      std::lock_guard lock(mu_);
      Release(used);
      front_ = ahead_.empty() ? steps : ahead_.front().step;
      room_.notify_all();
    }
  }

  // Until the front item's data is ready, deflates the first item no one
  // took: the front one itself when no worker took it yet, else a later one
  // while the budget has room. False when a worker failed.
  bool Deflate(Item& item, Deflater& deflater) {
    std::unique_lock lock(mu_);
    while (!item.done && !failure_) {
      if (waiting_.empty() || (waiting_.front() != &item && held_ >= budget_)) {
        item_done_.wait(lock);
      } else {
        DeflateFirstWaiting(lock, deflater, false);
      }
    }
    return item.done;
  }

  void Work() {
    Deflater deflater;
    std::unique_lock lock(mu_);
    for (;;) {
      work_ready_.wait(lock, [&] { return finished_.load(std::memory_order_relaxed) || !waiting_.empty(); });
      if (finished_.load(std::memory_order_relaxed)) return;
      DeflateFirstWaiting(lock, deflater, true);
    }
  }

  // Takes the first waiting item and deflates it with `lock` released; a
  // worker (`may_wait`) waits for room in the budget for its blocks.
  void DeflateFirstWaiting(std::unique_lock<std::mutex>& lock, Deflater& deflater, bool may_wait) {
    Item* item = waiting_.front();
    waiting_.pop_front();
    lock.unlock();
    const Deflater::Hooks hooks{
        .hopeless = hopeless_,
        .block = [this, item, may_wait] { return TakeBlock(item->step, may_wait); },
    };
    item->deflated = deflater.Run(*item, hooks);
    lock.lock();
    item->done = true;
    item_done_.notify_one();
  }

  // A block for the entry at `step` of the walk; none once packing stopped.
  Block TakeBlock(uint64_t step, bool may_wait) {
    std::unique_lock lock(mu_);
    if (may_wait) {
      room_.wait(lock, [&] {
        return held_ < budget_ || step == front_ || finished_.load(std::memory_order_relaxed);
      });
    }
    if (finished_.load(std::memory_order_relaxed)) return nullptr;
    ++held_;
    if (free_.empty()) return std::make_unique<char[]>(kBlock);
    Block b = std::move(free_.back());
    free_.pop_back();
    return b;
  }

  // Under mu_: blocks back for reuse once their data is in the archive.
  void Release(std::vector<Block>& blocks) {
    held_ -= blocks.size();
    for (auto& b : blocks) free_.push_back(std::move(b));
  }

  // Stops the workers: the archive is done, or a thread failed.
  void Finish(std::exception_ptr failure) {
    std::lock_guard lock(mu_);
    finished_.store(true, std::memory_order_relaxed);
    if (failure && !failure_) failure_ = failure;
    work_ready_.notify_all();
    item_done_.notify_all();
    room_.notify_all();
  }

  ZipWriter zip_;
  const uint64_t limit_;
  const size_t workers_;
  // Steps of the walk taken ahead of the archive.
  const size_t ahead_limit_;
  // The blocks of deflated data that may be held: the limit's worth and a
  // partly filled one for every entry on its way.
  const size_t budget_;
  // The archive's size so far, a floor for every entry still to come: data
  // that cannot fit after it is not deflated further.
  std::atomic<uint64_t> size_{0};
  // Whether the assembler is done or a thread failed: set under mu_, read
  // without it by the deflaters between chunks.
  std::atomic<bool> finished_{false};
  const std::function<bool(uint64_t)> hopeless_ = [this](uint64_t n) {
    return finished_.load(std::memory_order_relaxed) || size_.load(std::memory_order_relaxed) + n > limit_;
  };

  // The walk's steps not yet in the archive, in walk order; only the
  // assembler adds and removes them, and a deque keeps the items in place
  // for the workers that hold them.
  std::deque<Item> ahead_;
  std::mutex mu_;
  std::condition_variable work_ready_;
  std::condition_variable item_done_;
  std::condition_variable room_;
  // Under mu_: the items no deflater took yet, in walk order; the first
  // exception of a thread; the blocks held by entries not yet in the archive
  // and those free for reuse; the step of the entry next in the archive.
  std::deque<Item*> waiting_;
  std::exception_ptr failure_;
  size_t held_ = 0;
  std::vector<Block> free_;
  uint64_t front_ = 0;
};

// A zip file's first four bytes: "PK" and one of the three record kinds.
bool LooksLikeZip(const char b[4]) {
  return b[0] == 'P' && b[1] == 'K' && (b[2] == 3 || b[2] == 5 || b[2] == 7) && (b[3] == 4 || b[3] == 6 || b[3] == 8);
}

// The given zip file whole, or refused by its size; nullopt when it is no zip.
// The root given, a regular file as its status following links says, is
// opened so (following a link) and checked again as it is opened.
Result<std::optional<Package>> GivenZip(const std::string& path, const std::string& name, uint64_t size,
                                        uint64_t limit) {
  ORU_ASSIGN_OR_RETURN(const int fd, OpenRoot(path, name));
  char head[4];
  const ssize_t n = pread(fd, head, sizeof(head), 0);
  if (n < 0) {
    const int err = errno;
    close(fd);
    return ::pkg::fs::MakePathError("read", path, err);
  }
  const bool zip = n == 4 && LooksLikeZip(head);
  if (!zip || size > limit) {
    close(fd);
    if (!zip) return std::optional<Package>();
    return std::optional<Package>(Package{.too_large = true, .size = size});
  }
  Package whole;
  std::vector<char> buffer(kChunk);
  // A file that grows past the limit while it is read is stopped there.
  ORU_ASSIGN_OR_RETURN(bool read_all, CopyFile(fd, path, buffer, [&](std::string_view chunk) {
                         whole.bytes.append(chunk);
                         return whole.bytes.size() <= limit;
                       }));
  whole.size = whole.bytes.size();
  if (!read_all) return std::optional<Package>(Package{.too_large = true, .size = whole.size});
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

Result<Package> ZipPathToBytes(const std::string& path, uint64_t limit, size_t threads) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return ::pkg::fs::MakePathError("stat", path, errno);
  std::string root = path;
  std::string name;
  if (!S_ISDIR(st.st_mode)) {
    // Anything but a directory is one entry named by its base name, whatever
    // it is or links to: a link to a device is packed as the link, and a
    // device itself is refused under its name.
    const auto slash = path.find_last_of('/');
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return fendral::errors::Plain(fmt::format("source path {} names no file", path));
  }
  if (S_ISREG(st.st_mode)) {
    ORU_ASSIGN_OR_RETURN(auto given, GivenZip(path, name, static_cast<uint64_t>(st.st_size), limit));
    if (given) return std::move(*given);
  }
  if (S_ISDIR(st.st_mode) && root.back() != '/') root += "/";
  if (threads == 0) threads = std::min<size_t>(std::max(std::thread::hardware_concurrency(), 1u), kMaxWorkers + 1);
  Packer packer(limit, threads - 1);
  ORU_ASSIGN_OR_RETURN(bool within, packer.Run(root, name));
  ZipWriter& zip = packer.zip();
  if (!within || !zip.Close()) return Package{.too_large = true, .size = zip.reached()};
  Package out{.bytes = zip.Take()};
  out.size = out.bytes.size();
  return out;
}

}  // namespace cli::public_::serverless::functions::pkgcommon
