#include "pkg/netconn/tls.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "pkg/crypto/openssl_init.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/named_file.h"
#include "pkg/logutil/hider.h"

namespace pkg::netconn {

namespace {

using fendral::errors::Result;

using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;

BioPtr MemBio(std::string_view data) {
  return BioPtr(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())), BIO_free);
}

// Reads the next block from the BIO, skipping text before it.
std::optional<PEMBlock> NextBlock(BIO* bio) {
  char* name = nullptr;
  char* header = nullptr;
  unsigned char* data = nullptr;
  long len = 0;
  if (PEM_read_bio(bio, &name, &header, &data, &len) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  PEMBlock block{.type = name, .bytes = std::string(reinterpret_cast<char*>(data), static_cast<size_t>(len))};
  std::string_view rest = header;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    block.headers[std::string(line.substr(0, colon))] = std::string(value);
  }
  OPENSSL_free(name);
  OPENSSL_free(header);
  OPENSSL_free(data);
  return block;
}

}  // namespace

std::optional<PEMBlock> DecodePEM(std::string_view text) {
  crypto::InitOpenSSL();
  BioPtr bio = MemBio(text);
  return NextBlock(bio.get());
}

Certificate::Certificate(X509* x509) : x509_(x509, X509_free) {}

std::string Certificate::Subject() const {
  if (!x509_) return "";
  char buf[512];
  X509_NAME_oneline(X509_get_subject_name(x509_.get()), buf, sizeof buf);
  return buf;
}

Result<Certificate> ParseCertificate(std::string_view der) {
  crypto::InitOpenSSL();
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  X509* x509 = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
  if (!x509 || p != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) {
    ERR_clear_error();
    if (x509) X509_free(x509);
    return fendral::errors::Plain("malformed certificate");
  }
  return Certificate(x509);
}

Result<KeyPair> LoadX509KeyPair(const std::string& cert_file, const std::string& key_file) {
  auto& fs = fs::OsFileSystem::Instance();
  ORU_ASSIGN_OR_RETURN(std::string cert_text, fs::ReadNamedFile(fs, cert_file, fs::InputKind::kKeyOrCertificate));
  ORU_ASSIGN_OR_RETURN(std::string key_text, fs::ReadNamedFile(fs, key_file, fs::InputKind::kKeyOrCertificate));
  pkg::logutil::RegisterSecret(key_text);
  crypto::InitOpenSSL();
  KeyPair pair;
  BioPtr certs = MemBio(cert_text);
  while (auto block = NextBlock(certs.get())) {
    if (block->type != "CERTIFICATE") continue;
    ORU_ASSIGN_OR_RETURN(Certificate cert, ParseCertificate(block->bytes));
    pair.chain.push_back(std::move(cert));
  }
  if (pair.chain.empty()) return fendral::errors::Plain("no PEM certificate found in the certificate file");

  bool found = false;
  BioPtr blocks = MemBio(key_text);
  while (auto block = NextBlock(blocks.get())) {
    if (block->type == "PRIVATE KEY" || block->type.ends_with(" PRIVATE KEY")) {
      found = true;
      break;
    }
  }
  if (!found) return fendral::errors::Plain("no PEM private key found in the key file");
  // No passphrase is ever asked for: an encrypted key fails to parse.
  auto no_passphrase = [](char*, int, int, void*) { return 0; };
  BioPtr keys = MemBio(key_text);
  EVP_PKEY* key = PEM_read_bio_PrivateKey(keys.get(), nullptr, no_passphrase, nullptr);
  if (!key) {
    ERR_clear_error();
    return fendral::errors::Plain("cannot read the private key");
  }
  pair.key = std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
  if (X509_check_private_key(pair.chain.front().get(), key) != 1) {
    ERR_clear_error();
    return fendral::errors::Plain("the private key does not match the certificate");
  }
  return pair;
}

}  // namespace pkg::netconn
