// Function packages checked by Info-ZIP's unzip and zipinfo: every archive
// tests clean, lists its entries in walk order with deflated files, stored
// directories and links, and unpacks to the same bytes, modes and link
// targets.
#include "cli/pkg/public/serverless/functions/pkg/common/zip.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include "fendral/errors/error.h"
#include "pkg/logutil/hider.h"
#include "tests/support/hang_guard.h"
#include "tests/support/run_oru.h"
#include "tests/support/test_keys.h"

namespace cli::public_::serverless::functions::pkgcommon {
namespace {

using oru::testing::MakeTempDir;
using oru::testing::RunBash;

void Write(const std::string& path, const std::string& text, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << text;
  chmod(path.c_str(), mode);
}

std::string Sh(const std::string& script) {
  auto r = RunBash(script, {{"TZ", "UTC"}, {"LC_ALL", "C.UTF-8"}});
  EXPECT_EQ(r.exit_code, 0) << script << "\n" << r.out << r.err;
  return r.out;
}

// What unzip gives back of an entry: its type, permission bits and bytes
// (a link's target), in `ls`'s words.
std::string Unpacked(const std::string& path) {
  return Sh("cd '" + path + "' && find . -mindepth 1 | LC_ALL=C sort | while read -r f; do "
             "if [ -L \"$f\" ]; then echo \"$f -> $(readlink \"$f\")\"; "
             "elif [ -d \"$f\" ]; then echo \"$f/ $(stat -c %a \"$f\")\"; "
             "else echo \"$f $(stat -c %a \"$f\") $(sha1sum < \"$f\" | cut -c1-8)\"; fi; done");
}

// zipinfo's mode, method and name of each entry.
std::string Listing(const std::string& zip) {
  return Sh("zipinfo '" + zip + "' | awk 'NR > 2 && NF >= 9 { print $1, $6, $9 }' | sed '$d'");
}

struct Tree {
  std::string dir;
  explicit Tree(const std::string& root) : dir(root) {}
  std::string operator()(const std::string& rel) const { return dir + "/" + rel; }
};

TEST(ZipPathToBytes, UnzipGivesTheTreeBack) {
  const Tree t(MakeTempDir());
  mkdir(t("src").c_str(), 0755);
  mkdir(t("src/lib").c_str(), 0755);
  mkdir(t("src/empty").c_str(), 0755);
  Write(t("src/a.py"), "print('a')\n");
  Write(t("src/lib/b.py"), std::string(5000, 'b'));
  Write(t("src/run.sh"), "#!/bin/sh\necho ü\n", 0755);
  symlink("lib", t("src/lib-link").c_str());
  Write(t("secret.txt"), "outside the tree");
  symlink("../secret.txt", t("src/outside").c_str());
  Write(t("main.py"), "main");
  symlink("main.py", t("main-link").c_str());
  symlink("src", t("src-link").c_str());
  mkdir(t("dot").c_str(), 0755);
  Write(t("dot/.env"), "A=1");
  Write(t("dot/main.py"), "main");
  Write(t("three"), "PK\x03");
  Write(t("ünï.py"), "x");

  const std::string src_entries =
      "-rw-r--r-- defX a.py\n"
      "drwxr-xr-x stor empty/\n"
      "drwxr-xr-x stor lib/\n"
      "-rw-r--r-- defX lib/b.py\n"
      "lrwxrwxrwx defX lib-link\n"
      "lrwxrwxrwx defX outside\n"
      "-rwxr-xr-x defX run.sh\n";
  const std::string src_unpacked =
      "./a.py 644 " + Sh("printf \"print('a')\\n\" | sha1sum | cut -c1-8").substr(0, 8) + "\n" +
      "./empty/ 755\n./lib/ 755\n./lib-link -> lib\n./lib/b.py 644 " +
      Sh("head -c 5000 /dev/zero | tr '\\0' b | sha1sum | cut -c1-8").substr(0, 8) +
      "\n./outside -> ../secret.txt\n./run.sh 755 " + Sh("sha1sum < '" + t("src/run.sh") + "' | cut -c1-8").substr(0, 8) +
      "\n";
  struct Case {
    std::string name;
    std::string path;
    std::string entries;
    std::string unpacked;  // "" when only the listing is checked
  };
  const std::vector<Case> cases = {
      {"a directory", t("src"), src_entries, src_unpacked},
      {"the same directory with a slash", t("src") + "/", src_entries, src_unpacked},
      {"a link to a directory is packed as the directory", t("src-link"), src_entries, src_unpacked},
      {"a dot file stays", t("dot"), "-rw-r--r-- defX .env\n-rw-r--r-- defX main.py\n", ""},
      {"a single file by its base name", t("main.py"), "-rw-r--r-- defX main.py\n", ""},
      {"a link to a file is the link", t("main-link"), "lrwxrwxrwx defX main-link\n", ""},
      {"three bytes are no zip", t("three"), "-rw-r--r-- defX three\n", ""},
      {"a name that is not ASCII", t("ünï.py"), "-rw-r--r-- defX ünï.py\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto made = ZipPathToBytes(c.path, kMaxInlineSize);
    ASSERT_TRUE(made.ok()) << fendral::errors::TextOf(made.error());
    ASSERT_FALSE(made->too_large);
    const std::string dir = MakeTempDir();
    Write(dir + "/p.zip", made->bytes);
    Sh("unzip -tq '" + dir + "/p.zip'");
    EXPECT_EQ(Listing(dir + "/p.zip"), c.entries);
    Sh("cd '" + dir + "' && mkdir out && cd out && unzip -q ../p.zip");
    if (!c.unpacked.empty()) {
      EXPECT_EQ(Unpacked(dir + "/out"), c.unpacked);
    }
  }
  // Run from inside the directory, the current one is "." itself.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  ASSERT_EQ(chdir(t("dot").c_str()), 0);
  auto dot = ZipPathToBytes(".", kMaxInlineSize);
  ASSERT_EQ(chdir(cwd), 0);
  ASSERT_TRUE(dot.ok());
  Write(t("dot.zip"), dot->bytes);
  EXPECT_EQ(Listing(t("dot.zip")), "-rw-r--r-- defX .env\n-rw-r--r-- defX main.py\n");
  // The modification time comes back too.
  EXPECT_EQ(Sh("cd '" + t("") + "' && mkdir mt && cd mt && unzip -q ../dot.zip && stat -c %Y .env"),
            Sh("stat -c %Y '" + t("dot/.env") + "'"));
}

// A private key in a packed file is a secret of the run once the file is
// packed, wherever the reads cut it: a reply quoting a line of it shows the
// line hidden.
TEST(ZipPathToBytes, APrivateKeyInAPackedFileIsASecretOfTheRun) {
  const Tree t(MakeTempDir());
  const std::string pem = oru::testing::PrivateKeyPem(*oru::testing::NewTestKey("RSA"));
  const size_t line_at = pem.find('\n', pem.size() / 2) + 1;
  const std::string quoted = "line [" + pem.substr(line_at, pem.find('\n', line_at) - line_at) + "] refused";
  mkdir(t("src").c_str(), 0755);
  Write(t("src/main.py"), "print('a')\n");
  // The first read of the file ends inside the key's first line ("-----BEGIN PRIV").
  Write(t("src/config.txt"), std::string(64 * 1024 - 16, '#') + "\n" + pem + "tail\n");
  for (size_t threads : {1, 4}) {
    SCOPED_TRACE(threads);
    pkg::logutil::ForgetSecrets();
    ASSERT_FALSE(pkg::logutil::HideSecrets(quoted).has_value());
    auto made = ZipPathToBytes(t("src"), kMaxInlineSize, threads);
    ASSERT_TRUE(made.ok()) << fendral::errors::TextOf(made.error());
    EXPECT_EQ(pkg::logutil::HideSecrets(quoted), "line [*** hidden ***] refused");
    EXPECT_FALSE(pkg::logutil::HideSecrets("print('a')").has_value());
  }
  pkg::logutil::ForgetSecrets();
}

TEST(ZipPathToBytes, GivenZipFilesAndTheLimit) {
  const Tree t(MakeTempDir());
  // A zip signature, then anything: sent as it is.
  const std::string garbage = std::string("PK\x03\x04", 4) + "not really an archive";
  Write(t("app.zip"), garbage);
  auto given = ZipPathToBytes(t("app.zip"), kMaxInlineSize);
  ASSERT_TRUE(given.ok());
  EXPECT_EQ(given->bytes, garbage);
  // A zip file of exactly the limit passes; one byte more is refused by its
  // size.
  for (uint64_t size : {kMaxInlineSize, kMaxInlineSize + 1}) {
    std::string zip = std::string("PK\x05\x06", 4) + std::string(size - 4, 'z');
    Write(t("big.zip"), zip);
    auto r = ZipPathToBytes(t("big.zip"), kMaxInlineSize);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->too_large, size > kMaxInlineSize) << size;
    EXPECT_EQ(r->bytes.size(), size > kMaxInlineSize ? 0 : size);
  }
  // Packing stops once the archive passes the limit: 4 MB of incompressible
  // files against a limit of 64 KiB stop near the limit.
  mkdir(t("noise").c_str(), 0755);
  for (int i = 0; i < 4; ++i) {
    Sh("head -c 1000000 /dev/urandom > '" + t("noise/f" + std::to_string(i)) + "'");
  }
  auto over = ZipPathToBytes(t("noise"), 65536);
  ASSERT_TRUE(over.ok());
  EXPECT_TRUE(over->too_large);
  EXPECT_GT(over->size, 65536u);
  EXPECT_LT(over->size, 65536u + 2 * 65536u);
  // An empty root: a valid archive of no entries (unzip calls it empty).
  mkdir(t("empty").c_str(), 0755);
  auto empty = ZipPathToBytes(t("empty"), kMaxInlineSize);
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->bytes, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

// The process's peak resident memory in KiB since it was last reset, or -1
// where it cannot be reset.
long ResetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
  std::ifstream status("/proc/self/status");
  long peak = -1, now = -1;
  for (std::string key; status >> key;) {
    if (key == "VmHWM:") status >> peak;
    if (key == "VmRSS:") status >> now;
  }
  return peak >= 0 && peak <= now + 256 ? peak : -1;
}

long PeakMemory() {
  std::ifstream status("/proc/self/status");
  for (std::string key; status >> key;) {
    if (key == "VmHWM:") {
      long peak = -1;
      status >> peak;
      return peak;
    }
  }
  return -1;
}

#ifndef __SANITIZE_ADDRESS__
// Packing a tree much larger than the limit holds little more than the
// limit's worth however the data is spread and however many threads deflate
// it: data deflated ahead of the archive waits within a budget.
TEST(ZipPathToBytes, MemoryStaysBounded) {
  const Tree t(MakeTempDir());
  const std::vector<std::pair<std::string, int>> trees = {{"few", 6}, {"mid", 48}};
  for (const auto& [name, files] : trees) {
    mkdir(t(name).c_str(), 0755);
    Sh("for i in $(seq " + std::to_string(files) + "); do head -c " + std::to_string((48 << 20) / files) +
       " /dev/urandom > '" + t(name) + "'/f$i; done");
  }
  for (const auto& [name, files] : trees) {
    SCOPED_TRACE(name);
    const long before = ResetPeakMemory();
    if (before < 0) GTEST_SKIP() << "the peak resident memory cannot be reset here";
    auto r = ZipPathToBytes(t(name), kMaxInlineSize, 8);
    const long grown = PeakMemory() - before;
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->too_large);
    // The archive, the budget of data deflated ahead of it, the entries the
    // assembler is at and deflates itself, and the threads' streams and
    // buffers: some 17 MiB at most. A limit's worth held for every thread, or
    // for every step taken ahead, would be several times that.
    EXPECT_LT(grown, 24 << 10) << "KiB";
  }
}
#endif

TEST(ZipPathToBytes, Failures) {
  const Tree t(MakeTempDir());
  mkdir(t("src").c_str(), 0755);
  ASSERT_EQ(mkfifo(t("src/pipe").c_str(), 0644), 0);
  chmod(t("src/pipe").c_str(), 0644);
  auto pipe = ZipPathToBytes(t("src"), kMaxInlineSize);
  ASSERT_FALSE(pipe.ok());
  EXPECT_EQ(fendral::errors::TextOf(pipe.error()), "unsupported file mode prw-r--r-- for pipe");
  auto missing = ZipPathToBytes(t("nothing"), kMaxInlineSize);
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(fendral::errors::TextOf(missing.error()).find("no such file or directory"), std::string::npos)
      << fendral::errors::TextOf(missing.error());
  EXPECT_EQ(FileModeText(S_IFDIR | 0755), "drwxr-xr-x");
  EXPECT_EQ(FileModeText(S_IFREG | 0640), "-rw-r-----");
}


// Trees holding what is neither file, directory nor link, or links to such
// things: a link is packed as the link wherever it stands, never followed into
// a device or a pipe, and every entry is named by its path under the root;
// anything else is refused by its name before it is opened.
TEST(ZipPathToBytes, HostileTrees) {
  const Tree t(MakeTempDir());
  ASSERT_EQ(symlink("/dev/zero", t("zero-link").c_str()), 0);
  ASSERT_EQ(mkfifo(t("pipe").c_str(), 0644), 0);
  chmod(t("pipe").c_str(), 0644);
  ASSERT_EQ(symlink("pipe", t("pipe-link").c_str()), 0);
  mkdir(t("links").c_str(), 0755);
  Write(t("links/a.py"), "a");
  ASSERT_EQ(symlink("/dev/zero", t("links/zero").c_str()), 0);
  ASSERT_EQ(symlink("../pipe", t("links/pipe").c_str()), 0);
  mkdir(t("sock").c_str(), 0755);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = t("sock/s");
  ASSERT_LT(socket_path.size(), sizeof(address.sun_path));
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  close(fd);
  chmod(socket_path.c_str(), 0755);

  struct Case {
    std::string name;
    std::string path;
    std::string entries;   // zipinfo's listing, when packed
    std::string unpacked;  // or
    std::string error;     // the refusal
  };
  const std::vector<Case> cases = {
      {"a root link to a device is the link", t("zero-link"), "lrwxrwxrwx defX zero-link\n",
       "./zero-link -> /dev/zero\n", ""},
      {"a root link to a pipe is the link", t("pipe-link"), "lrwxrwxrwx defX pipe-link\n", "./pipe-link -> pipe\n",
       ""},
      {"links inside the tree stay links", t("links"),
       "-rw-r--r-- defX a.py\nlrwxrwxrwx defX pipe\nlrwxrwxrwx defX zero\n",
       "./a.py 644 " + Sh("printf a | sha1sum | cut -c1-8").substr(0, 8) + "\n./pipe -> ../pipe\n./zero -> /dev/zero\n",
       ""},
      {"a device as the root", "/dev/zero", "", "", "unsupported file mode Dcrw-rw-rw- for zero"},
      {"a pipe as the root", t("pipe"), "", "", "unsupported file mode prw-r--r-- for pipe"},
      {"a socket inside the tree", t("sock"), "", "", "unsupported file mode Srwxr-xr-x for s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto made = ZipPathToBytes(c.path, kMaxInlineSize);
    if (!c.error.empty()) {
      ASSERT_FALSE(made.ok());
      EXPECT_EQ(fendral::errors::TextOf(made.error()), c.error);
      continue;
    }
    ASSERT_TRUE(made.ok()) << fendral::errors::TextOf(made.error());
    const std::string dir = MakeTempDir();
    Write(dir + "/p.zip", made->bytes);
    Sh("unzip -tq '" + dir + "/p.zip'");
    EXPECT_EQ(Listing(dir + "/p.zip"), c.entries);
    Sh("cd '" + dir + "' && mkdir out && cd out && unzip -q ../p.zip");
    EXPECT_EQ(Unpacked(dir + "/out"), c.unpacked);
  }
}

// The text of a C string in the traced child's memory, read a page at most
// at a time so that no read crosses into a page it does not map.
std::string ChildString(pid_t child, unsigned long long address) {
  std::string out;
  while (out.size() < 4096) {
    char chunk[256];
    const size_t to_page = 4096 - (address % 4096);
    const size_t n = std::min(sizeof chunk, to_page);
    iovec local{chunk, n}, remote{reinterpret_cast<void*>(address), n};
    if (process_vm_readv(child, &local, 1, &remote, 1, 0) != static_cast<ssize_t>(n)) return out;
    const char* nul = static_cast<const char*>(std::memchr(chunk, '\0', n));
    if (nul != nullptr) return out + std::string(chunk, static_cast<size_t>(nul - chunk));
    out.append(chunk, n);
    address += n;
  }
  return out;
}

// An entry is opened as the walk checked it, from the directory it was
// listed in: a link or a named pipe put in a regular file's place after the
// walk looked at it is neither followed nor waited on, but refused as what it
// is; a directory above it swapped for a link to elsewhere changes nothing of
// what is packed; a directory swapped for a link before it is opened is not
// followed; and a file or directory swapped for another is refused as
// replaced. The packer runs in a child that this test traces, and the place
// is changed when the child comes to open it (by its path, or by its name in
// its directory).
TEST(ZipPathToBytes, AnEntryReplacedAfterItsCheck) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "the trace reads x86-64 registers";
#else
  struct Case {
    std::string name;
    std::string at;  // the entry, under the root, whose opening changes it
    // Changes the place under `root`; `outside` is a directory beside the
    // tree holding b.py and c.py.
    std::function<void(const std::string& root, const std::string& outside)> replace;
    std::string result;         // "packed", or the error, where "@" stands for the root
    std::string packed_b = "";  // what the package holds as sub/b.py
  };
  // The directory "sub" of the root moved aside, `in_its_place` put there.
  using Place = std::function<void(const std::string& sub, const std::string& outside)>;
  const auto swap_sub = [](Place in_its_place) {
    return [in_its_place](const std::string& root, const std::string& outside) {
      ASSERT_EQ(rename((root + "/sub").c_str(), (root + "/sub-moved").c_str()), 0);
      in_its_place(root + "/sub", outside);
    };
  };
  const Place link_outside = [](const std::string& sub, const std::string& outside) {
    ASSERT_EQ(symlink(outside.c_str(), sub.c_str()), 0);
  };
  const std::vector<Case> cases = {
      {"a link", "b.py",
       [](const std::string& root, const std::string& outside) {
         ASSERT_EQ(unlink((root + "/b.py").c_str()), 0);
         ASSERT_EQ(symlink((outside + "/b.py").c_str(), (root + "/b.py").c_str()), 0);
       },
       "cannot open @/b.py: too many levels of symbolic links"},
      {"a named pipe", "b.py",
       [](const std::string& root, const std::string&) {
         ASSERT_EQ(unlink((root + "/b.py").c_str()), 0);
         ASSERT_EQ(mkfifo((root + "/b.py").c_str(), 0644), 0);
       },
       "unsupported file mode prw-r--r-- for b.py"},
      // Made beside it first, so that it is another file.
      {"another file", "b.py",
       [](const std::string& root, const std::string&) {
         Write(root + "/new.py", "new");
         ASSERT_EQ(rename((root + "/new.py").c_str(), (root + "/b.py").c_str()), 0);
       },
       "cannot pack @/b.py: it was replaced while the package was made"},
      {"the directory above a file, for a link to elsewhere", "sub/b.py", swap_sub(link_outside), "packed", "b"},
      {"a directory, for a link to elsewhere", "sub", swap_sub(link_outside), "cannot open @/sub: not a directory"},
      {"a directory, for another directory", "sub", swap_sub([](const std::string& sub, const std::string& outside) {
         ASSERT_EQ(rename(outside.c_str(), sub.c_str()), 0);
       }),
       "cannot pack @/sub: it was replaced while the package was made"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = MakeTempDir();
    const std::string outside = MakeTempDir() + "/outside";
    mkdir(outside.c_str(), 0755);
    Write(outside + "/b.py", "outside");
    Write(outside + "/c.py", "outside");
    Write(dir + "/a.py", "a");
    if (c.at.starts_with("sub")) {
      mkdir((dir + "/sub").c_str(), 0755);
      Write(dir + "/sub/b.py", "b");
    } else {
      Write(dir + "/b.py", "b");
    }
    const std::string zip = MakeTempDir() + "/p.zip";
    int report[2];
    ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(report[0]);
      if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(3);
      raise(SIGSTOP);
      auto made = ZipPathToBytes(dir, kMaxInlineSize, 1);
      if (made.ok()) Write(zip, made->bytes);
      const std::string text = made.ok() ? "packed" : fendral::errors::TextOf(made.error());
      (void)!write(report[1], text.data(), text.size());
      _exit(0);
    }
    close(report[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (!WIFSTOPPED(status)) {
      close(report[0]);
      GTEST_SKIP() << "the packer cannot be traced here";
    }
    ASSERT_EQ(ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL), 0);
    // Each system call of the child stops it on its way in: the first open
    // of the entry, by its path or by its name, finds its place changed.
    const std::string by_path = dir + "/" + c.at;
    const std::string by_name = c.at.substr(c.at.rfind('/') + 1);
    bool replaced = false;
    int signal = 0;
    const auto until = std::chrono::steady_clock::now() + oru::testing::kHangGuard;
    for (;;) {
      ASSERT_EQ(ptrace(replaced ? PTRACE_CONT : PTRACE_SYSCALL, child, nullptr, signal), 0);
      signal = 0;
      pid_t got = 0;
      while ((got = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (got == 0) {
        ADD_FAILURE() << "the packer waits on what was put in the entry's place";
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        break;
      }
      if (WIFEXITED(status) || WIFSIGNALED(status)) break;
      if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
        signal = WSTOPSIG(status);
        continue;
      }
      user_regs_struct regs{};
      ASSERT_EQ(ptrace(PTRACE_GETREGS, child, nullptr, &regs), 0);
      // On the way in the result register holds -ENOSYS.
      if (static_cast<long>(regs.rax) != -ENOSYS || regs.orig_rax != SYS_openat) continue;
      const std::string opened = ChildString(child, regs.rsi);
      if (opened != by_path && opened != by_name) continue;
      c.replace(dir, outside);
      replaced = true;
    }
    std::string got;
    char buf[512];
    for (ssize_t n; (n = read(report[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
    close(report[0]);
    EXPECT_TRUE(replaced);
    std::string result = c.result;
    if (const size_t at = result.find('@'); at != std::string::npos) result.replace(at, 1, dir);
    EXPECT_EQ(got, result);
    if (!c.packed_b.empty() && got == "packed") {
      EXPECT_EQ(Sh("unzip -Z1 '" + zip + "'"), "a.py\nsub/\nsub/b.py\n");
      EXPECT_EQ(Sh("unzip -p '" + zip + "' sub/b.py"), c.packed_b);
    }
  }
#endif
}

// Packing with many threads gives what packing on one gives: the same bytes,
// or the same size reached when the limit cuts the archive anywhere, inside
// a file of many read chunks, at a header or at the central directory.
TEST(ZipPathToBytes, ThreadsChangeNothing) {
  const Tree t(MakeTempDir());
  std::mt19937 random(7);
  // Text of a vocabulary of short words, or bytes that do not compress.
  std::vector<std::string> words(400);
  for (auto& w : words) {
    for (size_t n = 2 + random() % 6; n > 0; --n) w += static_cast<char>('a' + random() % 26);
  }
  const auto contents = [&](size_t size, bool noise) {
    std::string out;
    while (out.size() < size) {
      out += noise ? std::string(1, static_cast<char>(random())) : words[random() % words.size()] + " ";
    }
    out.resize(size);
    return out;
  };
  const std::vector<size_t> sizes = {0, 1, 700, 4000, 9000, 65536, 140000};
  mkdir(t("src").c_str(), 0755);
  for (int d = 0; d < 4; ++d) {
    const std::string dir = t("src/pkg" + std::to_string(d));
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "/empty").c_str(), 0755);
    for (int f = 0; f < 20; ++f) {
      // Mostly small files, now and then a large or an incompressible one.
      const size_t size = sizes[f == 8 ? 6 : random() % 6] + random() % 50;
      Write(dir + "/mod" + std::to_string(f) + ".py", contents(size, f % 11 == 3));
    }
    symlink("mod0.py", (dir + "/link").c_str());
  }
  auto whole = ZipPathToBytes(t("src"), kMaxInlineSize, 1);
  ASSERT_TRUE(whole.ok());
  ASSERT_FALSE(whole->too_large);
  const uint64_t full = whole->size;
  std::vector<uint64_t> limits = {full, full - 1, 1};
  for (uint64_t i = 1; i < 10; ++i) limits.push_back(full * i / 10 + random() % 1000);
  for (uint64_t limit : limits) {
    SCOPED_TRACE(limit);
    auto one = ZipPathToBytes(t("src"), limit, 1);
    ASSERT_TRUE(one.ok());
    for (size_t threads : {2, 8}) {
      SCOPED_TRACE(threads);
      auto many = ZipPathToBytes(t("src"), limit, threads);
      ASSERT_TRUE(many.ok());
      EXPECT_EQ(many->too_large, one->too_large);
      EXPECT_EQ(many->size, one->size);
      EXPECT_TRUE(many->bytes == one->bytes);
    }
  }
  // The central directory is what passes the limit one byte short.
  EXPECT_TRUE(ZipPathToBytes(t("src"), full - 1, 8)->too_large);
}

// Lowers the capabilities that let root read any file, so that a file's
// mode refuses this thread and the threads it starts as it refuses anyone
// else; raised again when the scope ends.
class ModesApply {
 public:
  ModesApply() {
    syscall(SYS_capget, &header_, saved_);
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    syscall(SYS_capset, &header_, lowered);
  }
  ~ModesApply() { syscall(SYS_capset, &header_, saved_); }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
};

// An error stands where the walk meets it, however far ahead the threads
// read: a file that cannot be opened or a pipe after many files is reported
// when the archive holds everything before it, and not at all when the
// archive passed the limit first.
TEST(ZipPathToBytes, ErrorsInWalkOrder) {
  const Tree t(MakeTempDir());
  for (const std::string tree : {"locked", "piped"}) {
    mkdir(t(tree).c_str(), 0755);
    for (int f = 0; f < 60; ++f) {
      Write(t(tree + "/a" + std::to_string(100 + f)), std::string(20000 + 997 * f, static_cast<char>('a' + f % 26)));
    }
    Write(t(tree + "/z-after"), "after");
  }
  Write(t("locked/m-locked"), "locked", 0);
  ASSERT_EQ(mkfifo(t("piped/m-pipe").c_str(), 0644), 0);
  chmod(t("piped/m-pipe").c_str(), 0644);
  const ModesApply modes;
  const std::vector<std::pair<std::string, std::string>> errors = {
      {"locked", "cannot open " + t("locked/m-locked") + ": permission denied"},
      {"piped", "unsupported file mode prw-r--r-- for m-pipe"},
  };
  for (const auto& [tree, error] : errors) {
    SCOPED_TRACE(tree);
    auto whole = ZipPathToBytes(t(tree), kMaxInlineSize, 8);
    ASSERT_FALSE(whole.ok());
    EXPECT_EQ(fendral::errors::TextOf(whole.error()), error);
    // Limits from early in the tree to past the error, so that the threads
    // meet the error while the archive is still short of it, or beyond.
    int refused = 0;
    for (uint64_t limit = 500; limit < 9000; limit += 250) {
      SCOPED_TRACE(limit);
      auto one = ZipPathToBytes(t(tree), limit, 1);
      auto many = ZipPathToBytes(t(tree), limit, 8);
      ASSERT_EQ(many.ok(), one.ok());
      if (!one.ok()) {
        EXPECT_EQ(fendral::errors::TextOf(one.error()), error);
        EXPECT_EQ(fendral::errors::TextOf(many.error()), error);
        ++refused;
        continue;
      }
      EXPECT_TRUE(one->too_large);
      EXPECT_TRUE(many->too_large);
      EXPECT_EQ(many->size, one->size);
    }
    // Both outcomes were seen.
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, 34);
  }
}


}  // namespace
}  // namespace cli::public_::serverless::functions::pkgcommon
