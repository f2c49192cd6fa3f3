// get-credentials and create-token end to end, with the machine's kubectl as
// the peer: kubectl reads the kubeconfig the tool writes and runs the tool
// for its token against a loopback HTTPS stand-in for the cluster's API.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <thread>
#include <utility>

#include "tests/support/cli_cases.h"
#include "tests/support/hang_guard.h"
#include "tests/support/mosquitto_fixture.h"
#include "tests/support/other_user.h"
#include "tests/support/pty_run.h"
#include "tests/support/socket_file.h"
#include "tests/support/text_encodings.h"
#include "tests/testcloud/https_files.h"
#include "tests/testcloud/iam_tokens.h"
#include "tests/testcloud/kubernetes_handlers.h"

namespace oru::testing {
namespace {

namespace k8s = zarvok::cloud::k8s::v1;
using tests::testcloud::HttpsFiles;
using tests::testcloud::KubernetesHandlers;
using tests::testcloud::TestCloud;

constexpr char kVersionBody[] = R"({"major":"1","minor":"30","gitVersion":"v1.30.0"})";

void WriteFile(const std::string& path, const std::string& text, int mode = 0644) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
  ::chmod(path.c_str(), mode);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Whether the process `pid` (a line of text) has ended, waiting at most
// the hang guard: gone, or only waiting for whoever inherited it to reap it.
bool Ended(const std::string& pid) {
  const std::string path = "/proc/" + pid.substr(0, pid.find('\n')) + "/stat";
  return WaitUntil(
      [&] {
        const std::string stat = ReadWholeFile(path);
        return stat.empty() || Contains(stat, ") Z ");
      },
      std::chrono::milliseconds(10));
}

// A fake kubectl that prints `json` for its version, first on the search path.
std::string FakeKubectlDir(const std::string& json) {
  std::string dir = MakeTempDir();
  WriteFile(dir + "/kubectl", "#!/bin/sh\ncat <<'EOF'\n" + json + "\nEOF\n", 0755);
  return dir;
}

class K8sCredentialsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    k8s_ = KubernetesHandlers::Install(*cloud_);
    api_ = std::make_unique<HttpsFiles>(std::map<std::string, HttpsFiles::Answer>{{"/version", {.body = kVersionBody}}});
    k8s::Cluster c;
    c.set_id("cluster-1");
    c.set_name("alpha");
    c.set_folder_id("folder-1");
    auto* m = c.mutable_master();
    m->mutable_endpoints()->set_internal_v4_endpoint("https://10.0.0.10");
    m->mutable_endpoints()->set_external_v4_endpoint("https://" + api_->address());
    m->mutable_master_auth()->set_cluster_ca_certificate(ReadWholeFile(api_->ca_file()));
    k8s_->SeedCluster(c);
    k8s_->SeedCluster("cluster-2", "", "folder-1");

    cloud_->Tokens().AddOAuthToken("oauth-token-of-user-1", "user-1");
    home_ = MakeTempDir();
    kubeconfig_ = home_ + "/kube/config";
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"config", "profile", "create", "p1"},
             {"config", "set", "endpoint", cloud_->address()},
             {"config", "set", "token", "oauth-token-of-user-1"},
             {"config", "set", "folder-id", "folder-1"}}) {
      auto r = Oru(args);
      ASSERT_EQ(r.exit_code, 0) << r.err;
    }
  }

  std::map<std::string, std::string> Env() const {
    return {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", cloud_->ca_file()}};
  }
  RunResult Oru(const std::vector<std::string>& args, std::map<std::string, std::string> env = {}) {
    for (const auto& [k, v] : Env()) env.emplace(k, v);
    return RunOru(args, {.env = env, .home = home_, .secrets = {{"OAuth token", "oauth-token-of-user-1"}}});
  }
  RunResult GetCredentials(std::vector<std::string> extra = {}, std::map<std::string, std::string> env = {}) {
    std::vector<std::string> args = {"k8s", "cluster", "get-credentials", "alpha", "--external", "--kubeconfig",
                                     kubeconfig_};
    args.insert(args.end(), extra.begin(), extra.end());
    return Oru(args, std::move(env));
  }
  RunResult Kubectl(const std::string& args) {
    return RunBash("kubectl --kubeconfig '" + kubeconfig_ + "' " + args,
                   {{"HOME", home_}, {"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", cloud_->ca_file()}});
  }

  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<KubernetesHandlers> k8s_;
  std::unique_ptr<HttpsFiles> api_;
  std::string home_;
  std::string kubeconfig_;
};

