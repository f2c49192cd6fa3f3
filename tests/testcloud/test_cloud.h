// The project's test cloud: an in-memory gRPC server over TLS on 127.0.0.1
// that serves any method of the descriptor pool by reflection. It answers the
// endpoint list with every service id at its own address, issues an hour's
// IAM token for any credential, keeps simple resources for
// Get/List/Create/Update/Delete (a method returning an operation gets a done
// one shaped by its operation option, after the method's effect rows of
// operations.h; ListOperations lists the operations made), records every
// call with its metadata (and whether the client cancelled it), and takes
// per-method handlers that tests install. A server stream goes out one
// message at a time, from a stream handler that may pause and sees the
// client's cancellation, or from a handler's whole reply, and ends with any
// status after any number of messages. The managed-database engines' rows
// (test_cloud_engines.h: cluster parts, log streams, effects) install at
// start. Every answer carries the response
// headers "x-request-id" and "x-server-trace-id" (unless switched off), whose
// values each recorded call keeps.
//
//   auto cloud = tests::testcloud::TestCloud::Start();
//   cloud->SetHandler("/zarvok.cloud.sample.v1.SampleService/Get", FailWith(grpc::StatusCode::UNAVAILABLE));
//   RunOru({"--endpoint", cloud->address(), ...}, {.env = cloud->ClientEnvironment()});
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/message.h>
#include <grpcpp/support/status.h>

namespace google::protobuf {
class DescriptorPool;
class MessageFactory;
class MethodDescriptor;
}  // namespace google::protobuf

namespace tests::testcloud {

class ClusterParts;
struct HandlerSets;
class IamTokens;
class LogStreams;
struct ChildList;
struct Effect;

using Metadata = std::multimap<std::string, std::string>;

// One call as the server saw it.
struct RecordedCall {
  std::string method;  // "/package.Service/Method"
  std::vector<std::shared_ptr<google::protobuf::Message>> requests;
  Metadata metadata;
  // The response header the cloud answered with.
  Metadata response_header;
  // Whether the client canceled the call before it ended; a journal entry
  // learns it when the server sees the cancellation.
  bool cancelled = false;

  const google::protobuf::Message& request() const { return *requests.at(0); }
  // The first value of a metadata key, or "" when absent.
  std::string Header(const std::string& key) const;
  // The same for the response header.
  std::string ResponseHeader(const std::string& key) const;
};

// What a handler answers: messages (one for a unary method), response header
// and trailer, and the status.
class Reply {
 public:
  explicit Reply(const google::protobuf::Message* prototype) : prototype_(prototype) {}
  // A new reply message of the method's output type, appended to the answer.
  google::protobuf::Message* Add();
  std::vector<std::unique_ptr<google::protobuf::Message>> messages;
  Metadata header;
  Metadata trailer;

 private:
  const google::protobuf::Message* prototype_;
};

using Handler = std::function<grpc::Status(const RecordedCall& call, Reply& reply)>;

// The server end of one server-streaming call, as a StreamHandler sees it:
// messages go out one at a time, and every wait ends when the client cancels.
// The handler's task alone uses it.
class StreamWriter {
 public:
  virtual ~StreamWriter() = default;
  // A new, empty message of the method's output type.
  virtual std::unique_ptr<google::protobuf::Message> New() const = 0;
  // Sends one message and waits until it is written; false once the client
  // has canceled or gone (nothing more reaches it).
  virtual bool Write(const google::protobuf::Message& message) = 0;
  // Waits for `d`, less when the client cancels; false when it has.
  virtual bool Pause(std::chrono::milliseconds d) = 0;
  virtual bool Cancelled() const = 0;
  // Waits until `ready` gives true, asking it every few milliseconds; false
  // when the client cancels first.
  bool WaitUntil(const std::function<bool()>& ready);

  // The response header, sent with the first message (or the status): set it
  // before the first Write. The trailer goes with the status.
  Metadata header;
  Metadata trailer;
};

// Answers a server-streaming method: writes any number of messages, pausing
// as it likes, and returns the status that ends the stream (any code, after
// any number of messages).
using StreamHandler = std::function<grpc::Status(const RecordedCall& call, StreamWriter& out)>;

// A handler that answers with the given status every time.
Handler FailWith(grpc::StatusCode code, std::string message = "injected failure");
// Answers with `then` after a pause (a slow service).
Handler Delayed(std::chrono::milliseconds delay, Handler then);
// Answers a method that starts an operation with that operation done but
// holding no response (a service that finishes without the object its
// operation should name).
Handler DoneWithoutResponse();

struct TestCertificates;

// How a test cloud starts: the certificates it serves with (a fresh CA and a
// server certificate for 127.0.0.1 and localhost when none are given), the
// host name of its address and of the endpoints it lists, and the address
// it listens on.
struct TestCloudOptions {
  const TestCertificates* certificates = nullptr;
  std::string host = "127.0.0.1";
  std::string listen = "127.0.0.1";
  // Every handler set installed; off for a cloud that answers from the
  // plain store only.
  bool handler_sets = true;
};

class TestCloud {
 public:
  // A cloud with every handler set of handler_sets.h installed, unless the
  // options say otherwise.
  static std::unique_ptr<TestCloud> Start(const TestCloudOptions& options = {});
  // A cloud whose services answer from the plain resource store and the
  // engines only: for tests of the store's own answers.
  static std::unique_ptr<TestCloud> StartPlain();
  ~TestCloud();

