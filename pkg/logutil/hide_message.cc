#include "pkg/logutil/hide_message.h"

#include <cmath>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "fendral/errors/wrapper.h"
#include "oru/options.pb.h"
#include "pkg/genutil/plan_cache.h"
#include "pkg/logutil/hide.h"
#include "pkg/logutil/hider.h"
#include "pkg/logutil/own_words.h"
#include "pkg/protojson/printer.h"
#include "pkg/protoregistry/registry.h"
#include "zarvok/cloud/priv/sensitive.pb.h"
#include "zarvok/cloud/protoextensions/sensitive.pb.h"

namespace pkg::logutil {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

constexpr std::string_view kAnyType = "google.protobuf.Any";
constexpr std::string_view kTypeURLPrefix = "type.googleapis.com/";

// The mask of one string or bytes value, in the in-house vocabulary.
// `left_out` tells whether the schema's sensitivity option marks the field
// as one only left out of the logs (SENSITIVE_REMOVE), which holds nothing
// secret.
oru::Mask MaskOf(const FieldDescriptor* f, bool* left_out) {
  const auto& o = f->options();
  *left_out = false;
  if (o.GetExtension(zarvok::cloud::sensitive)) {
    switch (o.GetExtension(zarvok::cloud::sensitive_type)) {
      case zarvok::cloud::SENSITIVE_CRC: return oru::MASK_CRC;
      case zarvok::cloud::SENSITIVE_IAM_TOKEN: return oru::MASK_IAM_TOKEN;
      case zarvok::cloud::SENSITIVE_REMOVE:
        *left_out = true;
        return oru::MASK_REMOVE;
      case zarvok::cloud::SENSITIVE_ZARVOK_PASSPORT_OAUTH_TOKEN: return oru::MASK_ALWAYS;
      case zarvok::cloud::SENSITIVE_IAM_COOKIE: return oru::MASK_IAM_COOKIE;
      case zarvok::cloud::SENSITIVE_REFRESH_TOKEN: return oru::MASK_REFRESH_TOKEN;
      case zarvok::cloud::SENSITIVE_SESSION_TOKEN: return oru::MASK_SESSION_TOKEN;
      default: return oru::MASK_PLAIN;
    }
  }
  if (o.GetExtension(zarvok::cloud::priv::sensitive)) {
    namespace priv = zarvok::cloud::priv;
    switch (o.GetExtension(priv::sensitive_type)) {
      case priv::SENSITIVE_CRC: return oru::MASK_CRC;
      case priv::SENSITIVE_IAM_TOKEN: return oru::MASK_IAM_TOKEN;
      case priv::SENSITIVE_REMOVE:
        *left_out = true;
        return oru::MASK_REMOVE;
      case priv::SENSITIVE_ZARVOK_PASSPORT_OAUTH_TOKEN:
      case priv::SENSITIVE_COOKIE_HEADER:
      case priv::SENSITIVE_SET_COOKIE_HEADER: return oru::MASK_ALWAYS;
      case priv::SENSITIVE_IAM_COOKIE: return oru::MASK_IAM_COOKIE;
      case priv::SENSITIVE_REFRESH_TOKEN: return oru::MASK_REFRESH_TOKEN;
      case priv::SENSITIVE_JWT: return oru::MASK_JWT;
      case priv::SENSITIVE_SESSION_TOKEN: return oru::MASK_SESSION_TOKEN;
      default: return oru::MASK_PLAIN;
    }
  }
  return o.GetExtension(oru::mask);
}

std::string Apply(oru::Mask mask, bool is_bytes, const std::string& value) {
  switch (mask) {
    case oru::MASK_PLAIN: return is_bytes ? HideBytes(value) : HideString(value);
    case oru::MASK_CRC: return HideCRC32String(value);
    case oru::MASK_IAM_TOKEN: return HideIAMToken(value);
    case oru::MASK_IAM_COOKIE: return HideIAMCookie(value);
    case oru::MASK_REFRESH_TOKEN: return HideRefreshToken(value);
    case oru::MASK_SESSION_TOKEN: return HideSessionToken(value);
    case oru::MASK_JWT: return HideJWTCredential(value);
    case oru::MASK_ALWAYS: return std::string(kHiddenText);
    case oru::MASK_REMOVE: return "";
    default: return value;
  }
}

struct FieldPlan {
  const FieldDescriptor* field = nullptr;
  // For string and bytes values (of a map: the values); on a field of
  // messages only MASK_REMOVE, which empties the field.
  oru::Mask mask = oru::MASK_NONE;
  bool any = false;
  // Whether the values masking hides are secrets of the run: not where the
  // schema masks the field only to leave it out of the logs (a public key).
  bool secret = true;
  // The plan of the message type held; used when it has anything to mask.
  const struct MessagePlan* nested = nullptr;
};

// A type's plan covers the fields outside its oneofs. Of a oneof only the
// member that is set is planned, when a message has it: asking a field for
// its type builds the schema file that defines the type, and a oneof may
// choose among many types of many files.
struct MessagePlan {
  std::vector<FieldPlan> fields;  // every candidate field outside oneofs, in declaration order
  std::vector<const google::protobuf::OneofDescriptor*> oneofs;
  // Anything to mask may be found: a oneof's member may hold it.
  bool sensitive = false;
  // Anything to mask is found outside oneofs.
  bool definite = false;
};

// Fills `fp` for field `f`; false when no value of the field can have
// anything to mask. The plan of a held message type is left to the caller.
bool PlanField(const FieldDescriptor* f, FieldPlan& fp) {
  fp.field = f;
  bool left_out = false;
  const oru::Mask mask = MaskOf(f, &left_out);
  fp.secret = !left_out;
  const FieldDescriptor* target = f->is_map() ? f->message_type()->map_value() : f;
  if (target->cpp_type() == FieldDescriptor::CPPTYPE_STRING) {
    fp.mask = mask;
    return fp.mask != oru::MASK_NONE;
  }
  if (target->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
    const Descriptor* type = target->message_type();
    if (mask == oru::MASK_REMOVE) {
      fp.mask = oru::MASK_REMOVE;
    } else if (type->full_name() == kAnyType) {
      fp.any = true;
    } else if (type->file()->package() == "google.protobuf") {
      return false;
    }
    return true;
  }
  // A number, flag or enumeration can only be removed: it becomes zero.
  fp.mask = mask;
  return fp.mask == oru::MASK_REMOVE && !f->is_map();
}

// The message type whose plan a candidate field needs; null when its own
// mark decides.
const Descriptor* HeldType(const FieldPlan& fp) {
  const FieldDescriptor* target = fp.field->is_map() ? fp.field->message_type()->map_value() : fp.field;
  if (fp.any || fp.mask != oru::MASK_NONE || target->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) return nullptr;
  return target->message_type();
}

void FillPlan(const Descriptor* d, MessagePlan& plan, const genutil::PlanCache<MessagePlan>::Nested& nested) {
  for (int i = 0; i < d->field_count(); ++i) {
    const FieldDescriptor* f = d->field(i);
    if (f->real_containing_oneof() != nullptr) continue;
    FieldPlan fp;
    if (!PlanField(f, fp)) continue;
    plan.definite = plan.definite || fp.mask != oru::MASK_NONE || fp.any;
    plan.fields.push_back(fp);
  }
  for (int i = 0; i < d->real_oneof_decl_count(); ++i) plan.oneofs.push_back(d->oneof_decl(i));
  plan.sensitive = plan.definite || !plan.oneofs.empty();
  // Own marks are known before descending, so a cycle back here sees them.
  for (FieldPlan& fp : plan.fields) {
    const Descriptor* held = HeldType(fp);
    if (held == nullptr) continue;
    fp.nested = &nested(held);
    plan.sensitive = plan.sensitive || fp.nested->sensitive;
    plan.definite = plan.definite || fp.nested->definite;
  }
}

// Marks reached only through a cycle: a plan takes them over from the plans
// of the types it holds.
bool SettlePlan(MessagePlan& plan) {
  bool changed = false;
  for (const FieldPlan& f : plan.fields) {
    if (f.nested == nullptr) continue;
    if (f.nested->sensitive && !plan.sensitive) changed = plan.sensitive = true;
    if (f.nested->definite && !plan.definite) changed = plan.definite = true;
  }
  return changed;
}

genutil::PlanCache<MessagePlan>& Plans() {
  static auto* cache = new genutil::PlanCache<MessagePlan>(FillPlan, SettlePlan);
  return *cache;
}

// The plans of oneof members met set, each made once and kept.
const FieldPlan& MemberPlan(const FieldDescriptor* f) {
  struct Members {
    std::shared_mutex mu;
    std::unordered_map<const FieldDescriptor*, FieldPlan> plans;
  };
  static auto* const members = new Members;
  {
    std::shared_lock<std::shared_mutex> read(members->mu);
    auto it = members->plans.find(f);
    if (it != members->plans.end()) return it->second;
  }
  FieldPlan fp;
  if (PlanField(f, fp)) {
    if (const Descriptor* held = HeldType(fp)) fp.nested = &Plans().For(held);
  } else {
    fp = FieldPlan{f};
  }
  std::lock_guard<std::shared_mutex> lock(members->mu);
  return members->plans.emplace(f, fp).first->second;
}

// Whether any message of the type has anything to mask, looking at every
// field, oneof members too; asked only where a plan cannot tell.
struct Reach {
  bool sensitive = false;
  std::vector<const Reach*> held;
};

void FillReach(const Descriptor* d, Reach& reach, const genutil::PlanCache<Reach>::Nested& nested) {
  std::vector<const Descriptor*> held;
  for (int i = 0; i < d->field_count(); ++i) {
    FieldPlan fp;
    if (!PlanField(d->field(i), fp)) continue;
    if (const Descriptor* type = HeldType(fp)) {
      held.push_back(type);
    } else {
      reach.sensitive = true;
    }
  }
  for (const Descriptor* type : held) {
    reach.held.push_back(&nested(type));
    reach.sensitive = reach.sensitive || reach.held.back()->sensitive;
  }
}

bool SettleReach(Reach& reach) {
  if (reach.sensitive) return false;
  for (const Reach* r : reach.held) {
    if (r->sensitive) return reach.sensitive = true;
  }
  return false;
}

genutil::PlanCache<Reach>& Reaches() {
  static auto* cache = new genutil::PlanCache<Reach>(FillReach, SettleReach);
  return *cache;
}

void MaskValue(const FieldPlan& fp, const FieldDescriptor* f, Message* m, int index) {
  const Reflection* r = m->GetReflection();
  bool is_bytes = f->type() == FieldDescriptor::TYPE_BYTES;
  const std::string value = index < 0 ? r->GetString(*m, f) : r->GetRepeatedString(*m, f, index);
  std::string masked = Apply(fp.mask, is_bytes, value);
  if (index < 0) {
    r->SetString(m, f, std::move(masked));
  } else {
    r->SetRepeatedString(m, f, index, std::move(masked));
  }
}

// Sets a scalar that is not text to its zero value; a oneof member stays the
// one selected.
void ZeroScalar(const FieldDescriptor* f, Message* m, int index) {
  const Reflection* r = m->GetReflection();
  bool rep = index >= 0;
  switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: rep ? r->SetRepeatedInt32(m, f, index, 0) : r->SetInt32(m, f, 0); break;
    case FieldDescriptor::CPPTYPE_INT64: rep ? r->SetRepeatedInt64(m, f, index, 0) : r->SetInt64(m, f, 0); break;
    case FieldDescriptor::CPPTYPE_UINT32: rep ? r->SetRepeatedUInt32(m, f, index, 0) : r->SetUInt32(m, f, 0); break;
    case FieldDescriptor::CPPTYPE_UINT64: rep ? r->SetRepeatedUInt64(m, f, index, 0) : r->SetUInt64(m, f, 0); break;
    case FieldDescriptor::CPPTYPE_DOUBLE: rep ? r->SetRepeatedDouble(m, f, index, 0) : r->SetDouble(m, f, 0); break;
    case FieldDescriptor::CPPTYPE_FLOAT: rep ? r->SetRepeatedFloat(m, f, index, 0) : r->SetFloat(m, f, 0); break;
    case FieldDescriptor::CPPTYPE_BOOL: rep ? r->SetRepeatedBool(m, f, index, false) : r->SetBool(m, f, false); break;
    case FieldDescriptor::CPPTYPE_ENUM:
      rep ? r->SetRepeatedEnumValue(m, f, index, 0) : r->SetEnumValue(m, f, 0);
      break;
    default: break;
  }
}

