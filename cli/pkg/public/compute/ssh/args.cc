#include "cli/pkg/public/compute/ssh/args.h"

#include <algorithm>
#include <string_view>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/strutil/quote.h"

namespace cli::public_::compute::ssh {

namespace {

constexpr std::string_view kUriScheme = "ssh://";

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
  // ssh takes the destination as one argument, with no shell: only a
  // leading "-" (an option), a control character, an "@" in the address
  // (ssh splits at the last one) or a leading "ssh://" (read as an address
  // with its own user and port) would make it mean something else.
  auto refuse = [](std::string_view what, const std::string& text, std::string_view why) {
    return framework::clierrors::Newf("refusing {} {} for ssh: {}", what, pkg::strutil::Quote(text), why);
  };
  auto has_control = [](const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < ' ' || c == 0x7f; });
  };
  if (user.starts_with("-")) return refuse("user name", user, "it starts with \"-\"");
  if (has_control(user)) return refuse("user name", user, "it holds control characters");
  if (user.starts_with(kUriScheme)) return refuse("user name", user, "it starts with \"ssh://\"");
  if (address.starts_with("-")) return refuse("address", address, "it starts with \"-\"");
  if (has_control(address)) return refuse("address", address, "it holds control characters");
  if (address.find('@') != std::string::npos) return refuse("address", address, "it holds \"@\"");
  if (user.empty() && address.starts_with(kUriScheme)) {
    return refuse("address", address, "it starts with \"ssh://\"");
  }
  return nullptr;
}

}  // namespace cli::public_::compute::ssh
