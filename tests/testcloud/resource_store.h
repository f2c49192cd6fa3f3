// The test cloud's default behaviour for plain resource methods: Get, List,
// Create, Update and Delete over resources kept in memory by reflection,
// keyed by their `id` (an update copies what its mask paths name, a dotted
// path reaching into nested messages); a method that returns an operation
// answers with a done one made by its operation option after its effect rows
// (operations.h), and
// ListOperations gives a resource's operations in the order they were made;
// a list of a part of a resource (a cluster's dictionaries) pages the elements
// of a repeated field inside the stored resource;
// a finder such as the images' GetLatestByFamily answers the newest resource
// whose fields match the request's (by created_at).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tests/testcloud/operations.h"
#include "tests/testcloud/test_cloud.h"

namespace tests::testcloud {

class ResourceStore {
 public:
  // UNIMPLEMENTED for a method that is none of the five kinds and returns no
  // operation.
  grpc::Status Handle(const google::protobuf::MethodDescriptor& method, const google::protobuf::Message& request,
                      Reply& reply, google::protobuf::MessageFactory* factory);
  void Put(const std::string& service, std::unique_ptr<google::protobuf::Message> resource);
  // Puts the resource in place of the one with its id, or after the others.
  void Replace(const std::string& service, std::unique_ptr<google::protobuf::Message> resource);
  std::vector<std::unique_ptr<google::protobuf::Message>> Stored(const std::string& service);
  // A row beside the built-in ones, for test-only schemas.
  void AddEffect(const Effect& effect);

 private:
  // Fills `op` for `method` and keeps it under the resource's id (the
  // resource's own, else `id`) and in the operation service; mu_ is held.
  void MakeOperation(const google::protobuf::MethodDescriptor& method, const google::protobuf::Message& request,
                     const google::protobuf::Message* resource, const std::string& id,
                     google::protobuf::MessageFactory* factory, google::protobuf::Message* op);
  grpc::Status ApplyEffects(const google::protobuf::MethodDescriptor& method, const google::protobuf::Message& request,
                            google::protobuf::Message* resource) const;
  bool HasEffects(const google::protobuf::MethodDescriptor& method) const;

  std::mutex mu_;
  std::map<std::string, std::vector<std::unique_ptr<google::protobuf::Message>>> resources_;
  // Operations made, by service and resource id, in order.
  std::map<std::pair<std::string, std::string>, std::vector<std::unique_ptr<google::protobuf::Message>>> operations_;
  std::vector<Effect> effects_;
  int next_id_ = 1;
};

}  // namespace tests::testcloud
