#include "pkg/protojson/printer.h"

#include "pkg/protojson/well_known.h"
#include "pkg/strutil/base64.h"
#include "pkg/strutil/quote.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/duration.pb.h>
#include <google/protobuf/struct.pb.h>
#include <google/protobuf/timestamp.pb.h>
#include <google/protobuf/unknown_field_set.h>

#include "pkg/protojson/json_text.h"
#include "pkg/protojson/utf8.h"
#include "pkg/protojson/wire_fields.h"
#include "pkg/protoregistry/field_readers.h"
#include "pkg/protoregistry/registry.h"

namespace pkg::protojson {

using fendral::errors::Error;
using fendral::errors::Result;
using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;
using pkg::protoregistry::FieldReader;
using pkg::protoregistry::MessageReaders;

namespace {

constexpr int64_t kMinTimestampSeconds = -62135596800;  // 0001-01-01T00:00:00Z
constexpr int64_t kMaxTimestampSeconds = 253402300799;  // 9999-12-31T23:59:59Z
constexpr int64_t kMaxDurationSeconds = 315576000000;
constexpr int32_t kNanosPerSecond = 1000000000;

thread_local size_t g_map_key_reads = 0;

void CountMapKeyRead() { ++g_map_key_reads; }

Error ProtoError(const std::string& text) { return fendral::errors::Plain("cannot write JSON: " + text); }

constexpr char kHex[] = "0123456789abcdef";

// The bytes AppendQuoted looks at: control characters, '"' and '\\'; with
// HTML escaping also '<', '>', '&' and 0xE2, the first byte of U+2028 and
// U+2029.
struct SpecialBytes {
  bool plain[256] = {};
  bool html[256] = {};
  constexpr SpecialBytes() {
    for (int b = 0; b < 0x20; ++b) plain[b] = html[b] = true;
    plain['"'] = html['"'] = true;
    plain['\\'] = html['\\'] = true;
    html['<'] = html['>'] = html['&'] = html[0xE2] = true;
  }
};
constexpr SpecialBytes kSpecialBytes;

// Eight bytes of text as one word; the tests below look at all eight at once.
uint64_t Load8(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighs = 0x8080808080808080ULL;

// Whether any byte of `w`, each below 0x80, is below `n` (at most 0x80), or
// equals `b`.
constexpr uint64_t AnyBelow(uint64_t w, unsigned n) { return (w - kOnes * n) & ~w & kHighs; }
constexpr uint64_t AnyEqual(uint64_t w, unsigned char b) { return AnyBelow(w ^ (kOnes * b), 1); }

// The length of the leading bytes of `s` that need no escape: what
// AppendQuoted copies as it is. Words with a byte above ASCII are looked at
// byte by byte.
size_t PlainLength(std::string_view s, bool escape_html) {
  const bool* special = escape_html ? kSpecialBytes.html : kSpecialBytes.plain;
  size_t i = 0;
  while (i + 8 <= s.size()) {
    const uint64_t w = Load8(s.data() + i);
    if ((w & kHighs) == 0 && !AnyBelow(w, 0x20) && !AnyEqual(w, '"') && !AnyEqual(w, '\\') &&
        (!escape_html || (!AnyEqual(w, '<') && !AnyEqual(w, '>') && !AnyEqual(w, '&')))) {
      i += 8;
      continue;
    }
    for (size_t end = i + 8; i < end; ++i) {
      if (special[static_cast<unsigned char>(s[i])]) return i;
    }
  }
  while (i < s.size() && !special[static_cast<unsigned char>(s[i])]) ++i;
  return i;
}

// Appends a string that needs no escape, quoted: a short one (names, ids,
// times and most values) in one append.
void AppendPlainQuoted(std::string* out, std::string_view s) {
  constexpr size_t kShort = 62;
  if (s.size() <= kShort) {
    char quoted[kShort + 2];
    quoted[0] = '"';
    std::memcpy(quoted + 1, s.data(), s.size());
    quoted[s.size() + 1] = '"';
    out->append(quoted, s.size() + 2);
    return;
  }
  out->push_back('"');
  out->append(s);
  out->push_back('"');
}

// Appends a string in JSON quoting: quotes, backslashes and control
// characters escaped, with escape_html also "<", ">", "&", U+2028 and U+2029.
void AppendQuoted(std::string* out, std::string_view s, bool escape_html) {
  size_t i = PlainLength(s, escape_html);
  if (i == s.size()) {
    AppendPlainQuoted(out, s);
    return;
  }
  out->push_back('"');
  size_t run = 0;  // the start of the bytes not yet copied
  for (;; ++i) {
    if (i < s.size()) i += PlainLength(s.substr(i), escape_html);
    if (i == s.size()) break;
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b == 0xE2) {
      // U+2028 and U+2029 are E2 80 A8 and E2 80 A9; other characters
      // starting with E2 stay.
      if (i + 2 < s.size() && s[i + 1] == '\x80' && (s[i + 2] & ~1) == '\xA8') {
        out->append(s.substr(run, i - run));
        out->append("\\u202");
        out->push_back(kHex[s[i + 2] & 0xF]);
        i += 2;
        run = i + 1;
      }
      continue;
    }
    out->append(s.substr(run, i - run));
    run = i + 1;
    switch (b) {
      case '"': out->append("\\\""); break;
      case '\\': out->append("\\\\"); break;
      case '\b': out->append("\\b"); break;
      case '\f': out->append("\\f"); break;
      case '\n': out->append("\\n"); break;
      case '\r': out->append("\\r"); break;
      case '\t': out->append("\\t"); break;
      default: {
        const char escape[] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 0xF]};
        out->append(escape, sizeof escape);
      }
    }
  }
  out->append(s.substr(run));
  out->push_back('"');
}

// Two decimal digits.
char* Put2(char* p, unsigned v) {
  p[0] = static_cast<char>('0' + v / 10);
  p[1] = static_cast<char>('0' + v % 10);
  return p + 2;
}

