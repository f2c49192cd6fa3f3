// `compute ssh` end to end: the instance lookups, the address, the argument
// list and the error paths with a stand-in `ssh` on the search path that
// prints its arguments; the connection itself, the key directory's life and
// the mends with OpenSSH's own ssh against the sshd fixture.
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "tests/support/cloud_sdk.h"
#include "tests/support/hang_guard.h"
#include "tests/support/nss_wrapper.h"
#include "tests/support/sshd_fixture.h"
#include "tests/testcloud/ssh_certificate_handlers.h"
#include "zarvok/cloud/compute/v1/instance.pb.h"
#include "zarvok/cloud/compute/v1/instance_service.pb.h"
#include "zarvok/cloud/organizationmanager/v1/ssh_certificate_service.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"

namespace oru::testing {
namespace {

namespace fs = std::filesystem;
namespace v1 = zarvok::cloud::compute::v1;
using tests::testcloud::CertificateIssue;
using tests::testcloud::TestCloud;

constexpr const char* kGenerate = "/zarvok.cloud.organizationmanager.v1.SshCertificateService/Generate";

// The "oru-*" key directories under dir.
std::vector<std::string> KeyDirs(const std::string& dir) {
  std::vector<std::string> found;
  for (const std::string& name : DirEntries(dir)) {
    if (name.starts_with("oru-")) found.push_back(name);
  }
  return found;
}

struct Nic {
  std::string v4, v4_nat, v6, v6_nat;
};

class ComputeSshTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ca_ = tests::testcloud::SshUserCA::Create().release(); }
  static void TearDownTestSuite() {
    delete ca_;
    ca_ = nullptr;
  }

  void SetUp() override {
    cloud_ = TestCloud::Start();
    certs_ = tests::testcloud::SshCertificateHandlers::Install(*cloud_, *ca_);
    auto folder = std::make_unique<zarvok::cloud::resourcemanager::v1::Folder>();
    folder->set_id("folder-1");
    folder->set_cloud_id("cloud-1");
    folder->set_name("default");
    cloud_->Put("zarvok.cloud.resourcemanager.v1.FolderService", std::move(folder));
    AddInstance("inst-1", "vm-1", {{.v4 = "10.0.0.5", .v4_nat = "127.0.0.1"}});
    AddInstance("inst-2", "vm-2", {{.v4 = "10.0.0.6", .v4_nat = "198.51.100.2", .v6 = "fd00::6", .v6_nat = "2001:db8::2"},
                                   {.v4 = "10.1.0.6", .v4_nat = "198.51.100.9"}});
    AddInstance("inst-3", "no-nic", {});
    AddInstance("inst-4", "internal-only", {{.v4 = "10.0.0.7"}});
    AddInstance("inst-5", "by-host-name", {{.v4 = "10.0.0.8", .v4_nat = "localhost"}});
    AddInstance("inst-6", "scoped", {{.v6 = "fe80::1%lo"}});
    AddInstance("inst-7", "at-sign", {{.v4 = "10.0.0.9", .v4_nat = "x@127.0.0.1"}});

    shim_dir_ = MakeTempDir();
    // Prints the modes of the identity's directory, the identity and its
    // certificate as ssh finds them, then every argument on a line of its own.
    // SHIM_EARLY ends it with that status before it prints anything;
    // SHIM_LINGER leaves a process behind that holds its standard output,
    // its pid written to that file.
    std::ofstream(shim_dir_ + "/ssh")
        << "#!/bin/sh\n"
           "[ -n \"$SHIM_EARLY\" ] && exit \"$SHIM_EARLY\"\n"
           "prev=\n"
           "for a in \"$@\"; do [ \"$prev\" = -i ] && id=\"$a\"; prev=\"$a\"; done\n"
           "[ -n \"$id\" ] && echo \"modes $(stat -c %a \"$(dirname \"$id\")\" \"$id\" \"$id-cert.pub\" 2>/dev/null | "
           "tr '\\n' ' ')\"\n"
           "for a in \"$@\"; do printf '%s\\n' \"$a\"; done\n"
           "[ -n \"$SHIM_LINGER\" ] && { sleep 600 2>/dev/null & echo $! >\"$SHIM_LINGER\"; }\n"
           "exit 0\n";
    fs::permissions(shim_dir_ + "/ssh", fs::perms::owner_all);
    home_ = MakeTempDir();
  }

