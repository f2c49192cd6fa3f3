#include "cli/pkg/public/mdb/internal/dynamicconfig/dynamicconfig.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/reflection.h>

#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/logutil/hide_message.h"
#include "pkg/strutil/case.h"
#include "pkg/strutil/numbers.h"
#include "pkg/strutil/quoting_error.h"

namespace cli::public_::mdb::dynamicconfig {

namespace {

namespace gp = google::protobuf;
namespace clierrors = framework::clierrors;
using fendral::errors::Error;
using fendral::errors::Result;
using pkg::strutil::Bound;
using pkg::strutil::Input;
using FD = gp::FieldDescriptor;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Decimal only: an optional sign (signed kinds), digits, nothing else.
std::optional<int64_t> ParseSigned(const std::string& text, int bits) {
  auto v = pkg::strutil::ParseInt(text, 10, bits);
  if (!v.ok()) return std::nullopt;
  return *v;
}

std::optional<uint64_t> ParseUnsigned(const std::string& text, int bits) {
  if (!text.empty() && text[0] == '+') return std::nullopt;
  auto v = pkg::strutil::ParseUint(text, 10, bits);
  if (!v.ok()) return std::nullopt;
  return *v;
}

// The floating-point grammar: a sign, then a decimal number with an optional
// exponent, a hexadecimal number with its mandatory binary exponent, or the
// words inf, infinity and nan in any case. A single "_" may stand between
// two digits or right after "0x". Fails beyond the width's largest value.
template <typename F>
std::optional<F> ParseFloat(const std::string& text) {
  size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  const std::string body = text.substr(i);
  const std::string word = pkg::strutil::ToLower(body);
  if (word == "inf" || word == "infinity") {
    return text[0] == '-' ? -std::numeric_limits<F>::infinity() : std::numeric_limits<F>::infinity();
  }
  if (word == "nan") return std::numeric_limits<F>::quiet_NaN();
  const bool hex = body.size() > 1 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X');
  auto digit = [&](char c) { return hex ? IsHexDigit(c) : IsDigit(c); };
  // Underscores: between two digits, or right after the hexadecimal prefix.
  std::string clean = text.substr(0, i);
  for (size_t k = 0; k < body.size(); ++k) {
    if (body[k] != '_') {
      clean += body[k];
      continue;
    }
    const bool after_prefix = hex && k == 2;
    const bool between = k > 0 && k + 1 < body.size() && digit(body[k - 1]) && digit(body[k + 1]);
    if (!after_prefix && !between) return std::nullopt;
  }
  // The syntax, checked here so that the C parser accepts nothing more.
  size_t k = i;
  auto digits = [&](bool hex_digits) {
    size_t start = k;
    while (k < clean.size() && (hex_digits ? IsHexDigit(clean[k]) : IsDigit(clean[k]))) ++k;
    return k - start;
  };
  if (hex) {
    k += 2;
    size_t n = digits(true);
    if (k < clean.size() && clean[k] == '.') {
      ++k;
      n += digits(true);
    }
    if (n == 0 || k >= clean.size() || (clean[k] != 'p' && clean[k] != 'P')) return std::nullopt;
    ++k;
    if (k < clean.size() && (clean[k] == '+' || clean[k] == '-')) ++k;
    if (digits(false) == 0) return std::nullopt;
  } else {
    size_t n = digits(false);
    if (k < clean.size() && clean[k] == '.') {
      ++k;
      n += digits(false);
    }
    if (n == 0) return std::nullopt;
    if (k < clean.size() && (clean[k] == 'e' || clean[k] == 'E')) {
      ++k;
      if (k < clean.size() && (clean[k] == '+' || clean[k] == '-')) ++k;
      if (digits(false) == 0) return std::nullopt;
    }
  }
  if (k != clean.size()) return std::nullopt;
  F v = std::is_same_v<F, float> ? std::strtof(clean.c_str(), nullptr) : std::strtod(clean.c_str(), nullptr);
  if (std::isinf(v)) return std::nullopt;
  return v;
}

std::string EnumForm(std::string s) {
  for (char& c : s) c = c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The text as typed; then upper-cased with "-" as "_"; then the key's name
// so formed, "_" and the text's.
const gp::EnumValueDescriptor* FindEnumValue(const gp::EnumDescriptor* e, const std::string& key,
                                             const std::string& text) {
  if (const auto* v = e->FindValueByName(text)) return v;
  if (const auto* v = e->FindValueByName(EnumForm(text))) return v;
  return e->FindValueByName(EnumForm(key) + "_" + EnumForm(text));
}

// The field a segment names: its proto name, or for a group its type's name.
const FD* FindField(const gp::Descriptor* d, const std::string& segment) {
  for (int i = 0; i < d->field_count(); ++i) {
    const FD* f = d->field(i);
    const std::string& name = f->type() == FD::TYPE_GROUP ? f->message_type()->name() : f->name();
    if (name == segment) return f;
  }
  return nullptr;
}

// Each error says where it quotes what the user wrote (a value, a key that
// names no field), so that a secret --set has it hidden there, and so does
// any flag where the value was bound for a secret (a field the logs mask) or
// the key named no field of a message of nothing but secrets; a key that
// names fields is the schema's own words.
Error ParseError(const char* kind, const std::string& key, const std::string& text, bool secret) {
  return clierrors::Quotingf("unable to parse {} value for field \"{}\" from \"{}\"", kind, key,
                             Bound(Input(text), secret));
}

// A key as typed inside `m`, bound for a secret where `m` holds nothing but
// secrets, one of which the key was meant for.
pkg::strutil::TextPiece KeyIn(const gp::Message& m, const std::string& key) {
  return Bound(Input(key), pkg::logutil::OnlySecrets(m.GetDescriptor()));
}

// Stores one parsed text into a singular field, or appends it to a list.
class Target {
 public:
  Target(gp::Message& m, const FD* f, int index) : m_(m), f_(f), index_(index) {}

  void Int64(int64_t v) const { f_->is_repeated() ? r().SetRepeatedInt64(&m_, f_, index_, v) : r().SetInt64(&m_, f_, v); }
  void Int32(int32_t v) const { f_->is_repeated() ? r().SetRepeatedInt32(&m_, f_, index_, v) : r().SetInt32(&m_, f_, v); }
  void UInt64(uint64_t v) const {
    f_->is_repeated() ? r().SetRepeatedUInt64(&m_, f_, index_, v) : r().SetUInt64(&m_, f_, v);
  }
  void UInt32(uint32_t v) const {
    f_->is_repeated() ? r().SetRepeatedUInt32(&m_, f_, index_, v) : r().SetUInt32(&m_, f_, v);
  }
  void Double(double v) const { f_->is_repeated() ? r().SetRepeatedDouble(&m_, f_, index_, v) : r().SetDouble(&m_, f_, v); }
  void Float(float v) const { f_->is_repeated() ? r().SetRepeatedFloat(&m_, f_, index_, v) : r().SetFloat(&m_, f_, v); }
  void Bool(bool v) const { f_->is_repeated() ? r().SetRepeatedBool(&m_, f_, index_, v) : r().SetBool(&m_, f_, v); }
  void String(const std::string& v) const {
    f_->is_repeated() ? r().SetRepeatedString(&m_, f_, index_, v) : r().SetString(&m_, f_, v);
  }
  void Enum(int v) const {
    f_->is_repeated() ? r().SetRepeatedEnumValue(&m_, f_, index_, v) : r().SetEnumValue(&m_, f_, v);
  }
  gp::Message* Message() const {
    if (f_->is_repeated()) return r().MutableRepeatedMessage(&m_, f_, index_);
    r().ClearField(&m_, f_);
    return r().MutableMessage(&m_, f_);
  }

 private:
  const gp::Reflection& r() const { return *m_.GetReflection(); }
  gp::Message& m_;
  const FD* f_;
  int index_;
};

// Parses one text for a field of `type` (the field's, or a wrapper's inner
// one) and stores it; `secret`: the field's value is one.
Error StoreScalar(FD::Type type, const Target& t, const std::string& key, const std::string& text,
                  const gp::EnumDescriptor* enum_type, bool secret) {
  switch (type) {
    case FD::TYPE_DOUBLE: {
      auto v = ParseFloat<double>(text);
      if (!v) return ParseError("float64", key, text, secret);
      t.Double(*v);
      return nullptr;
    }
    case FD::TYPE_FLOAT: {
      auto v = ParseFloat<float>(text);
      if (!v) return ParseError("float32", key, text, secret);
      t.Float(*v);
      return nullptr;
    }
    case FD::TYPE_INT64:
    case FD::TYPE_SFIXED64:
    case FD::TYPE_SINT64: {
      auto v = ParseSigned(text, 64);
      if (!v) return ParseError("int64", key, text, secret);
      t.Int64(*v);
      return nullptr;
    }
    case FD::TYPE_INT32:
    case FD::TYPE_SFIXED32:
    case FD::TYPE_SINT32: {
      auto v = ParseSigned(text, 32);
      if (!v) return ParseError("int32", key, text, secret);
      t.Int32(static_cast<int32_t>(*v));
      return nullptr;
    }
    case FD::TYPE_UINT64:
    case FD::TYPE_FIXED64: {
      auto v = ParseUnsigned(text, 64);
      if (!v) return ParseError("uint64", key, text, secret);
      t.UInt64(*v);
      return nullptr;
    }
    case FD::TYPE_UINT32:
    case FD::TYPE_FIXED32: {
      auto v = ParseUnsigned(text, 32);
      if (!v) return ParseError("uint32", key, text, secret);
      t.UInt32(static_cast<uint32_t>(*v));
      return nullptr;
    }
    case FD::TYPE_BOOL: {
      auto v = pkg::strutil::ParseBool(text);
      if (!v.ok()) return ParseError("bool", key, text, secret);
      t.Bool(*v);
      return nullptr;
    }
    case FD::TYPE_STRING:
    case FD::TYPE_BYTES:
      t.String(text);
      return nullptr;
    case FD::TYPE_ENUM: {
      const auto* v = FindEnumValue(enum_type, key, text);
      if (v == nullptr) {
        return clierrors::Quotingf("unknown value \"{}\" for enum field \"{}\"", Bound(Input(text), secret), key);
      }
      t.Enum(v->number());
      return nullptr;
    }
    default:
      return clierrors::Newf("unhandled field type for field \"{}\"", key);
  }
}

// The inner kind of the nine wrapper types.
std::optional<FD::Type> WrappedType(const gp::Descriptor* d) {
  static const std::map<std::string, FD::Type, std::less<>> kWrappers = {
      {"google.protobuf.BoolValue", FD::TYPE_BOOL},     {"google.protobuf.BytesValue", FD::TYPE_BYTES},
      {"google.protobuf.DoubleValue", FD::TYPE_DOUBLE}, {"google.protobuf.FloatValue", FD::TYPE_FLOAT},
      {"google.protobuf.Int32Value", FD::TYPE_INT32},   {"google.protobuf.Int64Value", FD::TYPE_INT64},
      {"google.protobuf.UInt32Value", FD::TYPE_UINT32}, {"google.protobuf.UInt64Value", FD::TYPE_UINT64},
      {"google.protobuf.StringValue", FD::TYPE_STRING},
  };
  auto it = kWrappers.find(d->full_name());
  if (it == kWrappers.end()) return std::nullopt;
  return it->second;
}

// singleValue: one text for one field (one element of a list).
Error SingleValue(gp::Message& m, const FD* f, int index, const std::string& key, const std::string& text) {
  const Target t(m, f, index);
  const bool secret = pkg::logutil::BindsSecret(f);
  if (f->is_map()) return clierrors::Newf("unhandled field type for field \"{}\"", key);
  if (f->type() == FD::TYPE_GROUP) {
    return clierrors::Quotingf("unable to set group value for field \"{}\" from \"{}\"", key,
                               Bound(Input(text), secret));
  }
  if (f->type() == FD::TYPE_MESSAGE) {
    auto inner = WrappedType(f->message_type());
    if (!inner) return clierrors::Newf("unhandled field type for field \"{}\"", key);
    // Parsed into a fresh wrapper first, so that a failure leaves the field as it was.
    std::unique_ptr<gp::Message> wrapper(
        m.GetReflection()->GetMessageFactory()->GetPrototype(f->message_type())->New());
    const FD* value = wrapper->GetDescriptor()->FindFieldByName("value");
    ORU_RETURN_IF_ERROR(StoreScalar(*inner, Target(*wrapper, value, 0), key, text, nullptr, secret));
    t.Message()->CopyFrom(*wrapper);
    return nullptr;
  }
  return StoreScalar(f->type(), t, key, text, f->enum_type(), secret);
}

// Makes a list exactly `n` elements long.
void Resize(gp::Message& m, const FD* f, int n) {
  const gp::Reflection& r = *m.GetReflection();
  while (r.FieldSize(m, f) > n) r.RemoveLast(&m, f);
  while (r.FieldSize(m, f) < n) {
    switch (f->cpp_type()) {
      case FD::CPPTYPE_INT32: r.AddInt32(&m, f, 0); break;
      case FD::CPPTYPE_INT64: r.AddInt64(&m, f, 0); break;
      case FD::CPPTYPE_UINT32: r.AddUInt32(&m, f, 0); break;
      case FD::CPPTYPE_UINT64: r.AddUInt64(&m, f, 0); break;
      case FD::CPPTYPE_DOUBLE: r.AddDouble(&m, f, 0); break;
      case FD::CPPTYPE_FLOAT: r.AddFloat(&m, f, 0); break;
      case FD::CPPTYPE_BOOL: r.AddBool(&m, f, false); break;
      case FD::CPPTYPE_ENUM: r.AddEnumValue(&m, f, 0); break;
      case FD::CPPTYPE_STRING: r.AddString(&m, f, ""); break;
      case FD::CPPTYPE_MESSAGE: r.AddMessage(&m, f); break;
    }
  }
}

// setValue: the leaf field of a key.
Error SetValue(gp::Message& m, const std::string& key, const std::string& name, const std::string& value) {
  const FD* f = FindField(m.GetDescriptor(), name);
  if (f == nullptr) return clierrors::Quotingf("unknown config field \"{}\"", KeyIn(m, key));
  if (f->is_repeated() && !f->is_map()) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= value.size()) {
      size_t comma = value.find(',', start);
      if (comma == std::string::npos) comma = value.size();
      if (comma > start) pieces.push_back(value.substr(start, comma - start));
      start = comma + 1;
    }
    Resize(m, f, static_cast<int>(pieces.size()));
    for (size_t j = 0; j < pieces.size(); ++j) {
      ORU_RETURN_IF_ERROR(SingleValue(m, f, static_cast<int>(j), key, pieces[j]));
    }
    return nullptr;
  }
  return SingleValue(m, f, 0, key, value);
}

// setField: one key, its segments walked in order.
Error SetField(gp::Message& message, const std::string& key, const std::string& value) {
  std::vector<std::string> segments;
  size_t start = 0;
  while (true) {
    size_t dot = key.find('.', start);
    segments.push_back(key.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  gp::Message* m = &message;
  std::string path;
  for (size_t i = 0; i + 1 < segments.size(); ++i) {
    path += (i == 0 ? "" : ".") + segments[i];
    if (segments[i].empty()) {
      return clierrors::Quotingf("field path segment cannot empty: \"{}\"", KeyIn(message, key));
    }
    const FD* f = FindField(m->GetDescriptor(), segments[i]);
    if (f == nullptr) return clierrors::Quotingf("unknown config field \"{}\"", KeyIn(*m, path));
    if (f->is_repeated() || (f->type() != FD::TYPE_MESSAGE && f->type() != FD::TYPE_GROUP)) {
      return clierrors::Newf("only non-repeated message fields can be nested, \"{}\" is not a simple field", path);
    }
    m = m->GetReflection()->MutableMessage(m, f);
  }
  if (segments.back().empty()) {
    return clierrors::Quotingf("field path segment cannot empty: \"{}\"", KeyIn(message, key));
  }
  return SetValue(*m, key, segments.back(), value);
}

// Whether a key can reach a field that takes bytes in a message of `type`:
// one of the bytes kind or a BytesValue, the leaf of a path through
// singular message fields. Only such a field takes a value that is not text.
bool ReachesBytes(const gp::Descriptor* type, std::vector<const gp::Descriptor*>& seen) {
  if (std::find(seen.begin(), seen.end(), type) != seen.end()) return false;
  seen.push_back(type);
  for (int i = 0; i < type->field_count(); ++i) {
    const FD* f = type->field(i);
    if (f->type() == FD::TYPE_BYTES) return true;
    if (f->is_map() || (f->type() != FD::TYPE_MESSAGE && f->type() != FD::TYPE_GROUP)) continue;
    if (std::optional<FD::Type> inner = WrappedType(f->message_type())) {
      if (*inner == FD::TYPE_BYTES) return true;
      continue;
    }
    if (!f->is_repeated() && ReachesBytes(f->message_type(), seen)) return true;
  }
  return false;
}

}  // namespace

void BindSettingsFlag(pkg::cmdline::FlagSet& fs, std::vector<Settings>* occurrences, std::string_view name,
                      std::string_view usage, SettingsTypes types) {
  flags::StringMapsVar(fs, occurrences, name, {}, usage);
  pkg::cmdline::Flag* flag = fs.Lookup(name);
  flag->secret_when = [types](const pkg::cmdline::Flag&) {
    const std::vector<const gp::Descriptor*> all = types();
    return std::any_of(all.begin(), all.end(), [](const gp::Descriptor* t) { return pkg::logutil::HasSensitive(t); });
  };
  // Keys are field names and values parse by their field's kind: only a
  // bytes field takes a value that is not UTF-8, so without one the whole
  // flag's value is text.
  flag->text_when = [types = std::move(types)](const pkg::cmdline::Flag&) {
    const std::vector<const gp::Descriptor*> all = types();
    return std::none_of(all.begin(), all.end(), [](const gp::Descriptor* t) {
      std::vector<const gp::Descriptor*> seen;
      return ReachesBytes(t, seen);
    });
  };
}

Result<Settings> Join(const std::vector<Settings>& occurrences) {
  Settings out;
  for (const auto& occurrence : occurrences) {
    for (const auto& [key, value] : occurrence) {
      if (!out.emplace(key, value).second) return clierrors::Quotingf("Duplicate config key: \"{}\"", Input(key));
    }
  }
  return out;
}

Error SetFields(gp::Message& message, const Settings& settings) {
  for (const auto& [key, value] : settings) {
    if (key.empty()) return clierrors::New("field path cannot empty");
    ORU_RETURN_IF_ERROR(SetField(message, key, value));
  }
  return nullptr;
}

gp::FieldMask BuildFieldMask(const std::string& prefix, const Settings& settings) {
  std::vector<std::string> paths;
  for (const auto& [key, value] : settings) paths.push_back(prefix.empty() ? key : prefix + "." + key);
  std::sort(paths.begin(), paths.end());
  gp::FieldMask mask;
  for (auto& p : paths) mask.add_paths(std::move(p));
  return mask;
}

}  // namespace cli::public_::mdb::dynamicconfig
