#include "sdk/credentials_jwt.h"

#include <fmt/format.h>

#include "pkg/protojson/json_text.h"
#include <openssl/decoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "fendral/errors/wrapper.h"
#include "pkg/clock/clock.h"
#include "pkg/logutil/hider.h"
#include "pkg/strutil/base64.h"

namespace sdk {
namespace {

using fendral::errors::Error;
using fendral::errors::Result;

constexpr const char* kNoPEMBlock = "invalid key: Key must be a PEM encoded PKCS1 or PKCS8 key";
constexpr const char* kNotRSAKey = "key is not a valid RSA private key";

// The text of the newest OpenSSL error, or `fallback` when it left none.
// What failed, with the crypto library's reason for it when it gives one.
std::string OpenSSLError(std::string_view what) {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  const char* reason = code != 0 ? ERR_reason_error_string(code) : nullptr;
  if (reason == nullptr || *reason == '\0') return std::string(what);
  return fmt::format("{}: {}", what, reason);
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  return -1;
}

// The DER bytes of the first PEM block of `text`, if it has one.
bool FirstPEMBlock(std::string_view text, std::string* der) {
  size_t from = 0;
  while (true) {
    size_t begin = text.find("-----BEGIN ", from);
    if (begin == std::string_view::npos) return false;
    size_t type_start = begin + 11;
    size_t type_end = text.find("-----", type_start);
    if (type_end == std::string_view::npos) return false;
    std::string end_line = "-----END " + std::string(text.substr(type_start, type_end - type_start)) + "-----";
    size_t body_start = text.find('\n', type_end);
    size_t end = text.find(end_line, type_end);
    if (body_start == std::string_view::npos || end == std::string_view::npos || end < body_start) {
      from = type_end;
      continue;
    }
    std::string_view body = text.substr(body_start + 1, end - body_start - 1);
    // Skip "Name: value" header lines, ended by an empty line.
    if (size_t colon = body.find(':'); colon != std::string_view::npos && colon < body.find('\n')) {
      size_t blank = body.find("\n\n");
      body = blank == std::string_view::npos ? std::string_view() : body.substr(blank + 2);
    }
    // Standard Base64 with padding; blanks and line ends are skipped.
    if (auto bytes = pkg::strutil::DecodeBase64(body, " \t\r\n"); bytes.ok()) {
      *der = std::move(*bytes);
      return true;
    }
    from = end + end_line.size();
  }
}

EVP_PKEY* DecodeDER(const std::string& der, const char* structure, const char* type) {
  EVP_PKEY* pkey = nullptr;
  OSSL_DECODER_CTX* ctx =
      OSSL_DECODER_CTX_new_for_pkey(&pkey, "DER", structure, type, EVP_PKEY_KEYPAIR, nullptr, nullptr);
  if (!ctx) return nullptr;
  const auto* data = reinterpret_cast<const unsigned char*>(der.data());
  size_t len = der.size();
  if (OSSL_DECODER_from_data(ctx, &data, &len) != 1) pkey = nullptr;
  OSSL_DECODER_CTX_free(ctx);
  return pkey;
}

std::string JSONString(std::string_view s) { return pkg::protojson::QuoteJSON(s, true); }

int64_t UnixSeconds(std::chrono::system_clock::time_point t) {
  return std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
}

}  // namespace

Result<RSAPrivateKey> ParseRSAPrivateKeyFromPEM(std::string_view pem) {
  std::string der;
  if (!FirstPEMBlock(pem, &der)) return fendral::errors::Plain(kNoPEMBlock);
  ERR_clear_error();
  if (EVP_PKEY* pkey = DecodeDER(der, "type-specific", "RSA")) return RSAPrivateKey(pkey, EVP_PKEY_free);

  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  PKCS8_PRIV_KEY_INFO* info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size()));
  if (!info) {
    ERR_clear_error();
    if (EVP_PKEY* ec = DecodeDER(der, "type-specific", "EC")) {
      EVP_PKEY_free(ec);
      return fendral::errors::Plain("the PEM block holds an EC private key, not an RSA one");
    }
    return fendral::errors::Plain("the PEM block holds neither a PKCS #1 nor a PKCS #8 private key");
  }
  EVP_PKEY* pkey = EVP_PKCS82PKEY(info);
  PKCS8_PRIV_KEY_INFO_free(info);
  if (!pkey) return fendral::errors::Plain(OpenSSLError("cannot read the PKCS #8 private key"));
  if (EVP_PKEY_get_base_id(pkey) != EVP_PKEY_RSA) {
    EVP_PKEY_free(pkey);
    return fendral::errors::Plain(kNotRSAKey);
  }
  return RSAPrivateKey(pkey, EVP_PKEY_free);
}

