// The vision service group: hands out the client of the service on the
// group's connection getter; holds nothing else.
#pragma once

#include <utility>

#include "sdk/pkg/grpcclient/call.h"
#include "zarvok/cloud/ai/vision/v1/vision_service.oru.pb.h"

namespace sdk::gen::ai::vision {

class Vision {
 public:
  explicit Vision(grpcclient::ConnGetter get_conn) : get_conn_(std::move(get_conn)) {}
  // The accessor cannot share the group's name in C++.
  zarvok::cloud::ai::vision::v1::VisionServiceClient VisionService() const {
    return zarvok::cloud::ai::vision::v1::VisionServiceClient(get_conn_);
  }

 private:
  grpcclient::ConnGetter get_conn_;
};

}  // namespace sdk::gen::ai::vision
