/*
 * Runs a TLS gRPC server inside the test process that answers the methods whose schemas it can
 * find. Each call gets a Reactor, which resolves the method, gathers the request and goes through
 * Serve or, for a stream with its own handler, StreamHandlerFor. Both enter the call in a journal
 * before it is answered. Answer then tries the test's handler, the built-in endpoint list and
 * token service, and last the resource store. Configuration and journal sit in Impl under mu,
 * which is released before a test's callback runs. Server streams run on detached threads that the
 * destructor waits for.
 */
#include "tests/testcloud/test_cloud.h"

#include "tests/testcloud/iam_tokens.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>
#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/grpcpp.h>

#include "pkg/protoregistry/registry.h"
#include "sdk/core_schemas.h"
#include "tests/testcloud/certs.h"
#include "tests/testcloud/cluster_parts.h"
#include "tests/testcloud/handler_sets.h"
#include "tests/testcloud/log_streams.h"
#include "tests/testcloud/resource_store.h"
#include "tests/testcloud/secrets.h"
#include "tests/testcloud/test_cloud_engines.h"
#include "zarvok/cloud/operation/operation.pb.h"

namespace tests::testcloud {

namespace gp = google::protobuf;

namespace {

constexpr char kEndpointList[] = "/zarvok.cloud.endpoint.ApiEndpointService/List";

}  // namespace

std::vector<std::string> TestCloud::DefaultServiceIds() {
  return {"ai-stt", "ai-translate", "ai-vision", "alb", "apigateway-connections", "audittrails", "backup", "billing",
          "broker-data", "capsentry", "cdn", "certificate-manager", "certificate-manager-data", "clouddesktops",
          "compute", "container-registry", "dataproc", "dns", "endpoint", "iam", "iot-broker", "iot-data",
          "iot-devices", "kms", "kms-crypto", "load-balancer", "loadtesting", "loadtesting/agent-api",
          "log-ingestion", "log-reading", "logging", "logs", "managed-clickhouse", "managed-elasticsearch",
          "managed-greenplum", "managed-kafka", "managed-kubernetes", "managed-mongodb", "managed-mysql",
          "managed-opensearch", "managed-postgresql", "managed-redis", "managed-sqlserver", "marketplace", "mdbproxy",
          "monitoring", "operation", "organization-manager", "resource-manager", "safebin", "safebin-payload",
          "sample", "serverless-apigateway", "serverless-containers", "serverless-functions", "serverless-triggers",
          "storage-api", "velora", "vpc", "webwarden", "zedoradeduve", "zvdb"};
}

namespace {

// Registers every schema file the program carries, once, before the first
// server thread runs: a file registered on first use in one server thread
// while another reads the generated pool corrupts protobuf's shared tables.
void RegisterAllSchemas() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (std::string_view file : pkg::protoregistry::AllNames(pkg::protoregistry::Kind::kFile)) {
      pkg::protoregistry::EnsureRegistered(file);
    }
  });
}

std::string StatusName(grpc::StatusCode code) { return std::to_string(static_cast<int>(code)); }

}  // namespace

namespace {
// An absent key and an empty value look the same to the caller.
std::string First(const Metadata& md, const std::string& key) {
  auto it = md.find(key);
  return it == md.end() ? "" : it->second;
}
}  // namespace

std::string RecordedCall::Header(const std::string& key) const { return First(metadata, key); }
std::string RecordedCall::ResponseHeader(const std::string& key) const { return First(response_header, key); }

// The reply owns the message and the pointer stays good while more are added, because the vector
// holds pointers. The type comes from the method's output prototype, so a handler that uses
// CopyFrom must pass that same message type.
gp::Message* Reply::Add() {
  messages.emplace_back(prototype_->New());
  return messages.back().get();
}

Handler FailWith(grpc::StatusCode code, std::string message) {
  return [code, message](const RecordedCall&, Reply&) { return grpc::Status(code, message); };
}

// Checks the condition about every 2 ms, with no lock held while ready runs. Cancellation wins: a
// condition that comes true on a cancelled call still gives false.
bool StreamWriter::WaitUntil(const std::function<bool()>& ready) {
  while (!ready()) {
    if (!Pause(std::chrono::milliseconds(2))) return false;
  }
  return !Cancelled();
}

