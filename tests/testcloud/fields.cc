/*
 * Moves values between protobuf messages by field name, through descriptors and reflection, so
 * that one set of helpers serves many request and resource types. CopyField handles two fields of
 * one type; CopyShaped falls back on it and otherwise descends into differing messages, pairing
 * their fields by Counterpart. ShapedPath follows the same pairing on descriptors alone, so a
 * change to one must be made to the other. CopyPath checks and walks dotted paths, then leaves the
 * copying to CopyShaped. Effective settings do not follow copied user settings until
 * SettleSettings runs. Nothing is kept between calls.
 */
#include "tests/testcloud/fields.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>
#include <re2/re2.h>

#include "pkg/protoregistry/registry.h"

namespace tests::testcloud {

namespace gp = google::protobuf;

namespace {

// Decides whether a value can be copied as it is. Repeated and singular fields never match, even
// of one element type.
bool SameType(const gp::FieldDescriptor* a, const gp::FieldDescriptor* b) {
  // The declared type is compared, not the C++ one, so string and bytes differ although both are
  // held as std::string.
  if (a->type() != b->type() || a->is_repeated() != b->is_repeated()) return false;
  if (a->is_map() && b->is_map()) {
    // Each message has its own entry type; the key and value decide.
    return SameType(a->message_type()->map_key(), b->message_type()->map_key()) &&
           SameType(a->message_type()->map_value(), b->message_type()->map_value());
  }
  // Full names rather than descriptor pointers, so that one message type loaded from two
  // descriptor pools still counts as the same.
  if (a->cpp_type() == gp::FieldDescriptor::CPPTYPE_MESSAGE) return a->message_type()->full_name() == b->message_type()->full_name();
  if (a->cpp_type() == gp::FieldDescriptor::CPPTYPE_ENUM) return a->enum_type()->full_name() == b->enum_type()->full_name();
  return true;
}

}  // namespace

// Each capital begins a new word, so a run of capitals is split letter by letter: "DNSZone" gives
// "d_n_s_zone". The first letter gets no underscore before it.
std::string Snake(const std::string& camel) {
  std::string out;
  for (char c : camel) {
    if (std::isupper(static_cast<unsigned char>(c))) {
      if (!out.empty()) out += '_';
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else {
      out += c;
    }
  }
  return out;
}

// A bytes field is read too, since it shares the C++ string type; UnpackAny relies on that for the
// payload. An unset field reads as its default.
std::string StringField(const gp::Message& m, const std::string& name) {
  const auto* f = m.GetDescriptor()->FindFieldByName(name);
  if (f == nullptr || f->is_repeated() || f->cpp_type() != gp::FieldDescriptor::CPPTYPE_STRING) return "";
  return m.GetReflection()->GetString(m, f);
}

// An int64 field gives its number even when unset, so a missing number reads as "0", not "".
std::string KeyText(const gp::Message& m, const std::string& name) {
  const auto* f = m.GetDescriptor()->FindFieldByName(name);
  if (f != nullptr && f->type() == gp::FieldDescriptor::TYPE_INT64 && !f->is_repeated()) {
    return std::to_string(m.GetReflection()->GetInt64(m, f));
  }
  return StringField(m, name);
}

void CopyField(const gp::Message& from, const std::string& from_name, gp::Message* to, const std::string& to_name) {
  const auto* src = from.GetDescriptor()->FindFieldByName(from_name);
  const auto* dst = to->GetDescriptor()->FindFieldByName(to_name);
  if (src == nullptr || dst == nullptr || !SameType(src, dst)) return;
  // The target is emptied before the source is looked at, which is how an unset source clears it.
  // The two messages must therefore be distinct when the fields are the same.
  to->GetReflection()->ClearField(to, dst);
  // Equal descriptors mean both messages are of one type and the names are equal too.
  if (src == dst) {
    // Copying through a one-field message keeps every field kind in one place.
    std::unique_ptr<gp::Message> tmp(from.New());
    tmp->CopyFrom(from);
    std::vector<const gp::FieldDescriptor*> all;
    tmp->GetReflection()->ListFields(*tmp, &all);
    for (const auto* f : all) {
      if (f != src) tmp->GetReflection()->ClearField(tmp.get(), f);
    }
    // The other fields were cleared from the copy, so the merge touches this field alone, and the
    // earlier clear keeps a list from being appended to the old one.
    to->MergeFrom(*tmp);
    return;
  }
  // Different message types: go through the wire form, which is field-number based,
  // so only fields with equal numbers would line up; copy values instead.
  const auto* r = from.GetReflection();
  const auto* w = to->GetReflection();
  if (src->is_repeated()) {
    w->ClearField(to, dst);
    for (int i = 0; i < r->FieldSize(from, src); ++i) {
      switch (src->cpp_type()) {
        case gp::FieldDescriptor::CPPTYPE_STRING: w->AddString(to, dst, r->GetRepeatedString(from, src, i)); break;
        case gp::FieldDescriptor::CPPTYPE_INT64: w->AddInt64(to, dst, r->GetRepeatedInt64(from, src, i)); break;
        case gp::FieldDescriptor::CPPTYPE_INT32: w->AddInt32(to, dst, r->GetRepeatedInt32(from, src, i)); break;
        case gp::FieldDescriptor::CPPTYPE_BOOL: w->AddBool(to, dst, r->GetRepeatedBool(from, src, i)); break;
        case gp::FieldDescriptor::CPPTYPE_ENUM: w->AddEnumValue(to, dst, r->GetRepeatedEnumValue(from, src, i)); break;
        case gp::FieldDescriptor::CPPTYPE_MESSAGE:
          // Map entries of a request and of its resource are distinct types
          // of one wire form.
          w->AddMessage(to, dst)->ParseFromString(r->GetRepeatedMessage(from, src, i).SerializeAsString());
          break;
        default: break;
      }
    }
    return;
  }
  // An unset message or oneof member leaves `to` without the field: setting
  // its default would choose a oneof case the request never chose.
  if (src->has_presence() && !r->HasField(from, src)) return;
  // The setter has to match the C++ type exactly, as reflection aborts on a mismatch; SameType has
  // already made both sides agree.
  switch (src->cpp_type()) {
    case gp::FieldDescriptor::CPPTYPE_STRING: w->SetString(to, dst, r->GetString(from, src)); break;
    case gp::FieldDescriptor::CPPTYPE_INT64: w->SetInt64(to, dst, r->GetInt64(from, src)); break;
    case gp::FieldDescriptor::CPPTYPE_UINT64: w->SetUInt64(to, dst, r->GetUInt64(from, src)); break;
    case gp::FieldDescriptor::CPPTYPE_INT32: w->SetInt32(to, dst, r->GetInt32(from, src)); break;
    case gp::FieldDescriptor::CPPTYPE_UINT32: w->SetUInt32(to, dst, r->GetUInt32(from, src)); break;
    case gp::FieldDescriptor::CPPTYPE_BOOL: w->SetBool(to, dst, r->GetBool(from, src)); break;
    case gp::FieldDescriptor::CPPTYPE_DOUBLE: w->SetDouble(to, dst, r->GetDouble(from, src)); break;
    case gp::FieldDescriptor::CPPTYPE_FLOAT: w->SetFloat(to, dst, r->GetFloat(from, src)); break;
    case gp::FieldDescriptor::CPPTYPE_ENUM: w->SetEnumValue(to, dst, r->GetEnumValue(from, src)); break;
    case gp::FieldDescriptor::CPPTYPE_MESSAGE: w->MutableMessage(to, dst)->CopyFrom(r->GetMessage(from, src)); break;
  }
}

namespace {

// The singular message field of `m` named by the first step of `path`, and the rest.
const gp::FieldDescriptor* Step(const gp::Message& m, std::string_view& path) {
  size_t dot = path.find('.');
  const std::string head(path.substr(0, dot));
  path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
  const auto* f = m.GetDescriptor()->FindFieldByName(head);
  return f && !f->is_repeated() && f->cpp_type() == gp::FieldDescriptor::CPPTYPE_MESSAGE ? f : nullptr;
}

}  // namespace

// An empty path gives `m` itself. The result points into `m`, so it lives no longer than that
// message.
const gp::Message* MessageAt(const gp::Message& m, std::string_view path) {
  const gp::Message* at = &m;
  while (!path.empty()) {
    const auto* f = Step(*at, path);
    if (f == nullptr || !at->GetReflection()->HasField(*at, f)) return nullptr;
    at = &at->GetReflection()->GetMessage(*at, f);
  }
  return at;
}

// Messages made on the way stay present when a later segment fails, which is why CopyPath checks
// its whole path before calling this.
gp::Message* MutableMessageAt(gp::Message* m, std::string_view path) {
  while (m != nullptr && !path.empty()) {
    const auto* f = Step(*m, path);
    m = f ? m->GetReflection()->MutableMessage(m, f) : nullptr;
  }
  return m;
}

// The fields of `to` drive the loop: one that `from` lacks keeps its value, while one that `from`
// has but left unset is cleared or set to its default.
void CopySameNamedFields(const gp::Message& from, gp::Message* to) {
  const gp::Descriptor* d = to->GetDescriptor();
  for (int i = 0; i < d->field_count(); ++i) CopyField(from, to, d->field(i)->name());
}

// The key depends on all the members of the oneof, not on the name alone. Beside "mongodb_5_0",
// "mongodb_4_2" has the key "4_2"; beside "mongodb_4_4" alone the common prefix reaches
// "mongodb_4_" and the key is just "2".
std::string VersionKey(const gp::FieldDescriptor& member) {
  const gp::OneofDescriptor* oneof = member.containing_oneof();
  if (oneof == nullptr) return "";
  // The members' common prefix, up to its last underscore.
  std::string prefix = oneof->field(0)->name();
  for (int i = 1; i < oneof->field_count(); ++i) {
    const std::string& name = oneof->field(i)->name();
    size_t n = 0;
    while (n < prefix.size() && n < name.size() && prefix[n] == name[n]) ++n;
    prefix.resize(n);
  }
  // Cutting back to an underscore keeps words whole: members "v_10" and "v_12" share "v_1", but
  // the keys are "10" and "12". With no underscore in the prefix there is no key.
  const size_t cut = prefix.rfind('_');
  return cut == std::string::npos ? "" : member.name().substr(cut + 1);
}

// An empty key finds nothing; without that check it would match any member whose oneof has no
// common prefix. The first match in declaration order is taken.
const gp::FieldDescriptor* VersionMember(const gp::Descriptor& d, const std::string& key) {
  for (int i = 0; i < d.oneof_decl_count() && !key.empty(); ++i) {
    const gp::OneofDescriptor* oneof = d.oneof_decl(i);
    for (int j = 0; j < oneof->field_count(); ++j) {
      if (VersionKey(*oneof->field(j)) == key) return oneof->field(j);
    }
  }
  return nullptr;
}

// The same name goes first, so version keys matter just for fields that were renamed. A field
// outside a oneof has an empty key and so ends with null.
const gp::FieldDescriptor* Counterpart(const gp::FieldDescriptor& f, const gp::Descriptor& to) {
  if (const auto* same = to.FindFieldByName(f.name())) return same;
  return VersionMember(to, VersionKey(f));
}

namespace {

// The user settings of a settings set that takes settings of type `settings`.
const gp::FieldDescriptor* UserSettingsOf(const gp::FieldDescriptor* set, const gp::FieldDescriptor* settings) {
  if (set->is_repeated() || set->message_type() == nullptr || settings->message_type() == nullptr) return nullptr;
  const auto* user = set->message_type()->FindFieldByName("user_config");
  return user && user->message_type() == settings->message_type() ? user : nullptr;
}

}  // namespace

void CopyShaped(const gp::Message& from, const std::string& from_name, gp::Message* to, const std::string& to_name) {
  const auto* src = from.GetDescriptor()->FindFieldByName(from_name);
  const auto* dst = to->GetDescriptor()->FindFieldByName(to_name);
  if (src == nullptr || dst == nullptr) return;
  if (SameType(src, dst)) {
    CopyField(from, from_name, to, to_name);
    return;
  }
  // What is left to pair must be two singular messages or two lists of messages. Maps of differing
  // types are left alone, since their entries have no fields to pair by name.
  if (src->cpp_type() != gp::FieldDescriptor::CPPTYPE_MESSAGE || dst->cpp_type() != gp::FieldDescriptor::CPPTYPE_MESSAGE ||
      src->is_repeated() != dst->is_repeated() || src->is_map() || dst->is_map()) {
    return;
  }
  const auto* r = from.GetReflection();
  const auto* w = to->GetReflection();
  // Plain settings meeting a settings set replace its user_config alone; the defaults and the
  // effective settings stay as they were. Unset source settings leave the whole set untouched.
  if (const auto* user = UserSettingsOf(dst, src)) {
    if (r->HasField(from, src)) CopyField(from, from_name, w->MutableMessage(to, dst), user->name());
    return;
  }
  auto copy_set_fields = [](const gp::Message& a, gp::Message* b) {
    // Listing the set fields keeps unset ones from making messages present in the copy. Fields
    // without a counterpart are dropped.
    std::vector<const gp::FieldDescriptor*> set;
    a.GetReflection()->ListFields(a, &set);
    for (const auto* f : set) {
      if (const auto* counterpart = Counterpart(*f, *b->GetDescriptor())) CopyShaped(a, f->name(), b, counterpart->name());
    }
  };
  // Clearing first makes this a replacement: fields absent from the source do not survive, and
  // list elements match the source's one for one.
  w->ClearField(to, dst);
  if (src->is_repeated()) {
    for (int i = 0; i < r->FieldSize(from, src); ++i) copy_set_fields(r->GetRepeatedMessage(from, src, i), w->AddMessage(to, dst));
    return;
  }
  // The target message is made present even if none of its fields are copied, so an empty source
  // message still chooses its oneof case.
  if (r->HasField(from, src)) copy_set_fields(r->GetMessage(from, src), w->MutableMessage(to, dst));
}

namespace {

// Yields at least one segment, an empty one for an empty path, so callers may take back()
// unchecked.
std::vector<std::string> Segments(const std::string& path) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t dot = path.find('.', start);
    out.push_back(path.substr(start, dot - start));
    if (dot == std::string::npos) return out;
    start = dot + 1;
  }
}

// The field of `d` that a non-final segment passes through: a singular message.
const gp::FieldDescriptor* MessageFieldOf(const gp::Descriptor* d, const std::string& name) {
  const auto* f = d->FindFieldByName(name);
  if (f == nullptr || f->is_repeated() || f->cpp_type() != gp::FieldDescriptor::CPPTYPE_MESSAGE) return nullptr;
  return f;
}

}  // namespace

