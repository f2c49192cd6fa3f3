// SSH keys against OpenSSH's own tools: the private key files ssh-keygen
// writes, their public halves, signatures checked both ways, certificates
// of the key and of another one, the keys that cannot be read, RSA keys too
// short to use, what decoding a key leaves in memory, and public keys and
// certificates whose fields are not those of their type.
#include "pkg/ssh/keys.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pkg/ssh/key_format.h"
#include "tests/support/memory_scan.h"
#include "tests/support/run_oru.h"
#include "tests/testcloud/ssh_ca.h"

namespace pkg::ssh {
namespace {

using ::testing::HasSubstr;
using tests::testcloud::RunProgram;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Base64Decode(std::string_view text) {
  std::string out(text.size(), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  out.resize(static_cast<size_t>(std::max(n, 0)) - (text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0));
  return out;
}

// The wire form of a public key line "type base64 [comment]".
std::string WireOf(const std::string& line) {
  std::istringstream in(line);
  std::string type, b64;
  in >> type >> b64;
  return Base64Decode(b64);
}

// A key made by ssh-keygen: its private key file's text and the wire form
// of its public half.
struct KeyFiles {
  std::string private_text, public_line;
};

KeyFiles Keygen(const std::vector<std::string>& args, const std::string& passphrase = "") {
  const std::string path = oru::testing::MakeTempDir() + "/key";
  std::vector<std::string> argv = {"ssh-keygen", "-q", "-N", passphrase, "-C", "", "-f", path};
  argv.insert(argv.end(), args.begin(), args.end());
  auto r = RunProgram(argv);
  EXPECT_EQ(r.status, 0) << r.err;
  return {ReadFile(path), ReadFile(path + ".pub")};
}

TEST(SSHKeysTest, KeygenKeysSignAndVerify) {
  struct Case {
    std::vector<std::string> args;
    std::string algorithm;
  } cases[] = {
      {{"-t", "ed25519"}, "ssh-ed25519"},
      {{"-t", "rsa", "-b", "2048"}, "rsa-sha2-512"},
      {{"-t", "rsa", "-b", "2048", "-m", "PEM"}, "rsa-sha2-512"},    // PKCS #1
      {{"-t", "rsa", "-b", "2048", "-m", "PKCS8"}, "rsa-sha2-512"},  // PKCS #8
      {{"-t", "ecdsa", "-b", "256"}, "ecdsa-sha2-nistp256"},
      {{"-t", "ecdsa", "-b", "384", "-m", "PEM"}, "ecdsa-sha2-nistp384"},  // SEC 1
      {{"-t", "ecdsa", "-b", "521"}, "ecdsa-sha2-nistp521"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    KeyFiles files = Keygen(c.args);
    auto key = Signer::Parse(files.private_text, "");
    ASSERT_TRUE(key.ok()) << key.error()->Text();
    EXPECT_EQ(key->PublicBlob(), WireOf(files.public_line));
    ASSERT_EQ(key->Algorithm({}), c.algorithm);
    auto sig = key->Sign(c.algorithm, "exchange hash");
    ASSERT_TRUE(sig.ok()) << sig.error()->Text();
    EXPECT_FALSE(Verify(key->PublicBlob(), c.algorithm, *sig, "exchange hash"));
    auto wrong = Verify(key->PublicBlob(), c.algorithm, *sig, "another hash");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->Text(), "the host key's signature does not verify");
  }
}

// RSA follows what the peer announces; a signature of one hash is no
// signature of the other.
TEST(SSHKeysTest, RSAAlgorithmFromThePeer) {
  auto key = Signer::Parse(Keygen({"-t", "rsa", "-b", "2048"}).private_text, "");
  ASSERT_TRUE(key.ok());
  EXPECT_EQ(key->Algorithm({"ssh-ed25519", "rsa-sha2-256"}), "rsa-sha2-256");
  EXPECT_EQ(key->Algorithm({"rsa-sha2-256", "rsa-sha2-512"}), "rsa-sha2-512");
  EXPECT_EQ(key->Algorithm({"ssh-rsa"}), "rsa-sha2-512");
  auto sig = key->Sign("rsa-sha2-256", "data");
  ASSERT_TRUE(sig.ok());
  EXPECT_FALSE(Verify(key->PublicBlob(), "rsa-sha2-256", *sig, "data"));
  EXPECT_TRUE(Verify(key->PublicBlob(), "rsa-sha2-512", *sig, "data"));
  EXPECT_TRUE(Verify(key->PublicBlob(), "ssh-ed25519", *sig, "data"));
  EXPECT_FALSE(key->Sign("ssh-rsa", "data").ok());
}

TEST(SSHKeysTest, UnreadableKeys) {
  constexpr char kUnreadable[] = "cannot read the private key: it is malformed or the passphrase is wrong";
  KeyFiles legacy = Keygen({"-t", "rsa", "-b", "2048", "-m", "PEM"}, "secret-1");
  struct Case {
    std::string name, text, passphrase, error;
  } cases[] = {
      {"OpenSSH's format under a passphrase", Keygen({"-t", "ed25519"}, "secret-1").private_text, "secret-1",
       "cannot read the private key: it is protected by a passphrase"},
      {"a legacy encrypted PEM key without the passphrase", legacy.private_text, "", kUnreadable},
      {"a legacy encrypted PEM key with another passphrase", legacy.private_text, "secret-2", kUnreadable},
      {"no key", "-----BEGIN RSA PRIVATE KEY-----\nAAAA\n-----END RSA PRIVATE KEY-----\n", "", kUnreadable},
      {"a damaged OpenSSH key",
       "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEA\n-----END OPENSSH PRIVATE KEY-----\n", "",
       kUnreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto key = Signer::Parse(c.text, c.passphrase);
    ASSERT_FALSE(key.ok());
    EXPECT_EQ(key.error()->Text(), c.error);
  }
  auto opened = Signer::Parse(legacy.private_text, "secret-1");
  ASSERT_TRUE(opened.ok()) << opened.error()->Text();
  EXPECT_EQ(opened->PublicBlob(), WireOf(legacy.public_line));
}

TEST(SSHKeysTest, Certificates) {
  auto ca = tests::testcloud::SshUserCA::Create();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-t", "rsa", "-b", "2048"}, std::vector<std::string>{"-t", "ed25519"}}) {
    SCOPED_TRACE(args[1]);
    KeyFiles files = Keygen(args), other = Keygen(args);
    auto key = Signer::Parse(files.private_text, "");
    ASSERT_TRUE(key.ok());
    auto cert_line = ca->Sign(files.public_line, {.principals = {"alice"}});
    ASSERT_TRUE(cert_line.ok());
    auto with_cert = key->WithCertificate(WireOf(*cert_line));
    ASSERT_TRUE(with_cert.ok()) << with_cert.error()->Text();
    EXPECT_EQ(with_cert->PublicBlob(), WireOf(*cert_line));
    EXPECT_EQ(with_cert->KeyBlob(), key->PublicBlob());
    const std::string algorithm = with_cert->Algorithm({});
    EXPECT_EQ(algorithm, args[1] == "rsa" ? "rsa-sha2-512-cert-v01@openssh.com" : "ssh-ed25519-cert-v01@openssh.com");
    // The signature names the key's algorithm, not the certificate's.
    auto sig = with_cert->Sign(algorithm, "data");
    ASSERT_TRUE(sig.ok());
    EXPECT_FALSE(Verify(key->PublicBlob(), args[1] == "rsa" ? "rsa-sha2-512" : "ssh-ed25519", *sig, "data"));

    auto others = ca->Sign(other.public_line, {.principals = {"alice"}});
    ASSERT_TRUE(others.ok());
    auto mismatch = key->WithCertificate(WireOf(*others));
    ASSERT_FALSE(mismatch.ok());
    EXPECT_EQ(mismatch.error()->Text(), "the certificate does not belong to the private key");
    EXPECT_FALSE(key->WithCertificate(WireOf(files.public_line)).ok());
  }
}

// An RSA key under 1024 bits is refused as the user's key and as the
// server's host key; 1024 bits are enough.
TEST(SSHKeysTest, ShortRSAKeys) {
  constexpr char kShort[] = "an RSA key of 768 bits is too short: at least 1024 bits are needed";
  struct Case {
    size_t bits;
    std::string key_error, host_key_error;  // empty: taken
  } cases[] = {
      {768, std::string("cannot use the private key: ") + kShort,
       std::string("the server's host key is unusable: ") + kShort},
      {1024, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    EvpKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", c.bits));
    ASSERT_TRUE(key);
    BIO* bio = BIO_new(BIO_s_mem());
    ASSERT_EQ(PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr), 1);
    char* data = nullptr;
    const long len = BIO_get_mem_data(bio, &data);
    auto parsed = Signer::Parse(std::string_view(data, static_cast<size_t>(len)), "");
    BIO_free(bio);
    EXPECT_EQ(parsed.ok() ? "" : parsed.error()->Text(), c.key_error);

    // A host key's signature, made without a Signer.
    auto blob = PublicKeyBlob(*key);
    ASSERT_TRUE(blob.ok());
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::string sig(512, '\0');
    size_t sig_len = sig.size();
    const std::string hash = "exchange hash";
    ASSERT_EQ(EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha512(), nullptr, key.get()), 1);
    ASSERT_EQ(EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &sig_len,
                             reinterpret_cast<const unsigned char*>(hash.data()), hash.size()),
              1);
    sig.resize(sig_len);
    auto err = Verify(*blob, "rsa-sha2-512", Builder().String("rsa-sha2-512").String(sig).Take(), hash);
    EXPECT_EQ(err ? err->Text() : "", c.host_key_error);
  }
}

// Keys and certificates of every type ssh-keygen makes, and security keys
// with their application, read whole; a certificate holds its key's fields.
TEST(SSHKeysTest, PublicKeysOfEveryTypeRead) {
  auto ca = tests::testcloud::SshUserCA::Create();
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-t", "rsa", "-b", "3072"},
           {"-t", "dsa"},
           {"-t", "ecdsa", "-b", "256"},
           {"-t", "ecdsa", "-b", "384"},
           {"-t", "ecdsa", "-b", "521"},
           {"-t", "ed25519"},
       }) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const std::string line = Keygen(args).public_line;
    const std::string wire = WireOf(line);
    auto key = ReadPublicKey(wire);
    ASSERT_TRUE(key.ok()) << key.error()->Text();
    EXPECT_EQ(key->type->name, BlobType(wire));
    auto cert_line = ca->Sign(line, {.principals = {"alice"}});
    ASSERT_TRUE(cert_line.ok());
    const std::string cert_wire = WireOf(*cert_line);
    auto cert = ReadCertificate(FindKeyType(BlobType(cert_wire)), cert_wire);
    ASSERT_TRUE(cert.ok()) << cert.error()->Text();
    EXPECT_EQ(cert->key, key->fields);
    EXPECT_EQ(cert->valid_principals, std::vector<std::string>{"alice"});
  }
  const std::string ed25519(32, 'k');
  EvpKey ec(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  ASSERT_TRUE(ec);
  auto ec_blob = PublicKeyBlob(*ec);
  ASSERT_TRUE(ec_blob.ok());
  auto ec_key = ReadPublicKey(*ec_blob);
  ASSERT_TRUE(ec_key.ok());
  const std::string point(ec_key->point);
  // The same point with only its X coordinate, which OpenSSL reads too.
  const std::string compressed = char((point.back() & 1) != 0 ? 0x03 : 0x02) + point.substr(1, 32);
  for (const std::string& blob : {
           Builder().String("sk-ssh-ed25519@openssh.com").String(ed25519).String("ssh:").Take(),
           Builder()
               .String("sk-ecdsa-sha2-nistp256@openssh.com")
               .String("nistp256")
               .String(point)
               .String("ssh:")
               .Take(),
           Builder().String("ecdsa-sha2-nistp256").String("nistp256").String(compressed).Take(),
       }) {
    SCOPED_TRACE(BlobType(blob));
    auto key = ReadPublicKey(blob);
    ASSERT_TRUE(key.ok()) << key.error()->Text();
  }
}

