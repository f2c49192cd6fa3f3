// The fields of every service's schemas whose text is a certificate or a
// chain of them, which the validator holds to the certificate rule: each
// carries oru.certificate, and no other field does, a private key or a key
// pair beside one least of all. The types come from the registry by name.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <google/protobuf/descriptor.h>

#include "pkg/genutil/validate.h"
#include "pkg/protoregistry/registry.h"

namespace {

namespace gp = google::protobuf;

// Adds to the set the full name of each field of the type that FillsCertificate accepts, then goes
// on into the types nested in it. The caller owns the set and passes the same one for each type,
// so a type reached twice, once by its own name and once through its outer type, adds nothing new.
void CollectMarked(const gp::Descriptor* type, std::set<std::string>& marked) {
  for (int i = 0; i < type->field_count(); ++i) {
    if (pkg::genutil::FillsCertificate(type->field(i))) marked.insert(type->field(i)->full_name());
  }
  // A message declared inside another is reached from its outer type here.
  // CreateBrokerRequest.Certificate.certificate_data, for one, is found while CreateBrokerRequest
  // is walked, even if the registry does not list the inner type by itself.
  for (int i = 0; i < type->nested_type_count(); ++i) CollectMarked(type->nested_type(i), marked);
}

TEST(CertificateFieldRules, TheMarkedFieldsAreTheCertificates) {
  // Each entry is a full name: the package, the enclosing messages, then the field. The set sorts
  // itself, so the order of the lines is free. A schema change that marks a field or drops a mark
  // needs the same change here.
  const std::set<std::string> certificates = {
      "zarvok.cloud.apploadbalancer.v1.ValidationContext.trusted_ca_bytes",
      "zarvok.cloud.certificatemanager.v1.CreateCertificateRequest.certificate",
      "zarvok.cloud.certificatemanager.v1.CreateCertificateRequest.chain",
      "zarvok.cloud.certificatemanager.v1.GetCertificateContentResponse.certificate_chain",
      "zarvok.cloud.certificatemanager.v1.UpdateCertificateRequest.certificate",
      "zarvok.cloud.certificatemanager.v1.UpdateCertificateRequest.chain",
      "zarvok.cloud.iam.v1.saml.Certificate.data",
      "zarvok.cloud.iam.v1.saml.CreateCertificateRequest.data",
      "zarvok.cloud.iam.v1.saml.UpdateCertificateRequest.data",
      "zarvok.cloud.iot.broker.v1.AddBrokerCertificateRequest.certificate_data",
      "zarvok.cloud.iot.broker.v1.BrokerCertificate.certificate_data",
      "zarvok.cloud.iot.broker.v1.CreateBrokerRequest.Certificate.certificate_data",
      "zarvok.cloud.iot.devices.v1.AddDeviceCertificateRequest.certificate_data",
      "zarvok.cloud.iot.devices.v1.AddRegistryCertificateRequest.certificate_data",
      "zarvok.cloud.iot.devices.v1.CreateDeviceRequest.Certificate.certificate_data",
      "zarvok.cloud.iot.devices.v1.CreateRegistryRequest.Certificate.certificate_data",
      "zarvok.cloud.iot.devices.v1.DeviceCertificate.certificate_data",
      "zarvok.cloud.iot.devices.v1.RegistryCertificate.certificate_data",
      "zarvok.cloud.k8s.v1.MasterAuth.cluster_ca_certificate",
      "zarvok.cloud.mdb.kafka.v1.ExternalClusterConnectionSpec.ssl_truststore_certificates",
      "zarvok.cloud.mdb.mongodb.v1.config.MongodConfig4_4_enterprise.Security.KMIP.server_ca",
      "zarvok.cloud.mdb.mongodb.v1.config.MongodConfig5_0_enterprise.Security.KMIP.server_ca",
      "zarvok.cloud.mdb.mongodb.v1.config.MongodConfig6_0_enterprise.Security.KMIP.server_ca",
      "zarvok.cloud.organizationmanager.v1.saml.Certificate.data",
      "zarvok.cloud.organizationmanager.v1.saml.CreateCertificateRequest.data",
      "zarvok.cloud.organizationmanager.v1.saml.UpdateCertificateRequest.data",
      "zarvok.cloud.storage.v1.SelfManagedHTTPSConfigParams.certificate_pem",
      "zarvok.cloud.zedoradeduve.v1.endpoint.TLSConfig.ca_certificate",
      // The validator's own test schema.
      "oru.testing.Rules.ca",
      "oru.testing.Rules.chain",
      "oru.testing.Tls.ca",
      "oru.testing.Tls.chain",
      "oru.testing.Tls.der",
      "oru.testing.Tls.pem",
  };
  std::set<std::string> marked;
  for (std::string_view name : pkg::protoregistry::AllMessageNames()) {
    const gp::Descriptor* type = pkg::protoregistry::FindMessageTypeByName(name);
    // Stops the test at a name that has no descriptor, since CollectMarked reads through the
    // pointer at once. The name is printed with the failure.
    ASSERT_NE(type, nullptr) << name;
    CollectMarked(type, marked);
  }
  // Equality checks both directions: a marked field missing from the list fails, and so does a
  // listed field that has lost its mark.
  EXPECT_EQ(marked, certificates);
}

}  // namespace
