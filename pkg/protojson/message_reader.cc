#include "pkg/protojson/message_reader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/struct.pb.h>
#include <google/protobuf/unknown_field_set.h>

#include "pkg/logutil/hide_message.h"
#include "pkg/logutil/hider.h"
#include "pkg/protojson/json_text.h"
#include "pkg/protojson/number_text.h"
#include "pkg/protojson/scalar_text.h"
#include "pkg/protojson/well_known.h"
#include "pkg/protoregistry/registry.h"
#include "pkg/strutil/quote.h"
#include "pkg/strutil/quoting_error.h"

namespace pkg::protojson {

namespace {

namespace gp = google::protobuf;
using fendral::errors::Error;
using fendral::errors::Result;
using pkg::strutil::TextPiece;
using FD = gp::FieldDescriptor;
using Kind = DocValue::Kind;

bool IsNullValueEnum(const FD* f) {
  return f->type() == FD::TYPE_ENUM && f->enum_type()->full_name() == "google.protobuf.NullValue";
}

bool IsValueMessage(const FD* f) {
  return f->type() == FD::TYPE_MESSAGE && f->message_type()->full_name() == "google.protobuf.Value";
}

// The least magnitude a float rounds to infinity: the largest float and half
// of its last digit.
constexpr double kFloatOverflow = 0x1.ffffffp+127;

// The float nearest a double below kFloatOverflow in magnitude, infinities
// and NaN as themselves: one past the largest float is that float.
float NearestFloat(double d) {
  constexpr float kMax = std::numeric_limits<float>::max();
  if (std::isfinite(d) && std::fabs(d) > kMax) return d < 0 ? -kMax : kMax;
  return static_cast<float>(d);
}

// What a value is, as an error says it.
const char* KindWords(const DocValue& v) {
  switch (v.kind) {
    case Kind::kNull:
      return "null";
    case Kind::kBool:
      return "a boolean";
    case Kind::kNumber:
      return "a number";
    case Kind::kText:
    case Kind::kMisfit:
      return "text";
    case Kind::kBytes:
      return "binary data";
    case Kind::kMapping:
      return "an object";
    case Kind::kList:
      return "a list";
  }
  return "a value";
}

// What a value of a message type must be, as an error says it.
std::string WantedOfType(const gp::Descriptor* type);

// What one value of a field must be (an element of a repeated one).
std::string Wanted(const FD* f) {
  switch (f->cpp_type()) {
    case FD::CPPTYPE_INT32:
      return "a 32-bit integer";
    case FD::CPPTYPE_INT64:
      return "a 64-bit integer";
    case FD::CPPTYPE_UINT32:
      return "an unsigned 32-bit integer";
    case FD::CPPTYPE_UINT64:
      return "an unsigned 64-bit integer";
    case FD::CPPTYPE_FLOAT:
      return "a 32-bit float";
    case FD::CPPTYPE_DOUBLE:
      return "a number";
    case FD::CPPTYPE_BOOL:
      return "true or false";
    case FD::CPPTYPE_STRING:
      return f->type() == FD::TYPE_BYTES ? "Base64 text" : "text";
    case FD::CPPTYPE_ENUM:
      return IsNullValueEnum(f) ? "null" : "a value of " + f->enum_type()->full_name();
    case FD::CPPTYPE_MESSAGE:
      return WantedOfType(f->message_type());
  }
  return "a value";
}

std::string WantedOfType(const gp::Descriptor* type) {
  switch (WellKnownKind(type)) {
    case WellKnown::kTimestamp:
      return "a time such as 2024-01-02T03:04:05Z";
    case WellKnown::kDuration:
      return "a duration in seconds such as 1.5s";
    case WellKnown::kFieldMask:
      return "text of comma-separated field paths";
    case WellKnown::kListValue:
      return "a list";
    case WellKnown::kValue:
      return "a value";
    case WellKnown::kWrapper:
      return Wanted(type->FindFieldByName("value"));
    case WellKnown::kAny:
      return "an object with \"@type\"";
    case WellKnown::kStruct:
    case WellKnown::kEmpty:
    case WellKnown::kNone:
      break;
  }
  return "an object";
}

// The range of an integer field's values, for its refusal.
struct Range {
  bool allows_negative;
  uint64_t max;  // the largest magnitude of a value at or above 0
};

Range RangeOf(FD::CppType type) {
  switch (type) {
    case FD::CPPTYPE_INT32:
    case FD::CPPTYPE_ENUM:
      return {true, std::numeric_limits<int32_t>::max()};
    case FD::CPPTYPE_INT64:
      return {true, std::numeric_limits<int64_t>::max()};
    case FD::CPPTYPE_UINT32:
      return {false, std::numeric_limits<uint32_t>::max()};
    default:
      return {false, std::numeric_limits<uint64_t>::max()};
  }
}

std::string RangeText(const Range& r) {
  if (!r.allows_negative) return fmt::format("0 to {}", r.max);
  return fmt::format("-{} to {}", r.max + 1, r.max);
}

// The field of `type` that a key names: by the schema's name or the JSON
// name, as the JSON form names fields.
const FD* FieldNamed(const gp::Descriptor* type, const std::string& name) {
  if (const FD* f = type->FindFieldByName(name)) return f;
  for (int i = 0; i < type->field_count(); ++i) {
    if (type->field(i)->json_name() == name) return type->field(i);
  }
  return nullptr;
}

// Sets a value of a field, adding it to a repeated one.
class Slot {
 public:
  Slot(gp::Message* m, const FD* f) : m_(m), f_(f), r_(m->GetReflection()) {}
  void Int32(int32_t v) const { f_->is_repeated() ? r_->AddInt32(m_, f_, v) : r_->SetInt32(m_, f_, v); }
  void Int64(int64_t v) const { f_->is_repeated() ? r_->AddInt64(m_, f_, v) : r_->SetInt64(m_, f_, v); }
  void UInt32(uint32_t v) const { f_->is_repeated() ? r_->AddUInt32(m_, f_, v) : r_->SetUInt32(m_, f_, v); }
  void UInt64(uint64_t v) const { f_->is_repeated() ? r_->AddUInt64(m_, f_, v) : r_->SetUInt64(m_, f_, v); }
  void Float(float v) const { f_->is_repeated() ? r_->AddFloat(m_, f_, v) : r_->SetFloat(m_, f_, v); }
  void Double(double v) const { f_->is_repeated() ? r_->AddDouble(m_, f_, v) : r_->SetDouble(m_, f_, v); }
  void Bool(bool v) const { f_->is_repeated() ? r_->AddBool(m_, f_, v) : r_->SetBool(m_, f_, v); }
  void String(std::string v) const {
    f_->is_repeated() ? r_->AddString(m_, f_, std::move(v)) : r_->SetString(m_, f_, std::move(v));
  }
  void Enum(int v) const { f_->is_repeated() ? r_->AddEnumValue(m_, f_, v) : r_->SetEnumValue(m_, f_, v); }
  // An integer of the field's type, in its range: the signed value of a
  // signed type, the unsigned one of an unsigned type.
  void Integer(int64_t s, uint64_t u) const {
    switch (f_->cpp_type()) {
      case FD::CPPTYPE_INT32:
        Int32(static_cast<int32_t>(s));
        break;
      case FD::CPPTYPE_INT64:
        Int64(s);
        break;
      case FD::CPPTYPE_UINT32:
        UInt32(static_cast<uint32_t>(u));
        break;
      default:
        UInt64(u);
        break;
    }
  }
  gp::Message* Message() const { return f_->is_repeated() ? r_->AddMessage(m_, f_) : r_->MutableMessage(m_, f_); }

