/*
 * Runs the streamer against a scripted handler and checks what the consumer sees, which positions
 * the stream was opened at, how often it paused and what it logged. FakeHandler serves one Attempt
 * per opening and numbers the records across all of them, so a position shows exactly where a
 * reopen resumed. FakePause stands in for the wait before a reopen, so the table of cases runs
 * without real delays. Drain reduces a whole stream to a list of texts that can be compared with
 * the expected one. Separate tests cover a context that ends during the pause, a consumer that
 * stops early, and the retry rule by itself.
 */
#include "cli/pkg/public/mdb/internal/output/streamer.h"

#include <gtest/gtest.h>

#include <google/protobuf/wrappers.pb.h>

#include "api/pkg/log/encoder.h"
#include "api/pkg/log/logger.h"
#include "pkg/clock/clock.h"
#include "pkg/grpcstatus/status.h"
#include "pkg/ioutil2/writer.h"
#include "tests/support/hang_guard.h"

namespace cli::public_::mdb::output {
namespace {

using google::protobuf::StringValue;
using pkg::grpcstatus::Code;

// One opening of the fake stream: its records ("r1" ...), then how it ends
// (null: the end of the stream; "hold": blocks until the call is cancelled).
struct Attempt {
  int records = 0;
  Error end;
  bool hold = false;
};

// The fixed text "broken" lets the cases spell out the whole error, such as "rpc error: code =
// NotFound desc = broken".
Error Status(Code code) { return pkg::grpcstatus::Error(code, "broken"); }

// Serves the attempts in order; each record's position is its number over
// the whole script, as a service's record tokens are.
class FakeHandler : public StreamHandler {
 public:
  explicit FakeHandler(std::vector<Attempt> attempts, Error open_error_at_second = nullptr)
      : attempts_(std::move(attempts)), second_open_error_(std::move(open_error_at_second)) {}

  std::unique_ptr<google::protobuf::Message> ConstructMessage() override { return std::make_unique<StringValue>(); }

  std::pair<encoder::Value, std::string> OnReceivedMessage(std::shared_ptr<google::protobuf::Message> m) override {
    const std::string text = static_cast<StringValue&>(*m).value();
    // The position is the text without its leading "r": "r10" gives "10".
    return {encoder::Value::Of(std::shared_ptr<const google::protobuf::Message>(m)), text.substr(1)};
  }

  Result<std::unique_ptr<RecordStream>> OpenStream(const pkg::context::Context& ctx,
                                                   const std::string& position) override {
    // OpenStream runs on the streamer's thread while positions() is called from the test's, so
    // both take the lock.
    std::lock_guard lock(mu_);
    positions_.push_back(position);
    // Tested before the script's length, so a case with a single attempt gets this error on its
    // reopen and not "no more attempts". The position is already recorded, so a failed opening
    // counts as one too.
    if (positions_.size() == 2 && second_open_error_) return second_open_error_;
    if (positions_.size() > attempts_.size()) return fendral::errors::Plain("no more attempts");
    return std::unique_ptr<RecordStream>(std::make_unique<Stream>(ctx, attempts_[positions_.size() - 1], next_));
  }

  std::vector<std::string> positions() {
    std::lock_guard lock(mu_);
    return positions_;
  }

 private:
  class Stream : public RecordStream {
   public:
    Stream(pkg::context::Context ctx, Attempt a, int& next) : ctx_(std::move(ctx)), a_(std::move(a)), next_(next) {}
    Error Recv(google::protobuf::Message* m) override {
      if (sent_ < a_.records) {
        ++sent_;
        // next_ refers to the handler's counter, so numbering goes on across openings: after an
        // attempt of ten records the next one starts at "r11".
        static_cast<StringValue*>(m)->set_value("r" + std::to_string(++next_));
        return nullptr;
      }
      if (a_.hold) {
        // Sleeps on the call's own context, so cancelling it ends the wait at once; the hour only
        // has to outlast the test.
        ctx_.Sleep(std::chrono::hours(1));
        return Status(Code::kCanceled);
      }
      return a_.end ? a_.end : fendral::errors::EndOfInput();
    }

   private:
    pkg::context::Context ctx_;
    Attempt a_;
    int& next_;
    int sent_ = 0;
  };

