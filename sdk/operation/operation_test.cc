/*
 * Runs Operation against a scripted client and a sleep that records its durations, so the polling
 * rules are checked without real time passing. A test queues the answers, takes a handle from
 * Fixture, waits, and compares the poll count and the recorded waits. The cases cover server
 * intervals, forgiven NotFound answers, failed operations, an ended context and the decoding of
 * responses.
 */
#include "sdk/operation/operation.h"

#include <gtest/gtest.h>

#include <deque>

#include <google/protobuf/duration.pb.h>

#include "pkg/grpcstatus/status.h"

namespace sdk::operation {
namespace {

using std::chrono::seconds;

// Answers polls from a script: an operation message (with an optional poll
// interval header) or an error.
class ScriptedClient : public OperationServiceClient {
 public:
  // One poll's answer; an empty interval means that no header is sent, which is how a test asks
  // for the default wait.
  struct Answer {
    Result<OperationMessage> reply;
    std::string interval;
  };
  std::deque<Answer> answers;
  int polls = 0;

  Result<OperationMessage> Get(const pkg::context::Context&, const ::zarvok::cloud::operation::GetOperationRequest&,
                               const grpcclient::CallOptions& opts) override {
    ++polls;
    // The script must hold an answer for each poll the test causes, since front() on an empty
    // deque is undefined.
    Answer a = answers.front();
    answers.pop_front();
    if (!a.interval.empty()) {
      // Plays the part of the call layer, which hands response headers back through the maps in
      // opts.header.
      for (const auto& h : opts.header) (*h)["x-operation-poll-interval"] = {a.interval};
    }
    return a.reply;
  }
  Result<OperationMessage> Cancel(const pkg::context::Context&, const ::zarvok::cloud::operation::CancelOperationRequest&,
                                  const grpcclient::CallOptions&) override {
    return fendral::errors::Plain("not used");
  }
};

OperationMessage Pending() {
  OperationMessage op;
  op.set_id("op1");
  return op;
}

OperationMessage Done() {
  OperationMessage op = Pending();
  op.set_done(true);
  google::protobuf::Duration d;
  d.set_seconds(7);
  // PackFrom also writes the type URL, from which UnmarshalAny later finds the Duration type.
  op.mutable_response()->PackFrom(d);
  return op;
}

fendral::errors::Error NotFound() { return pkg::grpcstatus::Error(pkg::grpcstatus::Code::kNotFound, "gone"); }

struct Fixture {
  std::shared_ptr<ScriptedClient> client = std::make_shared<ScriptedClient>();
  std::vector<std::chrono::nanoseconds> waits;
  Operation Handle(OperationMessage start) {
    Operation op(client, std::move(start));
    // The lambda holds the fixture's address, so the fixture must stay in place and outlive the
    // handles it gives out.
    op.set_sleep([this](const pkg::context::Context&, std::chrono::nanoseconds d) {
      waits.push_back(d);
      return true;
    });
    return op;
  }
};

TEST(OperationHandleTest, PollsUntilDoneHonouringTheServersInterval) {
  Fixture f;
  f.client->answers = {{Pending(), "5"}, {Pending(), "abc"}, {Pending(), "-3"}, {Pending(), ""}, {Done(), ""}};
  Operation op = f.Handle(Pending());
  ASSERT_EQ(op.Wait(pkg::context::Context::Background()), nullptr);
  // Five polls but three waits: "-3" uses up the one poll at once, and the done answer ends the
  // loop before a sleep.
  EXPECT_EQ(f.client->polls, 5);
  // 5 s from the header, the default for "abc", none for "-3", the default again.
  EXPECT_EQ(f.waits, (std::vector<std::chrono::nanoseconds>{seconds(5), seconds(1), seconds(1)}));
  auto response = op.Response();
  ASSERT_TRUE(response.ok());
  // A cast to a reference throws on a mismatch, so this checks the decoded type as well as the
  // value.
  EXPECT_EQ(dynamic_cast<google::protobuf::Duration&>(**response).seconds(), 7);
}

// The waits between polls for the intervals a server sends, one answer per
// poll until the last, which is done.
TEST(OperationHandleTest, ServerIntervalsAreBounded) {
  struct Row {
    std::string name;
    std::vector<std::string> intervals;
    std::vector<std::chrono::nanoseconds> waits;
  } rows[] = {
      {"0 asks for the next poll at once once, then waits a second each time", {"0", "0", "-3", "0"},
       {seconds(1), seconds(1), seconds(1)}},
      {"the one poll at once is the first that asks for it", {"2", "0", "", "0"}, {seconds(2), seconds(1), seconds(1)}},
      {"a day is waited as an hour", {"86400"}, {seconds(3600)}},
      {"the most seconds a number holds", {"9223372036854775807", "-9223372036854775808", "0"},
       {seconds(3600), seconds(1)}},
  };
  // In the second row "2" waits 2 s, "0" polls at once, the empty interval waits the default 1 s,
  // and the last "0" waits 1 s because the poll at once is spent. In the last row both limits of a
  // 64-bit number still parse: the largest is cut to 3600 s, and the smallest becomes 0 and polls
  // at once.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fixture f;
    for (const auto& interval : row.intervals) f.client->answers.push_back({Pending(), interval});
    f.client->answers.push_back({Done(), ""});
    ASSERT_EQ(f.Handle(Pending()).Wait(pkg::context::Context::Background()), nullptr);
    EXPECT_EQ(f.client->polls, static_cast<int>(row.intervals.size()) + 1);
    EXPECT_EQ(f.waits, row.waits);
  }
}

TEST(OperationHandleTest, AlreadyDoneMakesNoPoll) {
  Fixture f;
  Operation op = f.Handle(Done());
  EXPECT_EQ(op.Wait(pkg::context::Context::Background()), nullptr);
  EXPECT_EQ(f.client->polls, 0);
}

TEST(OperationHandleTest, ThreeNotFoundAnswersAreForgivenOverTheWholeWait) {
  Fixture f;
  f.client->answers = {{NotFound(), ""}, {Pending(), ""}, {NotFound(), ""}, {NotFound(), ""}, {Done(), ""}};
  EXPECT_EQ(f.Handle(Pending()).Wait(pkg::context::Context::Background()), nullptr);

  Fixture g;
  // Three NotFound answers are forgiven and the fourth is returned, with its status still readable
  // beneath the added text.
  g.client->answers = {{NotFound(), ""}, {NotFound(), ""}, {NotFound(), ""}, {NotFound(), ""}};
  auto err = g.Handle(Pending()).Wait(pkg::context::Context::Background());
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text(), "operation (id=op1) poll fail: rpc error: code = NotFound desc = gone");
  auto [status, found] = pkg::grpcstatus::FromError(err);
  EXPECT_TRUE(found && status && status->code == pkg::grpcstatus::Code::kNotFound);
}

