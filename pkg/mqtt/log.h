// The MQTT client's four process-wide log sinks (error, critical, warning,
// debug). Each starts out writing nothing; a program replaces the ones it
// wants to see. Lines name packet kinds, packet ids, topics and sizes, never
// a password or payload bytes.
//
//   pkg::mqtt::SetLogSink(pkg::mqtt::LogLevel::kDebug, std::make_shared<MySink>());
#pragma once

#include <memory>
#include <string_view>

#include <fmt/format.h>

namespace pkg::mqtt {

enum class LogLevel { kError, kCritical, kWarning, kDebug };

class LogSink {
 public:
  virtual ~LogSink() = default;
  // One finished line, without a line end. Called from the client's tasks.
  virtual void Println(std::string_view line) = 0;
};

// Replaces one sink; null restores the one that writes nothing.
void SetLogSink(LogLevel level, std::shared_ptr<LogSink> sink);
std::shared_ptr<LogSink> GetLogSink(LogLevel level);

// Whether the sink of that level is one that writes.
bool LogEnabled(LogLevel level);

template <class... Args>
void Logf(LogLevel level, fmt::format_string<Args...> format, Args&&... args) {
  if (!LogEnabled(level)) return;
  GetLogSink(level)->Println(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace pkg::mqtt