 private:
  gp::Message* m_;
  const FD* f_;
  const gp::Reflection* r_;
};

// A message's level, which its filling is handed, is the number of messages
// it is nested in as it is sent, a map's entries and a Struct's values among
// them: a mapping read into a Struct inside a Value of another Struct stands
// three levels below that Struct.
class Reader {
 public:
  // A reader that `lets_go` lets each value of the document go once it is
  // read into the message: the document is its caller's to give up.
  Reader(const Document& doc, std::string_view what, bool lets_go = false)
      : doc_(doc), what_(what), lets_go_(lets_go) {}

  Error Top(const DocValue& v, gp::Message* out, int level) {
    const gp::Descriptor* type = out->GetDescriptor();
    const WellKnown form = WellKnownKind(type);
    const bool object_form =
        form == WellKnown::kNone || form == WellKnown::kEmpty || form == WellKnown::kStruct || form == WellKnown::kAny;
    if (object_form && v.kind != Kind::kMapping && &v == &doc_.root) return TopLevelRefusal(v);
    return Message(v, out, pkg::logutil::HasSensitive(type), level);
  }

  // What the walk of a text's document into a Struct would refuse first,
  // found as the text was held (ReadStructWire), in the walk's words.
  Error Refusal(const StructWire::Fault& fault) const {
    using Fault = StructWire::Fault;
    const bool secret = pkg::logutil::HasSensitive(gp::Struct::descriptor());
    switch (fault.kind) {
      case Fault::Kind::kTopLevel:
        return TopLevelRefusal(fault.subject);
      case Fault::Kind::kNested:
        return Nesting(fault.subject, kMaxMessageNesting + 1, secret);
      case Fault::Kind::kTwice:
        return GivenTwice(fault.subject, secret);
      case Fault::Kind::kPastRange:
        return PastDoubleRange(fault.subject, secret);
      case Fault::Kind::kNone:
        break;
    }
    return nullptr;
  }

 private:
  // --- errors ---

  // "the value 5 at line 1, column 7 of <what>", its text hidden for a
  // secret: a scalar's text as written (a text, a misfit, in quotes), none
  // of a null's (which YAML may write as nothing), a list's, a mapping's or
  // a binary value's. A key that names a field of the message is the
  // schema's word, quoted as the error's own.
  std::vector<TextPiece> Subject(const char* noun, const DocValue& v, bool secret, bool names_field = false) const {
    std::vector<TextPiece> pieces;
    const bool binary = v.kind == Kind::kBytes;
    pieces.push_back({.text = fmt::format("the {}{}", binary ? "binary " : "", noun)});
    if (names_field) {
      pieces.push_back({.text = " " + pkg::strutil::Quote(v.text)});
    } else if (v.scalar() && !binary && v.kind != Kind::kNull) {
      pieces.push_back({.text = " "});
      const bool quoted = v.kind == Kind::kText || v.kind == Kind::kMisfit;
      pieces.push_back(
          pkg::strutil::Bound(quoted ? pkg::strutil::QuotedInput(v.text) : pkg::strutil::Input(v.text), secret));
    }
    const TextPlace at = doc_.place(v.offset);
    pieces.push_back({.text = fmt::format(" at line {}, column {} of {}", at.line, at.column, what_)});
    return pieces;
  }

