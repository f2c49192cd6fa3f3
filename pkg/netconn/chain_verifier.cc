#include "pkg/netconn/chain_verifier.h"

#include <dirent.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>

#include "pkg/crypto/openssl_init.h"
#include "pkg/netconn/conn.h"

namespace pkg::netconn {

namespace {

using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;
using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;

BioPtr MemBio(std::string_view data) {
  return BioPtr(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())), BIO_free);
}

// The next certificate of the PEM text, plain or with trust settings; null at the end.
X509Ptr NextCertificate(BIO* bio) {
  X509* cert = PEM_read_bio_X509_AUX(bio, nullptr, nullptr, nullptr);
  if (cert == nullptr) ERR_clear_error();
  return X509Ptr(cert, X509_free);
}

// The security level a TLS client context of this build starts with: the
// keys and signature digests a handshake's own chain check allows. The build
// measures it (the library is linked in and reads no configuration file), so
// no run makes a context of its own only to ask.
constexpr int kDefaultTLSSecurityLevel = ORU_TLS_SECURITY_LEVEL;

struct StackFree {
  void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};

}  // namespace

ChainVerifier::ChainVerifier(X509_STORE* store) : store_(store) {}

ChainVerifier::~ChainVerifier() { X509_STORE_free(store_); }

fendral::errors::Result<std::shared_ptr<const ChainVerifier>> ChainVerifier::FromPEM(std::string_view pem) {
  crypto::InitOpenSSL();
  auto verifier = std::make_shared<const ChainVerifier>(X509_STORE_new());
  BioPtr bio = MemBio(pem);
  int count = 0;
  while (X509Ptr cert = NextCertificate(bio.get())) {
    X509_STORE_add_cert(verifier->store_, cert.get());
    ++count;
  }
  if (count == 0) return fendral::errors::Plain("no certificate in the trusted roots");
  return verifier;
}

std::shared_ptr<const ChainVerifier> ChainVerifier::FromHashedDirs(const std::vector<std::string>& dirs) {
  crypto::InitOpenSSL();
  auto verifier = std::make_shared<const ChainVerifier>(X509_STORE_new());
  X509_LOOKUP* lookup = X509_STORE_add_lookup(verifier->store_, X509_LOOKUP_hash_dir());
  for (const auto& dir : dirs) X509_LOOKUP_add_dir(lookup, dir.c_str(), X509_FILETYPE_PEM);
  return verifier;
}

std::optional<std::string> ChainVerifier::Verify(std::string_view chain_pem, std::string_view host) const {
  crypto::InitOpenSSL();
  BioPtr bio = MemBio(chain_pem);
  X509Ptr leaf = NextCertificate(bio.get());
  if (!leaf) return "the server sent no certificate";
  std::unique_ptr<STACK_OF(X509), StackFree> sent(sk_X509_new_null());
  while (X509Ptr cert = NextCertificate(bio.get())) sk_X509_push(sent.get(), cert.release());

  std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(), X509_STORE_CTX_free);
  if (!ctx || X509_STORE_CTX_init(ctx.get(), store_, leaf.get(), sent.get()) != 1) {
    ERR_clear_error();
    return "the certificate check could not be set up";
  }
  // What a TLS client checks of its server: the server purpose and trust,
  // and the keys and signatures its default security level allows. The
  // chain must end at a trusted root (a trusted intermediate is no anchor).
  X509_STORE_CTX_set_default(ctx.get(), "ssl_server");
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
  X509_VERIFY_PARAM_set_auth_level(param, kDefaultTLSSecurityLevel);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  ExpectServerName(param, host);
  int ok = X509_verify_cert(ctx.get());
  int error = X509_STORE_CTX_get_error(ctx.get());
  ERR_clear_error();
  if (ok == 1) return std::nullopt;
  return std::string(X509_verify_cert_error_string(error));
}

void ChainVerifier::Trust(SSL_CTX* ctx) const { SSL_CTX_set1_cert_store(ctx, store_); }

std::string ServerNameOf(std::string_view host) {
  if (host.size() > 1 && host.back() == '.') host.remove_suffix(1);
  return std::string(host);
}

void ExpectServerName(X509_VERIFY_PARAM* param, std::string_view host) {
  const std::string name = ServerNameOf(host);
  if (IsIPAddress(name)) {
    X509_VERIFY_PARAM_set1_ip_asc(param, name.c_str());
    return;
  }
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS | X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
  X509_VERIFY_PARAM_set1_host(param, name.data(), name.size());
}

bool IsHashedDir(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  bool found = false;
  while (!found) {
    const dirent* e = readdir(d);
    if (e == nullptr) break;
    std::string_view name = e->d_name;
    size_t dot = name.find('.');
    if (dot != 8 || name.size() == dot + 1) continue;
    auto hex = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'); };
    auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    found = std::all_of(name.begin(), name.begin() + 8, hex) && std::all_of(name.begin() + 9, name.end(), digit);
  }
  closedir(d);
  return found;
}

}  // namespace pkg::netconn
