/*
 * Checks protobuf messages against the validation options in their schemas and gathers what breaks
 * them as violations, each tied to a field path. The options of a message type are read into a
 * plan, which a process-wide cache keeps by descriptor; a walker then follows the plan through the
 * message by reflection, going down into nested messages with the plans of their types. Types may
 * hold each other in a cycle, so a plan is filled in two stages and a settling function finishes
 * the flags that a half-filled neighbour left open. A second, smaller pair of plan and walker
 * looks at certificate texts alone, without reading the other rules. Both walkers write into a
 * Violations object that the caller owns and that must outlive them.
 */
#include "pkg/genutil/validate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <re2/re2.h>

#include "oru/options.pb.h"
#include "pkg/genutil/plan_cache.h"
#include "pkg/genutil/rule.h"
#include "pkg/logutil/private_key.h"
#include "zarvok/cloud/priv/validation.pb.h"
#include "zarvok/cloud/validation.pb.h"

namespace pkg::genutil {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::OneofDescriptor;
using google::protobuf::Reflection;

constexpr std::string_view kRequired = "Field is required";
constexpr std::string_view kInvalidEnum = "Invalid enum value";
constexpr std::string_view kNotUnique = "Elements must be unique";
constexpr std::string_view kOneOfMissing = "One of the options must be selected";
constexpr std::string_view kHoldsPrivateKey =
    "holds a private key, which would be sent as a certificate; give the certificate alone";

// The certificate rule: the violation of a certificate's text, if any.
void CheckCertificate(std::string_view value, const MaskedField::Ptr& s, Violations& v) {
  // The violation carries the fixed text and the field's path, not the value, so a key that was
  // found is not repeated in the error.
  if (pkg::logutil::HoldsPrivateKey(value)) v.Add(s, std::string(kHoldsPrivateKey));
}

// A compiled pattern, or none: a null `re` stands for a field without the option. The unique_ptr
// makes the type move-only.
struct Pattern {
  std::unique_ptr<RE2> re;
  std::string text;  // as the schema writes it

