#include "pkg/fs/named_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "pkg/fs/path_error.h"
#include "tests/support/other_user.h"
#include "tests/support/run_oru.h"
#include "tests/support/socket_file.h"

namespace pkg::fs {
namespace {

namespace stdfs = std::filesystem;
using fendral::errors::Error;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct stat Lstat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// The text of the error `write` gives ("" for none), run in a child
// process whose files may not grow past `limit` bytes: what a full disk
// does to a write, without a file system of that size.
std::string UnderFileSizeLimit(rlim_t limit, const std::function<Error()>& write) {
  return oru::testing::InChild([&]() -> std::string {
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit bound = {limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &bound) != 0) return "no file-size limit";
    Error err = write();
    return err ? err->Text() : "";
  });
}

class NamedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (stdfs::path(::testing::TempDir()) / "named_file_test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
  }
  void TearDown() override {
    ::chmod(root_.c_str(), 0700);
    stdfs::remove_all(root_);
  }

  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  void Write(const std::string& name, const std::string& data, mode_t mode) const {
    std::ofstream(Path(name), std::ios::binary) << data;
    ::chmod(Path(name).c_str(), mode);
  }
  // No temporary file or other leftover beside the files the test made.
  void ExpectNoLeftovers() const {
    for (const auto& entry : stdfs::directory_iterator(root_)) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
    }
  }

  std::string root_;
  FileSystem& fs_ = OsFileSystem::Instance();
};

TEST_F(NamedFileTest, ReadsWhatThePathGives) {
  Write("small", "hello", 0644);
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  ASSERT_EQ(::write(pipe_fds[1], "piped", 5), 5);
  ::close(pipe_fds[1]);
  ASSERT_EQ(::symlink(Path("small").c_str(), Path("link").c_str()), 0);
  struct Case {
    std::string name;
    std::string path;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"a regular file", Path("small"), "hello"},
      {"a link, followed", Path("link"), "hello"},
      {"a pipe, through its descriptor path", "/proc/self/fd/" + std::to_string(pipe_fds[0]), "piped"},
      {"a FIFO, once its writer comes", Path("fifo"), "from the writer"},
      {"a device", "/dev/null", ""},
  };
  std::thread writer([&] { std::ofstream(Path("fifo")) << "from the writer"; });
  for (const Case& c : cases) {
    auto got = ReadNamedFile(fs_, c.path, 100);
    ASSERT_TRUE(got.ok()) << c.name << ": " << fendral::errors::TextOf(got.error());
    EXPECT_EQ(*got, c.want) << c.name;
  }
  writer.join();
  ::close(pipe_fds[0]);

  // A stream is opened for a reader that takes it in parts.
  auto file = OpenNamedFile(fs_, Path("small"));
  ASSERT_TRUE(file.ok());
  char buf[2];
  auto n = (*file)->Read(buf);
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(std::string(buf, *n), "he");
}

TEST_F(NamedFileTest, ReadRefusals) {
  Write("big", std::string(101, 'x'), 0644);
  struct Case {
    std::string name;
    std::string path;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"a directory", root_, "cannot read " + root_ + ": is a directory"},
      {"a missing file", Path("missing"), "cannot open " + Path("missing") + ": no such file or directory"},
      {"an empty path", "", "cannot open \"\": no such file or directory"},
      {"a file over the limit", Path("big"),
       "cannot read " + Path("big") + ": it is larger than the limit of 100 bytes"},
      {"an endless device, stopped at the limit", "/dev/zero",
       "cannot read /dev/zero: it is larger than the limit of 100 bytes"},
  };
  for (const Case& c : cases) {
    auto got = ReadNamedFile(fs_, c.path, 100);
    ASSERT_FALSE(got.ok()) << c.name;
    EXPECT_EQ(fendral::errors::TextOf(got.error()), c.error) << c.name;
  }
}

