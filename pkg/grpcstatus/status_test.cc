/*
 * Checks the text of an error built from a code and a message, and that kOk makes no error.
 */
#include "pkg/grpcstatus/status.h"

#include <gtest/gtest.h>

namespace pkg::grpcstatus {
namespace {

TEST(StatusErrorTest, TextNamesTheCode) {
  auto err = pkg::grpcstatus::Error(pkg::grpcstatus::Code::kNotFound, "no folder");
  EXPECT_EQ(err->Text(), "rpc error: code = NotFound desc = no folder");
  EXPECT_EQ(pkg::grpcstatus::Error(pkg::grpcstatus::Code::kOk, ""), nullptr);
}

}  // namespace
}  // namespace pkg::grpcstatus
