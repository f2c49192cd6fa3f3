#include "pkg/protoregistry/registry.h"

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

// The same call a generated class makes on its first descriptor(): adds the
// file and its imports to the generated pool under protobuf's own lock and
// once-flag, so it cannot race with generated code registering the same file.
void Register(const IndexEntry& entry) { pb::internal::AssignDescriptors(entry.table); }

const pb::DescriptorPool& Pool() { return *pb::DescriptorPool::generated_pool(); }

// Registers the owner of `name` when indexed, then runs `find` on the pool.
// Adding a file to the generated database while another task reads it (a
// lookup of another file that imports the same ones) corrupts the heap, so
// registrations and lookups made here run one at a time.
template <typename Find>
auto RegisterAndFind(std::string_view name, Kind kind, Find find) {
  static std::mutex* const mu = new std::mutex;
  std::lock_guard<std::mutex> lock(*mu);
  if (const IndexEntry* entry = Lookup(name, kind)) {
    Register(*entry);
  } else if (name.starts_with("google.protobuf.") || name.starts_with("google/protobuf/")) {
    RegisterWellKnownTypes();
  }
  return find(std::string(name));
}

}  // namespace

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