  bool empty() const { return re == nullptr; }
  // Dereferences `re`, so callers test empty() first.
  bool Matches(const std::string& s) const { return RE2::FullMatch(s, *re); }
  std::string Message() const { return "Field does not match the pattern /" + text + "/"; }
};

// Declared ahead because the two plans refer to each other: a message plan owns its field plans,
// and a field plan points at the plan of the message type it holds.
struct MessagePlan;

// The rules of one field, as its options state them.
struct FieldPlan {
  const FieldDescriptor* field = nullptr;
  bool required = false;
  // `value` bounds a number (for a Duration, its seconds), `size` the count of elements in a list
  // or map, `length` the characters of a string or the bytes of a bytes field, and `bytes` the
  // encoded size. The string "é" has length 1 and 2 bytes.
  Rule value, size, length, bytes;
  Pattern pattern;
  bool unique = false;
  bool certificate = false;  // FillsCertificate
  // The two key rules are applied to the keys of a map field; the walks of other fields do not
  // look at them.
  Rule key_length;
  Pattern key_pattern;
  // The plan of the field's message type (of a map: of the value type);
  // descended into when it has rules.
  const MessagePlan* nested = nullptr;
  // Whether one of the rules above is set. Rules inside the nested message type do not count here;
  // `nested` tells of those.
  bool own_rules = false;
  // The private family's test of an enumeration number: one of the declared
  // numbers, so a gap fails too. The public one: at most the highest.
  bool declared_enum_only = false;
};

// The checks of one oneof. `option_names` holds its members in declaration order, as
// MaskedField::OneOf is given them.
struct OneofPlan {
  const OneofDescriptor* oneof = nullptr;
  bool exactly_one = false;
  std::vector<std::string> option_names;
};

// One check of a message's walk: a field outside oneofs, or a oneof.
struct Step {
  const FieldPlan* field = nullptr;
  size_t oneof = 0;  // index into MessagePlan::oneofs when field is null
};

// The plan of one message type. Steps point at the FieldPlans that `by_index` owns, so those sit
// behind unique_ptr and must not be replaced once the steps are made.
struct MessagePlan {
  // Fields with rules or a message type, outside oneofs, in declaration
  // order, and the oneofs with checks: after the fields, or, where the file
  // asks for it (oru.oneofs_in_place), each at its first option's place.
  std::vector<Step> steps;
  // Holds just the oneofs that have something to check, so a position here is not the oneof's
  // index in the descriptor.
  std::vector<OneofPlan> oneofs;
  // Every field's plan by field index.
  std::vector<std::unique_ptr<FieldPlan>> by_index;
  // False lets the walk leave a message at once. It takes in the rules of nested types, and for
  // types in a cycle it is final only after SettlePlan.
  bool has_rules = false;
};

Pattern CompilePattern(const std::string& text) {
  Pattern p;
  if (text.empty()) return p;
  RE2::Options options;
  // RE2's own logging is off because the failure is printed below, together with the pattern.
  options.set_log_errors(false);
  // The group keeps both anchors around the whole alternation: "a|b" becomes "^(a|b)$", not
  // "^a|b$".
  p.re = std::make_unique<RE2>("^(" + text + ")$", options);
  if (!p.re->ok()) {
    std::fprintf(stderr, "invalid pattern /%s/ in a schema: %s\n", text.c_str(), p.re->error().c_str());
    // The pattern comes from a schema built into the program, not from the message being checked,
    // so a bad one ends the process as a bad bound does in Rule::Parse.
    std::abort();
  }
  p.text = text;
  return p;
}

bool IsWellKnown(const Descriptor* d) { return d->file()->package() == "google.protobuf"; }

// Tells the wrapper types by shape: Int64Value ends in "Value" and has the one field `value`. The
// length test leaves out the type named just "Value", and the field name leaves out ListValue,
// whose one field is `values`.
bool IsWrapper(const Descriptor* d) {
  return IsWellKnown(d) && d->name().size() > 5 && d->name().compare(d->name().size() - 5, 5, "Value") == 0 &&
         d->field_count() == 1 && d->field(0)->name() == "value";
}

bool IsDuration(const Descriptor* d) { return d->full_name() == "google.protobuf.Duration"; }

template <typename Public, typename Private>
std::string StringOption(const google::protobuf::FieldOptions& o, const Public& pub, const Private& priv) {
  // The public option wins and the private one fills in when it is empty, so a public option set
  // to an empty text counts as not given.
  std::string s = o.GetExtension(pub);
  return s.empty() ? o.GetExtension(priv) : s;
}

std::unique_ptr<FieldPlan> ReadField(const FieldDescriptor* f) {
  namespace pub = zarvok::cloud;
  namespace priv = zarvok::cloud::priv;
  const auto& o = f->options();
  auto fp = std::make_unique<FieldPlan>();
  fp->field = f;
  // The value and text rules of a map speak of its values, so the unit is taken from the value
  // type, not from the map's entry type.
  const FieldDescriptor* target = f->is_map() ? f->message_type()->map_value() : f;
  Rule::Unit unit = target->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE && IsDuration(target->message_type())
                        ? Rule::Unit::kSeconds
                        : Rule::Unit::kPlain;
  const std::string& where = f->full_name();
  fp->required = o.GetExtension(pub::required) || o.GetExtension(priv::required);
  fp->value = Rule::Parse(StringOption(o, pub::value, priv::value), unit, where);
  fp->size = Rule::Parse(StringOption(o, pub::size, priv::size), Rule::Unit::kPlain, where);
  fp->length = Rule::Parse(StringOption(o, pub::length, priv::length), Rule::Unit::kPlain, where);
  fp->bytes = Rule::Parse(StringOption(o, pub::bytes, priv::bytes), Rule::Unit::kPlain, where);
  fp->pattern = CompilePattern(StringOption(o, pub::pattern, priv::pattern));
  fp->unique = o.GetExtension(pub::unique) || o.GetExtension(priv::unique);
  fp->certificate = FillsCertificate(f);
  std::string key_length, key_pattern;
  // Chosen by presence and taken whole: with a public map_key that gives a length alone, the key
  // pattern stays empty even if the private option has one.
  if (o.HasExtension(pub::map_key)) {
    key_length = o.GetExtension(pub::map_key).length();
    key_pattern = o.GetExtension(pub::map_key).pattern();
  } else if (o.HasExtension(priv::map_key)) {
    key_length = o.GetExtension(priv::map_key).length();
    key_pattern = o.GetExtension(priv::map_key).pattern();
  }
  fp->key_length = Rule::Parse(key_length, Rule::Unit::kPlain, where);
  fp->key_pattern = CompilePattern(key_pattern);
  // Goes by presence, not content: a private `required` written as false also selects the stricter
  // enumeration test. The private length, bytes and pattern options do not select it.
  fp->declared_enum_only = o.HasExtension(priv::required) || o.HasExtension(priv::value) ||
                           o.HasExtension(priv::size) || o.HasExtension(priv::unique);
  // Must name each rule kept in FieldPlan. A rule left out here would not be run on a field that
  // has no other rule and no nested plan, as no step is made for it.
  fp->own_rules = fp->required || !fp->value.empty() || !fp->size.empty() || !fp->length.empty() ||
                  !fp->bytes.empty() || !fp->pattern.empty() || fp->unique || fp->certificate ||
                  !fp->key_length.empty() || !fp->key_pattern.empty();
  return fp;
}

// Fills the plan of `d` in place, since other plans may already point at it while it is being
// filled. `nested` gives the plan of a held type, which can lead back to `d`.
void FillPlan(const Descriptor* d, MessagePlan& plan, const PlanCache<MessagePlan>::Nested& nested) {
  plan.by_index.resize(d->field_count());
  for (int i = 0; i < d->field_count(); ++i) {
    plan.by_index[i] = ReadField(d->field(i));
    plan.has_rules = plan.has_rules || plan.by_index[i]->own_rules;
  }
  // Own rules are known before descending, so a cycle back here sees them.
  for (int i = 0; i < d->field_count(); ++i) {
    const FieldDescriptor* f = d->field(i);
    const FieldDescriptor* target = f->is_map() ? f->message_type()->map_value() : f;
    // Well-known types get no plan of their own: Singular reads wrappers and durations directly,
    // and types such as Struct have no options of these families to read.
    if (target->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE && !IsWellKnown(target->message_type())) {
      // Kept by address, so the cache must not move a plan once it has handed it out.
      plan.by_index[i]->nested = &nested(target->message_type());
      // In a cycle the held plan may still be half filled and show false here; SettlePlan corrects
      // that later.
      plan.has_rules = plan.has_rules || plan.by_index[i]->nested->has_rules;
    }
  }
  // Counts real oneofs only. The synthetic ones that proto3 makes for `optional` fields come after
  // them in the descriptor, so the indexes below the count are the real ones.
  for (int i = 0; i < d->real_oneof_decl_count(); ++i) {
    const OneofDescriptor* o = d->oneof_decl(i);
    OneofPlan op;
    op.oneof = o;
    op.exactly_one = o->options().GetExtension(zarvok::cloud::exactly_one) ||
                     o->options().GetExtension(zarvok::cloud::priv::exactly_one) ||
                     o->options().GetExtension(oru::exactly_one);
    bool rules = op.exactly_one;
    for (int j = 0; j < o->field_count(); ++j) {
      op.option_names.push_back(o->field(j)->name());
      const FieldPlan* fp = plan.by_index[o->field(j)->index()].get();
      // An option with a message type keeps the oneof even if that type shows no rules yet, as
      // settling may still find some.
      rules = rules || fp->own_rules || fp->nested;
    }
    // The rules of the options themselves were counted by the two loops above; exactly_one is the
    // one thing a oneof adds.
    plan.has_rules = plan.has_rules || op.exactly_one;
    if (rules) plan.oneofs.push_back(std::move(op));
  }
  const bool in_place = d->file()->options().GetExtension(oru::oneofs_in_place);
  // One flag per kept oneof, so that its second and later options do not add it again.
  std::vector<bool> placed(plan.oneofs.size(), false);
  for (int i = 0; i < d->field_count(); ++i) {
    const FieldDescriptor* f = d->field(i);
    const FieldPlan* fp = plan.by_index[i].get();
    // Null for a proto3 `optional` field too, which therefore gets a step of its own like a plain
    // field.
    if (f->real_containing_oneof() == nullptr) {
      if (fp->own_rules || fp->nested) plan.steps.push_back({.field = fp});
      continue;
    }
    // For fields a, oneof {b, c}, d the steps are a, oneof, d when in place, and a, d, oneof
    // otherwise.
    for (size_t k = 0; in_place && k < plan.oneofs.size(); ++k) {
      if (plan.oneofs[k].oneof == f->real_containing_oneof() && !placed[k]) {
        plan.steps.push_back({.oneof = k});
        placed[k] = true;
      }
    }
  }
  // Without in-place order nothing has been placed yet, so the kept oneofs all land here, behind
  // the fields.
  for (size_t k = 0; k < plan.oneofs.size(); ++k) {
    if (!placed[k]) plan.steps.push_back({.oneof = k});
  }
}

// Rules reached only through a cycle: a plan takes them over from the plans
// of the types it holds, oneof members included.
bool SettlePlan(MessagePlan& plan) {
  // Returns true only if this call switched the flag on. The flag never goes back, so repeated
  // passes over a cycle come to rest. Example: A holds B and then C, B holds A, and only C has
  // rules. B is filled while A still shows false; once A has taken the flag from C, this call
  // gives it to B.
  if (plan.has_rules) return false;
  for (const auto& f : plan.by_index) {
    if (f->nested && f->nested->has_rules) return plan.has_rules = true;
  }
  return false;
}

PlanCache<MessagePlan>& Plans() {
  // Never deleted, so plan references stay good even while other statics are destroyed at exit.
  // The static's initialization is thread-safe.
  static auto* cache = new PlanCache<MessagePlan>(FillPlan, SettlePlan);
  return *cache;
}

// Characters as Unicode code points; each byte of an invalid sequence counts one.
int64_t CodePoints(const std::string& s) {
  // Goes through the text one sequence at a time, and `count` rises once per turn. "caf\xC3\xA9"
  // is 5 bytes and counts 4.
  int64_t count = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size();
  for (size_t i = 0; i < n; ++count) {
    unsigned char c = p[i];
    // The length that the lead byte announces; 0 for a byte that cannot start a sequence, such as
    // a stray continuation byte.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // A sequence cut off by the end of the text is refused before its missing bytes would be read.
    bool ok = len > 0 && i + len <= n;
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; ok && k < len; ++k) {
      ok = (p[i + k] & 0xC0) == 0x80;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if (ok) {
      // The smallest code point that needs each length, which refuses overlong forms. C0 80
      // decodes to 0, below 0x80, so it is invalid: C0 counts one, then 80 counts one, 2 in all.
      // The next line also refuses surrogates and numbers above 0x10FFFF.
      static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      ok = cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    // An invalid sequence moves on by a single byte, so a valid character right behind a broken
    // lead byte is still counted as itself.
    i += ok ? len : 1;
  }
  return count;
}

// Walks a message by its plan: Message goes to Field or Oneof, these to Singular, List or Map, and
// from there back to Message for nested messages. The step passed along is the path so far,
// narrowed by the mask.
class Checker {
 public:
  explicit Checker(Violations& v) : v_(v) {}

  void Message(const google::protobuf::Message& m, const MaskedField::Ptr& step) {
    // The plan is looked up by the message's own descriptor on each level, so the caller needs no
    // plan in hand.
    const MessagePlan& plan = Plans().For(m.GetDescriptor());
    if (!plan.has_rules) return;
    for (const Step& s : plan.steps) {
      if (s.field == nullptr) {
        // A null child step, which the field test below treats as a field to pass over, is handled
        // for oneofs inside Oneof.
        Oneof(m, plan, plan.oneofs[s.oneof], step);
      } else if (auto child = step->Field(s.field->field->name())) {
        Field(m, *s.field, child);
      }
    }
  }

 private:
  void Oneof(const google::protobuf::Message& m, const MessagePlan& plan, const OneofPlan& op,
             const MaskedField::Ptr& step) {
    auto oneof_step = step->OneOf(op.oneof->name(), op.option_names);
    if (!oneof_step) return;
    const FieldDescriptor* set = m.GetReflection()->GetOneofFieldDescriptor(m, op.oneof);
    if (set == nullptr) {
      if (op.exactly_one) v_.Add(oneof_step, std::string(kOneOfMissing));
      return;
    }
    // The mask may cover the oneof but not the member that is set. For an exactly_one oneof that
    // counts as no option selected, as an unset one does.
    auto option_step = step->Field(set->name());
    if (!option_step) {
      if (op.exactly_one) v_.Add(oneof_step, std::string(kOneOfMissing));
      return;
    }
    // Members of a oneof have no step of their own, so their plan comes from `by_index`.
    Field(m, *plan.by_index[set->index()], option_step);
  }

  void Field(const google::protobuf::Message& m, const FieldPlan& fp, const MaskedField::Ptr& s) {
    // Asked first because a map field is also a repeated field.
    if (fp.field->is_map()) {
      Map(m, fp, s);
    } else if (fp.field->is_repeated()) {
      List(m, fp, s);
    } else {
      Singular(m, fp, s);
    }
  }

  void Add(const MaskedField::Ptr& s, std::string message) { v_.Add(s, std::move(message)); }

  void CheckRule(const Rule& r, const Number& n, std::string_view subject, const MaskedField::Ptr& s) {
    // An empty rule passes any number, so callers need not test for it.
    if (!r.empty() && !r.Holds(n)) Add(s, r.Message(subject));
  }

  // Length, bytes and pattern of a string or bytes value.
  void Text(const FieldPlan& fp, const FieldDescriptor* f, const std::string& value, const MaskedField::Ptr& s,
            bool with_bytes) {
    bool is_bytes = f->type() == FieldDescriptor::TYPE_BYTES;
    // Tested here as well as in CheckRule so that code points are not counted for a field without
    // a length rule.
    if (!fp.length.empty()) {
      CheckRule(fp.length, Number::Int(is_bytes ? value.size() : CodePoints(value)), "Length", s);
    }
    if (with_bytes) CheckRule(fp.bytes, Number::Int(value.size()), "Size in bytes", s);
    // Bytes fields are not matched, since a pattern speaks of text.
    if (!fp.pattern.empty() && !is_bytes && !fp.pattern.Matches(value)) Add(s, fp.pattern.Message());
    if (fp.certificate) CheckCertificate(value, s, v_);
  }

  static bool ScalarNumber(const google::protobuf::Message& m, const FieldDescriptor* f, int index, Number& out) {
    // Reads one scalar as a Number: `index` -1 means a singular field, 0 and up an element of a
    // repeated one. Strings and messages return false and leave `out` as it was.
    const Reflection* r = m.GetReflection();
    bool rep = index >= 0;
    switch (f->cpp_type()) {
      case FieldDescriptor::CPPTYPE_INT32:
        out = Number::Int(rep ? r->GetRepeatedInt32(m, f, index) : r->GetInt32(m, f));
        return true;
      case FieldDescriptor::CPPTYPE_INT64:
        out = Number::Int(rep ? r->GetRepeatedInt64(m, f, index) : r->GetInt64(m, f));
        return true;
      case FieldDescriptor::CPPTYPE_UINT32:
        out = Number::Int(rep ? r->GetRepeatedUInt32(m, f, index) : r->GetUInt32(m, f));
        return true;
      case FieldDescriptor::CPPTYPE_UINT64:
        out = Number::Int(rep ? r->GetRepeatedUInt64(m, f, index) : r->GetUInt64(m, f));
        return true;
      case FieldDescriptor::CPPTYPE_BOOL:
        // A bool becomes 0 or 1, so `required` on a bool asks for true.
        out = Number::Int(rep ? r->GetRepeatedBool(m, f, index) : r->GetBool(m, f));
        return true;
      case FieldDescriptor::CPPTYPE_ENUM:
        // The raw number, which may be one the enumeration does not declare; EnumRange depends on
        // seeing it.
        out = Number::Int(rep ? r->GetRepeatedEnumValue(m, f, index) : r->GetEnumValue(m, f));
        return true;
      case FieldDescriptor::CPPTYPE_FLOAT:
        out = Number::Float(rep ? r->GetRepeatedFloat(m, f, index) : r->GetFloat(m, f));
        return true;
      case FieldDescriptor::CPPTYPE_DOUBLE:
        out = Number::Float(rep ? r->GetRepeatedDouble(m, f, index) : r->GetDouble(m, f));
        return true;
      default:
        return false;
    }
  }

  void Value(const Rule& rule, const Number& n, const MaskedField::Ptr& s) { CheckRule(rule, n, "Value", s); }

  void EnumRange(const FieldPlan& fp, const Number& n, const MaskedField::Ptr& s) {
    const auto* e = fp.field->enum_type();
    const int32_t number = static_cast<int32_t>(n.i);
    if (fp.declared_enum_only) {
      if (e->FindValueByNumber(number) == nullptr) Add(s, std::string(kInvalidEnum));
      return;
    }
    // Starts at 0, so the limit is never negative.
    int max = 0;
    for (int i = 0; i < e->value_count(); ++i) max = std::max(max, e->value(i)->number());
    // As unsigned numbers, negatives are larger than any limit, and one comparison covers both
    // ends. With a highest value of 3, a 2 passes even if undeclared, 4 fails, and -1 becomes
    // 4294967295 and fails.
    if (static_cast<uint32_t>(number) > static_cast<uint32_t>(max)) Add(s, std::string(kInvalidEnum));
  }

  void Singular(const google::protobuf::Message& m, const FieldPlan& fp, const MaskedField::Ptr& s) {
    const FieldDescriptor* f = fp.field;
    const Reflection* r = m.GetReflection();
    if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
      // An unset message can break only `required`; the bounds are not tried on a value that is
      // not there.
      if (!r->HasField(m, f)) {
        if (fp.required) Add(s, std::string(kRequired));
        return;
      }
      const google::protobuf::Message& sub = r->GetMessage(m, f);
      const Descriptor* d = f->message_type();
      // A wrapper stands for the scalar inside it, and its presence alone meets `required`: a
      // StringValue that is set to "" passes that test, though its text still has to meet the
      // length and pattern.
      if (IsWrapper(d)) {
        const FieldDescriptor* inner = d->field(0);
        if (inner->cpp_type() == FieldDescriptor::CPPTYPE_STRING) {
          Text(fp, inner, sub.GetReflection()->GetString(sub, inner), s, true);
        } else if (Number n; ScalarNumber(sub, inner, -1, n)) {
          Value(fp.value, n, s);
        }
        return;
      }
      CheckRule(fp.bytes, Number::Int(sub.ByteSizeLong()), "Size in bytes", s);
      if (IsDuration(d) && !fp.value.empty()) {
        // Field 1 of Duration is its seconds, the unit in which the bounds were parsed: "1m-10m"
        // is 60 to 600.
        Value(fp.value, Number::Int(sub.GetReflection()->GetInt64(sub, d->FindFieldByNumber(1))), s);
      }
      if (fp.nested && fp.nested->has_rules) Message(sub, s);
      return;
    }
    if (f->has_presence() && !r->HasField(m, f)) {  // an unset optional scalar
      if (fp.required) Add(s, std::string(kRequired));
      return;
    }
    if (f->cpp_type() == FieldDescriptor::CPPTYPE_STRING) {
      std::string value = r->GetString(m, f);
      // Does not return, so an empty text goes on to the other rules: with `required` and a length
      // of "1-10" it gives two violations.
      if (fp.required && value.empty()) Add(s, std::string(kRequired));
      Text(fp, f, value, s, true);
      return;
    }
    Number n;
    // The result needs no test: messages and strings have returned above, and the kinds left are
    // all numbers.
    ScalarNumber(m, f, -1, n);
    bool zero = n.integral ? n.i == 0 : n.d == 0;
    // Zero counts as missing, also for an `optional` field that was explicitly set to it.
    if (fp.required && zero) Add(s, std::string(kRequired));
    // For a singular enumeration the number is tested only under `required`; in a list any rule of
    // the field brings the test, as List does.
    if (fp.required && f->cpp_type() == FieldDescriptor::CPPTYPE_ENUM) EnumRange(fp, n, s);
    Value(fp.value, n, s);
  }

  void List(const google::protobuf::Message& m, const FieldPlan& fp, const MaskedField::Ptr& s) {
    const FieldDescriptor* f = fp.field;
    const Reflection* r = m.GetReflection();
    int n = r->FieldSize(m, f);
    CheckRule(fp.size, Number::Int(n), "Number of elements", s);
    // With a size rule, the size governs the list and elements may be empty. Without one,
    // `required` falls on the elements, and each empty string is told at its index.
    bool element_required = fp.required && fp.size.empty();
    UniqueChecker unique;
    for (int i = 0; i < n; ++i) {
      auto es = s->Index(i);
      switch (f->cpp_type()) {
        case FieldDescriptor::CPPTYPE_MESSAGE: {
          const google::protobuf::Message& e = r->GetRepeatedMessage(m, f, i);
          if (fp.nested && fp.nested->has_rules) Message(e, es);
          if (fp.unique) unique.Add(e);
          break;
        }
        case FieldDescriptor::CPPTYPE_STRING: {
          std::string value = r->GetRepeatedString(m, f, i);
          if (element_required && value.empty()) Add(es, std::string(kRequired));
          // The bytes rule is not tried on single elements, hence false.
          Text(fp, f, value, es, false);
          if (fp.unique) unique.Add(std::string_view(value));
          break;
        }
        default: {
          Number v;
          ScalarNumber(m, f, i, v);
          if (f->cpp_type() == FieldDescriptor::CPPTYPE_ENUM && fp.own_rules) EnumRange(fp, v, es);
          Value(fp.value, v, es);
          if (fp.unique) {
            if (v.integral) {
              // A uint64 above the int64 range wraps, 2^64-1 to -1, but two different numbers
              // never wrap to the same one, and a list holds one type, so uniqueness is still
              // judged rightly.
              unique.Add(static_cast<int64_t>(v.i));
            } else {
              // The long double was widened from a float or double, so going back to double loses
              // nothing.
              unique.Add(static_cast<double>(v.d));
            }
          }
        }
      }
    }
    // Told once at the list, however many elements repeat.
    if (fp.unique && !unique.IsUnique()) Add(s, std::string(kNotUnique));
  }

  // The key as text, used for sorting, for the path and for the key rules. A map key can only be
  // an integer, a bool or a string, so the default is not reached.
  static std::string KeyText(const google::protobuf::Message& entry, const FieldDescriptor* key) {
    const Reflection* r = entry.GetReflection();
    switch (key->cpp_type()) {
      case FieldDescriptor::CPPTYPE_STRING: return r->GetString(entry, key);
      case FieldDescriptor::CPPTYPE_INT32: return std::to_string(r->GetInt32(entry, key));
      case FieldDescriptor::CPPTYPE_INT64: return std::to_string(r->GetInt64(entry, key));
      case FieldDescriptor::CPPTYPE_UINT32: return std::to_string(r->GetUInt32(entry, key));
      case FieldDescriptor::CPPTYPE_UINT64: return std::to_string(r->GetUInt64(entry, key));
      case FieldDescriptor::CPPTYPE_BOOL: return r->GetBool(entry, key) ? "true" : "false";
      default: return "";
    }
  }

  void Map(const google::protobuf::Message& m, const FieldPlan& fp, const MaskedField::Ptr& s) {
    const FieldDescriptor* f = fp.field;
    const Reflection* r = m.GetReflection();
    int n = r->FieldSize(m, f);
    CheckRule(fp.size, Number::Int(n), "Number of elements", s);
    const FieldDescriptor* key = f->message_type()->map_key();
    const FieldDescriptor* value = f->message_type()->map_value();
    // Entries in key order, so that reports do not depend on hashing.
    std::vector<std::pair<std::string, const google::protobuf::Message*>> entries;
    for (int i = 0; i < n; ++i) {
      const google::protobuf::Message& e = r->GetRepeatedMessage(m, f, i);
      // Points into the message, which must not change while the entries are in use.
      entries.emplace_back(KeyText(e, key), &e);
    }
    // Sorted as text, so the integer key 10 comes before 9. Keys are unique within a map, so there
    // are no ties to order.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [k, e] : entries) {
      if (!fp.key_length.empty() || !fp.key_pattern.empty()) {
        auto ks = s->Key(k);
        // An integer key is measured by its decimal text: 1000 has length 4.
        if (!fp.key_length.empty()) CheckRule(fp.key_length, Number::Int(CodePoints(k)), "Length", ks);
        if (!fp.key_pattern.empty() && !fp.key_pattern.Matches(k)) Add(ks, fp.key_pattern.Message());
      }
      const Reflection* er = e->GetReflection();
      if (value->cpp_type() == FieldDescriptor::CPPTYPE_STRING) {
        std::string v = er->GetString(*e, value);
        if (!fp.length.empty()) {
          bool is_bytes = value->type() == FieldDescriptor::TYPE_BYTES;
          // A value's violation is told at the map itself; only key violations are told at the
          // key's step.
          CheckRule(fp.length, Number::Int(is_bytes ? v.size() : CodePoints(v)), "Length", s);
        }
        if (!fp.pattern.empty() && value->type() != FieldDescriptor::TYPE_BYTES && !fp.pattern.Matches(v)) {
          Add(s, fp.pattern.Message());
        }
      } else if (value->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
        // The entry's value may be unset, and then there is no message to go into.
        if (fp.nested && fp.nested->has_rules && er->HasField(*e, value)) Message(er->GetMessage(*e, value), s);
      } else if (Number v; !fp.value.empty() && ScalarNumber(*e, value, -1, v)) {
        Value(fp.value, v, s);
      }
    }
  }

