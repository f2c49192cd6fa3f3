/*
 * Answers the certificate, password, data stream export, name lookup, topic alias and publish
 * calls on a TestCloud by registering lambdas under gRPC method paths. A table of owners drives
 * the certificate and password handlers, whose messages are made by reflection from type names put
 * together out of each row, so registries, devices and brokers share one body of code. An observer
 * on each owner's Create feeds the same two add helpers that the Add calls use. The lambdas with
 * state share one object through a shared pointer and touch its maps under mu_. Add and Delete
 * calls answer with an operation after releasing that lock.
 */
#include "tests/testcloud/iot_handlers.h"

#include <google/protobuf/empty.pb.h>
#include <google/protobuf/util/time_util.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdio>

#include "pkg/protoregistry/registry.h"
#include "tests/testcloud/fields.h"
#include "tests/testcloud/handler_answers.h"
#include "tests/testcloud/handler_sets.h"
#include "tests/testcloud/secrets.h"

namespace tests::testcloud {

namespace gp = google::protobuf;
using gp::util::TimeUtil;

// One kind of owner of certificates and passwords: its service, the package
// of its messages, the word its message names start with, and the request
// field of its id.
struct IotHandlers::Owner {
  const char* service;
  const char* package;
  const char* kind;
  const char* id_field;

  // ListCertificates on the registry row becomes
  // /zarvok.cloud.iot.devices.v1.RegistryService/ListCertificates.
  std::string Path(const std::string& method) const { return "/" + std::string(service) + "/" + method; }
  // The suffix Certificate on the registry row names
  // zarvok.cloud.iot.devices.v1.RegistryCertificate. The prototype is only a template; New() gives
  // the caller an empty message of its own.
  std::unique_ptr<gp::Message> New(const std::string& suffix) const {
    const gp::Message* prototype = pkg::protoregistry::Prototype(std::string(package) + "." + kind + suffix);
    return std::unique_ptr<gp::Message>(prototype->New());
  }
  // "Add" and "Certificate" give AddRegistryCertificateMetadata.
  std::unique_ptr<gp::Message> NewMetadata(const std::string& verb, const std::string& what) const {
    const gp::Message* prototype =
        pkg::protoregistry::Prototype(std::string(package) + "." + verb + kind + what + "Metadata");
    return std::unique_ptr<gp::Message>(prototype->New());
  }
};

namespace {

// Handlers keep references to these rows, which works because the array lives as long as the
// program. InstallExports takes row 0 for the registries, so that row has to stay first.
constexpr IotHandlers::Owner kOwners[] = {
    {IotHandlers::kRegistries, "zarvok.cloud.iot.devices.v1", "Registry", "registry_id"},
    {IotHandlers::kDevices, "zarvok.cloud.iot.devices.v1", "Device", "device_id"},
    {IotHandlers::kBrokers, "zarvok.cloud.iot.broker.v1", "Broker", "broker_id"},
};

constexpr char kExport[] = "zarvok.cloud.iot.devices.v1.DataStreamExport";

// Works on a message whose class is not known here. The field has to exist as a single string:
// FindFieldByName gives null for an unknown name, and reflection cannot set a field through null.
void SetString(gp::Message* m, const std::string& field, const std::string& value) {
  m->GetReflection()->SetString(m, m->GetDescriptor()->FindFieldByName(field), value);
}

void SetNow(gp::Message* m) {
  gp::Message* ts = m->GetReflection()->MutableMessage(m, m->GetDescriptor()->FindFieldByName("created_at"));
  ts->CopyFrom(TimeUtil::GetCurrentTime());
}

grpc::Status NotFound(const std::string& what) { return {grpc::StatusCode::NOT_FOUND, what + " not found"}; }

// The items of `kept` into the reply's repeated field `field`, all at once.
grpc::Status AnswerAll(const std::vector<std::unique_ptr<gp::Message>>& kept, const std::string& field,
                       Reply& reply) {
  // One message is added even when nothing is kept, so an owner without items gets an empty list
  // instead of no reply. Items are copied because the state goes on owning them, and callers hold
  // mu_ meanwhile.
  gp::Message* out = reply.Add();
  const gp::FieldDescriptor* f = out->GetDescriptor()->FindFieldByName(field);
  for (const auto& item : kept) out->GetReflection()->AddMessage(out, f)->CopyFrom(*item);
  return grpc::Status::OK;
}

// The element of `kept` whose `field` is `value`, or kept.end().
std::vector<std::unique_ptr<gp::Message>>::iterator FindBy(std::vector<std::unique_ptr<gp::Message>>& kept,
                                                            const std::string& field, const std::string& value) {
  return std::find_if(kept.begin(), kept.end(), [&](const auto& m) { return StringField(*m, field) == value; });
}

}  // namespace

// Parses the PEM, encodes the certificate to DER again and hashes that, so different line breaks
// or text around the PEM block still give one fingerprint. A failure to parse or encode gives an
// empty string, which AddCertificate reads as no certificate.
std::string CertificateFingerprint(const std::string& pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  if (bio == nullptr) return "";
  std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), X509_free);
  if (cert == nullptr) return "";
  unsigned char* der = nullptr;
  // With der null, i2d_X509 allocates the buffer itself and returns its length. The memory comes
  // from OpenSSL's allocator, so OPENSSL_free has to release it.
  int len = i2d_X509(cert.get(), &der);
  if (len <= 0) return "";
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(der, static_cast<size_t>(len), digest);
  OPENSSL_free(der);
  std::string hex;
  // Room for two hex digits and the closing NUL. Byte 0x0a becomes 0a, as %02x keeps the leading
  // zero, so the 20 digest bytes give 40 characters.
  char byte[3];
  for (unsigned char c : digest) {
    std::snprintf(byte, sizeof(byte), "%02x", c);
    hex += byte;
  }
  return hex;
}

