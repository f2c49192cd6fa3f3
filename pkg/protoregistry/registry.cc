#include "pkg/protoregistry/registry.h"

#include "pkg/protoregistry/assign_descriptors.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include <google/protobuf/any.pb.h>
#include <google/protobuf/api.pb.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/duration.pb.h>
#include <google/protobuf/empty.pb.h>
#include <google/protobuf/field_mask.pb.h>
#include <google/protobuf/source_context.pb.h>
#include <google/protobuf/struct.pb.h>
#include <google/protobuf/timestamp.pb.h>
#include <google/protobuf/type.pb.h>
#include <google/protobuf/wrappers.pb.h>
#include <google/protobuf/generated_message_reflection.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_set>

namespace pkg::protoregistry {
namespace {

namespace pb = ::google::protobuf;
using internal::IndexEntry;

const IndexEntry* Lookup(std::string_view name, Kind kind) {
  const auto index = internal::NameIndex();
  auto less = [](const IndexEntry& e, const std::tuple<std::string_view, Kind>& key) {
    return std::tie(e.name, e.kind) < key;
  };
  auto key = std::make_tuple(name, kind);
  auto it = std::lower_bound(index.begin(), index.end(), key, less);
  if (it == index.end() || it->name != name || it->kind != kind) return nullptr;
  return &*it;
}

// The well-known types come with the protobuf library and are not indexed.
// Naming each file's descriptor here links its code into every program, and
// calling them registers the files, so a packed Any of any of them can be
// read by name.
void RegisterWellKnownTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (auto descriptor : {&pb::Any::descriptor, &pb::Api::descriptor, &pb::Duration::descriptor,
                            &pb::Empty::descriptor, &pb::FieldMask::descriptor, &pb::SourceContext::descriptor,
                            &pb::Struct::descriptor, &pb::Timestamp::descriptor, &pb::Type::descriptor,
                            &pb::BoolValue::descriptor}) {
      (void)descriptor();
    }
  });
}

// Adding a file to protobuf's generated database and message factory writes
// structures that other threads read without a lock of their own: the pool's
// lookups of a name it has not built yet, and the factory's first prototype of
// a type. Registration is therefore one process-wide critical section, and it
// leaves nothing for those readers to fetch later: every file in the closure
// of imports is built in the pool and has its prototypes in the factory.
std::recursive_mutex& SchemaLock() {
  static std::recursive_mutex* const mu = new std::recursive_mutex;
  return *mu;
}

void BuildClosure(const pb::internal::DescriptorTable* table,
                  std::unordered_set<const pb::internal::DescriptorTable*>* done) {
  if (!done->insert(table).second) return;
  pb::internal::AssignDescriptors(table);
  for (int i = 0; i < table->num_deps; ++i) {
    if (table->deps[i] != nullptr) BuildClosure(table->deps[i], done);
  }
  const pb::FileDescriptor* file = pb::DescriptorPool::generated_pool()->FindFileByName(table->filename);
  if (file != nullptr && file->message_type_count() > 0) {
    (void)pb::MessageFactory::generated_factory()->GetPrototype(file->message_type(0));
  }
}

void Register(const IndexEntry& entry) { internal::RegisterLocked(entry.table); }

const pb::DescriptorPool& Pool() { return *pb::DescriptorPool::generated_pool(); }

// Registers the owner of `name` when indexed, then runs `find` on the pool,
// under the schema lock: a lookup of a name not yet built reads the generated
// database, which a registration in another thread may be writing.
template <typename Find>
auto RegisterAndFind(std::string_view name, Kind kind, Find find) {
  std::lock_guard<std::recursive_mutex> lock(SchemaLock());
  if (const IndexEntry* entry = Lookup(name, kind)) {
    Register(*entry);
  } else if (name.starts_with("google.protobuf.") || name.starts_with("google/protobuf/")) {
    RegisterWellKnownTypes();
  }
  return find(std::string(name));
}

}  // namespace