  Violations& v_;
};

// The plan of ValidateCertificates, which reads the certificate rule alone:
// the fields outside oneofs that fill a certificate or hold messages that
// may. A oneof is looked into only at a message that has a member set, since
// asking a member for its type builds the schema file that defines it.
struct CertificatePlan {
  // A field to descend into with the plan of what it holds. The plan belongs to the cache and is
  // only pointed at.
  struct Held {
    const FieldDescriptor* field;  // a message, a list or a map of them
    const CertificatePlan* plan;   // of the messages held (of a map: its values)
  };
  std::vector<const FieldDescriptor*> certificates;
  std::vector<Held> held;
  std::vector<const OneofDescriptor*> oneofs;
  // A certificate may be found in a message of the type.
  bool may_hold = false;
};

// The type of the messages a field holds (of a map: its values), when the
// certificate rule may reach into them.
const Descriptor* HeldType(const FieldDescriptor* f) {
  const FieldDescriptor* target = f->is_map() ? f->message_type()->map_value() : f;
  if (target->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE || IsWellKnown(target->message_type())) return nullptr;
  return target->message_type();
}

void FillCertificatePlan(const Descriptor* d, CertificatePlan& plan, const PlanCache<CertificatePlan>::Nested& nested) {
  // Collected without a look at the members, which keeps their types unbuilt until a message sets
  // one.
  for (int i = 0; i < d->real_oneof_decl_count(); ++i) plan.oneofs.push_back(d->oneof_decl(i));
  std::vector<const FieldDescriptor*> messages;
  for (int i = 0; i < d->field_count(); ++i) {
    const FieldDescriptor* f = d->field(i);
    if (f->real_containing_oneof() != nullptr) continue;
    if (FillsCertificate(f)) {
      plan.certificates.push_back(f);
    } else if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
      messages.push_back(f);
    }
  }
  // With a oneof the answer is an assumed yes, since its members were not examined. The flag can
  // therefore be true for a type that has no certificate at all, which costs a walk but misses
  // nothing.
  plan.may_hold = !plan.certificates.empty() || !plan.oneofs.empty();
  // What the type holds itself is known before descending, so a cycle back
  // here sees it.
  for (const FieldDescriptor* f : messages) {
    const Descriptor* type = HeldType(f);
    if (type == nullptr) continue;
    plan.held.push_back({f, &nested(type)});
    plan.may_hold = plan.may_hold || plan.held.back().plan->may_hold;
  }
}

