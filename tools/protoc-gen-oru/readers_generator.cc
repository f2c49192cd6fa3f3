/*
 * Emits C++ source: for each message type but map entries, a constant table of lambdas that read
 * its fields through the class's accessors. GenerateFieldReaders opens two insertion points in the
 * file's .pb.cc, PrintMessage walks a type and its nested types, PrintField writes one table
 * entry, and ValueOf builds the text of the reading lambda. Names in dollar signs stay in that
 * text until the printer fills them from the variables set on the way down.
 */
#include "tools/protoc-gen-oru/readers_generator.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <google/protobuf/compiler/cpp/names.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/io/printer.h>
#include <google/protobuf/io/zero_copy_stream.h>

#include "pkg/protoregistry/field_readers.h"

namespace oru::gen {
namespace {

namespace gp = google::protobuf;
namespace cpp = google::protobuf::compiler::cpp;
using Vars = std::map<std::string, std::string>;

// A FieldReader::Value member's initializer: the lambda that reads the field
// through its accessor and returns `returns`, a number converted to it, a
// reference as it is; an element's accessor takes the element's index.
std::string ValueOf(const std::string& member, const std::string& returns, bool element, bool convert) {
  const std::string get = "static_cast<const $class$&>(m).$name$(" + std::string(element ? "i" : "") + ")";
  if (convert) return "." + member + " = [](const M& m) { return static_cast<" + returns + ">(" + get + "); }";
  // The return type is spelled out because a lambda would otherwise deduce a value and copy the
  // string or message instead of referring to it.
  return "." + member + " = [](const M& m" + (element ? ", int i" : "") + ") -> " + returns + " { return " + get +
         "; }";
}

// The entry of one field: which accessor reads it and, by the field's kind,
// whether it is set or how many elements it has.
void PrintField(gp::io::Printer* p, const gp::FieldDescriptor* f, Vars vars) {
  vars["name"] = cpp::FieldName(f);
  // Fields of another ctype, such as CORD, may have no accessor that returns a std::string
  // reference, so they get no text reader.
  const bool text_ok = f->options().ctype() == gp::FieldOptions::STRING;
  const bool weak = f->options().weak();
  // Designators in the order FieldReader declares them.
  std::vector<std::string> parts;
  std::string read;
  std::string value;
  if (f->is_repeated()) {
    parts.push_back(".size = [](const M& m) { return static_cast<const $class$&>(m).$name$_size(); }");
    // Maps and weak fields get the size alone, and so do repeated numbers, enums and bools, which
    // match neither branch below.
    if (f->is_map() || weak) {
    } else if (f->cpp_type() == gp::FieldDescriptor::CPPTYPE_MESSAGE) {
      read = "kElement";
      value = ValueOf("element", "const M&", true, false);
    } else if (f->cpp_type() == gp::FieldDescriptor::CPPTYPE_STRING && text_ok) {
      read = "kElementText";
      value = ValueOf("element_text", "const ::std::string&", true, false);
    }
  } else {
    // A proto3 scalar declared without `optional` has no has_ accessor, so a call to it would not
    // compile.
    if (f->has_presence() && !weak) {
      parts.push_back(".has = [](const M& m) { return static_cast<const $class$&>(m).has_$name$(); }");
    }
    switch (f->cpp_type()) {
      case gp::FieldDescriptor::CPPTYPE_INT32:
      case gp::FieldDescriptor::CPPTYPE_INT64:
      case gp::FieldDescriptor::CPPTYPE_ENUM:
      case gp::FieldDescriptor::CPPTYPE_BOOL:
        read = "kSigned";
        value = ValueOf("signed_number", "::std::int64_t", false, true);
        break;
      case gp::FieldDescriptor::CPPTYPE_UINT32:
      case gp::FieldDescriptor::CPPTYPE_UINT64:
        read = "kUnsigned";
        value = ValueOf("unsigned_number", "::std::uint64_t", false, true);
        break;
      case gp::FieldDescriptor::CPPTYPE_DOUBLE:
      case gp::FieldDescriptor::CPPTYPE_FLOAT:
        read = "kReal";
        value = ValueOf("real", "double", false, true);
        break;
      case gp::FieldDescriptor::CPPTYPE_STRING:
        if (text_ok) {
          read = "kText";
          value = ValueOf("text", "const ::std::string&", false, false);
        }
        break;
      case gp::FieldDescriptor::CPPTYPE_MESSAGE:
        if (!weak) {
          read = "kMessage";
          value = ValueOf("message", "const M&", false, false);
        }
        break;
    }
  }
  if (!value.empty()) {
    parts.push_back(".read = R::" + read);
    parts.push_back(".value = {" + value + "}");
  }
  // Every field gets an entry, even if it is just {}, so the entry at index i belongs to the
  // message's field i.
  std::string line = "    {";
  for (size_t i = 0; i < parts.size(); ++i) line += (i > 0 ? ", " : "") + parts[i];
  line += "},\n";
  p->Print(vars, line.c_str());
}

void PrintMessage(gp::io::Printer* p, const gp::Descriptor* d) {
  // Depth first: nested types are written before the type that holds them, each with its own
  // constants at global scope.
  for (int i = 0; i < d->nested_type_count(); ++i) PrintMessage(p, d->nested_type(i));
  if (d->options().map_entry()) return;
  Vars vars = {{"class", cpp::QualifiedClassName(d)},
               {"symbol", pkg::protoregistry::ReadersSymbol(d->full_name())},
               {"count", std::to_string(d->field_count())},
               {"full_name", d->full_name()}};
  p->Print(vars, "\n// $full_name$\n");
  // C++ has no arrays of length zero, so a message without fields gets no array, and its constant
  // holds nullptr and 0.
  if (d->field_count() > 0) {
    p->Print(vars, "constexpr ::pkg::protoregistry::FieldReader $symbol$_fields[] = {\n");
    for (int i = 0; i < d->field_count(); ++i) PrintField(p, d->field(i), vars);
    p->Print("};\n");
  }
  // A const at namespace scope has internal linkage unless an extern declaration comes first; with
  // it, other files can refer to the symbol. constinit rules out dynamic initialization, so the
  // constant is ready before such initializers run.
  p->Print(vars,
           "extern const ::pkg::protoregistry::MessageReaders $symbol$;\n"
           "constinit const ::pkg::protoregistry::MessageReaders $symbol$ = {&typeid($class$), ");
  p->Print(vars, d->field_count() > 0 ? "$symbol$_fields, $count$};\n" : "nullptr, 0};\n");
}

}  // namespace

void GenerateFieldReaders(const gp::FileDescriptor* file, gp::compiler::GeneratorContext* context) {
  // Has to match the name the C++ generator gives its output: a/b.proto becomes a/b.pb.cc.
  const std::string cc = cpp::StripProto(file->name()) + ".pb.cc";
  {
    // The block ends this insertion: the printer is destroyed, then its stream, before the second
    // insertion point is opened.
    std::unique_ptr<gp::io::ZeroCopyOutputStream> out(context->OpenForInsert(cc, "includes"));
    gp::io::Printer p(out.get(), '$');
    p.Print("#include \"pkg/protoregistry/field_readers.h\"\n");
  }
  std::unique_ptr<gp::io::ZeroCopyOutputStream> out(context->OpenForInsert(cc, "global_scope"));
  gp::io::Printer p(out.get(), '$');
  // The aliases M and R sit in an unnamed namespace, so they stay local to the generated file.
  // They must come before the tables, which use them.
  p.Print(
      "// Field readers, written by protoc-gen-oru: each type's fields read through\n"
      "// its class's accessors.\n"
      "namespace {\n"
      "using M = ::google::protobuf::Message;\n"
      "using R = ::pkg::protoregistry::FieldReader::Read;\n"
      "}  // namespace\n");
  for (int i = 0; i < file->message_type_count(); ++i) PrintMessage(&p, file->message_type(i));
  p.Print("// End of the field readers.\n");
}

}  // namespace oru::gen