std::shared_ptr<IotHandlers> IotHandlers::Install(TestCloud& cloud) {
  // A cloud carries one of each set from its start.
  if (auto kept = cloud.Handlers().iot) return kept;
  // The shared pointer must exist before the Install methods run, because each of them calls
  // shared_from_this(). The handlers then hold copies of it, which keep the state alive for as
  // long as they exist.
  std::shared_ptr<IotHandlers> state(new IotHandlers(cloud));
  for (const Owner& owner : kOwners) {
    state->InstallCertificates(owner);
    state->InstallPasswords(owner);
    state->InstallCreate(owner);
  }
  state->InstallExports();
  state->InstallLookups();
  return state;
}

// Uses find instead of operator[], which a const method cannot call and which would leave an entry
// for an unknown owner. The result is a copy made under mu_.
std::vector<std::string> IotHandlers::Secrets(const std::string& service, const std::string& owner_id) const {
  std::lock_guard lock(mu_);
  auto it = secrets_.find({service, owner_id});
  return it == secrets_.end() ? std::vector<std::string>{} : it->second;
}

// The checks come before the list changes, so an error leaves it without a new certificate and
// `added` untouched. On success the list owns one message and the caller gets an equal copy, which
// stays usable after mu_ is released.
grpc::Status IotHandlers::AddCertificate(const Owner& owner, const std::string& owner_id, const std::string& pem,
                                         std::unique_ptr<gp::Message>* added) {
  std::string fingerprint = CertificateFingerprint(pem);
  if (fingerprint.empty()) return {grpc::StatusCode::INVALID_ARGUMENT, "certificate data holds no certificate"};
  Kept& kept = certificates_[{owner.service, owner_id}];
  // Only this owner's list is searched, so two devices may hold the same certificate.
  if (FindBy(kept, "fingerprint", fingerprint) != kept.end()) {
    return {grpc::StatusCode::ALREADY_EXISTS, "certificate " + fingerprint + " already exists"};
  }
  auto cert = owner.New("Certificate");
  SetString(cert.get(), owner.id_field, owner_id);
  SetString(cert.get(), "fingerprint", fingerprint);
  SetString(cert.get(), "certificate_data", pem);
  SetNow(cert.get());
  added->reset(cert->New());
  (*added)->CopyFrom(*cert);
  kept.push_back(std::move(cert));
  return grpc::Status::OK;
}

// Callers hold mu_, which guards the maps and next_id_. Nothing is refused here: the same secret
// added twice gives two passwords with two ids.
std::unique_ptr<gp::Message> IotHandlers::AddPassword(const Owner& owner, const std::string& owner_id,
                                                      const std::string& secret) {
  auto password = owner.New("Password");
  SetString(password.get(), owner.id_field, owner_id);
  // All owners and the data stream exports draw on one counter, so numbers never repeat but one
  // kind may skip some: after password-1 an export gets export-2 and the next password is
  // password-3.
  SetString(password.get(), "id", "password-" + std::to_string(next_id_++));
  SetNow(password.get());
  // The secret is not written into the password message, which is what ListPasswords and
  // AddPassword answer with. DeletePassword erases the message and leaves this list alone, so
  // Secrets still returns the value afterwards.
  secrets_[{owner.service, owner_id}].push_back(secret);
  // Every run's trace log is searched for the passwords the cloud received.
  AddSecret("IoT password", secret);
  std::unique_ptr<gp::Message> answer(password->New());
  answer->CopyFrom(*password);
  passwords_[{owner.service, owner_id}].push_back(std::move(password));
  return answer;
}

