/*
 * Applies three request effects to stored resources: attaching and detaching a gateway's custom
 * domain, and giving a new secret its first version. Each function reads the request as its
 * generated type, then passes a lambda to EditAs, which runs it on a typed copy of the stored
 * message. The copy goes back only when the lambda returns OK, so a refused request leaves the
 * resource as it was.
 */
#include "tests/testcloud/serverless_effects.h"

#include <google/protobuf/message.h>

#include <string>

#include "tests/testcloud/fields.h"
#include "zarvok/cloud/safebin/v1/secret_service.pb.h"
#include "zarvok/cloud/serverless/apigateway/v1/apigateway_service.pb.h"

namespace tests::testcloud {

namespace gp = google::protobuf;
namespace apigateway = zarvok::cloud::serverless::apigateway::v1;
namespace safebin = zarvok::cloud::safebin::v1;

namespace {

// Edits `stored` as its generated type, which a stored resource of a
// compiled-in schema is not necessarily: through a copy.
template <typename M, typename Edit>
grpc::Status EditAs(gp::Message* stored, Edit edit) {
  // M must be the stored message's own protobuf type, since CopyFrom needs the same descriptor on
  // both sides.
  M m;
  m.CopyFrom(*stored);
  grpc::Status st = edit(m);
  if (st.ok()) stored->CopyFrom(m);
  return st;
}

}  // namespace

grpc::Status AddGatewayDomain(const gp::Message& request, gp::Message* gateway) {
  const auto req = RequestAs<apigateway::AddDomainRequest>(request);
  return EditAs<apigateway::ApiGateway>(gateway, [&](apigateway::ApiGateway& g) {
    if (req.domain_name().empty()) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "domain name is required");
    for (const auto& d : g.attached_domains()) {
      if (d.domain() == req.domain_name()) {
        return grpc::Status(grpc::StatusCode::ALREADY_EXISTS, "domain " + req.domain_name() + " is attached already");
      }
    }
    // The first free number: ids stay unique when domains come and go.
    std::string id;
    // A taken id is cleared, which keeps the loop going. With "g-domain-1" and "g-domain-3"
    // attached to gateway "g", n=1 is cleared and n=2 stays, so the new id is "g-domain-2".
    for (int n = 1; id.empty(); ++n) {
      id = g.id() + "-domain-" + std::to_string(n);
      for (const auto& d : g.attached_domains()) {
        if (d.domain_id() == id) id.clear();
      }
    }
    auto* added = g.add_attached_domains();
    added->set_domain_id(id);
    added->set_domain(req.domain_name());
    added->set_certificate_id(req.certificate_id());
    added->set_enabled(true);
    return grpc::Status::OK;
  });
}

grpc::Status RemoveGatewayDomain(const gp::Message& request, gp::Message* gateway) {
  const auto req = RequestAs<apigateway::RemoveDomainRequest>(request);
  return EditAs<apigateway::ApiGateway>(gateway, [&](apigateway::ApiGateway& g) {
    auto* domains = g.mutable_attached_domains();
    for (int i = 0; i < domains->size(); ++i) {
      if (domains->Get(i).domain_id() == req.domain_id()) {
        // Deleting shifts the later domains down one place, so the walk must end here rather than
        // go on with i.
        domains->DeleteSubrange(i, 1);
        return grpc::Status::OK;
      }
    }
    return grpc::Status(grpc::StatusCode::NOT_FOUND, "domain " + req.domain_id() + " not found");
  });
}

grpc::Status SecretVersionFromPayload(const gp::Message& request, gp::Message* secret) {
  const auto req = RequestAs<safebin::CreateSecretRequest>(request);
  if (req.version_payload_entries().empty()) return grpc::Status::OK;
  return EditAs<safebin::Secret>(secret, [&](safebin::Secret& s) {
    auto* version = s.mutable_current_version();
    // The secret must have its id by now, as both ids below come from it: secret "s1" gets version
    // "s1-version-1".
    version->set_id(s.id() + "-version-1");
    version->set_secret_id(s.id());
    version->set_description(req.version_description());
    version->set_status(safebin::Version::ACTIVE);
    // Only the keys are copied; the payload values do not enter the stored secret.
    for (const auto& entry : req.version_payload_entries()) version->add_payload_entry_keys(entry.key());
    return grpc::Status::OK;
  });
}

}  // namespace tests::testcloud
