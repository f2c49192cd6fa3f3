#include "pkg/protojson/printer.h"

#include "pkg/strutil/base64.h"
#include "pkg/strutil/quote.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>

#include "pkg/protojson/json_text.h"
#include "pkg/protoregistry/registry.h"
#include "pkg/protojson/utf8.h"

namespace pkg::protojson {

using fendral::errors::Error;
using fendral::errors::Result;
using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

namespace {

constexpr int64_t kMinTimestampSeconds = -62135596800;  // 0001-01-01T00:00:00Z
constexpr int64_t kMaxTimestampSeconds = 253402300799;  // 9999-12-31T23:59:59Z
constexpr int64_t kMaxDurationSeconds = 315576000000;
constexpr int32_t kNanosPerSecond = 1000000000;

Error ProtoError(const std::string& text) { return fendral::errors::Plain("proto: " + text); }

// The word for a float that is NaN or infinite.
std::string NonFiniteWord(double v) {
  if (std::isnan(v)) return "NaN";
  return v > 0 ? "+Inf" : "-Inf";
}

// A string as message JSON quotes it: only quotes, backslashes and control
// characters are escaped. Fails on invalid UTF-8.
bool AppendProtoString(std::string* out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out->push_back('"');
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b >= 0x80) {
      int size;
      if (DecodeCodePoint(s, i, &size) < 0) return false;
      out->append(s.substr(i, size));
      i += size;
      continue;
    }
    ++i;
    switch (b) {
      case '"': out->append("\\\""); break;
      case '\\': out->append("\\\\"); break;
      case '\b': out->append("\\b"); break;
      case '\f': out->append("\\f"); break;
      case '\n': out->append("\\n"); break;
      case '\r': out->append("\\r"); break;
      case '\t': out->append("\\t"); break;
      default:
        if (b < 0x20) {
          out->append("\\u00");
          out->push_back(kHex[b >> 4]);
          out->push_back(kHex[b & 0xF]);
        } else {
          out->push_back(static_cast<char>(b));
        }
    }
  }
  out->push_back('"');
  return true;
}


// Removes up to two "000" groups and then a ".000" from a 9-digit fraction.
std::string TrimFraction(std::string x) {
  for (int k = 0; k < 2; ++k) {
    if (x.size() >= 3 && x.compare(x.size() - 3, 3, "000") == 0) x.resize(x.size() - 3);
  }
  if (x.size() >= 4 && x.compare(x.size() - 4, 4, ".000") == 0) x.resize(x.size() - 4);
  return x;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = yy + (*m <= 2);
}

bool IsValidFullName(std::string_view s) {
  if (s.empty()) return false;
  bool start = true;
  for (char c : s) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    bool digit = c >= '0' && c <= '9';
    if (c == '.') {
      if (start) return false;
      start = true;
    } else if (start ? letter : (letter || digit)) {
      start = false;
    } else {
      return false;
    }
  }
  return !start;
}

std::string JSONCamelCase(std::string_view s) {
  std::string out;
  bool was_underscore = false;
  for (char c : s) {
    if (c != '_') {
      if (was_underscore && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      out.push_back(c);
    }
    was_underscore = c == '_';
  }
  return out;
}

std::string JSONSnakeCase(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c >= 'A' && c <= 'Z') {
      out.push_back('_');
      c = static_cast<char>(c - 'A' + 'a');
    }
    out.push_back(c);
  }
  return out;
}

enum class WellKnown { kNone, kAny, kTimestamp, kDuration, kWrapper, kStruct, kListValue, kValue, kFieldMask, kEmpty };

WellKnown WellKnownKind(const Descriptor* d) {
  const std::string& name = d->full_name();
  if (name.rfind("google.protobuf.", 0) != 0) return WellKnown::kNone;
  std::string_view n = std::string_view(name).substr(16);
  if (n == "Any") return WellKnown::kAny;
  if (n == "Timestamp") return WellKnown::kTimestamp;
  if (n == "Duration") return WellKnown::kDuration;
  if (n == "Struct") return WellKnown::kStruct;
  if (n == "ListValue") return WellKnown::kListValue;
  if (n == "Value") return WellKnown::kValue;
  if (n == "FieldMask") return WellKnown::kFieldMask;
  if (n == "Empty") return WellKnown::kEmpty;
  if (n == "BoolValue" || n == "Int32Value" || n == "Int64Value" || n == "UInt32Value" || n == "UInt64Value" ||
      n == "FloatValue" || n == "DoubleValue" || n == "StringValue" || n == "BytesValue") {
    return WellKnown::kWrapper;
  }
  return WellKnown::kNone;
}