  std::mutex mu_;
  std::vector<Attempt> attempts_;
  Error second_open_error_;
  std::vector<std::string> positions_;
  int next_ = 0;
};

// A pause on a fake clock: it records each pause and ends at once, unless
// the context has ended.
struct FakePause {
  pkg::clock::FakeClock clock;
  std::vector<std::chrono::nanoseconds> pauses;
  // The function keeps a pointer to this object, which therefore has to outlive the streamer that
  // calls it.
  Pause fn() {
    return [this](const pkg::context::Context& ctx, std::chrono::nanoseconds d) {
      pauses.push_back(d);
      clock.Advance(std::chrono::duration_cast<pkg::clock::Duration>(d));
      // False tells the streamer that the context ended, as the real pause does.
      return !ctx.Done();
    };
  }
};

std::shared_ptr<api::log::Logger> Logger(std::shared_ptr<pkg::ioutil2::StringWriter> out) {
  api::log::EncoderConfig cfg;
  cfg.message_key = "m";
  return std::make_shared<api::log::Logger>(
      api::log::NewIOCore(api::log::Level::kDebug, api::log::NewConsoleEncoder(cfg), std::move(out)));
}

// Drains a streamer: the values' texts, then "end", "closed" or the error.
std::vector<std::string> Drain(Streamer& s) {
  std::vector<std::string> out;
  encoder::Value v;
  Error err;
  while (s.Next(&v, &err)) {
    if (err) {
      // The end of the stream arrives as an error too and gets its own word, so that a case can
      // tell it from a break.
      out.push_back(fendral::errors::Is(err, fendral::errors::EndOfInput()) ? "end" : err->Text());
      break;
    }
    out.push_back(static_cast<const StringValue&>(*v.message()).value());
  }
  // Next clears the error on each call, so a null one here means the stream stopped without any
  // error, as it does on a reached limit.
  if (!err) out.push_back("closed");
  return out;
}

std::vector<std::string> Records(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i) out.push_back("r" + std::to_string(i));
  return out;
}

std::vector<std::string> Then(std::vector<std::string> v, std::string last) {
  v.push_back(std::move(last));
  return v;
}

TEST(StreamerTest, AttemptsAndTheirEnds) {
  const std::string unavailable = "rpc error: code = Unavailable desc = broken";
  struct Case {
    std::string name;
    std::vector<Attempt> attempts;
    int64_t limit;
    std::vector<std::string> want;
    std::vector<std::string> opened;  // the positions of the openings
    size_t pauses;
    Error second_open_error = nullptr;
  };
  // In the case of failed attempts over the streamer's life, the first opening gives no record
  // (count 1, retried), the second gives two before it breaks (count still 1, retried), and the
  // third gives none (count 2, handed on). That makes two pauses and the positions "", "" and "2":
  // the second is empty because no record had come yet.
  const std::vector<Case> cases = {
      {"a limit of 1 ends after one record, with no error", {{.records = 5}}, 1, {"r1", "closed"}, {""}, 0},
      {"three records then the end", {{.records = 3}}, 0, Then(Records(1, 3), "end"), {""}, 0},
      {"a negative limit is none", {{.records = 3}}, -1, Then(Records(1, 3), "end"), {""}, 0},
      {"two attempts fail before any record", {{.end = Status(Code::kUnavailable)}, {.end = Status(Code::kUnavailable)}},
       0, {unavailable}, {"", ""}, 1},
      {"ten records, INTERNAL, then the rest from the tenth's position",
       {{.records = 10, .end = Status(Code::kInternal)}, {.records = 2}}, 0, Then(Records(1, 12), "end"),
       {"", "10"}, 1},
      {"breaks after records are retried each time",
       {{.records = 1, .end = Status(Code::kAborted)}, {.records = 1, .end = Status(Code::kDeadlineExceeded)},
        {.records = 1}},
       0, Then(Records(1, 3), "end"), {"", "1", "2"}, 2},
      {"failed attempts count over the streamer's life",
       {{.end = Status(Code::kUnavailable)}, {.records = 2, .end = Status(Code::kInternal)},
        {.end = Status(Code::kUnavailable)}},
       0, Then(Records(1, 2), unavailable), {"", "", "2"}, 2},
      {"the limit counts across a reopen", {{.records = 3, .end = Status(Code::kUnavailable)}, {.records = 9}}, 5,
       Then(Records(1, 5), "closed"), {"", "3"}, 1},
      {"NOT_FOUND is handed on at once", {{.records = 1, .end = Status(Code::kNotFound)}}, 0,
       {"r1", "rpc error: code = NotFound desc = broken"}, {""}, 0},
      {"CANCELLED is handed on at once", {{.end = Status(Code::kCanceled)}}, 0,
       {"rpc error: code = Canceled desc = broken"}, {""}, 0},
      {"an error without a status is handed on at once", {{.end = fendral::errors::Plain("torn")}}, 0, {"torn"}, {""},
       0},
      {"a failing reopen ends the stream with its error", {{.records = 1, .end = Status(Code::kUnavailable)}}, 0,
       {"r1", "refused"}, {"", "1"}, 1, fendral::errors::Plain("refused")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto handler = std::make_shared<FakeHandler>(c.attempts, c.second_open_error);
    FakePause pause;
    auto log = std::make_shared<pkg::ioutil2::StringWriter>();
    {
      // The inner block drops the streamer, and so joins its thread, before the pauses and the log
      // are read; the pauses have no lock of their own.
      Streamer s(pkg::context::Context::Background(), Logger(log), handler, c.limit, pause.fn());
      EXPECT_EQ(Drain(s), c.want);
    }
    EXPECT_EQ(handler->positions(), c.opened);
    ASSERT_EQ(pause.pauses.size(), c.pauses);
    for (auto d : pause.pauses) EXPECT_EQ(d, std::chrono::seconds(1));
    const std::string lines = log->str();
    // The line is logged just before each pause, so it appears exactly in the cases that paused.
    EXPECT_EQ(lines.find("Performing seamless reconnect") != std::string::npos, c.pauses > 0) << lines;
    EXPECT_EQ(lines.find("Stream is over") != std::string::npos, c.want.back() == "end") << lines;
    // A stream that broke says so, whatever came of it.
    bool broke = false;
    // Only attempts that were opened count. The second bound is for the failing reopen, which has
    // two openings but one attempt.
    for (size_t i = 0; i < c.opened.size() && i < c.attempts.size(); ++i) broke = broke || c.attempts[i].end;
    EXPECT_EQ(lines.find("Received error while reading message from stream") != std::string::npos, broke) << lines;
  }
}

// The context ending during the pause ends the stream with its error, with
// no further opening.
TEST(StreamerTest, ContextEndingDuringThePause) {
  // The second attempt would deliver a record if it were opened, so a reopen after the cancel
  // would show in both checks below.
  auto handler = std::make_shared<FakeHandler>(std::vector<Attempt>{{.end = Status(Code::kUnavailable)}, {.records = 1}});
  auto [ctx, cancel] = pkg::context::Context::Background().WithCancel();
  Pause interrupted = [cancel = cancel](const pkg::context::Context& c, std::chrono::nanoseconds) {
    // This ends the caller's context; the streamer's own is derived from it, so Done() holds for
    // the one passed in as well.
    cancel();
    return !c.Done();
  };
  Streamer s(ctx, api::log::NewNop(), handler, 0, interrupted);
  EXPECT_EQ(Drain(s), std::vector<std::string>{"context canceled"});
  EXPECT_EQ(handler->positions(), std::vector<std::string>{""});
}

// A consumer that stops early (the streamer dropped while the task waits to
// hand on a record, or in a call the server holds) ends the task at once.
TEST(StreamerTest, AConsumerThatStopsCancelsTheCall) {
  // With 0 taken, the task is stuck handing on "r1"; with 2 taken, both records are gone and it
  // sits in the held receive. The drop has to free it from either place.
  for (int taken : {0, 2}) {
    SCOPED_TRACE(taken);
    auto handler = std::make_shared<FakeHandler>(std::vector<Attempt>{{.records = 2, .hold = true}});
    const auto start = std::chrono::steady_clock::now();
    {
      Streamer s(pkg::context::Context::Background(), api::log::NewNop(), handler, 0, nullptr);
      encoder::Value v;
      Error err;
      for (int i = 0; i < taken; ++i) ASSERT_TRUE(s.Next(&v, &err));
      // Gives the task time to reach its wait in HandOn; without it the drop could come before the
      // first record was read.
      if (taken == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Measured after the inner block, so the time includes the destructor's join; a receive that
    // missed the cancel would hold it for up to an hour.
    EXPECT_LT(std::chrono::steady_clock::now() - start, oru::testing::kHangGuard);
  }
}

TEST(StreamerTest, ReconnectRule) {
  auto log = api::log::NewNop();
  // One failed attempt is still below the maximum of 2, and the next line is the first count that
  // reaches it.
  EXPECT_TRUE(CanRetryStreamError(*log, 1, Status(Code::kUnavailable)));
  EXPECT_FALSE(CanRetryStreamError(*log, 2, Status(Code::kUnavailable)));
  // With a count of 0, the refusals from here on can only come from the error itself: a code
  // outside the four that are retried, or no status at all.
  EXPECT_FALSE(CanRetryStreamError(*log, 0, Status(Code::kPermissionDenied)));
  EXPECT_FALSE(CanRetryStreamError(*log, 0, Status(Code::kUnknown)));
  EXPECT_FALSE(CanRetryStreamError(*log, 0, fendral::errors::Plain("no status")));
}

}  // namespace
}  // namespace cli::public_::mdb::output