// The operation is done but has neither a response nor an error set, while the call itself
// succeeds.
Handler DoneWithoutResponse() {
  return [](const RecordedCall&, Reply& reply) {
    zarvok::cloud::operation::Operation op;
    op.set_id("op-without-response");
    op.set_done(true);
    reply.Add()->CopyFrom(op);
    return grpc::Status::OK;
  };
}

// The sleep blocks the thread that serves the call, and a cancellation does not shorten it.
Handler Delayed(std::chrono::milliseconds delay, Handler then) {
  return [delay, then](const RecordedCall& call, Reply& reply) {
    std::this_thread::sleep_for(delay);
    return then(call, reply);
  };
}

// The tokens repeat in a circle: with "a" and "b", successive pages carry a, b, a, b. The list
// must not be empty, as its size is the divisor.
TestCloud::Observer LoopPageTokens(std::vector<std::string> tokens) {
  // The count sits behind a shared pointer because Serve copies the observers for each call, and
  // all copies have to advance the same number.
  auto answered = std::make_shared<std::atomic<size_t>>(0);
  return [tokens = std::move(tokens), answered](const RecordedCall&, Reply& reply, grpc::Status& status) {
    // Failed calls, empty replies and messages without a next_page_token field pass unchanged and
    // use up no token.
    if (!status.ok() || reply.messages.empty()) return;
    gp::Message& page = *reply.messages.front();
    const gp::FieldDescriptor* next = page.GetDescriptor()->FindFieldByName("next_page_token");
    if (next == nullptr) return;
    page.GetReflection()->SetString(&page, next, tokens[(*answered)++ % tokens.size()]);
  };
}

// It is the only service registered with the server, so calls of every path come to CreateReactor.
class TestCloud::Impl : public grpc::CallbackGenericService {
 public:
  explicit Impl(TestCloud* cloud) : cloud_(cloud) {}
  grpc::ServerGenericBidiReactor* CreateReactor(grpc::GenericCallbackServerContext* ctx) override;

  TestCloud* cloud_;
  TestCertificates certs;
  std::unique_ptr<grpc::Server> server;
  // Guards the handler tables, endpoint settings, pools, journal and request-id counters. It is
  // not recursive, so code that holds it must not call a TestCloud method that locks it. The
  // store, tokens, parts, logs and handler sets are reached without it.
  mutable std::mutex mu;
  std::map<std::string, testcloud::Handler> handlers;
  std::map<std::string, StreamHandler> stream_handlers;
  std::map<std::string, std::function<void(const RecordedCall&)>> hooks;
  std::map<std::string, std::vector<Observer>> observers;
  // Stream tasks still running; the cloud waits for them when it stops.
  std::mutex streams_mu;
  std::condition_variable streams_cv;
  // Guarded by streams_mu, not by mu.
  int live_streams = 0;
  std::vector<std::string> service_ids = TestCloud::DefaultServiceIds();
  std::map<std::string, std::string> own_endpoints;
  // Searched in the order added; the first pool that knows a method wins.
  std::vector<std::pair<const gp::DescriptorPool*, gp::MessageFactory*>> pools;
  std::vector<RecordedCall> calls;
  // Bumped by ClearCalls, so a call in flight never writes into a fresh list.
  uint64_t calls_generation = 0;
  bool send_request_ids = true;
  uint64_t answered = 0;
  ResourceStore store;
  IamTokens tokens;
  ClusterParts parts;
  LogStreams logs;
  HandlerSets handler_sets;
};