  // "127.0.0.1:PORT" (the options' host and the port).
  const std::string& address() const { return address_; }
  const std::string& ca_pem() const;
  // A file holding the CA certificate, for GRPC_DEFAULT_SSL_ROOTS_FILE_PATH.
  const std::string& ca_file() const { return ca_file_; }
  // The environment through which a child `oru` trusts and reaches the cloud.
  std::map<std::string, std::string> ClientEnvironment(const std::string& iam_token = "test-iam-token") const;

  // Replaces the handler of one method ("/package.Service/Method"). On a
  // server-streaming method the reply's messages are sent one by one, then
  // the status, whatever its code.
  void SetHandler(const std::string& method, Handler handler);
  // The handler of a server-streaming method that writes as it goes (one
  // task per call); it takes precedence over a SetHandler one.
  void SetStreamHandler(const std::string& method, StreamHandler handler);
  // Calls `observer` after each answer of the method (by handler or by the
  // cloud itself) and before it is sent, with the status it may change: a
  // peer that keeps state beside a stored resource (the parts of a cluster
  // made by its Create, dropped by its Delete). Several per method, in order.
  using Observer = std::function<void(const RecordedCall& call, Reply& reply, grpc::Status& status)>;
  void AddObserver(const std::string& method, Observer observer);
  // Calls `hook` with each call of the method before it is answered, by its
  // handler or by the cloud itself (a peer that mirrors what the cloud
  // stores). One hook per method.
  void SetHook(const std::string& method, std::function<void(const RecordedCall& call)> hook);
  // Whether answers carry "x-request-id" and "x-server-trace-id" (on by
  // default). A handler's own values of these keys are sent instead.
  void SendRequestIds(bool on);
  // Service ids that the endpoint list names (all at this server's address).
  void SetServiceIds(std::vector<std::string> ids);
  // The ids it names unless told otherwise.
  static std::vector<std::string> DefaultServiceIds();
  // An endpoint entry at an address of its own (a peer beside the cloud),
  // listed after the service ids.
  void SetEndpoint(const std::string& id, const std::string& address);
  // The OAuth tokens and key holders the token service accepts.
  class IamTokens& Tokens();
  // Methods of this pool are served too (for test-only schemas).
  void AddPool(const google::protobuf::DescriptorPool* pool, google::protobuf::MessageFactory* factory);

  std::vector<RecordedCall> Calls() const;
  std::vector<RecordedCall> Calls(const std::string& method) const;
  void ClearCalls();

  // The in-memory store of one service's resources (for tests that seed it).
  void Put(const std::string& service, std::unique_ptr<google::protobuf::Message> resource);
  // Copies of the resources one service keeps, in the order they were made.
  std::vector<std::unique_ptr<google::protobuf::Message>> Stored(const std::string& service) const;
  // A copy of one stored resource by id; null when there is none.
  std::unique_ptr<google::protobuf::Message> Find(const std::string& service, const std::string& id) const;
  // Changes one stored resource in place; false when there is none.
  bool Change(const std::string& service, const std::string& id,
              const std::function<void(google::protobuf::Message* resource)>& change);
  bool Remove(const std::string& service, const std::string& id);
  // The parts of managed clusters and the log streams, whose engine rows
  // install at start (test_cloud_engines.h); tests seed them here.
  ClusterParts& Parts();
  LogStreams& Logs();
  // The cloud's handler sets (handler_sets.h): every one installed by Start,
  // none by StartPlain.
  HandlerSets& Handlers();
  // Keeps `op`, a done operation made by a handler, as the store keeps its
  // own: it gets the next "op-N" id, Get of the operation service finds it,
  // and ListOperations of `service` lists it under `resource_id`.
  void KeepOperation(const std::string& service, const std::string& resource_id, google::protobuf::Message* op);
  // Rows for methods the compiled-in tables lack (a test-only schema, or an
  // engine's rows installed at start; see resource_store.h and operations.h).
  void AddEffect(const Effect& effect);
  void AddMaker(std::string_view method);
  void AddChildList(const ChildList& row);

  // The cloud's own answer of the method, past its handler: for a handler
  // that adds to what the store does (keeps a request field the stored
  // resource lacks, checks a reference first).
  grpc::Status AnswerFromStore(const std::string& method, const RecordedCall& call, Reply& reply);

  // Internal: used by the server's reactors.
  struct JournalEntry {
    size_t index;
    uint64_t generation;
  };
  // Serves one unary (or plain streaming) call: records it, answers it and
  // puts the request ids on the reply's header.
  grpc::Status Serve(const std::string& method, RecordedCall& call, Reply& reply, JournalEntry* entry = nullptr);
  // The stream handler of a method, if any; records the call when there is.
  StreamHandler StreamHandlerFor(const std::string& method, RecordedCall& call, JournalEntry* entry);
  // Adds the request ids to a header (as Serve does) and keeps it in the journal.
  void StampHeader(const JournalEntry& entry, Metadata& header);
  void MarkCancelled(const JournalEntry& entry);
  void StreamStarted();
  void StreamEnded();
  const google::protobuf::MethodDescriptor* FindMethod(const std::string& path,
                                                       google::protobuf::MessageFactory** factory) const;

 private:
  class Impl;
  TestCloud();
  // The answer of the method's handler, or of the cloud's own services.
  grpc::Status Answer(const std::string& method, const RecordedCall& call, Reply& reply);
  JournalEntry Record(const RecordedCall& call);
  std::unique_ptr<Impl> impl_;
  std::string address_;
  std::string ca_file_;
};

// A fault for AddObserver: the i-th answer of the method (from 0) carries
// tokens[i % tokens.size()] as its next_page_token. One token is a server
// that hands every page the same token; several, one that goes round a few
// pages. The pages' items stay those the method answered.
TestCloud::Observer LoopPageTokens(std::vector<std::string> tokens);

}  // namespace tests::testcloud