// Whether a field is populated: set for fields with presence, non-empty for
// repeated fields, non-zero otherwise (-0.0 counts as set).
bool Populated(const Message& m, const Reflection* r, const FieldDescriptor* f) {
  if (f->is_repeated()) return r->FieldSize(m, f) > 0;
  if (f->has_presence()) return r->HasField(m, f);
  switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: return r->GetInt32(m, f) != 0;
    case FieldDescriptor::CPPTYPE_INT64: return r->GetInt64(m, f) != 0;
    case FieldDescriptor::CPPTYPE_UINT32: return r->GetUInt32(m, f) != 0;
    case FieldDescriptor::CPPTYPE_UINT64: return r->GetUInt64(m, f) != 0;
    case FieldDescriptor::CPPTYPE_DOUBLE: {
      double v = r->GetDouble(m, f);
      uint64_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      return bits != 0;
    }
    case FieldDescriptor::CPPTYPE_FLOAT: {
      float v = r->GetFloat(m, f);
      uint32_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      return bits != 0;
    }
    case FieldDescriptor::CPPTYPE_BOOL: return r->GetBool(m, f);
    case FieldDescriptor::CPPTYPE_ENUM: return r->GetEnumValue(m, f) != 0;
    case FieldDescriptor::CPPTYPE_STRING: {
      std::string scratch;
      return !r->GetStringReference(m, f, &scratch).empty();
    }
    case FieldDescriptor::CPPTYPE_MESSAGE: return r->HasField(m, f);
  }
  return false;
}

class Printer {
 public:
  explicit Printer(const MarshalOptions& options) : options_(options) {
    if (!options_.resolver) options_.resolver = ResolveGeneratedType;
  }

  std::string& out() { return out_; }

  Error MessageValue(const Message& m, std::string_view type_url = {}) {
    const Descriptor* d = m.GetDescriptor();
    switch (WellKnownKind(d)) {
      case WellKnown::kAny: return AnyValue(m);
      case WellKnown::kTimestamp: return TimestampValue(m);
      case WellKnown::kDuration: return DurationValue(m);
      case WellKnown::kWrapper: return Singular(m, d->FindFieldByNumber(1), -1);
      case WellKnown::kStruct: return MapValue(m, d->FindFieldByNumber(1));
      case WellKnown::kListValue: return ListValue(m, d->FindFieldByNumber(1));
      case WellKnown::kValue: return KnownValue(m);
      case WellKnown::kFieldMask: return FieldMaskValue(m);
      case WellKnown::kEmpty:
        out_.append("{}");
        return nullptr;
      case WellKnown::kNone: break;
    }
    const Reflection* r = m.GetReflection();
    out_.push_back('{');
    bool first = true;
    if (!type_url.empty()) {
      out_.append("\"@type\":");
      if (!AppendProtoString(&out_, type_url)) return ProtoError("field  contains invalid UTF-8");
      first = false;
    }
    std::vector<const FieldDescriptor*> fields;
    for (int i = 0; i < d->field_count(); ++i) {
      const FieldDescriptor* f = d->field(i);
      if (Populated(m, r, f)) fields.push_back(f);
    }
    std::vector<const FieldDescriptor*> listed;
    r->ListFields(m, &listed);
    std::vector<const FieldDescriptor*> extensions;
    for (const FieldDescriptor* f : listed) {
      if (f->is_extension()) extensions.push_back(f);
    }
    std::sort(extensions.begin(), extensions.end(),
              [](const FieldDescriptor* a, const FieldDescriptor* b) { return a->full_name() < b->full_name(); });
    fields.insert(fields.end(), extensions.begin(), extensions.end());
    for (const FieldDescriptor* f : fields) {
      if (!first) out_.push_back(',');
      first = false;
      std::string name;
      if (f->is_extension()) {
        name = "[" + f->full_name() + "]";
      } else if (options_.use_proto_names) {
        name = f->type() == FieldDescriptor::TYPE_GROUP ? f->message_type()->name() : f->name();
      } else {
        name = f->json_name();
      }
      AppendProtoString(&out_, name);
      out_.push_back(':');
      if (Error e = FieldValue(m, f)) return e;
    }
    out_.push_back('}');
    return nullptr;
  }

