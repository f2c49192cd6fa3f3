// The named parts of a stored resource: the elements of one list inside it
// (a group's backends, a balancer's listeners, a router's virtual hosts),
// found, added, changed by a field mask and removed by their name, for the
// effect functions and the store's part services.
//
//   NamedList listeners(&balancer, "listeners", "listener");
//   ORU_RETURN_IF_ERROR(listeners.Add(listener));  // ALREADY_EXISTS for a name it has
#pragma once

#include <grpcpp/support/status.h>

#include <string>
#include <string_view>
#include <vector>

namespace google::protobuf {
class FieldDescriptor;
class Message;
}  // namespace google::protobuf

namespace tests::testcloud {

// Whether the request's mask is empty or names `field` itself.
bool MaskNames(const google::protobuf::Message& request, std::string_view field);

// `to` takes from `from`, a message of its type, the fields that `paths` name
// (dotted paths; a named message or list is replaced, an unset one cleared),
// every field when `paths` is empty. INVALID_ARGUMENT, and nothing changed,
// for a path the type lacks.
grpc::Status MergeByMask(const google::protobuf::Message& from, const std::vector<std::string>& paths,
                         google::protobuf::Message* to);

class NamedList {
 public:
  // The repeated message field `field` of `holder`, whose elements are named
  // by their text field `key`; `what` names an element in the messages
  // ("listener"). The holder must outlive the list; a null holder (or a field
  // it lacks) is an empty list that takes nothing.
  NamedList(google::protobuf::Message* holder, std::string_view field, std::string what, std::string key = "name");

  // The element of that name; null when there is none.
  google::protobuf::Message* Find(const std::string& name) const;
  std::vector<const google::protobuf::Message*> All() const;

  // Appends a copy of `element`; INVALID_ARGUMENT without a name,
  // ALREADY_EXISTS for a name the list has.
  grpc::Status Add(const google::protobuf::Message& element);
  // The element of `given`'s name takes what `paths` name of it (MergeByMask);
  // NOT_FOUND for a name the list lacks.
  grpc::Status Update(const google::protobuf::Message& given, const std::vector<std::string>& paths);
  // NOT_FOUND for a name the list lacks; the others keep their order.
  grpc::Status Remove(const std::string& name);

  grpc::Status NotFound(const std::string& name) const;

 private:
  int IndexOf(const std::string& name) const;

  google::protobuf::Message* holder_;
  const google::protobuf::FieldDescriptor* field_ = nullptr;
  std::string what_;
  std::string key_;
};

}  // namespace tests::testcloud
