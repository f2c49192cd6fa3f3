// The handle of a long-running operation: the operation message with the
// client that polls it until it is done, honouring the poll interval the
// server suggests ("x-operation-poll-interval").
//
//   sdk::operation::Operation op(client, reply);
//   ORU_RETURN_IF_ERROR(op.Wait(ctx));
//   ORU_ASSIGN_OR_RETURN(auto response, op.Response());
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <google/protobuf/any.pb.h>

#include "fendral/errors/error.h"
#include "pkg/context/context.h"
#include "pkg/grpcstatus/status.h"
#include "sdk/pkg/grpcclient/call.h"
#include "zarvok/cloud/operation/operation.pb.h"
#include "zarvok/cloud/operation/operation_service.pb.h"

namespace sdk::operation {

using fendral::errors::Error;
using fendral::errors::Result;
using OperationMessage = ::zarvok::cloud::operation::Operation;

// The method a wait polls an operation with.
inline constexpr std::string_view kOperationGetMethod = "/zarvok.cloud.operation.OperationService/Get";

// What the handle needs of the operation service.
class OperationServiceClient {
 public:
  virtual ~OperationServiceClient() = default;
  virtual Result<OperationMessage> Get(const pkg::context::Context& ctx,
                                       const ::zarvok::cloud::operation::GetOperationRequest& request,
                                       const grpcclient::CallOptions& opts) = 0;
  virtual Result<OperationMessage> Cancel(const pkg::context::Context& ctx,
                                          const ::zarvok::cloud::operation::CancelOperationRequest& request,
                                          const grpcclient::CallOptions& opts) = 0;
};

// The operation service client of the generated code, over a connection getter.
std::shared_ptr<OperationServiceClient> NewOperationServiceClient(grpcclient::ConnGetter get_conn);

class Operation {
 public:
  // Waits for `d` unless the context ends first; false when it ended.
  using SleepFunc = std::function<bool(const pkg::context::Context& ctx, std::chrono::nanoseconds d)>;

  Operation(std::shared_ptr<OperationServiceClient> client, OperationMessage proto);

  const OperationMessage& Proto() const { return proto_; }
  const std::shared_ptr<OperationServiceClient>& Client() const { return client_; }
  const std::string& Id() const { return proto_.id(); }
  const std::string& Description() const { return proto_.description(); }
  const std::string& CreatedBy() const { return proto_.created_by(); }
  std::chrono::system_clock::time_point CreatedAt() const;
  bool Done() const { return proto_.done(); }

  const google::protobuf::Any& RawMetadata() const { return proto_.metadata(); }
  Result<std::unique_ptr<google::protobuf::Message>> Metadata() const;
  // The response Any when the result is a response, else null.
  const google::protobuf::Any* RawResponse() const;
  // Null and no error when there is no response.
  Result<std::unique_ptr<google::protobuf::Message>> Response() const;
  std::optional<pkg::grpcstatus::Status> ErrorStatus() const;
  // An error carrying the status when the operation failed with a non-OK code.
  Error Err() const;
  bool Ok() const;
  bool Failed() const;

  Error Poll(const pkg::context::Context& ctx, const grpcclient::CallOptions& opts = {});
  Error Cancel(const pkg::context::Context& ctx, const grpcclient::CallOptions& opts = {});
  Error Wait(const pkg::context::Context& ctx, const grpcclient::CallOptions& opts = {});
  Error WaitInterval(const pkg::context::Context& ctx, std::chrono::nanoseconds interval,
                     const grpcclient::CallOptions& opts = {});

  // Tests replace the waiting between polls.
  void set_sleep(SleepFunc sleep) { sleep_ = std::move(sleep); }

 private:
  std::shared_ptr<OperationServiceClient> client_;
  OperationMessage proto_;
  SleepFunc sleep_;
};

// A new message of the type the Any names, filled from it; null for an
// empty Any.
Result<std::unique_ptr<google::protobuf::Message>> UnmarshalAny(const google::protobuf::Any& any);

}  // namespace sdk::operation
