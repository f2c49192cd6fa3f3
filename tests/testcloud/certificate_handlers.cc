/*
 * Turns the store's plain answers for certificates into those of a working certificate manager.
 * Observers on Create and RequestNew take the certificate out of the store's operation, fill it
 * in, and write the outcome to the stored resource, to the operation's response and to
 * `contents_`, which holds the PEM chain and key by certificate id. The content handler reads
 * `contents_` alone, so a certificate without an entry there is NOT_FOUND. Install writes the
 * authority's PEM texts before it adds the observers that read them; `mu_` guards the serial
 * counter and the map.
 */
#include "tests/testcloud/certificate_handlers.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>

#include "pkg/strutil/case.h"
#include "tests/testcloud/fields.h"
#include "tests/testcloud/handler_sets.h"
#include "tests/testcloud/operations.h"
#include "tests/testcloud/secrets.h"
#include "zarvok/cloud/certificatemanager/v1/certificate.pb.h"
#include "zarvok/cloud/certificatemanager/v1/certificate_content_service.pb.h"
#include "zarvok/cloud/certificatemanager/v1/certificate_service.pb.h"

namespace tests::testcloud {

namespace {

namespace gp = google::protobuf;
namespace cm = ::zarvok::cloud::certificatemanager::v1;

std::string Path(const std::string& service, const std::string& method) {
  return "/zarvok.cloud.certificatemanager.v1." + service + "/" + method;
}

// Takes ownership of `bio`. The data pointer leads into the BIO's own buffer, so the text has to
// be copied out before the BIO is freed.
std::string BioText(BIO* bio) {
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  std::string out(data, n);
  BIO_free(bio);
  return out;
}

std::string CertPem(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  return BioText(bio);
}

// Writes the key unencrypted. The traditional form is the one of the key's own algorithm, which
// for an RSA key is PKCS#1; the other is PKCS#8 for any algorithm.
std::string KeyPem(EVP_PKEY* key, bool traditional) {
  BIO* bio = BIO_new(BIO_s_mem());
  if (traditional) {
    PEM_write_bio_PrivateKey_traditional(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  } else {
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  }
  return BioText(bio);
}

// Null when the text holds no readable key; otherwise the caller frees the key. The BIO only views
// `pem` and does not copy it.
EVP_PKEY* ReadKey(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  return key;
}

// The certificates of a PEM text, in order; none when it holds none.
std::vector<X509*> ReadChain(const std::string& pem) {
  // Reading stops at the first failure, which is the end of the text as well as a broken block, so
  // certificates ahead of a broken block are still returned. The caller frees each one.
  std::vector<X509*> chain;
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) chain.push_back(cert);
  BIO_free(bio);
  return chain;
}

// The RFC 2253 form lists the name's parts from last to first: a subject encoded as O=x, then CN=y
// reads "CN=y,O=x".
std::string NameText(X509_NAME* name) {
  BIO* bio = BIO_new(BIO_s_mem());
  X509_NAME_print_ex(bio, name, 0, XN_FLAG_RFC2253);
  return BioText(bio);
}

// Certificate times are UTC, hence timegm: mktime would shift the result by the machine's time
// zone. A time that does not convert leaves `out` as it was.
void SetTime(const ASN1_TIME* t, gp::Timestamp* out) {
  struct tm tm {};
  if (ASN1_TIME_to_tm(t, &tm) != 1) return;
  out->set_seconds(timegm(&tm));
}

// What a certificate's own fields say of it.
void Describe(X509* leaf, cm::Certificate* c) {
  c->set_subject(NameText(X509_get_subject_name(leaf)));
  c->set_issuer(NameText(X509_get_issuer_name(leaf)));
  // The serial goes through a BIGNUM because it may be longer than any integer type. BN_bn2hex
  // gives upper-case digits in whole bytes, so serial 171 becomes "AB" and is kept as "ab".
  BIGNUM* serial = ASN1_INTEGER_to_BN(X509_get_serialNumber(leaf), nullptr);
  char* hex = BN_bn2hex(serial);
  std::string text = pkg::strutil::ToLower(hex);
  c->set_serial(text);
  OPENSSL_free(hex);
  BN_free(serial);
  SetTime(X509_get0_notBefore(leaf), c->mutable_not_before());
  SetTime(X509_get0_notAfter(leaf), c->mutable_not_after());
  c->clear_domains();
  // Null when the certificate has no alternative names; the loop then does not run, and
  // GENERAL_NAMES_free accepts null.
  auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(leaf, NID_subject_alt_name, nullptr, nullptr));
  for (int i = 0; names != nullptr && i < sk_GENERAL_NAME_num(names); ++i) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
    // Addresses, mail names and other kinds are skipped, and the common name is not consulted: the
    // domains are the DNS entries alone.
    if (name->type != GEN_DNS) continue;
    const auto* dns = name->d.dNSName;
    c->add_domains(std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(dns)), ASN1_STRING_length(dns)));
  }
  GENERAL_NAMES_free(names);
}

