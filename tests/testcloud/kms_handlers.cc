/*
 * Serves the KMS calls of a TestCloud with real OpenSSL cryptography, so that what one call
 * encrypts or signs another call, or a client with the public key, can open or check. Observers on
 * the Create calls make the first symmetric key version or the asymmetric key pair, and later
 * handlers look these up by key id. The keys themselves live in the cloud's store, while versions
 * with their secret material and the pairs live in KmsHandlers under mu_. AddVersion, SetPrimary
 * and FindVersion expect the caller to hold that lock.
 */
#include "tests/testcloud/kms_handlers.h"

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <chrono>
#include <functional>

#include "tests/testcloud/fields.h"
#include "tests/testcloud/handler_answers.h"
#include "tests/testcloud/handler_sets.h"
#include "tests/testcloud/operations.h"
#include "tests/testcloud/secrets.h"
#include "zarvok/cloud/kms/v1/asymmetricencryption/asymmetric_encryption_crypto_service.pb.h"
#include "zarvok/cloud/kms/v1/asymmetricencryption/asymmetric_encryption_key.pb.h"
#include "zarvok/cloud/kms/v1/asymmetricsignature/asymmetric_signature_crypto_service.pb.h"
#include "zarvok/cloud/kms/v1/asymmetricsignature/asymmetric_signature_key.pb.h"
#include "zarvok/cloud/kms/v1/symmetric_crypto_service.pb.h"
#include "zarvok/cloud/kms/v1/symmetric_key_service.pb.h"

namespace tests::testcloud {

namespace {

namespace gp = google::protobuf;
namespace kms = ::zarvok::cloud::kms::v1;
namespace enc = ::zarvok::cloud::kms::v1::asymmetricencryption;
namespace sig = ::zarvok::cloud::kms::v1::asymmetricsignature;

// Serves both as the start of method paths and as the name under which the store finds symmetric
// keys.
constexpr char kKeys[] = "zarvok.cloud.kms.v1.SymmetricKeyService";
// The IV length OpenSSL assumes for GCM, so neither Seal nor Open has to set one.
constexpr size_t kIvSize = 12;
constexpr size_t kTagSize = 16;

std::string Path(const std::string& service, const std::string& method) { return "/" + service + "/" + method; }

grpc::Status Invalid(const std::string& message) { return {grpc::StatusCode::INVALID_ARGUMENT, message}; }

std::string Random(size_t n) {
  std::string out(n, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n));
  return out;
}

// AES_128 gives 16 bytes, AES_192 gives 24 and the rest 32. An unspecified algorithm would also
// give 32, so AddVersion replaces it and GenerateDataKey refuses it beforehand.
size_t KeyLength(kms::SymmetricAlgorithm algorithm) {
  switch (algorithm) {
    case kms::AES_128:
      return 16;
    case kms::AES_192:
      return 24;
    default:
      return 32;
  }
}

// The key's size alone picks the cipher, so Seal and Open need no algorithm argument. It has to
// match the lengths KeyLength gives.
const EVP_CIPHER* Gcm(size_t key_length) {
  if (key_length == 16) return EVP_aes_128_gcm();
  if (key_length == 24) return EVP_aes_192_gcm();
  return EVP_aes_256_gcm();
}

// The ciphertext form: the length of the version id, the id, the IV, the
// sealed bytes, the tag.
std::string Seal(const std::string& version_id, const std::string& key, const std::string& aad,
                 const std::string& plaintext) {
  // A new IV for each call: GCM loses its protection when an IV repeats under one key. It also
  // makes two encryptions of the same text differ.
  std::string iv = Random(kIvSize);
  std::string out(plaintext.size(), '\0');
  unsigned char tag[kTagSize];
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0;
  EVP_EncryptInit_ex(ctx, Gcm(key.size()), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                     reinterpret_cast<const unsigned char*>(iv.data()));
  // A null output buffer marks the input as additional data, which is authenticated but not
  // encrypted, and which must go in before the plaintext. Open skips empty data in the same way,
  // so both sides compute the same tag.
  if (!aad.empty()) {
    EVP_EncryptUpdate(ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(aad.data()), static_cast<int>(aad.size()));
  }
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                    reinterpret_cast<const unsigned char*>(plaintext.data()), static_cast<int>(plaintext.size()));
  // GCM writes no more bytes here, but this call completes the tag, so it has to come before the
  // tag is read.
  EVP_EncryptFinal_ex(ctx, nullptr, &n);
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, tag);
  EVP_CIPHER_CTX_free(ctx);
  // One byte carries the id's length, so an id may have at most 255 bytes. With the id
  // k1-version-1 (12 bytes) and 5 bytes of plaintext the result has 1 + 12 + 12 + 5 + 16 = 46
  // bytes.
  return std::string(1, static_cast<char>(version_id.size())) + version_id + iv + out +
         std::string(reinterpret_cast<char*>(tag), kTagSize);
}