// The nine digits of nanos after a point, without the trailing groups of
// three zeros (at most two of them), and without the point when all nine
// are zero.
char* PutFraction(char* p, int32_t nanos) {
  if (nanos == 0) return p;
  *p++ = '.';
  char digits[9];
  for (int k = 8; k >= 0; --k, nanos /= 10) digits[k] = static_cast<char>('0' + nanos % 10);
  int n = 9;
  for (int k = 0; k < 2 && digits[n - 1] == '0' && digits[n - 2] == '0' && digits[n - 3] == '0'; ++k) n -= 3;
  std::memcpy(p, digits, n);
  return p + n;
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

struct TypePlan;

// How a field of a type is known to be populated, worked out once per type.
// A oneof member is known by the oneof's case alone and a repeated field by
// its size: asking for their types would build the schema files that define
// them, for every such field not set.
struct FieldPlan {
  enum class Test : uint8_t { kOneof, kRepeated, kPresence, kValue };
  const FieldDescriptor* field;
  Test test;
  // For kValue: the field's C++ type, or 0 when the class's readers read the
  // field (a message of another class asks the field then).
  FieldDescriptor::CppType cpp_type;
  // The field's reader in its class's readers, when the type has them.
  const FieldReader* reader;
  // A message field's type and its plan, worked out on the first message
  // that sets the field.
  mutable const Descriptor* message_type = nullptr;
  mutable const TypePlan* message_plan = nullptr;
};

struct TypePlan {
  WellKnown well_known;
  std::vector<FieldPlan> fields;
  // The readers of the type's generated class; null for a type without them.
  const MessageReaders* readers;
};

// `generated`: whether the type is one of the generated pool, whose class may
// have field readers.
TypePlan MakeTypePlan(const Descriptor* d, bool generated) {
  TypePlan plan{.well_known = WellKnownKind(d), .fields = {}, .readers = nullptr};
  if (plan.well_known != WellKnown::kNone) return plan;
  if (generated) plan.readers = pkg::protoregistry::UsableReadersOf(d);
  plan.fields.reserve(static_cast<size_t>(d->field_count()));
  for (int i = 0; i < d->field_count(); ++i) {
    const FieldDescriptor* f = d->field(i);
    FieldPlan fp{.field = f,
                 .test = FieldPlan::Test::kValue,
                 .cpp_type = {},
                 .reader = plan.readers != nullptr ? &plan.readers->fields[i] : nullptr};
    if (f->real_containing_oneof() != nullptr) {
      fp.test = FieldPlan::Test::kOneof;
    } else if (f->is_repeated()) {
      fp.test = FieldPlan::Test::kRepeated;
    } else if (fp.reader != nullptr && !f->options().weak() ? fp.reader->has != nullptr : f->has_presence()) {
      // A reader tells presence as the field's type would (a message field
      // has it), without building the file that defines that type.
      fp.test = FieldPlan::Test::kPresence;
    } else if (fp.reader == nullptr || fp.reader->read == FieldReader::Read::kNone) {
      fp.cpp_type = f->cpp_type();
    }
    plan.fields.push_back(fp);
  }
  return plan;
}

// A singular scalar's value read on the way, kept for writing it.
struct ReadValue {
  bool held = false;
  // The one the field's type reads.
  union {
    int64_t i = 0;  // int32, int64, enum, bool
    uint64_t u;     // uint32, uint64
    double d;       // double, float
  };
};

template <class T>
bool Held(T v, T* slot, ReadValue* read) {
  *slot = v;
  read->held = true;
  return v != 0;
}

bool HeldReal(double v, ReadValue* read) {
  read->d = v;
  read->held = true;
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits != 0;
}

// Whether a field is populated: set for fields with presence, non-empty for
// repeated fields, non-zero otherwise (-0.0 counts as set). A singular
// string's text read on the way is kept in *text, when the message holds it,
// and a singular scalar's value in *read. `reader` is the field's reader when
// `m` is of the class it reads, else null.
bool Populated(const Message& m, const Reflection* r, const FieldPlan& fp, const FieldReader* reader,
               const std::string** text, ReadValue* read) {
  const FieldDescriptor* f = fp.field;
  switch (fp.test) {
    case FieldPlan::Test::kOneof:
    case FieldPlan::Test::kPresence:
      return reader != nullptr && reader->has ? reader->has(m) : r->HasField(m, f);
    case FieldPlan::Test::kRepeated:
      return (reader != nullptr && reader->size ? reader->size(m) : r->FieldSize(m, f)) > 0;
    case FieldPlan::Test::kValue: break;
  }
  if (reader != nullptr) {
    switch (reader->read) {
      case FieldReader::Read::kSigned:
        return Held<int64_t>(reader->value.signed_number(m), &read->i, read);
      case FieldReader::Read::kUnsigned:
        return Held<uint64_t>(reader->value.unsigned_number(m), &read->u, read);
      case FieldReader::Read::kReal:
        return HeldReal(reader->value.real(m), read);
      case FieldReader::Read::kText: {
        const std::string& value = reader->value.text(m);
        *text = &value;
        return !value.empty();
      }
      default:
        break;
    }
  }
  switch (fp.cpp_type != 0 ? fp.cpp_type : f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
      return Held<int64_t>(r->GetInt32(m, f), &read->i, read);
    case FieldDescriptor::CPPTYPE_INT64:
      return Held<int64_t>(r->GetInt64(m, f), &read->i, read);
    case FieldDescriptor::CPPTYPE_UINT32:
      return Held<uint64_t>(r->GetUInt32(m, f), &read->u, read);
    case FieldDescriptor::CPPTYPE_UINT64:
      return Held<uint64_t>(r->GetUInt64(m, f), &read->u, read);
    case FieldDescriptor::CPPTYPE_DOUBLE:
      return HeldReal(r->GetDouble(m, f), read);
    case FieldDescriptor::CPPTYPE_FLOAT:
      return HeldReal(r->GetFloat(m, f), read);
    case FieldDescriptor::CPPTYPE_BOOL:
      return Held<int64_t>(r->GetBool(m, f) ? 1 : 0, &read->i, read);
    case FieldDescriptor::CPPTYPE_ENUM:
      return Held<int64_t>(r->GetEnumValue(m, f), &read->i, read);
    case FieldDescriptor::CPPTYPE_STRING: {
      std::string scratch;
      const std::string& value = r->GetStringReference(m, f, &scratch);
      if (&value != &scratch) *text = &value;
      return !value.empty();
    }
    case FieldDescriptor::CPPTYPE_MESSAGE: return r->HasField(m, f);
  }
  return false;
}

class Printer {
 public:
  Printer(const MarshalOptions& options, ValueSink& sink) : options_(options), sink_(sink) {
    if (!options_.resolver) options_.resolver = ResolveGeneratedType;
    // Room for the fields of a usual message and its nested ones at once.
    fields_.reserve(32);
  }

  // `d` is the message's type, `r` its reflection and `planned` its plan
  // when the caller knows them already (the type of the field that holds
  // it, the reflection and plan of the list's other elements), which saves
  // asking the message and looking the plan up.
  Error MessageValue(const Message& m, std::string_view type_url = {}, const Descriptor* d = nullptr,
                     const Reflection* r = nullptr, const TypePlan* planned = nullptr) {
    if (d == nullptr) d = m.GetDescriptor();
    const TypePlan& plan = planned != nullptr ? *planned : PlanOf(d);
    switch (plan.well_known) {
      case WellKnown::kAny: return AnyValue(m);
      case WellKnown::kTimestamp: return TimestampValue(m, d);
      case WellKnown::kDuration: return DurationValue(m, d);
      case WellKnown::kWrapper: return Singular(m, m.GetReflection(), d->FindFieldByNumber(1), -1);
      case WellKnown::kStruct:
        if (const auto* s = dynamic_cast<const google::protobuf::Struct*>(&m)) return StructMembers(*s);
        return MapValue(m, d->FindFieldByNumber(1));
      case WellKnown::kListValue: return ListValue(m, m.GetReflection(), d->FindFieldByNumber(1));
      case WellKnown::kValue: return KnownValue(m);
      case WellKnown::kFieldMask: return FieldMaskValue(m);
      case WellKnown::kEmpty:
        sink_.BeginObject(0);
        sink_.EndObject();
        return nullptr;
      case WellKnown::kNone: break;
    }
    if (r == nullptr) r = m.GetReflection();
    // The class's own accessors read the fields when the message is of the
    // class they were written for (not, say, a dynamic message of its type).
    const bool direct = plan.readers != nullptr && typeid(m) == *plan.readers->type;
    // This message's populated fields go on top of the stack of all open
    // messages' fields, so that a long list allocates no list per message.
    const size_t from = fields_.size();
    for (const FieldPlan& fp : plan.fields) {
      const std::string* text = nullptr;
      ReadValue read;
      const FieldReader* reader = direct ? fp.reader : nullptr;
      if (Populated(m, r, fp, reader, &text, &read)) {
        fields_.push_back({fp.field, text, fp.test != FieldPlan::Test::kRepeated, read, reader, &fp});
      }
    }
    if (d->extension_range_count() > 0) {
      std::vector<const FieldDescriptor*> listed;
      r->ListFields(m, &listed);
      std::vector<const FieldDescriptor*> extensions;
      for (const FieldDescriptor* f : listed) {
        if (f->is_extension()) extensions.push_back(f);
      }
      std::sort(extensions.begin(), extensions.end(),
                [](const FieldDescriptor* a, const FieldDescriptor* b) { return a->full_name() < b->full_name(); });
      for (const FieldDescriptor* f : extensions) {
        fields_.push_back({f, nullptr, !f->is_repeated(), {}, nullptr, nullptr});
      }
    }
    const size_t to = fields_.size();
    struct Pop {
      std::vector<Member>& stack;
      size_t from;
      ~Pop() { stack.resize(from); }
    } pop{fields_, from};
    if (!type_url.empty() && !ValidText(type_url)) {
      return ProtoError("the type URL of an Any message holds invalid UTF-8");
    }
    sink_.BeginObject(to - from + (type_url.empty() ? 0 : 1));
    if (!type_url.empty()) {
      sink_.Key("@type");
      sink_.String(type_url);
    }
    for (size_t k = from; k < to; ++k) {
      // Indexed: the values below push onto the same stack.
      const auto [f, text, singular, read, reader, field_plan] = fields_[k];
      if (f->is_extension()) {
        sink_.Key("[" + f->full_name() + "]");
      } else if (options_.use_proto_names) {
        sink_.FieldKey(f->type() == FieldDescriptor::TYPE_GROUP ? f->message_type()->name() : f->name());
      } else {
        sink_.Key(f->json_name());
      }
      if (Error e = singular ? Singular(m, r, f, -1, text, read.held ? &read : nullptr, reader, field_plan)
                             : RepeatedValue(m, r, f, reader)) {
        return e;
      }
    }
    sink_.EndObject();
    return nullptr;
  }

 private:
  // The plan of a type, made on its first message. A generated type lives
  // as long as the program, so its plan is kept for every later walk in the
  // thread (a list printed one item at a time plans its types once); the
  // plan of another pool's type lasts for this walk. The plans stay where
  // they are while others are added.
  const TypePlan& PlanOf(const Descriptor* d) {
    thread_local std::unordered_map<const Descriptor*, TypePlan> generated_plans;
    // Only generated types are kept across walks, so a type found there is
    // one: the pool is asked only on a type's first message.
    if (auto known = generated_plans.find(d); known != generated_plans.end()) return known->second;
    const bool generated = d->file()->pool() == google::protobuf::DescriptorPool::generated_pool();
    auto& plans = generated ? generated_plans : plans_;
    auto [it, fresh] = plans.try_emplace(d);
    if (fresh) it->second = MakeTypePlan(d, generated);
    return it->second;
  }

  // A repeated field: a map as an object, anything else as an array.
  // `reader` is the field's reader when `m` is of its class, else null.
  Error RepeatedValue(const Message& m, const Reflection* r, const FieldDescriptor* f,
                      const FieldReader* reader = nullptr) {
    if (f->is_map()) return MapValue(m, f);
    return ListValue(m, r, f, reader);
  }

  Error ListValue(const Message& m, const Reflection* r, const FieldDescriptor* f,
                  const FieldReader* reader = nullptr) {
    const int n = reader != nullptr && reader->size ? reader->size(m) : r->FieldSize(m, f);
    sink_.BeginArray(n);
    if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE &&
        f->message_type()->file()->pool() == google::protobuf::DescriptorPool::generated_pool()) {
      // The elements of a generated type are of its one generated class,
      // whose reflection the first element gives for all.
      const Descriptor* d = f->message_type();
      const TypePlan& plan = PlanOf(d);
      const Reflection* shared = nullptr;
      const std::type_info* shared_class = nullptr;
      const bool direct = reader != nullptr && reader->read == FieldReader::Read::kElement;
      for (int i = 0; i < n; ++i) {
        const Message& element = direct ? reader->value.element(m, i) : r->GetRepeatedMessage(m, f, i);
        if (shared_class == nullptr || typeid(element) != *shared_class) {
          shared = element.GetReflection();
          shared_class = &typeid(element);
        }
        if (Error e = MessageValue(element, {}, d, shared, &plan)) return e;
      }
      sink_.EndArray();
      return nullptr;
    }
    for (int i = 0; i < n; ++i) {
      if (Error e = Singular(m, r, f, i, nullptr, nullptr, reader)) return e;
    }
    sink_.EndArray();
    return nullptr;
  }

  // A map's entry with its key, read once: the sort compares these, and
  // the output writes `text`.
  struct KeyedEntry {
    const Message* entry;
    uint64_t order;    // a number's or a boolean's key, in the order of its values
    std::string text;  // the key as JSON writes it
  };

  static KeyedEntry Keyed(const Message& e, const FieldDescriptor* k) {
    CountMapKeyRead();
    const Reflection* r = e.GetReflection();
    // A signed key with its sign bit flipped sorts as an unsigned one.
    constexpr uint64_t kSignBit = uint64_t{1} << 63;
    switch (k->cpp_type()) {
      case FieldDescriptor::CPPTYPE_BOOL: {
        const bool b = r->GetBool(e, k);
        return {&e, b ? 1u : 0u, b ? "true" : "false"};
      }
      case FieldDescriptor::CPPTYPE_INT32:
      case FieldDescriptor::CPPTYPE_INT64: {
        const int64_t v = k->cpp_type() == FieldDescriptor::CPPTYPE_INT32 ? r->GetInt32(e, k) : r->GetInt64(e, k);
        return {&e, static_cast<uint64_t>(v) ^ kSignBit, std::to_string(v)};
      }
      case FieldDescriptor::CPPTYPE_UINT32:
      case FieldDescriptor::CPPTYPE_UINT64: {
        const uint64_t v = k->cpp_type() == FieldDescriptor::CPPTYPE_UINT32 ? r->GetUInt32(e, k) : r->GetUInt64(e, k);
        return {&e, v, std::to_string(v)};
      }
      default:
        return {&e, 0, r->GetString(e, k)};
    }
  }

  Error MapValue(const Message& m, const FieldDescriptor* f) {
    const Reflection* r = m.GetReflection();
    const FieldDescriptor* key = f->message_type()->map_key();
    const FieldDescriptor* value = f->message_type()->map_value();
    std::vector<KeyedEntry> entries;
    const int n = r->FieldSize(m, f);
    entries.reserve(n);
    for (int i = 0; i < n; ++i) entries.push_back(Keyed(r->GetRepeatedMessage(m, f, i), key));
    if (key->cpp_type() == FieldDescriptor::CPPTYPE_STRING) {
      std::stable_sort(entries.begin(), entries.end(),
                       [](const KeyedEntry& a, const KeyedEntry& b) { return a.text < b.text; });
    } else {
      std::stable_sort(entries.begin(), entries.end(),
                       [](const KeyedEntry& a, const KeyedEntry& b) { return a.order < b.order; });
    }
    sink_.BeginObject(entries.size());
    for (const KeyedEntry& e : entries) {
      if (!ValidText(e.text)) return ProtoError("field " + f->full_name() + " holds invalid UTF-8");
      sink_.Key(e.text);
      if (Error err = Singular(*e.entry, e.entry->GetReflection(), value, -1)) return err;
    }
    sink_.EndObject();
    return nullptr;
  }

  // A generated Struct's members sorted by name, read from its map:
  // reflection would first copy them all into a list of entries, which the
  // message then holds beside the map.
  Error StructMembers(const google::protobuf::Struct& s) {
    if (!s.GetReflection()->GetUnknownFields(s).empty()) return HeldStructMembers(s);
    return MapMembers(s);
  }

  // A generated Struct's members in its map, whatever else it holds.
  Error MapMembers(const google::protobuf::Struct& s) {
    using Member = google::protobuf::MapPair<std::string, google::protobuf::Value>;
    // A few members are sorted on the stack: a large payload is a great
    // many small objects.
    constexpr size_t kFew = 8;
    const size_t count = s.fields_size();
    std::array<const Member*, kFew> few;
    std::vector<const Member*> many(count > kFew ? count : 0);
    const std::span<const Member*> members = count > kFew ? std::span(many) : std::span(few.data(), count);
    size_t at = 0;
    for (const Member& member : s.fields()) {
      CountMapKeyRead();
      members[at++] = &member;
    }
    std::sort(members.begin(), members.end(), [](const Member* a, const Member* b) { return a->first < b->first; });
    sink_.BeginObject(count);
    for (const Member* member : members) {
      if (!ValidText(member->first)) return ProtoError("field google.protobuf.Struct.fields holds invalid UTF-8");
      sink_.Key(member->first);
      if (Error err = GeneratedValue(member->second)) return err;
    }
    sink_.EndObject();
    return nullptr;
  }

  // --- a Struct held as its wire form (HoldJsonStruct) ---
  //
  // Held bytes of the shape the holder writes them in (each Value one field
  // of its kind, each entry its key and then its Value, each name of a
  // Struct given once) are shown from the bytes; bytes of any other shape
  // are read by the message library, as a peer reads them, and shown from
  // the message it makes.

  using WireType = WireFields::WireType;

  // A member of a held Struct: its entry, whose name's field and then its
  // Value's each are a one-byte tag, the length in the fewest bytes that
  // hold it and the bytes, read where they are asked for; and the name's
  // first eight bytes as a number that orders as they do (zeros past its
  // end), by which most names are sorted without a look at their text.
  // Small, for a payload of a great many members.
  class HeldMember {
   public:
    std::string_view key() const { return FieldAt(entry_); }
    // The Value's bytes, after its `key()`.
    std::string_view value(std::string_view key) const { return FieldAt(key.data() + key.size()); }
    // False for an entry laid out otherwise: its name's field and its
    // Value's, `key` and `value`, do not stand so.
    bool Set(std::string_view entry, std::string_view key, std::string_view value) {
      entry_ = entry.data();
      const char* const key_end = key.data() + key.size();
      return key.data() == entry_ + 1 + VarintSize(key.size()) &&
             value.data() == key_end + 1 + VarintSize(value.size());
    }
    // Where members are sorted.
    void SetPrefix() {
      const std::string_view key = this->key();
      if (key.size() >= sizeof prefix_) {
        std::memcpy(&prefix_, key.data(), sizeof prefix_);
        prefix_ = __builtin_bswap64(prefix_);
        return;
      }
      prefix_ = 0;
      for (size_t i = 0; i < sizeof prefix_; ++i) {
        prefix_ = prefix_ << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0);
      }
    }
    bool operator<(const HeldMember& other) const {
      if (prefix_ != other.prefix_) return prefix_ < other.prefix_;
      return key() < other.key();
    }
    bool SameKey(const HeldMember& other) const { return prefix_ == other.prefix_ && key() == other.key(); }

   private:
    static size_t VarintSize(size_t value) {
      size_t size = 1;
      for (; value >= 0x80; value >>= 7) ++size;
      return size;
    }
    // The bytes of the field at `at`, of an entry laid out as Set takes it:
    // a one-byte tag, the length, the bytes.
    static std::string_view FieldAt(const char* at) {
      const auto* p = reinterpret_cast<const unsigned char*>(at) + 1;
      uint64_t size = 0;
      for (int shift = 0;; shift += 7) {
        if (shift < 64) size |= static_cast<uint64_t>(*p & 0x7F) << shift;
        if ((*p++ & 0x80) == 0) break;
      }
      return {reinterpret_cast<const char*>(p), static_cast<size_t>(size)};
    }

    const char* entry_ = nullptr;
    uint64_t prefix_ = 0;
  };

  static Error NotWellFormed() { return ProtoError("a held google.protobuf.Struct is not well formed"); }

  // The key and Value of an entry of the holder's shape; false for any other.
  static bool ReadEntry(std::string_view bytes, HeldMember* member) {
    WireFields fields(bytes);
    if (!fields.Next() || fields.number() != 1 || fields.type() != WireType::WIRETYPE_LENGTH_DELIMITED) return false;
    const std::string_view key = fields.bytes();
    if (!fields.Next() || fields.number() != 2 || fields.type() != WireType::WIRETYPE_LENGTH_DELIMITED) return false;
    const std::string_view value = fields.bytes();
    return !fields.Next() && fields.ok() && member->Set(bytes, key, value);
  }

  // Held members, a few of them on the stack: a large payload is a great
  // many small objects.
  class HeldMembers {
   public:
    // Room for this many past the few.
    explicit HeldMembers(size_t expected = 0) {
      if (expected > kFew) many_.reserve(expected);
    }
    void Add(const HeldMember& member) {
      if (count_ == kFew) many_.assign(few_.begin(), few_.end());
      if (count_ < kFew) {
        few_[count_] = member;
      } else {
        many_.push_back(member);
      }
      ++count_;
    }
    // Sorts them by name; false where a name is given twice. Names that
    // come sorted are only looked at.
    bool SortOnce() {
      std::span<HeldMember> all = members();
      if (all.size() < 2) return true;
      for (HeldMember& member : all) member.SetPrefix();
      if (!std::is_sorted(all.begin(), all.end())) std::sort(all.begin(), all.end());
      for (size_t i = 1; i < all.size(); ++i) {
        if (all[i - 1].SameKey(all[i])) return false;
      }
      return true;
    }
    std::span<HeldMember> members() { return count_ <= kFew ? std::span(few_.data(), count_) : std::span(many_); }

   private:
    static constexpr size_t kFew = 8;
    std::array<HeldMember, kFew> few_;
    std::vector<HeldMember> many_;
    size_t count_ = 0;
  };

  Error WriteHeldMembers(HeldMembers& held) {
    const std::span<HeldMember> members = held.members();
    sink_.BeginObject(members.size());
    for (const HeldMember& member : members) {
      const std::string_view key = member.key();
      if (!ValidText(key)) return ProtoError("field google.protobuf.Struct.fields holds invalid UTF-8");
      sink_.Key(key);
      if (Error err = HeldValue(member.value(key))) return err;
    }
    sink_.EndObject();
    return nullptr;
  }

  // A Struct's bytes as the message library reads them.
  Error ParsedStruct(std::string_view bytes) {
    google::protobuf::Struct parsed;
    if (!parsed.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) return NotWellFormed();
    return MapMembers(parsed);
  }

  // A generated Struct with held members: the entries among its unknown
  // fields, sent after those of its map.
  Error HeldStructMembers(const google::protobuf::Struct& s) {
    const google::protobuf::UnknownFieldSet& unknown = s.GetReflection()->GetUnknownFields(s);
    HeldMembers held(unknown.field_count());
    bool shaped = s.fields_size() == 0;
    // The text of a member is about the size of its held bytes.
    size_t bytes = 0;
    for (int i = 0; shaped && i < unknown.field_count(); ++i) {
      const google::protobuf::UnknownField& entry = unknown.field(i);
      HeldMember member;
      shaped = entry.number() == google::protobuf::Struct::kFieldsFieldNumber &&
               entry.type() == google::protobuf::UnknownField::TYPE_LENGTH_DELIMITED &&
               ReadEntry(entry.length_delimited(), &member);
      if (shaped) held.Add(member);
      bytes += shaped ? entry.length_delimited().size() : 0;
    }
    if (shaped && held.SortOnce()) {
      sink_.Expect(bytes);
      return WriteHeldMembers(held);
    }
    return ParsedStruct(s.SerializeAsString());
  }

  // A held Struct: its entries' bytes.
  Error HeldStruct(std::string_view bytes) {
    HeldMembers held;
    WireFields fields(bytes);
    bool shaped = true;
    while (shaped && fields.Next()) {
      HeldMember member;
      shaped = fields.number() == google::protobuf::Struct::kFieldsFieldNumber &&
               fields.type() == WireType::WIRETYPE_LENGTH_DELIMITED && ReadEntry(fields.bytes(), &member);
      if (shaped) held.Add(member);
    }
    if (shaped && fields.ok() && held.SortOnce()) return WriteHeldMembers(held);
    return ParsedStruct(bytes);
  }

  // A held ListValue: its items' bytes, each a Value.
  Error HeldList(std::string_view bytes) {
    size_t count = 0;
    bool shaped = true;
    WireFields fields(bytes);
    while (shaped && fields.Next()) {
      shaped = fields.number() == google::protobuf::ListValue::kValuesFieldNumber &&
               fields.type() == WireType::WIRETYPE_LENGTH_DELIMITED;
      ++count;
    }
    if (shaped && fields.ok()) {
      sink_.BeginArray(count);
      WireFields items(bytes);
      while (items.Next()) {
        if (Error err = HeldValue(items.bytes())) return err;
      }
      sink_.EndArray();
      return nullptr;
    }
    google::protobuf::ListValue parsed;
    if (!parsed.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) return NotWellFormed();
    return GeneratedList(parsed);
  }

  // A held Value: its one field of its kind.
  Error HeldValue(std::string_view bytes) {
    using google::protobuf::Value;
    using Lite = google::protobuf::internal::WireFormatLite;
    WireFields fields(bytes);
    if (fields.Next()) {
      const uint32_t tag = Lite::MakeTag(fields.number(), fields.type());
      const uint64_t scalar = fields.number_value();
      const std::string_view inner = fields.bytes();
      if (!fields.Next() && fields.ok()) {
        switch (tag) {
          case Lite::MakeTag(Value::kNullValueFieldNumber, WireType::WIRETYPE_VARINT):
            sink_.Literal("null");
            return nullptr;
          case Lite::MakeTag(Value::kBoolValueFieldNumber, WireType::WIRETYPE_VARINT):
            sink_.Literal(scalar != 0 ? "true" : "false");
            return nullptr;
          case Lite::MakeTag(Value::kNumberValueFieldNumber, WireType::WIRETYPE_FIXED64):
            return HeldNumber(scalar);
          case Lite::MakeTag(Value::kStringValueFieldNumber, WireType::WIRETYPE_LENGTH_DELIMITED):
            return ValueText(inner);
          case Lite::MakeTag(Value::kStructValueFieldNumber, WireType::WIRETYPE_LENGTH_DELIMITED):
            return HeldStruct(inner);
          case Lite::MakeTag(Value::kListValueFieldNumber, WireType::WIRETYPE_LENGTH_DELIMITED):
            return HeldList(inner);
          default:
            break;
        }
      }
    }
    Value parsed;
    if (!parsed.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) return NotWellFormed();
    return GeneratedValue(parsed);
  }

  Error HeldNumber(uint64_t bits) {
    double number = 0;
    std::memcpy(&number, &bits, sizeof number);
    return ValueNumber(number);
  }

  // A Value's number and its text, held or generated alike.
  Error ValueNumber(double number) {
    if (!std::isfinite(number)) {
      return ProtoError("a Value message holds the number " + NonFiniteWord(number) + ", which JSON cannot show");
    }
    Float(number, 64);
    return nullptr;
  }
  Error ValueText(std::string_view text) {
    if (!ValidText(text)) return ProtoError("field google.protobuf.Value.string_value holds invalid UTF-8");
    sink_.String(text);
    return nullptr;
  }

  template <class T>
  void Number(T v, bool quoted) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    const std::string_view text(buf, r.ptr - buf);
    if (quoted) {
      sink_.PlainString(text);
    } else {
      sink_.Literal(text);
    }
  }

  // One value of a field: index -1 for a singular field, else the element.
  // A singular string's text may come read already.
  // `text` and `read` are the field's text or value when read already,
  // `reader` the field's reader when `m` is of its class, `plan` the field's
  // plan when the field is one of its type's own.
  Error Singular(const Message& m, const Reflection* r, const FieldDescriptor* f, int index,
                 const std::string* text = nullptr, const ReadValue* read = nullptr,
                 const FieldReader* reader = nullptr, const FieldPlan* plan = nullptr) {
    const FieldReader::Read direct = reader != nullptr ? reader->read : FieldReader::Read::kNone;
    const bool rep = index >= 0;
    switch (f->cpp_type()) {
      case FieldDescriptor::CPPTYPE_INT32:
        Number(read  ? static_cast<int32_t>(read->i)
               : rep ? r->GetRepeatedInt32(m, f, index)
                     : r->GetInt32(m, f),
               false);
        return nullptr;
      case FieldDescriptor::CPPTYPE_UINT32:
        Number(read  ? static_cast<uint32_t>(read->u)
               : rep ? r->GetRepeatedUInt32(m, f, index)
                     : r->GetUInt32(m, f),
               false);
        return nullptr;
      case FieldDescriptor::CPPTYPE_INT64:
        Number(read ? read->i : rep ? r->GetRepeatedInt64(m, f, index) : r->GetInt64(m, f), true);
        return nullptr;
      case FieldDescriptor::CPPTYPE_UINT64:
        Number(read ? read->u : rep ? r->GetRepeatedUInt64(m, f, index) : r->GetUInt64(m, f), true);
        return nullptr;
      case FieldDescriptor::CPPTYPE_DOUBLE:
        Float(read ? read->d : rep ? r->GetRepeatedDouble(m, f, index) : r->GetDouble(m, f), 64);
        return nullptr;
      case FieldDescriptor::CPPTYPE_FLOAT:
        Float(read ? read->d : rep ? r->GetRepeatedFloat(m, f, index) : r->GetFloat(m, f), 32);
        return nullptr;
      case FieldDescriptor::CPPTYPE_BOOL:
        sink_.Literal((read  ? read->i != 0
                       : rep ? r->GetRepeatedBool(m, f, index)
                             : r->GetBool(m, f))
                          ? "true"
                          : "false");
        return nullptr;
      case FieldDescriptor::CPPTYPE_ENUM: {
        const google::protobuf::EnumDescriptor* type = f->enum_type();
        if (type->name() == "NullValue" && type->full_name() == "google.protobuf.NullValue") {
          sink_.Literal("null");
          return nullptr;
        }
        int v = read ? static_cast<int>(read->i) : rep ? r->GetRepeatedEnumValue(m, f, index) : r->GetEnumValue(m, f);
        const auto* ev = type->FindValueByNumber(v);
        if (ev) {
          sink_.EnumName(ev->name());
        } else {
          Number(v, false);
        }
        return nullptr;
      }
      case FieldDescriptor::CPPTYPE_STRING: {
        std::string scratch;
        const std::string& s = text != nullptr                                    ? *text
                               : rep && direct == FieldReader::Read::kElementText ? reader->value.element_text(m, index)
                               : rep ? r->GetRepeatedStringReference(m, f, index, &scratch)
                                     : r->GetStringReference(m, f, &scratch);
        if (f->type() == FieldDescriptor::TYPE_BYTES) {
          sink_.PlainString(pkg::strutil::Base64(s));
        } else if (!ValidText(s)) {
          return ProtoError("field " + f->full_name() + " holds invalid UTF-8");
        } else {
          sink_.String(s);
        }
        return nullptr;
      }
      case FieldDescriptor::CPPTYPE_MESSAGE:
        if (rep) {
          return MessageValue(direct == FieldReader::Read::kElement ? reader->value.element(m, index)
                                                                    : r->GetRepeatedMessage(m, f, index),
                              {}, f->message_type());
        }
        if (plan != nullptr && plan->message_type == nullptr) {
          plan->message_type = f->message_type();
          plan->message_plan = &PlanOf(plan->message_type);
        }
        return MessageValue(direct == FieldReader::Read::kMessage ? reader->value.message(m) : r->GetMessage(m, f), {},
                            plan != nullptr ? plan->message_type : f->message_type(), nullptr,
                            plan != nullptr ? plan->message_plan : nullptr);
    }
    return nullptr;
  }

  void Float(double v, int bits) {
    if (std::isnan(v)) {
      sink_.PlainString("NaN");
    } else if (std::isinf(v)) {
      sink_.PlainString(v > 0 ? "Infinity" : "-Infinity");
    } else {
      sink_.Literal(FormatJSONFloat(v, bits));
    }
  }

  template <class Generated>
  static void SecondsNanos(const Message& m, const Descriptor* d, int64_t* secs, int32_t* nanos) {
    // The library's own class read directly; another pool's copy of the
    // type through reflection.
    if (const auto* g = google::protobuf::DynamicCastToGenerated<Generated>(&m)) {
      *secs = g->seconds();
      *nanos = g->nanos();
      return;
    }
    const Reflection* r = m.GetReflection();
    // seconds = 1 and nanos = 2, declared in that order.
    *secs = r->GetInt64(m, d->field(0));
    *nanos = r->GetInt32(m, d->field(1));
  }

  Error TimestampValue(const Message& m, const Descriptor* d) {
    int64_t secs;
    int32_t nanos;
    SecondsNanos<google::protobuf::Timestamp>(m, d, &secs, &nanos);
    if (secs < kMinTimestampSeconds || secs > kMaxTimestampSeconds) {
      return ProtoError(fmt::format("a time of {} seconds is outside the years 1 to 9999", secs));
    }
    if (nanos < 0 || nanos > kNanosPerSecond) {
      return ProtoError(fmt::format("a time holds {} nanoseconds, more than a second or below zero", nanos));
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
    // The year is 0001 to 9999 within the range checked above.
    char buf[32];
    char* p = Put2(buf, static_cast<unsigned>(year / 100));
    p = Put2(p, static_cast<unsigned>(year % 100));
    *p++ = '-';
    p = Put2(p, month);
    *p++ = '-';
    p = Put2(p, day);
    *p++ = 'T';
    p = Put2(p, static_cast<unsigned>(rem / 3600));
    *p++ = ':';
    p = Put2(p, static_cast<unsigned>(rem / 60 % 60));
    *p++ = ':';
    p = Put2(p, static_cast<unsigned>(rem % 60));
    p = PutFraction(p, nanos);
    *p++ = 'Z';
    sink_.Time(std::string_view(buf, p - buf));
    return nullptr;
  }

  Error DurationValue(const Message& m, const Descriptor* d) {
    int64_t secs;
    int32_t nanos;
    SecondsNanos<google::protobuf::Duration>(m, d, &secs, &nanos);
    if (secs < -kMaxDurationSeconds || secs > kMaxDurationSeconds) {
      return ProtoError(fmt::format("a duration of {} seconds is longer than 10000 years", secs));
    }
    if (nanos <= -kNanosPerSecond || nanos >= kNanosPerSecond) {
      return ProtoError(fmt::format("a duration holds {} nanoseconds, a whole second or more", nanos));
    }
    if ((secs > 0 && nanos < 0) || (secs < 0 && nanos > 0)) {
      return ProtoError("a duration has seconds and nanoseconds of opposite signs");
    }
    char buf[40];
    char* p = buf;
    if (secs < 0 || nanos < 0) {
      *p++ = '-';
      secs = -secs;
      nanos = -nanos;
    }
    p = std::to_chars(p, buf + sizeof buf, secs).ptr;
    p = PutFraction(p, nanos);
    *p++ = 's';
    sink_.PlainString(std::string_view(buf, p - buf));
    return nullptr;
  }

  Error KnownValue(const Message& m) {
    if (const auto* v = google::protobuf::DynamicCastToGenerated<google::protobuf::Value>(&m))
      return GeneratedValue(*v);
    const Descriptor* d = m.GetDescriptor();
    const Reflection* r = m.GetReflection();
    // A Value's one oneof is its kind.
    const FieldDescriptor* f = r->GetOneofFieldDescriptor(m, d->oneof_decl(0));
    if (!f) return ProtoError("a Value message holds no value of any kind");
    if (f->number() == 2) {
      double v = r->GetDouble(m, f);
      if (std::isnan(v) || std::isinf(v)) {
        return ProtoError("a Value message holds the number " + NonFiniteWord(v) + ", which JSON cannot show");
      }
    }
    return Singular(m, r, f, -1);
  }

  // A generated Value read as its class holds it, as KnownValue reads
  // another: a large payload is a great many of them.
  Error GeneratedValue(const google::protobuf::Value& v) {
    using google::protobuf::Value;
    switch (v.kind_case()) {
      case Value::kNullValue:
        sink_.Literal("null");
        return nullptr;
      case Value::kNumberValue:
        return ValueNumber(v.number_value());
      case Value::kStringValue:
        return ValueText(v.string_value());
      case Value::kBoolValue:
        sink_.Literal(v.bool_value() ? "true" : "false");
        return nullptr;
      case Value::kStructValue:
        return StructMembers(v.struct_value());
      case Value::kListValue:
        return GeneratedList(v.list_value());
      case Value::KIND_NOT_SET:
        break;
    }
    return ProtoError("a Value message holds no value of any kind");
  }

  Error GeneratedList(const google::protobuf::ListValue& list) {
    sink_.BeginArray(list.values_size());
    for (const google::protobuf::Value& item : list.values()) {
      if (Error err = GeneratedValue(item)) return err;
    }
    sink_.EndArray();
    return nullptr;
  }

  Error FieldMaskValue(const Message& m) {
    const FieldDescriptor* f = m.GetDescriptor()->FindFieldByNumber(1);
    const Reflection* r = m.GetReflection();
    std::string joined;
    int n = r->FieldSize(m, f);
    for (int i = 0; i < n; ++i) {
      std::string s = r->GetRepeatedString(m, f, i);
      if (!IsValidFullName(s)) {
        return ProtoError("the field mask path " + pkg::strutil::Quote(s) + " is not a dotted list of field names");
      }
      std::string cc = JSONCamelCase(s);
      if (s != JSONSnakeCase(cc)) {
        return ProtoError("the field mask path " + pkg::strutil::Quote(s) +
                          " does not read back the same from its camel-case form");
      }
      if (i > 0) joined.push_back(',');
      joined += cc;
    }
    if (!ValidText(joined)) return ProtoError("a field mask path holds invalid UTF-8");
    sink_.String(joined);
    return nullptr;
  }

  Error AnyValue(const Message& m) {
    const Descriptor* d = m.GetDescriptor();
    const Reflection* r = m.GetReflection();
    std::string type_url = r->GetString(m, d->FindFieldByNumber(1));
    std::string value = r->GetString(m, d->FindFieldByNumber(2));
    if (type_url.empty()) {
      if (value.empty()) {
        sink_.BeginObject(0);
        sink_.EndObject();
        return nullptr;
      }
      return ProtoError("an Any message holds a value but no type URL");
    }
    std::string_view name = type_url;
    if (size_t slash = name.rfind('/'); slash != std::string_view::npos) name = name.substr(slash + 1);
    const Message* prototype = options_.resolver(name);
    if (!prototype) {
      return ProtoError("an Any message holds the unknown type " + pkg::strutil::Quote(type_url));
    }
    std::unique_ptr<Message> embedded(prototype->New());
    if (!embedded->ParsePartialFromString(value)) {
      return ProtoError("the value of an Any message of type " + pkg::strutil::Quote(type_url) +
                        " is not valid binary data");
    }
    if (WellKnownKind(embedded->GetDescriptor()) != WellKnown::kNone) {
      if (!ValidText(type_url)) return ProtoError("the type URL of an Any message holds invalid UTF-8");
      sink_.BeginObject(2);
      sink_.Key("@type");
      sink_.String(type_url);
      sink_.Key("value");
      if (Error e = MessageValue(*embedded)) return e;
      sink_.EndObject();
      return nullptr;
    }
    return MessageValue(*embedded, type_url);
  }

  MarshalOptions options_;
  ValueSink& sink_;
  // A populated field, whether it is singular, and for a singular string
  // its text when read already.
  struct Member {
    const FieldDescriptor* field;
    const std::string* text;
    bool singular;
    ReadValue read;
    // The field's reader when the message is of its class.
    const FieldReader* reader;
    // The field's plan; null for an extension.
    const FieldPlan* plan;
  };
  std::vector<Member> fields_;
  std::unordered_map<const Descriptor*, TypePlan> plans_;
};

}  // namespace

