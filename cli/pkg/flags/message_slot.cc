/*
 * Gives flag values one way to read, replace and clear an optional message, here for a field
 * reached through reflection. Field captures the parent and the field in three closures, and
 * Assign works only through the slot's operations, so it serves either kind of slot. Mismatched
 * types and unusable defaults end the process, as they come from the program and not from its
 * user.
 */
#include "cli/pkg/flags/message_slot.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <google/protobuf/descriptor.h>

#include "pkg/protofield/protofield.h"

namespace cli::flags {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

// The closures keep the raw parent pointer, so copies of the slot all act on the same field.
MessageSlot MessageSlot::Field(Message* parent, std::string_view field_name) {
  const FieldDescriptor* field = parent->GetDescriptor()->FindFieldByName(std::string(field_name));
  if (!field || field->is_repeated() || field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) {
    std::fprintf(stderr, "message %s has no singular message field '%.*s'\n", parent->GetDescriptor()->full_name().c_str(),
                 static_cast<int>(field_name.size()), field_name.data());
    std::abort();
  }
  MessageSlot slot;
  slot.type_ = field->message_type();
  // GetMessage on an unset field returns a default instance, so presence has to be asked first to
  // report absence as null.
  slot.get_ = [parent, field]() -> const Message* {
    const auto* r = parent->GetReflection();
    return r->HasField(*parent, field) ? &r->GetMessage(*parent, field) : nullptr;
  };
  slot.replace_ = [parent, field]() -> Message* {
    const auto* r = parent->GetReflection();
    // MutableMessage alone would return the message already there, and old fields would mix with
    // the new value.
    r->ClearField(parent, field);
    return r->MutableMessage(parent, field);
  };
  slot.clear_ = [parent, field] { parent->GetReflection()->ClearField(parent, field); };
  return slot;
}

// `value` must not be the slot's own current message: Replace empties that before the merge reads
// it.
void MessageSlot::Assign(const Message* value) const {
  if (!value) {
    Clear();
    return;
  }
  // Types are compared by full name, so a message of the same type from another descriptor pool is
  // accepted.
  if (value->GetDescriptor()->full_name() != type_->full_name()) {
    std::fprintf(stderr, "default of type %s given for a flag of type %s\n", value->GetDescriptor()->full_name().c_str(),
                 type_->full_name().c_str());
    std::abort();
  }
  // A default is the program's own: one its slot cannot hold is a fault of
  // the program.
  if (fendral::errors::Error err = pkg::protofield::MergeAcross(*value, Replace())) {
    std::fprintf(stderr, "default of type %s does not fit its flag: %s\n", type_->full_name().c_str(),
                 err->Text().c_str());
    std::abort();
  }
}

void MessageSlot::ExpectType(std::string_view full_name) const {
  if (type_->full_name() != full_name) {
    std::fprintf(stderr, "flag bound to %s, but expect %.*s\n", type_->full_name().c_str(),
                 static_cast<int>(full_name.size()), full_name.data());
    std::abort();
  }
}

}  // namespace cli::flags
