#include "sdk/pkg/grpcclient/message_codec.h"

#include <grpc/slice.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream.h>
#include <google/protobuf/message.h>
#include <google/protobuf/unknown_field_set.h>
#include <google/protobuf/wire_format.h>
#include <google/protobuf/wire_format_lite.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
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

// --- a message's wire form with its large unknown fields lent ---

using google::protobuf::UnknownField;
using google::protobuf::UnknownFieldSet;
using google::protobuf::io::EpsCopyOutputStream;
using Lite = google::protobuf::internal::WireFormatLite;

bool IsLent(const UnknownField& field) {
  return field.type() == UnknownField::TYPE_LENGTH_DELIMITED && field.length_delimited().size() >= kLentSize;
}

// Whether the library writes a message of the type as its fields in the
// order of their numbers, each as it writes that field alone, and then its
// unknown fields: not where it writes extensions among the fields, nor a
// message set.
bool WrittenFieldByField(const Descriptor* type) {
  if (type->extension_range_count() > 0 || type->options().message_set_wire_format()) return false;
  for (int i = 0; i < type->field_count(); ++i) {
    if (type->field(i)->options().weak()) return false;
  }
  return true;
}

// A field that holds messages written as fields of their own: not a map's
// entries, nor groups.
bool HoldsMessages(const FieldDescriptor* field) {
  return field->type() == FieldDescriptor::TYPE_MESSAGE && !field->is_map();
}

// Calls `visit` for each message that `field` of `message` holds, in order.
template <class Visit>
void EachHeld(const Message& message, const FieldDescriptor* field, const Visit& visit) {
  const auto* reflection = message.GetReflection();
  if (field->is_repeated()) {
    for (int i = 0, n = reflection->FieldSize(message, field); i < n; ++i) {
      visit(reflection->GetRepeatedMessage(message, field, i));
    }
  } else if (reflection->HasField(message, field)) {
    visit(reflection->GetMessage(message, field));
  }
}

bool LendsAny(const UnknownFieldSet& fields) {
  for (int i = 0; i < fields.field_count(); ++i) {
    const UnknownField& field = fields.field(i);
    if (IsLent(field) || (field.type() == UnknownField::TYPE_GROUP && LendsAny(field.group()))) return true;
  }
  return false;
}

// Whether the message, or one it holds, has an unknown field that is lent.
// Its size is cached (ByteSizeLong): a message smaller than a lent field
// holds none and is not looked into.
bool LendsAny(const Message& message) {
  const Descriptor* type = message.GetDescriptor();
  if (static_cast<size_t>(message.GetCachedSize()) < kLentSize || !WrittenFieldByField(type)) return false;
  if (LendsAny(message.GetReflection()->GetUnknownFields(message))) return true;
  for (int i = 0; i < type->field_count(); ++i) {
    if (!HoldsMessages(type->field(i))) continue;
    bool lends = false;
    EachHeld(message, type->field(i), [&lends](const Message& held) { lends = lends || LendsAny(held); });
    if (lends) return true;
  }
  return false;
}

// What a message is written into: slices of its own, filled through the
// library's stream, and between them the slices of the bytes it is lent.
class SliceStream final : public google::protobuf::io::ZeroCopyOutputStream {
 public:
  // `expected` bytes at most are to be written, lent ones among them.
  SliceStream(LentBytes& lent, size_t expected) : lent_(lent), left_(expected) {}
  ~SliceStream() override { grpc_slice_unref(chunk_); }
  SliceStream(const SliceStream&) = delete;
  SliceStream& operator=(const SliceStream&) = delete;

