// HTTP routers: the named containers of virtual hosts that listeners send
// requests to; their commands are the shared shapes over the router kind.

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/apploadbalancer/alb.h"
#include "cli/pkg/public/apploadbalancer/names.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "zarvok/cloud/apploadbalancer/v1/http_router.pb.h"

namespace cli::public_::apploadbalancer {

namespace {

using ::zarvok::cloud::apploadbalancer::v1::HttpRouter;

// Sets the table columns for routers. It runs when the command is built, before a subcommand can
// print a router.
void RegisterRouterTable() {
  encoder::MustRegisterTableEncoder<HttpRouter>({
      {"ID", [](const HttpRouter& r) { return r.id(); }},
      {"NAME", [](const HttpRouter& r) { return r.name(); }},
      {"VHOST COUNT", [](const HttpRouter& r) { return std::to_string(r.virtual_hosts_size()); }},
      {"ROUTE COUNT",
       [](const HttpRouter& r) {
         // Routes belong to virtual hosts, so they are summed over the hosts: two hosts with 3 and
         // 2 routes show 5, and a router without hosts shows 0.
         int routes = 0;
         for (const auto& host : r.virtual_hosts()) routes += host.routes_size();
         return std::to_string(routes);
       }},
  });
}

}  // namespace

// The subcommands share one kind and one set of argument words. The description and labels fields
// are written once and used by both create and update, so a field added to that list appears in
// both commands.
Command HTTPRouterCommand() {
  RegisterRouterTable();
  const rc::Kind& kind = HTTPRouterKind();
  const rc::UseWords words = rc::NameOrID("HTTP-ROUTER");
  const std::vector<rc::Field> fields = {
      {.flag = "description", .usage = "A description of the http router."},
      {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = kLabelsUsage},
  };
  // Renaming needs a flag of its own because name already serves to pick the router. The path
  // sends the value of new-name to the router's name field.
  std::vector<rc::Field> update_fields = {{.flag = "new-name", .usage = "A new name of the http router.", .path = "name"}};
  // Appended after new-name, so the update fields run new-name, description, labels.
  update_fields.insert(update_fields.end(), fields.begin(), fields.end());
  return Command{
      .use = "http-router",
      .aliases = {"router"},
      .short_help = "Manage application load balancer http router",
      .sub_commands =
          {
              rc::GetLeaf(words, "Show information about the specified http router", rc::Get(kind), rc::kAllFlags),
              rc::ListLeaf("List http routers",
                           rc::List(kind, {.items_field = "http_routers",
                                           .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                           .paging = rc::Paging::kOnePage})),
              rc::CreateLeaf(words, "Create an http router",
                             rc::Create(kind, {.name_usage = "A name of the http router.",
                                               .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                               .fields = fields})),
              rc::UpdateLeaf(words, "Update the specified http router",
                             rc::InOrder(rc::Update(kind, {.fields = update_fields}), {"id", "name", "async"})),
              rc::DeleteLeaf(words, "Delete the specified http router", rc::Delete(kind), rc::kAllFlags),
          },
  };
}

}  // namespace cli::public_::apploadbalancer