void Mask(const MessagePlan& plan, Message* m);

void MaskHeld(const FieldPlan& fp, Message* sub) {
  if (fp.any) {
    HideSensitiveAny(sub);
  } else if (fp.nested && fp.nested->sensitive) {
    Mask(*fp.nested, sub);
  }
}

void MaskField(const FieldPlan& fp, Message* m) {
  const Reflection* r = m->GetReflection();
  const FieldDescriptor* f = fp.field;
  if (!fp.any && fp.mask == oru::MASK_NONE && !(fp.nested && fp.nested->sensitive)) return;
  const FieldDescriptor* held = f->is_map() ? f->message_type()->map_value() : f;
  if (held->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE && fp.mask == oru::MASK_REMOVE) {
    r->ClearField(m, f);
    return;
  }
  if (f->cpp_type() != FieldDescriptor::CPPTYPE_STRING && f->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) {
    if (f->is_repeated()) {
      for (int i = 0, n = r->FieldSize(*m, f); i < n; ++i) ZeroScalar(f, m, i);
    } else if (!f->has_presence() || r->HasField(*m, f)) {
      ZeroScalar(f, m, -1);
    }
    return;
  }
  if (f->is_map()) {
    const FieldDescriptor* value = f->message_type()->map_value();
    for (int i = 0, n = r->FieldSize(*m, f); i < n; ++i) {
      Message* entry = r->MutableRepeatedMessage(m, f, i);
      if (value->cpp_type() == FieldDescriptor::CPPTYPE_STRING) {
        MaskValue(fp, value, entry, -1);
      } else if (entry->GetReflection()->HasField(*entry, value)) {
        MaskHeld(fp, entry->GetReflection()->MutableMessage(entry, value));
      }
    }
  } else if (f->is_repeated()) {
    for (int i = 0, n = r->FieldSize(*m, f); i < n; ++i) {
      if (f->cpp_type() == FieldDescriptor::CPPTYPE_STRING) {
        MaskValue(fp, f, m, i);
      } else {
        MaskHeld(fp, r->MutableRepeatedMessage(m, f, i));
      }
    }
  } else if (f->real_containing_oneof() != nullptr || f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE ||
             f->has_presence()) {
    // A oneof option only when it is the one set; a message only when present.
    if (!r->HasField(*m, f)) return;
    if (f->cpp_type() == FieldDescriptor::CPPTYPE_STRING) {
      MaskValue(fp, f, m, -1);
    } else {
      MaskHeld(fp, r->MutableMessage(m, f));
    }
  } else {
    MaskValue(fp, f, m, -1);
  }
}

