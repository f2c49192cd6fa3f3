// A throw-away certificate authority and a server certificate for 127.0.0.1
// and localhost, made with OpenSSL when the test cloud starts.
#pragma once

#include <string>

namespace tests::testcloud {

struct TestCertificates {
  std::string ca_pem;
  std::string server_cert_pem;
  std::string server_key_pem;
};

// Aborts when OpenSSL fails: the tests cannot run without it.
TestCertificates MakeTestCertificates();

}  // namespace tests::testcloud
