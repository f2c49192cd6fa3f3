/*
 * Answers the certificate service's Generate call by signing the key in the request with an
 * SshUserCA. Install registers a lambda that shares ownership of the state, and SetIssue swaps the
 * settings which that lambda reads under mu_ on each call, so a change applies from the next
 * request on.
 */
#include "tests/testcloud/ssh_certificate_handlers.h"

#include "zarvok/cloud/organizationmanager/v1/ssh_certificate_service.pb.h"

namespace tests::testcloud {

namespace om = zarvok::cloud::organizationmanager::v1;

// The lambda's copy of self keeps the state alive even when the test drops the returned pointer.
std::shared_ptr<SshCertificateHandlers> SshCertificateHandlers::Install(TestCloud& cloud, const SshUserCA& ca) {
  std::shared_ptr<SshCertificateHandlers> self(new SshCertificateHandlers(ca));
  cloud.SetHandler("/zarvok.cloud.organizationmanager.v1.SshCertificateService/Generate",
                   [self](const RecordedCall& call, Reply& reply) {
                     om::GenerateSshCertificateRequest req;
                     req.CopyFrom(call.request());
                     const std::string& key = req.public_key();
                     if (!key.starts_with("ssh-rsa ") || !key.ends_with(" comment")) {
                       return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "public_key is not an RSA key text");
                     }
                     if (req.scope_case() == om::GenerateSshCertificateRequest::SCOPE_NOT_SET) {
                       return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "cloud_id or organization_id is required");
                     }
                     CertificateIssue issue;
                     {
                       // The settings are copied out so that mu_ is free while ssh-keygen runs,
                       // and one call works with one consistent set.
                       std::lock_guard lock(self->mu_);
                       issue = self->issue_;
                     }
                     SignOptions options{.validity = issue.validity, .plain_key = issue.plain_key};
                     // An empty list differs from nullopt: it reaches Sign as it is and yields a
                     // certificate without principals, whatever os_login says.
                     if (issue.principals) {
                       options.principals = *issue.principals;
                     } else {
                       options.principals = {req.os_login().empty() ? "tester" : req.os_login()};
                     }
                     auto cert = self->ca_.Sign(key, options);
                     if (!cert.ok()) return grpc::Status(grpc::StatusCode::INTERNAL, fendral::errors::TextOf(cert.error()));
                     om::GenerateSshCertificateResponse resp;
                     resp.set_signed_certificate(*cert);
                     reply.Add()->CopyFrom(resp);
                     return grpc::Status::OK;
                   });
  return self;
}

void SshCertificateHandlers::SetIssue(CertificateIssue issue) {
  std::lock_guard lock(mu_);
  issue_ = std::move(issue);
}

}  // namespace tests::testcloud
