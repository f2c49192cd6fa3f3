/*
 * Sets two ways of reading a status from an error side by side. StatusFromError gives the carried
 * status back as it is, while pkg::grpcstatus::FromError keeps the code but takes the message from
 * the outer text. They also differ for an error without a status, INTERNAL against UNKNOWN, and
 * for no error, an OK status against an empty optional.
 */
#include "api/pkg/grpc/util/status.h"

#include <gtest/gtest.h>

#include "api/pkg/log/field.h"
#include "fendral/errors/wrapper.h"

namespace api::grpc::util {
namespace {

using pkg::grpcstatus::Code;

TEST(StatusFromErrorTest, FindsTheStatusAlongTheChain) {
  auto [ok, ok_found] = StatusFromError(nullptr);
  EXPECT_EQ(ok.code, Code::kOk);
  EXPECT_TRUE(ok_found);

  auto [internal, internal_found] = StatusFromError(fendral::errors::Plain("boom"));
  EXPECT_EQ(internal.code, Code::kInternal);
  EXPECT_EQ(internal.message, "boom");
  EXPECT_FALSE(internal_found);

  // The innermost status comes back unchanged, not with the outer text.
  auto root = pkg::grpcstatus::Error(Code::kNotFound, "no folder");
  // Two wrappers, so the search has to go past the outermost error to reach the status.
  auto chain = fendral::errors::WithMessage(fendral::errors::WrapFields(root, {api::log::String("k", "v")}), "m");
  auto [st, found] = StatusFromError(chain);
  EXPECT_TRUE(found);
  EXPECT_EQ(st.code, Code::kNotFound);
  EXPECT_EQ(st.message, "no folder");
}

TEST(RuntimeStatusRuleTest, OuterTextReplacesTheMessage) {
  auto root = pkg::grpcstatus::Error(Code::kNotFound, "D");
  auto [direct, direct_found] = pkg::grpcstatus::FromError(root);
  EXPECT_TRUE(direct_found);
  EXPECT_EQ(direct->message, "D");
  auto outer = fendral::errors::WithMessage(root, "ctx");
  auto [st, found] = pkg::grpcstatus::FromError(outer);
  EXPECT_TRUE(found);
  EXPECT_EQ(st->code, Code::kNotFound);
  // The wrapper's "ctx: " stands before the root's full text, which spells out its own code and
  // description.
  EXPECT_EQ(st->message, "ctx: rpc error: code = NotFound desc = D");
  auto [none, none_found] = pkg::grpcstatus::FromError(nullptr);
  EXPECT_TRUE(none_found);
  EXPECT_FALSE(none.has_value());
  auto [unknown, unknown_found] = pkg::grpcstatus::FromError(fendral::errors::Plain("p"));
  EXPECT_FALSE(unknown_found);
  EXPECT_EQ(unknown->code, Code::kUnknown);
  EXPECT_EQ(unknown->message, "p");
}

}  // namespace
}  // namespace api::grpc::util