void Mask(const MessagePlan& plan, Message* m) {
  for (const FieldPlan& fp : plan.fields) MaskField(fp, m);
  const Reflection* r = m->GetReflection();
  for (const google::protobuf::OneofDescriptor* oneof : plan.oneofs) {
    if (const FieldDescriptor* set = r->GetOneofFieldDescriptor(*m, oneof)) MaskField(MemberPlan(set), m);
  }
}

// A walk over what Mask would change in a message, in Mask's order, writing
// nothing; it tells a visitor of each thing met, and stops where the
// visitor's answer is true. A visitor has:
//   bool Value(const FieldPlan&, const std::string& value, bool changes):
//     a text value of a masked field, `changes` whether masking changes it;
//   bool Cleared(): a message, a list or a number that masking empties;
//   bool Any(const Message& any): a packed value of a field whose type may
//     hold anything to mask (WalkAnyContent walks its content).
// WalkMessage returns true where the visitor stopped it.
template <class Visitor>
bool WalkMessage(const MessagePlan& plan, const Message& m, Visitor& visit);

template <class Visitor>
bool WalkValue(const FieldPlan& fp, const FieldDescriptor* f, const std::string& value, Visitor& visit) {
  const bool changes = fp.mask == oru::MASK_CRC ? HideCRC32StringChanges(value)
                                                : Apply(fp.mask, f->type() == FieldDescriptor::TYPE_BYTES, value) != value;
  return visit.Value(fp, value, changes);
}