// For "mongodb_spec_4_2.mongod.config.net", the first segment pairs by version key, "mongod" by
// name, and "config" turns out to be a settings set, so "user_config" is put in before "net".
std::string ShapedPath(const gp::Descriptor& from, const std::string& path, const gp::Descriptor& to) {
  std::string out;
  const gp::Descriptor* fd = &from;
  const gp::Descriptor* td = &to;
  for (const std::string& segment : Segments(path)) {
    const gp::FieldDescriptor* f = fd ? fd->FindFieldByName(segment) : nullptr;
    const gp::FieldDescriptor* t = f && td ? Counterpart(*f, *td) : nullptr;
    if (t == nullptr) return "";
    out += (out.empty() ? "" : ".") + t->name();
    if (const auto* user = UserSettingsOf(t, f)) {
      out += "." + user->name();
      // The next segment names a setting, so the search must go on inside the user settings rather
      // than in the set around them.
      t = user;
    }
    // A scalar has no message type, so a further segment after it finds a null descriptor and the
    // result is "".
    fd = f->message_type();
    td = t->message_type();
  }
  return out;
}

namespace {

// A few stock defaults of a new settings set, where its settings have them.
void FillDefaults(gp::Message* settings) {
  static constexpr std::pair<const char*, int64_t> kDefaults[] = {
      {"max_connections", 100}, {"shared_buffers", 134217728}, {"work_mem", 4194304}};
  for (const auto& [name, value] : kDefaults) {
    const auto* f = settings->GetDescriptor()->FindFieldByName(name);
    if (f == nullptr || f->message_type() == nullptr || f->message_type()->full_name() != "google.protobuf.Int64Value" ||
        settings->GetReflection()->HasField(*settings, f)) {
      continue;
    }
    gp::Message* wrapper = settings->GetReflection()->MutableMessage(settings, f);
    wrapper->GetReflection()->SetInt64(wrapper, wrapper->GetDescriptor()->FindFieldByName("value"), value);
  }
}

}  // namespace

