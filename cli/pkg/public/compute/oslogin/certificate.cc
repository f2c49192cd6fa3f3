#include "cli/pkg/public/compute/oslogin/certificate.h"

#include "pkg/ssh/key_format.h"
#include "pkg/strutil/base64.h"

namespace cli::public_::compute::oslogin {

namespace {

using fendral::errors::Result;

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

}  // namespace

Result<AuthorizedKey> ParseAuthorizedKey(std::string_view line) {
  using pkg::ssh::MalformedKey;
  std::string_view rest = TrimBlanks(line);
  if (rest.empty()) return MalformedKey("the line is empty");
  // The first word is the key's type, or else options before it.
  std::string_view probe = rest;
  pkg::ssh::NamedKeyType named = pkg::ssh::FindKeyType(NextWord(probe));
  if (named) {
    rest = probe;
  } else {
    if (!SkipOptions(rest)) return MalformedKey("unterminated quote in options");
    named = pkg::ssh::FindKeyType(NextWord(rest));
  }
  if (!named) return pkg::ssh::UnknownKeyType(named.name);
  std::string_view encoded = NextWord(rest);
  auto wire = pkg::strutil::DecodeBase64(encoded);
  if (encoded.empty() || !wire.ok()) return MalformedKey("invalid Base64");
  ORU_RETURN_IF_ERROR(pkg::ssh::CheckKeyBlob(named, *wire));
  return AuthorizedKey{
      .type = std::string(named.name), .wire = std::move(*wire), .comment = std::string(TrimBlanks(rest))};
}

Result<std::optional<Certificate>> ParseCertificate(const AuthorizedKey& key) {
  const pkg::ssh::NamedKeyType named = pkg::ssh::FindKeyType(key.type);
  if (!named.certificate) return std::optional<Certificate>();
  ORU_ASSIGN_OR_RETURN(Certificate c, pkg::ssh::ReadCertificate(named, key.wire));
  return std::optional<Certificate>(std::move(c));
}

}  // namespace cli::public_::compute::oslogin
