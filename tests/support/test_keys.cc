/*
 * Makes keys with OpenSSL and writes them in the encodings the tests need. Public keys go straight
 * to DER through one helper, while private DER is taken from the PEM text by the program's own
 * reader. The OpenSSH format is put together field by field, either from given bytes or from the
 * raw halves of an OpenSSL key.
 */
#include "tests/support/test_keys.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <vector>

#include "pkg/logutil/private_key.h"
#include "pkg/ssh/key_format.h"
#include "pkg/ssh/wire.h"

namespace oru::testing {
namespace {

// Given a null pointer, the i2d function allocates the buffer itself, so it is freed here. A size
// of zero or less gives an empty string.
template <class Write>
std::string Der(const EVP_PKEY& key, Write write) {
  unsigned char* der = nullptr;
  const int size = write(&key, &der);
  std::string out = size > 0 ? std::string(reinterpret_cast<char*>(der), static_cast<size_t>(size)) : "";
  OPENSSL_free(der);
  return out;
}

}  // namespace

std::string DrawnBytes(size_t size, uint32_t draw) {
  std::string out;
  while (out.size() < size) {
    draw = draw * 1103515245 + 12345;
    // Takes bits 16 to 23 of the state, as the low bits of such a generator repeat soon. A draw of
    // 0 gives the states 12345 and 3554416254, so the bytes 00 DC.
    out += static_cast<char>(draw >> 16);
  }
  return out;
}

pkg::ssh::EvpKey NewTestKey(std::string_view type) {
  // The bit count is read as a variadic size_t, so a plain int would not do.
  if (type == "RSA") return pkg::ssh::EvpKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t{2048}));
  if (type == "EC") return pkg::ssh::EvpKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  return pkg::ssh::EvpKey(EVP_PKEY_Q_keygen(nullptr, nullptr, std::string(type).c_str()));
}

std::string PrivateKeyPem(const EVP_PKEY& key, bool own_form) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  if (own_form) {
    PEM_write_bio_PrivateKey_traditional(bio.get(), &key, nullptr, nullptr, 0, nullptr, nullptr);
  } else {
    PEM_write_bio_PrivateKey(bio.get(), &key, nullptr, nullptr, 0, nullptr, nullptr);
  }
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  // The data belongs to the BIO, so it is copied before the BIO is freed.
  return std::string(data, static_cast<size_t>(size));
}

std::string PrivateKeyDer(const EVP_PKEY& key, bool own_form) {
  const std::vector<std::string> keys = pkg::logutil::PrivateKeyBytes(PrivateKeyPem(key, own_form));
  return keys.empty() ? "" : keys[0];
}

std::string PublicKeyInfoDer(const EVP_PKEY& key) { return Der(key, i2d_PUBKEY); }

std::string RSAPublicKeyDer(const EVP_PKEY& key) { return Der(key, i2d_PublicKey); }

std::string OpenSSHKeyBytes(std::string_view point, std::string_view seed) {
  const std::string blob = pkg::ssh::Builder().String("ssh-ed25519").String(point).Take();
  pkg::ssh::Builder secret;
  // The check number stands twice because a reader compares the two to see that decryption worked.
  secret.U32(0x5eed5eed).U32(0x5eed5eed).String("ssh-ed25519").String(point);
  secret.String(std::string(seed) + std::string(point)).String("me@host");
  // Pads with 1, 2, 3 and so on to a multiple of 8. With a 32-byte point and seed the fields take
  // 138 bytes, so 1 to 6 are added, making 144.
  for (uint8_t pad = 1; secret.data().size() % 8 != 0; ++pad) secret.Byte(pad);
  return pkg::ssh::Builder()
      .Raw(pkg::ssh::kOpenSSHKeyOpening)
      .String("none")
      .String("none")
      .String("")
      .U32(1)
      .String(blob)
      .String(secret.Take())
      .Take();
}

std::string OpenSSHKeyBytes(const EVP_PKEY& key) {
  unsigned char seed[32], point[32];
  // Buffer sizes going in, the lengths written coming out.
  size_t seed_size = sizeof seed, point_size = sizeof point;
  EVP_PKEY_get_raw_private_key(&key, seed, &seed_size);
  EVP_PKEY_get_raw_public_key(&key, point, &point_size);
  return OpenSSHKeyBytes(std::string_view(reinterpret_cast<char*>(point), point_size),
                         std::string_view(reinterpret_cast<char*>(seed), seed_size));
}

}  // namespace oru::testing