std::string Base64URLEncode(std::string_view data) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < data.size(); i += 3) {
    uint32_t v = (uint8_t(data[i]) << 16) | (uint8_t(data[i + 1]) << 8) | uint8_t(data[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (size_t rest = data.size() - i; rest > 0) {
    uint32_t v = uint8_t(data[i]) << 16;
    if (rest == 2) v |= uint8_t(data[i + 1]) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    if (rest == 2) out += kAlphabet[(v >> 6) & 63];
  }
  return out;
}

bool Base64URLDecode(std::string_view text, std::string* out) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  if (text.size() % 4 == 1) return false;
  out->clear();
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    int v = c == '-' ? 62 : c == '_' ? 63 : Base64Value(c);
    if (v < 0) return false;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      *out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return true;
}

Result<std::string> SignPS256(EVP_PKEY* key, std::string_view input) {
  ERR_clear_error();
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  if (!md) return fendral::errors::Plain("cannot sign the token: out of memory");
  EVP_PKEY_CTX* pctx = nullptr;
  std::string sig;
  size_t len = 0;
  bool ok = EVP_DigestSignInit(md, &pctx, EVP_sha256(), nullptr, key) == 1 &&
            EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING) == 1 &&
            EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, RSA_PSS_SALTLEN_DIGEST) == 1 &&
            EVP_PKEY_CTX_set_rsa_mgf1_md(pctx, EVP_sha256()) == 1 &&
            EVP_DigestSign(md, nullptr, &len, reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
  if (ok) {
    sig.resize(len);
    ok = EVP_DigestSign(md, reinterpret_cast<unsigned char*>(sig.data()), &len,
                        reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
    sig.resize(len);
  }
  EVP_MD_CTX_free(md);
  if (!ok) return fendral::errors::Plain(OpenSSLError("cannot sign the token"));
  return sig;
}

std::string JWTHeaderJSON(const iamkey::Key& key) {
  return fmt::format("{{\"alg\":\"PS256\",\"kid\":{},\"typ\":\"JWT\"}}", JSONString(key.id));
}

std::string JWTClaimsJSON(const iamkey::Key& key, std::chrono::system_clock::time_point now) {
  int64_t iat = UnixSeconds(now);
  return fmt::format("{{\"iss\":{},\"aud\":[{}],\"exp\":{},\"iat\":{}}}", JSONString(key.GetServiceAccountId()),
                     JSONString(kJWTAudience), iat + kJWTLifetime.count(), iat);
}

Result<std::string> serviceAccountJWTBuilder::SignedToken() const {
  return SignedTokenAt(pkg::clock::SystemNow());
}

Result<std::string> serviceAccountJWTBuilder::SignedTokenAt(std::chrono::system_clock::time_point now) const {
  const std::string claims = Base64URLEncode(JWTClaimsJSON(key_, now));
  std::string signing_input = Base64URLEncode(JWTHeaderJSON(key_)) + "." + claims;
  ORU_ASSIGN_OR_RETURN(std::string sig, SignPS256(rsaPrivateKey_.get(), signing_input));
  std::string jwt = signing_input + "." + Base64URLEncode(sig);
  // The token is a secret of the run, and so is its signature where a peer
  // quotes it apart. The header and the claims are the head that the logs
  // show of a masked token (HideJWTCredential): without the signature they
  // make no token.
  pkg::logutil::RegisterSecret(jwt);
  pkg::logutil::RegisterSecret(std::string_view(jwt).substr(signing_input.size() + 1));
  return jwt;
}

}  // namespace sdk
