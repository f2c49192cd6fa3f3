// The commands of one call per named object, one object after another:
// delete, and the verbs of the same shape (stop, start, activate), with the
// loop they share for groups that write such a command themselves.
//
//   DeleteLeaf(words, "Delete the specified snapshot", Delete(kind))
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/encoder/value.h"
#include "cli/pkg/framework/command.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/kind.h"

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

// One operation per id, one after another, each awaited unless --async;
// `announce`, when set, gives a line for standard error before the i-th
// ("" for none). The first error ends it; what was done stays done. The
// result: with --async the operations, one alone or a list; a wait the user
// interrupted does as `on_interrupt` says; otherwise the responses that are
// not Empty (the objects deleted), one alone or a list, or nothing. A list
// that holds both responses and interrupted operations is Value::Mixed.
fendral::errors::Result<encoder::Value> EachOperation(
    const framework::Context& ctx, framework::Deps& deps, const std::vector<std::string>& ids, opwait::Syncer& syncer,
    const std::function<fendral::errors::Result<opwait::OperationMessage>(const std::string& id)>& send,
    const std::function<std::string(size_t i)>& announce = nullptr, OnInterrupt on_interrupt = OnInterrupt::kEnd);

// The loop of every delete command: the objects one after another, "'%s' is
// deleting" on standard error before each when several were named, each
// deletion awaited unless --async. The first error ends it; what was deleted
// stays deleted. The result is EachOperation's.
fendral::errors::Result<encoder::Value> DeleteEach(
    const framework::Context& ctx, framework::Deps& deps, const framework::Args& args,
    const std::vector<std::string>& ids, opwait::Syncer& syncer,
    const std::function<fendral::errors::Result<opwait::OperationMessage>(const std::string& id)>& send,
    const std::string& announce = "'{}' is deleting\n");

}  // namespace cli::resourcecmd
