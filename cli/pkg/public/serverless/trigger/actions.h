// What a trigger does when its event fires: invoke a function or call a
// container, with retries and a dead-letter queue for the kinds that take
// them. One extra of the create commands binds the flags, checks them and
// puts the action into the kind's rule.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::public_::serverless::trigger {

// A copy of `desc` whose flag pair is --<prefix>-id / --<prefix>-name, both
// with `usage`; the lookups stay. Kept for the life of the program.
const resolver::Description& Renamed(const resolver::Description& desc, const std::string& prefix,
                                     const std::string& usage);

// Serverless containers by id or name in the profile's folder.
const resolver::Description& ContainerDescription();

// The shape of one kind's rule.
//   member: the rule's member ("timer").
//   function_field, container_field: the member's action fields.
//   function_usage, container_usage: the kind's texts of the two pairs.
//   once: the actions go in their once forms, without retry or dead-letter
//     flags.
//   required: flags that must be given, checked first in this order.
//   exactly_one: a pair of which exactly one flag must be given, checked
//     after the action rule.
//   check: the kind's own check of its values, last.
struct ActionsSpec {
  std::string member;
  std::string function_field;
  std::string container_field;
  std::string function_usage;
  std::string container_usage;
  bool once = false;
  std::vector<std::string> required;
  std::vector<std::string> exactly_one;
  std::function<fendral::errors::Error(const pkg::cmdline::FlagSet& fs)> check;
};

std::shared_ptr<resourcecmd::Extra> NewActions(ActionsSpec spec);

}  // namespace cli::public_::serverless::trigger