TEST_F(K8sCredentialsTest, FreshKubeconfigAsKubectlSeesIt) {
  auto r = GetCredentials();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(Contains(r.err, "\nContext 'oru-alpha' was added as default to kubeconfig '" + kubeconfig_ +
                                  "'.\nCheck connection to cluster using 'kubectl cluster-info --kubeconfig " +
                                  kubeconfig_ +
                                  "'.\n\nNote, that authentication depends on 'oru' and its config profile 'p1'.\n"
                                  "To access clusters using the Kubernetes API, please use Kubernetes Service "
                                  "Account.\n"))
      << r.err;
  EXPECT_EQ(FileMode(kubeconfig_), 0600);
  EXPECT_EQ(FileMode(home_ + "/kube"), 0755);
  EXPECT_FALSE(std::filesystem::exists(kubeconfig_ + ".lock"));

  auto view = Kubectl("config view -o json");
  ASSERT_EQ(view.exit_code, 0) << view.err;
  for (const std::string& part :
       {std::string(R"("name": "oru-managed-k8s-cluster-1")"), std::string(R"("server": "https://)") + api_->address(),
        std::string(R"("current-context": "oru-alpha")"),
        std::string(R"("apiVersion": "client.authentication.k8s.io/v1beta1")"), std::string(R"("create-token")"),
        std::string(R"("--profile=p1")")}) {
    EXPECT_TRUE(Contains(view.out, part)) << part << "\n" << view.out;
  }
  auto contexts = Kubectl("config get-contexts");
  EXPECT_TRUE(Contains(contexts.out, "oru-alpha")) << contexts.out;
  EXPECT_TRUE(Contains(contexts.out, "oru-managed-k8s-cluster-1")) << contexts.out;
  EXPECT_EQ(Kubectl("config current-context").out, "oru-alpha\n");
}

// kubectl runs `oru k8s create-token --profile=p1` and sends its token.
TEST_F(K8sCredentialsTest, KubectlUsesTheTokenOfTheProfile) {
  ASSERT_EQ(GetCredentials().exit_code, 0);
  auto r = Kubectl("get --raw /version");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, kVersionBody);
  EXPECT_EQ(r.err, "");
  auto auth = api_->Headers("authorization");
  ASSERT_FALSE(auth.empty());
  ASSERT_TRUE(auth.back().starts_with("Bearer ")) << auth.back();
  EXPECT_EQ(cloud_->Tokens().AccountOf(auth.back().substr(7)).value_or("?"), "user-1");
}

TEST_F(K8sCredentialsTest, OtherEntriesSurvive) {
  WriteFile(kubeconfig_,
            "apiVersion: v1\n"
            "kind: Config\n"
            "preferences:\n  colors: true\n"
            "clusters:\n"
            "- name: other\n  cluster:\n    server: https://other.example:6443\n"
            "    insecure-skip-tls-verify: true\n"
            "users:\n"
            "- name: cert-user\n  user:\n    client-certificate-data: Y2VydA==\n    client-key-data: a2V5\n"
            "- name: token-user\n  user:\n    token: plain-token-1\n"
            "- name: exec-user\n  user:\n    exec:\n      apiVersion: client.authentication.k8s.io/v1beta1\n"
            "      command: /bin/true\n      args: [\"a\", \"b\"]\n"
            "      env:\n      - name: LEVEL\n        value: \"3\"\n"
            "contexts:\n"
            "- name: ns-ctx\n  context:\n    cluster: other\n    user: token-user\n    namespace: team-1\n"
            "current-context: ns-ctx\n"
            "unknown-key:\n  count: 7\n  text: \"7\"\n");
  const std::vector<std::string> paths = {
      R"({.clusters[?(@.name=="other")]})",     R"({.users[?(@.name=="cert-user")]})",
      R"({.users[?(@.name=="token-user")]})",   R"({.users[?(@.name=="exec-user")]})",
      R"({.contexts[?(@.name=="ns-ctx")]})",    R"({.preferences})",
  };
  std::vector<std::string> before;
  for (const auto& p : paths) before.push_back(Kubectl("config view --raw -o jsonpath='" + p + "'").out);
  ASSERT_EQ(GetCredentials().exit_code, 0);
  for (size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i]);
    EXPECT_FALSE(before[i].empty());
    EXPECT_EQ(Kubectl("config view --raw -o jsonpath='" + paths[i] + "'").out, before[i]);
  }
  // Keys kubectl does not know keep their values and types.
  const std::string text = ReadWholeFile(kubeconfig_);
  EXPECT_TRUE(Contains(text, "unknown-key:\n  count: 7\n  text: \"7\"\n")) << text;
  EXPECT_TRUE(Contains(text, "value: \"3\"")) << text;
  EXPECT_EQ(Kubectl("config current-context").out, "oru-alpha\n");
  // A path with a blank goes into the hint as it is.
  const std::string spaced = home_ + "/a b/config";
  auto blank = Oru({"k8s", "cluster", "get-credentials", "alpha", "--external", "--kubeconfig", spaced});
  EXPECT_EQ(blank.exit_code, 0) << blank.err;
  EXPECT_TRUE(Contains(blank.err, "'kubectl cluster-info --kubeconfig " + spaced + "'.\n")) << blank.err;
  // Clusters a merge key lends the file are kubectl's too, and stay so (kubectl shows them by name).
  WriteFile(kubeconfig_,
            "apiVersion: v1\nkind: Config\n"
            "<<: {clusters: [{name: other, cluster: {server: \"https://other.example:6443\"}}]}\n");
  ASSERT_EQ(Kubectl("config view -o jsonpath='{.clusters[*].name}'").out, "other");
  ASSERT_EQ(GetCredentials().exit_code, 0);
  EXPECT_EQ(Kubectl("config view -o jsonpath='{.clusters[*].name}'").out, "oru-managed-k8s-cluster-1 other");
}

// A kubeconfig saved in UTF-16 with its byte order mark is read as its
// characters and written back in UTF-8, its entries kept.
TEST_F(K8sCredentialsTest, AKubeconfigInUTF16IsRewrittenInUTF8) {
  WriteFile(kubeconfig_, Encoded("apiVersion: v1\nkind: Config\nclusters:\n- name: other\n  cluster:\n"
                                 "    server: https://other.example:6443\n",
                                 TextEncoding::kUTF16LE));
  auto r = GetCredentials();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string text = ReadWholeFile(kubeconfig_);
  EXPECT_TRUE(text.starts_with("apiVersion: v1\n")) << text;
  EXPECT_EQ(Kubectl("config view -o jsonpath='{.clusters[?(@.name==\"other\")].cluster.server}'").out,
            "https://other.example:6443");
}

