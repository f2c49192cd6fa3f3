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

#include <openssl/pem.h>

#include "cli/pkg/public/compute/oslogin/certificate.h"
#include "cli/pkg/version/version.h"
#include "tests/support/cli_cases.h"
#include "tests/support/hang_guard.h"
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

// The version line the console sends; the fake gateway serves no other.
std::string ClientVersionLine() { return "SSH-2.0-ORU_" + cli::version::String(); }

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A new RSA key of `bits` as PKCS #1 PEM; under a non-empty passphrase
// encrypted the legacy way (a "Proc-Type" header).
std::string KeyPEM(const std::string& passphrase, size_t bits = 2048) {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", bits);
  EXPECT_NE(key, nullptr);
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey_traditional(bio, key, passphrase.empty() ? nullptr : EVP_aes_128_cbc(),
                                       reinterpret_cast<const unsigned char*>(passphrase.data()),
                                       static_cast<int>(passphrase.size()), nullptr, nullptr);
  char* data = nullptr;
  long len = BIO_get_mem_data(bio, &data);
  std::string out(data, static_cast<size_t>(len));
  BIO_free(bio);
  EVP_PKEY_free(key);
  return out;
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
  static std::unique_ptr<v1::Instance> NewInstance(const std::string& id, const std::string& name) {
    auto instance = std::make_unique<v1::Instance>();
    instance->set_id(id);
    instance->set_folder_id("folder-1");
    instance->set_name(name);
    return instance;
  }

  void SetUp() override {
    cloud_ = TestCloud::Start();
    auto instance = NewInstance("instance-1", "vm-1");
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

  // instance-2 ("vm-2"), whose serial port authorises through OS Login.
  void AddOSLoginInstance() {
    auto instance = NewInstance("instance-2", "vm-2");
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
        .silent = silent,
        .client_version = ClientVersionLine()});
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
    if (storage_) env["GRPC_DEFAULT_SSL_ROOTS_FILE_PATH"] = storage_->RootsWith(cloud_->ca_file());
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
    EXPECT_TRUE(gateway_->WaitReceived(c.received, kHangGuard)) << gateway_->Received();
    EXPECT_EQ(gateway_->User(), "instance-1.oru-serialssh.port=1");
    EXPECT_EQ(gateway_->ClientVersion(), ClientVersionLine());
    // Both gateway streams reach standard output; standard error has notices only.
    EXPECT_THAT(r.out, HasSubstr("console> "));
    EXPECT_THAT(r.out, HasSubstr("[err]"));
    EXPECT_THAT(r.err, HasSubstr(kNotice));
    EXPECT_THAT(r.err, Not(HasSubstr("console>")));
  }
}

TEST_F(SerialConsoleTest, GatewayClosingEndsTheSession) {
  StartGateway();
  // Without user output the notices stay away too.
  PtyRun run(WithCloud(Args({"--instance-id", "instance-1", "--port", "3", "--no-user-output"})), Options());
  ASSERT_TRUE(run.WaitOutput("[err]")) << run.Wait().err;
  run.Type("ab");
  ASSERT_TRUE(gateway_->WaitReceived("ab", kHangGuard));
  gateway_->CloseChannel();
  RunResult r = run.Wait();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(run.TerminalCooked());
  EXPECT_EQ(gateway_->User(), "instance-1.oru-serialssh.port=3");
  EXPECT_EQ(r.err, "");
}

TEST_F(SerialConsoleTest, GatewayEndingTheStreamWithoutClosingTheChannelIsAnError) {
  StartGateway();
  PtyRun run(WithCloud(Args({"--instance-name", "vm-1"})), Options());
  ASSERT_TRUE(run.WaitOutput("[err]")) << run.Wait().err;
  gateway_->DropConnection();
  RunResult r = run.Wait();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.err, HasSubstr("failed to handle stdout"));
  EXPECT_THAT(r.err, HasSubstr("the connection ended before the gateway closed the channel"));
  EXPECT_TRUE(run.TerminalCooked());
}

