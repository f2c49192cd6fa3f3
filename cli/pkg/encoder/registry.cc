/*
 * Maps result type names to text encoders and answers lookups for the whole process. A type waits
 * in lazy_tables_ or has its encoder in type_to_encoder_; the first Get of a waiting type goes
 * through MakeLazy, which runs the maker and registers the table it returns through
 * RegisterTableEncoder. mu_ guards both maps. The Must functions here end in one check of type and
 * source place, then register in the global registry or abort. ReceivedDocumentEncoder passes one
 * text field through, and its class doubles as the mark IsReceivedDocument looks for.
 */
#include "cli/pkg/encoder/registry.h"

#include <cstdlib>
#include <iostream>
#include <set>
#include <string_view>
#include <tuple>

#include "cli/pkg/encoder/value.h"
#include "fendral/errors/wrapper.h"
#include "cli/pkg/framework/clierrors/clierrors.h"

namespace cli::encoder {

using fendral::errors::Error;

Error TextEncoderRegistry::RegisterEncoder(const std::string& type, std::shared_ptr<Encoder> encoder) {
  std::lock_guard lock(mu_);
  // Both maps are checked, so a waiting lazy table blocks an ordinary encoder for its type just as
  // a finished one does.
  if (type_to_encoder_.count(type) || lazy_tables_.count(type)) {
    return framework::clierrors::Newf("text encoder is already registered for type {}", ShownTypeName(type));
  }
  type_to_encoder_[type] = std::move(encoder);
  return nullptr;
}

std::shared_ptr<Encoder> TextEncoderRegistry::Get(const std::string& type) const {
  {
    std::lock_guard lock(mu_);
    auto it = type_to_encoder_.find(type);
    if (it != type_to_encoder_.end()) return it->second;
    if (!lazy_tables_.count(type)) return nullptr;
  }
  // Called after the lock's scope has closed, because MakeLazy locks mu_ itself and std::mutex is
  // not recursive.
  return MakeLazy(type);
}

Error TextEncoderRegistry::RegisterLazyTableEncoder(const std::string& row_full_name, TableMaker make) {
  const std::string type = "[]*" + row_full_name;
  std::lock_guard lock(mu_);
  if (type_to_encoder_.count(type) || lazy_tables_.count(type)) {
    return framework::clierrors::Newf("text encoder is already registered for type {}", ShownTypeName(type));
  }
  lazy_tables_[type] = std::move(make);
  return nullptr;
}

std::shared_ptr<Encoder> TextEncoderRegistry::MakeLazy(const std::string& type) const {
  TableMaker make;
  {
    std::lock_guard lock(mu_);
    auto it = lazy_tables_.find(type);
    if (it == lazy_tables_.end()) return Get(type);
    make = std::move(it->second);
    // The entry must go before the table is registered: RegisterEncoder refuses a type still
    // listed here.
    lazy_tables_.erase(it);
  }
  // The maker and the registration below run without the lock, which RegisterEncoder takes itself.
  auto [row, columns] = make();
  // The maker's row type must match the name it was registered under, or the new encoder would be
  // filed under another key and the lookup of this one would miss it.
  if (ListTypeName(row) != type) {
    AbortStartup(fendral::errors::New("table encoder register failed: a table registered for " + type +
                                      " makes rows of " + row->full_name()));
  }
  auto* self = const_cast<TextEncoderRegistry*>(this);
  if (Error err = self->RegisterTableEncoder(row, std::move(columns))) {
    AbortStartup(fendral::errors::WithMessage(err, "table encoder register failed"));
  }
  return Get(type);
}

void TextEncoderRegistry::MakeAllLazyTables() {
  std::vector<std::string> types;
  {
    std::lock_guard lock(mu_);
    // Names are copied first because MakeLazy locks mu_ and erases from the map walked here.
    for (const auto& [type, make] : lazy_tables_) types.push_back(type);
  }
  for (const auto& type : types) MakeLazy(type);
}

TextEncoderRegistry& GlobalTextEncoderRegistry() {
  // Built once, on first use, and never deleted, so it stays usable while other statics are
  // destroyed. The lambda registers on r directly; going through RegisterTextEncoder would
  // re-enter this unfinished initialization.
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

namespace internal {

bool FirstRegistrationAt(const std::string& type, const std::source_location& where) {
  // The file by its name, not its address: a header's place is one place in
  // every unit that includes it.
  using Place = std::tuple<std::string, std::string_view, uint_least32_t, uint_least32_t>;
  static std::mutex mu;
  static auto* places = new std::set<Place>();
  std::lock_guard lock(mu);
  return places->emplace(type, where.file_name(), where.line(), where.column()).second;
}

}  // namespace internal

void MustRegisterTextEncoder(const std::string& type, std::shared_ptr<Encoder> encoder, std::source_location where) {
  // A repeat from the same place returns before the registry is asked, which would report a
  // duplicate and abort.
  if (!internal::FirstRegistrationAt(type, where)) return;
  if (Error err = RegisterTextEncoder(type, std::move(encoder))) AbortStartup(err);
}

void MustRegisterTextEncoder(const Value& sample, std::shared_ptr<Encoder> encoder, std::source_location where) {
  // The caller's place must be passed on. Left to the default argument it would be this line for
  // every caller, and a real duplicate from elsewhere would be skipped silently instead of
  // aborting.
  MustRegisterTextEncoder(sample.type(), std::move(encoder), where);
}

void MustRegisterTextEncoderFunc(const std::string& type, EncoderFunc::Fn fn, std::source_location where) {
  MustRegisterTextEncoder(type, std::make_shared<EncoderFunc>(std::move(fn)), where);
}

void MustRegisterTextEncoderFunc(const Value& sample, EncoderFunc::Fn fn, std::source_location where) {
  MustRegisterTextEncoderFunc(sample.type(), std::move(fn), where);
}

fendral::errors::Result<std::string> ReceivedDocumentEncoder::Encode(const Value& value) {
  // The value must hold a message whose type has a singular string or bytes field named field_.
  const google::protobuf::Message& m = *value.message();
  return m.GetReflection()->GetString(m, m.GetDescriptor()->FindFieldByName(field_));
}

void MustRegisterReceivedDocument(const std::string& type, const std::string& field, std::source_location where) {
  MustRegisterTextEncoder(type, std::make_shared<ReceivedDocumentEncoder>(field), where);
}

bool IsReceivedDocument(const Value& value) {
  if (value.received()) return true;
  // The kind is tested before Get, since asking for a type with a waiting lazy table would build
  // that table.
  if (value.kind() != Value::Kind::kMessage || !value.message()) return false;
  return dynamic_cast<const ReceivedDocumentEncoder*>(GlobalTextEncoderRegistry().Get(value.type()).get()) != nullptr;
}

void AbortStartup(const Error& err) {
  std::cerr << fendral::errors::TextOf(err) << std::endl;
  std::abort();
}

}  // namespace cli::encoder
