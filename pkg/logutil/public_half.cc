#include "pkg/logutil/public_half.h"

#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "pkg/crypto/openssl_init.h"
#include "pkg/ssh/key_format.h"
#include "pkg/ssh/wire.h"

namespace pkg::logutil {
namespace {

constexpr uint8_t kInteger = 0x02;
constexpr uint8_t kBitString = 0x03;
constexpr uint8_t kOctetString = 0x04;
constexpr uint8_t kNull = 0x05;
constexpr uint8_t kOid = 0x06;
constexpr uint8_t kSequence = 0x30;

// The contents of the object identifiers a key's algorithm is named by.
constexpr std::string_view kRSA{"\x2a\x86\x48\x86\xf7\x0d\x01\x01\x01", 9};
constexpr std::string_view kEC{"\x2a\x86\x48\xce\x3d\x02\x01", 7};
constexpr std::string_view kDSA{"\x2a\x86\x48\xce\x38\x04\x01", 7};
constexpr std::string_view kEd25519{"\x2b\x65\x70", 3};
constexpr std::string_view kEd448{"\x2b\x65\x71", 3};
constexpr std::string_view kX25519{"\x2b\x65\x6e", 3};
constexpr std::string_view kX448{"\x2b\x65\x6f", 3};

// The curves SSH keys use, by their object identifier's contents.
struct NamedCurve {
  std::string_view oid;
  std::string_view ssh;
};
constexpr NamedCurve kCurves[] = {
    {{"\x2a\x86\x48\xce\x3d\x03\x01\x07", 8}, "nistp256"},
    {{"\x2b\x81\x04\x00\x22", 5}, "nistp384"},
    {{"\x2b\x81\x04\x00\x23", 5}, "nistp521"},
};

// One object of DER: its tag, its whole encoding and its contents.
struct Object {
  uint8_t tag = 0;
  std::string_view whole;
  std::string_view contents;
};

// Reads the object at the start of `*in` and moves past it; false where
// none stands whole there.
bool Read(std::string_view* in, Object* out) {
  const std::string_view all = *in;
  if (all.size() < 2) return false;
  size_t length = static_cast<unsigned char>(all[1]);
  size_t head = 2;
  if (length & 0x80) {
    const size_t bytes = length & 0x7F;
    if (bytes == 0 || bytes > 4 || all.size() < 2 + bytes) return false;
    length = 0;
    for (size_t i = 0; i < bytes; ++i) length = (length << 8) | static_cast<unsigned char>(all[2 + i]);
    head += bytes;
  }
  if (all.size() - head < length) return false;
  *out = {static_cast<uint8_t>(all[0]), all.substr(0, head + length), all.substr(head, length)};
  in->remove_prefix(head + length);
  return true;
}

// Reads an object of the tag; false where another or none stands there.
bool ReadTagged(std::string_view* in, uint8_t tag, Object* out) { return Read(in, out) && out->tag == tag; }

// The contents of a sequence whose whole is all of `bytes`.
std::optional<std::string_view> SequenceOf(std::string_view bytes) {
  Object seq;
  if (!ReadTagged(&bytes, kSequence, &seq) || !bytes.empty()) return std::nullopt;
  return seq.contents;
}

std::string Encoded(uint8_t tag, std::string_view contents) {
  std::string out(1, static_cast<char>(tag));
  const size_t n = contents.size();
  if (n < 0x80) {
    out += static_cast<char>(n);
  } else {
    std::string length;
    for (size_t v = n; v > 0; v >>= 8) length.insert(length.begin(), static_cast<char>(v & 0xFF));
    out += static_cast<char>(0x80 | length.size());
    out += length;
  }
  out.append(contents);
  return out;
}

std::string BitString(std::string_view bytes) { return Encoded(kBitString, std::string(1, '\0') + std::string(bytes)); }

std::string AlgorithmOf(std::string_view oid, std::string_view parameters) {
  return Encoded(kSequence, Encoded(kOid, oid) + std::string(parameters));
}

// What a key's public half is made of, each piece as its key's bytes hold
// it: the algorithm's identifier (whole, parameters included), and the
// numbers or point of its kind.
struct PublicHalf {
  std::string algorithm;  // the DER of the AlgorithmIdentifier
  // RSA: the INTEGER objects of the modulus and the exponent.
  Object modulus, exponent;
  // EC: the curve's identifier's contents; the point (an EC key's or an
  // Edwards or Montgomery curve key's).
  std::string_view curve;
  std::string point;
  std::string_view edwards;  // the identifier's contents of such a key
  // DSA: the INTEGER objects of p, q, g and y.
  Object p, q, g, y;
  bool rsa = false, ec = false, dsa = false;
};

std::vector<std::string> Encodings(const PublicHalf& half) {
  std::vector<std::string> out;
  pkg::ssh::Builder ssh;
  if (half.rsa) {
    const std::string numbers = Encoded(kSequence, std::string(half.modulus.whole) + std::string(half.exponent.whole));
    out.push_back(numbers);
    const std::string algorithm = half.algorithm.empty() ? AlgorithmOf(kRSA, Encoded(kNull, "")) : half.algorithm;
    out.push_back(Encoded(kSequence, algorithm + BitString(numbers)));
    out.push_back(ssh.String("ssh-rsa").String(half.exponent.contents).String(half.modulus.contents).Take());
  } else if (half.ec && !half.point.empty()) {
    const std::string algorithm = half.algorithm.empty() ? AlgorithmOf(kEC, Encoded(kOid, half.curve)) : half.algorithm;
    out.push_back(Encoded(kSequence, algorithm + BitString(half.point)));
    for (const NamedCurve& c : kCurves) {
      if (c.oid != half.curve) continue;
      out.push_back(ssh.String("ecdsa-sha2-" + std::string(c.ssh)).String(c.ssh).String(half.point).Take());
    }
  } else if (!half.edwards.empty() && !half.point.empty()) {
    out.push_back(Encoded(kSequence, AlgorithmOf(half.edwards, "") + BitString(half.point)));
    if (half.edwards == kEd25519) out.push_back(ssh.String("ssh-ed25519").String(half.point).Take());
  } else if (half.dsa) {
    const std::string parameters =
        Encoded(kSequence, std::string(half.p.whole) + std::string(half.q.whole) + std::string(half.g.whole));
    const std::string algorithm = half.algorithm.empty() ? AlgorithmOf(kDSA, parameters) : half.algorithm;
    if (half.y.whole.empty()) {
      out.push_back(algorithm);
    } else {
      out.push_back(Encoded(kSequence, algorithm + BitString(half.y.whole)));
      out.push_back(ssh.String("ssh-dss")
                        .String(half.p.contents)
                        .String(half.q.contents)
                        .String(half.g.contents)
                        .String(half.y.contents)
                        .Take());
    }
  }
  return out;
}

// The INTEGER objects a sequence whose whole is all of `bytes` begins
// with, up to the first object of another tag.
std::vector<Object> IntegersOf(std::string_view bytes) {
  std::vector<Object> integers;
  auto seq = SequenceOf(bytes);
  for (Object object; seq && ReadTagged(&*seq, kInteger, &object);) integers.push_back(object);
  return integers;
}

// RSAPrivateKey: a version, the modulus, the exponent, then the private
// numbers (six, or more with more primes).
bool ReadRSA(std::string_view bytes, PublicHalf* half) {
  const std::vector<Object> integers = IntegersOf(bytes);
  if (integers.size() < 9) return false;
  half->modulus = integers[1];
  half->exponent = integers[2];
  half->rsa = true;
  return true;
}

// ECPrivateKey: version 1, the private number, then [0] the curve and [1]
// the point, each optional.
bool ReadEC(std::string_view bytes, PublicHalf* half) {
  auto seq = SequenceOf(bytes);
  Object version, secret;
  if (!seq || !ReadTagged(&*seq, kInteger, &version) || !ReadTagged(&*seq, kOctetString, &secret)) return false;
  for (Object tagged; Read(&*seq, &tagged);) {
    std::string_view inside = tagged.contents;
    Object object;
    if (tagged.tag == 0xA0 && ReadTagged(&inside, kOid, &object)) half->curve = object.contents;
    if (tagged.tag == 0xA1 && ReadTagged(&inside, kBitString, &object) && !object.contents.empty()) {
      half->point = std::string(object.contents.substr(1));
    }
  }
  half->ec = true;
  return true;
}

// The old DSA form: a version, then p, q, g, y and x.
bool ReadDSA(std::string_view bytes, PublicHalf* half) {
  const std::vector<Object> integers = IntegersOf(bytes);
  if (integers.size() != 6) return false;
  half->p = integers[1];
  half->q = integers[2];
  half->g = integers[3];
  half->y = integers[4];
  half->dsa = true;
  return true;
}

// The public key of an Edwards or Montgomery curve key from its secret
// bytes.
std::string DerivedPoint(std::string_view oid, std::string_view secret) {
  int type = 0;
  if (oid == kEd25519) type = EVP_PKEY_ED25519;
  if (oid == kEd448) type = EVP_PKEY_ED448;
  if (oid == kX25519) type = EVP_PKEY_X25519;
  if (oid == kX448) type = EVP_PKEY_X448;
  if (type == 0) return "";
  pkg::crypto::InitOpenSSL();
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_private_key(type, nullptr, reinterpret_cast<const unsigned char*>(secret.data()), secret.size()),
      EVP_PKEY_free);
  unsigned char point[64];
  size_t size = sizeof point;
  if (!key || EVP_PKEY_get_raw_public_key(key.get(), point, &size) != 1) return "";
  return std::string(reinterpret_cast<char*>(point), size);
}

// PrivateKeyInfo (OneAsymmetricKey): a version, the algorithm, the key of
// that algorithm in an octet string, then optional attributes [0] and
// public key [1].
bool ReadPKCS8(std::string_view bytes, PublicHalf* half) {
  auto seq = SequenceOf(bytes);
  Object version, algorithm, key;
  if (!seq || !ReadTagged(&*seq, kInteger, &version) || !ReadTagged(&*seq, kSequence, &algorithm) ||
      !ReadTagged(&*seq, kOctetString, &key)) {
    return false;
  }
  std::string_view inside = algorithm.contents;
  Object oid;
  if (!ReadTagged(&inside, kOid, &oid)) return false;
  half->algorithm = std::string(algorithm.whole);
  std::string_view given_point;
  for (Object tagged; Read(&*seq, &tagged);) {
    if (tagged.tag == 0x81 && !tagged.contents.empty()) given_point = tagged.contents.substr(1);
  }
  if (oid.contents == kRSA) return ReadRSA(key.contents, half);
  if (oid.contents == kEC) {
    Object curve;
    if (ReadTagged(&inside, kOid, &curve)) half->curve = curve.contents;
    const std::string_view named = half->curve;
    if (!ReadEC(key.contents, half)) return false;
    if (!named.empty()) half->curve = named;
    return true;
  }
  if (oid.contents == kDSA) {
    Object parameters;
    if (!ReadTagged(&inside, kSequence, &parameters)) return false;
    half->dsa = true;
    return true;
  }
  for (std::string_view edwards : {kEd25519, kEd448, kX25519, kX448}) {
    if (oid.contents != edwards) continue;
    std::string_view wrapped = key.contents;
    Object secret;
    if (!ReadTagged(&wrapped, kOctetString, &secret)) return false;
    half->edwards = edwards;
    half->point = given_point.empty() ? DerivedPoint(edwards, secret.contents) : std::string(given_point);
    return true;
  }
  return false;
}

// The other encodings of a public key given in its SSH wire form.
void AddOtherEncodings(std::string_view blob, std::vector<std::string>* texts) {
  const auto key = pkg::ssh::ReadPublicKey(blob);
  if (!key.ok() || key->type->security_key) return;
  switch (key->type->kind) {
    case pkg::ssh::KeyKind::kRSA: {
      pkg::ssh::Parser p(key->fields);
      std::string_view e, n;
      if (!p.String(&e) || !p.String(&n)) return;
      // An mpint is the contents of the DER INTEGER of the same number.
      const std::string modulus = Encoded(kInteger, n);
      const std::string exponent = Encoded(kInteger, e);
      const std::string numbers = Encoded(kSequence, modulus + exponent);
      texts->push_back(numbers);
      texts->push_back(Encoded(kSequence, AlgorithmOf(kRSA, Encoded(kNull, "")) + BitString(numbers)));
      return;
    }
    case pkg::ssh::KeyKind::kECDSA:
      for (const NamedCurve& c : kCurves) {
        if (c.ssh == key->type->curve->ssh) {
          texts->push_back(Encoded(kSequence, AlgorithmOf(kEC, Encoded(kOid, c.oid)) + BitString(key->point)));
        }
      }
      return;
    case pkg::ssh::KeyKind::kEd25519:
      texts->push_back(Encoded(kSequence, AlgorithmOf(kEd25519, "") + BitString(key->point)));
      return;
    default:
      return;
  }
}

// OpenSSH's own format: its head (the opening, the cipher's and the key
// derivation's names and options, the number of keys and each public key)
// is public, and so is each public key's every other encoding.
std::vector<std::string> OpenSSHTexts(std::string_view bytes) {
  pkg::ssh::Parser p(bytes.substr(pkg::ssh::kOpenSSHKeyOpening.size()));
  std::string_view cipher, kdf, options;
  uint32_t count = 0;
  if (!p.String(&cipher) || !p.String(&kdf) || !p.String(&options) || !p.U32(&count)) return {};
  std::vector<std::string_view> blobs;
  for (std::string_view blob; blobs.size() < count && p.String(&blob);) blobs.push_back(blob);
  if (blobs.size() != count || count == 0) return {};
  std::vector<std::string> texts{std::string(bytes.substr(0, bytes.size() - p.rest().size()))};
  for (std::string_view blob : blobs) AddOtherEncodings(blob, &texts);
  return texts;
}

}  // namespace

std::vector<std::string> PublicHalfTexts(std::string_view key) {
  if (key.starts_with(pkg::ssh::kOpenSSHKeyOpening)) return OpenSSHTexts(key);
  PublicHalf half;
  if (ReadPKCS8(key, &half) || ReadRSA(key, &half) || ReadEC(key, &half) || ReadDSA(key, &half)) {
    return Encodings(half);
  }
  return {};
}

}  // namespace pkg::logutil
