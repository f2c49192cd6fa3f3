// The `network` subgroup: networks, and what lies in one network (its
// subnets, security groups and route tables), each printed with the folder
// and the network it belongs to.

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/names.h"
#include "cli/pkg/public/vpc/tables.h"
#include "cli/pkg/public/vpc/verbs.h"
#include "cli/pkg/public/vpc/vpc.h"
#include "cli/pkg/resourcecmd/read_cmds.h"
#include "zarvok/cloud/vpc/v1/network.pb.h"
#include "zarvok/cloud/vpc/v1/route_table.pb.h"
#include "zarvok/cloud/vpc/v1/security_group.pb.h"
#include "zarvok/cloud/vpc/v1/subnet.pb.h"

namespace cli::public_::vpc {

namespace {

namespace v1 = ::zarvok::cloud::vpc::v1;

void RegisterNetworkTable() {
  encoder::MustRegisterTableEncoder<v1::Network>({
      {"ID", [](const v1::Network& n) { return n.id(); }},
      {"NAME", [](const v1::Network& n) { return n.name(); }},
  });
}

// ID, NAME, FOLDER ID and NETWORK ID of a security group or route table.
template <class M>
encoder::TextEncoderRegistry::TableMaker InNetworkTable() {
  // The returned lambda captures nothing and builds the descriptor and printers when the maker is
  // called, so composing the command tree does not pay for them. M needs the accessors id, name,
  // folder_id and network_id; a type that lacks one of them fails to compile here.
  return [] {
    return std::make_pair(M::descriptor(), encoder::ToCellPrinters<M>({
                                               {"ID", [](const M& m) { return m.id(); }},
                                               {"NAME", [](const M& m) { return m.name(); }},
                                               {"FOLDER ID", [](const M& m) { return m.folder_id(); }},
                                               {"NETWORK ID", [](const M& m) { return m.network_id(); }},
                                           }));
  };
}

// Subnets have a maker of their own because they add the route table, the zone and the address
// ranges to the four columns of InNetworkTable. A change to those four has to be made in both
// places to keep the lists alike.
encoder::TextEncoderRegistry::TableMaker SubnetsInNetworkTable() {
  return [] {
    // A subnet can hold several CIDR blocks, so RANGE joins them first and then turns the result
    // into a single list cell.
    return std::make_pair(v1::Subnet::descriptor(),
                          encoder::ToCellPrinters<v1::Subnet>({
                              {"ID", [](const v1::Subnet& s) { return s.id(); }},
                              {"NAME", [](const v1::Subnet& s) { return s.name(); }},
                              {"FOLDER ID", [](const v1::Subnet& s) { return s.folder_id(); }},
                              {"NETWORK ID", [](const v1::Subnet& s) { return s.network_id(); }},
                              {"ROUTE TABLE ID", [](const v1::Subnet& s) { return s.route_table_id(); }},
                              {"ZONE", [](const v1::Subnet& s) { return s.zone_id(); }},
                              {"RANGE", [](const v1::Subnet& s) { return ListCell(JoinSubnetCidrBlocks(&s)); }},
                          }));
  };
}

// One of the network's lists, one request of --limit items.
std::shared_ptr<framework::BindRunner> InNetwork(const char* method, const char* items,
                                                 encoder::TextEncoderRegistry::TableMaker table) {
  // The method and the items field are plain strings, such as ListRouteTables with route_tables,
  // so the compiler does not catch a mismatch with the service. The table is attached to this
  // command rather than registered for the message type, which leaves the type free to show other
  // columns elsewhere, such as those of RegisterInNetworkTable.
  return OwnTable(
      rc::ListItems(NetworkKind(), {.method = method, .items_field = items, .paging = rc::Paging::kOnePage}),
      std::move(table));
}

}  // namespace

Command NetworkCMD() {
  // Networks themselves print through the registered encoder, while the three list commands for a
  // network's contents carry their own tables.
  RegisterNetworkTable();
  const Verbs v{NetworkKind(), "NETWORK", "networks"};
  // In the OnOne entries the method, the items field and the table's message type have to agree:
  // the printers read accessors of that type, so security_groups goes with v1::SecurityGroup and
  // route_tables with v1::RouteTable.
  return Command{
      .use = "network",
      .aliases = {"networks", "net"},
      .short_help = "Manage networks.",
      .sub_commands =
          {
              v.Get("Get information about a network."),
              v.List("List networks in a folder."),
              v.Create("Create a network.", "Name of the network.", "Description of the network.",
                       "A list of network labels as key-value pairs."),
              v.Update("Modify configuration or attributes of a network.", "New name for the network.",
                       "New description for the network.",
                       "New set of labels for the network as key-value pairs. Existing set of labels will be "
                       "completely overwritten."),
              v.AddLabels("Assign labels to a network."),
              v.RemoveLabels("Remove labels from a network."),
              v.Delete("Delete a network."),
              v.OnOne("list-subnets", "List subnets in a network.",
                      InNetwork("ListSubnets", "subnets", SubnetsInNetworkTable())),
              v.OnOne("list-security-groups", "List security groups in a network.",
                      InNetwork("ListSecurityGroups", "security_groups", InNetworkTable<v1::SecurityGroup>())),
              v.OnOne("list-route-tables", "List route tables in a network.",
                      InNetwork("ListRouteTables", "route_tables", InNetworkTable<v1::RouteTable>())),
              v.ListOperations("List operations for a network."),
              v.Move("Move a network to another folder."),
          },
  };
}

}  // namespace cli::public_::vpc
