// Finds the gRPC status that an error carries anywhere along its cause chain,
// for logging a failed call and for deciding how a run ended.
//
//   auto [st, found] = api::grpc::util::StatusFromError(err);
#pragma once

#include <utility>

#include "fendral/errors/error.h"
#include "pkg/grpcstatus/status.h"

namespace api::grpc::util {

// Walks the chain (causes, then standard unwraps) and gives the status of the
// first error that carries one, found. When none does: OK for no error
// (found), else INTERNAL with the error's text (not found). A status accessor
// that yields no status gives an OK status with an empty message.
std::pair<pkg::grpcstatus::Status, bool> StatusFromError(const fendral::errors::Error& err);

}  // namespace api::grpc::util