  Error Refuse(std::vector<TextPiece> pieces, std::string reason) const {
    pieces.push_back({.text = " " + std::move(reason)});
    return std::make_shared<pkg::strutil::QuotingError>(std::move(pieces));
  }
  Error RefuseValue(const DocValue& v, bool secret, std::string reason) const {
    return Refuse(Subject("value", v, secret), std::move(reason));
  }
  Error RefuseKey(const DocValue& key, bool secret, std::string reason) const {
    return Refuse(Subject("key", key, secret), std::move(reason));
  }
  // A value of another kind than its place takes.
  Error WrongKind(const DocValue& v, bool secret, const std::string& wanted) const {
    return RefuseValue(v, secret, fmt::format("is {}, where {} goes", KindWords(v), wanted));
  }
  // A scalar whose tag its text does not fit, as a value or as a key.
  Error Misfit(const DocValue& v, bool secret, const char* noun = "value") const {
    switch (v.tag) {
      case DocValue::Tag::kInt:
        return Refuse(Subject(noun, v, secret), "is tagged !!int, but is no integer");
      case DocValue::Tag::kFloat:
        return Refuse(Subject(noun, v, secret), "is tagged !!float, but is no number");
      default:
        return Refuse(Subject(noun, v, secret), "is tagged !!bool, but is neither true nor false");
    }
  }
  Error TopLevelRefusal(const DocValue& v) const {
    return fendral::errors::Plain(fmt::format("{}: the top level is {}, not an object", what_, TopLevelKind(v)));
  }
  Error GivenTwice(const DocValue& key, bool secret) const {
    return RefuseKey(key, secret, "is given a second time");
  }
  Error PastDoubleRange(const DocValue& v, bool secret) const {
    return RefuseValue(v, secret, "stands for a number past a double's range");
  }
  Error NotText(const DocValue& v) const {
    return Refuse(Subject("value", v, false), "is not valid UTF-8, which text must be");
  }

  // --- keys ---

  // The text of a mapping's key: a scalar's as written, a binary one's
  // bytes where they are UTF-8. Null, a list or a mapping is no text, nor
  // a scalar that its tag does not fit.
  Error KeyText(const DocValue& key, bool secret, std::string* text) const {
    if (!key.scalar() || key.kind == Kind::kNull) {
      return RefuseKey(key, secret, fmt::format("is {}, where text goes", KindWords(key)));
    }
    if (key.kind == Kind::kMisfit) return Misfit(key, secret, "key");
    if (key.kind == Kind::kBytes && !ValidUTF8(key.text)) return NotText(key);
    *text = key.text;
    return nullptr;
  }

  // Whether `v` may be read into a message at this level.
  Error Nesting(const DocValue& v, int level, bool secret) const {
    if (level <= kMaxMessageNesting) return nullptr;
    return Refuse(Subject("value", v, secret),
                  fmt::format("is nested deeper than the {} levels of messages that a peer reads", kMaxMessageNesting));
  }

  // --- messages ---

  // A message of any type by its JSON form, at its level.
  Error Message(const DocValue& v, gp::Message* m, bool secret, int level) {
    if (v.kind == Kind::kMisfit) return Misfit(v, secret);
    if (Error err = Nesting(v, level, secret)) return err;
    const gp::Descriptor* type = m->GetDescriptor();
    switch (WellKnownKind(type)) {
      case WellKnown::kNone:
      case WellKnown::kEmpty:
        if (v.kind != Kind::kMapping) return WrongKind(v, secret, "an object");
        return Fields(v, m, level, false);
      case WellKnown::kWrapper:
        return Element(v, m, type->FindFieldByName("value"), secret, level);
      case WellKnown::kTimestamp:
        return TimestampOf(v, m, secret);
      case WellKnown::kDuration:
        return DurationOf(v, m, secret);
      case WellKnown::kFieldMask:
        return FieldMaskOf(v, m, secret);
      case WellKnown::kStruct:
        if (v.kind != Kind::kMapping) return WrongKind(v, secret, "an object");
        return StructOf(v, m, secret, level);
      case WellKnown::kListValue:
        if (v.kind != Kind::kList) return WrongKind(v, secret, "a list");
        return ListOf(v, m, secret, level);
      case WellKnown::kValue:
        return ValueOf(v, m, secret, level);
      case WellKnown::kAny:
        if (v.kind != Kind::kMapping) return WrongKind(v, secret, "an object with \"@type\"");
        return AnyOf(v, m, secret, level);
    }
    return nullptr;
  }

  // The pairs of a mapping as the fields of `m` (at `level`), each field
  // given once and one field of a oneof at the most; `packed` leaves out an
  // Any's "@type".
  Error Fields(const DocValue& v, gp::Message* m, int level, bool packed) {
    const gp::Descriptor* type = m->GetDescriptor();
    std::vector<const DocValue*> given(type->field_count(), nullptr);
    std::vector<const DocValue*> chosen(type->oneof_decl_count(), nullptr);
    for (size_t i = 0; i + 1 < v.items.size(); i += 2) {
      const DocValue& key = v.items[i];
      const DocValue& value = v.items[i + 1];
      std::string name;
      if (Error err = KeyText(key, false, &name)) return err;
      if (packed && name == "@type") continue;
      const FD* f = FieldNamed(type, name);
      if (f == nullptr) {
        return RefuseKey(key, pkg::logutil::OnlySecrets(type), "names no field of " + type->full_name());
      }
      const DocValue*& before = given[f->index()];
      if (before != nullptr) {
        return Refuse(Subject("key", key, false, true),
                      before->text == name ? std::string("is given a second time")
                                           : fmt::format("names the field {} a second time", f->name()));
      }
      before = &key;
      const gp::OneofDescriptor* oneof = f->real_containing_oneof();
      if (oneof != nullptr && value.kind != Kind::kNull) {
        const DocValue*& other = chosen[oneof->index()];
        if (other != nullptr) {
          return Refuse(Subject("key", key, false, true), fmt::format("sets a second field of the oneof {}, beside {}",
                                                                      oneof->name(), pkg::strutil::Quote(other->text)));
        }
        other = &key;
      }
      if (Error err = Field(value, m, f, level)) return err;
      Read(value);
    }
    return nullptr;
  }