bool SettleCertificatePlan(CertificatePlan& plan) {
  // Switches the flag on at most once, like SettlePlan, so passes over a cycle come to an end.
  if (plan.may_hold) return false;
  for (const auto& h : plan.held) {
    if (h.plan->may_hold) return plan.may_hold = true;
  }
  return false;
}

PlanCache<CertificatePlan>& CertificatePlans() {
  static auto* cache = new PlanCache<CertificatePlan>(FillCertificatePlan, SettleCertificatePlan);
  return *cache;
}

// The walk of ValidateCertificates; its steps and paths are the validator's.
class CertificateChecker {
 public:
  explicit CertificateChecker(Violations& v) : v_(v) {}

  // The caller hands in the plan, already known from Held or looked up for a oneof's member.
  // Violations come in the order certificates, held messages, oneofs, not in declaration order.
  void Message(const google::protobuf::Message& m, const CertificatePlan& plan, const MaskedField::Ptr& step) {
    if (!plan.may_hold) return;
    const Reflection* r = m.GetReflection();
    for (const FieldDescriptor* f : plan.certificates) Texts(m, f, step);
    for (const auto& h : plan.held) {
      if (h.plan->may_hold) Messages(m, h.field, *h.plan, step);
    }
    for (const OneofDescriptor* o : plan.oneofs) {
      const FieldDescriptor* set = r->GetOneofFieldDescriptor(m, o);
      if (set == nullptr) continue;
      if (FillsCertificate(set)) {
        Texts(m, set, step);
      } else if (const Descriptor* type = HeldType(set)) {
        // The member's plan is fetched only now that the member is known to be set, as its type
        // was not looked at when this plan was filled.
        Messages(m, set, CertificatePlans().For(type), step);
      }
    }
  }

