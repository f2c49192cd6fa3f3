#include "pkg/ssh/keys.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "pkg/crypto/openssl_init.h"
#include "pkg/crypto/wipe.h"
#include "pkg/ssh/key_format.h"

namespace pkg::ssh {

using fendral::errors::Error;
using fendral::errors::Result;

namespace {

constexpr std::string_view kCertSuffix = "-cert-v01@openssh.com";
constexpr char kUnreadable[] = "cannot read the private key: it is malformed or the passphrase is wrong";
// The shortest RSA key taken, host key or user key: OpenSSH's own floor.
constexpr int kMinRSABits = 1024;

struct BnFree {
  void operator()(BIGNUM* bn) const { BN_clear_free(bn); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

struct ParamBldFree {
  void operator()(OSSL_PARAM_BLD* b) const { OSSL_PARAM_BLD_free(b); }
};
struct ParamsFree {
  void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

Bn BnFrom(std::string_view magnitude) {
  return Bn(
      BN_bin2bn(reinterpret_cast<const unsigned char*>(magnitude.data()), static_cast<int>(magnitude.size()), nullptr));
}

std::string BnBytes(const BIGNUM* bn) {
  std::string out(static_cast<size_t>(BN_num_bytes(bn)), '\0');
  BN_bn2bin(bn, reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

// The digest of a signature algorithm; nullptr for Ed25519, which hashes
// by itself. False for an algorithm this code does not sign or check with.
bool DigestOf(std::string_view algorithm, const EVP_MD** md) {
  if (algorithm == "rsa-sha2-512") {
    *md = EVP_sha512();
  } else if (algorithm == "rsa-sha2-256") {
    *md = EVP_sha256();
  } else if (algorithm == "ssh-ed25519") {
    *md = nullptr;
  } else if (const NamedKeyType named = FindKeyType(algorithm);
             named && !named.certificate && !named.key->security_key && named.key->kind == KeyKind::kECDSA) {
    *md = named.key->curve->digest();
  } else {
    return false;
  }
  return true;
}

// The key type a signature algorithm belongs to.
std::string_view KeyTypeOf(std::string_view algorithm) {
  return algorithm.starts_with("rsa-sha2-") ? std::string_view("ssh-rsa") : algorithm;
}

// Refuses an RSA key shorter than kMinRSABits; other keys pass.
Error CheckRSABits(const EVP_PKEY& key) {
  if (EVP_PKEY_is_a(&key, "RSA") != 1) return nullptr;
  const int bits = EVP_PKEY_get_bits(&key);
  if (bits >= kMinRSABits) return nullptr;
  return fendral::errors::Plain(
      fmt::format("an RSA key of {} bits is too short: at least {} bits are needed", bits, kMinRSABits));
}

// A key from OpenSSL parameters: a public key, or a key pair when
// `private_key` is set.
Result<EvpKey> FromData(const char* type, OSSL_PARAM_BLD* bld, bool private_key) {
  std::unique_ptr<OSSL_PARAM, ParamsFree> params(OSSL_PARAM_BLD_to_param(bld));
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr));
  EVP_PKEY* key = nullptr;
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &key, private_key ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params.get()) != 1) {
    return fendral::errors::Plain("the key's numbers do not make a key");
  }
  return EvpKey(key);
}

Result<EvpKey> RsaKey(std::string_view e, std::string_view n) {
  Bn bn_e = BnFrom(e), bn_n = BnFrom(n);
  std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree> bld(OSSL_PARAM_BLD_new());
  if (!bn_e || !bn_n || !bld || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, bn_n.get()) ||
      !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, bn_e.get())) {
    return fendral::errors::Plain("cannot hold an RSA key");
  }
  return FromData("RSA", bld.get(), false);
}

Result<EvpKey> EcKey(const Curve& curve, std::string_view point, const BIGNUM* d) {
  std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree> bld(OSSL_PARAM_BLD_new());
  const std::string group(curve.group);
  if (!bld || !OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, group.c_str(), 0) ||
      !OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()) ||
      (d != nullptr && !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_PRIV_KEY, d))) {
    return fendral::errors::Plain("cannot hold an ECDSA key");
  }
  return FromData("EC", bld.get(), d != nullptr);
}