void IotHandlers::InstallCertificates(const Owner& owner) {
  auto self = shared_from_this();
  cloud_.SetHandler(owner.Path("ListCertificates"), [self, &owner](const RecordedCall& call, Reply& reply) {
    std::string id = StringField(call.request(), owner.id_field);
    // The store decides whether the owner exists: a known owner without certificates gets an empty
    // list, an unknown one NOT_FOUND.
    if (self->cloud_.Find(owner.service, id) == nullptr) return NotFound(std::string(owner.kind) + " " + id);
    std::lock_guard lock(self->mu_);
    return AnswerAll(self->certificates_[{owner.service, id}], "certificates", reply);
  });
  cloud_.SetHandler(owner.Path("AddCertificate"), [self, &owner](const RecordedCall& call, Reply& reply) {
    std::string id = StringField(call.request(), owner.id_field);
    if (self->cloud_.Find(owner.service, id) == nullptr) return NotFound(std::string(owner.kind) + " " + id);
    std::unique_ptr<gp::Message> cert;
    {
      // Held only while the list changes. By the time it is released `cert` is this call's own
      // copy, so the operation can be built without the lock.
      std::lock_guard lock(self->mu_);
      grpc::Status status = self->AddCertificate(owner, id, StringField(call.request(), "certificate_data"), &cert);
      if (!status.ok()) return status;
    }
    auto metadata = owner.NewMetadata("Add", "Certificate");
    SetString(metadata.get(), owner.id_field, id);
    SetString(metadata.get(), "fingerprint", StringField(*cert, "fingerprint"));
    return AnswerKeptOperation(self->cloud_, owner.service, id, reply, *metadata, *cert);
  });
  cloud_.SetHandler(owner.Path("DeleteCertificate"), [self, &owner](const RecordedCall& call, Reply& reply) {
    std::string id = StringField(call.request(), owner.id_field);
    std::string fingerprint = StringField(call.request(), "fingerprint");
    {
      std::lock_guard lock(self->mu_);
      // An owner the map does not know gets an empty list here, so the search fails and the answer
      // is NOT_FOUND for the certificate.
      Kept& kept = self->certificates_[{owner.service, id}];
      auto it = FindBy(kept, "fingerprint", fingerprint);
      if (it == kept.end()) return NotFound("certificate " + fingerprint);
      kept.erase(it);
    }
    auto metadata = owner.NewMetadata("Delete", "Certificate");
    SetString(metadata.get(), owner.id_field, id);
    SetString(metadata.get(), "fingerprint", fingerprint);
    return AnswerKeptOperation(self->cloud_, owner.service, id, reply, *metadata, gp::Empty());
  });
}

void IotHandlers::InstallPasswords(const Owner& owner) {
  auto self = shared_from_this();
  cloud_.SetHandler(owner.Path("ListPasswords"), [self, &owner](const RecordedCall& call, Reply& reply) {
    std::string id = StringField(call.request(), owner.id_field);
    if (self->cloud_.Find(owner.service, id) == nullptr) return NotFound(std::string(owner.kind) + " " + id);
    std::lock_guard lock(self->mu_);
    return AnswerAll(self->passwords_[{owner.service, id}], "passwords", reply);
  });
  cloud_.SetHandler(owner.Path("AddPassword"), [self, &owner](const RecordedCall& call, Reply& reply) {
    std::string id = StringField(call.request(), owner.id_field);
    if (self->cloud_.Find(owner.service, id) == nullptr) return NotFound(std::string(owner.kind) + " " + id);
    std::unique_ptr<gp::Message> password;
    {
      std::lock_guard lock(self->mu_);
      password = self->AddPassword(owner, id, StringField(call.request(), "password"));
    }
    auto metadata = owner.NewMetadata("Add", "Password");
    SetString(metadata.get(), owner.id_field, id);
    SetString(metadata.get(), "password_id", StringField(*password, "id"));
    return AnswerKeptOperation(self->cloud_, owner.service, id, reply, *metadata, *password);
  });
  cloud_.SetHandler(owner.Path("DeletePassword"), [self, &owner](const RecordedCall& call, Reply& reply) {
    std::string id = StringField(call.request(), owner.id_field);
    std::string password_id = StringField(call.request(), "password_id");
    {
      std::lock_guard lock(self->mu_);
      Kept& kept = self->passwords_[{owner.service, id}];
      // Passwords are found by the generated id, such as password-1, not by their secret.
      auto it = FindBy(kept, "id", password_id);
      if (it == kept.end()) return NotFound("password " + password_id);
      kept.erase(it);
    }
    auto metadata = owner.NewMetadata("Delete", "Password");
    SetString(metadata.get(), owner.id_field, id);
    SetString(metadata.get(), "password_id", password_id);
    return AnswerKeptOperation(self->cloud_, owner.service, id, reply, *metadata, gp::Empty());
  });
}