// The version a ciphertext names, or "" when it is not of this form.
std::string VersionOf(const std::string& ciphertext) {
  if (ciphertext.empty()) return "";
  // Without the unsigned cast a length of 128 or more could turn negative where char is signed,
  // and then into a huge size_t.
  size_t n = static_cast<unsigned char>(ciphertext[0]);
  // The shortest valid form has an empty plaintext: for a 12-byte id that is 1 + 12 + 12 + 16 = 41
  // bytes. Open cuts the string up without checking lengths again, so it relies on this test.
  if (ciphertext.size() < 1 + n + kIvSize + kTagSize) return "";
  return ciphertext.substr(1, n);
}

// Reverses Seal. The ciphertext must have passed VersionOf first. False means that the tag does
// not match the key, the additional data or the bytes.
bool Open(const std::string& key, const std::string& aad, const std::string& ciphertext, std::string* plaintext) {
  size_t n = static_cast<unsigned char>(ciphertext[0]);
  std::string iv = ciphertext.substr(1 + n, kIvSize);
  // What remains between IV and tag: of 46 bytes with a 12-byte id, 46 - 1 - 12 - 12 - 16 = 5.
  std::string body = ciphertext.substr(1 + n + kIvSize, ciphertext.size() - 1 - n - kIvSize - kTagSize);
  std::string tag = ciphertext.substr(ciphertext.size() - kTagSize);
  plaintext->assign(body.size(), '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  EVP_DecryptInit_ex(ctx, Gcm(key.size()), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                     reinterpret_cast<const unsigned char*>(iv.data()));
  if (!aad.empty()) {
    EVP_DecryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()), static_cast<int>(aad.size()));
  }
  EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plaintext->data()), &len,
                    reinterpret_cast<const unsigned char*>(body.data()), static_cast<int>(body.size()));
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data());
  // Only this call compares the tag, which therefore has to be set before it. The plaintext buffer
  // is already filled by now, so on false its content is unverified and callers drop it.
  bool ok = EVP_DecryptFinal_ex(ctx, nullptr, &len) == 1;
  EVP_CIPHER_CTX_free(ctx);
  return ok;
}

// Whole seconds only. A positive later_seconds gives a time in the future, as the destruction date
// of a key version needs.
void SetNow(gp::Timestamp* t, int64_t later_seconds = 0) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  t->set_seconds(std::chrono::duration_cast<std::chrono::seconds>(now).count() + later_seconds);
}

// A key pair of an asymmetric algorithm, as PKCS#8 PEM.
struct PairShape {
  int rsa_bits = 0;   // 0: an elliptic curve
  // Read only when rsa_bits is 0.
  const char* curve = nullptr;
  const EVP_MD* (*digest)() = nullptr;
};

PairShape ShapeOf(bool signature, int algorithm) {
  // Encryption keys are RSA in this table: 2 gives 3072 bits, 3 gives 4096 and any other number
  // 2048. OaepDecrypt names SHA-256 itself and does not read the digest given here.
  if (!signature) return {algorithm == 2 ? 3072 : algorithm == 3 ? 4096 : 2048, nullptr, EVP_sha256};
  switch (algorithm) {
    case sig::ECDSA_NIST_P256_SHA_256:
      return {0, "P-256", EVP_sha256};
    case sig::ECDSA_NIST_P384_SHA_384:
      return {0, "P-384", EVP_sha384};
    case sig::ECDSA_NIST_P521_SHA_512:
      return {0, "P-521", EVP_sha512};
    case sig::ECDSA_SECP256_K1_SHA_256:
      return {0, "secp256k1", EVP_sha256};
    default:
      break;
  }
  // RSA_<bits>_SIGN_PSS_SHA_<n>: three digests for each of three sizes, from 1.
  const int i = algorithm <= 0 ? 0 : algorithm - 1;
  static const EVP_MD* (*const kDigests[])() = {EVP_sha256, EVP_sha384, EVP_sha512};
  return {i / 3 == 0 ? 2048 : i / 3 == 1 ? 3072 : 4096, nullptr, kDigests[i % 3]};
}