TEST_F(SerialConsoleTest, InputFromAFileFailsAtRawModeAfterTheSessionOpened) {
  StartGateway();
  RunResult r = RunOru(WithCloud(Args({"--instance-name", "vm-1"})), Options());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.err, HasSubstr("failed to switch terminal to raw mode"));
  EXPECT_THAT(r.err, HasSubstr(kNotice));
  EXPECT_EQ(gateway_->User(), "instance-1.oru-serialssh.port=1");
}

TEST_F(SerialConsoleTest, ErrorsBeforeASession) {
  // A key of the user's own with no certificate beside it.
  const std::string key_path = MakeTempDir() + "/own_key";
  std::ofstream(key_path) << KeyPEM("");
  const std::string short_key_path = MakeTempDir() + "/short_key";
  std::ofstream(short_key_path) << KeyPEM("", 768);
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::function<void()> setup;
    std::vector<std::string> errors;  // the messages, in order
    bool no_calls = false;
  } cases[] = {
      {"the port before anything else", {"--instance-name", "vm-1", "--port", "5"}, [] {},
       {"port value must be one of 1, 2, 3, 4"}, true},
      {"port 0", {"--instance-name", "vm-1", "--port", "0"}, [] {}, {"port value must be one of 1, 2, 3, 4"}, true},
      {"a port whose low 32 bits are 1", {"--instance-name", "vm-1", "--port", "4294967297"}, [] {},
       {"port value must be one of 1, 2, 3, 4"}, true},
      {"no instance flag", {}, [] {}, {"either --instance-id or --instance-name are required"}},
      {"no gateway endpoint", {"--instance-name", "vm-1"}, [] {},
       {"failed to resolve additional endpoints", "unable to find endpoint for ssh gateway"}},
      {"no storage endpoint", {"--instance-name", "vm-1"},
       [this] { cloud_->SetEndpoint("serialssh", gateway_->address()); },
       {"failed to resolve additional endpoints", "unable to find endpoint for storage"}},
      // The endpoint list is the cloud's reply: its addresses are read as a
      // peer writes them, and hold a host and port alone.
      {"a gateway address with a user name", {"--instance-name", "vm-1"},
       [this] { Serve("gwuser1@" + gateway_->address(), gateway_->KnownHostsLine()); },
       {"failed to resolve additional endpoints", "\" holds a user name, which is not supported"}},
      {"a storage address with a path whose query holds an \"@\"", {"--instance-name", "vm-1"},
       [this] {
         Serve(gateway_->address(), gateway_->KnownHostsLine());
         cloud_->SetEndpoint("storage", storage_->address() + "/x?y@z");
       },
       {"failed to resolve additional endpoints", "/x?y@z\" of endpoint \"storage\" is not a host and port"}},
      {"the list is missing", {"--instance-name", "vm-1"}, [this] { Serve(gateway_->address(), "missing\n", 404); },
       {"failed load known hosts from storage", "non-OK response from storage: 404 Not Found, missing"}},
      {"the list names another address", {"--instance-name", "vm-1"},
       [this] { Serve("127.0.0.1:1", gateway_->KnownHostsLine()); },
       {"failed process known hosts file", "no suitable keys in known hosts was found"}},
      {"the list holds another key", {"--instance-name", "vm-1"},
       [this] {
         SerialGateway other({});
         const std::string mine = gateway_->KnownHostsLine(), theirs = other.KnownHostsLine();
         Serve(gateway_->address(), mine.substr(0, mine.find(' ')) + theirs.substr(theirs.find(' ')));
       },
       {"failed to open SSH connection", "host key mismatch"}},
      {"an RSA key under 1024 bits", {"--instance-name", "vm-1", "--ssh-key", short_key_path},
       [this] { Serve(gateway_->address(), gateway_->KnownHostsLine()); },
       {"cannot use the private key: an RSA key of 768 bits is too short: at least 1024 bits are needed"}},
      {"OS Login with a key of one's own needs its certificate", {"--instance-name", "vm-2", "--ssh-key", key_path},
       [this] { Serve(gateway_->address(), gateway_->KnownHostsLine()); },
       {"failed to load certificate " + key_path + "-cert.pub"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();  // a fresh cloud
    AddOSLoginInstance();
    gateway_ = std::make_unique<SerialGateway>(SerialGateway::Options{});
    storage_.reset();
    c.setup();
    RunResult r = RunOru(WithCloud(Args(c.args)), Options());
    EXPECT_EQ(r.exit_code, 1);
    size_t at = 0;
    for (const auto& message : c.errors) {
      size_t found = r.err.find(message, at);
      EXPECT_NE(found, std::string::npos) << message << " in " << r.err;
      if (found != std::string::npos) at = found + message.size();
    }
    if (c.no_calls) {
      EXPECT_TRUE(cloud_->Calls().empty());
    }
  }
}

TEST_F(SerialConsoleTest, EncryptedKeyPromptsForItsPassphrase) {
  StartGateway();
  const std::string key_path = MakeTempDir() + "/legacy_key";
  std::ofstream(key_path) << KeyPEM("secret-pass-1");
  {
    // The passphrase is a secret of the run from its reading on: a peer's
    // text that quotes it shows it hidden.
    cloud_->SetHandler(kInstanceUpdate, tests::testcloud::FailWith(grpc::StatusCode::PERMISSION_DENIED,
                                                                   "bad passphrase secret-pass-1 here"));
    PtyRun quoted(WithCloud(Args({"--instance-name", "vm-1", "--ssh-key", key_path})), Options());
    ASSERT_TRUE(quoted.WaitOutput("Enter private key password: ")) << quoted.Wait().err;
    quoted.Type("secret-pass-1\r");
    RunResult r = quoted.Wait();
    cloud_->SetHandler(kInstanceUpdate, nullptr);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_THAT(r.err, HasSubstr("bad passphrase *** hidden *** here"));
    EXPECT_THAT(r.err, Not(HasSubstr("secret-pass-1")));
  }
  {
    PtyRun run(WithCloud(Args({"--instance-name", "vm-1", "--ssh-key", key_path})), Options());
    ASSERT_TRUE(run.WaitOutput("Enter private key password: ")) << run.Wait().err;
    run.Type("secret-pass-1\r");
    ASSERT_TRUE(run.WaitOutput("[err]")) << run.Wait().err;
    run.Type("~.");
    RunResult r = run.Wait();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // No echo of the passphrase, and no default key made.
    EXPECT_THAT(r.out, Not(HasSubstr("secret-pass-1")));
    EXPECT_THAT(r.err, Not(HasSubstr("Recreating")));
    EXPECT_EQ(gateway_->User(), "instance-1.oru-serialssh.port=1");
  }
  PtyRun wrong(WithCloud(Args({"--instance-name", "vm-1", "--ssh-key", key_path})), Options());
  ASSERT_TRUE(wrong.WaitOutput("Enter private key password: "));
  wrong.Type("not-the-passphrase\r");
  RunResult r = wrong.Wait();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.err, HasSubstr("cannot read the private key: it is malformed or the passphrase is wrong"));
}

