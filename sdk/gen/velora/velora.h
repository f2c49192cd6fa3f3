// The velora service group: the clients of the community and project
// services on the connection getter of the "velora" endpoint. The dataset,
// docker-image and object-storage services have no client.
//
//   auto projects = sdk->Velora().Project().ProjectIterator(ctx, request).TakeAll();
#pragma once

#include <utility>

#include "sdk/pkg/grpcclient/call.h"
#include "zarvok/cloud/velora/v2/community_service.oru.pb.h"
#include "zarvok/cloud/velora/v2/project_service.oru.pb.h"

namespace sdk::gen::velora {

class Velora {
 public:
  explicit Velora(grpcclient::ConnGetter get_conn) : get_conn_(std::move(get_conn)) {}
  zarvok::cloud::velora::v2::CommunityServiceClient Community() const {
    return zarvok::cloud::velora::v2::CommunityServiceClient(get_conn_);
  }
  zarvok::cloud::velora::v2::ProjectServiceClient Project() const {
    return zarvok::cloud::velora::v2::ProjectServiceClient(get_conn_);
  }

 private:
  grpcclient::ConnGetter get_conn_;
};

}  // namespace sdk::gen::velora