  // A value of a field, whole: a list for a repeated field (or one value,
  // its one item), a mapping for a map; null leaves it unset.
  Error Field(const DocValue& v, gp::Message* m, const FD* f, int level) {
    const bool secret = pkg::logutil::BindsSecret(f);
    if (f->is_map()) {
      if (v.kind == Kind::kNull) return nullptr;
      if (v.kind != Kind::kMapping) return WrongKind(v, secret, "an object");
      return MapOf(v, m, f, secret, level);
    }
    if (v.kind == Kind::kNull && !IsValueMessage(f) && !IsNullValueEnum(f)) return nullptr;
    if (!f->is_repeated() || v.kind != Kind::kList) {
      if (f->is_repeated() && v.kind == Kind::kNull) return nullptr;
      return Element(v, m, f, secret, level);
    }
    for (const DocValue& item : v.items) {
      // A list's item is a value of the field's type; only a Value or a
      // NullValue takes null.
      if (item.kind == Kind::kNull && !IsValueMessage(f) && !IsNullValueEnum(f)) {
        return RefuseValue(item, secret, "is null, which is not allowed to be used as an element in a repeated field");
      }
      if (Error err = Element(item, m, f, secret, level)) return err;
      Read(item);
    }
    return nullptr;
  }

  // One value of a field of `m` (at `level`): set, or added to a repeated
  // field.
  Error Element(const DocValue& v, gp::Message* m, const FD* f, bool secret, int level) {
    if (v.kind == Kind::kMisfit) return Misfit(v, secret);
    const Slot slot(m, f);
    if (f->cpp_type() == FD::CPPTYPE_MESSAGE) return Message(v, slot.Message(), secret, level + 1);
    if ((v.kind == Kind::kMapping || v.kind == Kind::kList) || (v.kind == Kind::kNull && !IsNullValueEnum(f))) {
      return WrongKind(v, secret, Wanted(f));
    }
    switch (f->cpp_type()) {
      case FD::CPPTYPE_INT32:
      case FD::CPPTYPE_INT64:
      case FD::CPPTYPE_UINT32:
      case FD::CPPTYPE_UINT64: {
        int64_t s = 0;
        uint64_t u = 0;
        if (Error err = Integer(v, f->cpp_type(), Wanted(f), secret, &s, &u)) return err;
        slot.Integer(s, u);
        return nullptr;
      }
      case FD::CPPTYPE_FLOAT:
      case FD::CPPTYPE_DOUBLE: {
        double d = 0;
        if (Error err = Float(v, f->cpp_type() == FD::CPPTYPE_FLOAT, Wanted(f), secret, &d)) return err;
        f->cpp_type() == FD::CPPTYPE_FLOAT ? slot.Float(NearestFloat(d)) : slot.Double(d);
        return nullptr;
      }
      case FD::CPPTYPE_BOOL: {
        std::optional<bool> b = v.kind == Kind::kBool   ? std::optional<bool>(v.truth)
                                : v.kind == Kind::kText ? BoolOfText(v.text)
                                                        : std::nullopt;
        if (!b) {
          return v.kind == Kind::kText ? RefuseValue(v, secret, "is neither true nor false")
                                       : WrongKind(v, secret, Wanted(f));
        }
        slot.Bool(*b);
        return nullptr;
      }
      case FD::CPPTYPE_STRING:
        if (f->type() == FD::TYPE_BYTES) {
          // A secret given in Base64 is the run's as the text given and as
          // the bytes it reads as, these also in the Base64 a peer writes.
          if (v.kind == Kind::kBytes) {
            if (secret) pkg::logutil::RegisterBase64Secret(v.text);
            slot.String(v.text);
            return nullptr;
          }
          if (v.kind != Kind::kText) return WrongKind(v, secret, Wanted(f));
          std::optional<std::string> bytes = BytesOfBase64(v.text);
          if (!bytes) return RefuseValue(v, secret, "is not Base64");
          if (secret) {
            pkg::logutil::RegisterSecret(v.text);
            pkg::logutil::RegisterBase64Secret(*bytes);
          }
          slot.String(std::move(*bytes));
          return nullptr;
        }
        if (v.kind == Kind::kBytes && !ValidUTF8(v.text)) return NotText(v);
        if (v.kind != Kind::kText && v.kind != Kind::kBytes) return WrongKind(v, secret, Wanted(f));
        slot.String(v.text);
        return nullptr;
      case FD::CPPTYPE_ENUM: {
        int number = 0;
        if (Error err = EnumNumber(v, f, secret, &number)) return err;
        slot.Enum(number);
        return nullptr;
      }
      case FD::CPPTYPE_MESSAGE:
        break;
    }
    return nullptr;
  }

