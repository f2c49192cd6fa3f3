// What the test cloud's handlers that keep their own state answer with: one
// page of a list, and a done operation.
//
//   return AnswerPage(call.request(), versions, "versions", reply);
#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <grpcpp/support/status.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/operation/operation.pb.h"

namespace tests::testcloud {

// One page of `items` into the reply's repeated field `field`: page_size
// items (all for 0) from the offset in page_token, and the next offset while
// more follow. A request without those fields gets every item.
template <class Item>
grpc::Status AnswerPage(const google::protobuf::Message& request, const std::vector<Item>& items,
                        const std::string& field, Reply& reply) {
  namespace gp = google::protobuf;
  gp::Message* out = reply.Add();
  const gp::FieldDescriptor* f = out->GetDescriptor()->FindFieldByName(field);
  if (f == nullptr)
    return {grpc::StatusCode::INTERNAL, "no field " + field + " in " + out->GetDescriptor()->full_name()};
  const gp::Descriptor* d = request.GetDescriptor();
  const gp::FieldDescriptor* token_field = d->FindFieldByName("page_token");
  const gp::FieldDescriptor* size_field = d->FindFieldByName("page_size");
  const std::string token = token_field ? request.GetReflection()->GetString(request, token_field) : "";
  const int64_t size = size_field ? request.GetReflection()->GetInt64(request, size_field) : 0;
  const size_t from = std::min(items.size(), static_cast<size_t>(std::strtoul(token.c_str(), nullptr, 10)));
  const size_t to = size <= 0 ? items.size() : std::min(items.size(), from + static_cast<size_t>(size));
  for (size_t i = from; i < to; ++i) out->GetReflection()->AddMessage(out, f)->CopyFrom(items[i]);
  if (const gp::FieldDescriptor* next = out->GetDescriptor()->FindFieldByName("next_page_token");
      next != nullptr && to < items.size()) {
    out->GetReflection()->SetString(out, next, std::to_string(to));
  }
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