TEST_F(K8sCredentialsTest, ContextNeedsForce) {
  ASSERT_EQ(GetCredentials().exit_code, 0);
  ASSERT_EQ(Kubectl("config set-context oru-alpha --namespace=team-2").exit_code, 0);
  const std::string kept = ReadWholeFile(kubeconfig_);
  auto again = GetCredentials();
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_TRUE(Contains(again.err, "Context with name 'oru-alpha' already exists in kubeconfig '" + kubeconfig_ +
                                      "'. You may call this command with '--force' flag to overwrite existing "
                                      "context or remove manually it using 'kubectl config unset "
                                      "contexts.oru-alpha'"))
      << again.err;
  EXPECT_EQ(ReadWholeFile(kubeconfig_), kept);
  // --force given as false keeps the context, and the refusal says so.
  auto not_forced = GetCredentials({"--force=false"});
  EXPECT_EQ(not_forced.exit_code, 1);
  EXPECT_TRUE(Contains(not_forced.err, "'kubectl config unset contexts.oru-alpha' ('--force' was given as false, "
                                       "which keeps the context)\n"))
      << not_forced.err;
  EXPECT_EQ(ReadWholeFile(kubeconfig_), kept);
  auto forced = GetCredentials({"--force"});
  EXPECT_EQ(forced.exit_code, 0) << forced.err;
  EXPECT_EQ(Kubectl(R"(config view -o jsonpath='{.contexts[?(@.name=="oru-alpha")].context.namespace}')").out, "");
}

TEST_F(K8sCredentialsTest, ModesLinksAndLock) {
  // An existing file keeps its bits, its group where the run may give it
  // (always as root) and each of its names.
  WriteFile(kubeconfig_, "apiVersion: v1\nkind: Config\n", 0640);
  const bool root = ::geteuid() == 0;
  if (root) ASSERT_EQ(::chown(kubeconfig_.c_str(), 0, 4321), 0);
  const std::string second = home_ + "/second-name";
  ASSERT_EQ(::link(kubeconfig_.c_str(), second.c_str()), 0);
  ASSERT_EQ(GetCredentials().exit_code, 0);
  EXPECT_EQ(FileMode(kubeconfig_), 0640);
  struct stat st {};
  ASSERT_EQ(::stat(kubeconfig_.c_str(), &st), 0);
  if (root) EXPECT_EQ(st.st_gid, 4321u);
  EXPECT_TRUE(Contains(ReadWholeFile(second), "oru-managed-k8s-cluster-1"));
  EXPECT_EQ(ReadWholeFile(second), ReadWholeFile(kubeconfig_));

  const std::string target = home_ + "/dotfiles/kubeconfig";
  WriteFile(target, "apiVersion: v1\nkind: Config\n", 0600);
  const std::string link = home_ + "/linked/config";
  std::filesystem::create_directories(home_ + "/linked");
  std::filesystem::create_symlink("../dotfiles/kubeconfig", link);
  auto linked = Oru({"k8s", "cluster", "get-credentials", "alpha", "--external", "--kubeconfig", link});
  ASSERT_EQ(linked.exit_code, 0) << linked.err;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(Contains(ReadWholeFile(target), "oru-managed-k8s-cluster-1"));

  // A held lock: the command gives up after its wait, the file untouched.
  const std::string kept = ReadWholeFile(kubeconfig_);
  WriteFile(kubeconfig_ + ".lock", "");
  auto locked = GetCredentials({"--force", "--context-name", "other"});
  EXPECT_EQ(locked.exit_code, 1);
  EXPECT_TRUE(Contains(locked.err, "lock file '" + kubeconfig_ + ".lock' exists")) << locked.err;
  EXPECT_EQ(ReadWholeFile(kubeconfig_), kept);
  EXPECT_TRUE(std::filesystem::exists(kubeconfig_ + ".lock")) << "another writer's lock stays";

  // A name that leaves no room for ".lock": the kubeconfig is locked itself,
  // a missing one made (0600) to be locked; a run that fails before its
  // write leaves none behind.
  const std::string long_dir = MakeTempDir();
  const std::string long_name = long_dir + "/" + std::string(251, 'k');
  std::vector<std::string> args = {"k8s", "cluster", "get-credentials", "nosuch", "--external", "--kubeconfig",
                                   long_name};
  auto failed = Oru(args);
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_TRUE(Contains(failed.err, "cluster with id or name \"nosuch\" not found")) << failed.err;
  EXPECT_TRUE(DirEntries(long_dir).empty());
  args[3] = "alpha";
  auto missing = Oru(args);
  ASSERT_EQ(missing.exit_code, 0) << missing.err;
  EXPECT_TRUE(Contains(ReadWholeFile(long_name), "oru-managed-k8s-cluster-1"));
  EXPECT_EQ(FileMode(long_name), 0600);
  args.push_back("--force");
  auto existing = Oru(args);
  ASSERT_EQ(existing.exit_code, 0) << existing.err;
  EXPECT_EQ(DirEntries(long_dir), std::vector<std::string>{std::string(251, 'k')});
}

