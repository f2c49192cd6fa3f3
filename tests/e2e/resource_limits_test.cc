// Runs of the real binary under low limits of the process: an address space
// too small for the threads of a connection, or too few file descriptors for
// it, end the run at once with an error that names the limit (never an abort
// or a wait), and leave nothing beside the user's files; a limit that leaves
// room changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "tests/support/cli_cases.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"

namespace oru::testing {
namespace {

// A sanitized program reserves a large address space, so the harness sets
// no address-space bound there (see RunOptions): the runs then have room.
// Its checks also open descriptors of their own (a pipe to test whether
// memory can be read), so under a limit that leaves it none the sanitizer
// itself reports a fault that is not there: only the limit with room runs
// there.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kAddressSpaceBounded = false;
constexpr bool kSanitized = true;
#else
constexpr bool kAddressSpaceBounded = true;
constexpr bool kSanitized = false;
#endif

struct LimitRow {
  const char* name;
  long memory_mib = 0;
  long open_files = 0;
  int exit_code = 0;
  // Words of the error when the run fails.
  const char* words = "";
};

class ResourceLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = tests::testcloud::TestCloud::Start();
    auto folder = std::make_unique<zarvok::cloud::resourcemanager::v1::Folder>();
    folder->set_id("folder-1");
    folder->set_cloud_id("cloud-1");
    folder->set_name("name-1");
    cloud_->Put("zarvok.cloud.resourcemanager.v1.FolderService", std::move(folder));
  }

  // Each row lists the folders of the profile's cloud in a home of its own.
  void RunRows(const std::vector<LimitRow>& rows) {
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      const std::string home = MakeTempDir();
      const std::string config_dir = home + "/.config/zarvok-cloud";
      std::filesystem::create_directories(config_dir);
      std::ofstream(config_dir + "/config.yaml") << "profiles:\n  default:\n    folder-id: folder-1\n";
      RunResult r = RunCase(*cloud_, {.args = {"resource-manager", "folder", "list", "--cloud-id", "cloud-1"},
                                      .home = home,
                                      .memory_mib = row.memory_mib,
                                      .open_files = row.open_files});
      EXPECT_EQ(r.exit_code, row.exit_code) << r.err;
      if (row.exit_code == 0) {
        EXPECT_NE(r.out.find("| folder-1 |"), std::string::npos) << r.out;
      } else {
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(row.words), std::string::npos) << r.err;
      }
      auto entries = DirEntries(config_dir);
      std::sort(entries.begin(), entries.end());
      EXPECT_EQ(entries, (std::vector<std::string>{"config.yaml", "logs"}));
      EXPECT_EQ(DirEntries(home), std::vector<std::string>{".config"});
    }
  }

  std::unique_ptr<tests::testcloud::TestCloud> cloud_;
};

TEST_F(ResourceLimitsTest, AnAddressSpaceTooSmallForTheConnectionsThreads) {
  const int bounded = kAddressSpaceBounded ? 1 : 0;
  RunRows({
      {.name = "60 MiB: before anything is printed",
       .memory_mib = 60,
       .exit_code = bounded,
       .words = "address space limit of 60 MiB"},
      {.name = "100 MiB: the runtime would miss a thread",
       .memory_mib = 100,
       .exit_code = bounded,
       .words = "address space limit of 100 MiB"},
      {.name = "200 MiB: room enough", .memory_mib = 200},
  });
}

TEST_F(ResourceLimitsTest, TooFewFileDescriptorsForTheConnection) {
  if (!kSanitized) {
    RunRows({
        {.name = "4: the profile cannot be read", .open_files = 4, .exit_code = 1, .words = "too many open files"},
        {.name = "5: no room for the runtime's pollers",
         .open_files = 5,
         .exit_code = 1,
         .words = "too many open files"},
        {.name = "7", .open_files = 7, .exit_code = 1, .words = "too many open files"},
        {.name = "8: no room for the connection's socket",
         .open_files = 8,
         .exit_code = 1,
         .words = "too many open files"},
        // The test cloud's address is an IP address: nothing is looked up.
        {.name = "9: room enough for a connection to an address", .open_files = 9},
    });
  }
  RunRows({{.name = "32: room enough", .open_files = 32}});
}

}  // namespace
}  // namespace oru::testing
