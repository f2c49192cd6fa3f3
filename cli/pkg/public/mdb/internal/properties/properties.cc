/*
 * Binds table rows to the fields of a protobuf message, so that parsing a key or a flag writes the
 * message directly. Both Bind functions go through ValueOf, which looks the field up by FieldOf's
 * name, checks it against the row's kind and picks the value class that writes it. The two differ
 * in the boolean spellings they accept. A row that does not match its message aborts at binding,
 * before any text is parsed.
 */
#include "cli/pkg/public/mdb/internal/properties/properties.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <google/protobuf/descriptor.h>

#include "cli/pkg/keyvalue/values.h"
#include "cli/pkg/public/mdb/internal/wrappers/wrappers.h"
#include "pkg/cmdline/flag_values.h"
#include "pkg/strutil/strconv.h"

namespace cli::public_::mdb::properties {

namespace {

namespace gp = google::protobuf;
using fendral::errors::Error;
using FD = gp::FieldDescriptor;

// A flag value that writes one field of a message.
class FieldValue : public pkg::cmdline::FlagValue {
 public:
  // Keeps a reference to the message, which must therefore outlive the flag value.
  FieldValue(gp::Message& m, const FD* f) : m_(m), f_(f) {}

 protected:
  const gp::Reflection& r() const { return *m_.GetReflection(); }
  gp::Message& m_;
  const FD* f_;
};

class StringField : public FieldValue {
 public:
  using FieldValue::FieldValue;
  std::string String() const override { return r().GetString(m_, f_); }
  Error Set(const std::string& text) override {
    r().SetString(&m_, f_, text);
    return nullptr;
  }
  std::string Type() const override { return "string"; }
};

// The spec's forms parse through the spec's own value; the command line's
// through the parser's.
class BoolField : public FieldValue, public keyvalue::NoValue {
 public:
  BoolField(gp::Message& m, const FD* f, bool spec_forms) : FieldValue(m, f), spec_forms_(spec_forms) {}
  std::string String() const override { return r().GetBool(m_, f_) ? "true" : "false"; }
  Error Set(const std::string& text) override {
    // Parsing goes into a local, so a text that fails leaves the field as it was.
    bool v = false;
    if (spec_forms_) {
      ORU_RETURN_IF_ERROR(keyvalue::BoolValue(&v).Set(text));
    } else {
      ORU_RETURN_IF_ERROR(pkg::cmdline::BoolValue(&v).Set(text));
    }
    r().SetBool(&m_, f_, v);
    return nullptr;
  }
  // A bare key counts as true.
  Error SetNoValue() override { return Set("true"); }
  std::string Type() const override { return "bool"; }

 private:
  bool spec_forms_;
};

class Int64Field : public FieldValue {
 public:
  using FieldValue::FieldValue;
  std::string String() const override { return std::to_string(r().GetInt64(m_, f_)); }
  Error Set(const std::string& text) override {
    // Base 0 takes the base from the prefix: 0x10 is 16, while 10 is ten.
    ORU_ASSIGN_OR_RETURN(int64_t v, pkg::strutil::ParseInt(text, 0, 64));
    r().SetInt64(&m_, f_, v);
    return nullptr;
  }
  std::string Type() const override { return "int64"; }
};

[[noreturn]] void Die(const gp::Message& m, const Property& row) {
  std::fprintf(stderr, "property %s: %s has no fitting field %s\n", row.name.c_str(),
               m.GetDescriptor()->full_name().c_str(), FieldOf(row).c_str());
  std::abort();
}

// Wrong rows are errors in the program's tables, not in user input, hence the abort instead of a
// returned error.
std::shared_ptr<pkg::cmdline::FlagValue> ValueOf(gp::Message& m, const Property& row, bool spec_forms) {
  const FD* f = m.GetDescriptor()->FindFieldByName(FieldOf(row));
  if (f == nullptr || f->is_repeated()) Die(m, row);
  switch (row.kind) {
    case Kind::kString:
      if (f->cpp_type() != FD::CPPTYPE_STRING) Die(m, row);
      return std::make_shared<StringField>(m, f);
    case Kind::kBool:
      if (f->cpp_type() != FD::CPPTYPE_BOOL) Die(m, row);
      return std::make_shared<BoolField>(m, f, spec_forms);
    case Kind::kInt64:
      if (f->cpp_type() != FD::CPPTYPE_INT64) Die(m, row);
      return std::make_shared<Int64Field>(m, f);
    // The wrapper value receives the field's name and finds the field in the message itself.
    case Kind::kInt64Value:
      return std::make_shared<wrappers::Int64Wrapper>(&m, f->name());
  }
  // Reached only by a kind outside the listed cases; Die does not return, so no value is needed
  // here.
  Die(m, row);
}

}  // namespace

// An explicit field name wins; otherwise `zone-id` becomes `zone_id`.
std::string FieldOf(const Property& row) {
  if (!row.field.empty()) return row.field;
  std::string field = row.name;
  for (char& c : field) {
    if (c == '-') c = '_';
  }
  return field;
}

void Bind(keyvalue::FlagSet& fs, gp::Message& target, const std::vector<Property>& rows) {
  for (const Property& row : rows) fs.Var(ValueOf(target, row, /*spec_forms=*/true), row.name, row.usage);
}

void Bind(pkg::cmdline::FlagSet& fs, gp::Message& target, const std::vector<Property>& rows) {
  for (const Property& row : rows) fs.Var(ValueOf(target, row, /*spec_forms=*/false), row.name, "", row.usage);
}

}  // namespace cli::public_::mdb::properties