// A public key from its wire form; certificates are not keys here.
Result<EvpKey> ParsePublicBlob(std::string_view blob) {
  ORU_ASSIGN_OR_RETURN(PublicKey read, ReadPublicKey(blob));
  const KeyType& type = *read.type;
  if (!type.security_key && type.kind == KeyKind::kRSA) return RsaKey(read.exponent, read.modulus);
  if (!type.security_key && type.kind == KeyKind::kEd25519) {
    EVP_PKEY* key = EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(read.point.data()), read.point.size());
    if (key == nullptr) return fendral::errors::Plain("malformed Ed25519 public key");
    return EvpKey(key);
  }
  if (!type.security_key && type.kind == KeyKind::kECDSA) return EcKey(*type.curve, read.point, nullptr);
  return fendral::errors::Plain("unsupported key type " + std::string(type.name));
}

// ECDSA signatures: SSH writes r and s as two mpints, OpenSSL as DER.
std::string EcdsaDerToSSH(std::string_view der) {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(der.data());
  ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &in, static_cast<long>(der.size()));
  if (sig == nullptr) return "";
  Builder b;
  b.Mpint(BnBytes(ECDSA_SIG_get0_r(sig))).Mpint(BnBytes(ECDSA_SIG_get0_s(sig)));
  ECDSA_SIG_free(sig);
  return b.Take();
}

std::string EcdsaSSHToDer(std::string_view ssh) {
  Parser p(ssh);
  std::string_view r, s;
  if (!p.String(&r) || !p.String(&s) || !p.empty()) return "";
  ECDSA_SIG* sig = ECDSA_SIG_new();
  BIGNUM* bn_r = BN_bin2bn(reinterpret_cast<const unsigned char*>(r.data()), static_cast<int>(r.size()), nullptr);
  BIGNUM* bn_s = BN_bin2bn(reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()), nullptr);
  std::string out;
  if (sig != nullptr && bn_r != nullptr && bn_s != nullptr && ECDSA_SIG_set0(sig, bn_r, bn_s) == 1) {
    bn_r = bn_s = nullptr;  // the signature owns them
    unsigned char* der = nullptr;
    int len = i2d_ECDSA_SIG(sig, &der);
    if (len > 0) out.assign(reinterpret_cast<char*>(der), static_cast<size_t>(len));
    OPENSSL_free(der);
  }
  BN_free(bn_r);
  BN_free(bn_s);
  ECDSA_SIG_free(sig);
  return out;
}

