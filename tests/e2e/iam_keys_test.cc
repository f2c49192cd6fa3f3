// The iam key commands end to end: authorized keys written into key files
// that a profile then signs its token requests with, API keys and access
// keys whose secrets reach standard output once and never the trace log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <thread>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "sdk/iamkey/key.h"
#include "tests/support/background_process.h"
#include "tests/support/cli_cases.h"
#include "tests/support/hang_guard.h"
#include "tests/support/run_oru.h"
#include "tests/testcloud/iam_handlers.h"
#include "tests/testcloud/iam_tokens.h"
#include "zarvok/cloud/iam/v1/api_key.pb.h"
#include "zarvok/cloud/iam/v1/awscompatibility/access_key.pb.h"
#include "zarvok/cloud/iam/v1/key.pb.h"
#include "zarvok/cloud/iam/v1/key_service.pb.h"
#include "zarvok/cloud/iam/v1/service_account.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::RecordedCall;
using tests::testcloud::Reply;
using tests::testcloud::TestCloud;
namespace iam = zarvok::cloud::iam::v1;
namespace aws = zarvok::cloud::iam::v1::awscompatibility;

std::vector<std::string> Iam(std::vector<std::string> args) {
  args.insert(args.begin(), "iam");
  return args;
}

std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class IamKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    tests::testcloud::InstallIamHandlers(*cloud_);
    auto sa = std::make_unique<iam::ServiceAccount>();
    sa->set_id("sa1");
    sa->set_folder_id("f1");
    sa->set_name("robot");
    cloud_->Put("zarvok.cloud.iam.v1.ServiceAccountService", std::move(sa));
    dir_ = MakeTempDir();
  }

  void PutKey(const std::string& id, const std::string& account, iam::Key::Algorithm algorithm) {
    auto key = std::make_unique<iam::Key>();
    key->set_id(id);
    key->set_service_account_id(account);
    key->mutable_created_at()->set_seconds(1700000000);
    key->set_key_algorithm(algorithm);
    key->set_public_key("-----BEGIN PUBLIC KEY-----\nPUB-" + id + "\n-----END PUBLIC KEY-----\n");
    cloud_->Put("zarvok.cloud.iam.v1.KeyService", std::move(key));
  }

  // The text of the one trace log of a run made with --trace-log.
  std::string TraceLog() const { return Read(dir_ + "/trace.log"); }

  std::unique_ptr<TestCloud> cloud_;
  std::string dir_;
};

TEST_F(IamKeysTest, CreateWritesAPrivateKeyFileAndPrintsNoKeyMaterial) {
  const std::string file = dir_ + "/key.json";
  auto r = RunCase(*cloud_, {.args = Iam({"key", "create", "--folder-id", "f1", "--service-account-name", "robot",
                                          "-o", file, "--description", "ci", "--algorithm", "rsa-4096",
                                          "--trace-log", dir_ + "/trace.log"})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto calls = RecordedCalls(*cloud_);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].request, R"({"folder_id":"f1","page_size":"100","filter":"name = \"robot\""})");
  EXPECT_EQ(calls[1].request,
            R"({"service_account_id":"sa1","description":"ci","key_algorithm":"RSA_4096"})");

  EXPECT_EQ(ModeOf(file), 0600u);
  auto key = sdk::iamkey::ReadFromJSONFile(file);
  ASSERT_TRUE(key.ok()) << fendral::errors::TextOf(key.error());
  EXPECT_EQ(key->subject_id, "sa1");
  EXPECT_EQ(key->description, "ci");
  EXPECT_EQ(key->key_algorithm, sdk::iamkey::kRsa4096);
  EXPECT_TRUE(Contains(key->private_key, "PRIVATE KEY"));
  EXPECT_TRUE(Contains(key->public_key, "PUBLIC KEY"));

  // Standard output shows the key record without either half of the pair.
  EXPECT_TRUE(Contains(r.out, "id: " + key->id + "\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "service_account_id: sa1\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "key_algorithm: RSA_4096\n")) << r.out;
  EXPECT_FALSE(Contains(r.out, "KEY-----")) << r.out;
  EXPECT_FALSE(Contains(TraceLog(), "PRIVATE KEY")) << "the trace log never holds the private key";

  // Nothing is left beside the file.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_)) ++entries;
  EXPECT_EQ(entries, 2) << "the key file and the trace log only";
}

