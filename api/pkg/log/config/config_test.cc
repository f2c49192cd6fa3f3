/*
 * Builds loggers from options and reads back what reached string writers, which pins the error
 * texts of failed builds, the defaults and the shape of the lines. Two small sinks replace real
 * ones: one fails to open, the other counts how often it is closed.
 */
#include "api/pkg/log/config/config.h"

#include <gtest/gtest.h>

#include "fendral/errors/wrapper.h"

namespace api::log::config {
namespace {

class FailingSink : public sink::Sink {
 public:
  fendral::errors::Result<sink::Built> Build() override { return fendral::errors::Plain("permission denied"); }
  std::string Path() const override { return "/no/such"; }
};

class ClosingSink : public sink::Sink {
 public:
  explicit ClosingSink(int* closed) : closed_(closed) {}
  fendral::errors::Result<sink::Built> Build() override {
    // Captures the counter's pointer rather than `this`, so the closer does not depend on the sink
    // staying alive; the counter itself must.
    return sink::Built{std::make_shared<pkg::ioutil2::DiscardWriter>(), [c = closed_] { ++*c; }};
  }
  std::string Path() const override { return "closing"; }

 private:
  int* closed_;
};

TEST(BuildLoggerTest, Failures) {
  auto unknown = BuildLogger({Format("xml")});
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error()->Text(), "Unknown log format\t{\"log_format\": \"xml\"}");

  int closed = 0;
  // The closing sink comes first so that it is already open when the second one fails; the count
  // of 1 shows it was closed exactly once.
  auto bad_sink = BuildLogger({Sink(std::make_shared<ClosingSink>(&closed)), Sink(std::make_shared<FailingSink>())});
  ASSERT_FALSE(bad_sink.ok());
  EXPECT_EQ(bad_sink.error()->Text(), "failed to open log sink: permission denied\t{\"path\": \"/no/such\"}");
  EXPECT_EQ(closed, 1);
}

TEST(BuildLoggerTest, EveryEntryReachesEverySinkInOrder) {
  auto a = std::make_shared<pkg::ioutil2::StringWriter>();
  auto b = std::make_shared<pkg::ioutil2::StringWriter>();
  auto logger = BuildLogger({Format("json"), Level(api::log::Level::kInfo), WriterSink("a", a), WriterSink("b", b)});
  ASSERT_TRUE(logger.ok());
  (*logger)->Debug("dropped");
  (*logger)->Info("kept", {String("k", "v")});
  // Compares the whole output, timestamps included, so both sinks must get the same text.
  EXPECT_EQ(a->str(), b->str());
  // Default settings: capital levels, "log_message", a caller.
  EXPECT_NE(a->str().find("\"level\":\"INFO\""), std::string::npos) << a->str();
  EXPECT_NE(a->str().find("\"log_message\":\"kept\""), std::string::npos) << a->str();
  EXPECT_NE(a->str().find("\"caller\":\"config/config_test.cc:"), std::string::npos) << a->str();
  EXPECT_EQ(a->str().find("dropped"), std::string::npos);
}

TEST(BuildLoggerTest, DefaultsAndFormats) {
  auto w = std::make_shared<pkg::ioutil2::StringWriter>();
  // Sets neither format nor level, so the console format and the warn level apply.
  auto console = BuildLogger({WriterSink("w", w), DisableCaller(true)});
  ASSERT_TRUE(console.ok());
  (*console)->Info("below warn");
  (*console)->Warn("shown", {Err(fendral::errors::WithMessage(fendral::errors::Plain("T"), "M", {Int("n", 1)}))});
  // Console lines: timestamp, level, message, flattened fields.
  std::string line = w->str();
  EXPECT_EQ(line.find("below warn"), std::string::npos);
  // With the caller disabled, the message follows the level directly. The field n attached to the
  // error appears beside the error's text.
  EXPECT_NE(line.find("\tWARN\tshown\t{\"error\": \"M: T\", \"n\": 1}\n"), std::string::npos) << line;

  auto e = std::make_shared<pkg::ioutil2::StringWriter>();
  auto elj = BuildLogger({Format("error_log_json"), WriterSink("e", e), AddUnixtime(true), DisableCaller(true)});
  ASSERT_TRUE(elj.ok());
  (*elj)->With({String("ctx", "c")})->Named("n")->Error("oops", {Int("k", 1)});
  std::string got = e->str();
  // rfind from position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(got.rfind("{\"level\":\"ERROR\",\"timestamp\":\"", 0), 0u) << got;
  EXPECT_NE(got.find("\",\"name\":\"n\",\"message\":\"oops\",\"unixtime\":"), std::string::npos) << got;
  // Fields added by With come before those of the call itself.
  EXPECT_NE(got.find(",\"fields\":{\"ctx\":\"c\",\"k\":1}}\n"), std::string::npos) << got;
}

}  // namespace
}  // namespace api::log::config