  // The entries of a map field of `m` (at `level`), each key given once; a
  // null value leaves its entry out.
  Error MapOf(const DocValue& v, gp::Message* m, const FD* f, bool secret, int level) {
    const FD* key_field = f->message_type()->map_key();
    const FD* value_field = f->message_type()->map_value();
    std::set<std::string> seen;
    for (size_t i = 0; i + 1 < v.items.size(); i += 2) {
      const DocValue& key = v.items[i];
      const DocValue& value = v.items[i + 1];
      std::string text;
      if (Error err = KeyText(key, false, &text)) return err;
      gp::Message* entry = m->GetReflection()->AddMessage(m, f);
      DocValue key_value = key;
      key_value.kind = Kind::kText;
      key_value.text = text;
      if (Error err = MapKey(key_value, entry, key_field)) return err;
      if (!seen.insert(CanonicalKey(*entry, key_field)).second) {
        return RefuseKey(key_value, false, "is given a second time");
      }
      if (value.kind == Kind::kNull && !IsValueMessage(value_field) && !IsNullValueEnum(value_field)) {
        m->GetReflection()->RemoveLast(m, f);
        continue;
      }
      if (Error err = Nesting(value, level + 1, secret)) return err;
      if (Error err = Element(value, entry, value_field, secret, level + 1)) return err;
      Read(value);
    }
    return nullptr;
  }

  // A map's key, from its text: a text, an integer in decimal, true or false.
  Error MapKey(const DocValue& key, gp::Message* entry, const FD* f) {
    const Slot slot(entry, f);
    switch (f->cpp_type()) {
      case FD::CPPTYPE_STRING:
        slot.String(key.text);
        return nullptr;
      case FD::CPPTYPE_BOOL: {
        std::optional<bool> b = BoolOfText(key.text);
        if (!b) return RefuseKey(key, false, "is neither true nor false");
        slot.Bool(*b);
        return nullptr;
      }
      default: {
        int64_t s = 0;
        uint64_t u = 0;
        if (!IsDecimalInteger(key.text)) {
          return RefuseKey(key, false, fmt::format("is not an integer, where {} goes", Wanted(f)));
        }
        if (Error err = InRange(IntegerOfNumber(key.text, DocValue::Notation::kDecimal), key, "key", f->cpp_type(),
                                Wanted(f), false, &s, &u)) {
          return err;
        }
        slot.Integer(s, u);
        return nullptr;
      }
    }
  }

  // A map entry's key as one text for each of its values ("01" and "1" are
  // one integer).
  static std::string CanonicalKey(const gp::Message& entry, const FD* f) {
    const gp::Reflection* r = entry.GetReflection();
    switch (f->cpp_type()) {
      case FD::CPPTYPE_INT32:
        return std::to_string(r->GetInt32(entry, f));
      case FD::CPPTYPE_INT64:
        return std::to_string(r->GetInt64(entry, f));
      case FD::CPPTYPE_UINT32:
        return std::to_string(r->GetUInt32(entry, f));
      case FD::CPPTYPE_UINT64:
        return std::to_string(r->GetUInt64(entry, f));
      case FD::CPPTYPE_BOOL:
        return r->GetBool(entry, f) ? "true" : "false";
      default:
        return r->GetString(entry, f);
    }
  }

  // --- scalars ---

  // An integer in the range of `type`, read from a number's text (or a
  // decimal text in quotes, as the JSON form writes a 64-bit one).
  Error Integer(const DocValue& v, FD::CppType type, const std::string& wanted, bool secret, int64_t* s,
                uint64_t* u) const {
    ExactInteger n;
    if (v.kind == Kind::kNumber) {
      if (v.notation != DocValue::Notation::kDecimal && v.notation != DocValue::Notation::kOctal &&
          v.notation != DocValue::Notation::kHex) {
        return RefuseValue(v, secret, "stands for a number that only a float field can hold");
      }
      n = IntegerOfNumber(v.text, v.notation);
    } else if (v.kind == Kind::kText) {
      if (!IsDecimalInteger(v.text))
        return RefuseValue(v, secret, fmt::format("is not an integer, where {} goes", wanted));
      n = IntegerOfNumber(v.text, DocValue::Notation::kDecimal);
    } else {
      return WrongKind(v, secret, wanted);
    }
    if (!n.whole) return RefuseValue(v, secret, fmt::format("is not a whole number, where {} goes", wanted));
    return InRange(n, v, "value", type, wanted, secret, s, u);
  }

  Error InRange(const ExactInteger& n, const DocValue& v, const char* noun, FD::CppType type, const std::string& wanted,
                bool secret, int64_t* s, uint64_t* u) const {
    const Range range = RangeOf(type);
    const bool fits =
        !n.beyond && (n.negative ? range.allows_negative && n.magnitude <= range.max + 1 : n.magnitude <= range.max);
    if (!fits) {
      return Refuse(Subject(noun, v, secret), fmt::format("is outside the range of {}, {}", wanted, RangeText(range)));
    }
    // Two's complement: the magnitude of the smallest value is its own
    // negation's.
    *s = n.negative ? static_cast<int64_t>(0 - n.magnitude) : static_cast<int64_t>(n.magnitude);
    *u = n.magnitude;
    return nullptr;
  }

  // A number a double holds (a float, where `single`), from a number's
  // text or a decimal text, "Infinity", "-Infinity" or "NaN" in quotes.
  Error Float(const DocValue& v, bool single, const std::string& wanted, bool secret, double* out) const {
    bool finite_text = true;
    if (v.kind == Kind::kNumber) {
      *out = DoubleOfNumber(v.text, v.notation);
      finite_text = v.notation == DocValue::Notation::kDecimal || v.notation == DocValue::Notation::kOctal ||
                    v.notation == DocValue::Notation::kHex;
    } else if (v.kind == Kind::kText) {
      if (std::optional<double> word = NonFiniteOfWord(v.text)) {
        *out = *word;
        finite_text = false;
      } else if (IsDecimalNumber(v.text)) {
        *out = DoubleOfNumber(v.text, DocValue::Notation::kDecimal);
      } else {
        return RefuseValue(v, secret, fmt::format("is not a number, where {} goes", wanted));
      }
    } else {
      return WrongKind(v, secret, wanted);
    }
    if (!finite_text) return nullptr;
    if (std::isinf(*out)) return RefuseValue(v, secret, "stands for a number past a double's range");
    if (single && std::fabs(*out) >= kFloatOverflow) {
      return RefuseValue(v, secret, "is outside the range of a 32-bit float");
    }
    return nullptr;
  }