TEST_F(IamKeysTest, CreateWritesWhatIsAtThePath) {
  // An existing file gets the key and keeps its mode.
  const std::string file = dir_ + "/old.json";
  std::ofstream(file) << "old content";
  ::chmod(file.c_str(), 0644);
  // The caller's own key: the request names no service account.
  auto r = RunCase(*cloud_, {.args = Iam({"key", "create", "--user-account", "--output", file}),
                             .env = {{"ORU_IAM_TOKEN", cloud_->Tokens().IssueFor("u1")}}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(RecordedCalls(*cloud_).back().request, "{}");
  EXPECT_TRUE(Contains(r.out, "_account_id: u1\n")) << r.out;
  EXPECT_EQ(ModeOf(file), 0644u);
  EXPECT_TRUE(Contains(Read(file), "PRIVATE KEY"));

  // What else the path may name; the key reaches it through the path as
  // given. `read` gives what the file received.
  const std::string target = dir_ + "/target";
  std::ofstream(target) << "stale";
  ::chmod(target.c_str(), 0640);
  ASSERT_EQ(::symlink(target.c_str(), (dir_ + "/link.json").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/proc/self/fd/1", (dir_ + "/stdout").c_str()), 0);
  const std::string listed = dir_ + "/listed.json";
  std::ofstream(listed) << "old";
  ::chmod(listed.c_str(), 0640);
  ASSERT_EQ(RunBash("setfacl -m u:1234:r,g::-,m::r " + listed + " && setfattr -n user.tag -v blue " + listed).exit_code,
            0);
  const std::string attributes = RunBash("getfattr -d -m - -h " + listed).out;
  struct Row {
    std::string name;
    std::string path;
    std::function<std::string(const RunResult&)> read;
  };
  const std::vector<Row> rows = {
      {"a symbolic link is followed: its target holds the key and keeps its mode", dir_ + "/link.json",
       [&](const RunResult&) {
         EXPECT_EQ(ModeOf(target), 0640u);
         EXPECT_EQ(ModeOf(dir_ + "/link.json"), 0777u) << "the link stays a link";
         return Read(target);
       }},
      {"a FIFO is written, not replaced", dir_ + "/fifo",
       [&](const RunResult&) {
         WaitUntil([&] { return Contains(Read(dir_ + "/from-fifo"), "}"); }, std::chrono::milliseconds(10));
         EXPECT_EQ(ModeOf(dir_ + "/fifo"), 0600u);
         return Read(dir_ + "/from-fifo");
       }},
      {"a file with an access control list and an attribute keeps them", listed,
       [&](const RunResult&) {
         EXPECT_EQ(RunBash("getfattr -d -m - -h " + listed).out, attributes);
         return Read(listed);
       }},
      // A link of the test's own stands for /dev/stdout, which is the same
      // link: a writer that replaced it would replace nothing of the machine's.
      {"standard output, through a link to its descriptor as /dev/stdout is", dir_ + "/stdout",
       [](const RunResult& run) { return run.out; }},
  };
  RunBash("(timeout " + std::to_string(kHangGuard.count()) + " cat " + dir_ + "/fifo > " + dir_ +
          "/from-fifo 2>/dev/null </dev/null &)");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    r = RunCase(*cloud_, {.args = Iam({"key", "create", "--service-account-id", "sa1", "--output", row.path})});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string written = row.read(r);
    EXPECT_TRUE(Contains(written, "\"private_key\": \"-----BEGIN PRIVATE KEY-----")) << written;
    EXPECT_TRUE(Contains(written, "\"service_account_id\": \"sa1\"")) << written;
  }
  struct stat st {};
  ASSERT_EQ(::lstat((dir_ + "/fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  for (const auto& name : DirEntries(dir_)) EXPECT_FALSE(name.starts_with(".")) << name << " left behind";
}

// Standard output named as the output while the shell sends it to a file:
// the key goes through the run's own descriptor, so the file holds the key
// and then the result, neither over the other.
TEST_F(IamKeysTest, CreateToItsOwnStandardOutputKeepsTheOrder) {
  const std::string out = dir_ + "/out.json";
  for (const std::string& path :
       {std::string("/dev/stdout"), std::string("/proc/self/fd/1"), std::string("/dev/fd/1"), out}) {
    SCOPED_TRACE(path);
    std::ofstream(out, std::ios::trunc).close();
    auto r = RunOru({"--endpoint", cloud_->address(), "iam", "key", "create", "--service-account-id", "sa1", "-o", path,
                     "--format", "json"},
                    {.env = cloud_->ClientEnvironment(), .stdout_file = out});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string text = Read(out);
    const size_t end = text.find("\n}");
    ASSERT_NE(end, std::string::npos) << text;
    auto key = sdk::iamkey::ReadFromJSONBytes(text.substr(0, end + 2));
    ASSERT_TRUE(key.ok()) << fendral::errors::TextOf(key.error()) << "\n" << text;
    EXPECT_TRUE(Contains(key->private_key, "PRIVATE KEY"));
    const std::string result = text.substr(end + 2);
    EXPECT_TRUE(result.starts_with("{\n  \"id\": \"" + key->id + "\"")) << result;
    EXPECT_FALSE(Contains(result, "KEY-----")) << result;
  }
}

// One positional word is taken and not used: the account flags decide.
TEST_F(IamKeysTest, CreateTakesOnePositionalWordAndIgnoresIt) {
  const std::string file = dir_ + "/k.json";
  auto r = RunCase(*cloud_, {.args = Iam({"key", "create", "extra", "--service-account-id", "sa1", "-o", file})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(RecordedCalls(*cloud_).size(), 1u);
  EXPECT_EQ(RecordedCalls(*cloud_).back().request, R"({"service_account_id":"sa1"})");
  EXPECT_TRUE(Contains(r.out, "service_account_id: sa1\n")) << r.out;
  EXPECT_TRUE(Contains(Read(file), "PRIVATE KEY"));
}

TEST_F(IamKeysTest, CreateRefusals) {
  const std::string file = dir_ + "/k.json";
  ASSERT_EQ(::symlink("/dev/stdout", (dir_ + "/out.json").c_str()), 0);
  const std::string read_only = dir_ + "/read-only.json";
  std::ofstream(read_only) << "kept";
  const std::string stdout_file = dir_ + "/stdout";
  std::ofstream(stdout_file).close();
  RunCases(*cloud_, {
      {.name = "the output path comes first",
       .args = Iam({"key", "create", "--user-account", "--service-account-id", "sa1"}),
       .exit_code = 1,
       .err_contains = "ERROR: Output file name must be specified in --output flag.\n",
       .calls = {}},
      {.name = "two subjects",
       .args = Iam({"key", "create", "-o", file, "--user-account", "--service-account-id", "sa1"}),
       .exit_code = 1,
       .err_contains = "exactly one of '--user-account', '--service-account-id' or '--service-account-name' should "
                       "be set, but '--user-account' and '--service-account-id' are set",
       .calls = {}},
      {.name = "no subject",
       .args = Iam({"key", "create", "-o", file}),
       .exit_code = 1,
       .err_contains = "should be set, but nothing is set",
       .calls = {}},
      // --user-account=false counts in the rule, yet names no account: no key
      // is made for the authenticated one.
      {.name = "--user-account=false names no account",
       .args = Iam({"key", "create", "-o", file, "--user-account=false"}),
       .exit_code = 1,
       .err_contains = "no account for the key: --user-account is false and no service account is given",
       .calls = {}},
      {.name = "--user-account=false beside a service account counts in the rule",
       .args = Iam({"key", "create", "-o", file, "--user-account=false", "--service-account-id", "sa-1"}),
       .exit_code = 1,
       .err_contains = "exactly one of '--user-account', '--service-account-id' or '--service-account-name' should be "
                       "set, but '--user-account' and '--service-account-id' are set",
       .calls = {}},
      {.name = "a second positional word is refused",
       .args = Iam({"key", "create", "robot", "extra", "-o", file, "--user-account"}),
       .exit_code = 1,
       .err_contains = "ERROR: accepts at most 1 arg(s), received 2\n\nUsage: oru iam key create",
       .calls = {}},
      {.name = "an unknown algorithm",
       .args = Iam({"key", "create", "-o", file, "--user-account", "--algorithm", "dsa"}),
       .exit_code = 1,
       .err_contains = "Unexpected enum value, possible values:",
       .calls = {}},
      {.name = "a path that cannot be written fails before the key is created",
       .args = Iam({"key", "create", "-o", dir_ + "/missing/k.json", "--service-account-id", "sa1"}),
       .exit_code = 1,
       .err_contains = "file '" + dir_ + "/missing/k.json' write fail\ncannot open " + dir_ +
                       "/missing/k.json: no such file or directory\n",
       .calls = {}},
      {.name = "a directory at the path fails before the key is created",
       .args = Iam({"key", "create", "-o", dir_, "--service-account-id", "sa1"}),
       .exit_code = 1,
       .err_contains = "write fail",
       .calls = {}},
      // A standard stream that takes no bytes is refused as a path that
      // cannot be written is, before the key exists.
      {.name = "standard output closed",
       .args = Iam({"key", "create", "-o", "/dev/stdout", "--service-account-id", "sa1"}),
       .exit_code = 1,
       .err_contains = "ERROR: file '/dev/stdout' write fail\ncannot write /dev/stdout: standard output is closed "
                       "or not open for writing\n",
       .calls = {},
       .close_stdout = true},
      {.name = "standard output open read-only on /dev/null",
       .args = Iam({"key", "create", "-o", "/dev/stdout", "--service-account-id", "sa1"}),
       .exit_code = 1,
       .err_contains = "cannot write /dev/stdout: standard output is closed or not open for writing\n",
       .calls = {},
       .stdout_file = "/dev/null",
       .stdout_read_only = true},
      {.name = "/dev/fd/1 while standard output reads a file",
       .args = Iam({"key", "create", "-o", "/dev/fd/1", "--service-account-id", "sa1"}),
       .exit_code = 1,
       .err_contains = "cannot write /dev/fd/1: standard output is closed or not open for writing\n",
       .calls = {},
       .stdout_file = read_only,
       .stdout_read_only = true},
      // The stream a path opens, however the path is spelled: standard
      // output closed (so opened on /dev/null, read-only) behind a link or a
      // name with "." in it, standard input likewise.
      {.name = "a link to /dev/stdout while standard output is closed",
       .args = Iam({"key", "create", "-o", dir_ + "/out.json", "--service-account-id", "sa1"}),
       .exit_code = 1,
       .err_contains = "ERROR: file '" + dir_ + "/out.json' write fail\ncannot write " + dir_ +
                       "/out.json: standard output is closed or not open for writing\n",
       .calls = {},
       .close_stdout = true},
      {.name = "/dev/./stdout while standard output is closed",
       .args = Iam({"key", "create", "-o", "/dev/./stdout", "--service-account-id", "sa1"}),
       .exit_code = 1,
       .err_contains = "cannot write /dev/./stdout: standard output is closed or not open for writing\n",
       .calls = {},
       .close_stdout = true},
      {.name = "/dev/stdin while standard input is closed",
       .args = Iam({"key", "create", "-o", "/dev/stdin", "--service-account-id", "sa1"}),
       .exit_code = 1,
       .err_contains = "ERROR: file '/dev/stdin' write fail\ncannot write /dev/stdin: standard input is closed or "
                       "not open for writing\n",
       .calls = {},
       .close_stdin = true},
      {.name = "/dev/fd/0 while standard input is closed",
       .args = Iam({"key", "create", "-o", "/dev/fd/0", "--service-account-id", "sa1"}),
       .exit_code = 1,
       .err_contains = "cannot write /dev/fd/0: standard input is closed or not open for writing\n",
       .calls = {},
       .close_stdin = true},
      // The kernel names descriptors with no leading zero: this path opens
      // nothing, and standard output (here a file) takes no key.
      {.name = "/proc/self/fd/01 is no descriptor's name",
       .args = Iam({"key", "create", "-o", "/proc/self/fd/01", "--service-account-id", "sa1"}),
       .exit_code = 1,
       .err_contains = "ERROR: file '/proc/self/fd/01' write fail\ncannot open /proc/self/fd/01: no such file or "
                       "directory\n",
       .calls = {},
       .stdout_file = stdout_file},
      {.name = "standard error closed: the report is lost with it, the key is not made",
       .args = Iam({"key", "create", "-o", "/dev/stderr", "--service-account-id", "sa1"}),
       .exit_code = 1,
       .calls = {},
       .close_stderr = true},
      {.name = "a service account not in the folder",
       .args = Iam({"key", "create", "-o", file, "--folder-id", "f1", "--service-account-name", "nobody"}),
       .exit_code = 1,
       .err_contains = "not found",
       .calls = {{"ServiceAccountService/List", ""}}},
      {.name = "a failed create leaves no empty key file behind",
       .args = Iam({"key", "create", "-o", file, "--service-account-id", "sa1"}),
       .exit_code = 1,
       .err_contains = "injected failure",
       .calls = {{"KeyService/Create", R"({"service_account_id":"sa1"})"}},
       .setup = [](TestCloud& cloud) {
         cloud.SetHandler("/zarvok.cloud.iam.v1.KeyService/Create",
                          tests::testcloud::FailWith(grpc::StatusCode::PERMISSION_DENIED));
       }},
  });
  EXPECT_FALSE(std::filesystem::exists(file)) << "no file is left by a refused command";
  EXPECT_EQ(Read(read_only), "kept");
  EXPECT_EQ(Read(stdout_file), "");

  // A failed create leaves a file already at the path as it was.
  cloud_->SetHandler("/zarvok.cloud.iam.v1.KeyService/Create",
                     tests::testcloud::FailWith(grpc::StatusCode::PERMISSION_DENIED));
  const std::string old_key = dir_ + "/old.json";
  std::ofstream(old_key) << "old key";
  ::chmod(old_key.c_str(), 0644);
  auto r = RunCase(*cloud_, {.args = Iam({"key", "create", "-o", old_key, "--service-account-id", "sa1"})});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(Read(old_key), "old key");
  EXPECT_EQ(ModeOf(old_key), 0644u);
}

TEST_F(IamKeysTest, AWriteFailureAfterCreateNamesTheNewKey) {
  const std::string sub = dir_ + "/out";
  std::filesystem::create_directory(sub);
  // The directory disappears while the key is being made.
  cloud_->SetHandler("/zarvok.cloud.iam.v1.KeyService/Create", [sub](const RecordedCall&, Reply& reply) {
    std::filesystem::remove_all(sub);
    iam::CreateKeyResponse out;
    out.mutable_key()->set_id("key-lost-1");
    out.mutable_key()->set_service_account_id("sa1");
    out.set_private_key("-----BEGIN PRIVATE KEY-----\nX\n-----END PRIVATE KEY-----\n");
    reply.Add()->CopyFrom(out);
    return grpc::Status::OK;
  });
  auto r = RunCase(*cloud_, {.args = Iam({"key", "create", "--service-account-id", "sa1", "-o", sub + "/k.json"})});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(Contains(r.err, "ERROR: key 'key-lost-1' was created, but its private key was not saved; delete the "
                              "key with 'oru iam key delete key-lost-1' and create a new one\n"))
      << r.err;
  EXPECT_TRUE(Contains(r.err, "file '" + sub + "/k.json' write fail")) << r.err;
}

// A FIFO at the output path is opened before the key is made: while it has
// no reader nothing is created, and an interrupt then ends the run with no
// key behind it. Once the key exists, an interrupt (while the reader takes
// nothing) or a reader that goes away names the key to delete.
TEST_F(IamKeysTest, AFifoWithoutItsReaderHoldsTheKeyBack) {
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto env = cloud_->ClientEnvironment();
  env["HOME"] = MakeTempDir();
  env["TMPDIR"] = MakeTempDir();
  const std::vector<std::string> create = {
      ORU_BINARY, "--endpoint", cloud_->address(), "iam", "key", "create", "--service-account-id", "sa1", "-o", fifo};
  {
    SCOPED_TRACE("waiting for the reader");
    BackgroundProcess oru(create, env, dir_ + "/out-1", dir_ + "/err-1");
    ::sleep(1);
    EXPECT_TRUE(cloud_->Calls("/zarvok.cloud.iam.v1.KeyService/Create").empty());
    oru.Signal(SIGINT);
    EXPECT_EQ(oru.Wait(kHangGuard), 128 + SIGINT) << oru.Err();
    EXPECT_TRUE(cloud_->Calls("/zarvok.cloud.iam.v1.KeyService/Create").empty());
  }
  {
    SCOPED_TRACE("a reader that takes nothing, or goes away");
    // A key file larger than the pipe holds, so that writing it waits.
    cloud_->SetHandler("/zarvok.cloud.iam.v1.KeyService/Create", [](const RecordedCall&, Reply& reply) {
      iam::CreateKeyResponse out;
      out.mutable_key()->set_id("key-lost-1");
      out.mutable_key()->set_service_account_id("sa1");
      out.set_private_key("-----BEGIN PRIVATE KEY-----\n" + std::string(20000, 'X') + "\n-----END PRIVATE KEY-----\n");
      reply.Add()->CopyFrom(out);
      return grpc::Status::OK;
    });
    const std::string lost =
        "key 'key-lost-1' was created, but its private key was not saved; delete the key with 'oru iam key delete "
        "key-lost-1' and create a new one\n";
    for (bool reader_goes : {false, true}) {
      SCOPED_TRACE(reader_goes ? "the reader goes away" : "an interrupt");
      const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(reader, 0);
      ASSERT_GT(::fcntl(reader, F_SETPIPE_SZ, 4096), 0);
      BackgroundProcess oru(create, env, dir_ + "/out-2", dir_ + "/err-2");
      int queued = 0;
      for (const auto until = std::chrono::steady_clock::now() + kHangGuard;
           queued == 0 && std::chrono::steady_clock::now() < until;) {
        ::usleep(10000);
        ASSERT_EQ(::ioctl(reader, FIONREAD, &queued), 0);
      }
      ASSERT_GT(queued, 0) << "the key file never reached the FIFO: " << oru.Err();
      if (reader_goes) {
        // The write fails and says so, rather than the run ending by SIGPIPE.
        ::close(reader);
        EXPECT_EQ(oru.Wait(kHangGuard), 1) << oru.Err();
        EXPECT_TRUE(Contains(oru.Err(), "broken pipe")) << oru.Err();
        EXPECT_TRUE(Contains(oru.Err(), lost)) << oru.Err();
      } else {
        oru.Signal(SIGINT);
        EXPECT_EQ(oru.Wait(kHangGuard), 128 + SIGINT) << oru.Err();
        ::close(reader);
        EXPECT_TRUE(Contains(oru.Err(), "ERROR: " + lost)) << oru.Err();
      }
    }
  }
}

// A signal that ends the run while Create is under way takes the file made
// for the key with it, as the run's other cleanups go (SIGQUIT after the
// stacks of its threads); a file that was there before is left as it was.
TEST_F(IamKeysTest, ASignalDuringCreateRemovesTheFileMadeForTheKey) {
  auto entered = std::make_shared<std::atomic<int>>(0);
  auto released = std::make_shared<std::atomic<int>>(0);
  cloud_->SetHook("/zarvok.cloud.iam.v1.KeyService/Create", [entered, released](const RecordedCall&) {
    const int round = *released;
    ++*entered;
    for (int i = 0; i < 6000 && *released == round; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  auto env = cloud_->ClientEnvironment();
  env["HOME"] = MakeTempDir();
  env["TMPDIR"] = MakeTempDir();
  const std::string existing = dir_ + "/existing.json";
  std::ofstream(existing) << "old key";
  ::chmod(existing.c_str(), 0640);
  ASSERT_EQ(::symlink((dir_ + "/linked.json").c_str(), (dir_ + "/dangling").c_str()), 0);
  struct Row {
    const char* name;
    std::string path;
    std::string made;  // the file a claim makes; empty for one that is there
  } rows[] = {
      {"a new file", dir_ + "/key.json", dir_ + "/key.json"},
      {"a new file through a dangling link", dir_ + "/dangling", dir_ + "/linked.json"},
      {"an existing file", existing, ""},
  };
  for (const Row& row : rows) {
    for (int signo : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      SCOPED_TRACE(std::string(row.name) + ", " + ::strsignal(signo));
      const int before = *entered;
      const std::string logs = MakeTempDir();
      BackgroundProcess oru({ORU_BINARY, "--endpoint", cloud_->address(), "iam", "key", "create",
                             "--service-account-id", "sa1", "-o", row.path},
                            env, logs + "/out", logs + "/err");
      WaitUntil([&] { return *entered != before; }, std::chrono::milliseconds(10));
      ASSERT_GT(*entered, before) << oru.Err();
      if (!row.made.empty()) {
        EXPECT_EQ(ModeOf(row.made), 0600u) << "claimed before the call";
      }
      oru.Signal(signo);
      EXPECT_EQ(oru.Wait(kHangGuard), 128 + signo) << oru.Err();
      ++*released;
      EXPECT_EQ(Contains(oru.Err(), "oru: stopped on request; the stacks of its threads:"), signo == SIGQUIT);
      if (!row.made.empty()) {
        EXPECT_FALSE(std::filesystem::exists(row.made));
      } else {
        EXPECT_EQ(Read(existing), "old key");
        EXPECT_EQ(ModeOf(existing), 0640u);
      }
    }
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ + "/dangling"));
  std::vector<std::string> left = DirEntries(dir_);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"dangling", "existing.json"}));
}

// A printed message reaches the trace log as the payload log masks it:
// the sensitive public key is left out there, not on standard output.
TEST_F(IamKeysTest, PrintedMessageIsMaskedInTheTraceLog) {
  PutKey("k1", "sa1", iam::Key::RSA_2048);
  const std::vector<std::vector<std::string>> commands = {
      {"key", "get", "k1", "--full"},
      {"key", "get", "k1", "--full", "--format", "json"},
      {"key", "list", "--service-account-id", "sa1", "--format", "json"},  // a list of messages
  };
  for (auto args : commands) {
    SCOPED_TRACE(args.back());
    std::filesystem::remove(dir_ + "/trace.log");
    args.insert(args.end(), {"--trace-log", dir_ + "/trace.log"});
    auto r = RunCase(*cloud_, {.args = Iam(args)});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "PUB-k1")) << r.out;
    const std::string log = TraceLog();
    EXPECT_TRUE(Contains(log, "out> ")) << log;
    EXPECT_TRUE(Contains(log, "sa1")) << "the rest of the message is logged: " << log;
    EXPECT_FALSE(Contains(log, "PUB-k1")) << log;
  }
}

// A public key is no secret: left out of the logged payload, it hides none
// of the words the log writes, however a peer spells it.
TEST_F(IamKeysTest, APublicKeyHidesNothingTheTraceLogWrites) {
  for (const std::string public_key : {"Response", "KeyService", "id"}) {
    PutKey("key-" + public_key, "sa1", iam::Key::RSA_2048);
    cloud_->Change("zarvok.cloud.iam.v1.KeyService", "key-" + public_key,
                   [&](google::protobuf::Message* key) { static_cast<iam::Key*>(key)->set_public_key(public_key); });
  }
  auto r = RunCase(*cloud_, {.args = {"--debug", "iam", "key", "list", "--service-account-id", "sa1", "--trace-log",
                                      dir_ + "/trace.log"},
                             .calls = {{"KeyService/List", R"({"service_account_id":"sa1","page_size":"1000"})"}}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const std::string& text : {r.err, TraceLog()}) {
    EXPECT_TRUE(Contains(text, "Response KeyService/List")) << text;
    EXPECT_TRUE(Contains(text, R"("id":"key-Response")")) << text;
    EXPECT_FALSE(Contains(text, "hidden")) << text;
  }
}

TEST_F(IamKeysTest, GetListAndDelete) {
  PutKey("k1", "sa1", iam::Key::RSA_2048);
  PutKey("k2", "sa1", iam::Key::RSA_4096);
  RunCases(*cloud_, {
      {.name = "get hides the public key",
       .args = Iam({"key", "get", "k1"}),
       .out = "id: k1\nservice_account_id: sa1\ncreated_at: \"2023-11-14T22:13:20Z\"\nkey_algorithm: RSA_2048\n\n",
       .calls = {{"KeyService/Get", R"({"key_id":"k1"})"}}},
      {.name = "get --full shows it",
       .args = Iam({"key", "get", "--id", "k1", "--full"}),
       .out_contains = "public_key: |\n  -----BEGIN PUBLIC KEY-----\n  PUB-k1\n",
       .calls = {{"KeyService/Get", R"({"key_id":"k1"})"}}},
      {.name = "two keys print a table",
       .args = Iam({"key", "show", "k1", "k2"}),
       .out = "+----+--------------------+-----------+---------------------+\n"
              "| ID |      SUBJECT       | ALGORITHM |     CREATED AT      |\n"
              "+----+--------------------+-----------+---------------------+\n"
              "| k1 | serviceAccount:sa1 | RSA_2048  | 2023-11-14 22:13:20 |\n"
              "| k2 | serviceAccount:sa1 | RSA_4096  | 2023-11-14 22:13:20 |\n"
              "+----+--------------------+-----------+---------------------+\n\n",
       .calls = {{"KeyService/Get", R"({"key_id":"k1"})"}, {"KeyService/Get", R"({"key_id":"k2"})"}}},
      {.name = "get needs an id",
       .args = Iam({"key", "get"}),
       .exit_code = 1,
       .err_contains = "either --id or positional arg are required",
       .calls = {}},
      {.name = "an empty positional id is an id: the call is made with it",
       .args = Iam({"key", "get", ""}),
       .exit_code = 1,
       .err_contains = "not found",
       .calls = {{"KeyService/Get", "{}"}}},
      {.name = "get takes an id one way only",
       .args = Iam({"key", "get", "k1", "--id", "k2"}),
       .exit_code = 1,
       .err_contains = "positional argument 'key' cannot be used together with --id",
       .calls = {}},
      {.name = "list keeps the public keys",
       .args = Iam({"key", "list", "--service-account-id", "sa1", "--format", "json"}),
       .out_contains = "\"public_key\": \"-----BEGIN PUBLIC KEY-----\\nPUB-k2",
       .calls = {{"KeyService/List", R"({"service_account_id":"sa1","page_size":"1000"})"}}},
      {.name = "list without flags: the authenticated account's keys",
       .args = Iam({"key", "list", "--limit", "5", "--format", "json"}),
       .out_contains = "[",
       .calls = {{"KeyService/List", R"({"page_size":"5"})"}}},
      {.name = "list with an explicitly empty id",
       .args = Iam({"key", "list", "--service-account-id", ""}),
       .exit_code = 1,
       .err_contains = "either --service-account-id or --service-account-name are required",
       .calls = {}},
      {.name = "delete neither waits nor prints",
       .args = Iam({"key", "delete", "k1", "k2"}),
       .out = "",
       .calls = {{"KeyService/Delete", R"({"key_id":"k1"})"}, {"KeyService/Delete", R"({"key_id":"k2"})"}}},
  });
}

// A key made by `key create` signs the token requests of a profile; the token
// printed is the one the token service issued to the key's account.
TEST_F(IamKeysTest, CreatedKeyFileSignsTheTokenThatCreateTokenPrints) {
  const std::string file = dir_ + "/sa1.json";
  auto created = RunCase(*cloud_, {.args = Iam({"key", "create", "--service-account-id", "sa1", "-o", file})});
  ASSERT_EQ(created.exit_code, 0) << created.err;

  const std::string home = MakeTempDir();
  const std::map<std::string, std::string> env = {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", cloud_->ca_file()}};
  auto run = [&](std::vector<std::string> args) { return RunOru(args, {.env = env, .home = home}); };
  ASSERT_EQ(run({"config", "profile", "create", "robot"}).exit_code, 0);
  ASSERT_EQ(run({"config", "set", "endpoint", cloud_->address()}).exit_code, 0);
  auto set = run({"config", "set", "service-account-key", file});
  ASSERT_EQ(set.exit_code, 0) << set.err;

  cloud_->ClearCalls();
  auto r = run({"iam", "create-token", "--trace-log", dir_ + "/trace.log"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_FALSE(r.out.empty());
  ASSERT_EQ(r.out.back(), '\n');
  const std::string token = r.out.substr(0, r.out.size() - 1);
  EXPECT_EQ(token.find('\n'), std::string::npos) << "the bare token on one line";
  EXPECT_EQ(cloud_->Tokens().AccountOf(token), "sa1") << token;
  auto exchanges = cloud_->Calls("/zarvok.cloud.iam.v1.IamTokenService/Create");
  ASSERT_EQ(exchanges.size(), 1u) << "the key's JWT was exchanged";
  const auto& request = exchanges[0].request();
  EXPECT_FALSE(request.GetReflection()->GetString(request, request.GetDescriptor()->FindFieldByName("jwt")).empty());
  const std::string log = TraceLog();
  EXPECT_FALSE(Contains(log, token)) << log;
  EXPECT_TRUE(Contains(log, "*** hidden ***")) << log;

  auto yaml = run({"iam", "create-token", "--format", "yaml"});
  ASSERT_EQ(yaml.exit_code, 0) << yaml.err;
  EXPECT_TRUE(yaml.out.starts_with("iam_token: ")) << yaml.out;
  EXPECT_TRUE(Contains(yaml.out, "\nexpires_at: ")) << yaml.out;

  auto extra = run({"iam", "create-token", "now"});
  EXPECT_EQ(extra.exit_code, 1);
  EXPECT_TRUE(Contains(extra.err, "unknown command \"now\" for \"oru iam create-token\"")) << extra.err;
}

TEST_F(IamKeysTest, CreateTokenWithAGivenTokenMakesNoCall) {
  auto r = RunCase(*cloud_, {.args = Iam({"create-token"})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "test-iam-token\n");
  EXPECT_TRUE(cloud_->Calls("/zarvok.cloud.iam.v1.IamTokenService/Create").empty());
}

class IamStaticKeysTest : public IamKeysTest {
 protected:
  void SetUp() override {
    IamKeysTest::SetUp();
    for (const char* id : {"ak1", "ak2"}) {
      auto api = std::make_unique<iam::ApiKey>();
      api->set_id(id);
      api->set_service_account_id(id == std::string("ak1") ? "sa1" : "sa2");
      api->mutable_created_at()->set_seconds(1700000000);
      cloud_->Put("zarvok.cloud.iam.v1.ApiKeyService", std::move(api));
    }
    for (auto [id, key_id] : {std::pair{"ac1", "key-1"}, std::pair{"ac2", "key-2"}}) {
      auto access = std::make_unique<aws::AccessKey>();
      access->set_id(id);
      access->set_service_account_id("sa1");
      access->set_key_id(key_id);
      cloud_->Put("zarvok.cloud.iam.v1.awscompatibility.AccessKeyService", std::move(access));
    }
  }
};

TEST_F(IamStaticKeysTest, GetListAndDelete) {
  RunCases(*cloud_, {
      {.name = "api-key get",
       .args = Iam({"api-key", "get", "ak1"}),
       .out = "id: ak1\nservice_account_id: sa1\ncreated_at: \"2023-11-14T22:13:20Z\"\n\n",
       .calls = {{"ApiKeyService/Get", R"({"api_key_id":"ak1"})"}}},
      {.name = "api-key get: both ways",
       .args = Iam({"api-key", "get", "ak1", "--id", "ak1"}),
       .exit_code = 1,
       .err_contains = "ERROR: api key id should be specified via --id flag or positional argument, but got both\n",
       .calls = {}},
      {.name = "api-key get: neither",
       .args = Iam({"api-key", "get"}),
       .exit_code = 1,
       .err_contains = "ERROR: api key id should be specified via --id flag or positional argument\n",
       .calls = {}},
      {.name = "api-key list without a service account",
       .args = Iam({"api-key", "list"}),
       .out = "+-----+---------------------+\n"
              "| ID  |     CREATED AT      |\n"
              "+-----+---------------------+\n"
              "| ak1 | 2023-11-14 22:13:20 |\n"
              "| ak2 | 2023-11-14 22:13:20 |\n"
              "+-----+---------------------+\n\n",
       .calls = {{"ApiKeyService/List", R"({"page_size":"1000"})"}}},
      {.name = "api-key list: both flags",
       .args = Iam({"api-key", "list", "--service-account-id", "sa1", "--service-account-name", "robot"}),
       .exit_code = 1,
       .err_contains = "only one of --service-account-id or --service-account-name should be passed",
       .calls = {}},
      {.name = "api-key delete of two sends two deletions and prints nothing",
       .args = Iam({"api-key", "delete", "ak1", "ak2"}),
       .out = "",
       .calls = {{"ApiKeyService/Delete", R"({"api_key_id":"ak1"})"},
                 {"ApiKeyService/Delete", R"({"api_key_id":"ak2"})"}}},
      {.name = "access-key get of two prints a table",
       .args = Iam({"access-key", "get", "ac1", "ac2"}),
       .out = "+-----+--------------------+--------+\n"
              "| ID  | SERVICE ACCOUNT ID | KEY ID |\n"
              "+-----+--------------------+--------+\n"
              "| ac1 | sa1                | key-1  |\n"
              "| ac2 | sa1                | key-2  |\n"
              "+-----+--------------------+--------+\n\n",
       .calls = {{"AccessKeyService/Get", R"({"access_key_id":"ac1"})"},
                 {"AccessKeyService/Get", R"({"access_key_id":"ac2"})"}}},
      {.name = "access-key get: neither",
       .args = Iam({"access-key", "get"}),
       .exit_code = 1,
       .err_contains = "ERROR: access key id should be specified via --id flag or positional argument\n",
       .calls = {}},
      {.name = "access-key list needs a service account",
       .args = Iam({"access-key", "list"}),
       .exit_code = 1,
       .err_contains = "either --service-account-id or --service-account-name are required",
       .calls = {}},
      {.name = "access-key list by name, one item",
       .args = Iam({"access-key", "list", "--folder-id", "f1", "--service-account-name", "robot", "--limit", "1"}),
       .out = "+-----+--------------------+--------+\n"
              "| ID  | SERVICE ACCOUNT ID | KEY ID |\n"
              "+-----+--------------------+--------+\n"
              "| ac1 | sa1                | key-1  |\n"
              "+-----+--------------------+--------+\n\n",
       .calls = {{"ServiceAccountService/List", ""},
                 {"AccessKeyService/List", R"({"service_account_id":"sa1","page_size":"1"})"}}},
      {.name = "access-key create needs a service account",
       .args = Iam({"access-key", "create"}),
       .exit_code = 1,
       .err_contains = "either --service-account-id or --service-account-name are required",
       .calls = {}},
      {.name = "access-key delete",
       .args = Iam({"access-key", "delete", "--id", "ac1"}),
       .out = "",
       .calls = {{"AccessKeyService/Delete", R"({"access_key_id":"ac1"})"}}},
  });
  // The first failing deletion ends the command; the one before it stays.
  cloud_->SetHandler("/zarvok.cloud.iam.v1.ApiKeyService/Delete",
                     [n = std::make_shared<int>(0)](const RecordedCall&, Reply& reply) {
                       if (++*n == 2) return grpc::Status(grpc::StatusCode::NOT_FOUND, "no such api key");
                       reply.Add();
                       return grpc::Status::OK;
                     });
  cloud_->ClearCalls();
  auto r = RunCase(*cloud_, {.args = Iam({"api-key", "delete", "a", "b", "c"})});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(Contains(r.err, "no such api key")) << r.err;
  EXPECT_EQ(cloud_->Calls("/zarvok.cloud.iam.v1.ApiKeyService/Delete").size(), 2u);
}

// A created key whose record or secret cannot be printed (standard output
// closed): the error names the key and how to delete it.
TEST_F(IamStaticKeysTest, APrintFailureAfterCreateNamesTheNewKey) {
  const std::string file = dir_ + "/k.json";
  struct Row {
    std::vector<std::string> args;
    std::string before_id;  // the note up to the key's id
    std::string after_id;   // from the id to the delete command's id
  };
  for (const Row& row : std::vector<Row>{
           {Iam({"key", "create", "--service-account-id", "sa1", "-o", file}), "ERROR: key '",
            "' was created and written to '" + file +
                "', but its record was not printed; delete the key with 'oru iam key delete "},
           {Iam({"api-key", "create", "--service-account-id", "sa1"}), "ERROR: api key '",
            "' was created, but its secret was not printed; delete the key with 'oru iam api-key delete "},
           {Iam({"access-key", "create", "--service-account-id", "sa1"}), "ERROR: access key '",
            "' was created, but its secret was not printed; delete the key with 'oru iam access-key delete "},
       }) {
    SCOPED_TRACE(row.args[1]);
    auto r = RunCase(*cloud_, {.args = row.args, .close_stdout = true});
    EXPECT_EQ(r.exit_code, 1);
    const size_t at = r.err.find(row.before_id);
    ASSERT_NE(at, std::string::npos) << r.err;
    const size_t start = at + row.before_id.size();
    const std::string id = r.err.substr(start, r.err.find('\'', start) - start);
    EXPECT_FALSE(id.empty()) << r.err;
    EXPECT_TRUE(Contains(r.err, row.before_id + id + row.after_id + id + "'")) << r.err;
    EXPECT_TRUE(Contains(r.err, "\noutput write failed: cannot write the output: bad file descriptor\n")) << r.err;
  }
  EXPECT_TRUE(Contains(Read(file), "PRIVATE KEY"));
}

// The secret is printed once, whatever the format, and the trace log holds
// "*** hidden ***" in its place.
TEST_F(IamStaticKeysTest, CreatePrintsTheSecretOnlyOnStandardOutput) {
  struct Row {
    std::vector<std::string> args;
    std::string request;
    std::string secret_prefix;
  };
  for (const Row& row : std::vector<Row>{
           {Iam({"api-key", "create", "--service-account-id", "sa1", "--description", "ci"}),
            R"({"service_account_id":"sa1","description":"ci"})", "secret: api-secret-"},
           {Iam({"api-key", "create", "--format", "json"}), "{}", "\"secret\": \"api-secret-"},
           {Iam({"access-key", "create", "--folder-id", "f1", "--service-account-name", "robot"}),
            R"({"service_account_id":"sa1"})", "secret: access-secret-"},
       }) {
    SCOPED_TRACE(row.args[1] + " " + row.args.back());
    std::filesystem::remove(dir_ + "/trace.log");
    cloud_->ClearCalls();
    std::vector<std::string> args = row.args;
    args.insert(args.end(), {"--debug", "--trace-log", dir_ + "/trace.log"});
    auto r = RunCase(*cloud_, {.args = args});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(RecordedCalls(*cloud_).back().request, row.request);
    size_t at = r.out.find(row.secret_prefix);
    ASSERT_NE(at, std::string::npos) << r.out;
    // The random part of the secret.
    std::string secret = r.out.substr(at + row.secret_prefix.size(), 20);
    const std::string log = TraceLog();
    EXPECT_FALSE(Contains(log, secret)) << log;
    EXPECT_FALSE(Contains(r.err, secret)) << "nor the debug output";
    EXPECT_TRUE(Contains(log, "*** hidden ***")) << log;
  }
  auto r = RunCase(*cloud_, {.args = Iam({"access-key", "create", "--service-account-id", "sa1"})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const char* field : {"access_key:\n  id: ", "\n  service_account_id: sa1\n", "\n  created_at: ",
                            "\n  key_id: key-id-", "\nsecret: access-secret-"}) {
    EXPECT_TRUE(Contains(r.out, field)) << field << " in\n" << r.out;
  }
}

TEST_F(IamStaticKeysTest, SubgroupHelp) {
  ExpectHelp({
      {{"iam", "key"}},
      {{"iam", "key", "create"}},
      {{"iam", "api-key"}},
      {{"iam", "access-key"}},
  });
}

}  // namespace
}  // namespace oru::testing
