// The commands of one call per named object, one object after another:
// delete, and the verbs of the same shape (stop, start, activate), with the
// loop they share for groups that write such a command themselves.
//
//   DeleteLeaf(words, "Delete the specified snapshot", Delete(kind))
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/encoder/value.h"
#include "cli/pkg/framework/command.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/method_call.h"
#include "pkg/protofield/protofield.h"
#include "sdk/pkg/grpcclient/invoker.h"

namespace cli::resourcecmd {

// The response of an operation that answers with nothing, for a command
// that expects exactly that.
inline constexpr char kEmptyResponse[] = "google.protobuf.Empty";

// What a wait the user interrupted does to a loop over several objects:
// its operation ends the loop alone (kEnd), or takes that object's place
// among the results and the next object follows (kNextObject).
enum class OnInterrupt { kEnd, kNextObject };

// The loop serves other one-call verbs over several objects too
// (activate), with their method.
struct DeleteSpec {
  std::string method = "Delete";
  // false: the call is sent and nothing is awaited or printed (no --async).
  bool wait = true;
  // The "'%s' is deleting" line before each object when several are named.
  bool announce = true;
  // That line, the argument as typed in place of {}.
  std::string announce_line = "'{}' is deleting\n";
  // Nothing is printed, also with --async.
  bool quiet = false;
  // Binds that kind's --id and --name, which the command does not read.
  const resolver::Description* ignored = nullptr;
  // Rows bound after the object's flags and set in every request.
  std::vector<Field> fields;
  // The operation's expected response (a full message name): a finished
  // operation without one, or with another, is an error. Empty: any.
  std::string response;
  OnInterrupt on_interrupt = OnInterrupt::kEnd;
};

// One call per named object (stop, start, pause), one after another, each
// awaited unless --async, "'%s' is <progress>" on standard error before each
// when several were named. The result: the finished operations' responses
// (one alone, more as a list), or the operations kept with --async (or the
// one of a wait the user interrupted, which ends the loop).
struct EachSpec {
  std::string method;
  std::string progress;  // "stopping"
  std::string response;  // as DeleteSpec's
};

// Both bind the object's flags, --organization-id, the rows, --async, then
// the part's --name (the order of the help unless InOrder gives another).
std::shared_ptr<framework::BindRunner> Delete(const Kind& kind, DeleteSpec spec = {});
std::shared_ptr<framework::BindRunner> ActionEach(const Kind& kind, EachSpec spec);

// The request a loop sends: a message, or a call by method name.
inline const google::protobuf::Message& RequestMessage(const google::protobuf::Message& request) { return request; }
inline const google::protobuf::Message& RequestMessage(const pieces::Call& call) { return call.request(); }

// The requests of a command over several objects, one per id, each made by
// `build` (a Result<Request> of the id) and checked as the invoker checks
// every request it sends: the first fault of any of them is returned before
// anything is sent, so that no object is acted on for a command whose later
// objects are refused.
template <class Request, class Build>
requires std::invocable<Build&, const std::string&> fendral::errors::Result<std::vector<Request>> EachRequest(
    const std::vector<std::string>& ids, Build&& build) {
  std::vector<Request> requests;
  requests.reserve(ids.size());
  for (const std::string& id : ids) {
    ORU_ASSIGN_OR_RETURN(Request request, build(id));
    ORU_RETURN_IF_ERROR(sdk::grpcclient::CheckRequest(RequestMessage(request)));
    requests.push_back(std::move(request));
  }
  return requests;
}

// EachRequest of the requests that name their object by one string field
// (`id_field`, "key_id"), set to the id.
template <class Request>
fendral::errors::Result<std::vector<Request>> EachRequest(const std::vector<std::string>& ids,
                                                          std::string_view id_field) {
  return EachRequest<Request>(ids, [id_field](const std::string& id) -> fendral::errors::Result<Request> {
    Request request;
    pkg::protofield::SetString(request, id_field, id);
    return request;
  });
}

namespace internal {
using SendAt = std::function<fendral::errors::Result<opwait::OperationMessage>(size_t i)>;
fendral::errors::Result<encoder::Value> OperationLoop(const framework::Context& ctx, framework::Deps& deps, size_t n,
                                                      opwait::Syncer& syncer, const SendAt& send,
                                                      const std::function<std::string(size_t i)>& announce,
                                                      OnInterrupt on_interrupt);
std::function<std::string(size_t i)> DeletingLine(const framework::Args& args, const std::string& announce);
}  // namespace internal

// One operation per request of EachRequest, one after another, each sent by
// `send` (a Result<opwait::OperationMessage> of the request) and awaited
// unless --async; `announce`, when set, gives a line for standard error
// before the i-th is sent ("" for none). The first error ends it; what was
// done stays done. The result: with --async the operations, one alone or a
// list; a wait the user interrupted does as `on_interrupt` says; otherwise
// the responses that are not Empty (the objects deleted), one alone or a
// list, or nothing. A list that holds both responses and interrupted
// operations is Value::Mixed.
template <class Request, class Send>
fendral::errors::Result<encoder::Value> EachOperation(const framework::Context& ctx, framework::Deps& deps,
                                                      const std::vector<Request>& requests, opwait::Syncer& syncer,
                                                      Send&& send,
                                                      const std::function<std::string(size_t i)>& announce = nullptr,
                                                      OnInterrupt on_interrupt = OnInterrupt::kEnd) {
  return internal::OperationLoop(
      ctx, deps, requests.size(), syncer, [&](size_t i) { return send(requests[i]); }, announce, on_interrupt);
}

// The loop of every delete command: EachOperation with "'%s' is deleting"
// on standard error before each deletion is sent when several were named.
template <class Request, class Send>
fendral::errors::Result<encoder::Value> DeleteEach(const framework::Context& ctx, framework::Deps& deps,
                                                   const framework::Args& args, const std::vector<Request>& requests,
                                                   opwait::Syncer& syncer, Send&& send,
                                                   const std::string& announce = "'{}' is deleting\n") {
  return EachOperation(ctx, deps, requests, syncer, std::forward<Send>(send), internal::DeletingLine(args, announce));
}

}  // namespace cli::resourcecmd