// Works on `m` itself if it is a settings set, otherwise on the messages set below it. Call it
// after the user settings change, since effective_config is computed here and not kept in step by
// the copies.
void SettleSettings(gp::Message* m) {
  const gp::Descriptor* d = m->GetDescriptor();
  const auto* defaults = d->FindFieldByName("default_config");
  const auto* user = d->FindFieldByName("user_config");
  const auto* effective = d->FindFieldByName("effective_config");
  const auto* w = m->GetReflection();
  // Default and user settings may be of different types; then nothing is filled in and the
  // effective settings are the user's alone.
  if (defaults && user && effective && defaults->message_type() && user->message_type() == effective->message_type()) {
    if (defaults->message_type() == user->message_type()) FillDefaults(w->MutableMessage(m, defaults));
    gp::Message* in_force = w->MutableMessage(m, effective);
    // Starting from empty makes a setting the user has since removed fall back to its default, and
    // keeps repeated settings from piling up.
    in_force->Clear();
    if (defaults->message_type() == user->message_type()) in_force->CopyFrom(w->GetMessage(*m, defaults));
    // The user's go last and so win: with the default max_connections of 100 and the user's 200,
    // the effective value is 200, while work_mem, if the user left it unset, stays at 4194304.
    in_force->MergeFrom(w->GetMessage(*m, user));
    return;
  }
  // The list is taken before descending, and unset messages are not in it, so settling does not
  // bring new branches into being. Maps are skipped.
  std::vector<const gp::FieldDescriptor*> set;
  w->ListFields(*m, &set);
  for (const auto* f : set) {
    if (f->cpp_type() != gp::FieldDescriptor::CPPTYPE_MESSAGE || f->is_map()) continue;
    if (!f->is_repeated()) {
      SettleSettings(w->MutableMessage(m, f));
      continue;
    }
    for (int i = 0; i < w->FieldSize(*m, f); ++i) SettleSettings(w->MutableRepeatedMessage(m, f, i));
  }
}

