// Several runs of the real binary at once that change the same file: the
// profiles file, docker's config.json with the per-registry profiles, the
// federation token cache and the update-check record. Every change must
// survive, every run must succeed, and no temporary file may stay behind,
// also after a writer was killed; no lock file either, after a writer that a
// signal ended.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "api/pkg/cliutil/fedcreds/token_cache.h"
#include "api/pkg/log/logger.h"
#include "pkg/fs/fs.h"
#include "tests/support/background_process.h"
#include "tests/support/hang_guard.h"
#include "tests/support/run_oru.h"
#include "tests/support/testing_http_server.h"

extern char** environ;

namespace oru::testing {
namespace {

namespace stdfs = std::filesystem;
using ::testing::HasSubstr;

// One run started at the same moment as others: its arguments, and after
// RunAtOnce its exit code and output.
struct ParallelRun {
  std::vector<std::string> args;
  int exit_code = -1;
  std::string out, err;
};

// Starts every run at once with the same environment (RunEnvironment) and
// waits for all of them.
void RunAtOnce(std::vector<ParallelRun>& runs, const std::string& program,
               const std::map<std::string, std::string>& env) {
  const std::string dir = MakeTempDir();
  std::vector<std::string> vars = RunEnvironment(env);
  std::vector<char*> envp;
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::vector<pid_t> pids;
  for (size_t i = 0; i < runs.size(); ++i) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), runs[i].args.begin(), runs[i].args.end());
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (dir + "/out." + std::to_string(i)).c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (dir + "/err." + std::to_string(i)).c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    pids.push_back(pid);
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    int status = 0;
    if (pids[i] > 0) ::waitpid(pids[i], &status, 0);
    runs[i].exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    runs[i].out = ReadWholeFile(dir + "/out." + std::to_string(i));
    runs[i].err = ReadWholeFile(dir + "/err." + std::to_string(i));
  }
}

void ExpectAllSucceeded(const std::vector<ParallelRun>& runs) {
  for (const auto& run : runs) {
    std::string command;
    for (const auto& a : run.args) command += " " + a;
    EXPECT_EQ(run.exit_code, 0) << command << "\n" << run.err;
  }
}

// Names in `dir` that a write in progress or cut off would leave.
std::vector<std::string> Temporaries(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& name : DirEntries(dir)) {
    if (name.find(".tmp") != std::string::npos) found.push_back(name);
  }
  return found;
}

constexpr int kRounds = 4;

class ConcurrentWritesTest : public ::testing::Test {
 protected:
  std::string home_ = MakeTempDir();
  std::string config_dir_ = home_ + "/.config/zarvok-cloud";

  std::map<std::string, std::string> Env() const { return {{"HOME", home_}, {"TMPDIR", MakeTempDir()}}; }
  std::string Profiles() const { return ReadWholeFile(config_dir_ + "/config.yaml"); }
};

// Settings of one profile and new profiles, all at once: none is lost.
TEST_F(ConcurrentWritesTest, ProfilesFileKeepsEveryChange) {
  const std::vector<std::pair<std::string, std::string>> properties = {
      {"cloud-id", "cloud"}, {"folder-id", "folder"}, {"compute-default-zone", "zone"},
      {"organization-id", "org"}, {"endpoint", "192.0.2.1:443"}, {"federation-endpoint", "sign-in.example"}};
  stdfs::create_directories(config_dir_);
  std::ofstream(config_dir_ + "/config.yaml") << "current: default\nprofiles:\n    default: {}\n";
  for (int round = 0; round < kRounds; ++round) {
    const std::string r = std::to_string(round);
    std::vector<ParallelRun> runs;
    for (const auto& [property, value] : properties) {
      runs.push_back({.args = {"config", "set", property, value + "-" + r, "--profile", "default"}});
    }
    for (int i = 0; i < 6; ++i) {
      runs.push_back({.args = {"config", "profile", "create", "p" + r + "-" + std::to_string(i)}});
    }
    RunAtOnce(runs, ORU_BINARY, Env());
    ExpectAllSucceeded(runs);

    auto list = RunOru({"config", "list", "--profile", "default"}, {.home = home_});
    for (const auto& [property, value] : properties) {
      EXPECT_THAT(list.out, HasSubstr(property + ": " + value + "-" + r)) << "round " << round;
    }
    auto profiles = RunOru({"config", "profile", "list"}, {.home = home_}).out;
    for (int i = 0; i < 6; ++i) {
      EXPECT_THAT(profiles, HasSubstr("p" + r + "-" + std::to_string(i))) << "round " << round;
    }
    EXPECT_EQ(Temporaries(config_dir_), std::vector<std::string>{});
  }
}