// The text `write` puts into a memory BIO.
std::string Pem(const std::function<void(BIO*)>& write) {
  BIO* bio = BIO_new(BIO_s_mem());
  write(bio);
  char* data = nullptr;
  // `data` points into the BIO's own memory, so the text is copied out before the BIO is freed.
  long n = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<size_t>(n));
  BIO_free(bio);
  return pem;
}

// An EVP call asked first for its output's size, then for the output.
bool Sized(std::string* out, const std::function<int(unsigned char*, size_t*)>& call) {
  // The first size may be an upper bound. A DER-coded ECDSA signature varies in length, so the
  // second call reports how many bytes it wrote and the string is cut to that.
  size_t n = 0;
  if (call(nullptr, &n) != 1) return false;
  out->assign(n, '\0');
  bool ok = call(reinterpret_cast<unsigned char*>(out->data()), &n) == 1;
  out->resize(n);
  return ok;
}

std::string NewPair(const PairShape& shape) {
  // The arguments after the key type are variadic: RSA reads a size_t, hence the cast, and EC
  // reads a curve name.
  EVP_PKEY* pkey = shape.rsa_bits != 0 ? EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(shape.rsa_bits))
                                       : EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", shape.curve);
  // No cipher and no passphrase, so ReadPair can load the text without asking for one.
  std::string pem = Pem([&](BIO* bio) { PEM_write_bio_PrivateKey(bio, pkey, nullptr, nullptr, 0, nullptr, nullptr); });
  EVP_PKEY_free(pkey);
  return pem;
}

// The caller owns the returned key and frees it. The pair is kept as text and parsed again for
// each use.
EVP_PKEY* ReadPair(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  EVP_PKEY* pkey = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  return pkey;
}

// The public half is derived from the private PEM on demand, so no second text has to be kept in
// step with it.
std::string PublicPem(const std::string& private_pem) {
  EVP_PKEY* pkey = ReadPair(private_pem);
  std::string pem = Pem([&](BIO* bio) { PEM_write_bio_PUBKEY(bio, pkey); });
  EVP_PKEY_free(pkey);
  return pem;
}

// Signs a digest with the pair: RSA-PSS with a salt as long as the digest, or
// ECDSA in DER. False when the digest has the wrong length.
bool SignDigest(const std::string& private_pem, const PairShape& shape, const std::string& digest, std::string* out) {
  EVP_PKEY* pkey = ReadPair(private_pem);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(pkey, nullptr);
  bool ok = EVP_PKEY_sign_init(ctx) == 1 && EVP_PKEY_CTX_set_signature_md(ctx, shape.digest()) == 1;
  if (ok && shape.rsa_bits != 0) {
    // PSS settings exist for RSA keys only, so elliptic curve keys skip them. Whoever verifies
    // needs the same digest for the message and for MGF1, and the same salt length, 32 bytes for
    // SHA-256.
    ok = EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PSS_PADDING) == 1 &&
         EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx, RSA_PSS_SALTLEN_DIGEST) == 1 &&
         EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, shape.digest()) == 1;
  }
  // A caller of SignHash supplies the digest, so its length is checked here: a SHA-256 key takes
  // exactly 32 bytes. Failures run through `ok` rather than early returns, so the two frees below
  // are always reached.
  ok = ok && digest.size() == static_cast<size_t>(EVP_MD_get_size(shape.digest()));
  ok = ok && Sized(out, [&](unsigned char* to, size_t* n) {
         return EVP_PKEY_sign(ctx, to, n, reinterpret_cast<const unsigned char*>(digest.data()), digest.size());
       });
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(pkey);
  return ok;
}

std::string Digest(const EVP_MD* md, const std::string& message) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(message.data(), message.size(), out, &n, md, nullptr);
  return std::string(reinterpret_cast<char*>(out), n);
}

bool OaepDecrypt(const std::string& private_pem, const std::string& ciphertext, std::string* out) {
  EVP_PKEY* pkey = ReadPair(private_pem);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(pkey, nullptr);
  // OpenSSL's OAEP uses SHA-1 unless told otherwise. Both the OAEP digest and the MGF1 digest are
  // set to SHA-256, and a client has to encrypt with the same pair of settings.
  bool ok = EVP_PKEY_decrypt_init(ctx) == 1 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) == 1 &&
            EVP_PKEY_CTX_set_rsa_oaep_md(ctx, EVP_sha256()) == 1 && EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, EVP_sha256()) == 1;
  ok = ok && Sized(out, [&](unsigned char* to, size_t* n) {
         return EVP_PKEY_decrypt(ctx, to, n, reinterpret_cast<const unsigned char*>(ciphertext.data()),
                                 ciphertext.size());
       });
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(pkey);
  return ok;
}

}  // namespace