// Each segment but the last must be a singular message; the last may be any field. True means that
// both paths exist; CopyShaped still leaves the target field alone if the two types cannot be
// paired.
bool CopyPath(const gp::Message& from, const std::string& from_path, gp::Message* to, const std::string& to_path) {
  const auto fs = Segments(from_path);
  const auto ts = Segments(to_path);
  // Every segment is checked before anything changes.
  const gp::Descriptor* fd = from.GetDescriptor();
  for (size_t i = 0; i + 1 < fs.size(); ++i) {
    const auto* f = MessageFieldOf(fd, fs[i]);
    if (f == nullptr) return false;
    fd = f->message_type();
  }
  const gp::Descriptor* td = to->GetDescriptor();
  for (size_t i = 0; i + 1 < ts.size(); ++i) {
    const auto* f = MessageFieldOf(td, ts[i]);
    if (f == nullptr) return false;
    td = f->message_type();
  }
  if (fd->FindFieldByName(fs.back()) == nullptr || td->FindFieldByName(ts.back()) == nullptr) return false;
  const gp::Message* src = &from;
  for (size_t i = 0; i + 1 < fs.size(); ++i) {
    // An unset step reads as the default instance rather than null, so a source missing halfway
    // acts like an unset field at its end.
    src = &src->GetReflection()->GetMessage(*src, src->GetDescriptor()->FindFieldByName(fs[i]));
  }
  const size_t last = to_path.rfind('.');
  // Everything before the last dot is the parent message; a path without a dot writes into `to`
  // directly.
  gp::Message* dst = last == std::string::npos ? to : MutableMessageAt(to, std::string_view(to_path).substr(0, last));
  CopyShaped(*src, fs.back(), dst, ts.back());
  return true;
}

