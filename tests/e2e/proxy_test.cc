// The user's HTTPS proxy, as the real binary uses it against a real one
// (tinyproxy with Basic authorisation): every call of a run goes through
// the proxy's tunnel unless NO_PROXY names the endpoint, and a proxy that
// refuses the tunnel or takes no connection ends the command at once, naming
// the proxy. The cloud listens on 192.0.2.10, an address the tool never
// takes for loopback, so the default rules do not send it direct.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "tests/support/ports.h"
#include "tests/support/proxy_fixture.h"
#include "tests/support/run_oru.h"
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
                         {.env = env});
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
  const int closed_port = FreePort();
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    int exit_code;
    const char* err;     // a part of standard error; empty when the run succeeds
    bool through_proxy;  // whether the proxy tunnelled the run's calls
  };
  const std::vector<Case> cases = {
      {"upper-case variable", {{"HTTPS_PROXY", proxy_->Url()}}, 0, "", true},
      {"lower-case variable", {{"https_proxy", proxy_->Url()}}, 0, "", true},
      {"no-proxy names the endpoint's address", {{"HTTPS_PROXY", proxy_->Url()}, {"NO_PROXY", kHost}}, 0, "", false},
      {"no-proxy range and port", {{"HTTPS_PROXY", proxy_->Url()}, {"NO_PROXY", "192.0.2.0/24"}}, 0, "", false},
      {"wrong password", {{"HTTPS_PROXY", proxy_->Url("wrong-Passw0rd")}}, 1, "through the proxy 127.0.0.1:", false},
      {"nothing listens at the proxy",
       {{"HTTPS_PROXY", "http://" + std::string(ProxyFixture::kUser) + ":" + ProxyFixture::kPassword +
                            "@127.0.0.1:" + std::to_string(closed_port)}},
       1,
       "connection refused",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cloud_->ClearCalls();
    const size_t log_before = proxy_->Log().size();
    Timed t = ListFolders(c.env);
    EXPECT_EQ(t.run.exit_code, c.exit_code) << t.run.err;
    const std::string proxy_log = proxy_->Log().substr(log_before);
    EXPECT_EQ(proxy_log.find(tunnel) != std::string::npos, c.through_proxy) << proxy_log;
    if (c.exit_code == 0) {
      EXPECT_NE(t.run.out.find("folder-1"), std::string::npos) << t.run.out;
      EXPECT_FALSE(cloud_->Calls().empty());
    } else {
      EXPECT_NE(t.run.err.find(c.err), std::string::npos) << t.run.err;
      // The proxy is named, the cloud saw nothing, and no retry waited.
      EXPECT_TRUE(cloud_->Calls().empty());
      EXPECT_LT(t.took, seconds(5)) << t.run.err;
    }
  }
}

}  // namespace
}  // namespace oru::testing