TEST(OperationHandleTest, AFailedOperationKeepsItsStatus) {
  Fixture f;
  OperationMessage failed = Pending();
  failed.set_done(true);
  // Code 8 is ResourceExhausted in gRPC. The operation starts out done, so Wait goes straight to
  // the result and needs no scripted answer.
  failed.mutable_error()->set_code(8);
  failed.mutable_error()->set_message("quota exceeded");
  Operation op = f.Handle(failed);
  auto err = op.Wait(pkg::context::Context::Background());
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text(), "operation (id=op1) failed: rpc error: code = ResourceExhausted desc = quota exceeded");
  EXPECT_TRUE(op.Failed());
  auto [status, found] = pkg::grpcstatus::FromError(err);
  EXPECT_TRUE(found && status && status->message == "quota exceeded");
}

TEST(OperationHandleTest, AnEndedContextStopsTheWait) {
  Fixture f;
  f.client->answers = {{Pending(), ""}};
  // Built without Handle to keep the real context sleep; the recording one returns true whatever
  // the context says. One answer is scripted because Wait polls before it first sleeps.
  Operation op(f.client, Pending());
  auto [ctx, cancel] = pkg::context::Context::Background().WithCancel();
  cancel();
  auto err = op.Wait(ctx);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text(), "operation (id=op1) wait context done: context canceled");
}

TEST(OperationHandleTest, ResponseOfAnUnknownTypeIsAnError) {
  OperationMessage op = Done();
  op.mutable_response()->set_type_url("type.googleapis.com/no.such.Type");
  // Decoding a response does not touch the client, so a null one will do.
  EXPECT_FALSE(Operation(nullptr, op).Response().ok());
  EXPECT_EQ(*Operation(nullptr, Pending()).Response(), nullptr);
}

}  // namespace
}  // namespace sdk::operation