// OpenSSH's own private key format, unencrypted: one key.
Result<EvpKey> ParseOpenSSHKey(std::string_view pem) {
  constexpr std::string_view kBegin = "-----BEGIN OPENSSH PRIVATE KEY-----";
  constexpr std::string_view kEnd = "-----END OPENSSH PRIVATE KEY-----";
  size_t begin = pem.find(kBegin), end = pem.find(kEnd);
  if (begin == std::string_view::npos || end == std::string_view::npos || end < begin) {
    return fendral::errors::Plain(kUnreadable);
  }
  // The text and what it decodes to hold the private key: wiped, and sized
  // up front so that no reallocation leaves a copy behind.
  std::string b64, raw;
  crypto::WipeOnExit wipe(&b64, &raw);
  b64.reserve(end - begin - kBegin.size());
  for (char c : pem.substr(begin + kBegin.size(), end - begin - kBegin.size())) {
    if (c != '\n' && c != '\r' && c != ' ' && c != '\t') b64.push_back(c);
  }
  raw.assign(b64.size(), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(raw.data()),
                          reinterpret_cast<const unsigned char*>(b64.data()), static_cast<int>(b64.size()));
  const size_t pad = b64.ends_with("==") ? 2 : b64.ends_with("=") ? 1 : 0;
  if (n < 0 || static_cast<size_t>(n) < pad) return fendral::errors::Plain(kUnreadable);
  raw.resize(static_cast<size_t>(n) - pad);

  if (!std::string_view(raw).starts_with(kOpenSSHKeyOpening)) return fendral::errors::Plain(kUnreadable);
  Parser p(std::string_view(raw).substr(kOpenSSHKeyOpening.size()));
  std::string_view cipher, kdf, kdf_options, public_blob, secret;
  uint32_t count = 0;
  if (!p.String(&cipher) || !p.String(&kdf) || !p.String(&kdf_options) || !p.U32(&count) || count != 1 ||
      !p.String(&public_blob) || !p.String(&secret)) {
    return fendral::errors::Plain(kUnreadable);
  }
  // A passphrase is asked only for the legacy PEM encryption.
  if (cipher != "none") return fendral::errors::Plain("cannot read the private key: it is protected by a passphrase");
  Parser s(secret);
  uint32_t check1 = 0, check2 = 0;
  std::string_view type;
  if (!s.U32(&check1) || !s.U32(&check2) || check1 != check2 || !s.String(&type)) {
    return fendral::errors::Plain(kUnreadable);
  }
  if (type == "ssh-ed25519") {
    std::string_view pk, sk;
    if (!s.String(&pk) || !s.String(&sk) || pk.size() != 32 || sk.size() != 64) {
      return fendral::errors::Plain(kUnreadable);
    }
    EVP_PKEY* key =
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(sk.data()), 32);
    if (key == nullptr) return fendral::errors::Plain(kUnreadable);
    return EvpKey(key);
  }
  if (type == "ssh-rsa") {
    std::string_view n, e, d, iqmp, prime1, prime2;
    if (!s.String(&n) || !s.String(&e) || !s.String(&d) || !s.String(&iqmp) || !s.String(&prime1) ||
        !s.String(&prime2)) {
      return fendral::errors::Plain(kUnreadable);
    }
    Bn bn_n = BnFrom(n), bn_e = BnFrom(e), bn_d = BnFrom(d), bn_p = BnFrom(prime1), bn_q = BnFrom(prime2),
       bn_iqmp = BnFrom(iqmp), dmp1(BN_new()), dmq1(BN_new()), p1(BN_new()), q1(BN_new());
    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> bn_ctx(BN_CTX_new(), BN_CTX_free);
    std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree> bld(OSSL_PARAM_BLD_new());
    if (!bn_n || !bn_e || !bn_d || !bn_p || !bn_q || !bn_iqmp || !dmp1 || !dmq1 || !p1 || !q1 || !bn_ctx || !bld ||
        !BN_sub(p1.get(), bn_p.get(), BN_value_one()) || !BN_sub(q1.get(), bn_q.get(), BN_value_one()) ||
        !BN_mod(dmp1.get(), bn_d.get(), p1.get(), bn_ctx.get()) ||
        !BN_mod(dmq1.get(), bn_d.get(), q1.get(), bn_ctx.get()) ||
        !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, bn_n.get()) ||
        !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, bn_e.get()) ||
        !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_D, bn_d.get()) ||
        !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_FACTOR1, bn_p.get()) ||
        !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_FACTOR2, bn_q.get()) ||
        !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1, dmp1.get()) ||
        !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2, dmq1.get()) ||
        !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1, bn_iqmp.get())) {
      return fendral::errors::Plain(kUnreadable);
    }
    auto key = FromData("RSA", bld.get(), true);
    if (!key.ok()) return fendral::errors::Plain(kUnreadable);
    return key;
  }
  const NamedKeyType named = FindKeyType(type);
  const Curve* curve = named && !named.certificate && !named.key->security_key ? named.key->curve : nullptr;
  if (curve != nullptr) {
    std::string_view curve_name, point, d;
    if (!s.String(&curve_name) || curve_name != curve->ssh || !s.String(&point) || !s.String(&d)) {
      return fendral::errors::Plain(kUnreadable);
    }
    Bn bn_d = BnFrom(d);
    auto key = bn_d ? EcKey(*curve, point, bn_d.get()) : Result<EvpKey>(fendral::errors::Plain(kUnreadable));
    if (!key.ok()) return fendral::errors::Plain(kUnreadable);
    return key;
  }
  return fendral::errors::Plain("cannot read the private key: unsupported key type " + std::string(type));
}