TEST_F(NamedFileTest, WritesWhatThePathNames) {
  Write("old", "old content", 0640);
  Write("target", "stale", 0604);
  ASSERT_EQ(::symlink("target", Path("link").c_str()), 0);
  ASSERT_EQ(::symlink(Path("made-through-link").c_str(), Path("dangling").c_str()), 0);
  Write("two-names", "stale", 0644);
  ASSERT_EQ(::link(Path("two-names").c_str(), Path("other-name").c_str()), 0);
  Write("with-acl", "stale", 0640);
  ASSERT_EQ(oru::testing::RunBash("setfacl -m u:1234:r,g::-,m::r " + Path("with-acl")).exit_code, 0);
  Write("with-attribute", "stale", 0644);
  ASSERT_EQ(oru::testing::RunBash("setfattr -n user.tag -v blue " + Path("with-attribute")).exit_code, 0);
  const std::string attributes =
      oru::testing::RunBash("getfattr -d -m - -h " + Path("with-acl") + " " + Path("with-attribute")).out;
  struct Case {
    std::string name;
    std::string path;  // written
    std::string file;  // where the data must be found
    mode_t mode;       // the mode it must have
    bool same_inode;   // the file keeps its inode: written in place
  };
  const std::vector<Case> cases = {
      {"a new file gets the mode asked for", Path("new"), Path("new"), 0600, false},
      {"an existing file keeps its mode", Path("old"), Path("old"), 0640, false},
      {"a link is followed and stays a link", Path("link"), Path("target"), 0604, false},
      {"a dangling link makes the file it names", Path("dangling"), Path("made-through-link"), 0600, false},
      {"a file with a second name is written in place", Path("two-names"), Path("other-name"), 0644, true},
      {"a file with an access control list is written in place", Path("with-acl"), Path("with-acl"), 0640, true},
      {"a file with an extended attribute is written in place", Path("with-attribute"), Path("with-attribute"), 0644,
       true},
  };
  for (const Case& c : cases) {
    struct stat before {};
    const bool existed = ::stat(c.file.c_str(), &before) == 0;
    ASSERT_EQ(WriteNamedFile(c.path, "new content: " + c.name, 0600), nullptr) << c.name;
    EXPECT_EQ(Read(c.file), "new content: " + c.name) << c.name;
    struct stat after {};
    ASSERT_EQ(::stat(c.file.c_str(), &after), 0) << c.name;
    EXPECT_EQ(after.st_mode & 07777, c.mode) << c.name;
    if (existed) EXPECT_EQ(after.st_ino == before.st_ino, c.same_inode) << c.name;
  }
  EXPECT_TRUE(S_ISLNK(Lstat(Path("link")).st_mode));
  EXPECT_TRUE(S_ISLNK(Lstat(Path("dangling")).st_mode));
  EXPECT_EQ(oru::testing::RunBash("getfattr -d -m - -h " + Path("with-acl") + " " + Path("with-attribute")).out,
            attributes);
  ExpectNoLeftovers();
}

// The process's own standard output or error, named any way, takes the
// bytes at its descriptor: after what was printed there before and before
// what is printed after, not over either from the file's start.
TEST_F(NamedFileTest, TheProcessesOwnStreamsTakeTheBytesInOrder) {
  struct Case {
    std::string name;
    std::string path;  // with {file} for the file the stream goes to
    int fd;            // the stream
  };
  const std::vector<Case> cases = {
      {"/dev/stdout", "/dev/stdout", 1},
      {"/proc/self/fd/1", "/proc/self/fd/1", 1},
      {"/dev/fd/1", "/dev/fd/1", 1},
      {"the file standard output goes to, by its name", "{file}", 1},
      {"/dev/stderr", "/dev/stderr", 2},
      {"/dev/fd/2", "/dev/fd/2", 2},
      {"/dev/stdin, open for writing", "/dev/stdin", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Path("stream");
    Write("stream", "", 0644);
    const std::string path = c.path == "{file}" ? file : c.path;
    // In a child, whose stream is the file, opened for appending as a
    // shell's >> opens it.
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND);
      if (fd < 0 || ::dup2(fd, c.fd) < 0) ::_exit(2);
      if (::write(c.fd, "before ", 7) != 7) ::_exit(3);
      if (WriteNamedFile(path, "the key", 0600) != nullptr) ::_exit(4);
      if (::write(c.fd, " after", 6) != 6) ::_exit(5);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Read(file), "before the key after");
  }
  ExpectNoLeftovers();
}