void JsonWriter::NewLine(size_t depth) {
  if (indent_.empty()) return;
  out_->push_back('\n');
  if (indent_is_spaces_) {
    out_->append(depth * indent_.size(), ' ');
    return;
  }
  for (size_t i = 0; i < depth; ++i) out_->append(indent_);
}

// Before an element of an array (an object's members follow their key).
void JsonWriter::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (written_.empty()) return;
  if (written_.back()++ > 0) out_->push_back(',');
  NewLine(written_.size());
}

void JsonWriter::Close(char c) {
  const size_t written = written_.back();
  written_.pop_back();
  if (written > 0) NewLine(written_.size());
  out_->push_back(c);
}

void JsonWriter::BeginObject(size_t) {
  BeforeValue();
  out_->push_back('{');
  written_.push_back(0);
}

void JsonWriter::Key(std::string_view name) { KeyText(name, false); }

// Room made at once rather than by doubling: a large text is not copied as
// it grows, and what is not written is never touched. An eighth more than
// foreseen, so that a text a little longer (the brackets and names around
// the foreseen part, a few escapes) is not copied whole at its last bytes.
void JsonWriter::Expect(size_t bytes) { out_->reserve(out_->size() + bytes + bytes / 8); }

void JsonWriter::FieldKey(std::string_view name) { KeyText(name, true); }

