#include "tests/support/proxy_fixture.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "pkg/strutil/base64.h"
#include "tests/support/hang_guard.h"
#include "tests/support/ports.h"
#include "tests/support/run_oru.h"
#include "tests/testcloud/secrets.h"

namespace oru::testing {

namespace {

constexpr const char* kTinyproxy = "/usr/bin/tinyproxy";

}  // namespace

std::unique_ptr<ProxyFixture> ProxyFixture::Start() {
  if (::access(kTinyproxy, X_OK) != 0) {
    ADD_FAILURE() << kTinyproxy << " is missing (scripts/install-deps installs tinyproxy)";
    return nullptr;
  }
  tests::testcloud::AddSecret("proxy password", kPassword);
  tests::testcloud::AddSecret("proxy authorisation",
                              pkg::strutil::Base64(std::string(kUser) + ":" + std::string(kPassword)));
  std::unique_ptr<ProxyFixture> proxy(new ProxyFixture());
  proxy->dir_ = MakeTempDir();
  proxy->port_ = FreePort();
  // Run as root it would switch to its own user, who cannot write the log.
  const std::string user = ::geteuid() == 0 ? "User root\nGroup root\n" : "";
  std::ofstream(proxy->dir_ + "/tinyproxy.conf")
      << user << "Port " << proxy->port_ << "\nListen 127.0.0.1\nTimeout 60\nMaxClients 50\n"
      << "LogFile \"" << proxy->dir_ << "/tinyproxy.log\"\nLogLevel Info\nAllow 127.0.0.1\n"
      << "BasicAuth " << kUser << " " << kPassword << "\n";
  proxy->process_ = std::make_unique<BackgroundProcess>(
      std::vector<std::string>{kTinyproxy, "-d", "-c", proxy->dir_ + "/tinyproxy.conf"},
      std::map<std::string, std::string>{}, proxy->dir_ + "/stdout.log", proxy->dir_ + "/stderr.log");
  const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
  while (!Listens(proxy->port_)) {
    if (proxy->process_->Wait(std::chrono::milliseconds(0)) >= 0 || std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "tinyproxy did not start: " << proxy->process_->Err() << proxy->Log();
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return proxy;
}

ProxyFixture::~ProxyFixture() = default;

std::string ProxyFixture::Url(const std::string& password) const {
  return std::string("http://") + kUser + ":" + password + "@127.0.0.1:" + std::to_string(port_);
}

std::string ProxyFixture::Log() const { return ReadWholeFile(dir_ + "/tinyproxy.log"); }

}  // namespace oru::testing