 private:
  Error FieldValue(const Message& m, const FieldDescriptor* f) {
    if (f->is_map()) return MapValue(m, f);
    if (f->is_repeated()) return ListValue(m, f);
    return Singular(m, f, -1);
  }

  Error ListValue(const Message& m, const FieldDescriptor* f) {
    const Reflection* r = m.GetReflection();
    out_.push_back('[');
    int n = r->FieldSize(m, f);
    for (int i = 0; i < n; ++i) {
      if (i > 0) out_.push_back(',');
      if (Error e = Singular(m, f, i)) return e;
    }
    out_.push_back(']');
    return nullptr;
  }

  static bool KeyLess(const Message& a, const Message& b, const FieldDescriptor* k) {
    const Reflection* ra = a.GetReflection();
    const Reflection* rb = b.GetReflection();
    switch (k->cpp_type()) {
      case FieldDescriptor::CPPTYPE_BOOL: return !ra->GetBool(a, k) && rb->GetBool(b, k);
      case FieldDescriptor::CPPTYPE_INT32: return ra->GetInt32(a, k) < rb->GetInt32(b, k);
      case FieldDescriptor::CPPTYPE_INT64: return ra->GetInt64(a, k) < rb->GetInt64(b, k);
      case FieldDescriptor::CPPTYPE_UINT32: return ra->GetUInt32(a, k) < rb->GetUInt32(b, k);
      case FieldDescriptor::CPPTYPE_UINT64: return ra->GetUInt64(a, k) < rb->GetUInt64(b, k);
      case FieldDescriptor::CPPTYPE_STRING: return ra->GetString(a, k) < rb->GetString(b, k);
      default: return false;
    }
  }

  static std::string KeyText(const Message& e, const FieldDescriptor* k) {
    const Reflection* r = e.GetReflection();
    switch (k->cpp_type()) {
      case FieldDescriptor::CPPTYPE_BOOL: return r->GetBool(e, k) ? "true" : "false";
      case FieldDescriptor::CPPTYPE_INT32: return std::to_string(r->GetInt32(e, k));
      case FieldDescriptor::CPPTYPE_INT64: return std::to_string(r->GetInt64(e, k));
      case FieldDescriptor::CPPTYPE_UINT32: return std::to_string(r->GetUInt32(e, k));
      case FieldDescriptor::CPPTYPE_UINT64: return std::to_string(r->GetUInt64(e, k));
      default: return r->GetString(e, k);
    }
  }

  Error MapValue(const Message& m, const FieldDescriptor* f) {
    const Reflection* r = m.GetReflection();
    const FieldDescriptor* key = f->message_type()->map_key();
    const FieldDescriptor* value = f->message_type()->map_value();
    std::vector<const Message*> entries;
    int n = r->FieldSize(m, f);
    for (int i = 0; i < n; ++i) entries.push_back(&r->GetRepeatedMessage(m, f, i));
    std::stable_sort(entries.begin(), entries.end(),
                     [key](const Message* a, const Message* b) { return KeyLess(*a, *b, key); });
    out_.push_back('{');
    for (size_t i = 0; i < entries.size(); ++i) {
      if (i > 0) out_.push_back(',');
      if (!AppendProtoString(&out_, KeyText(*entries[i], key))) {
        return ProtoError("field " + f->full_name() + " contains invalid UTF-8");
      }
      out_.push_back(':');
      if (Error e = Singular(*entries[i], value, -1)) return e;
    }
    out_.push_back('}');
    return nullptr;
  }

