#include "tests/testcloud/secrets.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <utility>

#include "pkg/strutil/base64.h"

namespace tests::testcloud {

namespace {

using SecretSet = std::set<std::pair<std::string, std::string>>;  // value, kind

struct Registry {
  std::mutex mu;
  // The program's scope first, then each open scope, the innermost last.
  std::vector<SecretSet> scopes = std::vector<SecretSet>(1);
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

void AddSecret(const std::string& kind, const std::string& value) {
  if (value.size() < kMinSecretLength) return;
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mu);
  r.scopes.back().emplace(value, kind);
}

void AddPemLines(const std::string& kind, const std::string& pem) {
  std::istringstream in(pem);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The armour lines are the same for every PEM text; the short last line
    // of the body says too little to be told from ordinary text.
    if (line.starts_with("-----") || line.size() < 16) continue;
    AddSecret(kind, line);
  }
}

void AddPrivateKey(const std::string& pem) {
  // A line of the body that only spells bytes of the public key (a line
  // inside an RSA key's modulus) is no secret: certificates and public key
  // files of the key show it, read as OpenSSL reads the key.
  std::string spki;
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  // An encrypted key is read with no passphrase, never one asked for.
  auto no_passphrase = [](char*, int, int, void*) { return 0; };
  if (EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, no_passphrase, nullptr) : nullptr) {
    unsigned char* der = nullptr;
    const int size = i2d_PUBKEY(key, &der);
    if (size > 0) spki.assign(reinterpret_cast<char*>(der), static_cast<size_t>(size));
    OPENSSL_free(der);
    EVP_PKEY_free(key);
  }
  std::istringstream in(pem);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("-----") || line.size() < 16) continue;
    auto bytes = pkg::strutil::DecodeBase64(line, "");
    if (!spki.empty() && bytes.ok() && !bytes->empty() && spki.find(*bytes) != std::string::npos) continue;
    AddSecret("private key", line);
  }
}

std::vector<Secret> Secrets() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mu);
  SecretSet all;
  for (const SecretSet& scope : r.scopes) all.insert(scope.begin(), scope.end());
  std::vector<Secret> out;
  for (const auto& [value, kind] : all) out.push_back({kind, value});
  return out;
}

void OpenSecretScope() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mu);
  r.scopes.emplace_back();
}

void CloseSecretScope() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mu);
  // The program's own scope is never closed.
  if (r.scopes.size() > 1) r.scopes.pop_back();
}

}  // namespace tests::testcloud
