// The files the tool both writes and reads back (the profiles file, the
// credential helper's profile table, docker's config.json, a kubeconfig, the
// federation token cache and the update-check record): a change that would
// make one larger than the bound it is read with is not written, so that no
// run locks the next ones out of it. The old file stays byte for byte, and
// no temporary or lock file is left beside it.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "api/pkg/cliutil/fedcreds/token_cache.h"
#include "cli/pkg/config/loader.h"
#include "pkg/fs/fs.h"
#include "tests/support/run_oru.h"
#include "tests/testcloud/kubernetes_handlers.h"
#include "tests/testcloud/test_cloud.h"

namespace oru::testing {
namespace {

namespace stdfs = std::filesystem;
using tests::testcloud::KubernetesHandlers;
using tests::testcloud::TestCloud;

constexpr size_t kLimit = pkg::fs::kSmallFileLimit;

// Lines made by `line` from 0 on, as many as fit in `size` bytes after `head`.
std::string Filled(std::string head, size_t size, const std::function<std::string(int)>& line) {
  for (int i = 0;; ++i) {
    std::string next = line(i);
    if (head.size() + next.size() > size) return head;
    head += next;
  }
}

// A profiles file at two-space indentation, which the tool writes at four.
std::string TwoSpaceProfiles() {
  return Filled("current: p-000000\nprofiles:\n", kLimit - 60'000,
                [](int i) { return fmt::format("  p-{0:06d}:\n    cloud-id: cloud-{0:06d}\n", i); });
}

// docker's file compact, which the tool writes indented.
std::string CompactDockerConfig() {
  return Filled("{\"auths\":{\"h-000000.example\":{}", kLimit - 2,
                [](int i) { return fmt::format(",\"h-{:06d}.example\":{{}}", i + 1); }) +
         "}}";
}

// The table as the tool writes it, too full for one more host.
std::string FullProfileTable() {
  return Filled("", kLimit, [](int i) { return fmt::format("host-{:06d}.example: default\n", i); });
}

// A kubeconfig as the tool writes it, too full for one more cluster.
std::string FullKubeconfig() {
  return Filled("apiVersion: v1\nkind: Config\nclusters:\n", kLimit - 200, [](int i) {
    return fmt::format("- name: c-{0:06d}\n  cluster:\n    server: https://c-{0:06d}.example:6443\n", i);
  });
}

// Names that a write in progress or cut off would leave, and lock files.
std::vector<std::string> Leftovers(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& name : DirEntries(dir)) {
    if (name.find(".tmp") != std::string::npos || name.find(".lock") != std::string::npos) found.push_back(name);
  }
  return found;
}

const std::string kConfigDir = ".config/zarvok-cloud";
const std::string kRefused =
    ": it would be larger than the limit of 16 MiB that it is read with; the file is left as it was";

struct Row {
  const char* name;
  std::string file;  // under the home
  std::function<std::string()> content;
  // The run that would write it ("{home}" stands for the home, "{endpoint}"
  // for the cloud's address), or else a write of more than the limit by the
  // file's writer in this process.
  std::vector<std::string> args;
  std::function<fendral::errors::Error(const std::string& path)> write;
  int exit_code;
  std::vector<std::string> reported;  // each with "{file}" for the file's path
};
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"profiles file",
       kConfigDir + "/config.yaml",
       TwoSpaceProfiles,
       {"config", "set", "folder-id", "f2"},
       {},
       1,
       {"ERROR: cannot write {file}" + kRefused + "\n"}},
      {"docker's file",
       "docker/config.json",
       CompactDockerConfig,
       {"container", "registry", "configure-docker", "--skip-version-check", "--docker-config-dir", "{home}/docker",
        "--hostname", "new.example"},
       {},
       1,
       {"unable to save docker config: cannot write {file}" + kRefused}},
      // A warning, as every failure to save the table gives; docker's file
      // is written.
      {"credential helper's profile table",
       kConfigDir + "/credhelper-config.yaml",
       FullProfileTable,
       {"container", "registry", "configure-docker", "--skip-version-check", "--docker-config-dir", "{home}/docker",
        "--hostname", "new.example"},
       {},
       0,
       {"docker configured to use oru --profile \"default\" for authenticating \"new.example\"",
        "WARN: could not save the per-registry profile file: cannot write {file}" + kRefused}},
      {"kubeconfig",
       "kube/config",
       FullKubeconfig,
       {"--endpoint", "{endpoint}", "--folder-id", "folder-1", "k8s", "cluster", "get-credentials", "alpha",
        "--external", "--kubeconfig", "{home}/kube/config"},
       {},
       1,
       {"save modified kubeconfig '{file}'", "cannot write {file}" + kRefused}},
      {"federation token cache",
       kConfigDir + "/credentials/default",
       [] { return std::string("{}"); },
       {},
       [](const std::string& path) {
         return api::cliutil::fedcreds::WriteSecretFile(path, std::string(kLimit + 1, 'x'));
       },
       0,
       {"file '{file}' write fail: cannot write {file}" + kRefused}},
      {"update-check record",
       kConfigDir + "/.last_update_check.json",
       [] { return std::string("{\"check-timestamp\":\"2024-05-01T10:00:00Z\"}"); },
       {},
       [](const std::string& path) {
         auto loader = cli::config::NewLoader({cli::config::File(pkg::fs::Dir(path) + "/config.yaml")});
         return loader.SaveFile(pkg::fs::Base(path), std::string(kLimit + 1, 'x'));
       },
       0,
       {"cannot write {file}" + kRefused}},
  };
  return rows;
}

class FileLimitsTest : public ::testing::TestWithParam<size_t> {};

TEST_P(FileLimitsTest, NoWriteLeavesAFileItsReaderRefuses) {
  const Row& row = Rows()[GetParam()];
  auto cloud = TestCloud::Start();
  auto k8s = KubernetesHandlers::Install(*cloud);
  k8s->SeedCluster("cluster-1", "alpha", "folder-1");
  const std::string home = MakeTempDir();
  const std::string path = home + "/" + row.file;
  auto fill = [](std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
    return text;
  };
  const std::string before = row.content();
  ASSERT_LE(before.size(), kLimit);
  stdfs::create_directories(stdfs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << before;

  std::string reported;
  if (row.write) {
    fendral::errors::Error err = row.write(path);
    EXPECT_NE(err, nullptr) << "written";
    if (err) reported = fendral::errors::TextOf(err);
  } else {
    std::vector<std::string> args;
    for (const auto& a : row.args) args.push_back(fill(fill(a, "{home}", home), "{endpoint}", cloud->address()));
    auto r = RunOru(args, {.env = cloud->ClientEnvironment(), .home = home, .program = ScratchOru()});
    EXPECT_EQ(r.exit_code, row.exit_code) << r.err;
    reported = r.err;
  }
  for (const auto& part : row.reported) {
    EXPECT_NE(reported.find(fill(part, "{file}", path)), std::string::npos) << fill(part, "{file}", path) << "\n"
                                                                            << reported;
  }
  EXPECT_TRUE(ReadWholeFile(path) == before) << "the file changed";
  EXPECT_EQ(Leftovers(stdfs::path(path).parent_path()), std::vector<std::string>{});
}

// One case per file, so that each runs beside the others.
INSTANTIATE_TEST_SUITE_P(Files, FileLimitsTest, ::testing::Range<size_t>(0, Rows().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           std::string name;
                           for (char c : std::string(Rows()[info.param].name)) {
                             if (std::isalnum(static_cast<unsigned char>(c)))
                               name += c;
                             else if (c == ' ')
                               name += '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace oru::testing
