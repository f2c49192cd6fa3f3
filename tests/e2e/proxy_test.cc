// The user's HTTPS proxy, as the real binary uses it against a real one
// (tinyproxy with Basic authorisation) and against hostile ones written for
// the test: every call of a run goes through the proxy's tunnel unless
// NO_PROXY names the endpoint, and a proxy that refuses the tunnel, takes no
// connection or answers with garbage ends the command within seconds and a
// bounded memory, with the dialer's error. The cloud listens on 192.0.2.10,
// an address the tool never takes for loopback, so the default rules do not
// send it direct.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>

#include "tests/support/ports.h"
#include "tests/support/proxy_fixture.h"
#include "tests/support/resolver_stand_in.h"
#include "tests/support/run_oru.h"
#include "tests/support/testing_http_server.h"
#include "tests/testcloud/certs.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"

namespace oru::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using tests::testcloud::IssueCertificate;
using tests::testcloud::TestCertificate;
using tests::testcloud::TestCertificates;
using tests::testcloud::TestCloud;

constexpr char kHost[] = "192.0.2.10";
// A run's address space: far above what a run takes, far below what an
// answer read without a bound takes.
constexpr long kMemoryMib = 512;

class HttpsProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    proxy_ = ProxyFixture::Start();
    ASSERT_NE(proxy_, nullptr);
    ca_ = IssueCertificate({.common_name = "proxy test CA", .ca = true});
    leaf_ = IssueCertificate({.common_name = kHost, .alt_names = std::string("IP:") + kHost}, &ca_);
    certs_ =
        TestCertificates{.ca_pem = ca_.cert_pem, .server_cert_pem = leaf_.cert_pem, .server_key_pem = leaf_.key_pem};
    cloud_ = TestCloud::Start({.certificates = &certs_, .host = kHost, .listen = kHost});
    ASSERT_NE(cloud_, nullptr);
    cloud_->Put("zarvok.cloud.resourcemanager.v1.FolderService", Folder());
  }

  static std::unique_ptr<google::protobuf::Message> Folder();

  struct Timed {
    RunResult run;
    milliseconds took;
  };

  Timed ListFolders(std::map<std::string, std::string> env) {
    for (const auto& [k, v] : cloud_->ClientEnvironment("iam-token-1")) env.emplace(k, v);
    auto start = std::chrono::steady_clock::now();
    RunResult r = RunOru({"--endpoint", cloud_->address(), "--cloud-id", "cloud-1", "--format", "json",
                          "resource-manager", "folder", "list", "--debug", "--debug-grpc"},
                         {.env = env, .memory_mib = kMemoryMib});
    return {r, std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start)};
  }

  std::unique_ptr<ProxyFixture> proxy_;
  TestCertificate ca_, leaf_;
  TestCertificates certs_;
  std::unique_ptr<TestCloud> cloud_;
};

std::unique_ptr<google::protobuf::Message> HttpsProxyTest::Folder() {
  auto f = std::make_unique<zarvok::cloud::resourcemanager::v1::Folder>();
  f->set_id("folder-1");
  f->set_cloud_id("cloud-1");
  f->set_name("folder-one");
  return f;
}