// The handlers, with access to the kept state.
struct KmsCrypto {
  static void Install(const std::shared_ptr<KmsHandlers>& self, TestCloud& cloud);
};

std::shared_ptr<KmsHandlers> KmsHandlers::Install(TestCloud& cloud) {
  // A cloud carries one of each set from its start.
  if (auto kept = cloud.Handlers().kms) return kept;
  // The handlers capture copies of this pointer, so the state lives for as long as they do.
  std::shared_ptr<KmsHandlers> self(new KmsHandlers(cloud));
  KmsCrypto::Install(self, cloud);
  return self;
}

void KmsCrypto::Install(const std::shared_ptr<KmsHandlers>& self, TestCloud& cloud) {
  const std::string crypto = "zarvok.cloud.kms.v1.SymmetricCryptoService";

  // Runs on the reply of a finished Create and gives the new key its first version. A failed
  // Create, or a reply without a resource in it, is left alone.
  cloud.AddObserver(Path(kKeys, "Create"), [self](const RecordedCall& call, Reply& reply, grpc::Status& status) {
    if (!status.ok() || reply.messages.empty()) return;
    const gp::Message* response = MessageAt(*reply.messages[0], "response");
    auto made = response == nullptr ? nullptr : UnpackAny(*response);
    if (made == nullptr) return;
    const auto request = ParsedAs<kms::CreateSymmetricKeyRequest>(call.request());
    kms::SymmetricKeyVersion version;
    {
      std::lock_guard lock(self->mu_);
      version = self->AddVersion(StringField(*made, "id"), request.default_algorithm());
    }
    // AddVersion has already written the primary version into the stored key, but this reply was
    // built before that, so its copy of the key is changed as well.
    ChangeResponse(reply.messages[0].get(), [&](gp::Message* key) {
      auto k = ParsedAs<kms::SymmetricKey>(*key);
      *k.mutable_primary_version() = version;
      // Going through the serialized form works whichever class implements the generic message.
      key->ParseFromString(k.SerializeAsString());
    });
  });

  // Reads the key from the store again, so the operation shows it after the change. Callers make
  // their change first and have made sure that the key exists, since the result is dereferenced.
  auto key_operation = [self](const std::string& key_id, Reply& reply, const gp::Message& metadata) {
    auto stored = self->cloud_.Find(kKeys, key_id);
    return AnswerKeptOperation(self->cloud_, kKeys, key_id, reply, metadata, *stored);
  };

  cloud.SetHandler(Path(kKeys, "Rotate"), [self, key_operation](const RecordedCall& call, Reply& reply) {
    const auto request = ParsedAs<kms::RotateSymmetricKeyRequest>(call.request());
    auto stored = self->cloud_.Find(kKeys, request.key_id());
    if (stored == nullptr) return grpc::Status(grpc::StatusCode::NOT_FOUND, "key " + request.key_id() + " not found");
    kms::RotateSymmetricKeyMetadata metadata;
    metadata.set_key_id(request.key_id());
    {
      std::lock_guard lock(self->mu_);
      // The new version becomes primary at once. Older versions stay in the list, so ciphertexts
      // made with them can still be opened.
      metadata.set_new_primary_version_id(
          self->AddVersion(request.key_id(), ParsedAs<kms::SymmetricKey>(*stored).default_algorithm()).id());
    }
    self->cloud_.Change(kKeys, request.key_id(), [](gp::Message* key) {
      auto k = ParsedAs<kms::SymmetricKey>(*key);
      SetNow(k.mutable_rotated_at());
      key->ParseFromString(k.SerializeAsString());
    });
    return key_operation(request.key_id(), reply, metadata);
  });

  cloud.SetHandler(Path(kKeys, "SetPrimaryVersion"), [self, key_operation](const RecordedCall& call, Reply& reply) {
    const auto request = ParsedAs<kms::SetPrimarySymmetricKeyVersionRequest>(call.request());
    {
      std::lock_guard lock(self->mu_);
      KmsHandlers::Version* v = self->FindVersion(request.key_id(), request.version_id());
      if (v == nullptr) return grpc::Status(grpc::StatusCode::NOT_FOUND, "version " + request.version_id() + " not found");
      // Together with the refusal to schedule the primary version for destruction, this keeps the
      // primary active, so encryption without a version id finds a usable one.
      if (v->version.status() != kms::SymmetricKeyVersion::ACTIVE) return Invalid("version is not active");
      self->SetPrimary(request.key_id(), request.version_id());
    }
    kms::SetPrimarySymmetricKeyVersionMetadata metadata;
    metadata.set_key_id(request.key_id());
    metadata.set_version_id(request.version_id());
    return key_operation(request.key_id(), reply, metadata);
  });

  // Builds both the scheduling and the cancelling handler, which share the lookup and differ in
  // the check, the status they set and the metadata type.
  auto destruction = [self](bool schedule) {
    return [self, schedule](const RecordedCall& call, Reply& reply) -> grpc::Status {
      const std::string key_id = StringField(call.request(), "key_id");
      const std::string version_id = StringField(call.request(), "version_id");
      kms::SymmetricKeyVersion version;
      {
        std::lock_guard lock(self->mu_);
        KmsHandlers::Version* v = self->FindVersion(key_id, version_id);
        if (v == nullptr) return {grpc::StatusCode::NOT_FOUND, "version " + version_id + " not found"};
        if (schedule) {
          if (v->version.primary()) return Invalid("the primary version cannot be destroyed");
          const auto request = ParsedAs<kms::ScheduleSymmetricKeyVersionDestructionRequest>(call.request());
          v->version.set_status(kms::SymmetricKeyVersion::SCHEDULED_FOR_DESTRUCTION);
          // Without a pending period the date is 7 * 24 * 3600 = 604800 seconds ahead. Of a given
          // period only the whole seconds count.
          SetNow(v->version.mutable_destroy_at(),
                 request.has_pending_period() ? request.pending_period().seconds() : 7 * 24 * 3600);
        } else {
          if (v->version.status() != kms::SymmetricKeyVersion::SCHEDULED_FOR_DESTRUCTION) {
            return Invalid("version is not scheduled for destruction");
          }
          v->version.set_status(kms::SymmetricKeyVersion::ACTIVE);
          v->version.clear_destroy_at();
        }
        // Copied under the lock, because the answer is built after its release, when another call
        // may add a version and move the list's elements.
        version = v->version;
      }
      if (schedule) {
        kms::ScheduleSymmetricKeyVersionDestructionMetadata metadata;
        metadata.set_key_id(key_id);
        metadata.set_version_id(version_id);
        *metadata.mutable_destroy_at() = version.destroy_at();
        return AnswerKeptOperation(self->cloud_, kKeys, key_id, reply, metadata, version);
      }
      kms::CancelSymmetricKeyVersionDestructionMetadata metadata;
      metadata.set_key_id(key_id);
      metadata.set_version_id(version_id);
      return AnswerKeptOperation(self->cloud_, kKeys, key_id, reply, metadata, version);
    };
  };
  cloud.SetHandler(Path(kKeys, "ScheduleVersionDestruction"), destruction(true));
  cloud.SetHandler(Path(kKeys, "CancelVersionDestruction"), destruction(false));

  cloud.SetHandler(Path(kKeys, "ListVersions"), [self](const RecordedCall& call, Reply& reply) {
    const std::string key_id = StringField(call.request(), "key_id");
    if (self->cloud_.Find(kKeys, key_id) == nullptr) return grpc::Status(grpc::StatusCode::NOT_FOUND, "key " + key_id + " not found");
    std::vector<kms::SymmetricKeyVersion> versions;
    {
      std::lock_guard lock(self->mu_);
      // Takes the public description only; the key material stays in the state.
      for (const auto& v : self->versions_[key_id]) versions.push_back(v.version);
    }
    return AnswerPage(call.request(), versions, "key_versions", reply);
  });

  // The version that encrypts for the key: the named one, else the primary.
  auto encrypting = [self](const std::string& key_id, const std::string& version_id,
                           KmsHandlers::Version** out) -> grpc::Status {
    if (self->cloud_.Find(kKeys, key_id) == nullptr) return {grpc::StatusCode::NOT_FOUND, "key " + key_id + " not found"};
    // The caller holds mu_, passes *out as null and keeps the lock while it uses the result, which
    // points into this list. An empty version_id selects by the primary flag, a given one by its
    // id.
    for (auto& v : self->versions_[key_id]) {
      if (version_id.empty() ? v.version.primary() : v.version.id() == version_id) *out = &v;
    }
    if (*out == nullptr) return {grpc::StatusCode::NOT_FOUND, "version " + version_id + " not found"};
    if ((*out)->version.status() != kms::SymmetricKeyVersion::ACTIVE) return Invalid("version is not active");
    return grpc::Status::OK;
  };
  // Finds the version named inside the ciphertext and decrypts with it; the caller holds mu_. Both
  // outputs may be partly filled on an error, so callers return without using them.
  auto opening = [self](const std::string& key_id, const std::string& aad, const std::string& ciphertext,
                        std::string* plaintext, std::string* version_id) -> grpc::Status {
    if (self->cloud_.Find(kKeys, key_id) == nullptr) return {grpc::StatusCode::NOT_FOUND, "key " + key_id + " not found"};
    *version_id = VersionOf(ciphertext);
    // Only this key's versions are searched, so a ciphertext from another key fails here before
    // any decryption.
    KmsHandlers::Version* v = version_id->empty() ? nullptr : self->FindVersion(key_id, *version_id);
    if (v == nullptr) return Invalid("ciphertext was not made by this key");
    // Looser than encryption, which needs an active version: one scheduled for destruction still
    // decrypts, so data can be moved to another version in the meantime.
    if (v->version.status() == kms::SymmetricKeyVersion::DESTROYED) return Invalid("version is destroyed");
    if (!Open(v->material, aad, ciphertext, plaintext)) return Invalid("ciphertext or AAD context is wrong");
    return grpc::Status::OK;
  };

  cloud.SetHandler(Path(crypto, "Encrypt"), [self, encrypting](const RecordedCall& call, Reply& reply) {
    const auto request = ParsedAs<kms::SymmetricEncryptRequest>(call.request());
    // Recorded before the checks, so the plaintext of a refused call is registered too.
    AddSecret("plaintext", request.plaintext());
    std::lock_guard lock(self->mu_);
    KmsHandlers::Version* v = nullptr;
    if (auto status = encrypting(request.key_id(), request.version_id(), &v); !status.ok()) return status;
    kms::SymmetricEncryptResponse out;
    out.set_key_id(request.key_id());
    out.set_version_id(v->version.id());
    out.set_ciphertext(Seal(v->version.id(), v->material, request.aad_context(), request.plaintext()));
    reply.Add()->CopyFrom(out);
    return grpc::Status::OK;
  });

  cloud.SetHandler(Path(crypto, "Decrypt"), [self, opening](const RecordedCall& call, Reply& reply) {
    const auto request = ParsedAs<kms::SymmetricDecryptRequest>(call.request());
    std::lock_guard lock(self->mu_);
    kms::SymmetricDecryptResponse out;
    if (auto status = opening(request.key_id(), request.aad_context(), request.ciphertext(),
                              out.mutable_plaintext(), out.mutable_version_id());
        !status.ok()) {
      return status;
    }
    AddSecret("plaintext", out.plaintext());
    out.set_key_id(request.key_id());
    reply.Add()->CopyFrom(out);
    return grpc::Status::OK;
  });

  cloud.SetHandler(Path(crypto, "ReEncrypt"), [self, encrypting, opening](const RecordedCall& call, Reply& reply) {
    const auto request = ParsedAs<kms::SymmetricReEncryptRequest>(call.request());
    // One lock covers both halves. The plaintext passes from `opening` to Seal in a local string
    // and is not part of the answer, and an empty version_id moves the data to the key's current
    // primary version.
    std::lock_guard lock(self->mu_);
    kms::SymmetricReEncryptResponse out;
    std::string plaintext;
    if (auto status = opening(request.source_key_id(), request.source_aad_context(), request.ciphertext(), &plaintext,
                              out.mutable_source_version_id());
        !status.ok()) {
      return status;
    }
    KmsHandlers::Version* v = nullptr;
    if (auto status = encrypting(request.key_id(), request.version_id(), &v); !status.ok()) return status;
    out.set_key_id(request.key_id());
    out.set_version_id(v->version.id());
    out.set_source_key_id(request.source_key_id());
    out.set_ciphertext(Seal(v->version.id(), v->material, request.aad_context(), plaintext));
    reply.Add()->CopyFrom(out);
    return grpc::Status::OK;
  });

  cloud.SetHandler(Path(crypto, "GenerateDataKey"), [self, encrypting](const RecordedCall& call, Reply& reply) {
    const auto request = ParsedAs<kms::GenerateDataKeyRequest>(call.request());
    if (request.data_key_spec() == kms::SYMMETRIC_ALGORITHM_UNSPECIFIED) return Invalid("data key spec is required");
    std::lock_guard lock(self->mu_);
    KmsHandlers::Version* v = nullptr;
    if (auto status = encrypting(request.key_id(), request.version_id(), &v); !status.ok()) return status;
    // The spec sets the length: AES_128 gives 16 random bytes.
    const std::string data_key = Random(KeyLength(request.data_key_spec()));
    AddSecret("data key", data_key);
    kms::GenerateDataKeyResponse out;
    out.set_key_id(request.key_id());
    out.set_version_id(v->version.id());
    // With skip_plaintext the caller gets the sealed form only and can obtain the data key later
    // through Decrypt with the same AAD context.
    if (!request.skip_plaintext()) out.set_data_key_plaintext(data_key);
    out.set_data_key_ciphertext(Seal(v->version.id(), v->material, request.aad_context(), data_key));
    reply.Add()->CopyFrom(out);
    return grpc::Status::OK;
  });

  // Asymmetric keys: a pair made when the key is created.
  auto pair_on_create = [self](bool signature) {
    return [self, signature](const RecordedCall& call, Reply& reply, grpc::Status& status) {
      if (!status.ok() || reply.messages.empty()) return;
      const gp::Message* response = MessageAt(*reply.messages[0], "response");
      auto made = response == nullptr ? nullptr : UnpackAny(*response);
      if (made == nullptr) return;
      const gp::FieldDescriptor* f =
          call.request().GetDescriptor()->FindFieldByName(signature ? "signature_algorithm" : "encryption_algorithm");
      KmsHandlers::Pair pair;
      pair.signature = signature;
      pair.algorithm = call.request().GetReflection()->GetEnumValue(call.request(), f);
      // Done before mu_ is taken, because generating an RSA key can be slow and other calls need
      // not wait for it.
      pair.private_pem = NewPair(ShapeOf(signature, pair.algorithm));
      AddPrivateKey(pair.private_pem);
      std::lock_guard lock(self->mu_);
      self->pairs_[StringField(*made, "id")] = std::move(pair);
    };
  };
  cloud.AddObserver(Path("zarvok.cloud.kms.v1.asymmetricencryption.AsymmetricEncryptionKeyService", "Create"),
                    pair_on_create(false));
  cloud.AddObserver(Path("zarvok.cloud.kms.v1.asymmetricsignature.AsymmetricSignatureKeyService", "Create"),
                    pair_on_create(true));

  // Takes mu_ itself and hands out a copy, so the slow key operations run without the lock. Both
  // kinds of pair share one map, and an id of the other kind is answered as not found.
  auto find_pair = [self](const std::string& key_id, bool signature, KmsHandlers::Pair* out) -> grpc::Status {
    std::lock_guard lock(self->mu_);
    auto it = self->pairs_.find(key_id);
    if (it == self->pairs_.end() || it->second.signature != signature) {
      return {grpc::StatusCode::NOT_FOUND, "key " + key_id + " not found"};
    }
    *out = it->second;
    return grpc::Status::OK;
  };

  const std::string enc_crypto = "zarvok.cloud.kms.v1.asymmetricencryption.AsymmetricEncryptionCryptoService";
  const std::string sig_crypto = "zarvok.cloud.kms.v1.asymmetricsignature.AsymmetricSignatureCryptoService";
  cloud.SetHandler(Path(enc_crypto, "Decrypt"), [find_pair](const RecordedCall& call, Reply& reply) {
    const auto request = ParsedAs<enc::AsymmetricDecryptRequest>(call.request());
    KmsHandlers::Pair pair;
    if (auto status = find_pair(request.key_id(), false, &pair); !status.ok()) return status;
    enc::AsymmetricDecryptResponse out;
    out.set_key_id(request.key_id());
    if (!OaepDecrypt(pair.private_pem, request.ciphertext(), out.mutable_plaintext())) {
      return Invalid("ciphertext was not made with this key's public key");
    }
    AddSecret("plaintext", out.plaintext());
    reply.Add()->CopyFrom(out);
    return grpc::Status::OK;
  });
  auto public_key = [find_pair](bool signature) {
    return [find_pair, signature](const RecordedCall& call, Reply& reply) {
      const std::string key_id = StringField(call.request(), "key_id");
      KmsHandlers::Pair pair;
      if (auto status = find_pair(key_id, signature, &pair); !status.ok()) return status;
      gp::Message* out = reply.Add();
      // The encryption and signature services answer with different types whose fields are named
      // alike, so setting them by name serves both.
      out->GetReflection()->SetString(out, out->GetDescriptor()->FindFieldByName("key_id"), key_id);
      out->GetReflection()->SetString(out, out->GetDescriptor()->FindFieldByName("public_key"),
                                      PublicPem(pair.private_pem));
      return grpc::Status::OK;
    };
  };
  cloud.SetHandler(Path(enc_crypto, "GetPublicKey"), public_key(false));
  cloud.SetHandler(Path(sig_crypto, "GetPublicKey"), public_key(true));
  auto signing = [find_pair](bool hashed) {
    return [find_pair, hashed](const RecordedCall& call, Reply& reply) {
      const std::string key_id = StringField(call.request(), "key_id");
      const gp::Message& request = call.request();
      const std::string data =
          request.GetReflection()->GetString(request, request.GetDescriptor()->FindFieldByName(hashed ? "hash" : "message"));
      KmsHandlers::Pair pair;
      if (auto status = find_pair(key_id, true, &pair); !status.ok()) return status;
      const PairShape shape = ShapeOf(true, pair.algorithm);
      std::string signature;
      // Sign hashes the message here with the key's own digest, so its length fits; SignHash
      // passes the caller's bytes on, and those can fail the length check.
      if (!SignDigest(pair.private_pem, shape, hashed ? data : Digest(shape.digest(), data), &signature)) {
        return Invalid("hash has the wrong length for the key's digest");
      }
      gp::Message* out = reply.Add();
      out->GetReflection()->SetString(out, out->GetDescriptor()->FindFieldByName("key_id"), key_id);
      out->GetReflection()->SetString(out, out->GetDescriptor()->FindFieldByName("signature"), signature);
      return grpc::Status::OK;
    };
  };
  cloud.SetHandler(Path(sig_crypto, "Sign"), signing(false));
  cloud.SetHandler(Path(sig_crypto, "SignHash"), signing(true));
}