std::unique_ptr<gp::Message> UnpackAny(const gp::Message& any) {
  const std::string url = StringField(any, "type_url");
  // The type name is what follows the last slash. Without a slash rfind gives npos, and adding one
  // wraps to 0, so the whole text is taken as the name.
  const gp::Message* prototype = pkg::protoregistry::Prototype(url.substr(url.rfind('/') + 1));
  if (prototype == nullptr) return nullptr;
  std::unique_ptr<gp::Message> m(prototype->New());
  if (!m->ParseFromString(StringField(any, "value"))) return nullptr;
  return m;
}

// The mask is read by the name of its `paths` field, so it need not be the generated FieldMask
// class. An unset mask reads as the default instance and gives no paths.
std::vector<std::string> MaskPaths(const gp::Message& m, const std::string& field) {
  std::vector<std::string> paths;
  const auto* f = m.GetDescriptor()->FindFieldByName(field);
  if (f == nullptr || f->cpp_type() != gp::FieldDescriptor::CPPTYPE_MESSAGE || f->is_repeated()) return paths;
  const gp::Message& mask = m.GetReflection()->GetMessage(m, f);
  const auto* pf = mask.GetDescriptor()->FindFieldByName("paths");
  for (int i = 0; pf && i < mask.GetReflection()->FieldSize(mask, pf); ++i) {
    paths.push_back(mask.GetReflection()->GetRepeatedString(mask, pf, i));
  }
  return paths;
}

