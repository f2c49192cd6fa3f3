#include "cli/pkg/public/compute/oslogin/certificate.h"

#include <array>

#include <fmt/format.h>

#include "cli/pkg/keyvalue/values.h"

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

// Reads the wire fields of a key or certificate; every read checks the
// length left.
class WireReader {
 public:
  explicit WireReader(std::string_view data) : data_(data) {}

  bool String(std::string& out) {
    uint32_t n = 0;
    if (!Uint32(n) || n > data_.size()) return false;
    out.assign(data_.substr(0, n));
    data_.remove_prefix(n);
    return true;
  }
  bool Uint32(uint32_t& out) {
    if (data_.size() < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) out = (out << 8) | static_cast<unsigned char>(data_[i]);
    data_.remove_prefix(4);
    return true;
  }
  bool Uint64(uint64_t& out) {
    uint32_t hi = 0, lo = 0;
    if (!Uint32(hi) || !Uint32(lo)) return false;
    out = (static_cast<uint64_t>(hi) << 32) | lo;
    return true;
  }
  // The raw wire form of `fields` consecutive strings.
  bool Fields(int fields, std::string& out) {
    std::string_view start = data_;
    std::string skipped;
    for (int i = 0; i < fields; ++i) {
      if (!String(skipped)) return false;
    }
    out.assign(start.substr(0, start.size() - data_.size()));
    return true;
  }
  bool Empty() const { return data_.empty(); }

 private:
  std::string_view data_;
};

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

std::string WireString(std::string_view data) {
  std::string out;
  uint32_t n = static_cast<uint32_t>(data.size());
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((n >> shift) & 0xff));
  out.append(data);
  return out;
}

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

  WireReader r(*wire);
  std::string inner_type;
  if (!r.String(inner_type)) return Malformed("truncated key type");
  if (inner_type != type) return Malformed(fmt::format("key type \"{}\" inside a \"{}\" line", inner_type, type));
  AuthorizedKey key{.type = std::string(type), .wire = std::move(*wire), .comment = std::string(TrimBlanks(rest))};
  if (!IsCertificateType(type)) {
    std::string fields;
    if (!r.Fields(kind->key_fields, fields) || !r.Empty()) return Malformed("bad public key data");
  } else {
    ORU_RETURN_IF_ERROR(ParseCertificate(key).error());
  }
  return key;
}

Result<std::optional<Certificate>> ParseCertificate(const AuthorizedKey& key) {
  if (!IsCertificateType(key.type)) return std::optional<Certificate>();
  const KeyType* kind = FindAny(key.type);
  if (kind == nullptr) return fendral::errors::Plain(fmt::format("unknown ssh key type \"{}\"", key.type));
  WireReader r(key.wire);
  Certificate c;
  std::string principals;
  std::string reserved;
  bool ok = r.String(c.type) && c.type == key.type && r.String(c.nonce) && r.Fields(kind->key_fields, c.key) &&
            r.Uint64(c.serial) && r.Uint32(c.cert_type) && r.String(c.key_id) && r.String(principals) &&
            r.Uint64(c.valid_after) && r.Uint64(c.valid_before) && r.String(c.critical_options) &&
            r.String(c.extensions) && r.String(reserved) && r.String(c.signature_key) && r.String(c.signature) &&
            r.Empty();
  if (!ok) return Malformed("bad certificate data");
  WireReader names(principals);
  while (!names.Empty()) {
    std::string name;
    if (!names.String(name)) return Malformed("bad certificate principals");
    c.valid_principals.push_back(std::move(name));
  }
  return std::optional<Certificate>(std::move(c));
}

}  // namespace cli::public_::compute::oslogin
