/*
 * Hands the provider service to the shared activation keeper and answers GetProviderCName itself.
 * That name is computed from the request's folder id alone, so equal folders get equal names and
 * nothing has to be kept for it.
 */
#include "tests/testcloud/cdn_handlers.h"

#include "tests/testcloud/fields.h"
#include "tests/testcloud/provider_activations.h"
#include "zarvok/cloud/cdn/v1/resource_service.pb.h"

namespace tests::testcloud {

void CdnHandlers::Install(TestCloud& cloud) {
  KeepProviderActivations(cloud, "zarvok.cloud.cdn.v1.ProviderService", "provider_type", "providers");
  cloud.SetHandler("/zarvok.cloud.cdn.v1.ResourceService/GetProviderCName", [](const RecordedCall& call, Reply& reply) {
    auto req = RequestAs<zarvok::cloud::cdn::v1::GetProviderCNameRequest>(call.request());
    zarvok::cloud::cdn::v1::GetProviderCNameResponse out;
    out.set_cname(ProviderCName(req.folder_id()));
    out.set_folder_id(req.folder_id());
    reply.Add()->CopyFrom(out);
    return grpc::Status::OK;
  });
}

}  // namespace tests::testcloud
