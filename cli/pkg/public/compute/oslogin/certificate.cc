#include "cli/pkg/public/compute/oslogin/certificate.h"

#include <array>

#include <fmt/format.h>

#include "cli/pkg/keyvalue/values.h"
#include "pkg/ssh/wire.h"

namespace cli::public_::compute::oslogin {

namespace {

using fendral::errors::Result;

// A key type and how many length-prefixed fields its public key has after
// the type (and, in a certificate, after the nonce).
struct KeyType {
  std::string_view name;
  int key_fields;
};

constexpr std::array<KeyType, 8> kPlainTypes = {{
    {"ssh-rsa", 2},                             // e, n
    {"ssh-dss", 4},                             // p, q, g, y
    {"ecdsa-sha2-nistp256", 2},                 // curve, point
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

const KeyType* FindAny(std::string_view name) {
  if (const KeyType* t = FindPlain(name)) return t;
  std::string plain = CertifiedType(name);
  return plain.empty() ? nullptr : FindPlain(plain);
}

// Reads one string field into `out`.
bool String(pkg::ssh::Parser& p, std::string& out) {
  std::string_view field;
  if (!p.String(&field)) return false;
  out.assign(field);
  return true;
}

// The raw wire form of `fields` consecutive strings.
bool Fields(pkg::ssh::Parser& p, int fields, std::string& out) {
  const std::string_view start = p.rest();
  std::string_view skipped;
  for (int i = 0; i < fields; ++i) {
    if (!p.String(&skipped)) return false;
  }
  out.assign(start.substr(0, start.size() - p.rest().size()));
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

std::string_view NextWord(std::string_view& s) {
  size_t end = 0;
  while (end < s.size() && !IsBlank(s[end])) ++end;
  std::string_view word = s.substr(0, end);
  s.remove_prefix(end);
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return word;
}

// Skips the options field of a line: up to the first blank outside double
// quotes; a backslash in quotes escapes the next character.
bool SkipOptions(std::string_view& s) {
  bool quoted = false;
  size_t i = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (quoted && c == '\\' && i + 1 < s.size()) {
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && IsBlank(c)) {
      break;
    }
  }
  if (quoted) return false;
  s.remove_prefix(i);
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return true;
}

fendral::errors::Error Malformed(std::string_view what) {
  return fendral::errors::Plain(fmt::format("malformed ssh key: {}", what));
}

}  // namespace

bool IsCertificateType(std::string_view type) { return !CertifiedType(type).empty(); }

Result<AuthorizedKey> ParseAuthorizedKey(std::string_view line) {
  std::string_view rest = TrimBlanks(line);
  if (rest.empty()) return Malformed("the line is empty");
  std::string_view probe = rest;
  if (FindAny(NextWord(probe)) == nullptr) {
    if (!SkipOptions(rest)) return Malformed("unterminated quote in options");
  }
  std::string_view type = NextWord(rest);
  const KeyType* kind = FindAny(type);
  if (kind == nullptr) return fendral::errors::Plain(fmt::format("unknown ssh key type \"{}\"", type));
  std::string_view encoded = NextWord(rest);
  auto wire = keyvalue::DecodeBase64(encoded);
  if (encoded.empty() || !wire.ok()) return Malformed("invalid Base64");

  pkg::ssh::Parser r(*wire);
  std::string inner_type;
  if (!String(r, inner_type)) return Malformed("truncated key type");
  if (inner_type != type) return Malformed(fmt::format("key type \"{}\" inside a \"{}\" line", inner_type, type));
  AuthorizedKey key{.type = std::string(type), .wire = std::move(*wire), .comment = std::string(TrimBlanks(rest))};
  if (!IsCertificateType(type)) {
    std::string fields;
    if (!Fields(r, kind->key_fields, fields) || !r.empty()) return Malformed("bad public key data");
  } else {
    ORU_RETURN_IF_ERROR(ParseCertificate(key).error());
  }
  return key;
}

Result<std::optional<Certificate>> ParseCertificate(const AuthorizedKey& key) {
  if (!IsCertificateType(key.type)) return std::optional<Certificate>();
  const KeyType* kind = FindAny(key.type);
  if (kind == nullptr) return fendral::errors::Plain(fmt::format("unknown ssh key type \"{}\"", key.type));
  pkg::ssh::Parser r(key.wire);
  Certificate c;
  std::string principals;
  std::string reserved;
  bool ok = String(r, c.type) && c.type == key.type && String(r, c.nonce) && Fields(r, kind->key_fields, c.key) &&
            r.U64(&c.serial) && r.U32(&c.cert_type) && String(r, c.key_id) && String(r, principals) &&
            r.U64(&c.valid_after) && r.U64(&c.valid_before) && String(r, c.critical_options) &&
            String(r, c.extensions) && String(r, reserved) && String(r, c.signature_key) && String(r, c.signature) &&
            r.empty();
  if (!ok) return Malformed("bad certificate data");
  pkg::ssh::Parser names(principals);
  while (!names.empty()) {
    std::string name;
    if (!String(names, name)) return Malformed("bad certificate principals");
    c.valid_principals.push_back(std::move(name));
  }
  return std::optional<Certificate>(std::move(c));
}

}  // namespace cli::public_::compute::oslogin