// The registered type that an Any's URL names, or null; `url` gets the URL.
const Message* PackedPrototype(const Message& any, std::string* url) {
  const FieldDescriptor* type_url = any.GetDescriptor()->FindFieldByNumber(1);
  if (type_url == nullptr) return nullptr;
  *url = any.GetReflection()->GetString(any, type_url);
  std::string_view name = *url;
  if (size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  return pkg::protoregistry::Prototype(name);
}

// An Any's content as a message of `prototype`'s class; null when its bytes
// do not parse.
std::unique_ptr<Message> Unpack(const Message& any, const Message& prototype) {
  const FieldDescriptor* value = any.GetDescriptor()->FindFieldByNumber(2);
  if (value == nullptr) return nullptr;
  std::unique_ptr<Message> content(prototype.New());
  if (!content->ParseFromString(any.GetReflection()->GetString(any, value))) return nullptr;
  return content;
}

// The URL an Any's content is packed again under.
std::string PackedURL(const Descriptor* type) { return std::string(kTypeURLPrefix) + type->full_name(); }

// The walk of an Any's content, where its type is registered and may hold
// anything to mask and its bytes parse; false where there is none.
template <class Visitor>
bool WalkAnyContent(const Message& any, const Message& prototype, Visitor& visit) {
  std::unique_ptr<Message> content = Unpack(any, prototype);
  return content != nullptr && WalkMessage(Plans().For(prototype.GetDescriptor()), *content, visit);
}

template <class Visitor>
bool WalkHeld(const FieldPlan& fp, const Message& sub, Visitor& visit) {
  if (fp.any) return visit.Any(sub);
  return fp.nested && fp.nested->sensitive && WalkMessage(*fp.nested, sub, visit);
}

bool ScalarIsZero(const FieldDescriptor* f, const Message& m, int index) {
  const Reflection* r = m.GetReflection();
  const bool rep = index >= 0;
  switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: return (rep ? r->GetRepeatedInt32(m, f, index) : r->GetInt32(m, f)) == 0;
    case FieldDescriptor::CPPTYPE_INT64: return (rep ? r->GetRepeatedInt64(m, f, index) : r->GetInt64(m, f)) == 0;
    case FieldDescriptor::CPPTYPE_UINT32: return (rep ? r->GetRepeatedUInt32(m, f, index) : r->GetUInt32(m, f)) == 0;
    case FieldDescriptor::CPPTYPE_UINT64: return (rep ? r->GetRepeatedUInt64(m, f, index) : r->GetUInt64(m, f)) == 0;
    case FieldDescriptor::CPPTYPE_DOUBLE: {
      const double v = rep ? r->GetRepeatedDouble(m, f, index) : r->GetDouble(m, f);
      return v == 0 && !std::signbit(v);  // -0 is made +0
    }
    case FieldDescriptor::CPPTYPE_FLOAT: {
      const float v = rep ? r->GetRepeatedFloat(m, f, index) : r->GetFloat(m, f);
      return v == 0 && !std::signbit(v);
    }
    case FieldDescriptor::CPPTYPE_BOOL: return !(rep ? r->GetRepeatedBool(m, f, index) : r->GetBool(m, f));
    case FieldDescriptor::CPPTYPE_ENUM:
      return (rep ? r->GetRepeatedEnumValue(m, f, index) : r->GetEnumValue(m, f)) == 0;
    default: return true;
  }
}