// The metadata entry after the run's update, the one Update call required.
std::string SentSSHKeys(TestCloud& cloud, std::map<std::string, std::string>* metadata = nullptr) {
  auto calls = cloud.Calls(kInstanceUpdate);
  EXPECT_EQ(calls.size(), 1u);
  if (calls.empty()) return "";
  v1::UpdateInstanceRequest req;
  req.ParseFromString(calls[0].request().SerializeAsString());
  EXPECT_EQ(req.update_mask().paths_size(), 1);
  EXPECT_EQ(req.update_mask().paths(0), "metadata");
  if (metadata) *metadata = {req.metadata().begin(), req.metadata().end()};
  return req.metadata().count("ssh-keys") ? req.metadata().at("ssh-keys") : "";
}

TEST_F(SerialConsoleTest, MetadataModeAgainstSshd) {
  ASSERT_NO_FATAL_FAILURE(StartSshd());
  RunResult first = Session({"--instance-name", "vm-1"}, "~.");
  EXPECT_EQ(first.exit_code, 0) << first.err;
  EXPECT_THAT(sshd_->Log(), HasSubstr("Accepted publickey for instance-1.oru-serialssh.port=1"));
  EXPECT_THAT(first.err, HasSubstr("Some of default SSH keys are missing, Recreating...\n"
                                   "New private key saved as .ssh/oru_serialssh_key\n"));

  // The key pair at 0600 in a private .ssh, the list's copy as downloaded.
  const std::string ssh = home_ + "/.ssh";
  EXPECT_EQ(Mode(ssh), 0700u);
  EXPECT_EQ(Mode(ssh + "/oru_serialssh_key"), 0600u);
  EXPECT_EQ(Mode(ssh + "/oru_serialssh_key.pub"), 0600u);
  EXPECT_THAT(ReadText(ssh + "/oru_serialssh_key"), ::testing::StartsWith("-----BEGIN RSA PRIVATE KEY-----\n"));
  const std::string pub = ReadText(ssh + "/oru_serialssh_key.pub");
  EXPECT_THAT(pub, ::testing::MatchesRegex("ssh-rsa [A-Za-z0-9+/=]+\n"));
  EXPECT_EQ(ReadText(ssh + "/oru_serialssh_knownhosts"), sshd_->KnownHostsLine() + "\n");

  // One update: the whole map, the earlier entries kept, the key appended.
  std::map<std::string, std::string> metadata;
  EXPECT_EQ(SentSSHKeys(*cloud_, &metadata), "bob:not a key\noru-serialssh:" + pub);
  EXPECT_EQ(metadata["user-data"], "#cloud-config\n");

  // Again: the stored key is in the metadata already.
  cloud_->ClearCalls();
  RunResult second = Session({"--instance-name", "vm-1"}, "~.");
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_TRUE(cloud_->Calls(kInstanceUpdate).empty());
  EXPECT_THAT(second.err, Not(HasSubstr("Recreating")));
  EXPECT_EQ(ReadText(ssh + "/oru_serialssh_key.pub"), pub);
}

