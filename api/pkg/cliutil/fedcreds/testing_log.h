// A logger for tests that keeps every entry's level, message and fields,
// so tests can look for a line or make sure a secret never reached the log.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/pkg/log/core.h"
#include "api/pkg/log/logger.h"

namespace api::cliutil::fedcreds {

class RecordingCore : public api::log::Core,
                      public std::enable_shared_from_this<RecordingCore> {
 public:
  struct Line {
    api::log::Level level;
    std::string message;
    std::string fields;
  };

  bool Enabled(api::log::Level) const override { return true; }
  std::shared_ptr<api::log::Core> With(std::span<const api::log::Field>) const override {
    return std::const_pointer_cast<RecordingCore>(shared_from_this());
  }
  fendral::errors::Error Write(const api::log::Entry& entry, std::span<const api::log::Field> fields) override {
    std::lock_guard<std::mutex> lock(mu_);
    std::string text;
    for (const auto& f : fields) {
      text += f.key + "=" + f.string + (f.error ? fendral::errors::TextOf(f.error) : "") + ";";
    }
    lines_.push_back({entry.level, entry.message, text});
    return nullptr;
  }
  fendral::errors::Error Sync() override { return nullptr; }

  std::vector<Line> Lines() {
    std::lock_guard<std::mutex> lock(mu_);
    return lines_;
  }
  // Every message joined by line ends.
  std::string Text() {
    std::string out;
    for (const auto& l : Lines()) out += l.message + " " + l.fields + "\n";
    return out;
  }
  int Count(api::log::Level level) {
    int n = 0;
    for (const auto& l : Lines()) n += l.level == level;
    return n;
  }

 private:
  std::mutex mu_;
  std::vector<Line> lines_;
};

}  // namespace api::cliutil::fedcreds
