// HTTP routers: the named containers of virtual hosts that listeners send
// requests to; their commands are the shared shapes over the router kind.
#include <mutex>

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/apploadbalancer/alb.h"
#include "zarvok/cloud/apploadbalancer/v1/http_router.pb.h"

namespace cli::public_::apploadbalancer {

namespace {

using framework::Command;
using ::zarvok::cloud::apploadbalancer::v1::HttpRouter;
namespace rc = resourcecmd;

void RegisterRouterTable() {
  static std::once_flag once;
  std::call_once(once, [] {
    encoder::MustRegisterTableEncoder<HttpRouter>({
        {"ID", [](const HttpRouter& r) { return r.id(); }},
        {"NAME", [](const HttpRouter& r) { return r.name(); }},
        {"VHOST COUNT", [](const HttpRouter& r) { return std::to_string(r.virtual_hosts_size()); }},
        {"ROUTE COUNT",
         [](const HttpRouter& r) {
           int routes = 0;
           for (const auto& host : r.virtual_hosts()) routes += host.routes_size();
           return std::to_string(routes);
         }},
    });
  });
}

}  // namespace

Command HTTPRouterCommand() {
  RegisterRouterTable();
  const rc::Kind& kind = HTTPRouterKind();
  const std::string one = "<HTTP-ROUTER-NAME>|<HTTP-ROUTER-ID>";
  const std::string many = one + " [" + one + "...]";
  const std::vector<rc::Field> fields = {
      {.flag = "description", .usage = "A description of the http router."},
      {.flag = "labels", .type = rc::FieldType::kStringMap, .usage = kLabelsUsage},
  };
  std::vector<rc::Field> update_fields = {{.flag = "new-name", .usage = "A new name of the http router.", .path = "name"}};
  update_fields.insert(update_fields.end(), fields.begin(), fields.end());
  return Command{
      .use = "http-router",
      .aliases = {"router"},
      .short_help = "Manage application load balancer http router",
      .sub_commands =
          {
              Command{.use = "get " + many + " [Flags...] [Global Flags...]",
                      .aliases = {"describe", "show"},
                      .short_help = "Show information about the specified http router",
                      .bind_runner = rc::Get(kind)},
              Command{.use = "list [Flags...] [Global Flags...]",
                      .short_help = "List http routers",
                      .args = pkg::cmdline::NoArgs(),
                      .bind_runner = rc::List(kind, {.items_field = "http_routers",
                                                     .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                                     .paging = rc::Paging::kOnePage})},
              Command{.use = "create <HTTP-ROUTER-NAME> [Flags...] [Global Flags...]",
                      .short_help = "Create an http router",
                      .args = pkg::cmdline::MaximumNArgs(1),
                      .bind_runner = rc::Create(kind, {.name_usage = "A name of the http router.",
                                                       .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                                       .fields = fields})},
              Command{.use = "update " + one + " [Flags...] [Global Flags...]",
                      .short_help = "Update the specified http router",
                      .args = pkg::cmdline::MaximumNArgs(1),
                      .bind_runner = rc::Update(kind, {.fields = update_fields, .async_at = rc::AsyncAt::kAfterArg})},
              Command{.use = "delete " + many + " [Flags...] [Global Flags...]",
                      .short_help = "Delete the specified http router",
                      .bind_runner = rc::Delete(kind)},
          },
  };
}

}  // namespace cli::public_::apploadbalancer
