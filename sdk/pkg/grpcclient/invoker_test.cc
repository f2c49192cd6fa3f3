/*
 * Makes calls through the typed helpers and through raw connection streams against a TestCloud
 * started for each test, then compares what the client got with what the cloud recorded. The
 * fixture dials once and gives that connection out through a getter, which some tests replace with
 * one that fails or counts. The streaming methods come from a schema built at run time; the cloud
 * is given the same pool, so handlers and tests read messages through the same descriptors.
 * Handlers run while the test thread waits in a call, so whatever they read must outlive the cloud
 * or be shared with it.
 */
#include "sdk/pkg/grpcclient/invoker.h"

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "pkg/genutil/utf8.h"
#include "pkg/grpcstatus/status.h"
#include "sdk/pkg/grpcclient/method.h"
#include "tests/support/hang_guard.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/sample/v1/sample.pb.h"

namespace sdk::grpcclient {
namespace {

namespace gp = google::protobuf;
using tests::testcloud::RecordedCall;
using tests::testcloud::Reply;
using tests::testcloud::TestCloud;

// A schema with streaming methods that only this test knows.
struct TickSchema {
  // Declared before the factory, which keeps a pointer to it, and so destroyed after it. The pool
  // also owns the descriptor that `tick` points to.
  gp::DescriptorPool pool;
  // Mutable because GetPrototype is not const, while New below is.
  mutable gp::DynamicMessageFactory factory{&pool};
  const gp::Descriptor* tick = nullptr;

  TickSchema() {
    gp::FileDescriptorProto file;
    file.set_name("test/tick.proto");
    file.set_package("test.tick");
    file.set_syntax("proto3");
    auto* msg = file.add_message_type();
    msg->set_name("Tick");
    auto* f = msg->add_field();
    f->set_name("n");
    f->set_number(1);
    f->set_type(gp::FieldDescriptorProto::TYPE_INT32);
    f->set_label(gp::FieldDescriptorProto::LABEL_OPTIONAL);
    auto* svc = file.add_service();
    svc->set_name("TickService");
    auto* watch = svc->add_method();
    watch->set_name("Watch");
    // The leading dot marks a fully qualified name, which BuildFile resolves against the message
    // added above.
    watch->set_input_type(".test.tick.Tick");
    watch->set_output_type(".test.tick.Tick");
    watch->set_server_streaming(true);
    auto* echo = svc->add_method();
    echo->set_name("Echo");
    echo->set_input_type(".test.tick.Tick");
    echo->set_output_type(".test.tick.Tick");
    echo->set_client_streaming(true);
    echo->set_server_streaming(true);
    // The pool builds its own descriptors from the proto, so `file` may go out of scope here; the
    // lookup has to come after this.
    pool.BuildFile(file);
    tick = pool.FindMessageTypeByName("test.tick.Tick");
  }
  // The caller owns the message, but its prototype and type data stay with the factory, so no
  // message may outlive the schema.
  std::unique_ptr<gp::Message> New(int n) const {
    std::unique_ptr<gp::Message> m(factory.GetPrototype(tick)->New());
    m->GetReflection()->SetInt32(m.get(), tick->FindFieldByName("n"), n);
    return m;
  }
  // Reflection takes only a field of the message's own descriptor: a Tick built from another pool
  // would not do, even with the same name.
  int N(const gp::Message& m) const { return m.GetReflection()->GetInt32(m, tick->FindFieldByName("n")); }
};

class InvokerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    // The cloud gets pointers, not copies, so the schema must stay alive for as long as the cloud
    // does.
    cloud_->AddPool(&schema_.pool, &schema_.factory);
    auto conn = Dial(Context::Background(), cloud_->address(),
                     {WithSecurity(Security::kTLS, cloud_->ca_pem()), WithBlock(oru::testing::kHangGuard)});
    ASSERT_TRUE(conn.ok()) << fendral::errors::TextOf(conn.error());
    conn_ = *conn;
    // Reads conn_ at each call through `this`, so every call of a test shares the one connection.
    get_conn_ = [this](const Context&) -> Result<std::shared_ptr<Conn>> { return conn_; };
  }
  // Members are destroyed in reverse order: the getter and the connection first, then the cloud,
  // and last the schema whose pool and factory the cloud was given.
  TickSchema schema_;
  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<Conn> conn_;
  ConnGetter get_conn_;
};

