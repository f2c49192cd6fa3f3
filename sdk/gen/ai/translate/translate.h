// The translation service group: hands out the client of the service on the
// group's connection getter; holds nothing else.
#pragma once

#include <utility>

#include "sdk/pkg/grpcclient/call.h"
#include "zarvok/cloud/ai/translate/v2/translation_service.oru.pb.h"

namespace sdk::gen::ai::translate {

class Translate {
 public:
  explicit Translate(grpcclient::ConnGetter get_conn) : get_conn_(std::move(get_conn)) {}
  zarvok::cloud::ai::translate::v2::TranslationServiceClient Translation() const {
    return zarvok::cloud::ai::translate::v2::TranslationServiceClient(get_conn_);
  }

 private:
  grpcclient::ConnGetter get_conn_;
};

}  // namespace sdk::gen::ai::translate