  void AddInstance(const std::string& id, const std::string& name, const std::vector<Nic>& nics) {
    auto instance = std::make_unique<v1::Instance>();
    instance->set_id(id);
    instance->set_name(name);
    instance->set_folder_id("folder-1");
    for (const Nic& n : nics) {
      v1::NetworkInterface* nic = instance->add_network_interfaces();
      if (!n.v4.empty()) nic->mutable_primary_v4_address()->set_address(n.v4);
      if (!n.v4_nat.empty()) nic->mutable_primary_v4_address()->mutable_one_to_one_nat()->set_address(n.v4_nat);
      if (!n.v6.empty()) nic->mutable_primary_v6_address()->set_address(n.v6);
      if (!n.v6_nat.empty()) nic->mutable_primary_v6_address()->mutable_one_to_one_nat()->set_address(n.v6_nat);
    }
    cloud_->Put("zarvok.cloud.compute.v1.InstanceService", std::move(instance));
  }

  std::map<std::string, std::string> ShimEnv() const {
    return {{"PATH", shim_dir_ + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")}};
  }

  static std::vector<std::string> Ssh(std::vector<std::string> args) {
    std::vector<std::string> out = {"compute", "ssh", "--folder-id", "folder-1"};
    out.insert(out.end(), args.begin(), args.end());
    return out;
  }

  // The shim's output with the random key directory name made fixed.
  static std::string Normalized(const std::string& out) {
    return std::regex_replace(out, std::regex("/oru-[A-Za-z0-9]{6}/"), "/oru-XXXXXX/");
  }

  static tests::testcloud::SshUserCA* ca_;
  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<tests::testcloud::SshCertificateHandlers> certs_;
  std::string shim_dir_;
  std::string home_;
};

tests::testcloud::SshUserCA* ComputeSshTest::ca_ = nullptr;

TEST_F(ComputeSshTest, ArgumentListAndLookups) {
  const std::string id = home_ + "/.ssh/oru-XXXXXX/id";
  const std::string known = "UserKnownHostsFile=\"" + home_ + "/.ssh/oru_known_hosts\"\n";
  auto args_for = [&](const std::string& instance, const std::string& dest, const std::string& rest) {
    return "modes 700 600 600 \n-o\nHostKeyAlias=compute." + instance +
           "\n-o\nStrictHostKeyChecking=accept-new\n-o\nIdentitiesOnly=yes\n"
           "-o\nPubkeyAcceptedKeyTypes=+ssh-rsa-cert-v01@openssh.com\n-i\n" + id + "\n" + dest + "\n-o\n" + known + rest;
  };
  struct Row {
    std::string name;
    std::vector<std::string> args;
    int exit_code;
    std::string out;  // normalized; empty for a failure
    std::string err;
    std::vector<std::string> calls;  // methods in any order, Generate left out
  };
  const std::vector<Row> rows = {
      {"--id passes every positional argument after the destination and the known-hosts option",
       {"--id", "inst-1", "--", "uname", "-a"}, 0, args_for("inst-1", "tester@127.0.0.1", "uname\n-a\n"), "",
       {"InstanceService/Get", "FolderService/Get"}},
      {"--name", {"--name", "vm-1"}, 0, args_for("inst-1", "tester@127.0.0.1", ""), "",
       {"InstanceService/List", "FolderService/Get"}},
      {"a positional name leaves the list", {"vm-1", "ls"}, 0, args_for("inst-1", "tester@127.0.0.1", "ls\n"), "",
       {"InstanceService/List", "FolderService/Get"}},
      {"a positional id after the name lookup failed", {"inst-1", "ls"}, 0,
       args_for("inst-1", "tester@127.0.0.1", "ls\n"), "",
       {"InstanceService/List", "FolderService/Get", "InstanceService/Get", "FolderService/Get"}},
      {"neither name nor id", {"nothing"}, 1, "", "instance with id or name \"nothing\" not found",
       {"InstanceService/List", "FolderService/Get", "InstanceService/Get"}},
      {"IPv6 one-to-one NAT preferred, first interface only", {"vm-2"}, 0, args_for("inst-2", "tester@2001:db8::2", ""),
       "", {"InstanceService/List", "FolderService/Get"}},
      {"--internal-address: IPv6 primary first", {"--internal-address", "vm-2"}, 0,
       args_for("inst-2", "tester@fd00::6", ""), "", {"InstanceService/List", "FolderService/Get"}},
      {"--internal-address: IPv4 primary", {"--internal-address", "internal-only"}, 0,
       args_for("inst-4", "tester@10.0.0.7", ""), "", {"InstanceService/List", "FolderService/Get"}},
      {"no external address", {"internal-only"}, 1, "", "instance does not have external ip address",
       {"InstanceService/List", "FolderService/Get"}},
      {"no interface", {"no-nic"}, 1, "", "instance has no network interfaces",
       {"InstanceService/List", "FolderService/Get"}},
      {"--id and --name", {"--id", "inst-1", "--name", "vm-1"}, 1, "", "only one of \"id\" or \"name\"\" should be set",
       {}},
      {"no instance at all", {}, 1, "", "only one of \"id\" or \"name\"\" should be set", {}},
      {"an own identity file without --login: the bare address", {"-i", "/dev/null", "vm-1"}, 0,
       "modes 755 666 \n-o\nHostKeyAlias=compute.inst-1\n-o\nStrictHostKeyChecking=accept-new\n-o\n"
       "IdentitiesOnly=yes\n-o\nPubkeyAcceptedKeyTypes=+ssh-rsa-cert-v01@openssh.com\n-i\n/dev/null\n127.0.0.1\n-o\n" +
           known,
       "", {"InstanceService/List", "FolderService/Get"}},
      {"a missing identity file", {"-i", "/nonexistent/key", "vm-1"}, 1, "", "identity file does not exist", {}},
      // ssh takes the destination as one argument, with no shell between.
      {"a host name as the address", {"by-host-name"}, 0, args_for("inst-5", "tester@localhost", ""), "",
       {"InstanceService/List", "FolderService/Get"}},
      {"--internal-address: a scoped IPv6 address", {"--internal-address", "scoped"}, 0,
       args_for("inst-6", "tester@fe80::1%lo", ""), "", {"InstanceService/List", "FolderService/Get"}},
      {"a --login with a blank and an \"@\" goes as given", {"-i", "/dev/null", "--login", "a b@c", "vm-1"}, 0,
       "modes 755 666 \n-o\nHostKeyAlias=compute.inst-1\n-o\nStrictHostKeyChecking=accept-new\n-o\n"
       "IdentitiesOnly=yes\n-o\nPubkeyAcceptedKeyTypes=+ssh-rsa-cert-v01@openssh.com\n-i\n/dev/null\na b@c@127.0.0.1\n"
       "-o\n" + known,
       "", {"InstanceService/List", "FolderService/Get"}},
      {"an address with \"@\" would move its head into the user", {"at-sign"}, 1, "",
       "refusing address \"x@127.0.0.1\" for ssh: it holds \"@\"", {"InstanceService/List", "FolderService/Get"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    cloud_->ClearCalls();
    auto r = RunCase(*cloud_, {.args = Ssh(row.args), .env = ShimEnv(), .home = home_});
    EXPECT_EQ(r.exit_code, row.exit_code) << r.err;
    if (!row.out.empty()) {
      EXPECT_EQ(Normalized(r.out), row.out);
    }
    EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
    std::vector<std::string> got, want = row.calls;
    for (const ExpectedCall& c : RecordedCalls(*cloud_)) {
      if (!c.method.ends_with("/Generate")) got.push_back(c.method.substr(c.method.rfind('.') + 1));
    }
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ(KeyDirs(home_ + "/.ssh"), std::vector<std::string>{});
  }
}

TEST_F(ComputeSshTest, RequestsOfANameLookup) {
  RunCases(*cloud_, {{.name = "list with page 1 and the filter beside folder Get, then Generate for the cloud",
                      .args = Ssh({"--name", "vm-1"}),
                      .out_contains = "HostKeyAlias=compute.inst-1",
                      .calls = {{"InstanceService/List",
                                 R"({"folder_id":"folder-1","page_size":"1","filter":"name = \"vm-1\""})"},
                                {"FolderService/Get", R"({"folder_id":"folder-1"})"},
                                {"SshCertificateService/Generate", ""}},
                      .env = ShimEnv(),
                      .home = home_}});
  auto sent = SentRequest<zarvok::cloud::organizationmanager::v1::GenerateSshCertificateRequest>(*cloud_, kGenerate);
  EXPECT_EQ(sent.cloud_id(), "cloud-1");
  EXPECT_EQ(sent.subject_case(), sent.SUBJECT_NOT_SET);
}

TEST_F(ComputeSshTest, ShimErrorPaths) {
  struct Row {
    std::string name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    CertificateIssue issue;
    std::string err;
  };
  auto env = [&](std::map<std::string, std::string> extra) {
    auto e = ShimEnv();
    e.insert(extra.begin(), extra.end());
    return e;
  };
  const std::vector<Row> rows = {
      {"ssh ends with 255 before printing", {"--id", "inst-1"}, env({{"SHIM_EARLY", "255"}}), {}, "exit status 255"},
      {"a certificate without principals", {"--id", "inst-1"}, ShimEnv(), {.principals = std::vector<std::string>{}},
       "failed to generate certificate: resolve user name: empty principals in the certificate"},
      {"a principal that would be an option", {"--id", "inst-1"}, ShimEnv(),
       {.principals = std::vector<std::string>{"-oProxyCommand=x"}}, "refusing user name \"-oProxyCommand=x\""},
      {"a principal with a control character", {"--id", "inst-1"}, ShimEnv(),
       {.principals = std::vector<std::string>{"a\tb"}},
       "refusing user name \"a\\tb\" for ssh: it holds control characters"},
      {"a login that would be an option", {"--id", "inst-1", "-i", "/dev/null", "--login", "-F/tmp/x"}, ShimEnv(), {},
       "refusing user name \"-F/tmp/x\""},
      {"no ssh on the search path", {"--id", "inst-1"}, {{"PATH", "/nonexistent"}}, {},
       "cannot find program \"ssh\" on the search path"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    certs_->SetIssue(row.issue);
    auto r = RunCase(*cloud_, {.args = Ssh(row.args), .env = row.env, .home = home_});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("HostKeyAlias"), std::string::npos) << "ssh ran: " << r.out;
    EXPECT_EQ(KeyDirs(home_ + "/.ssh"), std::vector<std::string>{});
  }
}

// ssh has ended but a process it started holds its standard output (as a
// connection master does): the run ends with ssh, with all ssh printed.
TEST_F(ComputeSshTest, EndsWithSshWhenItsOutputStaysOpen) {
  auto env = ShimEnv();
  env["SHIM_LINGER"] = MakeTempDir() + "/pid";
  const auto start = std::chrono::steady_clock::now();
  auto r = RunCase(*cloud_, {.args = Ssh({"--id", "inst-1", "--", "uname"}), .env = env, .home = home_});
  const auto took = std::chrono::steady_clock::now() - start;
  pid_t lingering = std::atoi(ReadWholeFile(env["SHIM_LINGER"]).c_str());
  if (lingering > 0) ::kill(lingering, SIGKILL);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.out.ends_with("\nuname\n")) << r.out;
  EXPECT_LT(took, kHangGuard);
  EXPECT_GT(lingering, 0);
  EXPECT_EQ(KeyDirs(home_ + "/.ssh"), std::vector<std::string>{});
}

TEST_F(ComputeSshTest, ANameLookupTakesOnlyTheNameAsked) {
  // A name lookup whose answer is another instance: the filter is not
  // escaped, so a quote in the name could select any instance.
  cloud_->SetHandler("/zarvok.cloud.compute.v1.InstanceService/List",
                     [](const tests::testcloud::RecordedCall&, tests::testcloud::Reply& reply) {
                       v1::ListInstancesResponse resp;
                       auto* i = resp.add_instances();
                       i->set_id("inst-2");
                       i->set_name("vm-2");
                       i->set_folder_id("folder-1");
                       reply.Add()->CopyFrom(resp);
                       return grpc::Status::OK;
                     });
  auto r = RunCase(*cloud_, {.args = Ssh({"--name", "x\" or name = \"vm-2"}), .env = ShimEnv(), .home = home_});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find(R"(instance with name "x" or name = "vm-2" not found)"), std::string::npos) << r.err;
  EXPECT_EQ(cloud_->Calls(kGenerate).size(), 0u);
}

// Without HOME the profiles file comes from the account's home, here one
// of the test's own (through nss_wrapper) and not the machine's.
TEST_F(ComputeSshTest, WithoutAHomeTheKeysGoToTheTemporaryDirectory) {
  std::string tmp = MakeTempDir();
  auto env = ShimEnv();
  env.merge(PasswdHomeEnv(MakeTempDir()));
  env["HOME"] = "";
  env["TMPDIR"] = tmp;
  auto r = RunCase(*cloud_, {.args = Ssh({"--id", "inst-1", "--debug"}), .env = env});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("Ssh directory not found, saving into temporary directory"), std::string::npos) << r.err;
  EXPECT_NE(Normalized(r.out).find("-i\n" + tmp + "/oru-XXXXXX/id\ntester@127.0.0.1\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("UserKnownHostsFile"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("Starting ssh [-o HostKeyAlias=compute.inst-1"), std::string::npos) << r.err;
  EXPECT_EQ(KeyDirs(tmp), std::vector<std::string>{});
}

TEST_F(ComputeSshTest, HomePathsAreEscapedForSsh) {
  std::string home = MakeTempDir() + "/my home %d";
  fs::create_directories(home);
  auto r = RunCase(*cloud_, {.args = Ssh({"--id", "inst-1"}), .env = ShimEnv(), .home = home});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(Normalized(r.out).find("-o\nIdentityFile=\"" + std::regex_replace(home, std::regex("%"), "%%") +
                                   "/.ssh/oru-XXXXXX/id\"\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("UserKnownHostsFile=\"" + std::regex_replace(home, std::regex("%"), "%%") +
                       "/.ssh/oru_known_hosts\"\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(FileMode(home + "/.ssh"), 0700);
}

// With OpenSSH's own client against the sshd fixture.
class ComputeSshConnectTest : public ComputeSshTest {
 protected:
  void SetUp() override {
    ComputeSshTest::SetUp();
    sshd_ = SshdFixture::Start(*ca_);
    ASSERT_NE(sshd_, nullptr);
    sshd_->AllowPrincipals("tester", {"tester"});
    sshd_->AllowPrincipals("alice", {"alice"});
    // sshd reads a principals line up to its last blank as options, so the
    // certificates for "a b" name a second principal for sshd to accept.
    sshd_->AllowPrincipals("a b", {"a-b"});
  }

  // `compute ssh` with the arguments, then "--", the fixture's port, no
  // configuration file and the remote command.
  RunResult Connect(std::vector<std::string> args, const std::vector<std::string>& command,
                    const std::string& home = "") {
    args.insert(args.end(), {"--", "-p", std::to_string(sshd_->port()), "-F", "/dev/null"});
    args.insert(args.end(), command.begin(), command.end());
    return RunCase(*cloud_, {.args = Ssh(args), .home = home.empty() ? home_ : home});
  }

  std::unique_ptr<SshdFixture> sshd_;
};

TEST_F(ComputeSshConnectTest, ConnectsAndKeepsTheHostKeyPerInstance) {
  auto r = Connect({"vm-1"}, {"echo", "hi"});
  ASSERT_EQ(r.exit_code, 0) << r.err << sshd_->Log();
  EXPECT_EQ(r.out, "hi\n");
  EXPECT_NE(r.err.find("Permanently added"), std::string::npos) << r.err;
  EXPECT_EQ(KeyDirs(home_ + "/.ssh"), std::vector<std::string>{});
  EXPECT_EQ(FileMode(home_ + "/.ssh"), 0700);
  EXPECT_EQ(ReadWholeFile(home_ + "/.ssh/oru_known_hosts"), "compute.inst-1 " + sshd_->HostKey() + "\n");
  EXPECT_NE(sshd_->Log().find("Accepted certificate ID \"test\""), std::string::npos);

  r = Connect({"vm-1"}, {"echo", "again"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "again\n");
  EXPECT_EQ(r.err.find("Permanently added"), std::string::npos) << r.err;

  // Another host key for the same instance is refused.
  ASSERT_TRUE(sshd_->Restart(true));
  r = Connect({"vm-1"}, {"echo", "hi"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("exit status 255"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(KeyDirs(home_ + "/.ssh"), std::vector<std::string>{});
}

TEST_F(ComputeSshConnectTest, Outcomes) {
  std::string key = MakeTempDir() + "/own";
  auto gen = tests::testcloud::RunProgram({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key});
  ASSERT_EQ(gen.status, 0) << gen.err;
  sshd_->AuthorizeKey("bob", ReadWholeFile(key + ".pub"));
  struct Row {
    std::string name;
    std::vector<std::string> args, command;
    CertificateIssue issue;
    int exit_code;
    std::string out, err;
    size_t generate_calls;
    std::string os_login;
  };
  const std::vector<Row> rows = {
      {"--login sends os_login", {"--login", "alice", "vm-1"}, {"echo", "$USER"}, {}, 0, "alice\n", "", 1, "alice"},
      {"a remote exit status is the error", {"vm-1"}, {"exit", "3"}, {}, 1, "", "exit status 3", 1},
      {"an expired certificate is refused", {"vm-1"}, {"echo", "hi"}, {.validity = "-2h:-1h"}, 1, "",
       "exit status 255", 1},
      {"an own identity file with --login: nothing issued", {"-i", key, "--login", "bob", "vm-1"}, {"echo", "own"}, {},
       0, "own\n", "", 0},
      {"a principal with a blank logs in as that user", {"vm-1"}, {"echo", "\"$USER\""},
       {.principals = std::vector<std::string>{"a b", "a-b"}}, 0, "a b\n", "", 1},
      {"an address that is a host name", {"by-host-name"}, {"echo", "hi"}, {}, 0, "hi\n", "", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    cloud_->ClearCalls();
    certs_->SetIssue(row.issue);
    auto r = Connect(row.args, row.command);
    EXPECT_EQ(r.exit_code, row.exit_code) << r.err;
    EXPECT_EQ(r.out, row.out);
    EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
    ASSERT_EQ(cloud_->Calls(kGenerate).size(), row.generate_calls);
    if (row.generate_calls == 1) {
      auto sent = SentRequest<zarvok::cloud::organizationmanager::v1::GenerateSshCertificateRequest>(*cloud_, kGenerate);
      EXPECT_EQ(sent.os_login(), row.os_login);
    }
    EXPECT_EQ(KeyDirs(home_ + "/.ssh"), std::vector<std::string>{});
  }
  EXPECT_TRUE(fs::exists(key));
}

TEST_F(ComputeSshConnectTest, APrincipalCannotBecomeAnOption) {
  std::string canary = MakeTempDir() + "/canary";
  certs_->SetIssue({.principals = std::vector<std::string>{"-oProxyCommand=touch " + canary}});
  auto r = Connect({"vm-1"}, {"echo", "hi"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("refusing user name"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(canary));
  EXPECT_EQ(KeyDirs(home_ + "/.ssh"), std::vector<std::string>{});
}

// A blank would split the known-hosts value into two files and "%d" would
// be expanded in both paths: the key would not be found.
TEST_F(ComputeSshConnectTest, AHomeWithABlankAndPercentKeepsItsKeyAndKnownHosts) {
  std::string home = MakeTempDir() + "/my home %d";
  fs::create_directories(home);
  auto r = Connect({"vm-1"}, {"echo", "hi"}, home);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadWholeFile(home + "/.ssh/oru_known_hosts"), "compute.inst-1 " + sshd_->HostKey() + "\n");
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Signals while a remote command runs: SIGINT to the whole process group,
// as a terminal's Ctrl+C sends it, reaches ssh too and ends it; SIGTERM or
// SIGHUP to oru alone are passed on to ssh. Each time oru exits 1 and the
// key directory is removed.
TEST_F(ComputeSshConnectTest, SignalsStillRemoveTheKeys) {
  auto env = cloud_->ClientEnvironment();
  env["HOME"] = home_;
  env["TMPDIR"] = MakeTempDir();
  env["PATH"] = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  std::vector<std::string> vars;
  for (const auto& [k, v] : env) vars.push_back(k + "=" + v);
  std::vector<std::string> argv = {ORU_BINARY, "--endpoint", cloud_->address(), "compute", "ssh", "--folder-id",
                                   "folder-1", "vm-1", "--", "-p", std::to_string(sshd_->port()), "-F", "/dev/null",
                                   "sleep", "30"};
  // Made before the fork: the child of a process with other threads may
  // not take memory from the heap (another thread may hold its lock).
  std::vector<char*> envp, args;
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  struct Row {
    int signo;
    bool to_group;
  };
  for (const Row& row : {Row{SIGINT, true}, Row{SIGTERM, false}, Row{SIGHUP, false}}) {
    SCOPED_TRACE(::strsignal(row.signo));
    const size_t sessions = Count(sshd_->Log(), "Starting session");
    pid_t pid = ::fork();
    if (pid == 0) {
      ::setpgid(0, 0);
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execve(args[0], args.data(), envp.data());
      ::_exit(127);
    }
    ::setpgid(pid, pid);
    // The remote command runs once sshd has started the session.
    WaitUntil([&] { return Count(sshd_->Log(), "Starting session") > sessions; }, std::chrono::milliseconds(10));
    EXPECT_GT(Count(sshd_->Log(), "Starting session"), sessions) << sshd_->Log();
    EXPECT_EQ(KeyDirs(home_ + "/.ssh").size(), 1u);
    ::kill(row.to_group ? -pid : pid, row.signo);
    int status = 0;
    const auto limit = std::chrono::steady_clock::now() + kHangGuard;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= limit) {
        ADD_FAILURE() << "oru did not end within " << kHangGuard.count() << " s of the signal: killed";
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(-pid, SIGKILL);  // nothing of the run may outlive it
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(KeyDirs(home_ + "/.ssh"), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace oru::testing
