/*
 * Takes one measure through its subscription count, another through the program-wide switch, and a
 * third below zero.
 */
#include "api/pkg/insight/stats/measure.h"

#include <gtest/gtest.h>

namespace api::insight::stats {
namespace {

TEST(MeasureTest, MeasuresOnlyWhileSubscribed) {
  static Int64Measure requests("requests", "calls started", "");
  static DurationMeasure took("took", "calls finished", "seconds");

  EXPECT_EQ(requests.M(3).Measure(), nullptr);
  requests.Subscribe();
  requests.Subscribe();
  // Two subscriptions less one leave a count of 1, so the measure still measures; a plain on/off
  // flag would fail here.
  requests.Unsubscribe();
  Measurement m = requests.M(3);
  EXPECT_EQ(m.Measure(), &requests);
  EXPECT_EQ(m.Value(), 3.0);
  requests.Unsubscribe();
  EXPECT_EQ(requests.M(3).Measure(), nullptr);

  // With the switch off a measure nobody listens to still measures.
  SetIgnoreUnsubscribed(false);
  m = took.M(std::chrono::milliseconds(1500));
  // Put back at once, as the switch is shared by all measures in the process.
  SetIgnoreUnsubscribed(true);
  EXPECT_EQ(m.Measure(), &took);
  EXPECT_EQ(m.Value(), 1.5);  // durations in seconds
}

TEST(MeasureDeathTest, UnsubscribingMoreThanSubscribedEndsTheProgram) {
  static Float64Measure ratio("ratio", "", "");
  ratio.Subscribe();
  ratio.Unsubscribe();
  EXPECT_DEATH(ratio.Unsubscribe(), "baseMeasure use-after-free");
}

}  // namespace
}  // namespace api::insight::stats
