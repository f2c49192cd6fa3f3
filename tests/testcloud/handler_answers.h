// What the test cloud's handlers that keep their own state answer with: one
// page of a list, and a done operation.
//
//   return AnswerPage(call.request(), versions, "versions", reply);
#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <grpcpp/support/status.h>

#include <string>
#include <vector>

#include "tests/testcloud/fields.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/operation/operation.pb.h"

namespace tests::testcloud {

// One page of `items` into the reply's repeated field `field` (FillPage of
// fields.h: page_size items from the offset in page_token).
template <class Item>
grpc::Status AnswerPage(const google::protobuf::Message& request, const std::vector<Item>& items,
                        const std::string& field, Reply& reply) {
  google::protobuf::Message* out = reply.Add();
  const google::protobuf::FieldDescriptor* f = out->GetDescriptor()->FindFieldByName(field);
  if (f == nullptr)
    return {grpc::StatusCode::INTERNAL, "no field " + field + " in " + out->GetDescriptor()->full_name()};
  FillPage(request, Pointers(items), f, out);
  return grpc::Status::OK;
}

// A done operation carrying `metadata` and `response`, without an id.
inline zarvok::cloud::operation::Operation DoneOperation(const google::protobuf::Message& metadata,
                                                         const google::protobuf::Message& response) {
  zarvok::cloud::operation::Operation op;
  op.set_done(true);
  op.mutable_metadata()->PackFrom(metadata);
  op.mutable_response()->PackFrom(response);
  return op;
}

// Answers with the done operation `id` carrying `metadata` and `response`.
inline grpc::Status AnswerOperation(Reply& reply, const std::string& id, const google::protobuf::Message& metadata,
                                    const google::protobuf::Message& response) {
  zarvok::cloud::operation::Operation op = DoneOperation(metadata, response);
  op.set_id(id);
  reply.Add()->CopyFrom(op);
  return grpc::Status::OK;
}

// The same, kept as the cloud keeps its own operations: it gets the next
// "op-N" id, the operation service finds it, and ListOperations of `service`
// lists it under `resource_id`.
inline grpc::Status AnswerKeptOperation(TestCloud& cloud, const std::string& service, const std::string& resource_id,
                                        Reply& reply, const google::protobuf::Message& metadata,
                                        const google::protobuf::Message& response) {
  zarvok::cloud::operation::Operation op = DoneOperation(metadata, response);
  cloud.KeepOperation(service, resource_id, &op);
  reply.Add()->CopyFrom(op);
  return grpc::Status::OK;
}

}  // namespace tests::testcloud