  // One value of a field: index -1 for a singular field, else the element.
  Error Singular(const Message& m, const FieldDescriptor* f, int index) {
    const Reflection* r = m.GetReflection();
    const bool rep = index >= 0;
    switch (f->cpp_type()) {
      case FieldDescriptor::CPPTYPE_INT32:
        out_ += std::to_string(rep ? r->GetRepeatedInt32(m, f, index) : r->GetInt32(m, f));
        return nullptr;
      case FieldDescriptor::CPPTYPE_UINT32:
        out_ += std::to_string(rep ? r->GetRepeatedUInt32(m, f, index) : r->GetUInt32(m, f));
        return nullptr;
      case FieldDescriptor::CPPTYPE_INT64:
        out_ += "\"" + std::to_string(rep ? r->GetRepeatedInt64(m, f, index) : r->GetInt64(m, f)) + "\"";
        return nullptr;
      case FieldDescriptor::CPPTYPE_UINT64:
        out_ += "\"" + std::to_string(rep ? r->GetRepeatedUInt64(m, f, index) : r->GetUInt64(m, f)) + "\"";
        return nullptr;
      case FieldDescriptor::CPPTYPE_DOUBLE:
        Float(rep ? r->GetRepeatedDouble(m, f, index) : r->GetDouble(m, f), 64);
        return nullptr;
      case FieldDescriptor::CPPTYPE_FLOAT:
        Float(rep ? r->GetRepeatedFloat(m, f, index) : r->GetFloat(m, f), 32);
        return nullptr;
      case FieldDescriptor::CPPTYPE_BOOL:
        out_ += (rep ? r->GetRepeatedBool(m, f, index) : r->GetBool(m, f)) ? "true" : "false";
        return nullptr;
      case FieldDescriptor::CPPTYPE_ENUM: {
        if (f->enum_type()->full_name() == "google.protobuf.NullValue") {
          out_ += "null";
          return nullptr;
        }
        int v = rep ? r->GetRepeatedEnumValue(m, f, index) : r->GetEnumValue(m, f);
        const auto* ev = f->enum_type()->FindValueByNumber(v);
        if (ev) {
          out_ += "\"" + ev->name() + "\"";
        } else {
          out_ += std::to_string(v);
        }
        return nullptr;
      }
      case FieldDescriptor::CPPTYPE_STRING: {
        std::string scratch;
        const std::string& s =
            rep ? r->GetRepeatedStringReference(m, f, index, &scratch) : r->GetStringReference(m, f, &scratch);
        if (f->type() == FieldDescriptor::TYPE_BYTES) {
          out_ += "\"" + pkg::strutil::Base64(s) + "\"";
        } else if (!AppendProtoString(&out_, s)) {
          return ProtoError("field " + f->full_name() + " contains invalid UTF-8");
        }
        return nullptr;
      }
      case FieldDescriptor::CPPTYPE_MESSAGE:
        return MessageValue(rep ? r->GetRepeatedMessage(m, f, index) : r->GetMessage(m, f));
    }
    return nullptr;
  }

  void Float(double v, int bits) {
    if (std::isnan(v)) {
      out_ += "\"NaN\"";
    } else if (std::isinf(v)) {
      out_ += v > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    } else {
      out_ += FormatJSONFloat(v, bits);
    }
  }

  static void SecondsNanos(const Message& m, int64_t* secs, int32_t* nanos) {
    const Descriptor* d = m.GetDescriptor();
    const Reflection* r = m.GetReflection();
    *secs = r->GetInt64(m, d->FindFieldByNumber(1));
    *nanos = r->GetInt32(m, d->FindFieldByNumber(2));
  }

