#include "cli/pkg/flags/key_value_flag.h"

#include "cli/pkg/keyvalue/spec_reader.h"

namespace cli::flags {

using fendral::errors::Error;

KeyValueFlagSetValue::KeyValueFlagSetValue(std::shared_ptr<KeyValueCallback> callback)
    : callback_(std::move(callback)), fs_(std::make_shared<keyvalue::FlagSet>()) {
  callback_->BindFlags(fs_);
}

Error KeyValueFlagSetValue::Set(const std::string& text) {
  if (flag_ && pkg::cmdline::IsSecret(*flag_)) {
    std::vector<std::string> names;
    fs_->VisitAll([&names](const keyvalue::Flag& f) { names.push_back(f.name); });
    for (const auto& name : names) (void)fs_->MarkSecret(name);
  }
  Error err = fs_->Parse(text);
  fs_ = std::make_shared<keyvalue::FlagSet>();
  callback_->FlagsParsed();
  callback_->BindFlags(fs_);
  return err;
}

std::vector<std::string> KeyValueFlagSetValue::GivenTexts(const std::string& text) const {
  std::vector<std::string> texts;
  auto spec = keyvalue::ReadSpec(text);
  if (!spec.ok()) return texts;
  // A spec secret for its secret properties gives theirs (a user's password,
  // not the user's name); one secret whole, for the field it fills, all.
  const bool whole = !fs_->HasSecrets();
  for (const auto& [key, items] : *spec) {
    const keyvalue::Flag* f = fs_->Lookup(key);
    if (f == nullptr || !(whole || f->secret)) continue;
    for (const auto& item : items) {
      if (!item) continue;
      for (std::string& given : f->value->GivenTexts(*item)) texts.push_back(std::move(given));
    }
  }
  return texts;
}

std::vector<KeyValueKey> KeyValueFlagSetValue::Keys() const {
  std::vector<KeyValueKey> out;
  fs_->VisitAll([&out](const keyvalue::Flag& f) {
    out.push_back({f.name, f.value->Type(), f.usage, f.hidden, f.required});
  });
  return out;
}

void KeyValueFlagSetVar(pkg::cmdline::FlagSet& fs, std::shared_ptr<KeyValueCallback> callback, std::string_view name,
                        std::string_view usage) {
  auto value = std::make_shared<KeyValueFlagSetValue>(std::move(callback));
  std::string help = std::string(usage) + "\nPossible property names:\n" + value->FlagSet().Usage();
  pkg::cmdline::Flag* flag = fs.Var(value, name, "", help);
  value->flag_ = flag;
  fs.AddCheck([callback = value->callback_] { return callback->Check(); });
  // A spec that carries a secret is a secret whole: each of its pieces may
  // be the secret, or a part of it cut off at a comma.
  if (value->FlagSet().HasSecrets()) flag->secret = true;
}

}  // namespace cli::flags
