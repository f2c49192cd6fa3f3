// The metrics of the serverless platform's log and trace code, and the log
// settings beside them: descriptions made at compile time, registered with no
// registry and exported nowhere. Nothing in the tool records them.
//
// The namespace is not `pkg`, which would hide the top-level ::pkg.
#pragma once

#include <unistd.h>

#include <array>
#include <chrono>
#include <string_view>

namespace cli::public_::serverless::pkgcommon {

enum class MetricKind { kCounter, kGauge, kHistogram, kSummary };

// One metric, or a vector of them told apart by the value of one label.
struct Metric {
  MetricKind kind;
  std::string_view name;
  // Empty for a single metric.
  std::string_view label;
};

// The bucket bounds of every histogram, in seconds.
inline constexpr std::array<double, 13> kBuckets = {0.001, 0.005, 0.01, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 30, 60};

// A quantile a summary tracks, and the error allowed on it.
struct Objective {
  double quantile;
  double error;
};
inline constexpr std::array<Objective, 6> kObjectives = {
    {{0, 0.001}, {0.5, 0.05}, {0.75, 0.05}, {0.9, 0.05}, {0.99, 0.001}, {1, 0.001}}};
// The span of time a summary covers.
inline constexpr std::chrono::seconds kSummaryWindow{60};

// The asynchronous log core: entries dropped, by level, and write time.
struct AsyncCoreMetrics {
  Metric drop;
  Metric write_sec;
};
inline constexpr AsyncCoreMetrics kAsyncCoreMetrics = {
    .drop = {MetricKind::kGauge, "log_async_core_drop", "level"},
    .write_sec = {MetricKind::kHistogram, "log_async_core_write_sec", ""},
};

// The asynchronous buffered log sink: write, flush and sync times.
struct AsyncSinkMetrics {
  Metric write_sec;
  Metric flush_sec;
  Metric sync_sec;
};
inline constexpr AsyncSinkMetrics kAsyncSinkMetrics = {
    .write_sec = {MetricKind::kHistogram, "log_async_sink_write_sec", ""},
    .flush_sec = {MetricKind::kHistogram, "log_async_sink_flush_sec", ""},
    .sync_sec = {MetricKind::kHistogram, "log_async_sink_sync_sec", ""},
};

// Log entries written, by level; the levels below have their child from the
// start, at 0.
struct LevelValue {
  std::string_view level;
  double value;
};
struct GlobalMetricsVec {
  Metric metric;
  std::array<LevelValue, 4> children;
};
inline constexpr GlobalMetricsVec kGlobalMetricsVec = {
    .metric = {MetricKind::kGauge, "log_appender_total", "level"},
    .children = {{{"fatal", 0}, {"panic", 0}, {"error", 0}, {"warn", 0}}},
};

// Where the log output goes: the process's standard error.
inline constexpr int kLogOutput = STDERR_FILENO;

// Fields left out of log entries.
inline constexpr std::array<std::string_view, 5> kHiddenFields = {"lc", "sampler.param", "sampler.type",
                                                                  "jaeger.version", "hostname"};

// Span durations and span errors, by operation.
struct TraceMeter {
  Metric tracing_duration;
  Metric tracing_errors;
};
constexpr TraceMeter NewTraceMeter() {
  return {
      .tracing_duration = {MetricKind::kSummary, "tracing_span_duration_ms", "operation"},
      .tracing_errors = {MetricKind::kCounter, "tracing_span_errors", "operation"},
  };
}
inline constexpr TraceMeter kDefaultTraceMeter = NewTraceMeter();

}  // namespace cli::public_::serverless::pkgcommon
