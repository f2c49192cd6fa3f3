#include "pkg/ssh/key_format.h"

#include <array>

#include <fmt/format.h>

#include "pkg/ssh/wire.h"

namespace pkg::ssh {
namespace {

// A key type and how many length-prefixed fields its public key has after
// the type (and, in a certificate, after the nonce).
struct KeyType {
  std::string_view name;
  int key_fields;
};

constexpr std::array<KeyType, 8> kPlainTypes = {{
    {"ssh-rsa", 2},              // e, n
    {"ssh-dss", 4},              // p, q, g, y
    {"ecdsa-sha2-nistp256", 2},  // curve, point
    {"ecdsa-sha2-nistp384", 2},
    {"ecdsa-sha2-nistp521", 2},
    {"ssh-ed25519", 1},                         // public key
    {"sk-ecdsa-sha2-nistp256@openssh.com", 3},  // curve, point, application
    {"sk-ssh-ed25519@openssh.com", 2},          // public key, application
}};

constexpr std::string_view kCertSuffix = "-cert-v01";
constexpr std::string_view kOpenSSHDomain = "@openssh.com";

// The plain type a certificate type certifies ("ssh-rsa" for
// "ssh-rsa-cert-v01@openssh.com"); empty for any other name.
std::string CertifiedType(std::string_view type) {
  if (type.size() <= kCertSuffix.size() + kOpenSSHDomain.size() || !type.ends_with(kOpenSSHDomain)) return "";
  std::string_view base = type.substr(0, type.size() - kOpenSSHDomain.size());
  if (!base.ends_with(kCertSuffix)) return "";
  std::string plain(base.substr(0, base.size() - kCertSuffix.size()));
  // The security-key types carry the domain on the plain name.
  if (plain.starts_with("sk-")) plain += kOpenSSHDomain;
  return plain;
}

const KeyType* FindPlain(std::string_view name) {
  for (const KeyType& t : kPlainTypes) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

// The plain type of a name or of the certificate it names; nullptr for a
// name of no key.
const KeyType* FindAny(std::string_view name) {
  if (const KeyType* t = FindPlain(name)) return t;
  std::string plain = CertifiedType(name);
  return plain.empty() ? nullptr : FindPlain(plain);
}

// Reads one string field into `out`.
bool String(Parser& p, std::string& out) {
  std::string_view field;
  if (!p.String(&field)) return false;
  out.assign(field);
  return true;
}

// The raw wire form of `fields` consecutive strings.
bool Fields(Parser& p, int fields, std::string& out) {
  const std::string_view start = p.rest();
  std::string_view skipped;
  for (int i = 0; i < fields; ++i) {
    if (!p.String(&skipped)) return false;
  }
  out.assign(start.substr(0, start.size() - p.rest().size()));
  return true;
}

}  // namespace

bool IsKeyType(std::string_view type) { return FindAny(type) != nullptr; }

bool IsCertificateType(std::string_view type) { return !CertifiedType(type).empty(); }

bool IsKeyBlob(std::string_view type, std::string_view blob) {
  const KeyType* kind = FindAny(type);
  if (kind == nullptr) return false;
  if (IsCertificateType(type)) return ReadCertificate(type, blob).ok();
  Parser p(blob);
  std::string named, fields;
  return String(p, named) && named == type && Fields(p, kind->key_fields, fields) && p.empty();
}

fendral::errors::Result<Certificate> ReadCertificate(std::string_view type, std::string_view blob) {
  const KeyType* kind = FindAny(type);
  if (kind == nullptr) return fendral::errors::Plain(fmt::format("unknown ssh key type \"{}\"", type));
  Parser r(blob);
  Certificate c;
  std::string principals;
  std::string reserved;
  bool ok = String(r, c.type) && c.type == type && String(r, c.nonce) && Fields(r, kind->key_fields, c.key) &&
            r.U64(&c.serial) && r.U32(&c.cert_type) && String(r, c.key_id) && String(r, principals) &&
            r.U64(&c.valid_after) && r.U64(&c.valid_before) && String(r, c.critical_options) &&
            String(r, c.extensions) && String(r, reserved) && String(r, c.signature_key) && String(r, c.signature) &&
            r.empty();
  if (!ok) return MalformedKey("bad certificate data");
  Parser names(principals);
  while (!names.empty()) {
    std::string name;
    if (!String(names, name)) return MalformedKey("bad certificate principals");
    c.valid_principals.push_back(std::move(name));
  }
  return c;
}

fendral::errors::Error MalformedKey(std::string_view what) {
  return fendral::errors::Plain(fmt::format("malformed ssh key: {}", what));
}

}  // namespace pkg::ssh
