#include "cli/pkg/encoder/registry.h"

#include <cstdlib>
#include <iostream>

#include "cli/pkg/framework/clierrors/clierrors.h"

namespace cli::encoder {

using fendral::errors::Error;

Error TextEncoderRegistry::RegisterEncoder(const std::string& type, std::shared_ptr<Encoder> encoder) {
  if (type_to_encoder_.count(type)) {
    return framework::clierrors::Newf("text encoder is already registered for type {}", type);
  }
  type_to_encoder_[type] = std::move(encoder);
  return nullptr;
}

std::shared_ptr<Encoder> TextEncoderRegistry::Get(const std::string& type) const {
  auto it = type_to_encoder_.find(type);
  return it == type_to_encoder_.end() ? nullptr : it->second;
}

TextEncoderRegistry& GlobalTextEncoderRegistry() {
  static TextEncoderRegistry* registry = [] {
    auto* r = new TextEncoderRegistry();
    Error err = r->RegisterEncoder(Value::RawBytes("").type(), std::make_shared<EncoderFunc>(
                                                                   [](const Value& v) -> fendral::errors::Result<std::string> {
                                                                     return v.bytes();
                                                                   }));
    if (err) AbortStartup(err);
    return r;
  }();
  return *registry;
}

Error RegisterTextEncoder(const std::string& type, std::shared_ptr<Encoder> encoder) {
  return GlobalTextEncoderRegistry().RegisterEncoder(type, std::move(encoder));
}

Error RegisterTextEncoder(const Value& sample, std::shared_ptr<Encoder> encoder) {
  return RegisterTextEncoder(sample.type(), std::move(encoder));
}

void MustRegisterTextEncoder(const std::string& type, std::shared_ptr<Encoder> encoder) {
  if (Error err = RegisterTextEncoder(type, std::move(encoder))) AbortStartup(err);
}

void MustRegisterTextEncoder(const Value& sample, std::shared_ptr<Encoder> encoder) {
  MustRegisterTextEncoder(sample.type(), std::move(encoder));
}

void MustRegisterTextEncoderFunc(const std::string& type, EncoderFunc::Fn fn) {
  MustRegisterTextEncoder(type, std::make_shared<EncoderFunc>(std::move(fn)));
}

void MustRegisterTextEncoderFunc(const Value& sample, EncoderFunc::Fn fn) {
  MustRegisterTextEncoderFunc(sample.type(), std::move(fn));
}

void AbortStartup(const Error& err) {
  std::cerr << fendral::errors::TextOf(err) << std::endl;
  std::abort();
}

}  // namespace cli::encoder