// The certificates and the password a Create names are kept as if added one
// by one once the store has made the resource; data that holds no
// certificate fails the Create and the resource is dropped again.
void IotHandlers::InstallCreate(const Owner& owner) {
  auto self = shared_from_this();
  // An observer gets the finished reply and a status it may change, which is how a bad certificate
  // turns a successful Create into an error.
  cloud_.AddObserver(owner.Path("Create"), [self, &owner](const RecordedCall& call, Reply& reply,
                                                          grpc::Status& status) {
    if (!status.ok() || reply.messages.empty()) return;
    const gp::Message* response = MessageAt(*reply.messages[0], "response");
    // The reply is an operation whose response is an Any with the new resource; the id read from
    // it becomes the key in the maps.
    std::unique_ptr<gp::Message> made = response == nullptr ? nullptr : UnpackAny(*response);
    if (made == nullptr) return;
    std::string id = StringField(*made, "id");
    const gp::Message& request = call.request();
    const gp::FieldDescriptor* certs = request.GetDescriptor()->FindFieldByName("certificates");
    // Held over the whole loop, so ListCertificates cannot see just some of the request's
    // certificates.
    std::lock_guard lock(self->mu_);
    for (int i = 0; i < request.GetReflection()->FieldSize(request, certs); ++i) {
      const gp::Message& cert = request.GetReflection()->GetRepeatedMessage(request, certs, i);
      std::unique_ptr<gp::Message> added;
      // A certificate named twice in one request fails the Create too, with ALREADY_EXISTS.
      grpc::Status s = self->AddCertificate(owner, id, StringField(cert, "certificate_data"), &added);
      if (!s.ok()) {
        // Undoes earlier rounds: if the third certificate is bad, the first two are already kept
        // under this id. The password needs no undoing, since it is added after the loop.
        self->certificates_.erase({owner.service, id});
        self->cloud_.Remove(owner.service, id);
        status = s;
        // The reply still holds the operation that reports success, so it has to go along with the
        // status change.
        reply.messages.clear();
        return;
      }
    }
    std::string password = StringField(request, "password");
    if (!password.empty()) self->AddPassword(owner, id, password);
  });
}

void IotHandlers::InstallExports() {
  auto self = shared_from_this();
  const Owner& registry = kOwners[0];
  cloud_.SetHandler(registry.Path("ListDataStreamExports"), [self](const RecordedCall& call, Reply& reply) {
    std::string id = StringField(call.request(), "registry_id");
    if (self->cloud_.Find(kRegistries, id) == nullptr) return NotFound("Registry " + id);
    std::lock_guard lock(self->mu_);
    return AnswerAll(self->exports_[id], "data_stream_exports", reply);
  });
  cloud_.SetHandler(registry.Path("AddDataStreamExport"), [self](const RecordedCall& call, Reply& reply) {
    std::string id = StringField(call.request(), "registry_id");
    if (self->cloud_.Find(kRegistries, id) == nullptr) return NotFound("Registry " + id);
    std::unique_ptr<gp::Message> made(pkg::protoregistry::Prototype(kExport)->New());
    // The creation time and id are set after this copy, so they are the cloud's own even where the
    // request has fields of those names.
    CopySameNamedFields(call.request(), made.get());
    SetNow(made.get());
    {
      std::lock_guard lock(self->mu_);
      SetString(made.get(), "id", "export-" + std::to_string(self->next_id_++));
      // The list gets its own copy; `made` stays with this call to fill the metadata and the
      // response once the lock is gone.
      self->exports_[id].emplace_back(made->New())->CopyFrom(*made);
    }
    std::unique_ptr<gp::Message> md(
        pkg::protoregistry::Prototype("zarvok.cloud.iot.devices.v1.AddDataStreamExportMetadata")->New());
    SetString(md.get(), "registry_id", id);
    SetString(md.get(), "data_stream_export_id", StringField(*made, "id"));
    return AnswerKeptOperation(self->cloud_, kRegistries, id, reply, *md, *made);
  });
  cloud_.SetHandler(registry.Path("DeleteDataStreamExport"), [self](const RecordedCall& call, Reply& reply) {
    std::string id = StringField(call.request(), "registry_id");
    std::string export_id = StringField(call.request(), "data_stream_export_id");
    {
      std::lock_guard lock(self->mu_);
      Kept& kept = self->exports_[id];
      auto it = FindBy(kept, "id", export_id);
      if (it == kept.end()) return NotFound("data stream export " + export_id);
      kept.erase(it);
    }
    std::unique_ptr<gp::Message> md(
        pkg::protoregistry::Prototype("zarvok.cloud.iot.devices.v1.DeleteDataStreamExportMetadata")->New());
    SetString(md.get(), "registry_id", id);
    SetString(md.get(), "data_stream_export_id", export_id);
    return AnswerKeptOperation(self->cloud_, kRegistries, id, reply, *md, gp::Empty());
  });
}

