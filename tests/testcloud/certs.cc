/*
 * Makes keys and X.509 certificates and passes them on as PEM text, so a test can build a chain
 * without owning OpenSSL certificate objects. IssueCertificate reads the issuer back from its PEM,
 * fills in the new certificate and signs it last; MakeTestCertificates chains two such calls, and
 * NewServerContext loads a certificate and key into a TLS context. A failed check prints to stderr
 * and aborts, so callers have no error result to handle.
 */
#include "tests/testcloud/certs.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "pkg/crypto/openssl_init.h"

namespace tests::testcloud {

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "test certificates: %s failed\n", what);
    std::abort();
  }
}

using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;
using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Frees `bio`, after copying the text out of the buffer it owns.
std::string FromBio(BIO* bio) {
  char* data;
  long n = BIO_get_mem_data(bio, &data);
  std::string out(data, n);
  BIO_free(bio);
  return out;
}

std::string ToPem(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  Check(PEM_write_bio_X509(bio, cert) == 1, "PEM_write_bio_X509");
  return FromBio(bio);
}

std::string ToPem(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  Check(PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "PEM_write_bio_PrivateKey");
  return FromBio(bio);
}

// Reads the first certificate of the text; for an issuer given as a chain that must be the signing
// one.
X509Ptr ReadCert(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  Check(cert != nullptr, "PEM_read_bio_X509");
  return X509Ptr(cert, X509_free);
}

KeyPtr ReadKey(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  Check(key != nullptr, "PEM_read_bio_PrivateKey");
  return KeyPtr(key, EVP_PKEY_free);
}

// `issuer` is the signing certificate, or `cert` itself when self-signed. OpenSSL reads from it
// for values such as "keyid".
void AddExt(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  Check(ext != nullptr, "X509V3_EXT_conf_nid");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

}  // namespace

TestCertificate IssueCertificate(const CertificateOptions& options, const TestCertificate* issuer) {
  // Serials differ within a run, so that no two certificates of one issuer collide.
  static std::atomic<long> serial{1};
  pkg::crypto::InitOpenSSL();
  KeyPtr key(options.rsa_bits > 0 ? EVP_RSA_gen(options.rsa_bits) : EVP_EC_gen("P-256"), EVP_PKEY_free);
  Check(key != nullptr, "generating the key");
  X509Ptr cert(X509_new(), X509_free);
  // The stored number is one less than the version: 2 stands for version 3, which extensions
  // require.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
  // Both offsets are seconds from now and may be negative, which allows expired or not yet valid
  // certificates. The defaults are -3600 and 604800.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), options.not_before.count());
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), options.not_after.count());
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(options.common_name.c_str()), -1, -1, 0);

  X509Ptr issuer_cert = issuer ? ReadCert(issuer->cert_pem) : X509Ptr(nullptr, X509_free);
  KeyPtr issuer_key = issuer ? ReadKey(issuer->key_pem) : KeyPtr(nullptr, EVP_PKEY_free);
  // Without an issuer the certificate is its own signer, so its subject name and public key must
  // be set before this point: the issuer name and the identifiers are taken from them.
  X509* signer = issuer ? issuer_cert.get() : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (options.ca) {
    AddExt(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExt(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExt(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExt(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    AddExt(cert.get(), signer, NID_ext_key_usage, options.extended_key_usage);
  }
  // Every certificate gets a subject key identifier because "keyid" below copies the signer's; an
  // issuer made here therefore has one to copy.
  AddExt(cert.get(), signer, NID_subject_key_identifier, "hash");
  if (issuer) AddExt(cert.get(), signer, NID_authority_key_identifier, "keyid");
  if (!options.alt_names.empty()) AddExt(cert.get(), signer, NID_subject_alt_name, options.alt_names);
  // The signature covers all that was set above, so nothing may change afterwards. An issued
  // certificate is signed with the issuer's key, not with its own.
  Check(X509_sign(cert.get(), issuer ? issuer_key.get() : key.get(), EVP_sha256()) > 0, "X509_sign");
  return {ToPem(cert.get()), ToPem(key.get())};
}

TestCertificates MakeTestCertificates() {
  TestCertificate ca = IssueCertificate({.common_name = "oru test cloud CA", .ca = true});
  TestCertificate server =
      IssueCertificate({.common_name = "127.0.0.1", .alt_names = "IP:127.0.0.1,DNS:localhost"}, &ca);
  // The CA's private key is dropped here, so no further certificate can be issued under this CA.
  return {ca.cert_pem, server.cert_pem, server.key_pem};
}

SSL_CTX* NewServerContext(const std::string& cert_pem, const std::string& key_pem) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  BIO* cb = BIO_new_mem_buf(cert_pem.data(), static_cast<int>(cert_pem.size()));
  X509* cert = PEM_read_bio_X509(cb, nullptr, nullptr, nullptr);
  BIO* kb = BIO_new_mem_buf(key_pem.data(), static_cast<int>(key_pem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr);
  // The certificate goes in before the key: SSL_CTX_use_PrivateKey then compares the two and fails
  // on a mismatched pair.
  if (ctx == nullptr || cert == nullptr || key == nullptr || SSL_CTX_use_certificate(ctx, cert) != 1 ||
      SSL_CTX_use_PrivateKey(ctx, key) != 1) {
    std::fprintf(stderr, "test certificates: the server certificate does not load\n");
    std::abort();
  }
  // The context holds its own references to the certificate and key, so these are released. The
  // caller owns the returned context.
  X509_free(cert);
  EVP_PKEY_free(key);
  BIO_free(cb);
  BIO_free(kb);
  return ctx;
}

}  // namespace tests::testcloud
