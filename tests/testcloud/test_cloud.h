// The project's test cloud: an in-memory gRPC server over TLS on 127.0.0.1
// that serves any method of the descriptor pool by reflection. It answers the
// endpoint list with every service id at its own address, issues an hour's
// IAM token for any credential, keeps simple resources for
// Get/List/Create/Update/Delete (a method returning an operation gets a done
// one shaped by its operation option, after the method's effect rows of
// operations.h; ListOperations lists the operations made), records every
// call with its metadata, and takes per-method handlers that tests install. Every answer carries the response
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
#include <vector>

#include <google/protobuf/message.h>
#include <grpcpp/support/status.h>

namespace google::protobuf {
class DescriptorPool;
class MessageFactory;
class MethodDescriptor;
}  // namespace google::protobuf

namespace tests::testcloud {

class IamTokens;
struct Effect;

using Metadata = std::multimap<std::string, std::string>;

// One call as the server saw it.
struct RecordedCall {
  std::string method;  // "/package.Service/Method"
  std::vector<std::shared_ptr<google::protobuf::Message>> requests;
  Metadata metadata;
  // The response header the cloud answered with.
  Metadata response_header;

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

// A handler that answers with the given status every time.
Handler FailWith(grpc::StatusCode code, std::string message = "injected failure");
// Answers with `then` after a pause (a slow service).
Handler Delayed(std::chrono::milliseconds delay, Handler then);

class TestCloud {
 public:
  static std::unique_ptr<TestCloud> Start();
  ~TestCloud();

  // "127.0.0.1:PORT".
  const std::string& address() const { return address_; }
  const std::string& ca_pem() const;
  // A file holding the CA certificate, for GRPC_DEFAULT_SSL_ROOTS_FILE_PATH.
  const std::string& ca_file() const { return ca_file_; }
  // The environment through which a child `oru` trusts and reaches the cloud.
  std::map<std::string, std::string> ClientEnvironment(const std::string& iam_token = "test-iam-token") const;

  // Replaces the handler of one method ("/package.Service/Method").
  void SetHandler(const std::string& method, Handler handler);
  // Calls `hook` with each call of the method before it is answered, by its
  // handler or by the cloud itself (a peer that mirrors what the cloud
  // stores). One hook per method.
  void SetHook(const std::string& method, std::function<void(const RecordedCall& call)> hook);
  // Whether answers carry "x-request-id" and "x-server-trace-id" (on by
  // default). A handler's own values of these keys are sent instead.
  void SendRequestIds(bool on);
  // Service ids that the endpoint list names (all at this server's address).
  void SetServiceIds(std::vector<std::string> ids);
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
  // An effect row for a method of a test-only schema (operations.h); the
  // compiled-in schemas' rows are built in.
  void AddEffect(const Effect& effect);

  // The cloud's own answer of the method, past its handler: for a handler
  // that adds to what the store does (keeps a request field the stored
  // resource lacks, checks a reference first).
  grpc::Status AnswerFromStore(const std::string& method, const RecordedCall& call, Reply& reply);

  // Internal: serves one call; used by the server's reactors.
  grpc::Status Serve(const std::string& method, RecordedCall& call, Reply& reply);
  const google::protobuf::MethodDescriptor* FindMethod(const std::string& path,
                                                       google::protobuf::MessageFactory** factory) const;

 private:
  class Impl;
  TestCloud();
  // The answer of the method's handler, or of the cloud's own services.
  grpc::Status Answer(const std::string& method, const RecordedCall& call, Reply& reply);
  std::unique_ptr<Impl> impl_;
  std::string address_;
  std::string ca_file_;
};

}  // namespace tests::testcloud