void IotHandlers::InstallLookups() {
  auto self = shared_from_this();
  // GetByName: the stored resource whose scope field and name equal the
  // request's.
  struct ByName {
    const char* service;
    const char* scope_field;
    // Request field with the wanted name. The stored resource calls it plain `name`, while the
    // scope field is named alike on both sides.
    const char* name_field;
  };
  // Static because each handler keeps a reference to its row after this function has returned.
  static constexpr ByName kByName[] = {
      {kRegistries, "folder_id", "registry_name"},
      {kDevices, "registry_id", "device_name"},
  };
  for (const ByName& row : kByName) {
    cloud_.SetHandler("/" + std::string(row.service) + "/GetByName", [self, &row](const RecordedCall& call,
                                                                                 Reply& reply) {
      std::string scope = StringField(call.request(), row.scope_field);
      std::string name = StringField(call.request(), row.name_field);
      for (const auto& stored : self->cloud_.Stored(row.service)) {
        // A name counts only within its scope: a device called pump in one registry is not found
        // by a lookup in another. The first match in the store's order is the answer.
        if (StringField(*stored, row.scope_field) == scope && StringField(*stored, "name") == name) {
          reply.Add()->CopyFrom(*stored);
          return grpc::Status::OK;
        }
      }
      return NotFound("'" + name + "'");
    });
  }
  // A publish is taken and forgotten.
  for (const char* method : {"/zarvok.cloud.iot.devices.v1.DeviceDataService/Publish",
                             "/zarvok.cloud.iot.devices.v1.RegistryDataService/Publish",
                             "/zarvok.cloud.iot.broker.v1.BrokerDataService/Publish"}) {
    cloud_.SetHandler(method, [](const RecordedCall&, Reply& reply) {
      reply.Add();
      return grpc::Status::OK;
    });
  }
  // Every alias of every device of the registry, device by device in the
  // order they were made, aliases in name order.
  cloud_.SetHandler(std::string("/") + kRegistries + "/ListDeviceTopicAliases",
                    [self](const RecordedCall& call, Reply& reply) {
                      std::string id = StringField(call.request(), "registry_id");
                      if (self->cloud_.Find(kRegistries, id) == nullptr) return NotFound("Registry " + id);
                      std::vector<std::unique_ptr<gp::Message>> aliases;
                      const gp::Message* prototype =
                          pkg::protoregistry::Prototype("zarvok.cloud.iot.devices.v1.DeviceAlias");
                      for (const auto& device : self->cloud_.Stored(kDevices)) {
                        if (StringField(*device, "registry_id") != id) continue;
                        const gp::FieldDescriptor* map = device->GetDescriptor()->FindFieldByName("topic_aliases");
                        // Reflection shows a map field as repeated key and value entries in no
                        // order to rely on. Sorting by alias makes the answer the same on each
                        // run: b and a come out as a, b.
                        std::map<std::string, std::string> sorted;
                        for (int i = 0; i < device->GetReflection()->FieldSize(*device, map); ++i) {
                          const gp::Message& entry = device->GetReflection()->GetRepeatedMessage(*device, map, i);
                          sorted[StringField(entry, "key")] = StringField(entry, "value");
                        }
                        for (const auto& [alias, prefix] : sorted) {
                          auto& a = aliases.emplace_back(prototype->New());
                          SetString(a.get(), "device_id", StringField(*device, "id"));
                          SetString(a.get(), "topic_prefix", prefix);
                          SetString(a.get(), "alias", alias);
                        }
                      }
                      // These pointers lead into `aliases`, which has to stay alive until FillPage
                      // is done.
                      std::vector<const gp::Message*> page;
                      for (const auto& a : aliases) page.push_back(a.get());
                      gp::Message* out = reply.Add();
                      FillPage(call.request(), page, out->GetDescriptor()->FindFieldByName("aliases"), out);
                      return grpc::Status::OK;
                    });
}

}  // namespace tests::testcloud