template <class Visitor>
bool WalkField(const FieldPlan& fp, const Message& m, Visitor& visit) {
  const Reflection* r = m.GetReflection();
  const FieldDescriptor* f = fp.field;
  if (!fp.any && fp.mask == oru::MASK_NONE && !(fp.nested && fp.nested->sensitive)) return false;
  const FieldDescriptor* held = f->is_map() ? f->message_type()->map_value() : f;
  if (held->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE && fp.mask == oru::MASK_REMOVE) {
    return (f->is_repeated() ? r->FieldSize(m, f) > 0 : r->HasField(m, f)) && visit.Cleared();
  }
  if (f->cpp_type() != FieldDescriptor::CPPTYPE_STRING && f->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) {
    if (f->is_repeated()) {
      for (int i = 0, n = r->FieldSize(m, f); i < n; ++i) {
        if (!ScalarIsZero(f, m, i)) return visit.Cleared();
      }
    } else if ((!f->has_presence() || r->HasField(m, f)) && !ScalarIsZero(f, m, -1)) {
      return visit.Cleared();
    }
    return false;
  }
  if (f->is_map()) {
    const FieldDescriptor* value = f->message_type()->map_value();
    for (int i = 0, n = r->FieldSize(m, f); i < n; ++i) {
      const Message& entry = r->GetRepeatedMessage(m, f, i);
      const Reflection* er = entry.GetReflection();
      if (value->cpp_type() == FieldDescriptor::CPPTYPE_STRING) {
        if (WalkValue(fp, value, er->GetString(entry, value), visit)) return true;
      } else if (er->HasField(entry, value) && WalkHeld(fp, er->GetMessage(entry, value), visit)) {
        return true;
      }
    }
  } else if (f->is_repeated()) {
    for (int i = 0, n = r->FieldSize(m, f); i < n; ++i) {
      if (f->cpp_type() == FieldDescriptor::CPPTYPE_STRING ? WalkValue(fp, f, r->GetRepeatedString(m, f, i), visit)
                                                           : WalkHeld(fp, r->GetRepeatedMessage(m, f, i), visit)) {
        return true;
      }
    }
  } else if (f->real_containing_oneof() != nullptr || f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE ||
             f->has_presence()) {
    if (!r->HasField(m, f)) return false;
    return f->cpp_type() == FieldDescriptor::CPPTYPE_STRING ? WalkValue(fp, f, r->GetString(m, f), visit)
                                                            : WalkHeld(fp, r->GetMessage(m, f), visit);
  } else {
    return WalkValue(fp, f, r->GetString(m, f), visit);
  }
  return false;
}

