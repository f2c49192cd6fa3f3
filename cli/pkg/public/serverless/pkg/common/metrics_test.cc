#include "cli/pkg/public/serverless/pkg/common/metrics.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace cli::public_::serverless::pkgcommon {
namespace {

TEST(PlatformMetricsTest, EachMetricHasItsKindNameAndLabel) {
  struct Case {
    Metric metric;
    MetricKind kind;
    std::string_view name;
    std::string_view label;
  };
  constexpr Case kCases[] = {
      {kAsyncCoreMetrics.drop, MetricKind::kGauge, "log_async_core_drop", "level"},
      {kAsyncCoreMetrics.write_sec, MetricKind::kHistogram, "log_async_core_write_sec", ""},
      {kAsyncSinkMetrics.write_sec, MetricKind::kHistogram, "log_async_sink_write_sec", ""},
      {kAsyncSinkMetrics.flush_sec, MetricKind::kHistogram, "log_async_sink_flush_sec", ""},
      {kAsyncSinkMetrics.sync_sec, MetricKind::kHistogram, "log_async_sink_sync_sec", ""},
      {kGlobalMetricsVec.metric, MetricKind::kGauge, "log_appender_total", "level"},
      {kDefaultTraceMeter.tracing_duration, MetricKind::kSummary, "tracing_span_duration_ms", "operation"},
      {kDefaultTraceMeter.tracing_errors, MetricKind::kCounter, "tracing_span_errors", "operation"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.metric.kind, c.kind) << c.name;
    EXPECT_EQ(c.metric.name, c.name);
    EXPECT_EQ(c.metric.label, c.label) << c.name;
  }
  // The appender's children, in the order they are made, all at 0.
  constexpr std::string_view kLevels[] = {"fatal", "panic", "error", "warn"};
  for (size_t i = 0; i < kGlobalMetricsVec.children.size(); ++i) {
    EXPECT_EQ(kGlobalMetricsVec.children[i].level, kLevels[i]);
    EXPECT_EQ(kGlobalMetricsVec.children[i].value, 0);
  }
}

// Bucket bounds and quantiles only make sense in rising order.
TEST(PlatformMetricsTest, BoundsAndQuantilesRise) {
  EXPECT_TRUE(std::is_sorted(kBuckets.begin(), kBuckets.end(), std::less_equal<>()));
  EXPECT_EQ(kBuckets.front(), 0.001);
  EXPECT_EQ(kBuckets.back(), 60);
  EXPECT_TRUE(std::is_sorted(kObjectives.begin(), kObjectives.end(),
                             [](const Objective& a, const Objective& b) { return a.quantile <= b.quantile; }));
  EXPECT_EQ(kObjectives.front().quantile, 0);
  EXPECT_EQ(kObjectives.back().quantile, 1);
}

}  // namespace
}  // namespace cli::public_::serverless::pkgcommon
