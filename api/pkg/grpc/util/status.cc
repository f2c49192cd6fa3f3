/*
 * Tests each error of the chain in visiting order and stops at the first that has a status
 * accessor. Only when none has one is the outermost error itself converted.
 */
#include "api/pkg/grpc/util/status.h"

#include "fendral/errors/wrapper.h"

namespace api::grpc::util {

namespace {

std::pair<pkg::grpcstatus::Status, bool> FromSingleError(const fendral::errors::Error& err) {
  if (!err) return {pkg::grpcstatus::Status{}, true};
  if (err->HasStatusAccessor()) return {err->GRPCStatus().value_or(pkg::grpcstatus::Status{}), true};
  return {pkg::grpcstatus::Status{pkg::grpcstatus::Code::kInternal, err->Text(), {}}, false};
}

}  // namespace

std::pair<pkg::grpcstatus::Status, bool> StatusFromError(const fendral::errors::Error& err) {
  std::pair<pkg::grpcstatus::Status, bool> result;
  bool found = false;
  fendral::errors::Visit(err, [&](const fendral::errors::Error& e) {
    auto r = FromSingleError(e);
    // Returning true goes on to the next error; returning false ends the visit.
    if (!r.second) return true;
    result = std::move(r);
    found = true;
    return false;
  });
  if (found) return result;
  return FromSingleError(err);
}

}  // namespace api::grpc::util
