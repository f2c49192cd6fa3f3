// Hostile input end to end: files that are not files or are too large,
// documents nested or aliased without end, text that is not UTF-8 and closed
// or full standard streams. Each run is bounded in time and memory and must
// end in a clear error, with nothing sent to the cloud and nothing written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "tests/support/run_oru.h"
#include "tests/testcloud/test_cloud.h"

namespace oru::testing {
namespace {

using tests::testcloud::TestCloud;

// Every run gets this much address space: a run that reads a device or
// expands aliases without a bound dies of it instead of taking the machine.
constexpr uint64_t kMemoryLimit = uint64_t{2} << 30;
constexpr auto kTimeLimit = std::chrono::seconds(20);

struct HostileCase {
  std::string name;
  std::vector<std::string> args;
  // Words the error report must hold.
  std::string err_contains;
};

class HostileInputTest : public ::testing::Test {
 protected:
  void SetUp() override { cloud_ = TestCloud::Start(); }

  std::string Write(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string ProfilesFile() { return ReadWholeFile(home_ + "/.config/zarvok-cloud/config.yaml"); }

  // Runs each case against the cloud under the bounds: exit code 1, the
  // error's words, no call and the profiles file as it was.
  void RunHostile(const std::vector<HostileCase>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      cloud_->ClearCalls();
      const std::string before = ProfilesFile();
      std::vector<std::string> args = {"--endpoint", cloud_->address()};
      args.insert(args.end(), c.args.begin(), c.args.end());
      const auto start = std::chrono::steady_clock::now();
      RunResult r = RunOru(args, {.env = cloud_->ClientEnvironment(), .home = home_, .memory_limit = kMemoryLimit});
      EXPECT_LT(std::chrono::steady_clock::now() - start, kTimeLimit);
      EXPECT_EQ(r.exit_code, 1) << r.err;
      EXPECT_NE(r.err.find(c.err_contains), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
      // Not even the endpoint listing.
      EXPECT_TRUE(cloud_->Calls().empty()) << "a call went out";
      EXPECT_EQ(ProfilesFile(), before);
    }
  }

  std::unique_ptr<TestCloud> cloud_;
  std::string home_ = MakeTempDir();
  std::string dir_ = MakeTempDir();
};

TEST_F(HostileInputTest, FilesReadWholeMustBeRegularAndSmallEnough) {
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = dir_ + "/zero.json";
  std::filesystem::create_symlink("/dev/zero", zero);
  // Sparse: the size alone is over the limit, nothing has to be written.
  const std::string big_key = dir_ + "/big-key.json";
  std::filesystem::resize_file(Write("big-key.json", ""), (4 << 20) + 1);
  const std::string big_request = dir_ + "/big-request.yaml";
  std::filesystem::resize_file(Write("big-request.yaml", ""), (100 << 20) + 1);
  RunHostile({
      {"a key file that is a FIFO is refused without waiting for a writer",
       {"config", "set", "service-account-key", fifo}, "read " + fifo + ": not a regular file"},
      {"a key file linked to /dev/zero is never read",
       {"config", "set", "service-account-key", zero}, "read " + zero + ": not a regular file"},
      {"a key file over the limit", {"config", "set", "service-account-key", big_key},
       "read " + big_key + ": exceeds the limit of 4 MiB"},
      {"a profiles file that is a FIFO", {"--config", fifo, "config", "list"},
       "config file '" + fifo + "' read failed\nread " + fifo + ": not a regular file"},
      {"a request file that is a device", {"audit-trails", "trail", "create", "--file", "/dev/urandom"},
       "read /dev/urandom: not a regular file"},
      {"a request file over the limit", {"audit-trails", "trail", "create", "--file", big_request},
       "read " + big_request + ": exceeds the limit of 100 MiB"},
  });
}

TEST_F(HostileInputTest, DocumentsHaveBoundedNestingAndAliasExpansion) {
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const std::string deep_object = Write("deep-object.json", repeat("{\"a\":", 100000) + "1" + repeat("}", 100000));
  const std::string deep_array = Write("deep-array.json", repeat("[", 100000) + repeat("]", 100000));
  // Ten levels of ten aliases each: 1 KB of text standing for 10^10 nodes.
  std::string laughs = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  for (int i = 1; i <= 9; ++i) {
    std::string prev = "*a" + std::to_string(i - 1);
    laughs += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [" + repeat(prev + ", ", 9) + prev + "]\n";
  }
  const std::string aliases = Write("aliases.yaml", laughs);
  const std::string deep_yaml = Write("deep.yaml", repeat("- ", 300) + "x\n");
  const std::string cycle = Write("cycle.yaml", "name: &a [x, *a]\n");
  const std::string profiles = Write("profiles.yaml", "profiles:\n  default:\n" + laughs);
  RunHostile({
      {"a key nested 100,000 objects deep", {"config", "set", "service-account-key", deep_object},
       "key unmarshal fail: document nested deeper than 256 levels at byte 1281"},
      {"a key nested 100,000 arrays deep", {"config", "set", "service-account-key", deep_array},
       "key unmarshal fail: document nested deeper than 256 levels at byte 257"},
      {"a request of nested aliases", {"audit-trails", "trail", "create", "--file", aliases},
       "aliases expand to more than 1000000 nodes"},
      {"a request nested deeper than the bound", {"audit-trails", "trail", "create", "--file", deep_yaml},
       "document nested deeper than 256 levels"},
      {"a request nested 100,000 arrays deep", {"audit-trails", "trail", "create", "--file", deep_array},
       "document nested deeper than 256 levels"},
      {"an alias inside what it names", {"audit-trails", "trail", "create", "--file", cycle},
       "alias refers to a node that contains it"},
      {"a profiles file of nested aliases", {"--config", profiles, "config", "list"},
       "aliases expand to more than 1000000 nodes"},
  });
}

TEST_F(HostileInputTest, TextThatIsNotUTF8IsRefusedBeforeAnyCall) {
  const std::string profile = "current: p\nprofiles:\n    p:\n        folder-id: folder-1\n";
  std::filesystem::create_directories(home_ + "/.config/zarvok-cloud");
  std::ofstream(home_ + "/.config/zarvok-cloud/config.yaml") << profile;
  RunHostile({
      {"a property value", {"config", "set", "folder-id", "ab\xff\xfe" "cd"},
       "value of property 'folder-id' is not valid UTF-8"},
      {"a new profile's name", {"config", "profile", "create", "p\xff"},
       "invalid profile name 'p\\xff': it is not valid UTF-8"},
      {"the profile asked for", {"--profile", "p\xff", "config", "list"},
       "invalid profile name 'p\\xff': it is not valid UTF-8"},
      {"a flag bound to a request field",
       {"resource-manager", "folder", "create", "--cloud-id", "c1", "--name", "ab\xff"},
       "value of --name is not valid UTF-8"},
      {"a property of a key=value flag",
       {"resource-manager", "folder", "create", "--cloud-id", "c1", "--name", "f", "--labels", "k=v\xc3"},
       "value of --labels is not valid UTF-8"},
      {"a global flag", {"--folder-id", "f\xff", "iam", "service-account", "list"},
       "value of --folder-id is not valid UTF-8"},
      {"a name on the command line, before it is looked up",
       {"resource-manager", "folder", "get", "n\xff", "--cloud-id", "c1"}, "argument 1 is not valid UTF-8"},
  });
}

// With standard output closed the descriptor is taken by /dev/null, never
// by the trace log: the token the run prints reaches neither, and the lost
// output fails the run as a full disk does.
TEST_F(HostileInputTest, LostOutputFailsTheRun) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    RunOptions options;
  } cases[] = {
      {"version to a full disk", {"version"}, {.stdout_file = "/dev/full"}},
      {"help to a full disk", {"--help"}, {.stdout_file = "/dev/full"}},
      {"a token to a closed standard output", {"--endpoint", cloud_->address(), "iam", "create-token"},
       {.env = cloud_->ClientEnvironment("hostile-iam-token-0123456789"), .close_stdout = true}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.options.home = MakeTempDir();
    c.options.memory_limit = kMemoryLimit;
    RunResult r = RunOru(c.args, c.options);
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find("ERROR: output write failed"), std::string::npos) << r.err;
    // The trace log names the run and holds no token: the run's secrets are
    // looked for in it by RunOru.
    auto logs = DirEntries(c.options.home + "/.config/zarvok-cloud/logs");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(ReadWholeFile(c.options.home + "/.config/zarvok-cloud/logs/" + logs[0]).find("Starting CLI"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace oru::testing
