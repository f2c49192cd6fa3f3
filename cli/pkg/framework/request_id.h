// Request ids of the calls the tool makes: every attempt sends a fresh
// "x-client-request-id", and a failed call's error carries that id together
// with the server's "x-request-id" and "x-server-trace-id" for the report.
#pragma once

#include <string>

#include "api/pkg/grpc/middleware/middleware.h"
#include "pkg/grpcstatus/status.h"
#include "sdk/pkg/grpcclient/call.h"

namespace cli::framework {

struct ServerErrorInfo {
  std::string ClientRequestID;
  std::string ServerRequestID;
  std::string ServerTraceID;
};

// A call error with the ids of its attempt; text and status are the wrapped error's.
class ErrorWithAllRequestIDs : public fendral::errors::ErrorValue {
 public:
  ErrorWithAllRequestIDs(fendral::errors::Error err, ServerErrorInfo info) : err_(std::move(err)), info_(std::move(info)) {}
  std::string Text() const override { return fendral::errors::TextOf(err_); }
  bool IsCauser() const override { return true; }
  fendral::errors::Error Cause() const override { return err_; }
  fendral::errors::Error Unwrap() const override { return err_; }
  bool HasStatusAccessor() const override { return err_ && err_->HasStatusAccessor(); }
  std::optional<pkg::grpcstatus::Status> GRPCStatus() const override;
  const ServerErrorInfo& info() const { return info_; }

 private:
  fendral::errors::Error err_;
  ServerErrorInfo info_;
};

// Null for no error; unchanged when the error already names a client request id.
fendral::errors::Error WrapError(fendral::errors::Error err, const std::string& client_request_id,
                                 const sdk::grpcclient::Metadata& header);
ServerErrorInfo ServerErrorInfoFromError(const fendral::errors::Error& err);

std::shared_ptr<api::grpc::middleware::ClientMiddleware> NewRequestIDMiddleware();

}  // namespace cli::framework
