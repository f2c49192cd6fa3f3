// The verbs the grouping and placement kinds of compute share, as command
// rows over one resourcecmd kind: get and delete of several objects, list,
// update, the label commands, list-operations and the lists of an object's
// children. Each row takes the kind's own short help.
//
//   const common::Grouping g{kind, "GPU-CLUSTER"};
//   g.Get("Show information about the specified GPU cluster");
#pragma once

#include <fmt/format.h>

#include <string>
#include <vector>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::public_::compute::common {

struct Grouping {
  const resourcecmd::Kind& kind;
  // The placeholder's word: "GPU-CLUSTER" gives <GPU-CLUSTER-NAME>|<GPU-CLUSTER-ID>.
  std::string word;

  // The use lines' words of the kind's objects.
  resourcecmd::UseWords Words() const { return resourcecmd::NameOrID(word); }
  // "get ONE [ONE...]"; `more` false drops the "..." of the second one.
  framework::Command Get(std::string short_help, bool more = true) const;
  // Pages through the folder's objects up to --limit.
  framework::Command List(std::string short_help, std::string items_field,
                          resourcecmd::Paging paging = resourcecmd::Paging::kAll) const;
  // "create <WORD-NAME> [Flags...] [Global Flags...]" with the kind's own runner.
  framework::Command Create(std::string short_help, std::shared_ptr<framework::BindRunner> runner) const;
  framework::Command Delete(std::string short_help) const;
  // The rows --new-name, --description and --labels, then `own`.
  framework::Command Update(std::string short_help, std::string new_name_usage, std::string description_usage,
                            std::vector<resourcecmd::Field> own = {}, resourcecmd::Prepare prepare = nullptr) const;
  framework::Command AddLabels(std::string short_help) const;
  framework::Command RemoveLabels(std::string short_help) const;
  framework::Command ListOperations(std::string short_help) const;
  // "VERB ONE [Flags...] [Global Flags...]" listing the object's children.
  framework::Command Items(std::string verb, std::vector<std::string> aliases, std::string short_help,
                           resourcecmd::ItemsSpec spec) const;
};

// The STRATEGY cell of placement and disk placement groups: "SPREAD",
// "PARTITION [n]", or empty without a strategy.
template <class Group>
std::string PrintPlacementStrategy(const Group& group) {
  if (group.has_spread_placement_strategy()) return "SPREAD";
  if (group.has_partition_placement_strategy()) {
    return fmt::format("PARTITION [{}]", group.partition_placement_strategy().partitions());
  }
  return "";
}

// The request a Prepare step is given, as its generated type.
template <class M>
M& Typed(google::protobuf::Message& request) {
  return dynamic_cast<M&>(request);
}

}  // namespace cli::public_::compute::common