void JsonWriter::KeyText(std::string_view name, bool plain) {
  const bool first = written_.back()++ == 0;
  constexpr size_t kShort = 60;
  if (indent_.empty() && name.size() <= kShort && (plain || PlainLength(name, escape_html_) == name.size())) {
    // Compact: the comma, the quoted name and the colon in one append.
    char text[kShort + 4];
    char* p = text;
    if (!first) *p++ = ',';
    *p++ = '"';
    std::memcpy(p, name.data(), name.size());
    p += name.size();
    *p++ = '"';
    *p++ = ':';
    out_->append(text, p - text);
    after_key_ = true;
    return;
  }
  const size_t depth = written_.size();
  constexpr size_t kLine = 120;
  if (!indent_.empty() && name.size() + depth * indent_.size() <= kLine &&
      (plain || PlainLength(name, escape_html_) == name.size())) {
    // Indented: the comma, the line break and indent, the quoted name and
    // ": " in one append.
    char text[kLine + 6];
    char* p = text;
    if (!first) *p++ = ',';
    *p++ = '\n';
    if (indent_is_spaces_) {
      std::memset(p, ' ', depth * indent_.size());
      p += depth * indent_.size();
    } else {
      for (size_t i = 0; i < depth; ++i, p += indent_.size()) std::memcpy(p, indent_.data(), indent_.size());
    }
    *p++ = '"';
    std::memcpy(p, name.data(), name.size());
    p += name.size();
    *p++ = '"';
    *p++ = ':';
    *p++ = ' ';
    out_->append(text, p - text);
    after_key_ = true;
    return;
  }
  if (!first) out_->push_back(',');
  NewLine(depth);
  AppendQuoted(out_, name, escape_html_);
  out_->append(indent_.empty() ? ":" : ": ");
  after_key_ = true;
}

