// compute connect-to-serial-port end to end: against the fake gateway under
// a pseudo-terminal for the session itself, against OpenSSH's sshd for
// identity, authorisation and host keys, and the errors before a session.
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <mutex>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/pkg/public/compute/oslogin/certificate.h"
#include "tests/support/cli_cases.h"
#include "tests/support/pty_run.h"
#include "tests/support/run_oru.h"
#include "tests/support/sshd_fixture.h"
#include "tests/testcloud/https_files.h"
#include "tests/testcloud/serial_gateway.h"
#include "tests/testcloud/ssh_ca.h"
#include "tests/testcloud/ssh_certificate_handlers.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/compute/v1/instance.pb.h"
#include "zarvok/cloud/compute/v1/instance_service.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"

namespace oru::testing {
namespace {

namespace v1 = zarvok::cloud::compute::v1;
namespace oslogin = cli::public_::compute::oslogin;
using ::testing::HasSubstr;
using ::testing::Not;
using tests::testcloud::HttpsFiles;
using tests::testcloud::SerialGateway;
using tests::testcloud::TestCloud;

constexpr char kInstanceGet[] = "/zarvok.cloud.compute.v1.InstanceService/Get";
constexpr char kInstanceUpdate[] = "/zarvok.cloud.compute.v1.InstanceService/Update";
constexpr char kKnownHostsPath[] = "/cloud-certs/serialssh-knownhosts";
constexpr char kNotice[] = "To exit terminal press Enter, and then '~' and '.' buttons";

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

mode_t Mode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The cloud with instance-1 ("vm-1" in folder-1 of cloud-1), which a login
// reaches on port N as "instance-1.<login>.port=N" with a key of its
// "ssh-keys" entry. Each metadata update is mirrored into `authorized_` (the
// fake gateway's view) and into the sshd's authorized keys when there is one.
class SerialConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    auto instance = std::make_unique<v1::Instance>();
    instance->set_id("instance-1");
    instance->set_folder_id("folder-1");
    instance->set_name("vm-1");
    (*instance->mutable_metadata())["user-data"] = "#cloud-config\n";
    (*instance->mutable_metadata())["ssh-keys"] = "bob:not a key\n";
    cloud_->Put("zarvok.cloud.compute.v1.InstanceService", std::move(instance));
    auto folder = std::make_unique<zarvok::cloud::resourcemanager::v1::Folder>();
    folder->set_id("folder-1");
    folder->set_cloud_id("cloud-1");
    folder->set_name("default");
    cloud_->Put("zarvok.cloud.resourcemanager.v1.FolderService", std::move(folder));
    cloud_->SetHook(kInstanceUpdate, [this](const tests::testcloud::RecordedCall& call) { Mirror(call); });
    home_ = MakeTempDir();
  }

  void SetOSLogin() {
    auto instance = std::make_unique<v1::Instance>();
    instance->set_id("instance-1");
    instance->set_folder_id("folder-1");
    instance->set_name("vm-1");
    instance->mutable_serial_port_settings()->set_ssh_authorization(v1::SerialPortSettings::OS_LOGIN);
    cloud_->Put("zarvok.cloud.compute.v1.InstanceService", std::move(instance));
  }

  void Mirror(const tests::testcloud::RecordedCall& call) {
    v1::UpdateInstanceRequest req;
    req.ParseFromString(call.request().SerializeAsString());
    if (req.update_mask().paths_size() != 1 || req.update_mask().paths(0) != "metadata") return;
    std::string keys = req.metadata().count("ssh-keys") ? req.metadata().at("ssh-keys") : "";
    size_t start = 0;
    while (start < keys.size()) {
      size_t end = keys.find('\n', start);
      std::string line = keys.substr(start, end == std::string::npos ? std::string::npos : end - start);
      start = end == std::string::npos ? keys.size() : end + 1;
      size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      auto key = oslogin::ParseAuthorizedKey(line.substr(colon + 1));
      if (!key.ok()) continue;
      for (int port = 1; port <= 4; ++port) {
        std::string user = req.instance_id() + "." + line.substr(0, colon) + ".port=" + std::to_string(port);
        {
          std::lock_guard lock(mu_);
          authorized_[user].insert(key->wire);
        }
        if (sshd_) sshd_->AuthorizeKey(user, line.substr(colon + 1));
      }
    }
  }

  // The gateway takes a key the metadata holds for the user, or a
  // certificate of the test CA.
  bool Authorize(const std::string& user, const std::string& wire) {
    std::lock_guard lock(mu_);
    if (authorized_[user].count(wire)) return true;
    if (ca_ == nullptr) return false;
    auto ca = oslogin::ParseAuthorizedKey(ca_->PublicKey());
    std::string type = wire.size() > 4 ? wire.substr(4, (uint8_t(wire[2]) << 8) | uint8_t(wire[3])) : "";
    auto cert = oslogin::ParseCertificate({.type = type, .wire = wire});
    return ca.ok() && cert.ok() && cert->has_value() && (*cert)->signature_key == ca->wire;
  }