TEST_F(HttpsProxyTest, CallsGoThroughTheProxyUnlessNoProxyNamesTheEndpoint) {
  // What the proxy logs once it has opened a tunnel.
  const std::string tunnel = std::string("Established connection to host \"") + kHost + "\"";
  const std::string proxy_host = "127.0.0.1:" + std::to_string(proxy_->port());
  const std::string head_limit = "reading server HTTP response: the response headers are longer than 65536 bytes";
  const int closed_port = FreePort();
  const std::string credentials = std::string(ProxyFixture::kUser) + ":" + ProxyFixture::kPassword;
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    int exit_code;
    std::string err;     // a part of standard error; empty when the run succeeds
    bool through_proxy;  // whether tinyproxy tunnelled the run's calls
    // A proxy of the test's own, which HTTPS_PROXY then names: its answer
    // to the tunnel's request.
    std::optional<TestingHttpServer::Answer> hostile;
    seconds within{5};
  };
  const std::vector<Case> cases = {
      {"upper-case variable", {{"HTTPS_PROXY", proxy_->Url()}}, 0, "", true},
      {"lower-case variable", {{"https_proxy", proxy_->Url()}}, 0, "", true},
      {"no scheme: http", {{"HTTPS_PROXY", credentials + "@" + proxy_host}}, 0, "", true},
      {"no-proxy names the endpoint's address", {{"HTTPS_PROXY", proxy_->Url()}, {"NO_PROXY", kHost}}, 0, "", false},
      {"no-proxy range and port", {{"HTTPS_PROXY", proxy_->Url()}, {"NO_PROXY", "192.0.2.0/24"}}, 0, "", false},
      {"wrong password",
       {{"HTTPS_PROXY", proxy_->Url("wrong-Passw0rd")}},
       1,
       "failed to do connect handshake, response: \"HTTP/1.0 401 Unauthorized\\r\\nServer: tinyproxy/",
       false},
      {"nothing listens at the proxy",
       {{"HTTPS_PROXY", "http://" + credentials + "@127.0.0.1:" + std::to_string(closed_port)}},
       1,
       "cannot connect to 127.0.0.1:" + std::to_string(closed_port) + ": connection refused",
       false},
      {"not a URL",
       {{"HTTPS_PROXY", "http://[bad"}},
       1,
       "the address \"http://[bad\" does not close its IPv6 host",
       false},
      {"a port that is no number",
       {{"HTTPS_PROXY", "http://" + credentials + "@127.0.0.1:notaport"}},
       1,
       "the port \"notaport\" of the address \"http://127.0.0.1:notaport\" is not a number from 1 to 65535",
       false},
      {"hostile: headers without end",
       {},
       1,
       head_limit,
       false,
       TestingHttpServer::Answer{.raw = "HTTP/1.1 200 OK\r\n",
                                 .flood = "X-Filler: " + std::string(1000, 'x') + "\r\n"}},
      {"hostile: a status line of 1 MB",
       {},
       1,
       head_limit,
       false,
       TestingHttpServer::Answer{.raw = "HTTP/1.1 200 " + std::string(1 << 20, 'x') + "\r\n\r\n"}},
      {"hostile: junk after the answer",
       {},
       1,
       "does not lead to a TLS server: it begins with \"not TLS at all\\x1b[\"",
       false,
       TestingHttpServer::Answer{.raw = "HTTP/1.1 200 OK\r\n\r\nnot TLS at all\x1b[2J"}},
      {"hostile: a refusal that paints the terminal",
       {},
       1,
       "failed to do connect handshake, response: \"HTTP/1.1 403 Forbidden\\r\\nContent-Length: 6\\r\\n"
       "Connection: close\\r\\n\\r\\nno\\x1b[2J\"",
       false,
       TestingHttpServer::Answer{.status = 403, .reason = "Forbidden", .body = "no\x1b[2J"}},
      {"hostile: silence",
       {},
       1,
       "reading server HTTP response: context deadline exceeded",
       false,
       TestingHttpServer::Answer{.hold = true},
       seconds(15)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cloud_->ClearCalls();
    const size_t log_before = proxy_->Log().size();
    std::map<std::string, std::string> env = c.env;
    std::optional<TestingHttpServer> hostile;
    if (c.hostile) {
      hostile.emplace(std::map<std::string, TestingHttpServer::Answer>{{cloud_->address(), *c.hostile}});
      env["HTTPS_PROXY"] = "http://127.0.0.1:" + std::to_string(hostile->port());
    }
    Timed t = ListFolders(env);
    EXPECT_EQ(t.run.exit_code, c.exit_code) << t.run.err;
    const std::string proxy_log = proxy_->Log().substr(log_before);
    EXPECT_EQ(proxy_log.find(tunnel) != std::string::npos, c.through_proxy) << proxy_log;
    if (hostile) EXPECT_EQ(hostile->Requests(), std::vector<std::string>{"CONNECT " + cloud_->address() + " HTTP/1.1"});
    // The dialer's lines, in the runtime's log that --debug-grpc shows.
    const bool direct = c.env.count("NO_PROXY") != 0;
    if (c.through_proxy) {
      EXPECT_NE(t.run.err.find("Using proxy " + proxy_host + " for dialing " + cloud_->address()), std::string::npos)
          << t.run.err;
      EXPECT_NE(t.run.err.find("Dial " + proxy_host + " successfully connected to: " + proxy_host), std::string::npos)
          << t.run.err;
    } else if (direct) {
      EXPECT_EQ(t.run.err.find("Using proxy"), std::string::npos) << t.run.err;
      EXPECT_NE(t.run.err.find("Dialing " + cloud_->address() + " with timeout"), std::string::npos) << t.run.err;
      EXPECT_NE(t.run.err.find("Dial " + cloud_->address() + " successfully connected to: " + cloud_->address()),
                std::string::npos)
          << t.run.err;
    }
    if (c.exit_code == 0) {
      EXPECT_NE(t.run.out.find("folder-1"), std::string::npos) << t.run.out;
      EXPECT_FALSE(cloud_->Calls().empty());
    } else {
      EXPECT_NE(t.run.err.find(c.err), std::string::npos) << t.run.err;
      // The cloud saw nothing, no retry waited, and the peer's control
      // characters are shown, not sent to the terminal.
      EXPECT_TRUE(cloud_->Calls().empty());
      EXPECT_LT(t.took, c.within) << t.run.err;
      EXPECT_EQ(t.run.err.find('\x1b'), std::string::npos) << t.run.err;
    }
  }
}

