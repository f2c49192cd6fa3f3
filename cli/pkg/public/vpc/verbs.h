// The VPC kinds as their services serve them, and the verbs every kind shares
// (get, list, delete, move, list-operations, add-labels, remove-labels) as
// command rows over one kind. Each list is one request of --limit items, the
// first page of the reply. A subgroup lists its rows in its own order, each
// with the kind's own short help.
//
//   const Verbs v{NetworkKind(), "NETWORK", "networks"};
//   v.Get("Get information about a network.");
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resourcecmd/extra.h"
#include "cli/pkg/resourcecmd/kind.h"

namespace cli::public_::vpc {

const resourcecmd::Kind& NetworkKind();
const resourcecmd::Kind& SubnetKind();
const resourcecmd::Kind& AddressKind();
const resourcecmd::Kind& RouteTableKind();
const resourcecmd::Kind& SecurityGroupKind();
const resourcecmd::Kind& GatewayKind();

struct Verbs {
  const resourcecmd::Kind& kind;
  // The placeholder's word: "ROUTE-TABLE" gives <ROUTE-TABLE-NAME>|<ROUTE-TABLE-ID>.
  std::string word;
  // The list reply's items: "route_tables".
  std::string items_field;

  std::string One() const;
  framework::Command Get(std::string short_help, std::vector<std::string> aliases = {"describe", "show"}) const;
  framework::Command List(std::string short_help) const;
  framework::Command Delete(std::string short_help) const;
  framework::Command Move(std::string short_help, std::vector<std::string> aliases = {}) const;
  framework::Command ListOperations(std::string short_help) const;
  framework::Command AddLabels(std::string short_help) const;
  framework::Command RemoveLabels(std::string short_help) const;
  // "create <WORD-NAME> [Flags...] [Global Flags...]" over the kind's runner.
  framework::Command Create(std::string short_help, std::shared_ptr<framework::BindRunner> runner) const;
  // A create in the profile's folder of --name (or the positional name),
  // --description and --labels, then --async; `prepare` fills what the rows
  // cannot, the paths `prepared`.
  framework::Command Create(std::string short_help, const std::string& name_usage, std::string description_usage,
                            std::string labels_usage, resourcecmd::Prepare prepare = nullptr,
                            std::vector<std::string> prepared = {}) const;
  // An update of --new-name, --description and --labels after the object and
  // --async; the mask names the flags given.
  framework::Command Update(std::string short_help, std::string new_name_usage, std::string description_usage,
                            std::string labels_usage) const;
  // "VERB ONE [Flags...] [Global Flags...]", at most one positional argument:
  // update and the kind's own verbs on one object.
  framework::Command OnOne(std::string verb, std::string short_help, std::shared_ptr<framework::BindRunner> runner,
                           std::vector<std::string> aliases = {}) const;
};

}  // namespace cli::public_::vpc
