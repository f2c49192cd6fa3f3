#include "cli/pkg/public/compute/serialport/ssh_keys.h"

#include "cli/pkg/keyvalue/values.h"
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

Result<PublicKey> PublicKeyOf(ssh_key key) {
  char* b64 = nullptr;
  if (ssh_pki_export_pubkey_base64(key, &b64) != SSH_OK) {
    return fendral::errors::Plain("cannot read the public half of the SSH key");
  }
  std::string text(b64);
  ssh_string_free_char(b64);
  ORU_ASSIGN_OR_RETURN(std::string wire, keyvalue::DecodeBase64(text));
  const char* type = ssh_key_type_to_char(ssh_key_type(key));
  return PublicKey{.type = type ? type : "", .wire = std::move(wire)};
}

Result<Key> ImportPrivateKey(const std::string& text, const std::string& passphrase) {
  ssh_key key = nullptr;
  if (ssh_pki_import_privkey_base64(text.c_str(), passphrase.empty() ? nullptr : passphrase.c_str(), nullptr,
                                    nullptr, &key) != SSH_OK) {
    return fendral::errors::Plain("cannot read the private key: it is malformed or the passphrase is wrong");
  }
  return Key(key);
}

Result<Key> WithCertificate(ssh_key private_key, std::string_view certificate_line) {
  ORU_ASSIGN_OR_RETURN(oslogin::AuthorizedKey parsed, oslogin::ParseAuthorizedKey(certificate_line));
  ssh_key cert = nullptr;
  const std::string b64 = pkg::strutil::Base64(parsed.wire);
  if (ssh_pki_import_cert_base64(b64.c_str(), ssh_key_type_from_name(parsed.type.c_str()), &cert) != SSH_OK) {
    return fendral::errors::Plain("cannot read the certificate: it is malformed");
  }
  Key owned_cert(cert);
  ssh_key copy = ssh_key_dup(private_key);
  if (copy == nullptr) return fendral::errors::Plain("cannot copy the private key");
  Key out(copy);
  if (ssh_pki_copy_cert_to_privkey(cert, out.get()) != SSH_OK) {
    return fendral::errors::Plain("the certificate does not belong to the private key");
  }
  return out;
}

}  // namespace cli::public_::compute::serialport