TEST_F(InvokerTest, UnaryCallCarriesMetadataAndDecodesTheReply) {
  auto sample = std::make_unique<zarvok::cloud::sample::v1::Sample>();
  sample->set_id("s1");
  sample->set_name("first");
  cloud_->Put("zarvok.cloud.sample.v1.SampleService", std::move(sample));
  auto method = ResolveMethod("zarvok.cloud.sample.v1.SampleService.Get");
  ASSERT_TRUE(method.ok());
  EXPECT_EQ(method->path, "/zarvok.cloud.sample.v1.SampleService/Get");

  zarvok::cloud::sample::v1::GetSampleRequest request;
  request.set_sample_id("s1");
  auto header = std::make_shared<Metadata>();
  auto ctx = Context::Background().WithOutgoingMetadata("x-test", "one");
  auto reply = Unary<zarvok::cloud::sample::v1::Sample>(get_conn_, ctx, method->path, request, {.header = {header}});
  ASSERT_TRUE(reply.ok()) << fendral::errors::TextOf(reply.error());
  EXPECT_EQ(reply->name(), "first");
  auto calls = cloud_->Calls(method->path);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Header("x-test"), "one");

  // The cloud was given just "s1", so the same method with another id has to come back as a
  // NotFound status.
  request.set_sample_id("missing");
  auto missing = Unary<zarvok::cloud::sample::v1::Sample>(get_conn_, ctx, method->path, request, {});
  auto [status, found] = pkg::grpcstatus::FromError(missing.error());
  EXPECT_EQ(status->code, pkg::grpcstatus::Code::kNotFound);
}

TEST_F(InvokerTest, ServerStreamDeliversEveryMessageThenTheEnd) {
  cloud_->SetHandler("/test.tick.TickService/Watch", [&](const RecordedCall& call, Reply& reply) {
    // The request's number says how many replies to send: 3 gives the messages 0, 1 and 2.
    int n = schema_.N(call.request());
    for (int i = 0; i < n; ++i) reply.Add()->CopyFrom(*schema_.New(i));
    reply.header.emplace("x-request-id", "srv-1");
    return grpc::Status::OK;
  });
  auto stream = conn_->NewStream(Context::Background(), {.server_streams = true}, "/test.tick.TickService/Watch", {});
  ASSERT_TRUE(stream.ok()) << fendral::errors::TextOf(stream.error());
  ASSERT_EQ((*stream)->SendMsg(*schema_.New(3)), nullptr);
  ASSERT_EQ((*stream)->CloseSend(), nullptr);
  std::vector<int> got;
  auto msg = schema_.New(0);
  // A null error means a message came. With three replies the loop body runs three times, and the
  // fourth RecvMsg gives the end of input, which is an error value too and stops the loop.
  fendral::errors::Error err;
  while (!(err = (*stream)->RecvMsg(msg.get()))) got.push_back(schema_.N(*msg));
  EXPECT_TRUE(fendral::errors::Is(err, fendral::errors::EndOfInput()));
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2}));
  auto header = (*stream)->Header();
  ASSERT_TRUE(header.ok());
  EXPECT_EQ((*header)["x-request-id"], std::vector<std::string>{"srv-1"});
}

