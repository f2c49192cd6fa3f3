#include "api/pkg/grpc/middleware/insight/tags.h"

#include <span>
#include <string>

#include <gtest/gtest.h>

namespace api::grpc::middleware::insight {
namespace {

std::string Names(std::span<const api::insight::tag::Key> keys) {
  std::string out;
  for (const auto& k : keys) out += std::string(k.Name()) + " ";
  return out;
}

// What the call packages define beside the payload log: the keys are
// checked while compiling; the measures are made on first use and start with
// nobody subscribed.
TEST(CallDefinitionsTest, KeyListsAndMeasures) {
  EXPECT_EQ(Names(kRequestKeys), "system grpc_type grpc_service grpc_method ");
  EXPECT_EQ(Names(kResponseKeys), "system grpc_type grpc_service grpc_method grpc_code ");

  struct Case {
    const api::insight::stats::Measure& measure;
    std::string_view name;
    std::string_view unit;
  };
  const Case kCases[] = {
      {GrpcServerRequest(), "grpc_server_request", ""},
      {GrpcServerResponse(), "grpc_server_response", "seconds"},
      {GrpcClientRequest(), "grpc_client_request", ""},
      {GrpcClientResponse(), "grpc_client_response", "seconds"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.measure.Name(), c.name);
    EXPECT_EQ(c.measure.Unit(), c.unit) << c.name;
    EXPECT_FALSE(c.measure.Description().empty()) << c.name;
    EXPECT_FALSE(c.measure.Subscribed()) << c.name;
  }
  EXPECT_EQ(&GrpcClientResponse(), &GrpcClientResponse());
  EXPECT_EQ(GrpcClientRequest().M(1).Measure(), nullptr);
}

}  // namespace
}  // namespace api::grpc::middleware::insight
