#include "sdk/pkg/grpcclient/message_codec.h"

#include <grpc/slice.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/message.h>

#include <atomic>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "pkg/grpcstatus/status.h"
#include "pkg/protoregistry/field_readers.h"
#include "pkg/protoregistry/registry.h"

namespace sdk::grpcclient {

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using pkg::protoregistry::FieldReader;
using pkg::protoregistry::MessageReaders;

// How one message type is checked for its required fields. A reply is mostly
// lists of messages without any (proto3 has none): a type whose fields and
// held types are known to have none is not walked at all, which the
// reflective check of every message would do.
//
// A type whose generated class has field readers is planned from them, not
// from its fields' types: asking a field for its type builds the schema file
// that defines the type, and a type may hold many of them (a oneof of
// settings sets, one per server version) of which a reply sets one. The
// held types are then learnt from the values a reply holds.
struct TypeCheck;

struct HeldField {
  HeldField(const FieldDescriptor* f, const FieldReader* r) : field(f), reader(r) {}
  const FieldDescriptor* field;
  // Reads the field when the type is planned from its readers; else null.
  const FieldReader* reader;
  // The held type's check, looked up when a value of the field is first met.
  std::atomic<TypeCheck*> check{nullptr};
};

struct TypeCheck {
  // The type answers for itself (Message::IsInitialized): it takes
  // extensions, or holds a map of messages.
  bool itself = false;
  // The readers the plan reads through; a message of another class (a
  // dynamic one of the same type) answers for itself.
  const MessageReaders* readers = nullptr;
  std::vector<const FieldDescriptor*> required;
  std::deque<HeldField> held;  // the fields of messages, maps of other values left out
  // No message of the type, nor any it holds, can lack a required field.
  std::atomic<bool> complete{false};
};

// The name of the entry type that a map field declares, nested in the
// field's type: the field's name in camel case and "Entry".
std::string MapEntryName(const std::string& field) {
  std::string name;
  bool upper = true;
  for (char c : field) {
    if (c == '_') {
      upper = true;
    } else {
      name.push_back(upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
      upper = false;
    }
  }
  return name + "Entry";
}

// Plans the fields of `type` from its readers: which hold messages is known
// without asking any field for its type. A list the readers do not read is a
// map when the type declares the map's entry, of which the value's type is
// asked (a map's values are mostly texts, whose type builds no file); any
// other such list holds numbers, enumerations or texts.
void PlanFromReaders(const Descriptor* type, TypeCheck& check) {
  for (int i = 0; i < type->field_count(); ++i) {
    const FieldDescriptor* f = type->field(i);
    const FieldReader& r = check.readers->fields[i];
    if (f->is_required()) check.required.push_back(f);
    if (f->options().weak()) {
      check.itself = true;
    } else if (r.read == FieldReader::Read::kMessage || r.read == FieldReader::Read::kElement) {
      check.held.emplace_back(f, &r);
    } else if (r.read == FieldReader::Read::kNone && r.size != nullptr) {
      const Descriptor* entry = type->FindNestedTypeByName(MapEntryName(f->name()));
      if (entry != nullptr && entry->options().map_entry() &&
          entry->map_value()->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
        check.itself = true;
      }
    }
  }
}

void PlanFromFields(const Descriptor* type, TypeCheck& check) {
  for (int i = 0; i < type->field_count(); ++i) {
    const FieldDescriptor* f = type->field(i);
    if (f->is_required()) check.required.push_back(f);
    if (f->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) continue;
    if (!f->is_map()) {
      check.held.emplace_back(f, nullptr);
    } else if (f->message_type()->map_value()->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
      check.itself = true;
    }
  }
}

TypeCheck& CheckOf(const Descriptor* type) {
  static std::mutex mu;
  static auto* const checks = new std::unordered_map<const Descriptor*, std::unique_ptr<TypeCheck>>;
  std::lock_guard lock(mu);
  auto& slot = (*checks)[type];
  if (slot) return *slot;
  slot = std::make_unique<TypeCheck>();
  TypeCheck& check = *slot;
  check.itself = type->extension_range_count() > 0;
  check.readers = pkg::protoregistry::UsableReadersOf(type);
  if (check.readers != nullptr) {
    PlanFromReaders(type, check);
  } else {
    PlanFromFields(type, check);
  }
  check.complete = !check.itself && check.required.empty() && check.held.empty();
  return check;
}

TypeCheck& HeldCheck(HeldField& held) {
  TypeCheck* check = held.check.load(std::memory_order_acquire);
  if (check == nullptr) {
    check = &CheckOf(held.field->message_type());
    held.check.store(check, std::memory_order_release);
  }
  return *check;
}

// What Message::IsInitialized answers: every required field of the message
// and of the messages it holds is set.
bool RequiredFieldsSet(const Message& message, TypeCheck& check) {
  if (check.complete.load(std::memory_order_relaxed)) return true;
  if (check.itself) return message.IsInitialized();
  if (check.readers != nullptr && typeid(message) != *check.readers->type) return message.IsInitialized();
  const auto* reflection = message.GetReflection();
  for (const FieldDescriptor* f : check.required) {
    if (!reflection->HasField(message, f)) return false;
  }
  bool complete = check.required.empty();
  for (HeldField& held : check.held) {
    const TypeCheck* known = held.check.load(std::memory_order_acquire);
    if (known != nullptr && known->complete.load(std::memory_order_relaxed)) continue;
    const FieldDescriptor* f = held.field;
    if (const FieldReader* r = held.reader; r != nullptr) {
      if (r->read == FieldReader::Read::kElement) {
        for (int i = 0, n = r->size(message); i < n; ++i) {
          if (!RequiredFieldsSet(r->value.element(message, i), HeldCheck(held))) return false;
        }
      } else if (r->has(message)) {
        if (!RequiredFieldsSet(r->value.message(message), HeldCheck(held))) return false;
      }
    } else if (f->is_repeated()) {
      for (int i = 0, n = reflection->FieldSize(message, f); i < n; ++i) {
        if (!RequiredFieldsSet(reflection->GetRepeatedMessage(message, f, i), HeldCheck(held))) return false;
      }
    } else if (reflection->HasField(message, f)) {
      if (!RequiredFieldsSet(reflection->GetMessage(message, f), HeldCheck(held))) return false;
    }
    known = held.check.load(std::memory_order_acquire);
    complete = complete && known != nullptr && known->complete.load(std::memory_order_relaxed);
  }
  if (complete) check.complete.store(true, std::memory_order_relaxed);
  return true;
}

}  // namespace

grpc::ByteBuffer EncodeMessage(const google::protobuf::Message& message) {
  // Written straight into the slice that is sent, so that the wire form of a
  // large request is held once; one past what a message may hold is sent
  // empty, as its serialization fails.
  const size_t size = message.ByteSizeLong();
  if (size > static_cast<size_t>(std::numeric_limits<int>::max())) {
    grpc::Slice empty;
    return grpc::ByteBuffer(&empty, 1);
  }
  grpc_slice bytes = grpc_slice_malloc(size);
  message.SerializeWithCachedSizesToArray(GRPC_SLICE_START_PTR(bytes));
  grpc::Slice slice(bytes, grpc::Slice::STEAL_REF);
  return grpc::ByteBuffer(&slice, 1);
}

fendral::errors::Error DecodeMessage(const grpc::ByteBuffer& buffer, google::protobuf::Message* message) {
  std::vector<grpc::Slice> slices;
  if (!buffer.Dump(&slices).ok()) {
    return pkg::grpcstatus::Error(pkg::grpcstatus::Code::kInternal,
                                  "cannot read the reply message from the connection");
  }
  std::string bytes;
  bytes.reserve(buffer.Length());
  for (const auto& s : slices) bytes.append(reinterpret_cast<const char*>(s.begin()), s.size());
  // ParseFromString, with its check of required fields made cheap; a reply
  // that lacks one is parsed again by it, for the same outcome and report.
  bool parsed = message->ParsePartialFromString(bytes);
  if (parsed && !RequiredFieldsSet(*message, CheckOf(message->GetDescriptor()))) {
    parsed = message->ParseFromString(bytes);
  }
  if (!parsed) {
    return pkg::grpcstatus::Error(pkg::grpcstatus::Code::kInternal,
                                  "the reply is not a valid " + message->GetTypeName() + " message");
  }
  return nullptr;
}

}  // namespace sdk::grpcclient
