/*
 * Holds one sink per level behind a single mutex; a lookup returns its own shared pointer, so the
 * caller writes its line after the lock is released.
 */
#include "pkg/mqtt/log.h"

#include <array>
#include <mutex>

namespace pkg::mqtt {

namespace {

struct Sinks {
  std::mutex mu;
  std::array<std::shared_ptr<LogSink>, 4> sinks;
};

Sinks& All() {
  // Never deleted, so a thread that still logs while the process exits finds the mutex and sinks
  // intact.
  static auto* sinks = new Sinks;
  return *sinks;
}

size_t Index(LogLevel level) { return static_cast<size_t>(level); }

class NopSink : public LogSink {
 public:
  void Println(std::string_view) override {}
};

}  // namespace

void SetLogSink(LogLevel level, std::shared_ptr<LogSink> sink) {
  std::lock_guard lock(All().mu);
  All().sinks[Index(level)] = std::move(sink);
}

std::shared_ptr<LogSink> GetLogSink(LogLevel level) {
  std::lock_guard lock(All().mu);
  if (auto sink = All().sinks[Index(level)]) return sink;
  static const auto* nop = new std::shared_ptr<LogSink>(std::make_shared<NopSink>());
  return *nop;
}

bool LogEnabled(LogLevel level) {
  std::lock_guard lock(All().mu);
  return All().sinks[Index(level)] != nullptr;
}

}  // namespace pkg::mqtt
