#include "cli/pkg/public/compute/ssh/args.h"

#include <arpa/inet.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/strutil/quote.h"

namespace cli::public_::compute::ssh {

namespace {

std::string EscapePercent(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '%') out += '%';
    out += c;
  }
  return out;
}

// A double-quoted value of ssh's configuration syntax.
std::string QuoteConfigValue(const std::string& value) {
  std::string out = "\"";
  for (char c : EscapePercent(value)) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::vector<std::string> GenSSHArgs(const std::string& instance_id, const std::string& identity,
                                    const std::string& user, const std::string& address,
                                    const std::string& known_hosts, const std::vector<std::string>& rest) {
  std::vector<std::string> args = {
      "-o", "HostKeyAlias=compute." + instance_id,
      "-o", "StrictHostKeyChecking=accept-new",
      "-o", "IdentitiesOnly=yes",
      "-o", "PubkeyAcceptedKeyTypes=+ssh-rsa-cert-v01@openssh.com",
  };
  // ssh drops an -i file it cannot find under its literal name before it
  // expands "%" tokens in it, so such a path can only go in as an option.
  if (identity.find('%') == std::string::npos) {
    args.insert(args.end(), {"-i", identity});
  } else {
    args.insert(args.end(), {"-o", "IdentityFile=" + QuoteConfigValue(identity)});
  }
  args.push_back(user.empty() ? address : user + "@" + address);
  if (!known_hosts.empty()) args.insert(args.end(), {"-o", "UserKnownHostsFile=" + QuoteConfigValue(known_hosts)});
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

fendral::errors::Error CheckDestination(const std::string& user, const std::string& address) {
  if (user.starts_with("-")) {
    return framework::clierrors::Newf("refusing user name {} for ssh: it starts with \"-\"", pkg::strutil::Quote(user));
  }
  for (unsigned char c : user) {
    if (c <= ' ' || c == 0x7f) {
      return framework::clierrors::Newf("refusing user name {} for ssh: it holds blanks or control characters",
                                        pkg::strutil::Quote(user));
    }
  }
  unsigned char buf[16];
  if (::inet_pton(AF_INET, address.c_str(), buf) != 1 && ::inet_pton(AF_INET6, address.c_str(), buf) != 1) {
    return framework::clierrors::Newf("refusing address {} for ssh: it is not an IP address",
                                      pkg::strutil::Quote(address));
  }
  return nullptr;
}

}  // namespace cli::public_::compute::ssh