  void StartGateway(bool silent = false) {
    gateway_ = std::make_unique<SerialGateway>(SerialGateway::Options{
        .authorize = [this](const std::string& user, const std::string& wire) { return Authorize(user, wire); },
        .silent = silent});
    Serve(gateway_->address(), gateway_->KnownHostsLine());
  }

  void StartSshd() {
    ca_ = tests::testcloud::SshUserCA::Create();
    sshd_ = SshdFixture::Start(*ca_);
    ASSERT_NE(sshd_, nullptr);
    Serve("127.0.0.1:" + std::to_string(sshd_->port()), sshd_->KnownHostsLine() + "\n");
  }

  // The gateway at `address`, its keys published as `known_hosts`.
  void Serve(const std::string& address, const std::string& known_hosts, int status = 200) {
    storage_ = std::make_unique<HttpsFiles>(std::map<std::string, HttpsFiles::Answer>{
        {kKnownHostsPath, {.status = status, .reason = status == 200 ? "OK" : "Not Found", .body = known_hosts}}});
    cloud_->SetEndpoint("serialssh", address);
    cloud_->SetEndpoint("storage", storage_->address());
  }

  RunOptions Options() {
    auto env = cloud_->ClientEnvironment();
    if (storage_) env["SSL_CERT_FILE"] = storage_->ca_file();
    return {.env = env, .home = home_};
  }

  static std::vector<std::string> Args(std::vector<std::string> extra) {
    std::vector<std::string> args = {"compute", "connect-to-serial-port", "--folder-id", "folder-1"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  std::vector<std::string> WithCloud(std::vector<std::string> args) {
    args.insert(args.begin(), {"--endpoint", cloud_->address()});
    return args;
  }

  // A run under the terminal that types `typed` once the session is there.
  RunResult Session(const std::vector<std::string>& extra, const std::string& typed) {
    PtyRun run(WithCloud(Args(extra)), Options());
    EXPECT_TRUE(run.WaitStderr(kNotice)) << run.Wait().err;
    if (gateway_) EXPECT_TRUE(run.WaitOutput("[err]"));
    run.Type(typed);
    RunResult r = run.Wait();
    EXPECT_TRUE(run.TerminalCooked());
    return r;
  }

  std::unique_ptr<TestCloud> cloud_;
  std::unique_ptr<tests::testcloud::SshUserCA> ca_;
  std::unique_ptr<SshdFixture> sshd_;
  std::unique_ptr<SerialGateway> gateway_;
  std::unique_ptr<HttpsFiles> storage_;
  std::string home_;
  std::mutex mu_;
  std::map<std::string, std::set<std::string>> authorized_;
};

TEST_F(SerialConsoleTest, EscapeSequenceAgainstTheGateway) {
  StartGateway();
  // What the gateway receives of the typed bytes; every case ends the
  // session with the sequence.
  struct Case {
    std::string typed, received;
  } cases[] = {
      {"~.", ""},
      {"a~.\r~.", "a~.\r"},
      {"\r~a\r~.", "\ra\r"},
      {"\r~~.", "\r~"},
      {"\r.~.", "\r."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    RunResult r = Session({"--instance-name", "vm-1"}, c.typed);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(gateway_->WaitReceived(c.received, std::chrono::seconds(5))) << gateway_->Received();
    EXPECT_EQ(gateway_->User(), "instance-1.oru-serialssh.port=1");
    // Both gateway streams reach standard output; standard error has notices only.
    EXPECT_THAT(r.out, HasSubstr("console> "));
    EXPECT_THAT(r.out, HasSubstr("[err]"));
    EXPECT_THAT(r.err, HasSubstr(kNotice));
    EXPECT_THAT(r.err, Not(HasSubstr("console>")));
  }
}

TEST_F(SerialConsoleTest, GatewayClosingEndsTheSession) {
  StartGateway();
  PtyRun run(WithCloud(Args({"--instance-id", "instance-1", "--port", "3"})), Options());
  ASSERT_TRUE(run.WaitOutput("[err]")) << run.Wait().err;
  run.Type("ab");
  ASSERT_TRUE(gateway_->WaitReceived("ab"));
  gateway_->CloseChannel();
  RunResult r = run.Wait();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(run.TerminalCooked());
  EXPECT_EQ(gateway_->User(), "instance-1.oru-serialssh.port=3");
}

TEST_F(SerialConsoleTest, InputFromAFileFailsAtRawModeAfterTheSessionOpened) {
  StartGateway();
  RunResult r = RunOru(WithCloud(Args({"--instance-name", "vm-1"})), Options());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.err, HasSubstr("failed to switch terminal to raw mode"));
  EXPECT_THAT(r.err, HasSubstr(kNotice));
  EXPECT_EQ(gateway_->User(), "instance-1.oru-serialssh.port=1");
}

}  // namespace
}  // namespace oru::testing
