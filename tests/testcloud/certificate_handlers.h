// The certificate manager as the test cloud keeps it, beyond plain CRUD: an
// imported certificate's chain is parsed (subject, issuer, serial, validity,
// the domains of its subject alternative names) and kept with its key; a
// requested certificate is managed, with one challenge per domain, and is
// issued at once by the test cloud's own certificate authority with a fresh
// RSA key; content answers the chain (leaf first) and the key in PKCS#1 or
// PKCS#8 as asked; Get and List leave out the challenges unless the view is
// FULL. Every private key handed out is a secret no trace log may hold.
//
//   auto certificates = tests::testcloud::CertificateHandlers::Install(*cloud);
//   certificates->ca_pem();  // the authority that signs managed certificates
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/testcloud/test_cloud.h"

namespace tests::testcloud {

class CertificateHandlers : public std::enable_shared_from_this<CertificateHandlers> {
 public:
  static constexpr char kService[] = "zarvok.cloud.certificatemanager.v1.CertificateService";

  static std::shared_ptr<CertificateHandlers> Install(TestCloud& cloud);

  const std::string& ca_pem() const { return ca_pem_; }

  // The parts of one kept certificate.
  struct Content {
    std::vector<std::string> chain;  // PEM, one certificate each
    std::string key_pem;             // PKCS#8
  };

 private:
  explicit CertificateHandlers(TestCloud& cloud) : cloud_(cloud) {}
  void InstallImport();
  void InstallRequest();
  void InstallContent();
  void InstallViews();

  TestCloud& cloud_;
  std::string ca_pem_;
  std::string ca_key_pem_;
  mutable std::mutex mu_;
  std::map<std::string, Content> contents_;  // by certificate id
  long next_serial_ = 100;
};

}  // namespace tests::testcloud
