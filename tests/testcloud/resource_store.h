// The test cloud's default behaviour for plain resource methods: Get, List,
// Create, Update and Delete over resources kept in memory by reflection,
// keyed by their `id` (a string or a 64-bit number), or by their own field of
// the name the request uses (a protected instance's compute_instance_id); an
// update copies what its mask paths name, a dotted path reaching into nested
// messages; a Get may answer the resource wrapped in a one-field reply; another List<X>
// pages the X messages the service keeps; an update that states only what
// changes (kStatedFieldUpdates) keeps what its request leaves unset; a
// method that returns an operation answers with a done one made by its
// operation option after its effect rows (operations.h), also in a service
// that keeps no resource, and ListOperations gives a resource's operations
// in the order they were made;
// a list of a part of a resource (a cluster's dictionaries) pages the elements
// of a repeated field inside the stored resource;
// a finder such as the images' GetLatestByFamily answers the newest resource
// whose fields match the request's (by created_at), and an ensuring method
// (a licence lock's Ensure) answers so or creates the resource; a reset
// password is a new secret for a stored resource; a restore makes a resource
// as Create does; a message kept beside a resource (a cluster's
// authentication settings) is read and replaced whole by its two methods; a
// part service keeps its resources as the named elements of a list inside
// another service's resource (a router's virtual hosts); and a computed
// answer is made from what the store keeps (a load balancer's target states).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/testcloud/operations.h"
#include "tests/testcloud/test_cloud.h"

namespace tests::testcloud {

// A list of another service's resources: those of the reply's item type
// whose `child_field` (the same name when empty) equals the request's
// `parent_field` (the subnets of a network, the backups of a cluster).
struct ChildList {
  std::string_view method;  // "package.Service.Method"
  std::string_view parent_field;
  std::string_view child_field = {};
};

// Another service's stored resource by id ("package.Service"); null when the
// store keeps none. Valid while the answer is made.
using StoredLookup =
    std::function<const google::protobuf::Message*(const std::string& service, const std::string& id)>;

// A method whose reply is made from stored resources.
struct ComputedAnswer {
  std::string_view method;  // "package.Service.Method"
  grpc::Status (*answer)(const StoredLookup& stored, const google::protobuf::Message& request,
                         google::protobuf::Message* reply);
};

// A service whose resources are the named elements of a list inside the
// stored resource of another service (the owner), which the requests name by
// id: Get, List, Create, Update (by its mask), Delete, and other verbs through
// their effect rows, which change the element.
struct PartService {
  std::string_view service;      // "package.Service" of the methods
  std::string_view owner;        // "package.Service" that keeps the owners
  std::string_view owner_field;  // request field of the owner's id
  std::string_view list;         // the owner's list field
  // Request fields that name the element, the first non-empty one counting
  // (the name of a Create request, "<element>_name" of the others).
  std::string_view name_fields[2];
};

class ResourceStore {
 public:
  // UNIMPLEMENTED for a method that is none of the five kinds and returns no
  // operation.
  grpc::Status Handle(const google::protobuf::MethodDescriptor& method, const google::protobuf::Message& request,
                      Reply& reply, google::protobuf::MessageFactory* factory);
  void Put(const std::string& service, std::unique_ptr<google::protobuf::Message> resource);
  std::vector<std::unique_ptr<google::protobuf::Message>> Stored(const std::string& service);
  // Rows beside the built-in ones, for test-only schemas and engine rows.
  void AddEffect(const Effect& effect);
  // A method ("package.Service.Method") that makes a new resource from its
  // request as Create does (a restore from a backup).
  void AddMaker(std::string_view method);
  void AddChildList(const ChildList& row);

  std::unique_ptr<google::protobuf::Message> Find(const std::string& service, const std::string& id);
  bool Change(const std::string& service, const std::string& id,
              const std::function<void(google::protobuf::Message*)>& change);
  bool Remove(const std::string& service, const std::string& id);
  // Gives a handler's done operation the next id and keeps it as MakeOperation does.
  void KeepOperation(const std::string& service, const std::string& resource_id, google::protobuf::Message* op);

 private:
  // Fills `op` for `method` and keeps it under the resource's id (the
  // resource's own, else `id`) and in the operation service; mu_ is held.
  void MakeOperation(const google::protobuf::MethodDescriptor& method, const google::protobuf::Message& request,
                     const google::protobuf::Message* resource, const std::string& id,
                     google::protobuf::MessageFactory* factory, google::protobuf::Message* op);
  // The stored resource of `service` with that id; null when none; mu_ is held.
  google::protobuf::Message* FindStored(const std::string& service, const std::string& id);
  // The methods of a part service; mu_ is held.
  grpc::Status HandlePart(const PartService& part, const google::protobuf::MethodDescriptor& method,
                          const google::protobuf::Message& request, Reply& reply,
                          google::protobuf::MessageFactory* factory);
  grpc::Status ApplyEffects(const google::protobuf::MethodDescriptor& method, const google::protobuf::Message& request,
                            google::protobuf::Message* resource) const;
  bool HasEffects(const google::protobuf::MethodDescriptor& method) const;

  std::mutex mu_;
  std::map<std::string, std::vector<std::unique_ptr<google::protobuf::Message>>> resources_;
  // Operations made, by service and resource id, in order.
  std::map<std::pair<std::string, std::string>, std::vector<std::unique_ptr<google::protobuf::Message>>> operations_;
  // Messages kept beside a resource, by service, resource id and reading method.
  std::map<std::tuple<std::string, std::string, std::string>, std::unique_ptr<google::protobuf::Message>> attachments_;
  // The operation under `id` in the operation service and the service's list; mu_ is held.
  void Keep(const std::string& service, const std::string& id, const google::protobuf::Message& op);

  std::vector<Effect> effects_;
  std::vector<std::string> makers_;
  std::vector<ChildList> child_lists_;
  int next_id_ = 1;
};

}  // namespace tests::testcloud
