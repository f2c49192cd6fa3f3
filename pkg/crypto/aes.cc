/*
 * Seals and opens byte strings with AES-GCM through OpenSSL, and derives a 32-byte key by hashing
 * the machine id. A sealed string is nonce, ciphertext and tag with no header, so both directions
 * rely on the same two size constants. The key's length alone picks the cipher, and failures come
 * back as error results.
 */
#include "pkg/crypto/aes.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include "fendral/errors/wrapper.h"
#include "pkg/crypto/sha256.h"
#include "pkg/fs/fs.h"

namespace pkg::crypto {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;

constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

Result<const EVP_CIPHER*> CipherFor(std::string_view key) {
  switch (key.size()) {
    case 16:
      return EVP_aes_128_gcm();
    case 24:
      return EVP_aes_192_gcm();
    case 32:
      return EVP_aes_256_gcm();
  }
  return fendral::errors::Newf("an AES key of {} bytes: it must have 16, 24 or 32", key.size());
}

// For "\n  0123abcd \n\n" the first pass leaves "  0123abcd " and the second "0123abcd". Every
// byte left counts, since the result is hashed into the key.
std::string TrimMachineID(std::string s) {
  auto is_eol = [](char c) { return c == '\n' || c == '\r'; };
  while (!s.empty() && is_eol(s.back())) s.pop_back();
  size_t b = 0;
  while (b < s.size() && is_eol(s[b])) ++b;
  s.erase(0, b);
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && is_space(s.back())) s.pop_back();
  b = 0;
  while (b < s.size() && is_space(s[b])) ++b;
  return s.substr(b);
}

}  // namespace

const std::vector<std::string>& DefaultMachineIDPaths() {
  static const auto* paths = new std::vector<std::string>{"/var/lib/dbus/machine-id", "/etc/machine-id"};
  return *paths;
}

Result<std::string> AesKey256FromMachineID() { return AesKey256FromMachineIDAt(DefaultMachineIDPaths()); }

Result<std::string> AesKey256FromMachineIDAt(const std::vector<std::string>& paths) {
  // Returned as it stands only when paths is empty; otherwise a failed read replaces it.
  Error last = fendral::errors::Plain("no machine id file");
  for (const auto& path : paths) {
    auto text = pkg::fs::ReadFile(pkg::fs::OsFileSystem::Instance(), path, pkg::fs::kSmallFileLimit);
    if (!text.ok()) {
      last = text.error();
      continue;
    }
    return Sha256(TrimMachineID(*text));
  }
  return last;
}

Result<std::string> AesEncrypt(std::string_view plain, std::string_view key) {
  ORU_ASSIGN_OR_RETURN(const EVP_CIPHER* cipher, CipherFor(key));
  std::string out(kNonceSize + plain.size() + kTagSize, '\0');
  auto* buf = reinterpret_cast<unsigned char*>(out.data());
  // A fresh nonce for each call: GCM loses its protection when one nonce is used twice under the
  // same key.
  if (RAND_bytes(buf, kNonceSize) != 1) return fendral::errors::Plain("cannot read random bytes for the nonce");
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  // The order matters: cipher, then nonce length, then key and nonce, and the tag can be read only
  // after the final step. The chain stops at the first failure, a null context included.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()), buf) != 1 ||
      EVP_EncryptUpdate(ctx.get(), buf + kNonceSize, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), buf + kNonceSize + len, &len) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, buf + kNonceSize + plain.size()) != 1) {
    return fendral::errors::Plain("encryption failed");
  }
  return out;
}

Result<std::string> AesDecrypt(std::string_view sealed, std::string_view key) {
  ORU_ASSIGN_OR_RETURN(const EVP_CIPHER* cipher, CipherFor(key));
  // 12 bytes or fewer fail here, 13 to 27 on the next line, and 28 is the shortest length
  // accepted, that of an empty plain text.
  if (sealed.size() <= kNonceSize) return fendral::errors::Plain("cipher text length is too small");
  if (sealed.size() < kNonceSize + kTagSize) return fendral::errors::Plain("the sealed text does not authenticate");
  const auto* in = reinterpret_cast<const unsigned char*>(sealed.data());
  size_t body = sealed.size() - kNonceSize - kTagSize;
  std::string out(body, '\0');
  auto* obuf = reinterpret_cast<unsigned char*>(out.data());
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  // Copied because the control call takes a non-const pointer, while sealed is read-only.
  std::string tag(sealed.substr(kNonceSize + body));
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()), in) != 1 ||
      EVP_DecryptUpdate(ctx.get(), obuf, &len, in + kNonceSize, static_cast<int>(body)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), obuf + len, &len) != 1) {
    // OpenSSL's error queue belongs to the thread; entries left here could be taken for a later
    // call's failure.
    ERR_clear_error();
    return fendral::errors::Plain("the sealed text does not authenticate");
  }
  // The decrypted bytes are in out before the tag is checked, so it is returned only once the
  // final step has accepted them.
  return out;
}

}  // namespace pkg::crypto
