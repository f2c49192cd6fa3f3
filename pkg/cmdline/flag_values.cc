#include "pkg/cmdline/flag_values.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "pkg/strutil/csv.h"
#include "pkg/strutil/quote.h"
#include "pkg/strutil/quoting_error.h"
#include "pkg/strutil/numbers.h"

namespace pkg::cmdline {

using fendral::errors::Result;
using pkg::strutil::Input;
using pkg::strutil::QuotingErrorf;

Error StringValue::Set(const std::string& text) {
  *p_ = text;
  return nullptr;
}

Error BoolValue::Set(const std::string& text) {
  auto v = pkg::strutil::ParseBool(text);
  if (!v.ok()) return v.error();
  *p_ = *v;
  return nullptr;
}

template <class T>
Error IntValue<T>::Set(const std::string& text) {
  if constexpr (std::is_signed_v<T>) {
    auto v = pkg::strutil::ParseInt(text, 0, 64);
    if (!v.ok()) return v.error();
    *p_ = *v;
  } else {
    auto v = pkg::strutil::ParseUint(text, 0, 64);
    if (!v.ok()) return v.error();
    *p_ = *v;
  }
  return nullptr;
}

template class IntValue<int64_t>;
template class IntValue<uint64_t>;

Error Float64Value::Set(const std::string& text) {
  auto v = pkg::strutil::ParseFloat(text);
  if (!v.ok()) return v.error();
  *p_ = *v;
  return nullptr;
}

std::string StringSliceValue::String() const { return "[" + pkg::strutil::WriteCSVRecord(*p_) + "]"; }

std::vector<std::string> StringSliceValue::GivenTexts(const std::string& text) const {
  auto items = pkg::strutil::ReadCSVRecord(text);
  return items.ok() ? std::move(items).value() : std::vector<std::string>{};
}

Error StringSliceValue::Set(const std::string& text) {
  auto items = pkg::strutil::ReadCSVRecord(text);
  if (!items.ok()) return items.error();
  if (!changed_) {
    *p_ = *items;
  } else {
    p_->insert(p_->end(), items->begin(), items->end());
  }
  changed_ = true;
  return nullptr;
}

std::string StringArrayValue::String() const { return "[" + pkg::strutil::WriteCSVRecord(*p_) + "]"; }

Error StringArrayValue::Set(const std::string& text) {
  if (!changed_) {
    *p_ = {text};
  } else {
    p_->push_back(text);
  }
  changed_ = true;
  return nullptr;
}

std::string StringToStringValue::String() const {
  std::vector<std::string> items;
  for (const auto& [k, v] : *p_) items.push_back(k + "=" + v);
  return "[" + pkg::strutil::WriteCSVRecord(items) + "]";
}

namespace {

// The pairs of one occurrence: a value with one "=" is one pair (double
// quotes around it dropped), one with more a comma-separated record of them.
Result<std::map<std::string, std::string>> ReadPairs(const std::string& text) {
  std::vector<std::string> items;
  const auto signs = std::count(text.begin(), text.end(), '=');
  if (signs == 0) return QuotingErrorf("{} must be formatted as key=value", Input(text));
  if (signs == 1) {
    // One pair: its commas belong to the value ("A=x,y"). The "=" is no
    // double quote, so some text is left between the quotes trimmed off.
    const size_t first = text.find_first_not_of('"');
    items.push_back(text.substr(first, text.find_last_not_of('"') + 1 - first));
  } else {
    auto record = pkg::strutil::ReadCSVRecord(text);
    if (!record.ok()) return record.error();
    items = std::move(*record);
  }
  std::map<std::string, std::string> parsed;
  for (const auto& item : items) {
    auto eq = item.find('=');
    if (eq == std::string::npos) return QuotingErrorf("{} must be formatted as key=value", Input(item));
    parsed[item.substr(0, eq)] = item.substr(eq + 1);
  }
  return parsed;
}

}  // namespace

Error StringToStringValue::Set(const std::string& text) {
  auto parsed = ReadPairs(text);
  if (!parsed.ok()) return parsed.error();
  if (!changed_) {
    *p_ = std::move(*parsed);
  } else {
    for (auto& [k, v] : *parsed) (*p_)[k] = v;
  }
  changed_ = true;
  return nullptr;
}

std::vector<std::string> StringToStringValue::GivenTexts(const std::string& text) const {
  std::vector<std::string> values;
  if (auto parsed = ReadPairs(text); parsed.ok()) {
    for (auto& [k, v] : *parsed) values.push_back(std::move(v));
  }
  return values;
}

void ShareOwnership(FlagSet& flags, size_t first, std::shared_ptr<const void> owner) {
  struct Held {
    std::shared_ptr<const void> owner;
    std::shared_ptr<FlagValue> value;
  };
  const std::vector<FlagPtr>& ordered = flags.Ordered();
  for (size_t i = first; i < ordered.size(); ++i) {
    auto held = std::make_shared<Held>(Held{owner, ordered[i]->value});
    // The same value object, now also holding the owner.
    ordered[i]->value = std::shared_ptr<FlagValue>(held, held->value.get());
  }
}

}  // namespace pkg::cmdline