void JsonWriter::EndObject() { Close('}'); }

void JsonWriter::BeginArray(size_t) {
  BeforeValue();
  out_->push_back('[');
  written_.push_back(0);
}

void JsonWriter::EndArray() { Close(']'); }

void JsonWriter::String(std::string_view text) {
  BeforeValue();
  AppendQuoted(out_, text, escape_html_);
}

void JsonWriter::PlainString(std::string_view text) {
  BeforeValue();
  AppendPlainQuoted(out_, text);
}

void JsonWriter::Literal(std::string_view text) {
  BeforeValue();
  out_->append(text);
}

// Through the registry: it registers the type's file first, and a name the
// pool has not built yet is looked up under its schema lock.
size_t MapKeyReads() { return g_map_key_reads; }

const Message* ResolveGeneratedType(std::string_view full_name) { return pkg::protoregistry::Prototype(full_name); }

Error VisitMessage(const Message& message, const MarshalOptions& options, ValueSink& sink) {
  return Printer(options, sink).MessageValue(message);
}

struct MessageWalk::State {
  Printer printer;
};

MessageWalk::MessageWalk(const MarshalOptions& options, ValueSink& sink)
    : state_(std::make_unique<State>(State{Printer(options, sink)})) {}

MessageWalk::~MessageWalk() = default;

Error MessageWalk::Visit(const Message& message) { return state_->printer.MessageValue(message); }

Result<std::string> Marshal(const Message& message, const MarshalOptions& options) {
  std::string out;
  if (Error e = MarshalAppend(message, options, &out)) return e;
  return out;
}

Error MarshalAppend(const Message& message, const MarshalOptions& options, std::string* out) {
  const size_t before = out->size();
  JsonWriter writer(out, options);
  if (Error e = VisitMessage(message, options, writer)) {
    out->resize(before);
    return e;
  }
  return nullptr;
}

}  // namespace pkg::protojson