// With five items and page_size 2, the pages are items 0-1 with token "2", items 2-3 with token
// "4", then item 4 and no token. `items` must be a repeated message field of `out` whose type is
// that of the messages in `all`.
void FillPage(const gp::Message& request, const std::vector<const gp::Message*>& all, const gp::FieldDescriptor* items,
              gp::Message* out) {
  int64_t page_size = 0;
  if (const auto* f = request.GetDescriptor()->FindFieldByName("page_size")) {
    // Reflection aborts on a wrong type, so a request's page_size has to be an int64 field.
    page_size = request.GetReflection()->GetInt64(request, f);
  }
  // An empty or non-numeric token parses as 0 and gives the first page; an offset past the end is
  // cut to the size and gives an empty last page.
  size_t start = std::min<size_t>(all.size(), std::strtoul(StringField(request, "page_token").c_str(), nullptr, 10));
  // A page_size of zero or less, or a request without the field, means everything from the offset
  // on.
  size_t end = page_size > 0 ? std::min(all.size(), start + page_size) : all.size();
  for (size_t i = start; i < end; ++i) out->GetReflection()->AddMessage(out, items)->CopyFrom(*all[i]);
  if (end < all.size()) {
    if (const auto* f = out->GetDescriptor()->FindFieldByName("next_page_token")) {
      out->GetReflection()->SetString(out, f, std::to_string(end));
    }
  }
}

// Both outputs are cleared first, so an empty filter and a refused one leave them empty; the
// return value tells the two apart.
bool ParseFilter(const std::string& filter, std::string* field, std::string* value) {
  field->clear();
  value->clear();
  return filter.empty() || RE2::FullMatch(filter, R"re(\s*(\w+)\s*=\s*"(.*)"\s*)re", field, value);
}

}  // namespace tests::testcloud
