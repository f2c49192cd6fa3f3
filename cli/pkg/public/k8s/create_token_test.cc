#include <gtest/gtest.h>

#include "cli/pkg/public/k8s/commands.h"

namespace cli::public_::k8s {
namespace {

TEST(ExecCredentialTest, Line) {
  google::protobuf::Timestamp at;
  at.set_seconds(1714564800);  // 2024-05-01 12:00:00 UTC
  at.set_nanos(900000000);     // fractions are dropped, not rounded
  EXPECT_EQ(ExecCredentialLine("t<1>&", at),
            "{\"kind\":\"ExecCredential\",\"apiVersion\":\"client.authentication.k8s.io/v1beta1\","
            "\"spec\":{\"interactive\":false},\"status\":{\"expirationTimestamp\":\"2024-05-01T12:00:00Z\","
            "\"token\":\"t\\u003c1\\u003e\\u0026\"}}\n");
  EXPECT_EQ(ExecCredentialLine("t", std::nullopt),
            "{\"kind\":\"ExecCredential\",\"apiVersion\":\"client.authentication.k8s.io/v1beta1\","
            "\"spec\":{\"interactive\":false},\"status\":{\"token\":\"t\"}}\n");
}

}  // namespace
}  // namespace cli::public_::k8s