namespace {

// What the reactor and a stream task share: the client's cancellation, the
// outcome of the write in flight, and the call's journal entry.
struct CallState {
  std::mutex mu;
  std::condition_variable cv;
  bool cancelled = false;
  // True from just before StartWrite until OnWriteDone; the stream task sleeps on it.
  bool write_pending = false;
  bool write_ok = true;
  // Empty until the call is recorded, which can be later than its cancellation.
  std::optional<TestCloud::JournalEntry> journal;
};

class Reactor;

// The StreamWriter of one call, used by its stream task.
class Writer : public StreamWriter {
 public:
  // `stamp`: the header still lacks the request ids (a stream handler's).
  Writer(Reactor* reactor, std::shared_ptr<CallState> state, const gp::Message* prototype, bool stamp)
      : reactor_(reactor), state_(std::move(state)), prototype_(prototype), stamp_(stamp) {}
  std::unique_ptr<gp::Message> New() const override { return std::unique_ptr<gp::Message>(prototype_->New()); }
  bool Write(const gp::Message& message) override;
  // Wakes early only for a cancellation: OnWriteDone signals the same condition variable, but the
  // predicate looks at cancelled alone.
  bool Pause(std::chrono::milliseconds d) override {
    std::unique_lock lock(state_->mu);
    state_->cv.wait_for(lock, d, [&] { return state_->cancelled; });
    return !state_->cancelled;
  }
  bool Cancelled() const override {
    std::lock_guard lock(state_->mu);
    return state_->cancelled;
  }
  // Puts the header on the call unless the first message already took it.
  void SendHeader();

 private:
  Reactor* reactor_;
  std::shared_ptr<CallState> state_;
  const gp::Message* prototype_;
  bool stamp_;
  bool header_sent_ = false;
};

// Reads the request (all of them for a client stream), answers through the
// cloud and writes the replies; a server-streaming method is answered on a
// task of its own, which writes one message at a time and finishes.
class Reactor : public grpc::ServerGenericBidiReactor {
 public:
  // gRPC may start callbacks as soon as the first operation is started, so StartRead comes last,
  // after the method and factory are set. An unknown method is finished here without a read and
  // leaves no journal entry.
  Reactor(TestCloud* cloud, grpc::GenericCallbackServerContext* ctx) : cloud_(cloud), ctx_(ctx) {
    call_.method = ctx->method();
    for (const auto& [k, v] : ctx->client_metadata()) {
      call_.metadata.emplace(std::string(k.data(), k.size()), std::string(v.data(), v.size()));
    }
    method_ = cloud_->FindMethod(call_.method, &factory_);
    if (method_ == nullptr) {
      Finish(grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "unknown method " + call_.method));
      return;
    }
    StartRead(&buffer_);
  }

  void OnReadDone(bool ok) override {
    // A false ok means no further message came. A client stream keeps reading until then, while
    // other methods go on after their first message.
    if (ok) {
      std::shared_ptr<gp::Message> request(factory_->GetPrototype(method_->input_type())->New());
      std::vector<grpc::Slice> slices;
      (void)buffer_.Dump(&slices);
      std::string bytes;
      for (const auto& s : slices) bytes.append(reinterpret_cast<const char*>(s.begin()), s.size());
      request->ParseFromString(bytes);
      call_.requests.push_back(std::move(request));
      if (method_->client_streaming()) {
        StartRead(&buffer_);
        return;
      }
    }
    // A client that closes without sending anything still gives the handlers one request, an empty
    // message of the input type.
    if (call_.requests.empty()) {
      call_.requests.emplace_back(factory_->GetPrototype(method_->input_type())->New());
    }
    if (method_->server_streaming()) {
      StartStreamTask();
    } else {
      Answer();
    }
  }

  // Serves two kinds of writer. For a stream it only wakes the task waiting in WriteOne; for other
  // calls it sends the next queued reply, and finishes when the queue is empty or a write failed.
  void OnWriteDone(bool ok) override {
    if (streaming_) {
      std::lock_guard lock(state_->mu);
      state_->write_ok = ok;
      state_->write_pending = false;
      state_->cv.notify_all();
      return;
    }
    if (ok && !unary_replies_.empty()) {
      WriteNextReply();
      return;
    }
    Finish(status_);
  }

  // state_->mu is taken before the cloud's mu, here through MarkCancelled and likewise in
  // Remember. Code that takes both must keep this order, or the two can deadlock.
  void OnCancel() override {
    std::lock_guard lock(state_->mu);
    state_->cancelled = true;
    state_->cv.notify_all();
    if (state_->journal) cloud_->MarkCancelled(*state_->journal);
  }

  // gRPC calls this last, once the call is finished and no other callback is outstanding, so the
  // object made in CreateReactor can free itself.
  void OnDone() override { delete this; }