template <class Visitor>
bool WalkMessage(const MessagePlan& plan, const Message& m, Visitor& visit) {
  for (const FieldPlan& fp : plan.fields) {
    if (WalkField(fp, m, visit)) return true;
  }
  const Reflection* r = m.GetReflection();
  for (const google::protobuf::OneofDescriptor* oneof : plan.oneofs) {
    const FieldDescriptor* set = r->GetOneofFieldDescriptor(m, oneof);
    if (set != nullptr && WalkField(MemberPlan(set), m, visit)) return true;
  }
  return false;
}

// Whether Mask would change the message; it stops at the first change. An
// Any counts as changed when its content does, or when masking packs it
// again under another URL (as it does where its content's type has
// anything to mask). Under its own URL only the content's values are
// looked at, so the question of what its type could have, which asks for
// the types of all its oneofs' members, is not asked.
struct ChangeFinder {
  bool Value(const FieldPlan&, const std::string&, bool changes) { return changes; }
  bool Cleared() { return true; }
  bool Any(const Message& any) {
    std::string url;
    const Message* prototype = PackedPrototype(any, &url);
    if (prototype == nullptr || !Plans().For(prototype->GetDescriptor()).sensitive) return false;
    if (url != PackedURL(prototype->GetDescriptor())) return HasSensitive(prototype->GetDescriptor());
    return WalkAnyContent(any, *prototype, *this);
  }
};

// Makes every value masking hides one of the run's secrets, walking to the
// end: the content of each Any too, whatever URL it is packed under. The
// values of a field only left out of the logs are none.
struct SecretRegistrar {
  void (*add)(std::string_view value);

  bool Value(const FieldPlan& fp, const std::string& value, bool changes) {
    if (changes && fp.secret) add(value);
    return false;
  }
  bool Cleared() { return false; }
  bool Any(const Message& any) {
    std::string url;
    const Message* prototype = PackedPrototype(any, &url);
    if (prototype == nullptr || !Plans().For(prototype->GetDescriptor()).sensitive) return false;
    WalkAnyContent(any, *prototype, *this);
    return false;
  }
};

void RegisterWith(const Message& message, void (*add)(std::string_view value)) {
  const MessagePlan& plan = Plans().For(message.GetDescriptor());
  if (!plan.sensitive) return;
  SecretRegistrar registrar{add};
  WalkMessage(plan, message, registrar);
}

// The type a logged Any holds; its names become the tool's own, as the
// payload's are.
const google::protobuf::Message* ResolveForLog(std::string_view full_name) {
  const google::protobuf::Message* prototype = pkg::protoregistry::Prototype(full_name);
  if (prototype != nullptr) TellOwnMessage(prototype->GetDescriptor());
  return prototype;
}

}  // namespace

bool HasSensitive(const Descriptor* type) {
  const MessagePlan& plan = Plans().For(type);
  if (!plan.sensitive || plan.definite) return plan.sensitive;
  return Reaches().For(type).sensitive;
}

bool MayHaveSensitive(const Descriptor* type) { return Plans().For(type).sensitive; }

