// The user's HTTPS proxy, as the real binary uses it against a real one
// (tinyproxy with Basic authorisation) and against hostile ones written for
// the test: every call of a run goes through the proxy's tunnel unless
// NO_PROXY names the endpoint, and a proxy that refuses the tunnel, takes no
// connection, answers with garbage or closes the tunnel ends the command
// within seconds and a bounded memory, with the dialer's error; a tunnel
// that goes silent is noticed by the connection's keepalive, and a server
// that speaks no HTTP/2 ends the dial at once. The cloud listens on 192.0.2.10,
// an address the tool never takes for loopback, so the default rules do not
// send it direct.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "pkg/strutil/base64.h"
#include "tests/support/background_process.h"
#include "tests/support/hang_guard.h"
#include "tests/support/ports.h"
#include "tests/support/proxy_fixture.h"
#include "tests/support/resolver_stand_in.h"
#include "tests/support/run_oru.h"
#include "tests/support/testing_http_server.h"
#include "tests/testcloud/certs.h"
#include "tests/testcloud/secrets.h"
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

  // Against the cloud, or the server at `endpoint`; `flags` go first.
  Timed ListFolders(std::map<std::string, std::string> env, std::string endpoint = "",
                    std::vector<std::string> flags = {}) {
    for (const auto& [k, v] : cloud_->ClientEnvironment("iam-token-1")) env.emplace(k, v);
    if (endpoint.empty()) endpoint = cloud_->address();
    std::vector<std::string> args = {"--endpoint", endpoint, "--cloud-id", "cloud-1", "--format", "json"};
    args.insert(args.end(), flags.begin(), flags.end());
    for (const char* word : {"resource-manager", "folder", "list", "--debug", "--debug-grpc"}) args.push_back(word);
    auto start = std::chrono::steady_clock::now();
    RunResult r = RunOru(args, {.env = env, .memory_mib = kMemoryMib});
    return {r, std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start)};
  }

  // Starts OpenSSL's TLS server on the cloud's host with the cloud's
  // certificate, offering no HTTP/2; its address.
  std::string NoHTTP2Server() {
    const std::string dir = MakeTempDir();
    std::ofstream(dir + "/cert.pem") << leaf_.cert_pem;
    std::ofstream(dir + "/key.pem") << leaf_.key_pem;
    const int port = FreePort();
    const std::string address = std::string(kHost) + ":" + std::to_string(port);
    tls_server_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"/usr/bin/openssl", "s_server", "-www", "-accept", address, "-cert", dir + "/cert.pem",
                                 "-key", dir + "/key.pem"},
        std::map<std::string, std::string>{}, dir + "/out", dir + "/err");
    EXPECT_TRUE(WaitUntil([&] { return Listens(port, kHost); }, milliseconds(10))) << tls_server_->Err();
    return address;
  }

  std::unique_ptr<ProxyFixture> proxy_;
  std::unique_ptr<BackgroundProcess> tls_server_;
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
    std::string endpoint;            // the server called, when not the cloud
    std::vector<std::string> flags;  // global flags of the run
    size_t connects = 1;             // the tunnels the hostile proxy is asked for
    std::string user_info;           // the user and password of the hostile proxy's URL
    std::string authorization;       // the Proxy-Authorization the hostile proxy is sent, when given
  };
  // A TLS server that offers no HTTP/2 in its handshake, on the cloud's
  // address; its certificate is good, so only the protocol stands in the way.
  const std::string no_http2 = NoHTTP2Server();
  const std::string speaks_no_http2 = "the server does not speak HTTP/2: its TLS handshake chose no \"h2\" protocol";
  // A tunnel to the cloud that passes 3000 bytes (the TLS handshake and the
  // first call) and then nothing, held open: the connection is ready, the
  // call's answer never arrives.
  const TestingHttpServer::Answer goes_silent{
      .raw = "HTTP/1.1 200 Connection established\r\n\r\n", .tunnel = cloud_->address(), .tunnel_bytes = 3000};
  // A proxy that refuses the tunnel and repeats what it was sent: the
  // password and the authorisation made of it are shown hidden.
  const std::string repeating_user_info = "alice:PXpass1";
  const std::string sent_authorisation = pkg::strutil::Base64(repeating_user_info);
  tests::testcloud::AddSecret("proxy password", "PXpass1");
  tests::testcloud::AddSecret("proxy authorisation", sent_authorisation);
  const std::string repeated = "got Basic " + sent_authorisation + " for alice with PXpass1";
  // A token given as the user, which a refusal repeats: hidden as well.
  const std::string token_user = "proxy-Token-77";
  const std::string token_authorisation = pkg::strutil::Base64(token_user + ":");
  tests::testcloud::AddSecret("proxy token", token_user);
  const std::string repeated_token = "got Basic " + token_authorisation + " for " + token_user;
  // A password typed into the address as it is, "#" and all.
  const std::string typed_user_info = "alice:Pr0xyPass#word99";
  tests::testcloud::AddSecret("typed proxy password", "Pr0xyPass#word99");
  const std::string went_silent =
      "ERROR: rpc error: code = Unavailable desc = the connection to the server went silent: a keepalive ping got no "
      "answer within 5s";
  const std::vector<Case> cases = {
      {"upper-case variable", {{"HTTPS_PROXY", proxy_->Url()}}, 0, "", true},
      {"lower-case variable", {{"https_proxy", proxy_->Url()}}, 0, "", true},
      {"no scheme: http", {{"HTTPS_PROXY", credentials + "@" + proxy_host}}, 0, "", true},
      {"https scheme: the same plain tunnel",
       {{"HTTPS_PROXY", "https://" + credentials + "@" + proxy_host}},
       0,
       "",
       true},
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
      {"hostile: a refusal that repeats the credentials",
       {},
       1,
       "failed to do connect handshake, response: \"HTTP/1.1 407 Proxy Authentication Required\\r\\nContent-Length: " +
           std::to_string(repeated.size()) +
           "\\r\\nConnection: close\\r\\n\\r\\ngot Basic *** hidden *** for alice with *** hidden ***\"",
       false,
       TestingHttpServer::Answer{.status = 407, .reason = "Proxy Authentication Required", .body = repeated},
       "",
       {},
       1,
       repeating_user_info},
      {"hostile: a refusal that repeats the token given as the user",
       {},
       1,
       "\\r\\n\\r\\ngot Basic *** hidden *** for *** hidden ***\"",
       false,
       TestingHttpServer::Answer{.status = 407, .reason = "Proxy Authentication Required", .body = repeated_token},
       "",
       {},
       1,
       token_user},
      {"hostile: a password typed with a \"#\" is sent as typed",
       {},
       0,
       "",
       false,
       TestingHttpServer::Answer{.raw = "HTTP/1.1 200 Connection established\r\n\r\n", .tunnel = cloud_->address()},
       "",
       {},
       1,
       typed_user_info,
       "Basic " + pkg::strutil::Base64(typed_user_info)},
      // A proxy silent for 13 s is taken for stalled; the rest is start-up.
      {"hostile: silence",
       {},
       1,
       "reading server HTTP response: context deadline exceeded",
       false,
       TestingHttpServer::Answer{.hold = true}},
      // Silent for 12 s, then the tunnel: a proxy slow to reach the server.
      {"hostile: a slow answer",
       {},
       0,
       "",
       false,
       TestingHttpServer::Answer{
           .raw = "HTTP/1.1 200 Connection established\r\n\r\n", .tunnel = cloud_->address(), .delay = seconds(12)}},
      {"hostile: the tunnel closes before TLS",
       {},
       1,
       "the proxy closed the tunnel to " + cloud_->address() + " before the TLS handshake",
       false,
       TestingHttpServer::Answer{.raw = "HTTP/1.1 200 OK\r\n\r\n"}},
      // The keepalive notices the silence; a retry dials a new tunnel.
      {"hostile: the tunnel goes silent", {}, 1, went_silent, false, goes_silent, "", {"--retry", "0"}},
      {"hostile: the tunnel goes silent, retried", {}, 1, went_silent, false, goes_silent, "", {"--retry", "1"}, 2},
      {"no HTTP/2, direct",
       {{"HTTPS_PROXY", proxy_->Url()}, {"NO_PROXY", kHost}},
       1,
       speaks_no_http2,
       false,
       std::nullopt,
       no_http2},
      {"no HTTP/2, through the proxy",
       {{"HTTPS_PROXY", proxy_->Url()}},
       1,
       speaks_no_http2,
       true,
       std::nullopt,
       no_http2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cloud_->ClearCalls();
    const size_t log_before = proxy_->Log().size();
    std::map<std::string, std::string> env = c.env;
    const std::string endpoint = c.endpoint.empty() ? cloud_->address() : c.endpoint;
    std::optional<TestingHttpServer> hostile;
    if (c.hostile) {
      hostile.emplace(std::map<std::string, TestingHttpServer::Answer>{{endpoint, *c.hostile}});
      const std::string user = c.user_info.empty() ? "" : c.user_info + "@";
      env["HTTPS_PROXY"] = "http://" + user + "127.0.0.1:" + std::to_string(hostile->port());
    }
    Timed t = ListFolders(env, c.endpoint, c.flags);
    EXPECT_EQ(t.run.exit_code, c.exit_code) << t.run.err;
    const std::string proxy_log = proxy_->Log().substr(log_before);
    EXPECT_EQ(proxy_log.find(tunnel) != std::string::npos, c.through_proxy) << proxy_log;
    if (hostile) {
      EXPECT_EQ(hostile->Requests(), std::vector<std::string>(c.connects, "CONNECT " + endpoint + " HTTP/1.1"));
      if (!c.authorization.empty()) {
        for (const std::string& head : hostile->Heads()) {
          EXPECT_NE(head.find("\r\nProxy-Authorization: " + c.authorization + "\r\n"), std::string::npos) << head;
        }
      }
    }
    // The dialer's lines, in the runtime's log that --debug-grpc shows.
    const bool direct = c.env.count("NO_PROXY") != 0 && c.exit_code == 0;
    if (c.through_proxy) {
      EXPECT_NE(t.run.err.find("Using proxy " + proxy_host + " for dialing " + endpoint), std::string::npos)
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
      // The cloud saw nothing (but what went through before the silence),
      // no retry waited, and the peer's control characters are shown, not
      // sent to the terminal.
      if (!c.hostile || c.hostile->tunnel.empty()) EXPECT_TRUE(cloud_->Calls().empty());
      EXPECT_EQ(t.run.err.find('\x1b'), std::string::npos) << t.run.err;
    }
  }
}

