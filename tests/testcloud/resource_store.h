// The test cloud's default behaviour for plain resource methods: Get, List,
// Create, Update and Delete over resources kept in memory by reflection,
// keyed by their `id`, and answering with a done operation where the method
// returns one.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/testcloud/test_cloud.h"

namespace tests::testcloud {

class ResourceStore {
 public:
  // UNIMPLEMENTED for a method that is none of the five kinds.
  grpc::Status Handle(const google::protobuf::MethodDescriptor& method, const google::protobuf::Message& request,
                      Reply& reply, google::protobuf::MessageFactory* factory);
  void Put(const std::string& service, std::unique_ptr<google::protobuf::Message> resource);

 private:
  std::mutex mu_;
  std::map<std::string, std::vector<std::unique_ptr<google::protobuf::Message>>> resources_;
  int next_id_ = 1;
};

}  // namespace tests::testcloud
