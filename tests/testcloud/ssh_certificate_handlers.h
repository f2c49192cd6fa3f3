// The SSH certificate service of the test cloud: Generate signs the request's
// public key with a user CA, for `os_login` as the principal or "tester"
// without one. A test changes how the next certificates come out (no
// principals, expired, a principal of its choice, a plain key).
//
//   auto ca = tests::testcloud::SshUserCA::Create();
//   auto certs = tests::testcloud::SshCertificateHandlers::Install(*cloud, *ca);
//   certs->SetIssue({.principals = {"-oProxyCommand=touch x"}});
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/testcloud/ssh_ca.h"
#include "tests/testcloud/test_cloud.h"

namespace tests::testcloud {

// How the handler signs.
//   principals: nullopt: `os_login`, else "tester"; a list (empty too) as given.
struct CertificateIssue {
  std::optional<std::vector<std::string>> principals;
  std::string validity = "-5m:+1h";
  bool plain_key = false;
};

class SshCertificateHandlers {
 public:
  // The CA must outlive the cloud's use of the handler.
  static std::shared_ptr<SshCertificateHandlers> Install(TestCloud& cloud, const SshUserCA& ca);

  void SetIssue(CertificateIssue issue);

 private:
  explicit SshCertificateHandlers(const SshUserCA& ca) : ca_(ca) {}

  const SshUserCA& ca_;
  mutable std::mutex mu_;
  CertificateIssue issue_;
};

}  // namespace tests::testcloud
