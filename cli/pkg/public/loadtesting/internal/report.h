// The text form of a load test's report table: the report status, then the
// response-time quantiles, the network codes and the HTTP codes, each a
// right-aligned table with a row for the whole test and one per test case.
#pragma once

#include <string>

#include "fendral/errors/error.h"
#include "zarvok/cloud/loadtesting/api/v1/report_service.pb.h"

namespace cli::public_::loadtesting::internal {

// A reply without an overall report or without quantiles renders zeros.
fendral::errors::Result<std::string> RenderTableReportResponse(
    const ::zarvok::cloud::loadtesting::api::v1::GetTableReportResponse& response);

}  // namespace cli::public_::loadtesting::internal