// A proxy named by a host name: one of the hosts file takes the calls as its
// address does; one the name server never answers ends the run at the
// dial's time, though the system's lookup would wait on far longer.
TEST_F(HttpsProxyTest, TheProxysHostNameIsLookedUpWithinTheDial) {
  ResolverStandIn names({{"proxy.hosts.test", "127.0.0.1"}});
  ASSERT_TRUE(names.ok());
  const std::string port = std::to_string(proxy_->port());
  const std::string credentials = std::string(ProxyFixture::kUser) + ":" + ProxyFixture::kPassword;
  Timed named = ListFolders({{"HTTPS_PROXY", "http://" + credentials + "@proxy.hosts.test:" + port}});
  EXPECT_EQ(named.run.exit_code, 0) << named.run.err;
  EXPECT_NE(named.run.out.find("folder-1"), std::string::npos) << named.run.out;
  EXPECT_NE(named.run.err.find("Dial proxy.hosts.test:" + port + " successfully connected to: 127.0.0.1:" + port),
            std::string::npos)
      << named.run.err;
  EXPECT_NE(proxy_->Log().find(std::string("Established connection to host \"") + kHost + "\""), std::string::npos);

  cloud_->ClearCalls();
  Timed silent = ListFolders({{"HTTPS_PROXY", "http://proxy.silent.test:3128"}});
  EXPECT_EQ(silent.run.exit_code, 1);
  EXPECT_NE(silent.run.err.find("cannot look up proxy.silent.test: timed out"), std::string::npos) << silent.run.err;
  EXPECT_LT(silent.took, seconds(15));
  EXPECT_GT(names.Queries(), 0);
  EXPECT_TRUE(cloud_->Calls().empty());
}

// Without --debug-grpc the dialer's lines go to the trace log alone.
TEST_F(HttpsProxyTest, TheDialersLinesGoToTheTraceLog) {
  auto env = cloud_->ClientEnvironment("iam-token-1");
  env["HTTPS_PROXY"] = proxy_->Url();
  const std::string home = MakeTempDir();
  RunResult r = RunOru({"--endpoint", cloud_->address(), "--cloud-id", "cloud-1", "--format", "json",
                        "resource-manager", "folder", "list"},
                       {.env = env, .home = home});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string proxy_host = "127.0.0.1:" + std::to_string(proxy_->port());
  EXPECT_EQ(r.err.find("Dial"), std::string::npos) << r.err;
  const auto logs = DirEntries(home + "/.config/zarvok-cloud/logs");
  ASSERT_EQ(logs.size(), 1u);
  const std::string log = ReadWholeFile(home + "/.config/zarvok-cloud/logs/" + logs[0]);
  for (const std::string& line : {"\tgrpc\tDialing " + proxy_host + " with timeout ",
                                  "\tgrpc\tDial " + proxy_host + " successfully connected to: " + proxy_host + "\n",
                                  "\tgrpc\tUsing proxy " + proxy_host + " for dialing " + cloud_->address() + "\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
}

}  // namespace
}  // namespace oru::testing
