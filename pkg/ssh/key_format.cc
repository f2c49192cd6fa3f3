/*
 * Reads the wire form of SSH public keys and certificates field by field, and refuses bytes that
 * break the rules of the named key type. Two constant tables drive it: a name leads to a KeyType
 * entry, whose kind picks the field reader and whose curve, if set, gives the point sizes.
 * ReadPlain and ReadCertificate share ReadKeyFields, the first for a whole blob, the second for
 * the key in the middle of a certificate. A PublicKey holds views into the caller's blob, which
 * must outlive it, while a Certificate owns copies. The curve groups are made once, at first use.
 */
#include "pkg/ssh/key_format.h"

#include <openssl/dsa.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/rsa.h>

#include <array>
#include <bit>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "pkg/crypto/openssl_init.h"
#include "pkg/ssh/wire.h"

namespace pkg::ssh {
namespace {

using fendral::errors::Error;
using fendral::errors::Result;

// The order matters: kKeyTypes points at these entries by index, and GroupOf uses an entry's
// position to find its group. A coordinate is rounded up to whole bytes, so 521 bits take 66
// bytes, as 65 hold just 520.
constexpr std::array<Curve, 3> kCurves = {{
    {"nistp256", "prime256v1", NID_X9_62_prime256v1, 32, EVP_sha256},
    {"nistp384", "secp384r1", NID_secp384r1, 48, EVP_sha384},
    {"nistp521", "secp521r1", NID_secp521r1, 66, EVP_sha512},
}};

// FindKeyType hands out pointers to these entries, which stay valid because the table is static.
// ReadECDSA dereferences the curve without a test, so each kECDSA entry needs one.
constexpr std::array<KeyType, 8> kKeyTypes = {{
    {"ssh-rsa", "ssh-rsa-cert-v01@openssh.com", KeyKind::kRSA, nullptr, false},
    {"ssh-dss", "ssh-dss-cert-v01@openssh.com", KeyKind::kDSA, nullptr, false},
    {"ecdsa-sha2-nistp256", "ecdsa-sha2-nistp256-cert-v01@openssh.com", KeyKind::kECDSA, &kCurves[0], false},
    {"ecdsa-sha2-nistp384", "ecdsa-sha2-nistp384-cert-v01@openssh.com", KeyKind::kECDSA, &kCurves[1], false},
    {"ecdsa-sha2-nistp521", "ecdsa-sha2-nistp521-cert-v01@openssh.com", KeyKind::kECDSA, &kCurves[2], false},
    {"ssh-ed25519", "ssh-ed25519-cert-v01@openssh.com", KeyKind::kEd25519, nullptr, false},
    {"sk-ecdsa-sha2-nistp256@openssh.com", "sk-ecdsa-sha2-nistp256-cert-v01@openssh.com", KeyKind::kECDSA, &kCurves[0],
     true},
    {"sk-ssh-ed25519@openssh.com", "sk-ssh-ed25519-cert-v01@openssh.com", KeyKind::kEd25519, nullptr, true},
}};

constexpr size_t kEd25519KeyBytes = 32;
// The uncompressed and the compressed forms of a point's encoding.
constexpr uint8_t kUncompressed = 0x04;
constexpr uint8_t kCompressedEven = 0x02;
constexpr uint8_t kCompressedOdd = 0x03;
constexpr uint32_t kUserCertificate = 1;
constexpr uint32_t kHostCertificate = 2;

// For faults of structure rather than of value: a field that cannot be read, or bytes left over
// after the last one.
Error BadKeyData() { return MalformedKey("bad public key data"); }
Error BadCertificate() { return MalformedKey("bad certificate data"); }
// A wire form that names the key type `named` where one of `type` belongs.
Error OtherType(std::string_view named, std::string_view type) {
  return MalformedKey(fmt::format("key type \"{}\" inside a \"{}\" key", named, type));
}

// The group of a curve, made once for the process and kept to its end.
const EC_GROUP* GroupOf(const Curve& curve) {
  // The static's initializer runs once even when several threads arrive together, and it sets up
  // OpenSSL before asking it for a group.
  static const std::array<EC_GROUP*, kCurves.size()> groups = [] {
    crypto::InitOpenSSL();
    std::array<EC_GROUP*, kCurves.size()> made{};
    // A group OpenSSL cannot make stays null in the table, and OnCurve then refuses every point of
    // that curve.
    for (size_t i = 0; i < kCurves.size(); ++i) made[i] = EC_GROUP_new_by_curve_name(kCurves[i].nid);
    return made;
  }();
  // The index comes from the address, so `curve` must be an entry of kCurves itself and not a
  // copy: &kCurves[1] gives 1.
  return groups[static_cast<size_t>(&curve - kCurves.data())];
}

// Whether `point` encodes a point of the curve (not the point at infinity,
// whose encoding has no coordinates).
bool OnCurve(const Curve& curve, std::string_view point) {
  const EC_GROUP* group = GroupOf(curve);
  // A null group leaves `p` null too, which makes the test below false before OpenSSL is called
  // with it.
  std::unique_ptr<EC_POINT, decltype(&EC_POINT_free)> p(group ? EC_POINT_new(group) : nullptr, EC_POINT_free);
  const bool on = p &&
                  EC_POINT_oct2point(group, p.get(), reinterpret_cast<const unsigned char*>(point.data()), point.size(),
                                     nullptr) == 1 &&
                  EC_POINT_is_on_curve(group, p.get(), nullptr) == 1;
  // What OpenSSL queued about a refused point is no concern of later calls.
  if (!on) ERR_clear_error();
  return on;
}

// A positive mpint's magnitude, its leading zero bytes dropped; empty for
// zero and for a negative number.
std::string_view Magnitude(std::string_view mpint) {
  // An mpint is two's complement, so a set top bit means a negative number. 128 is therefore sent
  // as 00 80, and its magnitude is the single byte 80.
  if (mpint.empty() || (static_cast<uint8_t>(mpint.front()) & 0x80) != 0) return {};
  const size_t first = mpint.find_first_not_of('\0');
  return first == std::string_view::npos ? std::string_view() : mpint.substr(first);
}

// Relies on Magnitude having dropped the leading zeros, so that the first byte holds the top bit:
// 01 00 01 gives 2 * 8 + 1 = 17.
size_t Bits(std::string_view magnitude) {
  if (magnitude.empty()) return 0;
  return (magnitude.size() - 1) * 8 + static_cast<size_t>(std::bit_width(static_cast<uint8_t>(magnitude.front())));
}

// The bytes are big-endian, so the last one holds the lowest bit.
bool Odd(std::string_view magnitude) { return !magnitude.empty() && (static_cast<uint8_t>(magnitude.back()) & 1) != 0; }

// Whether one magnitude is below another.
bool Below(std::string_view a, std::string_view b) {
  // Without leading zeros the longer number is the larger one: 03 is below 01 00. At equal length,
  // big-endian bytes compare in the same order as the numbers.
  if (a.size() != b.size()) return a.size() < b.size();
  return std::memcmp(a.data(), b.data(), a.size()) < 0;
}

// Reads a positive number, named `what` in the error.
Error ReadNumber(Parser& p, std::string_view what, std::string_view* magnitude) {
  std::string_view field;
  if (!p.String(&field)) return BadKeyData();
  *magnitude = Magnitude(field);
  // Magnitude returns an empty view for zero and for a negative number alike, so one test refuses
  // both.
  if (magnitude->empty()) return MalformedKey(fmt::format("the {} is not a positive number", what));
  return nullptr;
}

Error ReadRSA(Parser& p, PublicKey* key) {
  std::string_view& e = key->exponent;
  std::string_view& n = key->modulus;
  ORU_RETURN_IF_ERROR(ReadNumber(p, "RSA exponent", &e));
  ORU_RETURN_IF_ERROR(ReadNumber(p, "RSA modulus", &n));
  if (!Odd(n)) return MalformedKey("the RSA modulus is even");
  // The bit count is what excludes 1, which is odd but has one bit; 3 has two and passes.
  if (!Odd(e) || Bits(e) < 2) return MalformedKey("the RSA exponent is not an odd number of 3 or more");
  if (!Below(e, n)) return MalformedKey("the RSA exponent is not below the modulus");
  if (Bits(n) > OPENSSL_RSA_MAX_MODULUS_BITS) {
    return MalformedKey(
        fmt::format("the RSA modulus of {} bits is longer than {} bits", Bits(n), OPENSSL_RSA_MAX_MODULUS_BITS));
  }
  // With the limits of 3072 and 64 bits, a 2048-bit modulus skips this test and its exponent need
  // only be below it, while a 4096-bit modulus with a 65-bit exponent is refused.
  if (Bits(n) > OPENSSL_RSA_SMALL_MODULUS_BITS && Bits(e) > OPENSSL_RSA_MAX_PUBEXP_BITS) {
    return MalformedKey(
        fmt::format("the RSA exponent of {} bits is longer than {} bits, the most for a modulus of over {} bits",
                    Bits(e), OPENSSL_RSA_MAX_PUBEXP_BITS, OPENSSL_RSA_SMALL_MODULUS_BITS));
  }
  return nullptr;
}

// The four numbers are checked and then dropped; a DSA key keeps them just in PublicKey::fields,
// as raw bytes.
Error ReadDSA(Parser& p) {
  std::string_view prime, order, generator, public_value;
  ORU_RETURN_IF_ERROR(ReadNumber(p, "DSA prime", &prime));
  ORU_RETURN_IF_ERROR(ReadNumber(p, "DSA subgroup order", &order));
  ORU_RETURN_IF_ERROR(ReadNumber(p, "DSA generator", &generator));
  ORU_RETURN_IF_ERROR(ReadNumber(p, "DSA public value", &public_value));
  if (Bits(prime) > OPENSSL_DSA_MAX_MODULUS_BITS) {
    return MalformedKey(
        fmt::format("the DSA prime of {} bits is longer than {} bits", Bits(prime), OPENSSL_DSA_MAX_MODULUS_BITS));
  }
  if (!Below(order, prime) || !Below(generator, prime) || !Below(public_value, prime)) {
    return MalformedKey("the DSA numbers are not all below the prime");
  }
  return nullptr;
}

Error ReadECDSA(Parser& p, const KeyType& type, PublicKey* key) {
  const Curve& curve = *type.curve;
  std::string_view name;
  if (!p.String(&name) || !p.String(&key->point)) return BadKeyData();
  // The curve is named twice on the wire, in the key type and again in this field, and the two
  // must agree.
  if (name != curve.ssh) {
    return MalformedKey(fmt::format("the key type {} names the curve {}, not \"{}\"", type.name, curve.ssh, name));
  }
  const std::string_view point = key->point;
  // An empty point gets form 0, which matches neither case below; nor does the lone zero byte that
  // encodes the point at infinity.
  const uint8_t form = point.empty() ? 0 : static_cast<uint8_t>(point.front());
  // For nistp256 this means 65 bytes uncompressed or 33 compressed; for nistp521, 133 or 67.
  const bool sized =
      (form == kUncompressed && point.size() == 1 + 2 * curve.coordinate_bytes) ||
      ((form == kCompressedEven || form == kCompressedOdd) && point.size() == 1 + curve.coordinate_bytes);
  if (!sized) {
    return MalformedKey(fmt::format("a point of {} bytes is no encoded point of {}", point.size(), curve.ssh));
  }
  if (!OnCurve(curve, point)) return MalformedKey(fmt::format("the point is not on the curve {}", curve.ssh));
  return nullptr;
}

// Reads the fields of a key of `type` that follow its name.
Error ReadKeyFields(Parser& p, const KeyType& type, PublicKey* key) {
  // Kept so that the length of the key's fields can be worked out once they are read.
  const std::string_view start = p.rest();
  key->type = &type;
  switch (type.kind) {
    case KeyKind::kRSA:
      ORU_RETURN_IF_ERROR(ReadRSA(p, key));
      break;
    case KeyKind::kDSA:
      ORU_RETURN_IF_ERROR(ReadDSA(p));
      break;
    case KeyKind::kECDSA:
      ORU_RETURN_IF_ERROR(ReadECDSA(p, type, key));
      break;
    case KeyKind::kEd25519:
      if (!p.String(&key->point)) return BadKeyData();
      if (key->point.size() != kEd25519KeyBytes) {
        return MalformedKey(
            fmt::format("the Ed25519 key is {} bytes long, not {}", key->point.size(), kEd25519KeyBytes));
      }
      break;
  }
  // The application follows the key's own fields for both security-key kinds, so it is read after
  // the switch.
  if (type.security_key && !p.String(&key->application)) return BadKeyData();
  // Whatever the parser consumed is the key: with 100 bytes left before and 30 after, the first
  // 70. In a certificate more fields follow, so `start` cannot be taken whole. This must come
  // after the application is read, to include it.
  key->fields = start.substr(0, start.size() - p.rest().size());
  return nullptr;
}

// The plain key of `type` whose wire form is `blob`, which names `name` first.
Result<PublicKey> ReadPlain(const KeyType& type, std::string_view name, std::string_view blob) {
  Parser p(blob);
  std::string_view named;
  if (!p.String(&named)) return BadKeyData();
  // CheckKeyBlob passes the name its caller expects, so a blob of another type is refused here.
  if (named != name) return OtherType(named, name);
  PublicKey key;
  ORU_RETURN_IF_ERROR(ReadKeyFields(p, type, &key));
  if (!p.empty()) return BadKeyData();
  return key;
}

// Reads one string field into `out`.
bool String(Parser& p, std::string& out) {
  std::string_view field;
  if (!p.String(&field)) return false;
  out.assign(field);
  return true;
}

// Whether `list` is whole a packed list of names, each with its data.
bool NameDataList(std::string_view list) {
  // An empty list passes, and a name without its data fails. The contents of names and data are
  // not looked at.
  Parser p(list);
  std::string_view name, data;
  while (!p.empty()) {
    if (!p.String(&name) || !p.String(&data)) return false;
  }
  return true;
}

}  // namespace

const Curve* CurveOfGroup(std::string_view group) {
  for (const Curve& c : kCurves) {
    if (c.group == group) return &c;
  }
  return nullptr;
}

NamedKeyType FindKeyType(std::string_view name) {
  for (const KeyType& t : kKeyTypes) {
    if (t.name == name) return {.name = name, .key = &t};
    if (t.certificate_name == name) return {.name = name, .key = &t, .certificate = true};
  }
  // The name is kept even when nothing matched, so that callers can put it in their error. It is
  // the caller's view, not a copy.
  return {.name = name};
}

Result<PublicKey> ReadPublicKey(std::string_view blob) {
  const std::string_view name = BlobType(blob);
  const NamedKeyType named = FindKeyType(name);
  if (!named) return UnknownKeyType(name);
  // This also applies to a certificate's signing key, which ReadCertificate reads through here: it
  // cannot itself be a certificate.
  if (named.certificate) return MalformedKey(fmt::format("a certificate ({}) where a plain key belongs", name));
  return ReadPlain(*named.key, name, blob);
}

// Checks form alone: the signature, validity times and principals are returned without being
// judged.
Result<Certificate> ReadCertificate(const NamedKeyType& type, std::string_view blob) {
  if (!type || !type.certificate) return UnknownKeyType(type.name);
  Parser r(blob);
  Certificate c;
  if (!String(r, c.type)) return BadCertificate();
  if (c.type != type.name) return OtherType(c.type, type.name);
  if (!String(r, c.nonce)) return BadCertificate();
  PublicKey key;
  ORU_RETURN_IF_ERROR(ReadKeyFields(r, *type.key, &key));
  // `key` only views the blob, so its bytes are copied for the certificate to own.
  c.key.assign(key.fields);
  std::string principals;
  std::string reserved;
  // The operands run left to right in wire order and stop at the first failure, so reordering them
  // would read the wrong fields. The reserved field is read to step over it, and its content is
  // ignored.
  const bool ok = r.U64(&c.serial) && r.U32(&c.cert_type) && String(r, c.key_id) && String(r, principals) &&
                  r.U64(&c.valid_after) && r.U64(&c.valid_before) && String(r, c.critical_options) &&
                  String(r, c.extensions) && String(r, reserved) && String(r, c.signature_key) &&
                  String(r, c.signature) && r.empty();
  if (!ok || (c.cert_type != kUserCertificate && c.cert_type != kHostCertificate) ||
      !NameDataList(c.critical_options) || !NameDataList(c.extensions)) {
    return BadCertificate();
  }
  // Only the error matters here; the parsed signing key is dropped, and the certificate keeps its
  // raw bytes.
  ORU_RETURN_IF_ERROR(ReadPublicKey(c.signature_key));
  Parser names(principals);
  // An empty principals field gives an empty list and no error.
  while (!names.empty()) {
    std::string name;
    if (!String(names, name)) return MalformedKey("bad certificate principals");
    c.valid_principals.push_back(std::move(name));
  }
  return c;
}

// Runs the full reader and keeps just its error, so a check and a read cannot disagree about a
// blob.
Error CheckKeyBlob(const NamedKeyType& type, std::string_view blob) {
  if (!type) return UnknownKeyType(type.name);
  if (type.certificate) return ReadCertificate(type, blob).error();
  return ReadPlain(*type.key, type.name, blob).error();
}

fendral::errors::Error UnknownKeyType(std::string_view name) {
  return fendral::errors::Plain(fmt::format("unknown ssh key type \"{}\"", name));
}

fendral::errors::Error MalformedKey(std::string_view what) {
  return fendral::errors::Plain(fmt::format("malformed ssh key: {}", what));
}

}  // namespace pkg::ssh
