// The `route-table` subgroup: named sets of static routes of one network,
// each route given as one --route spec.
#include <fmt/format.h>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/names.h"
#include "cli/pkg/public/vpc/descriptions.h"
#include "cli/pkg/public/vpc/list_update.h"
#include "cli/pkg/public/vpc/object_cmd.h"
#include "cli/pkg/public/vpc/route_spec.h"
#include "cli/pkg/public/vpc/verbs.h"
#include "cli/pkg/public/vpc/vpc.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "sdk/gen/vpc/vpc.h"
#include "zarvok/cloud/vpc/v1/route_table.pb.h"
#include "zarvok/cloud/vpc/v1/route_table_service.oru.pb.h"

namespace cli::public_::vpc {

namespace {

namespace v1 = ::zarvok::cloud::vpc::v1;

// Built on the first call and kept in a function-local static, so later calls hand out the same
// object.
const resolver::Description& RouteTableNetworkDescription() {
  static const resolver::Description* const kDesc = NetworkPair(
      "ID of the network to which the route table belongs.", "Name of the network to which the route table belongs.");
  return *kDesc;
}

// The routes of `route-table create` and `update`: --route gives them, --clear-routes empties them.
struct RouteTableRoutes {
  using Request = v1::UpdateRouteTableRequest;
  using CreateRequest = v1::CreateRouteTableRequest;
  using Specs = staticRoutes;
  // The path names the same request field that List() below fills, so a renamed field has to be
  // changed in both places.
  static constexpr ClearableList kList{.setter = "route", .clear = "clear-routes", .path = "static_routes"};
  static constexpr UpdateCmd::Usages kUsages{
      .new_name = "New name for the route table.",
      .description = "New description for the route table.",
      .labels = "New set of labels for the route table as key-value pairs. Existing set of labels will be "
                "completely overwritten."};
  // This text and the next word the flags as a change to an existing table; the texts for a new
  // table stand apart in kCreateUsages.
  static constexpr const char* kClearUsage = "Clear all routes from a table.";
  static constexpr const char* kSetterUsage = "New list of static routes for table.";
  static constexpr ListCreateUsages kCreateUsages{.name = "Name of the route table.",
                                                  .description = "Description of the route table.",
                                                  .labels = "A list of route table labels as key-value pairs.",
                                                  .specs = "A list of static routes in a table."};

  static const resourcecmd::Kind& Kind() { return RouteTableKind(); }
  static const resolver::Description& Network() { return RouteTableNetworkDescription(); }
  // Makes a new collector on each call, so two callers never share the routes they gather.
  static std::shared_ptr<Specs> NewSpecs() { return std::make_shared<staticRoutes>(NextHopGatewayDesc()); }
  // Judged by the routes gathered, not by a flag's state: with none gathered the list counts as
  // not given, which is why emptying a table has its own flag.
  static bool Given(const Specs& specs) { return !specs.routes().empty(); }
  static Result<std::vector<StaticRoute>> Items(const pkg::context::Context& ctx, sdk::SDK& sdk,
                                                const config::Config& config, Specs& specs) {
    ORU_RETURN_IF_ERROR(specs.ResolveNames(ctx, sdk, config));
    return getRoutes(specs.routes());
  }
  // Takes either request type, so create and update share it; both messages must keep a
  // static_routes field for this to compile.
  static auto* List(auto& request) { return request.mutable_static_routes(); }
  static auto Client(sdk::SDK& sdk) { return sdk.VPC().RouteTable(); }
};

}  // namespace

// Builds the whole subgroup. Create and update get their behaviour from RouteTableRoutes through
// ListCreate and ListUpdate, while the other verbs need just their help text.
Command RouteTableCMD() {
  RegisterInNetworkTable<v1::RouteTable>();
  // The subcommands are all made through this one object, so they agree on the kind and on both
  // names.
  const Verbs v{RouteTableKind(), "ROUTE-TABLE", "route_tables"};
  Command create = v.Create("Create a route table.", std::make_shared<ListCreate<RouteTableRoutes>>());
  // The example is set on a named command because Create is given only the help text and the
  // action here. It must be filled in before the command is moved into the list below. The program
  // name comes from the public build type, so the example follows it.
  create.example = fmt::format(
      "{} vpc route-table create --name=<NAME> --network-id=<NETWORK_ID> --route "
      "destination=10.0.0.0/8,next-hop=172.16.1.5 --route destination=10.0.0.10/8,next-hop=172.16.10.5",
      buildtype::Get(buildtype::kPublic).BinName);
  return Command{
      .use = "route-table",
      .aliases = {"route-tables"},
      .short_help = "Manage route tables.",
      .sub_commands =
          {
              v.Get("Get information about a route table."),
              v.List("List route tables in a folder."),
              std::move(create),
              v.OnOne("update", "Modify configuration or attributes of a route table.",
                      std::make_shared<ListUpdate<RouteTableRoutes>>()),
              v.AddLabels("Add labels to a route table."),
              v.RemoveLabels("Remove labels from a route table."),
              v.Delete("Delete a route table."),
              v.ListOperations("List operations for a route table."),
              v.Move("Move a route table to another folder."),
          },
  };
}

}  // namespace cli::public_::vpc