// A standard stream that takes no bytes (closed, open only for reading, or
// opened on /dev/null read-only as the program opens one it was started
// without) is refused when a path opens it, however the path spells it,
// naming the path as given; a file that a stream only reads is no stream,
// and is written by its name, as /dev/null is.
TEST_F(NamedFileTest, AStandardStreamThatTakesNoBytes) {
  enum class Stream { kClosed, kNull, kReadsFile };
  struct Case {
    std::string name;
    std::string path;   // {file} for the file the stream reads, {link} for a link to /dev/stdout
    int fd;             // the stream
    Stream stream;
    std::string error;  // empty: the path takes the bytes
  };
  const std::string link = Path("out.json");
  ASSERT_EQ(::symlink("/dev/stdout", link.c_str()), 0);
  const std::vector<Case> cases = {
      {"/dev/stdout closed", "/dev/stdout", 1, Stream::kClosed,
       "cannot write /dev/stdout: standard output is closed or not open for writing"},
      {"/dev/fd/1 reading a file", "/dev/fd/1", 1, Stream::kReadsFile,
       "cannot write /dev/fd/1: standard output is closed or not open for writing"},
      {"/dev/stderr reading a file", "/dev/stderr", 2, Stream::kReadsFile,
       "cannot write /dev/stderr: standard error is closed or not open for writing"},
      {"a link to /dev/stdout, on /dev/null", "{link}", 1, Stream::kNull,
       "cannot write {link}: standard output is closed or not open for writing"},
      {"a link to /dev/stdout by a name relative to the working directory, on /dev/null", "out.json", 1,
       Stream::kNull, "cannot write out.json: standard output is closed or not open for writing"},
      {"/dev/./stdout on /dev/null", "/dev/./stdout", 1, Stream::kNull,
       "cannot write /dev/./stdout: standard output is closed or not open for writing"},
      {"/proc/self/../self/fd/2 reading a file", "/proc/self/../self/fd/2", 2, Stream::kReadsFile,
       "cannot write /proc/self/../self/fd/2: standard error is closed or not open for writing"},
      {"/proc/thread-self/fd/1 on /dev/null", "/proc/thread-self/fd/1", 1, Stream::kNull,
       "cannot write /proc/thread-self/fd/1: standard output is closed or not open for writing"},
      {"/dev/stdin on /dev/null", "/dev/stdin", 0, Stream::kNull,
       "cannot write /dev/stdin: standard input is closed or not open for writing"},
      {"/dev/fd/0 reading a file", "/dev/fd/0", 0, Stream::kReadsFile,
       "cannot write /dev/fd/0: standard input is closed or not open for writing"},
      {"the file standard output reads, by its name", "{file}", 1, Stream::kReadsFile, ""},
      {"/dev/null by its name while standard output is on it", "/dev/null", 1, Stream::kNull, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Path("read");
    Write("read", "old", 0644);
    auto fill = [&](std::string text) {
      if (size_t at = text.find("{file}"); at != std::string::npos) text.replace(at, 6, file);
      if (size_t at = text.find("{link}"); at != std::string::npos) text.replace(at, 6, link);
      return text;
    };
    const std::string path = fill(c.path);
    const std::string got = oru::testing::InChild([&]() -> std::string {
      // Relative paths start where the link is.
      if (::chdir(Path("").c_str()) != 0) return "no working directory";
      ::close(c.fd);
      if (c.stream != Stream::kClosed) {
        const int fd = ::open(c.stream == Stream::kNull ? "/dev/null" : file.c_str(), O_RDONLY);
        if (fd < 0 || ::dup2(fd, c.fd) < 0) return "no stream";
      }
      Error err = WriteNamedFile(path, "the key", 0600);
      return err ? err->Text() : "";
    });
    EXPECT_EQ(got, fill(c.error));
    EXPECT_EQ(Read(file), c.path == "{file}" && c.error.empty() ? "the key" : "old");
  }
  ::unlink(link.c_str());
  ExpectNoLeftovers();
}

// What a test's child puts at one of its standard streams: the stream's
// other end (a pipe's reader, a socket's peer, a terminal's master) stays
// open in the child, as `| cat` keeps a pipe's.
enum class Put { kPipe, kSocket, kTerminal, kFifo, kFile, kNullReadOnly, kNullWritable };

// Makes descriptor fd of this process the stream `put`; `fifo` and `file`
// are the FIFO and the regular file it may open. False when it cannot.
bool PutStream(int fd, Put put, const std::string& fifo, const std::string& file) {
  int made = -1;
  int ends[2];
  switch (put) {
    case Put::kPipe:
      made = ::pipe(ends) == 0 ? ends[1] : -1;
      break;
    case Put::kSocket:
      made = ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0 ? ends[0] : -1;
      break;
    case Put::kTerminal: {
      const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
      if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return false;
      made = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
      break;
    }
    case Put::kFifo:
      made = ::open(fifo.c_str(), O_RDWR);
      break;
    case Put::kFile:
      made = ::open(file.c_str(), O_WRONLY | O_APPEND);
      break;
    case Put::kNullReadOnly:
      made = ::open("/dev/null", O_RDONLY);
      break;
    case Put::kNullWritable:
      made = ::open("/dev/null", O_WRONLY);
      break;
  }
  return made >= 0 && ::dup2(made, fd) == fd;
}

// A file that a write cannot replace is refused before anything reads it,
// naming the path as given: a pipe or a FIFO, a socket, a standard stream
// that is closed (the program opens it on /dev/null, read-only) or open
// only for reading, and a terminal by any name. A standard
// stream that opens a regular file is that file, and a device takes the
// bytes in place.
TEST_F(NamedFileTest, WhatHoldsNoFileToRewrite) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  Write("file", "apiVersion: v1\n", 0600);
  const oru::testing::SocketFile listening(Path("socket"));
  ASSERT_TRUE(listening.ok());
  ASSERT_EQ(::symlink("/dev/stdout", Path("out").c_str()), 0);
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_TRUE(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0);
  const std::string terminal = ::ptsname(master);
  struct Case {
    std::string name;
    std::string path;
    int fd;  // the standard stream the child sets, or -1
    Put put;
    std::string kind;  // empty: no refusal
  };
  const std::vector<Case> cases = {
      {"a FIFO", Path("fifo"), -1, Put::kPipe, "a pipe"},
      {"a socket", Path("socket"), -1, Put::kPipe, "a socket"},
      {"/dev/stdout on a pipe", "/dev/stdout", 1, Put::kPipe, "a pipe"},
      {"/dev/stderr on a pipe", "/dev/stderr", 2, Put::kPipe, "a pipe"},
      {"a link to /dev/stdout on a socket", Path("out"), 1, Put::kSocket, "a socket"},
      {"/proc/self/fd/1 closed", "/proc/self/fd/1", 1, Put::kNullReadOnly,
       "standard output, closed or open only for reading"},
      {"/dev/stdin closed", "/dev/stdin", 0, Put::kNullReadOnly, "standard input, closed or open only for reading"},
      {"/dev/stderr a terminal", "/dev/stderr", 2, Put::kTerminal, "this run's standard error, a terminal"},
      {"/dev/stdin a terminal", "/dev/stdin", 0, Put::kTerminal, "this run's standard input, a terminal"},
      {"a terminal by its own name, no stream of the run", terminal, -1, Put::kPipe, "a terminal"},
      {"/dev/stdout a regular file: that file", "/dev/stdout", 1, Put::kFile, ""},
      {"/dev/stdout on /dev/null for writing", "/dev/stdout", 1, Put::kNullWritable, ""},
      {"a regular file", Path("file"), -1, Put::kPipe, ""},
      {"a missing file", Path("missing"), -1, Put::kPipe, ""},
      {"/dev/null", "/dev/null", -1, Put::kPipe, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string got = oru::testing::InChild([&]() -> std::string {
      if (c.fd >= 0 && !PutStream(c.fd, c.put, Path("fifo"), Path("file"))) return "no stream";
      Error err = RefuseRewritingStream(c.path, "kubeconfig");
      return err ? err->Text() : "";
    });
    EXPECT_EQ(got, c.kind.empty() ? "" : "'" + c.path + "' is " + c.kind + ", which holds no kubeconfig to rewrite");
  }
  ::close(master);
}

// Neither reader (of the files the user names, of the tool's own) takes
// the run's own standard output or error as input where it is a pipe, a
// FIFO, a socket or a terminal: its bytes would come from the run itself, so
// the read would never end. A regular file there is read, and a device
// gives what it gives.
TEST_F(NamedFileTest, TheRunsOwnOutputIsNoInput) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  Write("file", "the profiles", 0600);
  struct Case {
    std::string name;
    std::string path;
    int fd;
    Put put;
    std::string want;  // what is read, or the refusal
  };
  const auto refused = [](const std::string& path, const std::string& stream) {
    return "cannot read " + path + ": it is this run's own " + stream + ", which gives no input";
  };
  const std::vector<Case> cases = {
      {"/dev/stdout on a pipe", "/dev/stdout", 1, Put::kPipe, refused("/dev/stdout", "standard output")},
      {"/proc/self/fd/2 on a pipe", "/proc/self/fd/2", 2, Put::kPipe, refused("/proc/self/fd/2", "standard error")},
      {"the FIFO standard output writes, by its name", Path("fifo"), 1, Put::kFifo,
       refused(Path("fifo"), "standard output")},
      {"/dev/stderr a terminal", "/dev/stderr", 2, Put::kTerminal, refused("/dev/stderr", "standard error")},
      {"/dev/stdout a regular file", "/dev/stdout", 1, Put::kFile, "the profiles"},
      {"/dev/stdout on /dev/null", "/dev/stdout", 1, Put::kNullWritable, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string got = oru::testing::InChild([&]() -> std::string {
      // A read that waits on the run itself ends the child, and so fails the
      // row, rather than holding the test.
      ::alarm(10);
      if (!PutStream(c.fd, c.put, Path("fifo"), Path("file"))) return "no stream";
      std::vector<std::string> texts;
      for (auto read : {ReadNamedFile, ReadFile}) {
        auto text = read(OsFileSystem::Instance(), c.path, 100);
        texts.push_back(text.ok() ? *text : fendral::errors::TextOf(text.error()));
      }
      return texts[0] + "; " + texts[1];
    });
    EXPECT_EQ(got, c.want + "; " + c.want);
  }
}

TEST_F(NamedFileTest, SpecialFilesTakeTheBytesInPlace) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  std::string from_fifo;
  std::thread reader([&] { from_fifo = Read(Path("fifo")); });
  ASSERT_EQ(WriteNamedFile(Path("fifo"), "through the FIFO", 0600), nullptr);
  reader.join();
  EXPECT_EQ(from_fifo, "through the FIFO");
  EXPECT_TRUE(S_ISFIFO(Lstat(Path("fifo")).st_mode));

  // A descriptor path: a pipe, and a regular file open at a descriptor,
  // which is written at that file rather than replaced under its name.
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  ASSERT_EQ(WriteNamedFile("/dev/fd/" + std::to_string(pipe_fds[1]), "piped", 0600), nullptr);
  ::close(pipe_fds[1]);
  char buf[16];
  EXPECT_EQ(std::string(buf, static_cast<size_t>(::read(pipe_fds[0], buf, sizeof buf))), "piped");
  ::close(pipe_fds[0]);
  Write("open", "", 0644);
  const ino_t inode = Lstat(Path("open")).st_ino;
  int fd = ::open(Path("open").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(WriteNamedFile("/proc/self/fd/" + std::to_string(fd), "at the descriptor", 0600), nullptr);
  ::close(fd);
  EXPECT_EQ(Lstat(Path("open")).st_ino, inode);
  EXPECT_EQ(Read(Path("open")), "at the descriptor");
  ASSERT_EQ(WriteNamedFile("/dev/null", "gone", 0600), nullptr);
  ExpectNoLeftovers();
}

TEST_F(NamedFileTest, WriteFailuresNameThePath) {
  struct Case {
    std::string name;
    std::string path;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"a missing directory", Path("missing/f"), "cannot open " + Path("missing/f") + ": no such file or directory"},
      {"a directory", root_, "cannot open " + root_ + ": is a directory"},
      // Names the kernel has no entry for, though their words read as a
      // descriptor's: it names descriptors with no leading zero, and a
      // trailing slash asks for a directory.
      {"a descriptor number with a leading zero", "/proc/self/fd/01",
       "cannot open /proc/self/fd/01: no such file or directory"},
      {"a standard stream with a trailing slash", "/dev/stdout/", "cannot open /dev/stdout/: is a directory"},
  };
  for (const Case& c : cases) {
    Error err = WriteNamedFile(c.path, "x", 0600);
    ASSERT_NE(err, nullptr) << c.name;
    EXPECT_EQ(err->Text(), c.error) << c.name;
  }
}

