/*
 * Registers the Create handlers of three IAM services on a test cloud, each of which makes up a
 * credential and answers with it. A handler takes the account from the request or, when that is
 * empty, from the call's bearer token, then fills the response, stores the resource part with Put
 * and hands the secret part to the secrets module. The authorized-key handler also gives the
 * public half to Tokens(), so that a JWT signed with the returned private key can be exchanged for
 * an IAM token.
 */
#include "tests/testcloud/iam_handlers.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "tests/testcloud/iam_tokens.h"
#include "tests/testcloud/secrets.h"
#include "zarvok/cloud/iam/v1/api_key_service.pb.h"
#include "zarvok/cloud/iam/v1/awscompatibility/access_key_service.pb.h"
#include "zarvok/cloud/iam/v1/key_service.pb.h"

namespace tests::testcloud {
namespace {

namespace iam = zarvok::cloud::iam::v1;
namespace aws = zarvok::cloud::iam::v1::awscompatibility;

// M has to be the request type of the method the handler is registered for, since CopyFrom works
// only between messages of one type.
template <typename M>
M RequestOf(const RecordedCall& call) {
  M m;
  m.CopyFrom(call.request());
  return m;
}

// A fresh id with the given prefix, unique within the process.
std::string NewId(std::string_view prefix) {
  // One counter serves all prefixes, so the numbers of one kind can have gaps: three calls in a
  // row may give key-1, api-key-2 and access-key-3. Being atomic, it needs no lock when handlers
  // run at the same time.
  static std::atomic<int> next{1};
  return std::string(prefix) + std::to_string(next++);
}

// `n` random characters of letters and digits.
std::string RandomText(size_t n) {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device rd;
  // Both bounds are inclusive, hence the - 1: the 62 characters have the indexes 0 to 61.
  std::uniform_int_distribution<size_t> pick(0, kAlphabet.size() - 1);
  std::string out;
  for (size_t i = 0; i < n; ++i) out += kAlphabet[pick(rd)];
  return out;
}

void SetNow(google::protobuf::Timestamp* ts) { ts->set_seconds(std::time(nullptr)); }

// The account of the call's bearer token, or "" when there is none.
std::string CallerOf(TestCloud& cloud, const RecordedCall& call) {
  constexpr std::string_view kBearer = "Bearer ";
  std::string auth = call.Header("authorization");
  // The scheme is matched in this letter case and with its one space. A token that the cloud's
  // token service did not issue ends as "" too, through value_or below.
  if (!auth.starts_with(kBearer)) return "";
  return cloud.Tokens().AccountOf(auth.substr(kBearer.size())).value_or("");
}

// Copies the bytes out, because the memory belongs to the BIO and goes away with it. The length
// has to come from the BIO, as the data carries no ending zero.
std::string BioText(BIO* bio) {
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  return std::string(data, n);
}

struct KeyPair {
  std::string public_pem;
  std::string private_pem;
};

// A new RSA key pair as PEM texts; false when OpenSSL fails.
bool NewRSAKeyPair(unsigned bits, KeyPair* out) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(bits), EVP_PKEY_free);
  if (!key) return false;
  std::unique_ptr<BIO, decltype(&BIO_free)> pub(BIO_new(BIO_s_mem()), BIO_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> priv(BIO_new(BIO_s_mem()), BIO_free);
  // The null cipher and password leave the private key unencrypted. Both halves are written before
  // out is touched, so a failure leaves out as it was.
  if (PEM_write_bio_PUBKEY(pub.get(), key.get()) != 1 ||
      PEM_write_bio_PrivateKey(priv.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    return false;
  }
  out->public_pem = BioText(pub.get());
  out->private_pem = BioText(priv.get());
  return true;
}

void InstallKeys(TestCloud& cloud) {
  // The handler keeps this pointer after the function returns, so the cloud has to outlive the
  // calls it serves.
  TestCloud* c = &cloud;
  // An empty service account means the calling account itself.
  cloud.SetHandler("/zarvok.cloud.iam.v1.KeyService/Create", [c](const RecordedCall& call, Reply& reply) {
    auto req = RequestOf<iam::CreateKeyRequest>(call);
    iam::Key::Algorithm algorithm = req.key_algorithm();
    // The default is also what the returned key reports, so a caller that named no algorithm reads
    // RSA_2048 in the answer.
    if (algorithm == iam::Key::ALGORITHM_UNSPECIFIED) algorithm = iam::Key::RSA_2048;
    if (algorithm != iam::Key::RSA_2048 && algorithm != iam::Key::RSA_4096) {
      return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "unknown key algorithm");
    }
    std::string account = req.service_account_id().empty() ? CallerOf(*c, call) : req.service_account_id();
    // Reached when the request names no account and the call's token is missing or unknown.
    if (account.empty()) return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "no account to issue a key for");
    KeyPair pair;
    if (!NewRSAKeyPair(algorithm == iam::Key::RSA_4096 ? 4096 : 2048, &pair)) {
      return grpc::Status(grpc::StatusCode::INTERNAL, "key generation failed");
    }
    iam::CreateKeyResponse out;
    iam::Key* key = out.mutable_key();
    key->set_id(NewId("key-"));
    key->set_service_account_id(account);
    SetNow(key->mutable_created_at());
    key->set_description(req.description());
    key->set_key_algorithm(algorithm);
    key->set_public_key(pair.public_pem);
    out.set_private_key(pair.private_pem);
    // The id must be the one in the answer, because a JWT's kid is looked up by it. This runs
    // before the reply is filled, so the key is already known when the caller first signs with it.
    c->Tokens().AddPublicKey(key->id(), pair.public_pem, account);
    // Only the inner Key message is stored. The private key sits beside it in the response and so
    // does not reach the store.
    c->Put("zarvok.cloud.iam.v1.KeyService", std::make_unique<iam::Key>(*key));
    AddPrivateKey(out.private_key());
    reply.Add()->CopyFrom(out);
    return grpc::Status::OK;
  });
}

