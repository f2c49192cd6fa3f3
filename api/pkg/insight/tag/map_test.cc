/*
 * Checks that values made by the factory functions come back through a visitor in their own types,
 * and that a map keeps one value for a key and travels in a context. A recording visitor turns
 * each call into a line of text, so one string comparison covers the operation, the key, the value
 * and the propagate flag. Misfilled values are built by hand, past the factories, to reach the
 * fallback and abort branches of Visit.
 */
#include "api/pkg/insight/tag/map.h"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fendral/errors/error.h"

namespace api::insight::tag {
namespace {

// Writes each visit as "operation key=value" with a "!" for propagation.
class Recorder : public Visitor {
 public:
  std::vector<std::string> visits;

  void VisitBool(const Key& k, bool v, bool p) override { Add("Bool", k, v ? "true" : "false", p); }
  void VisitDuration(const Key& k, Nanoseconds v, bool p) override { Add("Duration", k, std::to_string(v.count()), p); }
  void VisitError(const Key& k, const fendral::errors::Error& v, bool p) override {
    // An empty error is recorded as "none", so TextOf is called only when there is an error.
    Add("Error", k, v ? fendral::errors::TextOf(v) : "none", p);
  }
  void VisitFloat32(const Key& k, float v, bool p) override { Add("Float32", k, fmt::format("{}", v), p); }
  void VisitFloat64(const Key& k, double v, bool p) override { Add("Float64", k, fmt::format("{}", v), p); }
  void VisitInt(const Key& k, int64_t v, bool p) override { Add("Int", k, std::to_string(v), p); }
  void VisitInt32(const Key& k, int32_t v, bool p) override { Add("Int32", k, std::to_string(v), p); }
  void VisitInt64(const Key& k, int64_t v, bool p) override { Add("Int64", k, std::to_string(v), p); }
  void VisitObject(const Key& k, const nlohmann::ordered_json& v, bool p) override { Add("Object", k, v.dump(), p); }
  void VisitString(const Key& k, std::string_view v, bool p) override { Add("String", k, std::string(v), p); }
  void VisitTime(const Key& k, TimePoint v, bool p) override {
    // Counts the clock's own ticks: the 3000000000 expected below for three seconds holds where
    // system_clock ticks in nanoseconds.
    Add("Time", k, std::to_string(v.time_since_epoch().count()), p);
  }
  void VisitUint32(const Key& k, uint32_t v, bool p) override { Add("Uint32", k, std::to_string(v), p); }
  void VisitUint64(const Key& k, uint64_t v, bool p) override { Add("Uint64", k, std::to_string(v), p); }

 private:
  void Add(const char* op, const Key& k, const std::string& v, bool p) {
    visits.push_back(fmt::format("{} {}={}{}", op, k.Name(), v, p ? "!" : ""));
  }
};

constexpr Key kKey = NewMustKey("k");

std::string VisitOne(const Value& value) {
  Recorder r;
  Visit(kKey, value, r);
  // Any count but one gives a text such as "visits: 0", so a missing or repeated call fails the
  // comparison and shows the count.
  return r.visits.size() == 1 ? r.visits[0] : "visits: " + std::to_string(r.visits.size());
}

// Each kind comes back in its own type, with its bits intact.
TEST(TagVisitTest, EachKindReachesItsOperation) {
  struct Case {
    Value value;
    const char* visit;
  };
  // Several numbers sit at an edge: -9007199254740993 is -(2^53 + 1), which a double cannot hold,
  // so a detour through floating point would change it. The largest Uint64 is stored as -1 and
  // must come back unsigned.
  const Case kCases[] = {
      {String("x", true), "String k=x!"},
      {Bool(true), "Bool k=true"},
      {Int(-7), "Int k=-7"},
      {Int32(-2147483648), "Int32 k=-2147483648"},
      {Uint32(4294967295u, true), "Uint32 k=4294967295!"},
      {Int64(-9007199254740993), "Int64 k=-9007199254740993"},
      {Uint64(18446744073709551615u), "Uint64 k=18446744073709551615"},
      {Float32(-0.1f), "Float32 k=-0.1"},
      {Float64(2.5e-300), "Float64 k=2.5e-300"},
      {Time(TimePoint(std::chrono::seconds(3))), "Time k=3000000000"},
      {Duration(std::chrono::milliseconds(-5), true), "Duration k=-5000000!"},
      {Error(fendral::errors::Plain("boom")), "Error k=boom"},
      {Object({{"b", 1}, {"a", "x"}}), "Object k={\"b\":1,\"a\":\"x\"}"},
      // Misfilled values: an error tag without an error, an object without one.
      {Value{.field_type = Kind::kError, .interface_val = TimePoint()}, "Error k=none"},
      {Value{.field_type = Kind::kObject}, "Object k=null"},
  };
  for (const Case& c : kCases) EXPECT_EQ(VisitOne(c.value), c.visit);
}

TEST(TagVisitDeathTest, TimeOrDurationTagWithoutOneEndsTheProgram) {
  // The kind says time but the variant holds a duration, so the lookup by type fails; in the next
  // case the variant holds nothing.
  EXPECT_DEATH(VisitOne(Value{.field_type = Kind::kTime, .interface_val = Nanoseconds(1)}), "tag k");
  EXPECT_DEATH(VisitOne(Value{.field_type = Kind::kDuration}), "tag k");
}

TEST(TagMapTest, VisitsEveryTagOnceAndTravelsInAContext) {
  auto map = std::make_shared<Map>();
  map->Insert(NewMustKey("b"), Int(1));
  map->Insert(NewMustKey("a"), String("first"));
  // Replaces "first", so two visits are expected below, not three.
  map->Insert(NewMustKey("a"), String("second"));

  auto ctx = NewContext(pkg::context::Context::Background(), map);
  EXPECT_EQ(FromContext(pkg::context::Context::Background()), nullptr);
  // Compares pointers: the context gives back the same map, not a copy.
  ASSERT_EQ(FromContext(ctx), map);

  Recorder r;
  Visit(FromContext(ctx).get(), r);
  // Sorted because the order of visits is not promised.
  std::sort(r.visits.begin(), r.visits.end());
  EXPECT_EQ(r.visits, (std::vector<std::string>{"Int b=1", "String a=second"}));

  Recorder none;
  Visit(nullptr, none);
  EXPECT_TRUE(none.visits.empty());
}

}  // namespace
}  // namespace api::insight::tag