  // For the Writer: one message out, on the stream task.
  bool WriteOne(const gp::Message& message) {
    {
      // The flag goes up before StartWrite, since OnWriteDone may run on another thread before the
      // wait begins. The lock is dropped in between because OnWriteDone takes the same mutex.
      std::lock_guard lock(state_->mu);
      if (state_->cancelled) return false;
      state_->write_pending = true;
    }
    std::string bytes = message.SerializeAsString();
    grpc::Slice slice(bytes);
    out_ = grpc::ByteBuffer(&slice, 1);
    StartWrite(&out_);
    std::unique_lock lock(state_->mu);
    // Waits for the write itself even after a cancellation, because gRPC uses out_ until
    // OnWriteDone.
    state_->cv.wait(lock, [&] { return !state_->write_pending; });
    return state_->write_ok && !state_->cancelled;
  }
  void AddHeader(const Metadata& header) {
    for (const auto& [k, v] : header) ctx_->AddInitialMetadata(k, v);
  }
  TestCloud* cloud() const { return cloud_; }
  std::optional<TestCloud::JournalEntry> journal() const {
    std::lock_guard lock(state_->mu);
    return state_->journal;
  }

 private:
  // A cancellation may arrive before the call has an entry, and OnCancel then has nothing to mark.
  // Storing the entry and testing the flag under one lock makes sure that one of the two sides
  // marks it.
  void Remember(const TestCloud::JournalEntry& entry) {
    std::lock_guard lock(state_->mu);
    state_->journal = entry;
    if (state_->cancelled) cloud_->MarkCancelled(entry);
  }

  void Answer() {
    Reply reply(factory_->GetPrototype(method_->output_type()));
    TestCloud::JournalEntry entry;
    status_ = cloud_->Serve(call_.method, call_, reply, &entry);
    Remember(entry);
    AddHeader(reply.header);
    for (const auto& [k, v] : reply.trailer) ctx_->AddTrailingMetadata(k, v);
    // With an error status the messages of a non-streaming call are dropped and only the status
    // goes out, unlike in RunStream.
    if (!status_.ok() || reply.messages.empty()) {
      Finish(status_);
      return;
    }
    // A reply of more than one message to a unary call is a broken peer's:
    // every one of them goes out, as such a peer would send them.
    for (const auto& m : reply.messages) unary_replies_.push_back(m->SerializeAsString());
    WriteNextReply();
  }

  void WriteNextReply() {
    // The slice holds its own copy of the bytes, so the string can be popped at once. out_ is a
    // member because the buffer must last until OnWriteDone.
    grpc::Slice slice(unary_replies_.front());
    unary_replies_.pop_front();
    out_ = grpc::ByteBuffer(&slice, 1);
    StartWrite(&out_);
  }

  // streaming_ is set before the thread exists so that OnWriteDone sees it from the first write.
  // The stream is counted here and not in the task, so the destructor cannot miss one that has yet
  // to run.
  void StartStreamTask() {
    streaming_ = true;
    cloud_->StreamStarted();
    std::thread([this] { RunStream(); }).detach();
  }

  // On the stream task: the stream handler, or a handler's (or the store's)
  // whole reply sent message by message; then the status, whatever its code.
  void RunStream() {
    // Kept in a local because Finish can lead to OnDone and free the reactor, while StreamEnded
    // still has to be called.
    TestCloud* cloud = cloud_;
    const gp::Message* prototype = factory_->GetPrototype(method_->output_type());
    grpc::Status status;
    TestCloud::JournalEntry entry;
    // Without a stream handler nothing has been recorded yet; Serve does it in the other branch,
    // so each call gets one entry.
    if (StreamHandler handler = cloud_->StreamHandlerFor(call_.method, call_, &entry)) {
      Remember(entry);
      Writer writer(this, state_, prototype, true);
      status = handler(call_, writer);
      FinishStream(writer, status);
    } else {
      // No stamping by this writer: Serve has already put the request ids into the header, and a
      // second round would use up another number.
      Writer writer(this, state_, prototype, false);
      Reply reply(prototype);
      status = cloud_->Serve(call_.method, call_, reply, &entry);
      Remember(entry);
      writer.header = reply.header;
      writer.trailer = reply.trailer;
      for (const auto& m : reply.messages) {
        if (!writer.Write(*m)) break;
      }
      FinishStream(writer, status);
    }
    // The reactor may be gone from here on.
    cloud->StreamEnded();
  }