// A file written in place is given the room of its new content before any
// of the old is overwritten: where there is none (here past the file-size
// limit, as on a full disk) it keeps its old content whole and the error
// says so.
TEST_F(NamedFileTest, InPlaceWritesReserveTheirRoomFirst) {
  const std::string old(3000, 'o');
  struct Case {
    std::string name;
    std::string data;
    std::string error;  // empty: written
  };
  const std::vector<Case> cases = {
      {"more than the disk takes", std::string(5000, 'n'),
       "cannot write " + Path("two-names") + ": file too large; the file is left as it was"},
      {"shorter than the old content: cut to its size", std::string(2000, 'n'), ""},
      {"as long as the disk takes", std::string(4096, 'n'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(Path("other-name").c_str());
    Write("two-names", old, 0644);
    ASSERT_EQ(::link(Path("two-names").c_str(), Path("other-name").c_str()), 0);
    EXPECT_EQ(UnderFileSizeLimit(4096, [&] { return WriteNamedFile(Path("two-names"), c.data, 0600); }), c.error);
    EXPECT_EQ(Read(Path("other-name")), c.error.empty() ? c.data : old);
  }
  ExpectNoLeftovers();
}

// What only a run without root's privileges shows: permissions are not
// passed over.
TEST_F(NamedFileTest, PermissionsAsOpenWouldHaveThem) {
  if (::geteuid() == 0) GTEST_SKIP() << "root passes over permissions";
  Write("read-only", "kept", 0444);
  Error err = WriteNamedFile(Path("read-only"), "new", 0600);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text(), "cannot open " + Path("read-only") + ": permission denied");
  EXPECT_EQ(Read(Path("read-only")), "kept");

  // A directory that takes no new file: the writable file in it is written
  // in place.
  Write("in-locked", "old", 0644);
  ASSERT_EQ(::chmod(root_.c_str(), 0500), 0);
  ASSERT_EQ(WriteNamedFile(Path("in-locked"), "new", 0600), nullptr);
  EXPECT_EQ(Read(Path("in-locked")), "new");
  ::chmod(root_.c_str(), 0700);
  ExpectNoLeftovers();
}

// A file of another owner, rewritten by root, keeps its owner and group.
TEST_F(NamedFileTest, OwnerAndGroupAreKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  Write("theirs", "old", 0640);
  ASSERT_EQ(::chown(Path("theirs").c_str(), 4321, 8765), 0);
  ASSERT_EQ(WriteNamedFile(Path("theirs"), "new", 0600), nullptr);
  const struct stat st = Lstat(Path("theirs"));
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 8765u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Read(Path("theirs")), "new");
}

}  // namespace
}  // namespace pkg::fs