 private:
  // An empty text holds no key and needs no step.
  void Texts(const google::protobuf::Message& m, const FieldDescriptor* f, const MaskedField::Ptr& step) {
    const Reflection* r = m.GetReflection();
    // Reflection may return a reference to this buffer, so each text has to be used before the
    // next one is read.
    std::string scratch;
    if (!f->is_repeated()) {
      const std::string& text = r->GetStringReference(m, f, &scratch);
      if (!text.empty()) CheckCertificate(text, step->Field(f->name()), v_);
      return;
    }
    for (int i = 0, n = r->FieldSize(m, f); i < n; ++i) {
      const std::string& text = r->GetRepeatedStringReference(m, f, i, &scratch);
      if (!text.empty()) CheckCertificate(text, step->Field(f->name())->Index(i), v_);
    }
  }

  void Messages(const google::protobuf::Message& m, const FieldDescriptor* f, const CertificatePlan& plan,
                const MaskedField::Ptr& step) {
    const Reflection* r = m.GetReflection();
    if (!f->is_repeated()) {
      if (r->HasField(m, f)) Message(r->GetMessage(m, f), plan, step->Field(f->name()));
      return;
    }
    const int n = r->FieldSize(m, f);
    // Returns before a step is made for an empty list or map.
    if (n == 0) return;
    const MaskedField::Ptr list = step->Field(f->name());
    for (int i = 0; i < n; ++i) {
      const google::protobuf::Message& e = r->GetRepeatedMessage(m, f, i);
      if (!f->is_map()) {
        Message(e, plan, list->Index(i));
        continue;
      }
      // A map's message values are told at the map, as the validator tells them.
      const FieldDescriptor* value = f->message_type()->map_value();
      if (e.GetReflection()->HasField(e, value)) Message(e.GetReflection()->GetMessage(e, value), plan, list);
    }
  }