// A kubeconfig path that holds no file to rewrite is refused, naming the
// path as given, before anything reads it: kubectl does not run, the
// cluster is not asked for, no lock is made beside it. Each row that waited
// for ever before (a FIFO with no writer, the run's own output as a pipe)
// is held by RunOru's bound. A standard stream that opens a regular file is
// that file.
TEST_F(K8sCredentialsTest, WhatHoldsNoKubeconfigIsRefusedBeforeAnythingReadsIt) {
  std::filesystem::create_directories(home_ + "/kube");
  const std::string fifo = home_ + "/kube/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string socket = home_ + "/kube/socket";
  const SocketFile listening(socket);
  ASSERT_TRUE(listening.ok());
  const std::string link = home_ + "/kube/out";
  std::filesystem::create_symlink("/dev/stdout", link);
  // A kubectl that leaves a mark when it runs.
  const std::string kubectl_dir = MakeTempDir();
  WriteFile(kubectl_dir + "/kubectl", "#!/bin/sh\ntouch '" + kubectl_dir + "/ran'\necho '" + kVersionBody + "'\n",
            0755);
  struct Row {
    std::string name;
    std::string path;
    std::string kind;
    RunOptions options;  // the run's streams
    bool terminal = false;  // standard input and output on a terminal
  };
  const std::vector<Row> rows = {
      {"a FIFO that no writer opens", fifo, "a pipe", {}},
      {"a socket", socket, "a socket", {}},
      {"/dev/stdout on the pipe the output goes to", "/dev/stdout", "a pipe", {}},
      {"/proc/self/fd/1 likewise", "/proc/self/fd/1", "a pipe", {}},
      {"/dev/stderr on the pipe standard error goes to", "/dev/stderr", "a pipe", {}},
      {"/dev/stdin from a pipe", "/dev/stdin", "a pipe", {.stdin_text = "apiVersion: v1\nkind: Config\n"}},
      {"/dev/stdout closed", "/dev/stdout", "standard output, closed or open only for reading",
       {.close_stdout = true}},
      {"a link to /dev/stdout closed", link, "standard output, closed or open only for reading",
       {.close_stdout = true}},
      {"/dev/stdin closed", "/dev/stdin", "standard input, closed or open only for reading", {.close_stdin = true}},
      {"the terminal by its own name", "/dev/tty", "a terminal", {}, true},
      {"/dev/stdin on the terminal", "/dev/stdin", "this run's standard input, a terminal", {}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunOptions options = row.options;
    options.env = Env();
    options.env["PATH"] = kubectl_dir + ":/usr/bin:/bin";
    options.home = home_;
    std::vector<std::string> args = {"k8s", "cluster", "get-credentials", "alpha", "--external", "--kubeconfig"};
    args.push_back(row.path);
    auto r = row.terminal ? PtyRun(args, options).Wait() : RunOru(args, options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(Contains(r.err, "ERROR: save modified kubeconfig '" + row.path + "'\n'" + row.path + "' is " +
                                    row.kind + ", which holds no kubeconfig to rewrite\n"))
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(kubectl_dir + "/ran")) << "kubectl ran";
  }
  for (const char* method : {"List", "Get"}) {
    EXPECT_TRUE(cloud_->Calls(std::string("/zarvok.cloud.k8s.v1.ClusterService/") + method).empty()) << method;
  }
  std::vector<std::string> entries = DirEntries(home_ + "/kube");
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"fifo", "out", "socket"})) << "no lock beside them";

  // A standard stream that opens a file, by any of its names, from the
  // file's start, appended to or read: the kubeconfig is that file, locked
  // and written where it is, so that the stream still leads to it (a rename
  // would leave the stream with the old file). Beside a descriptor's own
  // name (/dev/fd/1) no lock file can be made: the file is locked itself.
  const std::string dir = MakeTempDir();
  const std::string file = dir + "/kc.yaml";
  WriteFile(file, "");
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  const std::vector<std::pair<std::string, std::string>> streams = {
      {"/dev/stdout", "1<>"}, {"/dev/stdout", ">>"}, {"/dev/fd/1", ">>"}, {"/proc/self/fd/1", ">>"}, {"/dev/fd/0", "<"},
  };
  for (const auto& [path, redirection] : streams) {
    const std::string script = std::string(ORU_BINARY) +
                               " k8s cluster get-credentials alpha --external --force --kubeconfig " + path + " " +
                               redirection + " '" + file + "'";
    SCOPED_TRACE(script);
    auto r = RunBash(script, {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", cloud_->ca_file()}, {"HOME", home_}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "Context 'oru-alpha' was added as default to kubeconfig '" + path + "'.")) << r.err;
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(DirEntries(dir), std::vector<std::string>{"kc.yaml"});
    auto viewed =
        RunBash("kubectl --kubeconfig '" + file + "' config view -o jsonpath='{.clusters[*].name}'", {{"HOME", home_}});
    EXPECT_EQ(viewed.out, "oru-managed-k8s-cluster-1") << viewed.err;
  }
}

// An existing kubeconfig keeps everything it has but its content: its access
// control list and extended attributes, its mount, the directory it is in
// (which may take no new file); one the run may not write is refused. The
// rows marked as the user run as user 1234.
TEST_F(K8sCredentialsTest, RewriteKeepsWhatTheKubeconfigHas) {
  constexpr uid_t kUser = 1234;
  struct Row {
    std::string name;
    std::string make;  // a shell script making {dir} and {file}
    bool as_user = false;
    bool bound = false;   // another file bound over the kubeconfig
    std::string refused;  // with {file}: the run fails saying so
  };
  const std::string kubeconfig = "printf 'apiVersion: v1\\nkind: Config\\n' > {file}";
  const std::vector<Row> rows = {
      {.name = "an access control list and an extended attribute",
       .make = kubeconfig + " && chmod 0640 {file} && setfacl -m u:1234:r,g::-,m::r {file} && "
                            "setfattr -n user.tag -v blue {file}"},
      {.name = "a file its owner made read-only",
       .make = "chmod 0777 {dir} && " + kubeconfig + " && chmod 0400 {file} && chown 1234:1234 {file}",
       .as_user = true,
       .refused = "save modified kubeconfig '{file}'\ncannot open {file}: permission denied"},
      {.name = "the user's own file in a directory of root's that takes no new file",
       .make = "chmod 0755 {dir} && " + kubeconfig + " && chmod 0600 {file} && chown 1234:1234 {file}",
       .as_user = true},
      {.name = "a file bound over the kubeconfig", .make = kubeconfig, .bound = true},
  };
  const bool other_users = CanBecomeAnyUser();
  // The profile and the cloud's certificate are read by the user's runs too.
  const std::string ca = home_ + "/cloud-ca.pem";
  std::filesystem::copy_file(cloud_->ca_file(), ca);
  if (other_users) ASSERT_EQ(RunBash("chown -R 1234:1234 " + home_).exit_code, 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.as_user && !other_users) {
      std::cout << "skipped, only root may run as another user: " << row.name << "\n";
      continue;
    }
    const std::string dir = MakeTempDir();
    const std::string file = dir + "/config";
    auto fill = [&](std::string text) {
      for (const auto& [from, to] : {std::pair<std::string, std::string>{"{file}", file}, {"{dir}", dir}}) {
        for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
      }
      return text;
    };
    ASSERT_EQ(RunBash(fill(row.make)).exit_code, 0) << fill(row.make);
    const std::string source = MakeTempDir() + "/bound";
    if (row.bound) WriteFile(source, "apiVersion: v1\nkind: Config\n", 0600);
    auto check = [&] {
      const std::string attributes = RunBash("getfattr -d -m - -h " + file).out;
      struct stat before {};
      ASSERT_EQ(::stat(file.c_str(), &before), 0);
      std::map<std::string, std::string> env = {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", ca}, {"TMPDIR", home_}};
      auto r = RunOru({"k8s", "cluster", "get-credentials", "alpha", "--external", "--kubeconfig", file},
                      {.env = env,
                       .home = home_,
                       .secrets = {{"OAuth token", "oauth-token-of-user-1"}},
                       .uid = row.as_user ? std::optional<uid_t>(kUser) : std::nullopt,
                       .gid = kUser});
      if (row.refused.empty()) {
        EXPECT_EQ(r.exit_code, 0) << r.err;
      } else {
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_TRUE(Contains(r.err, fill(row.refused))) << r.err;
      }
      struct stat after {};
      ASSERT_EQ(::stat(file.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_uid, before.st_uid);
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(RunBash("getfattr -d -m - -h " + file).out, attributes);
      EXPECT_EQ(Contains(ReadWholeFile(file), "oru-managed-k8s-cluster-1"), row.refused.empty());
    };
    if (!row.bound) {
      check();
    } else if (!WithFileBound(source, file, check)) {
      std::cout << "skipped, no mount namespace here: " << row.name << "\n";
      continue;
    } else {
      EXPECT_TRUE(Contains(ReadWholeFile(source), "oru-managed-k8s-cluster-1")) << "the bound file holds the change";
    }
    EXPECT_EQ(DirEntries(dir), std::vector<std::string>{"config"});
  }
}

// A kubeconfig of many users is read whole: no real one reaches the bound.
TEST_F(K8sCredentialsTest, ALargeKubeconfigIsRead) {
  std::string text = "apiVersion: v1\nkind: Config\nusers:\n";
  for (int i = 0; i < 11000; ++i) {
    text += "- name: user-" + std::to_string(i) + "\n  user:\n    token: " + std::string(380, 'x') + "\n";
  }
  ASSERT_GT(text.size(), size_t{4} << 20);
  WriteFile(kubeconfig_, text, 0600);
  auto r = GetCredentials();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string written = ReadWholeFile(kubeconfig_);
  EXPECT_TRUE(Contains(written, "name: user-10999\n")) << "the other entries stay";
  EXPECT_EQ(Kubectl("config current-context").out, "oru-alpha\n");
}

// A run ended by a signal while it holds the lock (here while the cluster is
// looked up) removes the lock file: the next run needs no wait.
TEST_F(K8sCredentialsTest, ASignalEndingTheRunRemovesItsLock) {
  auto entered = std::make_shared<std::atomic<int>>(0);
  auto released = std::make_shared<std::atomic<int>>(0);
  auto hold = [entered, released](const tests::testcloud::RecordedCall&) {
    const int round = *released;
    ++*entered;
    for (int i = 0; i < 1000 && *released == round; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  for (const char* method : {"List", "Get"}) cloud_->SetHook(std::string("/zarvok.cloud.k8s.v1.ClusterService/") + method, hold);
  auto env = Env();
  env["HOME"] = home_;
  for (int signo : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(::strsignal(signo));
    const int before = *entered;
    BackgroundProcess oru({ORU_BINARY, "k8s", "cluster", "get-credentials", "alpha", "--external", "--kubeconfig",
                           kubeconfig_},
                          env, home_ + "/out", home_ + "/err");
    // Both a held call and the lock: a call the last round's run sent just
    // before its end may reach the hook after this round began.
    WaitUntil([&] { return *entered != before && std::filesystem::exists(kubeconfig_ + ".lock"); },
              std::chrono::milliseconds(10));
    ASSERT_GT(*entered, before) << ReadWholeFile(home_ + "/err");
    EXPECT_TRUE(std::filesystem::exists(kubeconfig_ + ".lock"));
    oru.Signal(signo);
    EXPECT_EQ(oru.Wait(kHangGuard), 128 + signo) << oru.Err();
    ++*released;
    EXPECT_FALSE(std::filesystem::exists(kubeconfig_ + ".lock"));
    EXPECT_FALSE(std::filesystem::exists(kubeconfig_)) << "nothing was written";
  }
  for (const char* method : {"List", "Get"})
    cloud_->SetHook(std::string("/zarvok.cloud.k8s.v1.ClusterService/") + method, {});
  auto after = GetCredentials();
  EXPECT_EQ(after.exit_code, 0) << after.err;
}

// The machine's kubectl whose own kubeconfig is the run's standard output
// reads the pipe it writes to and never ends: the check ends it, and the
// kubeconfig, that same standard output opening a regular file, is written
// in place there.
TEST_F(K8sCredentialsTest, KubectlReadingItsOwnOutputIsEndedAndTheKubeconfigWritten) {
  std::filesystem::create_directories(home_ + "/.kube");
  std::filesystem::create_symlink("/dev/stdout", home_ + "/.kube/config");
  auto env = Env();
  env["HOME"] = home_;
  const std::string out = home_ + "/kc.yaml";
  auto r = RunBash("'" + std::string(ORU_BINARY) + "' k8s cluster get-credentials alpha --external > '" + out + "'",
                   env);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(Contains(r.err, "WARN: Could not determine the kubectl version, make sure that version is 1.11 or "
                              "higher.  Details: stopped after running for 30 s.\n"))
      << r.err;
  EXPECT_TRUE(Contains(ReadWholeFile(out), "current-context: oru-alpha")) << ReadWholeFile(out);
  EXPECT_TRUE(std::filesystem::is_symlink(home_ + "/.kube/config"));
}

// kubectl runs in a process group of its own, out of reach of the
// terminal's signals: a signal that ends the run ends kubectl and what it
// started too. SIGQUIT ends it after the stacks of its threads.
TEST_F(K8sCredentialsTest, ASignalEndingTheRunEndsKubectl) {
  auto env = Env();
  env["HOME"] = home_;
  for (int signo : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(::strsignal(signo));
    const std::string hung = MakeTempDir();
    WriteFile(hung + "/kubectl", "#!/bin/sh\nsleep 600 &\necho $! > '" + hung + "/child'\nwait\n", 0755);
    env["PATH"] = hung + ":/usr/bin:/bin";
    BackgroundProcess oru(
        {ORU_BINARY, "k8s", "cluster", "get-credentials", "alpha", "--external", "--kubeconfig", kubeconfig_}, env,
        hung + "/out", hung + "/err");
    WaitUntil([&] { return !ReadWholeFile(hung + "/child").empty(); }, std::chrono::milliseconds(10));
    const std::string child = ReadWholeFile(hung + "/child");
    ASSERT_FALSE(child.empty()) << oru.Err();
    oru.Signal(signo);
    EXPECT_EQ(oru.Wait(kHangGuard), 128 + signo) << oru.Err();
    EXPECT_EQ(Contains(oru.Err(), "oru: stopped on request; the stacks of its threads:"), signo == SIGQUIT);
    EXPECT_FALSE(std::filesystem::exists(kubeconfig_ + ".lock"));
    EXPECT_TRUE(Ended(child)) << "kubectl's child outlived the run";
  }
}

TEST_F(K8sCredentialsTest, Errors) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"alpha"}, "exactly one of '--internal', '--external' or '--external-ipv6' should be set, but nothing is set"},
      {{"alpha", "--internal", "--external"}, "but '--internal' and '--external' are set"},
      // Given as false an endpoint switch passes the exactly-one rule, then
      // chooses no endpoint.
      {{"alpha", "--internal=false"}, "cluster has empty endpoint"},
      {{"alpha", "--internal=false", "--external"}, "but '--internal' and '--external' are set"},
      {{"nosuch", "--external"}, "cluster with id or name \"nosuch\" not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    std::vector<std::string> args = {"k8s", "cluster", "get-credentials", "--kubeconfig", kubeconfig_};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = Oru(args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(Contains(r.err, c.err)) << r.err;
    EXPECT_FALSE(std::filesystem::exists(kubeconfig_));
  }
  // A cluster without a name: the context is the cluster key.
  auto unnamed = Oru({"k8s", "cluster", "get-credentials", "--id", "cluster-2", "--internal", "--kubeconfig",
                      kubeconfig_, "--context-name", ""});
  EXPECT_EQ(unnamed.exit_code, 0) << unnamed.err;
  EXPECT_EQ(Kubectl("config current-context").out, "oru-managed-k8s-cluster-2\n");
  // Unparsable kubeconfig.
  WriteFile(kubeconfig_, "clusters: [unclosed\n");
  auto bad = GetCredentials();
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_TRUE(Contains(bad.err, "load kube config '" + kubeconfig_ + "'")) << bad.err;
  // A kubeconfig of two documents is refused and left as it is: rewritten,
  // it would lose the second.
  const std::string two = "apiVersion: v1\nkind: Config\n---\napiVersion: v1\nkind: Config\nclusters: []\n";
  WriteFile(kubeconfig_, two);
  auto documents = GetCredentials();
  EXPECT_EQ(documents.exit_code, 1);
  EXPECT_TRUE(Contains(documents.err, "load kube config '" + kubeconfig_ +
                                          "'\nmore than one YAML document (the second starts at line 3, column 1)"))
      << documents.err;
  EXPECT_EQ(ReadWholeFile(kubeconfig_), two);
  // A key given twice, which one reader takes first and another last, is
  // refused at its line and left as it is, in an entry or a merge too.
  const std::pair<std::string, std::string> twice[] = {
      {"apiVersion: v1\nclusters: []\ncurrent-context: a\nclusters: []\ncurrent-context: b\n",
       "line 4, column 1: the key \"clusters\" is given a second time (first at line 2)"},
      {"contexts:\n- name: a\n  context: {cluster: x, cluster: y}\n",
       "line 3, column 25: the key \"cluster\" is given a second time (first at line 3)"},
      {"<<: {users: [], \"users\": []}\n",
       "line 1, column 17: the key \"users\" is given a second time (first at line 1)"},
  };
  for (const auto& [text, refusal] : twice) {
    SCOPED_TRACE(refusal);
    WriteFile(kubeconfig_, text);
    auto r = GetCredentials();
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(Contains(r.err, "load kube config '" + kubeconfig_ + "'\ninvalid YAML at " + refusal + "\n")) << r.err;
    EXPECT_EQ(ReadWholeFile(kubeconfig_), text);
  }
  // Preferences of merges written 30,000 deep, or of aliases each adding
  // 250 to a chain of merges: written back the file would nest deeper than
  // it may be read. Refused where the bound is crossed and left as it is,
  // in a bounded run.
  const auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  std::string chain = "apiVersion: v1\nkind: Config\npreferences:\n  a0: &a0 {k0: v}\n";
  for (int i = 1; i < 80; ++i) {
    const std::string n = std::to_string(i);
    chain +=
        "  a" + n + ": &a" + n + " " + repeat("{<<: ", 250) + "*a" + std::to_string(i - 1) + repeat("}", 250) + "\n";
  }
  const std::pair<std::string, std::string> deep[] = {
      {"apiVersion: v1\nkind: Config\npreferences: " + repeat("{<<: ", 30000) + "{k: v}" + repeat("}", 30000) + "\n",
       "line 3, column 1289"},
      {chain, "line 6, column 1261"},
  };
  for (const auto& [text, place] : deep) {
    SCOPED_TRACE(place);
    WriteFile(kubeconfig_, text);
    auto r = RunOru({"k8s", "cluster", "get-credentials", "alpha", "--external", "--kubeconfig", kubeconfig_},
                    {.env = Env(),
                     .home = home_,
                     .secrets = {{"OAuth token", "oauth-token-of-user-1"}},
                     .memory_mib = 512,
                     .cpu_seconds = 20});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(Contains(r.err, "load kube config '" + kubeconfig_ + "'\ninvalid YAML at " + place +
                                    ": document nested deeper than 256 levels\n"))
        << r.err;
    EXPECT_EQ(ReadWholeFile(kubeconfig_), text);
  }
}

TEST_F(K8sCredentialsTest, KubectlVersionCheck) {
  const std::string path = std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  struct Case {
    std::string json;
    std::string warned;  // the version the warning shows; "" for none
  } cases[] = {
      {R"({"clientVersion":{"major":"1","minor":"10"}})", "1.10"},
      {R"({"clientVersion":{"major":"1","minor":"11"}})", ""},
      {R"({"ClientVersion":{"Major":"2","Minor":"0"}})", ""},
      // Not a plain number: minor 0.
      {R"({"clientVersion":{"major":"1","minor":"32+"}})", "1.0"},
      // Read as JSON decodes into a record: a later member sets again what
      // it holds, names in any case and written with escapes.
      {R"({"clientVersion":{"major":"1","minor":"30"},"clientVersion":{"major":"1","minor":"10"}})", "1.10"},
      {R"({"clientVersion":{"major":"1","minor":"10"},"clientversion":{"minor":"30"}})", ""},
      {R"({"client\u0056ersion":{"major":"1","minor":"10","minor":"9"}})", "1.9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    std::string dir = FakeKubectlDir(c.json);
    auto r = GetCredentials({"--force"}, {{"PATH", dir + ":" + path}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string warning = "WARN: Current kubectl (" + dir + "/kubectl) version is " + c.warned +
                                " but version 1.11 or higher required. Please update it. "
                                "Earlier versions do not support exec credential plugins, and will fail to run with "
                                "error like 'exec plugin: invalid apiVersion "
                                "\"client.authentication.k8s.io/v1beta1\"'\n";
    EXPECT_EQ(Contains(r.err, warning), !c.warned.empty()) << r.err;
    EXPECT_EQ(Contains(r.err, "WARN"), !c.warned.empty()) << r.err;
  }
  // Output that is no JSON, or no version in it, is warned of with the
  // reader's words, and the command goes on.
  struct Undetermined {
    std::string out;
    std::string details;
  } undetermined[] = {
      {R"({"clientVersion":{"major":"1","minor":"30"}},)", "not valid JSON at byte 45"},
      {R"({"clientVersion":{"major":"1","minor":"30",}})", "not valid JSON at byte 44"},
      // YAML that holds the same version is no JSON.
      {"clientVersion:\n  major: \"1\"\n  minor: \"30\"", "not valid JSON at byte 1"},
      // Refused as every JSON text from outside: a byte that is not UTF-8,
      // a lone surrogate escape.
      {"{\"clientVersion\":{\"major\":\"1\",\"minor\":\"30\",\"x\":\"\xfe\"}}", "not valid UTF-8 at byte 49"},
      {R"({"clientVersion":{"major":"1","minor":"30","x\udc00":1}})", "not valid JSON at byte 51"},
      {"\xEF\xBB\xBF{\"clientVersion\":{\"major\":\"1\",\"minor\":\"30\"}}",
       "the text starts with a UTF-8 byte order mark"},
      {R"({"serverVersion":{"major":"1","minor":"30"},"clientVersion":null})", "kubectl reported no clientVersion"},
      {R"({"clientVersion":{"major":1,"minor":"30"}})",
       "kubectl printed a clientVersion major that is not a JSON string"},
  };
  for (const auto& c : undetermined) {
    SCOPED_TRACE(c.out);
    auto r = GetCredentials({"--force"}, {{"PATH", FakeKubectlDir(c.out) + ":" + path}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(Contains(r.err,
                         "WARN: Could not determine the kubectl version, make sure that version is 1.11 or "
                         "higher.  Details: " +
                             c.details + ".\n"))
        << r.err;
  }
  auto none = GetCredentials({"--force"}, {{"PATH", MakeTempDir()}});
  EXPECT_EQ(none.exit_code, 0) << none.err;
  EXPECT_TRUE(Contains(none.err, "WARN: Could not determine the kubectl version, make sure that version is 1.11 or "
                                 "higher.  Details: cannot find program \"kubectl\" on the search path.\n"))
      << none.err;

  // A kubectl that never ends (one waiting on its own output, say) is
  // ended with what it started, and the command goes on.
  std::string hung = MakeTempDir();
  WriteFile(hung + "/kubectl", "#!/bin/sh\necho '" + std::string(kVersionBody) + "'\nsleep 600 &\necho $! > '" + hung +
                                   "/child'\nwait\n",
            0755);
  std::filesystem::remove(kubeconfig_);
  const auto start = std::chrono::steady_clock::now();
  auto never = GetCredentials({}, {{"PATH", hung + ":" + path}});
  EXPECT_LT(std::chrono::steady_clock::now() - start, kHangGuard);
  EXPECT_EQ(never.exit_code, 0) << never.err;
  EXPECT_TRUE(Contains(never.err, "WARN: Could not determine the kubectl version, make sure that version is 1.11 or "
                                  "higher.  Details: stopped after running for 30 s.\n"))
      << never.err;
  EXPECT_TRUE(Contains(ReadWholeFile(kubeconfig_), "current-context: oru-alpha")) << ReadWholeFile(kubeconfig_);
  const std::string child = ReadWholeFile(hung + "/child");
  ASSERT_FALSE(child.empty());
  EXPECT_TRUE(Ended(child)) << "kubectl's child outlived it";

  // A run started with SIGCHLD ignored still reads how kubectl ended.
  const std::string failing = MakeTempDir();
  WriteFile(failing + "/kubectl", "#!/bin/sh\necho '{\"clientVersion\":{\"major\":\"1\",\"minor\":\"30\"}}'\nexit 3\n",
            0755);
  WriteFile(failing + "/oru",
            "#!/bin/sh\nexec /usr/bin/env --ignore-signal=CHLD '" + std::string(ORU_BINARY) + "' \"$@\"\n", 0755);
  auto env = Env();
  env["PATH"] = failing + ":" + path;
  auto ignored = RunOru(
      {"k8s", "cluster", "get-credentials", "alpha", "--external", "--kubeconfig", kubeconfig_, "--force"},
      {.env = env, .home = home_, .secrets = {{"OAuth token", "oauth-token-of-user-1"}}, .program = failing + "/oru"});
  EXPECT_EQ(ignored.exit_code, 0) << ignored.err;
  EXPECT_TRUE(Contains(ignored.err,
                       "WARN: Could not determine the kubectl version, make sure that version is 1.11 or "
                       "higher.  Details: exit status 3.\n"))
      << ignored.err;
}

TEST_F(K8sCredentialsTest, CreateToken) {
  // A fixed IAM token: no connection at all, no expiry.
  cloud_->ClearCalls();
  const std::string token = "fixed-iam-token<&>-0001";
  auto fixed = RunOru({"--endpoint", cloud_->address(), "k8s", "token"},
                      {.env = {{"ORU_IAM_TOKEN", token}, {"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", cloud_->ca_file()}},
                       .secrets = {{"IAM token", token}}});
  ASSERT_EQ(fixed.exit_code, 0) << fixed.err;
  EXPECT_TRUE(cloud_->Calls().empty()) << "not even the endpoint listing";
  EXPECT_EQ(fixed.err, "") << "no folder is looked for, so no warning either";
  EXPECT_EQ(fixed.out,
            "{\"kind\":\"ExecCredential\",\"apiVersion\":\"client.authentication.k8s.io/v1beta1\",\"spec\":"
            "{\"interactive\":false},\"status\":{\"token\":\"fixed-iam-token\\u003c\\u0026\\u003e-0001\"}}\n");

  // An exchanged token: one token call, an expiry, a fresh token each run.
  auto first = Oru({"k8s", "create-token", "--profile=p1"});
  auto second = Oru({"k8s", "create-token", "--profile=p1"});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  EXPECT_TRUE(Contains(first.out, R"("status":{"expirationTimestamp":")")) << first.out;
  EXPECT_TRUE(first.out.ends_with("\"}}\n")) << first.out;
  EXPECT_EQ(std::count(first.out.begin(), first.out.end(), '\n'), 1);
  EXPECT_NE(first.out, second.out);
  EXPECT_EQ(cloud_->Calls("/zarvok.cloud.iam.v1.IamTokenService/Create").size(), 2u);
  for (const auto& call : cloud_->Calls()) {
    EXPECT_TRUE(call.method == "/zarvok.cloud.iam.v1.IamTokenService/Create" ||
                call.method.ends_with("EndpointService/List"))
        << call.method;
  }

  // The token line reaches the trace log only hidden.
  std::string dir = home_ + "/.config/zarvok-cloud/logs";
  bool seen = false;
  for (const auto& name : DirEntries(dir)) {
    if (!Contains(name, "create-token")) continue;
    std::string log = ReadWholeFile(dir + "/" + name);
    EXPECT_FALSE(Contains(log, "ExecCredential")) << log;
    seen = seen || Contains(log, "*** hidden ***");
  }
  EXPECT_TRUE(seen);

  cloud_->ClearCalls();
  auto refused = Oru({"k8s", "create-token", "extra"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_TRUE(cloud_->Calls().empty());
}

}  // namespace
}  // namespace oru::testing
