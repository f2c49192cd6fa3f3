// A group's own steps and flags inside a create, update or action: a
// `Prepare` run on the filled request, and `Extra`s that bind flags of their
// own beside the rows and set what a row cannot say; the log options and
// four flag checks are extras every group can take.
//
//   Update(kind, {.fields = rows, .extras = {Conflicting("deletion-protection", "no-deletion-protection")}})
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/resolver/combinators.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace cli::resourcecmd {

// A kind's own step once the rows and references have filled the request,
// right before it is sent: its checks, each a user error that ends the
// command before any call, and what the rows cannot say (a zone from the
// profile, a default size). `config` is the run's; `deps` gives the logger.
using Prepare = std::function<fendral::errors::Error(google::protobuf::Message& request, const config::Config& config,
                                                     framework::Deps& deps)>;

// A group's own flags beside the rows, for what a row cannot say: a file's
// text into an element of a list, a password given, read or generated, options
// whose references resolve by name. Bound after the rows, before --async;
// applied after the rows and `prepare`, in order, right before the call.
class Extra {
 public:
  virtual ~Extra() = default;
  // Called right before BindFlags with the full name of the method whose
  // request Apply fills, for an extra that finds its fields in that
  // request's type.
  virtual void BindMethod(const std::string& method) {}
  virtual void BindFlags(pkg::cmdline::FlagSet& fs) = 0;
  // Called right before the row of index `row` is bound, for flags of its
  // own that stand among the rows in the help.
  virtual void BindBeforeRow(pkg::cmdline::FlagSet& fs, size_t row) {}
  // Its checks that come before anything else of the run (a required file
  // read before any lookup).
  virtual fendral::errors::Error Before() { return {}; }
  // Its checks that come once the SDK is taken, before the configuration is
  // (as create, update and action of this package run them).
  virtual fendral::errors::Error AfterSDK() { return {}; }
  // Its lookups, run in the one Resolve of the objects the command names,
  // after theirs (the same); Apply reads what they found.
  virtual std::vector<resolver::ResolverPtr> Resolvers(const config::Config& config) { return {}; }
  virtual fendral::errors::Error Apply(const framework::Context& ctx, framework::Deps& deps, sdk::SDK& sdk,
                                       const config::Config& config, google::protobuf::Message& request) = 0;
  // The request paths it sets, for the self-check.
  virtual std::vector<std::string> Paths() const = 0;
  // In an update: each of its flags and the mask path it changes.
  virtual std::vector<std::pair<std::string, std::string>> Masks() const { return {}; }
  // In an update: its presence switches, flags that ask for something only
  // when true (empty a field, generate a password); given as false one asks
  // for nothing and adds no mask path. The rules over the given flags still
  // count it (MaskFlagSet). A flag whose value is sent, false too, is none.
  virtual std::vector<std::string> Switches() const { return {}; }
};

// The presence switches of all the extras, in order.
std::vector<std::string> ExtraSwitches(const std::vector<std::shared_ptr<Extra>>& extras);

// --no-logging (with this usage), --log-group-id, --log-group-name,
// --log-folder-id, --log-folder-name and --min-log-level into the request's
// `log_options`: at most one destination flag, a log group's name looked up
// in the profile's folder and a folder's in the profile's cloud, one after
// the other; no options are sent when the flags give none. In an update each
// flag given changes the mask path "log_options", --no-logging=false too
// (its value is the options' `disabled`).
std::shared_ptr<Extra> LogOptions(std::string no_logging_usage);

// How a flag check's refusal reaches the user: as a user error (its text
// alone), or as a plain error, which the report shows as it shows a failed
// call (with the ids and the trace-file hint).
enum class Refusal { kUserError, kPlainError };

// An extra that binds nothing and, before anything else of the run, refuses
// both flags given together: "can't use --<a> and --<b> flags together". It
// reads the values of boolean flags: both must be true, so --a=false beside
// --b passes.
std::shared_ptr<Extra> Conflicting(std::string a, std::string b, Refusal refusal = Refusal::kUserError);
// An extra that binds nothing and, before anything else of the run, refuses
// an empty value of the flag (left out, given empty, or a list of nothing)
// with the user error `message` ("flag --name is required.").
std::shared_ptr<Extra> Required(std::string flag, std::string message);
// An extra that binds nothing and, once the object is resolved and before
// the call, refuses the first of the flags left out: "flag '<flag>' should
// be set".
std::shared_ptr<Extra> MustBeGiven(std::vector<std::string> flags);
// An extra that binds nothing and, before anything else of the run, refuses
// the first of `dependents` given while none of `builders` was: in an update
// a flag that only shapes a message the builders make would put that
// message's path into the mask with nothing under it, and clear what is
// stored ("'--b' should be set with '--d'").
std::shared_ptr<Extra> NeededWith(std::vector<std::string> builders, std::vector<std::string> dependents);

}  // namespace cli::resourcecmd