bool BindsSecret(const FieldDescriptor* field) {
  FieldPlan fp;
  if (field == nullptr || !PlanField(field, fp)) return false;
  if (fp.any || fp.mask != oru::MASK_NONE) return true;
  const Descriptor* held = HeldType(fp);
  return held != nullptr && HasSensitive(held);
}

bool OnlySecrets(const Descriptor* type) {
  if (type == nullptr || type->field_count() == 0) return false;
  for (int i = 0; i < type->field_count(); ++i) {
    if (!BindsSecret(type->field(i))) return false;
  }
  return true;
}

bool HidingChanges(const Message& message) {
  const MessagePlan& plan = Plans().For(message.GetDescriptor());
  ChangeFinder finder;
  return plan.sensitive && WalkMessage(plan, message, finder);
}

bool HideSensitive(Message* message) {
  if (message == nullptr) return false;
  const MessagePlan& plan = Plans().For(message->GetDescriptor());
  if (!plan.sensitive) return false;
  Mask(plan, message);
  return HasSensitive(message->GetDescriptor());
}

void HideSensitiveAny(Message* any) {
  if (any == nullptr || any->GetDescriptor()->full_name() != kAnyType) return;
  std::string url;
  const Message* prototype = PackedPrototype(*any, &url);
  if (prototype == nullptr) return;
  std::unique_ptr<Message> inner = Unpack(*any, *prototype);
  if (inner == nullptr) return;
  const Descriptor* type = inner->GetDescriptor();
  // Content that masking leaves as it is stays packed as it was, unless it
  // would be packed again under another URL.
  if (!HidingChanges(*inner) && (url == PackedURL(type) || !HasSensitive(type))) return;
  Mask(Plans().For(type), inner.get());
  std::string bytes;
  if (!inner->SerializeToString(&bytes)) return;
  const Reflection* r = any->GetReflection();
  r->SetString(any, any->GetDescriptor()->FindFieldByNumber(1), PackedURL(type));
  r->SetString(any, any->GetDescriptor()->FindFieldByNumber(2), std::move(bytes));
}

void HideSensitiveStatus(Message* status) {
  if (status == nullptr) return;
  const FieldDescriptor* details = status->GetDescriptor()->FindFieldByName("details");
  if (details == nullptr || !details->is_repeated() || details->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) {
    return;
  }
  const Reflection* r = status->GetReflection();
  for (int i = 0, n = r->FieldSize(*status, details); i < n; ++i) {
    HideSensitiveAny(r->MutableRepeatedMessage(status, details, i));
  }
}

std::unique_ptr<Message> HideSensitiveValues(const Message* message) {
  if (message == nullptr) return nullptr;
  std::unique_ptr<Message> copy(message->New());
  copy->CopyFrom(*message);
  const MessagePlan& plan = Plans().For(copy->GetDescriptor());
  if (plan.sensitive) Mask(plan, copy.get());
  return copy;
}

namespace {

fendral::errors::Error AppendForLog(const Message& message, std::string* out) {
  if (auto e = pkg::protojson::MarshalAppend(message, {.use_proto_names = true, .resolver = ResolveForLog}, out)) {
    return fendral::errors::WithMessage(e, "jsonpb marshal fail");
  }
  return nullptr;
}

}  // namespace

fendral::errors::Result<std::string> MarshalForLog(const Message& message) {
  std::string json;
  if (auto e = AppendForLog(message, &json)) return e;
  return json;
}

fendral::errors::Error AppendJSONHidingSensitiveValues(const Message* message, std::string* out) {
  // A message with nothing to hide is printed as it is, without a copy.
  if (message != nullptr && !HidingChanges(*message)) return AppendForLog(*message, out);
  std::unique_ptr<Message> copy = HideSensitiveValues(message);
  if (copy == nullptr) {
    out->append("{}");
    return nullptr;
  }
  return AppendForLog(*copy, out);
}

void RegisterMaskedSecrets(const Message& message) { RegisterWith(message, RegisterSecret); }

void RegisterReceivedSecrets(const Message& message) { RegisterWith(message, RegisterReceivedSecret); }

fendral::errors::Result<std::string> JSONHidingSensitiveValuesMarshaler(const Message* message) {
  std::string json;
  if (auto e = AppendJSONHidingSensitiveValues(message, &json)) return e;
  return json;
}

}  // namespace pkg::logutil