namespace internal {

void RegisterLocked(const pb::internal::DescriptorTable* table) {
  static auto* const done = new std::unordered_set<const pb::internal::DescriptorTable*>;
  std::lock_guard<std::recursive_mutex> lock(SchemaLock());
  BuildClosure(table, done);
}

}  // namespace internal

const pb::Descriptor* FindMessageTypeByName(std::string_view full_name) {
  return RegisterAndFind(full_name, Kind::kMessage,
                         [](const std::string& n) { return Pool().FindMessageTypeByName(n); });
}

const pb::EnumDescriptor* FindEnumTypeByName(std::string_view full_name) {
  return RegisterAndFind(full_name, Kind::kEnum,
                         [](const std::string& n) { return Pool().FindEnumTypeByName(n); });
}

const pb::ServiceDescriptor* FindServiceByName(std::string_view full_name) {
  return RegisterAndFind(full_name, Kind::kService,
                         [](const std::string& n) { return Pool().FindServiceByName(n); });
}

const pb::FieldDescriptor* FindExtensionByName(std::string_view full_name) {
  return RegisterAndFind(full_name, Kind::kExtension,
                         [](const std::string& n) { return Pool().FindExtensionByName(n); });
}

const pb::FileDescriptor* FindFileByName(std::string_view file_name) {
  return RegisterAndFind(file_name, Kind::kFile,
                         [](const std::string& n) { return Pool().FindFileByName(n); });
}

const pb::MethodDescriptor* FindMethodByName(std::string_view full_name) {
  std::string name(full_name);
  if (!name.empty() && name.front() == '/') {
    name.erase(0, 1);
    size_t slash = name.find('/');
    if (slash == std::string::npos) return nullptr;
    name[slash] = '.';
  }
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return nullptr;
  const pb::ServiceDescriptor* service = FindServiceByName(std::string_view(name).substr(0, dot));
  return service == nullptr ? nullptr : service->FindMethodByName(name.substr(dot + 1));
}

const pb::Message* Prototype(std::string_view full_name) {
  const pb::Descriptor* descriptor = FindMessageTypeByName(full_name);
  if (descriptor == nullptr) return nullptr;
  return pb::MessageFactory::generated_factory()->GetPrototype(descriptor);
}

bool EnsureRegistered(std::string_view name) {
  for (Kind kind : {Kind::kFile, Kind::kMessage, Kind::kEnum, Kind::kService, Kind::kExtension}) {
    if (const IndexEntry* entry = Lookup(name, kind)) {
      Register(*entry);
      return true;
    }
  }
  return false;
}

std::vector<std::string_view> AllNames(Kind kind) {
  std::vector<std::string_view> names;
  for (const IndexEntry& entry : internal::NameIndex()) {
    if (entry.kind == kind) names.push_back(entry.name);
  }
  return names;
}

bool IsIndexedMessage(std::string_view full_name) { return Lookup(full_name, Kind::kMessage) != nullptr; }

std::string FullNameOfClass(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                  std::free);
  if (status != 0 || demangled == nullptr) return "";
  std::string name;
  for (const char* c = demangled.get(); *c != 0; ++c) {
    if (c[0] == ':' && c[1] == ':') {
      name += '.';
      ++c;
    } else {
      name += *c;
    }
  }
  if (IsIndexedMessage(name)) return name;
  // A nested message's class joins the names with "_"; message names may hold
  // "_" themselves, so every split of the class name is tried.
  const size_t last = name.rfind('.');
  std::vector<size_t> underscores;
  for (size_t i = last == std::string::npos ? 0 : last; i < name.size(); ++i) {
    if (name[i] == '_') underscores.push_back(i);
  }
  if (underscores.size() > 8) return "";
  for (size_t mask = 1; mask < (size_t{1} << underscores.size()); ++mask) {
    std::string candidate = name;
    for (size_t b = 0; b < underscores.size(); ++b) {
      if (mask & (size_t{1} << b)) candidate[underscores[b]] = '.';
    }
    if (IsIndexedMessage(candidate)) return candidate;
  }
  return "";
}

}  // namespace pkg::protoregistry
