/*
 * Looks protobuf schema files up through the registry and compares their descriptors with tables
 * that tests write down. Differences gather as readable lines in a list of problems, so one run
 * reports them together instead of stopping at the first. The sweeps ask protobuf's generated pool
 * whether a file is already there before they look names up, so they belong in a process that has
 * not used those files yet. The functions that end the process print to standard error and give
 * their verdict as the exit status, 0 for success; others return lists, texts or counts for a test
 * to compare.
 */
#include "tests/support/schema_files.h"

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include <cstdio>
#include <cstdlib>

#include "pkg/logutil/hide_message.h"
#include "pkg/protoregistry/registry.h"
#include "tests/testcloud/operations.h"
#include "zarvok/cloud/api/operation.pb.h"
#include "zarvok/cloud/operation/operation.pb.h"
#include "zarvok/cloud/validation.pb.h"

namespace oru::testing {

namespace {

namespace gp = google::protobuf;
namespace reg = pkg::protoregistry;

// Names relative to the package in the order protobuf keeps them: each
// message's nested messages and enumerations, then theirs.
void Walk(const gp::Descriptor* m, size_t prefix, std::vector<std::string>& messages,
          std::vector<std::string>& enums) {
  // `prefix` is the length of the package and its dot: with "a.b" it is 4, and "a.b.Msg.Inner" is
  // kept as "Msg.Inner". Direct children are pushed before the descent, so A holding B and C, with
  // D inside B, gives B, C, D. The entry message protobuf makes for a map field (LabelsEntry for
  // `labels`) is a nested type too, so it is listed as well.
  for (int i = 0; i < m->enum_type_count(); ++i) enums.push_back(m->enum_type(i)->full_name().substr(prefix));
  for (int i = 0; i < m->nested_type_count(); ++i) messages.push_back(m->nested_type(i)->full_name().substr(prefix));
  for (int i = 0; i < m->nested_type_count(); ++i) Walk(m->nested_type(i), prefix, messages, enums);
}

// One length-delimited field as the wire carries it (values under 128 bytes).
std::string StringField(int number, const std::string& value) {
  // Tag and length are one byte each, which holds only for field numbers 1 to 15: number 2 gives 2
  // << 3 | 2 = 18, while 16 would give 130, which the wire format spreads over two bytes.
  return std::string(1, static_cast<char>(number << 3 | 2)) + static_cast<char>(value.size()) + value;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

}  // namespace

// In the order of declaration, not sorted by number. `d` must not be null, unlike in
// NumberedFields.
std::vector<int> FieldNumbers(const gp::Descriptor* d) {
  std::vector<int> out;
  for (int i = 0; i < d->field_count(); ++i) out.push_back(d->field(i)->number());
  return out;
}

// A null descriptor gives an empty list, so the result of a failed lookup can be passed straight
// in. A field `id` numbered 1 reads "id=1".
std::vector<std::string> NumberedFields(const gp::Descriptor* d) {
  std::vector<std::string> out;
  for (int i = 0; d != nullptr && i < d->field_count(); ++i) {
    out.push_back(d->field(i)->name() + "=" + std::to_string(d->field(i)->number()));
  }
  return out;
}

// The failed expectation does not stop the test, so null still reaches the caller, and
// FieldNumbers and OneofMembers would dereference it.
const gp::Descriptor* PackageMessage(const std::string& package, const std::string& name) {
  const gp::Descriptor* d = reg::FindMessageTypeByName(package + "." + name);
  EXPECT_NE(d, nullptr) << name;
  return d;
}

// An unknown oneof comes back as a single entry saying so, which makes a comparison with the
// expected members fail with the reason in view.
std::vector<std::string> OneofMembers(const gp::Descriptor* d, const std::string& oneof) {
  const gp::OneofDescriptor* o = d->FindOneofByName(oneof);
  if (o == nullptr) return {"no oneof " + oneof};
  std::vector<std::string> out;
  for (int i = 0; i < o->field_count(); ++i) out.push_back(o->field(i)->name());
  return out;
}

// Takes the service's full name, and an unknown one gives an empty list. Only streaming from the
// server is marked; a method that streams from the client alone looks like a unary one here.
std::vector<std::string> MethodNames(const std::string& service) {
  std::vector<std::string> out;
  if (const gp::ServiceDescriptor* s = reg::FindServiceByName(service)) {
    for (int i = 0; i < s->method_count(); ++i) {
      out.push_back(s->method(i)->name() + (s->method(i)->server_streaming() ? " stream" : ""));
    }
  }
  return out;
}

// Counts how many times each pattern text is used in the family, whether on a field's value or on
// its map keys: one text on three fields gives 3. A message that is not found adds nothing and is
// not reported here.
std::map<std::string, int> PatternRules(const SchemaFamily& family) {
  std::map<std::string, int> texts;
  for (const SchemaFileRow& row : family.files) {
    for (const auto& m : row.messages) {
      const gp::Descriptor* d = reg::FindMessageTypeByName(row.package + "." + m);
      for (int i = 0; d != nullptr && i < d->field_count(); ++i) {
        const auto& o = d->field(i)->options();
        // An extension that is not set reads as its default, an empty text, which the check below
        // drops. A field with the same pattern in both places counts twice.
        for (const std::string& p :
             {o.GetExtension(zarvok::cloud::pattern), o.GetExtension(zarvok::cloud::map_key).pattern()}) {
          if (!p.empty()) ++texts[p];
        }
      }
    }
  }
  return texts;
}

// `row.file` is the path without its ".proto" ending. Only rows that differ are reported, with the
// counts found rather than those expected.
std::vector<std::string> CheckFileCounts(const std::vector<FileCounts>& rows) {
  std::vector<std::string> problems;
  for (const FileCounts& row : rows) {
    const gp::FileDescriptor* f = reg::FindFileByName(row.file + ".proto");
    if (f == nullptr) {
      problems.push_back("no file " + row.file);
      continue;
    }
    // Starts with the top-level enumerations; the loop adds those inside messages. A file with one
    // enumeration of its own and a message A that holds another and a nested message B ends with 2
    // enumerations and 2 messages.
    FileCounts got{.file = row.file, .enums = f->enum_type_count(), .services = f->service_count()};
    std::vector<const gp::Descriptor*> todo;
    for (int i = 0; i < f->message_type_count(); ++i) todo.push_back(f->message_type(i));
    // Each message is taken off once and its nested ones put on, so any depth is reached without
    // recursion. The order does not matter, as only counts are kept.
    while (!todo.empty()) {
      const gp::Descriptor* m = todo.back();
      todo.pop_back();
      ++got.messages;
      got.enums += m->enum_type_count();
      for (int i = 0; i < m->nested_type_count(); ++i) todo.push_back(m->nested_type(i));
    }
    if (got.enums != row.enums || got.messages != row.messages || got.services != row.services) {
      problems.push_back(row.file + ": enums " + std::to_string(got.enums) + ", messages " +
                         std::to_string(got.messages) + ", services " + std::to_string(got.services));
    }
  }
  return problems;
}

std::vector<std::string> SweepSchemaFiles(const SchemaFamily& family) {
  std::vector<std::string> problems;
  for (const SchemaFileRow& row : family.files) {
    // This loop has to finish before the first lookup below: looking up one file can bring in
    // others that it imports, and those would then be reported here though nothing had used them
    // earlier.
    if (gp::DescriptorPool::generated_pool()->FindFileByName(row.path) != nullptr) {
      problems.push_back(row.path + " was registered before its first use");
    }
  }
  // By full name first, each lookup registering what it needs.
  for (const SchemaFileRow& row : family.files) {
    // A missing name and a name declared in another file give the same problem; callers pass null
    // for the first.
    auto in_file = [&](const gp::FileDescriptor* f, const std::string& name) {
      if (f == nullptr || f->name() != row.path) problems.push_back(name + " not found in " + row.path);
    };
    for (const auto& m : row.messages) {
      const std::string full = row.package + "." + m;
      const gp::Descriptor* d = reg::FindMessageTypeByName(full);
      in_file(d ? d->file() : nullptr, full);
      if (reg::Prototype(full) == nullptr) problems.push_back(full + " has no prototype");
    }
    for (const auto& e : row.enums) {
      const gp::EnumDescriptor* d = reg::FindEnumTypeByName(row.package + "." + e);
      in_file(d ? d->file() : nullptr, row.package + "." + e);
    }
    for (const auto& s : row.services) {
      const gp::ServiceDescriptor* d = reg::FindServiceByName(row.package + "." + s);
      in_file(d ? d->file() : nullptr, row.package + "." + s);
      for (int i = 0; d != nullptr && i < d->method_count(); ++i) {
        // Compares descriptors by address: the path "/package.Service/Method" must lead to the
        // very method reached through its service, not just to one of the same name.
        if (reg::FindMethodByName("/" + d->full_name() + "/" + d->method(i)->name()) != d->method(i)) {
          problems.push_back("no method path of " + d->method(i)->full_name());
        }
      }
    }
  }
  // Then each file: declaration orders, imports, options; and the totals.
  int messages = 0, enums = 0, services = 0, unary = 0, streaming = 0;
  for (const SchemaFileRow& row : family.files) {
    const gp::FileDescriptor* f = reg::FindFileByName(row.path);
    if (f == nullptr) {
      problems.push_back("no file " + row.path);
      continue;
    }
    // One more than the package for the dot after it, so the package must not be empty.
    const size_t prefix = row.package.size() + 1;
    std::vector<std::string> got_messages, got_enums, got_services, got_imports;
    for (int i = 0; i < f->enum_type_count(); ++i) got_enums.push_back(f->enum_type(i)->name());
    for (int i = 0; i < f->message_type_count(); ++i) got_messages.push_back(f->message_type(i)->name());
    // Runs after the top-level names of the whole file are in, since the lists are compared with
    // their order: a nested name must not come before a later top-level message.
    for (int i = 0; i < f->message_type_count(); ++i) Walk(f->message_type(i), prefix, got_messages, got_enums);
    for (int i = 0; i < f->dependency_count(); ++i) got_imports.push_back(f->dependency(i)->name());
    for (int i = 0; i < f->service_count(); ++i) {
      got_services.push_back(f->service(i)->name());
      for (int j = 0; j < f->service(i)->method_count(); ++j) {
        const gp::MethodDescriptor* m = f->service(i)->method(j);
        if (m->client_streaming()) problems.push_back(m->full_name() + " streams from the client");
        // The conditional picks the counter itself, which is then raised. A method that streams
        // from the client is a problem already and is still counted, by its server side.
        ++(m->server_streaming() ? streaming : unary);
      }
    }
    // Order and duplicates count as differences, so the table must list names as the descriptors
    // do.
    auto same = [&](const char* what, const std::vector<std::string>& got, const std::vector<std::string>& want) {
      if (got != want) problems.push_back(row.path + " " + what + ": " + Joined(got));
    };
    same("messages", got_messages, row.messages);
    same("enumerations", got_enums, row.enums);
    same("services", got_services, row.services);
    same("imports", got_imports, row.imports);
    if (f->syntax() != gp::FileDescriptor::SYNTAX_PROTO3) problems.push_back(row.path + " is not proto3");
    if (f->package() != row.package) problems.push_back(row.path + " package " + f->package());
    if (f->extension_count() != 0) problems.push_back(row.path + " declares extensions");
    const std::string cloud = "zarvok.cloud.";
    // The row's own java_package wins over the family's, and the family's over the derived one,
    // which puts "api." after the common start: "zarvok.cloud.compute.v1" becomes
    // "zarvok.cloud.api.compute.v1".
    std::string java = family.java_package          ? *family.java_package
                       : row.package.starts_with(cloud) ? cloud + "api." + row.package.substr(cloud.size())
                                                        : "";
    if (!row.java_package.empty()) java = row.java_package;
    if (f->options().java_package() != java) {
      problems.push_back(row.path + " java_package " + f->options().java_package());
    }
    if (f->options().go_package() != family.go_package) {
      problems.push_back(row.path + " go_package " + f->options().go_package());
    }
    messages += static_cast<int>(got_messages.size());
    enums += static_cast<int>(got_enums.size());
    services += static_cast<int>(got_services.size());
  }
  // Files skipped above as missing add nothing to the sums, so one missing file can show up as
  // wrong totals too.
  auto total = [&](const char* what, int got, int want) {
    if (got != want) problems.push_back(std::string(what) + ": " + std::to_string(got));
  };
  total("messages", messages, family.messages);
  total("enumerations", enums, family.enums);
  total("services", services, family.services);
  total("unary methods", unary, family.unary_methods);
  total("streaming methods", streaming, family.streaming_methods);
  return problems;
}

// `names` counts what the table lists, not what was found. std::_Exit runs no destructors or exit
// handlers, and standard error is unbuffered, so the lines printed before it are not lost.
void SweepSchemaFilesAndExit(const SchemaFamily& family) {
  const std::vector<std::string> problems = SweepSchemaFiles(family);
  int names = 0;
  for (const SchemaFileRow& row : family.files) {
    names += static_cast<int>(row.messages.size() + row.enums.size() + row.services.size());
  }
  for (const auto& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
  std::fprintf(stderr, "files: %zu, names: %d, wrong: %zu\n", family.files.size(), names, problems.size());
  std::_Exit(problems.empty() ? 0 : 1);
}

// Checks only counts per file, for tables without names, and takes the names to look up from the
// descriptors themselves. The pool check again comes before the first lookup.
void SweepSchemaFileCountsAndExit(const std::vector<SchemaFileCount>& files, const std::vector<std::string>& dirs) {
  std::vector<std::string> problems;
  for (const SchemaFileCount& row : files) {
    if (gp::DescriptorPool::generated_pool()->FindFileByName(row.path) != nullptr) {
      problems.push_back(row.path + " was registered before its first use");
    }
  }
  for (const SchemaFileCount& row : files) {
    const gp::FileDescriptor* f = reg::FindFileByName(row.path);
    if (f == nullptr) {
      problems.push_back("no file " + row.path);
      continue;
    }
    const size_t prefix = f->package().size() + 1;
    std::vector<std::string> messages, enums;
    for (int i = 0; i < f->enum_type_count(); ++i) enums.push_back(f->enum_type(i)->name());
    for (int i = 0; i < f->message_type_count(); ++i) messages.push_back(f->message_type(i)->name());
    for (int i = 0; i < f->message_type_count(); ++i) Walk(f->message_type(i), prefix, messages, enums);
    int bidi = 0;
    for (int i = 0; i < f->service_count(); ++i) {
      const gp::ServiceDescriptor* s = f->service(i);
      if (reg::FindServiceByName(s->full_name()) != s) problems.push_back(s->full_name() + " not found by name");
      for (int j = 0; j < s->method_count(); ++j) {
        const gp::MethodDescriptor* m = s->method(j);
        // A method must be unary or stream both ways, so the client side alone is enough to count
        // the bidirectional ones below; a method streaming only from the client is counted too,
        // but is already a problem.
        if (m->client_streaming() != m->server_streaming()) problems.push_back(m->full_name() + " streams one way");
        bidi += m->client_streaming() ? 1 : 0;
      }
    }
    for (const auto& m : messages) {
      if (reg::Prototype(f->package() + "." + m) == nullptr) problems.push_back(f->package() + "." + m + " not found");
    }
    for (const auto& e : enums) {
      if (reg::FindEnumTypeByName(f->package() + "." + e) == nullptr) {
        problems.push_back(f->package() + "." + e + " not found");
      }
    }
    auto count = [&](const char* what, int got, int want) {
      if (got != want) problems.push_back(row.path + " " + what + ": " + std::to_string(got));
    };
    count("messages", static_cast<int>(messages.size()), row.messages);
    count("enumerations", static_cast<int>(enums.size()), row.enums);
    count("services", f->service_count(), row.services);
    count("bidirectional methods", bidi, row.bidi_methods);
    if (f->extension_count() != 0) problems.push_back(row.path + " declares extensions");
    if (f->options().java_outer_classname() != row.outer_class) {
      problems.push_back(row.path + " java_outer_classname " + f->options().java_outer_classname());
    }
    if (f->options().go_package() != row.go_package) {
      problems.push_back(row.path + " go_package " + f->options().go_package());
    }
  }
  // The opposite direction: a file the registry knows below one of `dirs` must have a row. `dirs`
  // are plain prefixes, so "a/b" also takes in "a/bc/x.proto" while "a/b/" does not; with no
  // `dirs` nothing is checked here.
  for (std::string_view name : reg::AllNames(reg::Kind::kFile)) {
    bool below = false, listed = false;
    for (const auto& d : dirs) below = below || name.starts_with(d);
    for (const SchemaFileCount& row : files) listed = listed || row.path == name;
    if (below && !listed) problems.push_back("unlisted file " + std::string(name));
  }
  for (const auto& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
  std::fprintf(stderr, "files: %zu, wrong: %zu\n", files.size(), problems.size());
  std::_Exit(problems.empty() ? 0 : 1);
}

// Packs the secret as raw bytes under a type URL, so the masking has to find the message type by
// its name to know that the field is sensitive. `number` must be at most 15 and the secret shorter
// than 128 bytes, as StringField needs.
void MaskPackedSecretAndExit(const std::string& full_name, int number, const std::string& secret) {
  zarvok::cloud::operation::Operation op;
  op.mutable_metadata()->set_type_url("type.googleapis.com/" + full_name);
  op.mutable_metadata()->set_value(StringField(number, secret));
  pkg::logutil::HideSensitive(&op);
  // Compares whole encodings, so the length must be rewritten with the text: field 2 holding "abc"
  // starts with bytes 18 and 3 and must end up starting with 18 and 14. Only yes or no is printed,
  // never the value.
  const bool masked = op.metadata().value() == StringField(number, "*** hidden ***");
  std::fprintf(stderr, "masked: %s\n", masked ? "yes" : "no");
  std::_Exit(masked ? 0 : 1);
}

// Gives "A=0 B=1" in the order of declaration, and an empty text when the enumeration is not
// found.
std::string EnumValues(const std::string& full_name) {
  const gp::EnumDescriptor* e = reg::FindEnumTypeByName(full_name);
  if (e == nullptr) return "";
  std::string out;
  for (int i = 0; i < e->value_count(); ++i) {
    out += (i ? " " : "") + e->value(i)->name() + "=" + std::to_string(e->value(i)->number());
  }
  return out;
}

// Names come back without their package and in table order; a message that is not found is left
// out, not reported.
std::vector<std::string> MaskedMessages(const SchemaFamily& family) {
  std::vector<std::string> out;
  for (const SchemaFileRow& row : family.files) {
    for (const std::string& m : row.messages) {
      const gp::Descriptor* d = reg::FindMessageTypeByName(row.package + "." + m);
      if (d != nullptr && pkg::logutil::HasSensitive(d)) out.push_back(m);
    }
  }
  return out;
}

// Counts only oneofs written in the schema. Protobuf also makes one for each proto3 `optional`
// field, so a message with one oneof and two such fields counts 1, not 3.
int OneofCount(const SchemaFamily& family) {
  int count = 0;
  for (const SchemaFileRow& row : family.files) {
    for (const std::string& m : row.messages) {
      if (const gp::Descriptor* d = reg::FindMessageTypeByName(row.package + "." + m)) {
        count += d->real_oneof_decl_count();
      }
    }
  }
  return count;
}

// Returns "Service.Method" for methods that carry the operation option, and checks that option and
// answer type go together in both directions. `problems` is added to and not cleared, so a caller
// can gather several families in one list.
std::vector<std::string> LongRunningMethods(const SchemaFamily& family, std::vector<std::string>& problems) {
  constexpr std::string_view kOperation = "zarvok.cloud.operation.Operation";
  std::vector<std::string> out;
  for (const SchemaFileRow& row : family.files) {
    for (const std::string& service : row.services) {
      const gp::ServiceDescriptor* s = reg::FindServiceByName(row.package + "." + service);
      for (int i = 0; s != nullptr && i < s->method_count(); ++i) {
        const gp::MethodDescriptor* m = s->method(i);
        const bool answers_operation = m->output_type()->full_name() == kOperation;
        if (!m->options().HasExtension(zarvok::cloud::api::operation)) {
          if (answers_operation) problems.push_back(m->full_name() + " answers an operation without its option");
          continue;
        }
        // Listed even when the answer type is wrong, so the result follows the option alone.
        out.push_back(service + "." + m->name());
        if (!answers_operation) problems.push_back(m->full_name() + " has the option but answers no operation");
        const auto& option = m->options().GetExtension(zarvok::cloud::api::operation);
        // Both names are resolved with the method at hand, and each one that leads to no type is a
        // problem of its own.
        for (const std::string& type : {option.metadata(), option.response()}) {
          if (tests::testcloud::OptionType(*m, type) == nullptr) {
            problems.push_back(m->full_name() + " names the unknown type " + type);
          }
        }
      }
    }
  }
  return out;
}

}  // namespace oru::testing