TEST_F(SerialConsoleTest, UserAndPortAgainstSshd) {
  ASSERT_NO_FATAL_FAILURE(StartSshd());
  RunResult r = Session({"--instance-id", "instance-1", "--user", "admin", "--port", "2"}, "~.");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(sshd_->Log(), HasSubstr("Accepted publickey for instance-1.admin.port=2"));
  EXPECT_THAT(SentSSHKeys(*cloud_), HasSubstr("\nadmin:ssh-rsa "));
}

TEST_F(SerialConsoleTest, OSLoginAgainstSshd) {
  ASSERT_NO_FATAL_FAILURE(StartSshd());
  AddOSLoginInstance();
  auto certs = tests::testcloud::SshCertificateHandlers::Install(*cloud_, *ca_);
  sshd_->AllowPrincipals("instance-2.tester.port=1", {"tester"});
  RunResult r = Session({"--instance-name", "vm-2"}, "~.");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(sshd_->Log(), HasSubstr("Accepted certificate ID"));
  EXPECT_THAT(sshd_->Log(), HasSubstr("for instance-2.tester.port=1"));
  EXPECT_THAT(r.err, HasSubstr("Some of default SSH keys are missing, Recreating..."));
  EXPECT_TRUE(cloud_->Calls(kInstanceUpdate).empty());
  auto generate = cloud_->Calls("/zarvok.cloud.organizationmanager.v1.SshCertificateService/Generate");
  ASSERT_EQ(generate.size(), 1u);
  EXPECT_THAT(generate[0].request().ShortDebugString(), HasSubstr("cloud_id: \"cloud-1\""));
  EXPECT_THAT(generate[0].request().ShortDebugString(), Not(HasSubstr("os_login")));
  // Neither the key nor the certificate is kept.
  EXPECT_FALSE(std::ifstream(home_ + "/.ssh/oru_serialssh_key").good());
}

}  // namespace
}  // namespace oru::testing