// A writer killed at any moment never leaves a torn file, and what it left
// under the temporary name goes with the next write. The file is large, so
// that many kills land in the middle of a write.
TEST_F(ConcurrentWritesTest, KilledWritersLeaveNothingBehind) {
  stdfs::create_directories(config_dir_);
  {
    std::ofstream big(config_dir_ + "/config.yaml");
    big << "current: default\nprofiles:\n    default: {}\n";
    for (int i = 0; i < 20000; ++i) big << "    filler-" << i << ":\n        cloud-id: cloud-of-filler-" << i << "\n";
  }
  auto killed = RunBash(R"sh(
    for i in $(seq 20); do
      "$ORU" config set folder-id "killed-$i" & pid=$!
      sleep "0.0$((RANDOM % 10))"
      kill -9 $pid 2>/dev/null
      wait $pid 2>/dev/null
    done
    exit 0)sh",
                        {{"ORU", ORU_BINARY}, {"HOME", home_}, {"TMPDIR", MakeTempDir()}});
  ASSERT_EQ(killed.exit_code, 0) << killed.err;
  // At most the one temporary name stays, and the file is whole.
  EXPECT_THAT(Temporaries(config_dir_), ::testing::AnyOf(std::vector<std::string>{},
                                                          std::vector<std::string>{".config.yaml.tmp"}));
  auto list = RunOru({"config", "profile", "list"}, {.home = home_});
  ASSERT_EQ(list.exit_code, 0) << list.err;
  EXPECT_THAT(list.out, HasSubstr("filler-19999\n"));

  auto next = RunOru({"config", "set", "folder-id", "after"}, {.home = home_});
  ASSERT_EQ(next.exit_code, 0) << next.err;
  EXPECT_EQ(Temporaries(config_dir_), std::vector<std::string>{});
  EXPECT_EQ(RunOru({"config", "get", "folder-id"}, {.home = home_}).out, "after\n");
}

