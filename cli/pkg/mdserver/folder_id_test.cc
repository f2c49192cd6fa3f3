#include "cli/pkg/mdserver/folder_id.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "api/pkg/log/encoder.h"
#include "api/pkg/log/logcore/logcore.h"
#include "tests/support/testing_http_server.h"

namespace cli::mdserver {
namespace {

using oru::testing::TestingHttpServer;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// A probe with a fixed outcome that records what it was asked.
class FakeChecker : public framework::MetadataChecker {
 public:
  explicit FakeChecker(fendral::errors::Error result) : result_(std::move(result)) {}
  fendral::errors::Error IsMetadataAvailable(const std::string& address) override {
    asked_.push_back(address);
    return result_;
  }
  std::vector<std::string> asked_;

 private:
  fendral::errors::Error result_;
};

// A test clock that records every wait and may act during one.
class RecordingClock : public pkg::clock::FakeClock {
 public:
  void Sleep(pkg::clock::Duration d) const override {
    waits_.push_back(d);
    FakeClock::Sleep(d);
    if (on_sleep_) on_sleep_();
  }
  mutable std::vector<nanoseconds> waits_;
  std::function<void()> on_sleep_;
};

struct Case {
  const char* name;
  TestingHttpServer::Answer answer;
  // The probe's outcome; a failed probe must keep every request back.
  fendral::errors::Error probe;
  // The probe passes, but nothing listens at the address.
  bool closed_port = false;
  // The context is cancelled during the first back-off wait.
  bool cancel_in_wait = false;
  std::string id;
  std::string error;
  size_t requests;
  // The ceiling of each back-off wait; a wait lies in [ceiling/2, ceiling).
  std::vector<milliseconds> waits;
  // A line the debug log must hold.
  std::string logged;
};

TEST(FolderIDRequestTest, AsksTheMetadataService) {
  const std::vector<milliseconds> five_waits = {milliseconds(50), milliseconds(150), milliseconds(450),
                                                milliseconds(1350), milliseconds(4050)};
  const Case cases[] = {
      {.name = "200: the body whole, its line end kept",
       .answer = {200, "OK", "folder-1\n"},
       .id = "folder-1\n",
       .requests = 1,
       .logged = "Get response from Instance Metadata Service"},
      {.name = "404: no folder id and no error",
       .answer = {404, "Not Found", "not here"},
       .requests = 1,
       .logged = "Got 404 from MetadataService."},
      {.name = "500 five times: the last status error, after a wait each",
       .answer = {500, "Internal Server Error", "boom"},
       .error = "Status of response 500 Internal Server Error. ERROR: boom",
       .requests = 5,
       .waits = five_waits},
      {.name = "transport error: no folder id and no error",
       .closed_port = true,
       .requests = 0,
       .logged = "Request Instance Metadata Service for folder-id failed."},
      {.name = "probe fails: no request at all",
       .answer = {200, "OK", "folder-1"},
       .probe = fendral::errors::Plain("cannot connect to 127.0.0.1:1: connection refused"),
       .requests = 0,
       .logged = "Instance Metadata service is not available."},
      {.name = "context ended in a wait: its error, no further attempt",
       .answer = {503, "Service Unavailable", ""},
       .cancel_in_wait = true,
       .error = "context canceled",
       .requests = 1,
       .waits = {milliseconds(50)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestingHttpServer server({{kFolderIDPath, c.answer}});
    std::string address = "127.0.0.1:" + std::to_string(server.port());
    std::string closed_address;
    if (c.closed_port) {
      TestingHttpServer gone(std::map<std::string, TestingHttpServer::Answer>{});
      closed_address = "127.0.0.1:" + std::to_string(gone.port());
    }
    FakeChecker checker(c.probe);
    RecordingClock clock;
    auto [ctx, cancel] = pkg::context::Context::Background().WithCancel();
    if (c.cancel_in_wait) clock.on_sleep_ = cancel;
    auto log_out = std::make_shared<pkg::ioutil2::StringWriter>();
    api::log::Logger log(api::log::NewIOCore(
        api::log::Level::kDebug, api::log::NewConsoleEncoder(api::log::logcore::DefaultEncoderConfig()), log_out));

    auto id = FolderIDRequest(ctx, checker, log, c.closed_port ? closed_address : address, clock);
    cancel();

    if (c.error.empty()) {
      ASSERT_TRUE(id.ok()) << id.error()->Text();
      EXPECT_EQ(*id, c.id);
    } else {
      ASSERT_FALSE(id.ok());
      EXPECT_EQ(id.error()->Text(), c.error);
    }
    EXPECT_EQ(checker.asked_, std::vector<std::string>{c.closed_port ? closed_address : address});
    auto heads = server.Heads();
    ASSERT_EQ(heads.size(), c.requests);
    for (const auto& head : heads) {
      EXPECT_EQ(head.rfind("GET /computeMetadata/v1/instance/vendor/folder-id HTTP/1.1\r\n", 0), 0u) << head;
      EXPECT_NE(head.find("\r\nMetadata-Flavor: Google\r\n"), std::string::npos) << head;
    }
    ASSERT_EQ(clock.waits_.size(), c.waits.size());
    for (size_t i = 0; i < c.waits.size(); ++i) {
      EXPECT_GE(clock.waits_[i], c.waits[i] / 2) << "wait " << i;
      EXPECT_LT(clock.waits_[i], c.waits[i]) << "wait " << i;
    }
    if (!c.logged.empty()) {
      EXPECT_NE(log_out->str().find(c.logged), std::string::npos) << log_out->str();
    }
    if (c.requests > 0) {
      EXPECT_NE(log_out->str().find("Tying to get folder-id from Instance Metadata Service"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace cli::mdserver
