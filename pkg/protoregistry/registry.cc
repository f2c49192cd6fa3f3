#include "pkg/protoregistry/registry.h"

#include "pkg/protoregistry/assign_descriptors.h"
#include "pkg/protoregistry/field_readers.h"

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

// Registration is one process-wide critical section. It puts a file and
// every file it imports into protobuf's database of generated files and
// builds the file alone: the generated pool builds an imported file from that
// database when a field's type in it is first asked for, or the file is
// looked up, in whatever thread asks. So that such a build never reads the database
// while a registration writes it, files are added to it under the pool's own
// lock, which the pool holds whenever it reads the database. The message
// factory's table of files is read without any lock, so every indexed file is
// entered there once, by the first registration, before any indexed file can
// have been built.
std::recursive_mutex& SchemaLock() {
  static std::recursive_mutex* const mu = new std::recursive_mutex;
  return *mu;
}

// The generated pool's lock, which protobuf keeps private: reached through
// the one way the language leaves for naming a private member, an explicit
// template instantiation.
struct PoolMutexTag {
  using type = pb::internal::WrappedMutex* pb::DescriptorPool::*;
  friend type MemberOf(PoolMutexTag);
};
template <typename Tag, typename Tag::type Member>
struct PrivateMember {
  friend typename Tag::type MemberOf(Tag) { return Member; }
};
template struct PrivateMember<PoolMutexTag, &pb::DescriptorPool::mutex_>;

pb::internal::WrappedMutex& GeneratedPoolMutex() {
  static pb::internal::WrappedMutex* const mu = [] {
    const pb::DescriptorPool* pool = pb::DescriptorPool::generated_pool();
    return pool->*MemberOf(PoolMutexTag{});
  }();
  return *mu;
}

// Enters every indexed file the library has not registered itself in the
// message factory, once; protobuf's own registration of a file would enter it
// too, so each file added later goes to the database alone.
void RegisterFilesWithFactory() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const pb::internal::DescriptorTable* table : internal::FileTables()) {
    if (!table->is_initialized) pb::MessageFactory::InternalRegisterGeneratedFile(table);
  }
}

// Adds `table` and, first, the files it imports to the generated database,
// each once; `is_initialized` is the mark protobuf itself keeps for that.
// Under the schema lock and the pool's lock.
void AddToDatabase(const pb::internal::DescriptorTable* table) {
  if (table->is_initialized) return;
  table->is_initialized = true;
  for (int i = 0; i < table->num_deps; ++i) {
    if (table->deps[i] != nullptr) AddToDatabase(table->deps[i]);
  }
  pb::DescriptorPool::InternalAddGeneratedFile(table->descriptor, table->size);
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
  std::lock_guard<std::recursive_mutex> lock(SchemaLock());
  if (!table->is_initialized) {
    RegisterFilesWithFactory();
    pb::internal::WrappedMutex& pool = GeneratedPoolMutex();
    pool.Lock();
    AddToDatabase(table);
    pool.Unlock();
  }
  // The file itself is built, with its descriptors in its own tables (which
  // a generated enumeration's descriptor function reads); its imports wait.
  pb::internal::AssignDescriptors(table);
}

}  // namespace internal

const MessageReaders* ReadersOf(std::string_view full_name) {
  const IndexEntry* entry = Lookup(full_name, Kind::kMessage);
  return entry == nullptr ? nullptr : entry->readers;
}

const MessageReaders* UsableReadersOf(const pb::Descriptor* type) {
  if (type->file()->pool() != pb::DescriptorPool::generated_pool()) return nullptr;
  const MessageReaders* readers = ReadersOf(type->full_name());
  return readers != nullptr && readers->field_count == type->field_count() ? readers : nullptr;
}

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