// The context lends OpenSSL both certificates, since some values are worked out from them: "hash"
// digests the public key of `cert`, which must therefore be set already. X509_add_ext stores a
// copy, so the extension is freed here.
void AddExt(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str())) {
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
}

// Gives an unsigned certificate without an issuer. The caller sets the issuer name, adds the
// extensions and signs, in that order, then frees it.
X509* NewCert(EVP_PKEY* key, const std::string& cn, long serial, long days) {
  X509* cert = X509_new();
  // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  // Valid from an hour ago, so that a peer whose clock runs slightly behind accepts it. The end
  // counts from now: 90 days are 7,776,000 seconds.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), days * 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
  return cert;
}

// The certificate in the operation a store answer carries.
cm::Certificate* ResponseOf(Reply& reply, cm::Certificate* out) {
  // Gives null when there is no message, no response in it, or one that does not unpack or parse.
  // Going through bytes turns the unpacked message into the generated type whatever class it has.
  if (reply.messages.empty()) return nullptr;
  const gp::Message* response = MessageAt(*reply.messages[0], "response");
  if (response == nullptr) return nullptr;
  auto made = UnpackAny(*response);
  if (made == nullptr || !out->ParseFromString(made->SerializeAsString())) return nullptr;
  return out;
}

// Needs a message in `reply`; the observers here call it only after ResponseOf has found one.
void ReplaceResponse(Reply& reply, const cm::Certificate& c) {
  ChangeResponse(reply.messages[0].get(), [&c](gp::Message* r) { r->ParseFromString(c.SerializeAsString()); });
}

}  // namespace

