// The speech-to-text service group: hands out the client of the service on
// the group's connection getter; holds nothing else.
//
//   auto stream = sdk->AI().STT().Stt().StreamingRecognize(ctx);
#pragma once

#include <utility>

#include "sdk/pkg/grpcclient/call.h"
#include "zarvok/cloud/ai/stt/v2/stt_service.oru.pb.h"

namespace sdk::gen::ai::stt {

class STT {
 public:
  explicit STT(grpcclient::ConnGetter get_conn) : get_conn_(std::move(get_conn)) {}
  zarvok::cloud::ai::stt::v2::SttServiceClient Stt() const {
    return zarvok::cloud::ai::stt::v2::SttServiceClient(get_conn_);
  }

 private:
  grpcclient::ConnGetter get_conn_;
};

}  // namespace sdk::gen::ai::stt
