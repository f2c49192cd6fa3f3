// What a trigger does when its event fires: invoke a function or call a
// container, with retries and a dead-letter queue for the kinds that take
// them. One extra of the create and update commands binds the flags, checks
// them, resolves the kind's own object and puts the action into the kind's
// rule; in an update each of its flags names its mask path.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/extra.h"

namespace cli::public_::serverless::trigger {

// A copy of `desc` whose flag pair is --<prefix>-id / --<prefix>-name, both
// with `usage` (the name flag with `name_usage` when given); the lookups
// stay. Kept for the life of the program.
const resolver::Description& Renamed(const resolver::Description& desc, const std::string& prefix,
                                     const std::string& usage, const std::string& name_usage = "");

// The kind's own object named by a flag pair, its id put at `path`.
//   before_row: the pair is bound right before the command's row of this
//     index (its place among the kind's flags).
//   when_given: the pair is resolved only when one of its flags was given
//     (both given are the only-one error); otherwise always, so neither is
//     the either-or-required error.
//   step: where its own resolve call goes among those of the run.
//   only_with_pair: the message holding `path` is dropped when the pair was
//     not resolved, with what the rows put into it.
enum class PairStep { kBeforeDeadLetter, kAfterDeadLetter, kAfterActions };
struct OwnPair {
  const resolver::Description* description = nullptr;
  std::string path;
  size_t before_row = 0;
  bool when_given = false;
  PairStep step = PairStep::kAfterDeadLetter;
  bool only_with_pair = false;
};

// The shape of one kind's rule.
//   member: the rule's member ("timer").
//   function_field, container_field: the member's action fields.
//   function_usage, container_usage: the kind's texts of the two pairs.
//   once: the actions go in their once forms, without retry or dead-letter
//     flags.
//   required: flags that must be given, checked first in this order.
//   exactly_one: a pair of which exactly one flag must be given, checked
//     after the action rule (before it with exactly_one_first).
//   check: the kind's own check of its values, last.
//   update: the flags of an update (--new-...), each giving its mask path;
//     nothing is required, at most one action may be named and the rule's
//     member is always sent.
//   own: the kind's own object pair.
//   finish: the kind's own shaping of the rule's member once the rows filled
//     it, before the kind's own object is resolved; `finish_paths` are the
//     request paths it sets.
struct ActionsSpec {
  std::string member;
  std::string function_field;
  std::string container_field;
  std::string function_usage;
  std::string container_usage;
  bool once = false;
  std::vector<std::string> required;
  std::vector<std::string> exactly_one;
  bool exactly_one_first = false;
  std::function<fendral::errors::Error(const pkg::cmdline::FlagSet& fs)> check;
  bool update = false;
  std::optional<OwnPair> own;
  std::function<fendral::errors::Error(const pkg::cmdline::FlagSet& fs, google::protobuf::Message& member)> finish;
  std::vector<std::string> finish_paths;
};

// The log levels of `names`: lower-cased, without repeats, sorted, then
// each looked up by its upper-case name; an unknown one is the user error
// `unknown log level "<name>"`.
fendral::errors::Result<std::vector<int>> LoggingLevels(const std::vector<std::string>& names);

// The names lower-cased, without repeats, in ascending byte order.
std::vector<std::string> UniqueStrings(const std::vector<std::string>& names);

std::shared_ptr<resourcecmd::Extra> NewActions(ActionsSpec spec);

}  // namespace cli::public_::serverless::trigger
