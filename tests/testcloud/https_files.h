// A loopback HTTPS server of fixed files, with a certificate for 127.0.0.1
// from a CA of its own (or the certificates a test gives), which a child
// trusts through the roots file that names the test cloud's CA too. It can
// stand in for a proxy too: a connection that opens with CONNECT is answered
// 200 and then served over TLS as if it had reached the host it named. It
// reads a request's head and answers, leaving any body unread.
//
//   HttpsFiles storage({{"/cloud-certs/serialssh-knownhosts", {.body = line}}});
//   cloud->SetEndpoint("storage", storage.address());
//   env["GRPC_DEFAULT_SSL_ROOTS_FILE_PATH"] = storage.RootsWith(cloud->ca_file());
#pragma once

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/testcloud/certs.h"

namespace tests::testcloud {

class HttpsFiles {
 public:
  struct Answer {
    int status = 200;
    std::string reason = "OK";
    std::string body;
    // Further headers of the answer, "Name: value" each.
    std::vector<std::string> headers;
  };
  struct Options {
    // When set, a request without an Authorization header is answered 401
    // with a Basic challenge of this realm (and the path's own headers).
    std::string basic_realm;
    // What it serves with, its CA's certificate then in ca_file(); a fresh
    // CA and a certificate for 127.0.0.1 and localhost when null.
    const TestCertificates* certificates;
  };
  // Paths not in the map answer 404 Not Found.
  explicit HttpsFiles(std::map<std::string, Answer> answers, Options options = {});
  ~HttpsFiles();
  HttpsFiles(const HttpsFiles&) = delete;
  HttpsFiles& operator=(const HttpsFiles&) = delete;

  // "127.0.0.1:PORT".
  const std::string& address() const { return address_; }
  // A file holding the CA's certificate.
  const std::string& ca_file() const { return ca_file_; }
  // A new roots file of this server's CA and the certificates of the roots
  // file `other` (the test cloud's, another peer's).
  std::string RootsWith(const std::string& other) const;
  // The request paths served so far, in order.
  std::vector<std::string> Paths() const;
  // The value of one request header (name matched in any letter case) of
  // each request so far, in order; "" for a request without it.
  std::vector<std::string> Headers(const std::string& name) const;
  // The "host:port" of each CONNECT so far, in order.
  std::vector<std::string> Tunnels() const;

 private:
  struct State;
  void Loop();
  std::unique_ptr<State> state_;
  std::string address_;
  std::string ca_file_;
  std::thread thread_;
};

}  // namespace tests::testcloud