// Writers that SIGINT, SIGTERM or SIGHUP ends at any moment, from start-up to
// the end of the write: each ends at once, by the signal or done, and
// removes its lock and temporary files on the way out; the files stay whole.
// The files are large, so that many signals land while a lock is held.
TEST_F(ConcurrentWritesTest, SignalledWritersLeaveNothingBehind) {
  const std::string docker_dir = home_ + "/docker";
  stdfs::create_directories(config_dir_);
  stdfs::create_directories(docker_dir);
  {
    std::ofstream profiles(config_dir_ + "/config.yaml");
    profiles << "current: default\nprofiles:\n    default: {}\n";
    for (int i = 0; i < 3000; ++i)
      profiles << "    filler-" << i << ":\n        cloud-id: cloud-of-filler-" << i << "\n";
    std::ofstream docker(docker_dir + "/config.json");
    docker << "{\"auths\": {";
    for (int i = 0; i < 3000; ++i) docker << (i ? ", " : "") << "\"filler-" << i << ".example\": {}";
    docker << "}}\n";
  }
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> dirs;
  };
  const std::vector<Row> rows = {
      {"config set", {"config", "set", "folder-id", "signalled"}, {config_dir_}},
      {"configure-docker",
       {"container", "registry", "configure-docker", "--skip-version-check", "--docker-config-dir", docker_dir,
        "--hostname", "signalled.example"},
       {config_dir_, docker_dir}},
  };
  const std::string out = MakeTempDir();
  // configure-docker writes its credential helper beside the program it runs.
  const std::string program = ScratchOru();
  for (const auto& row : rows) {
    for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
      for (int delay_ms : {0, 30, 60, 90, 120, 150}) {
        SCOPED_TRACE(std::string(row.name) + ", " + ::strsignal(signo) + " after " + std::to_string(delay_ms) + " ms");
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        BackgroundProcess oru(argv, Env(), out + "/out", out + "/err");
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        oru.Signal(signo);
        EXPECT_THAT(oru.Wait(kHangGuard), ::testing::AnyOf(0, 128 + signo)) << oru.Err();
        for (const auto& dir : row.dirs) {
          for (const auto& name : DirEntries(dir)) {
            EXPECT_TRUE(name.find(".lock") == std::string::npos && name.find(".tmp") == std::string::npos)
                << dir << "/" << name;
          }
        }
      }
    }
  }
  auto list = RunOru({"config", "profile", "list"}, {.home = home_});
  ASSERT_EQ(list.exit_code, 0) << list.err;
  EXPECT_THAT(list.out, HasSubstr("filler-2999\n"));
  EXPECT_THAT(ReadWholeFile(docker_dir + "/config.json"), HasSubstr("\"filler-2999.example\": {}"));
  auto docker = RunOru({"container", "registry", "configure-docker", "--skip-version-check", "--docker-config-dir",
                        docker_dir, "--hostname", "after.example"},
                       {.home = home_, .program = program});
  EXPECT_EQ(docker.exit_code, 0) << docker.err;
}

// configure-docker for different hosts at once: docker's file and the
// per-registry profiles end up with every host. The runs' program is a copy
// in a scratch directory: each writes the credential helper beside it.
TEST_F(ConcurrentWritesTest, DockerConfigKeepsEveryHost) {
  const std::string docker_dir = home_ + "/docker";
  const std::string oru = ScratchOru();
  for (int round = 0; round < kRounds; ++round) {
    std::vector<ParallelRun> runs;
    std::vector<std::string> hosts;
    for (int i = 0; i < 6; ++i) {
      hosts.push_back("registry-" + std::to_string(round) + "-" + std::to_string(i) + ".example");
      runs.push_back({.args = {"container", "registry", "configure-docker", "--skip-version-check",
                               "--docker-config-dir", docker_dir, "--hostname", hosts.back()}});
    }
    RunAtOnce(runs, oru, Env());
    ExpectAllSucceeded(runs);
    const std::string docker = ReadWholeFile(docker_dir + "/config.json");
    const std::string table = ReadWholeFile(config_dir_ + "/credhelper-config.yaml");
    for (const auto& host : hosts) {
      EXPECT_THAT(docker, HasSubstr("\"" + host + "\": \"oru\"")) << "round " << round;
      EXPECT_THAT(table, HasSubstr(host + ": default\n")) << "round " << round;
    }
    EXPECT_EQ(Temporaries(docker_dir), std::vector<std::string>{});
    EXPECT_EQ(Temporaries(config_dir_), std::vector<std::string>{});
  }
  EXPECT_TRUE(stdfs::exists(stdfs::path(oru).parent_path() / "docker-credential-oru"));
}