// An endpoint in another form that the connection reads goes through the
// proxy as well, to the address it names, whose certificate is checked.
// The services' addresses, as the endpoint list gives them, make a second
// relayed channel: the run gets room for both.
TEST_F(HttpsProxyTest, AnEndpointWithASchemeGoesThroughTheProxyToItsAddress) {
  const std::string proxy_host = "127.0.0.1:" + std::to_string(proxy_->port());
  auto env = cloud_->ClientEnvironment("iam-token-1");
  env["HTTPS_PROXY"] = proxy_->Url();
  for (const std::string& endpoint : {"dns:///" + cloud_->address(), "ipv4:" + cloud_->address()}) {
    SCOPED_TRACE(endpoint);
    const size_t log_before = proxy_->Log().size();
    RunResult r = RunOru({"--endpoint", endpoint, "--cloud-id", "cloud-1", "--retry", "0", "resource-manager", "folder",
                          "list", "--debug-grpc"},
                         {.env = env, .memory_mib = 2 * kMemoryMib});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("folder-1"), std::string::npos) << r.out;
    EXPECT_NE(proxy_->Log().substr(log_before).find(std::string("Established connection to host \"") + kHost + "\""),
              std::string::npos);
    EXPECT_NE(r.err.find("Using proxy " + proxy_host + " for dialing " + cloud_->address()), std::string::npos)
        << r.err;
  }
}

// A live server whose answer takes longer than the keepalive lets pass
// without a word (10 s) gets its pings and answers them: the call is not
// cut, and the server, at its usual ping policy, does not refuse them.
TEST_F(HttpsProxyTest, ASlowAnswerOutlastsTheKeepalive) {
  const std::string method = "/zarvok.cloud.resourcemanager.v1.FolderService/List";
  cloud_->SetHandler(method, tests::testcloud::Delayed(seconds(25), [&](const tests::testcloud::RecordedCall& call,
                                                                        tests::testcloud::Reply& reply) {
                       return cloud_->AnswerFromStore(method, call, reply);
                     }));
  Timed t = ListFolders({{"HTTPS_PROXY", proxy_->Url()}}, "", {"--retry", "0"});
  EXPECT_EQ(t.run.exit_code, 0) << t.run.err;
  EXPECT_NE(t.run.out.find("folder-1"), std::string::npos) << t.run.out;
  EXPECT_GE(t.took, seconds(25));
  EXPECT_EQ(cloud_->Calls(method).size(), 1u);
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
  EXPECT_LT(silent.took, oru::testing::kHangGuard);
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
