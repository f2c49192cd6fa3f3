// The route-table, security-group and address subgroups with the verbs every
// kind shares; their own files, with create, update, the kinds' own verbs and
// tables, take these builders over.
#include "cli/pkg/public/vpc/verbs.h"
#include "cli/pkg/public/vpc/vpc.h"

namespace cli::public_::vpc {

using framework::Command;

// Builds the group from shared verbs alone: no table is registered and no create or update is
// listed. Once another file defines RouteTableCMD in this namespace, this definition has to go, as
// two non-inline definitions of one function break the link. The same holds for SecurityGroupCMD
// and AddressCMD.
Command RouteTableCMD() {
  // The second string uses a hyphen between words and the third an underscore, as protobuf field
  // names do; for a one-word kind such as ADDRESS the difference does not show.
  const Verbs v{RouteTableKind(), "ROUTE-TABLE", "route_tables"};
  return Command{
      .use = "route-table",
      .aliases = {"route-tables"},
      .short_help = "Manage route tables.",
      .sub_commands =
          {
              v.Get("Get information about a route table."),
              v.List("List route tables in a folder."),
              v.AddLabels("Add labels to a route table."),
              v.RemoveLabels("Remove labels from a route table."),
              v.Delete("Delete a route table."),
              v.ListOperations("List operations for a route table."),
              v.Move("Move a route table to another folder."),
          },
  };
}

Command SecurityGroupCMD() {
  const Verbs v{SecurityGroupKind(), "SECURITY-GROUP", "security_groups"};
  return Command{
      .use = "security-group",
      .aliases = {"security-groups", "sg"},
      .short_help = "Manage security groups.",
      .sub_commands =
          {
              v.Get("Get information about a security group."),
              v.List("List security groups in a folder."),
              v.AddLabels("Add labels to a security group."),
              v.RemoveLabels("Remove labels from a security group."),
              v.Delete("Delete a security group."),
              v.ListOperations("List operations for a security group."),
              v.Move("Move a security group to another folder."),
          },
  };
}

// Unlike the two groups above, this one lists no AddLabels or RemoveLabels, and it hands Get and
// Move extra words (show and describe, mv) that the others leave out.
Command AddressCMD() {
  const Verbs v{AddressKind(), "ADDRESS", "addresses"};
  return Command{
      .use = "address",
      .aliases = {"addresses", "addr"},
      .short_help = "Manage addresses.",
      .sub_commands =
          {
              v.Get("Get information about an address.", {"show", "describe"}),
              v.List("List addresses in a folder."),
              v.Delete("Delete an address."),
              v.ListOperations("List operations for an address."),
              v.Move("Move an address to another folder.", {"mv"}),
          },
  };
}

}  // namespace cli::public_::vpc