std::shared_ptr<CertificateHandlers> CertificateHandlers::Install(TestCloud& cloud) {
  // A cloud carries one of each set from its start.
  if (auto kept = cloud.Handlers().certificates) return kept;
  // The constructor is private, out of std::make_shared's reach. The object must be owned by a
  // shared_ptr before the Install steps below, which call shared_from_this.
  std::shared_ptr<CertificateHandlers> state(new CertificateHandlers(cloud));
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* ca = NewCert(key, "oru test certificate authority", 1, 3650);
  // Subject and issuer are the same name and the key signs its own certificate, which makes this a
  // self-signed root.
  X509_set_issuer_name(ca, X509_get_subject_name(ca));
  AddExt(ca, ca, NID_basic_constraints, "critical,CA:TRUE");
  AddExt(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
  AddExt(ca, ca, NID_subject_key_identifier, "hash");
  // Signed last, because the signature covers every field and extension set above; a later change
  // would invalidate it.
  X509_sign(ca, key, EVP_sha256());
  state->ca_pem_ = CertPem(ca);
  state->ca_key_pem_ = KeyPem(key, false);
  X509_free(ca);
  EVP_PKEY_free(key);
  cloud.AddMaker("zarvok.cloud.certificatemanager.v1.CertificateService.RequestNew");
  state->InstallImport();
  state->InstallRequest();
  state->InstallContent();
  state->InstallViews();
  return state;
}

void CertificateHandlers::InstallImport() {
  // The lambda holds a shared pointer, so this object lives at least as long as the observer does.
  auto self = shared_from_this();
  cloud_.AddObserver(Path("CertificateService", "Create"), [self](const RecordedCall& call, Reply& reply,
                                                                  grpc::Status& status) {
    cm::Certificate c;
    if (!status.ok() || ResponseOf(reply, &c) == nullptr) return;
    const std::string chain_pem = StringField(call.request(), "chain");
    const std::string key_pem = StringField(call.request(), "private_key");
    std::vector<X509*> chain = ReadChain(chain_pem);
    EVP_PKEY* key = ReadKey(key_pem);
    grpc::Status refused = grpc::Status::OK;
    // The order matters: the key comparison uses the chain's first certificate and the key, so
    // both must be known to exist by then. The first certificate is thus taken as the leaf.
    if (chain.empty()) {
      refused = {grpc::StatusCode::INVALID_ARGUMENT, "the certificate chain holds no certificate"};
    } else if (key == nullptr) {
      refused = {grpc::StatusCode::INVALID_ARGUMENT, "the private key cannot be read"};
    } else if (X509_check_private_key(chain.front(), key) != 1) {
      refused = {grpc::StatusCode::INVALID_ARGUMENT, "the private key does not match the certificate"};
    }
    if (!refused.ok()) {
      for (X509* cert : chain) X509_free(cert);
      EVP_PKEY_free(key);
      // The store has already made the certificate when this observer runs, so a refusal must take
      // it out again and drop the answer along with setting the status.
      self->cloud_.Remove(kService, c.id());
      reply.messages.clear();
      status = refused;
      return;
    }
    Describe(chain.front(), &c);
    c.set_type(cm::IMPORTED);
    c.set_status(cm::Certificate::ISSUED);
    // Judged by length alone: a single certificate counts as incomplete, two or more as complete.
    c.set_incomplete_chain(chain.size() < 2);
    Content content;
    for (X509* cert : chain) {
      content.chain.push_back(CertPem(cert));
      X509_free(cert);
    }
    // Rewritten as PKCS#8 whatever form the import used, which is the form Content promises.
    content.key_pem = KeyPem(key, false);
    EVP_PKEY_free(key);
    AddPrivateKey(key_pem);
    self->cloud_.Change(kService, c.id(), [&c](gp::Message* stored) { stored->ParseFromString(c.SerializeAsString()); });
    ReplaceResponse(reply, c);
    // Taken only now, so that `mu_` is not held during the calls into the cloud.
    std::lock_guard lock(self->mu_);
    self->contents_[c.id()] = std::move(content);
  });
}

void CertificateHandlers::InstallRequest() {
  auto self = shared_from_this();
  cloud_.AddObserver(Path("CertificateService", "RequestNew"), [self](const RecordedCall& call, Reply& reply,
                                                                      grpc::Status& status) {
    cm::Certificate c;
    if (!status.ok() || ResponseOf(reply, &c) == nullptr) return;
    cm::RequestNewCertificateRequest request;
    request.ParseFromString(call.request().SerializeAsString());
    if (request.domains().empty()) {
      self->cloud_.Remove(kService, c.id());
      reply.messages.clear();
      status = {grpc::StatusCode::INVALID_ARGUMENT, "a managed certificate needs at least one domain"};
      return;
    }
    c.set_type(cm::MANAGED);
    c.set_status(cm::Certificate::VALIDATING);
    // Anything but HTTP, an unset type included, becomes a DNS challenge.
    const cm::ChallengeType type = request.challenge_type() == cm::HTTP ? cm::HTTP : cm::DNS;
    for (const auto& domain : request.domains()) {
      cm::Challenge* challenge = c.add_challenges();
      challenge->set_domain(domain);
      challenge->set_type(type);
      challenge->set_status(cm::Challenge::PENDING);
      // The size is read after the challenge was added, so numbering starts at 1: certificate
      // "abc" gets "token-abc-1", then "token-abc-2".
      const std::string token = "token-" + c.id() + "-" + std::to_string(c.challenges_size());
      if (type == cm::DNS) {
        // For example.com the record is "_validation.example.com.", with the closing dot of a
        // fully qualified name.
        challenge->mutable_dns_challenge()->set_name("_validation." + domain + ".");
        challenge->mutable_dns_challenge()->set_type("TXT");
        challenge->mutable_dns_challenge()->set_value(token);
      } else {
        challenge->mutable_http_challenge()->set_url("http://" + domain + "/.well-known/validation/" + token);
        challenge->mutable_http_challenge()->set_content(token);
      }
    }
    // Issued at once by the test authority: a leaf for the domains, then
    // the authority.
    EVP_PKEY* ca_key = ReadKey(self->ca_key_pem_);
    std::vector<X509*> ca = ReadChain(self->ca_pem_);
    EVP_PKEY* key = EVP_RSA_gen(2048);
    long serial;
    {
      // The lock covers the counter alone; signing runs outside it. Serials start at 100, clear of
      // the authority's own serial 1.
      std::lock_guard lock(self->mu_);
      serial = self->next_serial_++;
    }
    X509* leaf = NewCert(key, request.domains(0), serial, 90);
    X509_set_issuer_name(leaf, X509_get_subject_name(ca.front()));
    std::string sans;
    // Two domains a.test and b.test give "DNS:a.test,DNS:b.test", the list syntax OpenSSL parses.
    // The first domain is also the common name.
    for (const auto& domain : request.domains()) sans += (sans.empty() ? "DNS:" : ",DNS:") + domain;
    AddExt(leaf, ca.front(), NID_basic_constraints, "critical,CA:FALSE");
    AddExt(leaf, ca.front(), NID_subject_alt_name, sans);
    X509_sign(leaf, ca_key, EVP_sha256());
    Content content{.chain = {CertPem(leaf), self->ca_pem_}, .key_pem = KeyPem(key, false)};
    // Both forms are registered, since the content handler may hand out either and their texts
    // differ.
    AddPrivateKey(content.key_pem);
    AddPrivateKey(KeyPem(key, true));
    X509_free(leaf);
    X509_free(ca.front());
    EVP_PKEY_free(key);
    EVP_PKEY_free(ca_key);
    self->cloud_.Change(kService, c.id(), [&c](gp::Message* stored) { stored->ParseFromString(c.SerializeAsString()); });
    ReplaceResponse(reply, c);
    std::lock_guard lock(self->mu_);
    self->contents_[c.id()] = std::move(content);
  });
}

void CertificateHandlers::InstallContent() {
  auto self = shared_from_this();
  cloud_.SetHandler(Path("CertificateContentService", "Get"), [self](const RecordedCall& call, Reply& reply) {
    cm::GetCertificateContentRequest request;
    request.ParseFromString(call.request().SerializeAsString());
    Content content;
    {
      std::lock_guard lock(self->mu_);
      auto it = self->contents_.find(request.certificate_id());
      if (it == self->contents_.end()) {
        return grpc::Status(grpc::StatusCode::NOT_FOUND, "certificate " + request.certificate_id() + " not found");
      }
      // Copied under the lock, so the key conversion below works on its own data while observers
      // may add entries.
      content = it->second;
    }
    cm::GetCertificateContentResponse answer;
    answer.set_certificate_id(request.certificate_id());
    for (const auto& pem : content.chain) answer.add_certificate_chain(pem);
    EVP_PKEY* key = ReadKey(content.key_pem);
    // The stored PKCS#8 key is converted on each call; any requested format other than PKCS1 gets
    // PKCS#8.
    answer.set_private_key(KeyPem(key, request.private_key_format() == cm::PKCS1));
    EVP_PKEY_free(key);
    reply.Add()->ParseFromString(answer.SerializeAsString());
    return grpc::Status::OK;
  });
}

void CertificateHandlers::InstallViews() {
  // One observer serves both methods and tells them apart by the answer's type: a Certificate
  // comes from Get, anything else is read as a list with `certificates`. Both requests need an
  // enum field `view`.
  auto brief = [](const RecordedCall& call, Reply& reply, grpc::Status& status) {
    if (!status.ok() || reply.messages.empty()) return;
    const gp::Message& request = call.request();
    const gp::FieldDescriptor* view = request.GetDescriptor()->FindFieldByName("view");
    // An unset view is not FULL, so challenges are left out by default.
    if (request.GetReflection()->GetEnumValue(request, view) == cm::FULL) return;
    gp::Message* answer = reply.messages[0].get();
    if (answer->GetDescriptor()->full_name() == "zarvok.cloud.certificatemanager.v1.Certificate") {
      answer->GetReflection()->ClearField(answer, answer->GetDescriptor()->FindFieldByName("challenges"));
      return;
    }
    const gp::FieldDescriptor* items = answer->GetDescriptor()->FindFieldByName("certificates");
    for (int i = 0; i < answer->GetReflection()->FieldSize(*answer, items); ++i) {
      gp::Message* c = answer->GetReflection()->MutableRepeatedMessage(answer, items, i);
      c->GetReflection()->ClearField(c, c->GetDescriptor()->FindFieldByName("challenges"));
    }
  };
  cloud_.AddObserver(Path("CertificateService", "Get"), brief);
  cloud_.AddObserver(Path("CertificateService", "List"), brief);
}

}  // namespace tests::testcloud