// Each field of a key is read as its type has it, in a key alone and as the
// key a certificate certifies; the SSH client reads a host key alike.
TEST(SSHKeysTest, PublicKeyFieldsReadAsTheirType) {
  EvpKey ec(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  ASSERT_TRUE(ec);
  auto ec_blob = PublicKeyBlob(*ec);
  ASSERT_TRUE(ec_blob.ok());
  const std::string point(ReadPublicKey(*ec_blob)->point);
  std::string off_curve = point;
  off_curve.back() = static_cast<char>(off_curve.back() ^ 1);

  const std::string ed25519(32, 'k');
  const std::string e("\x01\x00\x01", 3);                                          // 65537
  const std::string n = std::string("\x00\xc5", 2) + std::string(254, 'n') + "o";  // 2048 bits, odd
  const std::string n4096 = std::string("\x00\xc5", 2) + std::string(510, 'n') + "o";
  auto ecdsa = [](std::string_view type, std::string_view curve, std::string_view p) {
    return Builder().String(type).String(curve).String(p).Take();
  };
  auto rsa = [](std::string_view e, std::string_view n) {
    return Builder().String("ssh-rsa").String(e).String(n).Take();
  };
  // A user certificate of an Ed25519 key whose key field is `key`, signed
  // by `signer` (a key's wire form) with `extensions`.
  auto certificate = [&](std::string_view key, uint32_t cert_type = 1, std::string_view signer = "",
                         std::string_view extensions = "") {
    Builder c;
    c.String("ssh-ed25519-cert-v01@openssh.com").String("nonce").String(key);
    c.U32(0).U32(1).U32(cert_type).String("key-1").String(Builder().String("u").Take());
    c.U32(0).U32(0).U32(0xffffffff).U32(0xffffffff).String("").String(extensions).String("");
    c.String(signer.empty() ? Builder().String("ssh-ed25519").String(std::string(32, 'c')).Take() : signer);
    return c.String(Builder().String("ssh-ed25519").String(std::string(64, 's')).Take()).Take();
  };
  const std::string private_key =
      std::string(kOpenSSHKeyOpening) + Builder().String("none").String("none").String("").U32(1).Take();

  struct Row {
    std::string name, blob, error;  // empty: read whole
  } rows[] = {
      {"an Ed25519 key of 32 bytes", Builder().String("ssh-ed25519").String(ed25519).Take(), ""},
      {"an Ed25519 key of 5 bytes", Builder().String("ssh-ed25519").String("k-key").Take(),
       "malformed ssh key: the Ed25519 key is 5 bytes long, not 32"},
      {"an OpenSSH private key's bytes as an Ed25519 key", Builder().String("ssh-ed25519").String(private_key).Take(),
       "malformed ssh key: the Ed25519 key is 39 bytes long, not 32"},
      {"an Ed25519 key and a field more", Builder().String("ssh-ed25519").String(ed25519).String("more").Take(),
       "malformed ssh key: bad public key data"},
      {"a security key without its application", Builder().String("sk-ssh-ed25519@openssh.com").String(ed25519).Take(),
       "malformed ssh key: bad public key data"},
      {"an ECDSA key of P-256", ecdsa("ecdsa-sha2-nistp256", "nistp256", point), ""},
      {"an ECDSA key of an unknown curve and a point of one byte", ecdsa("ecdsa-sha2-nistp256", "nistp999", "x"),
       "malformed ssh key: the key type ecdsa-sha2-nistp256 names the curve nistp256, not \"nistp999\""},
      {"an ECDSA key of another curve than its type's", ecdsa("ecdsa-sha2-nistp384", "nistp256", point),
       "malformed ssh key: the key type ecdsa-sha2-nistp384 names the curve nistp384, not \"nistp256\""},
      {"a P-256 point in a P-384 key", ecdsa("ecdsa-sha2-nistp384", "nistp384", point),
       "malformed ssh key: a point of 65 bytes is no encoded point of nistp384"},
      {"a point without its form byte", ecdsa("ecdsa-sha2-nistp256", "nistp256", point.substr(1)),
       "malformed ssh key: a point of 64 bytes is no encoded point of nistp256"},
      {"a point of an unknown form", ecdsa("ecdsa-sha2-nistp256", "nistp256", "\x05" + point.substr(1)),
       "malformed ssh key: a point of 65 bytes is no encoded point of nistp256"},
      {"a point off the curve", ecdsa("ecdsa-sha2-nistp256", "nistp256", off_curve),
       "malformed ssh key: the point is not on the curve nistp256"},
      {"an RSA key", rsa(e, n), ""},
      {"an RSA key whose numbers have a leading zero byte more",
       rsa(std::string(1, '\0') + e, std::string(1, '\0') + n), ""},
      {"an even RSA exponent", rsa(std::string("\x01\x00\x00", 3), n),
       "malformed ssh key: the RSA exponent is not an odd number of 3 or more"},
      {"an RSA exponent of 1", rsa("\x01", n), "malformed ssh key: the RSA exponent is not an odd number of 3 or more"},
      {"a negative RSA modulus", rsa(e, n.substr(1)), "malformed ssh key: the RSA modulus is not a positive number"},
      {"an RSA modulus of 0", rsa(e, ""), "malformed ssh key: the RSA modulus is not a positive number"},
      {"an even RSA modulus", rsa(e, n.substr(0, n.size() - 1) + "n"), "malformed ssh key: the RSA modulus is even"},
      {"an RSA exponent above its modulus", rsa(n, e), "malformed ssh key: the RSA exponent is not below the modulus"},
      {"an RSA modulus over 16384 bits", rsa(e, "\x01" + std::string(2047, 'n') + "o"),
       "malformed ssh key: the RSA modulus of 16385 bits is longer than 16384 bits"},
      {"an RSA exponent of 65 bits over a modulus of 4096", rsa("\x01" + std::string(8, 'e'), n4096),
       "malformed ssh key: the RSA exponent of 65 bits is longer than 64 bits, the most for a modulus of over 3072 "
       "bits"},
      {"an RSA exponent of 65 bits over a modulus of 2048", rsa("\x01" + std::string(8, 'e'), n), ""},
      {"a DSA generator above its prime",
       Builder().String("ssh-dss").String(n).String("\x7f").String(n4096).String("\x05").Take(),
       "malformed ssh key: the DSA numbers are not all below the prime"},
      {"a certificate where a plain key belongs", certificate(ed25519),
       "malformed ssh key: a certificate (ssh-ed25519-cert-v01@openssh.com) where a plain key belongs"},
      {"a made-up key type", Builder().String("ssh-xmss@openssh.com").String(ed25519).Take(),
       "unknown ssh key type \"ssh-xmss@openssh.com\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto key = ReadPublicKey(row.blob);
    EXPECT_EQ(key.ok() ? "" : key.error()->Text(), row.error);
  }

  const NamedKeyType cert_type = FindKeyType("ssh-ed25519-cert-v01@openssh.com");
  const Row certificates[] = {
      {"a certificate", certificate(ed25519), ""},
      {"a certificate of an Ed25519 key of 5 bytes", certificate("k-key"),
       "malformed ssh key: the Ed25519 key is 5 bytes long, not 32"},
      {"a certificate of type 3", certificate(ed25519, 3), "malformed ssh key: bad certificate data"},
      {"a certificate signed by no key", certificate(ed25519, 1, "no key"), "unknown ssh key type \"\""},
      {"a certificate signed by a key of 5 bytes",
       certificate(ed25519, 1, Builder().String("ssh-ed25519").String("k-key").Take()),
       "malformed ssh key: the Ed25519 key is 5 bytes long, not 32"},
      {"a certificate's extensions cut short", certificate(ed25519, 1, "", Builder().String("permit-pty").Take()),
       "malformed ssh key: bad certificate data"},
  };
  for (const Row& row : certificates) {
    SCOPED_TRACE(row.name);
    fendral::errors::Error err = CheckKeyBlob(cert_type, row.blob);
    EXPECT_EQ(err ? err->Text() : "", row.error);
  }

  // The SSH client reads the host key a server shows with the same reader.
  fendral::errors::Error host = Verify(ecdsa("ecdsa-sha2-nistp256", "nistp999", "x"), "ecdsa-sha2-nistp256",
                                       Builder().String("ecdsa-sha2-nistp256").String("sig").Take(), "exchange hash");
  ASSERT_TRUE(host);
  EXPECT_EQ(host->Text(),
            "malformed ssh key: the key type ecdsa-sha2-nistp256 names the curve nistp256, not \"nistp999\"");
}

// Once the signer has gone, neither the key file's text nor the private key
// it decodes to is anywhere in memory. The file's text and the seed stay on
// this thread's stack, which the scan leaves out, and the seed is read from
// the text here: OpenSSL's own export of a key leaves copies of its own.
TEST(SSHKeysTest, NothingOfADecodedKeyOutlivesItsSigner) {
  const std::string path = oru::testing::MakeTempDir() + "/key";
  auto r = RunProgram({"ssh-keygen", "-q", "-N", "", "-C", "", "-t", "ed25519", "-f", path});
  ASSERT_EQ(r.status, 0) << r.err;
  char text[4096];
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  const ssize_t n = ::read(fd, text, sizeof text);
  ::close(fd);
  ASSERT_GT(n, 0);
  const std::string_view lines(text, static_cast<size_t>(n));

  // The base64 between the first line and the last, and what it decodes to.
  char b64[4096], raw[4096];
  size_t b64_len = 0;
  for (char c : lines.substr(lines.find('\n') + 1, lines.find("-----END") - lines.find('\n') - 1)) {
    if (c != '\n') b64[b64_len++] = c;
  }
  const int raw_len = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(raw), reinterpret_cast<unsigned char*>(b64),
                                      static_cast<int>(b64_len));
  ASSERT_GT(raw_len, 15);
  Parser file(std::string_view(raw + 15, static_cast<size_t>(raw_len - 15)));  // past "openssh-key-v1\0"
  std::string_view cipher, kdf, options, public_blob, secret, type, pk, sk;
  uint32_t count = 0, check1 = 0, check2 = 0;
  ASSERT_TRUE(file.String(&cipher) && file.String(&kdf) && file.String(&options) && file.U32(&count) &&
              file.String(&public_blob) && file.String(&secret));
  Parser secrets(secret);
  ASSERT_TRUE(secrets.U32(&check1) && secrets.U32(&check2) && secrets.String(&type) && secrets.String(&pk) &&
              secrets.String(&sk) && sk.size() == 64);

  // The fourth line of base64 holds the seed's; the first ones are alike in
  // every key.
  size_t fourth = 0;
  for (int i = 0; i < 4; ++i) fourth = lines.find('\n', fourth) + 1;

  EXPECT_TRUE(Signer::Parse(lines, "").ok());
  EXPECT_FALSE(oru::testing::MemoryHolds(lines.substr(fourth + 8, 40)));
  EXPECT_FALSE(oru::testing::MemoryHolds(sk.substr(8, 24)));  // within the seed
}

}  // namespace
}  // namespace pkg::ssh
