// Where an optional message-typed flag value lands: a `std::optional` of the
// command object's own, or a singular message field of a request reached by
// reflection. An absent value is an empty optional or an unset field.
//
//   std::optional<google::protobuf::Duration> ttl;
//   DurationVar(fs, MessageSlot::Of(&ttl), "ttl", nullptr, "Time to live.");
//   DurationVar(fs, MessageSlot::Field(&request, "ttl"), "ttl", nullptr, "Time to live.");
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include <google/protobuf/message.h>

namespace cli::flags {

class MessageSlot {
 public:
  // A singular message field of `parent` by its schema name; a missing or
  // non-message field aborts (a programming error). `parent` must outlive the slot.
  static MessageSlot Field(google::protobuf::Message* parent, std::string_view field_name);

  template <class T>
  static MessageSlot Of(std::optional<T>* var) {
    MessageSlot slot;
    slot.type_ = T::descriptor();
    slot.get_ = [var]() -> const google::protobuf::Message* { return var->has_value() ? &**var : nullptr; };
    slot.replace_ = [var]() -> google::protobuf::Message* { return &var->emplace(); };
    slot.clear_ = [var] { var->reset(); };
    return slot;
  }

  // The message type the slot holds.
  const google::protobuf::Descriptor* Type() const { return type_; }
  // The current message, or null when absent.
  const google::protobuf::Message* Get() const { return get_(); }
  // Puts a new, empty message into the slot and returns it.
  google::protobuf::Message* Replace() const { return replace_(); }
  void Clear() const { clear_(); }
  // Copies `value` into the slot, or clears the slot for null.
  void Assign(const google::protobuf::Message* value) const;

  // Aborts unless the slot holds messages of the named type.
  void ExpectType(std::string_view full_name) const;

 private:
  MessageSlot() = default;

  const google::protobuf::Descriptor* type_ = nullptr;
  std::function<const google::protobuf::Message*()> get_;
  std::function<google::protobuf::Message*()> replace_;
  std::function<void()> clear_;
};

}  // namespace cli::flags
