// Debian's tinyproxy on 127.0.0.1 as the user's HTTPS proxy: it tunnels
// CONNECT requests to any port for a client that gives the fixture's user
// and password as Basic authorisation, and logs each request it takes. The
// password and the authorisation it makes are known to the secret scanner,
// so no run's trace log or standard error may hold them.
//
//   auto proxy = ProxyFixture::Start();
//   RunOru({...}, {.env = {{"HTTPS_PROXY", proxy->Url()}}});
//   EXPECT_NE(proxy->Log().find("CONNECT"), std::string::npos);
#pragma once

#include <memory>
#include <string>

#include "tests/support/background_process.h"

namespace oru::testing {

class ProxyFixture {
 public:
  static constexpr const char* kUser = "proxy-user-1";
  static constexpr const char* kPassword = "proxy-Passw0rd-1";

  // Starts the proxy and waits until it listens; a missing tinyproxy fails
  // the calling test with a fatal failure and gives null.
  static std::unique_ptr<ProxyFixture> Start();
  ~ProxyFixture();

  int port() const { return port_; }
  // "http://user:password@127.0.0.1:PORT", with another password when given.
  std::string Url(const std::string& password = kPassword) const;
  // What the proxy logged so far.
  std::string Log() const;

 private:
  ProxyFixture() = default;

  std::string dir_;
  int port_ = 0;
  std::unique_ptr<BackgroundProcess> process_;
};

}  // namespace oru::testing