  // The header goes on the call even when no message was written. Trailers are read only now, so a
  // handler can set them up to its return.
  void FinishStream(Writer& writer, const grpc::Status& status) {
    writer.SendHeader();
    for (const auto& [k, v] : writer.trailer) ctx_->AddTrailingMetadata(k, v);
    Finish(status);
  }

  TestCloud* cloud_;
  grpc::GenericCallbackServerContext* ctx_;
  const gp::MethodDescriptor* method_ = nullptr;
  gp::MessageFactory* factory_ = nullptr;
  RecordedCall call_;
  grpc::ByteBuffer buffer_;
  grpc::ByteBuffer out_;
  grpc::Status status_;
  bool streaming_ = false;
  std::deque<std::string> unary_replies_;
  std::shared_ptr<CallState> state_ = std::make_shared<CallState>();
};

bool Writer::Write(const gp::Message& message) {
  SendHeader();
  return reactor_->WriteOne(message);
}

// Runs before the first message, because the initial metadata leaves with it. Changes a handler
// makes to the header after its first Write are not sent.
void Writer::SendHeader() {
  if (header_sent_) return;
  header_sent_ = true;
  if (auto entry = reactor_->journal(); entry && stamp_) reactor_->cloud()->StampHeader(*entry, header);
  reactor_->AddHeader(header);
}

}  // namespace

grpc::ServerGenericBidiReactor* TestCloud::Impl::CreateReactor(grpc::GenericCallbackServerContext* ctx) {
  return new Reactor(cloud_, ctx);
}

TestCloud::TestCloud() : impl_(std::make_unique<Impl>(this)) {}

TestCloud::~TestCloud() {
  // Shutting down cancels the calls in flight; stream tasks then finish.
  if (impl_->server) impl_->server->Shutdown(std::chrono::system_clock::now());
  {
    // Waiting for the server is not enough: a stream task still touches the cloud in StreamEnded
    // after its Finish, so Impl has to outlive the last of them.
    std::unique_lock lock(impl_->streams_mu);
    impl_->streams_cv.wait(lock, [&] { return impl_->live_streams == 0; });
  }
  if (!ca_file_.empty()) std::remove(ca_file_.c_str());
}

std::unique_ptr<TestCloud> TestCloud::StartPlain() { return Start({.handler_sets = false}); }

// Brings up the server first, then the pools, engines and CA file, and the handler sets last, when
// the cloud they are installed on is otherwise complete. A server that does not start or a CA file
// that cannot be created ends the process.
std::unique_ptr<TestCloud> TestCloud::Start(const TestCloudOptions& options) {
  RegisterAllSchemas();
  std::unique_ptr<TestCloud> cloud(new TestCloud());
  Impl& impl = *cloud->impl_;
  impl.certs = options.certificates ? *options.certificates : MakeTestCertificates();
  AddPrivateKey(impl.certs.server_key_pem);
  grpc::SslServerCredentialsOptions tls;
  tls.pem_key_cert_pairs.push_back({impl.certs.server_key_pem, impl.certs.server_cert_pem});
  grpc::ServerBuilder builder;
  int port = 0;
  // Port 0 lets the system pick a free one, which gRPC stores in port during BuildAndStart; a port
  // still 0 afterwards means that the bind failed.
  builder.AddListeningPort(options.listen + ":0", grpc::SslServerCredentials(tls), &port);
  builder.RegisterCallbackGenericService(&impl);
  impl.server = builder.BuildAndStart();
  if (!impl.server || port == 0) {
    std::fprintf(stderr, "test cloud: the server did not start\n");
    std::abort();
  }
  cloud->address_ = options.host + ":" + std::to_string(port);
  // The endpoint list and the IAM token service, also when their schemas are not linked.
  impl.pools.emplace_back(&sdk::BuiltinCorePool(), sdk::BuiltinCoreFactory());
  InstallEngines(*cloud, impl.parts, impl.logs);
  const char* tmp = std::getenv("TMPDIR");
  // mkstemp replaces the X's in path, so path then names the real file. Clients find it through
  // ClientEnvironment, and the destructor removes it.
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/oru-testcloud-ca-XXXXXX";
  int fd = mkstemp(path.data());
  if (fd < 0) std::abort();
  (void)!write(fd, impl.certs.ca_pem.data(), impl.certs.ca_pem.size());
  close(fd);
  cloud->ca_file_ = path;
  if (options.handler_sets) impl.handler_sets = InstallHandlerSets(*cloud);
  return cloud;
}

