#include "cli/pkg/public/compute/serialport/ssh_keys.h"

#include "cli/pkg/public/compute/oslogin/certificate.h"
#include "pkg/strutil/base64.h"

namespace cli::public_::compute::serialport {

using fendral::errors::Result;

std::string PublicKey::AuthorizedKey() const { return type + " " + pkg::strutil::Base64(wire) + "\n"; }

bool CompareSSHKeys(std::string_view line, std::string_view login, std::string_view wire) {
  size_t colon = line.find(':');
  if (colon == std::string_view::npos || line.substr(0, colon) != login) return false;
  auto key = oslogin::ParseAuthorizedKey(line.substr(colon + 1));
  return key.ok() && key->wire == wire;
}

std::pair<std::string, bool> AppendSSHKeys(std::string_view value, std::string_view login, const PublicKey& key) {
  std::string out;
  while (!value.empty()) {
    size_t end = value.find('\n');
    std::string_view line = value.substr(0, end);
    value.remove_prefix(end == std::string_view::npos ? value.size() : end + 1);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (CompareSSHKeys(line, login, key.wire)) return {std::string(), false};
    out.append(line).push_back('\n');
  }
  out.append(login).append(":").append(key.AuthorizedKey());
  return {std::move(out), true};
}

PublicKey PublicKeyOf(const Key& key) {
  return PublicKey{.type = std::string(pkg::ssh::BlobType(key.PublicBlob())), .wire = key.PublicBlob()};
}

Result<Key> ImportPrivateKey(const std::string& text, const std::string& passphrase) {
  return Key::Parse(text, passphrase);
}

Result<Key> WithCertificate(const Key& private_key, std::string_view certificate_line) {
  ORU_ASSIGN_OR_RETURN(oslogin::AuthorizedKey parsed, oslogin::ParseAuthorizedKey(certificate_line));
  return private_key.WithCertificate(parsed.wire);
}

}  // namespace cli::public_::compute::serialport
