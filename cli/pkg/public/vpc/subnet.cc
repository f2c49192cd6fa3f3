// The `subnet` subgroup: subnets of a network in one zone, with their address
// ranges, route table and DHCP options.
#include <fmt/format.h>

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/names.h"
#include "cli/pkg/public/vpc/subnet_runners.h"
#include "cli/pkg/public/vpc/tables.h"
#include "cli/pkg/public/vpc/verbs.h"
#include "cli/pkg/public/vpc/vpc.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/read_cmds.h"
#include "cli/pkg/resourcecmd/write_cmds.h"
#include "zarvok/cloud/vpc/v1/subnet.pb.h"
#include "zarvok/cloud/vpc/v1/subnet_service.pb.h"

namespace cli::public_::vpc {

namespace {

namespace v1 = ::zarvok::cloud::vpc::v1;

void RegisterSubnetTables() {
  encoder::MustRegisterTableEncoder<v1::Subnet>({
      {"ID", [](const v1::Subnet& s) { return s.id(); }},
      {"NAME", [](const v1::Subnet& s) { return s.name(); }},
      {"NETWORK ID", [](const v1::Subnet& s) { return s.network_id(); }},
      {"ROUTE TABLE ID", [](const v1::Subnet& s) { return s.route_table_id(); }},
      {"ZONE", [](const v1::Subnet& s) { return s.zone_id(); }},
      {"RANGE", [](const v1::Subnet& s) { return ListCell(JoinSubnetCidrBlocks(&s)); }},
  });
  encoder::MustRegisterTableEncoder<v1::UsedAddress>({
      {"ADDRESS", [](const v1::UsedAddress& a) { return a.address(); }},
      {"IP VERSION", [](const v1::UsedAddress& a) { return encoder::CellText(a.ip_version()); }},
      {"REFERENCES",
       [](const v1::UsedAddress& a) {
         std::string out;
         for (const auto& ref : a.references()) {
           if (!out.empty()) out += ", ";
           out += fmt::format("{}:{}", ref.referrer().type(), ref.referrer().id());
         }
         return out;
       }},
  });
}

// add-range and remove-range: the --range blocks as given, none checked here.
std::shared_ptr<framework::BindRunner> Ranges(const char* method, const char* usage) {
  return rc::Action(
      SubnetKind(),
      {.method = method,
       .fields = {{.flag = "range", .type = rc::ValueType::kCommaList, .usage = usage, .path = "v4_cidr_blocks"}},
       .response = "zarvok.cloud.vpc.v1.Subnet"});
}

}  // namespace

Command SubnetCMD() {
  RegisterSubnetTables();
  const Verbs v{SubnetKind(), "SUBNET", "subnets"};
  return Command{
      .use = "subnet",
      .aliases = {"subnets"},
      .short_help = "Manage subnets.",
      .sub_commands =
          {
              v.Get("Get information about a subnet."),
              v.List("List subnets in a folder."),
              v.Create("Create a subnet in the specified network.", SubnetCreateRunner()),
              v.OnOne("update", "Modify configuration or attributes of a subnet.", SubnetUpdateRunner()),
              v.OnOne("add-range", "Add CIDR range to a subnet.",
                      Ranges("AddCidrBlocks", "The IP address space being added to this subnet in CIDR notation.")),
              v.OnOne(
                  "remove-range", "Remove CIDR range from a subnet.",
                  Ranges("RemoveCidrBlocks", "The IP address space being removed to this subnet in CIDR notation.")),
              v.AddLabels("Assign labels to a subnet."),
              v.RemoveLabels("Remove labels from a subnet."),
              v.Delete("Delete a subnet."),
              v.ListOperations("List operations for a subnet."),
              v.OnOne("list-used-addresses", "List used addresses in subnet.",
                      rc::ListItems(
                          SubnetKind(),
                          {.method = "ListUsedAddresses", .items_field = "addresses", .paging = rc::Paging::kOnePage}),
                      {"lua"}),
              v.Move("Move a subnet to another folder."),
              Command{
                  .use = fmt::format("relocate {} --destination-zone-id VALUE [Global Flags...]", v.One()),
                  .short_help = "Relocate a subnet to another zone.",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::Action(SubnetKind(), {.method = "Relocate",
                                                           .fields = {{.flag = "destination-zone-id",
                                                                       .usage = "Destination zone for relocation"}}}),
              },
          },
  };
}

}  // namespace cli::public_::vpc