  Violations& v_;
};

}  // namespace

void Validate(const google::protobuf::Message& message, const MaskedField::Ptr& field, Violations& violations) {
  // A null `field` means the message is the top of the path. Violations are added to those the
  // caller already has.
  Checker(violations).Message(message, field ? field : MaskedField::Root());
}

fendral::errors::Error Validate(const google::protobuf::Message& message, std::shared_ptr<const Mask> mask) {
  Violations violations;
  Validate(message, MaskedField::Root(std::move(mask)), violations);
  return violations.ValidationError();
}

bool HasRules(const google::protobuf::Descriptor* type) { return Plans().For(type).has_rules; }

bool FillsCertificate(const google::protobuf::FieldDescriptor* field) {
  // CPPTYPE_STRING covers bytes fields as well as strings, and repeated ones pass too. Null and
  // map fields give false before the options are read.
  return field != nullptr && !field->is_map() && field->cpp_type() == FieldDescriptor::CPPTYPE_STRING &&
         field->options().GetExtension(oru::certificate);
}

fendral::errors::Error ValidateCertificates(const google::protobuf::Message& message) {
  const CertificatePlan& plan = CertificatePlans().For(message.GetDescriptor());
  // For a type that cannot hold a certificate the answer comes from the plan alone, without
  // reading the message.
  if (!plan.may_hold) return nullptr;
  Violations violations;
  CertificateChecker(violations).Message(message, plan, MaskedField::Root());
  return violations.ValidationError();
}

}  // namespace pkg::genutil