int PassphraseCallback(char* buf, int size, int, void* userdata) {
  const auto* passphrase = static_cast<const std::string*>(userdata);
  if (passphrase->empty() || passphrase->size() > static_cast<size_t>(size)) return 0;
  std::memcpy(buf, passphrase->data(), passphrase->size());
  return static_cast<int>(passphrase->size());
}

}  // namespace

Result<std::string> PublicKeyBlob(const EVP_PKEY& key) {
  Builder b;
  if (EVP_PKEY_is_a(&key, "RSA") == 1) {
    BIGNUM *e = nullptr, *n = nullptr;
    if (EVP_PKEY_get_bn_param(&key, OSSL_PKEY_PARAM_RSA_E, &e) != 1 ||
        EVP_PKEY_get_bn_param(&key, OSSL_PKEY_PARAM_RSA_N, &n) != 1) {
      BN_free(e);
      return fendral::errors::Plain("cannot read the RSA key's numbers");
    }
    b.String("ssh-rsa").Mpint(BnBytes(e)).Mpint(BnBytes(n));
    BN_free(e);
    BN_free(n);
    return b.Take();
  }
  if (EVP_PKEY_is_a(&key, "ED25519") == 1) {
    unsigned char pk[32];
    size_t len = sizeof pk;
    if (EVP_PKEY_get_raw_public_key(&key, pk, &len) != 1 || len != 32) {
      return fendral::errors::Plain("cannot read the Ed25519 key");
    }
    return b.String("ssh-ed25519").String(std::string_view(reinterpret_cast<char*>(pk), len)).Take();
  }
  if (EVP_PKEY_is_a(&key, "EC") == 1) {
    char group[64] = {0};
    size_t group_len = 0;
    if (EVP_PKEY_get_utf8_string_param(&key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, &group_len) != 1) {
      return fendral::errors::Plain("cannot read the ECDSA key's curve");
    }
    const Curve* curve = CurveOfGroup(std::string_view(group, group_len));
    if (curve == nullptr) return fendral::errors::Plain("unsupported ECDSA curve " + std::string(group, group_len));
    unsigned char point[200];
    size_t point_len = 0;
    if (EVP_PKEY_get_octet_string_param(&key, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, point, sizeof point, &point_len) !=
        1) {
      return fendral::errors::Plain("cannot read the ECDSA key's point");
    }
    return b.String("ecdsa-sha2-" + std::string(curve->ssh))
        .String(curve->ssh)
        .String(std::string_view(reinterpret_cast<char*>(point), point_len))
        .Take();
  }
  return fendral::errors::Plain("unsupported key type");
}

Error Verify(std::string_view blob, std::string_view algorithm, std::string_view signature, std::string_view data) {
  const EVP_MD* md = nullptr;
  if (!DigestOf(algorithm, &md) || BlobType(blob) != KeyTypeOf(algorithm)) {
    return fendral::errors::Plain("the host key does not fit the algorithm " + std::string(algorithm));
  }
  Parser p(signature);
  std::string_view sig_algorithm, sig;
  if (!p.String(&sig_algorithm) || !p.String(&sig) || !p.empty() || sig_algorithm != algorithm) {
    return fendral::errors::Plain("malformed host key signature");
  }
  ORU_ASSIGN_OR_RETURN(EvpKey key, ParsePublicBlob(blob));
  if (Error err = CheckRSABits(*key)) {
    return fendral::errors::Plain("the server's host key is unusable: " + err->Text());
  }
  std::string der;
  if (algorithm.starts_with("ecdsa-")) {
    der = EcdsaSSHToDer(sig);
    sig = der;
  }
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, key.get()) != 1 ||
      EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1) {
    return fendral::errors::Plain("the host key's signature does not verify");
  }
  return nullptr;
}