  // An enumeration's value by its name, or by its number (in quotes too).
  Error EnumNumber(const DocValue& v, const FD* f, bool secret, int* number) const {
    const gp::EnumDescriptor* type = f->enum_type();
    if (v.kind == Kind::kNull) {
      *number = 0;
      return nullptr;
    }
    if (v.kind == Kind::kText && !IsDecimalInteger(v.text)) {
      const gp::EnumValueDescriptor* named = type->FindValueByName(v.text);
      if (named == nullptr) return RefuseValue(v, secret, "names no value of " + type->full_name());
      *number = named->number();
      return nullptr;
    }
    int64_t s = 0;
    uint64_t u = 0;
    if (Error err = Integer(v, FD::CPPTYPE_ENUM, Wanted(f), secret, &s, &u)) return err;
    *number = static_cast<int>(s);
    if (type->file()->syntax() == gp::FileDescriptor::SYNTAX_PROTO2 && type->FindValueByNumber(*number) == nullptr) {
      return RefuseValue(v, secret, "is the number of no value of " + type->full_name());
    }
    return nullptr;
  }

  // --- well-known types ---

  Error TimestampOf(const DocValue& v, gp::Message* m, bool secret) const {
    gp::Timestamp ts;
    if (v.kind != Kind::kText || !TimestampOfText(v.text, &ts)) {
      return v.kind == Kind::kText ? RefuseValue(v, secret, "is not a time such as 2024-01-02T03:04:05Z")
                                   : WrongKind(v, secret, WantedOfType(m->GetDescriptor()));
    }
    SetSecondsAndNanos(m, ts.seconds(), ts.nanos());
    return nullptr;
  }

  Error DurationOf(const DocValue& v, gp::Message* m, bool secret) const {
    if (v.kind != Kind::kText) return WrongKind(v, secret, WantedOfType(m->GetDescriptor()));
    int64_t seconds = 0;
    int32_t nanos = 0;
    switch (DurationOfText(v.text, &seconds, &nanos)) {
      case DurationText::kRead:
        break;
      case DurationText::kOutOfRange:
        return RefuseValue(
            v, secret, fmt::format("is outside the range of a duration, {} seconds either way", kMaxDurationSeconds));
      case DurationText::kNone:
        return RefuseValue(v, secret, "is not a duration in seconds such as 1.5s");
    }
    SetSecondsAndNanos(m, seconds, nanos);
    return nullptr;
  }

  static void SetSecondsAndNanos(gp::Message* m, int64_t seconds, int32_t nanos) {
    const gp::Reflection* r = m->GetReflection();
    r->SetInt64(m, m->GetDescriptor()->FindFieldByName("seconds"), seconds);
    r->SetInt32(m, m->GetDescriptor()->FindFieldByName("nanos"), nanos);
  }

  Error FieldMaskOf(const DocValue& v, gp::Message* m, bool secret) const {
    if (v.kind != Kind::kText) return WrongKind(v, secret, WantedOfType(m->GetDescriptor()));
    const FD* paths = m->GetDescriptor()->FindFieldByName("paths");
    for (std::string& path : FieldMaskPaths(v.text)) m->GetReflection()->AddString(m, paths, std::move(path));
    return nullptr;
  }

  // A Struct (at `level`): its members each given once, every value a Value
  // in an entry of its map.
  Error StructOf(const DocValue& v, gp::Message* m, bool secret, int level) {
    if (Error err = Nesting(v, level, secret)) return err;
    if (auto* generated = dynamic_cast<gp::Struct*>(m)) return GeneratedStructOf(v, generated, secret, level);
    const FD* fields = m->GetDescriptor()->FindFieldByName("fields");
    const FD* key_field = fields->message_type()->map_key();
    const FD* value_field = fields->message_type()->map_value();
    std::set<std::string> seen;
    for (size_t i = 0; i + 1 < v.items.size(); i += 2) {
      std::string name;
      if (Error err = KeyText(v.items[i], secret, &name)) return err;
      if (!seen.insert(name).second) return GivenTwice(v.items[i], secret);
      gp::Message* entry = m->GetReflection()->AddMessage(m, fields);
      entry->GetReflection()->SetString(entry, key_field, name);
      if (Error err = ValueOf(v.items[i + 1], entry->GetReflection()->MutableMessage(entry, value_field), secret,
                              level + 2)) {
        return err;
      }
      Read(v.items[i + 1]);
    }
    return nullptr;
  }

  // The members of a generated Struct, put in its map as it is sent and
  // printed: filled through reflection, its entries would be a list that
  // the map is copied from, the message holding both.
  Error GeneratedStructOf(const DocValue& v, gp::Struct* m, bool secret, int level) {
    auto& members = *m->mutable_fields();
    for (size_t i = 0; i + 1 < v.items.size(); i += 2) {
      std::string name;
      if (Error err = KeyText(v.items[i], secret, &name)) return err;
      auto [member, added] = members.try_emplace(std::move(name));
      if (!added) return GivenTwice(v.items[i], secret);
      if (Error err = GeneratedValueOf(v.items[i + 1], &member->second, secret, level + 2)) return err;
      Read(v.items[i + 1]);
    }
    return nullptr;
  }