const std::string& TestCloud::ca_pem() const { return impl_->certs.ca_pem; }

std::map<std::string, std::string> TestCloud::ClientEnvironment(const std::string& iam_token) const {
  AddSecret("IAM token", iam_token);
  return {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", ca_file_}, {"ORU_IAM_TOKEN", iam_token}};
}

// Replaces an earlier handler of the method. Answer copies the handler out first, so a call
// already under way keeps the old one.
void TestCloud::SetHandler(const std::string& method, Handler handler) {
  std::lock_guard lock(impl_->mu);
  impl_->handlers[method] = std::move(handler);
}

void TestCloud::SetStreamHandler(const std::string& method, StreamHandler handler) {
  std::lock_guard lock(impl_->mu);
  impl_->stream_handlers[method] = std::move(handler);
}

// Observers add up and run in the order added, while handlers and hooks are replaced.
void TestCloud::AddObserver(const std::string& method, Observer observer) {
  std::lock_guard lock(impl_->mu);
  impl_->observers[method].push_back(std::move(observer));
}

void TestCloud::SetHook(const std::string& method, std::function<void(const RecordedCall& call)> hook) {
  std::lock_guard lock(impl_->mu);
  impl_->hooks[method] = std::move(hook);
}

IamTokens& TestCloud::Tokens() { return impl_->tokens; }

void TestCloud::SetServiceIds(std::vector<std::string> ids) {
  std::lock_guard lock(impl_->mu);
  impl_->service_ids = std::move(ids);
}

void TestCloud::SetEndpoint(const std::string& id, const std::string& address) {
  std::lock_guard lock(impl_->mu);
  impl_->own_endpoints[id] = address;
}

void TestCloud::AddPool(const gp::DescriptorPool* pool, gp::MessageFactory* factory) {
  std::lock_guard lock(impl_->mu);
  impl_->pools.emplace_back(pool, factory);
}

// The result is a copy of the journal at this moment; calls still being answered may lack their
// response header.
std::vector<RecordedCall> TestCloud::Calls() const {
  std::lock_guard lock(impl_->mu);
  return impl_->calls;
}

std::vector<RecordedCall> TestCloud::Calls(const std::string& method) const {
  std::vector<RecordedCall> out;
  for (auto& c : Calls()) {
    if (c.method == method) out.push_back(std::move(c));
  }
  return out;
}

// Entries handed out before keep the old generation, so late updates for them are dropped instead
// of landing on an unrelated call.
void TestCloud::ClearCalls() {
  std::lock_guard lock(impl_->mu);
  impl_->calls.clear();
  ++impl_->calls_generation;
}

void TestCloud::SendRequestIds(bool on) {
  std::lock_guard lock(impl_->mu);
  impl_->send_request_ids = on;
}

void TestCloud::Put(const std::string& service, std::unique_ptr<gp::Message> resource) {
  impl_->store.Put(service, std::move(resource));
}

void TestCloud::AddEffect(const Effect& effect) { impl_->store.AddEffect(effect); }
void TestCloud::AddMaker(std::string_view method) { impl_->store.AddMaker(method); }
void TestCloud::AddChildList(const ChildList& row) { impl_->store.AddChildList(row); }

std::unique_ptr<gp::Message> TestCloud::Find(const std::string& service, const std::string& id) const {
  return impl_->store.Find(service, id);
}

bool TestCloud::Change(const std::string& service, const std::string& id,
                       const std::function<void(gp::Message*)>& change) {
  return impl_->store.Change(service, id, change);
}

bool TestCloud::Remove(const std::string& service, const std::string& id) { return impl_->store.Remove(service, id); }
ClusterParts& TestCloud::Parts() { return impl_->parts; }
LogStreams& TestCloud::Logs() { return impl_->logs; }

HandlerSets& TestCloud::Handlers() { return impl_->handler_sets; }

void TestCloud::KeepOperation(const std::string& service, const std::string& resource_id, gp::Message* op) {
  impl_->store.KeepOperation(service, resource_id, op);
}

std::vector<std::unique_ptr<gp::Message>> TestCloud::Stored(const std::string& service) const {
  return impl_->store.Stored(service);
}

// The linked schemas come first, then the added pools. The factory has to belong to the pool that
// holds the method, and it is set only when a method is found.
const gp::MethodDescriptor* TestCloud::FindMethod(const std::string& path, gp::MessageFactory** factory) const {
  if (const auto* m = pkg::protoregistry::FindMethodByName(path)) {
    *factory = gp::MessageFactory::generated_factory();
    return m;
  }
  // "/pkg.Service/List" becomes "pkg.Service.List", the full name under which a descriptor pool
  // knows the method. The path must begin with a slash.
  std::string name = path.substr(1);
  auto slash = name.find('/');
  if (slash == std::string::npos) return nullptr;
  name[slash] = '.';
  std::lock_guard lock(impl_->mu);
  for (const auto& [pool, f] : impl_->pools) {
    if (const auto* m = pool->FindMethodByName(name)) {
      *factory = f;
      return m;
    }
  }
  return nullptr;
}

TestCloud::JournalEntry TestCloud::Record(const RecordedCall& call) {
  std::lock_guard lock(impl_->mu);
  // The index is the size before the push, so after three calls the next entry is 3. Only
  // ClearCalls shrinks the list, which keeps an index valid throughout its generation.
  JournalEntry entry{impl_->calls.size(), impl_->calls_generation};
  impl_->calls.push_back(call);
  return entry;
}

void TestCloud::StampHeader(const JournalEntry& entry, Metadata& header) {
  std::lock_guard lock(impl_->mu);
  if (impl_->send_request_ids) {
    // One number serves both ids, so the first answer carries request-1 and server-trace-1. An id
    // that a handler or observer has set is kept, though the number still advances.
    uint64_t n = ++impl_->answered;
    if (!header.count("x-request-id")) header.emplace("x-request-id", "request-" + std::to_string(n));
    if (!header.count("x-server-trace-id")) header.emplace("x-server-trace-id", "server-trace-" + std::to_string(n));
  }
  // The journal gets the header even when request ids are switched off.
  if (entry.generation == impl_->calls_generation) impl_->calls[entry.index].response_header = header;
}

void TestCloud::MarkCancelled(const JournalEntry& entry) {
  std::lock_guard lock(impl_->mu);
  if (entry.generation == impl_->calls_generation) impl_->calls[entry.index].cancelled = true;
}

void TestCloud::StreamStarted() {
  std::lock_guard lock(impl_->streams_mu);
  ++impl_->live_streams;
}

void TestCloud::StreamEnded() {
  std::lock_guard lock(impl_->streams_mu);
  --impl_->live_streams;
  // Signalled under the lock, so the destructor cannot see zero and destroy the condition variable
  // while notify_all is still using it.
  impl_->streams_cv.notify_all();
}

// Returns null and records nothing when the method has no stream handler. Otherwise it records the
// call and runs the hook before the handler is handed back; observers do not take part on this
// path.
StreamHandler TestCloud::StreamHandlerFor(const std::string& method, RecordedCall& call, JournalEntry* entry) {
  StreamHandler handler;
  std::function<void(const RecordedCall&)> hook;
  {
    std::lock_guard lock(impl_->mu);
    auto it = impl_->stream_handlers.find(method);
    if (it == impl_->stream_handlers.end()) return nullptr;
    handler = it->second;
    if (auto h = impl_->hooks.find(method); h != impl_->hooks.end()) hook = h->second;
  }
  *entry = Record(call);
  if (hook) hook(call);
  return handler;
}

// Recording comes first, so a test sees the call in Calls() while its handler is still busy.
// Observers may change the reply and the status, and stamping follows them so that the journal
// holds the header as it is sent.
grpc::Status TestCloud::Serve(const std::string& method, RecordedCall& call, Reply& reply, JournalEntry* entry) {
  JournalEntry recorded = Record(call);
  if (entry != nullptr) *entry = recorded;
  grpc::Status status = Answer(method, call, reply);
  std::vector<Observer> observers;
  {
    std::lock_guard lock(impl_->mu);
    if (auto it = impl_->observers.find(method); it != impl_->observers.end()) observers = it->second;
  }
  for (const auto& observe : observers) observe(call, reply, status);
  StampHeader(recorded, reply.header);
  call.response_header = reply.header;
  return status;
}

// Works on copies taken in one locked step, so hooks and handlers can call back into the cloud,
// for example to set another handler, without blocking on mu.
grpc::Status TestCloud::Answer(const std::string& method, const RecordedCall& call, Reply& reply) {
  testcloud::Handler handler;
  std::function<void(const RecordedCall&)> hook;
  std::vector<std::string> ids;
  std::map<std::string, std::string> own_endpoints;
  {
    std::lock_guard lock(impl_->mu);
    if (auto it = impl_->handlers.find(method); it != impl_->handlers.end()) handler = it->second;
    if (auto it = impl_->hooks.find(method); it != impl_->hooks.end()) hook = it->second;
    ids = impl_->service_ids;
    own_endpoints = impl_->own_endpoints;
  }
  // The hook runs whichever way the call is answered, and before anything is put into the reply.
  if (hook) hook(call);
  if (handler) return handler(call, reply);
  if (method == kEndpointList) {
    gp::Message* out = reply.Add();
    const auto* endpoints = out->GetDescriptor()->FindFieldByName("endpoints");
    if (endpoints == nullptr) return {grpc::StatusCode::INTERNAL, "no endpoints field"};
    auto add = [&](const std::string& id, const std::string& address) {
      gp::Message* e = out->GetReflection()->AddMessage(out, endpoints);
      e->GetReflection()->SetString(e, e->GetDescriptor()->FindFieldByName("id"), id);
      e->GetReflection()->SetString(e, e->GetDescriptor()->FindFieldByName("address"), address);
    };
    for (const auto& id : ids) {
      // With ids iam and vpc and an own address for vpc, iam gets the cloud's address and vpc its
      // own. An own endpoint outside the id list is added too.
      if (!own_endpoints.count(id)) add(id, address_);
    }
    for (const auto& [id, address] : own_endpoints) add(id, address);
    return grpc::Status::OK;
  }
  if (method == "/zarvok.cloud.iam.v1.IamTokenService/Create" ||
      method == "/zarvok.cloud.iam.v1.IamTokenService/CreateForServiceAccount") {
    const gp::Message& req = call.request();
    // The fields are read by name through reflection because the message may come from a pool
    // without generated classes. A field that the type lacks reads as empty.
    auto field = [&](const char* name) {
      const auto* f = req.GetDescriptor()->FindFieldByName(name);
      return f ? req.GetReflection()->GetString(req, f) : std::string();
    };
    std::string token;
    if (method.ends_with("ForServiceAccount")) {
      token = impl_->tokens.IssueFor(field("service_account_id"));
    } else if (grpc::Status st = impl_->tokens.Issue(field("zarvok_passport_oauth_token"), field("jwt"), &token);
               !st.ok()) {
      // A refused login leaves the reply without a message, so only the status reaches the client.
      return st;
    }
    gp::Message* out = reply.Add();
    const auto* d = out->GetDescriptor();
    out->GetReflection()->SetString(out, d->FindFieldByName("iam_token"), token);
    gp::Message* ts = out->GetReflection()->MutableMessage(out, d->FindFieldByName("expires_at"));
    // The token is reported as valid for 3600 seconds, one hour from now.
    ts->GetReflection()->SetInt64(ts, ts->GetDescriptor()->FindFieldByName("seconds"), time(nullptr) + 3600);
    return grpc::Status::OK;
  }
  return AnswerFromStore(method, call, reply);
}

// The factory found with the method is passed along, so that the store can create messages from
// the same descriptor pool.
grpc::Status TestCloud::AnswerFromStore(const std::string& method, const RecordedCall& call, Reply& reply) {
  gp::MessageFactory* factory = nullptr;
  const auto* m = FindMethod(method, &factory);
  if (m == nullptr) return {grpc::StatusCode::UNIMPLEMENTED, "unknown method " + method};
  return impl_->store.Handle(*m, call.request(), reply, factory);
}

}  // namespace tests::testcloud