// Nothing here goes to Tokens(), so unlike an authorized key, an API key cannot be exchanged for
// an IAM token.
void InstallApiKeys(TestCloud& cloud) {
  TestCloud* c = &cloud;
  cloud.SetHandler("/zarvok.cloud.iam.v1.ApiKeyService/Create", [c](const RecordedCall& call, Reply& reply) {
    auto req = RequestOf<iam::CreateApiKeyRequest>(call);
    std::string account = req.service_account_id().empty() ? CallerOf(*c, call) : req.service_account_id();
    iam::CreateApiKeyResponse out;
    iam::ApiKey* key = out.mutable_api_key();
    key->set_id(NewId("api-key-"));
    key->set_service_account_id(account);
    SetNow(key->mutable_created_at());
    key->set_description(req.description());
    out.set_secret("api-secret-" + RandomText(36));
    c->Put("zarvok.cloud.iam.v1.ApiKeyService", std::make_unique<iam::ApiKey>(*key));
    AddSecret("API key secret", out.secret());
    reply.Add()->CopyFrom(out);
    return grpc::Status::OK;
  });
}

void InstallAccessKeys(TestCloud& cloud) {
  TestCloud* c = &cloud;
  cloud.SetHandler("/zarvok.cloud.iam.v1.awscompatibility.AccessKeyService/Create",
                   [c](const RecordedCall& call, Reply& reply) {
                     auto req = RequestOf<aws::CreateAccessKeyRequest>(call);
                     std::string account =
                         req.service_account_id().empty() ? CallerOf(*c, call) : req.service_account_id();
                     aws::CreateAccessKeyResponse out;
                     aws::AccessKey* key = out.mutable_access_key();
                     key->set_id(NewId("access-key-"));
                     key->set_service_account_id(account);
                     SetNow(key->mutable_created_at());
                     key->set_description(req.description());
                     // An access key has two identifiers: id names the resource in the store,
                     // while key_id is the one that pairs with the secret.
                     key->set_key_id("key-id-" + RandomText(21));
                     out.set_secret("access-secret-" + RandomText(37));
                     c->Put("zarvok.cloud.iam.v1.awscompatibility.AccessKeyService",
                            std::make_unique<aws::AccessKey>(*key));
                     AddSecret("access key secret", out.secret());
                     reply.Add()->CopyFrom(out);
                     return grpc::Status::OK;
                   });
}

}  // namespace

void InstallIamHandlers(TestCloud& cloud) {
  InstallKeys(cloud);
  InstallApiKeys(cloud);
  InstallAccessKeys(cloud);
}

}  // namespace tests::testcloud
