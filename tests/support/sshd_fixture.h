// OpenSSH's own sshd on 127.0.0.1 for the SSH tests, run without
// privileges from a temporary directory: its own Ed25519 host key, passwd
// and group files read through nss_wrapper (every test user is the uid sshd
// runs as), `authorized_keys/<user>` and `principals/<user>` files, and the
// user CA trusted for certificates. Run as root, sshd drops to uid 65534
// first; as the root of a user namespace that cannot (tests started by
// another user), it runs as a plain user of a nested namespace. Never
// touches a system sshd.
//
//   auto ca = tests::testcloud::SshUserCA::Create();
//   auto sshd = SshdFixture::Start(*ca);
//   sshd->AllowPrincipals("tester", {"tester"});
//   // ssh -p sshd->port() tester@127.0.0.1 ...
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/testcloud/ssh_ca.h"

namespace oru::testing {

class SshdFixture {
 public:
  // Starts sshd and waits until its port accepts; a missing peer (sshd,
  // ssh-keygen, libnss_wrapper) fails the calling test with a fatal failure
  // and gives null.
  static std::unique_ptr<SshdFixture> Start(const tests::testcloud::SshUserCA& ca);
  ~SshdFixture();

  int port() const { return port_; }
  const std::string& dir() const { return dir_; }
  // The host key's public line ("ssh-ed25519 AAAA...", no comment).
  std::string HostKey() const;
  // The host key as ssh-keyscan prints it: "[127.0.0.1]:<port> ssh-ed25519 AAAA...".
  std::string KnownHostsLine() const;

  // Adds a passwd entry for the user (idempotent).
  void AddUser(const std::string& user);
  // Appends a key line to the user's authorized keys, adding the user.
  void AuthorizeKey(const std::string& user, const std::string& key_line);
  // Sets the principals a certificate must name for the user, adding the user.
  void AllowPrincipals(const std::string& user, const std::vector<std::string>& principals);
  // What sshd logged so far.
  std::string Log() const;

  // Stops sshd and starts it again, with a new host key when asked; fails
  // the calling test (non-fatally) and gives false when it cannot.
  bool Restart(bool new_host_key);

 private:
  SshdFixture() = default;
  bool MakeHostKey();
  bool Launch();
  void Stop();
  // The command that sshd runs under: setpriv to uid 65534, a nested user
  // namespace, or nothing.
  std::vector<std::string> Wrapper() const;

  std::string dir_;
  std::string ca_public_key_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  bool drop_to_nobody_ = false;
  bool nested_ = false;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace oru::testing