// Federated sign-ins of two profiles, three runs each at once, through a
// browser that hands every run a token of its own: each profile's cache
// holds a whole token that one of its runs printed.
TEST_F(ConcurrentWritesTest, FederationTokenCacheStaysWhole) {
  const std::string bin = MakeTempDir();
  std::ofstream(bin + "/xdg-open") << R"sh(#!/bin/bash
r="${1#*redirectUrl=}"
r="$(printf '%b' "${r//%/\\x}")"
hostport="${r#http://}"; path="/${hostport#*/}"; hostport="${hostport%%/*}"
exec 3<>"/dev/tcp/${hostport%:*}/${hostport##*:}"
printf 'GET %s?token=token-of-run-%s&expiresAt=2099-01-01T00:00:00Z HTTP/1.1\r\nHost: x\r\n\r\n' "$path" "$$" >&3
cat <&3 >/dev/null
)sh";
  stdfs::permissions(bin + "/xdg-open", stdfs::perms::owner_all);
  stdfs::create_directories(config_dir_);
  std::ofstream(config_dir_ + "/config.yaml")
      << "current: fed-a\nprofiles:\n"
         "    fed-a:\n        federation-id: federation-1\n        federation-endpoint: sign-in.example\n"
         "    fed-b:\n        federation-id: federation-2\n        federation-endpoint: sign-in.example\n";
  std::vector<ParallelRun> runs;
  for (const char* profile : {"fed-a", "fed-b", "fed-a", "fed-b", "fed-a", "fed-b"}) {
    runs.push_back({.args = {"iam", "create-token", "--profile", profile}});
  }
  auto env = Env();
  env["PATH"] = bin + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  RunAtOnce(runs, ORU_BINARY, env);
  ExpectAllSucceeded(runs);
  auto log = api::log::NewNop();
  for (const std::string profile : {"fed-a", "fed-b"}) {
    auto cached = api::cliutil::fedcreds::LoadCredentials(
        pkg::fs::OsFileSystem::Instance(), config_dir_ + "/credentials/" + profile, "sign-in.example", *log);
    ASSERT_TRUE(cached.ok()) << fendral::errors::TextOf(cached.error());
    ASSERT_TRUE(cached->federation_credentials && cached->federation_credentials->token) << profile;
    const std::string token = cached->federation_credentials->token->value;
    std::set<std::string> printed;
    for (const auto& run : runs) {
      if (run.args[3] == profile) printed.insert(run.out.substr(0, run.out.find('\n')));
    }
    EXPECT_TRUE(printed.count(token)) << profile << ": " << token;
  }
  EXPECT_EQ(Temporaries(config_dir_ + "/credentials"), std::vector<std::string>{});
}

// Forced update checks at once: each asks the source, the record stays
// whole JSON.
TEST_F(ConcurrentWritesTest, UpdateCheckRecordStaysWhole) {
  TestingHttpServer source({{"/release/stable", {200, "OK", "0.0.1\n"}}});
  const std::string install = home_ + "/zc";
  stdfs::create_directories(install + "/bin");
  stdfs::create_directories(install + "/.install");
  stdfs::copy_file(ORU_BINARY, install + "/bin/oru");
  for (int round = 0; round < kRounds; ++round) {
    std::vector<ParallelRun> runs(6, ParallelRun{.args = {"components", "update", "--update-source", source.URL()}});
    RunAtOnce(runs, install + "/bin/oru", Env());
    ExpectAllSucceeded(runs);
    EXPECT_TRUE(std::regex_match(ReadWholeFile(config_dir_ + "/.last_update_check.json"),
                                 std::regex(R"(\{"check-timestamp":"20\d\d-\d\d-\d\dT\d\d:\d\d:\d\dZ"\})")))
        << ReadWholeFile(config_dir_ + "/.last_update_check.json");
    EXPECT_EQ(Temporaries(config_dir_), std::vector<std::string>{});
  }
  EXPECT_EQ(source.Requests().size(), 6u * kRounds);
}

// Runs started together in one home keep a trace log each.
TEST_F(ConcurrentWritesTest, EveryRunKeepsItsTraceLog) {
  std::vector<ParallelRun> runs(12, ParallelRun{.args = {"config", "profile", "list"}});
  RunAtOnce(runs, ORU_BINARY, Env());
  ExpectAllSucceeded(runs);
  EXPECT_EQ(DirEntries(config_dir_ + "/logs").size(), runs.size());
}

}  // namespace
}  // namespace oru::testing
