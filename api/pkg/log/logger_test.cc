#include "api/pkg/log/logger.h"

#include <gtest/gtest.h>

#include <regex>

namespace api::log {
namespace {

// Counts how often an encoder runs, to show that disabled levels format nothing.
class CountingEncoder : public Encoder {
 public:
  // Clones share the pointer, so the count covers them too. The integer belongs to the test and
  // must outlive the encoder.
  explicit CountingEncoder(int* count) : count_(count) {}
  std::unique_ptr<Encoder> Clone() const override { return std::make_unique<CountingEncoder>(count_); }
  void AddField(const Field&) override {}
  fendral::errors::Result<std::string> EncodeEntry(const Entry& e, std::span<const Field>) const override {
    ++*count_;
    // The name comes before the bar, so an unnamed logger's line starts with "|".
    return e.logger_name + "|" + e.message + "\n";
  }

 private:
  int* count_;
};

TEST(LoggerTest, LevelsNamesAndFields) {
  int encoded = 0;
  auto out = std::make_shared<pkg::ioutil2::StringWriter>();
  Logger root(NewIOCore(Level::kInfo, std::make_shared<CountingEncoder>(&encoded), out));
  // Debug is below the core's level and stops at the check in the header, so the encoder is not
  // reached.
  root.Debug("no", {String("k", "v")});
  EXPECT_EQ(encoded, 0);
  root.Info("yes");
  root.Named("a")->Named("b")->Warn("named");
  root.Named("")->Error("unnamed");
  EXPECT_EQ(out->str(), "|yes\na.b|named\n|unnamed\n");
  EXPECT_EQ(encoded, 3);
}

// Makes each write fail, so that the core's error reaches the logger's report.
class FailingWriter : public pkg::ioutil2::Writer {
 public:
  fendral::errors::Error Write(std::string_view) override { return fendral::errors::Plain("disk full"); }
};

TEST(LoggerTest, WriteFailuresGoToTheErrorOutput) {
  auto errors = std::make_shared<pkg::ioutil2::StringWriter>();
  EncoderConfig cfg;
  cfg.message_key = "m";
  Logger::Options options;
  options.error_output = errors;
  Logger logger(NewIOCore(Level::kDebug, NewConsoleEncoder(cfg), std::make_shared<FailingWriter>()), options);
  logger.Info("x");
  // The whole report must match: nine fraction digits from %9f, a signed offset from %z, then the
  // writer's error text.
  EXPECT_TRUE(std::regex_match(errors->str(), std::regex("cannot write the log entry of "
                                                          R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{9} [+-]\d{4}: disk full\n)")))
      << errors->str();
}

TEST(LoggerTest, GlobalLoggerDefaultsToNop) {
  EXPECT_FALSE(L()->Enabled(Level::kFatal));
  auto out = std::make_shared<pkg::ioutil2::StringWriter>();
  EncoderConfig cfg;
  cfg.message_key = "m";
  auto mine = std::make_shared<Logger>(NewIOCore(Level::kDebug, NewConsoleEncoder(cfg), out));
  ReplaceGlobalLogger(mine);
  L()->Info("global");
  // Null restores a no-op logger, which the last expectation confirms, and keeps later tests from
  // writing to this buffer.
  ReplaceGlobalLogger(nullptr);
  EXPECT_EQ(out->str(), "global\n");
  EXPECT_FALSE(L()->Enabled(Level::kFatal));
}

TEST(LoggerDeathTest, FatalEndsTheProcessEvenWhenDisabled) {
  // A no-op core has the fatal level disabled, so the exit comes from the early branch of
  // Logger::Write. The death test runs the statement in a child process, leaving the runner alive.
  EXPECT_EXIT(NewNop()->Fatal("bye"), testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace api::log