TEST_F(InvokerTest, StreamFailureCarriesTheStatus) {
  cloud_->SetHandler("/test.tick.TickService/Echo", tests::testcloud::FailWith(grpc::StatusCode::PERMISSION_DENIED, "no"));
  auto stream = conn_->NewStream(Context::Background(), {.client_streams = true, .server_streams = true},
                                 "/test.tick.TickService/Echo", {});
  ASSERT_TRUE(stream.ok());
  (void)(*stream)->SendMsg(*schema_.New(1));
  (void)(*stream)->CloseSend();
  // The results of the two sends are dropped, since the cloud may already have ended the call by
  // then; the status is taken from the receiving side.
  auto msg = schema_.New(0);
  auto err = (*stream)->RecvMsg(msg.get());
  EXPECT_EQ(fendral::errors::TextOf(err), "rpc error: code = PermissionDenied desc = no");
}

// A server stream's messages all arrive before a failing status.
TEST_F(InvokerTest, StreamMessagesArriveBeforeAFailingStatus) {
  cloud_->SetHandler("/test.tick.TickService/Watch", [&](const RecordedCall&, Reply& reply) {
    for (int i = 0; i < 2; ++i) reply.Add()->CopyFrom(*schema_.New(i));
    return grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone");
  });
  auto stream = conn_->NewStream(Context::Background(), {.server_streams = true}, "/test.tick.TickService/Watch", {});
  ASSERT_TRUE(stream.ok());
  // This handler ignores the request's number: it sends two messages whatever is asked, then
  // fails.
  ASSERT_EQ((*stream)->SendMsg(*schema_.New(0)), nullptr);
  ASSERT_EQ((*stream)->CloseSend(), nullptr);
  std::vector<int> got;
  auto msg = schema_.New(0);
  fendral::errors::Error err;
  while (!(err = (*stream)->RecvMsg(msg.get()))) got.push_back(schema_.N(*msg));
  EXPECT_EQ(got, (std::vector<int>{0, 1}));
  EXPECT_EQ(fendral::errors::TextOf(err), "rpc error: code = Unavailable desc = gone");
}

// Cancelling the context ends a call in flight at once, unary or streaming,
// with the context's error; the cloud sees the cancellation.
class InvokerCancelTest : public InvokerTest {
 protected:
  using Clock = std::chrono::steady_clock;
  // Cancels `ctx` once the cloud has the call, and gives how long the call
  // then took to end.
  template <typename Call>
  Clock::duration CancelInFlight(const std::string& method, Call call) {
    // The call runs on this thread and the cancel comes from a second one, since the call does not
    // return until it is cancelled.
    auto [ctx, cancel] = Context::Background().WithCancel();
    // Shared with the hook, which the cloud may still run after this returns
    // (for a later call of the method).
    auto arrived = std::make_shared<std::atomic<bool>>(false);
    cloud_->SetHook(method, [arrived](const RecordedCall&) { *arrived = true; });
    // Written by the canceler and read here after join, which orders the two accesses without a
    // lock.
    Clock::time_point canceled;
    // Waits for the hook without a bound, so `call` must reach the cloud or the join below never
    // returns.
    std::thread canceler([&, cancel = cancel] {
      while (!*arrived) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // Leaves time for the client to settle into its wait; the stream test needs its first
      // message received before the cancel.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      canceled = Clock::now();
      cancel();
    });
    call(ctx);
    // Taken before the join, so that the time the thread needs to finish is not counted.
    auto ended = Clock::now();
    canceler.join();
    // Negative if the call ended by itself: one that ended 5 ms after arriving, with the cancel at
    // 20 ms, gives about -15 ms. A caller must therefore check the call's error as well as the
    // duration.
    return ended - canceled;
  }
  // Whether the cloud's journal shows the method's one call cancelled, within a bound.
  bool RecordedCancelled(const std::string& method) {
    // Polled because the cloud may note the cancellation a little after the client's call has
    // returned.
    return oru::testing::WaitUntil(
        [&] {
          // Counts all recorded calls of the method, so a test that uses it twice has to clear the
          // journal in between.
          auto calls = cloud_->Calls(method);
          return calls.size() == 1 && calls[0].cancelled;
        },
        std::chrono::milliseconds(10));
  }
  // Belongs to the derived fixture and so is destroyed before the base's cloud_. A test whose
  // handler reads it has to end the cloud itself first.
  std::atomic<bool> release_{false};
};

