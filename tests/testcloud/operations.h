// How the test cloud answers a method that returns an operation: a done
// operation shaped by the method's operation option, and the changes the
// method makes to its stored resource, one table row per change (a row's
// field may be a dotted path into nested messages, which the change makes
// present). A new verb of a service is a row, not a handler:
//
//   {"zarvok.cloud.x.v1.ThingService.Stop", Change::kSet, "status", "STOPPED"},
#pragma once

#include <grpcpp/support/status.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace google::protobuf {
class Descriptor;
class Message;
class MessageFactory;
class MethodDescriptor;
}  // namespace google::protobuf

namespace tests::testcloud {

enum class Change {
  kSet,     // `field` := `value`, a literal: an enumeration value's name, "true"/"false", a number or text
  kCopy,    // `field` := the request's field named `value`
  kAppend,  // repeated `field` += each element of the request's repeated `value` it lacks (strings, enumerations, messages)
  kRemove,  // repeated `field` -= every element of the request's repeated `value`
  kCustom,  // `custom` changes the resource from the request (`field` and `value` unused)
};

// One change that a method makes to its stored resource after the store's own
// (Create, Update); a method's rows apply in table order.
struct Effect {
  std::string_view method;  // "package.Service.Method"
  Change change;
  std::string_view field;  // of the resource
  std::string_view value;
  grpc::Status (*custom)(const google::protobuf::Message& request, google::protobuf::Message* resource) = nullptr;
};

// The rows of the compiled-in schemas.
std::span<const Effect> BuiltinEffects();

// Applies one row; INTERNAL for a row naming a field the messages lack or a
// change the field's kind does not take.
grpc::Status Apply(const Effect& effect, const google::protobuf::Message& request, google::protobuf::Message* resource);

// The message type that a name in a method's operation option stands for,
// looked up from the method's package outwards, then from its request's
// package outwards (access-binding methods name the shared types bare); a
// leading dot makes the name absolute. Null when nothing matches.
const google::protobuf::Descriptor* OptionType(const google::protobuf::MethodDescriptor& method, std::string_view name);

// Whether the method's operation answers with the stored resource of type
// `resource` (its option names that type, or it has no option).
bool AnswersWithResource(const google::protobuf::MethodDescriptor& method,
                         const google::protobuf::Descriptor& resource);

// Fills `op`, a zarvok.cloud.operation.Operation, as the done operation
// "op-<id>" of `method`. The metadata is the option's type, filled from the
// request's fields of the same names (an empty "<x>_name" from the name inside
// the request's "<x>" or "<x>_spec") and given the resource's id. The
// response is Empty packed as Empty; the resource (after its changes) where
// the option names the resource's type; the element of the resource's list of
// the option's type whose id the request names (a group's rule); else the
// option's type filled from the request's fields of the same names. Without an option the response is the
// resource, if any, and there is no metadata.
void FillOperation(const google::protobuf::MethodDescriptor& method, const google::protobuf::Message& request,
                   const google::protobuf::Message* resource, google::protobuf::MessageFactory* factory, int id,
                   google::protobuf::Message* op);

// The same for a handler that keeps its own state: `path` is the method's
// "/package.Service/Method", `op_id` the operation's id; the types are the
// compiled-in ones.
void FillHandlerOperation(const std::string& path, const google::protobuf::Message& request,
                          const google::protobuf::Message* resource, const std::string& op_id,
                          google::protobuf::Message* op);

// The message that a done operation's response packs, by its registered
// type; null when there is none.
std::unique_ptr<google::protobuf::Message> PackedResponse(const google::protobuf::Message& op);

// Changes the metadata that an operation packs, in place; false when it
// packs none the program knows.
bool ChangeMetadata(google::protobuf::Message* op, const std::function<void(google::protobuf::Message*)>& change);
// The same for the message its response packs.
bool ChangeResponse(google::protobuf::Message* op, const std::function<void(google::protobuf::Message*)>& change);

}  // namespace tests::testcloud
