// The AI service groups of an SDK: speech-to-text, translation and vision,
// each on the connection getter of its own endpoint id. Building a group
// dials nothing; the getter works on each call.
//
//   auto reply = sdk->AI().Translate().Translation().Translate(ctx, request);
#pragma once

#include <string>

#include "sdk/gen/ai/stt/stt.h"
#include "sdk/gen/ai/translate/translate.h"
#include "sdk/gen/ai/vision/vision.h"
#include "sdk/sdk.h"

namespace sdk::gen::ai {

class AI {
 public:
  explicit AI(SDK* sdk) : sdk_(sdk) {}
  stt::STT STT() const { return stt::STT(Conn<zarvok::cloud::ai::stt::v2::SttServiceClient>()); }
  translate::Translate Translate() const {
    return translate::Translate(Conn<zarvok::cloud::ai::translate::v2::TranslationServiceClient>());
  }
  vision::Vision Vision() const { return vision::Vision(Conn<zarvok::cloud::ai::vision::v1::VisionServiceClient>()); }

 private:
  template <class Client>
  grpcclient::ConnGetter Conn() const {
    return sdk_->GetConn(std::string(Client::kServiceId));
  }
  SDK* sdk_;
};

}  // namespace sdk::gen::ai