  Error TimestampValue(const Message& m) {
    int64_t secs;
    int32_t nanos;
    SecondsNanos(m, &secs, &nanos);
    if (secs < kMinTimestampSeconds || secs > kMaxTimestampSeconds) {
      return ProtoError(fmt::format("google.protobuf.Timestamp: seconds out of range {}", secs));
    }
    if (nanos < 0 || nanos > kNanosPerSecond) {
      return ProtoError(fmt::format("google.protobuf.Timestamp: nanos out of range {}", nanos));
    }
    if (nanos == kNanosPerSecond) {
      secs += 1;
      nanos = 0;
    }
    int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    int64_t rem = secs - days * 86400;
    int64_t year;
    unsigned month, day;
    CivilFromDays(days, &year, &month, &day);
    std::string x = fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}.{:09d}", year, month, day, rem / 3600,
                                rem / 60 % 60, rem % 60, nanos);
    out_ += "\"" + TrimFraction(std::move(x)) + "Z\"";
    return nullptr;
  }

  Error DurationValue(const Message& m) {
    int64_t secs;
    int32_t nanos;
    SecondsNanos(m, &secs, &nanos);
    if (secs < -kMaxDurationSeconds || secs > kMaxDurationSeconds) {
      return ProtoError(fmt::format("google.protobuf.Duration: seconds out of range {}", secs));
    }
    if (nanos <= -kNanosPerSecond || nanos >= kNanosPerSecond) {
      return ProtoError(fmt::format("google.protobuf.Duration: nanos out of range {}", nanos));
    }
    if ((secs > 0 && nanos < 0) || (secs < 0 && nanos > 0)) {
      return ProtoError("google.protobuf.Duration: signs of seconds and nanos do not match");
    }
    std::string sign;
    if (secs < 0 || nanos < 0) {
      sign = "-";
      secs = -secs;
      nanos = -nanos;
    }
    out_ += "\"" + TrimFraction(fmt::format("{}{}.{:09d}", sign, secs, nanos)) + "s\"";
    return nullptr;
  }

  Error KnownValue(const Message& m) {
    const Descriptor* d = m.GetDescriptor();
    const Reflection* r = m.GetReflection();
    const FieldDescriptor* f = r->GetOneofFieldDescriptor(m, d->FindOneofByName("kind"));
    if (!f) return ProtoError("google.protobuf.Value: none of the oneof fields is set");
    if (f->number() == 2) {
      double v = r->GetDouble(m, f);
      if (std::isnan(v) || std::isinf(v)) {
        return ProtoError("google.protobuf.Value.number_value: invalid " + NonFiniteWord(v) + " value");
      }
    }
    return Singular(m, f, -1);
  }

  Error FieldMaskValue(const Message& m) {
    const FieldDescriptor* f = m.GetDescriptor()->FindFieldByNumber(1);
    const Reflection* r = m.GetReflection();
    std::string joined;
    int n = r->FieldSize(m, f);
    for (int i = 0; i < n; ++i) {
      std::string s = r->GetRepeatedString(m, f, i);
      if (!IsValidFullName(s)) {
        return ProtoError("google.protobuf.FieldMask.paths contains invalid path: " + pkg::strutil::Quote(s));
      }
      std::string cc = JSONCamelCase(s);
      if (s != JSONSnakeCase(cc)) {
        return ProtoError("google.protobuf.FieldMask.paths contains irreversible value " + pkg::strutil::Quote(s));
      }
      if (i > 0) joined.push_back(',');
      joined += cc;
    }
    if (!AppendProtoString(&out_, joined)) return ProtoError("field  contains invalid UTF-8");
    return nullptr;
  }

  Error AnyValue(const Message& m) {
    const Descriptor* d = m.GetDescriptor();
    const Reflection* r = m.GetReflection();
    std::string type_url = r->GetString(m, d->FindFieldByNumber(1));
    std::string value = r->GetString(m, d->FindFieldByNumber(2));
    if (type_url.empty()) {
      if (value.empty()) {
        out_ += "{}";
        return nullptr;
      }
      return ProtoError("google.protobuf.Any: type_url is not set");
    }
    std::string_view name = type_url;
    if (size_t slash = name.rfind('/'); slash != std::string_view::npos) name = name.substr(slash + 1);
    const Message* prototype = options_.resolver(name);
    if (!prototype) {
      return ProtoError("google.protobuf.Any: unable to resolve " + pkg::strutil::Quote(type_url) + ": not found");
    }
    std::unique_ptr<Message> embedded(prototype->New());
    if (!embedded->ParsePartialFromString(value)) {
      return ProtoError("google.protobuf.Any: unable to unmarshal " + pkg::strutil::Quote(type_url) +
                        ": cannot parse invalid wire-format data");
    }
    if (WellKnownKind(embedded->GetDescriptor()) != WellKnown::kNone) {
      out_ += "{\"@type\":";
      if (!AppendProtoString(&out_, type_url)) return ProtoError("field  contains invalid UTF-8");
      out_ += ",\"value\":";
      if (Error e = MessageValue(*embedded)) return e;
      out_ += "}";
      return nullptr;
    }
    return MessageValue(*embedded, type_url);
  }

  MarshalOptions options_;
  std::string out_;
};

}  // namespace

// Through the registry: it registers the type's file first, and a name the
// pool has not built yet is looked up under its schema lock.
const Message* ResolveGeneratedType(std::string_view full_name) { return pkg::protoregistry::Prototype(full_name); }

Result<std::string> Marshal(const Message& message, const MarshalOptions& options) {
  Printer printer(options);
  if (Error e = printer.MessageValue(message)) return e;
  if (options.indent.empty()) return std::move(printer.out());
  return Indent(printer.out(), "", options.indent);
}

}  // namespace pkg::protojson