kms::SymmetricKeyVersion KmsHandlers::AddVersion(const std::string& key_id, kms::SymmetricAlgorithm algorithm) {
  // An unspecified algorithm becomes AES_128, so the material is 16 bytes long and the version
  // reports the algorithm really used.
  if (algorithm == kms::SYMMETRIC_ALGORITHM_UNSPECIFIED) algorithm = kms::AES_128;
  auto& kept = versions_[key_id];
  Version next;
  // Numbered from 1 by the list's size: k1-version-1, then k1-version-2. This stays unique only
  // while versions are kept in the list, even those due for destruction.
  next.version.set_id(key_id + "-version-" + std::to_string(kept.size() + 1));
  next.version.set_key_id(key_id);
  next.version.set_status(kms::SymmetricKeyVersion::ACTIVE);
  next.version.set_algorithm(algorithm);
  next.version.set_hosted_by_hsm(algorithm == kms::AES_256_HSM);
  SetNow(next.version.mutable_created_at());
  next.material = Random(KeyLength(algorithm));
  // Must precede SetPrimary, which looks for the id in the kept list.
  kept.push_back(next);
  SetPrimary(key_id, next.version.id());
  // SetPrimary marks the kept element, not `next`, so the version is read back to return it with
  // its primary flag set.
  return FindVersion(key_id, next.version.id())->version;
}

// Sets or clears the flag on each version, so one at most is primary. The id must belong to the
// key: otherwise all flags are cleared and the stored key gets an empty primary version.
void KmsHandlers::SetPrimary(const std::string& key_id, const std::string& version_id) {
  kms::SymmetricKeyVersion primary;
  for (auto& v : versions_[key_id]) {
    v.version.set_primary(v.version.id() == version_id);
    if (v.version.primary()) primary = v.version;
  }
  // The store holds its own copy of the primary version, which has to follow the list. This runs
  // with mu_ held, so the callback must not lock it again.
  cloud_.Change(kKeys, key_id, [&](gp::Message* stored) {
    auto k = ParsedAs<kms::SymmetricKey>(*stored);
    *k.mutable_primary_version() = primary;
    stored->ParseFromString(k.SerializeAsString());
  });
}

// The pointer leads into the key's vector, so it is good only under mu_ and until AddVersion next
// grows the list. An unknown key gets an empty list and the result is null.
KmsHandlers::Version* KmsHandlers::FindVersion(const std::string& key_id, const std::string& version_id) {
  for (auto& v : versions_[key_id]) {
    if (v.version.id() == version_id) return &v;
  }
  return nullptr;
}

}  // namespace tests::testcloud
