/*
 * Checks that wrapping keeps a status, that Append stays flat and in order, and that parallel runs
 * report both returned and thrown errors.
 */
#include "sdk/pkg/sdkerrors/sdkerrors.h"

#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include "pkg/grpcstatus/status.h"

namespace sdk::sdkerrors {
namespace {

using fendral::errors::Plain;
using fendral::errors::TextOf;

TEST(SDKErrorsTest, WithMessageKeepsTheCausesStatus) {
  EXPECT_EQ(WithMessagef(nullptr, "operation (id={}) poll fail", "op1"), nullptr);
  auto wrapped = WithMessagef(pkg::grpcstatus::Error(pkg::grpcstatus::Code::kNotFound, "gone"),
                              "operation (id={}) poll fail", "op1");
  EXPECT_EQ(TextOf(wrapped), "operation (id=op1) poll fail: rpc error: code = NotFound desc = gone");
  EXPECT_EQ(pkg::grpcstatus::FromError(wrapped).first->code, pkg::grpcstatus::Code::kNotFound);
  // A cause without a status must not gain an accessor through wrapping, or callers would take it
  // for a gRPC error.
  EXPECT_FALSE(WithMessage(Plain("plain"), "ctx")->HasStatusAccessor());
}

TEST(SDKErrorsTest, AppendFlattensAndCombineCatchesAborts) {
  auto left = sdkerrors::Append(Plain("a"), Plain("b"));
  auto right = sdkerrors::Append(Plain("c"), Plain("d"));
  auto all = sdkerrors::Append(left, right);
  EXPECT_EQ(Errors(all).size(), 4u);
  EXPECT_EQ(TextOf(all), "a\nb\nc\nd");
  // Compares pointers: with one side null the other comes back itself, not a copy in a new list.
  EXPECT_EQ(sdkerrors::Append(nullptr, left), left);

  EXPECT_EQ(CombineGoroutines({}), nullptr);
  // Three functions give two errors, since the null result adds no member.
  auto combined = CombineGoroutines({[] { return fendral::errors::Error(); },
                                     []() -> fendral::errors::Error { throw std::runtime_error("boom"); },
                                     [] { return Plain("failed"); }});
  auto errs = Errors(combined);
  ASSERT_EQ(errs.size(), 2u);
  // Finishing order varies between runs, so the texts are compared as a set.
  std::set<std::string> texts{TextOf(errs[0]), TextOf(errs[1])};
  EXPECT_EQ(texts, (std::set<std::string>{"Panic recovered: boom", "failed"}));
}

}  // namespace
}  // namespace sdk::sdkerrors
