/*
 * Derives flag and field spellings from CamelCase names and copies one protobuf message into
 * another of a different type through reflection. The two case functions share one conversion, two
 * splitting passes and then lower-casing, and differ just in the separator. The copy walks the
 * source fields, pairs them by name, and treats a mismatch or an unhandled type as fatal instead
 * of returning an error.
 */
#include "cli/pkg/public/mdb/kafka/internal/reflectutil/reflectutil.h"

#include <cctype>

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>

#include "pkg/fatal/fatal.h"
#include "pkg/strutil/case.h"

namespace cli::public_::mdb::kafka::reflectutil {

namespace {

namespace gp = google::protobuf;

bool Upper(char c) { return c >= 'A' && c <= 'Z'; }
bool Lower(char c) { return c >= 'a' && c <= 'z'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }

// Every "(.)([A-Z][a-z]+)", left to right without overlaps, becomes the
// first group, `sep` and the second.
std::string SplitBeforeWords(const std::string& s, char sep) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    // Needs a capital with a small letter right after it; in "ABCDef" this first holds with `i` at
    // C, giving "ABC-Def".
    if (i + 2 < s.size() && Upper(s[i + 1]) && Lower(s[i + 2])) {
      size_t end = i + 2;
      while (end < s.size() && Lower(s[end])) ++end;
      out += s[i];
      out += sep;
      out.append(s, i + 1, end - i - 1);
      // Resuming after the whole word means its last letter cannot open the next match, so
      // "LogFlushIntervalMs" leaves this pass as "Log-FlushInterval-Ms".
      i = end;
      continue;
    }
    out += s[i];
    ++i;
  }
  return out;
}

// Every "([a-z0-9])([A-Z])" becomes the first group, `sep` and the second.
std::string SplitBeforeCapitals(const std::string& s, char sep) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    if (i + 1 < s.size() && (Lower(s[i]) || Digit(s[i])) && Upper(s[i + 1])) {
      out += s[i];
      out += sep;
      out += s[i + 1];
      i += 2;
      continue;
    }
    out += s[i];
    ++i;
  }
  return out;
}

// The second pass finds the boundaries the first one skipped, making "Log-Flush-Interval-Ms" of
// "Log-FlushInterval-Ms", and splits before capitals with no small letter after them, as in
// "userID". Lower-casing has to come last because both passes recognise boundaries by capitals.
std::string Convert(const std::string& name, char sep) {
  std::string out = pkg::strutil::ToLower(SplitBeforeCapitals(SplitBeforeWords(name, sep), sep));
  return out;
}

}  // namespace

std::string ToKebabCase(const std::string& name) { return Convert(name, '-'); }
std::string ToSnakeCase(const std::string& name) { return Convert(name, '_'); }

void CopyConfigFields(const gp::Message& src, gp::Message& dst, const std::set<std::string>& except) {
  const gp::Descriptor* from = src.GetDescriptor();
  const gp::Descriptor* to = dst.GetDescriptor();
  const gp::Reflection* r = src.GetReflection();
  const gp::Reflection* w = dst.GetReflection();
  for (int i = 0; i < from->field_count(); ++i) {
    const gp::FieldDescriptor* f = from->field(i);
    // Tested before the lookup, so an excepted field may be missing from `dst` or have another
    // type there.
    if (except.count(f->name()) != 0) continue;
    const gp::FieldDescriptor* g = to->FindFieldByName(f->name());
    if (g == nullptr || g->cpp_type() != f->cpp_type() || g->is_repeated() != f->is_repeated()) {
      pkg::fatal::Abort(
          fmt::format("field \"{}\" is present within source struct of type {} but missing from destination struct "
                      "of type {}",
                      f->name(), from->name(), to->name()));
    }
    if (f->is_repeated()) {
      // Elements are appended below, so whatever the target list held has to go first.
      w->ClearField(&dst, g);
      for (int k = 0; k < r->FieldSize(src, f); ++k) {
        switch (f->cpp_type()) {
          case gp::FieldDescriptor::CPPTYPE_STRING: w->AddString(&dst, g, r->GetRepeatedString(src, f, k)); break;
          case gp::FieldDescriptor::CPPTYPE_ENUM: w->AddEnumValue(&dst, g, r->GetRepeatedEnumValue(src, f, k)); break;
          case gp::FieldDescriptor::CPPTYPE_INT64: w->AddInt64(&dst, g, r->GetRepeatedInt64(src, f, k)); break;
          case gp::FieldDescriptor::CPPTYPE_MESSAGE:
            w->AddMessage(&dst, g)->CopyFrom(r->GetRepeatedMessage(src, f, k));
            break;
          default:
            pkg::fatal::Abort("unsupported field type of " + f->full_name());
        }
      }
      continue;
    }
    switch (f->cpp_type()) {
      case gp::FieldDescriptor::CPPTYPE_MESSAGE:
        if (r->HasField(src, f)) {
          w->MutableMessage(&dst, g)->CopyFrom(r->GetMessage(src, f));
        } else {
          // Clearing keeps "unset" distinct from a present message with default contents, and
          // drops a value `dst` held before.
          w->ClearField(&dst, g);
        }
        break;
      // The number is carried over without consulting the target enum, so this suits enums that
      // number their values alike; CopyToVersion excepts a field that must be matched by value
      // name.
      case gp::FieldDescriptor::CPPTYPE_ENUM: w->SetEnumValue(&dst, g, r->GetEnumValue(src, f)); break;
      case gp::FieldDescriptor::CPPTYPE_STRING: w->SetString(&dst, g, r->GetString(src, f)); break;
      case gp::FieldDescriptor::CPPTYPE_INT64: w->SetInt64(&dst, g, r->GetInt64(src, f)); break;
      case gp::FieldDescriptor::CPPTYPE_BOOL: w->SetBool(&dst, g, r->GetBool(src, f)); break;
      default:
        pkg::fatal::Abort("unsupported field type of " + f->full_name());
    }
  }
}

}  // namespace cli::public_::mdb::kafka::reflectutil