  // A ListValue (at `level`).
  Error ListOf(const DocValue& v, gp::Message* m, bool secret, int level) {
    if (Error err = Nesting(v, level, secret)) return err;
    if (auto* generated = dynamic_cast<gp::ListValue*>(m)) return GeneratedListOf(v, generated, secret, level);
    const FD* values = m->GetDescriptor()->FindFieldByNumber(gp::ListValue::kValuesFieldNumber);
    for (const DocValue& item : v.items) {
      if (Error err = ValueOf(item, m->GetReflection()->AddMessage(m, values), secret, level + 1)) return err;
      Read(item);
    }
    return nullptr;
  }

  // The items of a generated ListValue, each added as its class adds it.
  Error GeneratedListOf(const DocValue& v, gp::ListValue* m, bool secret, int level) {
    // Room for them all at once: in an arena, each smaller room it outgrew
    // would stay taken.
    m->mutable_values()->Reserve(m->values_size() + static_cast<int>(v.items.size()));
    for (const DocValue& item : v.items) {
      if (Error err = GeneratedValueOf(item, m->add_values(), secret, level + 1)) return err;
      Read(item);
    }
    return nullptr;
  }

  // A Value (at `level`) of any kind: a number as the double nearest to it,
  // YAML's infinities and NaN as the JSON form's words for them, in text.
  Error ValueOf(const DocValue& v, gp::Message* m, bool secret, int level) {
    if (auto* generated = dynamic_cast<gp::Value*>(m)) return GeneratedValueOf(v, generated, secret, level);
    if (Error err = Nesting(v, level, secret)) return err;
    const gp::Descriptor* type = m->GetDescriptor();
    const gp::Reflection* r = m->GetReflection();
    switch (v.kind) {
      case Kind::kNull:
        r->SetEnumValue(m, type->FindFieldByNumber(gp::Value::kNullValueFieldNumber), 0);
        return nullptr;
      case Kind::kBool:
        r->SetBool(m, type->FindFieldByNumber(gp::Value::kBoolValueFieldNumber), v.truth);
        return nullptr;
      case Kind::kNumber: {
        if (std::optional<const char*> word = NonFiniteWordOf(v.notation)) {
          r->SetString(m, type->FindFieldByNumber(gp::Value::kStringValueFieldNumber), *word);
          return nullptr;
        }
        const double d = DoubleOfNumber(v.text, v.notation);
        if (std::isinf(d)) return PastDoubleRange(v, secret);
        r->SetDouble(m, type->FindFieldByNumber(gp::Value::kNumberValueFieldNumber), d);
        return nullptr;
      }
      case Kind::kBytes:
        if (!ValidUTF8(v.text)) return NotText(v);
        [[fallthrough]];
      case Kind::kText:
        r->SetString(m, type->FindFieldByNumber(gp::Value::kStringValueFieldNumber), v.text);
        return nullptr;
      case Kind::kMisfit:
        return Misfit(v, secret);
      case Kind::kMapping:
        return StructOf(v, r->MutableMessage(m, type->FindFieldByNumber(gp::Value::kStructValueFieldNumber)), secret,
                        level + 1);
      case Kind::kList:
        return ListOf(v, r->MutableMessage(m, type->FindFieldByNumber(gp::Value::kListValueFieldNumber)), secret,
                      level + 1);
    }
    return nullptr;
  }

  // A generated Value, set as its class sets it, as ValueOf sets another
  // through reflection: a large payload is a great many of them.
  Error GeneratedValueOf(const DocValue& v, gp::Value* m, bool secret, int level) {
    if (Error err = Nesting(v, level, secret)) return err;
    switch (v.kind) {
      case Kind::kNull:
        m->set_null_value(gp::NULL_VALUE);
        return nullptr;
      case Kind::kBool:
        m->set_bool_value(v.truth);
        return nullptr;
      case Kind::kNumber: {
        if (std::optional<const char*> word = NonFiniteWordOf(v.notation)) {
          m->set_string_value(*word);
          return nullptr;
        }
        const double d = DoubleOfNumber(v.text, v.notation);
        if (std::isinf(d)) return PastDoubleRange(v, secret);
        m->set_number_value(d);
        return nullptr;
      }
      case Kind::kBytes:
        if (!ValidUTF8(v.text)) return NotText(v);
        [[fallthrough]];
      case Kind::kText:
        m->set_string_value(v.text);
        return nullptr;
      case Kind::kMisfit:
        return Misfit(v, secret);
      case Kind::kMapping:
        if (Error err = Nesting(v, level + 1, secret)) return err;
        return GeneratedStructOf(v, m->mutable_struct_value(), secret, level + 1);
      case Kind::kList:
        if (Error err = Nesting(v, level + 1, secret)) return err;
        return GeneratedListOf(v, m->mutable_list_value(), secret, level + 1);
    }
    return nullptr;
  }

