/*
 * Follows tags all the way to the JSON line that is written, so key order, field kinds and number
 * formats are checked together in one string. The tags go in unsorted and must come out sorted,
 * ahead of the field given to the log call itself.
 */
#include "api/pkg/insight/log/field_extractor.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "api/pkg/insight/tag/map.h"
#include "api/pkg/log/encoder.h"
#include "fendral/errors/error.h"

namespace api::insight::log {
namespace {

using tag::NewMustKey;

// The line that the tagged logger writes for `ctx`: the message and the
// fields as one JSON object.
std::string LineFor(const pkg::context::Context& ctx) {
  // Only the message key is configured and the line shows no time or level, so it can be compared
  // whole.
  auto out = std::make_shared<pkg::ioutil2::StringWriter>();
  auto logger = std::make_shared<::api::log::Logger>(
      ::api::log::NewIOCore(::api::log::Level::kDebug, ::api::log::NewJSONEncoder({.message_key = "msg"}), out));
  TaggedLogger(logger)(ctx)->Info("m", {::api::log::String("own", "x")});
  return out->str();
}

TEST(TaggedLoggerTest, AddsTheContextsTagsSortedByKey) {
  auto tags = std::make_shared<tag::Map>();
  tags->Insert(NewMustKey("zeta"), tag::Uint32(7));
  tags->Insert(NewMustKey("Alpha"), tag::Float32(0.1f));
  // The object's own keys keep their insertion order, "b" before "a"; only the tag keys are
  // sorted.
  tags->Insert(NewMustKey("beta"), tag::Object({{"b", true}, {"a", nullptr}}));
  tags->Insert(NewMustKey("beta.err"), tag::Error(fendral::errors::Plain("boom")));
  tags->Insert(NewMustKey("beta.none"), tag::Error(nullptr));  // an absent error writes nothing
  tags->Insert(NewMustKey("d"), tag::Duration(std::chrono::microseconds(3)));
  tags->Insert(NewMustKey("i32"), tag::Int32(-3));
  // The largest value would come out changed if it passed through a signed integer or a double.
  tags->Insert(NewMustKey("u64"), tag::Uint64(UINT64_MAX));
  tags->Insert(NewMustKey("t"), tag::Time(tag::TimePoint(std::chrono::seconds(2))));
  tags->Insert(NewMustKey("b"), tag::Bool(true));
  auto ctx = tag::NewContext(pkg::context::Context::Background(), tags);
  // Durations and times are written as whole nanoseconds: 3 microseconds as 3000, 2 seconds after
  // the epoch as 2000000000.
  EXPECT_EQ(LineFor(ctx),
            R"({"msg":"m","Alpha":0.1,"b":true,"beta":{"b":true,"a":null},"beta.err":"boom","d":3000,"i32":-3,)"
            R"("t":2000000000,"u64":18446744073709551615,"zeta":7,"own":"x"})"
            "\n");
}

TEST(TaggedLoggerTest, ContextWithoutTagsAddsNothing) {
  EXPECT_EQ(LineFor(pkg::context::Context::Background()), "{\"msg\":\"m\",\"own\":\"x\"}\n");
}

}  // namespace
}  // namespace api::insight::log
