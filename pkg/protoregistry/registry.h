// Lookup by full name of every message, enum, service and file compiled into
// the program. Schema files register with protobuf's generated pool on first
// use rather than at start-up, so name lookups must go through here:
//   const auto* d = pkg::protoregistry::FindMessageTypeByName("zarvok.cloud.x.v1.Foo");
#pragma once

#include <typeinfo>

#include <string_view>
#include <vector>

#include "pkg/protoregistry/name_index.h"

namespace google::protobuf {
class Descriptor;
class EnumDescriptor;
class FieldDescriptor;
class FileDescriptor;
class Message;
class MethodDescriptor;
class ServiceDescriptor;
}  // namespace google::protobuf

namespace pkg::protoregistry {

// Each returns null for an unknown name. They register the defining file (and
// the files it imports) with DescriptorPool::generated_pool() first, so the
// result, and any later lookup in that pool of a name from those files, stays
// valid for the life of the process; the pool builds each file when it is
// first looked up or a field's type in it is first asked for. Safe to call
// from any thread. Names the index lacks, such as the
// well-known types that libprotobuf registers itself, are looked up in the
// generated pool directly.
const google::protobuf::Descriptor* FindMessageTypeByName(std::string_view full_name);
const google::protobuf::EnumDescriptor* FindEnumTypeByName(std::string_view full_name);
const google::protobuf::ServiceDescriptor* FindServiceByName(std::string_view full_name);
const google::protobuf::FieldDescriptor* FindExtensionByName(std::string_view full_name);
const google::protobuf::FileDescriptor* FindFileByName(std::string_view file_name);

// A method by "package.Service.Method" or by gRPC path "/package.Service/Method".
const google::protobuf::MethodDescriptor* FindMethodByName(std::string_view full_name);

// The generated default instance of a message type (New() on it makes a
// mutable message of the generated class); null for an unknown name.
const google::protobuf::Message* Prototype(std::string_view full_name);

// The field readers of a type's generated class, when they can read its
// messages: the type is the generated pool's and the readers have its
// fields (field_readers.h); else null.
const MessageReaders* UsableReadersOf(const google::protobuf::Descriptor* type);

// Registers the file that defines `name` (a full name of any kind, or a file
// name); false when the index does not know it. For code that hands names to
// protobuf's own name-based machinery, such as Any and JSON.
bool EnsureRegistered(std::string_view name);

// Whether the index knows a message of that full name; registers nothing.
bool IsIndexedMessage(std::string_view full_name);

// The full name of the generated message class M, from its C++ name and the
// index ("zarvok::cloud::x::v1::Thing" -> "zarvok.cloud.x.v1.Thing", nested
// "Outer_Inner" -> "Outer.Inner"), without registering its file; "" when the
// index knows no such message.
std::string FullNameOfClass(const std::type_info& type);

// Every indexed name of one kind, sorted; views into constant data.
std::vector<std::string_view> AllNames(Kind kind);
inline std::vector<std::string_view> AllMessageNames() { return AllNames(Kind::kMessage); }

}  // namespace pkg::protoregistry