  // An Any (at `level`): the message its "@type" names, packed; of a type
  // with a JSON form of its own, that form under "value", else its fields
  // beside "@type". The packed message is sent as its bytes, which a peer
  // reads on their own: its levels count from its own top.
  Error AnyOf(const DocValue& v, gp::Message* m, bool secret, int level) {
    if (Error err = Nesting(v, level, secret)) return err;
    const DocValue* url = nullptr;
    const DocValue* packed_value = nullptr;
    for (size_t i = 0; i + 1 < v.items.size(); i += 2) {
      if (v.items[i].scalar() && v.items[i].text == "@type") url = &v.items[i + 1];
      if (v.items[i].scalar() && v.items[i].text == "value") packed_value = &v.items[i + 1];
    }
    if (url == nullptr) return RefuseValue(v, secret, "is an object without \"@type\", where a packed message goes");
    if (url->kind != Kind::kText) return WrongKind(*url, secret, "text naming a message type");
    const size_t slash = url->text.rfind('/');
    const std::string name = slash == std::string::npos ? "" : url->text.substr(slash + 1);
    const gp::Message* prototype = name.empty() ? nullptr : pkg::protoregistry::Prototype(name);
    if (prototype == nullptr) return RefuseValue(*url, secret, "names no message type");
    std::unique_ptr<gp::Message> inner(prototype->New());
    const std::string& packed = inner->GetDescriptor()->full_name();
    const WellKnown form = WellKnownKind(inner->GetDescriptor());
    if (form == WellKnown::kNone || form == WellKnown::kEmpty) {
      if (Error err = Fields(v, inner.get(), 0, true)) return err;
    } else {
      // Beside "@type", only "value" holds the packed message.
      for (size_t i = 0; i + 1 < v.items.size(); i += 2) {
        const DocValue& key = v.items[i];
        std::string text;
        if (Error err = KeyText(key, secret, &text)) return err;
        if (text != "@type" && text != "value") return RefuseKey(key, secret, "names no field of a packed " + packed);
      }
      if (packed_value == nullptr) {
        return RefuseValue(v, secret, "has no \"value\", where a packed " + packed + " goes");
      }
      if (Error err = Message(*packed_value, inner.get(), secret, 0)) return err;
    }
    const gp::Descriptor* type = m->GetDescriptor();
    const gp::Reflection* r = m->GetReflection();
    r->SetString(m, type->FindFieldByName("type_url"), url->text);
    r->SetString(m, type->FindFieldByName("value"), inner->SerializeAsString());
    return nullptr;
  }

  // A value read whole, let go where the document is given up: a large
  // document and the message it fills are not held whole at once. Nothing
  // looks at a value again once it is read, the keys before it aside, which
  // stay.
  void Read(const DocValue& v) const {
    if (lets_go_) const_cast<DocValue&>(v) = DocValue();
  }

  const Document& doc_;
  std::string_view what_;
  bool lets_go_;
};

}  // namespace

const char* TopLevelKind(const DocValue& value) {
  switch (value.kind) {
    case Kind::kText:
    case Kind::kBytes:
    case Kind::kMisfit:
      return "a string";
    default:
      return KindWords(value);
  }
}

Error ReadMessage(const Document& doc, const DocValue& value, gp::Message* out, std::string_view what, int level) {
  return Reader(doc, what).Top(value, out, level);
}

Error ReadMessage(Document&& doc, gp::Message* out, std::string_view what, int level) {
  Document given = std::move(doc);
  return Reader(given, what, true).Top(given.root, out, level);
}

namespace {

// ReadJsonStruct, `*given` (where not null) given up once the text is held.
JsonRead ReadStructText(std::string_view text, std::string* given, gp::Struct* out, std::string_view what, int level) {
  const gp::Reflection* reflection = out->GetReflection();
  if (out->fields_size() == 0 && reflection->GetUnknownFields(*out).empty()) {
    auto wire = ReadStructWire(text, level);
    if (!wire.ok()) return {.not_json = wire.error()};
    if (wire->fault.kind != StructWire::Fault::Kind::kNone) {
      const Document doc{.place = [text](uint32_t offset) { return PlaceOf(text, offset); }};
      return {.refused = Reader(doc, what).Refusal(wire->fault)};
    }
    // `text` is not read from here on.
    if (given != nullptr) std::string().swap(*given);
    gp::UnknownFieldSet& held = *reflection->MutableUnknownFields(out);
    if (wire->members.size() == 1) {
      // One member (a list of many objects, say) holds the buffer itself.
      *held.AddLengthDelimited(gp::Struct::kFieldsFieldNumber) = std::move(wire->bytes);
      return {};
    }
    for (size_t i = 0; i < wire->members.size(); ++i) {
      held.AddLengthDelimited(gp::Struct::kFieldsFieldNumber)->assign(wire->Entry(i));
    }
    return {};
  }
  if (!reflection->GetUnknownFields(*out).empty()) {
    // Members held already go into the map, for the text's members to be
    // added to them as to any others.
    const std::string wire = out->SerializeAsString();
    out->Clear();
    out->ParseFromString(wire);
  }
  auto doc = ReadJsonDocument(text);
  if (!doc.ok()) return {.not_json = doc.error()};
  return {.refused = ReadMessage(std::move(*doc), out, what, level)};
}

}  // namespace

JsonRead ReadJsonStruct(std::string_view text, gp::Struct* out, std::string_view what, int level) {
  return ReadStructText(text, nullptr, out, what, level);
}

JsonRead ReadJson(std::string_view text, gp::Message* out, std::string_view what, int level) {
  if (auto* members = dynamic_cast<gp::Struct*>(out)) return ReadJsonStruct(text, members, what, level);
  auto doc = ReadJsonDocument(text);
  if (!doc.ok()) return {.not_json = doc.error()};
  return {.refused = ReadMessage(std::move(*doc), out, what, level)};
}

JsonRead ReadJson(std::string* text, gp::Message* out, std::string_view what, int level) {
  if (auto* members = dynamic_cast<gp::Struct*>(out)) return ReadStructText(*text, text, members, what, level);
  return ReadJson(std::string_view(*text), out, what, level);
}

Error ReadJsonMessage(std::string_view text, gp::Message* out, std::string_view what, int level) {
  JsonRead read = ReadJson(text, out, what, level);
  if (read.not_json) return fendral::errors::Plain(fmt::format("{}: {}", what, JsonFaultText(text, read.not_json)));
  return read.refused;
}

}  // namespace pkg::protojson
