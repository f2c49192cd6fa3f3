#include "pkg/logutil/key_search.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pkg/logutil/private_key.h"
#include "pkg/logutil/public_half.h"
#include "pkg/ssh/keys.h"
#include "pkg/strutil/base64.h"
#include "tests/support/test_keys.h"

namespace pkg::logutil {
namespace {

using Runs = std::vector<std::pair<size_t, size_t>>;

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) out.append({kDigits[b >> 4], kDigits[b & 0xF]});
  return out;
}

// The text with a line end after every 64 characters, as PEM writes Base64.
std::string Lines(std::string_view text) {
  std::string out;
  for (size_t at = 0; at < text.size(); at += 64) out.append(text.substr(at, 64)).append("\n");
  return out;
}

// The key's private number (RSA's private exponent, EC's scalar,
// Ed25519's seed), as its bytes hold it.
std::string Secret(const EVP_PKEY& key) {
  if (EVP_PKEY_is_a(&key, "ED25519") == 1) {
    unsigned char seed[32];
    size_t size = sizeof seed;
    EVP_PKEY_get_raw_private_key(&key, seed, &size);
    return std::string(reinterpret_cast<char*>(seed), size);
  }
  BIGNUM* number = nullptr;
  EVP_PKEY_get_bn_param(&key, EVP_PKEY_is_a(&key, "RSA") == 1 ? OSSL_PKEY_PARAM_RSA_D : OSSL_PKEY_PARAM_PRIV_KEY,
                        &number);
  std::string out(static_cast<size_t>(BN_num_bytes(number)), '\0');
  BN_bn2bin(number, reinterpret_cast<unsigned char*>(out.data()));
  BN_free(number);
  return out;
}

// The texts of a key's public half as they are quoted: its public key file
// and certificate's Base64, its authorized_keys line, its hex.
std::vector<std::string> PublicTexts(const EVP_PKEY& key) {
  const std::string spki = oru::testing::PublicKeyInfoDer(key);
  std::vector<std::string> texts = {Lines(strutil::Base64(spki)), Hex(spki),
                                    "ssh " + strutil::Base64(*ssh::PublicKeyBlob(key)) + " me@host"};
  if (EVP_PKEY_is_a(&key, "RSA") == 1) {
    texts.push_back(Lines(strutil::Base64(oru::testing::RSAPublicKeyDer(key))));
  }
  return texts;
}

// What a key shares with its public key's encodings (the algorithm's name,
// the modulus and exponent, the curve and its point, the SSH wire form) is
// no secret: those texts are shown, of the key and of another key of its
// kind, while the key's own text is hidden whole, and so is a run of its
// private part.
TEST(KeySearchTest, WhatAKeySharesWithItsPublicHalfIsShown) {
  for (const char* type : {"RSA", "EC", "ED25519"}) {
    SCOPED_TRACE(type);
    const ssh::EvpKey key = oru::testing::NewTestKey(type);
    const ssh::EvpKey other = oru::testing::NewTestKey(type);
    ASSERT_TRUE(key && other);
    const std::string der = oru::testing::PrivateKeyDer(*key, false);
    KeySearch search;
    search.Add(der, PublicHalfTexts(der));
    for (const EVP_PKEY* shown : {key.get(), other.get()}) {
      for (const std::string& text : PublicTexts(*shown)) EXPECT_EQ(search.Runs(text), Runs()) << text;
    }
    const std::string body = Lines(strutil::Base64(der));
    EXPECT_EQ(search.Runs(body), (Runs{{0, body.size() - 1}}));
    // Twelve bytes of its private number, in hex.
    const std::string secret = Secret(*key);
    ASSERT_NE(der.find(secret), std::string::npos);
    const std::string piece = Hex(der.substr(der.find(secret) + 4, 12));
    EXPECT_EQ(search.Runs(piece), (Runs{{0, piece.size()}}));
  }
}

// OpenSSH's own format: the bytes every key of its kind holds (its head,
// the counts and names in it) and its public key are shown, wherever they
// are quoted; the key's own text is hidden whole.
TEST(KeySearchTest, AnOpenSSHKeysHeadIsShown) {
  const ssh::EvpKey key = oru::testing::NewTestKey("ED25519");
  const ssh::EvpKey other = oru::testing::NewTestKey("ED25519");
  ASSERT_TRUE(key && other);
  const std::string bytes = oru::testing::OpenSSHKeyBytes(*key);
  const std::string blob = *ssh::PublicKeyBlob(*key);
  KeySearch search;
  search.Add(bytes, PublicHalfTexts(bytes));
  for (const std::string& text :
       {std::string("serial 0000000000000001; offset 00000000 00000001; tag 000000046e6f6e65"),
        "other ssh-ed25519 " + strutil::Base64(*ssh::PublicKeyBlob(*other)) + " me@host",
        "own ssh-ed25519 " + strutil::Base64(blob) + " me@host", Lines(strutil::Base64(bytes.substr(0, 62)))}) {
    EXPECT_EQ(search.Runs(text), Runs()) << text;
  }
  const std::string body = Lines(strutil::Base64(bytes));
  EXPECT_EQ(search.Runs(body), (Runs{{0, body.size() - 1}}));
}

}  // namespace
}  // namespace pkg::logutil