  bool Next(void** data, int* size) override {
    if (used_ == GRPC_SLICE_LENGTH(chunk_)) {
      Cut();
      grpc_slice_unref(chunk_);
      // Room for what is still to come, in pieces of a bounded size.
      constexpr size_t kLeast = 4 << 10, kMost = 256 << 10;
      chunk_ = grpc_slice_malloc(std::clamp(left_, kLeast, kMost));
      used_ = cut_ = 0;
    }
    const size_t room = GRPC_SLICE_LENGTH(chunk_) - used_;
    *data = GRPC_SLICE_START_PTR(chunk_) + used_;
    *size = static_cast<int>(room);
    Wrote(room);
    used_ += room;
    return true;
  }
  void BackUp(int count) override {
    used_ -= static_cast<size_t>(count);
    written_ -= count;
    left_ += static_cast<size_t>(count);
  }
  int64_t ByteCount() const override { return written_; }

  // The `size` bytes at `data`, lent (LentBytes) after what is written.
  void Lend(const char* data, size_t size) {
    Cut();
    pieces_.emplace_back(lent_.Lend(data, size), grpc::Slice::STEAL_REF);
    Wrote(size);
  }

  // The slices written, in their order.
  std::vector<grpc::Slice> Take() {
    Cut();
    return std::move(pieces_);
  }

 private:
  void Wrote(size_t size) {
    written_ += static_cast<int64_t>(size);
    left_ -= std::min(left_, size);
  }
  // What is written into the chunk since the last piece, as a piece.
  void Cut() {
    if (used_ == cut_) return;
    pieces_.emplace_back(grpc_slice_sub(chunk_, cut_, used_), grpc::Slice::STEAL_REF);
    cut_ = used_;
  }

  LentBytes& lent_;
  size_t left_;
  grpc_slice chunk_ = grpc_empty_slice();  // the own slice written into
  size_t used_ = 0;                        // its bytes handed out, less those backed up
  size_t cut_ = 0;                         // where its bytes not yet in a piece start
  int64_t written_ = 0;
  std::vector<grpc::Slice> pieces_;
};

// The wire form of `fields` as the library writes it, the bytes of its
// lent fields lent to `out`.
uint8_t* WriteUnknownLending(const UnknownFieldSet& fields, uint8_t* ptr, EpsCopyOutputStream* stream,
                             SliceStream* out) {
  for (int i = 0; i < fields.field_count(); ++i) {
    const UnknownField& field = fields.field(i);
    ptr = stream->EnsureSpace(ptr);
    switch (field.type()) {
      case UnknownField::TYPE_VARINT:
        ptr = Lite::WriteUInt64ToArray(field.number(), field.varint(), ptr);
        break;
      case UnknownField::TYPE_FIXED32:
        ptr = Lite::WriteFixed32ToArray(field.number(), field.fixed32(), ptr);
        break;
      case UnknownField::TYPE_FIXED64:
        ptr = Lite::WriteFixed64ToArray(field.number(), field.fixed64(), ptr);
        break;
      case UnknownField::TYPE_LENGTH_DELIMITED: {
        const std::string& bytes = field.length_delimited();
        ptr = Lite::WriteTagToArray(field.number(), Lite::WIRETYPE_LENGTH_DELIMITED, ptr);
        ptr = google::protobuf::io::CodedOutputStream::WriteVarint32ToArray(static_cast<uint32_t>(bytes.size()), ptr);
        if (IsLent(field)) {
          ptr = stream->Trim(ptr);
          out->Lend(bytes.data(), bytes.size());
        } else {
          ptr = stream->WriteRaw(bytes.data(), static_cast<int>(bytes.size()), ptr);
        }
        break;
      }
      case UnknownField::TYPE_GROUP:
        ptr = Lite::WriteTagToArray(field.number(), Lite::WIRETYPE_START_GROUP, ptr);
        ptr = WriteUnknownLending(field.group(), ptr, stream, out);
        ptr = stream->EnsureSpace(ptr);
        ptr = Lite::WriteTagToArray(field.number(), Lite::WIRETYPE_END_GROUP, ptr);
        break;
    }
  }
  return ptr;
}