TEST_F(InvokerCancelTest, UnaryCallInFlight) {
  constexpr char kGet[] = "/zarvok.cloud.sample.v1.SampleService/Get";
  // Held until released, for longer than the test waits.
  cloud_->SetHandler(kGet, [this](const RecordedCall&, Reply& reply) {
    // Twice the hang guard: a cancel that did nothing would leave the call running past the limit
    // checked below, yet the handler still ends by itself.
    for (const auto until = Clock::now() + 2 * oru::testing::kHangGuard; !release_ && Clock::now() < until;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reply.Add();
    return grpc::Status::OK;
  });
  fendral::errors::Error err;
  auto took = CancelInFlight(kGet, [&](const Context& ctx) {
    zarvok::cloud::sample::v1::GetSampleRequest request;
    err = Unary<zarvok::cloud::sample::v1::Sample>(get_conn_, ctx, kGet, request, {}).error();
  });
  // Set before the cloud is reset, so the handler leaves at its next 10 ms check instead of
  // holding up the reset until its own deadline.
  release_ = true;
  cloud_.reset();  // waits for the handler, which reads release_
  EXPECT_EQ(fendral::errors::TextOf(err), "rpc error: code = Canceled desc = context canceled");
  EXPECT_LT(took, oru::testing::kHangGuard);
}

TEST_F(InvokerCancelTest, HeldStreamAndItsDrop) {
  constexpr char kWatch[] = "/test.tick.TickService/Watch";
  cloud_->SetStreamHandler(kWatch, [&](const RecordedCall&, tests::testcloud::StreamWriter& out) {
    if (!out.Write(*schema_.New(7))) return grpc::Status::CANCELLED;
    // The condition never becomes true, so after the 7 the handler has no reason of its own to end
    // the stream.
    out.WaitUntil([] { return false; });
    return grpc::Status::CANCELLED;
  });
  fendral::errors::Error err;
  // No reply carries -1. An ASSERT in the lambda below leaves just the lambda, and this value then
  // makes the check for 7 fail as well.
  int first = -1;
  auto took = CancelInFlight(kWatch, [&](const Context& ctx) {
    // Message is abstract, so the typed Recv, which declares a Reply by value, could not compile
    // here. It is never used, hence never instantiated; the test receives through stream() into a
    // dynamic message instead.
    auto stream = OpenServerStream<gp::Message>(get_conn_, ctx, kWatch, *schema_.New(0), {});
    ASSERT_TRUE(stream.ok());
    auto msg = schema_.New(0);
    ASSERT_EQ((*stream)->stream().RecvMsg(msg.get()), nullptr);
    first = schema_.N(*msg);
    // Nothing follows the 7, so this waits until the canceler acts and returns the error under
    // test.
    err = (*stream)->stream().RecvMsg(msg.get());
  });
  EXPECT_EQ(first, 7);
  EXPECT_EQ(fendral::errors::TextOf(err), "rpc error: code = Canceled desc = context canceled");
  EXPECT_LT(took, oru::testing::kHangGuard);
  EXPECT_TRUE(RecordedCancelled(kWatch));

  // Dropping a stream that is still open cancels it.
  cloud_->ClearCalls();
  {
    auto stream = conn_->NewStream(Context::Background(), {.server_streams = true}, kWatch, {});
    ASSERT_TRUE(stream.ok());
    ASSERT_EQ((*stream)->SendMsg(*schema_.New(0)), nullptr);
    ASSERT_EQ((*stream)->CloseSend(), nullptr);
    auto msg = schema_.New(0);
    // Having a reply proves that the handler is running, so leaving the scope drops a stream that
    // is really open.
    ASSERT_EQ((*stream)->RecvMsg(msg.get()), nullptr);
  }
  EXPECT_TRUE(RecordedCancelled(kWatch));

  // No stream opens on a context already canceled.
  cloud_->ClearCalls();
  auto [ctx, cancel] = Context::Background().WithCancel();
  cancel();
  auto refused = conn_->NewStream(ctx, {.server_streams = true}, kWatch, {});
  EXPECT_EQ(fendral::errors::TextOf(refused.error()), "rpc error: code = Canceled desc = context canceled");
  EXPECT_TRUE(cloud_->Calls().empty());
}

TEST_F(InvokerTest, GetterFailureSendsNothing) {
  ConnGetter failing = [](const Context&) -> Result<std::shared_ptr<Conn>> { return fendral::errors::Plain("no conn"); };
  zarvok::cloud::sample::v1::GetSampleRequest request;
  auto reply = Unary<zarvok::cloud::sample::v1::Sample>(failing, Context::Background(),
                                                        "/zarvok.cloud.sample.v1.SampleService/Get", request, {});
  // The getter's text arrives as it was, without the "rpc error" prefix that a call's status
  // carries.
  EXPECT_EQ(fendral::errors::TextOf(reply.error()), "no conn");
  EXPECT_TRUE(cloud_->Calls().empty());
}

// A request whose text is not UTF-8 is refused unsent in every call shape:
// a unary call and a server stream before the connection is asked for, a
// message of a bidirectional stream before it is written.
TEST_F(InvokerTest, EveryShapeRefusesTextThatIsNotUTF8Unsent) {
  int asked = 0;
  ConnGetter counting = [&](const Context&) -> Result<std::shared_ptr<Conn>> {
    ++asked;
    return conn_;
  };
  zarvok::cloud::sample::v1::GetSampleRequest request;
  // The byte 0xff occurs nowhere in valid UTF-8, so the field fails the check whatever stands
  // around it.
  request.set_sample_id("s\xff");
  const std::string want = "request field 'sample_id' is not valid UTF-8";
  using zarvok::cloud::sample::v1::GetSampleRequest;
  using zarvok::cloud::sample::v1::Sample;

  auto unary = Unary<Sample>(counting, Context::Background(), "/zarvok.cloud.sample.v1.SampleService/Get", request, {});
  ASSERT_NE(pkg::genutil::FindInvalidUTF8(unary.error()), nullptr);
  EXPECT_EQ(fendral::errors::TextOf(unary.error()), want);
  // Watch takes a Tick, not this request; the mismatch does not matter, because the check refuses
  // the request before a stream is opened.
  auto server = OpenServerStream<Sample>(counting, Context::Background(), "/test.tick.TickService/Watch", request, {});
  ASSERT_NE(pkg::genutil::FindInvalidUTF8(server.error()), nullptr);
  EXPECT_EQ(fendral::errors::TextOf(server.error()), want);
  // Has to stand before the bidirectional stream is opened, which does ask the getter.
  EXPECT_EQ(asked, 0);

  cloud_->SetHandler("/test.tick.TickService/Echo", [&](const RecordedCall&, Reply&) { return grpc::Status::OK; });
  // Opening sends no request, so there is nothing to check yet and the getter is asked as usual;
  // each Send is checked instead.
  auto bidi =
      OpenBidiStream<GetSampleRequest, Sample>(counting, Context::Background(), "/test.tick.TickService/Echo", {});
  ASSERT_TRUE(bidi.ok()) << fendral::errors::TextOf(bidi.error());
  Error sent = (*bidi)->Send(request);
  ASSERT_NE(pkg::genutil::FindInvalidUTF8(sent), nullptr);
  EXPECT_EQ(fendral::errors::TextOf(sent), want);
  (void)(*bidi)->CloseSend();
  // Receiving after CloseSend waits for the call's outcome, so that the journal is read once the
  // cloud has dealt with the stream.
  Sample reply;
  (void)(*bidi)->stream().RecvMsg(&reply);
  // The cloud records an empty request for a stream that sent none.
  for (const auto& call : cloud_->Calls()) {
    // A request that had slipped through would carry its sample_id and so have a size above zero.
    for (const auto& got : call.requests) EXPECT_EQ(got->ByteSizeLong(), 0u) << call.method;
  }
}

}  // namespace
}  // namespace sdk::grpcclient