Result<Signer> Signer::FromKey(EvpKey key) {
  if (!key) return fendral::errors::Plain("no key");
  ORU_RETURN_IF_ERROR(CheckRSABits(*key));
  ORU_ASSIGN_OR_RETURN(std::string blob, PublicKeyBlob(*key));
  // What the peer is shown is a key the tool's own reader takes.
  ORU_RETURN_IF_ERROR(ReadPublicKey(blob));
  Signer s;
  s.key_ = std::shared_ptr<EVP_PKEY>(key.release(), EVP_PKEY_free);
  s.key_blob_ = std::move(blob);
  return s;
}

Result<Signer> Signer::Parse(std::string_view text, const std::string& passphrase) {
  crypto::InitOpenSSL();
  EvpKey key;
  if (text.find("-----BEGIN OPENSSH PRIVATE KEY-----") != std::string_view::npos) {
    ORU_ASSIGN_OR_RETURN(key, ParseOpenSSHKey(text));
  } else {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())),
                                                  BIO_free);
    key.reset(
        bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, PassphraseCallback, const_cast<std::string*>(&passphrase))
            : nullptr);
    if (!key) return fendral::errors::Plain(kUnreadable);
  }
  auto signer = FromKey(std::move(key));
  if (!signer.ok()) return fendral::errors::Plain("cannot use the private key: " + signer.error()->Text());
  return signer;
}

Result<Signer> Signer::WithCertificate(std::string_view certificate) const {
  constexpr char kNotItsCertificate[] = "the certificate does not belong to the private key";
  ORU_ASSIGN_OR_RETURN(const PublicKey key, ReadPublicKey(key_blob_));
  const NamedKeyType named = FindKeyType(BlobType(certificate));
  if (!named.certificate || named.key != key.type) return fendral::errors::Plain(kNotItsCertificate);
  ORU_ASSIGN_OR_RETURN(const Certificate read, ReadCertificate(named, certificate));
  if (read.key != key.fields) return fendral::errors::Plain(kNotItsCertificate);
  Signer out = *this;
  out.cert_blob_ = std::string(certificate);
  return out;
}

std::string Signer::Algorithm(const std::vector<std::string>& peer_algorithms) const {
  std::string algorithm(BlobType(key_blob_));
  if (algorithm == "ssh-rsa") {
    algorithm = "rsa-sha2-512";
    for (const char* choice : {"rsa-sha2-512", "rsa-sha2-256"}) {
      if (std::find(peer_algorithms.begin(), peer_algorithms.end(), choice) != peer_algorithms.end()) {
        algorithm = choice;
        break;
      }
    }
  }
  return cert_blob_.empty() ? algorithm : algorithm + std::string(kCertSuffix);
}

Result<std::string> Signer::Sign(std::string_view algorithm, std::string_view data) const {
  std::string_view name = algorithm;
  if (name.ends_with(kCertSuffix)) name.remove_suffix(kCertSuffix.size());
  const EVP_MD* md = nullptr;
  if (!DigestOf(name, &md) || KeyTypeOf(name) != BlobType(key_blob_)) {
    return fendral::errors::Plain("the key cannot sign with " + std::string(algorithm));
  }
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  size_t len = 0;
  const auto* in = reinterpret_cast<const unsigned char*>(data.data());
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, md, nullptr, key_.get()) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &len, in, data.size()) != 1) {
    return fendral::errors::Plain("cannot sign with the private key");
  }
  std::string sig(len, '\0');
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len, in, data.size()) != 1) {
    return fendral::errors::Plain("cannot sign with the private key");
  }
  sig.resize(len);
  if (name.starts_with("ecdsa-")) sig = EcdsaDerToSSH(sig);
  return Builder().String(name).String(sig).Take();
}

}  // namespace pkg::ssh