// The wire form of `message` as the library writes it, its sizes cached
// (ByteSizeLong): a message that lends nothing is written by the library
// whole; one that does field by field in the order of their numbers, the
// messages held written so in turn, then its unknown fields.
uint8_t* WriteLending(const Message& message, uint8_t* ptr, EpsCopyOutputStream* stream, SliceStream* out) {
  if (!LendsAny(message)) return message._InternalSerialize(ptr, stream);
  const Descriptor* type = message.GetDescriptor();
  std::vector<const FieldDescriptor*> fields(static_cast<size_t>(type->field_count()));
  for (int i = 0; i < type->field_count(); ++i) fields[static_cast<size_t>(i)] = type->field(i);
  std::sort(fields.begin(), fields.end(),
            [](const FieldDescriptor* a, const FieldDescriptor* b) { return a->number() < b->number(); });
  for (const FieldDescriptor* field : fields) {
    if (!HoldsMessages(field)) {
      ptr = google::protobuf::internal::WireFormat::InternalSerializeField(field, message, ptr, stream);
      continue;
    }
    EachHeld(message, field, [&](const Message& held) {
      ptr = stream->EnsureSpace(ptr);
      ptr = Lite::WriteTagToArray(field->number(), Lite::WIRETYPE_LENGTH_DELIMITED, ptr);
      ptr = google::protobuf::io::CodedOutputStream::WriteVarint32ToArray(static_cast<uint32_t>(held.GetCachedSize()),
                                                                          ptr);
      ptr = WriteLending(held, ptr, stream, out);
    });
  }
  return WriteUnknownLending(message.GetReflection()->GetUnknownFields(message), ptr, stream, out);
}

// The message's slices with its lent fields lent; none where what is
// written is not the size the library gave (the message changed under it).
std::vector<grpc::Slice> LendingSlices(const Message& message, size_t size, LentBytes& lent) {
  SliceStream out(lent, size);
  uint8_t* ptr = nullptr;
  EpsCopyOutputStream stream(&out, google::protobuf::io::CodedOutputStream::IsDefaultSerializationDeterministic(),
                             &ptr);
  ptr = WriteLending(message, ptr, &stream, &out);
  stream.Trim(ptr);
  if (stream.HadError() || out.ByteCount() != static_cast<int64_t>(size)) return {};
  return out.Take();
}

// The longest the runtime may hold lent bytes once the call is over.
constexpr std::chrono::minutes kLentRelease{1};

}  // namespace

struct LentBytes::State {
  std::mutex mu;
  std::condition_variable released;
  size_t lent = 0;  // slices the runtime holds
};

LentBytes::LentBytes() : state_(std::make_shared<State>()) {}

LentBytes::~LentBytes() {
  std::unique_lock lock(state_->mu);
  if (!state_->released.wait_for(lock, kLentRelease, [this] { return state_->lent == 0; })) std::terminate();
}

grpc_slice LentBytes::Lend(const char* data, size_t size) {
  {
    std::lock_guard lock(state_->mu);
    ++state_->lent;
  }
  // The runtime only reads what it sends.
  return grpc_slice_new_with_user_data(
      const_cast<char*>(data), size,
      [](void* held) {
        std::unique_ptr<std::shared_ptr<State>> state(static_cast<std::shared_ptr<State>*>(held));
        {
          std::lock_guard lock((*state)->mu);
          --(*state)->lent;
        }
        (*state)->released.notify_all();
      },
      new std::shared_ptr<State>(state_));
}

grpc::ByteBuffer EncodeMessage(const google::protobuf::Message& message, LentBytes* lent) {
  // Written straight into the slices that are sent, so that the wire form of
  // a large request is held once; one past what a message may hold is sent
  // empty, as its serialization fails.
  const size_t size = message.ByteSizeLong();
  if (size > static_cast<size_t>(std::numeric_limits<int>::max())) {
    grpc::Slice empty;
    return grpc::ByteBuffer(&empty, 1);
  }
  if (lent != nullptr && LendsAny(message)) {
    std::vector<grpc::Slice> slices = LendingSlices(message, size, *lent);
    if (!slices.empty()) return grpc::ByteBuffer(slices.data(), slices.size());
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
