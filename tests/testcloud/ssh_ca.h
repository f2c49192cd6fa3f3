// A user certificate authority for the SSH tests: an Ed25519 key made with
// ssh-keygen when created, which signs public keys as OpenSSH user
// certificates and which an sshd trusts through TrustedUserCAKeys. Its
// directory is removed when it is destroyed.
//
//   auto ca = tests::testcloud::SshUserCA::Create();
//   auto cert = ca->Sign("ssh-rsa AAAA... comment", {.principals = {"alice"}});
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fendral/errors/error.h"

namespace tests::testcloud {

// What a program printed and how it ended (the exit status, or 128 plus
// the signal that ended it; -1 when it could not be started).
struct ProgramResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs argv[0] found on the search path, with standard input from the null
// device, and waits for it.
ProgramResult RunProgram(const std::vector<std::string>& argv);

// How a certificate is signed.
//   principals: none gives a certificate without principals.
//   validity: ssh-keygen's -V text.
//   plain_key: answer the public key itself instead of a certificate.
struct SignOptions {
  std::vector<std::string> principals;
  std::string validity = "-5m:+1h";
  std::string identity = "test";
  bool plain_key = false;
};

class SshUserCA {
 public:
  // Aborts when ssh-keygen is missing or fails: a missing peer fails the tests.
  static std::unique_ptr<SshUserCA> Create();
  ~SshUserCA();

  const std::string& dir() const { return dir_; }
  const std::string& private_key_path() const { return key_path_; }
  std::string public_key_path() const { return key_path_ + ".pub"; }
  // The CA's public key line.
  std::string PublicKey() const;

  // The certificate line of `public_key` (one authorized-keys line), without
  // the final line break; thread-safe.
  fendral::errors::Result<std::string> Sign(const std::string& public_key, const SignOptions& options) const;

 private:
  SshUserCA() = default;

  std::string dir_;
  std::string key_path_;
};

}  // namespace tests::testcloud
